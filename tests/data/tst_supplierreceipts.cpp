// Buying from suppliers outside the purchase-order desk: requests for
// quotation awarded once into a purchase order, import shipments with their
// landed cost (apportioning, stock, blended cost and one journal, received
// once) and quarantine lots (inspection into stock and a debit note with its
// journal, the whole lot accounted for, inspected once).
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Accounting.h"
#include "data/tables/InventoryTable.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// An empty item id makes a line without a product, which is still costed and booked. The weight
// only counts on the "weight" basis.
LandedCostLine line(const QString &itemId, double qty, double fob, double kg = 1.0)
{
    LandedCostLine l;
    l.item_id = itemId;
    l.qty_received = qty;
    l.fob_unit_cost = fob;
    l.weight_kg_per_unit = kg;
    return l;
}

// The three charges form one overhead sum that the vault spreads over the lines. Number, landed
// costs and journal number are left for it to fill in.
LandedCostShipment shipment(const QList<LandedCostLine> &lines, double freight, double duty, double clearing,
                            const QString &basis = QStringLiteral("value"))
{
    LandedCostShipment s;
    s.supplier_name = QStringLiteral("Dubai Traders");
    s.allocation_basis = basis;
    s.freight_cost = freight;
    s.customs_duty_cost = duty;
    s.clearing_and_insurance_cost = clearing;
    s.lines = lines;
    return s;
}

} // namespace

// Each test gets a new vault with a pinned clock. The tests run an operation, then read the stock,
// registers and journals back, so that they check what was stored and not only what was returned.
class TestSupplierReceipts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rfqSaved();
    void rfqRefused_data();
    void rfqRefused();
    void rfqAward_data();
    void rfqAward();
    void rfqAwardRefused_data();
    void rfqAwardRefused();
    void rfqAwardedOnce();
    void rfqFailedOrderLeavesItOpen();

    void apportioning_data();
    void apportioning();
    void blendedCost_data();
    void blendedCost();
    void uncataloguedLineStillBooked();
    void oneProductOnTwoLines();
    void shipmentRefused_data();
    void shipmentRefused();
    void shipmentReceivedOnce();
    void variantProductRefused();
    void failedJournalReceivesNothing();

    void quarantine();
    void quarantineRefused();
    void inspection_data();
    void inspection();
    void rejectionWithoutCostJournalsZero();
    void inspectionRefused_data();
    void inspectionRefused();
    void inspectedOnce();
    void failedJournalInspectsNothing();

private:
    // The first star follows the pointer, the second is FreshVault's own access to the vault.
    // Valid only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    InventoryItem product(const QString &name, double stock, double cost, double price = 0);
    InventoryItem stored(const QString &id);
    JournalEntry journal(const QString &number);
    void failInserts(const char *table);
    // Owned by hand: init() allocates it and cleanup() deletes it.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestSupplierReceipts::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Pins the vault's clock, so times it stamps do not depend on when the test runs. It needs the
    // open vault, so it comes after the check.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestSupplierReceipts::cleanup()
{
    delete m_fresh;
    // Leaves no dangling pointer between tests.
    m_fresh = nullptr;
}

// Returns the item as built, not as read back; tests use its id and call stored() for the current
// figures. A failed save only warns, so the checks that follow would be the ones to fail.
InventoryItem TestSupplierReceipts::product(const QString &name, double stock, double cost, double price)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("ctn");
    item.stock_qty = stock;
    item.cost_price = cost;
    item.unit_price = price;
    QString error;
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

// Gives a copy as of this moment, so it has to be called again after each operation. An unknown id
// gives a default-constructed item.
InventoryItem TestSupplierReceipts::stored(const QString &id)
{
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == id) return i;
    return {};
}

// An unknown number gives an empty entry, which then fails the caller's check on memo or lines.
JournalEntry TestSupplierReceipts::journal(const QString &number)
{
    for (const JournalEntry &e : v().listJournalEntries(kTenant))
        if (e.entry_number == number) return e;
    return {};
}

// Makes each later insert into the table fail, to force an error in the middle of an operation. It
// has to come after any setup that writes to that table. A QVERIFY failing in here ends only this
// helper, not the test that called it.
void TestSupplierReceipts::failInserts(const char *table)
{
    RawVaultFile raw(dbPath());
    QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                         .arg(QLatin1String(table))));
}

// ---- requests for quotation ----

