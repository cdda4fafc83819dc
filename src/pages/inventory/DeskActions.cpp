/*
 * Runs one stock operation per function in the same steps: check the stock right, tidy the typed
 * text, hand the record to the vault, then turn the answer into a title and message. A failed
 * check or vault call returns early with ok false, so success wording is reached only after the
 * vault call returned true. Records that need tidying come in by value, which leaves the caller's
 * form data unchanged and gives the success text a local copy to read after the call. No state is
 * kept between calls; what must last goes through the vault.
 */
#include "pages/inventory/DeskActions.h"

#include "data/VaultDatabase.h"
#include "data/industry/OutgrowerProduce.h"
#include "pages/inventory/OperationWidgets.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"

#include <algorithm>

namespace solvanta {

namespace {

// Below Full Access on the stock right a desk only shows its records.
bool mayWrite(VaultDatabase &vault, const QString &blockedTitle, DeskOutcome *out)
{
    // The level is read from the vault on each call, not remembered from when the desk was opened,
    // so a changed role counts at the next press.
    if (permissionLevel(vault.currentPermissions(), QStringLiteral("inventory.stock_adjust")) >=
        AccessLevel::FullAccess)
        return true;
    // Only a refusal writes to the outcome. Its ok flag already defaults to false, so the caller
    // can return it as it stands.
    out->title = blockedTitle;
    out->message = QStringLiteral("Your current role can view stock registers, but cannot adjust stock.");
    return false;
}

// Prefers the vault's own reason; the fallback keeps the toast from showing a title with nothing
// under it when the vault failed without giving one.
DeskOutcome refused(const QString &title, const QString &error, const QString &fallback)
{
    return {false, title, error.isEmpty() ? fallback : error};
}

} // namespace

// The rental is a working copy: it is tidied, passed to the vault, then read again for the number
// and due date in the toast. The receipt number comes back separately through the receipt
// argument.
DeskOutcome deskCheckOutRental(VaultDatabase &vault, const QString &tenantId, EquipmentRental rental,
                               const QString &paymentMethod)
{
    const QString blocked = QStringLiteral("Rental Checkout Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    rental.customer_name = rental.customer_name.trimmed();
    rental.customer_phone = rental.customer_phone.trimmed();
    // Keeps the text before the first " (", so a picked label such as "Drill (3 left)" becomes
    // "Drill". A name without that mark passes through whole.
    rental.item_name = rental.item_name.section(QStringLiteral(" ("), 0, 0);
    FinancialDocument receipt;
    QString error;
    if (!vault.checkOutEquipmentRental(tenantId, rental, paymentMethod, &receipt, &error))
        return refused(blocked, error, QStringLiteral("The rental could not be checked out."));
    return {true, QStringLiteral("Rental Checked Out — ") + rental.rental_number,
            QStringLiteral("Receipt ") + receipt.doc_number + QStringLiteral(" · Due ") +
                rental.due_return_date};
}

// The row pressed is only read. The figures shown come from the updated record the vault fills in,
// so the refund in the toast is the recorded one and not a sum made here.
DeskOutcome deskReturnRental(VaultDatabase &vault, const QString &tenantId, const EquipmentRental &row,
                             double damageDeduction)
{
    const QString blocked = QStringLiteral("Check-In Error");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    EquipmentRental updated;
    QString error;
    // A negative deduction is raised to zero, so -50 counts as no damage and cannot increase the
    // refund.
    if (!vault.returnEquipmentRental(tenantId, row, QString(), &updated, &error,
                                     std::max(damageDeduction, 0.0)))
        return refused(blocked, error, QStringLiteral("The equipment could not be checked in."));
    return {true, QStringLiteral("Equipment Returned — ") + updated.rental_number,
            QStringLiteral("Refund Deposit: ") + englishMoney(updated.currency, updated.deposit_refunded)};
}

DeskOutcome deskReceiveLandedCost(VaultDatabase &vault, const QString &tenantId, LandedCostShipment shipment)
{
    const QString blocked = QStringLiteral("Landed-Cost Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    shipment.supplier_name = shipment.supplier_name.trimmed();
    QString error;
    if (!vault.receiveLandedCostShipment(tenantId, shipment, &error))
        return refused(blocked, error, QStringLiteral("The shipment could not be received."));
    // The stored lines' landed value: FOB plus each line's apportioned share.
    double total = 0;
    // Runs after the vault call, on the same shipment object that was handed to it. Lines of 10 at
    // 120 and 5 at 80 add up to 1600; the sum serves the message only and is not written back.
    for (const LandedCostLine &l : shipment.lines)
        total += l.qty_received * l.landed_unit_cost;
    return {true, QStringLiteral("Landed-Cost Received — ") + shipment.shipment_number,
            QStringLiteral("Total Landed Value: ") + englishMoney(shipment.currency, total)};
}

DeskOutcome deskInspectQcLot(VaultDatabase &vault, const QString &tenantId, const SupplierQcLot &lot,
                             double passed, const QString &defectReason)
{
    const QString blocked = QStringLiteral("Inspection Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    // What did not pass is rejected: 100 received with 92 passed gives 8. The floor at zero keeps
    // the rejected figure from going negative when the passed quantity exceeds the lot.
    const double rejected = std::max(0.0, lot.received_lot_qty - passed);
    SupplierQcLot inspected;
    QString error;
    if (!vault.inspectSupplierQcLot(tenantId, lot.id, passed, rejected, defectReason.trimmed(), &inspected,
                                    &error))
        return refused(blocked, error, QStringLiteral("The lot could not be inspected."));
    // Quantities show one decimal, so 92 reads "92.0". The debit note part is added only when the
    // inspected record carries a number. All three values go into one arg call, so a percent sign
    // inside a unit is not taken for a placeholder.
    return {true, QStringLiteral("QC Completed — ") + inspected.qc_number,
            QStringLiteral("Released +%1 %2 to stock%3")
                .arg(QString::number(inspected.passed_qty, 'f', 1), inspected.unit,
                     inspected.debit_note_number.isEmpty()
                         ? QString()
                         : QStringLiteral(" · Issued ") + inspected.debit_note_number)};
}

DeskOutcome deskCompleteTradeIn(VaultDatabase &vault, const QString &tenantId, CustomerTradeIn tradeIn)
{
    const QString blocked = QStringLiteral("Trade-In Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    tradeIn.customer_name = tradeIn.customer_name.trimmed();
    // Tested after trimming, so a name of spaces alone also gets the walk-in name.
    if (tradeIn.customer_name.isEmpty()) tradeIn.customer_name = QStringLiteral("Walk-in Trade-In Client");
    // Drops the explanation after the first " (", so a choice like "B (light wear)" is stored as
    // "B".
    tradeIn.condition_grade = tradeIn.condition_grade.section(QStringLiteral(" ("), 0, 0);
    FinancialDocument receipt;
    QString error;
    if (!vault.completeCustomerTradeIn(tenantId, tradeIn, QStringLiteral("New Upgrade Device"), &receipt,
                                       &error))
        return refused(blocked, error, QStringLiteral("The trade-in could not be completed."));
    // The top-up part appears only when the trade-in itself holds a receipt number after the call.
    return {true, QStringLiteral("Trade-In Completed — ") + tradeIn.trade_in_number,
            QStringLiteral("Intook to catalog stock") +
                (tradeIn.receipt_doc_number.isEmpty()
                     ? QString()
                     : QStringLiteral(" · Top-Up Receipt ") + tradeIn.receipt_doc_number)};
}

DeskOutcome deskIntakeOutgrowerProduce(VaultDatabase &vault, const QString &tenantId,
                                       OutgrowerProduceDelivery delivery)
{
    const QString blocked = QStringLiteral("Produce Intake Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    delivery.farmer_name = delivery.farmer_name.trimmed();
    delivery.farmer_member_code = delivery.farmer_member_code.trimmed();
    delivery.commodity_name = delivery.commodity_name.trimmed();
    ExpenseBill payout;
    QString error;
    if (!vault.recordOutgrowerProduceDelivery(tenantId, delivery, &payout, &error))
        return refused(blocked, error, QStringLiteral("The delivery could not be recorded."));
    // What was paid is the expense booked; a payout the advance used up books none.
    const bool paid = !delivery.expense_number.isEmpty();
    // The payout record is read only when an expense was booked; otherwise the amount is a plain
    // 0.0, because nothing filled the record in. The weight shown is the payable one worked out
    // from the delivery, to two decimals.
    return {true, QStringLiteral("Outgrower Delivery Intaken — ") + delivery.delivery_number,
            QStringLiteral("%1 kg added to stock · Paid %2 (%3)")
                .arg(QString::number(outgrowerPayableKg(delivery), 'f', 2),
                     englishMoney(delivery.currency, paid ? payout.total_amount : 0.0),
                     paid ? payout.ref_number : QString())};
}

// Same steps as the other desks, but no second record comes back: the batch number is read from
// the local copy after the call.
DeskOutcome deskReceiveConsignmentIn(VaultDatabase &vault, const QString &tenantId, ConsignmentInBatch batch)
{
    const QString blocked = QStringLiteral("Consignment-In Blocked");
    DeskOutcome out;
    if (!mayWrite(vault, blocked, &out)) return out;
    batch.supplier_name = batch.supplier_name.trimmed();
    batch.item_name = batch.item_name.trimmed();
    QString error;
    if (!vault.receiveConsignmentInBatch(tenantId, batch, &error))
        return refused(blocked, error, QStringLiteral("The consignment could not be received."));
    return {true, QStringLiteral("Consignment-In Intaken — ") + batch.batch_number,
            QStringLiteral("Added to catalog stock with zero upfront payable")};
}

} // namespace solvanta
