// One shop day, made through the program's own operations, read back on every
// screen, report and export that shows its money: the trial balance, the
// profit and loss, the VAT journal, the register's Z figures, the dashboard
// cards, the documents page's cards, the margins of the executive studio, the
// QuickBooks IIF file, and the CSV pack and workbook as Python's csv module and
// openpyxl read them. The answers are worked out by hand below; every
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
//   Q1 quote to Wanjiku (1 delivery + 2 soap), made an invoice: 500 + 80 = 580, cost 110, the 2 soap off
//      the shelf; 300 paid by M-Pesa
//   G1 20 rice received on an order at 110: bill 2,200 + 352 = 2,552 to inventory, paid by bank
//   E1 internet, 500 + 80 = 580, paid in cash
//   P1 pay: net 15,000, deductions 3,000, paid
//   D1 camera hire 1,000 + 160 with a 5,000 refundable deposit (6,160 in cash); D2 the deposit handed back in
//   cash
// Opening: the bank holds 50,000; stock 50 rice and 40 soap.
//
// A second day, of stock that comes in without a plain purchase (prices
// exclusive of 16 % VAT; cement costs 700, iron sheets 420 from the lot):
//   I1 10 cement imported with the catalogue: opening stock 7,000
//   Q2 a quote for 2 cement made an invoice: 1,800 + 288 = 2,088 on credit; cement to 8, cost 1,400
//   L1 10 iron sheets from Mabati Ltd into quarantine at 420; 8 released, 2 rejected (debit note 840):
//      the supplier is owed 4,200 less 840
//   T1 a phone traded in at 12,000 against a 25,000 purchase (no VAT), the rest by M-Pesa
//   H1 a generator hired for a day at 1,000 (no VAT) against a 5,000 deposit, both in cash; returned on
//      time, the deposit handed back by M-Pesa as the client asked
//   F1 a hotel guest checked in with an 8,000 deposit by M-Pesa, out after one night at 6,500 (no VAT):
//      the deposit pays the stay and its 1,500 left goes back by M-Pesa, the tender it came by
//   F2 a second guest checked in with a 3,000 deposit by bank transfer, still in the house
//   C1 2 gas cylinder shells out against 2,500 each in cash; 1 brought back, its 2,500 refunded by M-Pesa
//   R1 a rider's COD run by M-Pesa: 48,000 collected, the 3,600 fee earned, the merchant's 44,400 held
//      for them and paid out later by M-Pesa, the merchant's usual
//   R2 a second rider's run handed in by M-Pesa: 20,000 collected, the 1,500 fee earned, the merchant's
//      18,500 still held for them at the day's end
// Opening: the bank holds 20,000.
//
// A third day is that of the desks that bill the shop's clients (DeskDay.h).
//
// The days leave the program as the IIF file; hledger reads it (through a
// plain journal made of it) to the same trial balance, and so does a fresh
// vault that imports it, on every report.
#include "FreshVault.h"
#include "TillSale.h"
#include "HledgerBooks.h"
#include "MoneyCompare.h"
#include "tst_shopdaybooks/DeskDay.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Accounting.h"
#include "records/AccountingFigures.h"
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
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StaffActivity.h"
#include "records/industry/BanquetEventOrder.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/RiderCodRemittance.h"
#include "records/AccountingImport.h"
#include "records/ImportItemList.h"
#include "records/PurchasingModules.h"
#include "data/tables/CatalogueSnapshot.h"
#include "services/interchange/AccountingExport.h"
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The day's trial balance, account by account, worked out by hand; every
// account not named holds 0.
const std::map<QString, double> &dayBalances()
{
    static const std::map<QString, double> balances{
        {"1000", 464 + 200 + 6160 - 232 - 5000 - 580.0}, // 1,012: cash in, refunds and the expense out
        {"1010", 50000 + 348 - 2552 - 15000.0},          // 32,796: card in; the bill and net pay out
        {"1020", 464 + 380 + 300.0},                     // 1,144: M-Pesa, the split's leg and the invoice payment
        {"1100", 232 + 280 - 116.0},                     // 396: the credit sale, the invoice's rest, less R2
        {"1200", 66 * (7720.0 / 66) + 34 * 55.0},        // 9,590: stock on hand at cost
        {"2100", 528 - 48 - 352 - 80.0},                 // 48: output less credit notes, less input
        {"2200", 3000.0},
        {"2400", 0.0}, // the deposit, held and handed back
        {"3000", 50000 + 8200.0}, // the bank's opening and the stock the shop started with
        {"4000", 3300 - 300.0},
        {"5000", 985 - 175.0},
        {"6100", 500.0},
        {"6200", 18000.0},
    };
    return balances;
}

// The second day's trial balance, worked out by hand.
const std::map<QString, double> &secondDayBalances()
{
    static const std::map<QString, double> balances{
        {"1000", 1000 + 5000 + 5000.0},  // the hire and its deposit, the shells' deposit
        {"1010", 20000 + 3000.0},        // the second guest's deposit by transfer
        // the trade-in's top-up, less the hire's deposit handed back; the first guest's deposit less what
        // went back; the shell's deposit refunded; the courier's fee (the merchant's part in and out)
        {"1020", 13000 - 5000 + 8000 - 1500 - 2500 + 3600 + 20000.0}, // and R2 handed in whole
        {"1100", 2088.0},                // the invoice, unpaid
        // cement, the released sheets, the phone, the blocks (the cement and the labour in them), the wire
        {"1200", 6 * 700 + 8 * 420 + 12000 + 800 + 500.0},
        {"1230", 1400.0},                // the cement on its way to the town branch
        {"2000", 4200 - 840 + 500.0},    // the lot, less the rejected sheets; the wire
        {"5100", -100.0},                // the labour the blocks took in
        {"2100", 288.0},
        {"2400", 3000 + 2500.0},         // held: the guest in the house, the shell still out
        {"2450", 18500.0},               // R2's merchant money, not paid out yet
        {"3000", 20000 + 7000.0},        // the bank's opening and the imported opening stock
        // the invoice, the whole purchase the phone paid part of, the hire, the stay, the courier's fee
        {"4000", 1800 + 25000 + 1000 + 6500 + 3600 + 1500.0},
        {"5000", 1400 - 700.0},          // the cement sold, less the bag the count found
    };
    return balances;
}

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// What the export reader prints (openpyxl for a workbook, the csv module for
// the pack), each sheet or file as rows of cells.
QHash<QString, QList<QStringList>> readExport(const QStringList &args)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/read_export.py")} + args);
    QHash<QString, QList<QStringList>> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return out;
    }
    const auto rows = [](const QJsonArray &array) {
        QList<QStringList> list;
        for (const QJsonValue &r : array) {
            QStringList cells;
            for (const QJsonValue &c : r.toArray()) cells << c.toString();
            list << cells;
        }
        return list;
    };
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    if (doc.isArray())
        for (const QJsonValue &sheet : doc.array())
            out.insert(sheet.toArray().at(0).toString(), rows(sheet.toArray().at(1).toArray()));
    const QJsonObject files = doc.object();
    for (auto it = files.begin(); it != files.end(); ++it) out.insert(it.key(), rows(it.value().toArray()));
    return out;
}

// The figure in `column` of the row whose first cell is `key`; NaN when no
// row has it.
double figureOf(const QList<QStringList> &rows, const QString &key, int column)
{
    for (const QStringList &r : rows)
        if (r.value(0) == key) return r.value(column).toDouble();
    return std::nan("");
}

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
    void exportedChartOfAccounts_data();
    void exportedChartOfAccounts();
    void exportedTransactionsAndStock_data();
    void exportedTransactionsAndStock();
    void everyScreenTellsOneProfit();
    void aBusierDayAgreesWithItself();
    void paymentsKeepTheirMethod_data();
    void paymentsKeepTheirMethod();
    void secondDayTrialBalance();
    void secondDayStockOnHand_data();
    void secondDayStockOnHand();
    void accountantReadsTheBooks_data();
    void accountantReadsTheBooks();
    void accountantReadsThePack_data();
    void accountantReadsThePack();
    void suppliersReachTheVendorLists_data();
    void suppliersReachTheVendorLists();
    void reimportGivesTheSameBooks_data();
    void reimportGivesTheSameBooks();
    void reimportTellsTheSameReports_data();
    void reimportTellsTheSameReports();
    void reimportKeepsEveryDocument_data();
    void reimportKeepsEveryDocument();
    void deskDayTrialBalance();
    void registerCountsMoneyByItsTender();
    void depositsCountOnceInEveryTotal();
    void breakdownCountsMoneyByItsTender();
    void customersOweTheReceivables_data();
    void customersOweTheReceivables();
    void clientsReachTheCustomerLists_data();
    void clientsReachTheCustomerLists();
    void agingTellsWhatTheDocumentsSay();
    void deskDayReportsTellTheLedger();
    void othersMoneyAndTopUpsAreNoSale();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    void runTheDay();
    FinancialDocument till(const QString &method, const std::vector<std::pair<InventoryItem, double>> &items,
                           const QJsonObject &meta = {});
    FinancialDocument document(const QString &type, const QString &method, const QList<DocumentLineItem> &lines,
                               const QJsonObject &meta = {});
    std::map<QString, double> balances();

    void runTheSecondDay();
    // Every account of the day's books, as hledger read them (debits
    // positive, in cents), is the trial balance worked out by hand.
    void hledgerReadsTheTrialBalance(const QString &day, const std::map<QString, qint64> &read);
    VaultDatabase *dayVault(const QString &day)
    {
        return day == QLatin1String("second day") ? m_second->get()
               : day == QLatin1String("desk day") ? m_desks->get()
                                                  : vault();
    }
    const std::map<QString, double> &dayAnswers(const QString &day)
    {
        return day == QLatin1String("second day") ? secondDayBalances()
               : day == QLatin1String("desk day") ? deskday::deskDayBalances()
                                                  : dayBalances();
    }
    VaultDatabase &desks() { return *m_desks->get(); }
    double deskBalance(const char *code);
    // The IIF file of the day's books, read into a fresh vault.
    void reimport(const QString &day, FreshVault<VaultDatabase> &into);
    // The day's books written as `format` ("iif", "pack" or "workbook") and
    // read into a fresh vault.
    void reimportAs(const QString &day, const QString &format, FreshVault<VaultDatabase> &into);

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<FreshVault<VaultDatabase>> m_second;
    std::unique_ptr<FreshVault<VaultDatabase>> m_desks;
    InventoryItem m_cement, m_sheet, m_block, m_wire;
    QString m_phoneId;
    InventoryItem m_rice, m_soap, m_delivery;
    QDate m_today;
    QTemporaryDir m_out;
    // The day's CSV pack as the csv module reads it, by file, and its
    // workbook as openpyxl reads it, by sheet.
    QHash<QString, QList<QStringList>> m_pack, m_workbook;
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
    m_second = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_second->open().isEmpty(), qPrintable(m_second->lastError));
    m_second->get()->setFixedNow(QDateTime(m_today, QTime(9, 0)).toUTC());
    m_second->get()->ensureDefaultChartOfAccounts(m_second->get()->currentTenantId());
    runTheSecondDay();
    m_desks = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_desks->open().isEmpty(), qPrintable(m_desks->lastError));
    desks().setFixedNow(QDateTime(m_today, QTime(9, 0)).toUTC());
    desks().ensureDefaultChartOfAccounts(desks().currentTenantId());
    const QString problem = deskday::runTheDeskDay(desks(), m_today);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QVERIFY(m_out.isValid());
    QString error;
    QStringList written;
    QVERIFY2(exportAccountingCsvPack(*vault(), m_out.filePath(QStringLiteral("pack")), &written, &error),
             qPrintable(error));
    m_pack = readExport(QStringList{QStringLiteral("csv")} + written);
    QVERIFY2(!m_pack.isEmpty(), "the csv module could not read the pack");
    const QString book = m_out.filePath(QStringLiteral("books.xlsx"));
    QVERIFY2(exportAccountingWorkbookXlsx(*vault(), book, &error), qPrintable(error));
    m_workbook = readExport({QStringLiteral("xlsx"), book});
    QVERIFY2(!m_workbook.isEmpty(), "openpyxl could not read the workbook");
}