namespace {

// Makes one bid per quote, in the given order: {120, 95} gives Vendor 1 at 120 with 2 days and
// Vendor 2 at 95 with 3 days. An empty list gives a request without bids.
SupplierRfq rfq(const QList<double> &quotes)
{
    SupplierRfq r;
    r.item_id = QStringLiteral("item-1");
    r.item_name = QStringLiteral("Cement 50kg");
    r.unit = QStringLiteral("bag");
    r.requested_qty = 40;
    int n = 0;
    for (double q : quotes) {
        SupplierRfqBid bid;
        bid.vendor_name = QStringLiteral("Vendor %1").arg(++n);
        bid.quoted_unit_cost = q;
        bid.delivery_days = n + 1;
        r.bids.append(bid);
    }
    return r;
}

} // namespace

void TestSupplierReceipts::rfqSaved()
{
    SupplierRfq r = rfq({120, 95});
    // The caller cannot declare a request awarded: a new one is stored as "open" whatever it says,
    // and the record passed in is corrected to match.
    r.status = QStringLiteral("awarded");
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    QCOMPARE(r.rfq_number, QStringLiteral("RFQ-0001"));
    QCOMPARE(r.status, QStringLiteral("open"));
    QCOMPARE(r.currency, QStringLiteral("KES"));
    // The second save carries the same id, so it replaces the request, bids included, and adds no
    // second one.
    r.bids.removeLast();
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    const auto all = v().loadSupplierRfqs(kTenant);
    QCOMPARE(int(all.size()), 1);
    // Compared in written form, so each field that writeRecord puts out has to agree.
    QCOMPARE(writeRecord(all.front()), writeRecord(r));
    QCOMPARE(all.front().bids.size(), 1);
}

void TestSupplierReceipts::rfqRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("qty");
    // Spaces alone do not count as an item name.
    QTest::newRow("blank name") << "   " << 40.0;
    QTest::newRow("zero quantity") << "Cement" << 0.0;
}

void TestSupplierReceipts::rfqRefused()
{
    QFETCH(QString, name);
    QFETCH(double, qty);
    SupplierRfq r = rfq({95});
    r.item_name = name;
    r.requested_qty = qty;
    QVERIFY(!v().saveSupplierRfq(kTenant, r));
    QVERIFY(v().loadSupplierRfqs(kTenant).empty());
}

void TestSupplierReceipts::rfqAward_data()
{
    QTest::addColumn<QList<double>>("quotes");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("winner");
    QTest::addColumn<double>("total");
    // An index of -1 picks the cheapest bid. The quote of 0 counts as no quote and is passed over,
    // and of the two at 95 the earlier one wins, which is Vendor 2. The total is 40 x 95 = 3800.
    QTest::newRow("cheapest, first of equals") << QList<double>{120, 95, 95, 0} << -1 << "Vendor 2" << 3800.0;
    // Indexes start at 0, and a chosen bid wins even if another is cheaper: 40 x 120 = 4800.
    QTest::newRow("chosen bid") << QList<double>{120, 95} << 0 << "Vendor 1" << 4800.0;
}

void TestSupplierReceipts::rfqAward()
{
    QFETCH(QList<double>, quotes);
    QFETCH(int, index);
    QFETCH(QString, winner);
    QFETCH(double, total);
    SupplierRfq r = rfq(quotes);
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    FinancialDocument order;
    QString error;
    QVERIFY2(v().awardSupplierRfq(kTenant, r.id, index, &order, &error), qPrintable(error));
    QCOMPARE(order.doc_type, QStringLiteral("purchase_order"));
    QCOMPARE(order.status, QStringLiteral("sent"));
    // On a purchase order the customer field holds the vendor.
    QCOMPARE(order.customer_name, winner);
    QCOMPARE(order.grand_total, total);
    QCOMPARE(order.line_items.size(), 1);
    QCOMPARE(order.line_items.front().item_id, QStringLiteral("item-1"));
    QCOMPARE(order.line_items.front().unit, QStringLiteral("bag"));
    QCOMPARE(order.line_items.front().qty, 40.0);
    // No tax is added, so the line total and the grand total both equal quantity times quote.
    QCOMPARE(order.line_items.front().tax_rate, 0.0);
    QCOMPARE(order.line_items.front().lineTotal(), total);
    // Only the start of the note is fixed here; what stands in the brackets is left open.
    QVERIFY(order.notes.startsWith(QLatin1String("Awarded from RFQ-0001 (")));
    const SupplierRfq stored = v().loadSupplierRfqs(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("awarded"));
    QCOMPARE(stored.awarded_vendor_name, winner);
    // The request keeps the order's number, which links the two records.
    QCOMPARE(stored.awarded_lpo_number, order.doc_number);
}

// No row leaves a usable quote: nothing above 0 to choose from, an index beyond the list, a chosen
// quote of 0, or no bids at all.
void TestSupplierReceipts::rfqAwardRefused_data()
{
    QTest::addColumn<QList<double>>("quotes");
    QTest::addColumn<int>("index");
    QTest::newRow("every quote 0") << QList<double>{0, 0} << -1;
    QTest::newRow("index past the bids") << QList<double>{120, 95} << 2;
    QTest::newRow("chosen quote of 0") << QList<double>{120, 0} << 1;
    QTest::newRow("no bids") << QList<double>{} << -1;
}

