/*
 * Looks up the reply to one feedback message by opening that row's sealed payload.
 */
#include "data/tables/FeedbackTable.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

bool FeedbackTable::findReply(const QString &tenantId, const QString &id, QString *replyText, QString *repliedAt)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(),
                   QStringLiteral("SELECT payload_enc FROM customer_feedback WHERE id = ? AND tenant_id = ?;"));
    q.bind(1, id).bind(2, tenantId);
    // Only a missing row or a failed read gives false here; a message without a reply still
    // returns true, with empty texts in the outputs.
    if (!q.next()) return false;
    const QJsonObject p = QJsonDocument::fromJson(open(q.text(0), sealContext(id)).toUtf8()).object();
    if (replyText) *replyText = p.value(QStringLiteral("reply_text")).toString();
    if (repliedAt) *repliedAt = p.value(QStringLiteral("replied_at")).toString();
    return true;
}

} // namespace solvanta