void TestShopDayBooks::cleanupTestCase()
{
    m_desks.reset();
    m_second.reset();
    m_fresh.reset();
}

void TestShopDayBooks::runTheSecondDay()
{
    VaultDatabase &v = *m_second->get();
    const QString t = v.currentTenantId();
    QString error;
    for (LedgerAccount a : v.listLedgerAccounts(t, true)) {
        if (a.code != QLatin1String("1010")) continue;
        a.opening_balance = 20000;
        QVERIFY(v.saveLedgerAccount(a, false));
    }
    // The catalogue's import brings the cement the shop already holds.
    CatalogueImportRow cement;
    cement.item.tenant_id = t;
    cement.item.sku = QStringLiteral("CEM-50");
    cement.item.name = QStringLiteral("Cement 50kg");
    cement.item.unit_price = 900;
    cement.item.cost_price = 700;
    cement.item.stock_qty = 10;
    cement.item.track_inventory = true;
    cement.item.tax_rate = 16;
    cement.item.is_taxable = true;
    namespace F = ImportItemField;
    cement.fields = F::Sku | F::Name | F::Price | F::Cost | F::Stock | F::Tax;
    QVERIFY2(v.importInventoryItems(t, {cement}, nullptr, &error), qPrintable(error));
    for (const InventoryItem &p : v.listInventoryItems(t, false))
        if (p.sku == QLatin1String("CEM-50")) m_cement = p;
    QVERIFY(!m_cement.id.isEmpty());
    QCOMPARE(m_cement.stock_qty, 10.0);

    m_sheet.id = VaultCore::newUuid();
    m_sheet.tenant_id = t;
    m_sheet.name = QStringLiteral("Iron Sheet 3m");
    m_sheet.unit_price = 650;
    m_sheet.cost_price = 400;
    m_sheet.track_inventory = true;
    m_sheet.tax_rate = 16;
    m_sheet.is_taxable = true;
    QVERIFY2(v.saveInventoryItem(m_sheet, false, &error), qPrintable(error));

    // A quote for 2 cement, made an invoice on credit.
    DocumentLineItem line;
    line.item_id = m_cement.id;
    line.name = m_cement.name;
    line.qty = 2;
    line.unit_price = 900;
    line.tax_rate = 16;
    FinancialDocument quote;
    quote.id = VaultCore::newUuid();
    quote.tenant_id = t;
    quote.doc_type = QStringLiteral("quote");
    quote.status = QStringLiteral("sent");
    quote.doc_number = v.nextDocumentNumber(t, quote.doc_type);
    quote.customer_name = QStringLiteral("Juma Builders");
    quote.payment_method = QStringLiteral("Credit");
    quote.line_items = {line};
    quote.subtotal = 1800;
    quote.tax_total = 288;
    quote.grand_total = 2088;
    QVERIFY2(v.saveDocument(quote, false, &error), qPrintable(error));
    FinancialDocument invoice;
    QVERIFY2(v.convertQuoteToInvoice(t, quote.id, &invoice, &error), qPrintable(error));

    // Iron sheets through quarantine: 8 pass, 2 go back on a debit note.
    SupplierQcLot lot;
    lot.item_id = m_sheet.id;
    lot.supplier_name = QStringLiteral("Mabati Ltd");
    lot.received_lot_qty = 10;
    lot.unit_cost = 420;
    QVERIFY2(v.quarantineSupplierQcLot(t, lot, &error), qPrintable(error));
    const SupplierQcLot held = v.loadSupplierQcLots(t).at(0);
    QVERIFY2(v.inspectSupplierQcLot(t, held.id, 8, 2, QStringLiteral("Dented"), nullptr, &error), qPrintable(error));

    // A phone traded in against a new one.
    CustomerTradeIn trade;
    trade.customer_name = QStringLiteral("Otieno");
    trade.traded_item_name = QStringLiteral("Phone S9");
    trade.serial_or_imei = QStringLiteral("356938035643811");
    trade.agreed_trade_in_credit = 12000;
    trade.new_purchase_gross_amount = 25000;
    trade.payment_method = QStringLiteral("M-Pesa");
    QVERIFY2(v.completeCustomerTradeIn(t, trade, QStringLiteral("Phone A55"), nullptr, &error), qPrintable(error));
    m_phoneId = trade.created_inventory_item_id;

    // A generator hired out against a cash deposit, handed back by M-Pesa.
    EquipmentRental hire;
    hire.customer_name = QStringLiteral("Harusi Events");
    hire.item_name = QStringLiteral("Generator 5kVA");
    hire.qty_rented = 1;
    hire.daily_rate = 1000;
    hire.days_booked = 1;
    hire.security_deposit = 5000;
    QVERIFY2(v.checkOutEquipmentRental(t, hire, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
    EquipmentRental back;
    QVERIFY2(v.returnEquipmentRental(t, hire, QString(), &back, &error, 0, QStringLiteral("M-Pesa")),
             qPrintable(error));
    QCOMPARE(back.deposit_refunded, 5000.0);

    // Hotel guests whose deposits came by M-Pesa and by bank transfer.
    HotelRoomFolio stay;
    stay.room_number = QStringLiteral("RM-104");
    stay.guest_full_name = QStringLiteral("Amina Hassan");
    stay.nightly_room_rate = 6500;
    stay.deposit_paid = 8000;
    stay.deposit_payment_method = QStringLiteral("M-Pesa");
    QVERIFY2(v.checkInHotelRoomFolio(t, stay, &error), qPrintable(error));
    FinancialDocument stayReceipt, stayRefund;
    QVERIFY2(v.checkOutHotelRoomFolio(t, stay.id, QString(), QString(), &stayReceipt, &stayRefund, &error), qPrintable(error));
    QCOMPARE(stayRefund.payment_method, QStringLiteral("M-Pesa"));
    COMPARE_MONEY(stayRefund.grand_total, 1500.0);
    HotelRoomFolio staying;
    staying.room_number = QStringLiteral("RM-105");
    staying.guest_full_name = QStringLiteral("Peter Mwangi");
    staying.nightly_room_rate = 6500;
    staying.deposit_paid = 3000;
    staying.deposit_payment_method = QStringLiteral("Bank Transfer");
    QVERIFY2(v.checkInHotelRoomFolio(t, staying, &error), qPrintable(error));

    // Gas cylinder shells out against a cash deposit; one back, refunded by M-Pesa.
    ReturnableContainer shells;
    shells.customer_name = QStringLiteral("Mama Njeri");
    shells.container_type = QStringLiteral("13kg LPG Gas Cylinder Shell");
    shells.qty_issued = 2;
    shells.deposit_per_unit = 2500;
    QVERIFY2(v.recordContainerDeposit(t, shells, &error), qPrintable(error));
    QVERIFY2(v.refundContainerDeposit(t, shells.id, 1, true, QStringLiteral("M-Pesa"), &error), qPrintable(error));

    // A rider's cash-on-delivery run handed in by M-Pesa.
    RiderCodRemittance run;
    run.rider_name = QStringLiteral("Kevin · KMFB 221X");
    run.merchant_client_name = QStringLiteral("Duka Online");
    run.gross_cod_collected = 48000;
    run.rider_cash_remitted = 48000;
    run.courier_delivery_fee_total = 3600;
    QVERIFY2(v.recordRiderCodRemittance(t, run, QStringLiteral("M-Pesa"), nullptr, &error), qPrintable(error));
    QVERIFY2(v.payOutRiderCodMerchant(t, run.id, QString(), nullptr, &error), qPrintable(error));
    RiderCodRemittance unpaid;
    unpaid.rider_name = QStringLiteral("Otieno · KMDD 904Q");
    unpaid.merchant_client_name = QStringLiteral("Jumia Stall 12");
    unpaid.gross_cod_collected = 20000;
    unpaid.rider_cash_remitted = 20000;
    unpaid.courier_delivery_fee_total = 1500;
    QVERIFY2(v.recordRiderCodRemittance(t, unpaid, QStringLiteral("M-Pesa"), nullptr, &error), qPrintable(error));

    // Stock that moves with no sale: 2 cement sent to the town branch, one
    // more found at the count than the sheet showed, one made into two
    // blocks with 100 of labour, and binding wire held at no cost received
    // at 50 a coil.
    StockTransfer toTown;
    toTown.from_branch = QStringLiteral("Main");
    toTown.to_branch = QStringLiteral("Town");
    StockTransferLine sent;
    sent.item_id = m_cement.id;
    sent.name = m_cement.name;
    sent.qty = 2;
    toTown.items = {sent};
    QVERIFY2(v.recordStockTransfer(t, toTown, &error), qPrintable(error));
    StockCountLine counted;
    counted.item_id = m_cement.id;
    counted.name = m_cement.name;
    counted.system_qty = 6;
    counted.counted_qty = 7;
    QVERIFY2(v.postStockTakeVariances(t, {counted}, QString(), nullptr, &error), qPrintable(error));
    m_block.id = VaultCore::newUuid();
    m_block.tenant_id = t;
    m_block.name = QStringLiteral("Concrete Block");
    m_block.unit_price = 500;
    m_block.track_inventory = true;
    QVERIFY2(v.saveInventoryItem(m_block, false, &error), qPrintable(error));
    ProductionBatch blocks;
    blocks.finished_item_id = m_block.id;
    blocks.finished_item_name = m_block.name;
    blocks.planned_qty = 2;
    blocks.labour_overhead_cost = 100;
    BomComponent cementUsed;
    cementUsed.component_item_id = m_cement.id;
    cementUsed.component_name = m_cement.name;
    cementUsed.qty_per_unit = 0.5;
    blocks.components = {cementUsed};
    QVERIFY2(v.executeProductionBatch(t, blocks, &error), qPrintable(error));
    m_wire.id = VaultCore::newUuid();
    m_wire.tenant_id = t;
    m_wire.name = QStringLiteral("Binding Wire");
    m_wire.unit_price = 80;
    m_wire.stock_qty = 5;
    m_wire.track_inventory = true;
    QVERIFY2(v.saveInventoryItem(m_wire, false, &error), qPrintable(error));
    GoodsReceiptLine coils;
    coils.item_id = m_wire.id;
    coils.name = m_wire.name;
    coils.ordered_qty = 10;
    coils.received_qty = 10;
    coils.unit_cost = 50;
    FinancialDocument noOrder;
    noOrder.customer_name = QStringLiteral("Waya Wire Works");
    QVERIFY2(v.receiveGoods(t, noOrder, {coils}, {}, {}, nullptr, nullptr, &error), qPrintable(error));
}

FinancialDocument TestShopDayBooks::till(const QString &method,
                                          const std::vector<std::pair<InventoryItem, double>> &items,
                                          const QJsonObject &meta)
{
    QString error;
    const FinancialDocument doc = test::tillSale(*vault(), method, items, meta, &error);
    if (doc.doc_number.isEmpty()) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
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
        if (!deskday::shelfProduct(*vault(), p, name, price, cost, stock, tracked, &error))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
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
    const std::map<QString, double> &expected = dayBalances();
    const std::map<QString, double> got = balances();
    for (const auto &[code, balance] : got) {
        const auto want = expected.find(code);
        const double w = want == expected.end() ? 0.0 : want->second;
        QVERIFY2(test::nearToTheCent(balance, w), qPrintable(QStringLiteral("%1: %2, expected %3").arg(code).arg(balance, 0, 'f', 2)
                                                  .arg(w, 0, 'f', 2)));
    }
    const LedgerPosition position = vault()->computeLedgerPosition(tenant());
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.debitTotal, 1012 + 32796 + 1144 + 396 + 9590 + 810 + 500 + 18000.0);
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
    // The seven sales, five of them settled when made (the four till
    // receipts and the hire); the two on account are not "paid".
    QCOMPARE(j.count, 7);
    QCOMPARE(j.settledCount, 5);
    // Sales and credit notes only: the order (received in full, so marked
    // paid), the quote and the goods received note are no sales. The rows
    // add up to the register's figures.
    double net = 0, tax = 0, gross = 0;
    int paid = 0;
    for (const SalesJournalRow &row : j.rows) {
        QVERIFY2(row.docType == QLatin1String("receipt") || row.docType == QLatin1String("invoice") ||
                     row.docType == QLatin1String("credit_note"),
                 qPrintable(row.docNumber + QLatin1Char(' ') + row.docType));
        net += row.subtotal;
        tax += row.taxTotal;
        gross += row.grandTotal;
        if (row.statusText == QLatin1String("PAID")) ++paid;
    }
    QCOMPARE(int(j.rows.size()), 7 + 3);
    QCOMPARE(paid, j.settledCount);
    COMPARE_MONEY(net, j.net);
    COMPARE_MONEY(tax, j.tax);
    COMPARE_MONEY(gross, j.gross);
}

void TestShopDayBooks::registerZFigures()
{
    const ZFigures f = vault()->computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const ZReport &z = f.report;
    QCOMPARE(z.tx_count, 5u); // the four till receipts and the hire
    // The hire's deposit is held for the client, no sale, and handing it
    // back is no refund: the drawer counts it taken and handed back.
    COMPARE_MONEY(z.gross_sales, 464 + 464 + 348 + 580 + 1160.0);
    COMPARE_MONEY(z.cash_sales, 464 + 200 + 1160.0);
    COMPARE_MONEY(z.mpesa_sales, 464 + 380.0);
    COMPARE_MONEY(z.card_sales, 348.0);
    COMPARE_MONEY(z.refunds_total, 232 + 116.0);
    COMPARE_MONEY(f.cashRefunds, 232.0);
    COMPARE_MONEY(f.heldCash, 5000 - 5000.0);
    COMPARE_MONEY(z.expected_cash, 464 + 200 + 6160 - 232 - 5000.0);
    COMPARE_MONEY(z.opening_float + z.cash_sales + f.heldCash + f.drawerMovements + f.otherDrawerCash -
                      f.cashRefunds,
                  z.expected_cash);
    COMPARE_MONEY(f.otherDrawerCash, 0.0);
    // The tax of the settled sales, and beside it what the refunds gave
    // back; with the tax of the two sales on account that is the books'.
    COMPARE_MONEY(z.tax_total, 64 + 64 + 48 + 80 + 160.0);
    COMPARE_MONEY(f.refundsTax, 32 + 16.0);
    const ProfitAndLoss pl = vault()->computeProfitAndLoss(tenant(), m_today, m_today);
    COMPARE_MONEY(z.tax_total - f.refundsTax + 32 + 80, pl.outputVat);
    // The drawer's cash is the cash account's day, but for the expense paid
    // in cash outside the till.
    COMPARE_MONEY(z.expected_cash - z.opening_float - f.drawerMovements - 580, balances().at("1000"));
}

void TestShopDayBooks::dashboardAndDocumentCards()
{
    // The day's sales as the books post them: revenue and output tax, less
    // the credit notes, the deposit held no sale and the order, the quote
    // and the goods received note none at all.
    const std::map<QString, double> b = balances();
    const ProfitAndLoss pl = vault()->computeProfitAndLoss(tenant(), m_today, m_today);
    const double daySales = 3480.0;
    COMPARE_MONEY(pl.netRevenue() + pl.outputVat, daySales);
    COMPARE_MONEY(b.at("4000") + 528 - 48, daySales);

    const DashboardSnapshot snapshot = vault()->dashboardSnapshot(tenant());
    COMPARE_MONEY(snapshot.today_revenue, daySales);
    COMPARE_MONEY(snapshot.month_revenue, daySales);
    COMPARE_MONEY(snapshot.revenue_last_7_days.back().revenue, daySales);
    COMPARE_MONEY(snapshot.outstanding_amount, 232 + 280.0);
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    COMPARE_MONEY(cards.todaySales, daySales);
    COMPARE_MONEY(cards.monthSales, daySales);
    COMPARE_MONEY(cards.unpaidBalance, 232 + 280.0);
    // Each card's breakdown tells the same figure, and its tax the books'.
    for (const int kind : {kpi_kind::kTodaySales, kpi_kind::kMonthSales}) {
        const KpiBreakdownFigures figures = vault()->kpiBreakdownFigures(tenant(), kind);
        COMPARE_MONEY(figures.total, daySales);
        COMPARE_MONEY(figures.tax, pl.outputVat);
        COMPARE_MONEY(figures.subtotal, pl.netRevenue());
        QCOMPARE(figures.matching, 7 + 3); // the sales and the credit notes
        QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kind, QString(), 0, 0).size()), figures.matching);
    }
    // The analytics' tax is that of the settled sales, as its card says:
    // with the tax of the two sales on account, less the refunds', it is the
    // books' output tax.
    const double settledTax = vault()->salesAndStockTotals(tenant()).taxCollected;
    COMPARE_MONEY(settledTax, vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTaxCollected).tax);
    COMPARE_MONEY(settledTax + 32 + 80 - 48, pl.outputVat);
    // The overview's newest sales: no order, quote or goods received note.
    QVERIFY(!snapshot.recent_documents.empty());
    for (const FinancialDocument &d : snapshot.recent_documents)
        QVERIFY2(d.doc_type == QLatin1String("receipt") || d.doc_type == QLatin1String("invoice") ||
                     d.doc_type == QLatin1String("credit_note"),
                 qPrintable(d.doc_number));

    // The documents page: what the sales brought in, less the refunds paid
    // out, is what reached the money accounts by them (the bill, the pay,
    // the expense and the bank's opening apart); what they still owe is the
    // receivables; no order or quote is left open.
    const DocumentArchiveFigures docs = vault()->archiveFigures(tenant());
    COMPARE_MONEY(docs.paidTotal, 3084.0);
    COMPARE_MONEY(docs.paidTotal, (b.at("1000") + 580) + (b.at("1010") - 50000 + 2552 + 15000) + b.at("1020"));
    COMPARE_MONEY(docs.openTotal, b.at("1100"));
    COMPARE_MONEY(docs.paidTotal + docs.openTotal, daySales);
    COMPARE_MONEY(docs.lpoQuoteTotal, 0.0);

    // The accounting page: the month's expenses are the books' expenses;
    // the bill of the goods received is stock.
    const AccountingFigures accounting = vault()->accountingFigures(tenant());
    COMPARE_MONEY(accounting.monthlyExpenses, b.at("6100"));
    COMPARE_MONEY(accounting.monthlyExpenses, 500.0);

    // The receivables aging: each customer's row is their balance.
    const ReceivablesAging aging = vault()->computeReceivablesAging(tenant(), m_today);
    for (const ReceivablesAgingRow &row : aging.rows) {
        // Both clients are customers: the credit sale's, and the invoice's,
        // added when its quote was saved.
        Customer holder;
        for (const Customer &c : vault()->listCustomers(tenant()))
            if (c.name == row.customer) holder = c;
        if (row.customer == QLatin1String("Baraka")) {
            COMPARE_MONEY(row.balance(), 232.0);
        } else if (row.customer == QLatin1String("Wanjiku")) {
            COMPARE_MONEY(row.balance(), 280.0);
        } else {
            continue;
        }
        QVERIFY(!holder.id.isEmpty());
        COMPARE_MONEY(row.balance(), vault()->customerBalanceDue(tenant(), holder));
    }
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
            QVERIFY2(test::nearToTheCent(open, 0), qPrintable(QStringLiteral("a transaction is off by %1").arg(open)));
            inTransaction = false;
        }
    }
    COMPARE_MONEY(mpesa, 464 + 380 + 300.0);
    // The cost of what was sold, less what came back, as the books have it.
    COMPARE_MONEY(costOfSales, 810.0);
}

