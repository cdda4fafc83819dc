/*
 * Holds two independent data records without logic of their own. Each struct sets the members and
 * their starting values, and the field list after it pairs every member with its stored name. Code
 * that fills a record sets whatever differs from the defaults, since those read as real answers
 * and not as "unknown".
 */
#pragma once

// What customers tell the business, and the promotions it broadcasts to them.

#include "RecordFields.h"

namespace solvanta {

struct CustomerFeedback {
    SOLVANTA_RECORD(CustomerFeedback)

    QString id;
    QString tenant_id;
    // The name and contact details are kept in the record itself, so feedback without a customer
    // id can still say who sent it.
    QString customer_id; // may be empty
    QString customer_name;
    QString customer_phone;
    QString customer_email;
    QString channel = QStringLiteral("sms"); // "sms", "whatsapp", "in_store", "email"
    QString direction = QStringLiteral("inbound");
    QString sentiment = QStringLiteral("neutral"); // "positive", "neutral", "issue"
    // Feedback created without a score counts as a full 5. The field entry carries no bound, so
    // whoever sets the value has to keep it in range.
    int rating = 5; // 1 to 5
    QString message;
    QString reply_text;
    QString replied_at;
    QString created_at;
};

// The quoted names are the stored keys, so renaming one would stop matching records already
// written. A new member needs its own entry here.
SOLVANTA_RECORD_FIELDS(CustomerFeedback,
    field("id", &CustomerFeedback::id),
    field("tenant_id", &CustomerFeedback::tenant_id),
    field("customer_id", &CustomerFeedback::customer_id),
    field("customer_name", &CustomerFeedback::customer_name),
    field("customer_phone", &CustomerFeedback::customer_phone),
    field("customer_email", &CustomerFeedback::customer_email),
    field("channel", &CustomerFeedback::channel),
    field("direction", &CustomerFeedback::direction),
    field("sentiment", &CustomerFeedback::sentiment),
    field("rating", &CustomerFeedback::rating),
    field("message", &CustomerFeedback::message),
    field("reply_text", &CustomerFeedback::reply_text),
    field("replied_at", &CustomerFeedback::replied_at),
    field("created_at", &CustomerFeedback::created_at))

struct PromotionCampaign {
    SOLVANTA_RECORD(PromotionCampaign)

    QString id;
    QString tenant_id;
    QString title;
    QString channel = QStringLiteral("sms");  // "sms", "whatsapp", "email"
    QString audience = QStringLiteral("all"); // "all", "loyalty", "owing", "tax_pin"
    QString message;
    // The three counts are stored separately and nothing here derives one from another, so they
    // have to be updated together.
    int total_recipients = 0;
    int delivered_count = 0;
    int failed_count = 0;
    // A new campaign starts as "sent"; one still going out needs "sending" set explicitly.
    QString status = QStringLiteral("sent"); // "sending", "sent", "partial", "failed"
    QString created_at;
};

SOLVANTA_RECORD_FIELDS(PromotionCampaign,
    field("id", &PromotionCampaign::id),
    field("tenant_id", &PromotionCampaign::tenant_id),
    field("title", &PromotionCampaign::title),
    field("channel", &PromotionCampaign::channel),
    field("audience", &PromotionCampaign::audience),
    field("message", &PromotionCampaign::message),
    field("total_recipients", &PromotionCampaign::total_recipients),
    field("delivered_count", &PromotionCampaign::delivered_count),
    field("failed_count", &PromotionCampaign::failed_count),
    field("status", &PromotionCampaign::status),
    field("created_at", &PromotionCampaign::created_at))

} // namespace solvanta
