// The accounting page's books read ahead: the bills and the journal's lines
// read on workers, each taken only while nothing it read moved since and the
// same business asks for it; otherwise read afresh, showing the change. The
// end of the readings is told once, after both.
#include "FreshVault.h"
#include "ReadsByThread.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/AccountingFigures.h"
#include "records/LedgerAccounts.h"
#include "vault/StatementObserver.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>

using namespace solvanta;
using solvanta::test::countByThread;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Each test starts from a fresh vault holding two bills and a 500 opening entry, starts a reading
// ahead, may disturb the vault, and then asks for the bills and the cash balance. An observer of
// the vault's SQL adds to shared counters, split by whether the testing thread or another one ran
// the statement. The balance alone cannot show where it came from, so the counters tell whether a
// reading was taken or the books were read again.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Atomic because the observer runs on whichever thread issues the statement, workers included.
std::atomic_int g_billsHere{0}, g_billsElsewhere{0};
std::atomic_int g_journalHere{0}, g_journalElsewhere{0};

// The whole list of bills and the whole journal, each read in one statement.
void countBooksReads(const char *sql)
{
    // These texts must keep matching the vault's own queries. If a query is reworded, its counters
    // stay at zero: the data-driven test then fails, but a check that nothing was read here would
    // pass without proving anything.
    countByThread(sql, "WHERE tenant_id = ? ORDER BY expense_date DESC, updated_at DESC, id;", g_billsHere,
                  g_billsElsewhere);
    countByThread(sql, "SELECT id, entry_number, lines_enc FROM journal_entries WHERE tenant_id = ?1;", g_journalHere,
                  g_journalElsewhere);
}

// Called once init() has filled the vault, so statements run while seeding are not counted.
void resetCounts()
{
    for (std::atomic_int *count : {&g_billsHere, &g_billsElsewhere, &g_journalHere, &g_journalElsewhere})
        *count = 0;
}

// No tenant id is set, yet the tests expect the bill to be listed under kTenant. The date falls
// five days before the clock that init() fixes.
ExpenseBill bill(const QString &id, const QString &supplier, double total)
{
    ExpenseBill b;
    b.id = id;
    b.record_type = QStringLiteral("bill");
    b.vendor_name = supplier;
    b.expense_account_code = QStringLiteral("5000");
    b.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
    b.subtotal = total;
    b.total_amount = total;
    b.status = QStringLiteral("unpaid");
    b.expense_date = QStringLiteral("2026-12-10");
    return b;
}

// Money into the cash drawer (1000) from the owner's capital.
JournalEntry capital(double amount)
{
    // Debit and credit are equal, so the entry balances and cash rises by the amount: 500 at the
    // start and 200 more give 700.
    JournalEntry e;
    e.memo = QStringLiteral("Owner capital");
    JournalLine dr, cr;
    dr.account_code = QStringLiteral("1000");
    dr.debit = amount;
    cr.account_code = QStringLiteral("3000");
    cr.credit = amount;
    e.lines = {dr, cr};
    return e;
}

// Sorted, so a comparison does not hang on the order of the list; expected names must therefore be
// written in sorted order.
QStringList suppliersOf(const std::vector<ExpenseBill> &bills)
{
    QStringList names;
    for (const ExpenseBill &b : bills)
        names << b.vendor_name;
    names.sort();
    return names;
}

// Gives -1 when account 1000 is not listed, a figure no case expects, so a missing account cannot
// pass for an empty drawer.
double cashBalance(VaultDatabase &vault)
{
    for (const LedgerAccount &a : vault.accountingFigures(kTenant).balances)
        if (a.code == QLatin1String("1000")) return a.balance;
    return -1;
}

// What happens between the end of the readings and their use. OtherBusiness is the exception:
// there the reading itself is asked for under another id and nothing changes afterwards.
enum class Meanwhile { Nothing, BillSaved, EntryPosted, ChangedElsewhere, OtherBusiness };

} // namespace

// Lets the enum travel as a test data column. It stands outside the namespace because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(Meanwhile)

class TestBooksAhead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setStatementObserverForTests(countBooksReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init();
    void cleanup();

    void readingsAreTakenWhileNothingTheyReadMoved_data();
    void readingsAreTakenWhileNothingTheyReadMoved();
    void aReadingUnderWayIsWaitedForWhereItIsTaken();
    void readingsAreNotTakenAcrossAReopen();

private:
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    // Looked up at each call, so it stays usable after recreate(); valid only between init() and
    // cleanup().
    VaultDatabase &v() { return **m_fresh; }
};

void TestBooksAhead::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
    v().ensureDefaultChartOfAccounts(kTenant);
    QVERIFY(v().saveExpenseBill(bill(QStringLiteral("b1"), QStringLiteral("Acme Wholesale"), 1200), false));
    QVERIFY(v().saveExpenseBill(bill(QStringLiteral("b2"), QStringLiteral("Baraka Traders"), 800), false));
    JournalEntry opening = capital(500);
    QString why;
    QVERIFY2(v().postJournalEntry(opening, false, &why), qPrintable(why));
}

