// The settings page's tenders and M-Pesa STK provider against the stand-in
// on 127.0.0.1, driven as an owner would: live checks that pass, fail, time
// out or lose their connection; the STK switch that follows them; the live
// KES 1 test settled by the stand-in's phone suffixes.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "ProgressCancel.h"
#include "SettingsPageFixture.h"
#include "StandinGateway.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "pages/settings/SettingsPage.h"
#include "records/access/Permissions.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FormWidgets.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace solvanta;
using namespace solvanta::settingstest;
using solvanta::test::FaultVfs;
using solvanta::test::StandinProcess;

namespace {

// A wait with no limit of its own: the test's is ctest's.
constexpr int kNoLimit = std::numeric_limits<int>::max();

// Finds the M-Pesa status banner by the opening words of its text, since the object name changes
// with the state and is itself what the tests compare. It returns the first match among the page's
// labels, or nullptr when none fits. The tests use the result without a null check, so a new
// banner wording in the page needs its opening words added here.
QLabel *banner(SettingsPage *page)
{
    for (QLabel *label : page->findChildren<QLabel *>()) {
        const QString text = label->text();
        // The tick goes through QStringLiteral because QLatin1String would read its UTF-8 bytes as
        // separate Latin-1 characters and never match.
        if (text.startsWith(QLatin1String("Not verified yet")) || text.startsWith(QStringLiteral("✓ ")) ||
            text.startsWith(QLatin1String("Verification Failed")) || text.startsWith(QLatin1String("Contacting")) ||
            text.startsWith(QLatin1String("Checking Solvanta")))
            return label;
    }
    return nullptr;
}


} // namespace

class TestSettingsPayments : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    // Holds the vault and the page. It is given raw pointers to the two objects below, which is
    // why cleanup() lets go of it first.
    std::unique_ptr<Fixture> m_f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    QString key(const char *party, const char *name) const { return test::standinKey(m_keys, party, name); }
    ModernToggle *stk() const { return m_f->byText<ModernToggle>("M-Pesa (STK Push)"); }
    // Reads the tenders from storage through the gateway and not from the toggles, so a test can
    // tell a change on screen from one that was saved.
    PosPaymentMethods storedTenders() const { return m_gateway->loadPosPaymentMethods(); }
    // Hands over the ApiClient and gateway before open(), then chooses the payments section, whose
    // fields exist only once it has been chosen. Stored tenders, keys or a role that the page
    // should start with must therefore be set before this call.
    bool openPage()
    {
        m_f->api = m_api.get();
        m_f->gateway = m_gateway.get();
        if (!m_f->open()) return false;
        m_f->page->showPaymentsSection();
        return true;
    }
    void choosePaystackKeys(const QString &publicKey, const QString &secretKey)
    {
        typeInto(m_f->formField("Paystack Public Key:"), publicKey);
        typeInto(m_f->formField("Paystack Secret Key *:"), secretKey);
    }
    void chooseProvider(const QString &provider)
    {
        auto *combo = m_f->formControl<QComboBox>("Active M-Pesa STK Provider:");
        // Selects by the item's data, such as "daraja", and not by its caption. An id the combo
        // lacks makes findData() return -1, which clears the selection.
        combo->setCurrentIndex(combo->findData(provider));
    }
    void fillDaraja()
    {
        chooseProvider(QStringLiteral("daraja"));
        auto *environment = m_f->formControl<QComboBox>("Daraja Environment:");
        environment->setCurrentIndex(environment->findData(QStringLiteral("sandbox")));
        typeInto(m_f->formField("Business ShortCode *:"), key("daraja", "shortcode"));
        typeInto(m_f->formField("Consumer Key *:"), key("daraja", "consumer_key"));
        typeInto(m_f->formField("Consumer Secret *:"), key("daraja", "consumer_secret"));
        typeInto(m_f->formField("Lipa na M-Pesa Passkey *:"), key("daraja", "passkey"));
    }
    // Runs the event loop until no check is in progress, for at most 15 seconds. It also returns
    // true at once when no check ever started, so callers must still look at the switch, the
    // banner or the stored state to learn the outcome.
    bool waitForCheck()
    {
        return QTest::qWaitFor([this] { return !m_f->page->isMpesaVerificationRunning(); }, 15000);
    }

