// Registration, e-mail verification and password reset through the sign-in
// window, against the local stand-in: the code from the stand-in's mailbox
// gives a verified session; with the cloud unreachable the desk's own code
// activates the business locally (within 15 minutes), but a refusal from the
// cloud stays a refusal; the reset with a mailed code, and the offline reset
// with the recovery code (never the business phone).
#include "AuthTestKit.h"

#include "shell/auth/AttemptGuard.h"
#include "shell/auth/EmailVerificationDialog.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/PasswordResetDialog.h"
#include "shell/auth/RecoveryCodeDialog.h"
#include "shell/auth/ServerAddress.h"
#include "shell/auth/VerificationCode.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QStackedWidget>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Kept in lower case because the vault keys built from it use the lower-case address, even where a
// test types it with capitals.
constexpr char kOwner[] = "njeri@duka.example";
constexpr char kPassword[] = "Mango#Tree7";

// Opens the registration page and fills in the form without sending it, so that the caller can set
// up its dialog watcher before it clicks Create Business Account.
void fillRegistration(AuthWindow *w, const QString &email, const QString &password, const QString &confirm)
{
    click(w, QStringLiteral("  Create Business..."));
    // The page must have changed before typing starts, since the fields filled in below belong to
    // page 1 of the stack.
    QCOMPARE(w->findChild<QStackedWidget *>()->currentIndex(), 1);
    typeInto(w, QStringLiteral("BusinessNameField"), QStringLiteral("Duka La Mama"));
    typeInto(w, QStringLiteral("FullNameField"), QStringLiteral("Mama Njeri"));
    typeInto(w, QStringLiteral("PhoneField"), QStringLiteral("+254 711 222 333"));
    typeInto(w, QStringLiteral("RegisterEmailField"), email);
    typeInto(w, QStringLiteral("PasswordField"), password);
    typeInto(w, QStringLiteral("ConfirmPasswordField"), confirm);
    auto *countries = w->findChild<QComboBox *>(QStringLiteral("CountryCombo"));
    // The country is picked by its stored code and not by its label. The first test relies on this
    // choice when it expects TZ and the currency TZS.
    countries->setCurrentIndex(countries->findData(QStringLiteral("TZ")));
}

// Types the code into the verification dialog and presses Return.
void enterCode(QDialog *d, const QString &code)
{
    typeInto(d, QStringLiteral("VerificationCodeField"), code);
    QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("VerificationCodeField")), Qt::Key_Return);
}

// Reads a label by its object name. The label must exist in the dialog, because the result of
// findChild() is used without a null check.
QString banner(QDialog *d, const char *name)
{
    return d->findChild<QLabel *>(QLatin1String(name))->text();
}

// The owner account this desk keeps, with a recovery code the owner wrote down.
QString keepOwnerWithRecoveryCode(VaultDatabase *vault)
{
    TenantProfile business;
    business.id = QStringLiteral("biz-duka");
    business.name = QStringLiteral("Duka La Mama");
    // The offline reset rows try this number, whole and in part, as a code, and it must not work.
    business.phone = QStringLiteral("+254 711 222 333");
    vault->saveTenantProfile(business);
    vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), QLatin1String(kOwner));
    // Only the hash is kept. A refused reset is recognised later by this old password still
    // matching it.
    vault->writeSecureValue(QLatin1String(kLocalOwnerPassHashKey),
                            hashOwnerSecret(QStringLiteral("forgotten-1")));
    vault->writeSecureValue(QStringLiteral("email_verified:") + QLatin1String(kOwner),
                            QStringLiteral("true"));
    const QString code = makeRecoveryCode();
    // The code is stored for this one address, which is why the row with another e-mail must fail.
    // The plain code goes back to the caller, who has to type it.
    storeRecoveryCode(vault, QLatin1String(kOwner), code);
    return code;
}

} // namespace

// The tests share one pattern. A SignInDesk is opened, a whenModal() watcher is armed, and then a
// click opens the modal dialog that the watcher works through. The order matters: the click does
// not come back until the dialog closes, so a watcher armed later would never get its turn. The
// returned timer must stay in a variable for as long as the watcher is needed. Checks inside a
// watcher only leave the lambda, so results are copied out and compared after the click.
class TestAuthRegistration : public QObject {
    Q_OBJECT
private slots:
    void registrationWithTheMailedCode();
    void registrationFormChecks_data();
    void registrationFormChecks();
    void registrationRefusedByTheCloud();
    void offlineRegistrationActivatesLocally_data();
    void offlineRegistrationActivatesLocally();
    void cloudRefusalOfTheDesksCodeStaysARefusal();
    void registrationCodeAttemptLimit();
    void resendReplacesTheCode();
    void resetWithTheMailedCode();
    void offlineResetNeedsTheRecoveryCode_data();
    void offlineResetNeedsTheRecoveryCode();
    void resetFormChecks_data();
    void resetFormChecks();
    void screenshots();
};

