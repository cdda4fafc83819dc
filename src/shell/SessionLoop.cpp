/*
 * A stored session is vetted first and may lose its token in the vault; runSession then reads the
 * token again, and an empty one is its cue to run the sign-in. The window's sign-out comes back
 * queued to onSessionLoggedOut, which destroys that window and calls runSession for the next
 * round. m_window ties the steps together: it names the window in use, which this object deletes.
 */
#include "shell/SessionLoop.h"

#include "data/VaultDatabase.h"
#include "shell/SessionWindow.h"
#include "shell/auth/SessionStart.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace solvanta {

// One match is enough: a tenant "demo-7" counts whatever the token is. The comparisons are
// case-sensitive, so pass the e-mail in lower case, as checkStoredSession does.
bool isDemoSession(const QString &token, const QString &tenantId, const QString &email)
{
    return token.startsWith(QLatin1String(kDemoSessionPrefix)) || tenantId == QLatin1String(kDemoTenantId) ||
           tenantId.startsWith(QLatin1String("demo-")) || email.startsWith(QLatin1String("demo.")) ||
           email.endsWith(QLatin1String(kDemoEmailSuffix));
}

SessionLoop::SessionLoop(VaultDatabase *vault, ApiClient *api, SyncEngine *sync, const QString &launchArgument,
                         std::function<bool()> signIn, QObject *parent)
    : QObject(parent), m_vault(vault), m_api(api), m_sync(sync), m_launchArgument(launchArgument),
      m_signIn(std::move(signIn))
{
}

SessionLoop::~SessionLoop()
{
    delete m_window.data();
}

void SessionLoop::checkStoredSession()
{
    const QString token = m_vault->authToken();
    const QString tenantId = m_vault->currentTenantId();
    const QString email = m_vault->loadUserProfile().email.trimmed().toLower();

    if (isDemoSession(token, tenantId, email)) {
        m_vault->clearSession();
        return;
    }
    // Staff sessions and users who are neither owner nor admin skip this check. A missing entry
    // reads as "false" and costs the token just as an unverified address does.
    if (!token.isEmpty() && !token.startsWith(QLatin1String(kStaffSessionPrefix)) &&
        email.contains(QLatin1Char('@')) && m_vault->isOwnerOrAdminUser()) {
        const QString verified =
            m_vault->readSecureValue(QStringLiteral("email_verified:") + email, QStringLiteral("false"));
        if (verified != QLatin1String("true")) m_vault->setAuthToken(QString());
    }
}

bool SessionLoop::runSession()
{
    if (!m_vault) return false;
    checkStoredSession();

    // Read only after checkStoredSession, which may just have emptied the token.
    const bool signedInNow = m_vault->authToken().isEmpty();
    if (signedInNow) {
        if (!m_signIn || !m_signIn()) return false;
    }

    QWidget *window = m_windowFactory ? m_windowFactory() : createSessionWindow(m_vault, m_api, m_sync, signedInNow);
    if (!window) return false;
    QWidget *previous = m_window.data();
    m_window = window;
    delete previous;

    // Queued: the window is closed and deleted after its signal has returned.
    connect(window, SIGNAL(sessionLoggedOut()), this, SLOT(onSessionLoggedOut()), Qt::QueuedConnection);
    window->show();
    // The keyboard goes to the new window, also straight after the sign-in window.
    window->raise();
    window->activateWindow();
    if (!m_launchArgument.isEmpty())
        QMetaObject::invokeMethod(window, "handleLaunchArgument", Qt::DirectConnection,
                                  Q_ARG(QString, m_launchArgument));
    return true;
}

void SessionLoop::onSessionLoggedOut()
{
    QWidget *window = m_window.data();
    if (!window) return;
    // Cleared before the close, so currentWindow() already gives null while the old window shuts
    // down.
    m_window = nullptr;
    window->close();
    delete window;
    if (!runSession()) QCoreApplication::quit();
}

} // namespace solvanta
