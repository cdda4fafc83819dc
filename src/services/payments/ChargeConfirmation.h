// Whether a gateway's answer that says "paid" is the payment of this very
// charge. A success the gateway states for another reference, another
// amount or another currency, or without stating them, is no payment of
// this charge: the cashier checks with the customer.
#pragma once

#include <QJsonValue>
#include <QString>

namespace solvanta {

// What was charged: the reference the gateway was given, the amount in major
// units (negative when the caller does not know it) and the currency (blank:
// KES, as charges are sent).
struct AskedCharge {
    QString reference;
    double amount = -1;
    QString currency;
};

// What the answer names, each as the gateway wrote it. `amountScale` is how
// many hundredths of the currency one of the answer's units is: 1 for an
// answer in subunits (Paystack), 100 for one in major units.
struct AnsweredCharge {
    QJsonValue reference;
    QJsonValue amount;
    QJsonValue currency;
    double amountScale = 1;
};

// The currency a charge is sent in: trimmed, upper case, KES when blank.
QString chargeCurrency(const QString &currency);

// True only when the answer names this charge's reference (a text equal to
// it), an amount that is a JSON number equal to the charge and the charge's
// currency. Otherwise false, with why in *why, naming `party` and ending
// "not confirmed — check with the customer.".
bool answerNamesCharge(const AnsweredCharge &answer, const AskedCharge &asked, const QString &party, QString *why);

// True only when `answered` is a text equal to `reference` (both trimmed):
// an answer that names no request, or another one, is not about this one.
bool answerNamesRequest(const QJsonValue &answered, const QString &reference);

} // namespace solvanta
