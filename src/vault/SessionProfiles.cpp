// The session kept in the settings store: tenant and user profiles, the
// token, the device id, the role preview, the till operator and the phone
// monitor's pairing token. Nothing is held in memory between calls.
#include "vault/SessionProfiles.h"
#include "vault/SessionMark.h"
#include "vault/VaultCore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutexLocker>

namespace solvanta {

namespace {

// Turns the session's JSON texts into profile structs and back, and reads and writes them under
// fixed keys through readSecureValue and writeSecureValue. The parsers are lenient: a missing or
// mistyped field falls back to a default instead of failing the load. currentTenantId builds on
// the stored profiles and in turn names the pairing token's key. Signing out goes through
// clearSession, which first keeps copies of the business and owner profiles, so that
// restoreBusinessProfile and rememberedOwnerProfile can find them later. Setters that change what
// the user may do store the value first and notify afterwards.
const QString kTenantConfigKey = QStringLiteral("tenant_config");
const QString kUserProfileKey = QStringLiteral("user_profile");
const QString kLogoKey = QStringLiteral("business_logo_base64");
const QString kAuthTokenKey = QStringLiteral("auth_token");
const QString kDeviceIdKey = QStringLiteral("device_id");
const QString kRoleOverrideKey = QStringLiteral("active_role_override");
const QString kOperatorKey = QStringLiteral("active_operator_staff_id");

// Text that is empty, malformed or not a JSON object gives an empty object, so every lookup on it
// yields an undefined value and the callers' fallbacks apply.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Ids may arrive as JSON numbers from the cloud; any type reads as text.
QString anyText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // A whole number is written as an integer, so an id of 42 reads "42"; others get 17
        // significant digits, enough to tell any two doubles apart.
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, missing, array and object values read as empty, which lets the tenant parser go on to
    // its next id candidate.
    default:
        return QString();
    }
}

// First JSON string among the candidates, else the fallback.
QString firstString(std::initializer_list<QJsonValue> candidates, const QString &fallback)
{
    // Only the type decides: an empty string is still a string and wins over later candidates.
    // With name "" and company_name "Shop" the result is "".
    for (const QJsonValue &v : candidates)
        if (v.isString()) return v.toString();
    return fallback;
}

} // namespace

// Accepts two layouts: a "tenant" object with "locale" and "theme" beside it, or the tenant's
// fields directly at the root. Most fallbacks are the struct's own initial values, so a field
// found nowhere keeps its default. The logo is not part of this text; loadTenantProfile adds it.
TenantProfile tenantProfileFromStoredText(const QString &text)
{
    TenantProfile p;
    const QJsonObject root = objectOf(text);
    // In the flat layout t is the root itself, so the lookups below serve both layouts.
    const QJsonObject t = root.value(QStringLiteral("tenant")).isObject()
                              ? root.value(QStringLiteral("tenant")).toObject()
                              : root;
    const QJsonObject locale = root.value(QStringLiteral("locale")).toObject();
    const QJsonObject theme = root.value(QStringLiteral("theme")).toObject();

    // Ids go through anyText rather than firstString, since a numeric id would otherwise be passed
    // over as not a string.
    p.id = anyText(t.value(QStringLiteral("id")));
    if (p.id.isEmpty()) p.id = anyText(root.value(QStringLiteral("tenant_id")));
    p.name =
        firstString({t.value(QStringLiteral("name")), root.value(QStringLiteral("company_name"))}, p.name);
    p.business_type =
        firstString({t.value(QStringLiteral("business_type")), root.value(QStringLiteral("business_type"))},
                    p.business_type);
    p.country_code = firstString(
        {t.value(QStringLiteral("country_code")), locale.value(QStringLiteral("country"))}, p.country_code);
    p.base_currency =
        firstString({t.value(QStringLiteral("base_currency")), locale.value(QStringLiteral("currency"))},
                    p.base_currency);
    p.timezone = firstString({t.value(QStringLiteral("timezone")), locale.value(QStringLiteral("timezone"))},
                             p.timezone);
    p.language = firstString({t.value(QStringLiteral("language")), locale.value(QStringLiteral("language"))},
                             p.language);
    p.phone = firstString({t.value(QStringLiteral("phone"))}, QString());
    p.email = firstString({t.value(QStringLiteral("email"))}, QString());
    // For colours the theme wins over the tenant's own field, the reverse of the locale fields
    // above, where the tenant's own field wins.
    p.primary_color =
        firstString({theme.value(QStringLiteral("primary_color")), t.value(QStringLiteral("primary_color"))},
                    p.primary_color);
    p.secondary_color = firstString(
        {theme.value(QStringLiteral("secondary_color")), t.value(QStringLiteral("secondary_color"))},
        p.secondary_color);
    p.accent_color =
        firstString({theme.value(QStringLiteral("accent_color")), t.value(QStringLiteral("accent_color"))},
                    p.accent_color);
    p.demo_epoch_timestamp = firstString(
        {root.value(QStringLiteral("demo_epoch_timestamp")), t.value(QStringLiteral("demo_epoch_timestamp"))},
        QString());
    // Only a real JSON boolean counts: the text "true" or the number 1 leaves the default. The
    // root's flag wins over the tenant's, even when it is false.
    if (root.value(QStringLiteral("is_demo")).isBool())
        p.is_demo = root.value(QStringLiteral("is_demo")).toBool();
    else if (t.value(QStringLiteral("is_demo")).isBool())
        p.is_demo = t.value(QStringLiteral("is_demo")).toBool();
    return p;
}