void TestAuthRegistration::registrationWithTheMailedCode()
{
    SignInDesk desk;
    // open() returns an error text, so an empty string means that the desk is ready.
    QVERIFY2(desk.open().isEmpty(), qPrintable(desk.standin.lastError));
    // The address is typed with capitals on purpose. The banner, the mailbox and the vault keys
    // below must all have it in lower case.
    fillRegistration(desk.window.get(), QStringLiteral("Njeri@Duka.example"), QLatin1String(kPassword),
                     QLatin1String(kPassword));

    QString mailed, shownRecovery;
    // Declared outside the watcher so that the second timer is still alive when the recovery
    // dialog appears, even if the first callback has already returned.
    std::unique_ptr<QTimer> inner;
    auto watch = whenModal<EmailVerificationDialog>([&](EmailVerificationDialog *d) {
        QCOMPARE(
            banner(d, "VerificationBanner"),
            QStringLiteral("Verification code sent to njeri@duka.example. Enter the 6-digit code below."));
        mailed = codeFromMailbox(desk.standin, QLatin1String(kOwner));
        QVERIFY(!mailed.isEmpty());
        // Armed before the code is entered, because a correct code leads straight on to the
        // recovery dialog, which waits for its button.
        inner = whenModal<RecoveryCodeDialog>([&](RecoveryCodeDialog *r) {
            // Read here because the dialog is gone afterwards. The test later checks that the code
            // shown is the one the vault accepts.
            shownRecovery = r->findChild<QLabel *>(QStringLiteral("RecoveryCode"))->text();
            click(r, QStringLiteral("  I Have Stored It Safely"));
        });
        // Typed with a blank and a dash between the groups.
        enterCode(d, mailed.left(3) + QStringLiteral(" -") + mailed.mid(3));
    });
    click(desk.window.get(), QStringLiteral("  Create Business Account"));
    // The answers come over the network, so acceptance is awaited and not compared at once.
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 30000);

    VaultDatabase *vault = desk.fresh.get();
    // This prefix marks a session given by the cloud. A business activated on the desk alone gets
    // local-owner-session- instead.
    QVERIFY(vault->authToken().startsWith(QStringLiteral("sdc_")));
    const TenantProfile business = vault->loadTenantProfile();
    QCOMPARE(business.name, QStringLiteral("Duka La Mama"));
    QCOMPARE(business.country_code, QStringLiteral("TZ"));
    // The form only set the country, so the currency must have been derived from it: TZ gives TZS.
    QCOMPARE(business.base_currency, QStringLiteral("TZS"));
    QCOMPARE(vault->readSecureValue(QStringLiteral("email_verified:") + QLatin1String(kOwner)),
             QStringLiteral("true"));
    // A code that has been used must not stay pending; reading its key now gives the empty
    // default.
    QCOMPARE(vault->readSecureValue(QLatin1String(kPendingCodePrefix) + QLatin1String(kOwner)), QString());
    // The owner password is also kept on the desk as a hash, which a later offline sign-in or
    // reset can work with.
    QCOMPARE(matchOwnerSecret(QLatin1String(kPassword),
                              vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey))),
             OwnerSecretMatch::Match);
    QVERIFY(recoveryCodeMatches(vault, QLatin1String(kOwner), shownRecovery));
    QVERIFY(vaultHoldsBusiness(vault));
    // Return in the code field verified, and did nothing else (no new code).
    QCOMPARE(desk.standin.mailbox(QLatin1String(kOwner)).size(), 1);
    // The maker's relay heard of the registration and of its verification.
    QTRY_VERIFY(
        desk.standin.log().contains(QStringLiteral("POST /api/solvanta-desk/register-verify-otp -> 200")));
    QVERIFY(desk.standin.log().contains(QStringLiteral("POST /api/solvanta-desk/register-send-otp -> 200")));
}

