#include "shell/LockOverlay.h"

#include "data/VaultDatabase.h"
#include "shell/auth/AttemptGuard.h"
#include "uikit/Glyphs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Minutes as stored; anything that is not a number counts as 0, and the
// interval never overflows however large the number.
qint64 intervalFromMinutes(const QString &text)
{
    bool ok = false;
    qint64 minutes = text.trimmed().toLongLong(&ok);
    if (!ok) minutes = 0;
    minutes = qBound<qint64>(1, minutes, qint64(1) << 32);
    return minutes * 60000;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

LockOverlay::LockOverlay(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("LockOverlay { background-color: rgba(9, 13, 22, 236); }"));

    auto *outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    card->setFixedWidth(400);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 36, 36, 34);
    layout->setSpacing(14);

    layout->addWidget(createIconBadge(0xF577, QStringLiteral("#6366F1"), 60, card), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Screen Locked"), card);
    title->setObjectName(QStringLiteral("PageTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("Enter your security PIN to return to your workspace."), card);
    hint->setObjectName(QStringLiteral("Muted"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);

    m_pinField = new QLineEdit(card);
    m_pinField->setObjectName(QStringLiteral("LockPinField"));
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setPlaceholderText(QStringLiteral("Enter PIN"));
    m_pinField->setAlignment(Qt::AlignCenter);
    m_pinField->setMinimumHeight(40);
    addLineEditGlyph(m_pinField, 0xF084, QColor(QStringLiteral("#6366F1")));
    connect(m_pinField, &QLineEdit::returnPressed, this, &LockOverlay::tryUnlock);
    layout->addWidget(m_pinField);

    m_errorLabel = new QLabel(card);
    m_errorLabel->setObjectName(QStringLiteral("LockError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #EF4444; font-size: 12px; font-weight: 600;"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    auto *unlock = new QPushButton(QStringLiteral("  Unlock Workspace"), card);
    unlock->setObjectName(QStringLiteral("PrimaryBtn"));
    unlock->setIcon(glyphIcon(0xF09C, Qt::white, 15));
    unlock->setMinimumHeight(42);
    unlock->setCursor(Qt::PointingHandCursor);
    connect(unlock, &QPushButton::clicked, this, &LockOverlay::tryUnlock);
    layout->addWidget(unlock);
    outer->addWidget(card);

    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(1000);
    connect(m_idleTimer, &QTimer::timeout, this, &LockOverlay::checkIdle);

    // Default clock: monotonic, so a change of the wall clock neither locks
    // early nor keeps the lock away.
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    m_now = [elapsed] { return elapsed->elapsed(); };
    connect(this, &QObject::destroyed, [elapsed] { delete elapsed; });

    hide();
    qApp->installEventFilter(this);
    reloadSettings();
}

LockOverlay::~LockOverlay()
{
    if (qApp) qApp->removeEventFilter(this);
}

void LockOverlay::setIdleClock(std::function<qint64()> nowMs, int checkEveryMs)
{
    m_now = std::move(nowMs);
    m_idleTimer->setInterval(qMax(1, checkEveryMs));
    m_lastActivityMs = m_now();
}

void LockOverlay::reloadSettings()
{
    if (!m_vault) return;
    const QString pinHash = m_vault->readSecureValue(QLatin1String(kVaultPinHashKey));
    const QString enabled = m_vault->readSecureValue(QLatin1String(kLockEnabledKey), QStringLiteral("false"));
    m_lockEnabled = enabled == QLatin1String("true") && !pinHash.isEmpty();
    m_idleIntervalMs =
        intervalFromMinutes(m_vault->readSecureValue(QLatin1String(kLockMinutesKey), QStringLiteral("5")));
    if (!m_lockEnabled) {
        m_idleTimer->stop();
        return;
    }
    if (!isVisible()) startWatching();
}

void LockOverlay::startWatching()
{
    m_lastActivityMs = m_now();
    m_idleTimer->start();
}

void LockOverlay::checkIdle()
{
    if (!m_lockEnabled || isVisible()) {
        m_idleTimer->stop();
        return;
    }
    if (m_now() - m_lastActivityMs >= m_idleIntervalMs) lockNow();
}

bool LockOverlay::coversReceiver(QObject *watched) const
{
    if (!watched || !watched->isWidgetType()) return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget == this || isAncestorOf(widget)) return false;
    // Only what lies under the overlay: the parent and everything in it.
    QWidget *covered = parentWidget();
    return covered && (widget == covered || covered->isAncestorOf(widget));
}

bool LockOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (isVisible()) {
        // Locked: input for the covered widgets (a Tab that left the PIN field,
        // a shortcut, a click that slipped past) goes nowhere.
        if (isUserInput(type) && coversReceiver(watched)) {
            if (type == QEvent::ShortcutOverride) event->accept();
            return true;
        }
        // Tab would carry the focus out to the covered widgets; it stays on the PIN.
        if (type == QEvent::KeyPress && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window()) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                m_pinField->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return false;
    }
    if (m_lockEnabled &&
        (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel))
        m_lastActivityMs = m_now();
    return false;
}

void LockOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void LockOverlay::lockNow()
{
    if (!m_vault) return;
    if (m_vault->readSecureValue(QLatin1String(kVaultPinHashKey)).isEmpty()) return;
    m_idleTimer->stop();
    if (parentWidget()) setGeometry(parentWidget()->rect());
    m_pinField->clear();
    m_errorLabel->hide();
    show();
    raise();

    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(180);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    m_pinField->setFocus(Qt::OtherFocusReason);
}

void LockOverlay::tryUnlock()
{
    if (!m_vault) return;
    const QString pinHash = m_vault->readSecureValue(QLatin1String(kVaultPinHashKey));
    if (!pinHash.isEmpty()) {
        AttemptGuard guard(m_vault, GuardedSecret::ScreenLockPin, QString(), m_attemptClock);
        QString refusal = guard.refusal();
        if (refusal.isEmpty()) {
            if (verifyPin(m_pinField->text(), pinHash)) {
                guard.recordSuccess();
            } else {
                refusal = guard.recordFailure();
                if (refusal.isEmpty()) refusal = QStringLiteral("Incorrect PIN. Please try again.");
            }
        }
        if (!refusal.isEmpty()) {
            m_errorLabel->setText(refusal);
            m_errorLabel->show();
            m_pinField->selectAll();
            m_pinField->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    hide();
    m_errorLabel->hide();
    m_pinField->clear();
    if (m_lockEnabled) startWatching();
}

} // namespace solvanta
