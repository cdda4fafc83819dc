// The chart of accounts: the default chart ensured once per business, saves
// that update in place, and the account a payment method pays into.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/LedgerAccounts.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Leaves the id empty, so a save has to find an existing account by code or name, or else insert a
// new one. Callers that pass an empty tenant rely on the save filling in the business the vault
// was opened for. Flags and balances keep the defaults of LedgerAccount.
LedgerAccount account(const QString &tenant, const QString &code, const QString &name)
{
    LedgerAccount a;
    a.tenant_id = tenant;
    a.code = code;
    a.name = name;
    a.account_type = QStringLiteral("Expense");
    a.sub_type = QStringLiteral("OperatingExpense");
    return a;
}

} // namespace

// The slots share no state: each one opens its own temporary vault, or none at all, so they can
// run alone and in any order.
class TestChartOfAccounts : public QObject {
    Q_OBJECT

private slots:
    void openingSeedsTheDefaultChartOnce();
    void defaultChartTakesTheBaseCurrency();
    void businessWithAnAccountGetsNoDefaults();
    void blankTenantIsIgnored();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one runs first to
    // fill a table, then the test runs once per row. Renaming one without the other breaks the
    // pair.
    void saveWithoutIdUpdatesMatchingAccount_data();
    void saveWithoutIdUpdatesMatchingAccount();
    void saveKeepsTenantAndSystemFlag();
    void listingOrderAndActiveFilter();
    void ensureLedgerAccountNeverRenames();
    void saveQueuesTheChange();
    void failedOutboxInsertFailsTheSave();
    void closedVault();
    void paymentMethodAccount_data();
    void paymentMethodAccount();
};

void TestChartOfAccounts::openingSeedsTheDefaultChartOnce()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    // Passing false lists inactive accounts too, so the count covers the whole chart of the
    // business and not just the accounts in use.
    const auto chart = fresh->listLedgerAccounts(QStringLiteral("local-default-tenant"), false);
    QCOMPARE(chart.size(), size_t(26));
    QStringList codes;
    for (const LedgerAccount &a : chart) {
        codes << a.code;
        QVERIFY(a.is_system);
        QVERIFY(a.is_active);
        QCOMPARE(a.currency, QStringLiteral("KES"));
        QCOMPARE(a.opening_balance, 0.0);
        QCOMPARE(a.tenant_id, QStringLiteral("local-default-tenant"));
        QVERIFY(!a.updated_at.isEmpty());
    }
    // The lists are compared element by element, so this fixes the order as well as the set of
    // codes. The indexes below depend on it: chart[4] is 1200, chart[5] is 1290, chart[7] is 2000
    // and chart[16] is 5000. A code added to the defaults shifts the indexes after it and changes
    // the 26.
    QCOMPARE(codes, QStringList({"1000", "1010", "1020", "1100", "1200", "1290", "1500", "2000", "2100", "2200",
                                 "2400", "2500", "3000", "3100", "4000", "4100", "5000", "6000", "6100",
                                 "6200", "6300", "6400", "6500", "6600", "6700", "6900"}));
    QCOMPARE(chart[4].name, QStringLiteral("Merchandise Inventory Asset"));
    QCOMPARE(chart[4].sub_type, QStringLiteral("Inventory"));
    QCOMPARE(chart[5].name, QStringLiteral("Stock Differences"));
    QCOMPARE(chart[5].account_type, QStringLiteral("Asset"));
    QCOMPARE(chart[7].name, QStringLiteral("Accounts Payable (Suppliers)"));
    QCOMPARE(chart[7].account_type, QStringLiteral("Liability"));
    QCOMPARE(chart[16].name, QStringLiteral("Cost of Goods Sold (Purchases)"));
    QCOMPARE(chart[16].account_type, QStringLiteral("COGS"));
    QCOMPARE(chart[16].sub_type, QStringLiteral("CostOfGoodsSold"));
    // Seeding writes 26 accounts but queues none of them for sync, unlike an account saved with
    // the queue flag set.
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("local-default-tenant")), 0);

    // Seeding is asked for twice more, once directly and once by closing and opening the same file
    // again. Either one inserting again would push the count past 26.
    fresh->ensureDefaultChartOfAccounts(QStringLiteral("local-default-tenant"));
    fresh->close();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->listLedgerAccounts(QStringLiteral("local-default-tenant"), false).size(), size_t(26));
}

