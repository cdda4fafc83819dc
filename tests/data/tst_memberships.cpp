// Customer membership passes: validity by cycle, renewals, visits, and the
// receipt of a paid pass committed with the pass.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/SalesModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Every call is scoped to this one tenant, and checkIn() also builds a storage key from it, so
// issuing, loading and raw writing must all use the same value.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds an unissued pass for customer c1. The pass number and dates are left unset on purpose,
// because the tests check that issueMembershipPass() fills them in. A fee of 0 keeps receipts out
// of tests that are not about them.
CustomerMembership pass(const QString &cycle, double fee)
{
    CustomerMembership p;
    p.customer_id = QStringLiteral("c1");
    p.customer_name = QStringLiteral("Amina");
    p.customer_phone = QStringLiteral("0711000000");
    p.plan_name = QStringLiteral("Gym Gold");
    p.billing_cycle = cycle;
    p.fee_amount = fee;
    return p;
}

} // namespace

// Each test, and each row of a data-driven test, gets its own new vault from init(), so numbering
// starts again at SUB-0001 and no row sees the passes of another. The clock is fixed, which lets
// the expected expiry dates be written as literals.
class TestMemberships : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data slot by name and runs the test once for each row, so the
    // two must be renamed together.
    void issue_data();
    void issue();
    void renewal_data();
    void renewal();
    void refused_data();
    void refused();
    void paidPassIssuesReceipt();
    void freePassIssuesNoReceipt();
    void failedReceiptStoresNoPass();
    void numbersNeverRepeat();
    void checkIn_data();
    void checkIn();
    void lastVisitExpiresPack();
    void findActive_data();
    void findActive();

private:
    // The first star reaches the FreshVault, the second the database it holds. The reference is
    // good only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Moves the vault's clock to 09:00 UTC on the given day. A test can call it again midway, as
    // renewal() does to renew at a later date.
    void today(const QDate &day) { v().setFixedNow(QDateTime(day, QTime(9, 0), Qt::UTC)); }
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestMemberships::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // 31 January is chosen because many later months are shorter, so adding months has to clamp to
    // the last day.
    today(QDate(2026, 1, 31));
}

void TestMemberships::cleanup()
{
    delete m_fresh;
    // Clears the pointer so that a stale vault cannot be reached between tests.
    m_fresh = nullptr;
}

void TestMemberships::issue_data()
{
    QTest::addColumn<QString>("cycle");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<int>("visits");
    // One month after 31 January would be 31 February, which clamps to the 28th in 2026. A visit
    // count of -1 means the pass has no visit limit.
    QTest::newRow("monthly on 31 January") << "monthly"
                                           << "2026-02-28" << -1;
    QTest::newRow("quarterly") << "quarterly"
                               << "2026-04-30" << -1;
    QTest::newRow("annual") << "annual"
                            << "2027-01-31" << -1;
    // A pack is limited both ways: ten visits, and six months from 31 January to 31 July.
    QTest::newRow("ten-visit pack") << "10_visit_pack"
                                    << "2026-07-31" << 10;
    // A cycle name the vault does not know is accepted and treated as monthly, not refused.
    QTest::newRow("unknown cycle as monthly") << "weekly"
                                              << "2026-02-28" << -1;
}