private slots:
    void initTestCase()
    {
        // Installed before init() opens the first vault, because an SQLite connection keeps the
        // VFS it was opened with.
        FaultVfs::install();
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
        QVERIFY(!key("paystack", "secret_key").isEmpty());
    }
    void init()
    {
        // The theme belongs to the whole application, so the dark screenshot row would otherwise
        // carry over into the next test.
        applyTheme(qApp, false);
        m_standin.clearFaults();
        m_f = std::make_unique<Fixture>();
        QVERIFY(m_f->opened);
        m_standin.seedVault(m_f->vault());
        m_api = std::make_unique<ApiClient>(m_f->vault());
        // The gateway waits as long as the program's does: a busy machine's
        // stand-in may take seconds to answer.
        m_gateway = std::make_unique<IntegrationGateway>(m_f->vault(), m_api.get());
    }
    // The fixture goes first because its page was given the gateway and the ApiClient; the gateway
    // goes next because it was built on the ApiClient. Qt Test also calls this after a failed
    // test, so the faults are lifted then too.
    void cleanup()
    {
        m_standin.clearFaults();
        m_f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    void verifyingPaystackSwitchesStkOn()
    {
        QVERIFY(openPage());
        choosePaystackKeys(key("paystack", "public_key"), key("paystack", "secret_key"));
        // The switch must start off, or finding it on after the check would prove nothing.
        QVERIFY(!stk()->isChecked());
        // The banner's object name marks its state: SubtlePanel before a check or after an edit,
        // SuccessBanner after a pass, DangerBanner after a failure.
        QCOMPARE(banner(m_f->page.get())->objectName(), QStringLiteral("SubtlePanel"));
        // The caption holds a doubled ampersand because Qt takes a single one as a shortcut marker
        // and shows two as one.
        QTest::mouseClick(m_f->byText<QPushButton>("  Verify Connection && Activate on POS"), Qt::LeftButton);
        QVERIFY(waitForCheck());
        QVERIFY2(stk()->isChecked(), qPrintable(m_f->page->lastMpesaMessage()));
        QCOMPARE(banner(m_f->page.get())->objectName(), QStringLiteral("SuccessBanner"));
        QVERIFY(banner(m_f->page.get())->text().startsWith(QStringLiteral("✓ ")));
        // The test never calls save(): a passing check by itself stores the tender and the
        // provider and marks STK as activated.
        QVERIFY(storedTenders().mpesa_stk);
        QCOMPARE(m_gateway->mpesaStkProvider(), QStringLiteral("paystack"));
        QVERIFY(m_gateway->isMpesaStkActivated());
        // Nothing secret is shown in the banner.
        QVERIFY(!banner(m_f->page.get())->text().contains(key("paystack", "secret_key")));
        // One edited character withdraws the proof on screen.
        QTest::keyClick(m_f->formField("Paystack Secret Key *:"), Qt::Key_Backspace);
        // The banner falls back to the neutral panel on the keystroke alone, with no new check and
        // no save, and names the provider that now needs verifying.
        QCOMPARE(banner(m_f->page.get())->objectName(), QStringLiteral("SubtlePanel"));
        QVERIFY(banner(m_f->page.get())->text().contains(QStringLiteral("(Paystack M-Pesa)")));
    }

    void aFailedCheckLeavesStkOff_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("fault"); // "", "hang", "drop"
        QTest::addColumn<bool>("wrongKeys");
        QTest::addRow("paystack, wrong secret") << "paystack" << "" << true;
        QTest::addRow("paystack, time-out") << "paystack" << "hang" << false;
        QTest::addRow("paystack, dropped connection") << "paystack" << "drop" << false;
        QTest::addRow("daraja, wrong consumer secret") << "daraja" << "" << true;
        QTest::addRow("daraja, time-out") << "daraja" << "hang" << false;
        QTest::addRow("managed, not signed in") << "solvanta_managed" << "" << false;
    }
    void aFailedCheckLeavesStkOff()
    {
        QFETCH(QString, provider);
        QFETCH(QString, fault);
        QFETCH(bool, wrongKeys);
        QVERIFY(openPage());
        if (provider == QLatin1String("paystack")) {
            choosePaystackKeys(key("paystack", "public_key"),
                               wrongKeys ? QStringLiteral("sk_test_not_the_right_one") : key("paystack", "secret_key"));
            if (!fault.isEmpty()) QVERIFY(m_standin.addFault(QStringLiteral("/paystack*"), fault));
        } else if (provider == QLatin1String("daraja")) {
            fillDaraja();
            if (wrongKeys) typeInto(m_f->formField("Consumer Secret *:"), QStringLiteral("wrong-secret"));
            if (!fault.isEmpty()) QVERIFY(m_standin.addFault(QStringLiteral("/daraja*"), fault));
        } else {
            chooseProvider(provider);
        }
        // A party that never answers: the gateway gives up sooner than it would.
        if (fault == QLatin1String("hang")) m_gateway->setTransferTimeoutCap(1500);
        const PaystackConfig paystackBefore = m_gateway->loadPaystackConfig();
        QSignalSpy changed(m_f->vault(), &VaultDatabase::dataChanged);
        // Switching STK on starts the check; the switch stays on while it runs.
        QTest::mouseClick(stk(), Qt::LeftButton);
        // The hang rows finish well inside this wait of 15000 ms, since the gateway's own limit
        // was capped at 1500 ms. The cap ends with the test, because init() builds a new gateway.
        QVERIFY(waitForCheck());
        QVERIFY(!stk()->isChecked());
        QCOMPARE(banner(m_f->page.get())->objectName(), QStringLiteral("DangerBanner"));
        QVERIFY(banner(m_f->page.get())->text().startsWith(
            QStringLiteral("Verification Failed — M-Pesa STK NOT Activated on POS:  ")));
        QVERIFY(!m_f->page->lastMpesaMessage().isEmpty());
        // The click turned the switch on before the result was known, so storage is checked apart
        // from the screen: the tender must not have been written while the check was pending.
        QVERIFY(!storedTenders().mpesa_stk);
        QVERIFY(!m_gateway->isMpesaStkActivated());
        // The stored credentials and their state are left as they were.
        QCOMPARE(m_gateway->loadPaystackConfig().secret_key, paystackBefore.secret_key);
        // What was typed stays on the form. A failed check neither stores it nor marks the stored
        // keys as verified, whereas an explicit save keeps the typed secret even if its check then
        // fails, as the next test shows.
        QVERIFY(!m_gateway->loadPaystackConfig().verified);
        // The button has to come back after a failure, or the owner could not try again without
        // reopening the page.
        QVERIFY(m_f->byText<QPushButton>("  Verify Connection && Activate on POS")->isEnabled());
    }

    void savingWithAnEditedSecretChecksAgain()
    {
        QVERIFY(openPage());
        fillDaraja();
        QTest::mouseClick(m_f->byText<QPushButton>("  Verify Connection && Activate on POS"), Qt::LeftButton);
        QVERIFY(waitForCheck());
        // Starts from a Daraja setup that really passed, so that the later loss of STK can only
        // come from the edited secret.
        QVERIFY2(stk()->isChecked(), qPrintable(m_f->page->lastMpesaMessage()));
        QVERIFY(m_gateway->loadDarajaConfig().verified);

        QLineEdit *secret = m_f->formField("Consumer Secret *:");
        // Moves the cursor to the end without selecting anything. The typed x is then appended and
        // does not replace a selection, which the comparison with the key plus x relies on.
        secret->end(false);
        QTest::keyClicks(secret, QStringLiteral("x"));
        QVERIFY(banner(m_f->page.get())->text().contains(QStringLiteral("(Safaricom Daraja)")));
        QVERIFY(stk()->isChecked()); // an edit leaves the switch as it is
        // Saving stores the form with STK off and only then checks the new secret. The call
        // returns while that check is still running, so the two lines below see the state in
        // between.
        m_f->save();
        QCOMPARE(m_f->page->lastSaveMessage(), QStringLiteral("Verifying M-Pesa Gateway..."));
        QVERIFY(!storedTenders().mpesa_stk); // stored off until the check passes
        QVERIFY(waitForCheck());
        QVERIFY(!stk()->isChecked());
        QVERIFY(!storedTenders().mpesa_stk);
        // Saving keeps the edited secret although its check failed; only the activation is
        // withheld. The owner finds the faulty value in the field and can correct it.
        QCOMPARE(m_gateway->loadDarajaConfig().consumer_secret, key("daraja", "consumer_secret") + QLatin1Char('x'));
        QVERIFY(!m_gateway->isMpesaStkActivated());
    }

    // Fails the first database write of a save, then the second, and so on, to show that a save is
    // all or nothing wherever it breaks. If a save made four writes, n from 1 to 4 would each hit
    // the fault, and at n = 5 nothing would fire and the save would go through.
    void aFailedWriteLeavesThePaymentsAsTheyWere()
    {
        FaultVfs &vfs = FaultVfs::install();
        QVERIFY(openPage());
        choosePaystackKeys(QStringLiteral("pk_test_new"), QStringLiteral("sk_test_new"));
        QTest::mouseClick(m_f->byText<ModernToggle>("Card (PDQ / Tap)"), Qt::LeftButton);
        // The name belongs to the tenant profile and not to the payments, so the save has to keep
        // separate stores in step: keys, tenders and profile change together or not at all.
        m_f->formField("Business Name:")->setText(QStringLiteral("Half Saved Ltd"));
        const QString nameBefore = m_f->vault()->loadTenantProfile().name;
        // Counts across every round of the loop, so a single change signal from any failed save is
        // enough to fail the test.
        QSignalSpy changed(m_f->vault(), &VaultDatabase::dataChanged);
        for (int n = 1;; ++n) {
            // Makes the nth write from here on fail as if the disk were full.
            vfs.arm(FaultVfs::Write, n, SQLITE_FULL);
            m_f->save();
            const bool fired = vfs.fired();
            // Disarmed before anything is read back, so a fault that did not fire cannot strike
            // later database work. That is also why fired() is copied first.
            vfs.disarm();
            // Ends once n lies beyond the save's last write, or when the save succeeds in spite of
            // the fault. The new key and the switched-off card must then both be stored.
            if (!fired || m_f->page->lastSaveSucceeded()) {
                QCOMPARE(m_gateway->loadPaystackConfig().secret_key, QStringLiteral("sk_test_new"));
                QVERIFY(!storedTenders().card);
                break;
            }
            QVERIFY(m_f->page->lastSaveMessage() != QStringLiteral("Settings saved"));
            QVERIFY(m_gateway->loadPaystackConfig().secret_key.isEmpty());
            QVERIFY(storedTenders().card);
            QCOMPARE(m_f->vault()->loadTenantProfile().name, nameBefore);
            QCOMPARE(changed.count(), 0);
            // Bounds the loop: if saves kept failing whatever the value of n, the test would stop
            // here and not run on until the overall time limit.
            QVERIFY(n < 100);
        }
    }

    // The section is built when first chosen: a save before then leaves the
    // stored tenders and keys as they were, and the section, chosen
    // afterwards, shows them.
    void storedPaymentsOutliveASaveThatNeverOpenedThem()
    {
        // Starts from the stored tenders and changes only three fields, so the cash check further
        // down also shows that an untouched field survives.
        PosPaymentMethods methods = storedTenders();
        methods.card = false;
        methods.bank_transfer = false;
        methods.mpesa_manual_hint = QStringLiteral("Till 555 111");
        m_gateway->savePosPaymentMethods(methods);
        PaystackConfig paystack = m_gateway->loadPaystackConfig();
        paystack.public_key = QStringLiteral("pk_test_kept_apart");
        m_gateway->savePaystackConfig(paystack);
        // Does what openPage() does except for choosing the payments section, which must stay
        // unbuilt until after the save.
        m_f->api = m_api.get();
        m_f->gateway = m_gateway.get();
        QVERIFY(m_f->open());
        typeInto(m_f->formField("Business Name:"), QStringLiteral("Kept Apart Ltd"));
        m_f->save();
        QVERIFY2(m_f->page->lastSaveSucceeded(), qPrintable(m_f->page->lastSaveMessage()));
        QCOMPARE(m_f->vault()->loadTenantProfile().name, QStringLiteral("Kept Apart Ltd"));
        const PosPaymentMethods after = storedTenders();
        QVERIFY(!after.card);
        QVERIFY(!after.bank_transfer);
        QVERIFY(after.cash);
        QCOMPARE(after.mpesa_manual_hint, QStringLiteral("Till 555 111"));
        QCOMPARE(m_gateway->loadPaystackConfig().public_key, QStringLiteral("pk_test_kept_apart"));

        // Only now are the payment widgets built, so what they show must come from storage and not
        // from defaults left over from the earlier save.
        QVERIFY(m_f->openSection(SettingsPage::PaymentsSection));
        QVERIFY(!m_f->byText<ModernToggle>("Card (PDQ / Tap)")->isChecked());
        QVERIFY(!m_f->byText<ModernToggle>("Bank Transfer")->isChecked());
        QVERIFY(m_f->byText<ModernToggle>("Cash")->isChecked());
        QCOMPARE(m_f->formField("Paystack Public Key:")->text(), QStringLiteral("pk_test_kept_apart"));
    }

    void theLastTenderStaysOn()
    {
        PosPaymentMethods only;
        only.cash = true;
        // Turns these six tenders off in one chained assignment, leaving cash as the tender that
        // must not be switched off.
        only.mpesa_manual = only.card = only.bank_transfer = only.credit = only.wallet = only.split_tender = false;
        m_gateway->savePosPaymentMethods(only);
        QVERIFY(openPage());
        ModernToggle *cash = m_f->byText<ModernToggle>("Cash");
        QVERIFY(cash->isChecked());
        QSignalSpy changed(m_f->vault(), &VaultDatabase::dataChanged);
        // At least one tender must stay on, so this click is refused: the toggle remains checked
        // and the vault announces no change.
        QTest::mouseClick(cash, Qt::LeftButton);
        QVERIFY(cash->isChecked());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!storedTenders().card);
    }

    void aProviderChangeWithdrawsStk()
    {
        // Keys for the gateway are stored before the page opens, so it starts with STK on without
        // a check having been run from the form.
        test::useStandinKeys(*m_gateway, m_keys, true);
        PosPaymentMethods methods;
        methods.mpesa_stk = true;
        m_gateway->savePosPaymentMethods(methods);
        m_gateway->setMpesaStkProvider(QStringLiteral("paystack"));
        QVERIFY(openPage());
        QVERIFY(stk()->isChecked());
        chooseProvider(QStringLiteral("daraja"));
        // Proof for one provider says nothing about another, so the switch drops as soon as the
        // choice changes. Storage still holds STK as on, and the two differ until a save.
        QVERIFY(!stk()->isChecked());
        QVERIFY(storedTenders().mpesa_stk); // nothing is written until the owner saves
    }

    void theLiveTestCountsOnlyTheGateway_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("confirmed");
        QTest::addRow("paid") << "0712345678" << true;
        QTest::addRow("customer cancels") << "0712340000" << false;
    }
    void theLiveTestCountsOnlyTheGateway()
    {
        QFETCH(QString, phone);
        QFETCH(bool, confirmed);
        test::useStandinKeys(*m_gateway, m_keys, true);
        m_gateway->setMpesaStkProvider(QStringLiteral("paystack"));
        QVERIFY(openPage());
        typeInto(m_f->formField("Business Phone:"), phone);
        // Starts as true so that the test fails if the dialog never opens and the callback below
        // never runs.
        bool manualOffered = true;
        QString amount;
        // Takes the owner's part in the dialog: shows it, notes what is offered, presses send and
        // waits for the dialog to close. Its return value serves as the dialog's result.
        m_f->answers.drive = [&](QDialog *dialog) -> int {
            // Must come before the buttons are inspected, because isVisible() is false for every
            // child of a hidden window and the manual button would then seem absent whatever the
            // dialog offered.
            dialog->show();
            manualOffered = false;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text().contains(QLatin1String("Manually"))) manualOffered = b->isVisible();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("MpesaAmount"))) amount = label->text();
            if (auto *send = dialog->findChild<QPushButton *>(QStringLiteral("AccentBtn")))
                QTest::mouseClick(send, Qt::LeftButton);
            (void)QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 20000);
            // Closes a dialog that is still open after the 20-second wait, so that a missing
            // answer shows up as a failed comparison and does not leave the test stuck behind the
            // dialog.
            if (dialog->isVisible()) dialog->reject();
            return dialog->result();
        };
        QTest::mouseClick(m_f->byText<QPushButton>("  Send Live Test STK Prompt (KES 1)"), Qt::LeftButton);
        QVERIFY(m_f->answers.asked.size() == 1);
        QVERIFY(!manualOffered);
        QCOMPARE(amount, QStringLiteral("KES 1.00"));
        // Compares in both directions: a receipt must be reported for the paying number and must
        // not be reported for the cancelling one.
        QCOMPARE(m_f->page->lastMpesaMessage().startsWith(QLatin1String("Receipt Reference: ")), confirmed);
    }

    void integrationActionsNeedTheRight()
    {
        PermissionMap map = fullAccessPermissionMap();
        // Lowers this one right to level 1 and leaves the rest of the map at full access, so a
        // refusal can only come from the integrations right.
        setPermissionLevel(map, QStringLiteral("settings.integrations"), 1, false);
        m_f->becomeRole(QStringLiteral("viewer"), map);
        QVERIFY(openPage());
        QVERIFY(!stk()->isEnabled());
        QVERIFY(m_f->formField("Paystack Secret Key *:")->isReadOnly());
        QPushButton *verify = m_f->byText<QPushButton>("  Verify Connection && Activate on POS");
        QVERIFY(!verify->isEnabled());
        // A page that has not heard of the change yet still refuses.
        {
            // With the vault's signals blocked the page does not hear of the role change.
            // applyPermissions() is therefore called by hand to enable the controls, and the
            // second silent change leaves them enabled for a role that lacks the right.
            const QSignalBlocker quiet(m_f->vault());
            m_f->becomeRole(QStringLiteral("owner-like"), fullAccessPermissionMap());
        }
        m_f->page->applyPermissions();
        {
            const QSignalBlocker quiet(m_f->vault());
            m_f->becomeRole(QStringLiteral("viewer"), map);
        }
        // Empties the log after the setup, so the check at the end covers just the two clicks.
        // Each action has to test the right itself, since the enabled buttons no longer stop it.
        m_standin.clearRequests();
        QTest::mouseClick(verify, Qt::LeftButton);
        QTest::mouseClick(stk(), Qt::LeftButton);
        QVERIFY(!m_f->page->isMpesaVerificationRunning());
        QVERIFY(!stk()->isChecked());
        QVERIFY(m_standin.requests().isEmpty());
    }

    // --- Messaging ---

