// Account balances derived from the records, each event reaching an account
// once, and the monthly budget against actuals.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/BusinessFigures.h"
#include "records/CartLine.h"
#include "records/ReportFigures.h"
#include "records/CatalogueRecords.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/SalesSideModules.h"
#include "records/StaffActivity.h"
#include "records/StatementLine.h"
#include "records/StockModules.h"
#include "vault/BusinessScope.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Noon on 18 March 2026 in Nairobi, so the UTC date and the local date are the same and "this
// month" is 2026-03.
const QDateTime kNow = QDateTime(QDate(2026, 3, 18), QTime(9, 0), Qt::UTC);

QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Shared by all tests of the run and never reset, so each document gets a number of its own: T-1,
// T-2 and so on.
int g_number = 0;

// Builds an unsaved document. The tenant is left empty, so the caller must set it before saving,
// and an empty createdAt leaves the date unset.
FinancialDocument document(const QString &type, const QString &status, double grand, double tax,
                           const QString &method = QStringLiteral("Cash"), const QJsonObject &meta = {},
                           const QString &createdAt = QString())
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.doc_type = type;
    d.doc_number = QStringLiteral("T-%1").arg(++g_number);
    d.status = status;
    d.grand_total = grand;
    d.tax_total = tax;
    // The grand total includes the tax: 116 with 16 of tax gives a subtotal of 100.
    d.subtotal = grand - tax;
    d.payment_method = method;
    // Without extra fields the metadata stays empty instead of becoming "{}".
    if (!meta.isEmpty()) d.metadata = json(meta);
    d.created_at = createdAt;
    return d;
}

// One side of a journal entry. A caller gives either a debit or a credit and passes 0 for the
// other; across an entry the two sides must add up to the same sum.
JournalLine line(const QString &code, double debit, double credit)
{
    JournalLine l;
    l.account_code = code;
    l.debit = debit;
    l.credit = credit;
    return l;
}

// Builds an unsaved product without a tenant. The balances value stock at cost, so a product adds
// stock times cost to inventory.
InventoryItem product(const QString &name, double stock, double cost)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.name = name;
    item.stock_qty = stock;
    item.cost_price = cost;
    // A selling price of twice the cost keeps the two apart: a posting that took the price for the
    // cost would come out double.
    item.unit_price = cost * 2;
    return item;
}

// Each value names a set of records that setUp() writes; balances_data() pairs it with the
// balances those records must give. A new value needs both a case there and a row here.
enum class Scenario {
    MpesaReceipt,
    MpesaReceiptWithoutMobileAccount,
    PartlyPaidInvoice,
    StockOnHand,
    CreditNote,
    UnpaidBill,
    BillOnUnknownAccount,
    DraftPayroll,
    PaidPayroll,
    OpeningBalanceOnly,
    PapersThatPostNothing,
    DeferredReceiptAndItsJournal,
    GoodsReceived,
    WriteOffJournalOnInventory,
    CreditNoteWithItsJournal,
    CreditNoteNamingAMissingJournal,
    VoidBill,
};

} // namespace
// Lets the enum travel through a test data column and QFETCH. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class TestAccountBalances : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() before each test and each data row, and cleanup() after it, so a row
    // never sees the records of another.
    void init();
    void cleanup();
    void balances_data();
    void balances();
    void postingCodeForPaymentMethod_data();
    void postingCodeForPaymentMethod();
    void emptyTenantGivesNoAccounts();
    void readersAgreeInEitherOrder_data();
    void readersAgreeInEitherOrder();
    void settledAccountReadsZero();
    void longJournalPostsEveryLine();
    void offsetsPostOnce_data();
    void offsetsPostOnce();
    void runningTotalsFollowEveryWrite();
    void olderFileGetsItsFigures();
    void budgetMonth_data();
    void budgetMonth();
    void budgetActuals_data();
    void budgetActuals();
    void budgetLinesFollowTheActiveChart();

private:
    // Asks m_fresh on each call, so the code still reaches the current database after recreate().
    // A pointer kept from before would not follow it.
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    // A failed check in here does not end the calling test, so the caller has to look at
    // currentTestFailed() afterwards.
    void setUp(Scenario scenario);
    // Owns the vault of the running test or data row: made in init(), dropped in cleanup().
    std::unique_ptr<Vault> m_fresh;
};

void TestAccountBalances::initTestCase()
{
    // Local dates are Nairobi's (UTC+3, no daylight saving) in every test.
    qputenv("TZ", "Africa/Nairobi");
    // The C library may keep the zone it read earlier; tzset() makes it read TZ again. Both calls
    // come before the first vault is opened.
    tzset();
}

void TestAccountBalances::init()
{
    m_fresh = std::make_unique<Vault>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Fixes the clock so that results depending on today or this month do not change with the day
    // of the run. A recreated vault needs this call again.
    vault()->setFixedNow(kNow);
    // The expected balances name account codes, so the default chart must exist before a test
    // records anything.
    vault()->ensureDefaultChartOfAccounts(tenant());
}

void TestAccountBalances::cleanup()
{
    m_fresh.reset();
}

