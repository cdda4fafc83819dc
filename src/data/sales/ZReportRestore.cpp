/*
 * Brings the Z reports of a backup into the vault within one write scope, committing only after
 * the whole list has been gone through. Each report is matched against those its business already
 * holds: an identical one is counted and passed over, a different one under the same id or number
 * ends the restore, and an unmatched one is inserted. The title function words the message for
 * such a conflict.
 */
#include "data/sales/ZReportRestore.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "data/tables/ZReportsTable.h"
#include "records/access/Permissions.h"
#include "vault/WriteScope.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QLocale>

namespace solvanta {

namespace {

// Everything a report says but the business it is filed under.
QJsonObject content(const ZReport &report)
{
    QJsonObject object = ZReport::toJson(report);
    object.remove(QStringLiteral("tenant_id"));
    return object;
}

} // namespace

QString zReportTitle(const ZReport &report)
{
    // The day shown is the local one: a period ending at 23:30 UTC reads as the next day at UTC+1.
    // An end that does not parse leaves the bare number.
    const QDateTime end = QDateTime::fromString(report.period_end, Qt::ISODate);
    if (!end.isValid()) return report.z_number;
    return QStringLiteral("%1 of %2").arg(
        report.z_number, QLocale(QLocale::English).toString(end.toLocalTime().date(), QStringLiteral("d MMM yyyy")));
}

bool restoreZReports(VaultDatabase &vault, const std::vector<ZReport> &reports, bool enqueue,
                     ZReportsRestored *done, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    ZReportsRestored counts;
    // An empty list succeeds with zero counts before the permission is looked at or a scope
    // opened.
    if (reports.empty()) {
        if (done) *done = counts;
        return true;
    }
    if (permissionLevel(vault.currentPermissions(), QString::fromLatin1(guards::zClose.key)) < FullAccess)
        return fail(QString::fromUtf8(guards::zClose.message));

    ZReportsTable table(vault);
    WriteScope scope(vault);
    if (!scope.began(error, QStringLiteral("The vault is busy; the Z reports were not restored."))) return false;
    // A business closes a register once a day or so: its reports are read
    // once, inside the scope, and every report of the backup is looked up here.
    QHash<QString, QHash<QString, ZReport>> heldByTenant;
    for (const ZReport &given : reports) {
        ZReport report = given;
        if (report.tenant_id.isEmpty()) report.tenant_id = vault.currentTenantId();
        if (report.tenant_id.isEmpty()) return fail(QStringLiteral("No business is selected."));
        if (report.id.isEmpty() || report.z_number.trimmed().isEmpty() || report.z_seq < 1)
            return fail(QStringLiteral("A Z report of the backup has no number."));
        if (!heldByTenant.contains(report.tenant_id)) {
            QHash<QString, ZReport> held;
            for (ZReport &h : table.list(report.tenant_id)) {
                // One map serves both lookups; the prefixes keep an id from matching a number with
                // the same text.
                held.insert(QStringLiteral("id:") + h.id, h);
                held.insert(QStringLiteral("no:") + h.z_number, std::move(h));
            }
            heldByTenant.insert(report.tenant_id, std::move(held));
        }
        // This reference holds for the rest of the pass because heldByTenant gains no entry until
        // the next one.
        QHash<QString, ZReport> &held = heldByTenant[report.tenant_id];
        auto it = held.constFind(QStringLiteral("id:") + report.id);
        if (it == held.constEnd()) it = held.constFind(QStringLiteral("no:") + report.z_number);
        if (it != held.constEnd()) {
            if (content(*it) != content(report))
                return fail(QStringLiteral("%1 differs from the one in this vault.").arg(zReportTitle(report)));
            ++counts.alreadyHeld;
            continue;
        }
        if (!table.insert(scope, report, enqueue, error)) return false;
        // Later reports are compared with this one too: the same report twice in a backup gives
        // written 1 and alreadyHeld 1.
        held.insert(QStringLiteral("id:") + report.id, report);
        held.insert(QStringLiteral("no:") + report.z_number, report);
        ++counts.written;
    }
    if (counts.written > 0) scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The Z reports could not be restored."))) return false;
    // Filled only after the commit, so a failed restore leaves the caller's counts untouched.
    if (done) *done = counts;
    return true;
}

} // namespace solvanta
