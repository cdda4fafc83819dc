#include "tst_shopdaybooks/DeskDay.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/CashModules.h"
#include "records/CatalogueRecords.h"
#include "records/LedgerAccounts.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/ReportFigures.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/CarParkBarrierTicket.h"
#include "records/industry/GymCoworkAccessPass.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/LaundryGarmentTicket.h"
#include "records/industry/PrepaidSubmeterVend.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"
#include "records/industry/ConsignmentInBatch.h"
#include "records/industry/TailoringFittingCard.h"
#include "vault/VaultCore.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace solvanta;

namespace deskday {

namespace {

// Each step of the day: what it did, and why it failed when it did.
class Day {
public:
    Day(VaultDatabase &vault, const QDate &today) : v(vault), t(vault.currentTenantId()), today(today) {}

    bool step(bool ok, const char *what)
    {
        if (!ok && problem.isEmpty())
            problem = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                   error.isEmpty() ? QStringLiteral("failed") : error);
        error.clear();
        return ok && problem.isEmpty();
    }

    InventoryItem product(const QString &name, double price, double cost)
    {
        InventoryItem p;
        step(shelfProduct(v, p, name, price, cost, 10, true, &error), "a product");
        return p;
    }

    // A sale rung up at the till for a named client (a walk-in when blank).
    FinancialDocument till(const QString &method, const std::vector<CartLine> &cart,
                           const QString &customer = {}, const QString &phone = {})
    {
        FinancialDocument doc;
        doc.tenant_id = t;
        doc.currency = QStringLiteral("KES");
        doc.payment_method = method;
        doc.customer_name = customer;
        doc.customer_phone = phone;
        step(v.postTillSale(doc, cart, &error), "a till sale");
        return doc;
    }

    // The line a desk hands the till for the work it settles.
    CartLine handoff(const QString &kind, const QString &id, const QString &name, double price) const
    {
        CartLine line;
        line.item.id = kind.left(3) + QLatin1Char('_') + id;
        line.item.tenant_id = t;
        line.item.name = name;
        line.item.unit = QStringLiteral("service");
        line.item.unit_price = price;
        line.item.is_taxable = false;
        line.item.track_inventory = false;
        line.qty = 1;
        line.handoff_kind = kind;
        line.handoff_id = id;
        return line;
    }

    VaultDatabase &v;
    const QString t;
    const QDate today;
    QString error, problem;
};

} // namespace

bool shelfProduct(VaultDatabase &vault, InventoryItem &p, const QString &name, double price, double cost,
                  double stock, bool tracked, QString *error)
{
    p.id = VaultCore::newUuid();
    p.tenant_id = vault.currentTenantId();
    p.name = name;
    p.unit_price = price;
    p.cost_price = cost;
    p.stock_qty = stock;
    p.track_inventory = tracked;
    p.tax_rate = 16;
    p.is_taxable = true;
    return vault.saveInventoryItem(p, false, error);
}

