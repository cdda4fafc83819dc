// The modal dialog that proves a new owner's e-mail address with the 6-digit
// code: the cloud checks it; while the cloud cannot be reached at all, the desk
// accepts the code it made itself and creates the business locally.
#pragma once

#include <QDialog>
#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPushButton;

namespace solvanta {

class AuthWindow;
struct ApiResponse;

class EmailVerificationDialog : public QDialog {
    Q_OBJECT
public:
    EmailVerificationDialog(AuthWindow *window, const QJsonObject &record, const QString &code);

private:
    void verify();
    void resend();
    void handleVerifyReply(const ApiResponse &reply, const QString &entered);
    void showBanner(const QString &text, bool error);
    QJsonObject recordWithoutPasswords() const;

    AuthWindow *m_window = nullptr;
    QJsonObject m_record;
    QString m_email;
    QString m_code;
    QLabel *m_banner = nullptr;
    QLineEdit *m_codeField = nullptr;
    QPushButton *m_verify = nullptr;
    QPushButton *m_resend = nullptr;
};

} // namespace solvanta
