// Rights hold at the act: a refund at the till, a customer credit note and a
// change of a customer's opening debt, loyalty points or credit limit are
// checked against the operator's level when they are written, with the
// levels the built-in role templates give, whoever calls. The operator here
// is the business's own stored role (as a new business gets it, or as the
// owner narrowed it in the roles editor) taken on as the owner's role
// preview. A refused write leaves the vault as it was.
#include "CountingVault.h"
#include "FreshVault.h"
#include "RolePreview.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesSideModules.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::FreshVault;
using solvanta::test::workAs;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);


// The roles a test row names: a template as it is, or one right of it changed.
void addRoleColumns()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("level");
}

double stockOf(VaultDatabase &vault, const QString &id)
{
    for (const InventoryItem &i : vault.listInventoryItems(kTenant, false))
        if (i.id == id) return i.stock_qty;
    return -1;
}

int documentsOfType(VaultDatabase &vault, const QString &type)
{
    int n = 0;
    for (const FinancialDocument &d : vault.listDocuments(kTenant, QString()))
        if (d.doc_type == type) ++n;
    return n;
}

QByteArray stored(VaultDatabase &vault, const QString &id)
{
    Customer c;
    if (!vault.findCustomerById(kTenant, id, &c)) return {};
    return QJsonDocument(Customer::toJson(c)).toJson(QJsonDocument::Compact);
}

} // namespace

class TestActRights : public QObject {
    Q_OBJECT

private slots:
    // A return at the till needs "pos.checkout" at Full Access, as the till's
    // return wizard asks it: the cashier's template gives it, so a cashier
    // takes returns; a role without it is refused and nothing is written.
    void refundAtTheAct_data()
    {
        addRoleColumns();
        QTest::addColumn<bool>("allowed");
        QTest::addRow("cashier") << "cashier" << QString() << 0 << true;
        QTest::addRow("supervisor") << "supervisor" << QString() << 0 << true;
        QTest::addRow("cashier, checkout view-only")
            << "cashier" << QStringLiteral("pos.checkout") << int(ViewOnly) << false;
        QTest::addRow("cashier, checkout locked")
            << "cashier" << QStringLiteral("pos.checkout") << int(Locked) << false;
        QTest::addRow("cashier, till locked") << "cashier" << QStringLiteral("pos") << int(Locked) << false;
        QTest::addRow("storekeeper") << "storekeeper" << QString() << 0 << false;
        QTest::addRow("auditor") << "auditor" << QString() << 0 << false;
    }
    void refundAtTheAct()
    {
        QFETCH(QString, slug);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(bool, allowed);
        FreshVault<CountingVault> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        CountingVault &v = *fresh;

        // The owner sells 3 kettles.
        InventoryItem kettle;
        kettle.id = QStringLiteral("p1");
        kettle.tenant_id = kTenant;
        kettle.name = QStringLiteral("Kettle");
        kettle.unit_price = 100;
        kettle.tax_rate = 0;
        kettle.stock_qty = 10;
        QVERIFY(v.saveInventoryItem(kettle, false));
        CartLine line;
        line.item = kettle;
        line.qty = 3;
        FinancialDocument sale;
        sale.tenant_id = kTenant;
        sale.payment_method = QStringLiteral("Cash");
        QVERIFY(v.postTillSale(sale, {line}));

        workAs(v, slug, key, level);
        if (QTest::currentTestFailed()) return;
        PosReturnLine back;
        back.item_id = kettle.id;
        back.name = sale.line_items[0].name;
        back.unit = sale.line_items[0].unit;
        back.qty = 2;
        back.unit_price = 100;
        const int changes = v.totalChanges();
        FinancialDocument note;
        QString error;
        const bool returned = v.recordPosReturn(kTenant, sale, {back}, QStringLiteral("Cash"),
                                                QStringLiteral("Wrong size"), &note, &error);
        if (allowed) {
            QVERIFY2(returned, qPrintable(error));
            QCOMPARE(note.doc_type, QStringLiteral("credit_note"));
            QCOMPARE(note.grand_total, 200.0);
            QCOMPARE(stockOf(v, kettle.id), 9.0);
            QCOMPARE(documentsOfType(v, QStringLiteral("credit_note")), 1);
        } else {
            QVERIFY(!returned);
            QCOMPARE(error, QString::fromUtf8(guards::till.message));
            QCOMPARE(v.totalChanges(), changes);
            QCOMPARE(stockOf(v, kettle.id), 7.0);
            QCOMPARE(documentsOfType(v, QStringLiteral("credit_note")), 0);
        }
    }

