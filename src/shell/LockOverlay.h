// The idle screen lock: a dark panel over the whole workspace that asks for
// the security PIN after a time without input. It watches the input of every
// widget of the application to measure idleness, and while it shows, input
// meant for the widgets it covers never reaches them.
#pragma once

#include <QDateTime>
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

class LockOverlay : public QWidget {
    Q_OBJECT
public:
    LockOverlay(VaultDatabase *vault, QWidget *parent);
    ~LockOverlay() override;

    // Reads "lock_enabled", "lock_minutes" and "vault_pin_hash" again.
    void reloadSettings();
    // Locks now when a PIN is set (also when the idle lock itself is off).
    void lockNow();

    bool isLockEnabled() const { return m_lockEnabled; }
    bool isLocked() const { return isVisible(); }
    qint64 idleIntervalMs() const { return m_idleIntervalMs; }

    // The clock idleness is measured with (milliseconds, any fixed origin) and
    // how often it is looked at. Tests step a clock of their own.
    void setIdleClock(std::function<qint64()> nowMs, int checkEveryMs);
    // UTC "now" of the wrong-PIN limit.
    void setAttemptClock(std::function<QDateTime()> clock) { m_attemptClock = std::move(clock); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void tryUnlock();

private:
    void checkIdle();
    void startWatching();
    bool coversReceiver(QObject *watched) const;

    VaultDatabase *m_vault = nullptr;
    QTimer *m_idleTimer = nullptr;
    QLineEdit *m_pinField = nullptr;
    QLabel *m_errorLabel = nullptr;
    bool m_lockEnabled = false;
    qint64 m_idleIntervalMs = 300000;
    qint64 m_lastActivityMs = 0;
    std::function<qint64()> m_now;
    std::function<QDateTime()> m_attemptClock;
};

} // namespace solvanta
