/*
 * Works out the amounts, weights and status texts of the operations desks, from one stored record
 * at a time and without changing it. Texts are built on the figure functions beside them, so a
 * cell and its number follow one rule: coldChainStatusText asks coldChainExcursion, and
 * tankStatusText goes through tankAbnormal and tankVariance to tankExpectedClosing. Only
 * consignmentSoldUnsettled needs more than the record, namely a catalogue copy for the stock on
 * hand. Many results stop at 0, but tankVariance and consignmentMargin keep their sign, since a
 * loss there has a meaning.
 */
#include "data/desks/OperationsDeskFigures.h"

#include "data/industry/ConsignmentSold.h"
#include "data/tables/CatalogueSnapshot.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

// Grouped English figures, as every desk shows money.
QString grouped(double value, int decimals)
{
    // The locale is fixed, so the operator's system language does not change the separators; being
    // static, it is built once.
    static const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return english.toString(value, 'f', decimals);
}

// Slack for floating-point noise, so a value right on its limit does not raise an alarm. The
// temperature band and the tank tolerance both use it.
constexpr double kBandTolerance = 0.000001;

} // namespace

double rentalHireFee(const EquipmentRental &rental)
{
    // A hire booked for 0 days still pays one: 2 units at 500 a day come to 1,000.
    return rental.qty_rented * rental.daily_rate * std::max(rental.days_booked, 1);
}

// Any status other than "returned" counts as out, an empty one included.
bool rentalOut(const EquipmentRental &rental) { return rental.status != QLatin1String("returned"); }

QString rentalStatusText(const EquipmentRental &rental)
{
    if (rentalOut(rental)) return QStringLiteral("CHECKED OUT · ") + rental.receipt_doc_number;
    return QStringLiteral("RETURNED · Refund %1 %2").arg(rental.currency, grouped(rental.deposit_refunded, 0));
}

double landedFobTotal(const LandedCostShipment &shipment)
{
    double total = 0;
    for (const LandedCostLine &line : shipment.lines)
        total += line.qty_received * line.fob_unit_cost;
    return total;
}

double landedOverheadTotal(const LandedCostShipment &shipment)
{
    return shipment.freight_cost + shipment.customs_duty_cost + shipment.clearing_and_insurance_cost;
}

double landedValueTotal(const LandedCostShipment &shipment)
{
    // Uses the landed unit cost stored on each line; the overheads are not added again here.
    double total = 0;
    for (const LandedCostLine &line : shipment.lines)
        total += line.qty_received * line.landed_unit_cost;
    return total;
}

QString landedUnitCostsText(const LandedCostShipment &shipment)
{
    QStringList lines;
    // The values go into one arg call, which fills the places in a single pass, so a "%1" inside a
    // product name stays as it is.
    for (const LandedCostLine &line : shipment.lines)
        lines << QStringLiteral("%1: FOB %2 → Landed %3 %4/%5")
                     .arg(line.item_name, grouped(line.fob_unit_cost, 2), shipment.currency,
                          grouped(line.landed_unit_cost, 2), line.unit);
    return lines.join(QLatin1Char('\n'));
}

QString kitComponentsText(const ProductKitBundle &kit)
{
    QStringList parts;
    for (const ProductKitComponent &c : kit.components)
        parts << QStringLiteral("%1 × %2").arg(c.item_name, QString::number(c.qty_per_kit, 'f', 0));
    return parts.join(QStringLiteral("  +  "));
}

double kitSavings(const ProductKitBundle &kit)
{
    const double saved = std::max(kit.standalone_sum_price - kit.bundle_price, 0.0);
    // The text shows whole units of money, so a saving of 0.4 would read as "Saves KES 0"; it
    // becomes 0 here and kitSavingsText then leaves the line out.
    return saved > 0.5 ? saved : 0.0;
}

QString kitSavingsText(const ProductKitBundle &kit)
{
    const double saved = kitSavings(kit);
    return saved > 0 ? QStringLiteral("\n(Saves %1 %2)").arg(kit.currency, grouped(saved, 0)) : QString();
}

bool qcInQuarantine(const SupplierQcLot &lot) { return lot.status == QLatin1String("quarantine"); }

QString qcResultText(const SupplierQcLot &lot)
{
    if (lot.status != QLatin1String("inspected")) return QStringLiteral("Awaiting QC Count");
    // A lot with next to nothing received gets 0 % instead of a division by zero. With 45 passed
    // and 5 rejected of 50 the text is "Pass 45.0 / Rej 5.0 (90%)".
    const double rate = lot.received_lot_qty > 0.001 ? lot.passed_qty / lot.received_lot_qty * 100 : 0;
    return QStringLiteral("Pass %1 / Rej %2 (%3%)")
        .arg(QString::number(lot.passed_qty, 'f', 1), QString::number(lot.rejected_qty, 'f', 1),
             QString::number(rate, 'f', 0));
}