// Writes the nested layout only, with locale and theme values already folded into the tenant's
// fields, where the parser finds them again. The logo is left out because it has its own key.
QString tenantProfileToStoredText(const TenantProfile &p)
{
    QJsonObject t;
    t.insert(QStringLiteral("id"), p.id);
    t.insert(QStringLiteral("name"), p.name);
    t.insert(QStringLiteral("business_type"), p.business_type);
    t.insert(QStringLiteral("country_code"), p.country_code);
    t.insert(QStringLiteral("base_currency"), p.base_currency);
    t.insert(QStringLiteral("timezone"), p.timezone);
    t.insert(QStringLiteral("language"), p.language);
    t.insert(QStringLiteral("phone"), p.phone);
    t.insert(QStringLiteral("email"), p.email);
    t.insert(QStringLiteral("primary_color"), p.primary_color);
    t.insert(QStringLiteral("secondary_color"), p.secondary_color);
    t.insert(QStringLiteral("accent_color"), p.accent_color);
    t.insert(QStringLiteral("is_demo"), p.is_demo);
    t.insert(QStringLiteral("demo_epoch_timestamp"), p.demo_epoch_timestamp);
    QJsonObject root;
    root.insert(QStringLiteral("tenant"), t);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

UserProfile userProfileFromStoredText(const QString &text)
{
    UserProfile p;
    // Returns before the fallbacks below, so having no stored profile differs from a stored one
    // that lacks a name.
    if (text.isEmpty()) return p;
    const QJsonObject root = objectOf(text);
    p.id = anyText(root.value(QStringLiteral("id")));
    p.tenant_id = anyText(root.value(QStringLiteral("tenant_id")));
    p.branch_id = anyText(root.value(QStringLiteral("branch_id")));
    p.name = firstString({root.value(QStringLiteral("name"))}, QStringLiteral("Business Owner"));
    p.role = firstString({root.value(QStringLiteral("role"))}, QStringLiteral("owner"));
    p.email = firstString({root.value(QStringLiteral("email"))}, QString());
    p.custom_role_id = firstString({root.value(QStringLiteral("custom_role_id"))}, QString());
    p.custom_role_name = firstString({root.value(QStringLiteral("custom_role_name"))}, QString());
    const QJsonValue branch = root.value(QStringLiteral("branch"));
    // Once "branch" is an object, "branch_name" is not consulted, even if the object has no name.
    if (branch.isObject())
        p.branch_name = firstString({branch.toObject().value(QStringLiteral("name"))}, QString());
    else
        p.branch_name = firstString({root.value(QStringLiteral("branch_name"))}, QString());
    const QJsonArray permissions = root.value(QStringLiteral("permissions")).toArray();
    // An entry that is not a string becomes an empty one, so the list keeps its length and order.
    for (const QJsonValue &v : permissions)
        p.permissions << (v.isString() ? v.toString() : QString());
    return p;
}

// The branch name is written flat, without a "branch" object, which is the parser's second way of
// reading it.
QString userProfileToStoredText(const UserProfile &p)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), p.id);
    o.insert(QStringLiteral("tenant_id"), p.tenant_id);
    o.insert(QStringLiteral("name"), p.name);
    o.insert(QStringLiteral("email"), p.email);
    o.insert(QStringLiteral("role"), p.role);
    o.insert(QStringLiteral("custom_role_id"), p.custom_role_id);
    o.insert(QStringLiteral("custom_role_name"), p.custom_role_name);
    o.insert(QStringLiteral("branch_id"), p.branch_id);
    o.insert(QStringLiteral("branch_name"), p.branch_name);
    o.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(p.permissions));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Without a stored tenant text the logo is not read either, and the plain defaults come back.