// Writes the records of one scenario. The lambdas put the tenant on each record and report a
// failed save, and the switch then states what is recorded.
void TestAccountBalances::setUp(Scenario scenario)
{
    const QString t = tenant();
    // Takes the document by value, so setting the tenant does not touch the caller's copy. The
    // check leaves the lambda alone on failure, not setUp().
    const auto save = [this, t](FinancialDocument d) {
        d.tenant_id = t;
        QString error;
        QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
    };
    // Returns the posted entry because one case needs its number. QVERIFY2 contains a plain return
    // and cannot be used in a lambda that returns a value, hence the direct call to qFail.
    const auto post = [this, t](const QList<JournalLine> &lines) {
        JournalEntry e;
        e.tenant_id = t;
        e.entry_number = vault()->nextLedgerReference(t, QStringLiteral("JRN"));
        e.lines = lines;
        QString error;
        if (!vault()->postJournalEntry(e, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return e;
    };
    // Returns the product with its tenant set, so that a later line can refer to it by id.
    const auto stock = [this, t](InventoryItem item) {
        item.tenant_id = t;
        if (!vault()->saveInventoryItem(item, false)) QTest::qFail("product not saved", __FILE__, __LINE__);
        return item;
    };
    // A bill of 1,000 plus 160 tax, 1,160 in all with nothing paid. The account code and the
    // status are what the scenarios vary.
    const auto bill = [this, t](const QString &code, const QString &status) {
        ExpenseBill b;
        b.tenant_id = t;
        b.record_type = QStringLiteral("bill");
        b.expense_account_code = code;
        b.status = status;
        b.subtotal = 1000;
        b.tax_amount = 160;
        b.total_amount = 1160;
        b.amount_paid = 0;
        QString error;
        QVERIFY2(vault()->saveExpenseBill(b, false, &error), qPrintable(error));
    };
    switch (scenario) {
    case Scenario::MpesaReceipt:
        save(document("receipt", "paid", 116, 16, "M-Pesa"));
        break;
    case Scenario::MpesaReceiptWithoutMobileAccount: {
        // The loop works on copies, so the changed account has to be saved back. With 1020
        // inactive, the M-Pesa receipt after it must find another account.
        for (LedgerAccount a : vault()->listLedgerAccounts(t, true)) {
            if (a.code != QLatin1String("1020")) continue;
            a.is_active = false;
            QVERIFY(vault()->saveLedgerAccount(a, false));
        }
        save(document("receipt", "paid", 116, 16, "M-Pesa"));
        break;
    }
    case Scenario::PartlyPaidInvoice:
        // The part already paid is kept in the metadata, not in a field of the document: 50 paid
        // of 116 leaves 66 owed.
        save(document("invoice", "partial", 116, 16, "Bank Transfer", {{"amount_paid", 50}}));
        break;
    case Scenario::StockOnHand:
        stock(product("Rice", 10, 50));
        // Stock without a cost adds no value: 10 × 50 + 5 × 0 = 500.
        stock(product("Salt", 5, 0));
        break;
    case Scenario::CreditNote:
        // A draft on purpose of the row "credit note of any status": it lowers income and
        // receivables just as a paid one does.
        save(document("credit_note", "draft", 58, 8));
        break;
    case Scenario::UnpaidBill:
        bill("6100", "unpaid");
        break;
    case Scenario::BillOnUnknownAccount:
        // 6999 is not in the default chart, so the expense has to land on a fallback account,
        // 6000.
        bill("6999", "unpaid");
        break;
    case Scenario::VoidBill:
        bill("6100", "void");
        break;
    case Scenario::DraftPayroll:
    // Both cases record the same pay; the paid one adds a status and a payment time, so those
    // alone explain the different balances.
    case Scenario::PaidPayroll: {
        PayrollPayment p;
        p.id = VaultCore::newUuid();
        p.tenant_id = t;
        p.staff_name = QStringLiteral("Asha");
        p.pay_period = QStringLiteral("2026-03");
        p.basic_salary = 50000;
        p.deductions = 10000;
        // 50,000 of basic pay less 10,000 of deductions. Once paid, the full 50,000 is the
        // expense, 40,000 leaves the bank and 10,000 stays owed on 2200.
        p.net_pay = 40000;
        if (scenario == Scenario::PaidPayroll) {
            p.status = QStringLiteral("paid");
            p.paid_at = QStringLiteral("2026-03-18T08:00:00.000Z");
        }
        QVERIFY(vault()->savePayrollPayment(p, false));
        break;
    }
    case Scenario::OpeningBalanceOnly:
        for (LedgerAccount a : vault()->listLedgerAccounts(t, true)) {
            if (a.code != QLatin1String("1000")) continue;
            // No entry stands against this opening balance, so the books balance only because
            // equity (3000) takes up the same 500.
            a.opening_balance = 500;
            QVERIFY(vault()->saveLedgerAccount(a, false));
        }
        break;
    case Scenario::PapersThatPostNothing:
        // The statuses matter here: the quote and the goods received note are "paid" and still
        // post nothing, because of their type, while the last three are of posting types but void.
        save(document("quote", "paid", 116, 16));
        save(document("purchase_order", "sent", 116, 16));
        save(document("grn", "paid", 116, 16));
        save(document("receipt", "void", 116, 16));
        save(document("invoice", "void", 116, 16));
        save(document("credit_note", "void", 58, 8));
        break;
    case Scenario::DeferredReceiptAndItsJournal:
        // The schedule id in the metadata marks the receipt as deferred, and its money reaches the
        // accounts through the journal below. Posting both would put 232 on 1020 instead of 116.
        save(document("receipt", "paid", 116, 16, "M-Pesa", {{"deferred_schedule_id", "sched-1"}}));
        post({line("1020", 116, 0), line("2400", 0, 116)});
        break;
    case Scenario::GoodsReceived: {
        // Starts at zero stock, so the ten units counted afterwards all come from the receipt of
        // goods.
        const InventoryItem rice = stock(product("Rice", 0, 50));
        GoodsReceiptLine l;
        l.item_id = rice.id;
        l.name = rice.name;
        l.ordered_qty = 10;
        l.received_qty = 10;
        l.unit_cost = 50;
        l.tax_rate = 16;
        // No purchase order stands behind the delivery; the document carries just the supplier's
        // name.
        FinancialDocument noOrder;
        noOrder.customer_name = QStringLiteral("Acme Supplies");
        QString error;
        // Ten units at 50 make 500 of stock, 16 percent tax on it is 80, and the supplier is owed
        // 580. Inventory must show 500, not the 1,000 that stock and bill would give together.
        QVERIFY2(vault()->receiveGoods(t, noOrder, {l}, {}, {}, nullptr, nullptr, &error), qPrintable(error));
        break;
    }
    case Scenario::WriteOffJournalOnInventory:
        // Two of ten units at 50 written off: the stock count already fell.
        stock(product("Rice", 8, 50));
        // The credit to 1200 repeats a loss that the count of eight already shows. Inventory stays
        // at 8 × 50 = 400, and the 100 goes to 1290 with a minus sign.
        post({line("6600", 100, 0), line("1200", 0, 100)});
        break;
    case Scenario::CreditNoteWithItsJournal:
    case Scenario::CreditNoteNamingAMissingJournal: {
        FinancialDocument note = document("credit_note", "paid", 300, 0);
        save(note);
        // In the missing case this number stays on the record and no journal is posted, so the
        // record names an entry that does not exist.
        QString journalNumber = QStringLiteral("JRN-9999");
        if (scenario == Scenario::CreditNoteWithItsJournal)
            journalNumber = post({line("4000", 300, 0), line("1100", 0, 300)}).entry_number;
        CustomerCreditNote record;
        record.id = VaultCore::newUuid();
        record.tenant_id = t;
        record.credit_note_number = note.doc_number;
        record.total_credit_amount = 300;
        record.doc_id = note.id;
        record.journal_number = journalNumber;
        // The record is written straight into the tenant's stored list, which makes it possible to
        // name any journal number. It ties the document (doc_id) to the journal (journal_number).
        QVERIFY(vault()->writeSecureValue(
            QStringLiteral("customer_credit_notes_") + t,
            QString::fromUtf8(QJsonDocument(QJsonArray{record.toJson()}).toJson(QJsonDocument::Compact))));
        break;
    }
    }
}

// Balances are signed from each account's own normal side, so money leaving the bank or a tax
// claim shows as a minus. An account left out of the map is still checked, against 0.
void TestAccountBalances::balances_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QVariantMap>("expected"); // code -> balance; every other account ends at 0

    // The 116 received splits into 100 of income and 16 of tax owed.
    QTest::addRow("paid receipt by M-Pesa")
        << Scenario::MpesaReceipt << QVariantMap{{"1020", 116.0}, {"4000", 100.0}, {"2100", 16.0}};
    QTest::addRow("M-Pesa into the drawer without an active 1020")
        << Scenario::MpesaReceiptWithoutMobileAccount
        << QVariantMap{{"1000", 116.0}, {"4000", 100.0}, {"2100", 16.0}};
    // The invoice counts as income in full; the 116 against it is split between the 50 in the bank
    // and the 66 still receivable.
    QTest::addRow("partly paid invoice")
        << Scenario::PartlyPaidInvoice
        << QVariantMap{{"1010", 50.0}, {"1100", 66.0}, {"4000", 100.0}, {"2100", 16.0}};
    // Stock on hand has no purchase behind it here, so owner's equity takes the other side of the
    // 500.
    QTest::addRow("stock on hand at cost")
        << Scenario::StockOnHand << QVariantMap{{"1200", 500.0}, {"3000", 500.0}};
    // The reverse of a sale: 58 including 8 of tax takes 50 off income, 8 off the tax owed and 58
    // off receivables.
    QTest::addRow("credit note of any status")
        << Scenario::CreditNote << QVariantMap{{"4000", -50.0}, {"2100", -8.0}, {"1100", -58.0}};
    // The tax on a purchase lowers what is owed on 2100: 1,160 to the supplier is 1,000 of expense
    // plus 160 of tax.
    QTest::addRow("unpaid bill") << Scenario::UnpaidBill
                                 << QVariantMap{{"6100", 1000.0}, {"2100", -160.0}, {"2000", 1160.0}};
    QTest::addRow("bill on a code outside the chart")
        << Scenario::BillOnUnknownAccount
        << QVariantMap{{"6000", 1000.0}, {"2100", -160.0}, {"2000", 1160.0}};
    // An empty map is a full check too: all accounts of the chart must read 0.
    QTest::addRow("void bill") << Scenario::VoidBill << QVariantMap{};
    // Pay is booked when it is paid, as the profit and loss counts it.
    QTest::addRow("paid payroll payment")
        << Scenario::PaidPayroll << QVariantMap{{"6200", 50000.0}, {"1010", -40000.0}, {"2200", 10000.0}};
    QTest::addRow("draft payroll payment moves nothing") << Scenario::DraftPayroll << QVariantMap{};
    QTest::addRow("only an opening balance")
        << Scenario::OpeningBalanceOnly << QVariantMap{{"1000", 500.0}, {"3000", 500.0}};
    QTest::addRow("quote, order, goods received note and void papers")
        << Scenario::PapersThatPostNothing << QVariantMap{};
    QTest::addRow("deferred receipt through its journal only")
        << Scenario::DeferredReceiptAndItsJournal << QVariantMap{{"1020", 116.0}, {"2400", 116.0}};
    // Inventory is the stock on hand (10 at 50) once, not again from the bill.
    QTest::addRow("goods received with its bill")
        << Scenario::GoodsReceived << QVariantMap{{"1200", 500.0}, {"2100", -80.0}, {"2000", 580.0}};
    // The eight units are the opening stock; the journal's credit to 1200
    // moved no stock, so it shows as a stock difference, not in equity.
    QTest::addRow("write-off journal on inventory")
        << Scenario::WriteOffJournalOnInventory
        << QVariantMap{{"1200", 400.0}, {"6600", 100.0}, {"3000", 400.0}, {"1290", -100.0}};
    QTest::addRow("credit note posted by its journal once")
        << Scenario::CreditNoteWithItsJournal << QVariantMap{{"4000", -300.0}, {"1100", -300.0}};
    // Expects the same figures as the row before. Whether the journal or the document posts, the
    // 300 must arrive once; posting both would give -600 and posting neither 0.
    QTest::addRow("credit note whose journal is missing posts from the document")
        << Scenario::CreditNoteNamingAMissingJournal << QVariantMap{{"4000", -300.0}, {"1100", -300.0}};
}

void TestAccountBalances::balances()
{
    QFETCH(Scenario, scenario);
    QFETCH(QVariantMap, expected);
    setUp(scenario);
    // setUp() returns normally even when a record was not saved; stopping here avoids a second,
    // misleading failure about balances.
    if (QTest::currentTestFailed()) return;

    const std::vector<LedgerAccount> accounts = vault()->computeAccountBalances(tenant());
    // Without this an empty result would pass, as none of the checks in the loop would run.
    QVERIFY(!accounts.empty());
    double debits = 0, credits = 0;
    QString previous;
    for (const LedgerAccount &a : accounts) {
        // Strictly greater, so a code listed twice fails as well.
        QVERIFY2(a.code > previous, "accounts come in code order");
        previous = a.code;
        // A code missing from the map is expected to be 0, which catches a posting that reached an
        // account it should not.
        const double want = expected.value(a.code, 0.0).toDouble();
        QVERIFY2(qAbs(a.balance - want) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(a.code).arg(a.balance).arg(want)));
        // Assets, cost of goods sold and expenses grow by debits; the remaining types grow by
        // credits.
        const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                 a.account_type == QLatin1String("COGS") ||
                                 a.account_type == QLatin1String("Expense");
        (debitNormal ? debits : credits) += a.balance;
    }
    // For the partly paid invoice, 50 + 66 on the debit side equals 100 + 16 on the credit side.
    QVERIFY2(qAbs(debits - credits) < 1e-6, "the chart balances through owner's equity");
}

