// Manual stock adjustments, stock write-offs and the compliance registers.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Products.h"
#include "records/StockModules.h"
#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Tenant under which this file stores and reads its records. Only adjustmentOfUnknownProduct
// leaves it out once, to have an empty tenant refused.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds the product in memory; saved() puts it in the vault. The defaults matter to the write-off
// tests: with cost 0 and price 100 the vault estimates a unit cost of 65. The unit "pcs" turns up
// in the expected audit texts.
InventoryItem makeItem(const QString &name, double stock, double cost = 0, double price = 100)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("pcs");
    item.stock_qty = stock;
    item.cost_price = cost;
    item.unit_price = price;
    return item;
}

// The caller chooses the id, because the tests pick a variant by its id when they move stock. The
// name is what the audit text and the item name show in brackets.
ProductVariant variant(const QString &id, const QString &name, double stock)
{
    ProductVariant v;
    v.id = id;
    v.name = name;
    v.stock_qty = stock;
    v.unit_price = 100;
    return v;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a data-driven one, so
// numbers start at 0001 and registers start empty for each row.
class TestStockOperations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void adjustmentWorkedExamples_data();
    void adjustmentWorkedExamples();
    void adjustmentOfUnknownProduct();
    void adjustmentOfVariants();
    void adjustmentRollsBackWhole();

    void writeOffPricing_data();
    void writeOffPricing();
    void writeOffNumberingAndAudit();
    void writeOffRefusals_data();
    void writeOffRefusals();
    void writeOffOfVariant();
    void writeOffRollsBackWhole();

    void coldChainReadings_data();
    void coldChainReadings();
    void coldChainNumberingAndRefusal();
    void tankDips_data();
    void tankDips();
    void tankDipDefaults();

private:
    // Null outside a test. vault() and dbPath() use it unchecked, so they may be called only
    // between init() and cleanup().
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Reads the product back from the vault, so a test sees what was stored and not its own copy.
    // The false flag lets inactive products through, which the "inactive product" row needs. An
    // unknown id gives a default-constructed item, not a failure.
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i;
        return {};
    }
    // Returns the product as read back, since saving can change it: a shirt saved with stock 0 and
    // variants of 2 and 5 comes back with 7. A failed save only prints a warning, and the test
    // goes on with the default item from stored().
    InventoryItem saved(const InventoryItem &item)
    {
        if (!vault()->saveInventoryItem(item, false)) qWarning("product not saved");
        return stored(item.id);
    }
    // Cast to int so that QCOMPARE gets two operands of one type. Tests compare it with a count
    // taken after their setup, so entries queued by saving products do not matter.
    int outboxCount() { return int(vault()->listOutbox(kTenant, false).size()); }
    // The newest event comes first; the tests rely on this when they read front() or at(0)
    // straight after an operation.
    std::vector<SecurityAuditEvent> audit() { return vault()->listSecurityAuditEvents(kTenant, 100); }
};

void TestStockOperations::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // When this check fails, Qt Test skips the test body, so no test runs on a vault that did not
    // open.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestStockOperations::cleanup()
{
    // Destroys the vault here and not at the next assignment in init(), where the new one would be
    // built while the old one was still alive.
    m_fresh.reset();
}

void TestStockOperations::adjustmentWorkedExamples_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("active");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("summary");
    // 3 - 5 would be -2, but stock stops at 0. The text keeps the requested -5.00 beside the real
    // move from 3.00 to 0.00, and the severity rises to warning.
    QTest::newRow("deduct more than stock")
        << 3.0 << -5.0 << true << 0.0 << "warning"
        << "Manual stock adjustment on 'Milk 500ml': -5.00 (from 3.00 to 0.00 pcs)";
    QTest::newRow("add ten") << 3.0 << 10.0 << true << 13.0 << "info"
                             << "Manual stock adjustment on 'Milk 500ml': +10.00 (from 3.00 to 13.00 pcs)";
    // A delta of 0 is not skipped: it succeeds, queues an outbox entry and writes an audit event,
    // with the sign shown as +0.00.
    QTest::newRow("zero") << 3.0 << 0.0 << true << 3.0 << "info"
                          << "Manual stock adjustment on 'Milk 500ml': +0.00 (from 3.00 to 3.00 pcs)";
    // Being inactive does not block an adjustment: 2 + 1 = 3, reported like that of an active
    // product.
    QTest::newRow("inactive product")
        << 2.0 << 1.0 << false << 3.0 << "info"
        << "Manual stock adjustment on 'Milk 500ml': +1.00 (from 2.00 to 3.00 pcs)";
}