TenantProfile VaultCore::loadTenantProfile()
{
    const QString text = readSecureValue(kTenantConfigKey);
    if (text.isEmpty()) return TenantProfile();
    TenantProfile p = tenantProfileFromStoredText(text);
    p.business_logo_base64 = readSecureValue(kLogoKey);
    return p;
}

void VaultCore::saveTenantProfile(const TenantProfile &profile)
{
    writeSecureValue(kTenantConfigKey, tenantProfileToStoredText(profile));
}

UserProfile VaultCore::loadUserProfile()
{
    return userProfileFromStoredText(readSecureValue(kUserProfileKey));
}

void VaultCore::saveUserProfile(const UserProfile &profile)
{
    writeSecureValue(kUserProfileKey, userProfileToStoredText(profile));
}

// The tenant text's id comes first, then the user profile's tenant_id, then the default id. A
// tenant text without an id, beside a user whose tenant_id is 7, gives "7". The text is parsed
// directly rather than through loadTenantProfile, which would also read the logo.
QString VaultCore::currentTenantId()
{
    // Read afresh on every call: sign-in, sync and the wizards write these keys.
    const QString tenantText = readSecureValue(kTenantConfigKey);
    if (!tenantText.isEmpty()) {
        const QString id = tenantProfileFromStoredText(tenantText).id;
        if (!id.isEmpty()) return id;
    }
    const QString userTenant = loadUserProfile().tenant_id;
    if (!userTenant.isEmpty()) return userTenant;
    return QLatin1String(kDefaultTenantId);
}

QString VaultCore::authToken()
{
    return readSecureValue(kAuthTokenKey);
}

void VaultCore::setAuthToken(const QString &token)
{
    if (token.isEmpty())
        deleteSecureValue(kAuthTokenKey);
    else
        writeSecureValue(kAuthTokenKey, token);
}

void VaultCore::rememberSessionProfiles()
{
    // clearSession calls this with the mutex already held, so the mutex has to allow the same
    // thread to lock it again.
    QMutexLocker lock(&m_mutex);
    const QString tenantText = readSecureValue(kTenantConfigKey);
    if (!tenantText.isEmpty()) {
        const TenantProfile business = tenantProfileFromStoredText(tenantText);
        // The stored text is kept as it stands rather than rebuilt from the struct, so fields the
        // struct does not carry survive. Demo businesses and those without an id are not kept.
        if (!business.id.isEmpty() && business.id != QLatin1String(kDemoTenantId) && !business.is_demo)
            writeSecureValue(QLatin1String(kKeptBusinessProfilePrefix) + business.id, tenantText);
    }
    const QString userText = readSecureValue(kUserProfileKey);
    if (!userText.isEmpty()) {
        const UserProfile user = userProfileFromStoredText(userText);
        const QString email = user.email.trimmed().toLower();
        // Staff sign-ins, demo accounts and profiles without a usable email are not kept. The
        // email is trimmed and lower-cased to form the key; rememberedOwnerProfile must do the
        // same or its lookup misses.
        if (!user.id.startsWith(QLatin1String("staff:")) && email.contains(QLatin1Char('@')) &&
            !email.endsWith(QLatin1String(kDemoEmailSuffix)) &&
            user.tenant_id != QLatin1String(kDemoTenantId))
            writeSecureValue(QLatin1String(kKeptOwnerProfilePrefix) + email, userText);
    }
}

bool VaultCore::restoreBusinessProfile(const QString &tenantId)
{
    QMutexLocker lock(&m_mutex);
    if (tenantId.isEmpty()) return false;
    const QString kept = readSecureValue(QLatin1String(kKeptBusinessProfilePrefix) + tenantId);
    // The kept text must name the very business asked for; otherwise the current tenant text stays
    // untouched.
    if (kept.isEmpty() || tenantProfileFromStoredText(kept).id != tenantId) return false;
    return writeSecureValue(kTenantConfigKey, kept);
}