void TestChartOfAccounts::defaultChartTakesTheBaseCurrency()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    TenantProfile t;
    t.id = QStringLiteral("ug-shop");
    t.base_currency = QStringLiteral("UGX");
    // The profile has to be saved before the chart is ensured, because the currency of the
    // accounts is taken from it at the moment they are created.
    fresh->saveTenantProfile(t);
    // The spy is attached after the profile save, so a signal from that save can't be counted. The
    // single signal expected next stands for the whole chart, not one for each of its 26 accounts.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    fresh->ensureDefaultChartOfAccounts(QStringLiteral("ug-shop"));
    QCOMPARE(changed.count(), 1);
    const auto chart = fresh->listLedgerAccounts(QStringLiteral("ug-shop"), true);
    QCOMPARE(chart.size(), size_t(26));
    for (const LedgerAccount &a : chart)
        QCOMPARE(a.currency, QStringLiteral("UGX"));
}

void TestChartOfAccounts::businessWithAnAccountGetsNoDefaults()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t2")), QString());
    // Code 7000 is not among the default codes, which shows that any existing account holds the
    // defaults back, not just one that clashes with them. The final count of 1 also shows that
    // opening for t2 had seeded nothing.
    QVERIFY(fresh->saveLedgerAccount(
        account(QStringLiteral("t2"), QStringLiteral("7000"), QStringLiteral("Hand made")), false));
    fresh->ensureDefaultChartOfAccounts(QStringLiteral("t2"));
    QCOMPARE(fresh->listLedgerAccounts(QStringLiteral("t2"), false).size(), size_t(1));
}

void TestChartOfAccounts::blankTenantIsIgnored()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    // Three blanks rather than an empty string, so a plain check for emptiness would let this
    // through and seed a chart under a blank business.
    fresh->ensureDefaultChartOfAccounts(QStringLiteral("   "));
    SqliteProbe probe(fresh->databasePath());
    // Reads the table directly and counts rows of every tenant other than the default one, so
    // accounts stored under the blanks or under a trimmed, empty id would both be found.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE tenant_id <> "
                                        "'local-default-tenant';")),
             0);
}

void TestChartOfAccounts::saveWithoutIdUpdatesMatchingAccount_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // The two rows separate the two ways of matching. Here the code is that of the existing
    // account and the name is new; in the next row 6050 is no default code, so the name alone can
    // lead to the account, whatever its letter case.
    QTest::addRow("same code on an inactive account") << "6000"
                                                      << "Shop Rent";
    QTest::addRow("same name in other letter case") << "6050"
                                                    << "RENT & LEASE";
}

void TestChartOfAccounts::saveWithoutIdUpdatesMatchingAccount()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    const QString tenant = QStringLiteral("local-default-tenant");
    LedgerAccount rent;
    for (const LedgerAccount &a : fresh->listLedgerAccounts(tenant, false))
        if (a.code == QLatin1String("6000")) rent = a;
    // The account is switched off first, so the match has to look among inactive accounts as well.
    // A search of active ones would miss it and try to add a second account.
    rent.is_active = false;
    QVERIFY(fresh->saveLedgerAccount(rent, false));

    // Neither id nor tenant is given. The save must resolve the tenant to the open business and
    // then find the rent account there; the count staying at 26 proves that it updated and did not
    // insert.
    QVERIFY(fresh->saveLedgerAccount(account(QString(), code, name), false));
    const auto chart = fresh->listLedgerAccounts(tenant, false);
    QCOMPARE(chart.size(), size_t(26));
    bool found = false;
    for (const LedgerAccount &a : chart) {
        // Looks the account up by its old id, since code or name may just have changed. Code, name
        // and active flag must all come from the new save, which is why the account is active
        // again.
        if (a.id != rent.id) continue;
        found = true;
        QCOMPARE(a.code, code);
        QCOMPARE(a.name, name);
        QVERIFY(a.is_active);
    }
    // Without this check, a save that replaced the row under a new id would skip every comparison
    // in the loop and the test would pass.
    QVERIFY(found);
}

