#pragma once

#include <QList>
#include <QSet>
#include <QString>

class QDialog;
class QLabel;
class QLayout;
class QWidget;

namespace solvanta {

struct FormField {
    QString label;
    QWidget *widget = nullptr;
    bool fullWidth = false;
};

// How the canvas treats one of a desk's widgets, set where the widget is
// created. The canvas reads no captions or placeholders to decide its layout:
// they are translated, and a word test would only work in English.
enum class CanvasRole {
    None,
    SearchBox,    // a line edit that filters the table; never a form input
    SummaryLabel, // a total or summary line kept under the "New Record" form
    WideField,    // a form input that spans the whole row (address, notes)
};
void setCanvasRole(QWidget *widget, CanvasRole role);
CanvasRole canvasRole(const QWidget *widget);

// Rearranges an embedded module dialog into a record-list page: live search
// above the table, and the inline entry form moved into a "New Record" dialog.
void arrangeModuleCanvas(QDialog *dialog);

void collectFormFields(QLayout *layout, QWidget *skip, QList<FormField> &fields, QList<QLabel *> &keptLabels,
                       QSet<QWidget *> &seen);

// The caption a form input gets when no label stands before it.
QString inferredFieldLabel(QWidget *input);

} // namespace solvanta
