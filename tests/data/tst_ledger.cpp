// The general ledger: journal entries and their numbers, expense and bill
// references, suppliers, bills and their payments, the one-transaction rule,
// bank reconciliation and the supplier statement.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/staff/OperatorGate.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/StatementLine.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Noon UTC keeps the calendar day at 15 December for offsets from -12 up to just under +12 hours.
// The literals below, such as EXP-202612-0001 and 2026-12-15T12:00:00.000Z, follow from this
// instant, so changing it means changing them too.
const QDateTime kDecember = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
// The next month and the next year, so a test that moves the clock here can see a monthly series
// restart and a stored time stay behind.
const QDateTime kJanuary = QDateTime(QDate(2027, 1, 3), QTime(12, 0), Qt::UTC);

using Vault = FreshVault<VaultDatabase>;

// Opens the vault with the clock pinned in mid-December 2026.
bool openVault(Vault &fresh)
{
    // open() answers with a text, and an empty one means success.
    if (!fresh.open().isEmpty()) return false;
    // Records saved after this without a date of their own are dated 2026-12-15, and their monthly
    // references carry 202612.
    fresh->setFixedNow(kDecember);
    return true;
}

// The account name is derived from the code ("6600" gives "Account 6600"), so it need not agree
// with the chart of accounts.
JournalLine line(const QString &code, double debit, double credit)
{
    JournalLine l;
    l.account_code = code;
    l.account_name = QStringLiteral("Account ") + code;
    l.debit = debit;
    l.credit = credit;
    return l;
}

JournalEntry balancedEntry(double amount = 100.0)
{
    JournalEntry e;
    e.memo = QStringLiteral("Stock write-off");
    e.lines = {line(QStringLiteral("6600"), amount, 0), line(QStringLiteral("1200"), 0, amount)};
    return e;
}

// Subtotal equals total, so there is no tax part. Paid amount and status are taken as given and
// not checked against each other, so the caller picks a pair that fits, such as 60 of 100 with
// "partial". Id, reference and dates are left for the save to fill in.
ExpenseBill bill(double total, double paid, const QString &status,
                 const QString &vendor = QStringLiteral("Acme"))
{
    ExpenseBill b;
    b.record_type = QStringLiteral("bill");
    b.vendor_name = vendor;
    b.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
    b.total_amount = total;
    b.subtotal = total;
    b.amount_paid = paid;
    b.status = status;
    return b;
}

// Passes an empty record type to list expenses and bills alike. Without a match it returns a
// default record, so a test that goes on to use the id should first check that it is not empty.
ExpenseBill findBill(VaultDatabase &vault, const QString &tenant, const QString &ref)
{
    for (const ExpenseBill &b : vault.listExpenseBills(tenant, QString()))
        if (b.ref_number == ref) return b;
    return ExpenseBill();
}

// Counts through a probe on the database file instead of the vault's listing calls, so rows of
// every tenant count, including those a listing would filter out.
int rows(Vault &fresh, const char *sql)
{
    SqliteProbe probe(fresh->databasePath());
    return probe.count(QString::fromLatin1(sql));
}

// Makes every outbox insert fail from now on, as a full disk or a damaged
// table would.
void breakOutbox(Vault &fresh)
{
    // RAISE(ABORT) undoes only the insert that fired the trigger. Rows written earlier in the same
    // transaction stay until the vault itself rolls back, which is what the callers want to
    // observe. The trigger stays in the database, so set up any data first.
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                                      "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;")));
}

} // namespace

// Each test builds its own vault as a local object, so no state passes from one slot to the next
// and a test can be run alone. Qt Test calls a slot ending in _data first and then runs the test
// of the same name once per row, each time on a new vault. The results are checked from several
// sides: the vault's listings, the raw tables, the sync outbox and the emitted signals.
class TestLedger : public QObject {
    Q_OBJECT

private slots:
    void journalBalanceTolerance_data();
    void journalBalanceTolerance();
    void journalStoredFormAndListing();
    void journalNumberingNeverRepeats();
    void duplicateJournalNumberRefused();
    void repostKeepsOneRowAndFirstCreatedAt();
    void expenseAndBillReferences();
    void referenceOnClosedVault();
    void duplicateBillReferenceRefused();
    void failedWriteNamesItsCause_data();
    void failedWriteNamesItsCause();
    void supplierSaveAndListing();
    void expenseSaveDefaults();
    void billPayment_data();
    void billPayment();
    void billPaymentRefusesUnknownRecord();
    void billWithJournalCommitsWhole();
    void failedStepLeavesNothingWritten();
    void reconciliationMarks();
    void supplierStatementRunningBalance();
    void supplierStatementEdges();
};

void TestLedger::journalBalanceTolerance_data()
{
    QTest::addColumn<QList<double>>("debits");
    QTest::addColumn<QList<double>>("credits");
    QTest::addColumn<QString>("error"); // empty: accepted

    QTest::addRow("100 / 100") << QList<double>{100, 0} << QList<double>{0, 100} << QString();
    QTest::addRow("100 / 99.99") << QList<double>{100, 0} << QList<double>{0, 99.99} << QString();
    QTest::addRow("100 / 99.98 at the tolerance")
        << QList<double>{100, 0} << QList<double>{0, 99.98} << QString();
    QTest::addRow("100 / 99.97")
        << QList<double>{100, 0} << QList<double>{0, 99.97}
        << QStringLiteral(
               "Debits and credits do not balance: debits 100.00, credits 99.97 (difference 0.03).");
    // The difference is reported without a sign: 50 against 75 gives 25.00, not -25.00.
    QTest::addRow("credits above debits")
        << QList<double>{50, 0} << QList<double>{0, 75}
        << QStringLiteral(
               "Debits and credits do not balance: debits 50.00, credits 75.00 (difference 25.00).");
    // This entry also has no debit total, so the expected text shows that the number of lines is
    // checked before the amounts.
    QTest::addRow("one line of 0/0") << QList<double>{0} << QList<double>{0}
                                     << QStringLiteral("A journal entry needs at least two lines.");
    // 0 against 0 balances exactly, so a balance check alone would let this entry through.
    QTest::addRow("two lines all 0") << QList<double>{0, 0} << QList<double>{0, 0}
                                     << QStringLiteral("A journal entry needs a debit total above 0.");
    // -40 against -40 balances too. Only the rule that the debit total must be above 0 stops it.
    QTest::addRow("negative debit total") << QList<double>{-40, 0} << QList<double>{0, -40}
                                          << QStringLiteral("A journal entry needs a debit total above 0.");
}

