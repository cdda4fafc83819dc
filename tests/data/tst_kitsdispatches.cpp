// Till-desk registers: product kits (priced from the catalogue when saved)
// and delivery dispatches, whose recipient code is random, kept only as a
// hash and handed out once.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/staff/StaffPinHash.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"

#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Only the id and quantity are set. The name and unit stay blank so the tests can see what
// saveProductKitBundle fills in from the catalogue.
ProductKitComponent part(const QString &itemId, double qty)
{
    ProductKitComponent c;
    c.item_id = itemId;
    c.qty_per_kit = qty;
    return c;
}

// Either argument may be blank: dispatchSaved gives only an address and codeShownOnceAndKept only
// a name, and both are accepted. dispatchRefused blanks the two together. Currency is left unset
// for the save to fill.
DeliveryDispatch dispatch(const QString &name, const QString &address)
{
    DeliveryDispatch d;
    d.customer_name = name;
    d.delivery_address = address;
    d.rider_name = QStringLiteral("Ochieng");
    d.cod_amount = 1500;
    return d;
}

} // namespace

class TestKitsDispatches : public QObject {
    Q_OBJECT

private slots:
    // Recipient codes are hashed by the staff PIN hash, so its cost is set once here, before any
    // test saves a dispatch.
    void initTestCase() { QVERIFY(setStaffPinHashCost({10, 8, 1})); }
    void init();
    void cleanup();

    void kitPriced();
    void kitWithoutCataloguedParts();
    void kitRefused_data();
    void kitRefused();
    void kitResavedAfterPriceChange();
    void kitsNumbered();

    void dispatchSaved();
    void dispatchRefused();
    void codeShownOnceAndKept();
    void codesAreRandom();
    void codeChecked_data();
    void codeChecked();

private:
    // The first star follows the pointer, the second is FreshVault's own operator that gives the
    // database. Use it only between init() and cleanup(), as m_fresh is null outside them.
    VaultDatabase &v() { return **m_fresh; }
    InventoryItem product(const QString &name, double price);
    // Owned here: made in init(), deleted and set back to null in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

// Each test, and each data row, gets a new vault, so numbering starts again at 0001 and the size
// checks count only what the test itself saved.
void TestKitsDispatches::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestKitsDispatches::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Saves a catalogue item and returns it with its id, which kits refer to. A failed save only
// warns, because QVERIFY returns without a value and so cannot stand in a function that returns
// one; the test's own checks then fail.
InventoryItem TestKitsDispatches::product(const QString &name, double price)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("btl");
    item.unit_price = price;
    QString error;
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

// ---- kits ----

void TestKitsDispatches::kitPriced()
{
    const InventoryItem shampoo = product(QStringLiteral("Shampoo"), 150);
    const InventoryItem oil = product(QStringLiteral("Hair oil"), 300);
    ProductKitBundle kit;
    kit.kit_name = QStringLiteral("Salon pack");
    kit.bundle_price = 500;
    kit.components = {part(shampoo.id, 2), part(oil.id, 1)};
    // The save writes back into kit: the code, the parts' names and units and the summed price are
    // all read from it below.
    QVERIFY(v().saveProductKitBundle(kTenant, kit));
    QCOMPARE(kit.kit_code, QStringLiteral("KIT-0001"));
    // 2 x 150 + 1 x 300 = 600, what the parts cost when sold singly; the bundle price of 500 plays
    // no part in it.
    QCOMPARE(kit.standalone_sum_price, 600.0);
    QCOMPARE(kit.components[0].item_name, QStringLiteral("Shampoo"));
    QCOMPARE(kit.components[1].item_name, QStringLiteral("Hair oil"));
    QCOMPARE(kit.components[1].unit, QStringLiteral("btl"));
    const auto stored = v().loadProductKitBundles(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // Comparing the written-out records covers each field writeRecord puts out, so the caller's
    // copy and the stored one cannot drift apart unnoticed.
    QCOMPARE(writeRecord(stored.front()), writeRecord(kit));
}

// No catalogue item has the id "gone", so there is no price to sum and no name to copy. The save
// still succeeds and keeps the caller's 750 and "Old item" rather than overwriting them with zero
// or blank.
void TestKitsDispatches::kitWithoutCataloguedParts()
{
    ProductKitBundle kit;
    kit.kit_name = QStringLiteral("Mystery box");
    kit.bundle_price = 500;
    kit.standalone_sum_price = 750;
    kit.components = {part(QStringLiteral("gone"), 1)};
    kit.components[0].item_name = QStringLiteral("Old item");
    QVERIFY(v().saveProductKitBundle(kTenant, kit));
    QCOMPARE(kit.standalone_sum_price, 750.0);
    QCOMPARE(kit.components[0].item_name, QStringLiteral("Old item"));
    QCOMPARE(kit.components[0].unit, QStringLiteral("pcs"));
}

// Each row breaks one rule and keeps the other two, so a refusal can be put down to that rule
// alone.
void TestKitsDispatches::kitRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("withParts");
    QTest::newRow("no price") << "Pack" << 0.0 << true;
    QTest::newRow("no parts") << "Pack" << 500.0 << false;
    // Spaces only: the name is not empty, so it is refused only if it is trimmed before the check.
    QTest::newRow("blank name") << "   " << 500.0 << true;
}

void TestKitsDispatches::kitRefused()
{
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(bool, withParts);
    ProductKitBundle kit;
    kit.kit_name = name;
    kit.bundle_price = price;
    // The part is not in the catalogue, which is no ground for refusal by itself, as
    // kitWithoutCataloguedParts shows.
    if (withParts) kit.components = {part(QStringLiteral("x"), 1)};
    // The spy must be in place before the save. A refused save may neither announce a change nor
    // leave a record.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QVERIFY(!v().saveProductKitBundle(kTenant, kit));
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadProductKitBundles(kTenant).empty());
}

