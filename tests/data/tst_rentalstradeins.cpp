// Customer-facing stock deals: equipment rentals (stock out with the hire and
// deposit receipt, back in with late fees and damage taken from the deposit)
// and trade-ins (the traded asset catalogued with its serial, the top-up
// receipted). Each step commits whole and happens once.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/BookRules.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/ReportFigures.h"
#include "records/LedgerAccounts.h"
#include "records/SalesSideModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Exercises hires and trade-ins against a database opened anew for each test row, with the clock
// fixed so that numbers and dates can be predicted. A test stocks a product, builds a record with
// the helpers below and hands it to the vault, which fills in numbers, dates and document links.
// It then compares the record with its stored copy and checks stock, documents and, in the
// bookkeeping tests, account balances. A check-in must be given the record that a check-out has
// filled in. The failure tests add an SQL trigger that rejects documents, then look for anything
// left behind.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Leaves number, status, unit and due date unset, because check-out fills them in. The late fee
// also keeps its default, so a test of lateness must set it. With an empty itemId the caller has
// to give the item name itself.
EquipmentRental rental(const QString &itemId, double qty, double rate, int days, double deposit)
{
    EquipmentRental r;
    r.customer_name = QStringLiteral("Harambee Events");
    r.customer_phone = QStringLiteral("0733000000");
    r.item_id = itemId;
    r.qty_rented = qty;
    r.daily_rate = rate;
    r.days_booked = days;
    r.security_deposit = deposit;
    return r;
}

// The names carry outer spaces so the tests can tell where text is trimmed (the stock item, the
// voucher) and where it stays as typed (the stored record, the receipt notes). A gross of 0 means
// a straight buy-back with no purchase, and an empty serial leaves the item without serial
// tracking.
CustomerTradeIn trade(double credit, double gross, const QString &serial = QString())
{
    CustomerTradeIn t;
    t.customer_name = QStringLiteral("  Achieng ");
    t.customer_id_number = QStringLiteral("12345678");
    t.traded_item_name = QStringLiteral("  Phone X ");
    t.serial_or_imei = serial;
    t.agreed_trade_in_credit = credit;
    t.new_purchase_gross_amount = gross;
    return t;
}

// Metadata is JSON held as text. Empty or malformed text gives an empty object, so a missing key
// shows up as a failed comparison and not as a crash.
QJsonObject metadataOf(const FinancialDocument &doc)
{
    return QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
}

} // namespace

// Qt Test treats the private slots as tests and wraps init() and cleanup() round each data row, so
// no row sees another's stock or numbering. The helpers sit in the plain private section because a
// slot there would be taken for a test.
class TestRentalsTradeIns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkOut();
    void checkOutDefaults_data();
    void checkOutDefaults();
    void checkOutRefused_data();
    void checkOutRefused();
    void checkIn_data();
    void checkIn();
    void depositGoesBackByTheTenderPicked_data();
    void depositGoesBackByTheTenderPicked();
    void checkInStock_data();
    void checkInStock();
    void checkedInOnce();
    void failedReceiptHiresNothing();
    void failedRefundChecksNothingIn();
    void unitsOnHireStayTheShops_data();
    void unitsOnHireStayTheShops();

    void tradeIn();
    void tradeInTopUp_data();
    void tradeInTopUp();
    void tradeInStockIsSetAgainstWhatItPaid_data();
    void tradeInStockIsSetAgainstWhatItPaid();
    void tradeInPayoutIsAVoucherByItsTender_data();
    void tradeInPayoutIsAVoucherByItsTender();
    void tradeInSellsTheDeviceFromStock_data();
    void tradeInSellsTheDeviceFromStock();
    void tradeInRefused();
    void tradeInSerialAlreadyKnown();
    void tradeInsNumbered();
    void failedReceiptTakesNothingIn();

private:
    // The first star reaches the FreshVault, the second the database inside it. Valid only between
    // init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    // Path of the live database file, for tests that open it a second time with raw SQL.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    InventoryItem product(const QString &name, double stock, bool tracked = true);
    InventoryItem stored(const QString &id);
    void failDocuments();
    // Owned here: created in init(), deleted in cleanup(), null in between.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestRentalsTradeIns::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // "Today" is 10 April 2026 for every test, so a three-day hire is due on 13 April and an empty
    // return date means the 10th. Set it before any record is made.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestRentalsTradeIns::cleanup()
{
    // Qt Test calls this after a failed test as well, so the next row still starts with its own
    // database.
    delete m_fresh;
    m_fresh = nullptr;
}

// Saves a product and returns it with its id, so the caller can hire it, look it up or change it
// and save again. A failed save is only logged, because QVERIFY returns without a value and cannot
// be used in a function that returns one.
InventoryItem TestRentalsTradeIns::product(const QString &name, double stock, bool tracked)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("set");
    item.stock_qty = stock;
    item.track_inventory = tracked;
    QString error;
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

// Reads the product back from the database, so the tests see what was written and not their own
// copy. An unknown id gives a default item instead of an error.
InventoryItem TestRentalsTradeIns::stored(const QString &id)
{
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == id) return i;
    return {};
}

// Makes every later insert into documents fail, whatever its type. RAISE(ABORT) undoes just the
// failing statement and leaves the transaction open, so steps already written stay until the vault
// rolls them back itself; that rollback is what the callers test. A failed QVERIFY here leaves
// only this helper, and the calling test runs on.
void TestRentalsTradeIns::failDocuments()
{
    RawVaultFile raw(dbPath());
    QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                     "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
}

// ---- rentals ----

void TestRentalsTradeIns::unitsOnHireStayTheShops_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("onHire"); // the cost of the 2 tents out, at 4,000 each
    QTest::newRow("stock kept") << true << 8000.0;
    // Without stock keeping there is no stock value to move, so the hire must post no cost at all.
    QTest::newRow("stock not kept") << false << 0.0;
}