// Each row gives the method as typed, the codes in the chart, and the code to post to. The last
// rows pin the fallback to 1000.
void TestAccountBalances::postingCodeForPaymentMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("chart");
    QTest::addColumn<QString>("code");
    const QStringList full{"1000", "1010", "1020"};
    QTest::addRow("M-Pesa") << "M-Pesa" << full << "1020";
    // Capitals and blanks around the word make no difference.
    QTest::addRow("mpesa in capitals") << "  MPESA " << full << "1020";
    QTest::addRow("mobile money") << "Mobile Money" << full << "1020";
    // When the chart lacks the method's own account the money goes to 1000, not to the other
    // account that is present, 1010.
    QTest::addRow("mobile without 1020") << "Mobile Money" << QStringList{"1000", "1010"} << "1000";
    QTest::addRow("bank transfer") << "Bank Transfer" << full << "1010";
    QTest::addRow("card") << "Visa Card" << full << "1010";
    QTest::addRow("cheque") << "Cheque" << full << "1010";
    QTest::addRow("check") << "check" << full << "1010";
    QTest::addRow("eft") << "EFT" << full << "1010";
    QTest::addRow("bank without 1010") << "Bank" << QStringList{"1000"} << "1000";
    QTest::addRow("cash") << "Cash" << full << "1000";
    QTest::addRow("unknown") << "Barter" << full << "1000";
    QTest::addRow("an insurer's payment") << "Insurance" << full << "1000";
    // "Cheque" alone goes to 1010, but "Cashier's cheque" goes to the cash account.
    QTest::addRow("cashier's cheque") << "Cashier's cheque" << full << "1000";
    // The answer is 1000 even for an empty chart, so a caller cannot take it as proof that the
    // account exists.
    QTest::addRow("cash code even without the account") << "Cash" << QStringList{} << "1000";
}