// The CSV pack and the workbook carry the chart with the books' balances:
// every account as worked out by hand, read back by Python's csv module and
// by openpyxl.
void TestShopDayBooks::exportedChartOfAccounts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("figure");
    for (const LedgerAccount &a : vault()->listLedgerAccounts(tenant(), true)) {
        const auto it = dayBalances().find(a.code);
        QTest::addRow("%s %s", qPrintable(a.code), qPrintable(a.name))
            << a.code << (it == dayBalances().end() ? 0.0 : it->second);
    }
}

void TestShopDayBooks::exportedChartOfAccounts()
{
    QFETCH(QString, code);
    QFETCH(double, figure);
    // Number, Account, Type, Detail Type, QuickBooks Balance.
    COMPARE_MONEY(figureOf(m_pack.value(QStringLiteral("QBO_Chart_of_Accounts.csv")), code, 4), figure);
    COMPARE_MONEY(figureOf(m_workbook.value(QStringLiteral("Chart of Accounts")), code, 4), figure);
}

// The day's documents, bills and stock in the pack and the workbook: the
// figures of a kind of row (its key in its key column), summed.
void TestShopDayBooks::exportedTransactionsAndStock_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("keyHeader");
    QTest::addColumn<QString>("packKey");
    QTest::addColumn<QString>("bookKey");
    QTest::addColumn<QString>("figureHeader");
    QTest::addColumn<double>("sum");
    // The pack's own, where it differs: it lists a deposit taken apart from
    // the sale, and a credit memo as a return (negative).
    QTest::addColumn<double>("packSum");
    const QString journal = QStringLiteral("QBO_Transactions_Journal.csv");
    const QString transactions = QStringLiteral("Transactions");
    const QString type = QStringLiteral("Transaction Type");
    QTest::addRow("the till's receipts and the hire")
        << journal << transactions << type << "Sales Receipt" << "Sales Receipt" << "Amount"
        << 464 + 464 + 348 + 580 + 6160.0 << 464 + 464 + 348 + 580 + 1160.0;
    QTest::addRow("the hire's deposit") << journal << transactions << type << "Deposit" << "Sales Receipt"
                                        << "Amount" << 464 + 464 + 348 + 580 + 6160.0 << 5000.0;
    QTest::addRow("the invoices") << journal << transactions << type << "Invoice" << "Invoice" << "Amount"
                                  << 232 + 580.0 << 232 + 580.0;
    QTest::addRow("still owed on the invoices") << journal << transactions << type << "Invoice" << "Invoice"
                                                << "Open Balance" << 232 + 280.0 << 232 + 280.0;
    QTest::addRow("the credit notes") << journal << transactions << type << "Credit Memo" << "Credit Note"
                                      << "Amount" << 232 + 116 + 5000.0 << -(232 + 116 + 5000.0);
    QTest::addRow("the supplier's bill") << journal << transactions << type << "Bill" << "Bill" << "Amount"
                                         << 2552.0 << 2552.0;
    QTest::addRow("the bill, paid") << journal << transactions << type << "Bill" << "Bill" << "Open Balance" << 0.0 << 0.0;
    QTest::addRow("the expense") << journal << transactions << type << "Expense" << "Expense" << "Amount" << 580.0 << 580.0;
    const QString products = QStringLiteral("QBO_Products_and_Services.csv");
    const QString stock = QStringLiteral("Products and Stock");
    const QString product = QStringLiteral("Product/Service");
    QTest::addRow("rice on hand") << products << stock << product << "Rice 2kg" << "Rice 2kg" << "Quantity On Hand"
                                  << 66.0 << 66.0;
    QTest::addRow("rice at its average cost") << products << stock << product << "Rice 2kg" << "Rice 2kg"
                                              << "Purchase Cost" << 7720.0 / 66 << 7720.0 / 66;
    QTest::addRow("soap on hand") << products << stock << product << "Bar Soap" << "Bar Soap" << "Quantity On Hand"
                                  << 34.0 << 34.0; // 40, less 5 sold at the till and 2 invoiced, 1 returned
}