// A unit hired out leaves the shelf but stays the shop's: its cost moves to
// equipment out on hire (1220) at check-out and back at check-in, never to
// cost of goods, and the stock the shop started with does not move.
void TestRentalsTradeIns::unitsOnHireStayTheShops()
{
    QFETCH(bool, tracked);
    QFETCH(double, onHire);
    // The accounts must exist before anything is posted, since the checks below read balances by
    // account code.
    v().ensureDefaultChartOfAccounts(kTenant);
    InventoryItem tent = product(QStringLiteral("Tent"), 5, tracked);
    tent.cost_price = 4000;
    tent.unit_price = 9000;
    // product() takes no prices, so the cost is added by saving the same id a second time. This
    // has to come before the first snapshot, or the change in stock value would look like part of
    // the hire.
    QVERIFY(v().saveInventoryItem(tent, false));
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    EquipmentRental r = rental(tent.id, 2, 500, 3, 2000);
    QString error;
    QVERIFY2(v().checkOutEquipmentRental(kTenant, r, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
    // Check-out writes the cost it moved onto the record: 2 tents at 4,000, or 0 when stock is not
    // kept.
    QCOMPARE(r.hired_cost, onHire);
    const test::BooksSnapshot out = test::BooksSnapshot::take(v(), kTenant);
    // Compares the two snapshots and lists what does not hold between them; an empty list means
    // the books agree.
    QStringList faults = test::booksFaults(before, out);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(out.balance(QStringLiteral("1220")), onHire);
    QCOMPARE(out.balance(QStringLiteral("1200")) - before.balance(QStringLiteral("1200")), -onHire);
    QCOMPARE(out.cogs, before.cogs);
    // Hire and deposit came in by cash: the hire is revenue, the deposit held.
    QCOMPARE(out.balance(QStringLiteral("1000")), 5000.0);
    // 2 units x 500 x 3 days gives 3,000 of hire, which with the 2,000 deposit makes the 5,000 of
    // cash above. The deposit sits in 2400 and must not be counted as revenue.
    QCOMPARE(out.balance(QStringLiteral("4000")), 3000.0);
    QCOMPARE(out.balance(QStringLiteral("2400")), 2000.0);

    // An empty date returns the tents today, before they are due and without damage, so the whole
    // deposit goes back and 2400 ends at 0.
    QVERIFY2(v().returnEquipmentRental(kTenant, r, QString(), nullptr, &error, 0, QStringLiteral("Cash")),
             qPrintable(error));
    const test::BooksSnapshot back = test::BooksSnapshot::take(v(), kTenant);
    faults = test::booksFaults(out, back);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(back.balance(QStringLiteral("1220")), 0.0);
    QCOMPARE(back.balance(QStringLiteral("1200")), before.balance(QStringLiteral("1200")));
    QCOMPARE(back.openingStock, before.openingStock);
    QCOMPARE(back.balance(QStringLiteral("2400")), 0.0);
}

// The record is passed by reference and comes back with its number, item details, due date, status
// and receipt number. The last check compares it with the stored copy, so a field set in memory
// but not saved would show.
void TestRentalsTradeIns::checkOut()
{
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    EquipmentRental r = rental(tent.id, 2, 500, 3, 2000);
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().checkOutEquipmentRental(kTenant, r, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(r.rental_number, QStringLiteral("RNT-0001"));
    QCOMPARE(r.item_name, QStringLiteral("Tent"));
    QCOMPARE(r.unit, QStringLiteral("set"));
    QCOMPARE(r.due_return_date, QStringLiteral("2026-04-13"));
    QCOMPARE(r.status, QStringLiteral("checked_out"));
    QCOMPARE(stored(tent.id).stock_qty, 3.0);
    // No payment method was given, and the receipt falls back to M-Pesa.
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.notes, QStringLiteral("Equipment Rental RNT-0001 (Due back 2026-04-13)"));
    QCOMPARE(receipt.line_items.size(), 2);
    QCOMPARE(receipt.line_items[0].name, QStringLiteral("Tent Hire (3d)"));
    QCOMPARE(receipt.line_items[0].qty, 2.0);
    // The days are folded into the unit price, 500 x 3 = 1,500, so the quantity can stay at the 2
    // units hired and the line still comes to 3,000.
    QCOMPARE(receipt.line_items[0].unit_price, 1500.0);
    QCOMPARE(receipt.line_items[1].name, QStringLiteral("Refundable Equipment Security Deposit (RNT-0001)"));
    QCOMPARE(receipt.line_items[1].unit, QStringLiteral("dep"));
    QCOMPARE(receipt.grand_total, 5000.0);
    double lines = 0;
    for (const DocumentLineItem &l : std::as_const(receipt.line_items)) {
        // Neither the hire nor the deposit line carries tax, so the line totals add up to the
        // grand total exactly.
        QCOMPARE(l.tax_rate, 0.0);
        lines += l.lineTotal();
    }
    QCOMPARE(lines, receipt.grand_total);
    // The deposit is held for the hirer, not sold.
    QCOMPARE(metadataOf(receipt).value(QLatin1String(kDepositHeldKey)), QJsonValue(2000.0));
    QCOMPARE(r.receipt_doc_number, receipt.doc_number);
    QCOMPARE(writeRecord(v().loadEquipmentRentals(kTenant).front()), writeRecord(r));
}

void TestRentalsTradeIns::checkOutDefaults_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    // Booking 0 days is raised to 1, which moves the due date to the next day and charges one
    // day's rate.
    QTest::newRow("0 days as 1") << 0 << 0.0 << "2026-04-11" << 1 << 100.0;
    // Any deposit above 0 gets its own line, and the total is not rounded to cents: 100 + 0.003.
    QTest::newRow("a tiny deposit on its own line") << 1 << 0.003 << "2026-04-11" << 2 << 100.003;
}

void TestRentalsTradeIns::checkOutDefaults()
{
    QFETCH(int, days);
    QFETCH(double, deposit);
    QFETCH(QString, due);
    QFETCH(int, lines);
    QFETCH(double, total);
    // No product: nothing in stock to check or move.
    EquipmentRental r = rental(QString(), 1, 100, days, deposit);
    r.item_name = QStringLiteral("Chairs");
    FinancialDocument receipt;
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, QStringLiteral("Cash"), &receipt));
    QCOMPARE(r.days_booked, 1);
    QCOMPARE(r.due_return_date, due);
    QCOMPARE(receipt.line_items.size(), lines);
    QCOMPARE(receipt.grand_total, total);
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    QCOMPARE(metadataOf(receipt).value(QLatin1String(kDepositHeldKey)).toDouble(), deposit);
    // The key is left out altogether when there is no deposit. The line above cannot show that,
    // because a missing value also reads as 0.
    QCOMPARE(metadataOf(receipt).contains(QLatin1String(kDepositHeldKey)), deposit > 0);
}

