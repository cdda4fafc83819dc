// Till returns: a credit note valued at the net price paid, stock and serials
// back, and no sale refunded twice.
#include "FreshVault.h"

#include "data/VaultDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {
const QString kTenant = QString::fromLatin1(kDefaultTenantId);
}

class TestTillReturn : public QObject {
    Q_OBJECT

private slots:
    void partialRepeatedAndRefused();
};

void TestTillReturn::partialRepeatedAndRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    InventoryItem p;
    p.id = QStringLiteral("p1");
    p.tenant_id = kTenant;
    p.name = QStringLiteral("Kettle");
    p.unit_price = 100;
    p.tax_rate = 16;
    p.stock_qty = 10;
    QVERIFY(v.saveInventoryItem(p, false));
    CartLine line;
    line.item = p;
    line.qty = 3;
    line.discount_percent = 10;
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(sale, {line}));

    PosReturnLine r;
    r.item_id = p.id;
    r.name = sale.line_items[0].name;
    r.qty = 2;
    r.unit_price = 100; // the wizard's list price: the note uses the net price paid
    r.tax_rate = 16;
    FinancialDocument cn;
    QString error;
    QVERIFY2(v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), &cn, &error), qPrintable(error));
    QCOMPARE(cn.doc_type, QStringLiteral("credit_note"));
    QCOMPARE(cn.payment_method, QStringLiteral("Cash"));
    QCOMPARE(cn.subtotal, 180.0);
    QCOMPARE(cn.tax_total, 28.8);
    QCOMPARE(cn.grand_total, 208.8);
    QCOMPARE(cn.notes, QStringLiteral("POS Return against ") + sale.doc_number);
    double stock = -1;
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false)) stock = i.stock_qty;
    QCOMPARE(stock, 9.0); // 10 - 3 + 2

    // One left to return: two more are refused, nothing changes.
    QVERIFY(!v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Only 1 of %1 can still be returned against %2 (2 already returned).")
                        .arg(r.name, sale.doc_number));
    r.qty = 1;
    QVERIFY(v.recordPosReturn(kTenant, sale, {r}, QStringLiteral("M-Pesa"), QStringLiteral("Faulty"), &cn));
    QCOMPARE(cn.notes, QStringLiteral("POS Return against %1 — Faulty").arg(sale.doc_number));
    QVERIFY(!v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), nullptr, &error));
    QCOMPARE(int(v.listDocuments(kTenant, QStringLiteral("credit_note")).size()), 2);
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false)) stock = i.stock_qty;
    QCOMPARE(stock, 10.0);
}

QTEST_GUILESS_MAIN(TestTillReturn)
#include "tst_tillreturn.moc"
