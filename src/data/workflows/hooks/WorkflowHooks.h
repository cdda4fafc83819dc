// What a workflow row cannot say in its table: money that depends on other
// records or on time (a loan's schedule, a group's pool, a fiscal seal, a
// pay-as-you-go token), stock moved into or out of an existing product, and
// part payments held against a release. Each hook is named by its row
// (`hook Name`), runs in the action's scope after the row's checks and before
// its updates and postings, may refuse (false, with its reason), and writes
// only through the engine's writers, so it stores everything or nothing with
// the rest of the action. A hook fills the figures its row declares for it.
#pragma once

#include "data/industry/ChamaPassbook.h"
#include "data/desks/OperationsDeskFigures.h"
#include "data/industry/ConsignmentSold.h"
#include "data/ledger/FinanceSchedules.h"
#include "data/workflows/WorkflowEngine.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/FinanceModules.h"
#include "records/ProductSale.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "records/industry/CollateralPledgeTicket.h"
#include "records/industry/BakeryKitchenYieldBatch.h"
#include "records/industry/CarDealershipSalesDeal.h"
#include "records/industry/ConsignmentInBatch.h"
#include "records/industry/CooperativeWeighment.h"
#include "records/industry/DimensionalCutOrder.h"
#include "records/industry/PaygoAssetAccount.h"
#include "records/industry/PrepaidSubmeterVend.h"
#include "records/industry/RiderCodRemittance.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"

#include <QCryptographicHash>

#include <algorithm>

