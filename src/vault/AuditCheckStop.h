// Lets a thread that runs the security audit chain check ask it to end early:
// while one lives, VaultCore::verifySecurityAuditChain on this thread stops
// reading and hashing once `stop` is set, and reports a broken chain with
// nothing verified. Scopes nest; the innermost one counts.
#pragma once

#include <atomic>

namespace solvanta {

class AuditCheckStop {
public:
    explicit AuditCheckStop(const std::atomic_bool &stop);
    ~AuditCheckStop();
    AuditCheckStop(const AuditCheckStop &) = delete;
    AuditCheckStop &operator=(const AuditCheckStop &) = delete;

    // The flag of this thread's innermost scope, or null.
    static const std::atomic_bool *onThisThread();

private:
    const std::atomic_bool *m_previous;
};

} // namespace solvanta
