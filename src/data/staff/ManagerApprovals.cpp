#include "data/staff/ManagerApprovals.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace solvanta {

namespace {

// Two cents of rounding between what was approved and what the sale takes.
constexpr double kMargin = 0.01;

QString newToken()
{
    // 256 bits from the system's generator: not guessable by a caller.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

QString ManagerApprovals::subjectKey(const QString &subject)
{
    return subject.trimmed().toUpper();
}

void ManagerApprovals::issue(const QString &tenantId, const QString &what, const QString &approver,
                             CheckoutApproval *approval)
{
    if (!approval) return;
    Grant g;
    g.tenantId = tenantId;
    g.eventType = approval->eventType;
    g.subject = subjectKey(approval->subject);
    g.amount = approval->amount;
    g.what = what;
    g.approver = approver;
    approval->token = newToken();
    approval->actorName = approver;
    QMutexLocker lock(&m_mutex);
    m_grants.insert(approval->token, g);
}

bool ManagerApprovals::spend(const std::vector<CheckoutApproval> &given, const QString &tenantId,
                             const QString &eventType, const QString &subject, double amount, QString *token,
                             Grant *grant)
{
    const QString key = subjectKey(subject);
    QMutexLocker lock(&m_mutex);
    for (const CheckoutApproval &a : given) {
        if (a.token.isEmpty()) continue;
        const auto it = m_grants.constFind(a.token);
        if (it == m_grants.cend()) continue;
        const Grant &g = it.value();
        if (g.tenantId != tenantId || g.eventType != eventType || g.subject != key ||
            !(amount <= g.amount + kMargin))
            continue;
        if (token) *token = it.key();
        if (grant) *grant = g;
        m_grants.erase(it);
        return true;
    }
    return false;
}

void ManagerApprovals::restore(const QString &token, const Grant &grant)
{
    QMutexLocker lock(&m_mutex);
    m_grants.insert(token, grant);
}

SpentApprovals::~SpentApprovals()
{
    for (const auto &[token, grant] : m_spent)
        m_approvals.restore(token, grant);
}

bool SpentApprovals::spend(const std::vector<CheckoutApproval> &given, const QString &tenantId,
                           const QString &eventType, const QString &subject, double amount,
                           ManagerApprovals::Grant *grant)
{
    QString token;
    ManagerApprovals::Grant g;
    if (!m_approvals.spend(given, tenantId, eventType, subject, amount, &token, &g)) return false;
    m_spent.emplace_back(token, g);
    if (grant) *grant = g;
    return true;
}

} // namespace solvanta
