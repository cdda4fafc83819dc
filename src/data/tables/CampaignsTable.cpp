/*
 * Lists campaigns and saves one through RecordTable's shared row reading and writing, turning each
 * outcome of a save into true or a message for the user.
 */
#include "data/tables/CampaignsTable.h"

#include <QMutexLocker>

namespace solvanta {

std::vector<PromotionCampaign> CampaignsTable::list(const QString &tenantId, int limit)
{
    std::vector<PromotionCampaign> rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY created_at DESC "
                                                              "LIMIT ?;"));
    q.bind(1, tenantId).bind(2, limit);
    while (q.next())
        rows.push_back(readRow(q));
    return rows;
}

bool CampaignsTable::upsert(WriteScope &scope, const PromotionCampaign &c, QString *error)
{
    // Gives false itself, so that each refused case sets the message and leaves in one statement;
    // `error` may be null.
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    QString message;
    switch (upsertRow(scope, c, &message)) {
    case UpsertResult::Written:
        return true;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The promotion could not be encrypted."));
    case UpsertResult::OtherBusiness:
        return fail(QStringLiteral("This promotion belongs to another business and was not changed."));
    // The remaining outcomes are told with the text upsertRow left in `message`.
    default:
        return fail(QStringLiteral("The promotion could not be saved: %1").arg(message));
    }
}

} // namespace solvanta
