// The documents page's sending to customers and its M-Pesa collection, with
// the payments and messaging gateway against the local stand-in: the
// customer gets the message in the stand-in's mailbox, and an M-Pesa payment
// settles what the document still owes.
#include "DocumentsPageFixture.h"
#include "ShotFolder.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"

#include "uikit/Theme.h"

#include <QDir>
#include <QMenu>

using namespace solvanta;
using namespace solvanta::test;

class TestDocumentSharing : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<DocumentsPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;
    QList<QUrl> m_opened;

    // The send menu's entry, as the cashier would pick it.
    void send(const QString &number, const QString &entry)
    {
        // The click leaves the menu open without blocking, so it can be looked up by object name
        // straight after. A failed QVERIFY in here leaves only this helper: the test that called
        // it is marked failed but runs on.
        f->clickRowAction(number, DocumentsModel::SendAction);
        QMenu *menu = f->page()->findChild<QMenu *>(QStringLiteral("DocumentSendMenu"));
        QVERIFY(menu);
        QAction *chosen = nullptr;
        // The text must match exactly, so a reworded menu entry leaves chosen null and stops at
        // the check below.
        for (QAction *a : menu->actions())
            if (a->text() == entry) chosen = a;
        QVERIFY(chosen);
        // trigger() fires the action without a mouse click and doesn't close the popup, hence the
        // close() after it.
        chosen->trigger();
        menu->close();
    }
    QJsonArray mailTo(const QString &to) const { return m_standin.mailbox(to); }