void TestRentalsTradeIns::checkOutRefused_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("message");
    const QString enter = QStringLiteral("Enter client name, positive rental quantity, and daily hire rate.");
    // A name made of spaces counts as missing.
    QTest::newRow("no client") << " " << 1.0 << 500.0 << enter;
    QTest::newRow("no quantity") << "Harambee" << 0.0 << 500.0 << enter;
    QTest::newRow("no rate") << "Harambee" << 1.0 << 0.0 << enter;
    // 6 are asked for and 5 are on the shelf; the other rows fail on the input itself, whatever
    // the stock.
    QTest::newRow("more than in stock")
        << "Harambee" << 6.0 << 500.0 << "Insufficient available stock to hire out requested quantity.";
}

void TestRentalsTradeIns::checkOutRefused()
{
    QFETCH(QString, client);
    QFETCH(double, qty);
    QFETCH(double, rate);
    QFETCH(QString, message);
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    EquipmentRental r = rental(tent.id, qty, rate, 1, 0);
    r.customer_name = client;
    QString error;
    QVERIFY(!v().checkOutEquipmentRental(kTenant, r, QString(), nullptr, &error));
    QCOMPARE(error, message);
    // A refusal must come before anything is written: the shelf still holds 5 and no rental is
    // stored.
    QCOMPARE(stored(tent.id).stock_qty, 5.0);
    QVERIFY(v().loadEquipmentRentals(kTenant).empty());
}

void TestRentalsTradeIns::checkIn_data()
{
    QTest::addColumn<QString>("returned");
    QTest::addColumn<double>("damage");
    QTest::addColumn<int>("overdue");
    QTest::addColumn<double>("deduction");
    QTest::addColumn<double>("refund");
    QTest::addColumn<QString>("returnedDate");
    // 2 units due back 2026-04-13, late fee 100, deposit 2000: the deposit
    // pays the deduction (up to all of it), the rest goes back on a credit note.
    QTest::newRow("two days late with damage")
        << "2026-04-15" << 50.0 << 2 << 450.0 << 1550.0 << "2026-04-15";
    // The due date itself is not late, so only the 50 of damage is taken.
    QTest::newRow("on the due date") << "2026-04-13" << 50.0 << 0 << 50.0 << 1950.0 << "2026-04-13";
    // Coming back early earns nothing, and negative damage counts as 0, so the refund cannot
    // exceed the deposit.
    QTest::newRow("early, negative damage") << "2026-04-12" << -10.0 << 0 << 0.0 << 2000.0 << "2026-04-12";
    // 17 days x 2 units x 100 = 3,400. The record keeps the full deduction although the deposit
    // covers only 2,000, and the refund stops at 0 instead of going negative.
    QTest::newRow("more than the deposit") << "2026-04-30" << 0.0 << 17 << 3400.0 << 0.0 << "2026-04-30";
    QTest::newRow("not a date: today, not late") << "soon" << 0.0 << 0 << 0.0 << 2000.0 << "2026-04-10";
    QTest::newRow("empty: today") << "" << 0.0 << 0 << 0.0 << 2000.0 << "2026-04-10";
}