void TestAuthRegistration::registrationFormChecks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("field");
    // A value that puts right only the marked field. The test types it to see the mark go away and
    // does not send the form again.
    QTest::addColumn<QString>("fixed");
    const QString missing = QStringLiteral(
        "Please fill in your business name, full name, valid email, and a 6+ character password.");
    // The missing text covers several fields at once, so the field column is what tells which of
    // them has to be marked.
    QTest::addRow("no at sign") << "njeri.duka.example"
                                << "Mango#Tree7"
                                << "Mango#Tree7" << missing << "RegisterEmailField"
                                << "njeri@duka.example";
    // Five characters are one short of the minimum and Mango7 has six. The confirmation still says
    // Mango after that, yet the mark on the password field must go.
    QTest::addRow("five characters") << QString::fromLatin1(kOwner) << "Mango"
                                     << "Mango" << missing << "PasswordField"
                                     << "Mango7";
    // The only difference is a blank at the end, so the passwords must be compared as typed,
    // without trimming.
    QTest::addRow("confirmation differs") << QString::fromLatin1(kOwner) << "Mango#Tree7"
                                          << "Mango#Tree7 "
                                          << "Passwords do not match." << "ConfirmPasswordField"
                                          << "Mango#Tree7";
}

void TestAuthRegistration::registrationFormChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(QString, fixed);
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    fillRegistration(desk.window.get(), email, password, confirm);
    click(desk.window.get(), QStringLiteral("  Create Business Account"));
    // The reason shows beside the form, the field it is about is marked, and
    // nothing else is.
    auto *reason = desk.window->findChild<QLabel *>(QStringLiteral("RegisterFormError"));
    QVERIFY(reason->isVisibleTo(desk.window.get()));
    QCOMPARE(reason->text(), shown);
    // Goes over every line edit in the window. A field that never had the property reads as false,
    // so exactly one field, the expected one, may be marked.
    for (QLineEdit *edit : desk.window->findChildren<QLineEdit *>())
        QCOMPARE(edit->property("sd_invalid").toBool(), edit->objectName() == field);
    // The status line of the window stays empty, as the reason belongs to the form.
    QVERIFY(desk.status().isEmpty());
    // Put right, the field loses its mark and the reason goes.
    auto *marked = desk.window->findChild<QLineEdit *>(field);
    // Cleared first because keyClicks() adds to the text that is already there. Typing alone must
    // take the mark away, without another click on the button.
    marked->clear();
    QTest::keyClicks(marked, fixed);
    QVERIFY(!marked->property("sd_invalid").toBool());
    QVERIFY(!reason->isVisibleTo(desk.window.get()));
    // The default none tells a key that was never written from one holding an empty text. A form
    // stopped by its checks must neither store a code nor send a mail.
    QCOMPARE(desk.fresh->readSecureValue(QLatin1String(kPendingCodePrefix) + email.toLower(),
                                         QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(desk.standin.mailbox().size(), 0);
}

void TestAuthRegistration::registrationRefusedByTheCloud()
{
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    // The address already has an account at the cloud, so the registration reaches it and is
    // turned down there.
    QVERIFY(desk.cloudAccount(QLatin1String(kOwner), QLatin1String(kPassword), QStringLiteral("Taken")));
    bool dialogShown = false;
    auto watch = whenModal<EmailVerificationDialog>([&dialogShown](EmailVerificationDialog *d) {
        // The dialog should not open at all. If it does, it is noted and closed at once, so that
        // the test fails instead of hanging.
        dialogShown = true;
        d->reject();
    });
    fillRegistration(desk.window.get(), QLatin1String(kOwner), QLatin1String(kPassword),
                     QLatin1String(kPassword));
    click(desk.window.get(), QStringLiteral("  Create Business Account"));
    QTRY_COMPARE_WITH_TIMEOUT(desk.status(), QStringLiteral("The email has already been taken."), 20000);
    // Gives the watcher's timer a little more time, so that a dialog opening just after the status
    // text would still be noticed.
    QTest::qWait(60);
    QVERIFY(!dialogShown);
    QCOMPARE(desk.fresh->authToken(), QString());
}

void TestAuthRegistration::offlineRegistrationActivatesLocally_data()
{
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<bool>("activates");
    // The limit includes its last minute: 15 minutes, or 900 seconds, still activates and 16
    // minutes, or 960 seconds, does not.
    QTest::addRow("at once") << 0 << true;
    QTest::addRow("after 15 minutes") << 15 << true;
    QTest::addRow("after 16 minutes") << 16 << false;
}

void TestAuthRegistration::offlineRegistrationActivatesLocally()
{
    QFETCH(int, minutesLater);
    QFETCH(bool, activates);
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    // Another owner's business is stored on this desk.
                    TenantProfile other;
                    // This business is the current one at the start. Registering must create a
                    // separate business beside it and must not overwrite it.
                    other.id = QStringLiteral("biz-other");
                    other.name = QStringLiteral("Other Shop");
                    other.email = QStringLiteral("other@shop.example");
                    vault->saveTenantProfile(other);
                    // Cut off while the desk is still being opened, so the registration finds no
                    // cloud and has to fall back on the desk's own code.
                    desk.cutTheCloudOff();
                })
                .isEmpty());
    fillRegistration(desk.window.get(), QLatin1String(kOwner), QLatin1String(kPassword),
                     QLatin1String(kPassword));
    QString error;
    std::unique_ptr<QTimer> inner;
    auto watch = whenModal<EmailVerificationDialog>([&](EmailVerificationDialog *d) {
        // The desk made this code itself when the form was sent, so it is read from the vault.
        const QString made =
            desk.fresh->readSecureValue(QLatin1String(kPendingCodePrefix) + QLatin1String(kOwner));
        // The clock moves after the code was made and before it is entered, so the age of the code
        // is exactly minutesLater.
        desk.now = desk.now.addSecs(minutesLater * 60);
        inner = whenModal<RecoveryCodeDialog>(
            [](RecoveryCodeDialog *r) { click(r, QStringLiteral("  I Have Stored It Safely")); });
        enterCode(d, made);
        // Only the late code leaves the dialog open. Its first banner begins with Verification
        // code, so a different beginning means that the answer has arrived. Back then closes the
        // dialog, which lets the click below return.
        if (!activates) {
            QTRY_VERIFY_WITH_TIMEOUT(
                !banner(d, "VerificationBanner").startsWith(QStringLiteral("Verification code")), 20000);
            error = banner(d, "VerificationBanner");
            click(d, QStringLiteral("Back"));
        }
    });
    click(desk.window.get(), QStringLiteral("  Create Business Account"));
    VaultDatabase *vault = desk.fresh.get();
    if (activates) {
        QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 30000);
        const UserProfile user = vault->loadUserProfile();
        // The local session is tied to the new owner: the fixed prefix followed by the id of the
        // stored user.
        QCOMPARE(vault->authToken(), QStringLiteral("local-owner-session-") + user.id);
        QVERIFY(vault->currentTenantId() != QStringLiteral("biz-other"));
        QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Duka La Mama"));
        // The owner of a locally activated business gets the single entry * as permissions.
        QCOMPARE(user.permissions, QStringList{QStringLiteral("*")});
        // The earlier business must still be in the vault and open to being restored, although it
        // is no longer the current one.
        QVERIFY(vault->restoreBusinessProfile(QStringLiteral("biz-other")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 30000);
        QVERIFY(!desk.accepted());
        QCOMPARE(vault->authToken(), QString());
        // A code that is too old changes nothing: no session, and the earlier business stays
        // current.
        QCOMPARE(vault->currentTenantId(), QStringLiteral("biz-other"));
    }
}

