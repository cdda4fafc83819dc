// One shop day, made through the program's own operations, read back on every
// screen, report and export that shows its money: the trial balance, the
// profit and loss, the VAT journal, the register's Z figures, the dashboard
// cards, the documents page's cards, the margins of the executive studio and
// the QuickBooks IIF file. The answers are worked out by hand below; every
// figure must match them to the cent, debits must equal credits and owner's
// equity must take nothing to balance the books.
//
// The day (prices exclusive of 16 % VAT; rice costs 120, soap 55, delivery is
// a service):
//   S1 cash        2 rice               400 + 64  = 464   cost 240
//   S2 M-Pesa      1 soap + 1 delivery  400 + 64  = 464   cost  55
//   S3 card        3 soap               300 + 48  = 348   cost 165
//   S4 split       2 rice + 1 soap      500 + 80  = 580   cost 295   (cash 200, M-Pesa 380)
//   S5 credit      1 rice               200 + 32  = 232   cost 120   (Baraka, unpaid)
//   R1 cash refund of 1 rice from S1    200 + 32  = 232   cost back 120
//   R2 1 soap from S3 to Baraka's account 100 + 16 = 116  cost back 55
//   Q1 quote to Wanjiku (1 delivery + 2 soap), made an invoice: 500 + 80 = 580, cost 110; 300 paid by M-Pesa
//   G1 20 rice received on an order at 110: bill 2,200 + 352 = 2,552 to inventory, paid by bank
//   E1 internet, 500 + 80 = 580, paid in cash
//   P1 pay: net 15,000, deductions 3,000, paid
//   D1 camera hire 1,000 + 160 with a 5,000 refundable deposit (6,160 in cash); D2 the deposit handed back in cash
// Opening: the bank holds 50,000; stock 50 rice and 40 soap.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/BusinessFigures.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/DocumentArchive.h"
#include "records/KpiBreakdown.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"
#include "services/interchange/AccountingExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

#define COMPARE_MONEY(actual, expected)                                                                      \
    QVERIFY2(near((actual), (expected)),                                                                      \
             qPrintable(QStringLiteral("%1 is %2, expected %3").arg(#actual).arg((actual), 0, 'f', 2)           \
                            .arg((expected), 0, 'f', 2)))

} // namespace

class TestShopDayBooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void trialBalance();
    void profitAndLoss();
    void vatJournal();
    void registerZFigures();
    void dashboardAndDocumentCards();
    void studioMargins();
    void iifExport();
    void everyScreenTellsOneProfit();
    void aBusierDayAgreesWithItself();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    void runTheDay();
    FinancialDocument till(const QString &method, const std::vector<std::pair<InventoryItem, double>> &items,
                           const QJsonObject &meta = {});
    FinancialDocument document(const QString &type, const QString &method, const QList<DocumentLineItem> &lines,
                               const QJsonObject &meta = {});
    std::map<QString, double> balances();

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    InventoryItem m_rice, m_soap, m_delivery;
    QDate m_today;
};

void TestShopDayBooks::initTestCase()
{
    qputenv("TZ", "Africa/Nairobi");
    tzset();
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The day's documents all carry one moment, early in the local day.
    m_today = QDate::currentDate();
    vault()->setFixedNow(QDateTime(m_today, QTime(9, 0)).toUTC());
    vault()->ensureDefaultChartOfAccounts(tenant());
    runTheDay();
}

void TestShopDayBooks::cleanupTestCase()
{
    m_fresh.reset();
}