QString runTheDeskDay(VaultDatabase &v, const QDate &today)
{
    Day day(v, today);
    const QString &t = day.t;
    QString &error = day.error;
    for (LedgerAccount a : v.listLedgerAccounts(t, true)) {
        if (a.code != QLatin1String("1010")) continue;
        a.opening_balance = 10000;
        day.step(v.saveLedgerAccount(a, false), "the bank's opening");
    }
    const InventoryItem pad = day.product(QStringLiteral("Brake Pad"), 1500, 900);
    const InventoryItem filter = day.product(QStringLiteral("Oil Filter"), 800, 500);
    if (!day.problem.isEmpty()) return day.problem;

    // J1: the job card, its part off the shelf, collected on credit and part-paid.
    ServiceJobCard card;
    card.customer_name = QStringLiteral("Grace Wambui");
    card.customer_phone = QStringLiteral("0711222333");
    card.asset_description = QStringLiteral("Toyota Probox KCB 456Y");
    card.reported_fault = QStringLiteral("Brakes squeal");
    card.labour_charge = 3000;
    DocumentLineItem part;
    part.item_id = pad.id;
    part.name = pad.name;
    part.qty = 1;
    part.unit_price = 1500;
    part.tax_rate = 16;
    card.parts_used = {part};
    FinancialDocument jobInvoice;
    if (!day.step(v.saveServiceJobCard(t, card, true, &error), "the job card") ||
        !day.step(v.collectServiceJobCard(t, card.id, QStringLiteral("Credit"), &jobInvoice, &error),
                  "the job card's collection") ||
        !day.step(v.applyDocumentPayment(t, jobInvoice.id, QStringLiteral("M-Pesa"), QStringLiteral("QJC1"),
                                         2000, &error),
                  "the job card's part payment"))
        return day.problem;

    // L1: laundry, a cash deposit at drop-off and the rest by M-Pesa at pickup.
    LaundryGarmentTicket laundry;
    laundry.customer_name = QStringLiteral("Wanjiru Kamau");
    laundry.customer_phone = QStringLiteral("0722333444");
    laundry.garment_summary = QStringLiteral("2 suits, 1 duvet");
    laundry.piece_count = 3;
    laundry.total_charge = 1200;
    laundry.deposit_paid = 500;
    if (!day.step(v.createLaundryGarmentTicket(t, laundry, QStringLiteral("Cash"), nullptr, &error),
                  "the laundry") ||
        !day.step(v.updateLaundryGarmentTicketStatus(t, laundry.id, QStringLiteral("collected"), QString(),
                                                     QStringLiteral("M-Pesa"), nullptr, &error),
                  "the laundry's pickup"))
        return day.problem;

    // G1: a gym pass with a locker key deposit, in cash.
    GymCoworkAccessPass pass;
    pass.member_name = QStringLiteral("Brian Otieno");
    pass.membership_fee = 3000;
    pass.locker_deposit_held = 1000;
    if (!day.step(v.enrollGymCoworkAccessPass(t, pass, QStringLiteral("Cash"), nullptr, &error),
                  "the gym pass"))
        return day.problem;

    // P1 and M1: the car park's barrier and a meter token.
    CarParkBarrierTicket parking;
    parking.vehicle_plate_number = QStringLiteral("KDA 123X");
    parking.hours_parked = 2;
    parking.hourly_rate = 100;
    PrepaidSubmeterVend vend;
    vend.meter_serial_number = QStringLiteral("MTR-0042");
    vend.tenant_or_unit_name = QStringLiteral("Shop 4");
    vend.amount_tendered = 1500;
    vend.standing_charge_deducted = 150;
    vend.rate_per_kwh = 25;
    if (!day.step(v.recordCarParkBarrierTicket(t, parking, QStringLiteral("Cash"), nullptr, &error),
                  "the car park") ||
        !day.step(v.recordPrepaidSubmeterVend(t, vend, QStringLiteral("M-Pesa"), nullptr, &error),
                  "the meter token"))
        return day.problem;

    // H1: a hotel stay, the deposit drawn down at checkout and the rest by card.
    HotelRoomFolio stay;
    stay.room_number = QStringLiteral("RM-201");
    stay.guest_full_name = QStringLiteral("Amina Hassan");
    stay.nightly_room_rate = 6500;
    stay.deposit_paid = 3000;
    stay.deposit_payment_method = QStringLiteral("Cash");
    if (!day.step(v.checkInHotelRoomFolio(t, stay, &error), "the hotel check-in") ||
        !day.step(v.checkOutHotelRoomFolio(t, stay.id, QStringLiteral("Card"), QString(), nullptr, nullptr, &error),
                  "the hotel checkout"))
        return day.problem;

    // T1: a phone traded in against a new one off the shelf.
    InventoryItem upgrade;
    if (!day.step(shelfProduct(v, upgrade, QStringLiteral("Phone A55"), 25000, 18000, 2, true, &error),
                  "the new phone"))
        return day.problem;
    CustomerTradeIn trade;
    trade.sold_item_id = upgrade.id;
    trade.customer_name = QStringLiteral("Otieno Ouma");
    trade.traded_item_name = QStringLiteral("Phone S9");
    trade.serial_or_imei = QStringLiteral("356938035643812");
    trade.agreed_trade_in_credit = 12000;
    trade.new_purchase_gross_amount = 25000;
    trade.payment_method = QStringLiteral("M-Pesa");
    if (!day.step(v.completeCustomerTradeIn(t, trade, QStringLiteral("Phone A55"), nullptr, &error),
                  "the trade-in"))
        return day.problem;

    // R1: a generator hired against a cash deposit, handed back in cash.
    EquipmentRental hire;
    hire.customer_name = QStringLiteral("Harusi Events");
    hire.item_name = QStringLiteral("Generator 5kVA");
    hire.qty_rented = 1;
    hire.daily_rate = 1000;
    hire.days_booked = 1;
    hire.security_deposit = 5000;
    EquipmentRental back;
    if (!day.step(v.checkOutEquipmentRental(t, hire, QStringLiteral("Cash"), nullptr, &error), "the hire") ||
        !day.step(v.returnEquipmentRental(t, hire, QString(), &back, &error, 0, QStringLiteral("Cash")),
                  "the hire's return"))
        return day.problem;

    // C1: the retainer invoiced by its schedule.
    RecurringSchedule retainer;
    retainer.customer_name = QStringLiteral("Acacia Apartments");
    retainer.frequency = QStringLiteral("monthly");
    retainer.next_run_date = today.toString(Qt::ISODate);
    DocumentLineItem care;
    care.name = QStringLiteral("Monthly facility maintenance retainer");
    care.qty = 1;
    care.unit_price = 10000;
    care.tax_rate = 0;
    retainer.items = {care};
    if (!day.step(v.saveRecurringSchedule(t, retainer, &error), "the retainer's schedule"))
        return day.problem;
    if (!day.step(v.runDueRecurringSchedules(t, today, nullptr, &error) == 1, "the retainer's invoice"))
        return day.problem;

    // B1: a project's valuation invoiced less its retention.
    ProjectContract project;
    project.client_name = QStringLiteral("County Works");
    project.project_title = QStringLiteral("Market shed");
    project.contract_value = 100000;
    project.retention_percent = 10;
    FinancialDocument valuation;
    if (!day.step(v.saveProjectContract(t, project, &error), "the project") ||
        !day.step(v.billProjectContractIpc(t, project.id, QStringLiteral("Roof on"), 50000, &valuation, &error),
                  "the project's valuation"))
        return day.problem;

    // CH1 and CH2: cheques from County Works against the valuation's invoice;
    // the first clears, the second clears and then bounces with the bank's fee.
    PostDatedCheque paid, bounced;
    for (PostDatedCheque *c : {&paid, &bounced}) {
        c->party_name = project.client_name;
        c->bank_name = QStringLiteral("KCB Bank");
        c->paid_doc_number = valuation.doc_number;
    }
    paid.cheque_number = QStringLiteral("004201");
    paid.amount = 20000;
    bounced.cheque_number = QStringLiteral("004202");
    bounced.amount = 5000;
    if (!day.step(v.savePostDatedCheque(t, paid, &error), "the first cheque") ||
        !day.step(v.clearPostDatedCheque(t, paid.id, nullptr, &error), "the first cheque's clearing") ||
        !day.step(v.savePostDatedCheque(t, bounced, &error), "the second cheque") ||
        !day.step(v.clearPostDatedCheque(t, bounced.id, nullptr, &error), "the second cheque's clearing") ||
        !day.step(v.bouncePostDatedCheque(t, bounced.id, 250, nullptr, &error), "the second cheque's bounce"))
        return day.problem;

    // S1: oil filters at the till, one brought back (before more arrive at the same cost).
    CartLine filters;
    filters.item = filter;
    filters.qty = 2;
    const FinancialDocument sale = day.till(QStringLiteral("Cash"), {filters});
    if (!day.problem.isEmpty()) return day.problem;
    PosReturnLine returned;
    returned.item_id = filter.id;
    returned.name = filter.name;
    returned.qty = 1;
    returned.unit_price = 800;
    returned.tax_rate = 16;
    if (!day.step(v.recordPosReturn(t, sale, {returned}, QStringLiteral("Cash"), QStringLiteral("Wrong size"),
                                    nullptr, &error),
                  "the filter's refund"))
        return day.problem;

    // Q1: oil filters asked of two suppliers, the cheaper awarded and received.
    SupplierRfq rfq;
    rfq.item_id = filter.id;
    rfq.item_name = filter.name;
    rfq.requested_qty = 10;
    SupplierRfqBid cheaper, dearer;
    cheaper.vendor_name = QStringLiteral("Filters Ltd");
    cheaper.quoted_unit_cost = 500;
    dearer.vendor_name = QStringLiteral("Motor Spares");
    dearer.quoted_unit_cost = 520;
    rfq.bids = {dearer, cheaper};
    FinancialDocument order;
    if (!day.step(v.saveSupplierRfq(t, rfq, &error), "the RFQ") ||
        !day.step(v.awardSupplierRfq(t, rfq.id, -1, &order, &error), "the RFQ's award"))
        return day.problem;
    GoodsReceiptLine received;
    received.item_id = filter.id;
    received.name = filter.name;
    received.ordered_qty = 10;
    received.received_qty = 10;
    received.unit_cost = 500;
    received.tax_rate = 16;
    if (!day.step(v.receiveGoods(t, order, {received}, QString(), QStringLiteral("FL-311"), nullptr, nullptr,
                                 &error),
                  "the filters' receipt"))
        return day.problem;

    // Q2: brake pads through quarantine.
    SupplierQcLot lot;
    lot.item_id = pad.id;
    lot.supplier_name = QStringLiteral("Brakes Ltd");
    lot.received_lot_qty = 5;
    lot.unit_cost = 900;
    if (!day.step(v.quarantineSupplierQcLot(t, lot, &error), "the quarantined lot") ||
        !day.step(v.inspectSupplierQcLot(t, lot.id, 4, 1, QStringLiteral("Cracked"), nullptr, &error),
                  "the lot's inspection"))
        return day.problem;

    // F1: the job card's invoice queued for the fiscal service.
    StatutoryFiscalQueueEntry fiscal;
    fiscal.invoice_doc_number = jobInvoice.doc_number;
    fiscal.customer_name = jobInvoice.customer_name;
    fiscal.taxable_amount = 4500;
    fiscal.vat_amount = 240;
    if (!day.step(v.signStatutoryFiscalInvoice(t, fiscal, true, &error), "the fiscal queue"))
        return day.problem;

    // A1: an appointment booked with a deposit, checked out at the till for the balance.
    ServiceAppointment booking;
    booking.customer_name = QStringLiteral("Faith Njeri");
    booking.customer_phone = QStringLiteral("0733444555");
    booking.service_title = QStringLiteral("Haircut & blow-dry");
    booking.service_price = 1000;
    booking.deposit_paid = 300;
    if (!day.step(v.saveServiceAppointment(t, booking, &error), "the appointment")) return day.problem;
    day.till(QStringLiteral("Cash"),
             {day.handoff(QStringLiteral("appointment"), booking.id, booking.service_title, 700)},
             booking.customer_name, booking.customer_phone);
    if (!day.problem.isEmpty()) return day.problem;

    // O1: outwork back from the specialist, billed at the till.
    ExternalOutworkOrder outwork;
    outwork.customer_name = QStringLiteral("Peter Kamau");
    outwork.customer_phone = QStringLiteral("0744555666");
    outwork.specialist_vendor_name = QStringLiteral("Optics Lab");
    outwork.item_or_work_description = QStringLiteral("Lens grinding");
    outwork.vendor_cost = 2000;
    outwork.customer_charge = 3500;
    if (!day.step(v.saveExternalOutworkOrder(t, outwork, &error), "the outwork order") ||
        !day.step(v.receiveExternalOutworkOrder(t, outwork.id, nullptr, &error), "the outwork's return"))
        return day.problem;
    day.till(QStringLiteral("M-Pesa"),
             {day.handoff(QStringLiteral("outwork"), outwork.id, outwork.item_or_work_description, 3500)},
             outwork.customer_name, outwork.customer_phone);
    if (!day.problem.isEmpty()) return day.problem;

    // D1: a tailoring deposit taken in cash with the order, drawn at collection.
    TailoringFittingCard suit;
    suit.client_name = QStringLiteral("Halima Ali");
    suit.garment_description = QStringLiteral("3-piece suit");
    suit.agreed_tailoring_price = 18500;
    suit.deposit_paid = 8000;
    if (!day.step(v.createTailoringFittingCard(t, suit, &error), "the tailoring order") ||
        !day.step(v.updateTailoringFittingCardStatus(t, suit.id, QStringLiteral("collected"),
                                                     QStringLiteral("M-Pesa"), nullptr, &error),
                  "the tailoring collection"))
        return day.problem;

    // K1: a service kit of a brake pad and an oil filter, sold in cash.
    ProductKitBundle kit;
    kit.kit_code = QStringLiteral("KIT-0001");
    kit.kit_name = QStringLiteral("Brake Service Kit");
    kit.bundle_price = 2000;
    kit.components = {ProductKitComponent{pad.id, pad.name, QStringLiteral("pcs"), 1},
                      ProductKitComponent{filter.id, filter.name, QStringLiteral("pcs"), 1}};
    if (!day.step(v.saveProductKitBundle(t, kit, &error), "the kit") ||
        !day.step(v.sellKitBundle(t, kit.id, QStringLiteral("Cash"), QString(), nullptr, 1, &error),
                  "the kit's sale"))
        return day.problem;

    // G2: an outgrower's maize weighed in and paid by M-Pesa.
    OutgrowerProduceDelivery maize;
    maize.farmer_name = QStringLiteral("Wanjiku Mwangi");
    maize.commodity_name = QStringLiteral("Maize");
    maize.gross_weight_kg = 105;
    maize.tare_weight_kg = 5;
    maize.moisture_deduction_percent = 4;
    maize.price_per_kg = 95;
    maize.payment_method = QStringLiteral("M-Pesa");
    if (!day.step(v.recordOutgrowerProduceDelivery(t, maize, nullptr, &error), "the maize"))
        return day.problem;

    // N1: baskets on consignment, four sold at the till in cash and their
    // consignor paid for those four by M-Pesa.
    ConsignmentInBatch baskets;
    baskets.supplier_name = QStringLiteral("Machakos Weavers");
    baskets.item_name = QStringLiteral("Kiondo Basket");
    baskets.qty_received = 10;
    baskets.supplier_payout_per_unit = 300;
    baskets.retail_selling_price = 500;
    if (!day.step(v.receiveConsignmentInBatch(t, baskets, &error), "the consigned baskets")) return day.problem;
    CartLine basket;
    for (const InventoryItem &item : v.listInventoryItems(t, false))
        if (item.id == baskets.item_id) basket.item = item;
    basket.qty = 4;
    day.till(QStringLiteral("Cash"), {basket});
    if (!day.problem.isEmpty()) return day.problem;
    day.step(v.settleConsignmentInBatch(t, baskets.id, QStringLiteral("M-Pesa"), 4, nullptr, &error),
             "the consignor's settlement");
    return day.problem;
}