void TestAccountBalances::postingCodeForPaymentMethod()
{
    QFETCH(QString, method);
    QFETCH(QStringList, chart);
    QFETCH(QString, code);
    std::vector<LedgerAccount> accounts;
    for (const QString &c : chart) {
        LedgerAccount a;
        a.code = c;
        accounts.push_back(a);
    }
    // A static call that works from the list it is given, so no stored chart is involved.
    QCOMPARE(VaultDatabase::postingCodeForPaymentMethod(method, accounts), code);
    // With the whole chart, the books' account is the one every posting
    // operation takes for the method.
    if (chart.contains(QStringLiteral("1010")) && chart.contains(QStringLiteral("1020")))
        QCOMPARE(ledgerCodeForPaymentMethod(method), code);
}

void TestAccountBalances::offsetsPostOnce_data()
{
    // Chooses the branch of the test: the supplier's side when true, the customer's side when
    // false.
    QTest::addColumn<bool>("supplier");
    QTest::addRow("500 supplier return set off against an unpaid 1,000 bill") << true;
    QTest::addRow("300 credit note set off against a 1,000 invoice") << false;
}

// An offset moves no money: it is posted once, by its journal, and the
// accounts agree with the customer's statement and the supplier's balance.
void TestAccountBalances::offsetsPostOnce()
{
    QFETCH(bool, supplier);
    const QString t = tenant();
    QString error;
    QVariantMap expected;
    if (supplier) {
        Vendor acme;
        acme.id = QStringLiteral("v-acme");
        acme.tenant_id = t;
        acme.name = QStringLiteral("Acme Supplies");
        QVERIFY(vault()->saveVendor(acme, false));
        // Twenty units in stock, so the ten sent back can be taken from it.
        InventoryItem rice = product(QStringLiteral("Rice"), 20, 50);
        rice.tenant_id = t;
        QVERIFY(vault()->saveInventoryItem(rice, false));
        ExpenseBill bill;
        bill.tenant_id = t;
        bill.record_type = QStringLiteral("bill");
        bill.vendor_id = acme.id;
        bill.vendor_name = acme.name;
        bill.expense_account_code = QStringLiteral("6100");
        bill.status = QStringLiteral("unpaid");
        bill.subtotal = 1000;
        bill.total_amount = 1000;
        QVERIFY2(vault()->saveExpenseBill(bill, false, &error), qPrintable(error));
        SupplierPurchaseReturn ret;
        ret.vendor_id = acme.id;
        ret.vendor_name = acme.name;
        ret.item_id = rice.id;
        ret.qty_returned = 10;
        ret.unit_cost = 50;
        // This mode sets the return off against what is owed to the supplier instead of bringing
        // money in: 10 × 50 = 500.
        ret.settlement_mode = QStringLiteral("ap_credit_offset");
        QVERIFY2(vault()->recordSupplierPurchaseReturn(t, ret, &error), qPrintable(error));
        // The call fills in the number of the journal it posted on the record passed to it.
        QVERIFY(!ret.journal_number.isEmpty());
        // No money moved: cash untouched, 500 still owed on the bill.
        QCOMPARE(vault()->supplierBalanceDue(t, acme), 500.0);
        // The payable account must agree with the supplier's balance above: 1,000 billed less 500
        // returned.
        expected = {{"1000", 0.0}, {"2000", 500.0}};
    } else {
        Customer c;
        c.id = QStringLiteral("c-wanjiru");
        c.tenant_id = t;
        c.name = QStringLiteral("Wanjiru");
        QVERIFY(vault()->saveCustomer(c, false));
        // The customer's id in the metadata ties the invoice to the customer, beside the name set
        // below.
        FinancialDocument invoice =
            document("invoice", "unpaid", 1000, 0, QStringLiteral("Credit"), {{"customer_id", c.id}});
        invoice.tenant_id = t;
        invoice.customer_name = c.name;
        QVERIFY2(vault()->saveDocument(invoice, false, &error), qPrintable(error));
        // The note names the customer and the amount but no invoice.
        CustomerCreditNote note;
        note.customer_id = c.id;
        note.qty_returned = 1;
        note.total_credit_amount = 300;
        QVERIFY2(vault()->issueCustomerCreditNote(t, note, &error), qPrintable(error));
        // The vault picked the customer's open invoice itself and wrote its number on the note.
        QCOMPARE(note.linked_invoice_number, invoice.doc_number);
        double closing = 0;
        vault()->buildCustomerStatement(t, c, nullptr, nullptr, &closing);
        QCOMPARE(closing, 700.0);
        // Receivables are compared with the statement's own closing figure, which ties the two
        // together. Income falls by the same 300, from 1,000 to 700.
        expected = {{"1000", 0.0}, {"1100", closing}, {"4000", 700.0}};
    }
    const std::vector<LedgerAccount> accounts = vault()->computeAccountBalances(t);
    QVERIFY(!accounts.empty());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Stays 0 when the code is not in the list. Unlike balances(), this loop checks the named
        // accounts alone.
        double balance = 0;
        for (const LedgerAccount &a : accounts)
            if (a.code == it.key()) balance = a.balance;
        QVERIFY2(qAbs(balance - it.value().toDouble()) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(it.key()).arg(balance).arg(it.value().toDouble())));
    }
}

