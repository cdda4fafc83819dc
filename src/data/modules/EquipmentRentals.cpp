/*
 * Hires equipment out and takes it back, keeping stock, books and deposit in step. Check-out
 * lowers stock, moves the units' cost to an on-hire account and receipts the hire with its
 * deposit. The return works out the deduction, receipts what the deposit pays of it, refunds the
 * rest, and reverses the stock and cost moves. The two halves meet in the stored rental: the cost
 * and receipt number saved at check-out are what the return reads. Both run as callbacks of the
 * module store, where a false return refuses the operation.
 */
#include "data/modules/EquipmentRentals.h"

#include "data/desks/DeskStoredLists.h"
#include "data/ledger/ChartOfAccounts.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

EquipmentRentals::EquipmentRentals(const DataContext &ctx, ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<EquipmentRental> kRentals{.prefix = kEquipmentRentalsPrefix,
                                                    .label = "equipment rentals",
                                                    .reference = &EquipmentRental::rental_number,
                                                    .referenceFormat = "RNT-%1",
                                                    .currency = &EquipmentRental::currency,
                                                    .createdAt = &EquipmentRental::created_at,
                                                    .createOnly = true};

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Units out on hire are still the shop's: their cost sits here, off the
// shelf, until they come back.
constexpr char kOnHireAccountCode[] = "1220";
constexpr char kOnHireAccountName[] = "Equipment Out on Hire";

} // namespace

// Moves the rental's cost between the shelf and on-hire accounts, in the direction given by the
// back flag. It uses the cost saved at check-out rather than the product's present cost, so the
// return reverses exactly what went out even if the product has been repriced meanwhile.
bool EquipmentRentals::moveHiredCost(WriteScope &scope, const QString &tenant, const EquipmentRental &r,
                                     bool back, QString *error)
{
    // A business without a chart keeps no books to move the cost in; one with
    // a chart gets the account the first time it is needed, inside the
    // rental's own write, so a refused rental leaves none behind.
    if (!(r.hired_cost > 0.005) || m_tables.ledgerAccounts.countForTenant(tenant) == 0) return true;
    if (!ChartOfAccounts(DataContext{m_core, m_tables, m_store})
             .ensureLedgerAccount(tenant, QLatin1String(kOnHireAccountCode), QLatin1String(kOnHireAccountName),
                                  QStringLiteral("Asset"), QStringLiteral("Current Asset"),
                                  m_store.collectionCurrency(), error))
        return false;
    JournalEntry entry;
    entry.tenant_id = tenant;
    entry.entry_date = m_core.todayIso();
    entry.source = QStringLiteral("equipment_rental");
    entry.memo = (back ? QStringLiteral("Equipment Rental %1: %2 back from %3")
                       : QStringLiteral("Equipment Rental %1: %2 out on hire to %3"))
                     .arg(r.rental_number, r.item_name, r.customer_name);
    entry.created_at = m_core.nowIso();
    const QString shelf = QString::fromLatin1(kInventoryAccountCode);
    const QString hire = QString::fromLatin1(kOnHireAccountCode);
    const QString shelfName = QStringLiteral("Merchandise Inventory Asset");
    const QString hireName = QString::fromLatin1(kOnHireAccountName);
    // The flag swaps the two accounts and leaves the amount alone. For a cost of 150, going out
    // debits on hire and credits inventory with 150; coming back debits inventory and credits on
    // hire with 150.
    entry.lines = {journalLine(back ? shelf : hire, back ? shelfName : hireName, r.hired_cost, 0, entry.memo),
                   journalLine(back ? hire : shelf, back ? hireName : shelfName, 0, r.hired_cost, entry.memo)};
    return m_moduleStore.writeModuleJournal(scope, entry, error);
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<EquipmentRental>(kRentals.prefix, kRentals.label));

std::vector<EquipmentRental> EquipmentRentals::loadEquipmentRentals(const QString &tenantId)
{
    return m_store.loadCollection(kRentals, tenantId);
}

