// What the data layer's operations share when they refuse or report money.
#pragma once

#include <QString>

namespace solvanta {

// Writes `message` to *error when it is given; always false, so that a
// refusal reads `return fail(error, QStringLiteral("…"));`.
inline bool fail(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

// An amount in fixed notation with two decimals and no separators, as the
// messages and audit lines show money.
inline QString fixed(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace solvanta
