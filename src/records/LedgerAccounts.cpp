#include "records/LedgerAccounts.h"

namespace solvanta {

SOLVANTA_RECORD_JSON(LedgerAccount)

QString ledgerCodeForPaymentMethod(const QString &paymentMethod)
{
    const QString m = paymentMethod.trimmed().toLower();
    if (m.contains(QLatin1String("mpesa")) || m.contains(QLatin1String("m-pesa")) ||
        m.contains(QLatin1String("mobile")))
        return QStringLiteral("1020");
    if (m.contains(QLatin1String("cash"))) return QStringLiteral("1000");
    return QStringLiteral("1010");
}

} // namespace solvanta
