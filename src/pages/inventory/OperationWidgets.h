// Pieces every stock operation dialog is built from: its header (badge,
// title, caption), the closing button row, the right check made when an
// action writes, money in the documents' English form, and a product picker
// that searches the catalogue snapshot instead of listing it whole.
#pragma once

#include "uikit/SharedWidgets.h"

#include "data/tables/CatalogueSnapshot.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLineEdit;
class QMargins;
class QPushButton;
class QSize;
class QTableView;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

namespace solvanta {

class InventoryPage;

// Names, titles and sizes an operation dialog and returns its root layout.
QVBoxLayout *beginOperationDialog(QDialog &dialog, const QString &objectName, const QString &title,
                                  const QSize &minimum, const QMargins &margins, int spacing);
// Styles a catalogue-long table before it gets its model: fixed row heights
// and columns sized by the dialog, so that no row is measured to lay it out.
void prepareLongTable(QTableView *table, int rowHeight);
// A register cell: plain, or bold in a colour.
QTableWidgetItem *registerCell(const QString &text, bool bold = false, const QColor &color = QColor());

// The header row of an operation dialog: a 42 px badge and the title over
// its caption.
void addOperationHeader(QDialog *dialog, QVBoxLayout *root, int glyph, const QString &color,
                        const QString &title, const QString &caption);
// A muted panel under the header holding the dialog's form; returns the
// form's layout and the panel (for enabling it by the operator's right).
QVBoxLayout *addFormPanel(QDialog *dialog, QVBoxLayout *root, QWidget **panel, int topMargin = 14);
// A right-aligned "Close" button that accepts the dialog.
void addCloseRow(QDialog *dialog, QVBoxLayout *root);

// True when the operator may write stock; otherwise shows the view-only
// warning on `anchor` and returns false.
bool mayWriteStock(InventoryPage *page, QWidget *anchor);


QString englishMoney(double amount);
QString englishMoney(const QString &currency, double amount);

// A search box and a combo of at most 40 matching products of the snapshot
// (active only unless asked), each entry's data the product id.
struct ProductPicker {
    QWidget *box = nullptr;
    QLineEdit *search = nullptr;
    QComboBox *choice = nullptr;
    std::shared_ptr<const CatalogueSnapshot> snapshot;
    bool includeInactive = false;
    std::function<QString(const CatalogueItem &)> label;
    void refill(const QString &text);
    const CatalogueItem *current() const;
    void select(const QString &productId);
};
// The search box refills the combo as the operator types.
std::shared_ptr<ProductPicker> makeProductPicker(QWidget *parent, const QString &name,
                                                 std::shared_ptr<const CatalogueSnapshot> snapshot,
                                                 std::function<QString(const CatalogueItem &)> label,
                                                 bool includeInactive = false);

// A combo of the picked product's variants, shown only while the product
// keeps its stock per variant; it follows the picker. `label` words an entry
// (the variant's name when not given).
QComboBox *makeVariantChoice(QWidget *parent, const QString &name, const std::shared_ptr<ProductPicker> &picker,
                             std::function<QString(const CatalogueItem &, const ProductVariant &)> label = {});
// The chosen variant's id; empty for a product without variants.
QString chosenVariant(const ProductPicker &picker, const QComboBox *variants);

QDoubleSpinBox *makeQuantitySpin(QWidget *parent, const QString &name, double min, double max, int decimals,
                                 double value, const QString &prefix = QString());

} // namespace solvanta
