// The one place a signed-in session gets its window. Whatever window this
// returns has the signal sessionLoggedOut() and the invokable
// handleLaunchArgument(QString); the session loop and the single-instance
// socket reach it only through those two.
//
// A session gets the main window. SignedInWindow below is a light signed-in
// window (who is signed in, in which business, a lock and a sign-out) that the
// session loop's own tests use in place of the whole main window.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace solvanta {

class ApiClient;
class LockOverlay;
class VaultDatabase;

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api);

class SignedInWindow : public QWidget {
    Q_OBJECT
public:
    SignedInWindow(VaultDatabase *vault, ApiClient *api, QWidget *parent = nullptr);

    Q_INVOKABLE void handleLaunchArgument(const QString &argument);
    QString lastLaunchArgument() const { return m_lastLaunchArgument; }
    LockOverlay *lockOverlay() const { return m_lock; }

    // Clears the session (the business and owner profiles are kept) and tells
    // the session loop, which shows the sign-in window again.
    void signOut();

signals:
    void sessionLoggedOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    LockOverlay *m_lock = nullptr;
    QWidget *m_content = nullptr;
    QString m_lastLaunchArgument;
    bool m_signingOut = false;
};

} // namespace solvanta
