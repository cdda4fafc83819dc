#include "data/staff/ManagerApprovals.h"

#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <vector>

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

QJsonObject grantJson(const ManagerApprovals::Grant &g)
{
    return QJsonObject{{QStringLiteral("tenant_id"), g.tenantId}, {QStringLiteral("event_type"), g.eventType},
                       {QStringLiteral("subject"), g.subject},    {QStringLiteral("amount"), g.amount},
                       {QStringLiteral("what"), g.what},          {QStringLiteral("approver"), g.approver}};
}

bool covers(const ManagerApprovals::Grant &g, const QString &tenantId, const QString &eventType, const QString &key,
            double amount)
{
    return g.tenantId == tenantId && g.eventType == eventType && g.subject == key && amount <= g.amount + kMargin;
}

} // namespace

QString ManagerApprovals::keptKey(const QString &token)
{
    // A digest, not the token: the settings' keys are not sealed.
    return QStringLiteral("checkout_approval_") +
           QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

bool ManagerApprovals::readKept(const QString &token, Grant *grant)
{
    if (token.isEmpty() || !m_core.isOpen()) return false;
    const QString stored = m_core.readSecureValue(keptKey(token));
    if (stored.isEmpty()) return false;
    const QJsonObject o = QJsonDocument::fromJson(stored.toUtf8()).object();
    Grant g;
    g.tenantId = o.value(QLatin1String("tenant_id")).toString();
    g.eventType = o.value(QLatin1String("event_type")).toString();
    g.subject = o.value(QLatin1String("subject")).toString();
    g.amount = o.value(QLatin1String("amount")).toDouble();
    g.what = o.value(QLatin1String("what")).toString();
    g.approver = o.value(QLatin1String("approver")).toString();
    if (g.tenantId.isEmpty() || g.eventType.isEmpty() || g.subject.isEmpty()) return false;
    if (grant) *grant = g;
    return true;
}

bool ManagerApprovals::keep(const std::vector<CheckoutApproval> &approvals, QString *error)
{
    // The registry is let go before the vault's lock is taken, as a sale
    // takes them the other way round.
    std::vector<std::pair<QString, Grant>> fresh;
    {
        QMutexLocker lock(&m_mutex);
        for (const CheckoutApproval &a : approvals) {
            const auto it = m_grants.constFind(a.token);
            // Unknown here (spent, or never issued): there is nothing to keep.
            if (!a.token.isEmpty() && it != m_grants.cend()) fresh.emplace_back(a.token, it.value());
        }
    }
    std::erase_if(fresh, [this](const auto &f) { return readKept(f.first, nullptr); });
    if (fresh.empty()) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the approval could not be kept."))) return false;
    for (const auto &[token, grant] : fresh)
        if (!scope.writeSetting(keptKey(token),
                                QString::fromUtf8(QJsonDocument(grantJson(grant)).toJson(QJsonDocument::Compact))))
            break;
    return scope.commit(error, QStringLiteral("The approval could not be kept in the vault."));
}

void ManagerApprovals::withdraw(const std::vector<CheckoutApproval> &approvals)
{
    for (const CheckoutApproval &a : approvals) {
        if (a.token.isEmpty()) continue;
        {
            QMutexLocker lock(&m_mutex);
            m_grants.remove(a.token);
        }
        if (readKept(a.token, nullptr)) m_core.deleteSecureValue(keptKey(a.token));
    }
}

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
                             Grant *grant, WriteScope &scope)
{
    const QString key = subjectKey(subject);
    QMutexLocker lock(&m_mutex);
    for (const CheckoutApproval &a : given) {
        if (a.token.isEmpty()) continue;
        const auto it = m_grants.constFind(a.token);
        Grant kept;
        const bool isKept = readKept(a.token, &kept);
        const Grant g = it != m_grants.cend() ? it.value() : kept;
        if ((it == m_grants.cend() && !isKept) || !covers(g, tenantId, eventType, key, amount)) continue;
        // The kept copy goes with the sale's own writes: back if it rolls back.
        if (isKept && !scope.deleteSetting(keptKey(a.token))) return false;
        if (token) *token = a.token;
        if (grant) *grant = g;
        if (it != m_grants.cend()) m_grants.erase(it);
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
                           ManagerApprovals::Grant *grant, WriteScope &scope)
{
    QString token;
    ManagerApprovals::Grant g;
    if (!m_approvals.spend(given, tenantId, eventType, subject, amount, &token, &g, scope)) return false;
    m_spent.emplace_back(token, g);
    if (grant) *grant = g;
    return true;
}

} // namespace solvanta
