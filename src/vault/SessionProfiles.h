// The signed-in business and person, as kept under "tenant_config" and
// "user_profile" in the settings store.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace solvanta {

// The demo business: its fixed tenant id and the domain of its accounts' e-mail
// addresses (a reserved name that can never be a real mailbox).
inline constexpr char kDemoTenantId[] = "00000000-0000-0000-0000-000000000000";
inline constexpr char kDemoEmailSuffix[] = "@demo.solvanta.example";

// Where a business and an owner account are kept while nobody is signed in, so
// that the next sign-in lands in the same business with its own profile.
inline constexpr char kKeptBusinessProfilePrefix[] = "business_profile:";
inline constexpr char kKeptOwnerProfilePrefix[] = "saved_user_profile:";

struct TenantProfile {
    QString id;
    QString name = QStringLiteral("My Business");
    QString business_type = QStringLiteral("retail");
    QString country_code = QStringLiteral("KE");
    QString base_currency = QStringLiteral("KES");
    QString timezone = QStringLiteral("Africa/Nairobi");
    QString language = QStringLiteral("en");
    QString phone;
    QString email;
    QString business_logo_base64;
    QString primary_color = QStringLiteral("#1E1B4B");
    QString secondary_color = QStringLiteral("#4F46E5");
    QString accent_color = QStringLiteral("#10B981");
    bool is_demo = false;
    QString demo_epoch_timestamp;
};

struct UserProfile {
    QString id;
    QString tenant_id;
    QString name;
    QString email;
    QString role = QStringLiteral("owner");
    QString custom_role_id;
    QString custom_role_name;
    QString branch_id;
    QString branch_name;
    QStringList permissions;
};

// Parsing and writing of the stored forms. The readers accept both the shape
// written here and the verbatim cloud handshake / user objects.
TenantProfile tenantProfileFromStoredText(const QString &text);
QString tenantProfileToStoredText(const TenantProfile &profile);
UserProfile userProfileFromStoredText(const QString &text);
QString userProfileToStoredText(const UserProfile &profile);

} // namespace solvanta
