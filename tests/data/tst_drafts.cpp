#include "FreshVault.h"

#include "data/VaultDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

class TestDrafts : public QObject {
    Q_OBJECT

private slots:
    void cartDraftStoresIdsOnly();
    void cartDraftClear();
    void docEditorDraftRoundTrip();
    void docEditorDraftUnreadable();
};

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

    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->savePosCartDraft({plain, variant}, QStringLiteral("Wanjiku"), QStringLiteral("0712"),
                                    QStringLiteral("M-Pesa")));
    QCOMPARE(changed.count(), 0);
    const QString text = fresh->readSecureValue(QStringLiteral("pos_cart_draft"));
    QVERIFY(!text.contains(QLatin1Char(' ')));
    const QJsonObject draft = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(draft.value(QLatin1String("customer_name")).toString(), QStringLiteral("Wanjiku"));
    QCOMPARE(draft.value(QLatin1String("customer_phone")).toString(), QStringLiteral("0712"));
    QCOMPARE(draft.value(QLatin1String("payment_method")).toString(), QStringLiteral("M-Pesa"));
    const QJsonArray items = draft.value(QLatin1String("items")).toArray();
    QCOMPARE(items.size(), 2);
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
    VaultDatabase closed;
    QVERIFY(closed.loadDocEditorDraft().isEmpty());
    QVERIFY(!closed.saveDocEditorDraft(QJsonObject{{"a", 1}}));
}

QTEST_GUILESS_MAIN(TestDrafts)
#include "tst_drafts.moc"