    // A customer credit note (goods back, a price reduced) needs
    // "documents.invoices" at Full Access, as the customers page's register
    // asks it, and is refused in the register's words. The cashier's
    // template keeps documents at View Only, so a cashier cannot issue one.
    void creditNoteAtTheAct_data()
    {
        addRoleColumns();
        QTest::addColumn<bool>("allowed");
        QTest::addRow("cashier") << "cashier" << QString() << 0 << false;
        QTest::addRow("cashier, documents opened")
            << "cashier" << QStringLiteral("documents.invoices") << int(FullAccess) << true;
        QTest::addRow("supervisor") << "supervisor" << QString() << 0 << true;
        QTest::addRow("accountant") << "accountant" << QString() << 0 << true;
        QTest::addRow("supervisor, documents view-only")
            << "supervisor" << QStringLiteral("documents.invoices") << int(ViewOnly) << false;
    }
    void creditNoteAtTheAct()
    {
        QFETCH(QString, slug);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(bool, allowed);
        FreshVault<CountingVault> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        CountingVault &v = *fresh;
        Customer c;
        c.id = QStringLiteral("c1");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Wanjiru");
        QVERIFY(v.saveCustomer(c, false));
        InventoryItem blender;
        blender.id = QStringLiteral("p1");
        blender.tenant_id = kTenant;
        blender.name = QStringLiteral("Blender");
        blender.unit_price = 150;
        blender.stock_qty = 5;
        QVERIFY(v.saveInventoryItem(blender, false));

        workAs(v, slug, key, level);
        if (QTest::currentTestFailed()) return;
        CustomerCreditNote n;
        n.customer_id = c.id;
        n.item_id = blender.id;
        n.qty_returned = 1;
        n.unit_price = 150;
        n.total_credit_amount = 150;
        n.restock_inventory = true;
        n.settlement_mode = QStringLiteral("credit_wallet");
        const int changes = v.totalChanges();
        QString error;
        const bool issued = v.issueCustomerCreditNote(kTenant, n, &error);
        if (allowed) {
            QVERIFY2(issued, qPrintable(error));
            QCOMPARE(stockOf(v, blender.id), 6.0);
            QCOMPARE(v.customerWalletBalance(kTenant, c.id), 150.0);
        } else {
            QVERIFY(!issued);
            QCOMPARE(error,
                     QStringLiteral("Your current role can view credit notes, but cannot issue them."));
            QCOMPARE(v.totalChanges(), changes);
            QCOMPARE(stockOf(v, blender.id), 5.0);
            QCOMPARE(v.customerWalletBalance(kTenant, c.id), 0.0);
        }
    }

    // A customer's opening debt, loyalty points and credit limit are written
    // by saveCustomer with "customers.directory" at Full Access, the right
    // the customer account editor asks (and the till's over-limit approval
    // by the operator): the cashier's template gives it, so a cashier keeps
    // editing them as any other field of the account. A role without it
    // changes none of them, nor the name, and the stored account stays.
    void customerFieldsAtTheAct_data()
    {
        addRoleColumns();
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("allowed");
        struct Role {
            const char *label, *slug, *key;
            int level;
            bool allowed;
        };
        const Role roles[] = {
            {"cashier", "cashier", "", 0, true},
            {"supervisor", "supervisor", "", 0, true},
            {"cashier, customers view-only", "cashier", "customers.directory", ViewOnly, false},
            {"cashier, customers locked", "cashier", "customers", Locked, false},
            {"accountant", "accountant", "", 0, false},
            {"storekeeper", "storekeeper", "", 0, false}};
        for (const Role &r : roles)
            for (const char *field : {"name", "opening_debt", "loyalty_points", "credit_limit"})
                QTest::addRow("%s, %s", r.label, field)
                    << QString::fromLatin1(r.slug) << QString::fromLatin1(r.key) << r.level
                    << QString::fromLatin1(field) << r.allowed;
    }
    void customerFieldsAtTheAct()
    {
        QFETCH(QString, slug);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(QString, field);
        QFETCH(bool, allowed);
        FreshVault<CountingVault> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        CountingVault &v = *fresh;
        Customer c;
        c.id = QStringLiteral("c1");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amina Otieno");
        c.phone = QStringLiteral("0712345678");
        c.opening_debt = 3500;
        c.loyalty_points = 180;
        c.credit_limit = 25000;
        QVERIFY(v.saveCustomer(c, false));

        workAs(v, slug, key, level);
        if (QTest::currentTestFailed()) return;
        const QByteArray before = stored(v, c.id);
        Customer edited;
        QVERIFY(v.findCustomerById(kTenant, c.id, &edited));
        if (field == QLatin1String("name")) edited.name = QStringLiteral("Amina W. Otieno");
        if (field == QLatin1String("opening_debt")) edited.opening_debt = 0;
        if (field == QLatin1String("loyalty_points")) edited.loyalty_points = 9999999;
        if (field == QLatin1String("credit_limit")) edited.credit_limit = 999999999;
        const int changes = v.totalChanges();
        QString error;
        const bool saved = v.saveCustomer(edited, true, &error);
        if (allowed) {
            QVERIFY2(saved, qPrintable(error));
            QCOMPARE(stored(v, c.id), QJsonDocument(Customer::toJson(edited)).toJson(QJsonDocument::Compact));
        } else {
            QVERIFY(!saved);
            QCOMPARE(error,
                     QStringLiteral("Your current role can view customer accounts, but cannot add or edit "
                                    "records."));
            QCOMPARE(v.totalChanges(), changes);
            QCOMPARE(stored(v, c.id), before);
        }
    }
};

QTEST_GUILESS_MAIN(TestActRights)
#include "tst_actrights.moc"
