// The idle screen lock: a dark panel over the whole window that asks for the
// security PIN after a time without input, or at once when asked to lock. It
// watches the input of every widget of the application to measure idleness.
// While it is locked nothing behind it can be reached: the rest of the window
// (menu bar included) is disabled and gets no input, open popups are closed,
// and the window's dialogs are hidden until the unlock shows them again.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTimer;

namespace solvanta {

class VaultDatabase;

inline constexpr char kLockEnabledKey[] = "lock_enabled";
inline constexpr char kLockMinutesKey[] = "lock_minutes";
inline constexpr char kVaultPinHashKey[] = "vault_pin_hash";
// "true" from a lock until its unlock: a program ended while locked starts
// locked again.
inline constexpr char kScreenLockedKey[] = "screen_locked";

class LockOverlay : public QWidget {
    Q_OBJECT
public:
    LockOverlay(VaultDatabase *vault, QWidget *parent);
    ~LockOverlay() override;

    // Reads "lock_enabled", "lock_minutes" and "vault_pin_hash" again.
    void reloadSettings();
    // Locks now when a PIN is set (also when the idle lock itself is off).
    // Locking a locked screen only gives the PIN field the keyboard again.
    void lockNow();

    bool isLockEnabled() const { return m_lockEnabled; }
    // Locked from lockNow until the unlock, also while the window is hidden.
    bool isLocked() const { return m_locked; }
    qint64 idleIntervalMs() const { return m_idleIntervalMs; }
    // Whether the vault says the screen was locked when the program last ended.
    static bool wasLeftLocked(VaultDatabase *vault);

    // The clock idleness is measured with (milliseconds, any fixed origin) and
    // how often it is looked at. Tests step a clock of their own.
    void setIdleClock(std::function<qint64()> nowMs, int checkEveryMs);
    // UTC "now" of the wrong-PIN limit.
    void setAttemptClock(std::function<QDateTime()> clock) { m_attemptClock = std::move(clock); }

signals:
    // After the lock is in place (true) and after a successful unlock has
    // given everything back (false).
    void lockChanged(bool locked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void tryUnlock();

private:
    void checkIdle();
    void startWatching();
    // Whether the lock keeps input away from the widget: everything in the
    // covered window and in the windows it owns, except the overlay itself.
    bool coversReceiver(QObject *watched) const;
    // The lock is in force: locked, and the covered window not closed.
    bool sealing() const;
    // The widget is the overlay, lies inside it or belongs to one of its
    // widgets (a popup of the PIN field), across windows.
    bool isOwnWidget(const QWidget *widget) const;
    // A window other than the covered one that belongs to it: one whose chain
    // of parents reaches the covered window, or a dialog without a parent.
    bool isOwnedWindow(const QWidget *window) const;
    void seal();
    void unseal();
    void hideOwnedWindow(QWidget *window);
    void keepOnTop();

    VaultDatabase *m_vault = nullptr;
    QTimer *m_idleTimer = nullptr;
    QLineEdit *m_pinField = nullptr;
    QLabel *m_errorLabel = nullptr;
    bool m_lockEnabled = false;
    bool m_locked = false;
    bool m_raiseQueued = false;
    qint64 m_idleIntervalMs = 300000;
    qint64 m_lastActivityMs = 0;
    std::function<qint64()> m_now;
    std::function<QDateTime()> m_attemptClock;
    // What the lock took away, given back at the unlock.
    QList<QPointer<QWidget>> m_disabled;
    QList<QPointer<QWidget>> m_hidden;      // hidden as widgets
    QList<QPointer<QWidget>> m_hiddenModal; // hidden through their native windows
    QList<QMetaObject::Connection> m_hiddenEnds;
    QPointer<QWidget> m_focusBefore;
};

} // namespace solvanta
