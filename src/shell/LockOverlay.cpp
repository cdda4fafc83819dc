#include "shell/LockOverlay.h"

#include "data/VaultDatabase.h"
#include "shell/auth/AttemptGuard.h"
#include "uikit/Glyphs.h"

#include <QApplication>
#include <QDialog>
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
#include <QWindow>

#include <utility>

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
    // A style sheet names a class of a namespace with "--" for "::"; the
    // plain class name would match nothing and leave the workspace showing.
    setStyleSheet(QStringLiteral("solvanta--LockOverlay { background-color: rgba(9, 13, 22, 236); }"));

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

bool LockOverlay::wasLeftLocked(VaultDatabase *vault)
{
    return vault && vault->isOpen() &&
           vault->readSecureValue(QLatin1String(kScreenLockedKey)) == QLatin1String("true");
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
    if (!m_locked) startWatching();
}

void LockOverlay::startWatching()
{
    m_lastActivityMs = m_now();
    m_idleTimer->start();
}

void LockOverlay::checkIdle()
{
    if (!m_lockEnabled || m_locked) {
        m_idleTimer->stop();
        return;
    }
    if (m_now() - m_lastActivityMs >= m_idleIntervalMs) lockNow();
}

bool LockOverlay::isOwnWidget(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == this) return true;
    return false;
}

bool LockOverlay::isOwnedWindow(const QWidget *window) const
{
    const QWidget *covered = parentWidget() ? parentWidget()->window() : nullptr;
    if (!covered || !window || window == covered || isOwnWidget(window)) return false;
    if (!window->parentWidget()) return qobject_cast<const QDialog *>(window) != nullptr;
    for (const QWidget *w = window->parentWidget(); w; w = w->parentWidget())
        if (w == covered) return true;
    return false;
}

bool LockOverlay::coversReceiver(QObject *watched) const
{
    if (!watched || !watched->isWidgetType()) return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (isOwnWidget(widget)) return false;
    // What lies under the overlay (the parent and everything in it) and the
    // windows that belong to the covered window.
    QWidget *covered = parentWidget();
    if (!covered) return false;
    return widget == covered || covered->isAncestorOf(widget) || isOwnedWindow(widget->window());
}

bool LockOverlay::sealing() const
{
    return m_locked && parentWidget() && parentWidget()->window()->isVisible();
}

bool LockOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_locked) {
        QWidget *covered = parentWidget();
        if (covered && watched == covered && type == QEvent::Resize) setGeometry(covered->rect());
        if (!sealing()) return false;
        // Locked: input for the covered widgets (a Tab that left the PIN field,
        // a shortcut, a click that slipped past) goes nowhere.
        if (isUserInput(type) && coversReceiver(watched)) {
            if (type == QEvent::ShortcutOverride) event->accept();
            return true;
        }
        if (!watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (type) {
        case QEvent::KeyPress: {
            // Tab would carry the focus out to the covered widgets; it stays on the PIN.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && widget->window() == window()) {
                m_pinField->setFocus(Qt::TabFocusReason);
                return true;
            }
            break;
        }
        case QEvent::WindowActivate:
            if (widget == window()) m_pinField->setFocus(Qt::ActiveWindowFocusReason);
            break;
        case QEvent::Show:
        case QEvent::ZOrderChange:
            if (widget == this) break;
            // A toast or panel put over the window later goes under the lock.
            if (!widget->isWindow() && widget->parentWidget() == covered) {
                keepOnTop();
            } else if (type == QEvent::Show && widget->isWindow() && isOwnedWindow(widget)) {
                // A dialog of the window opened behind the lock (a timer, the
                // network) waits hidden for the unlock; a popup is closed.
                QPointer<QWidget> shown(widget);
                QMetaObject::invokeMethod(
                    this,
                    [this, shown]() {
                        if (!shown || !m_locked || !shown->isVisible()) return;
                        if (shown->windowType() == Qt::Popup)
                            shown->close();
                        else if (shown->windowType() != Qt::ToolTip)
                            hideOwnedWindow(shown);
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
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

void LockOverlay::keepOnTop()
{
    if (m_raiseQueued) return;
    m_raiseQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_raiseQueued = false;
            if (m_locked) raise();
        },
        Qt::QueuedConnection);
}

void LockOverlay::hideOwnedWindow(QWidget *window)
{
    if (!window || m_hidden.contains(window) || m_hiddenModal.contains(window)) return;
    QWindow *handle = window->windowHandle();
    if (window->isModal() && handle) {
        // A modal dialog may run its own event loop (exec). Hidden through its
        // native window, the loop goes on and its caller waits for the unlock
        // instead of reading a refusal; closing it meanwhile still ends it.
        m_hiddenModal << window;
        handle->hide();
        return;
    }
    m_hidden << window;
    window->hide();
    // A dialog that ends while hidden (its own timer, a close) stays ended.
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        QPointer<QWidget> ended(window);
        m_hiddenEnds << connect(dialog, &QDialog::finished, this, [this, ended]() { m_hidden.removeAll(ended); });
    }
}

void LockOverlay::seal()
{
    QWidget *covered = parentWidget();
    if (!covered) return;
    QWidget *focus = QApplication::focusWidget();
    m_focusBefore = focus && !isOwnWidget(focus) && focus->window() == window() ? focus : nullptr;

    // Open menus and lists of the window close.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || isOwnWidget(popup)) break;
        popup->close();
    }
    // The window's dialogs, modal or not, are hidden until the unlock.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && isOwnedWindow(w) && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup)
            hideOwnedWindow(w);
    // Everything else in the covered widget (the menu bar and the content of
    // a main window) is disabled: no shortcut, button or field of it works.
    for (QObject *child : covered->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w == this || w->isWindow() || w->testAttribute(Qt::WA_ForceDisabled)) continue;
        w->setEnabled(false);
        m_disabled << w;
    }
}

