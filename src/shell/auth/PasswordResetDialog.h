// The password reset: a 6-digit code from the cloud, then a new password. When
// the cloud cannot be reached at all, the owner account on this desk is reset
// with the recovery code shown when the account was first activated here.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace solvanta {

class AuthWindow;
struct ApiResponse;

class PasswordResetDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordResetDialog(AuthWindow *window);

private:
    void sendCode();
    void reset();
    void handleResetReply(const ApiResponse &reply, const QString &email, const QString &code,
                          const QString &newPassword);
    void finish(const QString &email, const QString &newPassword, const QString &statusText);
    void showBanner(const QString &text, bool error);

    AuthWindow *m_window = nullptr;
    QLabel *m_banner = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_reset = nullptr;
};

} // namespace solvanta