private:
    // Looks for the text in the body or the subject of each message, because an expected line may
    // stand in either. It sits under plain private, since Qt Test would run a private slot as a
    // test.
    bool mailboxHas(const QString &text) const
    {
        for (const QJsonValue &m : m_standin.mailbox())
            if (m.toObject().value(QStringLiteral("body")).toString().contains(text) ||
                m.toObject().value(QStringLiteral("subject")).toString().contains(text))
                return true;
        return false;
    }
    void fillMessagingKeys()
    {
        typeInto(m_f->formField("MSpace Username:"), key("mspace", "username"));
        typeInto(m_f->formField("Sender ID:"), QStringLiteral("SHOPKE"));
        typeInto(m_f->formField("API Key:"), key("mspace", "api_key"));
        typeInto(m_f->formField("Phone Number ID:"), key("whatsapp", "phone_number_id"));
        typeInto(m_f->formField("Access Token:"), key("whatsapp", "access_token"));
        typeInto(m_f->formField("API Key (Optional):"), key("mspace", "api_key"));
        // The spaces around the name are deliberate: the expected messages read "Hello from Duka
        // la Mama!", so the name must be trimmed before it is sent.
        typeInto(m_f->formField("Business Name:"), QStringLiteral("  Duka la Mama  "));
    }