void LockOverlay::unseal()
{
    for (const QPointer<QWidget> &w : std::as_const(m_disabled))
        if (w) w->setEnabled(true);
    m_disabled.clear();

    // The dialogs come back as they were, unless they ended meanwhile.
    for (const QMetaObject::Connection &c : std::as_const(m_hiddenEnds))
        disconnect(c);
    m_hiddenEnds.clear();
    QWidget *front = nullptr;
    for (const QPointer<QWidget> &w : std::exchange(m_hidden, {})) {
        if (!w) continue;
        w->show();
        front = w;
    }
    for (const QPointer<QWidget> &w : std::exchange(m_hiddenModal, {})) {
        // A dialog closed while hidden is hidden for good (isHidden); one
        // hidden by the lock only is not.
        if (!w || w->isHidden() || !w->windowHandle()) continue;
        w->windowHandle()->show();
        front = w;
    }
    // The keyboard leaves the lock for the widget that had it, or the window,
    // before the lock hides: hiding with the focus inside would pass it on as
    // a Tab does (a line edit would select all its text).
    if (m_focusBefore && m_focusBefore->isEnabled() && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QApplication::focusWidget() && isOwnWidget(QApplication::focusWidget()))
        window()->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
    hide();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

void LockOverlay::lockNow()
{
    if (!m_vault) return;
    if (m_vault->readSecureValue(QLatin1String(kVaultPinHashKey)).isEmpty()) return;
    if (m_locked) {
        raise();
        m_pinField->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_locked = true;
    m_idleTimer->stop();
    // Kept in the vault until the unlock: a program ended now starts locked.
    if (!wasLeftLocked(m_vault)) m_vault->writeSecureValue(QLatin1String(kScreenLockedKey), QStringLiteral("true"));
    if (parentWidget()) setGeometry(parentWidget()->rect());
    m_pinField->clear();
    m_errorLabel->hide();
    seal();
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
    emit lockChanged(true);
}

void LockOverlay::tryUnlock()
{
    if (!m_vault || !m_locked) return;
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
    m_locked = false;
    if (wasLeftLocked(m_vault)) m_vault->deleteSecureValue(QLatin1String(kScreenLockedKey));
    m_errorLabel->hide();
    m_pinField->clear();
    unseal();
    if (m_lockEnabled) startWatching();
    emit lockChanged(false);
}

} // namespace solvanta
