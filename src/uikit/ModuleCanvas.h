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

// Rearranges an embedded module dialog into a record-list page: live search
// above the table, and the inline entry form moved into a "New Record" dialog.
void arrangeModuleCanvas(QDialog *dialog);

void collectFormFields(QLayout *layout, QWidget *skip, QList<FormField> &fields, QList<QLabel *> &keptLabels,
                       QSet<QWidget *> &seen);

// The caption a form input gets when no label stands before it.
QString inferredFieldLabel(QWidget *input);

} // namespace solvanta
