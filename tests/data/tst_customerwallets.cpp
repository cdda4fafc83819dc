/*
 * Exercises customer wallets in a vault: reading balances, topping up, drawing down, and refusing
 * bad calls. Every test gets a fresh vault with customers c1 and c2, so balances and WAL- numbers
 * start over each time. Balances sit in one JSON object per tenant under a customer_wallets_ key,
 * and the ledger under a customer_wallet_ledger_ key. A refusal is proved by comparing those
 * stored strings before and after the call, and by counting document rows in the database file,
 * since a top-up also issues a receipt. Functions ending in _data feed rows to the test of the
 * same name.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "data/store/MoneyInput.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/SalesModules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The stored keys are a prefix followed by this id, so stored() and the triggers in
// topUpIsWhole_data() must build them from the same value.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// QtTest runs the private slots as tests, while the helpers above them stay ordinary methods
// because they are not slots.
class TestCustomerWallets : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // The pointer is borrowed from m_fresh and is good only between init() and cleanup().
    VaultDatabase *vault() { return m_fresh->get(); }

    // QVERIFY2 returns from this helper, not from its caller, but the failure is still recorded
    // against the running test.
    void addCustomer(const QString &id, const QString &name)
    {
        Customer c;
        c.id = id;
        c.tenant_id = kTenant;
        c.name = name;
        c.phone = QStringLiteral("0712000111");
        QString error;
        QVERIFY2(vault()->saveCustomer(c, false, &error), qPrintable(error));
    }
    // Returns the raw text under the key, so a comparison catches changes that
    // customerWalletBalance() would hide, such as a negative balance that reads as 0.
    QString stored(const QString &prefix) { return vault()->readSecureValue(prefix + kTenant); }
    // Counts rows of every type and tenant in the database file itself, not through the vault
    // under test.
    int documentCount()
    {
        RawVaultFile raw(m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)));
        return raw.value(QStringLiteral("SELECT COUNT(*) FROM documents;")).toInt();
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        // An empty string from open() is success; the reason for a failure is in lastError.
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        addCustomer(QStringLiteral("c1"), QStringLiteral("Wanjiku"));
        addCustomer(QStringLiteral("c2"), QStringLiteral("Otieno"));
    }
    // Runs after a failed test as well, so the next init() never meets a vault left open in
    // m_fresh.
    void cleanup() { m_fresh.reset(); }

    void balances_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<double>("balance");
        QTest::addRow("no key") << "{}" << 0.0;
        QTest::addRow("stored") << "{\"c1\":120.5}" << 120.5;
        // A stored balance below zero reads as 0, and so does one held as JSON text: "50" is not
        // converted to 50.
        QTest::addRow("negative") << "{\"c1\":-5}" << 0.0;
        QTest::addRow("text") << "{\"c1\":\"50\"}" << 0.0;
    }
    void balances()
    {
        QFETCH(QString, map);
        QFETCH(double, balance);
        // The map is written straight to its key, because these rows need contents that a top-up
        // would not produce.
        QVERIFY(vault()->writeSecureValue(QStringLiteral("customer_wallets_") + kTenant, map));
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), balance);
        // Spaces around the customer id are trimmed before the lookup, so " c1 " finds the entry
        // of c1.
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral(" c1 ")), balance);
        // An empty id reads as 0 whatever the map holds. QCOMPARE allows doubles a small relative
        // difference, but against 0.0 the match has to be exact.
        QCOMPARE(vault()->customerWalletBalance(kTenant, QString()), 0.0);
    }

    void topUpIssuesReceiptAndLedger()
    {
        // Starting from -5 shows that a top-up adds to the balance as read, not as stored: 0 + 250
        // gives 250, not 245.
        QVERIFY(vault()->writeSecureValue(QStringLiteral("customer_wallets_") + kTenant,
                                          QStringLiteral("{\"c1\":-5}")));
        FinancialDocument receipt;
        // A top-up writes a balance, a ledger entry and a receipt, yet must signal dataChanged
        // once for the whole.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QString error;
        // The two empty strings are the payment method and the note. Left empty, they fall back to
        // "M-Pesa" and "Customer Prepayment Wallet Deposit", which must show on both the receipt
        // and the ledger entry.
        QVERIFY2(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QString(), QString(), &receipt,
                                              250, &error),
                 qPrintable(error));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), 250.0);
        QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
        QCOMPARE(receipt.status, QStringLiteral("paid"));
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.notes, QStringLiteral("Customer Prepayment Wallet Deposit"));
        QCOMPARE(receipt.grand_total, 250.0);
        QCOMPARE(receipt.customer_name, QStringLiteral("Wanjiku"));
        QVERIFY(receipt.doc_number.startsWith(QStringLiteral("RCP-")));
        QCOMPARE(documentCount(), 1);

        // An empty customer id asks for the entries of all customers of the tenant.
        const std::vector<CustomerWalletLedgerEntry> ledger =
            vault()->loadCustomerWalletLedger(kTenant, QString());
        QCOMPARE(ledger.size(), std::size_t(1));
        QCOMPARE(ledger[0].ref_number, QStringLiteral("WAL-0001"));
        QCOMPARE(ledger[0].entry_type, QStringLiteral("topup"));
        QCOMPARE(ledger[0].balance_after, 250.0);
        QCOMPARE(ledger[0].payment_method, QStringLiteral("M-Pesa"));
        // The receipt's number is the link between the ledger entry and the document.
        QCOMPARE(ledger[0].doc_number, receipt.doc_number);
        QCOMPARE(ledger[0].notes, QStringLiteral("Customer Prepayment Wallet Deposit"));

        // The next entry, for another customer, is numbered across the business.
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c2"), QStringLiteral("Cash"),
                                             QStringLiteral("Float"), nullptr, 40));
        // Entries come newest first, so index 0 is now the one for c2.
        const std::vector<CustomerWalletLedgerEntry> both =
            vault()->loadCustomerWalletLedger(kTenant, QString());
        QCOMPARE(both[0].ref_number, QStringLiteral("WAL-0002"));
        QCOMPARE(both[0].customer_name, QStringLiteral("Otieno"));
        QCOMPARE(vault()->loadCustomerWalletLedger(kTenant, QStringLiteral("c2")).size(), std::size_t(1));
    }

    void topUpRefusals_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("amount");
        QTest::addRow("no customer") << "" << 100.0;
        QTest::addRow("unknown customer") << "c9" << 100.0;
        // Being above zero is not enough: half a cent is still refused.
        QTest::addRow("too small") << "c1" << 0.005;
    }
    void topUpRefusals()
    {
        QFETCH(QString, customer);
        QFETCH(double, amount);
        // Both the receipt and the error arguments may be left out, as here.
        QVERIFY(!vault()->topUpCustomerWallet(kTenant, customer, QString(), QString(), nullptr, amount));
        // Empty strings mean that the keys were not written at all; a refused call does not leave
        // an empty map or list behind.
        QVERIFY(stored(QStringLiteral("customer_wallets_")).isEmpty());
        QVERIFY(stored(QStringLiteral("customer_wallet_ledger_")).isEmpty());
        QCOMPARE(documentCount(), 0);
    }

    // Every wallet figure is checked at the door, with its own message,
    // before any SQL: nothing is stored, no balance moves.
    void amountsCheckedAtTheDoor_data()
    {
        // Chooses the call under test: true for topUpCustomerWallet(), false for
        // drawDownCustomerWallet().
        QTest::addColumn<bool>("topUp");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("message");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addRow("top-up of infinity") << true << inf << "The top-up amount must be a number.";
        QTest::addRow("top-up of NaN") << true << nan << "The top-up amount must be a number.";
        QTest::addRow("top-up of 1e300")
            << true << 1e300 << "The top-up amount is above the largest amount the till accepts (999,999,999,999.99).";
        // Doubles near 1e12 lie about 0.0001 apart, so the added cent is not lost to rounding and
        // the amount really is over the ceiling.
        QTest::addRow("top-up one cent above the ceiling")
            << true << kMoneyCeiling + 0.01 << "The top-up amount is above the largest amount the till accepts (999,999,999,999.99).";
        QTest::addRow("negative top-up") << true << -50.0 << "The top-up amount cannot be negative.";
        QTest::addRow("draw of NaN") << false << nan << "The wallet amount must be a number.";
        QTest::addRow("draw of infinity") << false << inf << "The wallet amount must be a number.";
        QTest::addRow("negative draw") << false << -50.0 << "The wallet amount cannot be negative.";
    }
    void amountsCheckedAtTheDoor()
    {
        QFETCH(bool, topUp);
        QFETCH(double, amount);
        QFETCH(QString, message);
        // The wallet starts with 100, so a refused call has a balance, a ledger and one receipt
        // that it could wrongly change. This top-up accounts for the one document expected at the
        // end.
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"), QString(),
                                             nullptr, 100));
        const QString walletsBefore = stored(QStringLiteral("customer_wallets_"));
        const QString ledgerBefore = stored(QStringLiteral("customer_wallet_ledger_"));
        QString error;
        // QVERIFY expands to a single statement, which is why the if and else can go without
        // braces.
        if (topUp)
            QVERIFY(!vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"),
                                                  QString(), nullptr, amount, &error));
        else
            QVERIFY(!vault()->drawDownCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("S1"), &error,
                                                     amount));
        QCOMPARE(error, message);
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), 100.0);
        QCOMPARE(stored(QStringLiteral("customer_wallets_")), walletsBefore);
        QCOMPARE(stored(QStringLiteral("customer_wallet_ledger_")), ledgerBefore);
        QCOMPARE(documentCount(), 1);
    }

    // A top-up at the ceiling itself is taken.
    void topUpAtTheCeiling()
    {
        QString error;
        // The limit is inclusive: this amount passes, while one cent more is refused in
        // amountsCheckedAtTheDoor().
        QVERIFY2(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"), QString(),
                                              nullptr, kMoneyCeiling, &error),
                 qPrintable(error));
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), kMoneyCeiling);
    }

    // A top-up that cannot write one of its parts leaves nothing behind:
    // no balance, no ledger entry, no receipt.
    void topUpIsWhole_data()
    {
        QTest::addColumn<QString>("trigger");
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction and its
        // earlier writes in place. The vault therefore has to roll back the other parts itself,
        // and that is what the three rows test.
        QTest::addRow("receipt refused") << "CREATE TRIGGER refuse BEFORE INSERT ON documents "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
        // The WHEN clause matches one key, so the balance, stored in the same table, can still be
        // written while the ledger is refused.
        QTest::addRow("ledger refused")
            << QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON secure_kv WHEN NEW.k = "
                              "'customer_wallet_ledger_%1' BEGIN SELECT RAISE(ABORT, 'disk "
                              "full'); END;")
                   .arg(kTenant);
        // The mirror of the row above: the ledger key gets through and the balance key does not.
        QTest::addRow("balance refused")
            << QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON secure_kv WHEN NEW.k = "
                              "'customer_wallets_%1' BEGIN SELECT RAISE(ABORT, 'disk "
                              "full'); END;")
                   .arg(kTenant);
    }
    void topUpIsWhole()
    {
        QFETCH(QString, trigger);
        // Done before the triggers exist, so that there is an earlier state to be kept: a balance
        // of 100, one ledger entry and one receipt.
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"), QString(),
                                             nullptr, 100));
        const QString walletsBefore = stored(QStringLiteral("customer_wallets_"));
        const QString ledgerBefore = stored(QStringLiteral("customer_wallet_ledger_"));
        {
            // The block ends the life of this second handle on the file before the vault writes
            // again.
            RawVaultFile raw(m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)));
            // The second trigger is made from a copy, because QString::replace() edits in place.
            // It becomes refuse_update, as trigger names must be unique within a database.
            QVERIFY(raw.exec(trigger));
            // The settings rows are replaced, not only inserted.
            QVERIFY(raw.exec(QString(trigger).replace(QStringLiteral("refuse BEFORE INSERT"),
                                                      QStringLiteral("refuse_update BEFORE UPDATE"))));
        }
        // Created after the first top-up, so the signal from that one is not counted.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QString error;
        FinancialDocument receipt;
        // A marker value: a failed top-up must leave the caller's receipt as it was, not half
        // filled.
        receipt.doc_number = QStringLiteral("untouched");
        QVERIFY(!vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"),
                                              QString(), &receipt, 50, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(receipt.doc_number, QStringLiteral("untouched"));
        QCOMPARE(stored(QStringLiteral("customer_wallets_")), walletsBefore);
        QCOMPARE(stored(QStringLiteral("customer_wallet_ledger_")), ledgerBefore);
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), 100.0);
        QCOMPARE(documentCount(), 1);
    }

    void drawDown_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("message");
        QTest::addRow("part") << 40.0 << true << 60.0 << "";
        QTest::addRow("all") << 100.0 << true << 0.0 << "";
        // A request may exceed the balance by less than a cent. 100 - 100.009 would be -0.009, but
        // the balance stops at 0.
        QTest::addRow("within a cent") << 100.009 << true << 0.0 << "";
        // Two cents over is beyond that tolerance, so the call is refused and the 100 stays.
        QTest::addRow("short") << 100.02 << false << 100.0
                               << "Insufficient wallet balance: available 100.00, required 100.02.";
        // An amount this small counts as no amount, and gets a different message from a short
        // balance.
        QTest::addRow("nothing") << 0.004 << false << 100.0
                                 << "Select a saved customer with an active wallet balance.";
    }
    void drawDown()
    {
        QFETCH(double, amount);
        QFETCH(bool, drawn);
        QFETCH(double, after);
        QFETCH(QString, message);
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"), QString(),
                                             nullptr, 100));
        // Taken after the top-up, so a refusal is measured against a ledger that already holds one
        // entry.
        const QString ledgerBefore = stored(QStringLiteral("customer_wallet_ledger_"));
        QString error;
        QCOMPARE(vault()->drawDownCustomerWallet(kTenant, QStringLiteral("c1"),
                                                 QStringLiteral("RCP-202605-0009"), &error, amount),
                 drawn);
        // The rows that succeed expect an empty message, so a drawdown that goes through must
        // leave error empty.
        QCOMPARE(error, message);
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), after);
        const std::vector<CustomerWalletLedgerEntry> ledger =
            vault()->loadCustomerWalletLedger(kTenant, QStringLiteral("c1"));
        // A refusal adds no entry, so the checks on a new one below do not apply.
        if (!drawn) {
            QCOMPARE(stored(QStringLiteral("customer_wallet_ledger_")), ledgerBefore);
            return;
        }
        // The top-up and the drawdown, newest first.
        QCOMPARE(ledger.size(), std::size_t(2));
        QCOMPARE(ledger[0].ref_number, QStringLiteral("WAL-0002"));
        QCOMPARE(ledger[0].entry_type, QStringLiteral("drawdown"));
        // The amount is recorded as asked and is positive; entry_type tells the direction. In the
        // "within a cent" row the entry says 100.009 while balance_after is 0.
        QCOMPARE(ledger[0].amount, amount);
        QCOMPARE(ledger[0].balance_after, after);
        QCOMPARE(ledger[0].payment_method, QStringLiteral("Wallet"));
        // The reference passed to the call ends up in brackets in the note.
        QCOMPARE(ledger[0].notes, QStringLiteral("POS Checkout Wallet Drawdown (RCP-202605-0009)"));
    }

    // The balance a drawdown checks is the one stored when it writes: a
    // second drawdown sees what the first left.
    void drawDownsNeverGoBelowZero()
    {
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("Cash"), QString(),
                                             nullptr, 100));
        // Leaves 30. The error argument may be null.
        QVERIFY(vault()->drawDownCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("S1"), nullptr,
                                                70));
        QString error;
        QVERIFY(!vault()->drawDownCustomerWallet(kTenant, QStringLiteral("c1"), QStringLiteral("S2"), &error,
                                                 70));
        QCOMPARE(error, QStringLiteral("Insufficient wallet balance: available 30.00, required 70.00."));
        // Reads the stored JSON itself, because customerWalletBalance() shows a negative balance
        // as 0 and would hide an overdraft.
        const QJsonObject map =
            QJsonDocument::fromJson(stored(QStringLiteral("customer_wallets_")).toUtf8()).object();
        QCOMPARE(map.value(QLatin1String("c1")).toDouble(), 30.0);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomerWallets)
#include "tst_customerwallets.moc"