private slots:
    void initTestCase()
    {
        // A failure here keeps QtTest from running any of the tests.
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        f = std::make_unique<DocumentsPageFixture>();
        QVERIFY(f->opened);
        m_standin.seedVault(f->vault());
        // Loaded, changed and saved back, so only the name differs. The SMS text and the email
        // subject below both quote "Demo Shop".
        TenantProfile tenant = f->vault()->loadTenantProfile();
        tenant.name = QStringLiteral("Demo Shop");
        f->vault()->saveTenantProfile(tenant);
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        // The list outlives each test, and a link left from an earlier one would spoil the count
        // of one in the WhatsApp test.
        m_opened.clear();
        // Links land in m_opened instead of a browser, and true tells the gateway that the opening
        // worked.
        m_gateway->setLinkOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        // Has to come before the blank WhatsApp config is saved, or any WhatsApp keys set here
        // would be the ones that stand.
        useStandinKeys(*m_gateway, m_keys, true);
        // No WhatsApp Cloud keys: the chat link is the way.
        m_gateway->saveWhatsAppConfig(WhatsAppConfig());
    }
    void cleanup()
    {
        // The page holds a bare pointer to the gateway, so the fixture goes first; the gateway
        // then goes before the ApiClient it was built with.
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    // Without the gateway the rows look as they always did.
    void rowsOfferSendingOnlyWithTheGateway()
    {
        FinancialDocument inv = archivedDoc("invoice", "INV-7", "unpaid", 1250, "2026-12-01T08:00:00.000Z");
        QVERIFY(f->save(inv));
        QVERIFY(f->openPage());
        QCOMPARE(f->buttons("INV-7"), (QStringList{QStringLiteral("Pay"), QStringLiteral("icon:Save or reprint PDF"),
                                                   QStringLiteral("icon:Reprint Document")}));
        // The page is already open with its three buttons; being handed the gateway must change
        // the rows by itself, with no refresh() from the test.
        f->page()->setIntegrationGateway(m_gateway.get());
        // The archive with its new row buttons and the send menu, in both themes.
        QDir().mkpath(shotFolder());
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            f->clickRowAction(QStringLiteral("INV-7"), DocumentsModel::SendAction);
            QMenu *menu = f->page()->findChild<QMenu *>(QStringLiteral("DocumentSendMenu"));
            QVERIFY(menu);
            // Lets pending layout and paint events run before the pictures are taken.
            QCoreApplication::processEvents();
            f->page()->grab().save(shotFolder() + QStringLiteral("/documents-row-%1.png").arg(dark ? "dark" : "light"));
            menu->grab().save(shotFolder() + QStringLiteral("/documents-send-menu-%1.png").arg(dark ? "dark" : "light"));
            menu->close();
            // A menu closed with a deferred delete is destroyed now. processEvents() would leave
            // it waiting, and the dark pass could find the old menu by the same name.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The theme belongs to the whole application and would carry over into the later tests.
        applyTheme(qApp, false);
        // Pay, the M-Pesa prompt, then sending, the PDF and the reprint.
        const QStringList rowWithGateway{QStringLiteral("Pay"),
                                         QStringLiteral("icon:Prompt customer on M-Pesa via Paystack STK Push"),
                                         QStringLiteral("icon:Send document via MSpace SMS, WhatsApp, or Email"),
                                         QStringLiteral("icon:Save or reprint PDF"),
                                         QStringLiteral("icon:Reprint Document")};
        QCOMPARE(f->buttons("INV-7"), rowWithGateway);
        // A provider not verified (its keys changed since the check) keeps the
        // button: the prompt itself says what is missing.
        PaystackConfig edited = m_gateway->loadPaystackConfig();
        edited.public_key.clear();
        m_gateway->savePaystackConfig(edited);
        f->page()->refresh();
        QCOMPARE(f->buttons("INV-7"), rowWithGateway);
    }

    void smsToTheCustomer_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("typed"); // asked when the document has no phone
        QTest::addColumn<QString>("recipient");
        // The local form loses its spaces and its leading 0 and gains 254: 0712 345 678 becomes
        // 254712345678, the name its mailbox is read under.
        QTest::addRow("stored phone") << "0712 345 678" << "" << "254712345678";
        // Three spaces count as no phone at all, so the prompt must appear.
        QTest::addRow("blank phone, typed with spaces") << "   " << "  0723 456 789 " << "254723456789";
    }
    void smsToTheCustomer()
    {
        QFETCH(QString, phone);
        QFETCH(QString, typed);
        QFETCH(QString, recipient);
        FinancialDocument inv = archivedDoc("invoice", "INV-7", "unpaid", 1250, "2026-12-01T08:00:00.000Z");
        // With no name on the document the greeting falls back to "Customer".
        inv.customer_name.clear();
        inv.customer_phone = phone;
        QVERIFY(f->save(inv));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        // The answer is queued before send(), because the prompt comes up while the menu entry is
        // being handled.
        if (!typed.isEmpty()) f->questions.texts = {typed};
        send(QStringLiteral("INV-7"), QStringLiteral("Send via MSpace SMS"));
        // The reply comes later through the event loop, hence the retrying compare. value(0) gives
        // an empty string while no toast is up, where at(0) would be out of range.
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("SMS Sent"), 10000);
        if (!typed.isEmpty()) QCOMPARE(f->questions.asked.value(0), QStringLiteral("Send via MSpace SMS"));
        const QJsonArray box = mailTo(recipient);
        QVERIFY(!box.isEmpty());
        QVERIFY2(box.last().toObject().value(QStringLiteral("body")).toString().contains(
                     QStringLiteral("Hello Customer, here is your INVOICE INV-7 from Demo Shop for KES 1,250.00 (UNPAID). "
                                    "Thank you!")),
                 qPrintable(box.last().toObject().value(QStringLiteral("body")).toString()));
        // The typed number was for this message only.
        QCOMPARE(f->stored(inv.id).customer_phone, phone);
    }

    void cancelledPromptSendsNothing()
    {
        // The document has no email and no answer is queued, so the prompt comes up and counts as
        // cancelled.
        FinancialDocument inv = archivedDoc("invoice", "INV-8", "unpaid", 500, "2026-12-01T08:00:00.000Z");
        QVERIFY(f->save(inv));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        // Cleared just before sending, so requests made while setting up aren't counted.
        m_standin.clearRequests();
        send(QStringLiteral("INV-8"), QStringLiteral("Send via Email"));
        // Nothing signals that a message was not sent; the pause gives a stray one time to show as
        // a toast or a request.
        QTest::qWait(100);
        QVERIFY(toastOf(f->page()).isEmpty());
        QCOMPARE(m_standin.requests().size(), 0);
    }

    void emailCarriesTheDocument()
    {
        FinancialDocument inv = archivedDoc("invoice", "INV-9", "unpaid", 800, "2026-12-01T08:00:00.000Z");
        inv.customer_email = QStringLiteral("wanjiku@stores.example");
        QVERIFY(f->save(inv));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        send(QStringLiteral("INV-9"), QStringLiteral("Send via Email"));
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()), (QStringList{"Email Sent", "Email Dispatched"}), 10000);
        // The address stored on the document was enough, so no prompt came up.
        QVERIFY(f->questions.asked.isEmpty());
        const QJsonObject mail = mailTo(inv.customer_email).last().toObject();
        QCOMPARE(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("INV-9 from Demo Shop"));
        QVERIFY(mail.value(QStringLiteral("body")).toString().contains(QStringLiteral("INV-9")));
    }

    // Without WhatsApp keys the chat opens on the desktop: said so, not "sent".
    void whatsAppWithoutKeysOpensTheChat()
    {
        FinancialDocument inv = archivedDoc("quote", "QUO-3", "draft", 300, "2026-12-01T08:00:00.000Z");
        inv.customer_phone = QStringLiteral("0712345678");
        QVERIFY(f->save(inv));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        send(QStringLiteral("QUO-3"), QStringLiteral("Send via WhatsApp"));
        QCOMPARE(toastOf(f->page()), (QStringList{"WhatsApp Sent", "Opened in WhatsApp"}));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().path(), QStringLiteral("/254712345678"));
    }

    // The prompt asks for what is still owed, and the payment is recorded
    // like any other: a partly paid invoice is never charged twice.
    void mpesaSettlesTheBalance()
    {
        FinancialDocument inv = archivedDoc("invoice", "INV-10", "unpaid", 1000, "2026-12-01T08:00:00.000Z");
        inv.customer_phone = QStringLiteral("0712345678");
        QVERIFY(f->save(inv));
        // 400 of the 1000 is paid in cash before the page opens, which leaves the 600 the prompt
        // must ask for.
        QVERIFY(f->vault()->applyDocumentPayment(kTillTenant, inv.id, QStringLiteral("Cash"), QString(), 400));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        QString asked;
        QString confirmed;
        // Set before the click, since the dialog is answered inside clickRowAction(): asked is
        // compared right after it with no wait.
        f->questions.dialogs = [&](QDialog *d) {
            auto *prompt = qobject_cast<MpesaPromptDialog *>(d);
            // Any other dialog is turned down, which leaves asked empty and fails the amount
            // check.
            if (!prompt) return int(QDialog::Rejected);
            asked = d->findChild<QLabel *>(QStringLiteral("MpesaAmount"))->text();
            prompt->setPollInterval(50);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("AccentBtn")), Qt::LeftButton);
            // Waiting here keeps the event loop turning, so the prompt can go on polling every 50
            // ms. After 15 seconds without acceptance, confirmed stays empty and the test fails on
            // it.
            if (!QTest::qWaitFor([&] { return d->result() == QDialog::Accepted; }, 15000)) return int(QDialog::Rejected);
            confirmed = prompt->confirmedReference();
            return d->result();
        };
        f->clickRowAction(QStringLiteral("INV-10"), DocumentsModel::MpesaAction);
        QCOMPARE(asked, QStringLiteral("KES 600.00"));
        QVERIFY(!confirmed.isEmpty());
        const FinancialDocument after = f->stored(inv.id);
        QCOMPARE(after.status, QStringLiteral("paid"));
        const QJsonObject meta = QJsonDocument::fromJson(after.metadata.toUtf8()).object();
        // 400 in cash and 600 by M-Pesa add up to 1000, and the reference kept is that of the
        // M-Pesa payment.
        QCOMPARE(meta.value(QStringLiteral("amount_paid")).toDouble(), 1000.0);
        QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), confirmed);
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("M-Pesa Payment Confirmed"));
    }
};

// Supplies a main() with the QApplication that the page, menus and dialogs need.
QTEST_MAIN(TestDocumentSharing)
#include "tst_documentsharing.moc"
