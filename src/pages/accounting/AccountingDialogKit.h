// The common frame of the accounting page's register dialogs: the window
// with its margins, a styled table over rows made once, plain text cells,
// and the right-aligned "Close".
#pragma once

#include "pages/accounting/AccountingTableModel.h"

class QDialog;
class QGridLayout;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace solvanta {

QVBoxLayout *registerLayout(QDialog &dialog, const QString &title, int minimumWidth, int minimumHeight);
// No editing, fixed row heights, no word wrap; column `stretch` takes the
// spare width, the others the widths given (0 leaves one as it is).
QTableView *registerTable(QWidget *parent, AccountingTableModel *model, const char *objectName, int rowHeight,
                          std::initializer_list<int> widths, int stretch);
void addCloseRow(QDialog &dialog, QVBoxLayout *layout);
// The register's head: a 42 px badge, the title ("SectionTitle") and a
// word-wrapped caption ("Caption").
void addRegisterHeader(QDialog &dialog, QVBoxLayout *layout, int glyph, const QString &accent, const QString &title,
                       const QString &caption);
// The entry panel of a register: a frame of the given style name holding a
// grid, added to the layout.
QGridLayout *addEntryGrid(QDialog &dialog, QVBoxLayout *layout, const char *frameName);
AccountingCell textCell(const QString &text, bool bold = false);
// A file name part made of the text's letters, digits, "-" and "_" only
// (blanks become "_"), so a record's text cannot steer where a file goes.
QString safeFileStem(const QString &text);

} // namespace solvanta
