// The whole-chain check of a business's security audit log, run on a worker
// thread through a read connection of its own, so the viewer lists the
// newest events at once and shows the verdict when it is known.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace solvanta {

class VaultDatabase;

class AuditChainCheck : public QObject {
    Q_OBJECT

public:
    // Starts the check at once. `vault` must outlive this object.
    AuditChainCheck(VaultDatabase *vault, const QString &tenantId, QObject *parent = nullptr);
    // Asks a running check to stop and waits for its thread: safe at any
    // moment, the verdict is then never reported.
    ~AuditChainCheck() override;

    bool hasVerdict() const { return m_reported; }
    // Waits for the verdict when it is not known yet (reporting it first).
    void waitForVerdict();
    bool intact() const { return m_intact; }
    // The events verified; 0 when the chain is broken.
    int verifiedCount() const { return m_verified; }

    // Tests only: every check started from now on calls `gate` on its
    // thread before it reads, passing the flag that asks it to stop (the
    // gate should return once that is set). Empty: no gate.
    using Gate = std::function<void(const std::atomic_bool &stop)>;
    static void setGateForTests(Gate gate);

signals:
    // Once, on the thread this object lives on.
    void verdictReady(bool intact, int verifiedCount);

private:
    void report();

    std::atomic_bool m_stop{false};
    std::mutex m_lock;
    bool m_done = false; // under m_lock, with the two below
    bool m_workerIntact = false;
    int m_workerVerified = 0;
    // GUI side.
    bool m_reported = false;
    bool m_intact = false;
    int m_verified = 0;
    std::thread m_thread;
};

} // namespace solvanta
