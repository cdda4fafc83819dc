// The window shown when no session is stored: sign-in of an owner (through the
// cloud, or on this desk while the cloud cannot be reached) or of a staff
// member, registration of a new business with its e-mail verification, and the
// password reset. Accepted means a session has been written to the vault; the
// session loop reads it back from there, nothing is handed over in memory.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QJsonObject>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace solvanta {

class ApiClient;
struct ApiResponse;
class SegmentedBar;
class SmoothStackedWidget;
class VaultDatabase;

class AuthWindow : public QDialog {
    Q_OBJECT
public:
    AuthWindow(VaultDatabase *vault, ApiClient *api, QWidget *parent = nullptr);
    ~AuthWindow() override;

    // The status line under the pages: busy (blue, pages disabled) or a red
    // message (pages enabled). Shown as plain text.
    void setStatus(bool busy, const QString &text);

    // Stores a session the cloud handed out. False, with nothing stored, when
    // the reply carries no session token.
    bool applyCloudSession(const QJsonObject &reply);
    // Staff sign-in through the staff register (with its own lockout). False
    // with the reason in *error.
    bool signInStaff(const QString &identifier, const QString &pin, QString *error = nullptr);
    // The modal e-mail verification dialog; true when it ended with a session.
    bool promptEmailVerificationDialog(const QJsonObject &registration, const QString &code);
    // The "Enter Code" link of the registration page.
    void resumeEmailVerification();

    // While the vault holds no business the connection settings may change the
    // cloud address; afterwards only a signed-in owner may (in Settings).
    bool serverAddressEditable() const { return m_serverAddressEditable; }

    // UTC "now" of the attempt limits and the code expiry; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    VaultDatabase *vault() const { return m_vault; }
    ApiClient *api() const { return m_api; }

private slots:
    void onLoginClicked();
    void onRegisterClicked();
    void onForgotPasswordClicked();
    void onDemoRoleClicked(QString role);

private:
    friend class PasswordResetDialog;
    friend class EmailVerificationDialog;

    QWidget *buildBrandPanel();
    QWidget *buildSignInPage();
    QWidget *buildRegistrationPage();
    void prefillUnfinishedRegistration();
    // The registration form's own check: the fields it refuses are marked
    // and the reason shows above the Create button; a mark goes as soon as
    // its field is right. True when the form may be sent.
    bool checkRegistrationForm(bool markFields);
    void showRegistrationPage(bool animated);

    // Stores the typed server address before a cloud action, where that is
    // allowed. False (with the reason on the status line) when the address
    // may not be used.
    bool storeServerAddress();
    void handleLoginReply(const ApiResponse &reply, const QString &identifier, const QString &secret);
    void handleRegistrationReply(const ApiResponse &reply, const QJsonObject &record, const QString &code);
    // Offline owner sign-in; true when the reply handling ends here (signed in,
    // verification asked for, or refused with a message shown).
    bool signInOwnerOffline(const QString &identifier, const QString &secret);
    // Shows a new recovery code once when this owner has none on this desk.
    void offerRecoveryCode(const QString &email);
    void acceptWithSession();

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    std::function<QDateTime()> m_clock;
    bool m_serverAddressEditable = true;

    SegmentedBar *m_modeBar = nullptr;
    SmoothStackedWidget *m_pages = nullptr;
    QLineEdit *m_identifier = nullptr;
    QLineEdit *m_secret = nullptr;
    QWidget *m_connectionPanel = nullptr;
    QLineEdit *m_serverAddress = nullptr;
    QLineEdit *m_businessName = nullptr;
    QComboBox *m_country = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_businessType = nullptr;
    QLineEdit *m_fullName = nullptr;
    QLineEdit *m_registerEmail = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
    QLabel *m_registerError = nullptr;
    QLabel *m_status = nullptr;
};

// A caption label with the object name "Eyebrow".
QLabel *createEyebrowLabel(const QString &text, QWidget *parent);
// One feature row of the brand panel.
QWidget *createAuthFeatureRow(int codePoint, const QString &accentColor, const QString &title,
                              const QString &text, QWidget *parent);

} // namespace solvanta
