// What a customer holds with the business: every wallet balance in one read,
// removal refused while money or a pass is held, and wallet money booked as
// unearned until it is spent (revenue once), for deposits and store credit.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/BusinessFigures.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/access/Permissions.h"
#include "vault/SecurityAudit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The tenant id as a QString, since every record, lookup and secure value key in these tests is
// built from it. The keys written directly, such as customer_wallets_ plus this id, must use the
// same tenant as the vault calls that read them back.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// Each test drives a real vault through its public calls, then checks the result from another
// side: stored records, ledger balances, audit events or the error text. Qt Test runs init() and
// cleanup() around every test and every data row, so each row starts from a newly created vault.
// Several checks count on that, such as the pass number SUB-0001 and the use of front() or at(0)
// on lists that hold one record.
class TestCustomerHoldings : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Valid only between init() and cleanup(); outside them m_fresh is null.
    VaultDatabase *vault() { return m_fresh->get(); }

    // Saves a customer and hands back the record, so that tests can compare against its id and
    // name. A failed save marks the test as failed, but the caller still runs on with the returned
    // record.
    Customer addCustomer(const QString &id, const QString &name, double openingDebt = 0)
    {
        Customer c;
        c.id = id;
        c.tenant_id = kTenant;
        c.name = name;
        // The last two characters of the id end the phone number: c01 gives 0712000101, which the
        // invoice list test expects word for word.
        c.phone = QStringLiteral("07120001%1").arg(id.right(2));
        c.opening_debt = openingDebt;
        QString error;
        // QVERIFY2 leaves with a bare return on failure, which won't compile in a function
        // returning Customer. The lambda, called on the spot, gives it a void function to return
        // from.
        [&] { QVERIFY2(vault()->saveCustomer(c, false, &error), qPrintable(error)); }();
        return c;
    }
    // Works out the balances afresh on each call, so the same code can be checked before and after
    // a booking.
    double account(const QString &code)
    {
        for (const LedgerAccount &a : vault()->computeAccountBalances(kTenant))
            if (a.code == code) return a.balance;
        // An account that isn't found must not look like one with a zero balance, or the checks
        // against 0.0 would pass without it.
        return -1e9;
    }
    bool customerStored(const QString &id) { return vault()->findCustomerById(kTenant, id); }
    QStringList auditTypes()
    {
        QStringList types;
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(kTenant, 50))
            types << e.event_type;
        return types;
    }
    // A till sale paid from the customer's wallet: the receipt and the
    // drawdown, as the till's checkout writes them.
    void walletSale(const QString &customerId, double amount)
    {
        FinancialDocument sale;
        sale.id = VaultCore::newUuid();
        sale.tenant_id = kTenant;
        sale.doc_type = QStringLiteral("receipt");
        sale.doc_number = QStringLiteral("RCP-W-1");
        sale.status = QStringLiteral("paid");
        sale.payment_method = QStringLiteral("Wallet");
        sale.currency = QStringLiteral("KES");
        sale.subtotal = amount;
        sale.grand_total = amount;
        QVERIFY(vault()->saveDocument(sale, false));
        QString error;
        // The drawdown carries the receipt's own number, which ties the two records together. A
        // failed check here leaves only this helper, and the calling test goes on.
        QVERIFY2(vault()->drawDownCustomerWallet(kTenant, customerId, sale.doc_number, &error, amount),
                 qPrintable(error));
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // The accounts have to exist before a test looks them up through account(), which reports
        // a code it can't find as -1e9.
        vault()->ensureDefaultChartOfAccounts(kTenant);
    }
    void cleanup() { m_fresh.reset(); }

    void walletBalancesInOneRead_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addRow("empty") << "{}";
        // One entry of each awkward kind: a plain amount, a negative one, a number held as text,
        // and an id with no customer. c04 has no entry at all.
        QTest::addRow("mixed") << "{\"c01\":120.5,\"c02\":-20,\"c03\":\"50\",\"gone\":7}";
        QTest::addRow("not an object") << "[1,2]";
    }
    void walletBalancesInOneRead()
    {
        QFETCH(QString, map);
        for (const QString &id :
             {QStringLiteral("c01"), QStringLiteral("c02"), QStringLiteral("c03"), QStringLiteral("c04")})
            addCustomer(id, QStringLiteral("Customer ") + id);
        // Written straight to the store, because the wallet calls take amounts and couldn't be
        // handed malformed content such as an array.
        QVERIFY(vault()->writeSecureValue(QStringLiteral("customer_wallets_") + kTenant, map));
        const QHash<QString, double> all = vault()->customerWalletBalances(kTenant);
        // The test fixes no amounts; it requires the bulk read and the single read to agree for
        // each customer. An id absent from the hash counts as 0.0, so c04 must read as zero on its
        // own too.
        for (const Customer &c : vault()->listCustomers(kTenant))
            QCOMPARE(all.value(c.id, 0.0), vault()->customerWalletBalance(kTenant, c.id));
        // Walks the hash itself rather than the customers, so an entry for an unknown id such as
        // "gone" is checked as well if it is returned.
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            QVERIFY(it.value() >= 0);
    }

    void removalRefusedWhileHolding_data()
    {
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("named");
        // The second column is text the refusal must contain, so the user is told what stands in
        // the way. An opening debt of 1200 has to appear as 1200.00, with two decimals and no
        // thousands separator.
        QTest::addRow("owes on account") << "debt"
                                         << "1200.00";
        QTest::addRow("wallet credit") << "wallet"
                                       << "500.00";
        QTest::addRow("active pass") << "pass"
                                     << "SUB-0001";
    }
    void removalRefusedWhileHolding()
    {
        QFETCH(QString, holding);
        QFETCH(QString, named);
        // Only the debt row gets an opening debt, so each row holds one thing and the refusal
        // can't come from another.
        const Customer c = addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru"),
                                       holding == QLatin1String("debt") ? 1200 : 0);
        QString error;
        if (holding == QLatin1String("wallet")) {
            QVERIFY2(vault()->topUpCustomerWallet(kTenant, c.id, QStringLiteral("Cash"), QString(), nullptr,
                                                  500, &error),
                     qPrintable(error));
        } else if (holding == QLatin1String("pass")) {
            CustomerMembership pass;
            pass.customer_id = c.id;
            pass.customer_name = c.name;
            pass.plan_name = QStringLiteral("Gold Monthly");
            // With no fee, it is the pass itself that must block the removal, not money.
            pass.fee_amount = 0;
            QVERIFY2(vault()->issueMembershipPass(kTenant, pass, QStringLiteral("Cash"), nullptr, &error),
                     qPrintable(error));
        }
        QVERIFY(!vault()->deleteCustomer(kTenant, c.id, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(error.contains(c.name));
        QVERIFY(customerStored(c.id));
        // A refused removal must leave no trace of a completed one in the audit log.
        QVERIFY(!auditTypes().contains(QStringLiteral("customer_removed")));
    }

    void removalOfSettledCustomerIsAudited_data()
    {
        QTest::addColumn<double>("openingDebt");
        QTest::addRow("nothing owed") << 0.0;
        // Less than a cent can't be paid, so it must not block the removal for good.
        QTest::addRow("0.009 counts as settled") << 0.009;
    }
    void removalOfSettledCustomerIsAudited()
    {
        QFETCH(double, openingDebt);
        const Customer c = addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru"), openingDebt);
        // A pass that has run out holds nothing.
        CustomerMembership pass;
        pass.customer_id = c.id;
        pass.customer_name = c.name;
        pass.plan_name = QStringLiteral("Punch pack");
        pass.billing_cycle = QStringLiteral("10_visit_pack");
        QString error;
        QVERIFY(vault()->issueMembershipPass(kTenant, pass, QStringLiteral("Cash"), nullptr, &error));
        // Issuing makes a pass active; cancel it as stored.
        QJsonArray passes =
            QJsonDocument::fromJson(
                vault()->readSecureValue(QStringLiteral("customer_memberships_") + kTenant).toUtf8())
                .array();
        // toObject() returns a copy, so the changed status reaches the vault only once it is put
        // back into the array and the whole array is written again.
        QJsonObject first = passes.at(0).toObject();
        first.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
        passes.replace(0, first);
        QVERIFY(vault()->writeSecureValue(
            QStringLiteral("customer_memberships_") + kTenant,
            QString::fromUtf8(QJsonDocument(passes).toJson(QJsonDocument::Compact))));

        QVERIFY2(vault()->deleteCustomer(kTenant, c.id, &error), qPrintable(error));
        QVERIFY(!customerStored(c.id));
        // Asks for a single event, so this also requires the log to give the latest one first. The
        // size is checked before front(), which is undefined on an empty vector.
        const std::vector<SecurityAuditEvent> events = vault()->listSecurityAuditEvents(kTenant, 1);
        QCOMPARE(events.size(), std::size_t(1));
        QCOMPARE(events.front().event_type, QStringLiteral("customer_removed"));
        QVERIFY(events.front().summary.contains(c.name));
    }

    void removalNeedsFullAccess()
    {
        const Customer c = addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru"));
        PermissionMap map = fullAccessPermissionMap();
        // Starts from full access and lowers this one permission, so the refusal can be put down
        // to it alone.
        setPermissionLevel(map, QStringLiteral("customers.directory"), AccessLevel::ViewOnly, false);
        vault()->actAs(map);
        QString error;
        QVERIFY(!vault()->deleteCustomer(kTenant, c.id, &error));
        QVERIFY(!error.isEmpty());
        // Full access is restored before the lookup, so the answer doesn't depend on what a
        // view-only user may read.
        vault()->actAs(fullAccessPermissionMap());
        QVERIFY(customerStored(c.id));
    }

    void depositThenWalletSaleCountsRevenueOnce()
    {
        const Customer c = addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru"));
        FinancialDocument receipt;
        QString error;
        QVERIFY2(vault()->topUpCustomerWallet(kTenant, c.id, QStringLiteral("Cash"), QString(), &receipt,
                                              1000, &error),
                 qPrintable(error));
        const QJsonObject meta = QJsonDocument::fromJson(receipt.metadata.toUtf8()).object();
        // The deposit's receipt is paid, just as a sale's receipt is; this flag is what marks it
        // as a deposit.
        QCOMPARE(meta.value(QStringLiteral("wallet_deposit")), QJsonValue(true));
        QCOMPARE(receipt.status, QStringLiteral("paid"));

        // The deposit: money in, held for the customer, no revenue.
        QCOMPARE(account(QStringLiteral("1000")), 1000.0);
        // Against 0.0, QCOMPARE's relative tolerance for doubles shrinks to nothing, so the zero
        // checks here are exact.
        QCOMPARE(account(QStringLiteral("2400")), 1000.0);
        QCOMPARE(account(QStringLiteral("4000")), 0.0);
        QCOMPARE(vault()->dashboardSnapshot(kTenant).today_revenue, 0.0);

        // Spending it: revenue once, the held money drawn down, no new cash.
        walletSale(c.id, 1000);
        QCOMPARE(account(QStringLiteral("1000")), 1000.0);
        QCOMPARE(account(QStringLiteral("2400")), 0.0);
        QCOMPARE(account(QStringLiteral("4000")), 1000.0);
        const DashboardSnapshot s = vault()->dashboardSnapshot(kTenant);
        // Two paid receipts of 1000 now exist, the deposit and the sale. Counting both would show
        // 2000.
        QCOMPARE(s.today_revenue, 1000.0);
        QCOMPARE(s.month_revenue, 1000.0);
    }

    void deniListReadsOpenInvoices()
    {
        addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru Kamau"));
        const auto invoice = [&](const QString &number, const QString &customerId, const QString &name, double total,
                                 double paid, const QString &status) {
            FinancialDocument d;
            d.id = VaultCore::newUuid();
            d.tenant_id = kTenant;
            d.doc_type = QStringLiteral("invoice");
            d.doc_number = number;
            d.status = status;
            d.currency = QStringLiteral("KES");
            d.customer_name = name;
            d.subtotal = total;
            d.grand_total = total;
            // The number's last two digits become the day, INV-04 being 4 January, so a higher
            // number is a newer invoice.
            d.created_at = QStringLiteral("2026-01-%1T10:00:00Z").arg(number.right(2));
            QJsonObject meta{{QStringLiteral("amount_paid"), paid}};
            if (!customerId.isEmpty()) meta.insert(QStringLiteral("customer_id"), customerId);
            d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
            QVERIFY(vault()->saveDocument(d, false));
        };
        invoice(QStringLiteral("INV-01"), QStringLiteral("c01"), QStringLiteral("Old Name"), 500, 100, QStringLiteral("partial"));
        invoice(QStringLiteral("INV-02"), QString(), QStringLiteral("Walk-in Buyer"), 300, 0, QStringLiteral("sent"));
        // One cent left counts as paid. In doubles 100 - 99.99 comes out slightly above 0.01, so a
        // bare test for more than 0.01 would wrongly list this invoice. INV-04, with two cents
        // left, must stay.
        invoice(QStringLiteral("INV-03"), QString(), QStringLiteral("Almost Paid"), 100, 99.99, QStringLiteral("partial"));
        invoice(QStringLiteral("INV-04"), QString(), QStringLiteral("Two Cents"), 100, 99.98, QStringLiteral("partial"));
        invoice(QStringLiteral("INV-05"), QString(), QStringLiteral("Settled"), 100, 100, QStringLiteral("paid"));
        // Has 100 unpaid, so only its status keeps it off the list.
        invoice(QStringLiteral("INV-06"), QString(), QStringLiteral("Voided"), 100, 0, QStringLiteral("void"));
        const std::vector<DebtReminder> rows = vault()->buildDebtReminders(kTenant);
        QStringList seen;
        // Each row becomes one line of text, so a single comparison covers order, content and
        // extra rows. Two decimals hide rounding noise in the balance, and a buyer without a phone
        // leaves two spaces in a row.
        for (const DebtReminder &r : rows)
            seen << QStringLiteral("%1 %2 %3 %4").arg(r.reference, r.customer_name, r.customer_phone).arg(r.balance, 0, 'f', 2);
        // Newest first; an invoice of a saved customer is named as the customer now is.
        QCOMPARE(seen, (QStringList{QStringLiteral("INV-04 Two Cents  0.02"), QStringLiteral("INV-02 Walk-in Buyer  300.00"),
                                    QStringLiteral("INV-01 Wanjiru Kamau 0712000101 400.00")}));
    }

    void creditNoteSettlementAsMade_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<bool>("savedCustomer");
        // The typed name differs from the saved one in case only, and must still find the
        // customer.
        QTest::addRow("saved customer: wallet") << "wanjiru" << true;
        QTest::addRow("typed name: no wallet") << "Walk-in Buyer" << false;
    }
    void creditNoteSettlementAsMade()
    {
        QFETCH(QString, typedName);
        QFETCH(bool, savedCustomer);
        // Saved in both rows, so the outcome turns on whether the name matches, not on whether
        // there are customers at all.
        addCustomer(QStringLiteral("c01"), QStringLiteral("Wanjiru"));
        CustomerCreditNote n;
        n.customer_name = typedName;
        n.qty_returned = 1;
        n.unit_price = 300;
        n.total_credit_amount = 300;
        // Both rows ask for the wallet. Without a matching customer there is no wallet to credit,
        // and the note must be stored with the settlement actually made, offset_deni_invoice.
        n.settlement_mode = QStringLiteral("credit_wallet");
        QString error;
        QVERIFY2(vault()->issueCustomerCreditNote(kTenant, n, &error), qPrintable(error));
        const CustomerCreditNote stored = vault()->loadCustomerCreditNotes(kTenant).front();
        QCOMPARE(stored.settlement_mode,
                 savedCustomer ? QStringLiteral("credit_wallet") : QStringLiteral("offset_deni_invoice"));
        // In the typed name row this shows that the credit didn't land on the one saved customer
        // instead.
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c01")), savedCustomer ? 300.0 : 0.0);
        // Store credit is owed in goods: held as unearned, like a deposit.
        const JournalEntry journal = vault()->listJournalEntries(kTenant).front();
        // Collects every account credited in the entry; comparing whole lists also fails if a
        // second account was credited.
        QStringList credited;
        for (const JournalLine &l : journal.lines)
            if (l.credit > 0) credited << l.account_code;
        QCOMPARE(credited, QStringList{savedCustomer ? QStringLiteral("2400") : QStringLiteral("1100")});
        QCOMPARE(account(QStringLiteral("2400")), savedCustomer ? 300.0 : 0.0);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomerHoldings)
#include "tst_customerholdings.moc"
