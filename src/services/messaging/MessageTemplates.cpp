#include "services/messaging/MessageTemplates.h"

#include "data/sales/PaymentCodes.h"
#include "services/payments/IntegrationSettings.h"

#include <QStringList>

namespace solvanta {

QString renderMessageTemplate(const QString &templateText, const QString &customerName, const QString &shopName)
{
    QString name = customerName.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Valued Customer");
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString firstName = words.isEmpty() ? name : words.first();
    QString shop = shopName.trimmed();
    if (shop.isEmpty()) shop = QStringLiteral("Our Store");
    QString text = templateText;
    text.replace(QStringLiteral("{name}"), name, Qt::CaseInsensitive);
    text.replace(QStringLiteral("{first_name}"), firstName, Qt::CaseInsensitive);
    text.replace(QStringLiteral("{shop}"), shop, Qt::CaseInsensitive);
    return text;
}

QJsonObject buildMspaceSmsPayload(const MspaceSmsConfig &config, const QString &recipient, const QString &message)
{
    return QJsonObject{{QStringLiteral("username"), config.username.trimmed()},
                       {QStringLiteral("senderId"), config.sender_id.trimmed()},
                       {QStringLiteral("recipient"), normalizePhoneNumber(recipient, QStringLiteral("KE"))},
                       {QStringLiteral("message"), message}};
}

QString missingSmsSettings(const MspaceSmsConfig &config, const QString &notDone, bool senderNeeded)
{
    QStringList missing;
    if (config.username.trimmed().isEmpty()) missing << QStringLiteral("MSpace Username");
    if (senderNeeded && config.sender_id.trimmed().isEmpty()) missing << QStringLiteral("Sender ID");
    if (config.api_key.trimmed().isEmpty()) missing << QStringLiteral("API Key");
    if (missing.isEmpty()) return {};
    // "MSpace Username, Sender ID and API Key"; one alone reads "your MSpace API Key".
    QString named = missing.takeLast();
    if (!missing.isEmpty()) named = missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + named;
    if (!named.startsWith(QLatin1String("MSpace"))) named.prepend(QStringLiteral("MSpace "));
    return QStringLiteral("%1: enter your %2 in %3.").arg(notDone, named, QLatin1String(kSmsSettingsPlace));
}

} // namespace solvanta
