// The promotions composer of the customers page with the messaging gateway
// against the local stand-in: whom a broadcast reaches and what it costs as
// the operator types, the launch with its stored campaign, the refusals that
// store and send nothing, and the SMS credit check.
#include "CustomersPageFixture.h"
#include "ShotFolder.h"
#include "FaultVfs.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "pages/customers/CustomerInboxModels.h"
#include "records/CustomerMessages.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace solvanta;
using namespace solvanta::test;

class TestCustomerCampaigns : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<CustomersPageFixture> f;
    // Built on the fixture's vault, and handed as a raw pointer to the gateway, so it has to be
    // created after f and before m_gateway.
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    // Five customers: owing with phone and e-mail, loyal with a phone, a
    // corporate one reachable only by e-mail, one with a blank phone, and
    // one whose number no SMS party takes.
    void seedAudience()
    {
        // The shop's name is what {shop} turns into in the sent texts, so the broadcast checks
        // depend on this exact value.
        TenantProfile tenant = f->vault()->loadTenantProfile();
        tenant.name = QStringLiteral("Acme Traders");
        f->vault()->saveTenantProfile(tenant);
        // The 500 owed puts Achieng in the "owing" audience and is the {balance} that later reads
        // KES 500.00.
        Customer a = f->addCustomer(QStringLiteral("c-a"), QStringLiteral("Achieng Otieno"), QStringLiteral("0712 000 001"), 500);
        a.email = QStringLiteral("achieng@shop.example");
        QVERIFY(f->vault()->saveCustomer(a, true));
        Customer b = f->addCustomer(QStringLiteral("c-b"), QStringLiteral("Baraka Mwangi"), QStringLiteral("0712 000 002"));
        // Baraka's 40 points and Esther's 10 are what make up the "loyalty" audience of two.
        // Points for another customer with a phone would change that row's count.
        b.loyalty_points = 40;
        QVERIFY(f->vault()->saveCustomer(b, true));
        Customer c = f->addCustomer(QStringLiteral("c-c"), QStringLiteral("Chebet Holdings"));
        c.email = QStringLiteral("accounts@chebet.example");
        // Chebet is the one customer with a tax PIN. Without a phone the "tax_pin" audience is
        // nobody by SMS and one by e-mail, which both the counter and the refusal rows use.
        c.tax_id = QStringLiteral("P051234567X");
        QVERIFY(f->vault()->saveCustomer(c, true));
        // Three spaces count as no phone: Daudi is in no expected SMS or WhatsApp count.
        f->addCustomer(QStringLiteral("c-d"), QStringLiteral("Daudi"), QStringLiteral("   "));
        // The number "12" is not blank, so Esther counts as a target and fails at sending. She is
        // why "all" by SMS has three recipients, of whom two are delivered.
        Customer e = f->addCustomer(QStringLiteral("c-e"), QStringLiteral("Esther"), QStringLiteral("12"));
        e.loyalty_points = 10;
        QVERIFY(f->vault()->saveCustomer(e, true));
    }
    // Opens the page, hands it the gateway and switches the bar to the segment with the composer.
    // Roles and keys are set before this call in the tests that change them. Returns nullptr when
    // the page did not open, which the callers catch with QVERIFY.
    CustomersPage *openComposer()
    {
        CustomersPage *page = f->openPage();
        if (!page) return nullptr;
        page->setIntegrationGateway(m_gateway.get());
        page->findChild<SegmentedBar *>()->setCurrentIndex(1);
        return page;
    }
    QComboBox *box(const char *name) const { return f->find<QComboBox>(QLatin1String(name)); }
    QPlainTextEdit *message() const { return f->find<QPlainTextEdit>(QStringLiteral("CampaignMessage")); }
    QLineEdit *title() const { return f->find<QLineEdit>(QStringLiteral("CampaignTitle")); }
    // The counter is recognised by its dynamic property sd_role, not by its object name, so
    // f->find is of no use here. Renaming the role in the page makes this return nullptr.
    QLabel *counter() const
    {
        for (QLabel *l : f->page()->findChildren<QLabel *>())
            if (l->property("sd_role").toString() == QLatin1String("CampaignCounter")) return l;
        return nullptr;
    }
    QPushButton *roleButton(const char *role) const
    {
        for (QPushButton *b : f->page()->findChildren<QPushButton *>())
            if (b->property("sd_role").toString() == QLatin1String(role)) return b;
        return nullptr;
    }
    // Fills the composer as an operator would, with real key events for the message. The combo
    // boxes are set by their item data ("sms", "owing"), not by the visible text, so a changed
    // caption does not matter. Anything already in the message is cleared first.
    void compose(const QString &channel, const QString &audience, const QString &text)
    {
        box("CampaignChannel")->setCurrentIndex(box("CampaignChannel")->findData(channel));
        box("CampaignAudience")->setCurrentIndex(box("CampaignAudience")->findData(audience));
        message()->setFocus();
        message()->clear();
        QTest::keyClicks(message(), text);
    }
    // Reads the vault and not the page's model, so it shows what was really stored.
    std::vector<PromotionCampaign> campaigns() const { return f->vault()->listPromotionCampaigns(kTillTenant); }

