/*
 * Checks how VaultDatabase stores and lists customer feedback and promotion campaigns, by saving
 * records and reading them back through its public calls. Tests other than the closed-vault one
 * open a FreshVault of their own, so row counts and list positions don't depend on another test.
 * Two tests also look into the database file through RawVaultFile, because the normal reads return
 * plain text and can't show how a column is stored.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/CustomerMessages.h"
#include "vault/BusinessScope.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Leaves id empty, and the creation time too unless one is passed. The vault accepts such records
// as separate rows, but a test that saves the same record twice has to set the id itself.
CustomerFeedback feedback(int rating, const QString &createdAt = QString())
{
    CustomerFeedback f;
    f.tenant_id = kTenant;
    f.customer_name = QStringLiteral("Halima");
    f.customer_phone = QStringLiteral("0712000000");
    f.message = QStringLiteral("Fast service");
    f.rating = rating;
    f.created_at = createdAt;
    return f;
}

} // namespace

class TestCustomerMessages : public QObject {
    Q_OBJECT

private slots:
    void ratingClamped_data();
    void ratingClamped();
    void feedbackReplyKeepsTenantAndCreation();
    void feedbackOfAnotherTenantRefused();
    void feedbackListNewestFirstAndCapped();
    void campaignLaunchThenFinalCounts();
    void campaignListCapped();
    void closedVault();
};

// Ratings are held to the range 1 to 5: 0 and -3 come back as 1, 9 comes back as 5, and 4 passes
// unchanged.
void TestCustomerMessages::ratingClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::addRow("zero") << 0 << 1;
    QTest::addRow("negative") << -3 << 1;
    QTest::addRow("in range") << 4 << 4;
    QTest::addRow("nine") << 9 << 5;
}

void TestCustomerMessages::ratingClamped()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveCustomerFeedback(feedback(given)));
    QCOMPARE(fresh->listCustomerFeedback(kTenant).at(0).rating, stored);
}

void TestCustomerMessages::feedbackReplyKeepsTenantAndCreation()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Connected before the first save, because a spy records only emissions made after its
    // construction.
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    CustomerFeedback f = feedback(2, QStringLiteral("2026-03-01T10:00:00.000Z"));
    f.id = VaultCore::newUuid();
    f.sentiment = QStringLiteral("issue");
    QVERIFY(fresh->saveCustomerFeedback(f));
    QCOMPARE(committed.at(0).at(0).toString(), QStringLiteral("Customer feedback saved"));

    f.reply_text = QStringLiteral("Sorry, we will fix it");
    f.replied_at = QStringLiteral("2026-03-01T11:00:00.000Z");
    // The second save uses the same id with a later creation time. The reply is taken over, but
    // the 10:00 time from the first save must survive, and the list must still hold one row.
    f.created_at = QStringLiteral("2030-01-01T00:00:00.000Z");
    QVERIFY(fresh->saveCustomerFeedback(f));
    const std::vector<CustomerFeedback> list = fresh->listCustomerFeedback(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].reply_text, QStringLiteral("Sorry, we will fix it"));
    QCOMPARE(list[0].created_at, QStringLiteral("2026-03-01T10:00:00.000Z"));
    QCOMPARE(list[0].customer_name, QStringLiteral("Halima"));
    QCOMPARE(list[0].sentiment, QStringLiteral("issue"));

    // Reads the column as it lies in the file: the ENC1: prefix shows that the payload is sealed
    // there, although the list above returned readable text.
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QVERIFY(raw.value(QStringLiteral("SELECT payload_enc FROM customer_feedback;")).startsWith(QLatin1String("ENC1:")));
}

void TestCustomerMessages::feedbackOfAnotherTenantRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CustomerFeedback f = feedback(5);
    f.id = VaultCore::newUuid();
    f.tenant_id = QStringLiteral("other-shop");
    {
        // The guard lives until the closing brace, so the other tenant's row is written under it
        // and the later attempt for kTenant runs after it has ended.
        const AnotherBusiness theirs(*fresh, f.tenant_id);
        QVERIFY(fresh->saveCustomerFeedback(f));
    }
    // Keeps the id but changes tenant and text, so this save aims at the row just written and must
    // leave it alone.
    f.tenant_id = kTenant;
    f.message = QStringLiteral("overwritten");
    QString error;
    QVERIFY(!fresh->saveCustomerFeedback(f, &error));
    QCOMPARE(error, QStringLiteral("This feedback belongs to another business and was not changed."));
    const AnotherBusiness theirs(*fresh, QStringLiteral("other-shop"));
    QCOMPARE(fresh->listCustomerFeedback(QStringLiteral("other-shop")).at(0).message, QStringLiteral("Fast service"));
}

void TestCustomerMessages::feedbackListNewestFirstAndCapped()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Records lie one second apart: i = 254 gives 00:04:14 and i = 5 gives 00:00:05. With a cap of
    // 250 the five oldest, 0 to 4, drop out. Zero-padded minutes and seconds keep text order equal
    // to time order.
    for (int i = 0; i < 255; ++i) {
        const QString at = QStringLiteral("2026-01-01T00:%1:%2.000Z").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        QVERIFY(fresh->saveCustomerFeedback(feedback(5, at)));
    }
    const std::vector<CustomerFeedback> list = fresh->listCustomerFeedback(kTenant);
    QCOMPARE(list.size(), std::size_t(250));
    QCOMPARE(list.front().created_at, QStringLiteral("2026-01-01T00:04:14.000Z"));
    QCOMPARE(list.back().created_at, QStringLiteral("2026-01-01T00:00:05.000Z"));
}

void TestCustomerMessages::campaignLaunchThenFinalCounts()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    PromotionCampaign c;
    c.id = VaultCore::newUuid();
    c.tenant_id = kTenant;
    c.title = QStringLiteral("Easter offer");
    c.audience = QStringLiteral("loyalty");
    c.message = QStringLiteral("10% off this weekend");
    c.total_recipients = 40;
    c.status = QStringLiteral("sending");
    QVERIFY(fresh->savePromotionCampaign(c));
    // Same id, so this updates the launched campaign in place: one row remains, with 38 delivered
    // and 2 failed of 40, and the two saves emit two commits.
    c.delivered_count = 38;
    c.failed_count = 2;
    c.status = QStringLiteral("partial");
    QVERIFY(fresh->savePromotionCampaign(c));
    QCOMPARE(committed.count(), 2);
    QCOMPARE(committed.at(1).at(0).toString(), QStringLiteral("Promotion saved"));
    const std::vector<PromotionCampaign> list = fresh->listPromotionCampaigns(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].status, QStringLiteral("partial"));
    QCOMPARE(list[0].delivered_count, 38);
    QCOMPARE(list[0].message, QStringLiteral("10% off this weekend"));
    QVERIFY(!list[0].created_at.isEmpty());

    // An empty message is stored empty, not sealed.
    PromotionCampaign empty;
    empty.tenant_id = kTenant;
    empty.title = QStringLiteral("Blank");
    QVERIFY(fresh->savePromotionCampaign(empty));
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QCOMPARE(raw.value(QStringLiteral("SELECT message_enc FROM campaigns WHERE title = 'Blank';")), QString());
    // Without an id the blank campaign becomes a second row. The count also shows that its row
    // exists, so the empty value above isn't a missing row.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM campaigns;")), QStringLiteral("2"));
}

void TestCustomerMessages::campaignListCapped()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Titles carry the index, so order can be read from them: of 0 to 151, the 150 newest are 151
    // down to 2.
    for (int i = 0; i < 152; ++i) {
        PromotionCampaign c;
        c.tenant_id = kTenant;
        c.title = QString::number(i);
        c.created_at = QStringLiteral("2026-02-01T00:%1:%2.000Z").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        QVERIFY(fresh->savePromotionCampaign(c));
    }
    const std::vector<PromotionCampaign> list = fresh->listPromotionCampaigns(kTenant);
    QCOMPARE(list.size(), std::size_t(150));
    QCOMPARE(list.front().title, QStringLiteral("151"));
    QVERIFY(fresh->listPromotionCampaigns(QStringLiteral("other-shop")).empty());
}

void TestCustomerMessages::closedVault()
{
    // This vault is not opened at any point: saves report failure and lists come back empty.
    VaultDatabase closed;
    QVERIFY(!closed.saveCustomerFeedback(feedback(3)));
    QVERIFY(!closed.savePromotionCampaign(PromotionCampaign{}));
    QVERIFY(closed.listCustomerFeedback(kTenant).empty());
    QVERIFY(closed.listPromotionCampaigns(kTenant).empty());
}

QTEST_GUILESS_MAIN(TestCustomerMessages)
#include "tst_customermessages.moc"
