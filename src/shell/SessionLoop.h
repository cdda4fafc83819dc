// Decides, at start and after every sign-out, whether the stored session may
// go on: a demo session is signed out, an owner whose e-mail is not verified
// loses the token, and with no token the sign-in window runs. A signed-in
// session then gets its window (createSessionWindow), which is handed the
// launch argument and watched for its sign-out.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace solvanta {

class ApiClient;
class SyncEngine;
class VaultDatabase;

// With this variable set in its environment, the program writes the notice
// below as one line to its standard output once the first session window
// has been painted (the start benchmark waits for it).
inline constexpr char kReportWindowShownVariable[] = "SOLVANTA_REPORT_WINDOW_SHOWN";
inline constexpr char kWindowShownNotice[] = "Solvanta Desk: window shown";

// True for the demo business's sessions, by token, business or e-mail.
bool isDemoSession(const QString &token, const QString &tenantId, const QString &email);

class SessionLoop : public QObject {
    Q_OBJECT
public:
    // signIn runs the sign-in window and returns true when it was accepted
    // (a session is then stored). `sync`, the program's engine, serves every
    // session's window in turn.
    SessionLoop(VaultDatabase *vault, ApiClient *api, SyncEngine *sync, const QString &launchArgument,
                std::function<bool()> signIn, QObject *parent = nullptr);
    ~SessionLoop() override;

    // True when a session window is showing; false when the sign-in was refused.
    bool runSession();
    QWidget *currentWindow() const { return m_window; }

    // Which window a session gets; createSessionWindow unless replaced.
    void setWindowFactory(std::function<QWidget *()> factory) { m_windowFactory = std::move(factory); }

public slots:
    void onSessionLoggedOut();

private:
    void checkStoredSession();

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    SyncEngine *m_sync = nullptr;
    QString m_launchArgument;
    std::function<bool()> m_signIn;
    std::function<QWidget *()> m_windowFactory;
    QPointer<QWidget> m_window;
};

} // namespace solvanta