void TestRentalsTradeIns::checkIn()
{
    QFETCH(QString, returned);
    QFETCH(double, damage);
    QFETCH(int, overdue);
    QFETCH(double, deduction);
    QFETCH(double, refund);
    QFETCH(QString, returnedDate);
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    EquipmentRental r = rental(tent.id, 2, 500, 3, 2000);
    // Set before check-out, because that is when the contract is stored.
    r.late_fee_per_day = 100;
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, QString()));
    EquipmentRental done;
    QString error;
    // The finished rental comes back through done. The record passed in is not changed, so r still
    // describes the hire as checked out.
    QVERIFY2(v().returnEquipmentRental(kTenant, r, returned, &done, &error, damage), qPrintable(error));
    QCOMPARE(done.overdue_days, overdue);
    // The late fee counts days and units: 2 days x 2 tents x 100 = 400, plus 50 damage makes 450
    // and leaves 1,550 of the 2,000 deposit.
    QCOMPARE(done.damage_or_late_deduction, deduction);
    QCOMPARE(done.deposit_refunded, refund);
    QCOMPARE(done.returned_date, returnedDate);
    QCOMPARE(done.status, QStringLiteral("returned"));
    QCOMPARE(stored(tent.id).stock_qty, 5.0);
    QCOMPARE(writeRecord(v().loadEquipmentRentals(kTenant).front()), writeRecord(done));

    // The check-out receipt, then the deduction the deposit pays.
    const std::vector<FinancialDocument> receipts = v().listDocuments(kTenant, QStringLiteral("receipt"));
    // Only what the deposit can pay is receipted: 450 stays 450, but 3,400 becomes 2,000. When
    // nothing is deducted there is no second receipt.
    const double kept = std::min(deduction, 2000.0);
    QCOMPARE(int(receipts.size()), kept > 0 ? 2 : 1);
    for (const FinancialDocument &charge : receipts) {
        // Skips the check-out receipt by its number, so the test does not depend on the order of
        // the list.
        if (charge.doc_number == r.receipt_doc_number) continue;
        QCOMPARE(charge.status, QStringLiteral("paid"));
        // Paid from the deposit already held. An ordinary tender here would look like new money
        // coming in.
        QCOMPARE(charge.payment_method, QString::fromLatin1(kDepositTender));
        QCOMPARE(charge.customer_name, QStringLiteral("Harambee Events"));
        QCOMPARE(charge.grand_total, kept);
        QCOMPARE(charge.line_items.size(), 1);
        QCOMPARE(charge.line_items.front().name, QStringLiteral("Late Return & Damage Deduction (RNT-0001)"));
        QCOMPARE(charge.line_items.front().tax_rate, 0.0);
        QVERIFY(!metadataOf(charge).contains(QLatin1String(kDepositHeldKey)));
    }
    const std::vector<FinancialDocument> notes = v().listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), refund > 0 ? 1 : 0);
    // With nothing to refund there is no credit note and the link stays empty. The count is
    // checked first, so front() is not reached on an empty list.
    QCOMPARE(done.deposit_refund_doc, refund > 0 ? notes.front().doc_number : QString());
    if (refund > 0) {
        const FinancialDocument &note = notes.front();
        QVERIFY2(note.doc_number.startsWith(QLatin1String("CRN-")), qPrintable(note.doc_number));
        QCOMPARE(note.status, QStringLiteral("paid"));
        // Back by the tender the deposit came in (the check-out's M-Pesa).
        QCOMPARE(note.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(note.customer_name, QStringLiteral("Harambee Events"));
        QCOMPARE(note.grand_total, refund);
        QCOMPARE(note.tax_total, 0.0);
        QCOMPARE(note.line_items.size(), 1);
        QCOMPARE(note.line_items.front().name, QStringLiteral("Deposit returned — RNT-0001"));
        QCOMPARE(note.line_items.front().qty, 1.0);
        QCOMPARE(note.line_items.front().unit_price, refund);
        QCOMPARE(note.line_items.front().tax_rate, 0.0);
        QCOMPARE(metadataOf(note).value(QLatin1String(kDepositReturnedKey)), QJsonValue(refund));
        QCOMPARE(metadataOf(note).value(QLatin1String("refund_method")), QJsonValue("M-Pesa"));
    }
    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    // Searches the recent events, since the check-out may have logged its own. The whole summary
    // is compared, so a change in wording or in the two decimals fails here.
    QVERIFY(std::any_of(events.begin(), events.end(), [&](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("equipment_rental_return") &&
               e.summary ==
                   QStringLiteral("Returned RNT-0001 (Tent · Overdue %1d · Deducted KES %2 · Refunded "
                                  "Deposit KES %3)")
                       .arg(overdue)
                       .arg(QString::number(deduction, 'f', 2), QString::number(refund, 'f', 2));
    }));
}

// The deposit goes back by the tender the operator picks; by the one it came
// in when none is picked; and the books take it out of that tender's account.
void TestRentalsTradeIns::depositGoesBackByTheTenderPicked_data()
{
    QTest::addColumn<QString>("cameBy");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("wentBack");
    // An empty pick means the tender the deposit came in by; the next two rows show that a pick
    // overrides it in both directions.
    QTest::newRow("M-Pesa, none picked") << "M-Pesa" << "" << "M-Pesa";
    QTest::newRow("M-Pesa, cash picked") << "M-Pesa" << "Cash" << "Cash";
    QTest::newRow("cash, M-Pesa picked") << "Cash" << "M-Pesa" << "M-Pesa";
    QTest::newRow("card, none picked") << "Card" << "" << "Card";
}

void TestRentalsTradeIns::depositGoesBackByTheTenderPicked()
{
    QFETCH(QString, cameBy);
    QFETCH(QString, picked);
    QFETCH(QString, wentBack);
    v().ensureDefaultChartOfAccounts(kTenant);
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    // 1 unit for 1 day at 500 plus the 2,000 deposit: 2,500 comes in by the first tender.
    EquipmentRental r = rental(tent.id, 1, 500, 1, 2000);
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, cameBy));
    EquipmentRental done;
    QString error;
    QVERIFY2(v().returnEquipmentRental(kTenant, r, QString(), &done, &error, 0, picked), qPrintable(error));
    const std::vector<FinancialDocument> notes = v().listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), 1);
    QCOMPARE(notes.front().payment_method, wentBack);
    QCOMPARE(metadataOf(notes.front()).value(QLatin1String("refund_method")), QJsonValue(wentBack));
    // The hire stays earned; the deposit came in and went out of the
    // accounts of its tenders, and nothing is held any more.
    std::map<QString, double> balance;
    // Balances are gathered by account code. Reading a code that has no entry gives 0, so the
    // checks below need no test for missing accounts.
    for (const LedgerAccount &a : v().computeAccountBalances(kTenant)) balance[a.code] += a.balance;
    const QString in = VaultDatabase::postingCodeForPaymentMethod(cameBy, v().listLedgerAccounts(kTenant, true));
    const QString out = VaultDatabase::postingCodeForPaymentMethod(wentBack, v().listLedgerAccounts(kTenant, true));
    // With one tender both ways the account ends at 2,500 - 2,000 = 500. With M-Pesa in and cash
    // out, M-Pesa keeps 2,500 and cash falls to -2,000, since no float was set.
    std::map<QString, double> moved;
    moved[in] += 2500;
    moved[out] -= 2000;
    // All three money accounts are compared, so a posting to the wrong one is caught as well as a
    // missing one.
    for (const char *code : {"1000", "1010", "1020"})
        QCOMPARE(balance[code], moved[code]);
    QCOMPARE(balance["2400"], 0.0);
    QCOMPARE(balance["4000"], 500.0);
}