void TestLedger::journalBalanceTolerance()
{
    QFETCH(QList<double>, debits);
    QFETCH(QList<double>, credits);
    QFETCH(QString, error);

    Vault fresh;
    QVERIFY(openVault(fresh));
    JournalEntry e;
    // The values at one index share a line, so both lists must be equally long. The accounts
    // become 1000, 1001 and so on.
    for (qsizetype i = 0; i < debits.size(); ++i)
        e.lines.append(line(QString::number(1000 + i), debits[i], credits[i]));
    // Compared as a difference further down, so the result does not depend on what the outbox
    // holds right after opening.
    const int outboxBefore = rows(fresh, "SELECT COUNT(*) FROM sync_outbox;");
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    QString message;
    const bool posted = fresh->postJournalEntry(e, true, &message);
    // The error column decides the outcome as well as the text: an empty one means that the entry
    // must be accepted, with no message set.
    QCOMPARE(posted, error.isEmpty());
    QCOMPARE(message, error);
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM journal_entries;"), posted ? 1 : 0);
    // The second argument of postJournalEntry asks for an outbox row. With true, an accepted entry
    // adds exactly one and a refused entry adds none.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox;"), outboxBefore + (posted ? 1 : 0));
    // A refused entry must not announce a change, because nothing that a listener could reload has
    // changed.
    QCOMPARE(changed.count(), posted ? 1 : 0);
}

// Follows one entry from posting through the listing, the stored columns and the outbox payload,
// then swaps a sealed memo to see that it is tied to its entry.
void TestLedger::journalStoredFormAndListing()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

    JournalEntry e = balancedEntry(250);
    e.total_debit = 1; // ignored: the totals come from the lines
    e.total_credit = 999;
    QVERIFY(fresh->postJournalEntry(e, true));
    QCOMPARE(committed.count(), 1);
    // The first argument of the first emission is the description of the commit. It already names
    // the number that posting assigned.
    QCOMPARE(committed.first().first().toString(), QStringLiteral("Posted journal JRN-0001"));

    const auto list = fresh->listJournalEntries(tenant);
    QCOMPARE(list.size(), size_t(1));
    const JournalEntry &got = list.front();
    QCOMPARE(got.entry_number, QStringLiteral("JRN-0001"));
    // The test sets neither date, so both come from the pinned clock: the entry date as a plain
    // day, created_at as a UTC time with milliseconds.
    QCOMPARE(got.entry_date, QStringLiteral("2026-12-15"));
    QCOMPARE(got.created_at, QStringLiteral("2026-12-15T12:00:00.000Z"));
    QCOMPARE(got.memo, QStringLiteral("Stock write-off"));
    QCOMPARE(got.total_debit, 250.0);
    QCOMPARE(got.total_credit, 250.0);
    // Compares whole lines, so code, name and amounts must survive being sealed and opened again.
    QCOMPARE(got.lines, e.lines);

    // Memo and lines are stored sealed to this entry; the outbox carries the
    // lines and what booked the entry (its source), not its memo.
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.value(QStringLiteral("SELECT memo_enc FROM journal_entries;"))
                .startsWith(QLatin1String("ENC1:")));
    QVERIFY(probe.value(QStringLiteral("SELECT lines_enc FROM journal_entries;"))
                .startsWith(QLatin1String("ENC1:")));
    const auto outbox = fresh->listOutbox(tenant, true);
    QCOMPARE(outbox.size(), size_t(1));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("journal_entry"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. The comparison is
    // exact: a field added to the payload fails here until it is listed, which keeps the memo from
    // slipping into the outbox unnoticed.
    QCOMPARE(payload.keys(),
             (QStringList{"entry_date", "entry_number", "id", "lines", "source", "total_credit", "total_debit"}));
    // Unlike the memo of the entry, the memo of each line does travel in the payload.
    QCOMPARE(payload.value("lines").toArray().first().toObject().keys(),
             (QStringList{"account_code", "account_name", "credit", "debit", "memo"}));

    // A memo sealed for another entry does not open here: it lists as empty,
    // the entry still lists.
    JournalEntry other = balancedEntry(10);
    // A fixed id lets the SQL below tell the two rows apart.
    other.id = QStringLiteral("other-entry");
    QVERIFY(fresh->postJournalEntry(other, false));
    // The copied text is intact and was sealed by the same vault. Only the row around it differs,
    // so an empty memo afterwards shows that opening depends on the entry as well.
    QVERIFY(probe.exec(
        QStringLiteral("UPDATE journal_entries SET memo_enc = (SELECT memo_enc FROM journal_entries "
                       "WHERE id = 'other-entry') WHERE id <> 'other-entry';")));
    bool found = false;
    for (const JournalEntry &j : fresh->listJournalEntries(tenant)) {
        if (j.id == got.id) {
            // Without this flag the test would pass with no checks made if the entry dropped out
            // of the listing.
            found = true;
            QCOMPARE(j.memo, QString());
            QCOMPARE(j.lines.size(), 2);
        }
    }
    QVERIFY(found);
}

// The next number follows the highest one in use, not the number of rows: after JRN-0001 to
// JRN-0003, deleting the second still leads to JRN-0004.
void TestLedger::journalNumberingNeverRepeats()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // Asking for the next number does not use it up. The three entries posted below still take
    // 0001 to 0003.
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("JRN")), QStringLiteral("JRN-0001"));

    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        JournalEntry e = balancedEntry();
        e.id = QStringLiteral("j%1").arg(i + 1);
        QVERIFY(fresh->postJournalEntry(e, false));
    }
    // Deleting an entry in the middle leaves two rows; a count would hand out
    // JRN-0003 a second time.
    QVERIFY(fresh->deleteJournalEntry(tenant, QStringLiteral("j2")));
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("JRN")), QStringLiteral("JRN-0004"));

    JournalEntry big = balancedEntry();
    // A number given by the caller is kept and moves the series on. The gap between 3 and 9999 is
    // not filled afterwards.
    big.entry_number = QStringLiteral("JRN-9999");
    QVERIFY(fresh->postJournalEntry(big, false));
    // Four digits are a minimum width, not a limit: 9999 + 1 gives 10000 without cutting or
    // wrapping.
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("JRN")), QStringLiteral("JRN-10000"));
    // Another tenant's numbers are its own.
    QCOMPARE(fresh->nextLedgerReference(QStringLiteral("other-tenant"), QStringLiteral("JRN")),
             QStringLiteral("JRN-0001"));
}