FinancialDocument TestShopDayBooks::till(const QString &method,
                                          const std::vector<std::pair<InventoryItem, double>> &items,
                                          const QJsonObject &meta)
{
    FinancialDocument doc;
    doc.tenant_id = tenant();
    doc.currency = QStringLiteral("KES");
    doc.payment_method = method;
    if (!meta.isEmpty()) doc.metadata = json(meta);
    std::vector<CartLine> cart;
    for (const auto &[item, qty] : items) {
        CartLine l;
        l.item = item;
        l.qty = qty;
        cart.push_back(l);
    }
    QString error;
    if (!vault()->postTillSale(doc, cart, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return doc;
}

FinancialDocument TestShopDayBooks::document(const QString &type, const QString &method,
                                              const QList<DocumentLineItem> &lines, const QJsonObject &meta)
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = tenant();
    d.doc_type = type;
    d.status = QStringLiteral("paid");
    d.doc_number = vault()->nextDocumentNumber(tenant(), type);
    d.payment_method = method;
    d.customer_name = QStringLiteral("Studio Ten");
    d.line_items = lines;
    for (const DocumentLineItem &l : lines) {
        d.subtotal += l.netAmount();
        d.tax_total += l.taxAmount();
    }
    d.grand_total = d.subtotal + d.tax_total;
    if (!meta.isEmpty()) d.metadata = json(meta);
    QString error;
    if (!vault()->saveDocument(d, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return d;
}

void TestShopDayBooks::runTheDay()
{
    const QString t = tenant();
    QString error;
    // Opening: 50,000 in the bank.
    for (LedgerAccount a : vault()->listLedgerAccounts(t, true)) {
        if (a.code != QLatin1String("1010")) continue;
        a.opening_balance = 50000;
        QVERIFY(vault()->saveLedgerAccount(a, false));
    }
    const auto product = [&](const QString &name, double price, double cost, double stock, bool tracked) {
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.tenant_id = t;
        p.name = name;
        p.unit_price = price;
        p.cost_price = cost;
        p.stock_qty = stock;
        p.track_inventory = tracked;
        p.tax_rate = 16;
        p.is_taxable = true;
        if (!vault()->saveInventoryItem(p, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return p;
    };
    m_rice = product(QStringLiteral("Rice 2kg"), 200, 120, 50, true);
    m_soap = product(QStringLiteral("Bar Soap"), 100, 55, 40, true);
    // A service with a cost price set by mistake: a service costs nothing.
    m_delivery = product(QStringLiteral("Delivery"), 300, 150, 0, false);

    Customer baraka;
    baraka.id = VaultCore::newUuid();
    baraka.tenant_id = t;
    baraka.name = QStringLiteral("Baraka");
    baraka.phone = QStringLiteral("0722000111");
    baraka.credit_limit = 10000;
    QVERIFY2(vault()->saveCustomer(baraka, false, &error), qPrintable(error));

    const FinancialDocument s1 = till(QStringLiteral("Cash"), {{m_rice, 2}});
    till(QStringLiteral("M-Pesa"), {{m_soap, 1}, {m_delivery, 1}}, {{"payment_reference", "QHX1"}});
    const FinancialDocument s3 = till(QStringLiteral("Card"), {{m_soap, 3}});
    const QJsonArray legs{QJsonObject{{"method", "Cash"}, {"amount", 200}},
                          QJsonObject{{"method", "M-Pesa"}, {"amount", 380}, {"reference", "QHX2"}}};
    till(QStringLiteral("Split"), {{m_rice, 2}, {m_soap, 1}}, {{"split_tenders", legs}});
    FinancialDocument s5;
    s5.tenant_id = t;
    s5.currency = QStringLiteral("KES");
    s5.customer_name = baraka.name;
    s5.customer_phone = baraka.phone;
    s5.payment_method = QStringLiteral("Credit");
    s5.metadata = json({{"customer_id", baraka.id}});
    {
        CartLine l;
        l.item = m_rice;
        l.qty = 1;
        QVERIFY2(vault()->postTillSale(s5, {l}, &error), qPrintable(error));
    }
    QCOMPARE(s5.doc_type, QStringLiteral("invoice"));

    // Returns: a cash refund, and a return credited to Baraka's account.
    const auto returned = [&](const FinancialDocument &sale, const InventoryItem &item, const QString &method) {
        PosReturnLine l;
        l.item_id = item.id;
        l.name = sale.line_items.front().name;
        for (const DocumentLineItem &sold : sale.line_items)
            if (sold.item_id == item.id) l.name = sold.name;
        l.qty = 1;
        l.unit_price = item.unit_price;
        l.tax_rate = 16;
        if (!vault()->recordPosReturn(t, sale, {l}, method, QStringLiteral("Changed mind"), nullptr, &error))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    };
    returned(s1, m_rice, QStringLiteral("Cash"));
    returned(s3, m_soap, QStringLiteral("Credit Account ('Deni' Offset)"));

    // A quote made an invoice, part paid by M-Pesa.
    DocumentLineItem delivery;
    delivery.item_id = m_delivery.id;
    delivery.name = m_delivery.name;
    delivery.qty = 1;
    delivery.unit_price = 300;
    DocumentLineItem soaps;
    soaps.item_id = m_soap.id;
    soaps.name = m_soap.name;
    soaps.qty = 2;
    soaps.unit_price = 100;
    FinancialDocument quote = document(QStringLiteral("quote"), QStringLiteral("Cash"), {delivery, soaps});
    quote.status = QStringLiteral("sent");
    quote.customer_name = QStringLiteral("Wanjiku");
    QVERIFY2(vault()->saveDocument(quote, false, &error), qPrintable(error));
    FinancialDocument invoice;
    QVERIFY2(vault()->convertQuoteToInvoice(t, quote.id, &invoice, &error), qPrintable(error));
    QVERIFY2(vault()->applyDocumentPayment(t, invoice.id, QStringLiteral("M-Pesa"), QStringLiteral("QHX3"), 300,
                                           &error),
             qPrintable(error));

    // Goods received on an order, the supplier's bill paid by bank.
    DocumentLineItem ordered;
    ordered.item_id = m_rice.id;
    ordered.name = m_rice.name;
    ordered.qty = 20;
    ordered.unit_price = 110;
    FinancialDocument order = document(QStringLiteral("purchase_order"), QStringLiteral("Bank Transfer"), {ordered});
    order.status = QStringLiteral("sent");
    order.customer_name = QStringLiteral("Acme Millers");
    QVERIFY2(vault()->saveDocument(order, false, &error), qPrintable(error));
    GoodsReceiptLine received;
    received.item_id = m_rice.id;
    received.name = m_rice.name;
    received.ordered_qty = 20;
    received.received_qty = 20;
    received.unit_cost = 110;
    received.tax_rate = 16;
    ExpenseBill bill;
    QVERIFY2(vault()->receiveGoods(t, order, {received}, QString(), QStringLiteral("ACM-77"), nullptr, &bill, &error),
             qPrintable(error));
    QCOMPARE(bill.total_amount, 2552.0);
    QVERIFY2(vault()->applyBillPayment(t, bill.id, QStringLiteral("Bank Transfer"), QStringLiteral("1010"), 2552,
                                       &error),
             qPrintable(error));

    // An expense paid in cash.
    ExpenseBill internet;
    internet.tenant_id = t;
    internet.record_type = QStringLiteral("expense");
    internet.vendor_name = QStringLiteral("Fibre Co");
    internet.expense_account_code = QStringLiteral("6100");
    internet.expense_account_name = QStringLiteral("Utilities, Power & Internet");
    internet.expense_date = m_today.toString(QStringLiteral("yyyy-MM-dd"));
    internet.status = QStringLiteral("paid");
    internet.payment_method = QStringLiteral("Cash");
    internet.subtotal = 500;
    internet.tax_amount = 80;
    internet.total_amount = 580;
    internet.amount_paid = 580;
    QVERIFY2(vault()->saveExpenseBill(internet, false, &error), qPrintable(error));

    // The day's pay.
    PayrollPayment pay;
    pay.id = VaultCore::newUuid();
    pay.tenant_id = t;
    pay.staff_name = QStringLiteral("Achieng");
    pay.pay_period = m_today.toString(QStringLiteral("yyyy-MM"));
    pay.basic_salary = 18000;
    pay.deductions = 3000;
    pay.net_pay = 15000;
    pay.status = QStringLiteral("paid");
    pay.paid_at = QDateTime(m_today, QTime(9, 0)).toUTC().toString(Qt::ISODateWithMs);
    QVERIFY2(vault()->savePayrollPayment(pay, false, &error), qPrintable(error));

    // A camera hired out against a refundable deposit, the deposit handed back.
    DocumentLineItem hire;
    hire.name = QStringLiteral("Camera hire, one day");
    hire.qty = 1;
    hire.unit_price = 1000;
    DocumentLineItem deposit;
    deposit.name = QStringLiteral("Refundable security deposit");
    deposit.qty = 1;
    deposit.unit_price = 5000;
    deposit.tax_rate = 0;
    document(QStringLiteral("receipt"), QStringLiteral("Cash"), {hire, deposit},
             {{QLatin1String(kDepositHeldKey), 5000}});
    DocumentLineItem back = deposit;
    back.name = QStringLiteral("Deposit returned");
    document(QStringLiteral("credit_note"), QStringLiteral("Cash"), {back},
             {{QLatin1String(kDepositReturnedKey), 5000}, {"refund_method", "Cash"}});
}

std::map<QString, double> TestShopDayBooks::balances()
{
    std::map<QString, double> out;
    for (const LedgerAccount &a : vault()->computeAccountBalances(tenant())) out[a.code] = a.balance;
    return out;
}

void TestShopDayBooks::trialBalance()
{
    const std::map<QString, double> expected{
        {"1000", 464 + 200 + 6160 - 232 - 5000 - 580.0}, // 1,012: cash in, refunds and the expense out
        {"1010", 50000 + 348 - 2552 - 15000.0},          // 32,796: card in; the bill and net pay out
        {"1020", 464 + 380 + 300.0},                     // 1,144: M-Pesa, the split's leg and the invoice payment
        {"1100", 232 + 280 - 116.0},                     // 396: the credit sale, the invoice's rest, less R2
        {"1200", 66 * (7720.0 / 66) + 36 * 55.0},        // 9,700: stock on hand at cost
        {"2100", 528 - 48 - 352 - 80.0},                 // 48: output less credit notes, less input
        {"2200", 3000.0},
        {"2400", 0.0}, // the deposit, held and handed back
        {"3000", 50000 + 8310.0}, // the bank's opening and the stock the shop started with (8,200 + 110 invoiced but not taken off)
        {"4000", 3300 - 300.0},
        {"5000", 985 - 175.0},
        {"6100", 500.0},
        {"6200", 18000.0},
    };
    const std::map<QString, double> got = balances();
    for (const auto &[code, balance] : got) {
        const auto want = expected.find(code);
        const double w = want == expected.end() ? 0.0 : want->second;
        QVERIFY2(near(balance, w), qPrintable(QStringLiteral("%1: %2, expected %3").arg(code).arg(balance, 0, 'f', 2)
                                                  .arg(w, 0, 'f', 2)));
    }
    const LedgerPosition position = vault()->computeLedgerPosition(tenant());
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.debitTotal, 1012 + 32796 + 1144 + 396 + 9700 + 810 + 500 + 18000.0);
    COMPARE_MONEY(position.closingDifference, 0.0);
    COMPARE_MONEY(position.netEarnings(), -16310.0);
}

void TestShopDayBooks::profitAndLoss()
{
    const ProfitAndLoss pl = vault()->computeProfitAndLoss(tenant(), m_today, m_today);
    COMPARE_MONEY(pl.posRevenue, 400 + 400 + 300 + 500 + 1000.0); // receipts, the deposit left out
    COMPARE_MONEY(pl.invoiceRevenue, 200 + 500.0);
    COMPARE_MONEY(pl.returns, 200 + 100.0);
    COMPARE_MONEY(pl.netRevenue(), 3000.0);
    COMPARE_MONEY(pl.cogs, 810.0);
    COMPARE_MONEY(pl.supplierPurchases, 0.0); // stock bought is no cost until sold
    COMPARE_MONEY(pl.grossProfit(), 2190.0);
    COMPARE_MONEY(pl.otherExpenses, 500.0);
    QCOMPARE(pl.expenseCategories.size(), std::size_t(1)); // no inventory line among the expenses
    COMPARE_MONEY(pl.payroll, 18000.0);
    COMPARE_MONEY(pl.netProfit(), -16310.0);
    COMPARE_MONEY(pl.outputVat, 480.0);
    COMPARE_MONEY(pl.inputVat, 432.0);
    COMPARE_MONEY(pl.outputVat - pl.inputVat, balances().at("2100"));
}

void TestShopDayBooks::vatJournal()
{
    const SalesJournal j = vault()->computeSalesJournal(tenant(), m_today, m_today);
    COMPARE_MONEY(j.tax, 480.0);
    COMPARE_MONEY(j.net, 3000.0);
    COMPARE_MONEY(j.gross, 3480.0);
    COMPARE_MONEY(j.openReceivables, 232 + 280.0);
    // The seven sales; the order (received in full, so marked paid), the
    // quote and the goods received note are listed but count in no figure.
    QCOMPARE(j.count, 7);
    QStringList types;
    for (const SalesJournalRow &row : j.rows) types << row.docType;
    QVERIFY(types.contains(QStringLiteral("purchase_order")));
}

void TestShopDayBooks::registerZFigures()
{
    const ZFigures f = vault()->computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const ZReport &z = f.report;
    QCOMPARE(z.tx_count, 5u); // the four till receipts and the hire
    COMPARE_MONEY(z.gross_sales, 464 + 464 + 348 + 580 + 6160.0);
    COMPARE_MONEY(z.cash_sales, 464 + 200 + 6160.0);
    COMPARE_MONEY(z.mpesa_sales, 464 + 380.0);
    COMPARE_MONEY(z.card_sales, 348.0);
    COMPARE_MONEY(z.refunds_total, 232 + 116 + 5000.0);
    COMPARE_MONEY(f.cashRefunds, 232 + 5000.0);
    COMPARE_MONEY(z.expected_cash, 464 + 200 + 6160 - 232 - 5000.0);
    COMPARE_MONEY(z.opening_float + z.cash_sales + f.drawerMovements + f.otherDrawerCash - f.cashRefunds,
                  z.expected_cash);
}

void TestShopDayBooks::dashboardAndDocumentCards()
{
    const ZFigures z = vault()->computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const DashboardSnapshot snapshot = vault()->dashboardSnapshot(tenant());
    COMPARE_MONEY(snapshot.today_revenue, z.report.gross_sales);
    COMPARE_MONEY(snapshot.outstanding_amount, 232 + 280.0);
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    COMPARE_MONEY(cards.todaySales, z.report.gross_sales);
    COMPARE_MONEY(cards.unpaidBalance, 232 + 280.0);
    // The documents page: what was collected, credit notes never among it.
    const DocumentArchiveFigures docs = vault()->archiveFigures(tenant());
    COMPARE_MONEY(docs.paidTotal, 464 + 464 + 348 + 580 + 6160 + 300.0);
    COMPARE_MONEY(docs.openTotal, 232 + 280.0);
}

void TestShopDayBooks::studioMargins()
{
    double revenue = 0, cost = 0;
    for (const CategoryMarginReport &row : vault()->computeGrossMarginByCategory(tenant())) {
        revenue += row.revenue;
        cost += row.cost;
    }
    COMPARE_MONEY(revenue, 3000.0);
    COMPARE_MONEY(cost, 810.0);
}

void TestShopDayBooks::iifExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("books.iif"));
    QString error;
    QVERIFY2(exportAccountingIif(*vault(), path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every transaction balances, and the M-Pesa takings reach the M-Pesa account.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    double open = 0;
    bool inTransaction = false;
    double mpesa = 0, costOfSales = 0;
    for (const QString &raw : lines) {
        const QStringList cells = raw.trimmed().split(QLatin1Char('\t'));
        if (cells.isEmpty()) continue;
        const QString kind = cells.first();
        if (kind == QLatin1String("TRNS") || kind == QLatin1String("SPL")) {
            if (kind == QLatin1String("TRNS")) {
                inTransaction = true;
                open = 0;
            }
            // TRNS/SPL rows: the account is the fourth cell and the amount the sixth.
            if (cells.size() < 6) continue;
            const double amount = cells.at(5).toDouble();
            open += amount;
            if (cells.at(3).contains(QLatin1String("M-Pesa")) && amount > 0) mpesa += amount;
            if (cells.at(3) == QLatin1String("Cost of Goods Sold (Purchases)")) costOfSales += amount;
        } else if (kind == QLatin1String("ENDTRNS") && inTransaction) {
            QVERIFY2(near(open, 0), qPrintable(QStringLiteral("a transaction is off by %1").arg(open)));
            inTransaction = false;
        }
    }
    COMPARE_MONEY(mpesa, 464 + 380 + 300.0);
    // The cost of what was sold, less what came back, as the books have it.
    COMPARE_MONEY(costOfSales, 810.0);
}

void TestShopDayBooks::everyScreenTellsOneProfit()
{
    const ProfitAndLoss pl = vault()->computeProfitAndLoss(tenant(), m_today, m_today);
    const LedgerPosition position = vault()->computeLedgerPosition(tenant());
    double studioMargin = 0;
    for (const CategoryMarginReport &row : vault()->computeGrossMarginByCategory(tenant()))
        studioMargin += row.gross_margin;
    COMPARE_MONEY(pl.netProfit(), position.netEarnings());
    COMPARE_MONEY(pl.grossProfit(), studioMargin);
    COMPARE_MONEY(pl.cogs, balances().at("5000"));
    COMPARE_MONEY(pl.netRevenue(), balances().at("4000"));
}

// Two hundred sales of every tender with returns and payments, made with a
// fixed seed: whatever the mix, every report tells the ledger's figures.
void TestShopDayBooks::aBusierDayAgreesWithItself()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh.get();
    v.setFixedNow(QDateTime(m_today, QTime(10, 0)).toUTC());
    const QString t = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(t);
    QRandomGenerator random(74);
    QString error;
    std::vector<InventoryItem> products;
    for (int i = 0; i < 8; ++i) {
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.tenant_id = t;
        p.name = QStringLiteral("Product %1").arg(i);
        p.unit_price = 50 + 25 * i;
        p.cost_price = i == 7 ? 0 : 20 + 13 * i;
        p.stock_qty = 500;
        p.track_inventory = i != 6; // one service
        p.tax_rate = i == 5 ? 0 : 16;
        p.is_taxable = i != 5;
        QVERIFY2(v.saveInventoryItem(p, false, &error), qPrintable(error));
        products.push_back(p);
    }
    Customer c;
    c.id = VaultCore::newUuid();
    c.tenant_id = t;
    c.name = QStringLiteral("Credit Customer");
    c.phone = QStringLiteral("0733000222");
    c.credit_limit = 1e7;
    QVERIFY2(v.saveCustomer(c, false, &error), qPrintable(error));
    const QStringList methods{"Cash", "M-Pesa", "Card", "Split", "Credit", "Bank Transfer"};
    std::vector<FinancialDocument> sales;
    for (int n = 0; n < 200; ++n) {
        FinancialDocument doc;
        doc.tenant_id = t;
        doc.currency = QStringLiteral("KES");
        doc.payment_method = methods.at(int(random.bounded(methods.size())));
        std::vector<CartLine> cart;
        for (quint32 k = 0, lines = 1 + random.bounded(3); k < lines; ++k) {
            CartLine l;
            l.item = products.at(random.bounded(quint32(products.size())));
            l.qty = 1 + random.bounded(4);
            cart.push_back(l);
        }
        QJsonObject meta;
        if (doc.payment_method == QLatin1String("Credit")) {
            meta.insert(QStringLiteral("customer_id"), c.id);
            doc.customer_name = c.name;
        }
        if (doc.payment_method == QLatin1String("Split")) {
            double total = 0;
            for (const CartLine &l : cart) total += l.item.unit_price * l.qty * (1 + (l.item.is_taxable ? 0.16 : 0));
            const double cash = std::floor(total / 3);
            meta.insert(QStringLiteral("split_tenders"),
                        QJsonArray{QJsonObject{{"method", "Cash"}, {"amount", cash}},
                                   QJsonObject{{"method", "M-Pesa"}, {"amount", total - cash}}});
        }
        if (!meta.isEmpty()) doc.metadata = json(meta);
        QVERIFY2(v.postTillSale(doc, cart, &error), qPrintable(error));
        sales.push_back(doc);
    }
    // Every tenth sale returns its first line, refunded in cash, M-Pesa or to the account.
    const QStringList refunds{"Cash", "M-Pesa", "Credit Account ('Deni' Offset)"};
    for (std::size_t n = 0; n < sales.size(); n += 10) {
        const FinancialDocument &sale = sales[n];
        if (sale.doc_type != QLatin1String("receipt")) continue;
        PosReturnLine l;
        l.item_id = sale.line_items.front().item_id;
        l.name = sale.line_items.front().name;
        l.qty = 1;
        QVERIFY2(v.recordPosReturn(t, sale, {l}, refunds.at(int(n / 10 % 3)), QString(), nullptr, &error),
                 qPrintable(error));
    }
    // Half of each credit sale paid, by bank.
    for (const FinancialDocument &sale : sales)
        if (sale.doc_type == QLatin1String("invoice"))
            QVERIFY2(v.applyDocumentPayment(t, sale.id, QStringLiteral("Bank Transfer"), QString(),
                                            std::round(sale.grand_total / 2), &error),
                     qPrintable(error));

    std::map<QString, double> b;
    for (const LedgerAccount &a : v.computeAccountBalances(t)) b[a.code] = a.balance;
    const LedgerPosition position = v.computeLedgerPosition(t);
    const ProfitAndLoss pl = v.computeProfitAndLoss(t, m_today, m_today);
    const SalesJournal journal = v.computeSalesJournal(t, m_today, m_today);
    double studioRevenue = 0, studioCost = 0;
    for (const CategoryMarginReport &row : v.computeGrossMarginByCategory(t)) {
        studioRevenue += row.revenue;
        studioCost += row.cost;
    }
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.closingDifference, 0.0);
    COMPARE_MONEY(pl.netRevenue(), b["4000"]);
    COMPARE_MONEY(pl.cogs, b["5000"]);
    COMPARE_MONEY(pl.outputVat - pl.inputVat, b["2100"]);
    COMPARE_MONEY(journal.tax, pl.outputVat);
    COMPARE_MONEY(journal.net, pl.netRevenue());
    COMPARE_MONEY(studioRevenue, pl.netRevenue());
    COMPARE_MONEY(studioCost, pl.cogs);
    COMPARE_MONEY(pl.netProfit(), position.netEarnings());
    QVERIFY(pl.cogs > 0);
}

QTEST_GUILESS_MAIN(TestShopDayBooks)
#include "tst_shopdaybooks.moc"
