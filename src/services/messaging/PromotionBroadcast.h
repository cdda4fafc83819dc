// A promotional broadcast to the shop's own customers: who it reaches, how
// many SMS units it costs, each customer's own text, and the sending with its
// results counted into the stored campaign.
#pragma once

#include "records/CustomerMessages.h"
#include "records/Parties.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace solvanta {

class IntegrationGateway;
class VaultDatabase;

// 160 characters to a unit; an empty text is still one unit.
int smsUnitsFor(const QString &text);

struct PromotionTarget {
    Customer customer;
    double balance = 0.0; // what the customer owes now
};

// The customers, in list order, that the audience takes in ("all", "owing",
// "loyalty", "tax_pin"; anything else is "all") and the channel can reach: an
// e-mail for "email", else a phone. `balances` runs beside `customers`.
std::vector<PromotionTarget> selectPromotionTargets(const std::vector<Customer> &customers,
                                                    const std::vector<double> &balances, const QString &channel,
                                                    const QString &audience);

// The message with the name tags filled in, "{balance}" replaced by
// `balanceText` and "{points}" by the customer's points (both as written,
// letter case kept).
QString personalisePromotion(const QString &message, const Customer &customer, const QString &balanceText,
                             const QString &shopName);

// "sent" with no failure, "partial" with failures and deliveries, "failed"
// with no delivery.
QString promotionFinalStatus(int delivered, int failed);

struct PromotionSend {
    QString address; // phone as stored, or the e-mail
    QString text;    // personalised
};

// Called once, when the last result is in: the campaign with its counts and
// final status, and whether that final state reached the vault.
using PromotionFinished = std::function<void(const PromotionCampaign &campaign, bool saved, const QString &error)>;

// Sends one message per recipient on the campaign's channel (WhatsApp's link
// fallback only for a single recipient; e-mails take the title as subject).
// The results arrive in any order and are counted into one shared state that
// lives until the last of them; the campaign, already saved as "sending", is
// saved again with its final status. Nothing is reported when the gateway
// goes away first. An empty list finishes at once.
void dispatchPromotionBroadcast(IntegrationGateway &gateway, VaultDatabase *vault, PromotionCampaign campaign,
                                std::vector<PromotionSend> sends, PromotionFinished finished);

} // namespace solvanta
