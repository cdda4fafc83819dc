// The vault's numbered series a test issues and removes records of, one
// kind of record each: fixed assets, journals, bills, Z reports and
// recurring schedules.
#pragma once

#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CashModules.h"
#include "records/Plans.h"
#include "records/ZReport.h"

#include <QPair>
#include <QString>

namespace solvanta::test {

// Issues the next number of a series (and stores its record); returns the number and the record's id.
inline QPair<QString, QString> issueNumbered(VaultDatabase &v, const QString &series)
{
    const QString tenant = v.currentTenantId();
    QString error;
    if (series == QLatin1String("fixed asset")) {
        FixedAsset a;
        a.name = QStringLiteral("Oven");
        a.purchase_cost = 1000;
        a.useful_life_months = 12;
        if (!v.saveFixedAsset(tenant, a, &error)) return {};
        return {a.asset_code, a.id};
    }
    if (series == QLatin1String("journal")) {
        JournalEntry e;
        e.id = VaultCore::newUuid();
        e.tenant_id = tenant;
        e.entry_number = v.nextLedgerReference(tenant, QStringLiteral("JRN"));
        JournalLine debit, credit;
        debit.account_code = QStringLiteral("6600");
        debit.debit = 10;
        credit.account_code = QStringLiteral("1000");
        credit.credit = 10;
        e.lines = {debit, credit};
        if (!v.postJournalEntry(e, false, &error)) return {};
        return {e.entry_number, e.id};
    }
    if (series == QLatin1String("bill")) {
        ExpenseBill b;
        b.id = VaultCore::newUuid();
        b.tenant_id = tenant;
        b.record_type = QStringLiteral("bill");
        b.ref_number = v.nextLedgerReference(tenant, QStringLiteral("BILL"));
        b.vendor_name = QStringLiteral("Acme");
        b.status = QStringLiteral("unpaid");
        b.subtotal = b.total_amount = 100;
        if (!v.saveExpenseBill(b, false, &error)) return {};
        return {b.ref_number, b.id};
    }
    if (series == QLatin1String("z report")) {
        ZReport r;
        r.period_start = QStringLiteral("2026-01-01T05:00:00Z");
        r.closed_by = QStringLiteral("Amina");
        r.gross_sales = 100;
        if (!v.saveZReport(r, false, &error)) return {};
        return {r.z_number, r.id};
    }
    RecurringSchedule s;
    s.customer_name = QStringLiteral("Acme");
    DocumentLineItem line;
    line.name = QStringLiteral("Service");
    line.qty = 1;
    line.unit_price = 100;
    s.items = {line};
    if (!v.saveRecurringSchedule(tenant, s, &error)) return {};
    return {s.schedule_number, s.id};
}

// Deletes the record `id` of the series as its owner deletes it.
inline bool removeNumbered(VaultDatabase &v, const QString &series, const QString &id)
{
    const QString tenant = v.currentTenantId();
    if (series == QLatin1String("fixed asset")) return v.deleteFixedAsset(tenant, id);
    if (series == QLatin1String("journal")) return v.deleteJournalEntry(tenant, id);
    if (series == QLatin1String("bill")) return v.deleteExpenseBill(tenant, id);
    if (series == QLatin1String("z report")) {
        // Sealed reports have no delete; a file put back from a copy loses them the same way.
        SqliteProbe probe(v.databasePath());
        const QString count = QStringLiteral("SELECT COUNT(*) FROM z_reports WHERE id = '%1';").arg(id);
        return probe.count(count) == 1 &&
               probe.exec(QStringLiteral("DELETE FROM z_reports WHERE id = '%1';").arg(id)) &&
               probe.count(count) == 0;
    }
    return v.deleteRecurringSchedule(tenant, id);
}

} // namespace solvanta::test