// The second entry has no id of its own, so it counts as a new entry that claims a taken number.
// The same number on the same entry is allowed, as the repost test shows.
void TestLedger::duplicateJournalNumberRefused()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    JournalEntry first = balancedEntry();
    first.entry_number = QStringLiteral("JRN-0007");
    QVERIFY(fresh->postJournalEntry(first, true));

    JournalEntry second = balancedEntry(40);
    second.entry_number = QStringLiteral("JRN-0007");
    QString error;
    QVERIFY(!fresh->postJournalEntry(second, true, &error));
    QCOMPARE(error, QStringLiteral("Journal number JRN-0007 is already used."));
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM journal_entries;"), 1);
    // The refused entry must not leave an outbox row behind, or a number that was never stored
    // would be sent to sync.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'journal_entry';"), 1);
}

// Posting again under a known id replaces the entry: lines and totals follow the new call, while
// created_at stays with the first.
void TestLedger::repostKeepsOneRowAndFirstCreatedAt()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    JournalEntry e = balancedEntry();
    e.id = QStringLiteral("entry-1");
    QVERIFY(fresh->postJournalEntry(e, false));
    // Posting chose the number, so it is read back from the listing.
    const QString number = fresh->listJournalEntries(fresh->currentTenantId()).front().entry_number;

    fresh->setFixedNow(kJanuary);
    e.entry_number = number; // the same number again on the same entry
    // Both the clock and this field now say January. A December value in the listing can therefore
    // only come from the row already stored.
    e.created_at = QStringLiteral("2027-01-03T12:00:00.000Z");
    e.lines = {line(QStringLiteral("6000"), 80, 0), line(QStringLiteral("1000"), 0, 80)};
    QVERIFY(fresh->postJournalEntry(e, false));

    const auto list = fresh->listJournalEntries(fresh->currentTenantId());
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list.front().created_at, QStringLiteral("2026-12-15T12:00:00.000Z"));
    // The total follows the new lines, 80 instead of the first 100.
    QCOMPARE(list.front().total_debit, 80.0);
}

// References are built as prefix, year and month, then a four-digit number, and each prefix and
// month counts on its own. The steps build on one another, so an extra record near the top shifts
// the numbers expected below.
void TestLedger::expenseAndBillReferences()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // A default record counts as an expense, which is why these three take the EXP prefix.
    for (int i = 0; i < 3; ++i)
        QVERIFY(fresh->saveExpenseBill(ExpenseBill(), true));
    for (int i = 0; i < 2; ++i)
        QVERIFY(fresh->saveExpenseBill(bill(100, 0, QStringLiteral("unpaid")), true));

    QStringList refs;
    for (const ExpenseBill &b : fresh->listExpenseBills(tenant, QString()))
        refs << b.ref_number;
    // Sorted so that the check covers the references handed out and not the order of the listing.
    refs.sort();
    QCOMPARE(refs, (QStringList{"BILL-202612-0001", "BILL-202612-0002", "EXP-202612-0001", "EXP-202612-0002",
                                "EXP-202612-0003"}));

    // Each prefix has its own sequence; a lower-case prefix is upper-cased,
    // and only the exact "JRN" numbers journals.
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("EXP")), QStringLiteral("EXP-202612-0004"));
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("BILL")), QStringLiteral("BILL-202612-0003"));
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("bill")), QStringLiteral("BILL-202612-0003"));
    // The result carries the month, unlike JRN-0001, and starts at 0001 because no record has a
    // reference in that series.
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("jrn")), QStringLiteral("JRN-202612-0001"));

    // A deleted reference in the middle does not bring its number back.
    const ExpenseBill second = findBill(*fresh, tenant, QStringLiteral("EXP-202612-0002"));
    // 0001 and 0003 remain. The highest is 3, so the next is still 0004 although only two rows are
    // left.
    QVERIFY(fresh->deleteExpenseBill(tenant, second.id));
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("EXP")), QStringLiteral("EXP-202612-0004"));

    // "Bill" with a capital B is not a bill for numbering.
    ExpenseBill capital;
    capital.record_type = QStringLiteral("Bill");
    QVERIFY(fresh->saveExpenseBill(capital, false));
    // The record type is stored as written and can be filtered by that spelling, yet the number
    // comes from the EXP series, where 0004 was next.
    QCOMPARE(fresh->listExpenseBills(tenant, QStringLiteral("Bill")).front().ref_number,
             QStringLiteral("EXP-202612-0004"));

    // The month is part of the series: January starts again at 0001.
    fresh->setFixedNow(kJanuary);
    QCOMPARE(fresh->nextLedgerReference(tenant, QStringLiteral("EXP")), QStringLiteral("EXP-202701-0001"));
}

// Without an open database there are no rows to look at, so a reference is still returned, as the
// first number of the month. Here even "JRN" gets the monthly form, not the JRN-0001 it has on an
// open vault.
void TestLedger::referenceOnClosedVault()
{
    VaultDatabase closed;
    closed.setFixedNow(kDecember);
    QCOMPARE(closed.nextLedgerReference(QStringLiteral("t"), QStringLiteral("JRN")),
             QStringLiteral("JRN-202612-0001"));
    QCOMPARE(closed.nextLedgerReference(QStringLiteral("t"), QStringLiteral("exp")),
             QStringLiteral("EXP-202612-0001"));
    QString error;
    // Writing, unlike asking for a reference, fails on a vault that is not open.
    QVERIFY(!closed.postJournalEntry(balancedEntry(), false, &error));
    QVERIFY(!closed.saveExpenseBill(ExpenseBill(), false));
}