void TestAccountBalances::settledAccountReadsZero()
{
    // 0.1 + 0.2 borrowed and 0.3 repaid: settled to the cent, so the balance
    // is exactly zero and shows as "0.00", not as a residue of the sums.
    const QString t = tenant();
    // Posts one balanced entry: the same amount as a debit on one account and a credit on the
    // other.
    const auto journal = [&](const char *debit, const char *credit, double amount) {
        JournalEntry e;
        e.tenant_id = t;
        e.entry_number = vault()->nextLedgerReference(t, QStringLiteral("JRN"));
        JournalLine dr;
        dr.account_code = QLatin1String(debit);
        dr.debit = amount;
        JournalLine cr;
        cr.account_code = QLatin1String(credit);
        cr.credit = amount;
        e.lines = {dr, cr};
        QVERIFY(vault()->postJournalEntry(e, false));
    };
    // In binary floating point 0.1 + 0.2 - 0.3 leaves about 5.6e-17, not zero, so these three
    // amounts show whether the balances are rounded.
    journal("1000", "2500", 0.1);
    journal("1000", "2500", 0.2);
    journal("2500", "1000", 0.3);
    bool seen = false;
    for (const LedgerAccount &a : vault()->computeAccountBalances(t)) {
        if (a.code != QLatin1String("2500") && a.code != QLatin1String("1000")) continue;
        seen = true;
        // An exact comparison, with no tolerance. The sign is checked as well because -0.0 equals
        // 0.0 and yet would print as "-0.00".
        QVERIFY2(a.balance == 0.0 && !std::signbit(a.balance), qPrintable(a.code));
        QCOMPARE(QLocale(QLocale::English).toString(a.balance, 'f', 2), QStringLiteral("0.00"));
    }
    // Guards against a list without either account, where the loop would check nothing.
    QVERIFY(seen);
}

// A journal long enough to be opened on several threads: every entry's
// lines post once, after an entry is added (the rest kept from the last
// read) and when read from nothing.
void TestAccountBalances::longJournalPostsEveryLine()
{
    const QString t = tenant();
    // Returns the result instead of checking it, so that a failure ends the test at the calling
    // line.
    const auto journal = [&](double amount) {
        JournalEntry e;
        e.tenant_id = t;
        // Later than the fixed clock of March 2026: the balances count entries whatever their
        // date.
        e.entry_date = QStringLiteral("2026-12-01");
        JournalLine dr;
        dr.account_code = QStringLiteral("6600");
        dr.debit = amount;
        JournalLine cr;
        cr.account_code = QStringLiteral("1000");
        cr.credit = amount;
        e.lines = {dr, cr};
        return vault()->postJournalEntry(e, false);
    };
    // Computes all balances anew on each call. -1 stands for a missing account and is none of the
    // values expected below.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : vault()->computeAccountBalances(t))
            if (a.code == QLatin1String(code)) return a.balance;
        return -1.0;
    };
    constexpr int kEntries = 1500;
    {
        // One write scope spans all 1,500 entries. It has to be committed and closed before the
        // balances are read.
        WriteScope scope(*vault());
        QVERIFY(scope.began());
        for (int i = 1; i <= kEntries; ++i)
            QVERIFY(journal(i));
        QVERIFY(scope.commit());
    }
    // 1 + 2 + ... + 1500 = 1,125,750. Each entry has its own amount, so entry k lost or posted
    // twice moves the sum by exactly k.
    const double sum = double(kEntries) * (kEntries + 1) / 2;
    QCOMPARE(balance("6600"), sum);
    QCOMPARE(balance("1000"), -sum);
    // One entry on top of a journal that has already been read: the sum must grow by 0.5, with the
    // earlier entries neither dropped nor counted again.
    QVERIFY(journal(0.5));
    QCOMPARE(balance("6600"), sum + 0.5);
    QCOMPARE(balance("1000"), -sum - 0.5);
    // A new database object on the same data holds nothing from the earlier reads, so the same
    // sums must come from the stored entries.
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNow);
    QCOMPARE(balance("6600"), sum + 0.5);
    QCOMPARE(balance("1000"), -sum - 0.5);
}

void TestAccountBalances::readersAgreeInEitherOrder_data()
{
    QTest::addColumn<bool>("positionFirst");
    QTest::addRow("the accounting page reads first") << false;
    QTest::addRow("the trial balance reads first") << true;
}