const std::map<QString, double> &deskDayBalances()
{
    static const std::map<QString, double> balances{
        // the laundry's deposit, the gym, the car park, the hotel deposit, the hire and its deposit less
        // the deposit handed back, the appointment's deposit and balance, the filters less the one
        // refunded, the tailoring deposit, the kit, the four baskets
        {"1000", 500 + 4000 + 200 + 3000 + 6000 - 5000 + 300 + 700 + 1856 - 928 + 8000 + 2000 + 2320.0},
        // the opening, the hotel stay's card part, County Works' cheque that cleared (the one that
        // bounced came back out)
        {"1010", 10000 + 3500 + 20000.0},
        // the laundry's pickup, the token, the trade-in's top-up (with the new phone's 16 % VAT of
        // 4,000, as the till charges it), the outwork, the job card's part payment, the tailoring
        // balance; less the maize paid for and the consignor's four baskets
        {"1020", 700 + 1500 + 13000 + 4000 + 3500 + 2000 + 10500 - 9120 - 1200.0},
        // the job card's rest, the retainer, the project less the cheque that cleared, the bounce fee
        {"1100", 4740 - 2000 + 10000 + 45000 - 20000 + 250.0},
        // brake pads and oil filters (one of each gone in the kit), the new phone left of two, the
        // traded-in phone, the 96 kg of maize at the 9,120 paid for it; the consigned baskets are the
        // consignor's, at no cost
        {"1200", 12 * 900 + 18 * 500 + 18000 + 12000 + 9120.0},
        {"2000", 5800 + 3600 + 2000.0},          // the filters, the released pads, the outwork
        // output (the new phone's 4,000 among it) less the refund's, less the filters' input
        {"2100", 240 + 256 + 4000 - 128 - 800 + 320.0},
        {"2400", 1000.0},                        // the locker key's deposit, still held
        // the bank's opening, the stock the shop started with (the two new phones among it)
        {"3000", 10000 + 10 * 900 + 10 * 500 + 2 * 18000.0},
        // the job card, laundry, gym, car park, token, stay, trade-in purchase, hire, retainer, project,
        // appointment, outwork, the filter kept, the suit, the kit, the baskets, the bounce fee billed
        {"4000", 4500 + 1200 + 3000 + 200 + 1500 + 6500 + 25000 + 1000 + 10000 + 45000 + 1000 + 3500 + 800 +
                     18500 + 2000 + 2000 + 250.0},
        // the brake pad, the outwork's bill, the filter kept, the new phone sold against the trade-in,
        // the kit's pad and filter, the consignor's four baskets
        {"5000", 900 + 2000 + 500 + 18000 + 900 + 500 + 1200.0},
    };
    return balances;
}

