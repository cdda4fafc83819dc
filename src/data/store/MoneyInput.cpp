/*
 * Turns a figure that breaks its bounds into a message held in m_error, which refused() hands to
 * the caller at the end. The checks return the object itself so that they chain, and once a
 * message is held the later ones change nothing.
 */
#include "data/store/MoneyInput.h"

#include <QLocale>

#include <cmath>

namespace solvanta {

namespace {

QString ceilingText(double ceiling)
{
    // Qt's C locale omits group separators by default; with the options reset, 1e9 reads
    // 1,000,000,000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with group separators
    // Whole ceilings as whole numbers; the money ceiling with its cents.
    return ceiling == std::floor(ceiling) ? c.toString(qint64(ceiling)) : c.toString(ceiling, 'f', 2);
}

} // namespace

// False also when an earlier check failed, so callers return at once and cannot overwrite its
// message.
bool MoneyInput::finite(double value, const QString &what)
{
    if (!m_error.isEmpty()) return false;
    if (std::isfinite(value)) return true;
    m_error = QStringLiteral("%1 must be a number.").arg(what);
    return false;
}

MoneyInput &MoneyInput::quantity(double value, const QString &what)
{
    if (!finite(value, what)) return *this;
    // Keep these bounds equal to quantityFits(): the callable overload comes here only after that
    // fails, and relies on this to set the message.
    if (!(value > 0))
        m_error = QStringLiteral("%1 must be more than 0; a return goes through Returns.").arg(what);
    else if (value > kQuantityCeiling)
        m_error = QStringLiteral("%1 is above the largest quantity the till accepts (%2).")
                      .arg(what, ceilingText(kQuantityCeiling));
    return *this;
}

MoneyInput &MoneyInput::amount(double value, const QString &what)
{
    if (!finite(value, what)) return *this;
    if (value < 0)
        m_error = QStringLiteral("%1 cannot be negative.").arg(what);
    else if (value > kMoneyCeiling)
        m_error = QStringLiteral("%1 is above the largest amount the till accepts (%2).")
                      .arg(what, ceilingText(kMoneyCeiling));
    return *this;
}

MoneyInput &MoneyInput::percent(double value, const QString &what)
{
    if (!finite(value, what)) return *this;
    // Both ends pass: 0 and 100 are accepted, 100.01 is not.
    if (value < 0 || value > 100) m_error = QStringLiteral("%1 must be between 0 and 100 %.").arg(what);
    return *this;
}

bool MoneyInput::refused(QString *error) const
{
    // With no failure, *error keeps whatever it held.
    if (m_error.isEmpty()) return false;
    if (error) *error = m_error;
    return true;
}

} // namespace solvanta