void TestRentalsTradeIns::checkInStock_data()
{
    QTest::addColumn<bool>("withProduct");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("back");
    QTest::newRow("tracked") << true << true << 3.0 << 5.0;
    QTest::newRow("keeps no stock") << true << false << 5.0 << 5.0;
    QTest::newRow("no product") << false << true << 5.0 << 5.0;
}

void TestRentalsTradeIns::checkInStock()
{
    QFETCH(bool, withProduct);
    QFETCH(bool, tracked);
    QFETCH(double, out);
    QFETCH(double, back);
    const InventoryItem tent = product(QStringLiteral("Tent"), 5, tracked);
    EquipmentRental r = rental(withProduct ? tent.id : QString(), 2, 500, 1, 0);
    // In the row without a product this is still the name of the tent on the shelf, yet its stock
    // must not move: the item id links a hire to stock, the name does not.
    r.item_name = QStringLiteral("Tent");
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, QString()));
    QCOMPARE(stored(tent.id).stock_qty, out);
    QVERIFY(v().returnEquipmentRental(kTenant, r, QString()));
    QCOMPARE(stored(tent.id).stock_qty, back);
}

void TestRentalsTradeIns::checkedInOnce()
{
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    EquipmentRental r = rental(tent.id, 2, 500, 1, 0);
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, QString()));
    QVERIFY(v().returnEquipmentRental(kTenant, r, QString()));
    QString error;
    // r was not changed by the first return and still says checked out, so the refusal has to come
    // from the stored contract. Without it the 2 tents would be added twice and the shelf would
    // show 7.
    QVERIFY(!v().returnEquipmentRental(kTenant, r, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Equipment contract is already checked back in."));
    QCOMPARE(stored(tent.id).stock_qty, 5.0);
    // A blank record matches no stored contract and gets its own message.
    QVERIFY(!v().returnEquipmentRental(kTenant, EquipmentRental(), QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Rental contract not found."));
    // Checked out once, too.
    QVERIFY(!v().checkOutEquipmentRental(kTenant, r, QString(), nullptr, &error));
    // Handing in the used contract again must not take 2 more tents off the shelf.
    QCOMPARE(stored(tent.id).stock_qty, 5.0);
}

void TestRentalsTradeIns::failedReceiptHiresNothing()
{
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    failDocuments();
    EquipmentRental r = rental(tent.id, 2, 500, 1, 0);
    // Counts change signals from here on. Listeners must not be told of work that was rolled back.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().checkOutEquipmentRental(kTenant, r, QString(), nullptr, &error));
    // The text comes from the database error, so the test asks only that there is one.
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored(tent.id).stock_qty, 5.0);
    QVERIFY(v().loadEquipmentRentals(kTenant).empty());
}

// A refund that cannot be written checks nothing in: the rental stays out,
// its units out of stock, and no deduction is receipted.
void TestRentalsTradeIns::failedRefundChecksNothingIn()
{
    const InventoryItem tent = product(QStringLiteral("Tent"), 5);
    EquipmentRental r = rental(tent.id, 2, 500, 3, 2000);
    QVERIFY(v().checkOutEquipmentRental(kTenant, r, QString()));
    {
        // The block ends the raw connection's life before the vault writes to the same file.
        RawVaultFile raw(dbPath());
        // Only credit notes are rejected, so the receipt for the 50 of damage could still be
        // inserted and has to be undone with the rest.
        QVERIFY(raw.exec("CREATE TRIGGER fail_note BEFORE INSERT ON documents WHEN NEW.doc_type = 'credit_note' "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    EquipmentRental done;
    QString error;
    QVERIFY(!v().returnEquipmentRental(kTenant, r, QString(), &done, &error, 50));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    // The stored contract must match what check-out left, with no return date, deduction or refund
    // in it.
    QCOMPARE(writeRecord(v().loadEquipmentRentals(kTenant).front()), writeRecord(r));
    QCOMPARE(stored(tent.id).stock_qty, 3.0);
    // The one receipt is the check-out's own.
    QCOMPARE(int(v().listDocuments(kTenant, QStringLiteral("receipt")).size()), 1);
    QVERIFY(v().listDocuments(kTenant, QStringLiteral("credit_note")).empty());
}

// ---- trade-ins ----

void TestRentalsTradeIns::tradeIn()
{
    // A buy-back without a purchase, with spaces round the serial to see how it is cleaned.
    CustomerTradeIn t = trade(20000, 0, QStringLiteral("  356938035643809 "));
    QString error;
    QVERIFY2(v().completeCustomerTradeIn(kTenant, t, QString(), nullptr, &error), qPrintable(error));
    QCOMPARE(t.trade_in_number, QStringLiteral("TRD-0001"));
    // No resale price was given, so it is proposed at a quarter above the credit: 20,000 x 1.25 =
    // 25,000.
    QCOMPARE(t.estimated_resale_price, 25000.0);
    const InventoryItem item = stored(t.created_inventory_item_id);
    QCOMPARE(item.name, QStringLiteral("Phone X [Grade A Trade-In]"));
    // The trade-in number doubles as the SKU, which ties the shelf item back to its deal.
    QCOMPARE(item.sku, QStringLiteral("TRD-0001"));
    QCOMPARE(item.stock_qty, 1.0);
    // The credit becomes the item's cost, so a later sale is measured against what the shop gave
    // for it.
    QCOMPARE(item.cost_price, 20000.0);
    QCOMPARE(item.unit_price, 25000.0);
    QVERIFY(item.track_inventory);
    // Serial tracking is switched on because a serial was given; tradeInTopUp() shows it off
    // without one.
    QVERIFY(item.track_serials);
    const auto serials = v().listProductSerials(kTenant, item.id, QString());
    QCOMPARE(int(serials.size()), 1);
    // The register holds the trimmed serial, while the audit summary checked below keeps it as
    // typed.
    QCOMPARE(serials.front().serial_number, QStringLiteral("356938035643809"));
    QCOMPARE(serials.front().warranty_months, 3);
    // Nothing was sold, so there is no receipt. The money paid out has its own voucher.
    QVERIFY(t.receipt_doc_number.isEmpty());
    QCOMPARE(t.customer_name, QStringLiteral("  Achieng "));
    QCOMPARE(writeRecord(v().loadCustomerTradeIns(kTenant).front()), writeRecord(t));
    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    QVERIFY(std::any_of(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("customer_trade_in") &&
               e.summary.endsWith(QLatin1String("SN:   356938035643809 )"));
    }));
}

void TestRentalsTradeIns::tradeInTopUp_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("receiptCustomer");
    QTest::addColumn<QString>("line");
    QTest::newRow("top-up of 45000") << 65000.0 << "Achieng"
                                     << "New Upgrade Device"
                                     << "Achieng"
                                     << "New Upgrade Device (Part-Exchange TRD-0001)";
    // A blank customer and an empty label each fall back to a fixed text on the receipt, while the
    // trade-in record keeps the customer as typed.
    QTest::newRow("walk-in, no label") << 65000.0 << "  "
                                       << ""
                                       << "Walk-in Trade-In Client"
                                       << "Upgrade Purchase (Part-Exchange TRD-0001)";
}

void TestRentalsTradeIns::tradeInTopUp()
{
    QFETCH(double, gross);
    QFETCH(QString, customer);
    QFETCH(QString, label);
    QFETCH(QString, receiptCustomer);
    QFETCH(QString, line);
    CustomerTradeIn t = trade(20000, gross);
    t.customer_name = customer;
    FinancialDocument receipt;
    QVERIFY(v().completeCustomerTradeIn(kTenant, t, label, &receipt));
    // The purchase is sold whole: the traded item paid 20,000 of it (it went
    // into stock at that value), M-Pesa the rest.
    QCOMPARE(receipt.grand_total, 65000.0);
    QCOMPARE(receipt.customer_name, receiptCustomer);
    // "Split" stands for more than one tender; the parts are in the metadata and must add up to
    // the total, 20,000 + 45,000 = 65,000.
    QCOMPARE(receipt.payment_method, QStringLiteral("Split"));
    // A missing or wrongly typed key gives an empty array, which the size check catches before the
    // legs are read.
    const QJsonArray legs =
        QJsonDocument::fromJson(receipt.metadata.toUtf8()).object().value(QStringLiteral("split_tenders")).toArray();
    QCOMPARE(legs.size(), 2);
    QCOMPARE(legs.at(0).toObject().value(QStringLiteral("method")).toString(), QStringLiteral("Trade-In"));
    QCOMPARE(legs.at(0).toObject().value(QStringLiteral("amount")).toDouble(), 20000.0);
    QCOMPARE(legs.at(1).toObject().value(QStringLiteral("method")).toString(), QStringLiteral("M-Pesa"));
    QCOMPARE(legs.at(1).toObject().value(QStringLiteral("amount")).toDouble(), 45000.0);
    QCOMPARE(
        receipt.notes,
        QStringLiteral(
            "Part-Exchange TRD-0001: Gross KES 65000.00 less Trade-In Credit KES 20000.00 (  Phone X )"));
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().name, line);
    QCOMPARE(receipt.line_items.front().unit, QStringLiteral("exch"));
    QCOMPARE(receipt.line_items.front().tax_rate, 0.0);
    QCOMPARE(receipt.line_items.front().lineTotal(), 65000.0);
    QCOMPARE(t.receipt_doc_number, receipt.doc_number);
    QCOMPARE(t.customer_name, customer);
    QVERIFY(!stored(t.created_inventory_item_id).track_serials);
}

void TestRentalsTradeIns::tradeInStockIsSetAgainstWhatItPaid_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<QString>("method");
    QTest::newRow("straight buy-back, paid out in cash") << 0.0 << "Cash";
    QTest::newRow("credit pays the purchase exactly") << 20000.0 << "M-Pesa";
    QTest::newRow("credit beyond the purchase, the rest paid out by M-Pesa") << 15000.0 << "M-Pesa";
    QTest::newRow("upgrade topped up by card") << 65000.0 << "Card";
}

void TestRentalsTradeIns::tradeInStockIsSetAgainstWhatItPaid()
{
    QFETCH(double, gross);
    QFETCH(QString, method);
    v().ensureDefaultChartOfAccounts(kTenant);
    CustomerTradeIn t = trade(20000, gross);
    t.payment_method = method;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().completeCustomerTradeIn(kTenant, t, QString(), &receipt, &error), qPrintable(error));
    // The phone is stock at its trade-in value; the purchase is earned whole,
    // and the money account carries the difference: in from a top-up, out
    // for what the phone is worth beyond the purchase.
    QCOMPARE(t.receipt_doc_number.isEmpty(), gross == 0);
    // The receipt shows the full price even where the credit covers it all, because the credit is
    // a way of paying and not a discount.
    if (gross > 0) QCOMPARE(receipt.grand_total, gross);
    std::map<QString, double> balance;
    for (const LedgerAccount &a : v().computeAccountBalances(kTenant)) balance[a.code] += a.balance;
    const QString money = VaultDatabase::postingCodeForPaymentMethod(method, v().listLedgerAccounts(kTenant, true));
    // The device enters stock at its credit whatever was bought. The purchase here names no
    // product, so no cost leaves this account.
    QCOMPARE(balance["1200"], 20000.0);
    QCOMPARE(balance["4000"], gross);
    // One formula covers all four rows: -20,000 for the buy-back, 0 when the credit fits exactly,
    // -5,000 for a purchase of 15,000 and +45,000 for the upgrade.
    QCOMPARE(balance[money], gross - 20000.0);
    const LedgerPosition position = v().computeLedgerPosition(kTenant);
    // The whole ledger is checked too, so an entry with one side missing fails even if the
    // accounts above look right.
    QCOMPARE(position.debitTotal, position.creditTotal);
    QCOMPARE(position.closingDifference, 0.0);
}

