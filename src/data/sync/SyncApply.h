// What the cloud sync writes into the vault: the rows a pull brings back,
// with the pull's cursor, in one transaction; the flush the cloud can ask
// for; the metadata the cloud returns for a pushed document; and the
// confirmations of pushed outbox rows.
#pragma once

#include "data/store/DataContext.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

class AccessRoles;
struct FxRate;
class Attendance;
class ChartOfAccounts;
class ExpenseBills;
class InventoryCategories;
class Journals;
class Payroll;
class StaffDirectory;
class StaffTasks;
class Suppliers;
class VaultCore;

inline constexpr char kSyncCursorKeyPrefix[] = "last_sync_at:";

// What one applied pull did.
struct SyncPullOutcome {
    int applied = 0;   // rows written
    int kept = 0;      // rows not taken because the desk has unsent changes of them
    int skipped = 0;   // rows refused (a rule broken, another business's id, no id)
    QStringList notes; // one line per refused row, for the log
};

class SyncApply {
public:
    SyncApply(const DataContext &ctx, AccessRoles &roles, StaffDirectory &staff, Attendance &attendance,
              StaffTasks &tasks, Payroll &payroll, ChartOfAccounts &chart, Suppliers &suppliers,
              ExpenseBills &expenses, Journals &journals, InventoryCategories &categories);

    // Writes the rows of a pull reply into `tenantId` and stores `cursor` as
    // its "last_sync_at:" value, all in one transaction with one change
    // notice. Every row is stored under `tenantId`; a row whose id another
    // business of this vault holds, or that breaks a rule of its table, is
    // skipped (and noted); a row with unsent local changes keeps the local
    // version; a key the row leaves out keeps the stored value. False (and
    // nothing written, the cursor kept) when the vault could not store it.
    bool applyPulledChanges(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                            SyncPullOutcome *outcome = nullptr, QString *error = nullptr);

    // Clears what a pull brings back (products and categories, the staff
    // tables, the books) and the pull cursor of `tenantId`, so that the next
    // pull fills them again. Refused (false, nothing cleared) while the
    // business has unsent outbox rows. Documents, customers, serials and Z
    // reports stay.
    bool flushPulledTables(const QString &tenantId, QString *error = nullptr);

    // Adds the cloud's metadata of a pushed document to what the document
    // holds: keys the document already has keep their values.
    bool mergeDocumentMetadata(const QString &tenantId, const QString &key,
                               const QJsonObject &serverMetadata);

    // Caches exchange rates from the cloud in one transaction and one change
    // notice; an existing pair gets the new rate and time.
    bool saveFxRates(const std::vector<FxRate> &rates);

    // Marks these outbox rows synced in one transaction.
    bool markOutboxRowsSynced(const std::vector<qint64> &rowIds);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    AccessRoles &m_roles;
    StaffDirectory &m_staff;
    Attendance &m_attendance;
    StaffTasks &m_tasks;
    Payroll &m_payroll;
    ChartOfAccounts &m_chart;
    Suppliers &m_suppliers;
    ExpenseBills &m_expenses;
    Journals &m_journals;
    InventoryCategories &m_categories;
};

} // namespace solvanta