void TestChartOfAccounts::saveKeepsTenantAndSystemFlag()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    // The listing is sorted by code, so the front is account 1000. The code is not changed below,
    // so front() finds the same account again after the save.
    LedgerAccount cash = fresh->listLedgerAccounts(QStringLiteral("local-default-tenant"), false).front();
    // Named for another business, the account is not written at all.
    LedgerAccount moved = cash;
    moved.tenant_id = QStringLiteral("another-shop");
    moved.name = QStringLiteral("Moved");
    QVERIFY(!fresh->saveLedgerAccount(moved, false));
    // Clearing the system flag does not make the save fail: the flag is kept as stored while the
    // name and opening balance of the same record are taken over.
    cash.is_system = false;
    cash.name = QStringLiteral("Till Float");
    cash.opening_balance = 5000.0;
    QVERIFY(fresh->saveLedgerAccount(cash, false));
    const LedgerAccount back =
        fresh->listLedgerAccounts(QStringLiteral("local-default-tenant"), false).front();
    QCOMPARE(back.id, cash.id);
    QCOMPARE(back.name, QStringLiteral("Till Float"));
    QVERIFY(back.is_system);
    QCOMPARE(back.opening_balance, 5000.0);
    // Nothing has been posted to the account in this vault, so its balance equals the new opening
    // balance.
    QCOMPARE(back.balance, 5000.0);
    QVERIFY(fresh->listLedgerAccounts(QStringLiteral("another-shop"), false).empty());
}

void TestChartOfAccounts::listingOrderAndActiveFilter()
{
    FreshVault<VaultDatabase> fresh;
    const QString t = QStringLiteral("t3");
    QCOMPARE(fresh.openFor(t), QString());
    QVERIFY(fresh->saveLedgerAccount(account(t, QStringLiteral("1010"), QStringLiteral("Bank")), false));
    // The codes are ordered as text, not as numbers: 10000 comes before 1010 because the third
    // characters are 0 and 1. Sorted by value, 1010 would come first.
    QVERIFY(fresh->saveLedgerAccount(account(t, QStringLiteral("10000"), QStringLiteral("Suspense")), false));
    LedgerAccount old = account(t, QStringLiteral("0900"), QStringLiteral("Old till"));
    old.is_active = false;
    QVERIFY(fresh->saveLedgerAccount(old, false));

    QStringList all, active;
    for (const LedgerAccount &a : fresh->listLedgerAccounts(t, false))
        all << a.code;
    for (const LedgerAccount &a : fresh->listLedgerAccounts(t, true))
        active << a.code;
    QCOMPARE(all, QStringList({"0900", "10000", "1010"}));
    QCOMPARE(active, QStringList({"10000", "1010"}));
}

void TestChartOfAccounts::ensureLedgerAccountNeverRenames()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    const QString t = QStringLiteral("local-default-tenant");
    // Code 2400 is already in the default chart under another name. The call must leave that
    // account as it is, while the next one adds 1350, which is new, taking the chart from 26 to
    // 27.
    fresh->ensureLedgerAccount(t, QStringLiteral("2400"), QStringLiteral("Deposits"),
                               QStringLiteral("Liability"), QStringLiteral("DeferredRevenue"), QString());
    fresh->ensureLedgerAccount(t, QStringLiteral("1350"), QStringLiteral("Pledged Collateral"),
                               QStringLiteral("Asset"), QStringLiteral("Collateral"), QString());
    const auto chart = fresh->listLedgerAccounts(t, false);
    QCOMPARE(chart.size(), size_t(27));
    for (const LedgerAccount &a : chart) {
        if (a.code == QLatin1String("2400")) QCOMPARE(a.name, QStringLiteral("Unearned Revenue & Retainers"));
        if (a.code == QLatin1String("1350")) {
            QCOMPARE(a.name, QStringLiteral("Pledged Collateral"));
            QCOMPARE(a.currency, QStringLiteral("KES"));
            QVERIFY(a.is_system);
        }
    }
    // Accounts made sure of this way are not queued for sync, just like the seeded ones.
    QCOMPARE(fresh->pendingOutboxCount(t), 0);
}

