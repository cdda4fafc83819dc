// The recurring retainer schedules: the table of a business's schedules with
// a Remove button per row.
#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class QTableWidget;

namespace solvanta {

class VaultDatabase;

// Fills the table from the vault in seven columns ("Ref", "Client",
// "Contract / Retainer", "Frequency", "Next Run", "Amount (Incl. Tax)",
// "Action"); a row's Remove deletes its schedule and runs `refresher`.
void refreshRecurringSchedulesTable(VaultDatabase *vault, const QString &tenantId, QTableWidget *table,
                                    const QLocale &english, const std::function<void()> &refresher);

} // namespace solvanta
