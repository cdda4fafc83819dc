// The facade's forwarders to the domains of the ledger.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

// Passes ledger calls on to the domain objects in m_domains, which hold the logic, and returns
// their results unchanged. The guarded writes ask the gate first and return false on a refusal, so
// the domain is not reached and nothing is written by that call. Where a method has an error
// pointer, the gate gets it before the domain does, so either can explain a false. Deleting a
// journal entry or a vendor asks about ownership of the business instead of a guard.
bool VaultDatabase::reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                           const QString &statementDate, const QStringList &expenseBillIds,
                                           const QStringList &journalEntryIds, double statementEndingBalance,
                                           QString *error)
{
    if (!m_domains->gate.allows(guards::reconcile, tenantId, error)) return false;
    // The two id lists have the same type, so swapping them compiles; the expense bills go before
    // the journal entries.
    return m_domains->bankReconciliation.reconcileLedgerAccount(
        tenantId, accountCode, statementDate, expenseBillIds, journalEntryIds, statementEndingBalance, error);
}

std::vector<LedgerAccount> VaultDatabase::listLedgerAccounts(const QString &tenantId, bool activeOnly)
{
    return m_domains->chartOfAccounts.listLedgerAccounts(tenantId, activeOnly);
}

bool VaultDatabase::saveLedgerAccount(const LedgerAccount &account, bool enqueue)
{
    // With nullptr for the error, a refusal carries no text, and the caller cannot tell it from a
    // save that failed in the domain.
    if (!m_domains->gate.allows(guards::ledger, nullptr)) return false;
    return m_domains->chartOfAccounts.saveLedgerAccount(account, enqueue);
}

void VaultDatabase::ensureDefaultChartOfAccounts(const QString &tenantId)
{
    return m_domains->chartOfAccounts.ensureDefaultChartOfAccounts(tenantId);
}

bool VaultDatabase::ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                                        const QString &accountType, const QString &subType,
                                        const QString &currency, QString *error)
{
    // No right is asked for on this path, so a false and its error text come from the chart of
    // accounts alone.
    return m_domains->chartOfAccounts.ensureLedgerAccount(tenantId, code, name, accountType, subType,
                                                          currency, error);
}

std::vector<ExpenseBill> VaultDatabase::listExpenseBills(const QString &tenantId, const QString &recordType)
{
    return m_domains->expenseBills.listExpenseBills(tenantId, recordType);
}

bool VaultDatabase::saveExpenseBill(const ExpenseBill &record, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, error)) return false;
    return m_domains->expenseBills.saveExpenseBill(record, enqueue, error);
}

bool VaultDatabase::deleteExpenseBill(const QString &tenantId, const QString &id, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->expenseBills.deleteExpenseBill(tenantId, id, error);
}

// Takes a bill and its journal entry in one domain call under the expenses right;
// postJournalEntry, which takes an entry alone, asks for the ledger right instead.
bool VaultDatabase::saveExpenseBillWithJournal(const ExpenseBill &record, const JournalEntry &journal,
                                               bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, error)) return false;
    return m_domains->expenseBills.saveExpenseBillWithJournal(record, journal, enqueue, error);
}

bool VaultDatabase::applyBillPayment(const QString &tenantId, const QString &recordId,
                                     const QString &paymentMethod, const QString &payingAccountCode,
                                     double amount, QString *error, const JournalEntry *journal)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    // The journal pointer goes on as received, null included, and stands after error in the
    // argument list.
    return m_domains->expenseBills.applyBillPayment(tenantId, recordId, paymentMethod, payingAccountCode,
                                                    amount, error, journal);
}

bool VaultDatabase::saveFxRate(const FxRate &rate)
{
    // The signature has no tenant id, so the gate is asked about the guard alone.
    if (!m_domains->gate.allows(guards::fxRates, nullptr)) return false;
    return m_domains->fxRates.saveFxRate(rate);
}

std::vector<FxRate> VaultDatabase::listFxRates(const QString &baseCurrency)
{
    return m_domains->fxRates.listFxRates(baseCurrency);
}

// A bare double cannot say whether a rate was found; findCurrencyConversion serves callers that
// need to know.
double VaultDatabase::convertCurrency(const QString &from, const QString &to, double amount)
{
    return m_domains->fxRates.convertCurrency(from, to, amount);
}

bool VaultDatabase::postJournalEntry(const JournalEntry &entry, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, error)) return false;
    return m_domains->journals.postJournalEntry(entry, enqueue, error);
}

std::vector<JournalEntry> VaultDatabase::listJournalEntries(const QString &tenantId)
{
    return m_domains->journals.listJournalEntries(tenantId);
}

bool VaultDatabase::deleteJournalEntry(const QString &tenantId, const QString &id)
{
    // Ownership decides here, not guards::ledger, so being allowed to post an entry does not by
    // itself allow deleting one.
    if (!m_domains->gate.ownsBusiness(tenantId, nullptr)) return false;
    return m_domains->journals.deleteJournalEntry(tenantId, id);
}

QString VaultDatabase::nextLedgerReference(const QString &tenantId, const QString &prefix)
{
    return m_domains->journals.nextLedgerReference(tenantId, prefix);
}

// The three totals share one pointer type, so their order matters and the compiler will not catch
// a mix-up: billed, paid, then closing balance.
std::vector<StatementLine> VaultDatabase::buildSupplierStatement(const QString &tenantId,
                                                                 const Vendor &supplier, double *totalBilled,
                                                                 double *totalPaid, double *closingBalance)
{
    return m_domains->supplierStatements.buildSupplierStatement(tenantId, supplier, totalBilled, totalPaid,
                                                                closingBalance);
}

double VaultDatabase::supplierBalanceDue(const QString &tenantId, const Vendor &supplier)
{
    return m_domains->supplierStatements.supplierBalanceDue(tenantId, supplier);
}

std::vector<Vendor> VaultDatabase::listVendors(const QString &tenantId)
{
    return m_domains->suppliers.listVendors(tenantId);
}

// Saving goes by the vendors right while deleteVendor goes by ownership, so one user can get
// different answers from the two.
bool VaultDatabase::saveVendor(const Vendor &vendor, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::vendors, error)) return false;
    return m_domains->suppliers.saveVendor(vendor, enqueue, error);
}

bool VaultDatabase::deleteVendor(const QString &tenantId, const QString &id)
{
    if (!m_domains->gate.ownsBusiness(tenantId, nullptr)) return false;
    return m_domains->suppliers.deleteVendor(tenantId, id);
}

} // namespace solvanta