namespace solvanta {

// ---- loans ----

// One instalment of a loan repaid on a reducing balance, as the loans desk
// shows it (data/ledger/FinanceSchedules.h).
// Fills f.instalment, f.interest and f.principal_part.
template <class T, class F> bool loanInstalment(WorkflowHookContext<T> &c, F &f)
{
    const LoanInstalment next = nextLoanInstalment(c.record);
    f.instalment = next.emi;
    f.interest = next.interest;
    f.principal_part = next.principalPart;
    return true;
}

// ---- group savings ----

// The passbook replayed before a new entry: an advance the pool cannot cover
// is refused; otherwise the member's savings and loan balance after the entry.
// Fills f.pool, f.savings and f.loan_balance.
template <class T, class F> bool chamaPassbook(WorkflowHookContext<T> &c, F &f)
{
    ChamaWelfareLedgerEntry &entry = c.record;
    const ChamaPassbook book = replayChamaPassbook(CollectionStore::recordsOf<ChamaWelfareLedgerEntry>(c.list),
                                                   chamaMemberKey(entry.member_name));
    f.pool = book.pool;
    f.savings = book.savings;
    f.loan_balance = book.loanBalance;
    if (entry.entry_type == QLatin1String("loan_disbursement")) {
        if (entry.amount > book.pool + 0.01)
            return fail(c.error, QStringLiteral("Revolving Chama / Welfare pool cash is insufficient for this advance."));
        f.loan_balance += entry.amount + std::max(0.0, entry.interest_fee_amount);
    } else if (entry.entry_type == QLatin1String("loan_repayment")) {
        f.loan_balance = std::max(0.0, f.loan_balance - entry.amount);
    } else {
        entry.entry_type = QStringLiteral("share_contribution");
        f.savings += entry.amount;
    }
    return true;
}

// ---- clinics ----

// The part of a split claim the insurer or scheme pays, invoiced to it beside
// the member's co-pay receipt. Reads f.panel, f.service and f.member.
template <class T, class F> bool panelInvoice(WorkflowHookContext<T> &c, F &f)
{
    InsuranceSplitClaim &claim = c.record;
    if (f.panel <= 0.005) return true;
    FinancialDocument doc = c.steps.newDocument(c.tenant, "invoice", "sent", claim.currency, QString());
    doc.customer_name = QStringLiteral("%1 — %2 [%3]")
                            .arg(claim.insurer_panel_name.trimmed(), claim.patient_or_client_name.trimmed(), f.member);
    doc.notes = QStringLiteral("Panel Claim %1 · Gross Bill %2 %3 less Co-Pay %2 %4")
                    .arg(claim.claim_number, claim.currency, wfNumber(claim.gross_bill_amount, 2),
                         wfNumber(claim.client_copay_amount, 2));
    doc.line_items.append(
        untaxedLine(f.service + QStringLiteral(" (Insurer / Panel Claim Portion)"), QStringLiteral("claim"), 1, f.panel));
    doc.subtotal = doc.grand_total = f.panel;
    if (!c.steps.writeDocument(c.scope, doc, "Failed to issue the panel claim invoice.", c.error)) return false;
    claim.panel_invoice_id = doc.id;
    claim.panel_invoice_number = doc.doc_number;
    if (c.secondDocument) *c.secondDocument = doc;
    return true;
}

// ---- stock ----

// A forfeited pledge becomes a sellable product at its appraised value, with
// its serial or hallmark registered; a redemption moves no stock.
// Reads f.forfeit.
template <class T, class F> bool forfeitToStock(WorkflowHookContext<T> &c, F &f)
{
    if (!f.forfeit) return true;
    CollateralPledgeTicket &ticket = c.record;
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = c.tenant;
    item.sku = ticket.ticket_number;
    item.name = ticket.collateral_description.trimmed() + QStringLiteral(" [Forfeited Pledge]");
    item.unit = QStringLiteral("pcs");
    item.stock_qty = 1;
    item.unit_price = ticket.appraised_market_value;
    // Taken in at the value the forfeit credits: the principal advanced.
    item.cost_price = std::max(ticket.principal_disbursed, 0.0);
    item.currency = ticket.currency;
    item.track_inventory = true;
    const QString serial = ticket.serial_or_hallmark.trimmed();
    item.track_serials = !serial.isEmpty();
    QString why;
    if (!c.steps.writeProduct(c.scope, item, &why))
        return fail(c.error, QStringLiteral("The forfeited collateral could not be added to stock; nothing was saved."));
    ticket.forfeited_inventory_item_id = item.id;
    if (!serial.isEmpty()) c.steps.registerSerial(c.scope, c.tenant, item, serial);
    return true;
}

// The intake of `qty` into the product `itemId` names, or one named `name`.
inline WorkflowSteps::StockIntake stockIntake(const QString &itemId, const QString &name, const QString &sku,
                                             const QString &currency, double qty)
{
    WorkflowSteps::StockIntake intake;
    intake.itemId = itemId;
    intake.name = name;
    intake.sku = sku;
    intake.currency = currency;
    intake.qty = qty;
    return intake;
}

// Goods received on consignment go into the product the batch names, or one
// of the same name, or a new one; nothing is payable until they sell.
template <class T, class F> bool consignmentIntake(WorkflowHookContext<T> &c, F &)
{
    ConsignmentInBatch &batch = c.record;
    WorkflowSteps::StockIntake intake =
        stockIntake(batch.item_id, batch.item_name, batch.batch_number, batch.currency, batch.qty_received);
    intake.variantId = batch.variant_id;
    intake.shelfPrice = batch.retail_selling_price;
    // The consignor's goods are not the shop's: they stand at no cost until
    // sold, so the stock the shop owns keeps its value.
    intake.unitCost = 0;
    intake.newProductCost = 0;
    InventoryItem product;
    if (!c.steps.stockIntoProduct(c.scope, c.tenant, intake, &product, c.error)) return false;
    batch.item_id = product.id;
    return true;
}

// A consignor is paid for units sold alone (consignmentSoldSince). Reads
// f.asked.
template <class T, class F> bool consignmentSoldUnits(WorkflowHookContext<T> &c, F &f)
{
    const ConsignmentInBatch &batch = c.record;
    const double sold =
        consignmentSoldSince(batch, c.steps.heldStock(c.tenant, batch.item_id, batch.variant_id));
    if (f.asked > sold + 0.0001) {
        if (c.error)
            *c.error = QStringLiteral("Only %1 unit(s) of %2 have sold since the last settlement; the consignor is "
                                      "paid for units sold.")
                           .arg(QString::number(sold, 'f', 1), batch.item_name);
        return false;
    }
    return true;
}

// A farmer's delivery into the commodity's product at the weighted cost of
// what was held and what came in, or into a new product at the selling price
// the delivery names (a listed product keeps its own). What came in is carried at what was paid for it, so the payout
// the books take into inventory is the stock it added. Reads f.payable and
// f.payout.
template <class T, class F> bool produceIntake(WorkflowHookContext<T> &c, F &f)
{
    OutgrowerProduceDelivery &delivery = c.record;
    WorkflowSteps::StockIntake intake = stockIntake(delivery.target_item_id, delivery.commodity_name,
                                                    delivery.delivery_number, delivery.currency, f.payable);
    intake.variantId = delivery.target_variant_id;
    intake.unit = QStringLiteral("kg");
    intake.unitCost = f.payable > 0 ? f.payout / f.payable : 0.0;
    intake.shelfPrice = delivery.selling_price_per_kg;
    intake.priceWhenNone = false;
    InventoryItem product;
    if (!c.steps.stockIntoProduct(c.scope, c.tenant, intake, &product, c.error)) return false;
    delivery.target_item_id = product.id;
    return true;
}

// ---- members' produce ----

// What a cooperative member has in agro-input advances that no weighment
// deducts yet: what the journal holds on the advances account (1160) for
// the member (its entries naming the member's code), less what the member's
// weighments not yet settled (other than this one) will recover from it.
inline double memberAdvancesOpen(WorkflowSteps &steps, const ScopedCollection &list, const QString &tenant,
                                 const CooperativeWeighment &weighment)
{
    const QString member = weighment.member_code.trimmed();
    if (member.isEmpty()) return 0;
    double open = steps.heldOnAccountFor(tenant, QStringLiteral("1160"), member);
    for (const CooperativeWeighment &other : CollectionStore::recordsOf<CooperativeWeighment>(list)) {
        if (other.id == weighment.id || other.status == QLatin1String("settled") ||
            other.member_code.trimmed().compare(member, Qt::CaseInsensitive) != 0)
            continue;
        open -= centsOf(std::min(std::max(other.agro_store_advance_deducted, 0.0),
                                 std::max(coopGrossValue(other), 0.0)));
    }
    return centsOf(open);
}

// A deduction of a member's advance never takes the member's advances below
// nothing: refused, naming what the member has.
inline bool memberAdvanceCovers(WorkflowSteps &steps, const ScopedCollection &list, const QString &tenant,
                                const CooperativeWeighment &weighment, double deducted, QString *error)
{
    if (deducted <= 0.005) return true;
    const double open = memberAdvancesOpen(steps, list, tenant, weighment);
    if (deducted <= std::max(open, 0.0) + 0.005) return true;
    return fail(error, QStringLiteral("%1 has %2 %3 in agro-input advances; a deduction of %2 %4 cannot be more "
                                      "than that. Nothing was saved.")
                           .arg(weighment.member_code.trimmed(), weighment.currency,
                                QString::number(std::max(open, 0.0), 'f', 2), QString::number(deducted, 'f', 2)));
}

// A member's weighment: the deduction bounded by the member's advances, and
// the produce into the cooperative's stock of the commodity (a product of
// that name, else a new one) at the value owed to the member, which the
// row's journal books against what the cooperative owes its members.
// Reads f.weight and f.gross.
template <class T, class F> bool memberProduceIntake(WorkflowHookContext<T> &c, F &f)
{
    CooperativeWeighment &weighment = c.record;
    if (!memberAdvanceCovers(c.steps, c.list, c.tenant, weighment,
                             std::max(weighment.agro_store_advance_deducted, 0.0), c.error))
        return false;
    WorkflowSteps::StockIntake intake = stockIntake(QString(), weighment.commodity_type, weighment.cumulator_number,
                                                    weighment.currency, f.weight);
    intake.unit = QStringLiteral("kg");
    intake.unitCost = f.weight > 0 ? f.gross / f.weight : 0.0;
    intake.exactCost = true;
    intake.shelfPrice = weighment.rate_per_kg;
    intake.priceWhenNone = false;
    return c.steps.stockIntoProduct(c.scope, c.tenant, intake, nullptr, c.error);
}

// The member paid: what the advance recovers is bounded by the member's
// advances still open (a weighment logged before deductions were bounded
// may claim more). Reads f.recovered.
template <class T, class F> bool memberAdvanceRecovery(WorkflowHookContext<T> &c, F &f)
{
    return memberAdvanceCovers(c.steps, c.list, c.tenant, c.record, f.recovered, c.error);
}

// A batch baked into its product's stock, or into a new product at its
// production cost and the day's price. A listed product keeps the price the
// catalogue gives it: the batch's price is the day's, not a change of it.
template <class T, class F> bool bakeryIntake(WorkflowHookContext<T> &c, F &)
{
    BakeryKitchenYieldBatch &batch = c.record;
    WorkflowSteps::StockIntake intake = stockIntake(batch.item_id, batch.product_name, batch.batch_number,
                                                    batch.currency, batch.actual_produced_units);
    intake.variantId = batch.variant_id;
    intake.shelfPrice = batch.regular_selling_price;
    intake.newProductCost = std::max(batch.unit_production_cost, 0.0);
    // The flour, butter and the rest the batch says it used leave stock
    // into the bake.
    intake.madeBy = batch.batch_number;
    if (!c.steps.consumeMaterials(c.scope, c.tenant, c.args.materials, batch.batch_number, batch.item_id,
                                  &intake.explained, c.error))
        return false;
    InventoryItem product;
    if (!c.steps.stockIntoProduct(c.scope, c.tenant, intake, &product, c.error)) return false;
    batch.item_id = product.id;
    // The day's price the markdown works from and the day close restores is
    // the one the shelf shows.
    double shelf = product.unit_price;
    for (const ProductVariant &v : std::as_const(product.variants))
        if (v.id == batch.variant_id) shelf = v.unit_price;
    if (shelf > 0) batch.regular_selling_price = shelf;
    return true;
}

// The evening markdown puts the marked-down price on the batch's product; the
// day close takes the unsold units off its stock, restores the day price and
// writes what they cost off as a loss (cost of goods, as a count's shrinkage
// is), so the stock that left is explained. Reads f.closing, f.unsold and
// f.markdown_price.
template <class T, class F> bool bakeryShelf(WorkflowHookContext<T> &c, F &f)
{
    const BakeryKitchenYieldBatch &batch = c.record;
    if (!f.closing)
        return c.steps.reviseProduct(c.scope, c.tenant, batch.item_id, batch.variant_id, 0, f.markdown_price,
                                     c.error);
    const double held = c.steps.heldStock(c.tenant, batch.item_id, batch.variant_id);
    double unitCost = 0;
    if (!c.steps.reviseProduct(c.scope, c.tenant, batch.item_id, batch.variant_id, f.unsold,
                               batch.regular_selling_price, c.error, &unitCost))
        return false;
    const double value = centsOf(std::min(std::max(double(f.unsold), 0.0), held) * unitCost);
    if (value < 0.01) return true;
    JournalEntry entry;
    entry.id = VaultCore::newUuid();
    entry.tenant_id = c.tenant;
    entry.source = QStringLiteral("bakery_day_close");
    entry.entry_date = c.args.today;
    entry.created_at = c.args.now;
    entry.memo = QStringLiteral("Unsold %1 written off at the day close of %2").arg(batch.product_name, batch.batch_number);
    entry.lines = {journalLine(QStringLiteral("5000"), QStringLiteral("Cost of Goods Sold (Purchases)"), value, 0,
                               entry.memo),
                   journalLine(QStringLiteral("1200"), QStringLiteral("Merchandise Inventory Asset"), 0, value,
                               entry.memo)};
    return c.postings.writeModuleJournal(c.scope, entry, c.error);
}

// The material a cut order uses, drawn from its product's stock. The
// receipt's one line sells the whole cut, so what it cost is every unit
// drawn at the material's cost; the cut and its fee are one supply of that
// product, charged its own VAT on top as the till charges it (a material
// that names no product has no rate to charge). Reads f.units and f.total;
// sets f.material_cost and f.material_tax_rate.
template <class T, class F> bool cutMaterialDraw(WorkflowHookContext<T> &c, F &f)
{
    T &order = c.record;
    double unitCost = 0;
    if (!c.steps.reviseProduct(c.scope, c.tenant, order.material_item_id, order.material_variant_id, f.units, -1,
                               c.error, &unitCost))
        return false;
    f.material_cost = centsOf(unitCost * f.units);
    order.vat_charged = 0;
    const QString materialId = order.material_item_id.trimmed();
    if (materialId.isEmpty()) return true;
    // Read as the scope sees it; a variant is taxed as its product is.
    const std::vector<InventoryItem> material =
        c.steps.products(c.tenant, [&materialId](const CatalogueItem &p) { return p.id == materialId; });
    if (material.empty()) return fail(c.error, QStringLiteral("The product was not found in the catalogue."));
    const ProductSaleFigures sale = productSaleFigures(material.front(), 1, f.total, order.currency);
    f.material_tax_rate = sale.taxRate;
    order.vat_charged = sale.tax;
    return true;
}

// ---- vehicles ----

// A car deal's two vehicles: the one sold leaves stock (one unit, at what it
// cost the shop) and is charged its own VAT on top of the price, as the till
// charges it; the one traded in enters as a product of its own at the credit
// given for it, which the receipt's trade-in tender pays. Reads f.amount and
// f.credit; sets f.vehicle_cost, f.vehicle_tax_rate and f.vat.
template <class T, class F> bool carDealVehicles(WorkflowHookContext<T> &c, F &f)
{
    T &deal = c.record;
    if (deal.vehicle_item_id.trimmed().isEmpty())
        return fail(c.error, QStringLiteral("Enter the vehicle sold, chosen from stock."));
    if (f.credit > 0.005 && deal.traded_vehicle.trimmed().isEmpty())
        return fail(c.error, QStringLiteral("Enter the vehicle traded in (make, model, chassis)."));
    InventoryItem sold;
    if (!c.postings.readStockProduct(c.tenant, deal.vehicle_item_id.trimmed(), &sold, c.error)) return false;
    if (sold.track_inventory && sold.stock_qty < 1 - 1e-9)
        return fail(c.error, QStringLiteral("%1 is not in stock; nothing was released.").arg(sold.name));
    deal.vehicle_item_id = sold.id;
    deal.vehicle_make_model_chassis = sold.name;
    double unitCost = 0;
    if (!c.steps.reviseProduct(c.scope, c.tenant, sold.id, QString(), 1, -1, c.error, &unitCost)) return false;
    f.vehicle_cost = sold.track_inventory ? unitCost : 0.0;
    const ProductSaleFigures sale = productSaleFigures(sold, 1, f.amount, deal.currency);
    f.vehicle_tax_rate = sale.taxRate;
    f.vat = sale.tax;
    deal.vat_charged = sale.tax;
    if (f.credit <= 0.005) return true;
    InventoryItem traded;
    traded.tenant_id = c.tenant;
    traded.sku = deal.deal_number + QStringLiteral("-TI");
    traded.name = deal.traded_vehicle.trimmed() + QStringLiteral(" [Trade-In ") + deal.deal_number + u']';
    traded.unit = QStringLiteral("unit");
    traded.stock_qty = 1;
    traded.cost_price = f.credit;
    traded.track_inventory = true;
    if (!c.steps.writeProduct(c.scope, traded, c.error)) return false;
    deal.traded_vehicle_item_id = traded.id;
    return true;
}

// ---- pay-as-you-go ----

// The unlock token of a kit: "TOK-" while a balance remains, "PERM-" once
// paid, then twelve digits in three groups of four, worked from an
// HMAC-SHA256 under the business's own key of the serial, the paid flag and
// the amount paid to the cent. The same inputs give the same token; without
// the key nobody can make one. Empty when the key cannot be read.
inline QString paygoUnlockToken(WorkflowSteps &steps, const QString &tenant, const QString &serial, bool paid,
                                double amountPaid)
{
    const QString seal = steps.businessSeal(tenant, QStringLiteral("paygo_unlock_token"),
                                            QStringLiteral("%1|%2|%3").arg(serial, paid ? QStringLiteral("1") : QStringLiteral("0"),
                                                                          wfNumber(amountPaid, 2)));
    if (seal.size() < 16) return QString();
    const quint64 value = seal.left(16).toULongLong(nullptr, 16) % 1000000000000ULL;
    const QString digits = QStringLiteral("%1").arg(value, 12, 10, QLatin1Char('0'));
    return (paid ? QStringLiteral("PERM-") : QStringLiteral("TOK-")) + digits.mid(0, 4) + u'-' + digits.mid(4, 4) +
           u'-' + digits.mid(8, 4);
}

// A payment on a kit buys unlock days at its daily rate (at least one day),
// counted from today at enrolment, or from the date already paid for when it
// is still ahead; paid in full, the kit is owned and unlocked for good.
// Reads f.applied when the row has it (an installment; the enrolment's own
// deposit otherwise).
template <class T, class F> bool paygoUnlock(WorkflowHookContext<T> &c, F &f)
{
    PaygoAssetAccount &account = c.record;
    double bought = account.amount_paid_to_date;
    QDate base = c.args.todayDate;
    if constexpr (requires { f.applied; }) {
        account.amount_paid_to_date += f.applied;
        bought = f.applied;
        base = wfDateFrom(account.unlocked_until_date, c.args.todayDate);
    }
    const double rate = std::max(account.daily_rate_for_unlock, 1.0);
    const bool paid = std::max(0.0, account.total_contract_price - std::max(0.0, account.amount_paid_to_date)) <= 0.01;
    account.unlocked_until_date =
        paid ? QStringLiteral("9999-12-31")
             : wfDaysAfter(base, std::max(1.0, std::floor(bought / rate)));
    const QString token =
        paygoUnlockToken(c.steps, c.tenant, account.device_serial_number, paid, account.amount_paid_to_date);
    if (token.isEmpty())
        return fail(c.error, QStringLiteral("The unlock token could not be made: the business key cannot be read."));
    account.last_generated_unlock_token = token;
    account.status = paid ? QStringLiteral("fully_unlocked_owned") : QStringLiteral("active_unlocked");
    return true;
}

// ---- prepaid meters ----

// The credit code a customer keys into a prepaid meter: 20 digits in five
// groups of four, worked from an HMAC-SHA256 under the business's own key of
// the tenant, the meter serial, the vend number and the kWh to two decimals.
// The same vend gives the same code; without the key nobody can make one for
// any meter or amount. Empty when the key cannot be read.
inline QString meterVendToken(WorkflowSteps &steps, const QString &tenant, const QString &serial,
                              const QString &vendNumber, double kwh)
{
    const QString seal = steps.businessSeal(tenant, QStringLiteral("prepaid_meter_token"),
                                            QStringLiteral("%1|%2|%3|%4").arg(tenant, serial, vendNumber, wfNumber(kwh, 2)));
    if (seal.size() < 32) return QString();
    constexpr quint64 tenDigits = 10000000000ULL;
    const quint64 high = seal.left(16).toULongLong(nullptr, 16) % tenDigits;
    const quint64 low = seal.mid(16, 16).toULongLong(nullptr, 16) % tenDigits;
    const QString digits =
        QStringLiteral("%1%2").arg(high, 10, 10, QLatin1Char('0')).arg(low, 10, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(digits.mid(0, 4), digits.mid(4, 4), digits.mid(8, 4), digits.mid(12, 4), digits.mid(16, 4));
}

// A vend's token, made again on every vend. Reads f.kwh.
template <class T, class F> bool meterToken(WorkflowHookContext<T> &c, F &f)
{
    PrepaidSubmeterVend &vend = c.record;
    const QString token = meterVendToken(c.steps, c.tenant, vend.meter_serial_number, vend.vend_number, f.kwh);
    if (token.isEmpty())
        return fail(c.error, QStringLiteral("The meter token could not be made: the business key cannot be read."));
    vend.token_code_20_digit = token;
    return true;
}

// ---- courier cash on delivery ----

// The tender a merchant's held money is paid out by: the one picked (the
// row's first text argument), else the merchant's usual: the tender of their
// latest payout on the register, else M-Pesa, as most merchants are paid.
template <class T, class F> bool codMerchantPayoutTender(WorkflowHookContext<T> &c, F &)
{
    RiderCodRemittance &run = c.record;
    QString tender = c.args.text[0].trimmed();
    if (tender.isEmpty()) {
        const QString merchant = run.merchant_client_name.trimmed();
        QString latest;
        for (const QJsonValue &item : c.list.items) {
            const RiderCodRemittance earlier = readRecord<RiderCodRemittance>(item.toObject());
            if (earlier.id == run.id || earlier.status != QLatin1String("merchant_paid_out") ||
                earlier.merchant_payout_method.trimmed().isEmpty() ||
                earlier.merchant_client_name.trimmed().compare(merchant, Qt::CaseInsensitive) != 0)
                continue;
            // The list is newest first: of two paid in the same instant, the newer run's.
            if (!latest.isEmpty() && earlier.merchant_paid_out_at <= latest) continue;
            latest = earlier.merchant_paid_out_at;
            tender = earlier.merchant_payout_method.trimmed();
        }
        if (tender.isEmpty()) tender = QStringLiteral("M-Pesa");
    }
    run.merchant_payout_method = tender;
    return true;
}

// ---- fiscal queue ----

// The entry's control-unit signature: a seal under the business's own key of
// the tenant, queue number, invoice number, total and creation time (the
// first 16 hexadecimal digits, upper-cased, after "CU-SIG-"), and the address
// of the product's verification page that carries it. Nothing is sent: an
// entry stays "offline_queued" until the fiscal service confirms it.
template <class T, class F> bool fiscalSeal(WorkflowHookContext<T> &c, F &)
{
    StatutoryFiscalQueueEntry &entry = c.record;
    const QString text = QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(c.tenant, entry.fiscal_queue_number, entry.invoice_doc_number.trimmed(),
                                  wfNumber(entry.taxable_amount + entry.vat_amount, 2), entry.created_at);
    const QString seal = c.steps.businessSeal(c.tenant, QStringLiteral("fiscal_control_unit"), text);
    if (seal.size() < 16)
        return fail(c.error, QStringLiteral("The fiscal signature could not be made: the business key cannot be read."));
    entry.control_unit_signature_hash = QStringLiteral("CU-SIG-") + seal.left(16).toUpper();
    const QString host = c.steps.setting(QStringLiteral("fiscal_verification_host"), QStringLiteral("verify.solvantadesk.com"));
    entry.qr_verification_url =
        QStringLiteral("https://%1/solvanta/verify?cu=%2").arg(host.trimmed(), entry.control_unit_signature_hash);
    entry.status = QStringLiteral("offline_queued");
    return true;
}

} // namespace solvanta
