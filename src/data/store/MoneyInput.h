// The door every money operation checks its figures at, before any SQL runs:
// nothing that is not a finite number, no quantity of 0 or less on a sale (a
// return goes through a return), no negative price or amount, no discount
// outside 0 to 100 %, and nothing above a ceiling no shop reaches, so a slip
// of the keyboard (1e300, -5, 150 %) or a broken scale reading never reaches
// a stored total. Each check names the field in its message; the first
// failure is kept.
//
//     MoneyInput check;
//     check.quantity(line.qty, QStringLiteral("The quantity of %1").arg(name));
//     if (check.refused(error)) return false;
#pragma once

#include "records/LineFigures.h"
#include "records/ValueBounds.h"

#include <QString>

#include <cmath>
#include <type_traits>

namespace solvanta {

// The largest amount the books carry (ValueBounds.h), and a billion units of anything.
inline constexpr double kMoneyCeiling = kValueBound;
inline constexpr double kQuantityCeiling = 1e9;

class MoneyInput {
public:
    // A finite quantity above 0, at most the quantity ceiling.
    MoneyInput &quantity(double value, const QString &what);
    // A finite amount (or price, or rate) of 0 or more, at most the money ceiling.
    MoneyInput &amount(double value, const QString &what);
    // A finite percentage from 0 to 100.
    MoneyInput &percent(double value, const QString &what);
    // The same three with the field's name made only when the check fails:
    // a sale checks every figure of every line and names none of them when
    // all is well.
    template <typename Name, std::enable_if_t<std::is_invocable_r_v<QString, const Name &>, int> = 0>
    MoneyInput &quantity(double value, const Name &what)
    {
        return !ok() || quantityFits(value) ? *this : quantity(value, QString(what()));
    }
    template <typename Name, std::enable_if_t<std::is_invocable_r_v<QString, const Name &>, int> = 0>
    MoneyInput &amount(double value, const Name &what)
    {
        return !ok() || amountFits(value) ? *this : amount(value, QString(what()));
    }
    template <typename Name, std::enable_if_t<std::is_invocable_r_v<QString, const Name &>, int> = 0>
    MoneyInput &percent(double value, const Name &what)
    {
        return !ok() || percentFits(value) ? *this : percent(value, QString(what()));
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // True when a check failed; the error text, when given, receives its message.
    bool refused(QString *error) const;

private:
    // Whether the value passes the check of the same name.
    static bool quantityFits(double value) { return std::isfinite(value) && value > 0 && value <= kQuantityCeiling; }
    static bool amountFits(double value) { return std::isfinite(value) && value >= 0 && value <= kMoneyCeiling; }
    static bool percentFits(double value) { return std::isfinite(value) && value >= 0 && value <= 100; }
    bool finite(double value, const QString &what);
    QString m_error;
};

} // namespace solvanta