QString qcStatusText(const SupplierQcLot &lot)
{
    if (lot.status != QLatin1String("inspected")) return QStringLiteral("IN QUARANTINE HOLD");
    return lot.debit_note_number.isEmpty() ? QStringLiteral("INSPECTED")
                                           : QStringLiteral("INSPECTED · ") + lot.debit_note_number;
}

double tradeInTopUp(const CustomerTradeIn &tradeIn)
{
    // 80,000 plus 12,800 VAT less a credit of 30,000 leaves 62,800 to pay. A credit above the
    // price gives 0, not an amount owed to the customer.
    return std::max(tradeIn.new_purchase_gross_amount + tradeIn.vat_amount - tradeIn.agreed_trade_in_credit, 0.0);
}

double outgrowerMoistureKg(const OutgrowerProduceDelivery &delivery)
{
    const double net = std::max(delivery.gross_weight_kg - delivery.tare_weight_kg, 0.0);
    // The percentage is held between 0 and 90, so a mistyped 120 cannot take off more than the
    // load weighs. Gross 520 less tare 20 at 12 % gives 60 kg.
    return std::clamp(delivery.moisture_deduction_percent, 0.0, 90.0) / 100 * net;
}

double outgrowerPayout(const OutgrowerProduceDelivery &delivery)
{
    // An advance larger than the produce's value brings the payout to 0, and the part not
    // recovered does not show in this figure.
    return std::max(outgrowerPayableKg(delivery) * delivery.price_per_kg - delivery.input_advance_deducted, 0.0);
}

bool coldChainExcursion(const ColdChainTempLog &log)
{
    return log.recorded_temp_c < log.min_allowed_temp_c - kBandTolerance ||
           log.recorded_temp_c > log.max_allowed_temp_c + kBandTolerance;
}

QString coldChainStatusText(const ColdChainTempLog &log)
{
    return coldChainExcursion(log) ? QStringLiteral("EXCURSION ALERT") : QStringLiteral("COMPLIANT");
}

QString coldChainStampText(const ColdChainTempLog &log) { return log.recorded_at.left(16); }

double consignmentUnsettled(const ConsignmentInBatch &batch)
{
    // 50 received, 20 settled and 5 returned leave 25.
    return std::max(batch.qty_received - batch.qty_sold_settled - batch.qty_returned_unsold, 0.0);
}

double consignmentSoldUnsettled(const ConsignmentInBatch &batch, const CatalogueSnapshot *catalogue)
{
    if (!catalogue || batch.item_id.isEmpty()) return 0;
    // A copy of another business's catalogue holds none of this batch's stock.
    if (!batch.tenant_id.isEmpty() && batch.tenant_id != catalogue->tenantId) return 0;
    // byId gives the product's position in rows, so the end check has to come before that position
    // is used.
    const auto row = catalogue->byId.constFind(batch.item_id);
    if (row == catalogue->byId.constEnd()) return 0;
    const CatalogueItem &item = catalogue->rows[*row];
    double onHand = 0;
    if (item.variants.isEmpty()) {
        onHand = std::max(item.stock_qty, 0.0);
    } else {
        // With variants, the stock is read from the batch's own variant and not from the product's
        // own figure; when no variant matches, onHand stays 0.
        for (const ProductVariant &v : item.variants)
            if (v.id == batch.variant_id) onHand = std::max(v.stock_qty, 0.0);
    }
    // Capped at what the batch still has open, so a settlement cannot pay for more units than were
    // left: 30 sold with 25 open gives 25.
    return std::min(consignmentSoldSince(batch, onHand), consignmentUnsettled(batch));
}

QString consignmentSettledText(const ConsignmentInBatch &batch)
{
    return consignmentOpen(batch) ? QStringLiteral("Awaiting Sales") : QStringLiteral("✓ Fully Settled");
}

double consignmentMargin(const ConsignmentInBatch &batch)
{
    return batch.retail_selling_price - batch.supplier_payout_per_unit;
}

// The small threshold keeps a rounding remainder from holding a settled batch open.
bool consignmentOpen(const ConsignmentInBatch &batch) { return consignmentUnsettled(batch) > 0.001; }

double cutChargeableUnits(const DimensionalCutOrder &order) { return order.chargeableUnits(); }

double cutPriceBeforeTax(const DimensionalCutOrder &order)
{
    // 4.536 units at 1,000 with a fee of 150 come to 4,686; a negative fee counts as 0 and does
    // not lower the price.
    return order.chargeableUnits() * order.rate_per_unit + std::max(order.edging_or_cutting_fee, 0.0);
}

double cutTotalBilled(const DimensionalCutOrder &order)
{
    return cutPriceBeforeTax(order) + std::max(order.vat_charged, 0.0);
}

QString cutChargeableText(const DimensionalCutOrder &order)
{
    // Only "linear_meter" is shown in metres; every other mode reads as square metres.
    const bool linear = order.pricing_mode == QLatin1String("linear_meter");
    return QString::number(order.chargeableUnits(), 'f', 3) + (linear ? QStringLiteral(" m") : QStringLiteral(" m²"));
}