void TestAuthRegistration::cloudRefusalOfTheDesksCodeStaysARefusal()
{
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    // The cloud holds this registration with another code than the desk's.
    const auto reg = desk.standin.call("POST", QStringLiteral("/solvanta/api/auth/register"),
                                       QJsonObject{{"company_name", "Duka"},
                                                   {"name", "Mama Njeri"},
                                                   {"email", kOwner},
                                                   {"password", kPassword},
                                                   {"password_confirmation", kPassword},
                                                   {"verification_code", "111111"}});
    // The registration must really exist at the cloud. Otherwise the refusal below could have
    // another cause than the wrong code.
    QCOMPARE(reg.status, 201);
    // The desk would accept 222222 by itself and the cloud expects 111111. As the cloud can be
    // reached, its answer must win over the local match.
    storePendingCode(desk.fresh.get(), QLatin1String(kOwner), QStringLiteral("222222"), desk.now);

    QString shown;
    auto watch = whenModal<EmailVerificationDialog>([&shown](EmailVerificationDialog *d) {
        enterCode(d, QStringLiteral("222222"));
        // Waits for the answer by watching the banner leave its opening text, and copies it before
        // Back closes the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(
            !banner(d, "VerificationBanner").startsWith(QStringLiteral("Verification code")), 20000);
        shown = banner(d, "VerificationBanner");
        click(d, QStringLiteral("Back"));
    });
    click(desk.window.get(), QStringLiteral("  Create Business..."));
    typeInto(desk.window.get(), QStringLiteral("RegisterEmailField"), QLatin1String(kOwner));
    // This link opens the verification dialog for the typed address without sending the form, so
    // the code stored above is not replaced by a new one.
    click(desk.window.get(), QStringLiteral("Already received a 6-digit verification code? Enter Code"));
    QCOMPARE(shown, QStringLiteral("The verification code is not valid."));
    QCOMPARE(desk.fresh->authToken(), QString());
    // The sign-in window stays open after the refusal, so the person can try again.
    QVERIFY(desk.window->isVisible());
}

