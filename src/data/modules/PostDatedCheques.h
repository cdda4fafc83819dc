// The register of post-dated cheques ("post_dated_cheques_" + tenant id):
// customers' cheques and cheques written to suppliers. A cheque may name the
// invoice or bill it pays: clearing it is then a payment on that debt, and a
// bounce after clearing takes the payment back (the debt is open again) and
// bills the bank's fee alone. A customer's cheque that names none is a
// payment on the customer's account: clearing it issues a receipt on account
// (Dr the bank / Cr 1100, never a sale), and a bounce voids that receipt and
// bills the bank's fee alone. A supplier's cheque that names none books a
// paid expense when it clears. A supplier
// cheque bounced after clearing leaves what it paid owed again, and the fee
// the bank charged for it is a paid bank charge. Every bounce leaves a
// warning in the audit log. Each action commits with what it posts,
// or not at all.
#pragma once

#include "data/documents/DocumentPayments.h"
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
    // the amount and the fee (copied to *invoice); a supplier cheque's fee is
    // a paid bank charge (6500, from 1010); every bounce is audited.
    bool bouncePostDatedCheque(const QString &tenantId, const QString &chequeId, double bankFee,
                               FinancialDocument *invoice = nullptr, QString *error = nullptr);

private:
    template <class Action>
    bool actOnCheque(const QString &tenantId, const QString &chequeId, Action &&action, QString *error);
    // The open invoice or the bill a cheque names, refused with the reason
    // when it is not on record.
    bool findPaidInvoice(const QString &tenant, const PostDatedCheque &c, FinancialDocument *invoice,
                         QString *error);
    bool findPaidBill(const QString &tenant, const PostDatedCheque &c, ExpenseBill *bill, QString *error);
    // Takes back the payment a cleared cheque made on `invoice`.
    bool reopenInvoice(WriteScope &scope, const QString &tenant, FinancialDocument &invoice,
                       const PostDatedCheque &c, QString *error);
    // Takes back the payment a cleared cheque made on the bill `billId`.
    bool reopenBill(WriteScope &scope, const QString &tenant, const QString &billId, const PostDatedCheque &c,
                    QString *error);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
    ExpenseBills &m_expenseBills;
    DocumentPayments m_payments;
};

} // namespace solvanta
