/*
 * Writes one backed-up serial unit into the vault, keeping its fields apart from filling a blank
 * business or id and trimming the number. Permission and required fields are checked before the
 * write scope opens; the lookup by number and the upsert then run inside it, so they see the same
 * state.
 */
#include "data/stock/SerialUnitRestore.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "data/tables/SerialsTable.h"
#include "records/access/Permissions.h"
#include "vault/WriteScope.h"

namespace solvanta {

bool restoreSerialUnit(VaultDatabase &vault, const ProductSerial &unit, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (permissionLevel(vault.currentPermissions(), QString::fromLatin1(guards::stock.key)) < FullAccess)
        return fail(QString::fromUtf8(guards::stock.message));
    ProductSerial row = unit;
    if (row.tenant_id.isEmpty()) row.tenant_id = vault.currentTenantId();
    row.serial_number = row.serial_number.trimmed();
    if (row.tenant_id.isEmpty()) return fail(QStringLiteral("No business is selected."));
    if (row.item_id.isEmpty() || row.serial_number.isEmpty())
        return fail(QStringLiteral("The unit has no product or serial number."));
    if (row.id.isEmpty()) row.id = VaultCore::newUuid();

    SerialsTable serials(vault);
    WriteScope scope(vault);
    if (!scope.began(error, QStringLiteral("The vault is busy; the serial unit was not restored."))) return false;
    ProductSerial held;
    // A unit that came without an id has a fresh one by now, so it can never match the held record
    // and restoring it twice adds no duplicate. When the ids are equal, the code goes on and
    // updates the row.
    if (serials.findByNumber(row.tenant_id, row.serial_number, &held) && held.id != row.id) return true;
    QString why;
    switch (serials.upsertRow(scope, row, &why)) {
    case SerialsTable::UpsertResult::Written:
        break;
    case SerialsTable::UpsertResult::OtherBusiness:
        return fail(QStringLiteral("Another business of this vault holds this unit."));
    case SerialsTable::UpsertResult::NotSealed:
        return fail(QStringLiteral("The unit's customer details could not be sealed."));
    default:
        return fail(why.isEmpty() ? QStringLiteral("The unit could not be stored.") : why);
    }
    // Reached only after a written row; the refusals above return with the scope uncommitted.
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The serial unit could not be saved."));
}

} // namespace solvanta
