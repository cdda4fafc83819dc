// The accounting page in the main window as the program builds it: the list
// of bills and every journal entry's lines are read on workers while the
// window comes up, and the first switch to the page shows the bills and the
// balances whole, taken as read when nothing of theirs changed since and read
// afresh when something did.
#include "BooksReads.h"
#include "FreshVault.h"
#include "ProgramWindow.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/accounting/AccountingRows.h"
#include "pages/accounting/AccountingTableModel.h"
#include "records/Accounting.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/StatementObserver.h"

#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What happens to the books between the reading on workers and the first switch to the page. Each
// value goes with its own expectation of which reads the switch must repeat.
enum class Meanwhile { Nothing, BillSavedHere, JournalChangedElsewhere };

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. It stands at global scope, ahead of
// the class, because both need the metatype known where they are used.
Q_DECLARE_METATYPE(Meanwhile)

class TestAccountingInWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<MainWindow> m_window;
    // Id of the entry that paid 2000 into account 1010, kept so that a test row can delete exactly
    // that entry.
    QString m_bankEntry;

    VaultDatabase *vault() const { return m_fresh->get(); }
    QString tenant() const { return vault()->currentTenantId(); }

    // A failed QVERIFY here returns from this helper only: the test is marked failed, but the
    // caller runs on.
    void saveBill(const QString &supplier, double total)
    {
        ExpenseBill b;
        b.id = VaultCore::newUuid();
        b.record_type = QStringLiteral("bill");
        b.vendor_name = supplier;
        b.expense_account_code = QStringLiteral("5000");
        b.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
        b.subtotal = b.total_amount = total;
        b.status = QStringLiteral("unpaid");
        b.expense_date = QStringLiteral("2026-12-10");
        QVERIFY(vault()->saveExpenseBill(b, false));
    }
    // Owner's capital (3000) paid into `code`; its id.
    QString postCapital(const QString &code, double amount)
    {
        JournalEntry e;
        e.id = VaultCore::newUuid();
        e.memo = QStringLiteral("Owner capital");
        JournalLine dr, cr;
        dr.account_code = code;
        dr.debit = amount;
        cr.account_code = QStringLiteral("3000");
        cr.credit = amount;
        // Both lines carry the same amount, so the entry balances: 2000 into 1010 is 2000 debited
        // there and 2000 credited to 3000.
        e.lines = {dr, cr};
        // An empty id means the entry was not stored; init() checks for it.
        if (!vault()->postJournalEntry(e, false)) return {};
        return e.id;
    }
    AccountingPage *page() const
    {
        // The cast is unchecked, so the page under this key has to be an AccountingPage.
        return static_cast<AccountingPage *>(m_window->page(QStringLiteral("accounting")));
    }
    QStringList shownSuppliers() const
    {
        QStringList names;
        for (const ExpenseBill &b : page()->bills())
            names << b.vendor_name;
        // Sorted so that the page's own order does not matter; the expected lists in the data rows
        // must therefore be in alphabetical order.
        names.sort();
        return names;
    }
    // The balance column of the chart, by account code, as the page shows it.
    QString shownBalance(const QString &code) const
    {
        const AccountingTableModel *chart = page()->chartModel();
        for (int r = 0; r < chart->rowCount(); ++r)
            if (chart->data(chart->index(r, 0), Qt::DisplayRole).toString() == code)
                return chart->data(chart->index(r, 5), Qt::DisplayRole).toString();
        // A code the chart does not list gives an empty string.
        return {};
    }

