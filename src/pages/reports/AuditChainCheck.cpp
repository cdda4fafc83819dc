#include "pages/reports/AuditChainCheck.h"

#include "data/VaultDatabase.h"
#include "vault/AuditCheckStop.h"
#include "vault/ReadConnection.h"

namespace solvanta {

namespace {

std::mutex g_gateLock;
AuditChainCheck::Gate g_gate;

} // namespace

void AuditChainCheck::setGateForTests(Gate gate)
{
    std::lock_guard hold(g_gateLock);
    g_gate = std::move(gate);
}

AuditChainCheck::AuditChainCheck(VaultDatabase *vault, const QString &tenantId, QObject *parent)
    : QObject(parent)
{
    Gate gate;
    {
        std::lock_guard hold(g_gateLock);
        gate = g_gate;
    }
    m_thread = std::thread([this, vault, tenantId, gate] {
        if (gate) gate(m_stop);
        bool intact = false;
        int verified = 0;
        {
            // One read transaction: the chain as it stood when the check
            // began, whatever the till appends meanwhile.
            ReadConnection reader(*vault);
            if (reader.isOpen() && reader.begin()) {
                ReadConnection::OnThisThread readingThere(reader);
                AuditCheckStop stopping(m_stop);
                intact = vault->verifySecurityAuditChain(tenantId, &verified);
            }
        }
        {
            std::lock_guard hold(m_lock);
            m_done = true;
            m_workerIntact = intact && !m_stop.load();
            m_workerVerified = m_workerIntact ? verified : 0;
        }
        // Dropped by Qt when this object is gone by the time it would run;
        // the destructor waits for this thread before that.
        QMetaObject::invokeMethod(this, &AuditChainCheck::report, Qt::QueuedConnection);
    });
}

AuditChainCheck::~AuditChainCheck()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void AuditChainCheck::waitForVerdict()
{
    if (m_reported) return;
    if (m_thread.joinable()) m_thread.join();
    report();
}

void AuditChainCheck::report()
{
    if (m_reported) return;
    {
        std::lock_guard hold(m_lock);
        if (!m_done) return;
        m_intact = m_workerIntact;
        m_verified = m_workerVerified;
    }
    m_reported = true;
    emit verdictReady(m_intact, m_verified);
}

} // namespace solvanta