void TestAuthRegistration::registrationCodeAttemptLimit()
{
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *) { desk.cutTheCloudOff(); }).isEmpty());
    // Stored with the desk's own clock, which does not move in this test. The code therefore stays
    // fresh and the wait stays at a full 5 minutes.
    storePendingCode(desk.fresh.get(), QLatin1String(kOwner), QStringLiteral("123456"), desk.now);
    QStringList banners;
    auto watch = whenModal<EmailVerificationDialog>([&](EmailVerificationDialog *d) {
        // One try more than the limit, to see both the failure that starts the lock and a try made
        // during it.
        for (int i = 0; i < kMaxWrongAttempts + 1; ++i) {
            // With a limit of five this gives 654320 to 654325, six different codes, none of them
            // the stored 123456.
            enterCode(d, QStringLiteral("65432%1").arg(i));
            // The button being enabled again shows that the check has finished. Reading the banner
            // earlier could record the text of the try before.
            auto verifyReady = [d] {
                QPushButton *verify =
                    buttonWithText(d, QStringLiteral("  Verify Email && Activate Business"));
                return verify && verify->isEnabled();
            };
            QTRY_VERIFY_WITH_TIMEOUT(verifyReady(), 20000);
            banners << banner(d, "VerificationBanner");
        }
        // The right code now waits too.
        enterCode(d, QStringLiteral("123456"));
        banners << banner(d, "VerificationBanner");
        click(d, QStringLiteral("Back"));
    });
    click(desk.window.get(), QStringLiteral("  Create Business..."));
    typeInto(desk.window.get(), QStringLiteral("RegisterEmailField"), QLatin1String(kOwner));
    click(desk.window.get(), QStringLiteral("Already received a 6-digit verification code? Enter Code"));
    // Six wrong codes and the right one make seven banners for a limit of five.
    QCOMPARE(banners.size(), kMaxWrongAttempts + 2);
    // Index 4 is the fifth wrong code, which starts the lock; index 5 is the wrong code tried
    // during it; the last entry is the right code, which must not get through either.
    QCOMPARE(banners.at(kMaxWrongAttempts - 1),
             QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));
    QCOMPARE(banners.at(kMaxWrongAttempts),
             QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));
    QCOMPARE(banners.last(), QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));
    QCOMPARE(desk.fresh->authToken(), QString());
}

void TestAuthRegistration::resendReplacesTheCode()
{
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *) { desk.cutTheCloudOff(); }).isEmpty());
    // This is the old code. It is valid until the resend, so its later refusal can only come from
    // having been replaced.
    storePendingCode(desk.fresh.get(), QLatin1String(kOwner), QStringLiteral("123456"), desk.now);
    QString oldCodeBanner;
    std::unique_ptr<QTimer> inner;
    auto watch = whenModal<EmailVerificationDialog>([&](EmailVerificationDialog *d) {
        click(d, QStringLiteral("  Didn't receive the email? Resend 6-Digit Code"));
        // The banner changes once the resend is done, and the full text is compared only after
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(banner(d, "VerificationBanner").startsWith(QStringLiteral("A new 6-digit")),
                                 20000);
        QCOMPARE(banner(d, "VerificationBanner"),
                 QStringLiteral(
                     "A new 6-digit verification code has been sent to njeri@duka.example. Please check "
                     "your inbox and Spam folder."));
        // The cloud could not take the resend, so the maker's relay mailed the new code.
        QString fresh;
        // The mail can arrive later than the banner. The assignment sits inside the condition so
        // that the mailbox is read again on each round until a code is there.
        QTRY_VERIFY_WITH_TIMEOUT(!(fresh = codeFromMailbox(desk.standin, QLatin1String(kOwner))).isEmpty(),
                                 20000);
        QVERIFY(fresh != QStringLiteral("123456"));
        enterCode(d, QStringLiteral("123456"));
        // The banner still shows the resend text until the old code has been judged, so any other
        // beginning means that the refusal has come.
        QTRY_VERIFY_WITH_TIMEOUT(!banner(d, "VerificationBanner").startsWith(QStringLiteral("A new 6-digit")),
                                 20000);
        oldCodeBanner = banner(d, "VerificationBanner");
        // Armed after the old code was refused and before the new one is entered, as only the new
        // code may lead to the recovery dialog.
        inner = whenModal<RecoveryCodeDialog>(
            [](RecoveryCodeDialog *r) { click(r, QStringLiteral("  I Have Stored It Safely")); });
        enterCode(d, fresh);
    });
    click(desk.window.get(), QStringLiteral("  Create Business..."));
    typeInto(desk.window.get(), QStringLiteral("RegisterEmailField"), QLatin1String(kOwner));
    click(desk.window.get(), QStringLiteral("Already received a 6-digit verification code? Enter Code"));
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 30000);
    // Shows that the old code really got an answer before the new one activated the business. The
    // session is a local one, since the cloud is off throughout.
    QVERIFY(!oldCodeBanner.isEmpty());
    QVERIFY(desk.fresh->authToken().startsWith(QStringLiteral("local-owner-session-")));
}