void TestStockOperations::adjustmentWorkedExamples()
{
    QFETCH(double, stock);
    QFETCH(double, delta);
    QFETCH(bool, active);
    QFETCH(double, after);
    QFETCH(QString, severity);
    QFETCH(QString, summary);
    InventoryItem item = makeItem(QStringLiteral("Milk 500ml"), stock);
    item.is_active = active;
    item = saved(item);
    // Taken after the product is saved, so the + 1 below counts the adjustment alone.
    const int outbox = outboxCount();
    QString error;
    QVERIFY2(vault()->adjustItemStock(kTenant, item.id, delta, QString(), &error), qPrintable(error));
    QCOMPARE(stored(item.id).stock_qty, after);
    QCOMPARE(outboxCount(), outbox + 1);
    const auto events = audit();
    QVERIFY(!events.empty());
    // Saving the product came earlier, so the front event is the one made by the adjustment.
    QCOMPARE(events.front().event_type, QStringLiteral("stock_adjust"));
    QCOMPARE(events.front().severity, severity);
    QCOMPARE(events.front().summary, summary);
}

// Two refusals, an unknown id and a known id under an empty tenant. Neither may touch the stock,
// the outbox or the audit log. Both calls leave out the error pointer, which is optional.
void TestStockOperations::adjustmentOfUnknownProduct()
{
    const InventoryItem item = saved(makeItem(QStringLiteral("Bread"), 4));
    const int outbox = outboxCount();
    const std::size_t events = audit().size();
    QVERIFY(!vault()->adjustItemStock(kTenant, QStringLiteral("nope"), 1));
    QVERIFY(!vault()->adjustItemStock(QString(), item.id, 1));
    QCOMPARE(outboxCount(), outbox);
    QCOMPARE(audit().size(), events);
    QCOMPARE(stored(item.id).stock_qty, 4.0);
}

void TestStockOperations::adjustmentOfVariants()
{
    InventoryItem shirt = makeItem(QStringLiteral("Shirt"), 0);
    shirt.variants = {variant(QStringLiteral("s"), QStringLiteral("Small"), 2),
                      variant(QStringLiteral("m"), QStringLiteral("Medium"), 5)};
    shirt = saved(shirt);
    // The product's stock is the sum of its variants, 2 + 5 = 7; the 0 given to makeItem is
    // replaced on saving.
    QCOMPARE(shirt.stock_qty, 7.0);
    const std::size_t events = audit().size();

    QString error;
    // Without a variant id the vault cannot tell which stock to move, so it refuses and asks for
    // the variant. An unknown id such as "xl" below is refused too.
    QVERIFY(!vault()->adjustItemStock(kTenant, shirt.id, 3, QString(), &error));
    QVERIFY(error.contains(QStringLiteral("choose the variant")));
    QVERIFY(!vault()->adjustItemStock(kTenant, shirt.id, 3, QStringLiteral("xl"), &error));
    QCOMPARE(audit().size(), events); // nothing moved, nothing reported
    QCOMPARE(stored(shirt.id).stock_qty, 7.0);

    // The floor applies to the variant: 2 - 4 stops at 0. The product's stock is then summed
    // again, 0 + 5 = 5, and not lowered by the requested 4, which would give 3.
    QVERIFY2(vault()->adjustItemStock(kTenant, shirt.id, -4, QStringLiteral("s"), &error), qPrintable(error));
    const InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, 0.0);
    QCOMPARE(after.variants.at(1).stock_qty, 5.0);
    QCOMPARE(after.stock_qty, 5.0);
    // The text names product and variant, and its from and to figures are the variant's stock
    // (2.00 to 0.00), not the product's (7 to 5).
    QCOMPARE(audit().front().summary,
             QStringLiteral("Manual stock adjustment on 'Shirt (Small)': -4.00 (from 2.00 to 0.00 pcs)"));
}