void TestShopDayBooks::exportedTransactionsAndStock()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, keyHeader);
    QFETCH(QString, packKey);
    QFETCH(QString, bookKey);
    QFETCH(QString, figureHeader);
    QFETCH(double, sum);
    QFETCH(double, packSum);
    const auto total = [&](const QList<QStringList> &rows, const QString &key, double sum) {
        QVERIFY2(!rows.isEmpty(), qPrintable(file + QLatin1String(" / ") + sheet));
        const qsizetype keyColumn = rows.first().indexOf(keyHeader);
        const qsizetype figureColumn = rows.first().indexOf(figureHeader);
        QVERIFY(keyColumn >= 0 && figureColumn >= 0);
        double got = 0;
        int matched = 0;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            if (rows[r].value(keyColumn) != key) continue;
            got += rows[r].value(figureColumn).toDouble();
            ++matched;
        }
        QVERIFY2(matched > 0, qPrintable(key));
        COMPARE_MONEY(got, sum);
    };
    total(m_pack.value(file), packKey, packSum);
    if (QTest::currentTestFailed()) return;
    total(m_workbook.value(sheet), bookKey, sum);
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

// A document paid in parts by different methods: each payment reaches the
// account of the method it was paid by, in the books and in the IIF file;
// debits equal credits and owner's equity takes nothing to balance them.
// An invoice of 1,000 (no tax) to one customer; "Credit Note" among the
// payments is a customer credit note set off against it.
void TestShopDayBooks::paymentsKeepTheirMethod_data()
{
    QTest::addColumn<bool>("banquet");
    QTest::addColumn<QString>("issued");  // the method it was made with
    QTest::addColumn<double>("deposit");  // paid when made
    QTest::addColumn<QStringList>("legs"); // the split tenders of that deposit
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<QVariantMap>("moved"); // code: balance (1000, 1010, 1020, 1100, 4000; missing 0)
    QTest::addRow("banquet: M-Pesa deposit, the balance in cash")
        << true << "M-Pesa" << 400.0 << QStringList{} << QStringList{"Cash=600"}
        << QVariantMap{{"1020", 400.0}, {"1000", 600.0}, {"4000", 1000.0}};
    QTest::addRow("M-Pesa deposit when made, the rest by bank")
        << false << "M-Pesa" << 400.0 << QStringList{} << QStringList{"Bank Transfer=600"}
        << QVariantMap{{"1020", 400.0}, {"1010", 600.0}, {"4000", 1000.0}};
    QTest::addRow("on credit, then card, cash and M-Pesa in part")
        << false << "Credit" << 0.0 << QStringList{} << QStringList{"Card=300", "Cash=200", "M-Pesa=100"}
        << QVariantMap{{"1010", 300.0}, {"1000", 200.0}, {"1020", 100.0}, {"1100", 400.0}, {"4000", 1000.0}};
    QTest::addRow("M-Pesa throughout")
        << false << "M-Pesa" << 400.0 << QStringList{} << QStringList{"M-Pesa=600"}
        << QVariantMap{{"1020", 1000.0}, {"4000", 1000.0}};
    QTest::addRow("a split deposit, the rest by bank")
        << false << "Split" << 400.0 << QStringList{"Cash=150", "M-Pesa=250"} << QStringList{"Bank Transfer=600"}
        << QVariantMap{{"1000", 150.0}, {"1020", 250.0}, {"1010", 600.0}, {"4000", 1000.0}};
    QTest::addRow("cash deposit, a credit note set off, the rest by M-Pesa")
        << false << "Cash" << 400.0 << QStringList{} << QStringList{"Credit Note=300", "M-Pesa=300"}
        << QVariantMap{{"1000", 400.0}, {"1020", 300.0}, {"4000", 700.0}};
}

void TestShopDayBooks::paymentsKeepTheirMethod()
{
    QFETCH(bool, banquet);
    QFETCH(QString, issued);
    QFETCH(double, deposit);
    QFETCH(QStringList, legs);
    QFETCH(QStringList, payments);
    QFETCH(QVariantMap, moved);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh.get();
    v.setFixedNow(QDateTime(m_today, QTime(11, 0)).toUTC());
    const QString t = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(t);
    QString error;
    Customer c;
    c.id = VaultCore::newUuid();
    c.tenant_id = t;
    c.name = QStringLiteral("Harambee Sacco");
    c.phone = QStringLiteral("0711000333");
    QVERIFY2(v.saveCustomer(c, false, &error), qPrintable(error));
    const auto amountOf = [](const QString &leg) { return leg.section(QLatin1Char('='), 1).toDouble(); };
    const auto methodOf = [](const QString &leg) { return leg.section(QLatin1Char('='), 0, 0); };

    FinancialDocument invoice;
    BanquetEventOrder order;
    if (banquet) {
        order.client_or_org_name = c.name;
        order.event_title = QStringLiteral("Annual General Meeting");
        order.pax_headcount = 10;
        order.rate_per_plate_or_pax = 100;
        order.deposit_paid = deposit;
        QVERIFY2(v.bookBanquetEventOrder(t, order, issued, &invoice, &error), qPrintable(error));
    } else {
        invoice.id = VaultCore::newUuid();
        invoice.tenant_id = t;
        invoice.doc_type = QStringLiteral("invoice");
        invoice.doc_number = v.nextDocumentNumber(t, invoice.doc_type);
        invoice.status = deposit > 0 ? QStringLiteral("partial") : QStringLiteral("sent");
        invoice.payment_method = issued;
        invoice.customer_name = c.name;
        invoice.customer_phone = c.phone;
        DocumentLineItem line;
        line.name = QStringLiteral("Catering");
        line.qty = 1;
        line.unit_price = 1000;
        line.tax_rate = 0;
        invoice.line_items = {line};
        invoice.subtotal = invoice.grand_total = 1000;
        QJsonObject meta{{"customer_id", c.id}, {"amount_paid", deposit}};
        QJsonArray split;
        for (const QString &leg : legs) split.append(QJsonObject{{"method", methodOf(leg)}, {"amount", amountOf(leg)}});
        if (!split.isEmpty()) meta.insert(QStringLiteral("split_tenders"), split);
        invoice.metadata = json(meta);
        QVERIFY2(v.saveDocument(invoice, false, &error), qPrintable(error));
    }
    for (const QString &payment : payments) {
        const QString method = methodOf(payment);
        if (banquet) {
            QVERIFY2(v.settleBanquetEventOrder(t, order.id, method, &error), qPrintable(error));
        } else if (method == QLatin1String("Credit Note")) {
            CustomerCreditNote note;
            note.customer_id = c.id;
            note.qty_returned = 1;
            note.total_credit_amount = amountOf(payment);
            QVERIFY2(v.issueCustomerCreditNote(t, note, &error), qPrintable(error));
            QCOMPARE(note.linked_invoice_number, invoice.doc_number);
        } else {
            QVERIFY2(v.applyDocumentPayment(t, invoice.id, method, QString(), amountOf(payment), &error),
                     qPrintable(error));
        }
    }
    // The document still names the latest payment's method, as its readers expect.
    FinancialDocument paid;
    QVERIFY(v.findDocument(t, invoice.id, &paid));
    QCOMPARE(paid.payment_method, methodOf(payments.last()));

    std::map<QString, double> balance;
    QHash<QString, QString> names;
    for (const LedgerAccount &a : v.computeAccountBalances(t)) {
        balance[a.code] = a.balance;
        names.insert(a.name, a.code);
    }
    for (const char *code : {"1000", "1010", "1020", "1100", "4000"})
        QVERIFY2(test::nearToTheCent(balance[code], moved.value(code).toDouble()),
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(code).arg(balance[code], 0, 'f', 2)
                                .arg(moved.value(code).toDouble(), 0, 'f', 2)));
    const LedgerPosition position = v.computeLedgerPosition(t);
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.closingDifference, 0.0);

    // The IIF file moves each account by as much.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.iif"));
    QVERIFY2(exportAccountingIif(v, path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::map<QString, double> filed;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = raw.split(QLatin1Char('\t'));
        if (cells.size() < 6 || (cells.first() != QLatin1String("TRNS") && cells.first() != QLatin1String("SPL")))
            continue;
        // Debits positive; an account's figure on its normal side.
        const QString code = names.value(cells.at(3));
        filed[code] += code.startsWith(QLatin1Char('1')) ? cells.at(5).toDouble() : -cells.at(5).toDouble();
    }
    for (const char *code : {"1000", "1010", "1020", "1100", "4000"})
        QVERIFY2(test::nearToTheCent(filed[code], balance[code]),
                 qPrintable(QStringLiteral("IIF %1: %2, the books %3").arg(code).arg(filed[code], 0, 'f', 2)
                                .arg(balance[code], 0, 'f', 2)));
}

void TestShopDayBooks::secondDayTrialBalance()
{
    VaultDatabase &v = *m_second->get();
    const QString t = v.currentTenantId();
    std::map<QString, double> got;
    for (const LedgerAccount &a : v.computeAccountBalances(t)) got[a.code] = a.balance;
    for (const auto &[code, balance] : got) {
        const auto want = secondDayBalances().find(code);
        const double w = want == secondDayBalances().end() ? 0.0 : want->second;
        QVERIFY2(test::nearToTheCent(balance, w), qPrintable(QStringLiteral("%1: %2, expected %3").arg(code).arg(balance, 0, 'f', 2)
                                                  .arg(w, 0, 'f', 2)));
    }
    const LedgerPosition position = v.computeLedgerPosition(t);
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.closingDifference, 0.0);
    // Owner's equity takes only what the shop started with: the bank's
    // opening and the imported stock.
    COMPARE_MONEY(v.openingStockValue(t), 7000.0);
    // The drawer holds the cash the books say it holds: the hire, its
    // deposit and the shells' deposit.
    COMPARE_MONEY(v.expectedDrawerCash(t), 11000.0);
    // The courier's merchant money came in through the account that holds it
    // for merchants, by the tender it came by, and R1's went out of it by the
    // merchant's usual tender at the payout.
    double held = 0, paidOut = 0, tenderIn = 0, tenderOut = 0;
    for (const JournalEntry &e : v.listJournalEntries(t)) {
        for (const JournalLine &l : e.lines) {
            if (l.account_code == QLatin1String("2450")) {
                held += l.credit;
                paidOut += l.debit;
            } else if (e.memo.contains(QStringLiteral("Duka Online")) && l.account_code == QLatin1String("1020")) {
                tenderIn += l.debit;
                tenderOut += l.credit;
            }
        }
    }
    COMPARE_MONEY(held, 44400.0 + 18500.0);
    COMPARE_MONEY(paidOut, 44400.0);
    COMPARE_MONEY(tenderIn, 44400.0);
    COMPARE_MONEY(tenderOut, 44400.0);
    // The supplier's bill of the lot is on the supplier, owing the released part.
    bool billed = false;
    for (const ExpenseBill &b : v.listExpenseBills(t, QStringLiteral("bill"))) {
        if (b.vendor_name != QLatin1String("Mabati Ltd")) continue;
        billed = true;
        COMPARE_MONEY(b.total_amount - b.amount_paid, 3360.0);
    }
    QVERIFY(billed);
    bool listed = false;
    for (const Vendor &vendor : v.listVendors(t)) listed = listed || vendor.name == QLatin1String("Mabati Ltd");
    QVERIFY(listed);
}

