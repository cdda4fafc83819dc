// The M-Pesa prompt dialog driven as a cashier would, offscreen, against the
// local stand-in: the customer's phone number decides how the prompt ends
// (paid on the second check, cancelled, refused, never settled). Pictures of
// each state in the light and the dark theme go to the shots folder.
#include "FreshVault.h"
#include "HostileServer.h"
#include "ShotFolder.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "TillPageFixture.h"
#include "data/VaultDatabase.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Theme.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestMpesaPrompt : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    // Credentials read once from m_standin when the run starts. useProvider hands them to each new
    // gateway.
    QJsonObject m_keys;
    // Declared from the vault up to the gateway, since the later ones are built on the earlier
    // ones and are handed plain pointers to them. Both cleanup and the class's own destruction
    // take them down in the reverse order.
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;
    ScriptedQuestions m_questions;

    VaultDatabase *vault() const { return m_vault->get(); }
    // Chooses who sends the prompt and gives the gateway the matching keys. Tests that go through
    // a provider call it before openDialog, as init leaves a new gateway each time.
    void useProvider(const QString &provider)
    {
        m_gateway->setMpesaStkProvider(provider);
        useStandinKeys(*m_gateway, m_keys);
    }

    // Opens the dialog for a sale of 1,250.00, the amount the Paystack tests expect as 125000. At
    // the default of 20 ms the timed checks follow one another quickly; tests that pass 60000 want
    // none of them during the test. With gateway false the dialog gets a null gateway and only a
    // typed code can complete the sale. The result is null when the window does not appear.
    std::unique_ptr<MpesaPromptDialog> openDialog(const QString &phone, int pollMs = 20, bool gateway = true)
    {
        auto dialog = std::make_unique<MpesaPromptDialog>(vault(), gateway ? m_gateway.get() : nullptr,
                                                          QStringLiteral("KES"), phone, QString(), 1250.0,
                                                          QStringLiteral("POS Checkout — Amani Stores"));
        dialog->setQuestions(&m_questions);
        dialog->setPollInterval(pollMs);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) return nullptr;
        return dialog;
    }
    // Matches the whole text, so the two blanks in front of some captions have to be given as
    // well.
    static QPushButton *button(QWidget *dialog, const QString &text)
    {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    static QPushButton *named(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }
    static QString status(QWidget *dialog)
    {
        return dialog->findChild<QLabel *>(QStringLiteral("MpesaPromptStatus"))->text();
    }
    // Several labels share the name Muted, and the hint is recognised as the first that wraps its
    // words. Another wrapping label of that name placed before it would be taken for the hint.
    static QString hint(QWidget *dialog)
    {
        for (QLabel *l : dialog->findChildren<QLabel *>(QStringLiteral("Muted")))
            if (l->wordWrap()) return l->text();
        return QString();
    }
    // The requests the stand-in took on `path`.
    int requestsTo(const QString &path) const
    {
        int n = 0;
        // Each comparison adds 0 or 1, so this counts exact path matches since the last
        // clearRequests.
        for (const QJsonValue &r : m_standin.requests())
            n += r.toObject().value(QStringLiteral("path")).toString() == path;
        return n;
    }
    // Looked up by object name because its caption changes with the state, between sending,
    // resending and retrying.
    static QPushButton *sendButton(QWidget *dialog) { return dialog->findChild<QPushButton *>(QStringLiteral("AccentBtn")); }

    // Saves the dialog in both themes. The events are processed after each change of theme so that
    // the picture shows the new style, and the light theme is put back at the end for the steps
    // that follow.
    void shoot(QWidget *dialog, const QString &name)
    {
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QCoreApplication::processEvents();
            const QString folder = shotFolder();
            QDir().mkpath(folder);
            QVERIFY(dialog->grab().save(
                QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
        applyTheme(qApp, false);
    }

private slots:
    void initTestCase()
    {
        // If the process does not start, Qt Test skips the remaining tests, so none of them has to
        // check for it again.
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    // Runs before each data row, not just before each test. Order counts: the vault must be open
    // and seeded before the client and the gateway are built on it.
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_standin.seedVault(vault());
        m_api = std::make_unique<ApiClient>(vault());
        m_gateway = std::make_unique<IntegrationGateway>(vault(), m_api.get());
        // Lets a request that hangs give up after 2 seconds. The tests on missing answers wait up
        // to 15 seconds for the dialog to notice, which leaves ample room.
        m_gateway->setTransferTimeoutCap(2000);
        // Drops the answers still queued and the questions already noted, so that the checks on
        // asked count only the current row.
        m_questions = ScriptedQuestions();
        m_standin.clearFaults();
    }
    void cleanup()
    {
        // Also runs after a failed test, so a fault it had set cannot reach the next one.
        m_standin.clearFaults();
        m_gateway.reset();
        m_api.reset();
        m_vault.reset();
    }

    void paidOnSecondCheck_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addRow("daraja") << "daraja";
        QTest::addRow("paystack") << "paystack";
    }
    void paidOnSecondCheck()
    {
        QFETCH(QString, provider);
        useProvider(provider);
        auto dialog = openDialog(QString());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("MpesaAmount"))->text(), QStringLiteral("KES 1,250.00"));
        // With no prompt sent yet there is nothing to check on.
        QVERIFY(!named(dialog.get(), "MpesaCheckStatus")->isEnabled());
        // Pictures are taken for one provider only, as both rows would write to the same file
        // names.
        if (provider == QLatin1String("daraja")) shoot(dialog.get(), QStringLiteral("ready"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")), QStringLiteral("0712 345 678"));
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // Slower than the default on purpose: at 20 ms the second check could confirm the payment
        // before the test had seen the waiting state, which it compares and photographs first.
        dialog->setPollInterval(600);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."), 10000);
        QCOMPARE(sendButton(dialog.get())->text(), QStringLiteral("  Resend Prompt to Phone"));
        QVERIFY(named(dialog.get(), "MpesaCheckStatus")->isEnabled());
        QVERIFY(hint(dialog.get()).contains(QStringLiteral("(Ref: ") + dialog->reference() + QLatin1Char(')')));
        if (provider == QLatin1String("daraja")) shoot(dialog.get(), QStringLiteral("waiting"));
        QTRY_VERIFY_WITH_TIMEOUT(status(dialog.get()).startsWith(QLatin1String("M-Pesa Payment Confirmed! (")), 10000);
        if (provider == QLatin1String("daraja")) shoot(dialog.get(), QStringLiteral("confirmed"));
        // The confirmed state stays on screen for a moment and the dialog closes by itself
        // afterwards, so finished is waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->pollCount(), 2);
        QCOMPARE(dialog->confirmation(), MpesaPromptDialog::Confirmation::Gateway);
        QVERIFY(!dialog->confirmedReference().isEmpty());
        // The number is kept as it was typed, blanks included.
        QCOMPARE(dialog->customerPhone(), QStringLiteral("0712 345 678"));
        // The stand-in's receipt SMS names what the dialog confirmed.
        bool named = false;
        // Ties the dialog's result to the other side: the confirmed reference must be the one in
        // the message sent to the customer, not merely some text that is not empty.
        for (const QJsonValue &m : m_standin.mailbox())
            named = named || m.toObject().value(QStringLiteral("body")).toString().contains(dialog->confirmedReference());
        QVERIFY(named);
    }

    void cancelledByTheCustomer()
    {
        // A number ending in 0000 makes the customer cancel. The dialog must stay open for another
        // try instead of closing.
        useProvider(QStringLiteral("paystack"));
        auto dialog = openDialog(QStringLiteral("0712340000"));
        QVERIFY(dialog);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("M-Pesa payment cancelled or declined"), 10000);
        QVERIFY(dialog->isVisible());
        QCOMPARE(sendButton(dialog.get())->text(), QStringLiteral("  Resend Prompt to Phone"));
        QVERIFY(sendButton(dialog.get())->isEnabled());
        const int checks = dialog->pollCount();
        // Ten times the 20 ms interval, so a timer that was still running would have raised the
        // count by now.
        QTest::qWait(200);
        QCOMPARE(dialog->pollCount(), checks); // the timer stopped
        shoot(dialog.get(), QStringLiteral("cancelled"));
        // Sending again starts the count afresh. The checks come slower now,
        // so a loaded machine's late look at the count still sees its start.
        dialog->setPollInterval(300);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->pollCount() >= 1, 10000);
        // A count carried over from the cancelled prompt would soon pass this limit, whereas a
        // fresh one has made a single check, or two on a slow machine.
        QVERIFY(dialog->pollCount() <= 2);
    }

    void promptRefusedByThePhone()
    {
        // A number ending in 2222 has the prompt itself refused. Nothing reached the phone, so the
        // button offers a retry, not a resend, and there is nothing to check.
        useProvider(QStringLiteral("daraja"));
        auto dialog = openDialog(QStringLiteral("0712342222"));
        QVERIFY(dialog);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Could not send M-Pesa prompt"), 10000);
        QCOMPARE(sendButton(dialog.get())->text(), QStringLiteral("  Retry M-Pesa Prompt"));
        QVERIFY(!named(dialog.get(), "MpesaCheckStatus")->isEnabled());
        QVERIFY(!hint(dialog.get()).isEmpty());
        shoot(dialog.get(), QStringLiteral("refused"));
    }

    // A prompt that got no answer may be on the customer's phone: the dialog
    // says only what is known, offers the check first, and sends no second
    // prompt to that phone without the cashier's word that nothing was paid.
    void unansweredPromptIsNotSentAgainUnasked_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        // The path is the address each provider takes prompts on. It serves twice: as the place
        // where the fault is set and as the address whose requests are counted.
        QTest::addRow("daraja") << "daraja" << "/daraja-sandbox/mpesa/stkpush/v1/processrequest";
        QTest::addRow("paystack") << "paystack" << "/paystack/charge";
        QTest::addRow("managed") << "solvanta_managed" << "/solvanta/api/payments/initiate";
    }
    void unansweredPromptIsNotSentAgainUnasked()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        useProvider(provider);
        // The managed prompt goes through the cloud client, so that client needs a token to send
        // and a short time limit of its own; the gateway's limit from init is not relied on here.
        if (provider == QLatin1String("solvanta_managed")) {
            vault()->setAuthToken(QStringLiteral("sdc_cloud_token"));
            m_api->setTransferTimeout(2000);
        }
        // The fault holds for one request. The first prompt gets no answer, while the confirmed
        // second one at the end is served normally.
        QVERIFY(m_standin.addFault(path, QStringLiteral("hang"), 0, 1));
        auto dialog = openDialog(QStringLiteral("0712 345 678"), 60000);
        QVERIFY(dialog);
        // Cleared after the dialog is open and before the click, so the counts below contain only
        // what the clicks sent.
        m_standin.clearRequests();
        const auto promptsSent = [&] { return requestsTo(path); };
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("No answer yet"), 15000);
        // Two wordings are right, depending on the provider: the general text on silence, or the
        // one that names Paystack.
        QVERIFY(hint(dialog.get()).startsWith(QString::fromUtf8(kMpesaPromptSilenceText)) ||
                hint(dialog.get()).startsWith(QStringLiteral("No answer from Paystack")));
        QPushButton *check = named(dialog.get(), "MpesaCheckStatus");
        QVERIFY(check->isEnabled());
        // Being the default button and holding the focus, the check is what a hurried press of
        // Enter sets off, and not a second charge.
        QVERIFY(check->isDefault());
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(check));
        QCOMPARE(promptsSent(), 1);
        if (provider == QLatin1String("daraja")) shoot(dialog.get(), QStringLiteral("no-answer"));

        // The cashier does not confirm: nothing is sent.
        m_questions.yesNo = {false};
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QCOMPARE(m_questions.asked, QStringList{QStringLiteral("Send Another M-Pesa Prompt?")});
        QVERIFY(m_questions.lastText.contains(QStringLiteral("0712 345 678")));
        // A prompt that should not be sent would go out through the event loop, so the test gives
        // it 300 ms to show up before counting.
        QTest::qWait(300);
        QCOMPARE(promptsSent(), 1);
        QCOMPARE(status(dialog.get()), QStringLiteral("No answer yet"));

        // Return in the phone field asks the same.
        m_questions.yesNo = {false};
        // The field is a second way to the same sending code. It must not get round the question,
        // and asked grows to 2 because the list is not cleared between the steps.
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")), Qt::Key_Return);
        QCOMPARE(m_questions.asked.size(), 2);
        QTest::qWait(300);
        QCOMPARE(promptsSent(), 1);

        // Confirmed: one new prompt, and it is sent.
        m_questions.yesNo = {true};
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QCOMPARE(m_questions.asked.size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(promptsSent(), 2, 15000);
        // (The stand-in's cloud does not know the test's token: only the
        // direct providers take the second prompt.)
        if (provider != QLatin1String("solvanta_managed"))
            QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."),
                                      15000);
    }

    // Another phone is another payer: no question for it.
    void unansweredPromptLeavesAnotherPhoneFree()
    {
        useProvider(QStringLiteral("paystack"));
        QVERIFY(m_standin.addFault(QStringLiteral("/paystack/charge"), QStringLiteral("hang"), 0, 1));
        auto dialog = openDialog(QStringLiteral("0712345678"), 60000);
        QVERIFY(dialog);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("No answer yet"), 15000);
        // Paystack names its own reference: the silent prompt stays checkable.
        QVERIFY(!dialog->reference().isEmpty());
        QVERIFY(hint(dialog.get()).contains(dialog->reference()));
        auto *phone = dialog->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone"));
        // Without clearing, the new digits would be added behind the old number.
        phone->clear();
        QTest::keyClicks(phone, QStringLiteral("0722 000 111"));
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        // Checked straight after the click: the question would have been asked while the click was
        // being handled, so an empty list proves there was none.
        QVERIFY(m_questions.asked.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."), 15000);
    }

    // A prompt the provider took, with no final answer yet (the checks say
    // pending, or never come back), may be paid on the customer's phone: a
    // second prompt to that phone goes only once the cashier says the phone
    // shows no payment.
    void takenPromptIsNotSentAgainUnasked_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptPath");
        QTest::addColumn<QString>("hangingChecks"); // empty: the checks answer "pending"
        QTest::addRow("daraja, checks pending")
            << "daraja" << "/daraja-sandbox/mpesa/stkpush/v1/processrequest" << "";
        QTest::addRow("daraja, checks hang") << "daraja" << "/daraja-sandbox/mpesa/stkpush/v1/processrequest"
                                             << "/daraja-sandbox/mpesa/stkpushquery/v1/query";
        QTest::addRow("managed, checks pending") << "solvanta_managed" << "/solvanta/api/payments/initiate" << "";
        QTest::addRow("managed, checks hang")
            << "solvanta_managed" << "/solvanta/api/payments/initiate" << "/solvanta/api/payments/verify";
        QTest::addRow("paystack, checks hang")
            << "paystack" << "/paystack/charge" << "/paystack/transaction/verify/*";
    }
    void takenPromptIsNotSentAgainUnasked()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptPath);
        QFETCH(QString, hangingChecks);
        useProvider(provider);
        if (provider == QLatin1String("solvanta_managed")) {
            m_api->setTransferTimeout(2000);
            // This row needs the prompt to be accepted, so it signs up a real account and does not
            // make up a token. The time in the address keeps it different each time, because the
            // server goes on running between rows and an address can already be taken.
            const QString token = signUpCloudOwner(m_standin, *m_api, QStringLiteral("resend%1@prompt.example")
                                                                          .arg(QDateTime::currentMSecsSinceEpoch()));
            QVERIFY(!token.isEmpty());
            vault()->setAuthToken(token);
        }
        // No count is given, unlike for the single hanging prompt in the test above, because the
        // check runs again and again. cleanup removes the fault.
        if (!hangingChecks.isEmpty()) QVERIFY(m_standin.addFault(hangingChecks, QStringLiteral("hang")));
        // The phone whose prompts never settle.
        auto dialog = openDialog(QStringLiteral("0712 341 111"), 200);
        QVERIFY(dialog);
        m_standin.clearRequests();
        const auto promptsSent = [&] { return requestsTo(promptPath); };
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."),
                                  15000);
        const QString reference = dialog->reference();
        QVERIFY(!reference.isEmpty());
        // Two checks have started by now, whether they came back as pending or not at all. The
        // state under test is thus a prompt that was taken and then asked about without result.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->pollCount() >= 2, 15000);
        QCOMPARE(sendButton(dialog.get())->text(), QStringLiteral("  Resend Prompt to Phone"));

        // Not confirmed by the cashier: nothing goes.
        m_questions.yesNo = {false};
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QCOMPARE(m_questions.asked, QStringList{QStringLiteral("Send Another M-Pesa Prompt?")});
        // The question quotes the reference of the open prompt, so the cashier can compare it with
        // what the customer's phone shows.
        QVERIFY2(m_questions.lastText.contains(QStringLiteral("(Ref: ") + reference + QLatin1Char(')')),
                 qPrintable(m_questions.lastText));
        QVERIFY(m_questions.lastText.contains(QStringLiteral("Does the customer's phone show a payment")));
        QTest::qWait(300);
        QCOMPARE(promptsSent(), 1);
        // Saying no must leave the first prompt as it was: with its reference lost, a payment made
        // on it could no longer be found by a check.
        QCOMPARE(dialog->reference(), reference);
        if (provider == QLatin1String("daraja") && hangingChecks.isEmpty()) shoot(dialog.get(), QStringLiteral("resend-asked"));

        // Confirmed: one new prompt.
        m_questions.yesNo = {true};
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QCOMPARE(m_questions.asked.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(promptsSent(), 2, 15000);
    }

    // A Paystack "success" that is not plainly this charge: the dialog says
    // so, stops asking and is not accepted.
    void unconfirmedSuccessIsNotPaid_data()
    {
        QTest::addColumn<QString>("data"); // the verification's "data" besides its status
        // The digits are right, 1,250.00 x 100 = 125000, but they come as text. Only a JSON number
        // counts as the amount; the rows below leave it out or change the currency.
        QTest::addRow("amount as text") << R"("amount":"125000","currency":"KES")";
        QTest::addRow("no amount") << R"("currency":"KES")";
        QTest::addRow("another currency") << R"("amount":125000,"currency":"USD")";
    }
    void unconfirmedSuccessIsNotPaid()
    {
        QFETCH(QString, data);
        useProvider(QStringLiteral("paystack"));
        int verifications = 0;
        // Answers both requests of the exchange. The charge gets send_otp, which is not final and
        // makes the dialog go on to check; each check then gets a success with the row's fields,
        // and both name the same reference.
        HostileServer paystack([&](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            const bool verify = request.contains("/transaction/verify/");
            verifications += verify;
            const QByteArray body =
                verify ? QStringLiteral(R"({"status":true,"data":{"status":"success","reference":"SD-MP-1-ABC",%1}})")
                             .arg(data)
                             .toUtf8()
                       : QByteArray(R"({"status":true,"data":{"status":"send_otp","reference":"SD-MP-1-ABC"}})");
            // The length is that of the encoded bytes, and the connection is closed after each
            // answer, so the client knows where the reply ends and opens a new one for the next
            // check.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        QVERIFY(paystack.listening);
        // Points the Paystack calls of this vault at the little server. It is set before the
        // dialog opens, so that no request goes to m_standin.
        vault()->writeSecureValue(serviceSettingKey(ServiceParty::Paystack), paystack.root());
        auto dialog = openDialog(QStringLiteral("0712345678"), 30);
        QVERIFY(dialog);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Payment not confirmed — check with the customer"),
                                  10000);
        QVERIFY(hint(dialog.get()).endsWith(QStringLiteral("not confirmed — check with the customer.")));
        const int checks = verifications;
        // More than six intervals of 30 ms: a timer still running would have asked again. Counting
        // on the server's side also catches requests the dialog does not count.
        QTest::qWait(200);
        QCOMPARE(verifications, checks); // no more timed checks
        QVERIFY(finished.isEmpty());
        QVERIFY(dialog->confirmedReference().isEmpty());
        if (data.startsWith(QLatin1String("\"amount\":\""))) shoot(dialog.get(), QStringLiteral("not-confirmed"));
        // A second prompt to that phone is asked for.
        m_questions.yesNo = {false};
        // A success that could not be matched may still mean money was taken, so sending again
        // needs the cashier's word here too.
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QCOMPARE(m_questions.asked, QStringList{QStringLiteral("Send Another M-Pesa Prompt?")});
    }

    // Paystack's answer to the charge itself saying "success" closes the
    // dialog as paid only when it names this charge; otherwise the cashier
    // reads "Payment not confirmed — check with the customer" and the sale
    // keeps the reference the charge went with.
    void chargeAnswerPaysOnlyThisCharge_data()
    {
        QTest::addColumn<QString>("data"); // besides "status":"success"; @REF: the charge's reference
        QTest::addColumn<bool>("paid");
        // The only row in which all three agree with the charge: its own reference, 125000 as a
        // number, and the currency KES. Each of the others departs in at least one of them.
        QTest::addRow("this charge") << R"("reference":"@REF","amount":125000,"currency":"KES")" << true;
        QTest::addRow("another cart's reference") << R"("reference":"SD-OTHER-CART","amount":125000,"currency":"KES")" << false;
        QTest::addRow("one naira as text") << R"("reference":"@REF","amount":"1","currency":"NGN")" << false;
        QTest::addRow("no amount") << R"("reference":"@REF","currency":"KES")" << false;
    }
    void chargeAnswerPaysOnlyThisCharge()
    {
        QFETCH(QString, data);
        QFETCH(bool, paid);
        useProvider(QStringLiteral("paystack"));
        QString sent;
        HostileServer paystack([&](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            // The JSON body starts after the blank line that ends the headers; the 4 steps over
            // those two line ends. The reference is taken from the request because it differs with
            // every charge.
            sent = QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4))
                       .object()
                       .value(QStringLiteral("reference"))
                       .toString();
            QString fields = data;
            fields.replace(QStringLiteral("@REF"), sent);
            const QByteArray body =
                QStringLiteral(R"({"status":true,"data":{"status":"success",%1}})").arg(fields).toUtf8();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        QVERIFY(paystack.listening);
        vault()->writeSecureValue(serviceSettingKey(ServiceParty::Paystack), paystack.root());
        // With the checks a minute apart, the outcome rests on the answer to the charge alone.
        auto dialog = openDialog(QStringLiteral("0712345678"), 60000);
        QVERIFY(dialog);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        if (paid) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(dialog->confirmedReference(), sent);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Payment not confirmed — check with the customer"),
                                  10000);
        QVERIFY2(hint(dialog.get()).endsWith(QStringLiteral("not confirmed — check with the customer.")),
                 qPrintable(hint(dialog.get())));
        QVERIFY(finished.isEmpty());
        QVERIFY(dialog->confirmedReference().isEmpty());
        // The reference stays the one that was sent, even in the row whose answer names another
        // cart. Taking over the foreign one would make later checks ask about somebody else's
        // payment.
        QCOMPARE(dialog->reference(), sent);
        // The doubtful answer set off neither a check nor a second charge.
        QCOMPARE(paystack.requests.size(), 1);
    }

    // An empty phone field still sends: the gateway refuses it with its text.
    void emptyPhoneIsRefusedByTheGateway()
    {
        useProvider(QStringLiteral("paystack"));
        auto dialog = openDialog(QString());
        QVERIFY(dialog);
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")), Qt::Key_Return);
        // Compared at once, with no waiting: the number is refused before any request goes out, so
        // the dialog has its text by the time the key press returns.
        QCOMPARE(status(dialog.get()), QStringLiteral("Could not send M-Pesa prompt"));
        QCOMPARE(hint(dialog.get()), QStringLiteral("Enter a valid customer M-Pesa phone number (e.g. 0712 345 678)."));
    }

    void neverSettles()
    {
        useProvider(QStringLiteral("daraja"));
        // The hint expected below also offers the SMS code, so the setup covers both things that
        // decide on the manual way: the saved payment methods and the caller's allowManualCode.
        m_gateway->savePosPaymentMethods(PosPaymentMethods());
        auto dialog = openDialog(QStringLiteral("0712341111"), 5);
        QVERIFY(dialog);
        dialog->allowManualCode([](QWidget *, const QString &) { return true; });
        m_standin.clearRequests();
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(dialog.get()), QStringLiteral("Still awaiting M-Pesa PIN confirmation"), 30000);
        QCOMPARE(hint(dialog.get()), QStringLiteral("Click 'Check Status Now' once the customer enters their PIN, or enter "
                                                    "their M-Pesa SMS code manually."));
        // Twenty intervals of 5 ms, to show that the timed checks have ended for good before the
        // requests are counted.
        QTest::qWait(100);
        const auto queriesSent = [this] {
            int n = 0;
            for (const QJsonValue &r : m_standin.requests())
                n += r.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("stkpushquery"));
            return n;
        };
        const int queries = queriesSent();
        QCOMPARE(queries, MpesaPromptDialog::kMaxTimedChecks);
        // One more than the requests sent: the tick after the last allowed check is counted too,
        // but it only ends the waiting and asks nothing. The click below is therefore number 42,
        // after 40 checks and that closing tick.
        QCOMPARE(dialog->pollCount(), MpesaPromptDialog::kMaxTimedChecks + 1);
        shoot(dialog.get(), QStringLiteral("still-awaiting"));
        // A click always checks, numbered on.
        QTest::mouseClick(button(dialog.get(), QStringLiteral("  Check Status Now")), Qt::LeftButton);
        QVERIFY(hint(dialog.get()).startsWith(QStringLiteral("Waiting for customer confirmation on M-Pesa... (check #42 · Ref: ")));
        // Exactly one more request: a click makes a single check and does not start the timed ones
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(queriesSent(), queries + 1, 5000);
    }

    // A reply that comes after the dialog closed changes nothing.
    void closedWithACheckInFlight()
    {
        useProvider(QStringLiteral("paystack"));
        auto dialog = openDialog(QStringLiteral("0712345678"), 60000);
        QVERIFY(dialog);
        QTest::mouseClick(sendButton(dialog.get()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->reference().isEmpty(), 10000);
        // Set only after the prompt has gone through. Holding the answer for 600 ms leaves time to
        // press Cancel and destroy the dialog while the check is still under way.
        QVERIFY(m_standin.addFault(QStringLiteral("/paystack/transaction/verify/*"), QStringLiteral("delay"), 600));
        QTest::mouseClick(button(dialog.get(), QStringLiteral("  Check Status Now")), Qt::LeftButton);
        QTest::mouseClick(button(dialog.get(), QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        dialog.reset();
        // Twice the delay, so the late reply is certain to be handled inside this test. A callback
        // still holding the destroyed dialog would show up here.
        QTest::qWait(1200); // the answer arrives for a dialog that is gone
        // And the gateway still serves the next one.
        auto next = openDialog(QStringLiteral("0712345678"));
        QTest::mouseClick(sendButton(next.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(next.get()), QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."), 10000);
    }

    // A typed code is a claim: the caller's guard decides, and the caller
    // learns it was typed.
    void typedCodes_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("guardClears");
        QTest::addColumn<QString>("toast"); // empty: none
        QTest::addColumn<bool>("accepted");
        QTest::addRow("fresh code in lower case") << "0712345678" << "sjk84l92pq" << true << "" << true;
        // The code is well formed and it is the guard that says no. The dialog stays open and
        // keeps no reference.
        QTest::addRow("code used before") << "0712345678" << "SJK84L92PQ" << false << "" << false;
        QTest::addRow("letters only") << "0712345678" << "ABCDEF" << true << "Invalid M-Pesa Code" << false;
        // The phone is looked at first: with a number too short the dialog does not even ask for
        // the code, so the typed text in this row is never used.
        QTest::addRow("short phone") << "07123" << "SJK84L92PQ" << true << "Customer Mobile Number Required" << false;
    }
    void typedCodes()
    {
        QFETCH(QString, phone);
        QFETCH(QString, typed);
        QFETCH(bool, guardClears);
        QFETCH(QString, toast);
        QFETCH(bool, accepted);
        // No gateway at all: taking a typed code must work without one.
        auto dialog = openDialog(phone, 20, false);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("MpesaPromptTitle"))->text(), QStringLiteral("M-Pesa STK Push Payment"));
        QStringList guarded;
        // The guard notes each code it is shown. That reveals afterwards whether it was called at
        // all, and in which form it got the code.
        dialog->allowManualCode([&](QWidget *, const QString &code) {
            guarded << code;
            return guardClears;
        });
        m_questions.texts = {typed};
        QTest::mouseClick(named(dialog.get(), "MpesaManualCode"), Qt::LeftButton);
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        if (!toast.isEmpty()) QCOMPARE(toastOf(dialog.get()).value(0), toast);
        if (toast == QLatin1String("Customer Mobile Number Required")) QVERIFY(m_questions.asked.isEmpty());
        if (accepted) {
            QCOMPARE(dialog->confirmedReference(), typed.toUpper());
            QCOMPARE(dialog->confirmation(), MpesaPromptDialog::Confirmation::TypedCode);
        } else {
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->confirmedReference().isEmpty());
        }
        // The guard sees the code once and already in capitals, so a lookup of used codes cannot
        // be missed through small letters. Codes or phones the dialog refuses by itself never get
        // as far as the guard.
        if (toast.isEmpty()) QCOMPARE(guarded, QStringList{typed.toUpper()});
        else QVERIFY(guarded.isEmpty());
    }

    void manualButtonOnlyWhenOffered_data()
    {
        QTest::addColumn<bool>("tenderOn");
        QTest::addColumn<bool>("callerAllows");
        QTest::addRow("tender on, caller allows") << true << true;
        QTest::addRow("tender off") << false << true;
        QTest::addRow("caller does not allow") << true << false;
    }
    // Two consents are needed: the shop has the manual tender switched on, and the caller has
    // given a guard for typed codes. Either one missing hides the button.
    void manualButtonOnlyWhenOffered()
    {
        QFETCH(bool, tenderOn);
        QFETCH(bool, callerAllows);
        PosPaymentMethods methods;
        methods.mpesa_manual = tenderOn;
        m_gateway->savePosPaymentMethods(methods);
        auto dialog = openDialog(QStringLiteral("0712345678"));
        QVERIFY(dialog);
        // Called when the dialog is already on screen, and the button is looked at straight
        // afterwards, so the call has to update it at once.
        if (callerAllows) dialog->allowManualCode([](QWidget *, const QString &) { return true; });
        QCOMPARE(named(dialog.get(), "MpesaManualCode")->isVisible(), tenderOn && callerAllows);
    }
};

QTEST_MAIN(TestMpesaPrompt)
#include "tst_mpesaprompt.moc"
