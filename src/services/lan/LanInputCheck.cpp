/*
 * Chains checks of a peer's input that report through refuse(), which ignores an empty message and
 * keeps the first real one.
 */
#include "services/lan/LanInputCheck.h"

namespace solvanta {

LanInputCheck &LanInputCheck::refuse(int status, const QByteArray &reason, const QString &message)
{
    // The three fields change together, so a later refusal cannot pair its status with an earlier
    // text.
    if (m_error.isEmpty() && !message.isEmpty()) {
        m_error = message;
        m_status = status;
        m_reason = reason;
    }
    return *this;
}

LanInputCheck &LanInputCheck::text(const QString &value, int maxChars, const QString &label)
{
    return refuse(413, "Payload Too Large", textRefusal(label, value, maxChars));
}

LanInputCheck &LanInputCheck::number(const QJsonValue &value, ValueRange range, const QString &label)
{
    if (!value.isDouble()) return *this;
    return number(value.toDouble(), range, label);
}

LanInputCheck &LanInputCheck::number(double value, ValueRange range, const QString &label)
{
    return refuse(400, "Bad Request", valueRefusal(label, value, range));
}

LanInputCheck &LanInputCheck::count(qsizetype items, qsizetype maxItems, const QString &label)
{
    if (items <= maxItems) return *this;
    return refuse(413, "Payload Too Large", QStringLiteral("%1 holds more than %2 entries.").arg(label).arg(maxItems));
}

LanReply LanInputCheck::reply() const
{
    // Meant for use once ok() is false: with no refusal kept, this would carry status 200 and an
    // empty error.
    return LanReply::failure(m_status, m_reason, m_error);
}

} // namespace solvanta