void TestAuthRegistration::resetWithTheMailedCode()
{
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    QVERIFY(desk.cloudAccount(QLatin1String(kOwner), QStringLiteral("Forgotten#1"), QStringLiteral("Duka")));
    // The blanks around the address must be gone when the reset dialog takes it over from the
    // sign-in field.
    typeInto(desk.window.get(), QStringLiteral("IdentifierField"), QStringLiteral("  njeri@duka.example "));

    auto watch = whenModal<PasswordResetDialog>([&](PasswordResetDialog *d) {
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("ResetEmailField"))->text(), QLatin1String(kOwner));
        click(d, QStringLiteral("  Send 6-Digit Reset Code to Email / SMS"));
        // The button changes its label to Resend once the request has been answered, which makes
        // it the signal to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(d, QStringLiteral("  Resend 6-Digit Reset Code")), 20000);
        // The text is worded with if, so it does not tell whether the address has an account.
        QCOMPARE(banner(d, "ResetBanner"),
                 QStringLiteral("If the address belongs to an account, a reset code is on its way."));
        const QString code = codeFromMailbox(desk.standin, QLatin1String(kOwner));
        QVERIFY(!code.isEmpty());
        typeInto(d, QStringLiteral("ResetCodeField"), code);
        typeInto(d, QStringLiteral("ResetNewPasswordField"), QLatin1String(kPassword));
        typeInto(d, QStringLiteral("ResetConfirmField"), QLatin1String(kPassword));
        click(d, QStringLiteral("  Reset Password"));
    });
    click(desk.window.get(), QStringLiteral("  Forgot / Reset password?"));
    // The click returns only when the reset dialog has closed, so the status can be compared
    // without waiting.
    QCOMPARE(desk.status(), QStringLiteral("Password reset successfully! Click Sign In to continue."));
    // The new password is already filled in, so Sign In works below without typing it again.
    QCOMPARE(desk.window->findChild<QLineEdit *>(QStringLiteral("SecretField"))->text(),
             QLatin1String(kPassword));
    // A reset alone must not sign anybody in.
    QCOMPARE(desk.fresh->authToken(), QString());
    // The hash kept on the desk has to follow the change at the cloud, or the new password would
    // not work offline.
    QCOMPARE(matchOwnerSecret(QLatin1String(kPassword),
                              desk.fresh->readSecureValue(QLatin1String(kLocalOwnerPassHashKey))),
             OwnerSecretMatch::Match);

    // Signing in with it now works at the cloud.
    auto signInWatch = whenModal<RecoveryCodeDialog>(
        [](RecoveryCodeDialog *r) { click(r, QStringLiteral("  I Have Stored It Safely")); });
    // The watcher above is armed first because signing in can show a recovery code, and that
    // dialog would block until its button is clicked.
    click(desk.window.get(), QStringLiteral("  Sign In"));
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
    QVERIFY(desk.fresh->authToken().startsWith(QStringLiteral("sdc_")));
}

void TestAuthRegistration::offlineResetNeedsTheRecoveryCode_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("resets");
    // RECOVERY and recovery-plain are only markers. The real code is made while the desk opens,
    // after this table is built, and the test puts it in their place.
    QTest::addRow("recovery code") << QString::fromLatin1(kOwner) << "RECOVERY" << true;
    QTest::addRow("recovery code, lower case without dashes") << "Njeri@Duka.example"
                                                              << "recovery-plain" << true;
    // These are the last six characters of the stored number +254 711 222 333, counting the blank.
    QTest::addRow("business phone, last six") << QString::fromLatin1(kOwner) << "22 333" << false;
    QTest::addRow("business phone, whole") << QString::fromLatin1(kOwner) << "+254 711 222 333" << false;
    // The code itself is right here and only the address is wrong, so this row fails if the code
    // is checked without its owner.
    QTest::addRow("recovery code for another e-mail") << "other@duka.example"
                                                      << "RECOVERY" << false;
}

