// Starts one layaway plan for the till's cart, one catalogue product or a
// custom item: the customer, the deposit and how it was paid, the target
// date; a live summary of total, deposit and balance. Products are found by
// typing (the catalogue can hold tens of thousands), from the vault's
// catalogue snapshot. A plan made from the cart empties the cart; a cart
// already paid for brings its payment as the deposit.
#pragma once

#include "desks/engine/DeskProductPicker.h"
#include "desks/engine/DeskSpec.h"
#include "records/Plans.h"
#include "records/Products.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QCompleter;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace solvanta {

struct CatalogueItem;
struct CatalogueSnapshot;
class TillCart;

class NewLayawayPlanDialog : public QDialog {
    Q_OBJECT
public:
    NewLayawayPlanDialog(VaultDatabase &vault, const DeskScope &scope, QWidget *parent);
    ~NewLayawayPlanDialog() override;

    // After an accepted dialog: the plan as stored and the deposit it took.
    bool created() const { return m_created; }
    const LayawayPlan &plan() const { return m_plan; }
    double deposit() const { return m_depositTaken; }

    QComboBox *sourceBox() const { return m_source; }
    QLineEdit *productSearch() const { return m_search; }
    QCompleter *productCompleter() const;
    QLabel *summary() const { return m_summary; }
    // Picks a product by id as a completion would.
    bool pickProduct(const QString &productId);
    // Narrows the product suggestions to what `text` matches.
    void searchProducts(const QString &text);
    void save();

private:
    void sourceChanged();
    void showPickedProduct();
    double planTotal() const;
    void updateSummary();
    const CatalogueItem *pickedProduct() const;

    VaultDatabase &m_vault;
    DeskScope m_scope;
    TillCart *m_till = nullptr;
    QString m_paidReference; // the cart's payment, shown as the deposit's reference
    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    QString m_productId;
    QComboBox *m_source = nullptr;
    DeskProductPicker *m_search = nullptr;
    QLineEdit *m_description = nullptr;
    QDoubleSpinBox *m_qty = nullptr;
    QDoubleSpinBox *m_price = nullptr;
    QDoubleSpinBox *m_deposit = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_reference = nullptr;
    QDateEdit *m_due = nullptr;
    QLineEdit *m_notes = nullptr;
    QLabel *m_summary = nullptr;
    bool m_created = false;
    LayawayPlan m_plan;
    double m_depositTaken = 0;
};

} // namespace solvanta
