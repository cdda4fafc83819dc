/*
 * Stores customer feedback and promotion campaigns and lists them back per tenant. Each save
 * completes a copy of the record, opens a write scope, upserts the row through its table and
 * returns what the commit returns. The lists read straight from the tables and open no write
 * scope.
 */
#include "data/accounts/CustomerMessages.h"

#include "data/tables/DataTables.h"

#include <algorithm>

namespace solvanta {

CustomerMessages::CustomerMessages(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool CustomerMessages::saveCustomerFeedback(const CustomerFeedback &feedback, QString *error)
{
    CustomerFeedback f = feedback;
    if (f.id.isEmpty()) f.id = VaultCore::newUuid();
    if (f.created_at.isEmpty()) f.created_at = m_core.nowIso();
    // A rating outside 1 to 5 is moved to the nearer end instead of being refused: 0 is stored as
    // 1 and 9 as 5.
    f.rating = std::clamp(f.rating, 1, 5);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the feedback was not saved."))) return false;
    if (!m_tables.feedback.upsert(scope, f, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Customer feedback saved"));
    return scope.commit(error, QStringLiteral("The feedback could not be saved."));
}

std::vector<CustomerFeedback> CustomerMessages::listCustomerFeedback(const QString &tenantId)
{
    return m_tables.feedback.list(tenantId, 250);
}

bool CustomerMessages::savePromotionCampaign(const PromotionCampaign &campaign, QString *error)
{
    PromotionCampaign c = campaign;
    // Only an empty id is generated, so saving the same record twice without one files two
    // campaigns, while a caller that sets the id updates its row.
    if (c.id.isEmpty()) c.id = VaultCore::newUuid();
    if (c.created_at.isEmpty()) c.created_at = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the promotion was not saved."))) return false;
    if (!m_tables.campaigns.upsert(scope, c, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Promotion saved"));
    return scope.commit(error, QStringLiteral("The promotion could not be saved."));
}

std::vector<PromotionCampaign> CustomerMessages::listPromotionCampaigns(const QString &tenantId)
{
    return m_tables.campaigns.list(tenantId, 150);
}

} // namespace solvanta