// What the documents say is on the shelf is on the shelf.
void TestShopDayBooks::secondDayStockOnHand_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("onHand");
    QTest::addColumn<double>("cost");
    QTest::addRow("cement, 2 invoiced, 2 sent away, 1 found, 1 made into blocks") << "cement" << 6.0 << 700.0;
    QTest::addRow("blocks at their cement and labour") << "block" << 2.0 << 400.0;
    // The 5 coils held at no cost stay at no cost: only the 10 received are
    // valued, at what was paid.
    QTest::addRow("wire received into a product held at no cost") << "wire" << 15.0 << 500.0 / 15;
    QTest::addRow("iron sheets, 8 released") << "sheet" << 8.0 << 420.0;
    QTest::addRow("the traded-in phone") << "phone" << 1.0 << 12000.0;
}

void TestShopDayBooks::secondDayStockOnHand()
{
    QFETCH(QString, product);
    QFETCH(double, onHand);
    QFETCH(double, cost);
    VaultDatabase &v = *m_second->get();
    const QString id = product == QLatin1String("cement") ? m_cement.id
                       : product == QLatin1String("sheet") ? m_sheet.id
                       : product == QLatin1String("block") ? m_block.id
                       : product == QLatin1String("wire")  ? m_wire.id
                                                           : m_phoneId;
    InventoryItem item;
    for (const InventoryItem &p : v.listInventoryItems(v.currentTenantId(), false))
        if (p.id == id) item = p;
    QCOMPARE(item.id, id);
    QCOMPARE(item.stock_qty, onHand);
    COMPARE_MONEY(item.cost_price, cost);
}

// The accountant's check: the day's IIF file, made a plain journal, read by
// hledger. Its own checks pass, and its balance of every account is the
// trial balance, to the cent.
void TestShopDayBooks::accountantReadsTheBooks_data()
{
    QTest::addColumn<QString>("day");
    QTest::newRow("the shop day") << "shop day";
    QTest::newRow("the second day") << "second day";
    QTest::newRow("the desk day") << "desk day";
}

namespace {

using test::hledgerBalances;

bool debitNormal(const LedgerAccount &a)
{
    return a.account_type == QLatin1String("Asset") || a.account_type == QLatin1String("COGS") ||
           a.account_type == QLatin1String("Expense");
}

} // namespace

void TestShopDayBooks::hledgerReadsTheTrialBalance(const QString &day, const std::map<QString, qint64> &read)
{
    VaultDatabase &v = *dayVault(day);
    const std::map<QString, double> &answers = dayAnswers(day);
    for (const LedgerAccount &a : v.computeAccountBalances(v.currentTenantId())) {
        const auto want = answers.find(a.code);
        const double ours = want == answers.end() ? 0.0 : want->second;
        QVERIFY2(test::nearToTheCent(a.balance, ours), qPrintable(a.code));
        const qint64 theirs = read.count(a.code) ? read.at(a.code) : 0;
        QVERIFY2(theirs == qRound64(ours * 100) * (debitNormal(a) ? 1 : -1),
                 qPrintable(QStringLiteral("%1 %2: hledger %3, the books %4")
                                .arg(a.code, a.name, QString::number(theirs / 100.0, 'f', 2),
                                     QString::number(ours, 'f', 2))));
    }
}

void TestShopDayBooks::accountantReadsTheBooks()
{
    QFETCH(QString, day);
    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
        QSKIP("hledger is not installed (./desk installs it)");
    VaultDatabase &v = *dayVault(day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    const QString journal = dir.filePath(QStringLiteral("books.journal"));
    QString error;
    QVERIFY2(exportAccountingIif(v, iif, &error), qPrintable(error));
    QString problem;
    const std::map<QString, qint64> read =
        test::hledgerReadsIif(QStringLiteral(SOLVANTA_TEST_SOURCE_DIR), iif, journal, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!read.empty());
    hledgerReadsTheTrialBalance(day, read);
}

namespace {

// hledger's own reading of a CSV file of the pack with the rules given,
// printed as a journal at `journal`; empty when it read it, else what it said.
QString hledgerConvert(const QString &csv, const QString &rules, const QString &journal)
{
    const QString rulesFile = journal + QStringLiteral(".rules");
    QFile r(rulesFile);
    if (!r.open(QIODevice::WriteOnly | QIODevice::Truncate) || r.write(rules.toUtf8()) < 0) return rulesFile;
    r.close();
    QProcess print;
    print.start(QStringLiteral("hledger"), {QStringLiteral("-f"), QStringLiteral("csv:") + csv,
                                            QStringLiteral("--rules-file"), rulesFile, QStringLiteral("print")});
    if (!print.waitForFinished(120000) || print.exitCode() != 0)
        return QStringLiteral("hledger print %1: %2").arg(csv, QString::fromUtf8(print.readAllStandardError()));
    QFile out(journal);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(print.readAllStandardOutput()) < 0)
        return journal;
    return {};
}

} // namespace

// The accountant's check of the CSV pack: hledger reads the pack's chart (each
// account at its balance, debit-normal accounts as debits, the others as
// credits, each set against one difference account) and its transactions
// list with rules files of its own. Its checks pass, every account's balance
// is the trial balance to the cent, and the difference account, the sum of
// all debits and credits, is nothing.
void TestShopDayBooks::accountantReadsThePack_data()
{
    accountantReadsTheBooks_data();
}

void TestShopDayBooks::accountantReadsThePack()
{
    QFETCH(QString, day);
    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
        QSKIP("hledger is not installed (./desk installs it)");
    VaultDatabase &v = *dayVault(day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(exportAccountingCsvPack(v, dir.filePath(QStringLiteral("pack")), nullptr, &error), qPrintable(error));
    const QString chart = dir.filePath(QStringLiteral("pack/QBO_Chart_of_Accounts.csv"));
    const QString transactions = dir.filePath(QStringLiteral("pack/QBO_Transactions_Journal.csv"));
    const QString chartRules = QStringLiteral(
        "skip 1\n"
        "fields number, account, type, detail, figure\n"
        "date 2026-01-01\n"
        "description trial balance %number\n"
        "account1 %number %account\n"
        "account2 trial balance:difference\n"
        "amount -%figure\n"
        "if %type ^(Asset|COGS|Expense)$\n"
        "  amount %figure\n");
    // The list names one side of each document: it is read against a side
    // of its own, apart from the numbered accounts.
    const QString transactionRules = QStringLiteral(
        "skip 1\n"
        "fields type, date, num, name, account, memo, amount, open, due\n"
        "description %type %num %name\n"
        "account1 documents:%type\n"
        "account2 documents:listed\n");
    const QString chartJournal = dir.filePath(QStringLiteral("chart.journal"));
    const QString listJournal = dir.filePath(QStringLiteral("transactions.journal"));
    QString problem = hledgerConvert(chart, chartRules, chartJournal);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = hledgerConvert(transactions, transactionRules, listJournal);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString journal = dir.filePath(QStringLiteral("pack.journal"));
    QFile whole(journal);
    QVERIFY(whole.open(QIODevice::WriteOnly));
    whole.write(QStringLiteral("include %1\ninclude %2\n").arg(chartJournal, listJournal).toUtf8());
    whole.close();
    const std::map<QString, qint64> read = hledgerBalances(journal, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!read.empty());
    hledgerReadsTheTrialBalance(day, read);
    QCOMPARE(read.count(QStringLiteral("trial")) ? read.at(QStringLiteral("trial")) : 0, qint64(0));
}

// Every supplier the day's orders, goods received, quarantine and expenses
// name is one of the suppliers the exports list: the IIF's VEND lines and the
// pack's supplier list.
void TestShopDayBooks::suppliersReachTheVendorLists_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("supplier");
    QTest::newRow("the order's and its goods' supplier") << "shop day" << "Acme Millers";
    QTest::newRow("the expense's payee") << "shop day" << "Fibre Co";
    QTest::newRow("the quarantined lot's supplier") << "second day" << "Mabati Ltd";
}

void TestShopDayBooks::suppliersReachTheVendorLists()
{
    QFETCH(QString, day);
    QFETCH(QString, supplier);
    VaultDatabase &v = *dayVault(day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    QString error;
    QVERIFY2(exportAccountingIif(v, iif, &error), qPrintable(error));
    QFile file(iif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList vend;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.trimmed().split(QLatin1Char('\t'));
        if (cells.size() > 1 && cells.first() == QLatin1String("VEND")) vend << cells.at(1);
    }
    QCOMPARE(vend.count(supplier), 1);
    QStringList written;
    QVERIFY2(exportAccountingCsvPack(v, dir.filePath(QStringLiteral("pack")), &written, &error), qPrintable(error));
    const QHash<QString, QList<QStringList>> pack = readExport(QStringList{QStringLiteral("csv")} + written);
    int listed = 0;
    for (const QStringList &row : pack.value(QStringLiteral("QBO_Vendors_Suppliers.csv")))
        listed += row.value(0) == supplier ? 1 : 0;
    QCOMPARE(listed, 1);
}

// The IIF file read into a fresh vault gives back the same books, account by
// account, with nothing of it left out.
void TestShopDayBooks::reimportGivesTheSameBooks_data()
{
    accountantReadsTheBooks_data();
}

void TestShopDayBooks::reimport(const QString &day, FreshVault<VaultDatabase> &into)
{
    VaultDatabase &v = *dayVault(day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    QString error;
    QVERIFY2(exportAccountingIif(v, iif, &error), qPrintable(error));
    const AccountingImportBundle bundle = parseAccountingImportFiles({iif}, QStringLiteral("KES"), QStringLiteral("1010"));
    QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
    // Every transaction of the file is read.
    QFile file(iif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int transactions = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("TRNS\t")) ++transactions;
    QVERIFY(transactions > 0);
    QVERIFY2(bundle.transactionCount() >= transactions,
             qPrintable(QStringLiteral("%1 of %2 transactions read").arg(bundle.transactionCount()).arg(transactions)));

    QVERIFY2(into.open().isEmpty(), qPrintable(into.lastError));
    VaultDatabase &w = *into.get();
    w.setFixedNow(QDateTime(m_today, QTime(12, 0)).toUTC());
    w.ensureDefaultChartOfAccounts(w.currentTenantId());
    AccountingImportSummary summary;
    QVERIFY2(w.commitAccountingImport(bundle, AccountingImportOptions(), &summary, &error), qPrintable(error));
}

void TestShopDayBooks::reimportGivesTheSameBooks()
{
    QFETCH(QString, day);
    VaultDatabase &v = *dayVault(day);
    FreshVault<VaultDatabase> fresh;
    reimport(day, fresh);
    if (QTest::currentTestFailed()) return;
    VaultDatabase &w = *fresh.get();
    std::map<QString, double> again;
    for (const LedgerAccount &a : w.computeAccountBalances(w.currentTenantId())) again[a.code] = a.balance;
    for (const LedgerAccount &a : v.computeAccountBalances(v.currentTenantId())) {
        const double back = again.count(a.code) ? again.at(a.code) : 0.0;
        QVERIFY2(test::nearToTheCent(back, a.balance),
                 qPrintable(QStringLiteral("%1 %2: re-imported %3, the books %4")
                                .arg(a.code, a.name, QString::number(back, 'f', 2), QString::number(a.balance, 'f', 2))));
    }
    const LedgerPosition position = w.computeLedgerPosition(w.currentTenantId());
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.closingDifference, 0.0);
}

// The IIF file read into a fresh vault tells the same figure on every report
// as the books it came from.
void TestShopDayBooks::reimportTellsTheSameReports_data()
{
    accountantReadsTheBooks_data();
}

void TestShopDayBooks::reimportTellsTheSameReports()
{
    QFETCH(QString, day);
    FreshVault<VaultDatabase> fresh;
    reimport(day, fresh);
    if (QTest::currentTestFailed()) return;
    const auto ours = deskday::everyReportFigure(*dayVault(day), m_today);
    const auto theirs = deskday::everyReportFigure(*fresh.get(), m_today);
    QStringList differ;
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (!test::nearToTheCent(ours[i].second, theirs[i].second))
            differ << QStringLiteral("%1: re-imported %2, the books %3")
                          .arg(ours[i].first, QString::number(theirs[i].second, 'f', 2),
                               QString::number(ours[i].second, 'f', 2));
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
}

// Every document the file carries comes back into a fresh vault as the kind
// it was, with its status and the moment it was made (a paid invoice is no
// receipt, an unpaid one is not "sent", no sale is made at ten o'clock), so
// the sales register lists the same sales, settled or on account, as the
// books it came from: read from the IIF file, the CSV pack and the workbook.
void TestShopDayBooks::reimportKeepsEveryDocument_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("format");
    for (const char *format : {"iif", "pack", "workbook"}) {
        QTest::addRow("the shop day, %s", format) << "shop day" << format;
        QTest::addRow("the second day, %s", format) << "second day" << format;
        QTest::addRow("the desk day, %s", format) << "desk day" << format;
    }
}

