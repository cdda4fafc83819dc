// The shape the customer ledger dialogs share: a header with an icon badge, a
// heading and a caption (and a button at its right), an entry panel, the
// register table and a Close button.
#pragma once

#include "uikit/SharedWidgets.h"

#include <QDialog>

class QDoubleSpinBox;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

namespace solvanta {

// The form pieces the customer dialogs share: an amount field with two
// decimals, a highlighted action button and the tinted panel at a dialog's top.
QDoubleSpinBox *moneyField(QWidget *parent, const char *name, double min, double max, double value,
                           const QString &prefix = QString());
QPushButton *primaryButton(QWidget *parent, const QString &text, int glyph);
QFrame *subtlePanel(QWidget *parent, QVBoxLayout **layout, int top = 12, int bottom = 12);
// Names, titles and lays out a modal dialog of the page: a column with the
// dialogs' common margins; the column is returned.
QVBoxLayout *shapeDialog(QDialog &dialog, const QString &objectName, const QString &title, int minimumWidth,
                         int spacing, int top = 20);

class RegisterDialog : public QDialog {
    Q_OBJECT
public:
    RegisterDialog(QWidget *parent, const QString &objectName, const QString &windowTitle, int glyph,
                   const QString &accent, const QString &heading, const QString &caption,
                   const QStringList &columns, int rowHeight, int stretchColumn);

    // The button at the header's right (null when none was added).
    QPushButton *addHeaderButton(const QString &text, int glyph, const QString &color);
    // The entry panel, shown only to an operator who may write.
    QFrame *panel() const { return m_panel; }
    QVBoxLayout *panelLayout() const { return m_panelLayout; }
    QTableWidget *table() const { return m_table; }

    // A read-only cell, optionally coloured and weighted.
    static QTableWidgetItem *cell(const QString &text, const QString &color = QString(), int weight = 0);
    // A row button ("TableActionBtn", 28 px high) in a cell of its own.
    QPushButton *rowButton(int row, int column, const QList<QPushButton *> &buttons);
    static QPushButton *makeRowButton(const QString &text, int glyph, const QString &color,
                                      bool accent = false);

private:
    QHBoxLayout *m_headerRow = nullptr;
    QFrame *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace solvanta
