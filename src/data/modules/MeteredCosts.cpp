/*
 * Turns readings into money records: a vehicle log is saved with a paid expense bill, a sub-meter
 * reading with an unpaid invoice. Both take the same path through one write scope: read the list,
 * take a missing previous reading from the newest matching entry, fill blank fields, write the
 * bill or invoice, put its number on the entry and store the entry at the front of the list. That
 * position matters, since the next lookup goes from the front. The caller's objects change only
 * after the commit.
 */
#include "data/modules/MeteredCosts.h"

#include "data/accounts/DocumentParties.h"

#include "data/desks/DeskStoredLists.h"
#include "data/tables/DataTables.h"
#include "records/LedgerAccounts.h"

#include <algorithm>

namespace solvanta {

MeteredCosts::MeteredCosts(const DataContext &ctx, Documents &documents, ExpenseBills &expenseBills)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_documents(documents),
      m_expenseBills(expenseBills)
{
}

namespace {

// Any type not named here is billed in kWh.
QString meterUnit(const QString &type)
{
    if (type == QLatin1String("water_m3")) return QStringLiteral("m3");
    if (type == QLatin1String("gas_units")) return QStringLiteral("units");
    return QStringLiteral("kWh");
}

} // namespace

std::vector<FleetVehicleLog> MeteredCosts::loadFleetVehicleLogs(const QString &tenantId)
{
    return CollectionStore::recordsOf<FleetVehicleLog>(
        m_store.readCollectionList(kFleetVehicleLogsPrefix, tenantId, "fleet logs"));
}

bool MeteredCosts::recordFleetVehicleLog(const QString &tenantId, FleetVehicleLog &log,
                                         ExpenseBill *expenseOut, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Each log creates a bill, so one without a cost has nothing to book; 0.005 itself is refused.
    if (log.plate_number.trimmed().isEmpty() || log.cost_amount <= 0.005) {
        if (error)
            *error = QStringLiteral("Enter vehicle registration plate and positive fuel / maintenance cost.");
        return false;
    }
    FleetVehicleLog l = log;
    ExpenseBill bill;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was recorded."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kFleetVehicleLogsPrefix, tenant, "fleet logs");
        // The list is rewritten whole further down, so an unreadable one must stop the call before
        // its entries are replaced.
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<FleetVehicleLog> logs = CollectionStore::recordsOf<FleetVehicleLog>(loaded);
        const QString plate = l.plate_number.trimmed();
        // A previous reading near 0 counts as not given. The newest log of the plate that has an
        // odometer reading supplies it: after a log at 12,400 km, one entered at 12,850 km gets
        // 12,400 as its previous reading. Case and outer spaces of the plate do not matter; inner
        // spaces do.
        if (l.prev_odometer_km <= 0.001 && l.odometer_km > 0.1) {
            for (const FleetVehicleLog &s : logs) {
                if (s.plate_number.trimmed().compare(plate, Qt::CaseInsensitive) == 0 &&
                    s.odometer_km > 0.1) {
                    l.prev_odometer_km = s.odometer_km;
                    break;
                }
            }
        }
        // The blanks are filled before the bill is built, because the bill copies the plate,
        // currency and log number from the log.
        if (l.id.isEmpty()) l.id = VaultCore::newUuid();
        l.tenant_id = tenant;
        l.plate_number = plate.toUpper();
        if (l.log_number.isEmpty())
            l.log_number = m_store.nextReference(loaded, "log_number", QStringLiteral("FLT-"),
                                                          QStringLiteral("FLT-"));
        if (l.currency.isEmpty()) l.currency = m_store.collectionCurrency();
        if (l.created_at.isEmpty()) l.created_at = m_core.nowIso();

        QString economy;
        if (l.fuel_litres > 0.01) {
            // 450 km on 36 litres reads 12.5 km/L. An odometer below the previous one gives
            // distance 0, and the log is saved without the economy text.
            const double distance = std::max(0.0, l.odometer_km - l.prev_odometer_km);
            if (distance > 0.1 && distance / l.fuel_litres > 0.01)
                economy = QStringLiteral(" · %1 km/L").arg(QString::number(distance / l.fuel_litres, 'f', 1));
        }
        bill.id = VaultCore::newUuid();
        bill.tenant_id = tenant;
        bill.record_type = QStringLiteral("expense");
        bill.vendor_name =
            QStringLiteral("Fleet — ") + l.plate_number +
            (l.vehicle_model.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(l.vehicle_model));
        // Every log books to this account, whatever its type; the type appears in the notes.
        bill.expense_account_code = QStringLiteral("6300");
        bill.expense_account_name = QStringLiteral("Fuel, Transport & Fleet Maintenance");
        // The default goes on the bill only, and before the account lookup, which needs the method
        // filled; the log keeps its own blank.
        bill.payment_method = l.payment_method.isEmpty() ? QStringLiteral("M-Pesa") : l.payment_method;
        // Paid out of the account of the tender it was paid by.
        bill.paid_from_account_code = ledgerCodeForPaymentMethod(bill.payment_method);
        bill.status = QStringLiteral("paid");
        bill.currency = l.currency;
        bill.subtotal = l.cost_amount;
        bill.total_amount = l.cost_amount;
        bill.amount_paid = l.cost_amount;
        bill.tax_amount = 0;
        bill.expense_date = m_core.todayIso();
        bill.due_date = bill.expense_date;
        bill.notes =
            QStringLiteral("%1 [%2] %3%4").arg(l.log_number, l.log_type.toUpper(), l.plate_number, economy);
        m_expenseBills.prepareExpenseBill(bill);
        if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, error)) return false;
        // Taken after the bill is prepared and written, and before the log is copied into the
        // list, so the stored log names its bill.
        l.expense_ref_number = bill.ref_number;

        logs.insert(logs.begin(), l);
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(logs), error)) return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + bill.ref_number);
    if (!scope.commit(error, QStringLiteral("The fleet log could not be saved to the vault."))) return false;
    log = l;
    if (expenseOut) *expenseOut = bill;
    return true;
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<UtilitySubMeter>(kUtilitySubMetersPrefix, storedListOf<UtilitySubMeter>.label));