// Neither bill has an id, so they are two records claiming one reference. The first must stay as
// the only row and the only outbox entry.
void TestLedger::duplicateBillReferenceRefused()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    ExpenseBill a = bill(100, 0, QStringLiteral("unpaid"));
    a.ref_number = QStringLiteral("BILL-202612-0001");
    QVERIFY(fresh->saveExpenseBill(a, true));
    ExpenseBill b = bill(70, 0, QStringLiteral("unpaid"));
    b.ref_number = QStringLiteral("BILL-202612-0001");
    QString error;
    QVERIFY(!fresh->saveExpenseBill(b, true, &error));
    QCOMPARE(error, QStringLiteral("Reference BILL-202612-0001 is already used."));
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM expenses_bills;"), 1);
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'expense_bill';"), 1);
}

// Covers matching by name, the order of the listing, the defaults for terms and code, and which
// supplier details may leave the vault unsealed.
void TestLedger::supplierSaveAndListing()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

    Vendor beta;
    beta.name = QStringLiteral("Beta");
    beta.phone = QStringLiteral("0711 222 333");
    beta.email = QStringLiteral("beta@supplier.test");
    beta.tax_id = QStringLiteral("P051234567X");
    beta.notes = QStringLiteral("Delivers Tuesdays");
    beta.payment_terms.clear();
    beta.default_expense_code.clear();
    QVERIFY(fresh->saveVendor(beta, true));
    QCOMPARE(committed.last().first().toString(), QStringLiteral("Saved supplier Beta"));
    Vendor alpha;
    alpha.name = QStringLiteral("alpha");
    QVERIFY(fresh->saveVendor(alpha, false));
    Vendor acme;
    acme.name = QStringLiteral("acme");
    QVERIFY(fresh->saveVendor(acme, false));

    // A supplier saved without an id under a known name (other case) updates it.
    Vendor again;
    again.name = QStringLiteral("BETA");
    again.contact_person = QStringLiteral("Wanjiru");
    QVERIFY(fresh->saveVendor(again, false));

    const auto list = fresh->listVendors(tenant);
    QStringList names;
    for (const Vendor &v : list)
        names << v.name;
    // The order ignores case: a plain comparison of characters would put BETA before acme. Three
    // rows for four saves show that the last save updated Beta and took over the new spelling.
    QCOMPARE(names, (QStringList{"acme", "alpha", "BETA"}));
    const Vendor &b = list.back();
    // A save replaces the whole supplier and does not merge fields. A caller that wants to keep
    // the phone has to pass it again.
    QCOMPARE(b.contact_person, QStringLiteral("Wanjiru"));
    QCOMPARE(b.phone, QString()); // the second save carried no phone

    // Empty terms and code are stored with their defaults; an empty name always adds a row.
    const auto first = fresh->listOutbox(tenant, true).front();
    QCOMPARE(first.entity_type, QStringLiteral("vendor"));
    const QJsonObject payload = QJsonDocument::fromJson(first.payload.toUtf8()).object();
    // Beta was saved with phone, email, tax id and notes, and none of them is among the keys.
    QCOMPARE(payload.keys(),
             (QStringList{"default_expense_code", "id", "name", "opening_balance", "payment_terms"}));
    // Searches the raw text as well, so the number would also be found inside another field.
    QVERIFY(!first.payload.contains(QLatin1String("0711")));
    Vendor blank1, blank2;
    QVERIFY(fresh->saveVendor(blank1, false));
    QVERIFY(fresh->saveVendor(blank2, false));
    // Three named suppliers plus two blank ones. Empty names must not match each other, or the
    // second blank would overwrite the first.
    QCOMPARE(fresh->listVendors(tenant).size(), size_t(5));
    // The empty name sorts first, so the front of the list is one of the blank suppliers.
    QCOMPARE(fresh->listVendors(tenant).front().payment_terms, QStringLiteral("Net 30"));
    QCOMPARE(fresh->listVendors(tenant).front().default_expense_code, QStringLiteral("5000"));

    // Contact details only in sealed form.
    Vendor sealed;
    sealed.name = QStringLiteral("Sealed Ltd");
    sealed.phone = QStringLiteral("0722 999 888");
    QVERIFY(fresh->saveVendor(sealed, false));
    SqliteProbe probe(fresh->databasePath());
    const QString stored =
        probe.value(QStringLiteral("SELECT phone_enc FROM vendors WHERE name = 'Sealed Ltd';"));
    // The stored column must carry the sealed prefix and no readable part of the number. The
    // listing below then shows that it still opens to the full value.
    QVERIFY(stored.startsWith(QLatin1String("ENC1:")));
    QVERIFY(!stored.contains(QLatin1String("0722")));
    for (const Vendor &v : fresh->listVendors(tenant))
        if (v.name == QLatin1String("Sealed Ltd")) QCOMPARE(v.phone, QStringLiteral("0722 999 888"));
}

// Saves an expense with little more than an amount and checks what the save adds, then saves a
// bill to show that being settled at once is not applied to it.
void TestLedger::expenseSaveDefaults()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

    ExpenseBill e;
    e.total_amount = 1500;
    // Cleared so that the KES read back has to come from the save and not from the record's own
    // default.
    e.currency.clear();
    e.notes = QStringLiteral("Shop rent");
    QVERIFY(fresh->saveExpenseBill(e, true));
    ExpenseBill stored = fresh->listExpenseBills(tenant, QStringLiteral("expense")).front();
    QVERIFY(!stored.id.isEmpty());
    QCOMPARE(stored.tenant_id, tenant);
    QCOMPARE(stored.ref_number, QStringLiteral("EXP-202612-0001"));
    QCOMPARE(stored.expense_date, QStringLiteral("2026-12-15"));
    // Without a due date the record falls due on the day of the expense.
    QCOMPARE(stored.due_date, QStringLiteral("2026-12-15"));
    QCOMPARE(stored.currency, QStringLiteral("KES"));
    QCOMPARE(stored.status, QStringLiteral("paid"));
    // The test sets only the total. An expense with status paid is stored as paid in full, so 1500
    // appears here as well.
    QCOMPARE(stored.amount_paid, 1500.0);
    QCOMPARE(stored.notes, QStringLiteral("Shop rent"));
    QCOMPARE(committed.last().first().toString(), QStringLiteral("Saved EXP-202612-0001"));

    ExpenseBill unpaid = bill(800, 100, QStringLiteral("unpaid"));
    QVERIFY(fresh->saveExpenseBill(unpaid, true));
    // Spaces around the record type are ignored by the filter. The bill keeps the 100 it was given
    // out of 800 and is not raised to its total.
    QCOMPARE(fresh->listExpenseBills(tenant, QStringLiteral(" bill ")).front().amount_paid, 100.0);

    const auto outbox = fresh->listOutbox(tenant, true);
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    // Notes and currency are not among the keys, so the shop rent text set above stays out of the
    // outbox.
    QCOMPARE(payload.keys(), (QStringList{"amount_paid", "due_date", "expense_account_code", "expense_date",
                                          "id", "record_type", "ref_number", "status", "subtotal",
                                          "tax_amount", "total_amount", "vendor_name"}));
}

