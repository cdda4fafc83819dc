/*
 * Compiles the ledger account's JSON reader and writer, and maps free-text payment methods to
 * account codes by substring search.
 */
#include "records/LedgerAccounts.h"

#include <initializer_list>

namespace solvanta {

SOLVANTA_RECORD_JSON(LedgerAccount)

QString ledgerCodeForPaymentMethod(const QString &paymentMethod)
{
    const QString m = paymentMethod.trimmed().toLower();
    const auto any = [&m](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (m.contains(QLatin1String(w))) return true;
        return false;
    };
    // Order decides texts that match twice: "Mobile Banking" also contains "bank", yet gives 1020
    // because this test runs first.
    if (any({"mpesa", "m-pesa", "mobile"})) return QStringLiteral("1020");
    if (any({"cash"})) return QStringLiteral("1000");
    if (any({"bank", "card", "cheque", "check", "eft"})) return QStringLiteral("1010");
    return QStringLiteral("1000");
}

} // namespace solvanta