double tankExpectedClosing(const BulkTankDipLog &dip)
{
    // When more was dispensed than the tank held on paper, the book closing stops at 0, and
    // tankVariance then equals the whole physical dip.
    return std::max(dip.opening_dip_liters + dip.deliveries_added_liters - dip.metered_dispensed_liters, 0.0);
}

double tankVariance(const BulkTankDipLog &dip) { return dip.closing_physical_dip_liters - tankExpectedClosing(dip); }

bool tankAbnormal(const BulkTankDipLog &dip)
{
    // abs lets the tolerance be stored with either sign. With a book closing of 9,000 and a
    // tolerance of 50, a dip of 8,940 is abnormal and 8,950 is not.
    return tankVariance(dip) < -std::abs(dip.allowed_tolerance_liters) - kBandTolerance;
}

QString tankStatusText(const BulkTankDipLog &dip)
{
    return tankAbnormal(dip) ? QStringLiteral("ABNORMAL SHRINKAGE") : QStringLiteral("WITHIN TOLERANCE");
}

double pledgeAmountDue(const CollateralPledgeTicket &ticket)
{
    return ticket.principal_disbursed + std::max(ticket.storage_fee_amount, 0.0);
}

bool pledgeInCustody(const CollateralPledgeTicket &ticket)
{
    return ticket.status == QLatin1String("in_vault_custody");
}

double bakeryYieldPercent(const BakeryKitchenYieldBatch &batch)
{
    return batch.expected_yield_units > 0.001 ? batch.actual_produced_units / batch.expected_yield_units * 100 : 100;
}

double bakeryEveningPrice(const BakeryKitchenYieldBatch &batch)
{
    // 200 at 25 % off sells for 150; a markdown of 120 is held at 90 and gives 20.
    return batch.regular_selling_price * (1 - std::clamp(batch.evening_markdown_percent, 0.0, 90.0) / 100);
}

double coopTotalKg(const CooperativeWeighment &weighment)
{
    // Each weighing is floored by itself, so a negative morning figure does not eat into the
    // evening's: -2 and 8 give 8.
    return std::max(weighment.morning_kg, 0.0) + std::max(weighment.evening_kg, 0.0);
}

double coopGrossValue(const CooperativeWeighment &weighment) { return coopTotalKg(weighment) * weighment.rate_per_kg; }

double coopNetPayout(const CooperativeWeighment &weighment)
{
    // 20 kg at 45 are worth 900; an advance of 1,000 leaves 0, not a negative payout.
    return std::max(coopGrossValue(weighment) - std::max(weighment.agro_store_advance_deducted, 0.0), 0.0);
}

QString outgrowerFarmerText(const OutgrowerProduceDelivery &delivery)
{
    return delivery.farmer_member_code.isEmpty()
               ? delivery.farmer_name
               : delivery.farmer_name + QStringLiteral(" [") + delivery.farmer_member_code + QLatin1Char(']');
}

QString pledgorText(const CollateralPledgeTicket &ticket)
{
    return ticket.pledgor_id_number.isEmpty()
               ? ticket.pledgor_name
               : ticket.pledgor_name + QStringLiteral(" (") + ticket.pledgor_id_number + QLatin1Char(')');
}

QString pledgeCollateralText(const CollateralPledgeTicket &ticket)
{
    return ticket.serial_or_hallmark.isEmpty()
               ? ticket.collateral_description
               : ticket.collateral_description + QStringLiteral(" [") + ticket.serial_or_hallmark + QLatin1Char(']');
}

QString pledgeDoneText(const CollateralPledgeTicket &ticket)
{
    // Any status but "redeemed" reads as retail stock, so ask pledgeInCustody first.
    return ticket.status == QLatin1String("redeemed") ? QStringLiteral("✓ Redeemed")
                                                       : QStringLiteral("✓ In Retail Stock");
}

QString tradeInCustomerText(const CustomerTradeIn &tradeIn)
{
    return tradeIn.customer_id_number.isEmpty()
               ? tradeIn.customer_name
               : tradeIn.customer_name + QStringLiteral("\nID: ") + tradeIn.customer_id_number;
}

QString tradeInAssetText(const CustomerTradeIn &tradeIn)
{
    // The grade's brackets always show; only the serial line depends on being filled in.
    QString text = tradeIn.traded_item_name + QStringLiteral(" (") + tradeIn.condition_grade + QLatin1Char(')');
    if (!tradeIn.serial_or_imei.isEmpty()) text += QStringLiteral("\nSN/IMEI: ") + tradeIn.serial_or_imei;
    return text;
}

QString tradeInReceiptText(const CustomerTradeIn &tradeIn)
{
    return tradeIn.receipt_doc_number.isEmpty() ? QStringLiteral("Direct Buy-Back") : tradeIn.receipt_doc_number;
}

} // namespace solvanta