void TestAuthRegistration::offlineResetNeedsTheRecoveryCode()
{
    QFETCH(QString, email);
    QFETCH(QString, code);
    QFETCH(bool, resets);
    SignInDesk desk;
    QString recovery;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    recovery = keepOwnerWithRecoveryCode(vault);
                    desk.cutTheCloudOff();
                })
                .isEmpty());
    // The swap has to wait until open() has run, because recovery is filled in by its callback.
    if (code == QLatin1String("RECOVERY")) code = recovery;
    // The same code in lower case and without dashes must be accepted, as a person might type it
    // from paper.
    if (code == QLatin1String("recovery-plain")) code = recovery.toLower().remove(QLatin1Char('-'));

    QString shown;
    auto watch = whenModal<PasswordResetDialog>([&](PasswordResetDialog *d) {
        typeInto(d, QStringLiteral("ResetEmailField"), email);
        typeInto(d, QStringLiteral("ResetCodeField"), code);
        typeInto(d, QStringLiteral("ResetNewPasswordField"), QLatin1String(kPassword));
        typeInto(d, QStringLiteral("ResetConfirmField"), QLatin1String(kPassword));
        click(d, QStringLiteral("  Reset Password"));
        // A reset that works closes the dialog by itself. Only a refused one stays open, shows its
        // banner and needs Cancel to let the click below return.
        if (!resets) {
            QTRY_VERIFY_WITH_TIMEOUT(d->findChild<QLabel *>(QStringLiteral("ResetBanner"))->isVisible(),
                                     20000);
            shown = banner(d, "ResetBanner");
            click(d, QStringLiteral("Cancel"));
        }
    });
    click(desk.window.get(), QStringLiteral("  Forgot / Reset password?"));
    VaultDatabase *vault = desk.fresh.get();
    const QString hash = vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey));
    if (resets) {
        QCOMPARE(desk.status(), QStringLiteral("Local account password updated! Click Sign In to continue."));
        QCOMPARE(matchOwnerSecret(QLatin1String(kPassword), hash), OwnerSecretMatch::Match);
        QVERIFY2(!hasRecoveryCode(vault, QLatin1String(kOwner)), "a used recovery code is used up");
    } else {
        // The text is the same for a phone number, a part of it or a wrong address, so it does not
        // tell which entry was at fault.
        QCOMPARE(shown,
                 QStringLiteral("Invalid or expired verification code. Please check the 6-digit code and try "
                                "again."));
        // After a refusal the old password still matches and the recovery code is still there: a
        // failed try must not use it up.
        QCOMPARE(matchOwnerSecret(QStringLiteral("forgotten-1"), hash), OwnerSecretMatch::Match);
        QVERIFY(hasRecoveryCode(vault, QLatin1String(kOwner)));
    }
    QCOMPARE(vault->authToken(), QString());
}

void TestAuthRegistration::resetFormChecks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("shown");
    // Either field being empty gives the same text, so one row leaves out the code and the next
    // the address.
    QTest::addRow("no code") << QString::fromLatin1(kOwner) << ""
                             << "Mango#Tree7"
                             << "Mango#Tree7"
                             << "Please enter both your email address and the 6-digit reset code.";
    QTest::addRow("no e-mail") << ""
                               << "123456"
                               << "Mango#Tree7"
                               << "Mango#Tree7"
                               << "Please enter both your email address and the 6-digit reset code.";
    // Password and confirmation are equal here, so only the length can be the reason.
    QTest::addRow("five characters") << QString::fromLatin1(kOwner) << "123456"
                                     << "Mango"
                                     << "Mango"
                                     << "New password must be at least 6 characters.";
    // As in registration, a blank at the end of the confirmation counts as a difference.
    QTest::addRow("confirmation with a blank") << QString::fromLatin1(kOwner) << "123456"
                                               << "Mango#Tree7"
                                               << "Mango#Tree7 "
                                               << "New passwords do not match.";
}