// The balance is the total less what was paid before. The rows go through payments below, at and
// above it, followed by amounts and a status that are refused outright.
void TestLedger::billPayment_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paidBefore");
    QTest::addColumn<QString>("statusBefore");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("error"); // empty: taken
    QTest::addColumn<QString>("statusAfter");
    QTest::addColumn<double>("paidAfter");

    // 60 + 30 = 90, which leaves 10 open, so the bill stays partial.
    QTest::addRow("partial") << 100.0 << 60.0 << QStringLiteral("partial") << 30.0 << QString()
                             << QStringLiteral("partial") << 90.0;
    QTest::addRow("first part of an unpaid bill")
        << 100.0 << 0.0 << QStringLiteral("unpaid") << 40.0 << QString() << QStringLiteral("partial") << 40.0;
    QTest::addRow("exact balance") << 100.0 << 90.0 << QStringLiteral("partial") << 10.0 << QString()
                                   << QStringLiteral("paid") << 100.0;
    // 9.995 of a balance of 10 leaves 0.005. Less than a cent counts as settled, and the paid
    // amount becomes the full 100, not 99.995, so no sliver stays open.
    QTest::addRow("within a cent") << 100.0 << 90.0 << QStringLiteral("partial") << 9.995 << QString()
                                   << QStringLiteral("paid") << 100.0;
    // 20 against 100 - 90 = 10. The payment is refused as a whole and not cut down to the balance,
    // so 90 stays.
    QTest::addRow("over the balance")
        << 100.0 << 90.0 << QStringLiteral("partial") << 20.0
        << QStringLiteral(
               "Payment of KES 20.00 is more than the balance of KES 10.00 owed on BILL-202612-0001.")
        << QStringLiteral("partial") << 90.0;
    QTest::addRow("over an unpaid bill")
        << 100.0 << 0.0 << QStringLiteral("unpaid") << 150.0
        << QStringLiteral(
               "Payment of KES 150.00 is more than the balance of KES 100.00 owed on BILL-202612-0001.")
        << QStringLiteral("unpaid") << 0.0;
    // A settled bill gets no message of its own: its balance is 0, so any payment above a cent's
    // tolerance is more than is owed.
    QTest::addRow("on a settled bill")
        << 100.0 << 100.0 << QStringLiteral("paid") << 5.0
        << QStringLiteral(
               "Payment of KES 5.00 is more than the balance of KES 0.00 owed on BILL-202612-0001.")
        << QStringLiteral("paid") << 100.0;
    QTest::addRow("zero") << 100.0 << 0.0 << QStringLiteral("unpaid") << 0.0
                          << QStringLiteral("Enter a payment amount above 0.") << QStringLiteral("unpaid")
                          << 0.0;
    QTest::addRow("negative") << 100.0 << 0.0 << QStringLiteral("unpaid") << -5.0
                              << QStringLiteral("Enter a payment amount above 0.") << QStringLiteral("unpaid")
                              << 0.0;
    // 10 would fit into the open 100, so the status alone is what refuses it.
    QTest::addRow("void") << 100.0 << 0.0 << QStringLiteral("void") << 10.0
                          << QStringLiteral("A void bill takes no payments.") << QStringLiteral("void")
                          << 0.0;
}

void TestLedger::billPayment()
{
    QFETCH(double, total);
    QFETCH(double, paidBefore);
    QFETCH(QString, statusBefore);
    QFETCH(double, amount);
    QFETCH(QString, error);
    QFETCH(QString, statusAfter);
    QFETCH(double, paidAfter);

    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // Saved without an outbox row, so an expense_bill row counted later can only come from the
    // payment.
    QVERIFY(fresh->saveExpenseBill(bill(total, paidBefore, statusBefore), false));
    // The first bill of December in a new vault gets this reference, which the error texts in the
    // rows also name.
    const ExpenseBill before = findBill(*fresh, tenant, QStringLiteral("BILL-202612-0001"));
    QVERIFY(!before.id.isEmpty());

    QString message;
    const bool taken = fresh->applyBillPayment(tenant, before.id, QStringLiteral("M-Pesa"),
                                               QStringLiteral("1020"), amount, &message);
    QCOMPARE(taken, error.isEmpty());
    QCOMPARE(message, error);

    const ExpenseBill after = findBill(*fresh, tenant, QStringLiteral("BILL-202612-0001"));
    QCOMPARE(after.status, statusAfter);
    QCOMPARE(after.amount_paid, paidAfter);
    // Cash and 1000 are what the bill holds when nobody sets them. A refused payment must not
    // replace them with the method and account it was called with.
    QCOMPARE(after.payment_method, taken ? QStringLiteral("M-Pesa") : QStringLiteral("Cash"));
    QCOMPARE(after.paid_from_account_code, taken ? QStringLiteral("1020") : QStringLiteral("1000"));
    // applyBillPayment takes no flag for the outbox: an accepted payment is queued on its own.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'expense_bill';"),
             taken ? 1 : 0);
    if (!taken) QCOMPARE(after.updated_at, before.updated_at);
}