private slots:
    void initTestCase() { setStatementObserverForTests(countBooksReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        vault()->ensureDefaultChartOfAccounts(tenant());
        saveBill(QStringLiteral("Bidco"), 5800);
        saveBill(QStringLiteral("Kapa"), 1160);
        QVERIFY(!postCapital(QStringLiteral("1000"), 5000).isEmpty());
        m_bankEntry = postCapital(QStringLiteral("1010"), 2000);
        QVERIFY(!m_bankEntry.isEmpty());
        // As the program starts: nothing of the books kept yet.
        vault()->close();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // Done after the setup's own statements and before the window is built, so that the counts
        // the test waits on come from this window's reads.
        forgetBooksReads();
        m_window = programWindow(vault());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window goes first because it was built on the vault that m_fresh owns.
        m_window.reset();
        m_fresh.reset();
    }

    void firstSwitchShowsTheBooksReadAhead_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QStringList>("suppliers");
        QTest::addColumn<double>("bank");
        QTest::addColumn<bool>("billsReadHere");
        QTest::addColumn<bool>("journalReadHere");
        const QStringList two{QStringLiteral("Bidco"), QStringLiteral("Kapa")};
        QTest::addRow("nothing changed") << Meanwhile::Nothing << two << 2000.0 << false << false;
        // Only the bills changed, so only they are expected to be read again; the balances still
        // come from what the workers read.
        QTest::addRow("a bill saved at this computer")
            << Meanwhile::BillSavedHere
            << QStringList{QStringLiteral("Bidco"), QStringLiteral("Kapa"), QStringLiteral("Unga Ltd")} << 2000.0
            << true << false;
        // Deleting the 2000 entry leaves 1010 at 0. The bills are the same two, yet both reads are
        // expected again.
        QTest::addRow("the journal changed by another connection")
            << Meanwhile::JournalChangedElsewhere << two << 0.0 << true << true;
    }
    void firstSwitchShowsTheBooksReadAhead()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QStringList, suppliers);
        QFETCH(double, bank);
        QFETCH(bool, billsReadHere);
        QFETCH(bool, journalReadHere);
        QVERIFY(m_window->hasPage(QStringLiteral("accounting")));
        // The change below must come after the workers' reads have been seen. Made earlier, it
        // could already be in what they read, and the switch would have nothing to read again.
        QTRY_VERIFY2(g_billListsElsewhere > 0 && g_journalOpensElsewhere > 0,
                     "the window did not read the books on workers");
        if (meanwhile == Meanwhile::BillSavedHere) {
            saveBill(QStringLiteral("Unga Ltd"), 464);
        } else if (meanwhile == Meanwhile::JournalChangedElsewhere) {
            // The probe opens the database by its path, so the delete does not pass through the
            // vault object the window uses.
            SqliteProbe probe(vault()->databasePath());
            QVERIFY(probe.exec(QStringLiteral("DELETE FROM journal_entries WHERE id = '%1';").arg(m_bankEntry)));
        }
        // Zeroed after the change and right before the switch, so that reads made while the window
        // came up or the bill was saved are not counted against the switch.
        g_billListsHere = 0;
        g_journalOpensHere = 0;
        // Nothing waits after this call: the page must already hold its bills and balances when it
        // returns.
        m_window->navigateTo(QStringLiteral("accounting"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("accounting"));
        // Every bill, listed and in the table, and the balances the books hold now.
        QCOMPARE(shownSuppliers(), suppliers);
        QCOMPARE(page()->expensesModel()->rowCount(), int(suppliers.size()));
        const QString stored = vault()->loadTenantProfile().base_currency.trimmed();
        // A blank base currency falls back to KES, so that the expected amounts are formatted with
        // a currency in either case.
        const QString money = stored.isEmpty() ? QStringLiteral("KES") : stored;
        QCOMPARE(shownBalance(QStringLiteral("1000")), accountingMoney(money, 5000));
        QCOMPARE(shownBalance(QStringLiteral("1010")), accountingMoney(money, bank));
        // Untouched since it was read: taken as read, not read again here.
        QCOMPARE(g_billListsHere > 0, billsReadHere);
        // Only whether a read took place is compared, not how many there were.
        QCOMPARE(g_journalOpensHere > 0, journalReadHere);
    }
};

QTEST_MAIN(TestAccountingInWindow)
#include "tst_accountinginwindow.moc"