UserProfile VaultCore::rememberedOwnerProfile(const QString &email, bool *found)
{
    const QString kept = readSecureValue(QLatin1String(kKeptOwnerProfilePrefix) + email.trimmed().toLower());
    // Reports whether a text was kept under this email, not whether it parsed. When nothing was
    // kept, the returned profile is the default one.
    if (found) *found = !kept.isEmpty();
    return userProfileFromStoredText(kept);
}

void VaultCore::clearSession()
{
    QMutexLocker lock(&m_mutex);
    // Has to run before the deletes, because it reads the profiles they remove.
    rememberSessionProfiles();
    // These literals repeat the key constants at the top, so renaming a key means changing both.
    // Keys not listed, such as device_id and the kept profiles, outlive the session.
    for (const char *key : {"auth_token", "user_profile", "tenant_config", "last_sync_at",
                            "active_role_override", "active_operator_staff_id"})
        deleteSecureValue(QLatin1String(key));
}

QString VaultCore::deviceId()
{
    // Held across the read and the create so two callers never make two ids.
    QMutexLocker lock(&m_mutex);
    const QString stored = readSecureValue(kDeviceIdKey);
    if (!stored.isEmpty()) return stored;
    const QString id = QStringLiteral("desktop-") + newUuid();
    writeSecureValue(kDeviceIdKey, id);
    return id;
}

QString VaultCore::activeRoleOverride()
{
    return readSecureValue(kRoleOverrideKey);
}

// A blank role id removes the override. The notice comes after the write, so a listener that reads
// the override back sees the new value.
void VaultCore::setActiveRoleOverride(const QString &roleId)
{
    const QString trimmed = roleId.trimmed();
    if (trimmed.isEmpty())
        deleteSecureValue(kRoleOverrideKey);
    else
        writeSecureValue(kRoleOverrideKey, trimmed);
    notifyPermissionsChanged();
}

// The mark holds the tenant, user and operator texts in that order. The role override and the
// token are not in it, so changing them leaves the mark equal.
QStringList sessionMark(VaultCore &core, const QString &alongKey, QString *alongValue)
{
    QMutexLocker lock(&core.mutex());
    QStringList keys{kTenantConfigKey, kUserProfileKey, kOperatorKey};
    if (alongValue) keys.append(alongKey);
    QStringList values = core.readCachedSecureValues(keys);
    // The extra key was appended last, so taking the last value off returns it and leaves the mark
    // the same length with or without it. This relies on one value coming back per key, in order.
    if (alongValue) *alongValue = values.takeLast();
    return values;
}

QString VaultCore::activeOperatorStaffId()
{
    return readSecureValue(kOperatorKey).trimmed();
}

// Besides permissions, this announces a data change, which the role override does not.
void VaultCore::setActiveOperatorStaffId(const QString &staffId)
{
    const QString trimmed = staffId.trimmed();
    if (trimmed.isEmpty())
        deleteSecureValue(kOperatorKey);
    else
        writeSecureValue(kOperatorKey, trimmed);
    notifyPermissionsChanged();
    notifyDataChanged();
}

QString VaultCore::monitorPairingToken()
{
    QMutexLocker lock(&m_mutex);
    const QString stored = readSecureValue(QStringLiteral("monitor_pairing_token_") + currentTenantId());
    // The length test covers a missing token too, since that reads as empty. The 48 characters
    // written by regenerateMonitorPairingToken pass it.
    if (stored.size() < 32) return regenerateMonitorPairingToken();
    return stored;
}

// Overwrites the current tenant's token, so monitorPairingToken returns the new one from then on.
// Of the hash's 64 hex digits the first 48 are kept, which is 192 bits.
QString VaultCore::regenerateMonitorPairingToken()
{
    const QString u1 = newUuid();
    const QString u2 = newUuid();
    const QString t = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString token = sha256Hex((u2 + QLatin1Char(':') + u1 + QLatin1Char(':') + t).toUtf8()).left(48);
    writeSecureValue(QStringLiteral("monitor_pairing_token_") + currentTenantId(), token);
    return token;
}

// Names the actor of audit events appended without one. A stored profile lacking a name string
// already reads as "Business Owner", so the fallback here is for a name that is empty or only
// spaces.
QString VaultCore::currentOperatorName()
{
    const QString name = loadUserProfile().name.trimmed();
    return name.isEmpty() ? QStringLiteral("Business User") : name;
}

} // namespace solvanta