private slots:

    void messagingTestsLandInTheMailbox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        // Text that must turn up in the mailbox. It is empty for the address without an at sign,
        // and the mailbox check is then skipped because only the failure title matters.
        QTest::addColumn<QString>("delivered");
        QTest::addRow("sms") << "  Send Test SMS" << "0712345678" << "Test SMS Sent"
                             << "Hello from Duka la Mama! MSpace Bulk SMS is connected on Solvanta Desk.";
        QTest::addRow("whatsapp") << "  Send Test WhatsApp" << "0712345678" << "WhatsApp Ready"
                                  << "Hello from Duka la Mama! WhatsApp receipts & updates are active.";
        QTest::addRow("e-mail") << "  Send Test Email" << "owner@duka.example" << "Email Dispatched"
                                << "Solvanta Desk Email Test — Duka la Mama";
        QTest::addRow("e-mail without an at sign") << "  Send Test Email" << "owner.duka.example" << "Email Failed"
                                                   << "";
    }
    void messagingTestsLandInTheMailbox()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, delivered);
        QVERIFY(openPage());
        fillMessagingKeys();
        // Set before the click, because the prompt for a number or address is asked and answered
        // while the click is being handled.
        m_f->answers.text = answer;
        QTest::mouseClick(m_f->byText<QPushButton>(button), Qt::LeftButton);
        // The test saved what is on screen before it asked.
        QCOMPARE(m_gateway->loadMspaceSmsConfig().username, key("mspace", "username"));
        QCOMPARE(m_gateway->loadWhatsAppConfig().access_token, key("whatsapp", "access_token"));
        // The answer, however long the party takes; ctest's limit is the only one.
        QVERIFY(QTest::qWaitFor([this] { return !m_f->page->lastMessagingResult().isEmpty(); }, kNoLimit));
        QVERIFY2(m_f->page->lastMessagingResult().startsWith(title + QLatin1Char(':')),
                 qPrintable(m_f->page->lastMessagingResult()));
        // Polls again instead of looking once, so the test does not depend on the message being
        // listed at the moment the page reports its result.
        if (!delivered.isEmpty()) QVERIFY(QTest::qWaitFor([&] { return mailboxHas(delivered); }, kNoLimit));
    }

    void theSmsBalanceShowsInTheCard()
    {
        QVERIFY(openPage());
        m_f->answers.text.reset();
        QTest::mouseClick(m_f->byText<QPushButton>("  Check SMS Balance"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !m_f->page->lastMessagingResult().isEmpty(); }, 15000));
        QVERIFY2(m_f->page->lastMessagingResult().startsWith(QLatin1String("MSpace Check:")),
                 qPrintable(m_f->page->lastMessagingResult()));
        QVERIFY(m_f->byText<QLabel>("Enter Username, Sender ID & API Key — receipts, promos & replies work instantly"));

        fillMessagingKeys();
        QTest::mouseClick(m_f->byText<QPushButton>("  Check SMS Balance"), Qt::LeftButton);
        // Waits for the new prefix and not merely for some text, since the result of the first
        // click, made without keys, may still be there and would end the wait at once.
        QVERIFY(QTest::qWaitFor(
            [this] { return m_f->page->lastMessagingResult().startsWith(QLatin1String("MSpace Connected:")); }, 15000));
        bool shown = false;
        for (QLabel *label : m_f->page->findChildren<QLabel *>())
            shown = shown || label->text().startsWith(QStringLiteral("Connected · Balance: "));
        QVERIFY(shown);
    }

    void aBlankAnswerSendsNothing()
    {
        QVERIFY(openPage());
        fillMessagingKeys();
        m_standin.clearRequests();
        m_f->answers.text = QStringLiteral("   ");
        QTest::mouseClick(m_f->byText<QPushButton>("  Send Test SMS"), Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(m_f->page->lastMessagingResult().isEmpty());
        QVERIFY(m_standin.requests().isEmpty());
        QCOMPARE(m_gateway->loadMspaceSmsConfig().username, key("mspace", "username")); // saved all the same
    }

    void whatsAppWithoutKeysOpensTheChatLink()
    {
        QUrl opened;
        // Replaces the opening of a real link with a capture, and returns true to report that it
        // worked. The lambda refers to a local variable, which is sound because cleanup() drops
        // the gateway before another test can use it.
        m_gateway->setLinkOpener([&opened](const QUrl &url) {
            opened = url;
            return true;
        });
        QVERIFY(openPage());
        m_f->answers.text = QStringLiteral("0712345678");
        QTest::mouseClick(m_f->byText<QPushButton>("  Send Test WhatsApp"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !m_f->page->lastMessagingResult().isEmpty(); }, 5000));
        QVERIFY(m_f->page->lastMessagingResult().startsWith(QLatin1String("WhatsApp Ready:")));
        // A chat link needs the international form, so the leading 0 gives way to Kenya's code
        // 254: 0712345678 becomes 254712345678.
        QVERIFY2(opened.toString().contains(QStringLiteral("254712345678")), qPrintable(opened.toString()));
    }

    void messagingTestsNeedTheRight()
    {
        PermissionMap map = fullAccessPermissionMap();
        setPermissionLevel(map, QStringLiteral("settings.integrations"), 1, false);
        QVERIFY(openPage());
        {
            // The page was opened with full rights and does not hear of the change, so the four
            // buttons are still enabled and their actions have to refuse by themselves.
            const QSignalBlocker quiet(m_f->vault());
            m_f->becomeRole(QStringLiteral("viewer"), map);
        }
        m_standin.clearRequests();
        m_f->answers.text = QStringLiteral("0712345678");
        for (const char *button : {"  Check SMS Balance", "  Send Test SMS", "  Send Test WhatsApp", "  Send Test Email"})
            QTest::mouseClick(m_f->byText<QPushButton>(QString::fromLatin1(button)), Qt::LeftButton);
        QTest::qWait(300);
        // The refusal must come before the prompt: nobody is asked for a number that could not be
        // used.
        QVERIFY(m_f->answers.asked.isEmpty());
        QVERIFY(m_standin.requests().isEmpty());
        m_f->page->applyPermissions();
        QVERIFY(!m_f->byText<QPushButton>("  Send Test SMS")->isEnabled());
        QVERIFY(m_f->formField("API Key:")->isReadOnly());
    }

    // --- QuickBooks & Excel ---

    void aFolderIsImportedOnce()
    {
        QTemporaryDir folder;
        // The extension is in capitals here and in small letters on the copy made later, so the
        // folder scan has to accept both.
        QFile iif(folder.filePath(QStringLiteral("Customers.IIF")));
        QVERIFY(iif.open(QIODevice::WriteOnly));
        // IIF is tab-separated: the line starting with an exclamation mark names the columns, and
        // the CUST line below gives one customer in that order.
        iif.write("!CUST\tNAME\tPHONE1\nCUST\tWanjiru Traders\t0712000111\n");
        iif.close();
        QFile note(folder.filePath(QStringLiteral("readme.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("not books");
        note.close();
        QVERIFY(openPage());
        typeInto(m_f->formField("Offline Sync Folder:"), folder.path());
        const QString tenant = m_f->vault()->currentTenantId();
        // Counts by name, each match adding 1, so a second import of the same customer would show
        // as 2.
        const auto customers = [&] {
            int n = 0;
            for (const Customer &c : m_f->vault()->listCustomers(tenant)) n += c.name == QLatin1String("Wanjiru Traders");
            return n;
        };
        QTest::mouseClick(m_f->byText<QPushButton>("  Import from Sync Folder / File (.XLSX / .IIF)"), Qt::LeftButton);
        QVERIFY(m_f->answers.asked.contains(QStringLiteral("Import into the Books")));
        QCOMPARE(customers(), 0); // declined: nothing committed
        // The folder is remembered although the import was declined: the setting is saved before
        // the question and does not depend on the answer.
        QCOMPARE(m_f->setting("qb_watch_folder"), folder.path());

        m_f->answers.yesNo = {true};
        QTest::mouseClick(m_f->byText<QPushButton>("  Import from Sync Folder / File (.XLSX / .IIF)"), Qt::LeftButton);
        QVERIFY2(m_f->page->lastBooksResult().startsWith(QLatin1String("QuickBooks / Excel Sync Complete:")),
                 qPrintable(m_f->page->lastBooksResult()));
        QCOMPARE(customers(), 1);

        // The same content again, even under another name, is skipped and named.
        QVERIFY(QFile::copy(iif.fileName(), folder.filePath(QStringLiteral("copy.iif"))));
        // Clears the titles gathered by the first two runs; otherwise the check below would find
        // the old import question.
        m_f->answers.asked.clear();
        m_f->answers.yesNo = {true};
        QTest::mouseClick(m_f->byText<QPushButton>("  Import from Sync Folder / File (.XLSX / .IIF)"), Qt::LeftButton);
        // With both files already known by content nothing is left to import, so the page reports
        // that without asking for confirmation.
        QVERIFY(!m_f->answers.asked.contains(QStringLiteral("Import into the Books")));
        QVERIFY2(m_f->page->lastBooksResult().startsWith(QLatin1String("Nothing Imported:")),
                 qPrintable(m_f->page->lastBooksResult()));
        QVERIFY(m_f->page->lastBooksResult().contains(QStringLiteral("Customers.IIF")));
        QVERIFY(m_f->page->lastBooksResult().contains(QStringLiteral("copy.iif")));
        QCOMPARE(customers(), 1);
    }

    void theBooksExportAsFilesOthersRead()
    {
        QTemporaryDir out;
        QVERIFY(openPage());
        QString suggested;
        m_f->page->setInterchangeFilePicker(
            [&](SettingsPage::InterchangePick, const QString &, const QString &start) {
                suggested = start;
                // Keeps only the file name of the proposal, so the export lands in the temporary
                // folder whether a bare name or a full path was proposed.
                return QStringList{out.filePath(QFileInfo(start).fileName())};
            });
        QTest::mouseClick(m_f->byText<QPushButton>("  Export Full Books to Excel (.XLSX)"), Qt::LeftButton);
        QCOMPARE(suggested, QStringLiteral("Solvanta_Desk_Books.xlsx")); // no folder: the bare name
        QVERIFY2(m_f->page->lastBooksResult().startsWith(QLatin1String("Exported to Excel (.XLSX):")),
                 qPrintable(m_f->page->lastBooksResult()));
        // Python's own zip reader opens the workbook.
        QProcess python;
        // An independent reader shows that the workbook is a valid archive with its main part in
        // place, which reading it back with the program's own code would not. The test needs
        // python3 on the path.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                                     "print('xl/workbook.xml' in z.namelist())"),
                      out.filePath(QStringLiteral("Solvanta_Desk_Books.xlsx"))});
        QVERIFY(python.waitForFinished(20000));
        QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("True"));

        typeInto(m_f->formField("Offline Sync Folder:"), out.path());
        QTest::mouseClick(m_f->byText<QPushButton>("  Export QuickBooks Desktop (.IIF)"), Qt::LeftButton);
        // Once a sync folder has been entered, the proposal is that folder joined with the file
        // name and no longer the bare name.
        QCOMPARE(suggested, QDir(out.path()).filePath(QStringLiteral("Solvanta_Desk_QuickBooks.iif")));
        QFile iif(out.filePath(QStringLiteral("Solvanta_Desk_QuickBooks.iif")));
        QVERIFY(iif.open(QIODevice::ReadOnly));
        QVERIFY(iif.readAll().startsWith("!"));
    }

    // The QuickBooks Online CSV pack beside the workbook and the IIF: into
    // the folder chosen (proposed as the sync folder), on a worker, read
    // back by Python's csv module.
    void theCsvPackExportsBesideTheOthers()
    {
        QTemporaryDir sync;
        QVERIFY(openPage());
        typeInto(m_f->formField("Offline Sync Folder:"), sync.path());
        const QString pack = sync.filePath(QStringLiteral("qbo"));
        QString proposed;
        // Starts as a different kind from the one expected, so the comparison with Folder passes
        // only if the picker was really called with it.
        SettingsPage::InterchangePick kind = SettingsPage::InterchangePick::OpenFiles;
        m_f->page->setInterchangeFilePicker([&](SettingsPage::InterchangePick k, const QString &, const QString &start) {
            kind = k;
            proposed = start;
            // Names a subfolder that the test has not created, so the export has to make it.
            return QStringList{pack};
        });
        QTest::mouseClick(m_f->byText<QPushButton>("  Export QuickBooks Online (.CSV Pack)"), Qt::LeftButton);
        QVERIFY(kind == SettingsPage::InterchangePick::Folder);
        QCOMPARE(proposed, sync.path());
        QCOMPARE(m_f->page->lastBooksResult(),
                 QStringLiteral("Exported QuickBooks Online CSV Pack: Wrote 5 QBO CSV sheets to ") + pack);
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,os,sys\n"
                                     "for n in sorted(os.listdir(sys.argv[1])):\n"
                                     "    rows=list(csv.reader(open(os.path.join(sys.argv[1],n),newline='',"
                                     "encoding='utf-8')))\n"
                                     "    print(n, len(rows[0]))"),
                      pack});
        QVERIFY(python.waitForFinished(20000));
        // The script prints each file's name and the number of columns in its first row, sorted by
        // name. "QBO_Customers.csv 4" therefore means a header of four columns.
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("QBO_Chart_of_Accounts.csv 5"), QStringLiteral("QBO_Customers.csv 4"),
                              QStringLiteral("QBO_Products_and_Services.csv 7"),
                              QStringLiteral("QBO_Transactions_Journal.csv 9"),
                              QStringLiteral("QBO_Vendors_Suppliers.csv 7")}));
    }

    // The exports are written and the import's files read on a worker behind
    // a progress dialog; Cancel there leaves no file, no record and no note
    // of a file imported, and the next run goes through.
    void aCancelledBooksRunLeavesNothing_data()
    {
        QTest::addColumn<QString>("button");
        // The progress text at which the run is cancelled. It has to match the wording the task
        // reports, so a change there needs the same change here.
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("done");
        QTest::newRow("workbook, before the rename")
            << "  Export Full Books to Excel (.XLSX)" << "Saving the workbook..." << "Exported to Excel (.XLSX):";
        QTest::newRow("IIF, at the start") << "  Export QuickBooks Desktop (.IIF)" << "Writing the IIF file..."
                                           << "Exported QuickBooks Desktop (.IIF):";
        QTest::newRow("import, reading the files") << "  Import from Sync Folder / File (.XLSX / .IIF)"
                                                   << "Reading the files..." << "QuickBooks / Excel Sync Complete:";
    }
    void aCancelledBooksRunLeavesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, stage);
        QFETCH(QString, done);
        const bool import = button.contains(QLatin1String("Import"));
        QTemporaryDir folder;
        QFile iif(folder.filePath(QStringLiteral("Customers.IIF")));
        QVERIFY(iif.open(QIODevice::WriteOnly));
        iif.write("!CUST\tNAME\tPHONE1\nCUST\tWanjiru Traders\t0712000111\n");
        iif.close();
        QVERIFY(openPage());
        typeInto(m_f->formField("Offline Sync Folder:"), folder.path());
        // Sends the exports to the folder that also holds the import file, so one listing shows
        // whatever either kind of run leaves behind.
        m_f->page->setInterchangeFilePicker([&](SettingsPage::InterchangePick, const QString &, const QString &start) {
            return QStringList{folder.filePath(QFileInfo(start).fileName())};
        });
        const QString tenant = m_f->vault()->currentTenantId();
        const auto customers = [&] {
            int n = 0;
            for (const Customer &c : m_f->vault()->listCustomers(tenant)) n += c.name == QLatin1String("Wanjiru Traders");
            return n;
        };
        QPushButton *run = m_f->byText<QPushButton>(button);
        QVERIFY(run);

        // The answer is ready from the start, but the cancelled run must not reach the question;
        // it serves the import in the second run.
        m_f->answers.yesNo = {true};
        solvanta::test::cancelAtStage(m_f->page.get(),
                                      import ? QStringLiteral("ImportProgress") : QStringLiteral("ExportProgress"), stage);
        QTest::mouseClick(run, Qt::LeftButton);
        // Removes the stage hook, or the second run would be cancelled at the same point.
        setTaskStageHookForTests({});
        QCOMPARE(m_f->page->lastBooksResult(), QString());
        // Hidden files are listed too, so a temporary file left under a dotted name would also be
        // noticed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Customers.IIF")});
        QCOMPARE(customers(), 0);
        QVERIFY(!m_f->answers.asked.contains(QStringLiteral("Import into the Books")));

        // The same button must now complete. For the import this also shows that the cancelled run
        // did not mark the file as imported, since it would then be skipped.
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(m_f->page->lastBooksResult().startsWith(done), qPrintable(m_f->page->lastBooksResult()));
        QCOMPARE(customers(), import ? 1 : 0);
        // An import adds a customer and no file, which leaves one file; an export adds its own
        // file beside Customers.IIF, which makes two.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), import ? 1 : 2);
    }

    void importNeedsFullAccessToTheBooks()
    {
        PermissionMap map = fullAccessPermissionMap();
        setPermissionLevel(map, QStringLiteral("accounting.quickbooks"), 1, false);
        QVERIFY(openPage());
        QPushButton *import = m_f->byText<QPushButton>("  Import from Sync Folder / File (.XLSX / .IIF)");
        {
            const QSignalBlocker quiet(m_f->vault());
            m_f->becomeRole(QStringLiteral("books-viewer"), map);
        }
        bool picked = false;
        // No sync folder is entered, so an allowed import would have to ask for files. The flag
        // shows that the refusal comes before the picker opens.
        m_f->page->setInterchangeFilePicker([&](SettingsPage::InterchangePick, const QString &, const QString &) {
            picked = true;
            return QStringList();
        });
        QTest::mouseClick(import, Qt::LeftButton);
        QVERIFY(!picked);
        QVERIFY(m_f->page->lastBooksResult().startsWith(QLatin1String("Not allowed:")));
        m_f->page->applyPermissions();
        QVERIFY(!import->isEnabled());
        // Level 1 on the books is enough to export but not to import, so only the import button
        // goes grey.
        QVERIFY(m_f->byText<QPushButton>("  Export QuickBooks Desktop (.IIF)")->isEnabled());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("rtl");
        QTest::addRow("light") << false << false;
        QTest::addRow("dark") << true << false;
        QTest::addRow("rtl") << false << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(bool, rtl);
        // Applied before the page is opened, so its widgets are built under the theme being
        // photographed.
        applyTheme(qApp, dark);
        QVERIFY(openPage());
        QVERIFY(saveSectionShots(m_f->page.get(), QStringLiteral("payments"), dark, rtl));
    }
};

// Supplies main() with an application object and runs the slots. The moc output is included below
// it because a class with Q_OBJECT declared in a source file needs its generated code in the same
// unit.
QTEST_MAIN(TestSettingsPayments)
#include "tst_settingspayments.moc"