void TestChartOfAccounts::saveQueuesTheChange()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    // Code 6800 falls between the defaults 6700 and 6900 and is used by neither, so this save
    // inserts a new account and has to give it an id.
    LedgerAccount a = account(QString(), QStringLiteral("6800"), QStringLiteral("Security Services"));
    a.opening_balance = 1200.5;
    QVERIFY(fresh->saveLedgerAccount(a, true));
    // A save reports itself once through dataChanged and does not raise vaultCommitted, so
    // listeners to the second signal hear nothing of it.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(committed.count(), 0);

    const auto outbox = fresh->listOutbox(QStringLiteral("local-default-tenant"), true);
    QCOMPARE(outbox.size(), size_t(1));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("ledger_account"));
    QCOMPARE(outbox.front().operation, QStringLiteral("upsert"));
    // The id was empty going in, so the one compared here was assigned by the save. The same value
    // must appear as local_uuid, as entity_id and inside the payload, or the queued change could
    // not be tied to its account.
    QCOMPARE(outbox.front().local_uuid, outbox.front().entity_id);
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    QCOMPARE(payload.value("id").toString(), outbox.front().entity_id);
    QCOMPARE(payload.value("code").toString(), QStringLiteral("6800"));
    QCOMPARE(payload.value("name").toString(), QStringLiteral("Security Services"));
    QCOMPARE(payload.value("account_type").toString(), QStringLiteral("Expense"));
    QCOMPARE(payload.value("sub_type").toString(), QStringLiteral("OperatingExpense"));
    QCOMPARE(payload.value("opening_balance").toDouble(), 1200.5);
    // Exactly these keys, nothing more.
    const QStringList keys = {"account_type", "code", "id", "name", "opening_balance", "sub_type"};
    // QJsonObject returns its keys in sorted order, so the expected list has to be alphabetical. A
    // field added to the payload has to be added here too.
    QCOMPARE(payload.keys(), keys);
}

void TestChartOfAccounts::failedOutboxInsertFailsTheSave()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    SqliteProbe probe(fresh->databasePath());
    // The trigger is put into the vault's own file through a second connection. From then on every
    // insert into sync_outbox aborts, while ledger_accounts can still be written.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                                      "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;")));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(!fresh->saveLedgerAccount(account(QString(), QStringLiteral("6800"), QStringLiteral("Security")),
                                      true));
    QCOMPARE(changed.count(), 0);
    // The account row and its outbox row stand or fall together: when the second is refused the
    // first is rolled back, and no dataChanged is sent for it.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE code = '6800';")), 0);
    // Without the outbox the same save goes through.
    QVERIFY(fresh->saveLedgerAccount(account(QString(), QStringLiteral("6800"), QStringLiteral("Security")),
                                     false));
}

void TestChartOfAccounts::closedVault()
{
    // Built without ever being opened. Reading gives an empty list and saving gives false; the
    // last call returns nothing to compare, so what it tests is that it comes back without
    // crashing.
    VaultDatabase vault;
    QVERIFY(vault.listLedgerAccounts(QStringLiteral("t"), false).empty());
    QVERIFY(!vault.saveLedgerAccount(account(QStringLiteral("t"), QStringLiteral("1"), QStringLiteral("x")),
                                     false));
    vault.ensureDefaultChartOfAccounts(QStringLiteral("t"));
}

void TestChartOfAccounts::paymentMethodAccount_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("code");
    QTest::addRow("M-Pesa") << "M-Pesa"
                            << "1020";
    QTest::addRow("padded upper-case mobile money") << "  MOBILE MONEY  "
                                                    << "1020";
    // The label has no hyphen and has words around it, so the mobile money wording is looked for
    // inside the text and not compared with the whole of it.
    QTest::addRow("till label") << "Lipa na MPESA Till"
                                << "1020";
    QTest::addRow("cash") << "Cash"
                          << "1000";
    // Both words occur here and mobile money wins over cash, so the order in which the method is
    // tested matters: asking for cash first would give 1000.
    QTest::addRow("cash and m-pesa") << "Cash + M-Pesa"
                                     << "1020";
    // Goes to cash, not to the bank account 1010, although a cheque is named.
    QTest::addRow("cashier's cheque") << "Cashier's cheque"
                                      << "1000";
    QTest::addRow("bank transfer") << "Bank Transfer"
                                   << "1010";
    QTest::addRow("card") << "Card"
                          << "1010";
    // Any other method, as the books post it: the cash account.
    QTest::addRow("an insurer's payment") << "Insurance"
                                          << "1000";
    QTest::addRow("empty") << ""
                           << "1000";
}

void TestChartOfAccounts::paymentMethodAccount()
{
    QFETCH(QString, method);
    // QTEST compares the result with the column called "code" in the current row, so that column
    // needs no QFETCH.
    QTEST(ledgerCodeForPaymentMethod(method), "code");
}

// Supplies a main() with a QCoreApplication and no GUI, so the test runs without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestChartOfAccounts)
#include "tst_chartofaccounts.moc"