void TestMemberships::issue()
{
    QFETCH(QString, cycle);
    QFETCH(QString, expiry);
    QFETCH(int, visits);
    CustomerMembership p = pass(cycle, 0);
    QString error;
    QVERIFY2(v().issueMembershipPass(kTenant, p, QString(), nullptr, &error), qPrintable(error));
    QCOMPARE(p.pass_number, QStringLiteral("SUB-0001"));
    QCOMPARE(p.start_date, QStringLiteral("2026-01-31"));
    QCOMPARE(p.expiry_date, expiry);
    QCOMPARE(p.visits_remaining, visits);
    QCOMPARE(p.status, QStringLiteral("active"));
    const auto stored = v().loadCustomerMemberships(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // Comparing the written records checks every field that writeRecord() puts out, so the pass
    // handed back to the caller must match the stored one.
    QCOMPARE(writeRecord(stored.front()), writeRecord(p));
}

void TestMemberships::renewal_data()
{
    QTest::addColumn<QString>("cycle");
    QTest::addColumn<QDate>("renewedOn");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<int>("visitsBefore");
    QTest::addColumn<int>("visits");
    // Issued on 2026-01-31: quarterly expires 2026-04-30, the pack 2026-07-31.
    QTest::newRow("quarterly, ten days before expiry")
        << "quarterly" << QDate(2026, 4, 20) << "2026-07-30" << -1 << -1;
    // Once the pass has lapsed, the new term counts from the renewal day: 7 May plus three months
    // is 7 August.
    QTest::newRow("quarterly, a week late") << "quarterly" << QDate(2026, 5, 7) << "2026-08-07" << -1 << -1;
    // Unused visits carry over, 3 + 10 = 13, and the term runs six months on from the old expiry
    // of 31 July.
    QTest::newRow("pack with 3 visits left")
        << "10_visit_pack" << QDate(2026, 3, 1) << "2027-01-31" << 3 << 13;
}

void TestMemberships::renewal()
{
    QFETCH(QString, cycle);
    QFETCH(QDate, renewedOn);
    QFETCH(QString, expiry);
    QFETCH(int, visitsBefore);
    QFETCH(int, visits);
    CustomerMembership p = pass(cycle, 0);
    QVERIFY(v().issueMembershipPass(kTenant, p, QString()));
    // Changes only the caller's copy; the stored pass still has 10 visits. The expected 13
    // therefore shows that renewal takes the count from the record passed in. Rows with -1 skip
    // this.
    if (visitsBefore >= 0) p.visits_remaining = visitsBefore;
    today(renewedOn);
    // Issuing a pass that already has its number and id renews it. The checks below expect the
    // original start date and still just one stored pass.
    QVERIFY(v().issueMembershipPass(kTenant, p, QString()));
    QCOMPARE(p.expiry_date, expiry);
    QCOMPARE(p.visits_remaining, visits);
    QCOMPARE(p.start_date, QStringLiteral("2026-01-31"));
    QCOMPARE(int(v().loadCustomerMemberships(kTenant).size()), 1);
}

void TestMemberships::refused_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<double>("fee");
    // A single space counts as blank. Each row breaks one rule and keeps the other values valid,
    // so the refusal can only come from that rule.
    QTest::newRow("blank customer") << " "
                                    << "Gold" << 100.0;
    QTest::newRow("blank plan") << "Amina"
                                << "" << 100.0;
    QTest::newRow("negative fee") << "Amina"
                                  << "Gold" << -1.0;
}

void TestMemberships::refused()
{
    QFETCH(QString, customer);
    QFETCH(QString, plan);
    QFETCH(double, fee);
    CustomerMembership p = pass(QStringLiteral("monthly"), fee);
    p.customer_name = customer;
    p.plan_name = plan;
    QString error;
    QVERIFY(!v().issueMembershipPass(kTenant, p, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    // A refusal must leave nothing behind in the store, as well as returning false with a message.
    QVERIFY(v().loadCustomerMemberships(kTenant).empty());
}

void TestMemberships::paidPassIssuesReceipt()
{
    CustomerMembership p = pass(QStringLiteral("monthly"), 3000);
    FinancialDocument receipt;
    QVERIFY(v().issueMembershipPass(kTenant, p, QString(), &receipt));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    // Nothing in this test picks a payment method, so this is the default a receipt gets.
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.grand_total, 3000.0);
    // The note quotes the pass number and the expiry, so both have to be settled before the
    // receipt is built.
    QCOMPARE(receipt.notes, QStringLiteral("Membership Pass SUB-0001 — Gym Gold (Valid through 2026-02-28)"));
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("Gym Gold (SUB-0001)"));
    QCOMPARE(receipt.line_items.front().tax_rate, 0.0);
    QCOMPARE(p.last_receipt_number, receipt.doc_number);
    RawVaultFile raw(dbPath());
    // Reads the database file directly, so the receipt is proved to be stored and not just
    // returned. The count comes back as text, hence the string comparison.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents WHERE doc_number = ?;", {receipt.doc_number}),
             QStringLiteral("1"));
}

void TestMemberships::freePassIssuesNoReceipt()
{
    CustomerMembership p = pass(QStringLiteral("monthly"), 0);
    // A free renewal must not wipe the link to an earlier paid receipt.
    p.last_receipt_number = QStringLiteral("RCP-OLD");
    FinancialDocument receipt;
    QVERIFY(v().issueMembershipPass(kTenant, p, QString(), &receipt));
    QVERIFY(receipt.doc_number.isEmpty());
    QCOMPARE(p.last_receipt_number, QStringLiteral("RCP-OLD"));
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
}

