#include "shell/auth/SessionStart.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/ServerAddress.h"

#include <QJsonDocument>

namespace solvanta {

namespace {

QString anyText(const QJsonValue &v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return {};
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The business becomes tenantId: the kept profile of that business when there
// is one, else a new profile of that id. The business left is kept first.
void switchBusiness(VaultDatabase *vault, const QString &tenantId)
{
    if (vault->loadTenantProfile().id == tenantId) return;
    vault->rememberSessionProfiles();
    if (vault->restoreBusinessProfile(tenantId)) return;
    TenantProfile fresh;
    fresh.id = tenantId;
    vault->saveTenantProfile(fresh);
}

void finishSession(VaultDatabase *vault)
{
    markBusinessBound(vault);
    emit vault->dataChanged();
    emit vault->permissionsChanged();
}

} // namespace

bool startCloudSession(VaultDatabase *vault, const QJsonObject &reply)
{
    const QString token = reply.value(QStringLiteral("token")).toString();
    if (!vault || token.trimmed().isEmpty()) return false;

    vault->rememberSessionProfiles();
    vault->setAuthToken(token);
    vault->setActiveRoleOverride(QString());
    vault->setActiveOperatorStaffId(QString());

    QString businessId;
    const QJsonValue handshake = reply.value(QStringLiteral("handshake"));
    if (handshake.isObject()) {
        const QJsonObject h = handshake.toObject();
        vault->writeSecureValue(QStringLiteral("tenant_config"), compact(h));
        businessId = anyText(h.value(QStringLiteral("id")));
        if (businessId.isEmpty() && h.value(QStringLiteral("tenant")).isObject())
            businessId = anyText(h.value(QStringLiteral("tenant")).toObject().value(QStringLiteral("id")));
        if (!businessId.isEmpty())
            vault->writeSecureValue(QStringLiteral("last_sync_at:") + businessId, QString());
    }
    const QJsonValue userValue = reply.value(QStringLiteral("user"));
    if (userValue.isObject()) {
        QJsonObject user = userValue.toObject();
        const QString userTenant = anyText(user.value(QStringLiteral("tenant_id")));
        if (businessId.isEmpty())
            businessId = userTenant;
        else if (userTenant.isEmpty())
            user.insert(QStringLiteral("tenant_id"), businessId);
        vault->writeSecureValue(QStringLiteral("user_profile"), compact(user));
    }
    if (businessId.isEmpty()) businessId = vault->currentTenantId();
    vault->ensureBuiltInRoles(businessId);

    const UserProfile user = vault->loadUserProfile();
    const QString email = user.email.trimmed();
    if (!vault->isOwnerOrAdminUser() && !email.isEmpty()) {
        for (const StaffMember &m : vault->listStaffMembers(businessId)) {
            if (m.email.trimmed().compare(email, Qt::CaseInsensitive) == 0) {
                vault->setActiveOperatorStaffId(m.id);
                break;
            }
        }
    }
    finishSession(vault);
    return true;
}

void startStaffSession(VaultDatabase *vault, const StaffMember &member, const QString &tenantId)
{
    if (!vault) return;
    switchBusiness(vault, tenantId);
    TenantProfile business = vault->loadTenantProfile();
    if (business.name.trimmed().isEmpty()) {
        business.name = QStringLiteral("My Business");
        vault->saveTenantProfile(business);
    }
    vault->ensureBuiltInRoles(tenantId);

    UserProfile user;
    user.id = QStringLiteral("staff:") + member.id;
    user.tenant_id = tenantId;
    user.name = member.name;
    user.email = member.email.trimmed().isEmpty() ? member.employee_id.trimmed() : member.email.trimmed();
    user.role = member.role_name.trimmed().isEmpty() ? member.position.trimmed() : member.role_name.trimmed();
    user.custom_role_id = member.role_id;
    user.custom_role_name = member.role_name;
    user.branch_name = member.branch_location;
    vault->saveUserProfile(user);

    vault->setAuthToken(QLatin1String(kStaffSessionPrefix) + member.id);
    vault->setActiveRoleOverride(QString());
    vault->setActiveOperatorStaffId(member.id);
    finishSession(vault);
}

void startOfflineOwnerSession(VaultDatabase *vault, const QString &emailIn)
{
    if (!vault) return;
    const QString email = emailIn.trimmed().toLower();
    UserProfile user = vault->loadUserProfile();
    if (user.email.trimmed().toLower() != email || user.id.isEmpty() ||
        user.id.startsWith(QLatin1String("staff:"))) {
        bool kept = false;
        const UserProfile remembered = vault->rememberedOwnerProfile(email, &kept);
        vault->rememberSessionProfiles();
        if (kept && !remembered.id.isEmpty()) {
            user = remembered;
        } else {
            // An owner account with no profile on this desk: a fresh owner of
            // the business the desk holds.
            user = UserProfile();
            user.id = VaultDatabase::newUuid();
            user.tenant_id = vault->currentTenantId();
            user.name = email;
            user.email = email;
            user.role = QStringLiteral("owner");
            user.permissions = QStringList{QStringLiteral("*")};
        }
        vault->saveUserProfile(user);
    }
    if (!user.tenant_id.isEmpty()) switchBusiness(vault, user.tenant_id);
    vault->ensureBuiltInRoles(vault->currentTenantId());
    vault->setAuthToken(QLatin1String(kLocalOwnerSessionPrefix) + user.id);
    vault->setActiveRoleOverride(QString());
    vault->setActiveOperatorStaffId(QString());
    finishSession(vault);
}

void activateLocalOwner(VaultDatabase *vault, const QJsonObject &record)
{
    if (!vault) return;
    const QString email = record.value(QStringLiteral("email")).toString().trimmed().toLower();
    auto field = [&record](const char *key) { return record.value(QLatin1String(key)).toString().trimmed(); };

    // The business of this owner: the one it had on this desk, else the stored
    // one when it is this owner's, else a new one. A new e-mail never takes
    // over a business stored for someone else.
    bool kept = false;
    const UserProfile remembered = vault->rememberedOwnerProfile(email, &kept);
    TenantProfile business = vault->loadTenantProfile();
    const QString storedOwner =
        vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)).trimmed().toLower();
    const QString storedBusinessEmail = business.email.trimmed().toLower();
    // The stored business is this owner's only when it says so; a business
    // with no owner on record is someone else's as well.
    const bool storedIsOthers =
        !business.id.isEmpty() && storedBusinessEmail != email && storedOwner != email;
    vault->rememberSessionProfiles();
    if (kept && !remembered.tenant_id.isEmpty() && business.id != remembered.tenant_id) {
        if (vault->restoreBusinessProfile(remembered.tenant_id)) {
            business = vault->loadTenantProfile();
        } else {
            business = TenantProfile();
            business.id = remembered.tenant_id;
        }
    } else if (storedIsOthers && !(kept && business.id == remembered.tenant_id)) {
        business = TenantProfile();
    }
    if (business.id.isEmpty() || business.id == QLatin1String(kDemoTenantId)) {
        business.id = VaultDatabase::newUuid();
        business.is_demo = false;
    }
    if (!field("company_name").isEmpty()) business.name = field("company_name");
    if (!field("business_type").isEmpty()) business.business_type = field("business_type");
    if (!field("country_code").isEmpty()) business.country_code = field("country_code");
    if (!field("base_currency").isEmpty()) business.base_currency = field("base_currency");
    if (!field("phone").isEmpty()) business.phone = field("phone");
    business.email = email;
    vault->saveTenantProfile(business);