void TestKitsDispatches::kitResavedAfterPriceChange()
{
    InventoryItem shampoo = product(QStringLiteral("Shampoo"), 150);
    ProductKitBundle kit;
    kit.kit_name = QStringLiteral("Salon pack");
    kit.bundle_price = 250;
    kit.components = {part(shampoo.id, 2)};
    QVERIFY(v().saveProductKitBundle(kTenant, kit));
    // A second kit is saved in between so that the resaved one is no longer the newest. Its place
    // and number can then be seen to stay as they were.
    ProductKitBundle other;
    other.kit_name = QStringLiteral("Other");
    other.bundle_price = 100;
    other.components = {part(shampoo.id, 1)};
    QVERIFY(v().saveProductKitBundle(kTenant, other));
    shampoo.unit_price = 175;
    QVERIFY(v().saveInventoryItem(shampoo, false));
    // kit still carries what the first save wrote into it, so this replaces the stored kit: two
    // kits afterwards, not three.
    QVERIFY(v().saveProductKitBundle(kTenant, kit));
    const auto stored = v().loadProductKitBundles(kTenant);
    QCOMPARE(int(stored.size()), 2);
    QCOMPARE(stored[1].kit_code, QStringLiteral("KIT-0001"));
    // The sum is worked out again at each save: 2 x 175 = 350, where the first save had 2 x 150 =
    // 300.
    QCOMPARE(stored[1].standalone_sum_price, 350.0);
}

void TestKitsDispatches::kitsNumbered()
{
    const InventoryItem shampoo = product(QStringLiteral("Shampoo"), 150);
    for (int i = 0; i < 3; ++i) {
        ProductKitBundle kit;
        kit.kit_name = QStringLiteral("Pack %1").arg(i);
        kit.bundle_price = 100;
        kit.components = {part(shampoo.id, 1)};
        QVERIFY(v().saveProductKitBundle(kTenant, kit));
    }
    // The list has the newest kit in front, so the third save's number is found there.
    QCOMPARE(v().loadProductKitBundles(kTenant).front().kit_code, QStringLiteral("KIT-0003"));
}

// ---- dispatches ----

void TestKitsDispatches::dispatchSaved()
{
    DeliveryDispatch d = dispatch(QString(), QStringLiteral("Kilimani, Argwings Kodhek Rd"));
    d.status = QStringLiteral("pending");
    QString code;
    QString error;
    QVERIFY2(v().saveDeliveryDispatch(kTenant, d, &code, &error), qPrintable(error));
    QCOMPARE(d.dispatch_number, QStringLiteral("DSP-0001"));
    QCOMPARE(d.currency, QStringLiteral("KES"));
    QVERIFY(!d.created_at.isEmpty());
    QCOMPARE(d.status, QStringLiteral("pending"));
    const auto stored = v().loadDeliveryDispatches(kTenant);
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(writeRecord(stored.front()), writeRecord(d));

    // The rider changes: replaced in place, number and code as they were.
    d.rider_name = QStringLiteral("Mutua");
    QString again;
    // d came back from the first save with its identity filled in, so this is an update. No new
    // code is made, and the out parameter stays empty.
    QVERIFY(v().saveDeliveryDispatch(kTenant, d, &again));
    QVERIFY(again.isEmpty());
    const auto after = v().loadDeliveryDispatches(kTenant);
    QCOMPARE(int(after.size()), 1);
    QCOMPARE(after.front().rider_name, QStringLiteral("Mutua"));
    // The hash is salted, so an equal string means it was carried over and not made again, even
    // from the same code.
    QCOMPARE(after.front().recipient_otp, stored.front().recipient_otp);
    QCOMPARE(after.front().dispatch_number, QStringLiteral("DSP-0001"));
}

