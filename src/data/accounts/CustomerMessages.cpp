#include "data/accounts/CustomerMessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

CustomerMessages::CustomerMessages(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

// The writers' pattern: an UPSERT whose update never crosses businesses.
bool runWrite(sqlite3 *db, SqlStatement &stmt, const char *what, QString *error)
{
    if (!stmt.exec()) {
        if (error) *error = QStringLiteral("The %1 could not be saved: %2").arg(QLatin1String(what), stmt.errorText());
        return false;
    }
    if (sqlite3_changes(db) == 0) {
        if (error) *error = QStringLiteral("This %1 belongs to another business and was not changed.").arg(QLatin1String(what));
        return false;
    }
    return true;
}

} // namespace

bool CustomerMessages::saveCustomerFeedback(const CustomerFeedback &feedback, QString *error)
{
    CustomerFeedback f = feedback;
    if (f.id.isEmpty()) f.id = VaultCore::newUuid();
    if (f.created_at.isEmpty()) f.created_at = m_core.nowIso();
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the feedback was not saved.")))
            return false;
        sqlite3 *db = scope.connection();
        const QJsonObject payload{
            {QStringLiteral("customer_name"), f.customer_name},   {QStringLiteral("customer_phone"), f.customer_phone},
            {QStringLiteral("customer_email"), f.customer_email}, {QStringLiteral("message"), f.message},
            {QStringLiteral("reply_text"), f.reply_text},         {QStringLiteral("replied_at"), f.replied_at},
        };
        bool sealed = false;
        const QString payloadEnc =
            m_core.encryptField(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)),
                                QStringLiteral("fb:") + f.id, &sealed);
        if (!sealed) {
            if (error) *error = QStringLiteral("The feedback could not be encrypted.");
            return false;
        }
        SqlStatement stmt(db, "INSERT INTO customer_feedback(id, tenant_id, customer_id, channel, direction, sentiment, "
                              "rating, payload_enc, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) "
                              "ON CONFLICT(id) DO UPDATE SET customer_id=excluded.customer_id, "
                              "channel=excluded.channel, direction=excluded.direction, sentiment=excluded.sentiment, "
                              "rating=excluded.rating, payload_enc=excluded.payload_enc "
                              "WHERE customer_feedback.tenant_id = excluded.tenant_id;");
        stmt.bind(1, f.id)
            .bind(2, f.tenant_id)
            .bind(3, f.customer_id)
            .bind(4, f.channel)
            .bind(5, f.direction)
            .bind(6, f.sentiment)
            .bind(7, std::clamp(f.rating, 1, 5))
            .bind(8, payloadEnc)
            .bind(9, f.created_at);
        if (!runWrite(db, stmt, "feedback", error)) return false;
        scope.dataChanged();
        scope.committed(QStringLiteral("Customer feedback saved"));
        return scope.commit(error, QStringLiteral("The feedback could not be saved."));
    }
}

std::vector<CustomerFeedback> CustomerMessages::listCustomerFeedback(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    std::vector<CustomerFeedback> rows;
    if (!m_core.connection()) return rows;
    SqlStatement q(m_core.connection(),
                   "SELECT id, tenant_id, customer_id, channel, direction, sentiment, rating, "
                   "payload_enc, created_at FROM customer_feedback WHERE tenant_id = ? "
                   "ORDER BY created_at DESC LIMIT 250;");
    q.bind(1, tenantId);
    while (q.next()) {
        CustomerFeedback f;
        f.id = q.text(0);
        f.tenant_id = q.text(1);
        f.customer_id = q.text(2);
        f.channel = q.text(3);
        f.direction = q.text(4);
        f.sentiment = q.text(5);
        f.rating = q.integer(6);
        f.created_at = q.text(8);
        const QJsonObject p =
            QJsonDocument::fromJson(m_core.decryptField(q.text(7), QStringLiteral("fb:") + f.id).toUtf8())
                .object();
        auto text = [&](const char *key) { return p.value(QLatin1String(key)).toString(); };
        f.customer_name = text("customer_name");
        f.customer_phone = text("customer_phone");
        f.customer_email = text("customer_email");
        f.message = text("message");
        f.reply_text = text("reply_text");
        f.replied_at = text("replied_at");
        rows.push_back(std::move(f));
    }
    return rows;
}

bool CustomerMessages::savePromotionCampaign(const PromotionCampaign &campaign, QString *error)
{
    PromotionCampaign c = campaign;
    if (c.id.isEmpty()) c.id = VaultCore::newUuid();
    if (c.created_at.isEmpty()) c.created_at = m_core.nowIso();
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the promotion was not saved.")))
            return false;
        sqlite3 *db = scope.connection();
        bool sealed = false;
        const QString messageEnc = m_core.encryptField(c.message, QStringLiteral("camp:") + c.id, &sealed);
        if (!sealed) {
            if (error) *error = QStringLiteral("The promotion could not be encrypted.");
            return false;
        }
        SqlStatement stmt(db, "INSERT INTO campaigns(id, tenant_id, title, channel, audience, message_enc, "
                              "total_recipients, delivered_count, failed_count, status, created_at) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                              "title=excluded.title, channel=excluded.channel, audience=excluded.audience, "
                              "message_enc=excluded.message_enc, total_recipients=excluded.total_recipients, "
                              "delivered_count=excluded.delivered_count, failed_count=excluded.failed_count, "
                              "status=excluded.status WHERE campaigns.tenant_id = excluded.tenant_id;");
        stmt.bind(1, c.id)
            .bind(2, c.tenant_id)
            .bind(3, c.title)
            .bind(4, c.channel)
            .bind(5, c.audience)
            .bind(6, messageEnc)
            .bind(7, c.total_recipients)
            .bind(8, c.delivered_count)
            .bind(9, c.failed_count)
            .bind(10, c.status)
            .bind(11, c.created_at);
        if (!runWrite(db, stmt, "promotion", error)) return false;
        scope.dataChanged();
        scope.committed(QStringLiteral("Promotion saved"));
        return scope.commit(error, QStringLiteral("The promotion could not be saved."));
    }
}

std::vector<PromotionCampaign> CustomerMessages::listPromotionCampaigns(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    std::vector<PromotionCampaign> rows;
    if (!m_core.connection()) return rows;
    SqlStatement q(m_core.connection(),
                   "SELECT id, tenant_id, title, channel, audience, message_enc, total_recipients, "
                   "delivered_count, failed_count, status, created_at FROM campaigns "
                   "WHERE tenant_id = ? ORDER BY created_at DESC LIMIT 150;");
    q.bind(1, tenantId);
    while (q.next()) {
        PromotionCampaign c;
        c.id = q.text(0);
        c.tenant_id = q.text(1);
        c.title = q.text(2);
        c.channel = q.text(3);
        c.audience = q.text(4);
        c.message = m_core.decryptField(q.text(5), QStringLiteral("camp:") + c.id);
        c.total_recipients = q.integer(6);
        c.delivered_count = q.integer(7);
        c.failed_count = q.integer(8);
        c.status = q.text(9);
        c.created_at = q.text(10);
        rows.push_back(std::move(c));
    }
    return rows;
}

} // namespace solvanta
