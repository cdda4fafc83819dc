// Layaway plans and the debt reminders built from open invoices and plans.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The same string also ends the storage key of the plans, so the raw reads in overpaymentRefused
// must build their key from it to see what the vault wrote.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The item id doubles as the line's name, and product() names goods after their id too, so refusal
// texts that quote a product can be written out from the id alone. An empty variantId means that
// no variant was picked.
DocumentLineItem line(const QString &itemId, double qty, double price, double discount = 0, double tax = 0,
                      const QString &variantId = QString())
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.variant_id = variantId;
    l.name = itemId;
    l.qty = qty;
    l.unit_price = price;
    l.discount_percent = discount;
    l.tax_rate = tax;
    return l;
}

// The callers leave total at 0, which makes the vault work the price out from the lines;
// createWorkedExample checks that sum. A plan built here carries no number, due date or payments,
// so those checks see what createLayawayPlan fills in.
LayawayPlan planFor(const QList<DocumentLineItem> &items, double total = 0)
{
    LayawayPlan p;
    p.customer_name = QStringLiteral("Achieng");
    p.customer_phone = QStringLiteral("0712345678");
    p.items = items;
    p.total_amount = total;
    return p;
}

} // namespace

// Lets QTest carry a list of lines as a data column, as reservationBoundedByStock_data does. The
// macro has to stand at global scope, outside any namespace, with the type's full name.
Q_DECLARE_METATYPE(solvanta::DocumentLineItem)

class TestServicePlans : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createRefusals_data();
    void createRefusals();
    void createWorkedExample();
    void numbering();
    void deposits_data();
    void deposits();
    void instalments();
    void overpaymentRefused();
    void finishedPlansRefuse();
    void cancelPutsGoodsBack();
    void reservationBoundedByStock_data();
    void reservationBoundedByStock();
    void variantWithoutIdRefused();
    void failedReceiptRollsBackWhole();
    void reminders();
    void booksHoldThePlanUntilHandover_data();
    void booksHoldThePlanUntilHandover();

private:
    // Owns the vault of the running test. init() replaces it and cleanup() drops it, so a pointer
    // taken from vault() must not be kept from one test to the next.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // Path of the file behind the open vault, for a test that has to reach the tables beneath it
    // through RawVaultFile.
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // QVERIFY returns from the function it stands in, so a failed save here marks the test as
    // failed but does not stop the caller. When variants are given, their own stock_qty counts and
    // the product's figure may be left at 0.
    void product(const QString &id, double stock, bool tracked = true,
                 const QList<ProductVariant> &variants = {})
    {
        InventoryItem i;
        i.id = id;
        i.tenant_id = kTenant;
        i.name = id;
        i.stock_qty = stock;
        i.unit_price = 500;
        i.track_inventory = tracked;
        i.variants = variants;
        QVERIFY(vault()->saveInventoryItem(i, false));
    }
    // Reads the list again at each call and hands out a copy, so a value fetched before a change
    // in the vault stays as it was. An id that is not found gives a default item.
    InventoryItem stored(const QString &id)
    {
        InventoryItem out;
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) out = i;
        return out;
    }
    // Deposits, instalments and the sale at handover are all filed as receipts, so the counts
    // expected in the tests add these up.
    std::vector<FinancialDocument> receipts()
    {
        return vault()->listDocuments(kTenant, QStringLiteral("receipt"));
    }
};

// QTest runs this before each test function and each data row, so every row starts on its own
// vault. The expected numbers such as LPP-0001 depend on that.
void TestServicePlans::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestServicePlans::cleanup()
{
    m_fresh.reset();
}

// Each row breaks one rule and keeps the other, so a refusal can be put down to one cause. Three
// spaces must count as no name at all.
void TestServicePlans::createRefusals_data()
{
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<QString>("customer");
    QTest::newRow("no lines") << false << "Achieng";
    QTest::newRow("blank customer") << true << "   ";
}