// An unknown id and a foreign tenant are told apart by their messages, although both leave the
// bill untouched.
void TestLedger::billPaymentRefusesUnknownRecord()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    QVERIFY(fresh->saveExpenseBill(bill(100, 0, QStringLiteral("unpaid")), false));
    const ExpenseBill b = findBill(*fresh, fresh->currentTenantId(), QStringLiteral("BILL-202612-0001"));
    QString error;
    QVERIFY(!fresh->applyBillPayment(fresh->currentTenantId(), QStringLiteral("no-such-id"), QString(),
                                     QString(), 10, &error));
    QCOMPARE(error, QStringLiteral("The bill was not found."));
    // Another tenant cannot pay this tenant's bill.
    QVERIFY(!fresh->applyBillPayment(QStringLiteral("other-tenant"), b.id, QString(), QString(), 10, &error));
    // Compared with the gate's own text, so the wording is kept in one place.
    QCOMPARE(error, OperatorGate::otherBusinessMessage());
    // An empty tenant is the current one.
    QVERIFY(fresh->applyBillPayment(QString(), b.id, QString(), QString(), 10, &error));
    // Exactly 10 also shows that the refused calls before it, each for 10 as well, added nothing.
    QCOMPARE(findBill(*fresh, fresh->currentTenantId(), b.ref_number).amount_paid, 10.0);
}

// Covers both ways to write a bill and its journal together: a new bill with its purchase entry,
// and a payment with its payment entry.
void TestLedger::billWithJournalCommitsWhole()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    JournalEntry purchase = balancedEntry(500);
    QVERIFY(fresh->saveExpenseBillWithJournal(bill(500, 0, QStringLiteral("unpaid")), purchase, true));
    // Two records are written but a single change is announced, as expected from one operation.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).size(), size_t(1));
    QCOMPARE(fresh->listJournalEntries(tenant).size(), size_t(1));
    // The bill, its journal and the supplier it named, added with it.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox;"), 3);

    const ExpenseBill b = findBill(*fresh, tenant, QStringLiteral("BILL-202612-0001"));
    JournalEntry payment = balancedEntry(200);
    // The journal is passed by pointer and posted along with the payment. The error pointer may be
    // null.
    QVERIFY(fresh->applyBillPayment(tenant, b.id, QStringLiteral("Cash"), QStringLiteral("1000"), 200,
                                    nullptr, &payment));
    QCOMPARE(findBill(*fresh, tenant, b.ref_number).amount_paid, 200.0);
    QCOMPARE(fresh->listJournalEntries(tenant).size(), size_t(2));
}

// Makes an operation fail at different points and checks each time that the earlier steps are
// gone. The part with the broken outbox comes last because the trigger stays in place.
void TestLedger::failedStepLeavesNothingWritten()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // Takes JRN-0001 in advance and unqueued, so the outbox can be expected to be empty after the
    // clash.
    JournalEntry taken = balancedEntry();
    taken.entry_number = QStringLiteral("JRN-0001");
    QVERIFY(fresh->postJournalEntry(taken, false));

    // The bill row is written first; the journal's number is already used, so
    // the whole operation rolls back.
    JournalEntry clash = balancedEntry(300);
    clash.entry_number = QStringLiteral("JRN-0001");
    QString error;
    QVERIFY(!fresh->saveExpenseBillWithJournal(bill(300, 0, QStringLiteral("unpaid")), clash, true, &error));
    QCOMPARE(error, QStringLiteral("Journal number JRN-0001 is already used."));
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM expenses_bills;"), 0);
    // Zero rows covers the supplier named on the bill too, since a successful save would queue it
    // along with the bill and the journal.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox;"), 0);

    // An unbalanced journal is refused before anything is written.
    JournalEntry unbalanced = balancedEntry(300);
    // Only the credit changes: 300 against 250 gives the difference of 50.00 in the message.
    unbalanced.lines[1].credit = 250;
    QVERIFY(
        !fresh->saveExpenseBillWithJournal(bill(300, 0, QStringLiteral("unpaid")), unbalanced, true, &error));
    QCOMPARE(error,
             QStringLiteral(
                 "Debits and credits do not balance: debits 300.00, credits 250.00 (difference 50.00)."));
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM expenses_bills;"), 0);

    // A payment whose outbox row cannot be written leaves the bill as it was.
    QVERIFY(fresh->saveExpenseBill(bill(100, 0, QStringLiteral("unpaid")), false));
    // The bill gets number 0001 although two saves failed before it: a save that was rolled back
    // uses up no reference.
    const ExpenseBill b = findBill(*fresh, tenant, QStringLiteral("BILL-202612-0001"));
    // Placed after the bill is stored, so the payment is the first write to meet the trigger.
    breakOutbox(fresh);
    QVERIFY(
        !fresh->applyBillPayment(tenant, b.id, QStringLiteral("Cash"), QStringLiteral("1000"), 40, &error));
    // The message names the failed step in general words and leaves out the text raised by the
    // trigger.
    QCOMPARE(error, QStringLiteral("The record could not be queued for sync."));
    const ExpenseBill after = findBill(*fresh, tenant, b.ref_number);
    QCOMPARE(after.amount_paid, 0.0);
    QCOMPARE(after.status, QStringLiteral("unpaid"));
    QCOMPARE(after.updated_at, b.updated_at);

    // The same for a new bill and for a journal.
    QVERIFY(!fresh->saveExpenseBill(bill(60, 0, QStringLiteral("unpaid")), true, &error));
    QVERIFY(!fresh->postJournalEntry(balancedEntry(), true, &error));
    // The one bill and the one journal entry were both stored before the outbox was broken. The
    // two attempts above added nothing.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM expenses_bills;"), 1);
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM journal_entries;"), 1);
}