void TestRentalsTradeIns::tradeInPayoutIsAVoucherByItsTender_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("paidOut");
    QTest::addColumn<double>("drawerMoved");
    // Each posting is written as account, side and amount. The lists are compared whole and in
    // order, so an extra posting fails as well.
    QTest::addColumn<QStringList>("postings");
    QTest::newRow("straight buy-back in cash")
        << 0.0 << "Cash" << 20000.0 << -20000.0 << QStringList{"1000 Cr 20000.00", "1200 Dr 20000.00"};
    // The voucher is the same as for cash, but the money leaves 1020 and the drawer stays as it
    // was.
    QTest::newRow("straight buy-back by M-Pesa")
        << 0.0 << "M-Pesa" << 20000.0 << 0.0 << QStringList{"1020 Cr 20000.00", "1200 Dr 20000.00"};
    // Purchase and credit are set off first: 20,000 - 15,000 leaves 5,000 to hand over.
    QTest::newRow("credit above the purchase, the rest in cash")
        << 15000.0 << "Cash" << 5000.0 << -5000.0
        << QStringList{"1000 Cr 5000.00", "1200 Dr 20000.00", "4000 Cr 15000.00"};
    // Here the customer owes 65,000 - 20,000 = 45,000, which goes into the drawer, and no voucher
    // is made.
    QTest::newRow("an upgrade pays nothing out")
        << 65000.0 << "Cash" << 0.0 << 45000.0 << QStringList{"1000 Dr 45000.00", "1200 Dr 20000.00", "4000 Cr 65000.00"};
}

