// A vault change reaches every page of the main window, but a page reads a
// table again only when that table changed: a customer saved leaves the
// products and the documents unread, by the page shown at the time (and every
// hidden page meanwhile) and by a page opened afterwards. Reads are seen as
// the statements the vault's connections run (worker connections included).
#include "FreshVault.h"
#include "SessionWindowKit.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/StatementObserver.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QMutex g_seenMutex;
QStringList g_seen; // the statements run since the last clear

void clearSeen()
{
    const QMutexLocker lock(&g_seenMutex);
    g_seen.clear();
}

QStringList seenReadingFrom(const QString &table)
{
    const QRegularExpression reads(QStringLiteral("\\b(FROM|JOIN)\\s+%1\\b").arg(table),
                                   QRegularExpression::CaseInsensitiveOption);
    const QMutexLocker lock(&g_seenMutex);
    QStringList found;
    for (const QString &sql : std::as_const(g_seen))
        if (reads.match(sql).hasMatch()) found << sql;
    return found;
}

int seenCount()
{
    const QMutexLocker lock(&g_seenMutex);
    return int(g_seen.size());
}

// Lets the window and the pages' workers finish: events are processed until
// no statement has run for a while.
void settle()
{
    QElapsedTimer overall;
    overall.start();
    int last = -1;
    QElapsedTimer quiet;
    quiet.start();
    while (overall.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
        const int now = seenCount();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() > 300) {
            return;
        }
    }
}

} // namespace

class TestTableReadsInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }

private slots:
    void initTestCase()
    {
        setStatementObserverForTests([](const char *sql) {
            const QMutexLocker lock(&g_seenMutex);
            g_seen << QString::fromUtf8(sql);
        });
    }
    void cleanupTestCase() { setStatementObserverForTests({}); }

    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        const QString tenant = vault()->currentTenantId();
        for (const auto &[id, name] : {std::pair{"p-bread", "Bread"}, std::pair{"p-salt", "Salt"}}) {
            InventoryItem p;
            p.id = QString::fromLatin1(id);
            p.tenant_id = tenant;
            p.name = QString::fromLatin1(name);
            p.unit_price = 60;
            p.stock_qty = 40;
            QVERIFY(vault()->saveInventoryItem(p, false));
        }
        CartLine line;
        line.item = vault()->listInventoryItems(tenant, true).front();
        line.qty = 2;
        FinancialDocument sale;
        sale.tenant_id = tenant;
        sale.payment_method = QStringLiteral("Cash");
        QVERIFY(vault()->postTillSale(sale, {line}));

        // As the program builds it.
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Every page is opened once, so each has read what it shows.
        clearSeen();
        for (const QString &key : shellPageOrder()) {
            if (!m_window->hasPage(key)) continue;
            m_window->navigateTo(key);
            settle();
        }
        QVERIFY2(!seenReadingFrom(QStringLiteral("inventory_items")).isEmpty(), "the products were never read");
        QVERIFY2(!seenReadingFrom(QStringLiteral("documents")).isEmpty(), "the documents were never read");
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void customerSavedLeavesOtherTablesUnread_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("shownAtSave");
        QTest::newRow("till shown") << "pos" << "inventory_items" << true;
        QTest::newRow("till opened after") << "pos" << "inventory_items" << false;
        QTest::newRow("products shown") << "inventory" << "inventory_items" << true;
        QTest::newRow("products opened after") << "inventory" << "inventory_items" << false;
        QTest::newRow("documents shown") << "documents" << "documents" << true;
        QTest::newRow("documents opened after") << "documents" << "documents" << false;
    }
    void customerSavedLeavesOtherTablesUnread()
    {
        QFETCH(QString, page);
        QFETCH(QString, table);
        QFETCH(bool, shownAtSave);
        if (!m_window->hasPage(page)) QSKIP("the page is not built");
        m_window->navigateTo(shownAtSave ? page : QStringLiteral("customers"));
        settle();
        clearSeen();

        Customer customer;
        customer.id = QStringLiteral("c-amina");
        customer.tenant_id = vault()->currentTenantId();
        customer.name = QStringLiteral("Amina Otieno");
        customer.phone = QStringLiteral("0712345678");
        QVERIFY(vault()->saveCustomer(customer, false));
        settle();
        if (!shownAtSave) {
            // What the customers page reads again for its own change is its
            // business; what the page opened now reads is counted.
            clearSeen();
            m_window->navigateTo(page);
            QCOMPARE(m_window->currentPageKey(), page);
            settle();
        }
        const QStringList reads = seenReadingFrom(table);
        QVERIFY2(reads.isEmpty(), qPrintable(reads.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTableReadsInWindow)
#include "tst_tablereadsinwindow.moc"