// Reconciling marks the chosen records and stores balance and date on the account. The ids mix
// own, foreign and unknown records to show that only those of the tenant are marked.
void TestLedger::reconciliationMarks()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // Account 1010 has to be in the chart before it can be reconciled. A missing code is refused,
    // as the end of this test shows.
    fresh->ensureDefaultChartOfAccounts(tenant);
    // Paid from the bank before the statement date, as a statement shows them.
    ExpenseBill mine = bill(100, 100, QStringLiteral("paid"));
    mine.id = QStringLiteral("bill-mine");
    mine.paid_from_account_code = QStringLiteral("1010");
    // Without a date of its own the bill would fall on 15 December by the pinned clock, a day
    // after the statement date used below.
    mine.expense_date = QStringLiteral("2026-12-10");
    QVERIFY(fresh->saveExpenseBill(mine, false));
    ExpenseBill theirs = mine;
    theirs.id = QStringLiteral("bill-theirs");
    theirs.tenant_id = QStringLiteral("other-tenant");
    // Cleared so that the copy gets a reference of its own when it is saved.
    theirs.ref_number.clear();
    {
        // The block limits the switch to the other business to this one save. The calls after it
        // work for the first tenant again.
        const AnotherBusiness other(*fresh, theirs.tenant_id);
        QVERIFY(fresh->saveExpenseBill(theirs, false));
    }
    JournalEntry j = balancedEntry();
    j.id = QStringLiteral("jrn-mine");
    j.entry_date = QStringLiteral("2026-12-10");
    // Moves the credit side from 1200 to 1010, so that the entry touches the account being
    // reconciled.
    j.lines[1].account_code = QStringLiteral("1010");
    QVERIFY(fresh->postJournalEntry(j, false));
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

    // An id that is foreign or unknown does not make the call fail. It is passed over and the
    // others are still marked.
    QVERIFY(fresh->reconcileLedgerAccount(
        tenant, QStringLiteral("1010"), QStringLiteral("2026-12-14"),
        {QStringLiteral("bill-mine"), QStringLiteral("bill-theirs"), QStringLiteral("unknown")},
        {QStringLiteral("jrn-mine")}, 12345.5));
    QCOMPARE(committed.last().first().toString(), QStringLiteral("Account 1010 reconciled"));
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.value(QStringLiteral("SELECT is_reconciled FROM expenses_bills WHERE id = 'bill-mine';")),
             QStringLiteral("1"));
    QCOMPARE(
        probe.value(QStringLiteral("SELECT is_reconciled FROM expenses_bills WHERE id = 'bill-theirs';")),
        QStringLiteral("0"));
    QCOMPARE(probe.value(QStringLiteral("SELECT is_reconciled FROM journal_entries WHERE id = 'jrn-mine';")),
             QStringLiteral("1"));
    // Reads the account list again on each call, so a check after a second reconciliation sees the
    // stored values and not an earlier copy.
    const auto bank = [&]() {
        for (const LedgerAccount &a : fresh->listLedgerAccounts(tenant, false))
            if (a.code == QLatin1String("1010")) return a;
        return LedgerAccount();
    };
    QCOMPARE(bank().reconciled_balance, 12345.5);
    QCOMPARE(bank().last_reconciled_date, QStringLiteral("2026-12-14"));

    // A second reconciliation keeps only the later balance; earlier marks stay.
    QVERIFY(fresh->reconcileLedgerAccount(tenant, QStringLiteral("1010"), QStringLiteral("2026-12-31"), {},
                                          {}, 99.0));
    QCOMPARE(bank().reconciled_balance, 99.0);
    QCOMPARE(bank().last_reconciled_date, QStringLiteral("2026-12-31"));
    QVERIFY(findBill(*fresh, tenant, QStringLiteral("BILL-202612-0001")).is_reconciled);

    // An account code missing from the chart is refused and marks nothing.
    ExpenseBill later = bill(10, 10, QStringLiteral("paid"));
    later.id = QStringLiteral("bill-later");
    // The bill is paid from the same code that is reconciled, so the account missing from the
    // chart is the only thing that stands in the way.
    later.paid_from_account_code = QStringLiteral("9999");
    QVERIFY(fresh->saveExpenseBill(later, false));
    QVERIFY(!fresh->reconcileLedgerAccount(tenant, QStringLiteral("9999"), QStringLiteral("2026-12-31"),
                                           {QStringLiteral("bill-later")}, {}, 1.0));
    QCOMPARE(probe.value(QStringLiteral("SELECT is_reconciled FROM expenses_bills WHERE id = 'bill-later';")),
             QStringLiteral("0"));
    // Nothing of it goes to the outbox.
    QCOMPARE(rows(fresh, "SELECT COUNT(*) FROM sync_outbox;"), 0);
}

// Builds a statement whose records cover matching by id and by name, void and foreign bills, an
// expense and a bill paid beyond its total, then checks each line and the sums.
void TestLedger::supplierStatementRunningBalance()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    Vendor acme;
    acme.id = QStringLiteral("vendor-acme");
    acme.name = QStringLiteral("Acme Supplies");
    acme.opening_balance = 1000;
    // The opening line takes its date from here, which places it before all the bills.
    acme.updated_at = QStringLiteral("2026-11-01T08:00:00.000Z");
    QVERIFY(fresh->saveVendor(acme, false));

    const auto add = [&](const QString &ref, const QString &type, const QString &date, double total,
                         double paid, const QString &status, const QString &vendorId,
                         const QString &vendorName, const QString &notes = QString()) {
        ExpenseBill b;
        b.ref_number = ref;
        b.record_type = type;
        b.expense_date = date;
        b.total_amount = total;
        b.amount_paid = paid;
        b.status = status;
        b.vendor_id = vendorId;
        b.vendor_name = vendorName;
        b.notes = notes;
        b.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
        b.payment_method = QStringLiteral("M-Pesa");
        QVERIFY(fresh->saveExpenseBill(b, false));
    };
    // The records are added out of date order, so the order of the statement has to come from
    // sorting.
    add("BILL-202612-0003", "bill", "2026-12-05", 500, 200, "partial", "vendor-acme", "Acme Supplies");
    // There is no vendor id, so the match goes by name, ignoring outer spaces and case. The paid
    // amount is 0, but the status paid makes the full 300 count as credit.
    add("EXP-202612-0002", "expense", "2026-12-05", 300, 0, "paid", "", "  acme SUPPLIES ");
    // The name differs from the supplier's, so this bill is found by its id. Its notes become the
    // description, without the space at the end.
    add("BILL-202612-0001", "bill", "2026-12-01", 400, 0, "unpaid", "vendor-acme", "Acme",
        "Cement, 20 bags ");
    // A void bill does not appear in the statement, and its 900 are in none of the sums.
    add("BILL-202612-0004", "bill", "2026-12-02", 900, 0, "void", "vendor-acme", "Acme Supplies");
    add("BILL-202612-0005", "bill", "2026-12-03", 700, 0, "unpaid", "vendor-other", "Other Ltd");
    // 900 paid on a total of 150: the credit stops at 150, so the surplus does not lower what is
    // owed on other bills.
    add("BILL-202612-0006", "bill", "2026-12-06", 150, 900, "partial", "vendor-acme", "Acme Supplies");

    // Starting at -1 makes a value that was not written stand out, which 0 would not. The empty
    // tenant in the call means the current one.
    double billed = -1, paid = -1, closing = -1;
    const auto lines = fresh->buildSupplierStatement(QString(), acme, &billed, &paid, &closing);
    QStringList got;
    // Each line becomes one text with its fields in a fixed order, so a single comparison covers
    // content, order and number of lines.
    for (const StatementLine &l : lines)
        got << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(l.date, l.reference, l.description)
                   .arg(l.debit)
                   .arg(l.credit)
                   .arg(l.balance)
                   .arg(l.kind);
    // The balance adds debits and takes off credits: 1000 + 400 = 1400, then + 500 - 200 = 1700.
    // The last two lines add and take off the same amount, so it stays at 1700.
    const QStringList expected{
        "2026-11-01|BAL-B/F|Opening Supplier Payable Balance Brought Forward|1000|0|1000|OPENING",
        "2026-12-01|BILL-202612-0001|Cement, 20 bags|400|0|1400|UNPAID",
        "2026-12-05|BILL-202612-0003|Supplier Bill (Cost of Goods Sold (Purchases))|500|200|1700|PARTIAL",
        "2026-12-05|EXP-202612-0002|Direct Supplier Purchase (M-Pesa)|300|300|1700|PAID",
        "2026-12-06|BILL-202612-0006|Supplier Bill (Cost of Goods Sold (Purchases))|150|150|1700|PARTIAL",
    };
    QCOMPARE(got, expected);
    // The opening balance counts as billed: 1000 + 400 + 500 + 300 + 150 = 2350. Paid is 200 + 300
    // + 150 = 650, and the difference is the closing 1700.
    QCOMPARE(billed, 2350.0);
    QCOMPARE(paid, 650.0);
    QCOMPARE(closing, 1700.0);
    // The balance shown elsewhere for the supplier must agree with the last line of the statement.
    QCOMPARE(fresh->supplierBalanceDue(tenant, acme), 1700.0);
}

