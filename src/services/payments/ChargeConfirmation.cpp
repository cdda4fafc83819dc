/*
 * Compares what a gateway's answer names with what was asked, counting a missing or mistyped value
 * as unnamed rather than as a match. answerNamesCharge looks for contradictions first and gaps
 * second, using chargeCurrency to bring the asked currency to the form it compares.
 */
#include "services/payments/ChargeConfirmation.h"

#include <cmath>

namespace solvanta {

QString chargeCurrency(const QString &currency)
{
    const QString money = currency.trimmed().toUpper();
    return money.isEmpty() ? QStringLiteral("KES") : money;
}

bool answerNamesRequest(const QJsonValue &answered, const QString &reference)
{
    // A blank reference matches nothing; otherwise an empty text in the answer would count as
    // naming it.
    return answered.isString() && !reference.trimmed().isEmpty() &&
           answered.toString().trimmed() == reference.trimmed();
}

bool answerNamesCharge(const AnsweredCharge &answer, const AskedCharge &asked, const QString &party, QString *why)
{
    const auto text = [](const QJsonValue &v) { return v.isString() ? v.toString().trimmed() : QString(); };
    const QString reference = text(answer.reference);
    const QString currency = text(answer.currency).toUpper();
    // An unknown amount cannot contradict the answer, but it still refuses it further down. With
    // 12.5 asked, the sum below is 1250 on both sides for an answer of 1250 at scale 1 or 12.5 at
    // scale 100.
    const bool amountKnown = asked.amount >= 0 && std::isfinite(asked.amount);
    // Compared in hundredths of the currency; an answer a part of a
    // hundredth away is another amount.
    const bool otherAmount =
        answer.amount.isDouble() && amountKnown &&
        std::fabs(answer.amount.toDouble() * answer.amountScale - double(std::llround(asked.amount * 100.0))) > 1e-6;
    QString reason;
    // A contradiction outranks a gap: an answer with no reference and a wrong amount is reported
    // as another charge.
    if ((!reference.isEmpty() && reference != asked.reference.trimmed()) || otherAmount ||
        (!currency.isEmpty() && currency != chargeCurrency(asked.currency)))
        reason = QStringLiteral("%1 reports a payment for another charge: not confirmed — check with the customer.");
    else if (reference.isEmpty())
        reason = QStringLiteral("%1 reports a payment without this charge's reference: not confirmed — check with the "
                                "customer.");
    else if (!answer.amount.isDouble() || currency.isEmpty() || !amountKnown)
        reason = QStringLiteral("%1 reports a payment without the amount and currency of this charge: not confirmed — "
                                "check with the customer.");
    if (reason.isEmpty()) return true;
    if (why) *why = reason.arg(party);
    return false;
}

} // namespace solvanta