// Money handed to the customer is a payment voucher in the tender chosen;
// paid in cash it leaves the drawer, so the expected drawer cash, the books'
// 1000 and a count agree.
void TestRentalsTradeIns::tradeInPayoutIsAVoucherByItsTender()
{
    QFETCH(double, gross);
    QFETCH(QString, method);
    QFETCH(double, paidOut);
    QFETCH(double, drawerMoved);
    QFETCH(QStringList, postings);
    v().ensureDefaultChartOfAccounts(kTenant);
    // Puts cash in the drawer to pay from. It is set before the first readings, so the float is
    // not part of the changes measured.
    v().setOpeningFloat(50000);
    const double drawerBefore = v().expectedDrawerCash(kTenant);
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    CustomerTradeIn t = trade(20000, gross);
    t.payment_method = method;
    QString error;
    QVERIFY2(v().completeCustomerTradeIn(kTenant, t, QString(), nullptr, &error), qPrintable(error));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(test::postingsBetween(before, after), postings);
    QCOMPARE(v().expectedDrawerCash(kTenant) - drawerBefore, drawerMoved);
    QCOMPARE(t.paid_out_amount, paidOut);
    const auto vouchers = v().listDocuments(kTenant, QStringLiteral("payment_voucher"));
    // The upgrade row ends here: with nothing paid out there must be neither a voucher nor a link
    // to one.
    if (paidOut == 0) {
        QVERIFY(vouchers.empty());
        QVERIFY(t.payout_doc_number.isEmpty());
        return;
    }
    QCOMPARE(int(vouchers.size()), 1);
    const FinancialDocument &voucher = vouchers.front();
    QCOMPARE(voucher.doc_number, t.payout_doc_number);
    QCOMPARE(voucher.status, QStringLiteral("paid"));
    QCOMPARE(voucher.payment_method, method);
    QCOMPARE(voucher.grand_total, paidOut);
    QCOMPARE(voucher.customer_name, QStringLiteral("Achieng"));
    // Saved after the payout was written, or the stored copy would lack the voucher's number.
    QCOMPARE(writeRecord(v().loadCustomerTradeIns(kTenant).front()), writeRecord(t));
    // A voucher is no sale: the takings do not count it.
    QCOMPARE(after.balance(QStringLiteral("4000")), gross);
}

void TestRentalsTradeIns::tradeInSellsTheDeviceFromStock_data()
{
    QTest::addColumn<double>("onShelf");
    QTest::addColumn<double>("gross");
    QTest::addColumn<QString>("refusal"); // empty: completed
    QTest::addColumn<double>("vat");      // the phone's 16 % on top of its gross, as the till charges it
    // 16 percent of 65,000 is 10,400, so the customer owes 75,400 before the credit.
    QTest::newRow("upgrade topped up") << 3.0 << 65000.0 << QString() << 10400.0;
    // With 3,200 of VAT the customer owes 23,200, so the 20,000 credit still leaves 3,200 to pay
    // in cash.
    QTest::newRow("the credit pays most of it") << 1.0 << 20000.0 << QString() << 3200.0;
    // 15,000 + 2,400 = 17,400 is owed, so 2,600 of the credit is paid out.
    QTest::newRow("credit beyond the purchase") << 2.0 << 15000.0 << QString() << 2400.0;
    QTest::newRow("none on the shelf") << 0.0 << 65000.0 << QStringLiteral("Phone Z has 0 in stock; nothing was taken in.")
                                       << 0.0;
}