// Fills in the rental as it goes: stock and cost first, then dates and status, then the receipt,
// whose number is kept on the record. A blank payment method is taken as M-Pesa.
bool EquipmentRentals::checkOutEquipmentRental(const QString &tenantId, EquipmentRental &rental,
                                               const QString &paymentMethod, FinancialDocument *receiptOut,
                                               QString *error)
{
    // The negated comparisons also refuse NaN, which a plain test for zero or less would let
    // through.
    if (rental.customer_name.trimmed().isEmpty() || !(rental.qty_rented > 0) || !(rental.daily_rate > 0)) {
        if (error)
            *error = QStringLiteral("Enter client name, positive rental quantity, and daily hire rate.");
        return false;
    }
    FinancialDocument receipt;
    const bool ok = m_moduleStore.addRecord(
        kRentals, tenantId, rental,
        [&](WriteScope &scope, const QString &tenant, EquipmentRental &r,
            std::vector<EquipmentRental> &stored, QString *err) {
            // An id already in the list means this rental was checked out before; going on would
            // take the units from stock twice.
            for (const EquipmentRental &o : stored) {
                if (o.id != r.id) continue;
                if (err) *err = QStringLiteral("Rental %1 is already checked out.").arg(o.rental_number);
                return false;
            }
            InventoryItem product;
            // A rental with no product id, or with one that finds no product, still goes ahead; it
            // moves no stock.
            if (!r.item_id.isEmpty() && m_tables.inventory.readById(tenant, r.item_id, &product)) {
                if (!product.variants.isEmpty()) {
                    if (err) *err = InventoryTable::variantStockRefusal(product);
                    return false;
                }
                // The tolerance forgives floating-point error in the count: hiring 3 from
                // 2.9999999 passes, hiring 3 from 2.9 does not.
                if (product.track_inventory && r.qty_rented > product.stock_qty + 0.000001) {
                    if (err)
                        *err = QStringLiteral("Insufficient available stock to hire out requested quantity.");
                    return false;
                }
                // A name typed by the user is kept, while the unit always comes from the product.
                if (r.item_name.isEmpty()) r.item_name = product.name;
                r.unit = product.unit;
                // The hire's own posting moves the cost to what is out on hire.
                if (!m_moduleStore.moveModuleStock(scope, tenant, product, -r.qty_rented,
                                                   stockmoves::postedByRecord(stockmoves::kind::kHiredOut, QString()),
                                                   err))
                    return false;
                // Saved on the rental because the return needs the same figure. Three units
                // costing 50 give 150, rounded to cents. A product without inventory tracking
                // gives zero, and the journal step then posts nothing.
                r.hired_cost =
                    product.track_inventory ? centsOf(soldUnitCost(product, QString()) * r.qty_rented) : 0.0;
            }
            // A booking of zero or negative days counts as one, which sets both the price and the
            // default due date. Three days booked today fall due three days from today.
            r.days_booked = std::max(1, r.days_booked);
            if (r.due_return_date.isEmpty())
                r.due_return_date = m_core.today().addDays(r.days_booked).toString(Qt::ISODate);
            // The fields that describe a return are cleared, so values the caller passed in can't
            // make a new hire look returned or refunded.
            r.status = QStringLiteral("checked_out");
            r.returned_date.clear();
            r.overdue_days = 0;
            r.damage_or_late_deduction = 0;
            r.deposit_refunded = 0;
            // Must follow the stock move, which is where the hired cost is set.
            if (!moveHiredCost(scope, tenant, r, false, err)) return false;

            receipt = m_moduleStore.moduleDocument(tenant, QStringLiteral("receipt"), QStringLiteral("paid"),
                                                   r.currency);
            receipt.customer_name = r.customer_name;
            receipt.customer_phone = r.customer_phone;
            receipt.payment_method = paymentMethod.isEmpty() ? QStringLiteral("M-Pesa") : paymentMethod;
            receipt.notes =
                QStringLiteral("Equipment Rental %1 (Due back %2)").arg(r.rental_number, r.due_return_date);
            // The quantity is the number of units and the price covers all the days. Two units for
            // three days at 500 make a unit price of 1500 and a line of 3000.
            receipt.line_items = {
                untaxedLine(QStringLiteral("%1 Hire (%2d)").arg(r.item_name).arg(r.days_booked), r.unit,
                            r.qty_rented, r.days_booked * r.daily_rate)};
            // A negative deposit counts as none, so it can't reduce the receipt.
            const double deposit = std::max(0.0, r.security_deposit);
            // Every amount the receipt totals is on a line of its own.
            if (deposit > 0)
                receipt.line_items.append(untaxedLine(
                    QStringLiteral("Refundable Equipment Security Deposit (") + r.rental_number + u')',
                    QStringLiteral("dep"), 1, deposit));
            // Has to equal the sum of the lines above: 3000 for the hire plus a deposit of 1000
            // gives 4000.
            receipt.subtotal = r.qty_rented * r.daily_rate * r.days_booked + deposit;
            receipt.grand_total = receipt.subtotal;
            // The deposit is held for the client, not sold.
            if (deposit > 0)
                receipt.metadata = compactJson({{QLatin1String(kDepositHeldKey), deposit}});
            if (!m_moduleStore.writeModuleDocument(scope, receipt, err)) return false;
            // The return looks this receipt up to find the tender the deposit came in by.
            r.receipt_doc_number = receipt.doc_number;
            return true;
        },
        error);
    if (ok && receiptOut) *receiptOut = receipt;
    return ok;
}