// The accounting page (and its exports) and the trial balance read the books
// in turn after each change, in either order: both show the same figure on
// every account every time, the loss of a write-off and the cost of a sale
// included.
void TestAccountBalances::readersAgreeInEitherOrder()
{
    QFETCH(bool, positionFirst);
    const QString t = tenant();
    // 100 units at a cost of 100 put 10,000 on inventory; the figures below are taken from there.
    InventoryItem rice = product(QStringLiteral("Rice"), 100, 100);
    rice.tenant_id = t;
    rice.track_inventory = true;
    QVERIFY(vault()->saveInventoryItem(rice, false));
    // Differences are gathered as text and checked once at the end, because the lambda returns a
    // value and so cannot use the QVERIFY macros.
    QStringList faults;
    // Reads both views in the order of the data row, notes any difference under the given step,
    // and returns the accounting page's balances by code.
    const auto read = [&](const char *after) {
        std::vector<LedgerAccount> balances;
        LedgerPosition position;
        if (positionFirst) {
            position = vault()->computeLedgerPosition(t);
            balances = vault()->computeAccountBalances(t);
        } else {
            balances = vault()->computeAccountBalances(t);
            position = vault()->computeLedgerPosition(t);
        }
        if (position.accounts.size() != balances.size())
            faults << QStringLiteral("%1: the two readers list different charts").arg(QLatin1String(after));
        // Stops at the shorter list, so charts of different length are reported as a fault and not
        // read past their end.
        for (std::size_t i = 0; i < balances.size() && i < position.accounts.size(); ++i)
            if (position.accounts[i].code != balances[i].code ||
                std::abs(position.accounts[i].balance - balances[i].balance) > 0.001)
                faults << QStringLiteral("%1: %2 reads %3 on the trial balance, %4 on the accounting page")
                              .arg(QLatin1String(after), balances[i].code)
                              .arg(position.accounts[i].balance)
                              .arg(balances[i].balance);
        QHash<QString, double> byCode;
        for (const LedgerAccount &a : balances)
            byCode.insert(a.code, a.balance);
        return byCode;
    };
    // This read comes before any change, so each later one follows an earlier read of the same
    // books.
    read("the opening");
    JournalEntry repair;
    repair.tenant_id = t;
    // The loss account 6600 is used by the journal and by the write-off, so the two must add up on
    // it.
    repair.lines = {line("6600", 250, 0), line("1000", 0, 250)};
    QVERIFY(vault()->postJournalEntry(repair, false));
    QCOMPARE(read("a journal").value("6600"), 250.0);
    StockWastageEntry waste;
    waste.item_id = rice.id;
    // Five units at 100 are a loss of 500: 6600 goes from 250 to 750 and inventory from 10,000 to
    // 9,500.
    waste.qty_written_off = 5;
    QString error;
    QVERIFY2(vault()->recordStockWastage(t, waste, &error), qPrintable(error));
    QHash<QString, double> afterWaste = read("a write-off");
    QCOMPARE(afterWaste.value("6600"), 750.0);
    QCOMPARE(afterWaste.value("1200"), 9500.0);
    FinancialDocument sale;
    sale.tenant_id = t;
    sale.payment_method = QStringLiteral("Cash");
    CartLine l;
    l.item = rice;
    l.qty = 2;
    // Two units at a cost of 100 move 200 from inventory to 5000, which leaves 9,300 in stock.
    QVERIFY(vault()->postTillSale(sale, {l}));
    const QHash<QString, double> afterSale = read("a sale");
    QCOMPARE(afterSale.value("1200"), 9300.0);
    QCOMPARE(afterSale.value("5000"), 200.0);
    // The cost of a sale belongs on 5000. If equity moved, the drop in stock would have been taken
    // for a change in the opening stock.
    QCOMPARE(afterSale.value("3000"), afterWaste.value("3000"));
    // The same entry again, posted as a second journal and not as a change of the first: 250 + 500
    // + 250 = 1,000.
    QVERIFY(vault()->postJournalEntry(repair, false));
    QCOMPARE(read("a second journal").value("6600"), 1000.0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestAccountBalances::emptyTenantGivesNoAccounts()
{
    QVERIFY(vault()->computeAccountBalances(QString()).empty());
    // An unknown business gives an empty list, not a default chart with zeros.
    QVERIFY(vault()->computeAccountBalances(QStringLiteral("no-such-business")).empty());
}

// The documents' running totals against the same totals built afresh from the
// documents: after saves, payments, a resave as void, writes behind the owner's
// back, deletes and a wiped business.
void TestAccountBalances::runningTotalsFollowEveryWrite()
{
    const QString t = tenant();
    // Returns the document with its tenant set, so that it can be paid or saved again under the
    // same id.
    const auto save = [&](FinancialDocument d, const QString &tenantId) {
        d.tenant_id = tenantId;
        if (!vault()->saveDocument(d, false)) QTest::qFail("document not saved", __FILE__, __LINE__);
        return d;
    };
    save(document("receipt", "paid", 116, 16, "Cash"), t);
    const FinancialDocument mpesa = save(document("receipt", "paid", 58, 8, "M-Pesa"), t);
    const FinancialDocument invoice = save(document("invoice", "sent", 232.5, 32.07, "Bank Transfer"), t);
    save(document("credit_note", "paid", 11.6, 1.6), t);
    const QString other = QStringLiteral("other-business");
    {
        // Writes for another business need this object in place; the block ends it before the test
        // goes on with its own tenant.
        const AnotherBusiness itsBusiness(*vault(), other);
        save(document("receipt", "paid", 999, 0, "Cash"), other);
    }
    // A part payment: 232.50 less 100.25 leaves the 132.25 that the dashboard must show as
    // outstanding.
    QVERIFY(vault()->applyDocumentPayment(t, invoice.id, QStringLiteral("Bank Transfer"), QString(), 100.25));
    // Saved again under the same id, so its 58 has to leave the totals of paid receipts and enter
    // those of void ones.
    FinancialDocument voided = mpesa;
    voided.tenant_id = t;
    voided.status = QStringLiteral("void");
    QVERIFY(vault()->saveDocument(voided, false));
    {
        // A separate connection changes the table directly, past the vault's own save, so the
        // totals can follow only if the database file itself keeps them. The block closes the
        // probe before the vault is used again.
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(
            QStringLiteral("UPDATE documents SET payment_method = NULL WHERE doc_type = 'credit_note';")));
        // Raises each receipt in the file by 0.1, the void one and the other business's included.
        QVERIFY(probe.exec(QStringLiteral(
            "UPDATE documents SET grand_total = grand_total + 0.1 WHERE doc_type = 'receipt';")));
    }
    // Taken from the running totals, before the rebuild below, to be compared with what the
    // rebuild gives.
    const std::vector<LedgerAccount> running = vault()->computeAccountBalances(t);
    const DashboardSnapshot dashboard = vault()->dashboardSnapshot(t);
    QCOMPARE(dashboard.outstanding_amount, 132.25);

    // One text per row of totals, sorted, so two states can be compared as plain lists whatever
    // the order of the rows.
    const auto totals = [this] {
        SqliteProbe probe(vault()->databasePath());
        return probe.column(QStringLiteral(
            "SELECT tenant_id || '|' || doc_type || '|' || status || '|' || payment_method || '|' || "
            "deferred || '|' "
            "|| doc_count || '|' || grand_total || '|' || tax_total || '|' || paid_part || '|' || owed_part "
            "FROM document_totals ORDER BY 1;"));
    };
    const QStringList kept = totals();
    // Five groups: the cash receipt, the void M-Pesa receipt, the invoice, the credit note and the
    // other business's receipt.
    QCOMPARE(kept.size(), 5);
    // Opens the vault again on the same file; with its totals emptied beforehand, opening has to
    // build them from the documents.
    const auto rebuild = [this] {
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        vault()->setFixedNow(kNow);
    };
    {
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM document_totals;")));
    }
    rebuild();
    // Totals kept step by step and totals built in one go must match in each column, not just in
    // the balances they lead to.
    QCOMPARE(totals(), kept);
    const std::vector<LedgerAccount> rebuilt = vault()->computeAccountBalances(t);
    QCOMPARE(rebuilt.size(), running.size());
    for (std::size_t i = 0; i < rebuilt.size(); ++i)
        QCOMPARE(rebuilt[i].balance, running[i].balance);

    // Deleting documents and wiping a business take their amounts away.
    {
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM documents WHERE doc_type = 'credit_note';")));
    }
    {
        const AnotherBusiness itsBusiness(*vault(), other);
        // Wiping goes through the vault while the credit note is deleted by plain SQL; both ways
        // must take the amounts out of the totals.
        QVERIFY(vault()->wipeTenantTables(other));
    }
    const QStringList afterDeletes = totals();
    // The credit note and the other business's receipt are gone, which leaves three of the five
    // groups.
    QCOMPARE(afterDeletes.size(), 3);
    {
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM document_totals;")));
    }
    rebuild();
    QCOMPARE(totals(), afterDeletes);
}

// A file written before the documents kept their figures beside the sealed
// metadata: they are read from the metadata once, at open.
void TestAccountBalances::olderFileGetsItsFigures()
{
    const QString t = tenant();
    FinancialDocument invoice =
        document("invoice", "partial", 116, 16, "Bank Transfer", {{"amount_paid", 50}});
    invoice.tenant_id = t;
    QVERIFY(vault()->saveDocument(invoice, false));
    // A deferred receipt of 300 without its journal, so it should reach no account at all.
    FinancialDocument deferred =
        document("receipt", "paid", 300, 0, "Cash", {{"deferred_schedule_id", "s-1"}});
    deferred.tenant_id = t;
    QVERIFY(vault()->saveDocument(deferred, false));
    {
        SqliteProbe probe(vault()->databasePath());
        // Takes the file back to the older state. The triggers go first: left in place, they would
        // still refer to the dropped table when the UPDATE runs. Removing the marker in secure_kv
        // makes the next open read the figures from the metadata again.
        QVERIFY(probe.exec(
            QStringLiteral("DROP TRIGGER document_totals_insert; DROP TRIGGER document_totals_update; "
                           "DROP TRIGGER document_totals_delete; DROP TABLE document_totals; "
                           "UPDATE documents SET amount_paid = 0, deferred_schedule_id = ''; "
                           "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%';")));
    }
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNow);
    QHash<QString, double> balance;
    for (const LedgerAccount &a : vault()->computeAccountBalances(t))
        balance.insert(a.code, a.balance);
    // The 50 can come from the sealed metadata alone, as the column was set to 0 above.
    QCOMPARE(balance.value("1010"), 50.0);
    QCOMPARE(balance.value("1100"), 66.0);
    // If the schedule id were not restored, the receipt would count as plain cash, with 300 here
    // and 400 on income.
    QCOMPARE(balance.value("1000"), 0.0);
    QCOMPARE(balance.value("4000"), 100.0);
    // The invoice is the day's one sale; the deferred receipt is none.
    QCOMPARE(vault()->dashboardSnapshot(t).today_revenue, 116.0);
}