const std::map<QString, double> &deskDayCustomerBalances()
{
    static const std::map<QString, double> owed{
        {"Grace Wambui", 2740.0},
        {"Acacia Apartments", 10000.0},
        {"County Works", 45000 - 20000 + 250.0},
    };
    return owed;
}

std::vector<std::pair<QString, double>> everyReportFigure(VaultDatabase &v, const QDate &today)
{
    const QString t = v.currentTenantId();
    const ProfitAndLoss pl = v.computeProfitAndLoss(t, today, today);
    const SalesJournal vat = v.computeSalesJournal(t, today, today);
    const LedgerPosition position = v.computeLedgerPosition(t);
    const ReceivablesAging owed = v.computeReceivablesAging(t, today);
    const PayablesAging owing = v.computePayablesAging(t, today);
    return {
        {"P&L net revenue", pl.netRevenue()},
        {"P&L cost of goods", pl.cogs},
        {"P&L supplier purchases", pl.supplierPurchases},
        {"P&L gross profit", pl.grossProfit()},
        {"P&L operating expenses", pl.operatingExpenses()},
        {"P&L net profit", pl.netProfit()},
        {"P&L output VAT", pl.outputVat},
        {"P&L input VAT", pl.inputVat},
        {"VAT register net", vat.net},
        {"VAT register tax", vat.tax},
        {"VAT register gross", vat.gross},
        {"balance sheet assets", position.assets},
        {"balance sheet liabilities", position.liabilities},
        {"balance sheet equity", position.totalEquity()},
        {"trial balance debits", position.debitTotal},
        {"trial balance credits", position.creditTotal},
        {"receivables outstanding", owed.outstanding},
        {"payables open", owing.totalOpen},
    };
}

} // namespace deskday