private slots:
    void initTestCase()
    {
        // SQLite ties a connection to its VFS when it is opened, so the fault layer goes in before
        // the first fixture opens a vault.
        FaultVfs::install();
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        // Fetched once and written into each test's new gateway by init.
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        // The order matters: the fixture brings the vault, the API client and the gateway are
        // built on it, and the keys go into the finished gateway. The tests can then change single
        // keys before they open the page.
        f = std::make_unique<CustomersPageFixture>();
        QVERIFY(f->opened);
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        useStandinKeys(*m_gateway, m_keys);
        seedAudience();
    }
    void cleanup()
    {
        // cleanup also runs after a test that failed half-way, so a fault left armed cannot hit
        // the next test's vault.
        FaultVfs::install().disarm();
        // The page was given a raw pointer to the gateway, so the fixture goes first and the
        // gateway after it.
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    void counterFollowsTheComposer_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("audience");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("label");
        // The last number is units times recipients. Each arg() fills the lowest place marker
        // still left, so the values are given in the order length, units, targets, total.
        const QString sms = QStringLiteral("%1 characters · %2 SMS unit(s) per recipient · %3 target customer(s) (%4 total SMS units)");
        // An empty message already counts as one unit, so three recipients show a total of 3 and
        // not 0.
        QTest::addRow("empty is one unit") << "sms" << "all" << 0 << sms.arg(0).arg(1).arg(3).arg(3);
        QTest::addRow("160 is one unit") << "sms" << "all" << 160 << sms.arg(160).arg(1).arg(3).arg(3);
        // One character past 160 starts a second unit for each of the three recipients, so the
        // total jumps from 3 to 6.
        QTest::addRow("161 is two") << "sms" << "all" << 161 << sms.arg(161).arg(2).arg(3).arg(6);
        QTest::addRow("321 is three") << "sms" << "all" << 321 << sms.arg(321).arg(3).arg(3).arg(9);
        QTest::addRow("loyal phones") << "sms" << "loyalty" << 5 << sms.arg(5).arg(1).arg(2).arg(2);
        // With no recipient the units per recipient stay at 1 and just the total falls to 0.
        QTest::addRow("tax pin without phone") << "sms" << "tax_pin" << 5 << sms.arg(5).arg(1).arg(0).arg(0);
        // E-mail and WhatsApp are not counted in units, so their label has characters, targets and
        // the channel's name.
        QTest::addRow("owing by e-mail") << "email" << "owing" << 5
                                         << "5 characters · 1 target customer(s) via Promotional Email";
        QTest::addRow("tax pin by e-mail") << "email" << "tax_pin" << 5
                                           << "5 characters · 1 target customer(s) via Promotional Email";
        // WhatsApp reaches the same three as SMS: those whose phone is not blank.
        QTest::addRow("whatsapp all") << "whatsapp" << "all" << 5
                                      << "5 characters · 3 target customer(s) via WhatsApp Broadcast (Cloud API / Web)";
    }
    void counterFollowsTheComposer()
    {
        QFETCH(QString, channel);
        QFETCH(QString, audience);
        QFETCH(int, length);
        QFETCH(QString, label);
        QVERIFY(openComposer());
        box("CampaignChannel")->setCurrentIndex(box("CampaignChannel")->findData(channel));
        box("CampaignAudience")->setCurrentIndex(box("CampaignAudience")->findData(audience));
        // Set in one go, since up to 321 characters would be slow to type. The label is compared
        // straight after, so the counter has to follow the text without a delay.
        message()->setPlainText(QString(length, QLatin1Char('x')));
        QCOMPARE(counter()->text(), label);
    }

    void broadcastIsStoredAndCounted_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("audience");
        QTest::addColumn<bool>("dropEmailKeys");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QStringList>("toast");
        // Achieng and Baraka are delivered and Esther's "12" is refused. One failure among
        // successes makes the status "partial", and the toast still says dispatched.
        QTest::addRow("one bad number: partial") << "sms" << "all" << false << "partial" << 2 << 1
                                                 << QStringList{"Promotion Dispatched", "Delivered: 2 · Failed: 1"};
        QTest::addRow("all delivered: sent") << "sms" << "owing" << false << "sent" << 1 << 0
                                             << QStringList{"Promotion Dispatched", "Delivered: 1 · Failed: 0"};
        QTest::addRow("owing by e-mail") << "email" << "owing" << false << "sent" << 1 << 0
                                         << QStringList{"Promotion Dispatched", "Delivered: 1 · Failed: 0"};
        // The owing audience by e-mail is Achieng alone. With the key gone the one message fails,
        // and zero delivered turns both status and toast to failed.
        QTest::addRow("nothing delivered: failed") << "email" << "owing" << true << "failed" << 0 << 1
                                                   << QStringList{"Broadcast Failed", "Delivered: 0 · Failed: 1"};
    }
    void broadcastIsStoredAndCounted()
    {
        QFETCH(QString, channel);
        QFETCH(QString, audience);
        QFETCH(bool, dropEmailKeys);
        QFETCH(QString, status);
        QFETCH(int, delivered);
        QFETCH(int, failed);
        QFETCH(QStringList, toast);
        // Just the key is cleared and the rest of the configuration is saved back as it was.
        // Unlike missing SMS keys, a missing e-mail key does not stop the launch: the campaign is
        // stored and ends as "failed".
        if (dropEmailKeys) {
            EmailConfig mail = m_gateway->loadEmailConfig();
            mail.api_key.clear();
            m_gateway->saveEmailConfig(mail);
        }
        QVERIFY(openComposer());
        QTest::keyClicks(title(), QStringLiteral("Easter Offer"));
        // The placeholders are filled in per recipient at sending. The stored campaign keeps this
        // raw text, which the check on c.message holds fast.
        const QString text = QStringLiteral("Hi {first_name}, you owe {balance} and hold {points} points at {shop}.");
        compose(channel, audience, text);
        // The question comes up during the click itself, so its answer has to be queued before.
        f->questions.yesNo = {true};
        // Achieng owes 500 and is in every audience sent here.
        const QString achiengAt = channel == QLatin1String("email") ? QStringLiteral("achieng@shop.example")
                                                                     : QStringLiteral("254712000001");
        const int before = m_standin.mailbox().size();
        const int achiengBefore = m_standin.mailbox(achiengAt).size();
        QTest::mouseClick(roleButton("LaunchCampaign"), Qt::LeftButton);
        QCOMPARE(f->questions.asked, QStringList{"Confirm Promotional Broadcast"});
        // The question names everyone who will be tried, including those who will fail: 2 + 1 = 3
        // in the partial row.
        QCOMPARE(f->questions.lastText, QStringLiteral("Send \"Easter Offer\" via %1 to %2 customer(s) now?")
                                            .arg(box("CampaignChannel")->currentText())
                                            .arg(delivered + failed));
        // Stored as sending before the first answer arrives.
        QCOMPARE(campaigns().size(), std::size_t(1));
        // Sending runs on after the click returns. The toast comes at the end, so the counts and
        // the mailbox are read after it.
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()), toast, 15000);
        const PromotionCampaign c = campaigns().front();
        QCOMPARE(c.status, status);
        QCOMPARE(c.channel, channel);
        QCOMPARE(c.audience, audience);
        QCOMPARE(c.delivered_count, delivered);
        QCOMPARE(c.failed_count, failed);
        QCOMPARE(c.total_recipients, delivered + failed);
        QCOMPARE(c.message, text);
        QCOMPARE(roleButton("LaunchCampaign")->text(), QStringLiteral("  Launch Promotion Broadcast"));
        QVERIFY(roleButton("LaunchCampaign")->isEnabled());
        // The composer is emptied once the broadcast has run, even when nothing was delivered. A
        // launch that was refused or not saved keeps its text instead.
        QVERIFY(message()->toPlainText().isEmpty());
        QVERIFY(title()->text().isEmpty());
        // The mailbox holds delivered messages, so a refused number adds nothing to it.
        QCOMPARE(m_standin.mailbox().size(), before + delivered);
        const QJsonArray achieng = m_standin.mailbox(achiengAt);
        QCOMPARE(achieng.size(), achiengBefore + (delivered > 0 ? 1 : 0));
        // The SMS party puts the sender id in front.
        if (delivered > 0)
            QVERIFY(achieng.last().toObject().value(QStringLiteral("body")).toString().endsWith(
                QStringLiteral("Hi Achieng, you owe KES 500.00 and hold 0 points at Acme Traders.")));
        // The page's own list has taken in the new campaign without being reopened.
        QCOMPARE(f->page()->campaignsModel()->campaignCount(), 1);
    }

    // The title field is left alone, so the launch has to make one up. The same title must turn up
    // in the stored campaign and as the subject of the e-mail.
    void blankTitleIsDatedAndIsTheSubject()
    {
        QVERIFY(openComposer());
        compose(QStringLiteral("email"), QStringLiteral("tax_pin"), QStringLiteral("Dear {name}, new stock is in."));
        f->questions.yesNo = {true};
        QTest::mouseClick(roleButton("LaunchCampaign"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("Promotion Dispatched"), 15000);
        // The date comes from the vault's clock and not from the system's, so the expected title
        // is built from the same source.
        const QString expected =
            QStringLiteral("Customer Promotion — %1").arg(f->vault()->clock().today().toString(QStringLiteral("dd MMM yyyy")));
        QCOMPARE(campaigns().front().title, expected);
        const QJsonArray box = m_standin.mailbox(QStringLiteral("accounts@chebet.example"));
        QVERIFY(!box.isEmpty());
        QCOMPARE(box.last().toObject().value(QStringLiteral("subject")).toString(), expected);
        QCOMPARE(box.last().toObject().value(QStringLiteral("body")).toString(),
                 QStringLiteral("Dear Chebet Holdings, new stock is in."));
    }

    // The rows follow the order of the checks: a refusal before the confirmation leaves its title
    // out of "asked". An empty "toast" or "question" means that it is not compared, not that it
    // must be empty.
    void refusalsStoreAndSendNothing_data()
    {
        QTest::addColumn<QString>("audience");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rights");     // level on customers.campaigns
        QTest::addColumn<QString>("smsKeys"); // "kept", "none" or "no sender id"
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("toast");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("question"); // the last question's whole text, when it is compared
        QTest::addColumn<bool>("settingsAsked");
        const QString keysMissing = QStringLiteral(
            "Bulk SMS cannot be sent: enter your %1 in Settings -> Payments & SMS -> MSpace Bulk SMS.\n\n"
            "Open SMS Settings now?");
        const QString allKeys = keysMissing.arg(QStringLiteral("MSpace Username, Sender ID and API Key"));
        QTest::addRow("view only") << "all" << "Hello" << int(AccessLevel::ViewOnly) << "kept" << QList<bool>{}
                                   << QStringList{"Restricted", "Your role cannot send promotional broadcasts."}
                                   << QStringList{} << QString() << false;
        // Spaces alone count as no message.
        QTest::addRow("empty message") << "all" << "   " << int(AccessLevel::FullAccess) << "kept" << QList<bool>{}
                                       << QStringList{"Empty Message", "Write your promotional message before launching."}
                                       << QStringList{} << QString() << false;
        // Chebet has the tax PIN but no phone, so this audience is empty by SMS.
        QTest::addRow("nobody reachable") << "tax_pin" << "Hello" << int(AccessLevel::FullAccess) << "kept"
                                          << QList<bool>{}
                                          << QStringList{"No Matching Recipients",
                                                         "Add customer phone numbers or emails in the Directory first."}
                                          << QStringList{} << QString() << false;
        // Missing keys are noticed before the confirmation is asked. Answering yes raises the
        // signal for the settings page, and the launch still ends there.
        QTest::addRow("no sms keys, set up now") << "all" << "Hello" << int(AccessLevel::FullAccess) << "none"
                                                 << QList<bool>{true} << QStringList{}
                                                 << QStringList{"Configure MSpace Bulk SMS Keys"} << allKeys << true;
        QTest::addRow("no sms keys, later") << "all" << "Hello" << int(AccessLevel::FullAccess) << "none"
                                            << QList<bool>{false} << QStringList{}
                                            << QStringList{"Configure MSpace Bulk SMS Keys"} << allKeys << false;
        // The username and key alone would pass a balance check; every message would be refused.
        QTest::addRow("no sender id") << "all" << "Hello" << int(AccessLevel::FullAccess) << "no sender id"
                                      << QList<bool>{false} << QStringList{}
                                      << QStringList{"Configure MSpace Bulk SMS Keys"}
                                      << keysMissing.arg(QStringLiteral("MSpace Sender ID")) << false;
        QTest::addRow("not confirmed") << "all" << "Hello" << int(AccessLevel::FullAccess) << "kept"
                                       << QList<bool>{false} << QStringList{}
                                       << QStringList{"Confirm Promotional Broadcast"}
                                       << QString() << false;
    }
    void refusalsStoreAndSendNothing()
    {
        QFETCH(QString, audience);
        QFETCH(QString, text);
        QFETCH(int, rights);
        QFETCH(QString, smsKeys);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, toast);
        QFETCH(QStringList, asked);
        QFETCH(QString, question);
        QFETCH(bool, settingsAsked);
        // The role is changed before the page is opened, so the page is built with the lower
        // right.
        if (rights != AccessLevel::FullAccess)
            f->becomeRole(QStringLiteral("promo-viewer"), {{QStringLiteral("customers.campaigns"), rights}});
        if (smsKeys == QLatin1String("none")) {
            m_gateway->saveMspaceSmsConfig(MspaceSmsConfig{});
        } else if (smsKeys == QLatin1String("no sender id")) {
            MspaceSmsConfig sms = m_gateway->loadMspaceSmsConfig();
            // Makes sure that the sender id is the one thing missing; otherwise the question would
            // list other keys too.
            QVERIFY(!sms.username.isEmpty() && !sms.api_key.isEmpty());
            sms.sender_id.clear();
            m_gateway->saveMspaceSmsConfig(sms);
        }
        QVERIFY(openComposer());
        compose(QStringLiteral("sms"), audience, text);
        QSignalSpy settings(f->page(), &CustomersPage::openIntegrationsSettingsRequested);
        f->questions.yesNo = answers;
        const int before = m_standin.mailbox().size();
        // Below Full Access the button is off; the handler checks again.
        QCOMPARE(roleButton("LaunchCampaign")->isEnabled(), rights == AccessLevel::FullAccess);
        // Called directly, since a click on a disabled button would never reach the handler and
        // its own check of the right.
        f->page()->launchPromotionalCampaign();
        QCOMPARE(f->questions.asked, asked);
        if (!question.isEmpty()) QCOMPARE(f->questions.lastText, question);
        if (!toast.isEmpty()) QCOMPARE(toastOf(f->page()), toast);
        QCOMPARE(settings.size(), settingsAsked ? 1 : 0);
        QVERIFY(campaigns().empty());
        // Gives a message sent by mistake time to arrive before the mailbox is compared.
        QTest::qWait(200);
        QCOMPARE(m_standin.mailbox().size(), before);
        // The composer keeps what was typed.
        QCOMPARE(message()->toPlainText(), text);
    }

    // The campaign must be stored before anything is sent: if the write fails, no customer may get
    // a message that has no record. The operator gets the button and the text back to try again.
    void unsavedCampaignSendsNothing()
    {
        QVERIFY(openComposer());
        compose(QStringLiteral("sms"), QStringLiteral("all"), QStringLiteral("Flash sale today"));
        f->questions.yesNo = {true};
        const int before = m_standin.mailbox().size();
        // Armed after the composer is filled, so that the failing write belongs to the launch, and
        // disarmed at once so that the vault can be read normally afterwards.
        FaultVfs::install().arm(FaultVfs::Write, 1, SQLITE_FULL);
        f->page()->launchPromotionalCampaign();
        FaultVfs::install().disarm();
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("Campaign Not Saved"));
        QVERIFY(campaigns().empty());
        QTest::qWait(300);
        QCOMPARE(m_standin.mailbox().size(), before);
        QCOMPARE(roleButton("LaunchCampaign")->text(), QStringLiteral("  Launch Promotion Broadcast"));
        QVERIFY(roleButton("LaunchCampaign")->isEnabled());
        QCOMPARE(message()->toPlainText(), QStringLiteral("Flash sale today"));
    }

    void smsCreditCheck()
    {
        QVERIFY(openComposer());
        QTest::mouseClick(roleButton("SmsBalance"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("MSpace Connected"), 10000);
        // The label is found by its "MSpace: " prefix, which is there after a successful check.
        // The pointer is kept because the second check replaces that text and the prefix search
        // would no longer find it.
        QLabel *credit = nullptr;
        for (QLabel *l : f->page()->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("MSpace: "))) credit = l;
        QVERIFY(credit);
        QVERIFY(toastOf(f->page()).value(1).startsWith(QStringLiteral("Available SMS Balance: ")));

        // The page stays open while the keys are emptied, so the second click shows that the check
        // uses the current configuration.
        m_gateway->saveMspaceSmsConfig(MspaceSmsConfig{});
        QTest::mouseClick(roleButton("SmsBalance"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toastOf(f->page()).value(0), QStringLiteral("MSpace Check"), 10000);
        QCOMPARE(credit->text(), QStringLiteral("MSpace not configured"));
    }

    void screenshots()
    {
        QVERIFY(openComposer());
        compose(QStringLiteral("sms"), QStringLiteral("all"),
                QStringLiteral("Hello {first_name}, 15% off all hardware this weekend at {shop}!"));
        QDir().mkpath(shotFolder());
        f->page()->resize(1366, 768);
        // Nothing is compared with a reference picture; the test fails just when the page does not
        // open or a file cannot be written. The pause lets the new theme settle before the grab.
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QTest::qWait(400);
            QVERIFY(f->page()->grab().save(
                shotFolder() + QStringLiteral("/campaign-composer-%1.png").arg(dark ? "dark" : "light")));
        }
        // The theme belongs to the whole application, so it is set back to light.
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestCustomerCampaigns)
#include "tst_customercampaigns.moc"