void TestSupplierReceipts::rfqAwardRefused()
{
    QFETCH(QList<double>, quotes);
    QFETCH(int, index);
    SupplierRfq r = rfq(quotes);
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    QString error;
    // A caller that does not want the order may pass null for it.
    QVERIFY(!v().awardSupplierRfq(kTenant, r.id, index, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Select a valid supplier quote before awarding an LPO."));
    // After a refusal the request stays open and can still be awarded.
    QCOMPARE(v().loadSupplierRfqs(kTenant).front().status, QStringLiteral("open"));
    // An unknown request has a message of its own, not the one about quotes.
    QVERIFY(!v().awardSupplierRfq(kTenant, QStringLiteral("nope"), -1, nullptr, &error));
    QCOMPARE(error, QStringLiteral("RFQ sheet not found."));
}

void TestSupplierReceipts::rfqAwardedOnce()
{
    SupplierRfq r = rfq({95});
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    QVERIFY(v().awardSupplierRfq(kTenant, r.id, -1));
    QString error;
    QVERIFY(!v().awardSupplierRfq(kTenant, r.id, -1, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This RFQ has already been awarded to an LPO."));
    // An edit of the page's older copy cannot reopen it.
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    // The award went by id and left r alone, so r still said "open" when it was saved again. The
    // stored status wins and is written back into r.
    QCOMPARE(r.status, QStringLiteral("awarded"));
    QVERIFY(!v().awardSupplierRfq(kTenant, r.id, -1));
    RawVaultFile raw(dbPath());
    // Counted in the table itself: three attempts to award made one order.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
}

void TestSupplierReceipts::rfqFailedOrderLeavesItOpen()
{
    SupplierRfq r = rfq({95});
    QVERIFY(v().saveSupplierRfq(kTenant, r));
    // Set after the request is saved, so the failure strikes the order. Marking the request as
    // awarded must then be undone too.
    failInserts("documents");
    QString error;
    QVERIFY(!v().awardSupplierRfq(kTenant, r.id, -1, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to persist LPO document."));
    QCOMPARE(v().loadSupplierRfqs(kTenant).front().status, QStringLiteral("open"));
}

// ---- landed cost ----

void TestSupplierReceipts::apportioning_data()
{
    // Each line takes the share of the overhead that its value or weight has in the shipment. In
    // the first row both lines are worth 1000 (10 x 100 and 5 x 200), so each takes half of 500.
    QTest::addColumn<QString>("basis");
    QTest::addColumn<double>("qtyA");
    QTest::addColumn<double>("fobA");
    QTest::addColumn<double>("kgA");
    QTest::addColumn<double>("qtyB");
    QTest::addColumn<double>("fobB");
    QTest::addColumn<double>("kgB");
    QTest::addColumn<double>("overheadA");
    QTest::addColumn<double>("overheadB");
    QTest::addColumn<double>("landed");
    // Overheads 300 + 150 + 50 = 500 in every row.
    QTest::newRow("by value: halves")
        << "value" << 10.0 << 100.0 << 1.0 << 5.0 << 200.0 << 1.0 << 250.0 << 250.0 << 2500.0;
    // Line A weighs 10 x 2 = 20 kg. Line B has no weight and counts as 0.01 kg for the whole line,
    // not per unit, so it takes about 0.25 of the 500 and A the other 499.75.
    QTest::newRow("by weight: 20 kg against 0.01 kg")
        << "weight" << 10.0 << 100.0 << 2.0 << 10.0 << 100.0 << 0.0 << 500.0 * 20 / 20.01
        << 500.0 * 0.01 / 20.01 << 2500.0;
    // No line has a weight, so there is nothing to divide by and the value decides. The single
    // line carries the whole 500: 100 + 500 = 600.
    QTest::newRow("weight basis without weight falls back to value")
        << "weight" << 1.0 << 100.0 << 0.0 << 0.0 << 0.0 << 0.0 << 500.0 << 0.0 << 600.0;
    // An unknown basis is not refused. The lines weigh 50 and 5 kg, so equal halves show that the
    // weights were left out.
    QTest::newRow("any other basis by value")
        << "volume" << 10.0 << 100.0 << 5.0 << 5.0 << 200.0 << 1.0 << 250.0 << 250.0 << 2500.0;
}

void TestSupplierReceipts::apportioning()
{
    QFETCH(QString, basis);
    QFETCH(double, qtyA);
    QFETCH(double, fobA);
    QFETCH(double, kgA);
    QFETCH(double, qtyB);
    QFETCH(double, fobB);
    QFETCH(double, kgB);
    QFETCH(double, overheadA);
    QFETCH(double, overheadB);
    QFETCH(double, landed);
    QList<LandedCostLine> lines{line(QString(), qtyA, fobA, kgA)};
    // A quantity of 0 in the row means "no second line"; passing it on as a line would get the
    // whole shipment refused.
    if (qtyB > 0) lines.append(line(QString(), qtyB, fobB, kgB));
    LandedCostShipment s = shipment(lines, 300, 150, 50, basis);
    QString error;
    QVERIFY2(v().receiveLandedCostShipment(kTenant, s, &error), qPrintable(error));
    QCOMPARE(s.shipment_number, QStringLiteral("LC-0001"));
    QCOMPARE(s.lines[0].apportioned_overhead_total, overheadA);
    // The overhead share is spread over the units of the line: 100 + 250 / 10 = 125 for A in the
    // first row, and 200 + 250 / 5 = 250 for B.
    QCOMPARE(s.lines[0].landed_unit_cost, fobA + overheadA / qtyA);
    if (qtyB > 0) {
        QCOMPARE(s.lines[1].apportioned_overhead_total, overheadB);
        QCOMPARE(s.lines[1].landed_unit_cost, fobB + overheadB / qtyB);
    }
    const JournalEntry e = journal(s.journal_number);
    QCOMPARE(e.memo, QStringLiteral("Import Landed-Cost Receipt LC-0001 (Dubai Traders)"));
    QCOMPARE(e.lines.size(), 2);
    QCOMPARE(e.lines[0].account_code, QStringLiteral("1200"));
    // The journal carries goods and overhead together, 2000 + 500 = 2500 in the two-line rows, as
    // one debit and one equal credit.
    QCOMPARE(e.lines[0].debit, landed);
    QCOMPARE(e.lines[1].account_code, QStringLiteral("2000"));
    QCOMPARE(e.lines[1].credit, landed);
    const auto all = v().loadLandedCostShipments(kTenant);
    QCOMPARE(int(all.size()), 1);
    // The record passed in was completed by the call and must match the stored one.
    QCOMPARE(writeRecord(all.front()), writeRecord(s));
}

void TestSupplierReceipts::blendedCost_data()
{
    // The new cost is the average weighted by quantity. In the first row that is (20 x 100 + 10 x
    // 130) / 30 = 3300 / 30 = 110.
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("cost");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("costAfter");
    // 10 units landing at 130 (FOB 100 plus 300 of overhead).
    QTest::newRow("20 at 100") << 20.0 << 100.0 << true << 30.0 << 110.0;
    // Stock below 0 counts as 0, for the quantity too: the product ends with 10 and not 7, at the
    // landed cost alone.
    QTest::newRow("negative stock and no cost") << -3.0 << 0.0 << true << 10.0 << 130.0;
    // A product without tracked stock keeps its 0, but still takes over the landed cost of 130.
    QTest::newRow("keeps no stock: cost only") << 0.0 << 0.0 << false << 0.0 << 130.0;
}

void TestSupplierReceipts::blendedCost()
{
    QFETCH(double, stock);
    QFETCH(double, cost);
    QFETCH(bool, tracked);
    QFETCH(double, stockAfter);
    QFETCH(double, costAfter);
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Tiles");
    item.unit = QStringLiteral("ctn");
    item.stock_qty = stock;
    item.cost_price = cost;
    // Tracking has to be set before the first save, which is why the item is built here and not
    // with product().
    item.track_inventory = tracked;
    QVERIFY(v().saveInventoryItem(item, false));
    // 300 of freight over 10 units adds 30 to the FOB cost of 100.
    LandedCostShipment s = shipment({line(item.id, 10, 100)}, 300, 0, 0);
    QVERIFY(v().receiveLandedCostShipment(kTenant, s));
    // The line named only the product's id; name and unit were filled in from the product.
    QCOMPARE(s.lines[0].item_name, QStringLiteral("Tiles"));
    QCOMPARE(s.lines[0].unit, QStringLiteral("ctn"));
    const InventoryItem after = stored(item.id);
    QCOMPARE(after.stock_qty, stockAfter);
    QCOMPARE(after.cost_price, costAfter);
}

// A line whose product is not in the catalogue moves no stock, but it is costed and booked like
// the others: 100 + 100 / 10 = 110 a unit, 1100 in the journal. The unit falls back to "pcs".
void TestSupplierReceipts::uncataloguedLineStillBooked()
{
    LandedCostShipment s = shipment({line(QStringLiteral("gone"), 10, 100)}, 100, 0, 0);
    s.lines[0].item_name = QStringLiteral("Old tiles");
    QVERIFY(v().receiveLandedCostShipment(kTenant, s));
    QCOMPARE(s.lines[0].landed_unit_cost, 110.0);
    QCOMPARE(s.lines[0].unit, QStringLiteral("pcs"));
    QCOMPARE(journal(s.journal_number).total_debit, 1100.0);
}

void TestSupplierReceipts::oneProductOnTwoLines()
{
    const InventoryItem item = product(QStringLiteral("Tiles"), 4, 100);
    LandedCostShipment s = shipment({line(item.id, 5, 100), line(item.id, 3, 100)}, 0, 0, 0);
    QVERIFY(v().receiveLandedCostShipment(kTenant, s));
    // 4 + 5 + 3 = 12. The second line has to build on the result of the first; working from the
    // stock as it was at the start would give 7.
    QCOMPARE(stored(item.id).stock_qty, 12.0);
    // All units cost 100 and there is no overhead, so the average must not move.
    QCOMPARE(stored(item.id).cost_price, 100.0);
}

void TestSupplierReceipts::shipmentRefused_data()
{
    QTest::addColumn<QList<LandedCostLine>>("lines");
    QTest::addColumn<double>("freight");
    QTest::addColumn<QString>("message");
    const QString positive =
        QStringLiteral("Each shipment line requires positive quantity and FOB unit cost.");
    QTest::newRow("no lines") << QList<LandedCostLine>{} << 0.0
                              << "Add at least one imported product line to apportion landed costs.";
    // The good first line must not be received before the second is found wrong, so the lines are
    // checked ahead of any change.
    QTest::newRow("zero FOB on the second line")
        << QList<LandedCostLine>{line(QString(), 1, 10), line(QString(), 1, 0)} << 0.0 << positive;
    QTest::newRow("zero quantity") << QList<LandedCostLine>{line(QString(), 0, 10)} << 0.0 << positive;
    // The line itself is valid here; the freight of -50 causes the refusal.
    QTest::newRow("negative overheads") << QList<LandedCostLine>{line(QString(), 1, 10)} << -50.0
                                        << "Freight, duty and clearing cannot be negative.";
}

void TestSupplierReceipts::shipmentRefused()
{
    QFETCH(QList<LandedCostLine>, lines);
    QFETCH(double, freight);
    QFETCH(QString, message);
    const InventoryItem item = product(QStringLiteral("Tiles"), 4, 100);
    // The rows are built before the product exists, so its id is put in here. With it, any stock
    // moved in spite of the refusal would show.
    for (LandedCostLine &l : lines)
        l.item_id = item.id;
    LandedCostShipment s = shipment(lines, freight, 0, 0);
    QString error;
    QVERIFY(!v().receiveLandedCostShipment(kTenant, s, &error));
    QCOMPARE(error, message);
    QCOMPARE(stored(item.id).stock_qty, 4.0);
    QVERIFY(v().loadLandedCostShipments(kTenant).empty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
}

void TestSupplierReceipts::shipmentReceivedOnce()
{
    const InventoryItem item = product(QStringLiteral("Tiles"), 0, 100);
    LandedCostShipment s = shipment({line(item.id, 10, 100)}, 0, 0, 0);
    QVERIFY(v().receiveLandedCostShipment(kTenant, s));
    // The copy carries the id and number given by the first receipt, by which the vault can
    // recognise it.
    LandedCostShipment again = s;
    QString error;
    QVERIFY(!v().receiveLandedCostShipment(kTenant, again, &error));
    QCOMPARE(error, QStringLiteral("Shipment LC-0001 has already been received."));
    // Receiving it again would have given 20 and a second journal.
    QCOMPARE(stored(item.id).stock_qty, 10.0);
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), 1);
    QCOMPARE(int(v().loadLandedCostShipments(kTenant).size()), 1);
}

// Stock of a product with variants is kept per variant, so receiving into the product as a whole
// is refused. The expected text comes from InventoryTable, which keeps the test in step with its
// wording.
void TestSupplierReceipts::variantProductRefused()
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Shirt");
    ProductVariant red;
    red.id = QStringLiteral("red");
    red.name = QStringLiteral("Red");
    red.stock_qty = 2;
    item.variants = {red};
    QVERIFY(v().saveInventoryItem(item, false));
    LandedCostShipment s = shipment({line(item.id, 10, 100)}, 0, 0, 0);
    QString error;
    QVERIFY(!v().receiveLandedCostShipment(kTenant, s, &error));
    QCOMPARE(error, InventoryTable::variantStockRefusal(item));
    QCOMPARE(stored(item.id).stock_qty, 2.0);

    // A quarantine lot for such a product is refused when it is recorded, not first at the
    // inspection.
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 5;
    QVERIFY(!v().quarantineSupplierQcLot(kTenant, lot, &error));
    QCOMPARE(error, InventoryTable::variantStockRefusal(item));
}

void TestSupplierReceipts::failedJournalReceivesNothing()
{
    const InventoryItem item = product(QStringLiteral("Tiles"), 20, 100);
    // The default accounts are set up before the trigger and the spy, so this step is not part of
    // what the failing receipt does or announces.
    v().ensureDefaultChartOfAccounts(kTenant);
    failInserts("journal_entries");
    LandedCostShipment s = shipment({line(item.id, 10, 100)}, 300, 0, 0);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().receiveLandedCostShipment(kTenant, s, &error));
    QVERIFY(!error.isEmpty());
    // No signal may go out for a receipt that was rolled back.
    QCOMPARE(changed.count(), 0);
    // A receipt that went through would have left 30 in stock at a cost of 110; both must still be
    // at their old figures.
    QCOMPARE(stored(item.id).stock_qty, 20.0);
    QCOMPARE(stored(item.id).cost_price, 100.0);
    QVERIFY(v().loadLandedCostShipments(kTenant).empty());
}

// ---- quarantine lots ----

void TestSupplierReceipts::quarantine()
{
    const InventoryItem item = product(QStringLiteral("Soap"), 7, 0, 50);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 100;
    // Ignored on recording: a new lot starts in quarantine whatever status it is given.
    lot.status = QStringLiteral("inspected");
    QString error;
    QVERIFY2(v().quarantineSupplierQcLot(kTenant, lot, &error), qPrintable(error));
    QCOMPARE(lot.qc_number, QStringLiteral("QC-0001"));
    // The product has no cost price, so the cost is estimated at 70 % of its price: 0.7 x 50 = 35.
    // A stock write-off uses 65 %.
    QCOMPARE(lot.unit_cost, 35.0);
    QCOMPARE(lot.status, QStringLiteral("quarantine"));
    // No supplier was named, so the lot gets this default name.
    QCOMPARE(lot.supplier_name, QStringLiteral("Wholesale Supplier"));
    QCOMPARE(lot.item_name, QStringLiteral("Soap"));
    QCOMPARE(lot.unit, QStringLiteral("ctn"));
    // Goods in quarantine do not count as stock until an inspection passes them.
    QCOMPARE(stored(item.id).stock_qty, 7.0);
    const auto all = v().loadSupplierQcLots(kTenant);
    QCOMPARE(int(all.size()), 1);
    QCOMPARE(writeRecord(all.front()), writeRecord(lot));

    // The same lot is recorded once.
    SupplierQcLot again = lot;
    QVERIFY(!v().quarantineSupplierQcLot(kTenant, again, &error));
    QCOMPARE(error, QStringLiteral("Lot QC-0001 is already recorded."));
}

void TestSupplierReceipts::quarantineRefused()
{
    SupplierQcLot lot;
    // The lot is refused first for want of a product, then for a quantity of 0.
    lot.received_lot_qty = 10;
    QVERIFY(!v().quarantineSupplierQcLot(kTenant, lot));
    lot.item_id = QStringLiteral("x");
    lot.received_lot_qty = 0;
    QVERIFY(!v().quarantineSupplierQcLot(kTenant, lot));
    QVERIFY(v().loadSupplierQcLots(kTenant).empty());
}

void TestSupplierReceipts::inspection_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<double>("rejected");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("reason");
    // Only the passed units reach the stock: 7 + 90 = 97. The notes are trimmed and follow the lot
    // number in the reason.
    QTest::newRow("90 passed, 10 rejected") << 90.0 << 10.0 << " Crushed cartons " << 97.0 << "warning"
                                            << "QC Quarantine Rejection (QC-0001): Crushed cartons";
    QTest::newRow("all passed") << 100.0 << 0.0 << "" << 107.0 << "info"
                                << "";
    // Nothing passed, so the stock stays at 7. Without notes the reason ends at the lot number,
    // with no colon left over.
    QTest::newRow("all rejected, no notes") << 0.0 << 100.0 << "" << 7.0 << "warning"
                                            << "QC Quarantine Rejection (QC-0001)";
    // The sum may exceed the lot by up to 0.01, which allows for rounding. The quantity is not cut
    // back to 100, so the stock becomes 107.005.
    QTest::newRow("within 0.01 of the lot") << 100.005 << 0.0 << "" << 107.005 << "info"
                                            << "";
    // 80 + 10 leaves 10 of the 100 units unreported. That is accepted: the lot counts as
    // inspected, and only the 80 passed units are added.
    QTest::newRow("short of the lot") << 80.0 << 10.0 << "" << 87.0 << "warning"
                                      << "QC Quarantine Rejection (QC-0001)";
}

void TestSupplierReceipts::inspection()
{
    QFETCH(double, passed);
    QFETCH(double, rejected);
    QFETCH(QString, notes);
    QFETCH(double, stockAfter);
    QFETCH(QString, severity);
    QFETCH(QString, reason);
    const InventoryItem item = product(QStringLiteral("Soap"), 7, 0, 50);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.supplier_id = QStringLiteral("sup-1");
    lot.supplier_name = QStringLiteral("Bidco");
    lot.received_lot_qty = 100;
    QVERIFY(v().quarantineSupplierQcLot(kTenant, lot));
    SupplierQcLot done;
    QString error;
    QVERIFY2(v().inspectSupplierQcLot(kTenant, lot.id, passed, rejected, notes, &done, &error),
             qPrintable(error));
    QCOMPARE(done.status, QStringLiteral("inspected"));
    // The quantities are kept as entered, even when their sum is not exactly the lot.
    QCOMPARE(done.passed_qty, passed);
    QCOMPARE(done.rejected_qty, rejected);
    QCOMPARE(done.defect_notes, notes.trimmed());
    QCOMPARE(stored(item.id).stock_qty, stockAfter);
    QCOMPARE(writeRecord(v().loadSupplierQcLots(kTenant).front()), writeRecord(done));

    const auto returns = v().loadSupplierPurchaseReturns(kTenant);
    // A debit note exists only for rejected goods. In the first row it is worth 10 x 35 = 350.
    if (rejected > 0) {
        QCOMPARE(int(returns.size()), 1);
        const SupplierPurchaseReturn &note = returns.front();
        QCOMPARE(note.return_number, QStringLiteral("PRN-0001"));
        QCOMPARE(done.debit_note_number, note.return_number);
        // The supplier is carried over from the lot to the debit note.
        QCOMPARE(note.vendor_id, QStringLiteral("sup-1"));
        QCOMPARE(note.vendor_name, QStringLiteral("Bidco"));
        QCOMPARE(note.qty_returned, rejected);
        QCOMPARE(note.unit_cost, 35.0);
        QCOMPARE(note.total_return_amount, rejected * 35);
        QCOMPARE(note.reason, reason);
        const JournalEntry e = journal(note.journal_number);
        QCOMPARE(e.memo, QStringLiteral("PRN-0001 — ") + reason);
        QCOMPARE(e.lines.size(), 2);
        // The sides are reversed compared with a landed-cost receipt: 2000 is debited and 1200
        // credited, as the goods go back.
        QCOMPARE(e.lines[0].account_code, QStringLiteral("2000"));
        QCOMPARE(e.lines[0].debit, rejected * 35);
        QCOMPARE(e.lines[1].account_code, QStringLiteral("1200"));
        QCOMPARE(e.lines[1].credit, rejected * 35);
    } else {
        QVERIFY(returns.empty());
        QVERIFY(done.debit_note_number.isEmpty());
        // Releasing passed goods into stock makes no journal by itself.
        QVERIFY(v().listJournalEntries(kTenant).empty());
    }
    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    // Looked up by type, because one inspection writes several events and their order is not what
    // this test checks.
    const auto it = std::find_if(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("supplier_qc_inspection");
    });
    QVERIFY(it != events.end());
    QCOMPARE(it->severity, severity);
    // The expected text is formatted from the row's own numbers, so a quantity such as 100.005
    // needs no rounding by hand.
    QCOMPARE(it->summary, QStringLiteral("Inspected QC-0001 (Soap): Passed %1, Rejected %2 ctn")
                              .arg(QString::number(passed, 'f', 1), QString::number(rejected, 'f', 1)));
    // The released units are audited as a stock move; none when nothing passed.
    const auto move = std::find_if(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("stock_adjust");
    });
    if (passed > 0) {
        QVERIFY(move != events.end());
        QCOMPARE(move->severity, QStringLiteral("info"));
        QCOMPARE(move->summary, QStringLiteral("Manual stock adjustment on 'Soap': +%1 (from 7.00 to %2 ctn)")
                                    .arg(QString::number(passed, 'f', 2), QString::number(stockAfter, 'f', 2)));
    } else {
        QVERIFY(move == events.end());
    }
}