void TestMemberships::failedReceiptStoresNoPass()
{
    {
        RawVaultFile raw(dbPath());
        // The trigger makes any insert into documents fail, which forces the error at the receipt
        // step. The braces end the raw access before the vault starts its own write.
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    CustomerMembership p = pass(QStringLiteral("monthly"), 3000);
    // The spy has to exist before the call, since it counts only signals sent after it is
    // connected.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().issueMembershipPass(kTenant, p, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    // On failure the caller's record is left without a number too, so it does not look like an
    // issued pass.
    QVERIFY(p.pass_number.isEmpty());
    QVERIFY(v().loadCustomerMemberships(kTenant).empty());
}

void TestMemberships::numbersNeverRepeat()
{
    CustomerMembership a = pass(QStringLiteral("monthly"), 0);
    a.pass_number = QStringLiteral("SUB-0007");
    QVERIFY(v().issueMembershipPass(kTenant, a, QString()));
    CustomerMembership b = pass(QStringLiteral("monthly"), 0);
    QVERIFY(v().issueMembershipPass(kTenant, b, QString()));
    // The next number follows the one already stored. Counting passes would have given SUB-0002
    // here.
    QCOMPARE(b.pass_number, QStringLiteral("SUB-0008"));
}

void TestMemberships::checkIn_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("ok");
    // The expiry day itself still counts as valid; the pass is refused from the day after.
    QTest::newRow("expires today") << "2026-01-31"
                                   << "active" << true;
    QTest::newRow("expired yesterday") << "2026-01-30"
                                       << "active" << false;
    // A missing or unreadable expiry date is treated as not valid, rather than as a pass without
    // end.
    QTest::newRow("no expiry date") << ""
                                    << "active" << false;
    QTest::newRow("not a date") << "soon"
                                << "active" << false;
    QTest::newRow("cancelled") << "2026-12-31"
                               << "cancelled" << false;
}

void TestMemberships::checkIn()
{
    QFETCH(QString, expiry);
    QFETCH(QString, status);
    QFETCH(bool, ok);
    CustomerMembership p = pass(QStringLiteral("monthly"), 0);
    QVERIFY(v().issueMembershipPass(kTenant, p, QString()));
    // Stored as the register holds it; only the saver sets dates.
    auto all = v().loadCustomerMemberships(kTenant);
    all.front().expiry_date = expiry;
    all.front().status = status;
    // Writes the list straight to storage, replacing it with this single edited pass, because
    // issuing would work out the expiry again and undo the row's values.
    v().writeSecureValue(
        QStringLiteral("customer_memberships_") + kTenant,
        QString::fromUtf8(
            QJsonDocument(QJsonArray{writeRecord(all.front())}).toJson(QJsonDocument::Compact)));
    QString error;
    QCOMPARE(v().checkInMembershipVisit(kTenant, p.id, &error), ok);
    // A cancelled pass gets this same message, so the text does not tell the reasons apart.
    if (!ok) QCOMPARE(error, QStringLiteral("Membership pass has expired or has zero visits remaining."));
    // Lookup and check-in must agree on what an active pass is. The visit just recorded does not
    // disturb this, since a monthly pass has no count to use up.
    QCOMPARE(v().findActiveMembership(kTenant, QStringLiteral("c1")), ok);
    QVERIFY(!v().checkInMembershipVisit(kTenant, QStringLiteral("nope"), &error));
    QCOMPARE(error, QStringLiteral("Membership pass not found."));
}

void TestMemberships::lastVisitExpiresPack()
{
    CustomerMembership p = pass(QStringLiteral("10_visit_pack"), 0);
    QVERIFY(v().issueMembershipPass(kTenant, p, QString()));
    // All ten visits fall on the same fixed day, so there is no limit of one visit a day.
    for (int i = 0; i < 10; ++i)
        QVERIFY(v().checkInMembershipVisit(kTenant, p.id));
    const CustomerMembership used = v().loadCustomerMemberships(kTenant).front();
    QCOMPARE(used.visits_remaining, 0);
    // The tenth check-in brings the count to 0 and marks the pass expired in the same step,
    // although its expiry date is still months away.
    QCOMPARE(used.status, QStringLiteral("expired"));
    QString error;
    QVERIFY(!v().checkInMembershipVisit(kTenant, p.id, &error));
    QCOMPARE(error, QStringLiteral("Membership pass has expired or has zero visits remaining."));

    CustomerMembership unlimited = pass(QStringLiteral("monthly"), 0);
    QVERIFY(v().issueMembershipPass(kTenant, unlimited, QString()));
    for (int i = 0; i < 20; ++i)
        QVERIFY(v().checkInMembershipVisit(kTenant, unlimited.id));
    // The used-up pack is still stored for this tenant, so front() must be the newer pass. Twenty
    // visits leave -1 unchanged; it is a marker and is never counted down.
    QCOMPARE(v().loadCustomerMemberships(kTenant).front().visits_remaining, -1);
}

void TestMemberships::findActive_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<bool>("found");
    QTest::newRow("the customer") << "c1" << true;
    QTest::newRow("someone else") << "c2" << false;
    // A blank customer id must match nothing, not the first active pass.
    QTest::newRow("blank") << "  " << false;
}

void TestMemberships::findActive()
{
    QFETCH(QString, customer);
    QFETCH(bool, found);
    CustomerMembership p = pass(QStringLiteral("annual"), 0);
    QVERIFY(v().issueMembershipPass(kTenant, p, QString()));
    CustomerMembership out;
    QCOMPARE(v().findActiveMembership(kTenant, customer, &out), found);
    // The output record is checked only on a match, as it holds nothing useful otherwise.
    if (found) QCOMPARE(out.pass_number, p.pass_number);
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMemberships)
#include "tst_memberships.moc"
