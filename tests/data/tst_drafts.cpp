/*
 * Checks how a vault keeps two kinds of unfinished work, the cart at the till and the document
 * editor's form, and gives them back. Each test opens its own FreshVault and works on one stored
 * text per draft. The cart is tested from both ends: one test saves lines and reads the raw JSON,
 * another writes the JSON by hand and loads lines from it. A stored cart refers to products by id,
 * so the restoring test saves its products in the same vault first. Missing and damaged drafts are
 * told apart by what happens to the caller's variables.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

// QTest runs each private slot as a test. The class is declared in a .cpp file, so the moc output
// has to be included at its end for Q_OBJECT to link.
class TestDrafts : public QObject {
    Q_OBJECT

private slots:
    void cartDraftStoresIdsOnly();
    void cartDraftClear();
    void cartDraftRestoresFromTheCatalogue();
    void cartDraftNothingStored();
    void cartDraftUnreadable();
    void docEditorDraftRoundTrip();
    void docEditorDraftUnreadable();
};

// The stored items are compared as whole objects, so an extra key, such as the product's name or
// the serial numbers, fails the test just as a missing one does.
void TestDrafts::cartDraftStoresIdsOnly()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CartLine plain;
    plain.item.id = QStringLiteral("item-1");
    plain.item.name = QStringLiteral("Sugar 1kg");
    plain.qty = 2;
    plain.serial_numbers = {QStringLiteral("SN1")};
    CartLine variant;
    variant.item.id = QStringLiteral("item-2");
    variant.qty = 1.5;
    variant.discount_percent = 10;
    variant.variant_id = QStringLiteral("v-xl");
    variant.variant_name = QStringLiteral("XL");

    // Created once the vault is open, so it counts only what the save emits. Saving a draft must
    // not announce a data change.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->savePosCartDraft({plain, variant}, QStringLiteral("Wanjiku"), QStringLiteral("0712"),
                                    QStringLiteral("M-Pesa")));
    QCOMPARE(changed.count(), 0);
    const QString text = fresh->readSecureValue(QStringLiteral("pos_cart_draft"));
    // None of the values expected in the draft has a space, so a space would mean indented JSON or
    // the name "Sugar 1kg" written along with the id.
    QVERIFY(!text.contains(QLatin1Char(' ')));
    const QJsonObject draft = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(draft.value(QLatin1String("customer_name")).toString(), QStringLiteral("Wanjiku"));
    QCOMPARE(draft.value(QLatin1String("customer_phone")).toString(), QStringLiteral("0712"));
    QCOMPARE(draft.value(QLatin1String("payment_method")).toString(), QStringLiteral("M-Pesa"));
    const QJsonArray items = draft.value(QLatin1String("items")).toArray();
    QCOMPARE(items.size(), 2);
    // Quantity and discount are written even when the discount is 0, while the variant keys appear
    // only on the line that has a variant.
    QCOMPARE(items.at(0).toObject(),
             (QJsonObject{{"item_id", "item-1"}, {"qty", 2.0}, {"discount_percent", 0.0}}));
    QCOMPARE(items.at(1).toObject(), (QJsonObject{{"item_id", "item-2"},
                                                  {"qty", 1.5},
                                                  {"discount_percent", 10.0},
                                                  {"variant_id", "v-xl"},
                                                  {"variant_name", "XL"}}));
}

void TestDrafts::cartDraftClear()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->savePosCartDraft({}, QString(), QString(), QStringLiteral("Cash")));
    QVERIFY(fresh->clearPosCartDraft());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("<none>")),
             QStringLiteral("<none>"));
}

namespace {

InventoryItem product(const QString &id, const QString &name, double price)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = QString::fromLatin1(kDefaultTenantId);
    p.name = name;
    p.unit_price = price;
    return p;
}

} // namespace

// Stores four products and a draft naming them, changes three of the products, then loads. Names
// and prices must come from the products as they are now, and the quantity, discount and variant
// from the draft.
void TestDrafts::cartDraftRestoresFromTheCatalogue()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    for (const InventoryItem &p : {product(QStringLiteral("p1"), QStringLiteral("Bread"), 60),
                                   product(QStringLiteral("p2"), QStringLiteral("Milk 500ml"), 55),
                                   product(QStringLiteral("p3"), QStringLiteral("Eggs tray"), 390),
                                   product(QStringLiteral("p4"), QStringLiteral("Soap"), 120)})
        QVERIFY2(fresh->saveInventoryItem(p, false, &error), qPrintable(error));
    // Written by hand to leave keys out: p2 has no quantity or discount, p3 and p4 no discount,
    // and there is no payment method, so the load has to supply the defaults.
    QVERIFY(fresh->writeSecureValue(
        QStringLiteral("pos_cart_draft"),
        QStringLiteral("{\"items\":[{\"item_id\":\"p1\",\"qty\":2,\"discount_percent\":5},{\"item_id\":\"p2\"},"
                       "{\"item_id\":\"p3\",\"qty\":1},{\"item_id\":\"p4\",\"qty\":3,\"variant_id\":\"v1\","
                       "\"variant_name\":\"Lemon\"}],\"customer_name\":\"Wanjiku\",\"customer_phone\":\"0712\"}")));

    // A price change shows on restore; an inactive product is restored; a
    // deleted one is dropped and the later lines keep their order.
    InventoryItem bread = product(QStringLiteral("p1"), QStringLiteral("Bread"), 65);
    QVERIFY(fresh->saveInventoryItem(bread, false, &error));
    QVERIFY(fresh->deactivateInventoryItem(QString::fromLatin1(kDefaultTenantId), QStringLiteral("p2"), &error));
    {
        // Removes the row behind the vault's back. The block ends the raw handle's life before the
        // vault loads the draft.
        RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM inventory_items WHERE id = 'p3';")));
    }

    // Filled with a marker, so a variable that the load fails to set is noticed.
    QString name = QStringLiteral("x"), phone = QStringLiteral("x"), method = QStringLiteral("x");
    const std::vector<CartLine> lines = fresh->loadPosCartDraft(&name, &phone, &method);
    // Four lines were stored and p3 is dropped, so p4 moves from index 3 to index 2.
    QCOMPARE(lines.size(), std::size_t(3));
    QCOMPARE(lines[0].item.id, QStringLiteral("p1"));
    QCOMPARE(lines[0].item.unit_price, 65.0);
    QCOMPARE(lines[0].qty, 2.0);
    QCOMPARE(lines[0].discount_percent, 5.0);
    QCOMPARE(lines[1].item.id, QStringLiteral("p2"));
    QCOMPARE(lines[1].qty, 1.0); // no "qty": one
    QCOMPARE(lines[1].discount_percent, 0.0);
    QCOMPARE(lines[2].item.id, QStringLiteral("p4"));
    QCOMPARE(lines[2].variant_id, QStringLiteral("v1"));
    QCOMPARE(lines[2].variant_name, QStringLiteral("Lemon"));
    QVERIFY(lines[2].serial_numbers.isEmpty());
    QCOMPARE(name, QStringLiteral("Wanjiku"));
    QCOMPARE(phone, QStringLiteral("0712"));
    QCOMPARE(method, QStringLiteral("Cash")); // none stored

    // Saving and restoring drops the serials.
    std::vector<CartLine> withSerials = lines;
    withSerials[0].serial_numbers = {QStringLiteral("IMEI-1")};
    QVERIFY(fresh->savePosCartDraft(withSerials, name, phone, QStringLiteral("Card")));
    // Null is accepted for the outputs the caller doesn't want.
    const std::vector<CartLine> again = fresh->loadPosCartDraft(nullptr, nullptr, &method);
    QCOMPARE(again.size(), std::size_t(3));
    QVERIFY(again[0].serial_numbers.isEmpty());
    QCOMPARE(method, QStringLiteral("Card"));
}

// With no draft at all, the caller's three variables keep their values; compare
// cartDraftUnreadable, where they are reset.
void TestDrafts::cartDraftNothingStored()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString name = QStringLiteral("keep"), phone = QStringLiteral("keep"), method = QStringLiteral("keep");
    QVERIFY(fresh->loadPosCartDraft(&name, &phone, &method).empty());
    QCOMPARE(name, QStringLiteral("keep"));
    QCOMPARE(phone, QStringLiteral("keep"));
    QCOMPARE(method, QStringLiteral("keep"));
}

// A stored text that can't be parsed gives no lines, as a missing one does, but the outputs are
// overwritten with their defaults: empty name, empty phone and "Cash".
void TestDrafts::cartDraftUnreadable()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("[broken")));
    QString name = QStringLiteral("keep"), phone = QStringLiteral("keep"), method = QStringLiteral("keep");
    QVERIFY(fresh->loadPosCartDraft(&name, &phone, &method).empty());
    QCOMPARE(name, QString());
    QCOMPARE(phone, QString());
    QCOMPARE(method, QStringLiteral("Cash"));
}

void TestDrafts::docEditorDraftRoundTrip()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->loadDocEditorDraft().isEmpty());
    const QJsonObject draft{{"doc_type", "purchase_order"},
                            {"customer", "Mabati Ltd"},
                            {"phone", ""},
                            {"email", "buy@mabati.example"},
                            {"notes", "Deliver Monday"},
                            {"rows", QJsonArray{QJsonObject{{"desc", "Iron sheets"}, {"qty", 20}, {"price", 950}}}}};
    QVERIFY(fresh->saveDocEditorDraft(draft));
    // The whole object is compared, so the empty phone and the nested rows must survive as well.
    QCOMPARE(fresh->loadDocEditorDraft(), draft);
    QVERIFY(fresh->clearDocEditorDraft());
    QVERIFY(fresh->loadDocEditorDraft().isEmpty());
}

void TestDrafts::docEditorDraftUnreadable()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("doc_editor_draft"), QStringLiteral("{not json")));
    QVERIFY(fresh->loadDocEditorDraft().isEmpty());
    // A vault that was never opened loads an empty draft and refuses to save one, without needing
    // a file.
    VaultDatabase closed;
    QVERIFY(closed.loadDocEditorDraft().isEmpty());
    QVERIFY(!closed.saveDocEditorDraft(QJsonObject{{"a", 1}}));
}

QTEST_GUILESS_MAIN(TestDrafts)
#include "tst_drafts.moc"
