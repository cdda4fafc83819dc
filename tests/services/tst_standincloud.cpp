// The stand-in's cloud, through the desk's own ApiClient: the account flow
// with its mailed codes, sync push and pull with the merge rules, the shop
// reset, the monitor relay, feedback and managed M-Pesa payments.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "services/lan/LanPairing.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The default password has to stay the same text as the one registration() sends, since login()
// and the reset tests sign in with this field. A change to one without the other turns those
// sign-ins into 401 answers.
struct Owner {
    QString email;
    QString password = QStringLiteral("correct-horse-7");
    QString token;
    QString tenantId;
};

// Builds one entry of the array that push() sends. Every entry gets the same created_at, so when
// two entries touch one row the later one in sending order decides, not a timestamp. The uuid
// comes back in the push results, which lets a test match each answer to its mutation.
QJsonObject mutation(const QString &type, const QString &id, const QString &uuid, const QJsonObject &payload,
                     const QString &operation = QStringLiteral("update"))
{
    return QJsonObject{{QStringLiteral("entity_type"), type},
                       {QStringLiteral("entity_id"), id},
                       {QStringLiteral("local_uuid"), uuid},
                       {QStringLiteral("operation"), operation},
                       {QStringLiteral("payload"), payload},
                       {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")}};
}

// Reads the code out of the newest message, so a test must call it before another mail goes to the
// same address. The word boundaries make the pattern take a run of exactly six digits: "3182045"
// gives no match and so an empty string, as does an empty mailbox. The seven-digit codes the tests
// send as the desk's own can therefore never be mistaken for the cloud's.
QString lastCode(const QJsonArray &messages)
{
    static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
    if (messages.isEmpty()) return QString();
    return digits.match(messages.last().toObject().value(QStringLiteral("body")).toString()).captured(1);
}

} // namespace

class TestStandinCloud : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    // Declared before the client, which is built on a pointer to this vault: members are destroyed
    // in reverse order, so the client goes first.
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<ApiClient> m_client;

    // Calls as the holder of `token` (empty: signed out).
    ApiResult post(const QString &token, const QString &path, const QJsonObject &body)
    {
        // The session is state of the vault, not an argument of the request, so it is set before
        // each call. One vault and one client can then play several devices in turn, and an empty
        // token drops whatever session the previous call used.
        m_vault->get()->setAuthToken(token);
        return apiPost(*m_client, path, body);
    }
    ApiResult get(const QString &token, const QString &path, const QMap<QString, QString> &query = {})
    {
        // Set here as in post(), or the request would go out under the session of the call before
        // it.
        m_vault->get()->setAuthToken(token);
        return apiGet(*m_client, path, query);
    }
    // A body the cloud accepts as it stands; the refusal tests spoil one field of it at a time.
    // The phone number is the same for every account, so its SMS mailbox gathers codes from
    // several tests and only its newest message can be tied to the current one.
    QJsonObject registration(const QString &email, const QString &code) const
    {
        return QJsonObject{{QStringLiteral("company_name"), QStringLiteral("Flow Traders")},
                           {QStringLiteral("business_type"), QStringLiteral("retail")},
                           {QStringLiteral("country_code"), QStringLiteral("KE")},
                           {QStringLiteral("base_currency"), QStringLiteral("KES")},
                           {QStringLiteral("timezone"), QStringLiteral("Africa/Nairobi")},
                           {QStringLiteral("language"), QStringLiteral("en")},
                           {QStringLiteral("name"), QStringLiteral("Amina Otieno")},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), QStringLiteral("correct-horse-7")},
                           {QStringLiteral("password_confirmation"), QStringLiteral("correct-horse-7")},
                           {QStringLiteral("verification_code"), code},
                           {QStringLiteral("phone"), QStringLiteral("254700123456")}};
    }
    // A verified owner with a fresh session; each test uses its own address.
    Owner signedUpOwner(const QString &name)
    {
        // Nothing is checked in here, as QVERIFY and QCOMPARE are made for functions returning
        // void. If a step fails, the token and tenant id stay empty and the calling test stops at
        // its first signed-in request instead.
        Owner owner;
        owner.email = name + QStringLiteral("@shop.example");
        post(QString(), QStringLiteral("/auth/register"),
             registration(owner.email, QStringLiteral("551100")));
        // The code has to come from the mailbox: the 551100 sent with the registration is the
        // desk's own and the cloud does not take it. Verifying already opens a session, so no
        // login follows.
        const ApiResult verified =
            post(QString(), QStringLiteral("/auth/verify-email"),
                 QJsonObject{{QStringLiteral("email"), owner.email},
                             {QStringLiteral("code"), lastCode(m_standin.mailbox(owner.email))}});
        owner.token = verified.response.json.value(QStringLiteral("token")).toString();
        owner.tenantId = verified.response.json.value(QStringLiteral("user"))
                             .toObject()
                             .value(QStringLiteral("tenant_id"))
                             .toString();
        return owner;
    }
    // Opens one more session for the same owner and leaves the earlier ones alive, which is how
    // the sync tests get a second device. An empty string means the sign-in was refused.
    QString login(const Owner &owner)
    {
        return post(QString(), QStringLiteral("/auth/login"),
                    QJsonObject{{QStringLiteral("email"), owner.email},
                                {QStringLiteral("password"), owner.password}})
            .response.json.value(QStringLiteral("token"))
            .toString();
    }
    // The token names the session and `device` the desk. The tests that pull afterwards do so
    // without naming a device, so it is the session that decides whose own rows are held back.
    ApiResult push(const QString &token, const QString &device, const QJsonArray &mutations)
    {
        return post(
            token, QStringLiteral("/sync/push"),
            QJsonObject{{QStringLiteral("device_id"), device}, {QStringLiteral("mutations"), mutations}});
    }
    // Without `since` the parameter is left out altogether and the cloud sends everything it has
    // for this session. A failed pull still returns its JSON, where a missing list counts as size
    // 0; the warning in the test output tells that case from a truly empty list.
    QJsonObject pull(const QString &token, const QString &since = QString())
    {
        QMap<QString, QString> query;
        if (!since.isEmpty()) query.insert(QStringLiteral("last_synced_at"), since);
        const ApiResult result = get(token, QStringLiteral("/sync/pull"), query);
        if (!result.response.ok) qWarning() << "pull failed:" << result.response.error;
        return result.response.json;
    }

