// The accounting page's reads and the writes whose checks it needs: its four
// figures in one read, every supplier's payable in one pass over the bills,
// a ledger account added under a code not yet in the chart, a supplier kept
// under a name no other supplier holds, a page of the journal, and the change
// stamps of the tables behind each of its lists.
#pragma once

#include "data/store/DataContext.h"
#include "records/AccountingFigures.h"
#include "records/Parties.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class BusinessFigures;
struct JournalEntry;

class AccountingBooks {
public:
    AccountingBooks(const DataContext &ctx, BusinessFigures &figures);

    AccountingFigures accountingFigures(const QString &tenantId);
    // In the order of `suppliers`: the opening balance plus what is still
    // owed on the bills carrying the supplier's name (ignoring case).
    std::vector<double> supplierPayables(const QString &tenantId, const std::vector<Vendor> &suppliers);
    bool addLedgerAccount(LedgerAccount &account, QString *error);
    bool saveSupplier(Vendor &supplier, QString *error);
    std::vector<JournalEntry> listJournalEntriesPage(const QString &tenantId, int limit, int offset);
    int countJournalEntries(const QString &tenantId);
    // Changes when any table behind the list moves; empty when it cannot be
    // told (then the list is read again).
    QString sourcesStamp(int list);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    BusinessFigures &m_figures;
};

} // namespace solvanta
