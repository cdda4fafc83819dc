// The texts the desk sends customers: a template with the customer's and the
// shop's names filled in, and the MSpace payload of one SMS.
#pragma once

#include <QJsonObject>
#include <QString>

namespace solvanta {

struct MspaceSmsConfig;

// "{name}", "{first_name}" and "{shop}" (any letter case) replaced by the
// customer's name ("Valued Customer" when blank), its first word, and the
// shop's name ("Our Store" when blank). Other braces are left as they are.
QString renderMessageTemplate(const QString &templateText, const QString &customerName, const QString &shopName);

// {"username", "senderId", "recipient", "message"}: the recipient normalised
// for Kenya once more, which leaves an international number unchanged.
QJsonObject buildMspaceSmsPayload(const MspaceSmsConfig &config, const QString &recipient, const QString &message);

// Where the messaging settings are entered, as the settings page names it.
inline constexpr char kSmsSettingsPlace[] = "Settings -> Payments & SMS -> MSpace Bulk SMS";
inline constexpr char kWhatsAppSettingsPlace[] =
    "Settings -> Payments & SMS -> WhatsApp Business Integration";
inline constexpr char kEmailSettingsPlace[] = "Settings -> Payments & SMS -> Email Invoices & Promotions";

// Why nothing can go with these SMS settings, naming each setting that is
// empty and where it is entered ("SMS not sent: enter your MSpace API Key in
// Settings -> ..."); empty when none is missing. `notDone` says what did not
// happen; a balance check needs no sender ID.
QString missingSmsSettings(const MspaceSmsConfig &config, const QString &notDone, bool senderNeeded = true);

} // namespace solvanta
