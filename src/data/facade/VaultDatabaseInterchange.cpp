// The facade's forwarder to the import of books from other software.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "data/interchange/AccountingImportJob.h"

namespace solvanta {

namespace {
constexpr WriteGuard kQuickBooksImport{"accounting.quickbooks", "Your current role has read-only access to this section"};
constexpr WriteGuard kProductImport{"inventory.categories", "Your current role has read-only access to this section"};
} // namespace

bool VaultDatabase::commitAccountingImport(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
                                           AccountingImportSummary *summary, QString *error)
{
    // What the import would write decides the right it needs: the books
    // (accounts, parties, transactions) only with the import right itself;
    // products also with the right over the catalogue's sections.
    const bool writesBooks = (options.importAccounts && !bundle.accounts.empty()) ||
                             (options.importCustomers && !bundle.customers.empty()) ||
                             (options.importVendors && !bundle.vendors.empty()) ||
                             (options.importTransactions && bundle.transactionCount() > 0);
    if (!m_domains->gate.allows(kQuickBooksImport, nullptr)) {
        if (writesBooks) {
            if (error)
                *error = QStringLiteral("Your current role may import products only; accounts, customers, suppliers "
                                        "and transactions need Full Access to QuickBooks Import & Export.");
            if (!m_domains->gate.allows(kProductImport, nullptr) && error)
                *error = QString::fromUtf8(kQuickBooksImport.message);
            return false;
        }
        if (!m_domains->gate.allows(kProductImport, error)) return false;
    }
    // Written later, the bundle is the job's own, kept while the worker writes.
    if (options.besideTheTill && &bundle != &options.besideTheTill->bundle) {
        if (error) *error = QStringLiteral("The import could not be started; nothing was imported.");
        return false;
    }
    return m_domains->accountingImports.commitAccountingImport(bundle, options, summary, error);
}

} // namespace solvanta