// Rejected goods without a cost: a debit note of 0, and its journal of 0.
void TestSupplierReceipts::rejectionWithoutCostJournalsZero()
{
    // With neither cost nor price there is nothing to estimate from, so the lot's unit cost is 0.
    const InventoryItem item = product(QStringLiteral("Sample"), 0, 0, 0);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 10;
    QVERIFY(v().quarantineSupplierQcLot(kTenant, lot));
    QCOMPARE(lot.unit_cost, 0.0);
    SupplierQcLot done;
    QString error;
    QVERIFY2(v().inspectSupplierQcLot(kTenant, lot.id, 6, 4, QString(), &done, &error), qPrintable(error));
    const auto returns = v().loadSupplierPurchaseReturns(kTenant);
    QCOMPARE(int(returns.size()), 1);
    QCOMPARE(returns.front().total_return_amount, 0.0);
    QCOMPARE(done.debit_note_number, returns.front().return_number);
    // Unlike a write-off worth 0, which makes no journal, a rejection worth 0 still gets one, so
    // each debit note can point to its entry.
    QVERIFY(!returns.front().journal_number.isEmpty());
    const JournalEntry e = journal(returns.front().journal_number);
    QCOMPARE(e.memo, returns.front().return_number + QStringLiteral(" — QC Quarantine Rejection (QC-0001)"));
    QCOMPARE(e.total_debit, 0.0);
    QCOMPARE(e.total_credit, 0.0);
    QCOMPARE(e.lines.size(), 2);
    QCOMPARE(e.lines[0].account_code, QStringLiteral("2000"));
    QCOMPARE(e.lines[1].account_code, QStringLiteral("1200"));
    // The 6 passed units add no entry of their own.
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), 1);
}