    UserProfile user = kept ? remembered : vault->loadUserProfile();
    if (user.id.isEmpty() || user.id.startsWith(QLatin1String("staff:")) ||
        (!user.email.trimmed().isEmpty() && user.email.trimmed().toLower() != email)) {
        user = UserProfile();
        user.id = VaultDatabase::newUuid();
    }
    user.tenant_id = business.id;
    if (!field("name").isEmpty()) user.name = field("name");
    user.email = email;
    user.role = QStringLiteral("owner");
    user.permissions = QStringList{QStringLiteral("*")};
    vault->saveUserProfile(user);

    const QString password = record.value(QStringLiteral("password")).toString();
    if (!password.isEmpty()) {
        writeLocalOwnerAccount(vault, email, password);
    } else if (storedOwner != email) {
        // Another owner's password must never open this owner's account.
        vault->deleteSecureValue(QLatin1String(kLocalOwnerPassHashKey));
        vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), email);
    }
    vault->writeSecureValue(QStringLiteral("email_verified:") + email, QStringLiteral("true"));
    vault->writeSecureValue(QStringLiteral("pending_verify_otp:") + email, QString());

    vault->ensureBuiltInRoles(business.id);
    vault->setAuthToken(QLatin1String(kLocalOwnerSessionPrefix) + user.id);
    vault->setActiveRoleOverride(QString());
    vault->setActiveOperatorStaffId(QString());
    finishSession(vault);
}

} // namespace solvanta
