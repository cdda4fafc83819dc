// The register of post-dated cheques ("post_dated_cheques_" + tenant id):
// customers' cheques and cheques written to suppliers. Clearing books the
// money (a paid receipt, or a paid expense for a supplier cheque); bouncing
// bills a customer again for the amount and the bank fee and leaves a warning
// in the audit log. Each action commits with what it posts, or not at all.
#pragma once

#include "data/documents/Documents.h"
#include "data/ledger/ExpenseBills.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/CashModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kPostDatedChequesPrefix[] = "post_dated_cheques_";

class PostDatedCheques {
public:
    PostDatedCheques(const DataContext &ctx, Documents &documents, ExpenseBills &expenseBills);
    std::vector<PostDatedCheque> loadPostDatedCheques(const QString &tenantId);
    // Upsert; refuses a blank party or cheque number or an amount of 0 or
    // less. New cheques are numbered PDC-nnnn one above the highest used and
    // mature in 14 days when no date is given.
    bool savePostDatedCheque(const QString &tenantId, PostDatedCheque &cheque, QString *error = nullptr);
    // A pending cheque only. A customer's cheque issues a paid receipt (copied
    // to *receipt); a supplier cheque records a paid expense.
    bool clearPostDatedCheque(const QString &tenantId, const QString &chequeId,
                              FinancialDocument *receipt = nullptr, QString *error = nullptr);
    // A cheque not yet bounced. A customer's cheque issues an unpaid invoice for
    // the amount and the fee (copied to *invoice); every bounce is audited.
    bool bouncePostDatedCheque(const QString &tenantId, const QString &chequeId, double bankFee,
                               FinancialDocument *invoice = nullptr, QString *error = nullptr);

private:
    template <class Action>
    bool actOnCheque(const QString &tenantId, const QString &chequeId, Action &&action, QString *error);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
    ExpenseBills &m_expenseBills;
};

} // namespace solvanta