// Only the id of the rental passed in is used; amounts, dates and status are read from the stored
// record, so an outdated copy held by the caller can't change the settlement.
bool EquipmentRentals::returnEquipmentRental(const QString &tenantId, const EquipmentRental &rental,
                                             const QString &returnDate, EquipmentRental *updated,
                                             QString *error, double damageDeduction,
                                             const QString &refundMethod)
{
    EquipmentRental result;
    const bool ok = m_moduleStore.actOnRecord(
        kRentals, tenantId, rental.id, QStringLiteral("Rental contract not found."),
        [&](WriteScope &scope, const QString &tenant, EquipmentRental &r, std::vector<EquipmentRental> &,
            QString *err) {
            // Stops a second return, which would refund the deposit and restock the units again.
            if (r.status == QLatin1String("returned")) {
                if (err) *err = QStringLiteral("Equipment contract is already checked back in.");
                return false;
            }
            const QString trimmed = returnDate.trimmed();
            // A blank date means today. Text that doesn't parse gives an invalid date, which
            // charges no lateness and is recorded as today further down.
            const QDate returned =
                trimmed.isEmpty() ? m_core.today() : QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
            const QDate due = QDate::fromString(r.due_return_date, QStringLiteral("yyyy-MM-dd"));
            const double damage = std::max(damageDeduction, 0.0);
            double deduction = damage;
            r.overdue_days = 0;
            // Lateness is charged per day and per unit, with damage added once. Three units two
            // days late at 100 a day make 600, and damage of 250 brings the deduction to 850. A
            // return on the due date or earlier costs only the damage, and a negative late fee
            // counts as zero.
            if (due.isValid() && returned.isValid() && returned > due) {
                r.overdue_days = int(due.daysTo(returned));
                deduction = std::max(r.late_fee_per_day, 0.0) * r.overdue_days * r.qty_rented + damage;
            }
            r.returned_date = (returned.isValid() ? returned : m_core.today()).toString(Qt::ISODate);
            // The full deduction is recorded even when it exceeds the deposit, while the refund
            // stops at zero. From a deposit of 1000, a deduction of 850 refunds 150 and one of
            // 1400 refunds nothing.
            r.damage_or_late_deduction = deduction;
            r.deposit_refunded = std::max(r.security_deposit - deduction, 0.0);
            r.status = QStringLiteral("returned");

            // What the deposit pays of the deduction is receipted against
            // it; what is left of it goes back to the client by the tender
            // asked for, else by the one it came in.
            const double held = std::max(r.security_deposit, 0.0);
            // The receipt can't take more than the deposit held: 850 of 1000 in the first case,
            // 1000 in the second. Kept and refunded amounts together always come to the deposit.
            const double kept = std::min(deduction, held);
            if (kept > 0) {
                FinancialDocument charge = m_moduleStore.moduleDocument(tenant, QStringLiteral("receipt"),
                                                                        QStringLiteral("paid"), r.currency);
                charge.customer_name = r.customer_name;
                charge.customer_phone = r.customer_phone;
                // The charge is paid out of money already held, so it carries the deposit tender
                // instead of the client's payment method.
                charge.payment_method = QString::fromLatin1(kDepositTender);
                charge.notes = QStringLiteral("Equipment Rental Deduction %1 (Overdue %2d)")
                                   .arg(r.rental_number)
                                   .arg(r.overdue_days);
                charge.line_items = {untaxedLine(QStringLiteral("Late Return & Damage Deduction (") +
                                                     r.rental_number + u')',
                                                 QStringLiteral("fee"), 1, kept)};
                charge.subtotal = charge.grand_total = kept;
                if (!m_moduleStore.writeModuleDocument(scope, charge, err)) return false;
            }
            if (r.deposit_refunded > 0) {
                QString method = refundMethod.trimmed();
                FinancialDocument taken;
                // The check-out receipt is read only when no refund method was asked for and the
                // rental has a receipt number.
                if (method.isEmpty() && !r.receipt_doc_number.isEmpty() &&
                    m_tables.documents.findByNumber(tenant, r.receipt_doc_number, &taken))
                    method = taken.payment_method.trimmed();
                // A credit note names one tender, so a split payment can't be repeated on it and
                // the refund falls back to cash. The same happens when no method was found.
                if (method.isEmpty() || isSplitTender(method)) method = QStringLiteral("Cash");
                FinancialDocument note = m_moduleStore.moduleDocument(tenant, QStringLiteral("credit_note"),
                                                                      QStringLiteral("paid"), r.currency);
                note.customer_name = r.customer_name;
                note.customer_phone = r.customer_phone;
                note.payment_method = method;
                note.notes = QStringLiteral("Equipment Rental Deposit Returned %1").arg(r.rental_number);
                note.line_items = {untaxedLine(QStringLiteral("Deposit returned — ") + r.rental_number,
                                               QStringLiteral("dep"), 1, r.deposit_refunded)};
                note.subtotal = note.grand_total = r.deposit_refunded;
                // Marks the note as a deposit going back, the counterpart of the held-deposit mark
                // on the check-out receipt.
                note.metadata = compactJson({{QLatin1String(kDepositReturnedKey), r.deposit_refunded},
                                             {QStringLiteral("refund_method"), method}});
                if (!m_moduleStore.writeModuleDocument(scope, note, err)) return false;
                r.deposit_refund_doc = note.doc_number;
            }

            // Back into stock only what check-out took out: units of a known
            // product that keeps stock.
            InventoryItem product;
            // Rentals that never named a known product skip this block, just as check-out moved no
            // stock for them. Products with variants are skipped too, since check-out refuses
            // those.
            if (!r.item_id.isEmpty() && m_tables.inventory.readById(tenant, r.item_id, &product) &&
                product.variants.isEmpty()) {
                // The cost moves back only after the stock move has succeeded, and a failure of
                // either refuses the return along with its documents.
                if (!m_moduleStore.moveModuleStock(scope, tenant, product, r.qty_rented,
                                                   stockmoves::postedByRecord(stockmoves::kind::kHiredBack, QString()),
                                                   err) ||
                    !moveHiredCost(scope, tenant, r, true, err))
                    return false;
            }

            // Each arg call fills the lowest-numbered places still open, so the order of the chain
            // matters. The currency fills both places marked 4.
            const QString summary =
                QStringLiteral("Returned %1 (%2 · Overdue %3d · Deducted %4 %5 · Refunded Deposit %4 %6)")
                    .arg(r.rental_number, r.item_name)
                    .arg(r.overdue_days)
                    .arg(r.currency, money(deduction), money(r.deposit_refunded));
            // The return is refused if it can't be logged, so no settled deposit goes without its
            // audit line.
            if (!scope.appendAudit(tenant, QStringLiteral("equipment_rental_return"), QStringLiteral("info"),
                                   summary)) {
                if (err) *err = QStringLiteral("The return could not be written to the audit log.");
                return false;
            }
            // Copied last, once the settlement fields and the refund number are set; the caller
            // receives it only if the whole operation succeeds.
            result = r;
            return true;
        },
        error);
    if (ok && updated) *updated = result;
    return ok;
}

} // namespace solvanta
