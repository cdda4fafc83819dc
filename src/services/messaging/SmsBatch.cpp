/*
 * Sends one SMS per distinct key and gathers the answers in a shared BatchState. dispatchSmsBatch
 * fixes each message's position before sending, and its handlers pass that position to settle, so
 * answers may come in any order. The answer that brings the waiting count to zero builds the
 * outcome and runs the report.
 */
#include "services/messaging/SmsBatch.h"

#include "data/sales/PaymentCodes.h"
#include "services/payments/IntegrationGateway.h"

#include <QSet>

#include <memory>

namespace solvanta {

namespace {

struct BatchState {
    std::vector<QString> keys; // by position in the batch
    std::vector<int> state;    // 0 waiting, 1 sent, 2 failed
    std::vector<QString> errors;
    int waiting = 0;
    std::function<void(const BatchSmsOutcome &)> finished;
};

void settle(const std::shared_ptr<BatchState> &batch, std::size_t at, bool ok, const QString &error)
{
    // A second answer for the same position is ignored, so the count falls once per message and
    // cannot reach zero early.
    if (batch->state[at] != 0) return;
    batch->state[at] = ok ? 1 : 2;
    batch->errors[at] = error;
    if (--batch->waiting > 0) return;
    BatchSmsOutcome outcome;
    for (std::size_t i = 0; i < batch->keys.size(); ++i) {
        if (batch->state[i] == 1)
            outcome.sent.push_back(batch->keys[i]);
        else
            outcome.failed.push_back({batch->keys[i], batch->errors[i].isEmpty()
                                                          ? QStringLiteral("The SMS gateway did not take it.")
                                                          : batch->errors[i]});
    }
    if (batch->finished) batch->finished(outcome);
}

} // namespace

QString batchSmsKey(const QString &reason, const QString &phone)
{
    // The country does not matter here: one number typed two ways gives one
    // form for any country.
    return reason + QLatin1Char('|') + normalizePhoneNumber(phone, QStringLiteral("KE"));
}

int dispatchSmsBatch(IntegrationGateway &gateway, const std::vector<BatchSms> &sends,
                     std::function<void(const BatchSmsOutcome &)> finished)
{
    auto batch = std::make_shared<BatchState>();
    batch->finished = std::move(finished);
    std::vector<const BatchSms *> distinct;
    QSet<QString> seen;
    for (const BatchSms &send : sends) {
        if (seen.contains(send.key)) continue;
        seen.insert(send.key);
        // These pointers into the caller's list are used only before this function returns; the
        // handlers carry the position instead.
        distinct.push_back(&send);
        batch->keys.push_back(send.key);
    }
    // The slots and the count are complete before the first send: a result delivered from inside
    // sendSms would otherwise find no slot, or end the batch too soon.
    batch->state.assign(distinct.size(), 0);
    batch->errors.resize(distinct.size());
    batch->waiting = int(distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        // Each handler holds the batch; it goes with the last of them.
        gateway.sendSms(distinct[i]->phone, distinct[i]->text,
                        [batch, i](bool ok, const QString &, const QString &error) { settle(batch, i, ok, error); });
    }
    return int(distinct.size());
}

} // namespace solvanta