private slots:
    // Runs once before the first test. If the process does not start, Qt Test skips all the test
    // functions, so none of them has to check for it.
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }

    // Runs before each test function and again before each data row, so every row starts with a
    // new vault and no session. The vault has to be open before it is seeded and handed to the
    // client.
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_standin.seedVault(m_vault->get());
        m_client = std::make_unique<ApiClient>(m_vault->get());
    }

    void cleanup()
    {
        // The client goes first because it was given a plain pointer to the vault.
        m_client.reset();
        m_vault.reset();
    }

    // ---- accounts ----

    void accountFlowFromRegistrationToReset()
    {
        // The lower-case form of the address registered below in mixed case. Looking up the mail,
        // signing in and reading the user back with this form shows that the cloud treats the two
        // as one account.
        const QString email = QStringLiteral("owner.flow@shop.example");
        // The desk's own code is ignored: the cloud chooses (a desk's code has
        // six digits; this one has seven so it can never be the cloud's).
        ApiResult r =
            post(QString(), QStringLiteral("/auth/register"),
                 registration(QStringLiteral("Owner.Flow@Shop.Example"), QStringLiteral("3182045")));
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        // Registering creates the account but opens no session yet; the flag checked next tells
        // the desk to ask for the code.
        QCOMPARE(r.response.httpStatus, 201);
        QVERIFY(r.response.json.value(QStringLiteral("requires_email_verification")).toBool());

        // The cloud's code reaches the owner through the mailbox, never delivered.
        QJsonArray mail = m_standin.mailbox(email);
        QCOMPARE(mail.size(), 1);
        QCOMPARE(mail.first().toObject().value(QStringLiteral("channel")).toString(),
                 QStringLiteral("email"));
        const QString mailed = lastCode(mail);
        // Six digits prove that the mailed code is the cloud's own. Had the desk's seven-digit one
        // been mailed, lastCode() would have returned an empty string.
        QCOMPARE(mailed.size(), 6);
        QVERIFY(m_standin.log().contains(QStringLiteral("[stand-in mailbox — not delivered] E-mail to ") +
                                         email));

        // The password is right, so the refusal is about the unverified address alone. It is a 403
        // and not a 401, and it carries the business name.
        r = post(QString(), QStringLiteral("/auth/login"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("password"), QStringLiteral("correct-horse-7")}});
        QCOMPARE(r.response.httpStatus, 403);
        QVERIFY(r.response.json.value(QStringLiteral("requires_email_verification")).toBool());
        QCOMPARE(r.response.json.value(QStringLiteral("company_name")).toString(),
                 QStringLiteral("Flow Traders"));

        // The wrong guess must differ from the real code whatever that is: it is 000000, or 000001
        // in the one case where the mailed code is 000000.
        r = post(QString(), QStringLiteral("/auth/verify-email"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("code"), mailed == QLatin1String("000000")
                                                          ? QStringLiteral("000001")
                                                          : QStringLiteral("000000")}});
        QCOMPARE(r.response.httpStatus, 422);
        QCOMPARE(r.response.error, QStringLiteral("The verification code is not valid."));

        // The code the desk sent at registration must not verify the account either. This is the
        // second wrong try, which leaves the mailed code usable, since it takes five to spend it.
        r = post(QString(), QStringLiteral("/auth/verify-email"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("code"), QStringLiteral("3182045")}});
        QCOMPARE(r.response.httpStatus, 422);
        r = post(QString(), QStringLiteral("/auth/verify-email"),
                 QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("code"), mailed}});
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        const QString firstToken = r.response.json.value(QStringLiteral("token")).toString();
        const QJsonObject user = r.response.json.value(QStringLiteral("user")).toObject();
        // The verify answer already holds the handshake with the shop's details. Its tenant id
        // must agree with the one on the user, and signedUpOwner() relies on the latter.
        const QJsonObject tenant = r.response.json.value(QStringLiteral("handshake"))
                                       .toObject()
                                       .value(QStringLiteral("tenant"))
                                       .toObject();
        QVERIFY(!firstToken.isEmpty());
        QCOMPARE(user.value(QStringLiteral("role")).toString(), QStringLiteral("owner"));
        QCOMPARE(user.value(QStringLiteral("permissions")).toArray(), QJsonArray{QStringLiteral("*")});
        QCOMPARE(user.value(QStringLiteral("email")).toString(), email);
        QVERIFY(!tenant.value(QStringLiteral("id")).toString().isEmpty());
        QCOMPARE(tenant.value(QStringLiteral("id")), user.value(QStringLiteral("tenant_id")));
        QCOMPARE(tenant.value(QStringLiteral("name")).toString(), QStringLiteral("Flow Traders"));
        QCOMPARE(tenant.value(QStringLiteral("base_currency")).toString(), QStringLiteral("KES"));

        r = post(QString(), QStringLiteral("/auth/login"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("password"), QStringLiteral("correct-horse-7")}});
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        const QString secondToken = r.response.json.value(QStringLiteral("token")).toString();
        // Two separate sessions must be alive at this point, because the check after the reset is
        // that both of them end. If login handed back the first token again, that check would
        // cover one device.
        QVERIFY(secondToken != firstToken);
        QVERIFY(post(secondToken, QStringLiteral("/sync/handshake"), {}).response.ok);

        // Reset: one code by e-mail and by SMS to the account's phone.
        r = post(QString(), QStringLiteral("/auth/forgot-password"),
                 QJsonObject{{QStringLiteral("email"), email}});
        QVERIFY(r.response.ok);
        // The mailbox now holds the verification mail as well, so this works because lastCode()
        // takes the newest message.
        const QString code = lastCode(m_standin.mailbox(email));
        QCOMPARE(code.size(), 6);
        // This number is shared by all the accounts of the run, but the newest SMS is the one this
        // request has just caused.
        QCOMPARE(lastCode(m_standin.mailbox(QStringLiteral("254700123456"))), code);

        const auto reset = [&](const QString &token) {
            return post(
                QString(), QStringLiteral("/auth/reset-password"),
                QJsonObject{{QStringLiteral("email"), email},
                            {QStringLiteral("token"), token},
                            {QStringLiteral("password"), QStringLiteral("new-secret-42")},
                            {QStringLiteral("password_confirmation"), QStringLiteral("new-secret-42")}});
        };
        // As with the verification code, the wrong guess steps aside to 999998 if the real code
        // happens to be 999999.
        r = reset(code == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999"));
        QCOMPARE(r.response.httpStatus, 422);
        // The default of true makes a missing "ok" fail the check; with toBool()'s usual false, an
        // answer without the key would pass unnoticed.
        QCOMPARE(r.response.json.value(QStringLiteral("ok")).toBool(true), false);
        QCOMPARE(r.response.error, QStringLiteral("The reset code is not valid or has expired."));
        r = reset(code);
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        QVERIFY(r.response.json.value(QStringLiteral("ok")).toBool());

        // The reset signs every device out.
        for (const QString &token : {firstToken, secondToken})
            QCOMPARE(post(token, QStringLiteral("/sync/handshake"), {}).response.httpStatus, 401);
        // The old password has stopped working, and the refusal has the same words as for an
        // address without an account.
        r = post(QString(), QStringLiteral("/auth/login"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("password"), QStringLiteral("correct-horse-7")}});
        QCOMPARE(r.response.httpStatus, 401);
        QCOMPARE(r.response.error, QStringLiteral("These credentials do not match our records."));
        r = post(QString(), QStringLiteral("/auth/login"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("password"), QStringLiteral("new-secret-42")}});
        QVERIFY2(r.response.ok, qPrintable(r.response.error));

        // The address is still taken after verification and a reset, so registering again cannot
        // replace the account or its password.
        r = post(QString(), QStringLiteral("/auth/register"), registration(email, QStringLiteral("111111")));
        QCOMPARE(r.response.httpStatus, 422);
        QCOMPARE(r.response.error, QStringLiteral("The email has already been taken."));
    }

    // Each row names one field of an otherwise good registration, the value that spoils it and the
    // exact message expected, so the message can be traced to that field. The business name of two
    // blanks shows that a name of spaces alone counts as missing.
    void registrationRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addRow("confirmation differs") << "password_confirmation"
                                              << "something-else"
                                              << "The password confirmation does not match.";
        QTest::addRow("short password") << "password"
                                        << "short"
                                        << "The password must be at least 8 characters.";
        QTest::addRow("no business name") << "company_name"
                                          << "  "
                                          << "The business name is required.";
        QTest::addRow("not an e-mail address") << "email"
                                               << "not-an-address"
                                               << "Enter a valid e-mail address.";
    }
    void registrationRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        const QString email = QStringLiteral("refused.%1@shop.example")
                                  .arg(QTest::currentDataTag())
                                  .replace(QLatin1Char(' '), QLatin1Char('-'));
        QJsonObject body = registration(email, QStringLiteral("123456"));
        // insert() replaces the value already there. It has to come after registration(), and for
        // the row that spoils "email" it overwrites the address built above.
        body.insert(field, value);
        const ApiResult r = post(QString(), QStringLiteral("/auth/register"), body);
        QCOMPARE(r.response.httpStatus, 422);
        QCOMPARE(r.response.error, error);
        // A refused registration must not send a code.
        QVERIFY(m_standin.mailbox(email).isEmpty());
    }

    void resetCodeWearsOutAfterFiveWrongTries()
    {
        const Owner owner = signedUpOwner(QStringLiteral("tries"));
        post(QString(), QStringLiteral("/auth/forgot-password"),
             QJsonObject{{QStringLiteral("email"), owner.email}});
        const QString code = lastCode(m_standin.mailbox(owner.email));
        // Picks a guess that cannot be the real code: 123456, unless that is the code, and then
        // 654321.
        const QString wrong =
            code == QLatin1String("123456") ? QStringLiteral("654321") : QStringLiteral("123456");
        const auto reset = [&](const QString &token) {
            return post(
                QString(), QStringLiteral("/auth/reset-password"),
                QJsonObject{{QStringLiteral("email"), owner.email},
                            {QStringLiteral("token"), token},
                            {QStringLiteral("password"), QStringLiteral("another-pass-1")},
                            {QStringLiteral("password_confirmation"), QStringLiteral("another-pass-1")}});
        };
        // Five wrong codes are each refused with 422. The correct one sent as the sixth try gets
        // the same status, which shows that the tries used it up.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(reset(wrong).response.httpStatus, 422);
        QCOMPARE(reset(code).response.httpStatus, 422);
    }

    // ---- guessing ----

    void verificationCodeAllowsFiveTriesThenNeedsANewOne()
    {
        const QString email = QStringLiteral("guess.code@shop.example");
        // The status is checked here because the test needs an account that is registered but not
        // yet verified; signedUpOwner() would already have spent the code.
        QCOMPARE(
            post(QString(), QStringLiteral("/auth/register"), registration(email, QStringLiteral("111111")))
                .response.httpStatus,
            201);
        const QString code = lastCode(m_standin.mailbox(email));
        // The guess is chosen after the code is known, so none of the five wrong tries can verify
        // the account by chance.
        const QString wrong =
            code == QLatin1String("123456") ? QStringLiteral("654321") : QStringLiteral("123456");
        const auto verify = [&](const QString &guess) {
            return post(QString(), QStringLiteral("/auth/verify-email"),
                        QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("code"), guess}});
        };
        // Tries one to four get the plain message. The fifth, made after the loop, gets the one
        // that asks for a new code, so the limit takes effect on the fifth wrong code itself and
        // not on the try after it.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(verify(wrong).response.error, QStringLiteral("The verification code is not valid."));
        QCOMPARE(verify(wrong).response.error, QStringLiteral("Too many wrong codes. Ask for a new code."));
        // The right code no longer helps.
        const ApiResult spent = verify(code);
        QCOMPARE(spent.response.httpStatus, 422);
        QCOMPARE(spent.response.error,
                 QStringLiteral("This code can no longer be used. Ask for a new code."));
        // isUndefined() is true only when the key is absent, so the refusal may not carry even an
        // empty token.
        QVERIFY(spent.response.json.value(QStringLiteral("token")).isUndefined());

        // A new code, of the cloud's choosing again, does.
        const ApiResult resent =
            post(QString(), QStringLiteral("/auth/resend-verification"),
                 QJsonObject{{QStringLiteral("email"), email},
                             {QStringLiteral("verification_code"), QStringLiteral("2222222")}});
        QVERIFY2(resent.response.ok, qPrintable(resent.response.error));
        const QString fresh = lastCode(m_standin.mailbox(email));
        QCOMPARE(fresh.size(), 6);
        QVERIFY2(verify(fresh).response.ok, "the new code verifies");
    }

    void signInSlowsDownThenLocks()
    {
        // Waits short enough for a test: 40 ms, doubling from the fifth wrong password on.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"sign_in_block_ms", 40}})
                .status,
            200);
        const Owner owner = signedUpOwner(QStringLiteral("guess.password"));
        const auto signIn = [&](const QString &password) {
            return post(
                QString(), QStringLiteral("/auth/login"),
                QJsonObject{{QStringLiteral("email"), owner.email}, {QStringLiteral("password"), password}});
        };
        const QString wrongText = QStringLiteral("These credentials do not match our records.");
        // Four wrong passwords, guess-0 to guess-3, bring no wait. The fifth, guess-4, is still
        // answered with 401 but starts the first wait of 40 ms.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(signIn(QStringLiteral("guess-%1").arg(i)).response.error, wrongText);
        QCOMPARE(signIn(QStringLiteral("guess-4")).response.httpStatus, 401);
        // Now every try waits, the right password too, and is not even checked.
        ApiResult waiting = signIn(owner.password);
        QCOMPARE(waiting.response.httpStatus, 429);
        QCOMPARE(waiting.response.error,
                 QStringLiteral("Too many failed sign-ins for this account. Try again in 1 second."));
        // The wait is given in whole seconds and rounded up: 40 ms is told as 1, never as 0.
        QCOMPARE(waiting.response.json.value(QStringLiteral("retry_after")).toInt(), 1);
        // Each wrong password after a wait makes the next wait twice as long,
        // and the tenth locks the account.
        for (int failures = 5; failures < 10; ++failures) {
            // `failures` is the number of wrong passwords so far. The wait is 40 ms shifted left
            // by failures - 5, with 30 ms to spare: 70 ms at 5, then 110, 190, 350 and 670 ms at
            // 9. A shorter pause would meet the wait and bring a 429 instead.
            QTest::qWait((40 << (failures - 5)) + 30);
            const ApiResult wrong = signIn(QStringLiteral("guess-%1").arg(failures));
            // The pass with failures = 9 sends the tenth wrong password, and that very answer is
            // already the 423 of a locked account; the four before it are 401.
            QCOMPARE(wrong.response.httpStatus, failures < 9 ? 401 : 423);
        }
        const QString locked = QStringLiteral(
            "This account is locked after too many failed sign-ins. Reset the password to unlock it.");
        QTest::qWait(200);
        // Even the right password is refused, and with 423 and not 429: the lock is a state of its
        // own that sitting out a wait does not end.
        const ApiResult refused = signIn(owner.password);
        QCOMPARE(refused.response.httpStatus, 423);
        QCOMPARE(refused.response.error, locked);

        // A password reset unlocks it.
        QVERIFY(post(QString(), QStringLiteral("/auth/forgot-password"),
                     QJsonObject{{QStringLiteral("email"), owner.email}})
                    .response.ok);
        // The mailed code is the "token" of this request. Asking for it and using it both work
        // while the account is locked, otherwise the owner could not get back in.
        const ApiResult reset =
            post(QString(), QStringLiteral("/auth/reset-password"),
                 QJsonObject{{QStringLiteral("email"), owner.email},
                             {QStringLiteral("token"), lastCode(m_standin.mailbox(owner.email))},
                             {QStringLiteral("password"), QStringLiteral("fresh-start-9")},
                             {QStringLiteral("password_confirmation"), QStringLiteral("fresh-start-9")}});
        QVERIFY2(reset.response.ok, qPrintable(reset.response.error));
        // Signing in at once, with no pause, shows that the reset clears the wait along with the
        // lock.
        QVERIFY2(signIn(QStringLiteral("fresh-start-9")).response.ok, "the reset account signs in");
        // Sets the wait for the tests after this one, since the process keeps the 40 ms until told
        // otherwise.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"sign_in_block_ms", 30000}})
                .status,
            200);
    }

    void unknownAddressesWaitAlike()
    {
        // No account has this address; the answers are those of one that does.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"sign_in_block_ms", 60000}})
                .status,
            200);
        const auto signIn = [&] {
            return post(QString(), QStringLiteral("/auth/login"),
                        QJsonObject{{QStringLiteral("email"), QStringLiteral("nobody@shop.example")},
                                    {QStringLiteral("password"), QStringLiteral("anything-1")}});
        };
        // The limits match those of a real account: five tries get 401 and the sixth gets 429. An
        // address without an account therefore cannot be told apart by its answers.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(signIn().response.httpStatus, 401);
        QCOMPARE(signIn().response.httpStatus, 429);
        // Puts back the same 30,000 ms as the test above, so that a minute's wait does not carry
        // over into later tests.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"sign_in_block_ms", 30000}})
                .status,
            200);
    }

    void sessionsExpire()
    {
        const Owner owner = signedUpOwner(QStringLiteral("expiring"));
        QVERIFY(post(owner.token, QStringLiteral("/sync/handshake"), {}).response.ok);
        // The answer gives the number of sessions ended. It is exactly 1 because signing up opened
        // one session and this test has not logged in again.
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/sessions/expire"),
                           QJsonObject{{"email", owner.email}})
                     .json.value(QStringLiteral("expired"))
                     .toInt(),
                 1);
        // The spy has to exist before the request, as it records only signals sent after it was
        // made. The count of 1 below shows that the client reports the ended session, and does so
        // once for one refused call.
        QSignalSpy unauthorized(m_client.get(), &ApiClient::unauthorized);
        const ApiResult expired = post(owner.token, QStringLiteral("/sync/handshake"), {});
        QCOMPARE(expired.response.httpStatus, 401);
        QCOMPARE(expired.response.error, QStringLiteral("Your session has expired. Sign in again."));
        QCOMPARE(unauthorized.count(), 1);
        // Signing in again gives a session that works.
        const QString again = login(owner);
        QVERIFY(!again.isEmpty());
        QVERIFY(post(again, QStringLiteral("/sync/handshake"), {}).response.ok);
    }

    void sessionLengthIsTheCloudsChoice()
    {
        // The length is set before signing up because a session gets its length when it is opened.
        QCOMPARE(
            m_standin.call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"session_seconds", 1}})
                .status,
            200);
        const Owner owner = signedUpOwner(QStringLiteral("short.session"));
        // Set to 2,592,000 seconds, which is 30 days, straight after the session was opened. This
        // keeps later tests from getting short sessions, and it must not lengthen the one already
        // given out: that one still ends after a second.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/guessing"), QJsonObject{{"session_seconds", 2592000}})
                .status,
            200);
        // Must be answered within the one second the session lives. The pause of 1,100 ms then
        // goes just past its end.
        QVERIFY(post(owner.token, QStringLiteral("/sync/handshake"), {}).response.ok);
        QTest::qWait(1100);
        QCOMPARE(post(owner.token, QStringLiteral("/sync/handshake"), {}).response.httpStatus, 401);
    }

    // Sessions the desk makes for itself while it is offline, one row for each form. The cloud
    // knows none of them and has to answer 401.
    void offlineSessionsAreNotCloudSessions_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addRow("offline owner") << "local-owner-session-123";
        QTest::addRow("offline staff") << "staff-local-session-5";
        QTest::addRow("demo") << "offline-demo-session-1";
    }
    void offlineSessionsAreNotCloudSessions()
    {
        QFETCH(QString, token);
        // Sent by hand: the desk itself never sends these.
        const auto answer = m_standin.call("POST", QStringLiteral("/solvanta/api/sync/handshake"), {},
                                           {{"Authorization", "Bearer " + token.toUtf8()}});
        QCOMPARE(answer.status, 401);
    }

    // ---- sync ----

    void pushMergesAndPullServesOtherDevices()
    {
        const Owner owner = signedUpOwner(QStringLiteral("merge"));
        // deviceA and deviceB hold session tokens, not device ids: two sign-ins of one owner stand
        // for two desks.
        const QString deviceA = owner.token;
        const QString deviceB = login(owner);
        QVERIFY(!deviceB.isEmpty());

        const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                           {QStringLiteral("debit"), 50}},
                               QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                           {QStringLiteral("credit"), 50}}};
        // Entries u1 and u2 both touch item-1, so their order matters: the first writes the row
        // and the second adds to it. The first also claims a foreign tenant_id, which the pull
        // below must show replaced by the owner's own.
        const QJsonArray batch{
            mutation(QStringLiteral("inventory_item"), QStringLiteral("item-1"), QStringLiteral("u1"),
                     {{QStringLiteral("name"), QStringLiteral("Bar soap")},
                      {QStringLiteral("tax_rate"), 16},
                      {QStringLiteral("unit_price"), 50},
                      {QStringLiteral("tenant_id"), QStringLiteral("someone-else")}}),
            // A restock sends only the keys it changed.
            mutation(QStringLiteral("inventory_item"), QStringLiteral("item-1"), QStringLiteral("u2"),
                     {{QStringLiteral("stock_qty"), 12}}),
            mutation(QStringLiteral("staff_member"), QStringLiteral("staff-1"), QStringLiteral("u3"),
                     {{QStringLiteral("name"), QStringLiteral("Wanjiru")},
                      {QStringLiteral("login_password"), QStringLiteral("4821")}}),
            mutation(QStringLiteral("journal_entry"), QStringLiteral("je-1"), QStringLiteral("u4"),
                     {{QStringLiteral("entry_number"), QStringLiteral("JE-0001")},
                      {QStringLiteral("lines"), lines}}),
            mutation(QStringLiteral("document"), QStringLiteral("doc-1"), QStringLiteral("u5"),
                     {{QStringLiteral("number"), QStringLiteral("RCP-1")}}),
            mutation(QStringLiteral("customer"), QStringLiteral("cust-1"), QStringLiteral("u6"),
                     {{QStringLiteral("name"), QStringLiteral("Juma")}}),
        };
        ApiResult r = push(deviceA, QStringLiteral("desktop-A"), batch);
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        const QJsonArray results = r.response.json.value(QStringLiteral("results")).toArray();
        // Six answers for six mutations, although two of them ended up in the same row: results
        // are given per mutation, in the order sent, so index 0 must carry u1 and index 5 must
        // carry u6.
        QCOMPARE(results.size(), 6);
        for (int i = 0; i < results.size(); ++i) {
            QCOMPARE(results[i].toObject().value(QStringLiteral("status")).toString(),
                     QStringLiteral("synced"));
            QCOMPARE(results[i].toObject().value(QStringLiteral("local_uuid")).toString(),
                     QStringLiteral("u%1").arg(i + 1));
        }

        const QJsonObject first = pull(deviceB);
        // The answer is made as it goes out, and is still the very text of
        // the whole object written at once.
        const StandinProcess::Answer raw =
            m_standin.call("GET", QStringLiteral("/solvanta/api/sync/pull"), QJsonObject(),
                           {{"Authorization", "Bearer " + deviceB.toUtf8()}});
        QCOMPARE(raw.status, 200);
        // One list is compared and not the whole answer, since server_time can differ between two
        // pulls. It also shows that a pull uses nothing up: without a cursor the same session gets
        // the same rows again.
        QCOMPARE(raw.json.value(QStringLiteral("inventory_items")), first.value(QStringLiteral("inventory_items")));
        // Parsing the body and writing it again compactly must give the same bytes, so key order,
        // number forms and escapes are exactly those of Qt's own compact writer.
        QCOMPARE(raw.body, QJsonDocument(raw.json).toJson(QJsonDocument::Compact));
        const QJsonArray items = first.value(QStringLiteral("inventory_items")).toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value(QStringLiteral("id")).toString(), QStringLiteral("item-1"));
        QCOMPARE(item.value(QStringLiteral("tenant_id")).toString(), owner.tenantId);
        QCOMPARE(item.value(QStringLiteral("name")).toString(), QStringLiteral("Bar soap"));
        QCOMPARE(item.value(QStringLiteral("tax_rate")).toDouble(), 16.0);
        // The stock comes from u2, which did not mention name or tax rate, and both are still
        // there from u1. A push merges keys into the stored row and does not replace it.
        QCOMPARE(item.value(QStringLiteral("stock_qty")).toDouble(), 12.0);
        const QJsonObject staff = first.value(QStringLiteral("staff")).toArray().first().toObject();
        QCOMPARE(staff.value(QStringLiteral("name")).toString(), QStringLiteral("Wanjiru"));
        // The password is accepted with the push but must not travel on to other devices.
        QVERIFY(!staff.contains(QStringLiteral("login_password")));
        const QJsonObject journal =
            first.value(QStringLiteral("journal_entries")).toArray().first().toObject();
        // The lines are pushed as "lines" and served as "lines_json", with the content unchanged.
        // Whoever reads a pull has to look for the second name.
        QCOMPARE(journal.value(QStringLiteral("lines_json")).toArray(), lines);
        QVERIFY(!journal.contains(QStringLiteral("lines")));
        // The document and the customer were answered "synced" above, yet the pull has no list for
        // them under either form of the name.
        for (const char *key : {"documents", "customers", "document", "customer"})
            QVERIFY2(!first.contains(QLatin1String(key)), key);
        // Lists with nothing to send must still be there as empty arrays: most of these kinds were
        // not pushed in this test at all.
        for (const char *key :
             {"inventory_categories", "departments", "positions", "roles", "attendances", "tasks",
              "leave_requests", "payroll_payments", "ledger_accounts", "vendors", "expenses_bills"})
            QVERIFY2(first.value(QLatin1String(key)).isArray(), key);

        // The pushing device is not sent its own rows back.
        QCOMPARE(pull(deviceA).value(QStringLiteral("inventory_items")).toArray().size(), 0);

        // The cursor: nothing new, then only what changed since.
        const QString cursor = first.value(QStringLiteral("server_time")).toString();
        QVERIFY(QDateTime::fromString(cursor, Qt::ISODateWithMs).isValid());
        QCOMPARE(pull(deviceB, cursor).value(QStringLiteral("inventory_items")).toArray().size(), 0);
        // Sends the new price and nothing else. The pull that follows must still bring the whole
        // row, name included, because the cursor chooses rows and not single keys.
        QVERIFY(push(deviceA, QStringLiteral("desktop-A"),
                     {mutation(QStringLiteral("inventory_item"), QStringLiteral("item-1"),
                               QStringLiteral("u7"), {{QStringLiteral("unit_price"), 55}})})
                    .response.ok);
        const QJsonObject second = pull(deviceB, cursor);
        const QJsonArray changed = second.value(QStringLiteral("inventory_items")).toArray();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().toObject().value(QStringLiteral("unit_price")).toDouble(), 55.0);
        QCOMPARE(changed.first().toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Bar soap"));
        // The staff row was not touched after the cursor, so it is not sent again.
        QCOMPARE(second.value(QStringLiteral("staff")).toArray().size(), 0);
        // Comparing as text works because the times are written in one fixed-width format, largest
        // unit first, so text order is time order.
        QVERIFY(second.value(QStringLiteral("server_time")).toString() > cursor);

        // A cursor in whole seconds (the desk's fallback) still finds the change.
        const QString wholeSeconds = QDateTime::fromString(cursor, Qt::ISODateWithMs).toString(Qt::ISODate);
        QCOMPARE(pull(deviceB, wholeSeconds).value(QStringLiteral("inventory_items")).toArray().size(), 1);
    }

    // Rows are stored as the compact writer writes them and sent on as
    // stored: whatever form a desk wrote a value in, the pull's answer is
    // still the very text of the whole object written at once, and gives
    // back the values pushed.
    void pullSendsEachRowAsTheWholeObjectWritesIt_data()
    {
        // Each row is the inside of a JSON object without its braces, kept as raw text. Building
        // it from a QJsonObject would already turn every value into the writer's form, and the
        // differences under test would be gone.
        QTest::addColumn<QByteArray>("payload"); // JSON text of the pushed payload's members
        QTest::addRow("plain texts and numbers") << QByteArray("\"name\":\"Bar soap\",\"unit_price\":50,\"tax_rate\":16");
        QTest::addRow("escapes and control characters")
            << QByteArray("\"name\":\"Say \\\"hi\\\"\\\\ \\/ tab\\t nl\\n cr\\r \\b\\f \\u0001 \\u001f \\u007f\"");
        QTest::addRow("non-Latin text")
            << QByteArray("\"name\":\"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8d\x9e\",\"unit\":\"\\u00e9\\ud83c\\udf5e\"");
        // The same numbers in unusual spellings: 1E2 is 100 and 0.1e1 is 1. The values must come
        // through, while the spelling may change to the compact writer's.
        QTest::addRow("number forms")
            << QByteArray("\"a\":1.50,\"b\":1E2,\"c\":-0,\"d\":0.1e1,\"e\":1e300,\"f\":5e-324,\"g\":0.1,\"h\":123456789.125,\"i\":-7");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. The next two are the ends of
        // the signed 64-bit range, and the last, 2^64, lies beyond it.
        QTest::addRow("large integers")
            << QByteArray("\"a\":9007199254740993,\"b\":-9223372036854775808,\"c\":9223372036854775807,\"d\":18446744073709551616");
        QTest::addRow("nested, null and booleans")
            << QByteArray("\"variants_json\":[{\"id\":\"v1\",\"stock_qty\":2.5,\"z\":null},{\"id\":\"v2\",\"a\":[true,false,[]]}],\"x\":{},\"is_active\":true,\"barcode\":null");
        QTest::addRow("keys in any order and to escape")
            << QByteArray("\"zeta\":1,\"Alpha\":2,\"al\\\"pha\":3,\"\\u00e9t\\u00e9\":4,\"\":5");
    }
    void pullSendsEachRowAsTheWholeObjectWritesIt()
    {
        QFETCH(QByteArray, payload);
        const Owner owner = signedUpOwner(
            QStringLiteral("form-%1").arg(QString::fromLatin1(QTest::currentDataTag()).toLower()).remove(QLatin1Char(' ')));
        const QString other = login(owner);
        QVERIFY(!other.isEmpty());
        // The request is put together as text so that the payload reaches the cloud byte for byte
        // as the row wrote it.
        const QByteArray body = "{\"device_id\":\"desktop-A\",\"mutations\":[{\"entity_type\":\"inventory_item\","
                                "\"entity_id\":\"item-1\",\"local_uuid\":\"u1\",\"operation\":\"update\","
                                "\"created_at\":\"2026-03-01T08:00:00.000Z\",\"payload\":{" +
                                payload + "}}]}";
        const QJsonObject sent = QJsonDocument::fromJson("{" + payload + "}").object();
        // Text that does not parse gives an empty object, so a slip in a data row stops here and
        // not in the comparison at the end.
        QVERIFY(!sent.isEmpty());
        const StandinProcess::Answer pushed =
            m_standin.callWithBody("POST", QStringLiteral("/solvanta/api/sync/push"), body,
                                   {{"Authorization", "Bearer " + owner.token.toUtf8()}});
        QCOMPARE(pushed.status, 200);
        const StandinProcess::Answer raw =
            m_standin.call("GET", QStringLiteral("/solvanta/api/sync/pull"), QJsonObject(),
                           {{"Authorization", "Bearer " + other.toUtf8()}});
        QCOMPARE(raw.status, 200);
        // Checks the text form of the answer; the values are checked separately below against what
        // was pushed.
        QCOMPARE(raw.body, QJsonDocument(raw.json).toJson(QJsonDocument::Compact));
        const QJsonArray items = raw.json.value(QStringLiteral("inventory_items")).toArray();
        QCOMPARE(items.size(), 1);
        QJsonObject item = items.first().toObject();
        // take() removes the two keys the cloud adds. What is left must equal the pushed object
        // exactly, so a lost key, a changed value or an extra key fails the last comparison.
        QCOMPARE(item.take(QStringLiteral("id")).toString(), QStringLiteral("item-1"));
        QCOMPARE(item.take(QStringLiteral("tenant_id")).toString(), owner.tenantId);
        QCOMPARE(item, sent);
    }

    void pushRefusals_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addRow("mutations not an array")
            << true << QJsonObject{{QStringLiteral("mutations"), QStringLiteral("x")}} << 422
            << "\"mutations\" must be an array.";
        // The body is a valid one with an empty list, so the missing session is the one reason
        // left for the refusal.
        QTest::addRow("no session") << false << QJsonObject{{QStringLiteral("mutations"), QJsonArray()}}
                                    << 401 << "Unauthenticated.";
    }
    void pushRefusals()
    {
        QFETCH(bool, signedIn);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // `signedIn` becomes 1 or 0 in the address, which keeps the two rows from registering the
        // same one. The signed-out row signs up as well and just does not use its token.
        const Owner owner = signedUpOwner(QStringLiteral("refusal-%1").arg(signedIn));
        const ApiResult r = post(signedIn ? owner.token : QString(), QStringLiteral("/sync/push"), body);
        QCOMPARE(r.response.httpStatus, status);
        QCOMPARE(r.response.error, error);
    }

    void incompleteMutationIsRejectedTheRestSynced()
    {
        const Owner owner = signedUpOwner(QStringLiteral("partial"));
        // The first entry has an empty entity id. It is rejected on its own: the request as a
        // whole stays ok and the entry after it is still stored, so a desk must read the status of
        // each result and not just that of the answer.
        const ApiResult r =
            push(owner.token, QStringLiteral("desktop-P"),
                 {mutation(QStringLiteral("vendor"), QString(), QStringLiteral("bad"), {}),
                  mutation(QStringLiteral("vendor"), QStringLiteral("v-1"), QStringLiteral("good"),
                           {{QStringLiteral("name"), QStringLiteral("Acme")}})});
        QVERIFY(r.response.ok);
        const QJsonArray results = r.response.json.value(QStringLiteral("results")).toArray();
        QCOMPARE(results[0].toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("rejected"));
        QCOMPARE(results[1].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    }

    void tenantResetRemovesServerRowsByScope()
    {
        const Owner owner = signedUpOwner(QStringLiteral("reset"));
        // The rows are pushed by one session and counted through another, because a session is not
        // sent its own rows back: pulling with owner.token would show 0 before any reset.
        const QString other = login(owner);
        QVERIFY(push(owner.token, QStringLiteral("desktop-R"),
                     {mutation(QStringLiteral("inventory_item"), QStringLiteral("i"), QStringLiteral("a"),
                               {{QStringLiteral("name"), QStringLiteral("Rice")}}),
                      mutation(QStringLiteral("attendance"), QStringLiteral("t"), QStringLiteral("b"),
                               {{QStringLiteral("staff_name"), QStringLiteral("Ali")}})})
                    .response.ok);
        // The refusals differ in one argument at a time: first the password is wrong, which gives
        // 403, then the password is right but the word is in lower case, which gives 422.
        const auto reset = [&](const QString &scope, const QString &password, const QString &confirmation) {
            return post(owner.token, QStringLiteral("/tenant/reset"),
                        QJsonObject{{QStringLiteral("scope"), scope},
                                    {QStringLiteral("password"), password},
                                    {QStringLiteral("confirmation"), confirmation}});
        };
        ApiResult r = reset(QStringLiteral("transactions_only"), QStringLiteral("wrong-password"),
                            QStringLiteral("RESET"));
        QCOMPARE(r.response.httpStatus, 403);
        QCOMPARE(r.response.error, QStringLiteral("The owner password is not correct."));
        r = reset(QStringLiteral("transactions_only"), owner.password, QStringLiteral("reset"));
        QCOMPARE(r.response.httpStatus, 422);
        // Both refused resets have left the data alone, so the 0 after the next reset is the work
        // of that reset.
        QCOMPARE(pull(other).value(QStringLiteral("attendances")).toArray().size(), 1);

        QVERIFY(
            reset(QStringLiteral("transactions_only"), owner.password, QStringLiteral("RESET")).response.ok);
        // The narrow scope removes the attendance and keeps the catalogue item; the full scope
        // below removes that too.
        QJsonObject rows = pull(other);
        QCOMPARE(rows.value(QStringLiteral("attendances")).toArray().size(), 0);
        QCOMPARE(rows.value(QStringLiteral("inventory_items")).toArray().size(), 1);

        QVERIFY(reset(QStringLiteral("full"), owner.password, QStringLiteral("RESET")).response.ok);
        QCOMPARE(pull(other).value(QStringLiteral("inventory_items")).toArray().size(), 0);
    }

    void handshakeFlagsAreOneShot()
    {
        const Owner owner = signedUpOwner(QStringLiteral("handshake"));
        // With nothing waiting, the handshake answers with an empty object; this is the state the
        // last check must find again.
        QCOMPARE(post(owner.token, QStringLiteral("/sync/handshake"), {}).response.json, QJsonObject());
        // Both flags are set for the shop as a whole, by tenant id, and not for one session. The
        // next handshake delivers them and clears them in the same step, so a desk that loses that
        // answer does not get it again.
        QCOMPARE(
            m_standin
                .call("POST", QStringLiteral("/_standin/tenants/%1/handshake").arg(owner.tenantId),
                      QJsonObject{{QStringLiteral("flush_local"), true}, {QStringLiteral("handshake"), true}})
                .status,
            200);
        const QJsonObject once = post(owner.token, QStringLiteral("/sync/handshake"), {}).response.json;
        QCOMPARE(once.value(QStringLiteral("flush_local")).toBool(), true);
        QCOMPARE(once.value(QStringLiteral("handshake"))
                     .toObject()
                     .value(QStringLiteral("tenant"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
                 owner.tenantId);
        QCOMPARE(post(owner.token, QStringLiteral("/sync/handshake"), {}).response.json, QJsonObject());
    }

    void exchangeRatesOfTheBaseCurrency()
    {
        const Owner owner = signedUpOwner(QStringLiteral("fx"));
        const ApiResult r = get(owner.token, QStringLiteral("/sync/fx-rates"),
                                {{QStringLiteral("base"), QStringLiteral("KES")}});
        QVERIFY(r.response.ok);
        // Starts at 0 so that a list without US dollars fails the range check below.
        double usd = 0;
        for (const QJsonValue &rate : r.response.json.value(QStringLiteral("rates")).toArray()) {
            QVERIFY(rate.toObject().value(QStringLiteral("target_currency")).toString() !=
                    QLatin1String("KES"));
            if (rate.toObject().value(QStringLiteral("target_currency")).toString() == QLatin1String("USD"))
                usd = rate.toObject().value(QStringLiteral("rate")).toDouble();
        }
        // Fixes the direction of the rates: target currency per unit of the base. Written the
        // other way round, as shillings per dollar, the figure would be above 1.
        QVERIFY(usd > 0 && usd < 1); // US dollars per shilling
        QCOMPARE(get(owner.token, QStringLiteral("/sync/fx-rates"),
                     {{QStringLiteral("base"), QStringLiteral("XYZ")}})
                     .response.httpStatus,
                 422);
    }

    // ---- relay, feedback ----

    void heartbeatBindsThePairAndDrainsMutations()
    {
        // The heartbeat is sent without a session: the pair id and auth hash alone identify the
        // desk.
        const QJsonObject beat{{QStringLiteral("pair_id"), QStringLiteral("pair-7")},
                               {QStringLiteral("auth_hash"), QStringLiteral("hash-A")},
                               {QStringLiteral("device_id"), QStringLiteral("desktop-H")},
                               {QStringLiteral("snapshot"), QJsonObject{{QStringLiteral("sales_today"), 3}}}};
        ApiResult r = post(QString(), QStringLiteral("/monitor/heartbeat"), beat);
        QVERIFY2(r.response.ok, qPrintable(r.response.error));
        QCOMPARE(r.response.json.value(QStringLiteral("pending_mutations")).toArray().size(), 0);
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/monitor/pair-7/mutations"),
                           QJsonObject{{QStringLiteral("mutations"),
                                        QJsonArray{QJsonObject{
                                            {QStringLiteral("type"), QStringLiteral("clock_in")}}}}})
                     .status,
                 200);
        r = post(QString(), QStringLiteral("/monitor/heartbeat"), beat);
        // The queued entry comes with the first heartbeat after it was added, and the next one
        // finds the queue empty. It is handed out once, with no confirmation from the desk in
        // between.
        QCOMPARE(r.response.json.value(QStringLiteral("pending_mutations")).toArray().size(), 1);
        r = post(QString(), QStringLiteral("/monitor/heartbeat"), beat);
        QCOMPARE(r.response.json.value(QStringLiteral("pending_mutations")).toArray().size(), 0);
        // The first heartbeat tied pair-7 to hash-A. The same pair with another hash is refused
        // with 403, so nobody else can replace the snapshot or collect the pending entries.
        QJsonObject impostor = beat;
        impostor.insert(QStringLiteral("auth_hash"), QStringLiteral("hash-B"));
        QCOMPARE(post(QString(), QStringLiteral("/monitor/heartbeat"), impostor).response.httpStatus, 403);
    }

    // The desk's monitor link opens the phone's page: the shop, and what the
    // relay last heard from the pair once the desk has sent a heartbeat.
    void monitorLinkOpensThePhonePage()
    {
        VaultDatabase *vault = m_vault->get();
        const QString token = vault->regenerateMonitorPairingToken();
        QVERIFY(!token.isEmpty());
        const QUrl link(remoteMonitorUrl(vault, 8765, {QStringLiteral("127.0.0.1")}));
        QVERIFY2(link.toString().startsWith(m_standin.root()), qPrintable(link.toString()));
        // Builds the request a browser would make from the link: path and query, without the
        // fragment. Full encoding keeps special characters in the form they have on the wire.
        const QString path = link.path(QUrl::FullyEncoded) + u'?' + link.query(QUrl::FullyEncoded);
        StandinProcess::Answer page = m_standin.call("GET", path);
        QCOMPARE(page.status, 200);
        QVERIFY2(page.body.contains("No heartbeat from this desk yet."), page.body.constData());
        const QString shop = vault->loadTenantProfile().name;
        // The name is compared in its HTML-escaped form because that is how the page must print
        // it; a name with an ampersand would not be found otherwise. A vault without a name skips
        // the check.
        if (!shop.isEmpty()) QVERIFY(page.body.contains(shop.toHtmlEscaped().toUtf8()));
        // The key is the link's fragment: it never reaches the page's host.
        QVERIFY(!page.body.contains(token.toUtf8()));
        // The pair id is worked out from the pairing token and has to match the one in the link.
        // Were they different, the page would go on saying that no heartbeat has come.
        const QJsonObject beat{{QStringLiteral("pair_id"), lanPairId(token)},
                               {QStringLiteral("auth_hash"), QStringLiteral("hash-M")},
                               {QStringLiteral("snapshot"), QJsonObject{{QStringLiteral("sales_today"), 41}}}};
        QVERIFY(post(QString(), QStringLiteral("/monitor/heartbeat"), beat).response.ok);
        page = m_standin.call("GET", path);
        QCOMPARE(page.status, 200);
        QVERIFY2(page.body.contains("sales_today"), page.body.constData());
        QVERIFY(page.body.contains("Last heartbeat:"));
    }

    void feedbackIsServedOnce()
    {
        // The feedback is filed under the owner's e-mail address and read back with the owner's
        // token, so both must belong to one account.
        const Owner owner = signedUpOwner(QStringLiteral("feedback"));
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/feedback"),
                           QJsonObject{{QStringLiteral("email"), owner.email},
                                       {QStringLiteral("customer_name"), QStringLiteral("Juma")},
                                       {QStringLiteral("message"), QStringLiteral("Great service")},
                                       {QStringLiteral("rating"), 5}})
                     .status,
                 201);
        const QJsonArray first = get(owner.token, QStringLiteral("/integrations/feedback"))
                                     .response.json.value(QStringLiteral("data"))
                                     .toArray();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Great service"));
        QVERIFY(!first.first().toObject().value(QStringLiteral("id")).toString().isEmpty());
        // Reading takes the entries off the list, so the desk must keep what the first call gave
        // it.
        QCOMPARE(get(owner.token, QStringLiteral("/integrations/feedback"))
                     .response.json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 0);
    }

    // ---- managed M-Pesa ----

    void stkOutcomeByPhone_data()
    {
        // The phone number picks the outcome. `checks` lists the status expected from each verify
        // call in turn; the repeated last entries show that a cleared or cancelled payment stays
        // that way, while one that never settles stays pending.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<QStringList>("checks");
        QTest::addRow("pays on the second check")
            << "254712345678" << true << QStringList{"pending", "cleared", "cleared"};
        QTest::addRow("customer cancels") << "254700000000" << true << QStringList{"cancelled", "cancelled"};
        QTest::addRow("never settles")
            << "254711111111" << true << QStringList{"pending", "pending", "pending"};
        QTest::addRow("phone refuses the prompt") << "254722222222" << false << QStringList();
    }
    void stkOutcomeByPhone()
    {
        QFETCH(QString, phone);
        QFETCH(bool, prompted);
        QFETCH(QStringList, checks);
        // One owner per row, named after the phone number, so that the rows do not register the
        // same address.
        const Owner owner = signedUpOwner(QStringLiteral("stk-") + phone);
        ApiResult r = post(owner.token, QStringLiteral("/payments/initiate"),
                           QJsonObject{{QStringLiteral("provider"), QStringLiteral("mpesa")},
                                       {QStringLiteral("payment_method"), QStringLiteral("mpesa_stk")},
                                       {QStringLiteral("amount"), 250.0},
                                       {QStringLiteral("currency"), QStringLiteral("KES")},
                                       {QStringLiteral("phone_number"), phone},
                                       {QStringLiteral("description"), QStringLiteral("Sale")}});
        QCOMPARE(r.response.ok, prompted);
        if (!prompted) {
            QCOMPARE(r.response.httpStatus, 422);
            QCOMPARE(r.response.json.value(QStringLiteral("success")).toBool(true), false);
            // The refused row has to leave here: it has no reference to verify and its `checks`
            // list is empty, on which last() below must not be called.
            return;
        }
        const QString ref = r.response.json.value(QStringLiteral("provider_ref")).toString();
        QVERIFY(ref.startsWith(QLatin1String("WLT-")));
        QString receipt;
        // Each verify call moves the payment on, so the order of the list matters. For the paying
        // phone the first check gives pending and the second cleared. `receipt` keeps the number
        // from the last check.
        for (const QString &expected : checks) {
            r = post(owner.token, QStringLiteral("/payments/verify"),
                     QJsonObject{{QStringLiteral("provider"), QStringLiteral("mpesa")},
                                 {QStringLiteral("provider_ref"), ref}});
            QVERIFY(r.response.ok);
            QCOMPARE(r.response.json.value(QStringLiteral("status")).toString(), expected);
            receipt = r.response.json.value(QStringLiteral("receipt_number")).toString();
        }
        if (checks.last() == QLatin1String("cleared")) {
            QCOMPARE(receipt.size(), 10);
            // The payer's confirmation SMS carries the receipt the cashier may type.
            QVERIFY(m_standin.mailbox(phone)
                        .last()
                        .toObject()
                        .value(QStringLiteral("body"))
                        .toString()
                        .startsWith(receipt));
        }
    }

    void stkSettledByHandAndSwitchedOff()
    {
        const Owner owner = signedUpOwner(QStringLiteral("stk-hand"));
        // The same request is used twice: it must go through now and be refused once managed
        // payments are switched off, so the switch is the difference between the two answers.
        const QJsonObject initiate{{QStringLiteral("provider"), QStringLiteral("mpesa")},
                                   {QStringLiteral("amount"), 99},
                                   {QStringLiteral("phone_number"), QStringLiteral("254799111111")}};
        const QString ref = post(owner.token, QStringLiteral("/payments/initiate"), initiate)
                                .response.json.value(QStringLiteral("provider_ref"))
                                .toString();
        // Completes the payment from outside. The very first verify then finds it cleared, with no
        // pending answer before it.
        QCOMPARE(m_standin.call("POST", QStringLiteral("/_standin/mpesa/%1/complete").arg(ref)).status, 200);
        const ApiResult r = post(owner.token, QStringLiteral("/payments/verify"),
                                 QJsonObject{{QStringLiteral("provider"), QStringLiteral("mpesa")},
                                             {QStringLiteral("provider_ref"), ref}});
        QCOMPARE(r.response.json.value(QStringLiteral("status")).toString(), QStringLiteral("cleared"));

        QVERIFY(get(owner.token, QStringLiteral("/payments/gateways"))
                    .response.json.value(QStringLiteral("managed_payments_enabled"))
                    .toBool());
        // Switches managed payments off for this shop by its tenant id, so the owners of other
        // tests keep theirs.
        m_standin.call("POST", QStringLiteral("/_standin/tenants/%1/managed-payments").arg(owner.tenantId),
                       QJsonObject{{QStringLiteral("enabled"), false}});
        QCOMPARE(post(owner.token, QStringLiteral("/payments/initiate"), initiate).response.httpStatus, 403);
        // The shop can still save M-Pesa credentials of its own while the managed service is off.
        // The secret is a rare word so that the search of the log at the end cannot match anything
        // else.
        QVERIFY(
            post(owner.token, QStringLiteral("/integrations"),
                 QJsonObject{{QStringLiteral("channel"), QStringLiteral("payment")},
                             {QStringLiteral("provider"), QStringLiteral("mpesa")},
                             {QStringLiteral("is_active"), true},
                             {QStringLiteral("credentials"),
                              QJsonObject{{QStringLiteral("consumer_secret"), QStringLiteral("s3cret")}}}})
                .response.ok);
        const QJsonObject gateways = get(owner.token, QStringLiteral("/payments/gateways")).response.json;
        // The default is true where false is expected, here and for Paystack below, so that a
        // missing key fails the check; where true is expected the usual default of false does the
        // same.
        QCOMPARE(gateways.value(QStringLiteral("managed_payments_enabled")).toBool(true), false);
        QCOMPARE(gateways.value(QStringLiteral("has_own_mpesa")).toBool(), true);
        QCOMPARE(gateways.value(QStringLiteral("has_own_paystack")).toBool(true), false);
        // Credential values never reach the stand-in's output.
        QVERIFY(!m_standin.log().contains(QStringLiteral("s3cret")));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The class is declared in a .cpp file, so
// the .moc include after this is needed for its signals and slots code to be built.
QTEST_GUILESS_MAIN(TestStandinCloud)
#include "tst_standincloud.moc"
