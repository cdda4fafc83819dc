// A batch of SMS to several customers, each for its own reason (a debt, a
// plan): one message per reason and phone however often it was asked for,
// every result awaited, and one report when the last of them is in, saying
// which went and which did not, with the gateway's reason.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace solvanta {

class IntegrationGateway;

struct BatchSms {
    QString key;   // what the message is for, e.g. the debt's kind and reference
    QString phone; // as stored; the gateway normalises it
    QString text;
};

struct BatchSmsFailure {
    QString key;
    QString error;
};

struct BatchSmsOutcome {
    std::vector<QString> sent; // keys, in the order asked
    std::vector<BatchSmsFailure> failed;
};

// The key a message for `reason` to `phone` goes under: the same reason to
// the same number, however it was typed, is the same message.
QString batchSmsKey(const QString &reason, const QString &phone);

// Hands each distinct key's message to the gateway once (a later duplicate
// is dropped) and returns how many were handed over. `finished` runs once,
// after the last result; with nothing to send it never runs. When the
// gateway goes away first, nothing is reported.
int dispatchSmsBatch(IntegrationGateway &gateway, const std::vector<BatchSms> &sends,
                     std::function<void(const BatchSmsOutcome &)> finished);

} // namespace solvanta
