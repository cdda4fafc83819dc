#include "shell/SessionWindow.h"

#include "data/VaultDatabase.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/Glyphs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api)
{
    return new MainWindow(vault, api);
}

SignedInWindow::SignedInWindow(VaultDatabase *vault, ApiClient *api, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_api(api)
{
    const TenantProfile business = vault ? vault->loadTenantProfile() : TenantProfile();
    const UserProfile user = vault ? vault->loadUserProfile() : UserProfile();
    const QString businessName =
        business.name.trimmed().isEmpty() ? QStringLiteral("My Business") : business.name.trimmed();
    setWindowTitle(QStringLiteral("Solvanta Desk — %1").arg(businessName));
    setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta-128.png")));
    resize(1040, 680);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    root->addWidget(m_content);
    auto *outer = new QVBoxLayout(m_content);
    outer->setAlignment(Qt::AlignCenter);

    auto *card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("Card"));
    card->setFixedWidth(460);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 30, 32, 28);
    layout->setSpacing(12);
    layout->addWidget(createIconBadge(0xF54E, QStringLiteral("#4F46E5"), 56, card), 0, Qt::AlignHCenter);

    auto *title = new QLabel(businessName, card);
    title->setObjectName(QStringLiteral("PageTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    const QString who = vault ? vault->currentOperatorName() : QString();
    const QString role = user.role.trimmed().isEmpty() ? QStringLiteral("staff") : user.role.trimmed();
    auto *signedIn = new QLabel(QStringLiteral("Signed in as %1 (%2)").arg(who, role), card);
    signedIn->setObjectName(QStringLiteral("SignedInUser"));
    signedIn->setTextFormat(Qt::PlainText);
    signedIn->setAlignment(Qt::AlignCenter);
    layout->addWidget(signedIn);

    auto *details = new QLabel(
        QStringLiteral("Currency %1 · %2").arg(business.base_currency, business.country_code), card);
    details->setObjectName(QStringLiteral("Muted"));
    details->setTextFormat(Qt::PlainText);
    details->setAlignment(Qt::AlignCenter);
    layout->addWidget(details);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *lock = new QPushButton(QStringLiteral("  Lock Screen"), card);
    lock->setIcon(glyphIcon(0xF023, QColor(QStringLiteral("#4F46E5")), 14));
    lock->setMinimumHeight(40);
    lock->setCursor(Qt::PointingHandCursor);
    lock->setVisible(vault && !vault->readSecureValue(QLatin1String(kVaultPinHashKey)).isEmpty());
    buttons->addWidget(lock);
    auto *signOutButton = new QPushButton(QStringLiteral("  Sign Out"), card);
    signOutButton->setObjectName(QStringLiteral("PrimaryBtn"));
    signOutButton->setIcon(glyphIcon(0xF2F5, Qt::white, 14));
    signOutButton->setMinimumHeight(40);
    signOutButton->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(signOutButton, 1);
    layout->addLayout(buttons);
    outer->addWidget(card);

    m_lock = new LockOverlay(vault, this);
    connect(lock, &QPushButton::clicked, m_lock, &LockOverlay::lockNow);
    connect(signOutButton, &QPushButton::clicked, this, &SignedInWindow::signOut);
}

void SignedInWindow::handleLaunchArgument(const QString &argument)
{
    m_lastLaunchArgument = argument;
}

void SignedInWindow::signOut()
{
    if (m_signingOut) return;
    m_signingOut = true;
    if (m_vault) {
        m_vault->clearSession();
        emit m_vault->permissionsChanged();
    }
    emit sessionLoggedOut();
}

void SignedInWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_lock && m_lock->isVisible()) m_lock->setGeometry(rect());
}

void SignedInWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program, unless it closes for a sign-out.
    event->accept();
    if (!m_signingOut) {
        if (m_vault) m_vault->checkpoint();
        QCoreApplication::quit();
    }
}

} // namespace solvanta