// Qt Test calls this after a failed test too, so no vault is carried into the next one.
void TestBooksAhead::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestBooksAhead::readingsAreTakenWhileNothingTheyReadMoved_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("suppliers");
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("billsReadAgain");
    QTest::addColumn<bool>("journalReadAgain");
    const QStringList two{"Acme Wholesale", "Baraka Traders"};
    QTest::newRow("nothing") << Meanwhile::Nothing << two << 500.0 << false << false;
    QTest::newRow("a bill saved") << Meanwhile::BillSaved
                                  << QStringList{"Acme Wholesale", "Baraka Traders", "Chai Supplies"} << 500.0
                                  << true << false;
    // A change made through the vault costs only the reading it touches: a posted entry leaves the
    // bills' reading usable.
    QTest::newRow("a journal entry posted") << Meanwhile::EntryPosted << two << 700.0 << false << true;
    // Only a bill is altered, yet the journal is expected to be read again as well.
    QTest::newRow("another connection changed a bill")
        << Meanwhile::ChangedElsewhere << QStringList{"Acme Wholesale", "Baraka & Sons"} << 500.0 << true << true;
    QTest::newRow("read for another business") << Meanwhile::OtherBusiness << two << 500.0 << true << true;
}

void TestBooksAhead::readingsAreTakenWhileNothingTheyReadMoved()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, suppliers);
    QFETCH(double, cash);
    QFETCH(bool, billsReadAgain);
    QFETCH(bool, journalReadAgain);
    resetCounts();
    QSemaphore ended;
    std::atomic_int told{0};
    const QString readFor = meanwhile == Meanwhile::OtherBusiness ? QStringLiteral("another-business") : kTenant;
    QVERIFY(v().readBooksAhead(readFor, [&] {
        // Counted before the release, so the count is already up when the waiting thread goes on.
        ++told;
        ended.release();
    }));
    // This wait runs no event loop, so the callback cannot depend on events delivered to this
    // thread.
    QVERIFY(ended.tryAcquire(1, 60000));
    // Without this, zero reads on this thread could simply mean that the observer matched nothing.
    QVERIFY2(g_billsElsewhere > 0 && g_journalElsewhere > 0, "the books were not read on workers");
    QCOMPARE(g_billsHere.load() + g_journalHere.load(), 0);

    switch (meanwhile) {
    case Meanwhile::Nothing:
    case Meanwhile::OtherBusiness:
        break;
    case Meanwhile::BillSaved:
        QVERIFY(v().saveExpenseBill(bill(QStringLiteral("b3"), QStringLiteral("Chai Supplies"), 300), false));
        break;
    case Meanwhile::EntryPosted: {
        JournalEntry more = capital(200);
        QVERIFY(v().postJournalEntry(more, false));
        break;
    }
    case Meanwhile::ChangedElsewhere: {
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec("UPDATE expenses_bills SET vendor_name = 'Baraka & Sons' WHERE id = 'b2';"));
        break;
    }
    }

    // These two calls take the readings or read afresh, so the counters of this thread can be
    // judged only after them.
    QCOMPARE(suppliersOf(v().listExpenseBills(kTenant, QString())), suppliers);
    QCOMPARE(cashBalance(v()), cash);
    QCOMPARE(g_billsHere > 0, billsReadAgain);
    QCOMPARE(g_journalHere > 0, journalReadAgain);
    // Told once, after both readings.
    QCOMPARE(told.load(), 1);
    // What is kept now is current: there is nothing to read ahead.
    QVERIFY(!v().readBooksAhead(kTenant, {}));
}

// Asked for before the readings end, the books wait for them and are whole.
void TestBooksAhead::aReadingUnderWayIsWaitedForWhereItIsTaken()
{
    resetCounts();
    QVERIFY(v().readBooksAhead(kTenant, {}));
    // Asked for at once, with no wait for the readings to end.
    QCOMPARE(suppliersOf(v().listExpenseBills(kTenant, QString())),
             (QStringList{"Acme Wholesale", "Baraka Traders"}));
    QCOMPARE(cashBalance(v()), 500.0);
    QCOMPARE(g_billsHere.load() + g_journalHere.load(), 0);
}

// The vault closed, changed behind its back and opened again while its
// readings may still run: they are not taken for the new session. Readings
// still under way when the vault object goes are waited for.
void TestBooksAhead::readingsAreNotTakenAcrossAReopen()
{
    // Noted before the close, since the probe works on the file while the vault is shut.
    const QString file = v().databasePath();
    QVERIFY(v().readBooksAhead(kTenant, {}));
    v().close();
    {
        SqliteProbe probe(file);
        QVERIFY(probe.isOpen());
        QVERIFY(probe.exec("UPDATE expenses_bills SET vendor_name = 'Baraka & Sons' WHERE id = 'b2';"));
    }
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The old name here would mean that a reading from before the close had been used.
    QCOMPARE(suppliersOf(v().listExpenseBills(kTenant, QString())), (QStringList{"Acme Wholesale", "Baraka & Sons"}));
    QCOMPARE(cashBalance(v()), 500.0);
    QVERIFY(!v().readBooksAhead(kTenant, {}));
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // A new vault has kept nothing yet, so there is something to read ahead again.
    QVERIFY(v().readBooksAhead(kTenant, {}));
    // Replaces the vault while its readings may still run. No check follows: the test passes by
    // getting through this without a crash or a hang.
    m_fresh->recreate();
}

QTEST_GUILESS_MAIN(TestBooksAhead)
#include "tst_booksahead.moc"