// Stock, outbox entry and audit event belong to one transaction. The audit insert is made to fail,
// and the stock and the outbox must then be as they were before.
void TestStockOperations::adjustmentRollsBackWhole()
{
    const InventoryItem item = saved(makeItem(QStringLiteral("Rice"), 10));
    const int outbox = outboxCount();
    {
        // The trigger is stored in the database file itself, so the vault's own connection meets
        // it as well. The block ends the raw handle's life before the vault writes again.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_audit BEFORE INSERT ON security_audit_log "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    // Created after the setup, so the count of 0 below speaks of the failed call alone: a
    // rolled-back change must not announce itself to listeners.
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!vault()->adjustItemStock(kTenant, item.id, -3, QString(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored(item.id).stock_qty, 10.0);
    QCOMPARE(outboxCount(), outbox);
}

// The unit cost comes from the first source above 0: the cost given in the entry, then the
// product's cost price, then 65 % of its selling price.
void TestStockOperations::writeOffPricing_data()
{
    QTest::addColumn<double>("givenCost");
    QTest::addColumn<double>("costPrice");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("unitCost");
    QTest::addColumn<bool>("journal");
    QTest::newRow("given cost kept") << 12.0 << 40.0 << 100.0 << 12.0 << true;
    QTest::newRow("cost price") << 0.0 << 40.0 << 100.0 << 40.0 << true;
    // 65 % of 100 gives 65 a unit, so the two units written off are worth 130.
    QTest::newRow("estimated from price") << 0.0 << 0.0 << 100.0 << 65.0 << true;
    // With nothing to value the goods by, the write-off still goes through and lowers the stock,
    // but a value of 0 makes no journal entry.
    QTest::newRow("no cost, no price") << 0.0 << 0.0 << 0.0 << 0.0 << false;
}

void TestStockOperations::writeOffPricing()
{
    QFETCH(double, givenCost);
    QFETCH(double, costPrice);
    QFETCH(double, unitPrice);
    QFETCH(double, unitCost);
    QFETCH(bool, journal);
    const InventoryItem item = saved(makeItem(QStringLiteral("Yoghurt"), 10, costPrice, unitPrice));
    StockWastageEntry e;
    e.item_id = item.id;
    e.qty_written_off = 2;
    e.unit_cost = givenCost;
    // Emptied so that the "KES" expected below has to come from the vault and not from a default
    // in the record.
    e.currency.clear();
    QString error;
    QVERIFY2(vault()->recordStockWastage(kTenant, e, &error), qPrintable(error));
    // recordStockWastage fills in the caller's entry: unit cost, total, currency, approver and
    // journal number are read from the same object that was passed in.
    QCOMPARE(e.unit_cost, unitCost);
    QCOMPARE(e.total_cost_value, 2 * unitCost);
    QCOMPARE(e.currency, QStringLiteral("KES"));
    QVERIFY(!e.approved_by.isEmpty());
    QCOMPARE(stored(item.id).stock_qty, 8.0);
    const auto journals = vault()->listJournalEntries(kTenant);
    QCOMPARE(!journals.empty(), journal);
    // The entry holds a journal number exactly when a journal was written, so an empty number can
    // be read as "no journal".
    QCOMPARE(e.journal_number.isEmpty(), !journal);
    if (journal) {
        QCOMPARE(journals.front().entry_number, e.journal_number);
        // The debit line comes first and the credit line second, both for the full value: 2 x 40 =
        // 80 in the "cost price" row.
        QCOMPARE(journals.front().lines.at(0).account_code, QStringLiteral("6600"));
        QCOMPARE(journals.front().lines.at(0).debit, 2 * unitCost);
        QCOMPARE(journals.front().lines.at(1).account_code, QStringLiteral("1200"));
        QCOMPARE(journals.front().lines.at(1).credit, 2 * unitCost);
        // The test sets no reason, so "expired" is what an entry carries when none is given.
        QCOMPARE(journals.front().memo,
                 QStringLiteral("Stock Write-Off WST-0001 (Yoghurt · 2.00 pcs — expired)"));
    }
    // This local hides the stored() helper for the rest of the function, so the product has to be
    // looked up above this line.
    const auto stored = vault()->loadStockWastage(kTenant);
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(stored.front(), e);
}

void TestStockOperations::writeOffNumberingAndAudit()
{
    const InventoryItem item = saved(makeItem(QStringLiteral("Eggs"), 5, 10));
    StockWastageEntry first;
    first.item_id = item.id;
    // The limit includes the stock itself: writing off 5 of 5 is allowed and leaves 0. The refusal
    // rows test 5 of 4.
    first.qty_written_off = 5; // exactly the stock on hand
    first.reason_category = QStringLiteral("breakage");
    QVERIFY(vault()->recordStockWastage(kTenant, first));
    QCOMPARE(first.wastage_number, QStringLiteral("WST-0001"));
    QCOMPARE(stored(item.id).stock_qty, 0.0);
    // One write-off leaves two events. It lowers the stock through an adjustment, which logs
    // first, and then reports itself, so the newest event is the write-off.
    const auto events = audit();
    QCOMPARE(events.at(0).event_type, QStringLiteral("stock_wastage_writeoff"));
    // 5 eggs at the cost price of 10 make 50.00.
    QCOMPARE(events.at(0).summary,
             QStringLiteral("WST-0001 wrote off 5.00 pcs of Eggs (breakage) — Cost Value: KES 50.00"));
    QCOMPARE(events.at(1).event_type, QStringLiteral("stock_adjust"));

    // The first write-off emptied the stock; without these 3 units the next two would be refused
    // for lack of stock.
    vault()->adjustItemStock(kTenant, item.id, 3);
    StockWastageEntry given;
    given.item_id = item.id;
    given.qty_written_off = 1;
    given.wastage_number = QStringLiteral("WST-CUSTOM");
    QVERIFY(vault()->recordStockWastage(kTenant, given));
    QCOMPARE(given.wastage_number, QStringLiteral("WST-CUSTOM"));
    StockWastageEntry third;
    third.item_id = item.id;
    third.qty_written_off = 1;
    QVERIFY(vault()->recordStockWastage(kTenant, third));
    // An entry with a number of its own still takes a place in the sequence: WST-CUSTOM was the
    // second, so the third gets 0003 and not 0002.
    QCOMPARE(third.wastage_number, QStringLiteral("WST-0003"));
    // The register lists the newest entry first.
    QCOMPARE(vault()->loadStockWastage(kTenant).front().id, third.id);
}

// Each row must be refused with exactly this message. A missing product and a zero quantity share
// one, while an unknown id has its own.
void TestStockOperations::writeOffRefusals_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("message");
    QTest::newRow("no product") << QString() << 1.0
                                << "Select a product and enter a write-off quantity greater than zero.";
    QTest::newRow("zero quantity") << "milk" << 0.0
                                   << "Select a product and enter a write-off quantity greater than zero.";
    QTest::newRow("unknown product") << "ghost" << 1.0 << "Selected product not found.";
    // The product holds 4, so 5 is the smallest whole quantity over the limit. A manual adjustment
    // would stop at 0 here; a write-off is refused.
    QTest::newRow("one more than stock")
        << "milk" << 5.0 << "Write-off quantity exceeds current stock on hand.";
}

void TestStockOperations::writeOffRefusals()
{
    QFETCH(QString, itemId);
    QFETCH(double, qty);
    QFETCH(QString, message);
    InventoryItem milk = makeItem(QStringLiteral("Milk"), 4, 30);
    // A fixed id in place of the generated one, so that the data rows can name the product.
    milk.id = QStringLiteral("milk");
    saved(milk);
    const int outbox = outboxCount();
    const std::size_t events = audit().size();
    StockWastageEntry e;
    e.item_id = itemId;
    e.qty_written_off = qty;
    QString error;
    QVERIFY(!vault()->recordStockWastage(kTenant, e, &error));
    QCOMPARE(error, message);
    // From here on, each place a write-off would change is checked: stock, outbox, audit log,
    // wastage register and journals.
    QCOMPARE(stored(milk.id).stock_qty, 4.0);
    QCOMPARE(outboxCount(), outbox);
    QCOMPARE(audit().size(), events);
    QVERIFY(vault()->loadStockWastage(kTenant).empty());
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
}

void TestStockOperations::writeOffOfVariant()
{
    InventoryItem shoe = makeItem(QStringLiteral("Shoe"), 0, 200);
    shoe.variants = {variant(QStringLiteral("40"), QStringLiteral("Size 40"), 3),
                     variant(QStringLiteral("41"), QStringLiteral("Size 41"), 1)};
    shoe = saved(shoe);
    StockWastageEntry e;
    e.item_id = shoe.id;
    e.qty_written_off = 2;
    QString error;
    QVERIFY(!vault()->recordStockWastage(kTenant, e, &error));
    QVERIFY(error.contains(QStringLiteral("choose the variant")));
    // Measured against the chosen variant, not the product: 2 is too many for size 41 with 1 in
    // stock, though the shoe has 4 in all.
    QVERIFY(!vault()->recordStockWastage(kTenant, e, &error, QStringLiteral("41"))); // only 1 of size 41
    QCOMPARE(error, QStringLiteral("Write-off quantity exceeds current stock on hand."));
    QVERIFY2(vault()->recordStockWastage(kTenant, e, &error, QStringLiteral("40")), qPrintable(error));
    const InventoryItem after = stored(shoe.id);
    // 3 - 2 = 1 for size 40, and the product's stock becomes 1 + 1 = 2.
    QCOMPARE(after.variants.at(0).stock_qty, 1.0);
    QCOMPARE(after.stock_qty, 2.0);
    QCOMPARE(e.item_name, QStringLiteral("Shoe (Size 40)"));
}

// The failure is forced at the journal insert. The cost price of 20 is needed for that: a
// write-off worth 0 makes no journal, so the trigger would not fire.
void TestStockOperations::writeOffRollsBackWhole()
{
    const InventoryItem item = saved(makeItem(QStringLiteral("Flour"), 10, 20));
    const int outbox = outboxCount();
    const std::size_t events = audit().size();
    // The wastage register is kept as one secure value per tenant. Comparing its raw text before
    // and after shows that the whole register was left alone.
    const QString before = vault()->readSecureValue(QStringLiteral("stock_wastage_") + kTenant);
    {
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_jrn BEFORE INSERT ON journal_entries "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    StockWastageEntry e;
    e.item_id = item.id;
    e.qty_written_off = 3;
    QString error;
    QVERIFY(!vault()->recordStockWastage(kTenant, e, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(e.wastage_number.isEmpty()); // the caller's record is untouched
    QCOMPARE(stored(item.id).stock_qty, 10.0);
    QCOMPARE(outboxCount(), outbox);
    QCOMPARE(audit().size(), events);
    QCOMPARE(vault()->readSecureValue(QStringLiteral("stock_wastage_") + kTenant), before);
}

void TestStockOperations::coldChainReadings_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("reading");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("summary");
    // Both ends of the band belong to it, so 8.0 in a band up to 8.0 is compliant and 8.1 in the
    // next row is not.
    QTest::newRow("on the edge")
        << 2.0 << 8.0 << 8.0 << "info"
        << "Cold-Chain COLD-LOG-0001 (Fridge A): 8.0°C [Band 2.0°C..8.0°C] — COMPLIANT";
    QTest::newRow("above")
        << 2.0 << 8.0 << 8.1 << "warning"
        << "Cold-Chain COLD-LOG-0001 (Fridge A): 8.1°C [Band 2.0°C..8.0°C] — EXCURSION ALERT";
    QTest::newRow("below")
        << 2.0 << 8.0 << 1.9 << "warning"
        << "Cold-Chain COLD-LOG-0001 (Fridge A): 1.9°C [Band 2.0°C..8.0°C] — EXCURSION ALERT";
    // Limits entered as 8 to 2 are swapped before the check. Unswapped, no reading could lie in
    // the band, and 5.0 would raise an alert.
    QTest::newRow("band typed backwards")
        << 8.0 << 2.0 << 5.0 << "info"
        << "Cold-Chain COLD-LOG-0001 (Fridge A): 5.0°C [Band 2.0°C..8.0°C] — COMPLIANT";
}

void TestStockOperations::coldChainReadings()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, reading);
    QFETCH(QString, severity);
    QFETCH(QString, summary);
    ColdChainTempLog log;
    log.unit_name = QStringLiteral("Fridge A");
    log.min_allowed_temp_c = low;
    log.max_allowed_temp_c = high;
    log.recorded_temp_c = reading;
    QVERIFY(vault()->recordColdChainTempLog(kTenant, log));
    // The swap reaches the caller's record too, so these two checks hold for the reversed row as
    // for the others.
    QCOMPARE(log.min_allowed_temp_c, 2.0);
    QCOMPARE(log.max_allowed_temp_c, 8.0);
    const auto events = audit();
    QCOMPARE(events.front().event_type, QStringLiteral("cold_chain_temp_log"));
    QCOMPARE(events.front().severity, severity);
    QCOMPARE(events.front().summary, summary);
    const auto stored = vault()->loadColdChainTempLogs(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // The whole record is compared, which covers what the vault filled in as well as what the test
    // set.
    QCOMPARE(stored.front(), log);
}

void TestStockOperations::coldChainNumberingAndRefusal()
{
    ColdChainTempLog blank;
    // Spaces alone count as no name; the refusal below must also leave the register empty.
    blank.unit_name = QStringLiteral("   ");
    QString error;
    QVERIFY(!vault()->recordColdChainTempLog(kTenant, blank, &error));
    QCOMPARE(error, QStringLiteral("Enter fridge, freezer, milk-cooler, or cold-room unit name."));
    QVERIFY(vault()->loadColdChainTempLogs(kTenant).empty());

    ColdChainTempLog given;
    given.unit_name = QStringLiteral("Cooler");
    given.log_number = QStringLiteral("MINE-1");
    QVERIFY(vault()->recordColdChainTempLog(kTenant, given));
    QCOMPARE(given.log_number, QStringLiteral("MINE-1"));
    // Nobody was named as inspector, so the vault puts in a name that is not blank.
    QVERIFY(!given.inspector_name.trimmed().isEmpty());
    ColdChainTempLog next;
    next.unit_name = QStringLiteral("Cooler");
    QVERIFY(vault()->recordColdChainTempLog(kTenant, next));
    // As with write-offs, the log numbered MINE-1 counts as the first, so the next one is 0002.
    QCOMPARE(next.log_number, QStringLiteral("COLD-LOG-0002"));
    QCOMPARE(vault()->loadColdChainTempLogs(kTenant).front().id, next.id);
}

// Expected volume is opening plus deliveries minus sold, never below 0. The variance is the
// physical dip minus that, so a loss is negative.
void TestStockOperations::tankDips_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("deliveries");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("closing");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("summary");
    // 1000 - 1200 would be -200; taken as 0, it matches the empty tank and leaves no variance.
    QTest::newRow("expected floors at 0")
        << 1000.0 << 0.0 << 1200.0 << 0.0 << 15.0 << "info"
        << "Tank Dip TNK-DIP-0001 (Diesel 1): Expected 0.0 L vs Physical 0.0 L (Var 0.0 L)";
    // A loss of exactly the tolerance, 485 - 500 = -15, is still info. One tenth of a litre more,
    // in the next row, gives a warning.
    QTest::newRow("loss at tolerance")
        << 1000.0 << 0.0 << 500.0 << 485.0 << 15.0 << "info"
        << "Tank Dip TNK-DIP-0001 (Diesel 1): Expected 500.0 L vs Physical 485.0 L (Var -15.0 L)";
    QTest::newRow("loss beyond tolerance")
        << 1000.0 << 0.0 << 500.0 << 484.9 << 15.0 << "warning"
        << "Tank Dip TNK-DIP-0001 (Diesel 1): Expected 500.0 L vs Physical 484.9 L (Var -15.1 L)";
    // A tolerance entered as -15 leads to the same warning as 15 for the same loss of 15.1.
    QTest::newRow("negative tolerance")
        << 1000.0 << 0.0 << 500.0 << 484.9 << -15.0 << "warning"
        << "Tank Dip TNK-DIP-0001 (Diesel 1): Expected 500.0 L vs Physical 484.9 L (Var -15.1 L)";
    // 1000 + 200 - 500 = 700 expected against 800 measured. The gain of 100 is far over the
    // tolerance, yet stays info, because only losses raise a warning.
    QTest::newRow("gain")
        << 1000.0 << 200.0 << 500.0 << 800.0 << 15.0 << "info"
        << "Tank Dip TNK-DIP-0001 (Diesel 1): Expected 700.0 L vs Physical 800.0 L (Var 100.0 L)";
}

void TestStockOperations::tankDips()
{
    QFETCH(double, opening);
    QFETCH(double, deliveries);
    QFETCH(double, sold);
    QFETCH(double, closing);
    QFETCH(double, tolerance);
    QFETCH(QString, severity);
    QFETCH(QString, summary);
    BulkTankDipLog dip;
    dip.tank_name = QStringLiteral("Diesel 1");
    dip.opening_dip_liters = opening;
    dip.deliveries_added_liters = deliveries;
    dip.metered_dispensed_liters = sold;
    dip.closing_physical_dip_liters = closing;
    dip.allowed_tolerance_liters = tolerance;
    QVERIFY(vault()->recordBulkTankDipLog(kTenant, dip));
    const auto events = audit();
    QCOMPARE(events.front().event_type, QStringLiteral("bulk_tank_dip_reconciliation"));
    QCOMPARE(events.front().severity, severity);
    QCOMPARE(events.front().summary, summary);
    QCOMPARE(vault()->loadBulkTankDipLogs(kTenant).front(), dip);
}

void TestStockOperations::tankDipDefaults()
{
    BulkTankDipLog blank;
    QString error;
    QVERIFY(!vault()->recordBulkTankDipLog(kTenant, blank, &error));
    QCOMPARE(error, QStringLiteral("Enter fuel, LPG, or borehole water tank identifier."));
    BulkTankDipLog dip;
    dip.tank_name = QStringLiteral("LPG");
    dip.currency.clear();
    // Spaces alone count as no inspector and are replaced, as the check below shows. The cleared
    // currency likewise comes back as "KES".
    dip.inspector_name = QStringLiteral("  ");
    QVERIFY(vault()->recordBulkTankDipLog(kTenant, dip));
    QCOMPARE(dip.dip_number, QStringLiteral("TNK-DIP-0001"));
    QCOMPARE(dip.currency, QStringLiteral("KES"));
    QVERIFY(!dip.inspector_name.trimmed().isEmpty());
    QVERIFY(!dip.recorded_at.isEmpty());
}

// Runs the tests on a QCoreApplication, without a display. The .moc include after it is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStockOperations)
#include "tst_stockoperations.moc"
