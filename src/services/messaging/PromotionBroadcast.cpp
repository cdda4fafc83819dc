#include "services/messaging/PromotionBroadcast.h"

#include "data/VaultDatabase.h"
#include "services/messaging/MessageTemplates.h"
#include "services/payments/IntegrationGateway.h"

#include <memory>

namespace solvanta {

namespace {

constexpr double kOwing = 0.009;
constexpr int kSmsUnitChars = 160;

struct BroadcastState {
    PromotionCampaign campaign;
    int received = 0;
    QPointer<VaultDatabase> vault;
    PromotionFinished finished;
};

void countResult(const std::shared_ptr<BroadcastState> &state, bool ok)
{
    PromotionCampaign &c = state->campaign;
    if (ok)
        ++c.delivered_count;
    else
        ++c.failed_count;
    if (++state->received < c.total_recipients) return;
    c.status = promotionFinalStatus(c.delivered_count, c.failed_count);
    QString error;
    const bool saved = state->vault && state->vault->savePromotionCampaign(c, &error);
    if (!state->vault) error = QStringLiteral("The business was closed before the results came in.");
    if (state->finished) state->finished(c, saved, error);
}

} // namespace

int smsUnitsFor(const QString &text)
{
    const int length = int(text.size());
    return length <= kSmsUnitChars ? 1 : (length + kSmsUnitChars - 1) / kSmsUnitChars;
}

std::vector<PromotionTarget> selectPromotionTargets(const std::vector<Customer> &customers,
                                                    const std::vector<double> &balances, const QString &channel,
                                                    const QString &audience)
{
    std::vector<PromotionTarget> targets;
    const bool byEmail = channel == QLatin1String("email");
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const Customer &c = customers[i];
        const double balance = i < balances.size() ? balances[i] : 0.0;
        if (audience == QLatin1String("tax_pin") && c.tax_id.trimmed().isEmpty()) continue;
        if (audience == QLatin1String("loyalty") && c.loyalty_points <= 0) continue;
        if (audience == QLatin1String("owing") && !(balance > kOwing)) continue;
        if ((byEmail ? c.email : c.phone).trimmed().isEmpty()) continue;
        targets.push_back({c, balance});
    }
    return targets;
}

QString personalisePromotion(const QString &message, const Customer &customer, const QString &balanceText,
                             const QString &shopName)
{
    QString text = renderMessageTemplate(message, customer.name, shopName);
    text.replace(QStringLiteral("{balance}"), balanceText);
    text.replace(QStringLiteral("{points}"), QString::number(customer.loyalty_points));
    return text;
}

QString promotionFinalStatus(int delivered, int failed)
{
    if (failed == 0) return QStringLiteral("sent");
    return delivered > 0 ? QStringLiteral("partial") : QStringLiteral("failed");
}

void dispatchPromotionBroadcast(IntegrationGateway &gateway, VaultDatabase *vault, PromotionCampaign campaign,
                                std::vector<PromotionSend> sends, PromotionFinished finished)
{
    auto state = std::make_shared<BroadcastState>();
    campaign.total_recipients = int(sends.size());
    state->campaign = std::move(campaign);
    state->vault = vault;
    state->finished = std::move(finished);
    if (sends.empty()) {
        state->campaign.status = promotionFinalStatus(0, 0);
        QString error;
        const bool saved = vault && vault->savePromotionCampaign(state->campaign, &error);
        if (state->finished) state->finished(state->campaign, saved, error);
        return;
    }
    const QString channel = state->campaign.channel;
    const QString subject = state->campaign.title;
    const bool single = sends.size() == 1;
    for (const PromotionSend &send : sends) {
        // Each handler holds the state; it goes with the last of them.
        const MessageCallback result = [state](bool ok, const QString &, const QString &) { countResult(state, ok); };
        if (channel == QLatin1String("sms"))
            gateway.sendSms(send.address, send.text, result);
        else if (channel == QLatin1String("whatsapp"))
            gateway.sendWhatsApp(send.address, send.text, single, result);
        else
            gateway.sendEmail(send.address, subject, send.text, result);
    }
}

} // namespace solvanta