// The device bought leaves stock at its cost; the device traded in enters at
// the credit. Nothing else moves the stock the shop started with.
void TestRentalsTradeIns::tradeInSellsTheDeviceFromStock()
{
    QFETCH(double, onShelf);
    QFETCH(double, gross);
    QFETCH(QString, refusal);
    QFETCH(double, vat);
    v().ensureDefaultChartOfAccounts(kTenant);
    InventoryItem upgrade = product(QStringLiteral("Phone Z"), onShelf);
    upgrade.cost_price = 40000;
    upgrade.unit_price = 70000;
    QVERIFY(v().saveInventoryItem(upgrade, false));
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    CustomerTradeIn t = trade(20000, gross);
    // Naming a product makes the purchase a stock sale, with a unit, a cost and VAT. Without it,
    // as in tradeInTopUp(), the receipt has a plain untaxed line.
    t.sold_item_id = upgrade.id;
    t.payment_method = QStringLiteral("Cash");
    FinancialDocument receipt;
    QString error;
    const bool done = v().completeCustomerTradeIn(kTenant, t, QString(), &receipt, &error);
    QCOMPARE(done, refusal.isEmpty());
    if (!done) {
        QCOMPARE(error, refusal);
        QVERIFY(v().loadCustomerTradeIns(kTenant).empty());
        // The one product is the phone meant to be sold; the traded device must not have been
        // added before the refusal.
        QCOMPARE(int(v().listInventoryItems(kTenant, false).size()), 1);
        QVERIFY(v().listDocuments(kTenant, QStringLiteral("receipt")).empty());
        return;
    }
    QCOMPARE(stored(upgrade.id).stock_qty, onShelf - 1);
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().item_id, upgrade.id);
    // No label was passed, so the line takes the product's name.
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("Phone Z (Part-Exchange TRD-0001)"));
    // The cost is written on the line, and the same 40,000 is what reaches cost of goods below.
    QCOMPARE(receipt.line_items.front().unit_cost, 40000.0);
    QCOMPARE(writeRecord(v().loadCustomerTradeIns(kTenant).front()).value(QStringLiteral("sold_item_id")).toString(),
             upgrade.id);
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    const QStringList faults = test::booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    // Revenue is the price; the phone's VAT is owed on top of it; the phone
    // sold to cost of goods, the phone taken in at its credit; cash in for a
    // top-up, out for a credit beyond what the customer owes.
    QCOMPARE(receipt.tax_total, vat);
    QCOMPARE(receipt.grand_total, gross + vat);
    QCOMPARE(t.vat_amount, vat);
    QCOMPARE(after.balance(QStringLiteral("4000")), gross);
    // Compared with the earlier balance, as is 1200 below, so that only the trade-in's own effect
    // counts. Stock in particular already held the phones on the shelf.
    QCOMPARE(after.balance(QStringLiteral("2100")) - before.balance(QStringLiteral("2100")), vat);
    QCOMPARE(after.balance(QStringLiteral("5000")), 40000.0);
    QCOMPARE(after.balance(QStringLiteral("1200")) - before.balance(QStringLiteral("1200")), 20000.0 - 40000.0);
    // Cash moves by price plus VAT less credit: 55,400 and 3,200 in for the first two rows, 2,600
    // out for the third.
    QCOMPARE(after.balance(QStringLiteral("1000")), gross + vat - 20000.0);
}

void TestRentalsTradeIns::tradeInRefused()
{
    // A credit of 0 is refused even though a purchase is named.
    CustomerTradeIn t = trade(0, 1000);
    QString error;
    QVERIFY(!v().completeCustomerTradeIn(kTenant, t, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter traded-in item description and agreed trade-in credit valuation."));
    t = trade(100, 1000);
    // The credit is valid this time, so the blank name alone causes the refusal.
    t.traded_item_name = QStringLiteral("  ");
    QVERIFY(!v().completeCustomerTradeIn(kTenant, t, QString(), nullptr, &error));
    QVERIFY(v().loadCustomerTradeIns(kTenant).empty());
    QVERIFY(v().listInventoryItems(kTenant, false).empty());
}

void TestRentalsTradeIns::tradeInSerialAlreadyKnown()
{
    CustomerTradeIn first = trade(20000, 0, QStringLiteral("IMEI-1"));
    QVERIFY(v().completeCustomerTradeIn(kTenant, first, QString()));
    RawVaultFile raw(dbPath());
    // The first buy-back's payout voucher, and nothing of the second.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
    // The same serial in lower case: matching ignores case, while the message repeats it as typed.
    // The deal also has a purchase larger than the credit, so a receipt would show in the document
    // count.
    CustomerTradeIn second = trade(15000, 30000, QStringLiteral("imei-1"));
    QString error;
    QVERIFY(!v().completeCustomerTradeIn(kTenant, second, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral(
                        "Serial imei-1 is already registered; check the traded item before taking it in."));
    QCOMPARE(int(v().listInventoryItems(kTenant, false).size()), 1);
    QCOMPARE(int(v().loadCustomerTradeIns(kTenant).size()), 1);
    // Counted in SQL over all document types, so a stray voucher is found as easily as a stray
    // receipt.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
}

void TestRentalsTradeIns::tradeInsNumbered()
{
    CustomerTradeIn a = trade(100, 0);
    CustomerTradeIn b = trade(100, 0);
    QVERIFY(v().completeCustomerTradeIn(kTenant, a, QString()));
    QVERIFY(v().completeCustomerTradeIn(kTenant, b, QString()));
    QCOMPARE(b.trade_in_number, QStringLiteral("TRD-0002"));
    // The two deals are alike in every field, yet each makes its own product instead of adding to
    // the stock of the first.
    QVERIFY(a.created_inventory_item_id != b.created_inventory_item_id);
    QCOMPARE(int(v().listInventoryItems(kTenant, false).size()), 2);
    QString error;
    // The completed record already carries its number, and handing it in again must not take the
    // item into stock twice.
    QVERIFY(!v().completeCustomerTradeIn(kTenant, a, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Trade-in TRD-0001 is already completed."));
}

void TestRentalsTradeIns::failedReceiptTakesNothingIn()
{
    failDocuments();
    // With a serial and a top-up, the deal has a product, a serial, a trade-in record and a
    // receipt to write, so the checks below cover each kind of row that might be left behind.
    CustomerTradeIn t = trade(20000, 65000, QStringLiteral("IMEI-9"));
    QString error;
    QVERIFY(!v().completeCustomerTradeIn(kTenant, t, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(v().listInventoryItems(kTenant, false).empty());
    QVERIFY(v().listProductSerials(kTenant, QString(), QString()).empty());
    QVERIFY(v().loadCustomerTradeIns(kTenant).empty());
}

// Runs with a plain core application, so these tests need no display.
QTEST_GUILESS_MAIN(TestRentalsTradeIns)
#include "tst_rentalstradeins.moc"