void TestSupplierReceipts::inspectionRefused_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<double>("rejected");
    QTest::addColumn<QString>("message");
    const QString valid = QStringLiteral("Enter valid passed and/or rejected quantities.");
    const QString over = QStringLiteral("Passed + Rejected quantity cannot exceed Received Quarantine Lot quantity.");
    QTest::newRow("nothing") << 0.0 << 0.0 << valid;
    // 101 - 1 = 100 fits the lot, so only a check on each quantity by itself can catch the
    // negative one.
    QTest::newRow("negative rejected") << 101.0 << -1.0 << valid;
    // Just past the 0.01 allowed; 100.005 is accepted in the inspection test.
    QTest::newRow("over the lot") << 100.02 << 0.0 << over;
    // Each quantity fits the lot by itself; the sum of 101 does not.
    QTest::newRow("over the lot together") << 60.0 << 41.0 << over;
}

void TestSupplierReceipts::inspectionRefused()
{
    QFETCH(double, passed);
    QFETCH(double, rejected);
    QFETCH(QString, message);
    const InventoryItem item = product(QStringLiteral("Soap"), 7, 35);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 100;
    QVERIFY(v().quarantineSupplierQcLot(kTenant, lot));
    // Starts after the lot is recorded, so any signal counted comes from the refused inspection.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().inspectSupplierQcLot(kTenant, lot.id, passed, rejected, QString(), nullptr, &error));
    QCOMPARE(error, message);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored(item.id).stock_qty, 7.0);
    // The lot stays in quarantine and can still be inspected with correct figures.
    QCOMPARE(v().loadSupplierQcLots(kTenant).front().status, QStringLiteral("quarantine"));
    // The quantities are valid here, so the unknown lot is the reason for the refusal.
    QVERIFY(!v().inspectSupplierQcLot(kTenant, QStringLiteral("nope"), 100, 0, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Quarantine lot not found."));
}

void TestSupplierReceipts::inspectedOnce()
{
    const InventoryItem item = product(QStringLiteral("Soap"), 7, 35);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 100;
    QVERIFY(v().quarantineSupplierQcLot(kTenant, lot));
    QVERIFY(v().inspectSupplierQcLot(kTenant, lot.id, 100, 0, QString()));
    QString error;
    QVERIFY(!v().inspectSupplierQcLot(kTenant, lot.id, 100, 0, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("This QC Quarantine lot has already been inspected."));
    // A second release of the same lot would have given 207.
    QCOMPARE(stored(item.id).stock_qty, 107.0);
}

// Some units have to be rejected here, since an inspection in which all pass writes no journal and
// would not meet the trigger.
void TestSupplierReceipts::failedJournalInspectsNothing()
{
    const InventoryItem item = product(QStringLiteral("Soap"), 7, 35);
    SupplierQcLot lot;
    lot.item_id = item.id;
    lot.received_lot_qty = 100;
    QVERIFY(v().quarantineSupplierQcLot(kTenant, lot));
    v().ensureDefaultChartOfAccounts(kTenant);
    failInserts("journal_entries");
    QString error;
    QVERIFY(!v().inspectSupplierQcLot(kTenant, lot.id, 90, 10, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    // The 90 passed units are taken out again along with the debit note. Otherwise the lot, still
    // in quarantine, could release them a second time.
    QCOMPARE(stored(item.id).stock_qty, 7.0);
    QVERIFY(v().loadSupplierPurchaseReturns(kTenant).empty());
    QCOMPARE(v().loadSupplierQcLots(kTenant).front().status, QStringLiteral("quarantine"));
}

// Needs no display, as it runs on a QCoreApplication. The .moc include has to follow the class,
// which is declared in this file.
QTEST_GUILESS_MAIN(TestSupplierReceipts)
#include "tst_supplierreceipts.moc"
