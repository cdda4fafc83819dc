// The general journal (`journal_entries`) and the reference numbers of the
// ledger: journal numbers (JRN-0001) and expense and bill references
// (EXP-202612-0001, BILL-202612-0001).
#pragma once

#include "data/ports/JournalPort.h"
#include "data/store/DataContext.h"
#include "records/Accounting.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

// Largest gap between a journal's debit and credit totals that still counts as
// balanced (rounding of the amounts typed in).
inline constexpr double kJournalBalanceTolerance = 0.02;

class Journals : public JournalPort {
public:
    explicit Journals(const DataContext &ctx);
    // Validates (at least two lines, debits and credits within the tolerance,
    // a debit total above 0) before anything is written, then stores the entry
    // (insert, or update by id) and, with enqueue, its outbox row, in one
    // transaction. A number already used by the tenant is refused.
    bool postJournalEntry(const JournalEntry &entry, bool enqueue, QString *error = nullptr);
    // Newest entry_date first, then newest created_at.
    std::vector<JournalEntry> listJournalEntries(const QString &tenantId);
    // Deletes the tenant's entry (another business's entry with that id
    // stays); true when the delete ran, whether or not the entry existed.
    bool deleteJournalEntry(const QString &tenantId, const QString &id);
    // One more than the highest number the tenant already used: "JRN" numbers
    // journals (no month); any other prefix numbers expenses and bills per
    // prefix and month. Reserves nothing.
    QString nextLedgerReference(const QString &tenantId, const QString &prefix) override;

public:
    // Fills the defaults of a posting (tenant, id, number, date, created_at,
    // totals from the lines) and checks the balance. False with the message
    // when the entry cannot be posted. Takes no lock of its own beyond the
    // number lookup.
    bool prepareJournalEntry(JournalEntry &entry, QString *error);
    // Writes one prepared entry, and its outbox row when asked, in the
    // caller's scope.
    bool writeJournalRow(WriteScope &scope, const JournalEntry &entry, bool enqueue, QString *error) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
