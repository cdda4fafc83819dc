/*
 * Puts one serial unit back as a stored row, keeping its id when it has one. Missing identity is
 * filled in first, then the number is looked up and the row written within one WriteScope. Every
 * refusal returns before the commit.
 */
#include "data/stock/ProductSerials.h"

#include "data/tables/DataTables.h"

namespace solvanta {

bool ProductSerials::restoreProductSerial(const ProductSerial &unit, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    ProductSerial row = unit;
    if (row.tenant_id.isEmpty()) row.tenant_id = m_core.currentTenantId();
    // Trimmed before the check below, so a number of blanks is refused as empty, and the lookup
    // and the stored row use the same text.
    row.serial_number = row.serial_number.trimmed();
    if (row.tenant_id.isEmpty()) return fail(QStringLiteral("No business is selected."));
    if (row.item_id.isEmpty() || row.serial_number.isEmpty())
        return fail(QStringLiteral("The unit has no product or serial number."));
    if (row.id.isEmpty()) row.id = VaultCore::newUuid(); // files of older builds
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the serial unit was not restored."))) return false;
    ProductSerial held;
    // A number already held under another id counts as success and nothing is written: the unit
    // held now stays. A row that came without an id has just been given a new one, so it also
    // yields here.
    if (m_tables.serials.findByNumber(row.tenant_id, row.serial_number, &held) && held.id != row.id) return true;
    QString why;
    switch (m_tables.serials.upsertRow(scope, row, &why)) {
    case SerialsTable::UpsertResult::Written:
        break;
    case SerialsTable::UpsertResult::OtherBusiness:
        return fail(QStringLiteral("Another business of this vault holds this unit."));
    case SerialsTable::UpsertResult::NotSealed:
        return fail(QStringLiteral("The unit's customer details could not be sealed."));
    default:
        return fail(why.isEmpty() ? QStringLiteral("The unit could not be stored.") : why);
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The serial unit could not be saved."));
}

} // namespace solvanta