void TestServicePlans::createRefusals()
{
    QFETCH(bool, withLines);
    QFETCH(QString, customer);
    product(QStringLiteral("tv"), 3);
    LayawayPlan p =
        planFor(withLines ? QList<DocumentLineItem>{line("tv", 1, 500)} : QList<DocumentLineItem>{});
    p.customer_name = customer;
    QString error;
    // The two empty arguments are the payment method and the reference. The deposit of 100 is
    // there so that a refusal which came too late would leave a receipt behind.
    QVERIFY(!vault()->createLayawayPlan(kTenant, p, {}, {}, 100, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(vault()->loadLayawayPlans(kTenant).empty());
    QVERIFY(receipts().empty());
    // The goods must not have left the shelf for a plan that was never made.
    QCOMPARE(stored("tv").stock_qty, 3.0);
}

// Follows one plan through price, stock, payment and receipt. The price is 2 x 500 = 1000, less 10
// % = 900, plus 16 % tax = 1044; with 200 paid, 844 is left, which is the balance in the receipt's
// notes.
void TestServicePlans::createWorkedExample()
{
    product(QStringLiteral("tv"), 3);
    product(QStringLiteral("service"), 5, false);
    // The two lines at price 0 add nothing to the total and are there for the stock: "service" is
    // not tracked, and "ghost" has no product behind it. Neither may stop the plan.
    LayawayPlan p = planFor({line("tv", 2, 500, 10, 16), line("service", 1, 0), line("ghost", 1, 0)});
    QString error;
    // No method is named and the reference has spaces around it, so the checks below see the
    // fallback to M-Pesa and the trimming.
    QVERIFY2(vault()->createLayawayPlan(kTenant, p, QString(), QStringLiteral(" REF1 "), 200, &error),
             qPrintable(error));
    QCOMPARE(p.total_amount, 1044.0);
    QCOMPARE(p.plan_number, QStringLiteral("LPP-0001"));
    QCOMPARE(p.status, QStringLiteral("active"));
    QCOMPARE(p.amount_paid, 200.0);
    QCOMPARE(p.payments.size(), 1);
    QCOMPARE(p.payments.at(0).method, QStringLiteral("M-Pesa"));
    QCOMPARE(p.payments.at(0).reference, QStringLiteral("REF1"));
    // Without a due date the plan gets one 60 days ahead. It is reckoned from the vault's clock,
    // so the test must ask that clock too and not the system's date.
    QCOMPARE(p.due_date, vault()->clock().today().addDays(60).toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(stored("tv").stock_qty, 1.0);
    QCOMPARE(stored("service").stock_qty, 5.0);
    const auto docs = receipts();
    QCOMPARE(docs.size(), std::size_t(1));
    // The receipt is for the money taken, not for the price of the goods.
    QCOMPARE(docs.front().grand_total, 200.0);
    QCOMPARE(docs.front().status, QStringLiteral("paid"));
    QCOMPARE(docs.front().notes, QStringLiteral("Lipa Pole Pole Deposit — LPP-0001 (Balance: KES 844.00)"));
    QCOMPARE(docs.front().line_items.at(0).name,
             QStringLiteral("Lipa Pole Pole Installment Deposit (LPP-0001)"));
    // The goods carry 16 % tax, but the deposit line carries none.
    QCOMPARE(docs.front().line_items.at(0).tax_rate, 0.0);
    // createLayawayPlan fills in the caller's plan as well as storing it, and the two must agree
    // in every field the comparison covers.
    QCOMPARE(vault()->loadLayawayPlans(kTenant).front(), p);
}

// The item "x" is no stored product, so stock cannot get in the way and the test is about numbers
// alone.
void TestServicePlans::numbering()
{
    for (int i = 0; i < 3; ++i) {
        LayawayPlan p = planFor({line("x", 1, 100)});
        QVERIFY(vault()->createLayawayPlan(kTenant, p, {}, {}, 0));
    }
    LayawayPlan fourth = planFor({line("x", 1, 100)});
    QVERIFY(vault()->createLayawayPlan(kTenant, fourth, {}, {}, 0));
    QCOMPARE(fourth.plan_number, QStringLiteral("LPP-0004"));
    // A number that the caller sets is kept and not replaced by the next one in the row.
    LayawayPlan given = planFor({line("x", 1, 100)});
    given.plan_number = QStringLiteral("MY-PLAN");
    QVERIFY(vault()->createLayawayPlan(kTenant, given, {}, {}, 0));
    QCOMPARE(given.plan_number, QStringLiteral("MY-PLAN"));
    // The newest plan comes first in the list; other tests rely on this when they take front().
    QCOMPARE(vault()->loadLayawayPlans(kTenant).front().id, given.id);
}

// The price is 1000 in each row. The receiptCount column holds what is on file after the attempt,
// so a refused deposit has to leave 0.
void TestServicePlans::deposits_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("receiptCount");
    // Under half a cent the deposit counts as nothing: the plan is made, but with no payment and
    // no receipt.
    QTest::newRow("too small to count") << 0.004 << true << "active" << 0;
    QTest::newRow("part") << 300.0 << true << "active" << 1;
    // Paid up at once: the deposit's receipt, and the sale of the goods handed over.
    QTest::newRow("the whole price") << 1000.0 << true << "completed" << 2;
    // The status stays empty because the test returns before it looks at it.
    QTest::newRow("more than the price") << 1200.0 << false << "" << 0;
}

void TestServicePlans::deposits()
{
    QFETCH(double, deposit);
    QFETCH(bool, accepted);
    QFETCH(QString, status);
    QFETCH(int, receiptCount);
    LayawayPlan p = planFor({line("x", 1, 1000)});
    QString error;
    QCOMPARE(vault()->createLayawayPlan(kTenant, p, {}, {}, deposit, &error), accepted);
    QCOMPARE(int(receipts().size()), receiptCount);
    if (!accepted) {
        // The refusal names the price, 1000.00, and not the 1200 that was offered.
        QVERIFY(error.contains(QStringLiteral("KES 1000.00")));
        QVERIFY(vault()->loadLayawayPlans(kTenant).empty());
        return;
    }
    QCOMPARE(p.status, status);
    // The same half-cent limit decides whether a payment is entered: 0.004 gives none, 300 gives
    // one.
    QCOMPARE(p.payments.size(), deposit > 0.005 ? 1 : 0);
    // Holds for the plan paid up at once as well. This field is filled when an instalment closes
    // the plan, as instalments() shows.
    QVERIFY(p.completed_doc_number.isEmpty());
}

// Pays 1000 in three parts: 500 at the start, then 200, which leaves the 300 named in the notes,
// then 300, which closes the plan and changes the receipt's wording to a final settlement.
void TestServicePlans::instalments()
{
    LayawayPlan p = planFor({line("x", 1, 1000)});
    QVERIFY(vault()->createLayawayPlan(kTenant, p, {}, {}, 500));
    FinancialDocument receipt;
    QString error;
    QVERIFY2(vault()->payLayawayInstallment(kTenant, p.id, QStringLiteral("Cash"), QString(), &receipt, 200,
                                            &error),
             qPrintable(error));
    QCOMPARE(receipt.notes, QStringLiteral("Lipa Pole Pole Installment — LPP-0001 (Remaining: KES 300.00)"));
    QCOMPARE(receipt.line_items.at(0).name, QStringLiteral("Lipa Pole Pole Installment (LPP-0001)"));
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    // No method is given for the last payment, so it must be entered as M-Pesa, just as a deposit
    // without one is.
    QVERIFY(vault()->payLayawayInstallment(kTenant, p.id, QString(), QString(), &receipt, 300, &error));
    QCOMPARE(receipt.line_items.at(0).name,
             QStringLiteral("Lipa Pole Pole Final Settlement (LPP-0001 — Goods Released)"));
    const LayawayPlan after = vault()->loadLayawayPlans(kTenant).front();
    QCOMPARE(after.status, QStringLiteral("completed"));
    // The plan keeps the number of the receipt for the closing payment, not that of the sale filed
    // at handover.
    QCOMPARE(after.completed_doc_number, receipt.doc_number);
    QCOMPARE(after.amount_paid, 1000.0);
    QCOMPARE(after.payments.size(), 3);
    QCOMPARE(after.payments.at(2).method, QStringLiteral("M-Pesa"));
    // Each payment's receipt, and the sale of the goods as they are handed over.
    QCOMPARE(receipts().size(), std::size_t(4));
}

// With 500 of 1000 paid, 700 is more than what is left. It must be refused whole and not cut down
// to 500.
void TestServicePlans::overpaymentRefused()
{
    LayawayPlan p = planFor({line("x", 1, 1000)});
    QVERIFY(vault()->createLayawayPlan(kTenant, p, {}, {}, 500));
    // Takes the stored text itself, so that the comparison at the end shows any rewrite of the
    // plans and not just a change in the fields a test would think of.
    const QString before = vault()->readSecureValue(QStringLiteral("layaway_plans_") + kTenant);
    QString error;
    QVERIFY(!vault()->payLayawayInstallment(kTenant, p.id, {}, {}, nullptr, 700, &error));
    // The amount named is the balance still due, not the price of the plan.
    QVERIFY2(error.contains(QStringLiteral("KES 500.00")), qPrintable(error));
    // Half a cent exactly is still too little: an instalment has to be above it.
    QVERIFY(!vault()->payLayawayInstallment(kTenant, p.id, {}, {}, nullptr, 0.005, &error));
    QCOMPARE(vault()->readSecureValue(QStringLiteral("layaway_plans_") + kTenant), before);
    // The one receipt is that of the opening deposit.
    QCOMPARE(receipts().size(), std::size_t(1));
}

// A deposit of 100 on a price of 100 completes the first plan as it is made; the second is
// cancelled with nothing paid. Neither may take money or be cancelled afterwards.
void TestServicePlans::finishedPlansRefuse()
{
    LayawayPlan done = planFor({line("x", 1, 100)});
    QVERIFY(vault()->createLayawayPlan(kTenant, done, {}, {}, 100));
    LayawayPlan cancelled = planFor({line("x", 1, 100)});
    QVERIFY(vault()->createLayawayPlan(kTenant, cancelled, {}, {}, 0));
    QVERIFY(vault()->cancelLayawayPlan(kTenant, cancelled.id, QStringLiteral("refund")));
    for (const QString &id : {done.id, cancelled.id}) {
        QVERIFY(!vault()->payLayawayInstallment(kTenant, id, {}, {}, nullptr, 10));
        QVERIFY(!vault()->cancelLayawayPlan(kTenant, id, QStringLiteral("refund")));
    }
    // The newest plan is in front, so this is the cancelled one. It owes nothing although nothing
    // was ever paid on it.
    QCOMPARE(vault()->loadLayawayPlans(kTenant).front().balanceDue(), 0.0);
}

// Reserves from two variants of one product and from a plain product, then cancels. The price is
// 100 + 200 + 150 = 450, so the deposit of 100 leaves the plan active and open to cancelling.
void TestServicePlans::cancelPutsGoodsBack()
{
    ProductVariant small;
    small.id = QStringLiteral("s");
    small.name = QStringLiteral("Small");
    small.stock_qty = 4;
    // Copied from small, so both variants start with 4 in stock.
    ProductVariant large = small;
    large.id = QStringLiteral("l");
    large.name = QStringLiteral("Large");
    product(QStringLiteral("dress"), 0, true, {small, large});
    product(QStringLiteral("bag"), 3);
    LayawayPlan p =
        planFor({line("dress", 1, 100, 0, 0, "s"), line("dress", 2, 100, 0, 0, "l"), line("bag", 3, 50)});
    QVERIFY(vault()->createLayawayPlan(kTenant, p, {}, {}, 100));
    InventoryItem dress = stored("dress");
    QCOMPARE(dress.variants.at(0).stock_qty, 3.0);
    QCOMPARE(dress.variants.at(1).stock_qty, 2.0);
    // The dress was saved with a stock of 0 of its own. After the reservation its figure is the
    // sum of its variants, 3 + 2.
    QCOMPARE(dress.stock_qty, 5.0);
    QCOMPARE(stored("bag").stock_qty, 0.0); // every bag on the shelf reserved
    QVERIFY(vault()->cancelLayawayPlan(kTenant, p.id, QStringLiteral("refund")));
    // Back exactly what was taken.
    dress = stored("dress");
    QCOMPARE(dress.variants.at(0).stock_qty, 4.0);
    QCOMPARE(dress.variants.at(1).stock_qty, 4.0);
    QCOMPARE(stored("bag").stock_qty, 3.0);
    const LayawayPlan after = vault()->loadLayawayPlans(kTenant).front();
    QCOMPARE(after.status, QStringLiteral("cancelled"));
    // Cancelling does not wipe the history: the deposit is still listed on the plan.
    QCOMPARE(after.payments.size(), 1);
}

// Each row sets the lines against the same shelf: 2 bags, 1 large dress, no "empty" and an
// untracked service. The refusal text is compared in full, so its wording and number format are
// part of what is checked.
void TestServicePlans::reservationBoundedByStock_data()
{
    QTest::addColumn<QList<DocumentLineItem>>("lines");
    QTest::addColumn<QString>("refusal"); // empty: reserved
    // Taking exactly what is there is allowed; the limit lies above it.
    QTest::newRow("all on the shelf") << QList<DocumentLineItem>{line("bag", 2, 50)} << QString();
    QTest::newRow("more than on hand") << QList<DocumentLineItem>{line("bag", 3, 50)}
                                       << "Only 2 of bag on hand; nothing was reserved.";
    // Either line would fit alone, but 1 + 1.5 = 2.5 is above 2. The quantities of one product
    // have to be added up before they are held against the stock.
    QTest::newRow("two lines of one product above it")
        << QList<DocumentLineItem>{line("bag", 1, 50), line("bag", 1.5, 50)}
        << "Only 2 of bag on hand; nothing was reserved.";
    // The limit is the variant's own stock of 1, and the message puts the variant's name in
    // brackets after the product's.
    QTest::newRow("a variant above its own stock")
        << QList<DocumentLineItem>{line("dress", 2, 100, 0, 0, "l")} << "Only 1 of dress (Large) on hand; nothing was reserved.";
    // The bag could be reserved, but the second line cannot. One line that fails must stop the
    // whole plan, so the bag stays at 2.
    QTest::newRow("none on hand") << QList<DocumentLineItem>{line("bag", 1, 50), line("empty", 1, 10)}
                                  << "Only 0 of empty on hand; nothing was reserved.";
    // Nine are asked for with 0 in stock, which passes because stock is not kept for this product.
    QTest::newRow("untracked goods reserve nothing") << QList<DocumentLineItem>{line("service", 9, 10)} << QString();
}

void TestServicePlans::reservationBoundedByStock()
{
    QFETCH(QList<DocumentLineItem>, lines);
    QFETCH(QString, refusal);
    ProductVariant large;
    large.id = QStringLiteral("l");
    large.name = QStringLiteral("Large");
    large.stock_qty = 1;
    product(QStringLiteral("dress"), 0, true, {large});
    product(QStringLiteral("bag"), 2);
    product(QStringLiteral("empty"), 0);
    product(QStringLiteral("service"), 0, false);
    LayawayPlan p = planFor(lines);
    QString error;
    // The deposit of 10 is below the price in every row, the lowest being 60, so a refusal can
    // come from the stock but not from the money.
    const bool reserved = vault()->createLayawayPlan(kTenant, p, {}, {}, 10, &error);
    QCOMPARE(reserved, refusal.isEmpty());
    // What follows applies to refused plans: no plan, no receipt, and the shelf as it was.
    if (reserved) return;
    QCOMPARE(error, refusal);
    QVERIFY(vault()->loadLayawayPlans(kTenant).empty());
    QVERIFY(receipts().empty());
    QCOMPARE(stored("bag").stock_qty, 2.0);
    QCOMPARE(stored("dress").variants.at(0).stock_qty, 1.0);
}

// Stock of a product with variants is held by variant. A line that names none cannot be reserved
// even though 4 are on hand, because nothing says which stock to lower.
void TestServicePlans::variantWithoutIdRefused()
{
    ProductVariant small;
    small.id = QStringLiteral("s");
    small.name = QStringLiteral("Small");
    small.stock_qty = 4;
    product(QStringLiteral("dress"), 0, true, {small});
    LayawayPlan p = planFor({line("dress", 1, 100)});
    QString error;
    QVERIFY(!vault()->createLayawayPlan(kTenant, p, {}, {}, 50, &error));
    QVERIFY(error.contains(QStringLiteral("choose the variant")));
    QCOMPARE(stored("dress").variants.at(0).stock_qty, 4.0);
    QVERIFY(receipts().empty());
    QVERIFY(vault()->loadLayawayPlans(kTenant).empty());
}

// Forces the deposit's receipt to fail, to show that stock, plan, receipt and outbox are written
// as one. If a step were saved on its own, the goods would stay reserved for a plan that does not
// exist.
void TestServicePlans::failedReceiptRollsBackWhole()
{
    product(QStringLiteral("tv"), 3);
    // Counted after the product is saved, so a difference at the end can come from the failed plan
    // alone.
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    {
        RawVaultFile raw(dbPath());
        // The trigger aborts each insert into documents. The deposit needs a receipt there, so
        // creation cannot get through.
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    LayawayPlan p = planFor({line("tv", 2, 500)});
    QString error;
    QVERIFY(!vault()->createLayawayPlan(kTenant, p, {}, {}, 100, &error));
    QVERIFY(!error.isEmpty());
    // The caller's own plan must be left without a number too, or it would look as if it had been
    // stored.
    QVERIFY(p.plan_number.isEmpty());
    QCOMPARE(stored("tv").stock_qty, 3.0);
    QVERIFY(vault()->loadLayawayPlans(kTenant).empty());
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
}

// Two invoices and one plan go in, and two reminders must come out: the paid invoice gives none.
// Invoices are listed before plans.
void TestServicePlans::reminders()
{
    FinancialDocument inv;
    inv.id = VaultCore::newUuid();
    inv.tenant_id = kTenant;
    inv.doc_type = QStringLiteral("invoice");
    // A draft counts as open and is reminded of. No customer is set, which is why the message
    // speaks of a Valued Customer.
    inv.status = QStringLiteral("draft");
    inv.doc_number = QStringLiteral("INV-1");
    inv.grand_total = 1250;
    inv.currency = QStringLiteral("KES");
    QVERIFY(vault()->saveDocument(inv, false));
    // Differs from the first in id, number and status, so the status alone decides that it gives
    // no reminder.
    FinancialDocument paid = inv;
    paid.id = VaultCore::newUuid();
    paid.doc_number = QStringLiteral("INV-2");
    paid.status = QStringLiteral("paid");
    QVERIFY(vault()->saveDocument(paid, false));
    LayawayPlan p = planFor({line("x", 1, 1000)});
    // A due date given by the caller is kept, and the message quotes it in this form.
    p.due_date = QStringLiteral("2026-09-01");
    QVERIFY(vault()->createLayawayPlan(kTenant, p, {}, {}, 0));
    const auto rows = vault()->buildDebtReminders(kTenant);
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows.at(0).kind, QStringLiteral("deni_invoice"));
    QCOMPARE(rows.at(0).customer_name, QStringLiteral("Valued Customer"));
    // Just the start is compared, as the text goes on after "with". Amounts have a thousands
    // separator here, unlike those in the receipts' notes.
    QVERIFY(rows.at(0).message.startsWith(QStringLiteral(
        "Hello Valued Customer, kindly remember your open invoice INV-1 balance of KES 1,250.00 with ")));
    QCOMPARE(rows.at(1).kind, QStringLiteral("lipa_pole_pole"));
    QVERIFY(rows.at(1).message.endsWith(
        QStringLiteral("remaining balance of KES 1,000.00 (due 2026-09-01). Thank you!")));
}

// A plan in the books: every payment is held for the customer and the goods
// stand reserved at their cost, off the shelf, until the plan is paid up and
// they are handed over; then it is one sale, its cost of goods moved once. A
// cancelled plan puts the goods back at that cost and hands what was paid
// back. The stock the shop started with never moves.
void TestServicePlans::booksHoldThePlanUntilHandover_data()
{
    // The phone is sold at 25000. The rows cover a plan closed by a later payment, one closed as
    // it is made, and two that are cancelled, with and without money to hand back.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("topUp"); // 0: none
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("paid off in two") << 5000.0 << 20000.0 << false;
    QTest::newRow("paid whole at the start") << 25000.0 << 0.0 << false;
    QTest::newRow("cancelled after a deposit") << 5000.0 << 0.0 << true;
    QTest::newRow("cancelled with nothing paid") << 0.0 << 0.0 << true;
}

void TestServicePlans::booksHoldThePlanUntilHandover()
{
    QFETCH(double, deposit);
    QFETCH(double, topUp);
    QFETCH(bool, cancelled);
    QVERIFY(test::stockShop(*vault(), kTenant));
    // Taken once the shop is stocked and before the plan exists, so later differences come from
    // the plan.
    const test::BooksSnapshot opening = test::BooksSnapshot::take(*vault(), kTenant);
    LayawayPlan p = planFor({line(QStringLiteral("stock-phone"), 1, 25000)});
    QString error;
    QVERIFY2(vault()->createLayawayPlan(kTenant, p, QStringLiteral("Cash"), QString(), deposit, &error),
             qPrintable(error));
    // The postings balance and the stock the shop started with stays put.
    const auto unsound = [&](const test::BooksSnapshot &now) {
        // True when something is off, so callers check for its opposite. The sums are doubles and
        // are therefore compared within half a cent.
        return std::abs(now.debits - now.credits) > 0.005 ||
               std::abs(now.openingStock - opening.openingStock) > 0.005 ||
               std::abs(now.balance(QStringLiteral("3000")) - opening.balance(QStringLiteral("3000"))) > 0.005;
    };
    test::BooksSnapshot now = test::BooksSnapshot::take(*vault(), kTenant);
    QVERIFY(!unsound(now));
    // Counts the deposit and the top-up together: 5000 + 20000 and 25000 + 0 are paid up, 5000 or
    // 0 alone is not. The 0.01 leaves room for rounding.
    const bool paidUp = deposit + topUp >= 25000 - 0.01;
    if (!paidUp || cancelled) {
        // Reserved: off the shelf, still the shop's at its cost; the deposit is the customer's.
        QCOMPARE(now.products.value(QStringLiteral("stock-phone")).stock_qty, 2.0);
        // The phone's cost of 18000, not its price of 25000, stands in 1210 while it is reserved.
        QCOMPARE(now.balance(QStringLiteral("1210")), 18000.0);
        QCOMPARE(now.balance(QStringLiteral("2400")), deposit);
        QCOMPARE(now.balance(QStringLiteral("4000")), 0.0);
        QCOMPARE(now.cogs, 0.0);
    }
    // The top-up is paid by M-Pesa and the deposit in cash, so the two land in different accounts,
    // 1020 and 1000, and can be checked apart below.
    if (topUp > 0) {
        FinancialDocument receipt;
        QVERIFY2(vault()->payLayawayInstallment(kTenant, p.id, QStringLiteral("M-Pesa"), QString(), &receipt,
                                                topUp, &error),
                 qPrintable(error));
        now = test::BooksSnapshot::take(*vault(), kTenant);
        QVERIFY(!unsound(now));
    }
    if (cancelled) {
        QVERIFY2(vault()->cancelLayawayPlan(kTenant, p.id, QStringLiteral("refund"), nullptr, &error),
                 qPrintable(error));
        now = test::BooksSnapshot::take(*vault(), kTenant);
        QVERIFY(!unsound(now));
        // Back to 3, and its 18000 moves from 1210 to 1200 again, so both accounts end where they
        // began.
        QCOMPARE(now.products.value(QStringLiteral("stock-phone")).stock_qty, 3.0);
        QCOMPARE(now.balance(QStringLiteral("1210")), 0.0);
        QCOMPARE(now.balance(QStringLiteral("1200")), opening.balance(QStringLiteral("1200")));
        // Handed back in the cash it came in: nothing is held any more.
        QCOMPARE(now.balance(QStringLiteral("2400")), 0.0);
        QCOMPARE(now.balance(QStringLiteral("1000")), opening.balance(QStringLiteral("1000")));
        QCOMPARE(now.balance(QStringLiteral("4000")), 0.0);
        QCOMPARE(now.cogs, 0.0);
        return;
    }
    // Handed over: sold once, at what was paid, the phone's cost to cost of goods.
    QCOMPARE(vault()->loadLayawayPlans(kTenant).front().status, QStringLiteral("completed"));
    QCOMPARE(now.products.value(QStringLiteral("stock-phone")).stock_qty, 2.0);
    QCOMPARE(now.balance(QStringLiteral("1210")), 0.0);
    // Across the whole plan 1200 falls by the cost once, whether the goods passed through a
    // reservation first or were handed over at the start.
    QCOMPARE(now.balance(QStringLiteral("1200")), opening.balance(QStringLiteral("1200")) - 18000);
    QCOMPARE(now.balance(QStringLiteral("2400")), 0.0);
    QCOMPARE(now.balance(QStringLiteral("4000")), 25000.0);
    QCOMPARE(now.cogs, 18000.0);
    QCOMPARE(now.balance(QStringLiteral("1000")), deposit);
    QCOMPARE(now.balance(QStringLiteral("1020")), topUp);
    // The sale is told from the payment receipts by its tender: it is paid out of the deposits
    // held. It carries the full 25000 and the real item id.
    int sales = 0;
    for (const FinancialDocument &d : receipts())
        if (d.payment_method == QLatin1String(kDepositTender)) {
            ++sales;
            QCOMPARE(d.grand_total, 25000.0);
            QCOMPARE(d.line_items.size(), 1);
            QCOMPARE(d.line_items.at(0).item_id, QStringLiteral("stock-phone"));
        }
    // A second such receipt would count the income twice.
    QCOMPARE(sales, 1);
}

// Runs the tests under QCoreApplication, with no GUI needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServicePlans)
#include "tst_serviceplans.moc"
