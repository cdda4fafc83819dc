// The customers page's feedback inbox with the messaging gateway against the
// local stand-in: a reply goes to the customer's phone, and the replies the
// cloud received come into the inbox.
#include "ApiCalls.h"
#include "ShotFolder.h"
#include "CustomersPageFixture.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerInboxModels.h"
#include "records/CustomerMessages.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QDir>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace solvanta;
using namespace solvanta::test;

namespace {

void accept(QDialog *d)
{
    // A dialog that has no button box is left as it is.
    if (auto *box = d->findChild<QDialogButtonBox *>()) {
        QAbstractButton *ok = box->button(QDialogButtonBox::Save);
        // button() gives null for a standard button the box does not hold, so Ok is tried where
        // there is no Save.
        if (!ok) ok = box->button(QDialogButtonBox::Ok);
        // A click sends the button's signals just as a user's click does, so the dialog's own save
        // handling runs.
        QTest::mouseClick(ok, Qt::LeftButton);
    }
}

} // namespace

class TestCustomersMessaging : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    // The client and the gateway below are both built on this fixture's vault, so init() makes it
    // first.
    std::unique_ptr<CustomersPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    // A verified cloud owner; the business's id at the cloud.
    QString signIn()
    {
        QString tenant;
        // The current milliseconds keep the address different from one sign-up to the next. The
        // token goes into the vault that the client was built on; tenant is filled in by the same
        // sign-up call.
        f->vault()->setAuthToken(signUpCloudOwner(
            m_standin, *m_api, QStringLiteral("inbox%1@shop.example").arg(QDateTime::currentMSecsSinceEpoch()), &tenant));
        return tenant;
    }
    // Stores one feedback entry under the till's tenant. It is called before the page is opened,
    // so the entry is row 0 of the feedback table.
    void logFeedback(const QString &phone, const QString &channel)
    {
        CustomerFeedback fb;
        fb.id = QStringLiteral("fb-local");
        fb.tenant_id = kTillTenant;
        // The first word matters: the reply's greeting is expected to begin "Hi Green".
        fb.customer_name = QStringLiteral("Green Valley Farm");
        fb.customer_phone = phone;
        fb.channel = channel;
        fb.message = QStringLiteral("Delivery came late");
        // QVERIFY returns from this helper alone, so the calling test runs on after a failure,
        // though it is already marked as failed.
        QVERIFY(f->vault()->saveCustomerFeedback(fb));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        f = std::make_unique<CustomersPageFixture>();
        QVERIFY(f->opened);
        // The vault is seeded before the client and the gateway are built on it. The keys come
        // last because they go into the finished gateway.
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        useStandinKeys(*m_gateway, m_keys);
    }
    void cleanup()
    {
        // The page was given a bare pointer to the gateway, so the fixture goes first. The gateway
        // in turn holds the client's pointer and therefore goes before the client.
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    // Pairs a phone number and the channel picked in the dialog with the expected toast and with
    // whether a text leaves. The reply has to be stored in all four rows.
    void replyReachesTheCustomer_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QStringList>("toast");
        QTest::addColumn<bool>("texted");
        QTest::addRow("by SMS") << "0712 345 678" << "sms"
                                << QStringList{"SMS Reply Sent", "Delivered via MSpace Bulk SMS."} << true;
        // SMS is picked but there is no number, which ends like a plain note, without an error.
        QTest::addRow("no phone: recorded") << "" << "sms"
                                            << QStringList{"Reply Recorded", "Customer feedback marked as replied."}
                                            << false;
        // "12" is not empty, yet it is refused as a recipient. The refusal's text becomes the
        // second line of the toast, and the reply is kept all the same.
        QTest::addRow("bad number: stored, noticed") << "12" << "sms"
                                                     << QStringList{"Reply Saved (SMS Notice)", "recipient and message are required."}
                                                     << false;
        QTest::addRow("note only") << "0712 345 678" << "note"
                                   << QStringList{"Reply Recorded", "Customer feedback marked as replied."} << false;
    }
    void replyReachesTheCustomer()
    {
        QFETCH(QString, phone);
        QFETCH(QString, via);
        QFETCH(QStringList, toast);
        QFETCH(bool, texted);
        // The entry's own channel is sms in all rows; the channel of the answer comes from the
        // data row.
        logFeedback(phone, QStringLiteral("sms"));
        QVERIFY(f->openPage());
        // Set before the dialog opens, because the channels on offer depend on it:
        // tst_customerspage.cpp has no gateway and gets "note" alone.
        f->page()->setIntegrationGateway(m_gateway.get());
        QStringList offered;
        f->questions.dialogs = [&](QDialog *d) {
            auto *channel = d->findChild<QComboBox *>(QStringLiteral("ReplyChannel"));
            for (int i = 0; i < channel->count(); ++i)
                offered << channel->itemData(i).toString();
            // Looked up by the stored value, so neither the visible label nor the item's position
            // matters.
            channel->setCurrentIndex(channel->findData(via));
            auto *reply = d->findChild<QPlainTextEdit *>(QStringLiteral("ReplyText"));
            // keyClicks types at the cursor. Moving it to the end keeps the prepared greeting in
            // front of the typed words, as the stored text checked below requires.
            reply->moveCursor(QTextCursor::End);
            QTest::keyClicks(reply, QStringLiteral("Sorry, we will call you."));
            accept(d);
            return int(QDialog::Accepted);
        };
        const int before = m_standin.mailbox().size();
        QVERIFY(f->clickRowButton(f->page()->feedbackTable(), 0, FeedbackModel::ActionColumn, QStringLiteral("reply")));
        // The list is the same in all rows, so a missing or bad number does not take a channel
        // away.
        QCOMPARE(offered, (QStringList{"sms", "whatsapp", "note"}));
        // The result of the sending may come later than the click, hence the wait of up to ten
        // seconds. The mailbox is read after it, when the outcome is known.
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()), toast, 10000);
        // Stored whether or not it could be sent.
        QCOMPARE(f->vault()->listCustomerFeedback(kTillTenant).front().reply_text,
                 QStringLiteral("Hi Green, thank you for your feedback! Sorry, we will call you."));
        const QJsonArray box = m_standin.mailbox();
        // With 3 messages before, the SMS row must end at 4 and the others at 3, so a message sent
        // by mistake is noticed as well.
        QCOMPARE(box.size(), before + (texted ? 1 : 0));
        if (texted) {
            QCOMPARE(box.last().toObject().value(QStringLiteral("to")).toString(), QStringLiteral("254712345678"));
            QVERIFY(box.last().toObject().value(QStringLiteral("body")).toString().contains(QStringLiteral("Sorry, we will call you.")));
        }
    }

    // The row's message button: a thank-you for a customer who owes nothing,
    // the balance reminder for one who owes.
    void directMessage_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<double>("owed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("to"); // the stand-in mailbox's recipient
        QTest::addColumn<QString>("text");
        const QString thanks =
            QStringLiteral("Hello Green, thank you for shopping with Acme Traders! Let us know how we "
                           "can assist you today.");
        // A phone number brings the two phone channels, an e-mail address alone brings "email".
        // The test picks no channel, so the message leaves by the one the dialog has preselected.
        QTest::addRow("phone only: SMS first")
            << "0712 345 678"
            << "" << 0.0 << QStringList{"sms", "whatsapp"} << "254712345678" << thanks;
        QTest::addRow("e-mail only") << ""
                                     << "farm@green.example" << 0.0 << QStringList{"email"}
                                     << "farm@green.example" << thanks;
        // 1250.5 has to appear in the text with a thousands separator and two decimals, as
        // 1,250.50.
        QTest::addRow("owing: the balance")
            << "0712 345 678"
            << "" << 1250.5 << QStringList{"sms", "whatsapp"} << "254712345678"
            << QStringLiteral(
                   "Hello Green, your current account statement balance at Acme Traders is KES 1,250.50. "
                   "Thank you for your continued business!");
    }
    void directMessage()
    {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(double, owed);
        QFETCH(QStringList, offered);
        QFETCH(QString, to);
        QFETCH(QString, text);
        // Loaded, changed and saved again so that the other fields of the profile stay. The name
        // turns up in the subject and in both texts.
        TenantProfile tenant = f->vault()->loadTenantProfile();
        tenant.name = QStringLiteral("Acme Traders");
        f->vault()->saveTenantProfile(tenant);
        Customer c =
            f->addCustomer(QStringLiteral("c-green"), QStringLiteral("Green Valley Farm"), phone, owed);
        // The e-mail address is set on the returned record and saved in a second step, before the
        // page is opened.
        c.email = email;
        QVERIFY(f->vault()->saveCustomer(c, true));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        QStringList seen;
        QString subject, greeting;
        f->questions.dialogs = [&](QDialog *d) {
            auto *channel = d->findChild<QComboBox *>(QStringLiteral("MessageChannel"));
            for (int i = 0; i < channel->count(); ++i)
                seen << channel->itemData(i).toString();
            // Subject and text are read before anything is confirmed, so they are what the dialog
            // proposed by itself.
            subject = d->findChild<QLineEdit *>(QStringLiteral("MessageSubject"))->text();
            greeting = d->findChild<QPlainTextEdit *>(QStringLiteral("MessageText"))->toPlainText();
            // Pictures of the dialog, to be looked at, in both themes.
            QDir().mkpath(shotFolder());
            for (bool dark : {false, true}) {
                applyTheme(qApp, dark);
                // Pending style and layout events are handled first, so the picture shows the
                // theme just applied.
                QCoreApplication::processEvents();
                // Spaces are replaced in the file name alone, not in the folder: "e-mail only" in
                // the dark theme gives direct-message-e-mail-only-dark.png.
                d->grab().save(shotFolder() + QStringLiteral("/direct-message-%1-%2.png")
                                   .arg(QTest::currentDataTag()).arg(dark ? "dark" : "light").replace(QLatin1Char(' '), QLatin1Char('-')));
            }
            // The theme belongs to the whole application, so it is set back to light before the
            // test goes on.
            applyTheme(qApp, false);
            accept(d);
            return int(QDialog::Accepted);
        };
        QVERIFY(f->clickRowButton(f->page()->directoryTable(), 0, CustomerDirectoryModel::ActionsColumn,
                                  QStringLiteral("message")));
        QCOMPARE(seen, offered);
        QCOMPARE(subject, QStringLiteral("Update from Acme Traders"));
        QCOMPARE(greeting, text);
        // value(0) gives an empty string while there is no toast, so the polling can go on until
        // one appears.
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("Sent to Green Valley Farm"), 10000);
        const QJsonArray box = m_standin.mailbox(to);
        QVERIFY(!box.isEmpty());
        // Twenty characters are enough to tell the texts apart: "Hello Green, thank y" against
        // "Hello Green, your cu".
        QVERIFY(box.last().toObject().value(QStringLiteral("body")).toString().contains(text.left(20)));
    }

    // The SMS confirmation of a recorded debt payment: sent, or why not
    // (no SMS account), said in a notice; the payment stands either way.
    void paymentConfirmation_data()
    {
        QTest::addColumn<bool>("smsAccount");
        QTest::addColumn<QStringList>("toast");
        QTest::addRow("sent") << true
                              << QStringList{"Payment Confirmation Sent",
                                             "SMS confirmation sent to Green Valley Farm"};
        QTest::addRow("no sms account") << false
                                        << QStringList{"Payment Recorded · SMS Not Sent",
                                                       "SMS not sent: enter your MSpace Username, Sender ID "
                                                       "and API Key in Settings -> Payments & "
                                                       "SMS -> MSpace Bulk SMS."};
    }
    void paymentConfirmation()
    {
        QFETCH(bool, smsAccount);
        QFETCH(QStringList, toast);
        // An empty configuration replaces the keys that init() installed. The next row starts with
        // a new fixture and gateway, so it is not affected.
        if (!smsAccount) m_gateway->saveMspaceSmsConfig(MspaceSmsConfig());
        const Customer c = f->addCustomer(QStringLiteral("c-green"), QStringLiteral("Green Valley Farm"),
                                          QStringLiteral("0712 345 678"), 900);
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
        f->questions.dialogs = [&](QDialog *d) {
            d->findChild<QDoubleSpinBox *>(QStringLiteral("PaymentAmount"))->setValue(400);
            // A click toggles the box, so this relies on the confirmation being off when the
            // dialog opens.
            QTest::mouseClick(d->findChild<QCheckBox *>(QStringLiteral("PaymentConfirmationSms")),
                              Qt::LeftButton);
            accept(d);
            return int(QDialog::Accepted);
        };
        const int before = m_standin.mailbox(QStringLiteral("254712345678")).size();
        QVERIFY(f->clickRowButton(f->page()->directoryTable(), 0, CustomerDirectoryModel::ActionsColumn,
                                  QStringLiteral("pay")));
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()), toast, 10000);
        // 900 owed less 400 paid leaves 500, with or without an SMS account.
        QCOMPARE(f->vault()->customerBalanceDue(kTillTenant, f->stored(c.id)), 500.0);
        const QJsonArray box = m_standin.mailbox(QStringLiteral("254712345678"));
        QCOMPARE(box.size(), before + (smsAccount ? 1 : 0));
        if (smsAccount)
            QVERIFY(box.last()
                        .toObject()
                        .value(QStringLiteral("body"))
                        .toString()
                        .contains(QStringLiteral("Remaining account balance: KES 500.00")));
    }

    // Follows the sync button through its states: hidden without a gateway, shown in the inbox
    // segment, nothing to fetch while signed out, then two imported replies after the sign-in.
    void inboxSyncsReplies()
    {
        QVERIFY(f->openPage());
        // isHidden() asks about the button itself; isVisible() would be false for any button on a
        // segment that is not open.
        QVERIFY(f->button(QStringLiteral("  Sync SMS / WhatsApp Replies"))->isHidden());
        f->page()->setIntegrationGateway(m_gateway.get());
        QPushButton *sync = f->button(QStringLiteral("  Sync SMS / WhatsApp Replies"));
        // The feedback inbox, as the cashier opens it.
        f->page()->findChild<SegmentedBar *>()->setCurrentIndex(2);
        QTRY_VERIFY(sync->isVisible());
        // Signed out: nothing to pull.
        QTest::mouseClick(sync, Qt::LeftButton);
        QCOMPARE(toastOf(f->page()), (QStringList{"Feedback Inbox Synced", "Inbox is up to date."}));

        // The replies are posted under the id the cloud gave at sign-up, which is not the till's
        // own tenant constant.
        const QString tenant = signIn();
        // The two replies share phone and text and differ in the name, and they must still come in
        // as two entries.
        for (const char *who : {"Achieng", "Baraka"})
            QCOMPARE(m_standin
                         .call("POST", QStringLiteral("/_standin/feedback"),
                               QJsonObject{{QStringLiteral("tenant_id"), tenant},
                                           {QStringLiteral("customer_name"), QLatin1String(who)},
                                           {QStringLiteral("customer_phone"), QStringLiteral("254700111222")},
                                           {QStringLiteral("message"), QStringLiteral("Thanks for the quick delivery")}})
                         .status,
                     201);
        QTest::mouseClick(sync, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()),
                                  (QStringList{"Feedback Inbox Synced", "Imported 2 new customer reply(s)."}), 10000);
        QCOMPARE(f->page()->feedbackModel()->rowCount(), 2);
        // Imported replies start unanswered, so both of them count here.
        QCOMPARE(f->page()->feedbackModel()->unrepliedCount(), 2);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestCustomersMessaging)
#include "tst_customersmessaging.moc"
