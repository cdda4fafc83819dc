/*
 * Stores and lists customer feedback, with the customer's details and texts packed into one sealed
 * JSON column beside the plain ones. Saving builds the JSON, seals it under a context made from
 * the record's id and writes it with the row; listing opens it under the same context and copies
 * the texts back into the record.
 */
#include "data/tables/FeedbackTable.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

namespace {

const QStringList &payloadColumn()
{
    static const QStringList columns{QStringLiteral("payload_enc")};
    return columns;
}

} // namespace

std::vector<SealedColumn> FeedbackTable::sealedColumns()
{
    return {{tableName(), payloadColumn().first()}};
}

// These keys are also the ones list() and findReply() look up: a key renamed here alone would make
// its text read back empty.
QJsonObject FeedbackTable::payload(const CustomerFeedback &f)
{
    return QJsonObject{
        {QStringLiteral("customer_name"), f.customer_name},
        {QStringLiteral("customer_phone"), f.customer_phone},
        {QStringLiteral("customer_email"), f.customer_email},
        {QStringLiteral("message"), f.message},
        {QStringLiteral("reply_text"), f.reply_text},
        {QStringLiteral("replied_at"), f.replied_at},
    };
}

std::vector<CustomerFeedback> FeedbackTable::list(const QString &tenantId, int limit)
{
    std::vector<CustomerFeedback> rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(),
                   QStringLiteral("SELECT %1, payload_enc FROM customer_feedback WHERE tenant_id = ? "
                                  "ORDER BY created_at DESC LIMIT ?;")
                       .arg(columnList()));
    // SQLite takes a negative limit as no limit at all, and 0 gives no rows.
    q.bind(1, tenantId).bind(2, limit);
    while (q.next()) {
        CustomerFeedback f = readRow(q);
        // The payload follows the table's own columns: the eight of the header are 0 to 7, so it
        // is read at 8. Text that does not parse as JSON gives an empty object, and the row is
        // still listed with those fields empty.
        const QJsonObject p =
            QJsonDocument::fromJson(open(q.text(columnCount()), sealContext(f.id)).toUtf8()).object();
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

bool FeedbackTable::upsert(WriteScope &scope, const CustomerFeedback &f, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    bool sealed = false;
    const QString payloadEnc =
        seal(QString::fromUtf8(QJsonDocument(payload(f)).toJson(QJsonDocument::Compact)), sealContext(f.id),
             &sealed);
    // Stops before the write, so a payload that could not be sealed never reaches the table.
    if (!sealed) return fail(QStringLiteral("The feedback could not be encrypted."));
    static const QString sql = writeSql(true, payloadColumn());
    QString message;
    switch (writeRow(scope, sql, f, {payloadEnc}, &message)) {
    case UpsertResult::Written:
        return true;
    case UpsertResult::OtherBusiness:
        return fail(QStringLiteral("This feedback belongs to another business and was not changed."));
    default:
        return fail(QStringLiteral("The feedback could not be saved: %1").arg(message));
    }
}

} // namespace solvanta