// A month may be given as a full date, with blanks around it, or not at all; the lines carry it as
// year and month.
void TestAccountBalances::budgetMonth_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("normalised");
    QTest::addRow("a date") << "2026-03-15"
                            << "2026-03";
    QTest::addRow("blanks around") << "  2026-03  "
                                   << "2026-03";
    QTest::addRow("empty: this month") << ""
                                       << "2026-03";
}

void TestAccountBalances::budgetMonth()
{
    QFETCH(QString, month);
    QFETCH(QString, normalised);
    // No tenant is given, and yet lines come back, unlike computeAccountBalances(), which gives an
    // empty list in that case.
    const std::vector<BudgetVarianceLine> lines = vault()->computeBudgetVariance(QString(), month);
    QVERIFY(!lines.empty());
    for (const BudgetVarianceLine &l : lines)
        QCOMPARE(l.month, normalised);
}

void TestAccountBalances::budgetActuals_data()
{
    // budgetActuals() compares this text with its branches, so a row must spell its kind exactly
    // as it stands there; other text would record nothing.
    QTest::addColumn<QString>("kind"); // what is recorded
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("actual");

    QTest::addRow("invoice by its subtotal") << "invoice 100+16"
                                             << "4000" << 100.0;
    // With a subtotal of 0 the net amount is worked out from the rest: 116 - 16 = 100.
    QTest::addRow("invoice without a subtotal") << "invoice 0/116/16"
                                                << "4000" << 100.0;
    QTest::addRow("void receipt") << "void receipt"
                                  << "4000" << 0.0;
    QTest::addRow("quote") << "quote"
                           << "4000" << 0.0;
    // 22:30 UTC on 31 March is 01:30 on 1 April in Nairobi. The budget goes by the UTC date, so
    // the receipt counts in March.
    QTest::addRow("receipt at 01:30 local on the first of next month is this month's")
        << "receipt 2026-03-31T22:30:00.000Z"
        << "4000" << 100.0;
    // The opposite edge: already 1 March in Nairobi, but still 28 February in UTC, so March gets
    // nothing.
    QTest::addRow("receipt at 01:30 local on the first of this month is last month's")
        << "receipt 2026-02-28T22:30:00.000Z"
        << "4000" << 0.0;
    // Tax stays out of the spending: 1,000 of the 1,160.
    QTest::addRow("bill by its subtotal") << "bill 6100"
                                          << "6100" << 1000.0;
    QTest::addRow("void bill is not spending") << "void bill 6100"
                                               << "6100" << 0.0;
    QTest::addRow("bill without an account goes to 6600") << "bill blank"
                                                          << "6600" << 1000.0;
    QTest::addRow("bill dated next month") << "bill 6100 2026-04-01"
                                           << "6100" << 0.0;
    // A debit on an expense account counts as spending even without a bill.
    QTest::addRow("journal debit") << "journal debit 6100"
                                   << "6100" << 300.0;
    // The income line is fed by documents; a journal credit of 500 to 4000 leaves its actual at 0.
    QTest::addRow("journal credit on income changes nothing") << "journal credit 4000"
                                                              << "4000" << 0.0;
}

