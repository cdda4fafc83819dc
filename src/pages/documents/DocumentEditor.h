// The document editor: a new sales or purchase document of one of ten kinds,
// its party, contacts, terms and free-form lines, picked from the catalogue
// or typed. Its whole content is the business's draft while it is open, so
// the work survives a closed dialog or a crash.
#pragma once

#include "records/Parties.h"

#include <QDialog>
#include <QJsonObject>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace solvanta {

struct CatalogueSnapshot;
struct FinancialDocument;
struct CatalogueItem;
class PartyChoiceModel;
class ProductChoiceModel;

class DocumentEditorDialog : public QDialog {
    Q_OBJECT
public:
    // The kind selector's kinds, in order: label and key.
    static const std::vector<std::pair<const char *, const char *>> &kinds();
    static bool isSupplierKind(const QString &kind);
    static bool isPurchaseKind(const QString &kind); // takes cost prices

    DocumentEditorDialog(const QString &startKind, std::vector<Customer> customers, std::vector<Vendor> suppliers,
                         std::shared_ptr<const CatalogueSnapshot> catalogue, QWidget *parent);
    ~DocumentEditorDialog() override;

    QString kind() const;
    QString status() const;
    // The stored draft object read back into the controls; `takeKind`: the
    // draft's kind wins (the editor was opened without a kind).
    void restoreDraft(const QJsonObject &draft, bool takeKind);
    // The controls as the draft object.
    QJsonObject draftObject() const;
    void addLine(const QString &description, double qty, double price, double tax);
    int lineCount() const;
    // The document the controls describe (number, ids and tenant left to
    // the caller), its totals filled; a customer chosen from the list is
    // linked by id ("customer_id" in its metadata).
    FinancialDocument document(const QString &currency) const;
    // The id of the party chosen from the list while its name stands as
    // chosen; empty for a name typed that was not chosen.
    QString chosenPartyId() const;

signals:
    // The content changed in a way that the draft keeps.
    void draftChanged();
    void clearDraftRequested();

private:
    void refillParties();
    void pickParty(int index);
    void addPickedLine();
    void clearAll();
    // The totals line under the table, from the lines as they stand.
    void refreshTotals();
    const CatalogueItem *productNamed(const QString &name) const;

    std::vector<Customer> m_customers;
    std::vector<Vendor> m_suppliers;
    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    PartyChoiceModel *m_parties = nullptr;
    ProductChoiceModel *m_products = nullptr;
    QComboBox *m_kind = nullptr;
    QComboBox *m_status = nullptr;
    QLabel *m_partyLabel = nullptr;
    QComboBox *m_party = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_notes = nullptr;
    QComboBox *m_product = nullptr;
    QTableWidget *m_lines = nullptr;
    QLabel *m_totals = nullptr;
    bool m_restoring = false;
};

} // namespace solvanta