void TestShopDayBooks::reimportAs(const QString &day, const QString &format, FreshVault<VaultDatabase> &into)
{
    VaultDatabase &v = *dayVault(day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QStringList files;
    if (format == QLatin1String("iif")) {
        files << dir.filePath(QStringLiteral("books.iif"));
        QVERIFY2(exportAccountingIif(v, files.first(), &error), qPrintable(error));
    } else if (format == QLatin1String("pack")) {
        QVERIFY2(exportAccountingCsvPack(v, dir.filePath(QStringLiteral("pack")), &files, &error), qPrintable(error));
    } else {
        files << dir.filePath(QStringLiteral("books.xlsx"));
        QVERIFY2(exportAccountingWorkbookXlsx(v, files.first(), &error), qPrintable(error));
    }
    const AccountingImportBundle bundle = parseAccountingImportFiles(files, QStringLiteral("KES"), QStringLiteral("1010"));
    QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
    QVERIFY2(into.open().isEmpty(), qPrintable(into.lastError));
    VaultDatabase &w = *into.get();
    w.setFixedNow(QDateTime(m_today, QTime(12, 0)).toUTC());
    w.ensureDefaultChartOfAccounts(w.currentTenantId());
    AccountingImportSummary summary;
    QVERIFY2(w.commitAccountingImport(bundle, AccountingImportOptions(), &summary, &error), qPrintable(error));
}

void TestShopDayBooks::reimportKeepsEveryDocument()
{
    QFETCH(QString, day);
    QFETCH(QString, format);
    VaultDatabase &v = *dayVault(day);
    FreshVault<VaultDatabase> fresh;
    reimportAs(day, format, fresh);
    if (QTest::currentTestFailed()) return;
    VaultDatabase &w = *fresh.get();
    QHash<QString, FinancialDocument> back;
    for (const FinancialDocument &d : w.listDocuments(w.currentTenantId(), QString())) back.insert(d.doc_number, d);

    // Every sale and credit note the books hold is in the file: each comes
    // back. Any other document that comes back (the workbook lists quotes
    // and orders too) comes back as it was.
    QStringList differ;
    int sales = 0;
    for (const FinancialDocument &d : v.listDocuments(v.currentTenantId(), QString())) {
        const bool inTheBooks = bookRole(d.doc_type, d.status, false) != BookRole::None;
        const auto it = back.constFind(d.doc_number);
        if (it == back.constEnd()) {
            // A credit note its own journal posts travels as that journal
            // in the IIF file, and the pack lists no debit note.
            const bool carried = bookRole(d.doc_type, d.status, false) == BookRole::Sale ||
                                 format != QLatin1String("iif");
            if (inTheBooks && carried && !(format == QLatin1String("pack") && d.doc_type == QLatin1String("debit_note")))
                differ << QStringLiteral("%1 (%2, %3) did not come back").arg(d.doc_number, d.doc_type, d.status);
            continue;
        }
        if (inTheBooks) ++sales;
        const QDateTime made = QDateTime::fromString(d.created_at, Qt::ISODateWithMs);
        const QDateTime again = QDateTime::fromString(it->created_at, Qt::ISODateWithMs);
        if (it->doc_type != d.doc_type || it->status != d.status || !made.isValid() || made != again)
            differ << QStringLiteral("%1: %2, %3, %4 came back as %5, %6, %7")
                          .arg(d.doc_number, d.doc_type, d.status, d.created_at, it->doc_type, it->status,
                               it->created_at);
    }
    // Every bill and expense comes back as the kind it was, with its
    // status, day and due day (a paid bill is no expense).
    QHash<QString, ExpenseBill> billsBack;
    for (const ExpenseBill &b : w.listExpenseBills(w.currentTenantId(), QString())) billsBack.insert(b.ref_number, b);
    for (const ExpenseBill &b : v.listExpenseBills(v.currentTenantId(), QString())) {
        if (b.status == QLatin1String("void")) continue;
        const auto it = billsBack.constFind(b.ref_number);
        if (it == billsBack.constEnd()) {
            differ << QStringLiteral("%1 (%2, %3) did not come back").arg(b.ref_number, b.record_type, b.status);
            continue;
        }
        if (it->record_type != b.record_type || it->status != b.status || it->expense_date != b.expense_date ||
            it->due_date != b.due_date)
            differ << QStringLiteral("%1: %2, %3, %4, due %5 came back as %6, %7, %8, due %9")
                          .arg(b.ref_number, b.record_type, b.status, b.expense_date, b.due_date, it->record_type,
                               it->status, it->expense_date, it->due_date);
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
    QVERIFY(sales > 0);

    // The sales register: the same sales and credit notes, each with its
    // kind and status; from the IIF file, which carries the tax, with the
    // same figures too.
    const SalesJournal ours = v.computeSalesJournal(v.currentTenantId(), m_today, m_today);
    const SalesJournal theirs = w.computeSalesJournal(w.currentTenantId(), m_today, m_today);
    QCOMPARE(theirs.count, ours.count);
    QCOMPARE(theirs.settledCount, ours.settledCount);
    const auto rowsOf = [&format](const SalesJournal &j, const QHash<QString, FinancialDocument> &present) {
        QStringList rows;
        for (const SalesJournalRow &r : j.rows) {
            if (!present.isEmpty() && !present.contains(r.docNumber)) continue;
            QString row = QStringLiteral("%1 %2 %3").arg(r.docNumber, r.docType, r.statusText);
            if (format == QLatin1String("iif"))
                row += QStringLiteral(" %1 %2").arg(QString::number(r.taxTotal, 'f', 2), QString::number(r.grandTotal, 'f', 2));
            rows << row;
        }
        rows.sort();
        return rows;
    };
    QCOMPARE(rowsOf(theirs, {}), rowsOf(ours, back));
    if (format == QLatin1String("iif")) {
        COMPARE_MONEY(theirs.gross, ours.gross);
        COMPARE_MONEY(theirs.tax, ours.tax);
    }
}

double TestShopDayBooks::deskBalance(const char *code)
{
    for (const LedgerAccount &a : desks().computeAccountBalances(desks().currentTenantId()))
        if (a.code == QLatin1String(code)) return a.balance;
    return 0;
}

void TestShopDayBooks::deskDayTrialBalance()
{
    const std::map<QString, double> &expected = deskday::deskDayBalances();
    for (const LedgerAccount &a : desks().computeAccountBalances(desks().currentTenantId())) {
        const auto want = expected.find(a.code);
        const double w = want == expected.end() ? 0.0 : want->second;
        QVERIFY2(test::nearToTheCent(a.balance, w), qPrintable(QStringLiteral("%1 %2: %3, expected %4")
                                                                   .arg(a.code, a.name)
                                                                   .arg(a.balance, 0, 'f', 2)
                                                                   .arg(w, 0, 'f', 2)));
    }
    const LedgerPosition position = desks().computeLedgerPosition(desks().currentTenantId());
    COMPARE_MONEY(position.debitTotal, position.creditTotal);
    COMPARE_MONEY(position.closingDifference, 0.0);
}

// The register's reading counts under each tender the money that came by it:
// the part of the hotel stay its deposit paid and the trade-in's credit are
// no cash, and with the cash refunds the cash is the cash account's day.
void TestShopDayBooks::registerCountsMoneyByItsTender()
{
    const ZFigures f = desks().computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const ZReport &z = f.report;
    // The gym, the car park, the hire, the appointment's balance, the filters, the kit, the baskets;
    // the deposits held are no sale.
    COMPARE_MONEY(z.cash_sales, 3000 + 200 + 1000 + 700 + 1856 + 2000 + 2320.0);
    // The laundry's, the locker key's, the hotel's, the hire's, the appointment's and the tailoring
    // deposits taken in cash, less the hire's handed back in cash.
    COMPARE_MONEY(f.heldCash, 500 + 1000 + 3000 + 5000 + 300 + 8000 - 5000.0);
    // The laundry's pickup, the token, the trade-in's top-up, the outwork, the tailoring balance.
    COMPARE_MONEY(z.mpesa_sales, 700 + 1500 + 13000 + 4000 + 3500 + 10500.0);
    COMPARE_MONEY(z.card_sales, 3500.0);
    COMPARE_MONEY(z.bank_sales, 0.0);
    // The laundry, hotel, appointment and tailoring deposits drawn down and the phone traded in.
    COMPARE_MONEY(f.inKindTenders, 500 + 3000 + 300 + 8000 + 12000.0);
    COMPARE_MONEY(z.cash_sales + z.mpesa_sales + z.card_sales + z.bank_sales + f.inKindTenders,
                  z.gross_sales);
    COMPARE_MONEY(f.cashRefunds, 928.0);
    COMPARE_MONEY(z.cash_sales + f.heldCash - f.cashRefunds, deskBalance("1000"));
    COMPARE_MONEY(z.expected_cash, deskBalance("1000"));
    COMPARE_MONEY(f.otherDrawerCash, 0.0);
    // What the refund gave back stands beside the tax of the sales.
    // the filters', the new phone's and the baskets'; the job card's invoice is no taking
    COMPARE_MONEY(z.tax_total, 256 + 4000 + 320.0);
    COMPARE_MONEY(f.refundsTax, 128.0);
    COMPARE_MONEY(f.netTax(), 256 + 4000 + 320 - 128.0);
}

// A deposit is money held for the client when taken and a sale only when
// the sale that keeps it draws it: the register's takings, the all-time paid
// sales and the day's breakdown count each deposit once, and the cash of
// the register, the breakdown and the ledger is one figure.
void TestShopDayBooks::depositsCountOnceInEveryTotal()
{
    const QString t = desks().currentTenantId();
    const ZFigures f = desks().computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const ZReport &z = f.report;
    // The settled sales of the day, each once: the laundry, the gym pass, the car park, the token, the
    // stay (its deposit drawn), the phone, the hire, the appointment, the outwork, the filters, the
    // suit (its deposit drawn), the kit, the baskets.
    const double settled = 1200 + 3000 + 200 + 1500 + 6500 + 25000 + 4000 + 1000 + 1000 + 3500 + 1856 + 18500 +
                           2000 + 2320.0;
    COMPARE_MONEY(z.gross_sales, settled);
    COMPARE_MONEY(desks().salesAndStockTotals(t).paidSales, settled);
    const KpiBreakdownFigures paid = desks().kpiBreakdownFigures(t, kpi_kind::kPaidSales);
    COMPARE_MONEY(paid.total, settled);
    COMPARE_MONEY(paid.cash + paid.other + paid.unsettled, paid.total);
    COMPARE_MONEY(paid.cash, z.cash_sales);
    // The day's breakdown takes the cash refunds off; what the drawer holds beside the sales is the
    // clients' deposits.
    const KpiBreakdownFigures today = desks().kpiBreakdownFigures(t, kpi_kind::kTodaySales);
    COMPARE_MONEY(today.cash, z.cash_sales - f.cashRefunds);
    COMPARE_MONEY(z.opening_float + today.cash + f.heldCash + f.drawerMovements + f.otherDrawerCash,
                  deskBalance("1000"));
    COMPARE_MONEY(z.expected_cash, deskBalance("1000"));
    // The rows of each breakdown add up to its tiles.
    for (int kind : {kpi_kind::kTodaySales, kpi_kind::kPaidSales}) {
        double rows = 0;
        for (const FinancialDocument &d : desks().kpiBreakdownDocuments(t, kind, QString(), 0, 0)) {
            const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
            rows += kind == kpi_kind::kPaidSales
                        ? d.grand_total - depositPart(meta)
                        : bookSalesPart(d.doc_type, d.status, false, false, d.grand_total, depositPart(meta));
        }
        COMPARE_MONEY(rows, desks().kpiBreakdownFigures(t, kind).total);
    }
}

// The day's sales breakdown splits them by the money that came in by each
// tender; what no money paid yet (the invoices, what the deposit and the
// trade-in paid) is neither cash nor a tender.
void TestShopDayBooks::breakdownCountsMoneyByItsTender()
{
    const QString t = desks().currentTenantId();
    const KpiBreakdownFigures f = desks().kpiBreakdownFigures(t, kpi_kind::kTodaySales);
    const ProfitAndLoss pl = desks().computeProfitAndLoss(t, m_today, m_today);
    COMPARE_MONEY(f.total, pl.netRevenue() + pl.outputVat);
    COMPARE_MONEY(f.total, deskBalance("4000") + 368 + 320 + 4000);
    // What the gym's and the hire's receipts sold, the car park, the appointment's balance, the filter
    // kept, the kit, the baskets.
    COMPARE_MONEY(f.cash, 3000 + 200 + 1000 + 700 + 1856 - 928 + 2000 + 2320.0);
    // The laundry's pickup, the token, the stay's card part, the trade-in's top-up, the outwork, the job
    // card's part payment, the tailoring balance, County Works' cheque that cleared.
    COMPARE_MONEY(f.other, 700 + 1500 + 3500 + 13000 + 4000 + 3500 + 2000 + 10500 + 20000.0);
    // What the invoices owe, the deposits drawn (the laundry's, the stay's, the appointment's, the
    // suit's), the phone, and what is still owed on the project, with the bounce fee.
    COMPARE_MONEY(f.unsettled, 2740 + 500 + 3000 + 300 + 8000 + 12000 + 10000 + 25000 + 250.0);
    COMPARE_MONEY(f.cash + f.other + f.unsettled, f.total);
    // A row names the tender its money came by; an invoice not yet paid came by none.
    for (const FinancialDocument &d :
         desks().kpiBreakdownDocuments(t, kpi_kind::kTodaySales, QString(), 0, 0)) {
        if (d.doc_type != QLatin1String("invoice")) continue;
        const QString tender = documentTenderText(d);
        // The job card's part came by M-Pesa, the project's by the cheque that cleared.
        const QString paidBy = d.customer_name == QLatin1String("County Works") ? QStringLiteral("Bank Transfer")
                                                                                 : QStringLiteral("M-Pesa");
        QVERIFY2(d.amountPaid() > 0.005 ? tender == paidBy : tender == QLatin1String("On Account"),
                 qPrintable(d.doc_number + QLatin1String(": ") + tender));
    }
}

// What the customer list says its customers owe is the receivables account.
void TestShopDayBooks::customersOweTheReceivables_data()
{
    QTest::addColumn<QString>("day");
    QTest::newRow("the second day") << "second day";
    QTest::newRow("the desk day") << "desk day";
}

void TestShopDayBooks::customersOweTheReceivables()
{
    QFETCH(QString, day);
    VaultDatabase &v = *dayVault(day);
    const QString t = v.currentTenantId();
    const std::vector<Customer> customers = v.listCustomers(t);
    const std::vector<double> owed = v.customerBalancesDue(t, customers);
    double receivables = 0;
    for (const LedgerAccount &a : v.computeAccountBalances(t))
        if (a.code == QLatin1String("1100")) receivables = a.balance;
    COMPARE_MONEY(VaultDatabase::totalOwed(owed), receivables);
    if (day != QLatin1String("desk day")) return;
    for (const auto &[name, balance] : deskday::deskDayCustomerBalances()) {
        const auto it = std::find_if(customers.begin(), customers.end(),
                                     [&](const Customer &c) { return c.name == name; });
        QVERIFY2(it != customers.end(), qPrintable(name));
        COMPARE_MONEY(owed[std::size_t(it - customers.begin())], balance);
    }
}

// Every client the desks billed is one of the customers the exports list:
// the IIF's CUST lines, the pack's customer list and the workbook's sheet.
void TestShopDayBooks::clientsReachTheCustomerLists_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("the job card's") << "Grace Wambui";
    QTest::newRow("the retainer's") << "Acacia Apartments";
    QTest::newRow("the project's") << "County Works";
    QTest::newRow("the appointment's") << "Faith Njeri";
    QTest::newRow("the outwork's") << "Peter Kamau";
    QTest::newRow("the laundry's") << "Wanjiru Kamau";
    QTest::newRow("the trade-in's") << "Otieno Ouma";
}

void TestShopDayBooks::clientsReachTheCustomerLists()
{
    QFETCH(QString, client);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    QString error;
    QVERIFY2(exportAccountingIif(desks(), iif, &error), qPrintable(error));
    QFile file(iif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList cust;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.trimmed().split(QLatin1Char('\t'));
        if (cells.size() > 1 && cells.first() == QLatin1String("CUST")) cust << cells.at(1);
    }
    QCOMPARE(cust.count(client), 1);
    QStringList written;
    QVERIFY2(exportAccountingCsvPack(desks(), dir.filePath(QStringLiteral("pack")), &written, &error),
             qPrintable(error));
    const QString book = dir.filePath(QStringLiteral("books.xlsx"));
    QVERIFY2(exportAccountingWorkbookXlsx(desks(), book, &error), qPrintable(error));
    const auto listed = [&client](const QList<QStringList> &rows) {
        int n = 0;
        for (const QStringList &row : rows)
            n += row.value(0) == client ? 1 : 0;
        return n;
    };
    QCOMPARE(listed(readExport(QStringList{QStringLiteral("csv")} + written)
                        .value(QStringLiteral("QBO_Customers.csv"))),
             1);
    QCOMPARE(listed(readExport({QStringLiteral("xlsx"), book}).value(QStringLiteral("Customers"))), 1);
}

// The agings say what the documents say: a deposit is not billed, nothing
// is settled beyond what was billed, and a debit note is no payment.
void TestShopDayBooks::agingTellsWhatTheDocumentsSay()
{
    const QString t = desks().currentTenantId();
    const ReceivablesAging owed = desks().computeReceivablesAging(t, m_today);
    COMPARE_MONEY(owed.outstanding, deskBalance("1100"));
    QHash<QString, ReceivablesAgingRow> byName;
    for (const ReceivablesAgingRow &row : owed.rows) {
        QVERIFY2(
            row.settled <= row.billed + 0.005,
            qPrintable(
                QStringLiteral("%1: settled %2 of %3").arg(row.customer).arg(row.settled).arg(row.billed)));
        byName.insert(row.customer, row);
    }
    COMPARE_MONEY(byName.value(QStringLiteral("Amina Hassan (RM-201)")).billed, 6500.0);
    COMPARE_MONEY(byName.value(QStringLiteral("Harusi Events")).billed, 1000.0);
    COMPARE_MONEY(byName.value(QStringLiteral("Brian Otieno")).billed, 3000.0);
    COMPARE_MONEY(byName.value(QStringLiteral("Grace Wambui")).billed, 4740.0);
    COMPARE_MONEY(byName.value(QStringLiteral("Grace Wambui")).settled, 2000.0);
    // The suit is billed once, at collection: its deposit was held, not sold.
    COMPARE_MONEY(byName.value(QStringLiteral("Halima Ali")).billed, 18500.0);
    COMPARE_MONEY(byName.value(QStringLiteral("Halima Ali")).settled, 18500.0);
    const PayablesAging owing = desks().computePayablesAging(t, m_today);
    COMPARE_MONEY(owing.totalOpen, deskBalance("2000"));
    // What was paid on the day: the maize and the consignor's four baskets.
    COMPARE_MONEY(owing.totalPaid, 9120 + 1200.0);
    for (const PayablesAgingRow &row : owing.rows) {
        if (row.payee != QLatin1String("Brakes Ltd")) continue;
        COMPARE_MONEY(row.billed, 3600.0);
        COMPARE_MONEY(row.paid, 0.0);
        COMPARE_MONEY(row.balance(), 3600.0);
    }
}

// Every report of the desk day tells the ledger's figure: the profit and
// loss, the VAT register and its products, the executive studio and the
// overview.
void TestShopDayBooks::deskDayReportsTellTheLedger()
{
    const QString t = desks().currentTenantId();
    const ProfitAndLoss pl = desks().computeProfitAndLoss(t, m_today, m_today);
    const LedgerPosition position = desks().computeLedgerPosition(t);
    COMPARE_MONEY(pl.netRevenue(), deskBalance("4000"));
    COMPARE_MONEY(pl.cogs + pl.supplierPurchases, deskBalance("5000"));
    COMPARE_MONEY(pl.netProfit(), position.netEarnings());
    COMPARE_MONEY(pl.outputVat - pl.inputVat, deskBalance("2100"));

    const SalesJournal vat = desks().computeSalesJournal(t, m_today, m_today);
    COMPARE_MONEY(vat.net, pl.netRevenue());
    COMPARE_MONEY(vat.tax, pl.outputVat);
    double products = 0;
    for (const ProductSalesLine &p : vat.products) {
        // No refundable deposit is a product sold.
        QVERIFY2(!p.name.contains(QLatin1String("Security Deposit")) &&
                     !p.name.contains(QLatin1String("Advance Deposit")),
                 qPrintable(p.name));
        products += p.revenue;
    }
    COMPARE_MONEY(products, vat.net);

    double revenue = 0, margin = 0;
    for (const CategoryMarginReport &row : desks().computeGrossMarginByCategory(t)) {
        revenue += row.revenue;
        margin += row.gross_margin;
    }
    COMPARE_MONEY(revenue, pl.netRevenue());
    COMPARE_MONEY(margin, pl.netRevenue() - pl.cogs);

    const DashboardSnapshot snapshot = desks().dashboardSnapshot(t);
    const KpiCardTotals cards = desks().kpiCardTotals(t);
    COMPARE_MONEY(snapshot.today_revenue, pl.netRevenue() + pl.outputVat);
    COMPARE_MONEY(cards.todaySales, snapshot.today_revenue);
    COMPARE_MONEY(cards.monthSales, snapshot.today_revenue);
    COMPARE_MONEY(cards.unpaidBalance, deskBalance("1100"));
    // The job card's invoice and the project's are part-paid; the bounce fee is not paid at all.
    QStringList states;
    for (const FinancialDocument &d :
         desks().kpiBreakdownDocuments(t, kpi_kind::kUnpaidInvoices, QString(), 0, 0))
        states << d.customer_name + QLatin1Char('=') + paymentStateText(d);
    states.sort();
    QCOMPARE(states,
             QStringList({"Acacia Apartments=Unpaid", "County Works=Part-paid", "County Works=Unpaid",
                          "Grace Wambui=Part-paid"}));
    // The accounting page's month of expenses is what the books expense: the
    // outwork's bill and the consignor's payout, not the stock bought (the
    // maize included).
    COMPARE_MONEY(desks().accountingFigures(t).monthlyExpenses, pl.supplierPurchases + pl.otherExpenses);
    COMPARE_MONEY(desks().accountingFigures(t).monthlyExpenses, 2000 + 1200.0);
}

namespace {

// Runs the workflow `operation` on `record` (made first by its family's
// create, for a settle); empty when it went through, else why not.
QString runWorkflow(VaultDatabase &vault, const QString &tenant, const char *operation, const char *record,
                    const QStringList &texts, int count = 0)
{
    const WorkflowEntry *entry = findWorkflowEntry(QString::fromLatin1(operation));
    if (!entry) return QStringLiteral("no operation ") + QLatin1String(operation);
    WorkflowArgs args;
    for (int i = 0; i < texts.size() && i < 4; ++i) args.text[i] = texts.at(i);
    args.count[0] = count;
    QJsonObject made = QJsonDocument::fromJson(record).object();
    QString error;
    if (!entry->create) {
        const WorkflowEntry *create = nullptr;
        for (const WorkflowEntry &e : workflowEntries())
            if (e.create && qstrcmp(e.record, entry->record) == 0) create = &e;
        if (!create || !create->create(vault, tenant, made, WorkflowArgs(), nullptr, &error))
            return QLatin1String(operation) + QStringLiteral(": ") + error;
        return entry->settle(vault, tenant, made.value(QLatin1String("id")).toString(), args, &error)
                   ? QString()
                   : QLatin1String(operation) + QStringLiteral(": ") + error;
    }
    return entry->create(vault, tenant, made, args, nullptr, &error)
               ? QString()
               : QLatin1String(operation) + QStringLiteral(": ") + error;
}

} // namespace

// A day of money that is no sale of the shop beside its sales (prices
// exclusive of 16 % VAT):
//   W1 2,000 paid into Amani's wallet in cash; W2 a lantern (1,000 + 160)
//      paid from the wallet
//   S1 two lanterns in cash, 2,000 + 320
//   H1 a hire, 1,000 + 160, with a 5,000 refundable deposit, in cash
//   M1 a charter of 6 seats at 14,500 and the park's 18,000 entry levy, in
//      cash (105,000)
//   F1 a container's 145,000 of port disbursements and the 35,000 fee
//      invoiced, and 17,000 of demurrage, paid in full by bank (197,000)
// Every sales figure is 143,640 (1,160 + 2,320 + 1,160 + 87,000 + 52,000)
// and every VAT figure 640.
void TestShopDayBooks::othersMoneyAndTopUpsAreNoSale()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh.get();
    v.setFixedNow(QDateTime(m_today, QTime(9, 0)).toUTC());
    const QString t = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(t);
    InventoryItem lantern;
    lantern.id = VaultCore::newUuid();
    lantern.tenant_id = t;
    lantern.name = QStringLiteral("Solar Lantern");
    lantern.unit_price = 1000;
    lantern.is_taxable = true;
    lantern.tax_rate = 16;
    lantern.stock_qty = 10;
    QVERIFY(v.saveInventoryItem(lantern, false));
    Customer amani;
    amani.id = QStringLiteral("c-amani");
    amani.tenant_id = t;
    amani.name = QStringLiteral("Amani");
    amani.phone = QStringLiteral("0711222333");
    QVERIFY(v.saveCustomer(amani, false));
    QString error;
    QVERIFY2(v.topUpCustomerWallet(t, amani.id, QStringLiteral("Cash"), QString(), nullptr, 2000, &error),
             qPrintable(error));
    const auto sell = [&](const QString &method, double qty, const QJsonObject &meta, const CheckoutDraws &draws) {
        FinancialDocument doc;
        doc.tenant_id = t;
        doc.currency = QStringLiteral("KES");
        doc.customer_name = QStringLiteral("Amani");
        doc.payment_method = method;
        if (!meta.isEmpty()) doc.metadata = json(meta);
        CartLine l;
        l.item = lantern;
        l.qty = qty;
        QString why;
        return v.completeTillSale(doc, {l}, draws, &why) ? QString() : why;
    };
    CheckoutDraws fromWallet;
    fromWallet.walletCustomerId = amani.id;
    QString problem = sell(QStringLiteral("Wallet"), 1, {{"customer_id", amani.id}}, fromWallet);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = sell(QStringLiteral("Cash"), 2, {}, CheckoutDraws());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = t;
        d.doc_type = QStringLiteral("receipt");
        d.status = QStringLiteral("paid");
        d.doc_number = v.nextDocumentNumber(t, d.doc_type);
        d.payment_method = QStringLiteral("Cash");
        DocumentLineItem hire;
        hire.name = QStringLiteral("Generator hire, one day");
        hire.qty = 1;
        hire.unit_price = 1000;
        hire.tax_rate = 16;
        DocumentLineItem deposit;
        deposit.name = QStringLiteral("Refundable security deposit");
        deposit.qty = 1;
        deposit.unit_price = 5000;
        deposit.tax_rate = 0;
        d.line_items = {hire, deposit};
        d.subtotal = 6000;
        d.tax_total = 160;
        d.grand_total = 6160;
        d.metadata = json({{QLatin1String(kDepositHeldKey), 5000}});
        QVERIFY2(v.saveDocument(d, false, &error), qPrintable(error));
    }
    problem = runWorkflow(v, t, "recordSafariVesselTourManifest",
                          R"({"vessel_or_cruiser_name":"MV Lake Star","lead_guest_or_group_name":"Otieno Group",)"
                          R"("seat_capacity":7,"pax_booked_count":6,"rate_per_pax":14500,)"
                          R"("park_conservation_levy_total":18000})",
                          {QStringLiteral("Cash")});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = runWorkflow(v, t, "billClearingForwardingJob",
                          R"({"importer_client_name":"Pwani Imports","container_number":"MSKU9044120",)"
                          R"("free_port_days_allowed":14,"demurrage_rate_per_day":8500,)"
                          R"("recoverable_port_disbursements":145000,"agency_clearing_fee":35000})",
                          {}, 16);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    DocumentQuery invoices;
    invoices.docType = QStringLiteral("invoice");
    const std::vector<FinancialDocument> billed = v.listDocuments(t, invoices);
    QCOMPARE(int(billed.size()), 1);
    COMPARE_MONEY(billed.front().grand_total, 197000.0);
    QVERIFY2(v.applyDocumentPayment(t, billed.front().id, QStringLiteral("Bank Transfer"), QStringLiteral("EFT-77"),
                                    197000, &error),
             qPrintable(error));

    const double sales = 1160 + 2320 + 1160 + 87000 + 52000.0;
    const double vat = 160 + 320 + 160.0;
    // The register's reading, the paid-sales card and its breakdown, the
    // day's card, the documents page and the sales register: one figure.
    const ZFigures f = v.computeZFigures(QStringLiteral("Amina"), QString(), -1);
    const ZReport &z = f.report;
    COMPARE_MONEY(z.gross_sales, sales);
    COMPARE_MONEY(z.tax_total, vat);
    COMPARE_MONEY(z.cash_sales, 2320 + 1160 + 87000.0);
    COMPARE_MONEY(f.heldCash, 2000 + 5000.0);
    COMPARE_MONEY(f.othersCash, 18000.0);
    COMPARE_MONEY(f.otherDrawerCash, 0.0);
    COMPARE_MONEY(z.opening_float + z.cash_sales + f.heldCash + f.othersCash + f.drawerMovements - f.cashRefunds,
                  z.expected_cash);
    COMPARE_MONEY(v.salesAndStockTotals(t).paidSales, sales);
    COMPARE_MONEY(v.salesAndStockTotals(t).taxCollected, vat);
    COMPARE_MONEY(v.kpiCardTotals(t).todaySales, sales);
    COMPARE_MONEY(v.archiveFigures(t).paidTotal, sales);
    const SalesJournal register_ = v.computeSalesJournal(t, m_today, m_today);
    COMPARE_MONEY(register_.gross, sales);
    COMPARE_MONEY(register_.tax, vat);
    // The studio's margins sell what the books take as revenue: no levy,
    // disbursement or deposit.
    double margins = 0;
    for (const CategoryMarginReport &row : v.computeGrossMarginByCategory(t)) margins += row.revenue;
    COMPARE_MONEY(margins, sales - vat);
    // No levy or disbursement line is a product's sale.
    for (const ProductSalesLine &p : register_.products)
        QVERIFY2(!p.name.contains(QLatin1String("Levy")) && !p.name.contains(QLatin1String("Disbursements")),
                 qPrintable(p.name));
    for (int kind : {kpi_kind::kPaidSales, kpi_kind::kTodaySales, kpi_kind::kTaxCollected}) {
        const KpiBreakdownFigures b = v.kpiBreakdownFigures(t, kind);
        const bool taxed = kind == kpi_kind::kTaxCollected;
        // The taxed sales: the two lantern sales and the hire, its deposit left out.
        COMPARE_MONEY(b.total, taxed ? 1160 + 2320 + 1160.0 : sales);
        COMPARE_MONEY(b.tax, vat);
        if (taxed) COMPARE_MONEY(b.subtotal, 1000 + 2000 + 1000.0);
        COMPARE_MONEY(b.cash + b.other + b.unsettled, b.total);
        // The rows, the part of each document its figure counts, add up to it.
        double rows = 0, rowsTax = 0;
        const std::vector<FinancialDocument> listed = v.kpiBreakdownDocuments(t, kind, QString(), 0, 0);
        for (const FinancialDocument &d : listed) {
            const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
            QVERIFY2(meta.value(QLatin1String("wallet_deposit")) != QJsonValue(true), qPrintable(d.doc_number));
            rows += d.grand_total - unsoldPart(meta);
            rowsTax += d.tax_total;
        }
        COMPARE_MONEY(rows, b.total);
        COMPARE_MONEY(rowsTax, b.tax);
        QCOMPARE(int(listed.size()), b.matching);
        QCOMPARE(b.matching, taxed ? 3 : 5);
    }

    // The books hold the levy and the disbursements as owed, and hledger
    // reads the IIF export's VAT and revenue as the figures above.
    const ProfitAndLoss pl = v.computeProfitAndLoss(t, m_today, m_today);
    COMPARE_MONEY(pl.outputVat, vat);
    COMPARE_MONEY(pl.netRevenue(), sales - vat);
    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
        QSKIP("hledger is not installed (./desk installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iif = dir.filePath(QStringLiteral("books.iif"));
    const QString journal = dir.filePath(QStringLiteral("books.journal"));
    QVERIFY2(exportAccountingIif(v, iif, &error), qPrintable(error));
    QProcess convert;
    convert.start(python(), {QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/iif_to_journal.py"), iif, journal});
    QVERIFY(convert.waitForFinished(60000));
    QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
    const std::map<QString, qint64> read = hledgerBalances(journal, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const auto cents = [&read](const char *code) {
        const auto it = read.find(QLatin1String(code));
        return it == read.end() ? qint64(0) : it->second;
    };
    QCOMPARE(cents("2100"), -qRound64(vat * 100));
    QCOMPARE(cents("4000"), -qRound64((sales - vat) * 100));
    QCOMPARE(cents("2160"), -18000 * 100LL);
    QCOMPARE(cents("2480"), -145000 * 100LL);
}

QTEST_GUILESS_MAIN(TestShopDayBooks)
#include "tst_shopdaybooks.moc"
