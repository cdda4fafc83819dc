// Money compared to the cent: two figures agree when they differ by less than
// half a cent, and a failure names the figure and both amounts.
#pragma once

#include <QString>
#include <QTest>

#include <cmath>

namespace solvanta::test {

inline bool nearToTheCent(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

} // namespace solvanta::test

#define COMPARE_MONEY(actual, expected)                                                                      \
    QVERIFY2(::solvanta::test::nearToTheCent((actual), (expected)),                                           \
             qPrintable(QStringLiteral("%1 is %2, expected %3").arg(#actual).arg((actual), 0, 'f', 2)           \
                            .arg((expected), 0, 'f', 2)))