void TestLedger::supplierStatementEdges()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();

    Vendor nothing;
    nothing.name = QStringLiteral("Quiet Ltd");
    double billed = -1, paid = -1, closing = -1;
    // With nothing to list the sums are still written, as 0.
    QVERIFY(fresh->buildSupplierStatement(tenant, nothing, &billed, &paid, &closing).empty());
    QCOMPARE(billed, 0.0);
    QCOMPARE(paid, 0.0);
    QCOMPARE(closing, 0.0);

    Vendor tiny;
    tiny.name = QStringLiteral("Tiny");
    tiny.opening_balance = 0.004;
    // An opening balance of 0.004 is too small for a line and is not counted as billed, yet it
    // stays in the closing balance unrounded. A null pointer is accepted for a sum the caller does
    // not need.
    QVERIFY(fresh->buildSupplierStatement(tenant, tiny, &billed, nullptr, &closing).empty());
    QCOMPARE(billed, 0.0);
    QCOMPARE(closing, 0.004);

    Vendor negative;
    negative.name = QStringLiteral("Owes Us");
    negative.opening_balance = -500;
    // A negative opening balance gives neither a line nor a negative closing balance: -500 ends as
    // 0.
    QVERIFY(fresh->buildSupplierStatement(tenant, negative, nullptr, nullptr, &closing).empty());
    QCOMPARE(closing, 0.0);

    // An opening line without an update time is dated today; a supplier with
    // neither id nor name matches no record.
    ExpenseBill stray = bill(50, 0, QStringLiteral("unpaid"), QString());
    QVERIFY(fresh->saveExpenseBill(stray, false));
    Vendor anonymous;
    anonymous.opening_balance = 10;
    const auto lines = fresh->buildSupplierStatement(tenant, anonymous);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines.front().date, QStringLiteral("2026-12-15"));
}

// The first column goes into the SQL as a table name, the second is the full message expected:
// what could not be saved, followed by the reason the database gave.
void TestLedger::failedWriteNamesItsCause_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::addRow("document") << "documents"
                              << "The document could not be saved: forced failure";
    QTest::addRow("journal") << "journal_entries"
                             << "The journal entry could not be saved: forced failure";
    QTest::addRow("bill") << "expenses_bills"
                          << "The record could not be saved: forced failure";
}

// A write aborted for another reason than a number already taken (a trigger,
// a damaged table) says so; "already used" is only the unique index's word.
void TestLedger::failedWriteNamesItsCause()
{
    QFETCH(QString, table);
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    {
        // The probe lives only in this block, so it is gone before the vault starts to write.
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_write BEFORE INSERT ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                               .arg(table)));
    }
    QString error;
    if (table == QLatin1String("documents")) {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = tenant;
        d.doc_type = QStringLiteral("invoice");
        d.status = QStringLiteral("unpaid");
        // The number is asked for and so is free, which rules out a real clash as the cause.
        d.doc_number = fresh->nextDocumentNumber(tenant, d.doc_type);
        d.grand_total = d.subtotal = 100;
        QVERIFY(!fresh->saveDocument(d, true, &error));
    } else if (table == QLatin1String("journal_entries")) {
        JournalEntry e = balancedEntry();
        e.tenant_id = tenant;
        // No entry exists in this vault, so this number is free as well.
        e.entry_number = QStringLiteral("JRN-0004");
        QVERIFY(!fresh->postJournalEntry(e, true, &error));
    } else {
        ExpenseBill b = bill(100, 0, QStringLiteral("unpaid"));
        b.tenant_id = tenant;
        QVERIFY(!fresh->saveExpenseBill(b, true, &error));
    }
    // QTEST compares with the message column of the current row directly, so that column needs no
    // QFETCH.
    QTEST(error, "message");
    QVERIFY(!error.contains(QStringLiteral("already used")));
    // The aborted insert must leave the table empty, whichever of the three it was.
    QCOMPARE(rows(fresh, qPrintable(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table))), 0);
}

// The guiless main runs the tests on a QCoreApplication, so no display is needed. The moc file has
// to be included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