void TestAuthRegistration::resetFormChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, shown);
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    QString got;
    auto watch = whenModal<PasswordResetDialog>([&](PasswordResetDialog *d) {
        typeInto(d, QStringLiteral("ResetEmailField"), email);
        typeInto(d, QStringLiteral("ResetCodeField"), code);
        typeInto(d, QStringLiteral("ResetNewPasswordField"), password);
        typeInto(d, QStringLiteral("ResetConfirmField"), confirm);
        click(d, QStringLiteral("  Reset Password"));
        // Read straight after the click without waiting, because these checks are made in the
        // dialog before anything is sent.
        got = banner(d, "ResetBanner");
        click(d, QStringLiteral("Cancel"));
    });
    click(desk.window.get(), QStringLiteral("  Forgot / Reset password?"));
    QCOMPARE(got, shown);
    // The cloud can be reached in this test, so an empty mailbox means that the form was really
    // held back.
    QCOMPARE(desk.standin.mailbox().size(), 0);
}

// Grabs every new screen in the light and the dark theme; with
// SOLVANTA_SHOT_DIR set, the images are written there to be looked at.
void TestAuthRegistration::screenshots()
{
    // Empty when the variable is not set. The screens are then still drawn and checked for size,
    // but no file is written.
    const QString folder = qEnvironmentVariable("SOLVANTA_SHOT_DIR");
    for (const bool dark : {false, true}) {
        // The theme is set before the desk is built, so the window is created in it. Each round
        // gets a desk of its own and starts from a fresh sign-in page.
        applyTheme(qobject_cast<QApplication *>(qApp), dark);
        SignInDesk desk;
        QVERIFY(desk.open([&](VaultDatabase *) { desk.cutTheCloudOff(); }).isEmpty());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto save = [&](QWidget *w, const QString &name) {
            QTest::qWait(100); // let the layout settle, as a person would see it
            const QImage image = w->grab().toImage();
            QVERIFY(!image.isNull());
            // A grab that is too small would mean that the screen was not laid out, so the size is
            // checked as well as the image being there.
            QVERIFY(image.width() > 300 && image.height() > 200);
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(name + QLatin1Char('-') + theme + ".png"));
        };
        save(desk.window.get(), QStringLiteral("signin"));
        click(desk.window.get(), QStringLiteral("Connection settings"));
        // No such employee was set up on this desk, so the sign-in fails and the picture shows the
        // error.
        desk.signIn(QStringLiteral("EMP-0404"), QStringLiteral("1111"));
        save(desk.window.get(), QStringLiteral("signin-error"));
        click(desk.window.get(), QStringLiteral("  Create Business..."));
        // The page change gets extra time here, beyond the pause inside save().
        QTest::qWait(400);
        save(desk.window.get(), QStringLiteral("registration"));

        // Both watchers in this round take their picture from inside the open dialog and then
        // close it, because the click that opened it is waiting for that.
        auto verifyWatch = whenModal<EmailVerificationDialog>([&](EmailVerificationDialog *d) {
            save(d, QStringLiteral("verification"));
            click(d, QStringLiteral("Back"));
        });
        typeInto(desk.window.get(), QStringLiteral("RegisterEmailField"), QLatin1String(kOwner));
        click(desk.window.get(), QStringLiteral("Already received a 6-digit verification code? Enter Code"));
        auto resetWatch = whenModal<PasswordResetDialog>([&](PasswordResetDialog *d) {
            typeInto(d, QStringLiteral("ResetEmailField"), QLatin1String(kOwner));
            click(d, QStringLiteral("  Send 6-Digit Reset Code to Email / SMS"));
            // With the cloud cut off the banner shows how the request ended. Waiting for it puts
            // the message into the picture.
            QTRY_VERIFY_WITH_TIMEOUT(d->findChild<QLabel *>(QStringLiteral("ResetBanner"))->isVisible(),
                                     20000);
            save(d, QStringLiteral("reset"));
            click(d, QStringLiteral("Cancel"));
        });
        click(desk.window.get(), QStringLiteral("  Forgot / Reset password?"));
        // Built directly with a sample code, as only its look matters and nothing is stored.
        // show() does not block as a modal run would, so the picture can be taken from here
        // without a watcher.
        RecoveryCodeDialog recovery(QStringLiteral("7KQ2M-ABCDE-FGHJK-MNPQR-STVWX"), QLatin1String(kOwner),
                                    desk.window.get());
        recovery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recovery));
        save(&recovery, QStringLiteral("recovery-code"));
    }
    // The theme belongs to the whole application, so it is put back to light after the dark round.
    applyTheme(qobject_cast<QApplication *>(qApp), false);
}

// These tests create real widgets and cast qApp to QApplication, so they need the main with a full
// application, unlike the guard tests.
QTEST_MAIN(TestAuthRegistration)
#include "tst_authregistration.moc"
