/*
 * Turns the stored text into tender switches in one pass: secure vault value, JSON object, then
 * the shared parser.
 */
#include "pages/pos/TenderSwitches.h"

#include "vault/VaultCore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

TenderSwitches loadTenderSwitches(VaultCore *vault)
{
    if (!vault) return TenderSwitches{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(vault->readSecureValue(QLatin1String(integration_keys::kPosPaymentMethods)).toUtf8());
    // Empty or malformed text gives an empty object here, so the parser's defaults apply.
    return posPaymentMethodsFromJson(doc.object());
}

} // namespace solvanta
