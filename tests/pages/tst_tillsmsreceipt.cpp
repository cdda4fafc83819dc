// The till's SMS receipt against the local stand-in: sent after a stored
// sale to the customer's phone when SMS is set up, and a failed or absent
// SMS never undoes or holds up the sale.
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "TillPageFixture.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>

using namespace solvanta;
using namespace solvanta::test;

class TestTillSmsReceipt : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<TillPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    QList<QJsonObject> smsSent() const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin.requests()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/smsapi/v2/sendtext")))
                out << QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        // The vault is filled before the API client and the gateway are built on it.
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        TenantProfile tenant = f->vault()->loadTenantProfile();
        tenant.name = QStringLiteral("Acme Traders");
        f->vault()->saveTenantProfile(tenant);
        InventoryItem lamp = product(QStringLiteral("p-lamp"), QStringLiteral("Lamp"), 300);
        // Without tax the total is the price itself, which makes the 300.00 in the message exact.
        lamp.tax_rate = 0;
        lamp.is_taxable = false;
        lamp.barcode = QStringLiteral("300");
        QVERIFY(f->save(lamp));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        // Requests made while the page was set up are forgotten, so the counts below start from
        // zero with the sale.
        m_standin.clearRequests();
        m_standin.clearFaults();
    }
    void cleanup()
    {
        m_standin.clearFaults();
        // The page goes before the gateway it points to, and the gateway before the API client it
        // was built with.
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    // The first phone has spaces and no leading zero, yet must reach the same recipient as
    // 0712345678 and find the same customer on file. With the service down one SMS is still
    // expected, since the attempt is recorded before the connection is dropped.
    void receiptAfterSale_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("smsSetUp");
        QTest::addColumn<bool>("mspaceDown");
        QTest::addColumn<int>("sms");
        QTest::addColumn<bool>("known"); // a customer on file with the phone: the sale earns them points
        QTest::addRow("sent") << "712 345 678" << true << false << 1 << true;
        QTest::addRow("no phone") << "" << true << false << 0 << true;
        QTest::addRow("SMS not set up") << "0712345678" << false << false << 0 << true;
        QTest::addRow("MSpace down") << "0712345678" << true << true << 1 << true;
        QTest::addRow("a walk-in's phone earns no points") << "0712345678" << true << false << 1 << false;
    }
    void receiptAfterSale()
    {
        QFETCH(QString, phone);
        QFETCH(bool, smsSetUp);
        QFETCH(bool, mspaceDown);
        QFETCH(int, sms);
        QFETCH(bool, known);
        if (known) {
            Customer c;
            c.id = QStringLiteral("c-achieng");
            c.tenant_id = kTillTenant;
            c.name = QStringLiteral("Achieng");
            c.phone = QStringLiteral("0712345678");
            QVERIFY(f->vault()->saveCustomer(c, false));
        }
        // These keys are what makes SMS count as set up. A row without them sells in the same way
        // but must send nothing.
        if (smsSetUp) useStandinKeys(*m_gateway, m_keys);
        if (mspaceDown) QVERIFY(m_standin.addFault(QStringLiteral("/mspace/smsapi/v2/sendtext"), QStringLiteral("drop")));
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        auto *phoneEdit = f->find<QLineEdit>(QStringLiteral("customerPhone"));
        QVERIFY(phoneEdit);
        QTest::keyClicks(phoneEdit, phone);
        QVERIFY(f->sellForCash());
        // The sale is stored and the till moves on, whatever the SMS does.
        const std::vector<FinancialDocument> posted = f->vault()->listDocuments(kTillTenant, QString());
        QCOMPARE(posted.size(), std::size_t(1));
        // The title is checked straight after the sale, before any wait for the SMS, which shows
        // that the till did not stop for it.
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("Sale completed — ") + posted.front().doc_number);
        if (sms == 0) {
            // There is no event for a message that is not sent, so the page gets 300 ms in which a
            // wrong one could still go out.
            QTest::qWait(300);
            QVERIFY(smsSent().isEmpty());
            return;
        }
        // The sending is not part of the sale call, so the recorded requests are read again until
        // the count fits or 10 seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(smsSent().size(), sms, 10000);
        const QJsonObject body = smsSent().first();
        QCOMPARE(body.value(QStringLiteral("recipient")).toString(), QStringLiteral("254712345678"));
        // The points are those the posting reports.
        const QJsonObject meta = QJsonDocument::fromJson(posted.front().metadata.toUtf8()).object();
        // A missing entry reads as 0 as well, so the walk-in's check holds whether the posting
        // writes a zero or nothing.
        const int earned = meta.value(QStringLiteral("points_earned")).toInt();
        if (!known) {
            // No one on file: the message promises no points.
            QCOMPARE(earned, 0);
            QCOMPARE(body.value(QStringLiteral("message")).toString(),
                     QStringLiteral("Thank you for shopping at Acme Traders! Receipt %1: KES 300.00 (Cash).")
                         .arg(posted.front().doc_number));
            return;
        }
        // The sale of 300.00 earns 3 points. The customer was saved without any, so the balance is
        // 3 too.
        QCOMPARE(earned, 3);
        QCOMPARE(body.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Thank you for shopping at Acme Traders! Receipt %1: KES 300.00 (Cash). Earned +%2 "
                                "Loyalty Pts (Bal: %3 pts).")
                     .arg(posted.front().doc_number)
                     .arg(earned)
                     .arg(meta.value(QStringLiteral("customer_points_balance")).toInt()));
        QCOMPARE(meta.value(QStringLiteral("customer_points_balance")).toInt(), 3);
        // Counted again after the SMS has been tried: neither a sent nor a dropped message removes
        // the sale or posts it twice.
        QCOMPARE(f->vault()->listDocuments(kTillTenant, QString()).size(), std::size_t(1));
    }
};

QTEST_MAIN(TestTillSmsReceipt)
#include "tst_tillsmsreceipt.moc"