void TestAccountBalances::budgetActuals()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(double, actual);
    const QString t = tenant();
    const auto save = [&](FinancialDocument d) {
        d.tenant_id = t;
        // A document without a date is put in the middle of March, well away from both month
        // edges. The receipt rows bring a time of their own, which is kept.
        if (d.created_at.isEmpty()) d.created_at = QStringLiteral("2026-03-10T08:00:00.000Z");
        QVERIFY(vault()->saveDocument(d, false));
    };
    const auto bill = [&](const QString &account, const QString &status, const QString &date) {
        ExpenseBill b;
        b.tenant_id = t;
        b.expense_account_code = account;
        b.status = status;
        b.subtotal = 1000;
        b.tax_amount = 160;
        b.total_amount = 1160;
        // The full amount is marked as paid in each row, the void and unpaid ones included, so it
        // cannot be what decides whether a bill counts.
        b.amount_paid = 1160;
        b.expense_date = date;
        QVERIFY(vault()->saveExpenseBill(b, false));
    };
    const auto journal = [&](const QList<JournalLine> &lines) {
        JournalEntry e;
        e.tenant_id = t;
        e.entry_date = QStringLiteral("2026-03-05");
        e.lines = lines;
        QVERIFY(vault()->postJournalEntry(e, false));
    };
    if (kind == QLatin1String("invoice 100+16")) {
        save(document("invoice", "sent", 116, 16));
    } else if (kind == QLatin1String("invoice 0/116/16")) {
        FinancialDocument d = document("invoice", "unpaid", 116, 16);
        d.subtotal = 0;
        save(d);
    } else if (kind == QLatin1String("void receipt")) {
        save(document("receipt", "void", 116, 16));
    } else if (kind == QLatin1String("quote")) {
        save(document("quote", "sent", 116, 16));
    } else if (kind.startsWith(QLatin1String("receipt "))) {
        // "receipt " is eight characters long, so mid(8) is the timestamp that follows it.
        save(document("receipt", "paid", 116, 16, "Cash", {}, kind.mid(8)));
    } else if (kind == QLatin1String("bill 6100")) {
        bill("6100", "paid", "2026-03-02");
    } else if (kind == QLatin1String("void bill 6100")) {
        bill("6100", "void", "2026-03-02");
    } else if (kind == QLatin1String("bill blank")) {
        // An account of blanks must be treated as no account, which sends the 1,000 to 6600.
        bill("  ", "unpaid", "2026-03-02");
    } else if (kind == QLatin1String("bill 6100 2026-04-01")) {
        bill("6100", "paid", "2026-04-01");
    } else if (kind == QLatin1String("journal debit 6100")) {
        journal({line("6100", 300, 0), line("1000", 0, 300)});
    } else if (kind == QLatin1String("journal credit 4000")) {
        journal({line("1000", 500, 0), line("4000", 0, 500)});
    }

    // Starts at -1, so a missing line does not pass in the rows that expect 0.
    double found = -1;
    for (const BudgetVarianceLine &l : vault()->computeBudgetVariance(t, QStringLiteral("2026-03")))
        if (l.account_code == code) found = l.actual;
    QCOMPARE(found, actual);
}

void TestAccountBalances::budgetLinesFollowTheActiveChart()
{
    const QString t = tenant();
    // The default budget applies to any month. It includes 6000, which is made inactive below, and
    // 1000, an asset; neither may get a line.
    QVERIFY(vault()->writeSecureValue(QStringLiteral("monthly_budgets_default_") + t,
                                      json({{"6000", 20000}, {"6100", 5000}, {"1000", 99}})));
    // The month's own budget names 6100 alone and has to win over the default for that account.
    QVERIFY(vault()->writeSecureValue(QStringLiteral("monthly_budgets_") + t + QStringLiteral("_2026-03"),
                                      json({{"6100", 7000}})));
    for (LedgerAccount a : vault()->listLedgerAccounts(t, true)) {
        if (a.code != QLatin1String("6000")) continue;
        a.is_active = false;
        QVERIFY(vault()->saveLedgerAccount(a, false));
    }

    const std::vector<BudgetVarianceLine> lines =
        vault()->computeBudgetVariance(t, QStringLiteral("2026-03"));
    QStringList codes;
    for (const BudgetVarianceLine &l : lines) {
        codes << l.account_code;
        QVERIFY(l.account_type == QLatin1String("Income") || l.account_type == QLatin1String("COGS") ||
                l.account_type == QLatin1String("Expense"));
        if (l.account_code == QLatin1String("6100")) {
            // 7,000 from the month's budget, not 5,000 from the default and not the 12,000 of both
            // together.
            QCOMPARE(l.budget, 7000.0);
            QCOMPARE(l.account_name, QStringLiteral("Utilities, Power & Internet"));
        } else {
            // Accounts that neither budget names still get a line, with a budget of 0.
            QCOMPARE(l.budget, 0.0);
        }
        QCOMPARE(l.actual, 0.0);
    }
    QVERIFY2(!codes.contains(QStringLiteral("6000")), "an inactive account has no line, budget or not");
    QVERIFY(!codes.contains(QStringLiteral("1000")));
    // The whole list in code order: an account of these types that is missing, extra or listed
    // twice fails here.
    QCOMPARE(codes, QStringList({"4000", "4100", "5000", "6100", "6200", "6300", "6400", "6500", "6600",
                                 "6700", "6900"}));
}

// Runs without a display. The .moc include must follow, as the class with Q_OBJECT is defined in
// this source.
QTEST_GUILESS_MAIN(TestAccountBalances)
#include "tst_accountbalances.moc"
