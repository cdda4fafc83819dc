/*
 * Answers from one cached setting whether to serve the LAN; "TRUE" or "1" counts as off, as the
 * comparison is exact.
 */
#include "services/lan/LanHostSettings.h"

#include "vault/VaultCore.h"

namespace solvanta {

bool isLanHostServerEnabled(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return true;
    return vault->readCachedSecureValue(QLatin1String(kLanHostServerEnabledKey), QStringLiteral("true")) ==
           QLatin1String("true");
}

bool lanHostMayListen(VaultCore *vault)
{
    return isLanHostServerEnabled(vault);
}

} // namespace solvanta
