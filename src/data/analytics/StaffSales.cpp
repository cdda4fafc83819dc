// Who sold what: the leaderboard, one member's commission and every member's
// quota progress. Documents carry their salesperson in the sealed metadata
// ("salesperson_id", "salesperson_name"), so only the metadata of sales is
// opened. Commission goes by id: a document that names a member's id is that
// member's alone, and the name is matched only on documents without an id, so
// two members can never both be paid for one sale.
#include "data/analytics/SalesAnalytics.h"
#include "data/analytics/SalesTallies.h"

#include "records/Plans.h"
#include "vault/BookSalesSql.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <map>

namespace solvanta {

namespace {

struct Salesperson {
    QString id;
    QString name;
};

Salesperson salespersonOf(const QString &metadata)
{
    if (metadata.isEmpty()) return {};
    const QJsonObject meta = QJsonDocument::fromJson(metadata.toUtf8()).object();
    return {meta.value(QLatin1String("salesperson_id")).toString(),
            meta.value(QLatin1String("salesperson_name")).toString()};
}

QString prefixEnd(const QString &prefix)
{
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

// What a collected job card is worth: its labour charge, or when it charged
// no labour, the parts at their line totals.
double jobCardValue(const ServiceJobCard &card)
{
    if (card.labour_charge > 0) return card.labour_charge;
    double value = card.labour_charge;
    for (const DocumentLineItem &part : card.parts_used)
        value += part.lineTotal();
    return value;
}

} // namespace

std::vector<StaffSalesRank> SalesAnalytics::rankStaffSales(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    return salesPass(tenant).staff.report();
}

std::vector<SalesAnalytics::Attribution>
SalesAnalytics::attributeSales(const QString &tenantId, const std::vector<StaffMember> &members,
                               const QString &period)
{
    std::vector<Attribution> out(members.size());
    if (members.empty()) return out;
    QHash<QString, std::size_t> byId;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!members[i].id.isEmpty() && !byId.contains(members[i].id)) byId.insert(members[i].id, i);
    // A name is matched ignoring letter case: every member with that name.
    QHash<QString, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const QString name = members[i].name.trimmed();
        if (!name.isEmpty()) byName[name.toCaseFolded()].push_back(i);
    }

    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.isOpen()) return out;
        // A seller is credited with what the sale sold: not the deposit it
        // holds, another party's money or a wallet top-up (as every sales
        // figure reads it).
        ReadQuery q(m_tables.reads, period.isEmpty()
                ? QStringLiteral("SELECT id, grand_total, metadata_enc, " SOLVANTA_UNSOLD_PART("documents")
                                 " FROM documents WHERE tenant_id = ?1 "
                                 "AND status <> 'void' AND (doc_type = 'receipt' OR status = 'paid');")
                : QStringLiteral("SELECT id, grand_total, metadata_enc, " SOLVANTA_UNSOLD_PART("documents")
                                 " FROM documents WHERE tenant_id = ?1 "
                                 "AND status <> 'void' AND (doc_type = 'receipt' OR status = 'paid') "
                                 "AND created_at >= ?2 AND created_at < ?3 "
                                 "AND substr(created_at, 1, length(?2)) = ?2;"));
        q.bind(1, tenantId);
        if (!period.isEmpty()) q.bind(2, period).bind(3, prefixEnd(period));
        while (q.next()) {
            const Salesperson who =
                salespersonOf(m_tables.reads.openSealed(q.text(2), QStringLiteral("doc:") + q.text(0)));
            const double unsold = q.real(3);
            const double total = q.real(1) - unsold;
            if (unsold > 0.005 && total < 0.005) continue; // money held or passed on, no sale
            const auto credit = [&](std::size_t i) {
                out[i].count += 1;
                out[i].total += total;
            };
            if (!who.id.isEmpty()) {
                const auto it = byId.constFind(who.id);
                if (it != byId.constEnd()) credit(*it);
                continue;
            }
            const auto named = byName.constFind(who.name.toCaseFolded());
            if (!who.name.isEmpty() && named != byName.constEnd())
                for (std::size_t i : *named)
                    credit(i);
        }
    }

    const StoredCollection cards =
        m_store.readCollectionList("service_job_cards_", tenantId, "service job cards");
    for (const ServiceJobCard &card : CollectionStore::recordsOf<ServiceJobCard>(cards)) {
        if (card.status != QLatin1String("collected") || !card.updated_at.startsWith(period)) continue;
        const QString technician = card.technician_name.trimmed();
        if (technician.isEmpty()) continue;
        const auto named = byName.constFind(technician.toCaseFolded());
        if (named == byName.constEnd()) continue;
        const double value = jobCardValue(card);
        for (std::size_t i : *named) {
            out[i].count += 1;
            out[i].total += value;
        }
    }
    return out;
}

double SalesAnalytics::computeStaffCommission(const QString &tenantId, const StaffMember &member,
                                              const QString &period, int *outCount, double *outTotal)
{
    if (outCount) *outCount = 0;
    if (outTotal) *outTotal = 0;
    if (!outCount && !outTotal && member.commission_rate <= 0.001) return 0;
    const Attribution a =
        attributeSales(m_store.resolveTenantId(tenantId), {member}, period.trimmed()).front();
    if (outCount) *outCount = a.count;
    if (outTotal) *outTotal = a.total;
    return a.total * member.commission_rate / 100.0;
}

std::vector<StaffQuotaProgress> SalesAnalytics::computeStaffQuotaProgress(const QString &tenantId,
                                                                          const QString &month)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QString baseCurrency = m_core.loadTenantProfile().base_currency;
    if (baseCurrency.isEmpty()) baseCurrency = QStringLiteral("KES");
    const std::vector<StaffMember> members = m_staffDirectory.listStaffMembers(tenant);
    const std::vector<Attribution> sales = attributeSales(tenant, members, month.trimmed());

    std::vector<StaffQuotaProgress> rows;
    rows.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const StaffMember &m = members[i];
        StaffQuotaProgress p;
        p.staff_id = m.id;
        p.staff_name = m.name;
        p.month = month;
        p.target_revenue =
            m_tillRegisters.staffSalesQuotaTarget(tenant, m.id, month, &p.accelerator_bonus_pct);
        p.achieved_sales = sales[i].total;
        p.commission_rate = m.commission_rate;
        p.commission = p.achieved_sales * p.commission_rate / 100.0;
        if (p.target_revenue > 0.005 && p.achieved_sales > p.target_revenue &&
            p.accelerator_bonus_pct > 0.005)
            p.accelerator_bonus = p.accelerator_bonus_pct / 100.0 * (p.achieved_sales - p.target_revenue);
        p.currency = m.salary_currency.isEmpty() ? baseCurrency : m.salary_currency;
        rows.push_back(std::move(p));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StaffQuotaProgress &a, const StaffQuotaProgress &b) {
        return a.achieved_sales > b.achieved_sales;
    });
    return rows;
}

} // namespace solvanta