std::vector<UtilitySubMeter> MeteredCosts::loadUtilitySubMeters(const QString &tenantId)
{
    return CollectionStore::recordsOf<UtilitySubMeter>(
        m_store.readCollectionList(kUtilitySubMetersPrefix, tenantId, storedListOf<UtilitySubMeter>.label));
}

bool MeteredCosts::billUtilitySubMeterReading(const QString &tenantId, UtilitySubMeter &reading,
                                              FinancialDocument *invoiceOut, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Equal readings are allowed: a meter that did not move can still owe the standing charge.
    if (reading.sub_tenant_or_stall.trimmed().isEmpty() ||
        reading.previous_reading > reading.current_reading) {
        if (error)
            *error = QStringLiteral(
                "Enter sub-tenant/stall name and ensure current meter reading is >= previous reading.");
        return false;
    }
    UtilitySubMeter r = reading;
    FinancialDocument invoice;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was billed."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kUtilitySubMetersPrefix, tenant, "meter readings");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<UtilitySubMeter> readings = CollectionStore::recordsOf<UtilitySubMeter>(loaded);
        const QString stall = r.sub_tenant_or_stall.trimmed();
        // Looked up only when no previous reading was given. Stall and utility type must both
        // match, so that water and power readings of one stall do not mix.
        if (r.previous_reading <= 0.0001) {
            for (const UtilitySubMeter &s : readings) {
                if (s.sub_tenant_or_stall.trimmed().compare(stall, Qt::CaseInsensitive) != 0 ||
                    s.utility_type != r.utility_type)
                    continue;
                // A stored reading above the current one is not taken over, as previous would then
                // exceed current, which the check at the top refuses. With 480 stored, a current
                // 520 gets 480 as previous, while a current 30 keeps the previous reading as
                // given. Older matches are not tried either way.
                if (r.current_reading >= s.current_reading) r.previous_reading = s.current_reading;
                break;
            }
        }
        const double consumption = std::max(0.0, r.current_reading - r.previous_reading);
        // Going from 480 to 520 at 25 a unit with a standing charge of 200 gives 40 x 25 + 200 =
        // 1,200. The result is tested here and not at the top, because it depends on the previous
        // reading just found.
        const double amount = consumption * r.tariff_per_unit + r.standing_service_charge;
        if (amount <= 0.005) {
            if (error) *error = QStringLiteral("Calculated metered utility bill must be greater than zero.");
            return false;
        }
        if (r.id.isEmpty()) r.id = VaultCore::newUuid();
        r.tenant_id = tenant;
        // The number must exist before the invoice is built, whose notes and usage line quote it.
        if (r.reading_number.isEmpty())
            r.reading_number = m_store.nextReference(loaded, "reading_number",
                                                              QStringLiteral("MTR-"), QStringLiteral("MTR-"));
        if (r.currency.isEmpty()) r.currency = m_store.collectionCurrency();
        if (r.reading_date.isEmpty()) r.reading_date = m_core.todayIso();
        if (r.created_at.isEmpty()) r.created_at = m_core.nowIso();
        const QString unit = meterUnit(r.utility_type);

        invoice.id = VaultCore::newUuid();
        invoice.local_uuid = invoice.id;
        invoice.tenant_id = tenant;
        invoice.doc_type = QStringLiteral("invoice");
        invoice.doc_number = m_documents.nextDocumentNumber(tenant, invoice.doc_type);
        invoice.status = QStringLiteral("unpaid");
        invoice.currency = r.currency;
        invoice.customer_name = r.sub_tenant_or_stall;
        invoice.notes = QStringLiteral("Sub-Meter %1 (%2 → %3 %4)")
                            .arg(r.reading_number, QString::number(r.previous_reading, 'f', 1),
                                 QString::number(r.current_reading, 'f', 1), unit);
        DocumentLineItem usage;
        usage.name = QStringLiteral("Metered Utility Consumption (%1)").arg(r.reading_number);
        usage.unit = unit;
        // Kept even when it is 0, so a bill for the standing charge alone still shows the usage
        // line.
        usage.qty = consumption;
        usage.unit_price = r.tariff_per_unit;
        // The invoice's totals carry no tax, so neither do its lines.
        usage.tax_rate = 0;
        invoice.line_items = {usage};
        // In the example above, this line of 1 x 200 beside the usage line of 40 x 25 makes up the
        // 1,200 of the totals.
        if (r.standing_service_charge > 0.005) {
            DocumentLineItem standing;
            standing.name = QStringLiteral("Monthly Standing / Common-Area Service Charge");
            standing.unit = QStringLiteral("mo");
            standing.qty = 1;
            standing.unit_price = r.standing_service_charge;
            standing.tax_rate = 0;
            invoice.line_items.push_back(standing);
        }
        invoice.subtotal = amount;
        invoice.grand_total = amount;
        // The occupant billed is the tenant's customer, found or added.
        DocumentParties parties({m_core, m_tables, m_store});
        // Linking comes first because it can change the invoice's metadata, which the write then
        // stores; if it fails, the write is not attempted.
        if (!parties.linkCustomer(scope, invoice, error) ||
            !m_tables.documents.write(scope, invoice, DocumentsTable::Write::InsertOnly,
                                      QStringLiteral("upsert"), error))
            return false;
        // Set before the insert below, which copies the reading into the list.
        r.invoice_doc_number = invoice.doc_number;

        readings.insert(readings.begin(), r);
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(readings), error))
            return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + invoice.doc_number);
    if (!scope.commit(error, QStringLiteral("The reading could not be saved to the vault."))) return false;
    reading = r;
    if (invoiceOut) *invoiceOut = invoice;
    return true;
}

} // namespace solvanta
