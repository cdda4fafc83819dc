// The owner of `customer_feedback`, the feedback inbox: the only code that
// writes a message from a customer. Who sent it and what it says (name,
// phone, e-mail, message, reply) are kept in one payload sealed under "fb:" +
// its id; the channel, sentiment and rating stay plain.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/CustomerMessages.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(CustomerFeedback, "customer_feedback", "fb:",
    plain(&CustomerFeedback::id),
    plain(&CustomerFeedback::tenant_id).keptOnUpdate(),
    plain(&CustomerFeedback::customer_id),
    plain(&CustomerFeedback::channel),
    plain(&CustomerFeedback::direction),
    plain(&CustomerFeedback::sentiment),
    plain(&CustomerFeedback::rating),
    plain(&CustomerFeedback::created_at).keptOnUpdate())
// clang-format on

class FeedbackTable : public RecordTable<CustomerFeedback> {
public:
    using RecordTable::RecordTable;

    // Up to `limit` of the tenant's messages, newest first.
    std::vector<CustomerFeedback> list(const QString &tenantId, int limit);

    // Insert, or update by id (the business and created_at stay), in the
    // caller's scope. An id of another business is refused, with the reason
    // in *error.
    bool upsert(WriteScope &scope, const CustomerFeedback &feedback, QString *error);

    // The reply recorded for the message `id` of the business, if any; false
    // when there is no such message.
    bool findReply(const QString &tenantId, const QString &id, QString *replyText, QString *repliedAt);

    // The encrypted columns of the table: the payload.
    static std::vector<SealedColumn> sealedColumns();

private:
    static QJsonObject payload(const CustomerFeedback &feedback);
};

} // namespace solvanta
