// The customers page in the main window as the program builds it: the
// balances every customer owes are read on a worker while the window comes
// up, and the first switch to the page shows them whole, taken as read when
// no document changed since and read afresh when one did.
#include "AccountSumsReads.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomersPage.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/StatementObserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What happens to the documents between the worker's read and the first switch to the page.
// InvoicedHere saves through the test's own vault, ChangedElsewhere writes through a second SQLite
// connection that the vault object takes no part in.
enum class Meanwhile { Nothing, InvoicedHere, ChangedElsewhere };

} // namespace

// Lets the enum travel in a QVariant, as a test data column does. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Meanwhile)

class TestCustomersInWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Declared after the vault and before the window: members are destroyed in reverse order, so
    // each goes before what it was built on.
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    // Numbers the invoices of one test and also gives the day of their date, so it must stay
    // within 31.
    int m_seq = 0;

    VaultDatabase *vault() const { return m_fresh->get(); }
    QString tenant() const { return vault()->currentTenantId(); }

    // A failed QVERIFY in here marks the test as failed but returns only from this helper; the
    // caller carries on.
    void saveCustomer(const QString &id, const QString &name, const QString &phone)
    {
        Customer c;
        c.id = id;
        c.tenant_id = tenant();
        c.name = name;
        c.phone = phone;
        QVERIFY(vault()->saveCustomer(c, false));
    }
    // An invoice left owing `total`, naming the customer by id or, with an
    // empty id, only by the phone it carries.
    void saveInvoice(const QString &customerId, const QString &phone, double total)
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = tenant();
        d.doc_type = QStringLiteral("invoice");
        d.status = QStringLiteral("sent");
        // Raised here and used again for the date below: the first invoice is INV-1 of 2026-01-01,
        // the second INV-2 of 2026-01-02.
        d.doc_number = QStringLiteral("INV-%1").arg(++m_seq);
        d.grand_total = d.subtotal = total;
        d.currency = QStringLiteral("KES");
        d.customer_name = QStringLiteral("Walk-in");
        d.customer_phone = phone;
        d.created_at = QStringLiteral("2026-01-%1T10:00:00.000Z").arg(m_seq, 2, 10, QLatin1Char('0'));
        if (!customerId.isEmpty()) {
            QJsonObject meta;
            meta[QStringLiteral("customer_id")] = customerId;
            d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
        }
        QVERIFY(vault()->saveDocument(d, false));
    }
    // Reads the model behind the page, pairing customers and balances by index. A missing page or
    // model gives an empty map, so the comparison fails instead of crashing.
    QMap<QString, double> shownBalances() const
    {
        auto *page = static_cast<CustomersPage *>(m_window->page(QStringLiteral("customers")));
        QMap<QString, double> shown;
        if (!page) return shown;
        auto *model = page->findChild<CustomerDirectoryModel *>();
        if (!model) return shown;
        for (int i = 0; i < model->customerCount(); ++i)
            shown.insert(model->customers()[std::size_t(i)].id, model->balances()[std::size_t(i)]);
        return shown;
    }

private slots:
    // Set before the first init(), so the reads of every window built here are counted.
    void initTestCase() { setStatementObserverForTests(countAccountSumsReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_seq = 0;
        saveCustomer(QStringLiteral("c-amina"), QStringLiteral("Amina Hassan"), QStringLiteral("0711000222"));
        saveCustomer(QStringLiteral("c-baraka"), QStringLiteral("Baraka Otieno"), QStringLiteral("0733444555"));
        saveInvoice(QStringLiteral("c-amina"), QString(), 1200);
        // The same number as Baraka's 0733444555 in international form with spaces, so the balance
        // is right only if the two spellings are matched.
        saveInvoice(QString(), QStringLiteral("+254 733 444 555"), 350);
        // Zeroed before the window exists, since its worker may start reading as soon as it comes
        // up.
        g_sumsReadHere = 0;
        g_sumsReadElsewhere = 0;
        // As the program builds it.
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void firstSwitchShowsTheBalancesReadAhead_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<double>("aminaOwes");
        QTest::addColumn<double>("barakaOwes");
        QTest::addRow("nothing changed") << Meanwhile::Nothing << 1200.0 << 350.0;
        // 1200 from init() plus the 500 invoiced meanwhile.
        QTest::addRow("an invoice saved at this computer") << Meanwhile::InvoicedHere << 1700.0 << 350.0;
        QTest::addRow("documents changed by another connection") << Meanwhile::ChangedElsewhere << 1200.0 << 0.0;
    }
    void firstSwitchShowsTheBalancesReadAhead()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(double, aminaOwes);
        QFETCH(double, barakaOwes);
        QVERIFY(m_window->hasPage(QStringLiteral("customers")));
        // The change has to come after a worker's read; otherwise there would be no earlier
        // balances for it to make stale.
        QTRY_VERIFY2(g_sumsReadElsewhere > 0, "the window did not read the balances on a worker");
        if (meanwhile == Meanwhile::InvoicedHere) {
            saveInvoice(QStringLiteral("c-amina"), QString(), 500);
        } else if (meanwhile == Meanwhile::ChangedElsewhere) {
            SqliteProbe probe(vault()->databasePath());
            // Takes only the invoice saved without a customer id: Baraka falls from 350 to 0 and
            // stays listed, Amina keeps 1200.
            QVERIFY(probe.exec("DELETE FROM documents WHERE customer_id = '';"));
        }
        // Cleared after the change, so that only reads caused by the switch count below.
        g_sumsReadHere = 0;
        m_window->navigateTo(QStringLiteral("customers"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("customers"));
        // Every customer with the balance the statement closes on.
        const QMap<QString, double> shown = shownBalances();
        // Compared without waiting: the balances must be there when navigateTo() returns.
        QCOMPARE(shown, (QMap<QString, double>{{QStringLiteral("c-amina"), aminaOwes},
                                               {QStringLiteral("c-baraka"), barakaOwes}}));
        // Untouched since it was read: taken as read, not read again here.
        QCOMPARE(g_sumsReadHere > 0, meanwhile != Meanwhile::Nothing);
    }
};

QTEST_MAIN(TestCustomersInWindow)
#include "tst_customersinwindow.moc"