void TestKitsDispatches::dispatchRefused()
{
    // Both fields hold only spaces, so they must be trimmed to be seen as missing.
    DeliveryDispatch d = dispatch(QStringLiteral("  "), QStringLiteral(" "));
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString code;
    QVERIFY(!v().saveDeliveryDispatch(kTenant, d, &code));
    QVERIFY(code.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadDeliveryDispatches(kTenant).empty());
}

void TestKitsDispatches::codeShownOnceAndKept()
{
    DeliveryDispatch d = dispatch(QStringLiteral("Amina"), QString());
    QString code;
    QVERIFY(v().saveDeliveryDispatch(kTenant, d, &code));
    QCOMPARE(code.size(), 4);
    // The range leaves out leading zeros, so a code survives the trip through int and back that
    // codeChecked makes.
    QVERIFY(code.toInt() >= 1000 && code.toInt() <= 9999);
    // Neither the caller's record nor the stored register holds the code: the record keeps a
    // salted hash of it (whose hex digits may happen to spell any four digits).
    QVERIFY2(d.recipient_otp.startsWith(QLatin1String("s2$")), qPrintable(d.recipient_otp));
    QVERIFY(!staffPinHashIsOutdated(d.recipient_otp));
    QVERIFY(checkStaffPin(code, d.recipient_otp));
    // The quotes are part of the search, so only a whole JSON string equal to the code matches,
    // not four digits inside a longer hash.
    QVERIFY(!v().readSecureValue(QStringLiteral("delivery_dispatches_") + kTenant)
                 .contains(QLatin1String("\"") + code + u'"'));
    QVERIFY(v().checkDeliveryRecipientCode(kTenant, d.id, code));

    // A copy of the dispatch with the code cleared keeps the stored one.
    DeliveryDispatch cleared = d;
    cleared.recipient_otp.clear();
    QString none;
    // An empty hash on a dispatch already stored means "keep what is there"; it neither wipes the
    // code nor draws a new one. The first code still passes below.
    QVERIFY(v().saveDeliveryDispatch(kTenant, cleared, &none));
    QVERIFY(none.isEmpty());
    QVERIFY(v().checkDeliveryRecipientCode(kTenant, d.id, code));
}

void TestKitsDispatches::codesAreRandom()
{
    std::set<QString> codes;
    for (int i = 0; i < 12; ++i) {
        DeliveryDispatch d = dispatch(QStringLiteral("Amina"), QString());
        QString code;
        QVERIFY(v().saveDeliveryDispatch(kTenant, d, &code));
        codes.insert(code);
    }
    // Twelve draws from 9000 codes may repeat now and then, so the test does not ask for twelve
    // different ones. A fixed code, or two taking turns, would still fail.
    QVERIFY(codes.size() > 2);
}

// An empty dispatchId stands for the id of the dispatch the test saves, which is not known until
// then. The last row gives the right code for an unknown id and must fail.
void TestKitsDispatches::codeChecked_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("dispatchId");
    QTest::addColumn<bool>("ok");
    QTest::newRow("the code") << true << "" << true;
    QTest::newRow("another code") << false << "" << false;
    QTest::newRow("another dispatch") << true << "nope" << false;
}

void TestKitsDispatches::codeChecked()
{
    QFETCH(bool, right);
    QFETCH(QString, dispatchId);
    QFETCH(bool, ok);
    DeliveryDispatch d = dispatch(QStringLiteral("Amina"), QString());
    QString code;
    QVERIFY(v().saveDeliveryDispatch(kTenant, d, &code));
    // The wrong code is the next one up, say 4822 for 4821, and 9999 wraps to 1000. It keeps four
    // digits in range, so it is refused for its value and not for its shape.
    const QString given = right ? code : QString::number(code.toInt() == 9999 ? 1000 : code.toInt() + 1);
    QCOMPARE(v().checkDeliveryRecipientCode(kTenant, dispatchId.isEmpty() ? d.id : dispatchId, given), ok);
}

QTEST_GUILESS_MAIN(TestKitsDispatches)
#include "tst_kitsdispatches.moc"
