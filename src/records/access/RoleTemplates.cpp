/*
 * Supplies the default permissions of roles, builds the built-in roles, and converts permission
 * maps to and from the JSON kept in a role. A role name is reduced to a slug, the slug selects a
 * group, and the group selects a map prepared on first use. Reading JSON goes the other way: it
 * starts from an all-Locked map and opens only what the stored values allow, so missing or
 * unusable data ends as Locked. storedRolePermissions is the entry point for an existing role and
 * decides whether its JSON is read at all.
 */
#include "records/access/RoleTemplates.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <limits>

namespace solvanta {

namespace {

// defaultPermissionsForRole loops over the numbers from Owner to Other, so the values must stay
// contiguous with Owner first and Other last. A group placed after Other would get no map.
enum class RoleGroup {
    Owner,
    Manager,
    Supervisor,
    Cashier,
    Accountant,
    HrAdmin,
    Storekeeper,
    Auditor,
    Other
};

// Expects text already passed through roleSlug, as the lookup is exact. Several slugs share a
// group, and the wording can mislead: "store_manager" gets the Supervisor defaults, not the
// Manager ones. An unlisted slug gives Other.
RoleGroup roleGroupOf(const QString &slug)
{
    static const QHash<QString, RoleGroup> groups = {
        {QStringLiteral("owner"), RoleGroup::Owner},
        {QStringLiteral("admin"), RoleGroup::Owner},
        {QStringLiteral("super_admin"), RoleGroup::Owner},
        {QStringLiteral("owner_administrator"), RoleGroup::Owner},
        {QStringLiteral("manager"), RoleGroup::Manager},
        {QStringLiteral("general_manager"), RoleGroup::Manager},
        {QStringLiteral("supervisor"), RoleGroup::Supervisor},
        {QStringLiteral("store_supervisor"), RoleGroup::Supervisor},
        {QStringLiteral("store_manager"), RoleGroup::Supervisor},
        {QStringLiteral("cashier"), RoleGroup::Cashier},
        {QStringLiteral("sales_associate"), RoleGroup::Cashier},
        {QStringLiteral("pos_cashier"), RoleGroup::Cashier},
        {QStringLiteral("accountant"), RoleGroup::Accountant},
        {QStringLiteral("finance"), RoleGroup::Accountant},
        {QStringLiteral("hr_admin"), RoleGroup::HrAdmin},
        {QStringLiteral("hr_operations"), RoleGroup::HrAdmin},
        {QStringLiteral("hr"), RoleGroup::HrAdmin},
        {QStringLiteral("storekeeper"), RoleGroup::Storekeeper},
        {QStringLiteral("inventory_clerk"), RoleGroup::Storekeeper},
        {QStringLiteral("warehouse"), RoleGroup::Storekeeper},
        {QStringLiteral("auditor"), RoleGroup::Auditor},
        {QStringLiteral("viewer"), RoleGroup::Auditor},
        {QStringLiteral("read_only"), RoleGroup::Auditor},
        {QStringLiteral("read_only_auditor"), RoleGroup::Auditor},
    };
    return groups.value(slug, RoleGroup::Other);
}

struct Step {
    const char *key;
    int level;
};

// Applies the steps in order, each with cascade, so order changes the result. A menu step at 2
// opens its Locked submenus, which means exceptions must follow it: {"pos", 2} and then
// {"pos.checkout", 0} leaves checkout Locked, while the reverse order opens it again.
PermissionMap cascadeFromLocked(std::initializer_list<Step> steps)
{
    PermissionMap map = uniformPermissionMap(Locked);
    for (const Step &step : steps)
        setPermissionLevel(map, QString::fromLatin1(step.key), step.level, true);
    return map;
}

PermissionMap buildDefaults(RoleGroup group)
{
    switch (group) {
    case RoleGroup::Owner:
        return fullAccessPermissionMap();
    case RoleGroup::Manager: {
        PermissionMap map = fullAccessPermissionMap();
        // Written without cascade, so each step touches one submenu and the menus stay at 2.
        // staff.roles then reads min(0, 2) = 0 and sync.monitor min(1, 2) = 1.
        const Step limits[] = {
            {"staff.roles", 0},        {"sync.monitor", 1},          {"sync.backups", 0},
            {"settings.business", 0},  {"settings.integrations", 0}, {"settings.fiscal", 0},
            {"settings.numbering", 1}, {"modules.manage", 1},        {"devices.network", 1}};
        for (const Step &step : limits)
            setPermissionLevel(map, QString::fromLatin1(step.key), step.level, false);
        return map;
    }
    case RoleGroup::Supervisor:
        return cascadeFromLocked({{"dashboard", 1},
                                  {"pos", 2},
                                  {"inventory", 2},
                                  {"documents", 2},
                                  {"modules.use", 2},
                                  {"modules.manage", 0},
                                  {"devices.capture", 2},
                                  {"devices.displays", 2},
                                  {"devices.cameras", 1},
                                  {"devices.iot", 1},
                                  {"devices.network", 0},
                                  {"accounting.expenses", 2},
                                  {"accounting.vendors", 2},
                                  {"accounting.coa", 0},
                                  {"accounting.reconcile", 0},
                                  {"accounting.quickbooks", 0},
                                  {"customers.directory", 2},
                                  {"customers.campaigns", 0},
                                  {"staff.directory", 1},
                                  {"staff.attendance", 2},
                                  {"staff.tasks", 2},
                                  {"staff.cards", 0},
                                  {"staff.payroll", 0},
                                  {"staff.roles", 0},
                                  {"reports.register_xyz", 2},
                                  {"reports.z_close", 2},
                                  {"reports.operational", 1},
                                  {"reports.financial", 0}});
    case RoleGroup::Cashier:
        // The documents menu has no step of its own: documents.invoices at 1 lifts it from 0 to 1,
        // and documents.payments at 0 leaves it there because invoices is still open. In the same
        // way devices.displays at 1 does not pull devices down from the 2 that devices.capture
        // gave it.
        return cascadeFromLocked({{"pos", 2},
                                  {"documents.invoices", 1},
                                  {"documents.payments", 0},
                                  {"customers.directory", 2},
                                  {"customers.campaigns", 0},
                                  {"modules.use", 2},
                                  {"devices.capture", 2},
                                  {"devices.displays", 1}});
    case RoleGroup::Accountant:
        // staff.directory first lifts the staff menu to 1, then staff.payroll lifts it to 2.
        // Without the second lift payroll would be capped at 1; the directory keeps its own 1.
        return cascadeFromLocked({{"dashboard", 1},
                                  {"inventory.catalog", 1},
                                  {"documents", 2},
                                  {"accounting", 2},
                                  {"customers.directory", 1},
                                  {"staff.directory", 1},
                                  {"staff.attendance", 1},
                                  {"staff.payroll", 2},
                                  {"reports.register_xyz", 1},
                                  {"reports.financial", 2},
                                  {"reports.operational", 2},
                                  {"analytics", 2},
                                  {"modules.use", 1},
                                  {"devices.iot", 1}});
    case RoleGroup::HrAdmin:
        return cascadeFromLocked({{"staff.directory", 2},
                                  {"staff.cards", 2},
                                  {"staff.attendance", 2},
                                  {"staff.tasks", 2},
                                  {"staff.payroll", 2},
                                  {"staff.roles", 0},
                                  {"reports.operational", 1},
                                  {"settings.numbering", 2}});
    case RoleGroup::Storekeeper:
        return cascadeFromLocked({{"inventory", 2},
                                  {"documents.invoices", 1},
                                  {"documents.payments", 0},
                                  {"reports.operational", 1}});
    case RoleGroup::Auditor:
        return cascadeFromLocked({{"dashboard", 1},
                                  {"inventory.catalog", 1},
                                  {"documents", 1},
                                  {"accounting", 1},
                                  {"staff.payroll", 1},
                                  {"reports.register_xyz", 1},
                                  {"reports.financial", 1},
                                  {"reports.operational", 1},
                                  {"analytics", 1},
                                  {"modules.use", 1},
                                  {"devices.iot", 1},
                                  {"devices.cameras", 1}});
    case RoleGroup::Other:
        break;
    }
    // A role name that fits no group is not an error. It gets the whole pos menu, plus view-only
    // products and customer accounts, whose menus are lifted to 1 by the cascade.
    return cascadeFromLocked({{"pos", 2}, {"inventory.catalog", 1}, {"customers.directory", 1}});
}

// A JSON number with a whole value inside the int range, clamped to 0..2; anything else is Locked.
int storedLevelValue(const QJsonValue &value)
{
    if (!value.isDouble()) return Locked;
    const double number = value.toDouble();
    // The range test has to come before int(number), since converting a double outside the int
    // range is undefined in C++. So 1.5 and 3000000000 give Locked, while 7 is whole and in range
    // and is clamped to 2, and -3 to 0.
    if (number != std::floor(number) || number < double(std::numeric_limits<int>::min()) ||
        number > double(std::numeric_limits<int>::max()))
        return Locked;
    return qBound(int(Locked), int(number), int(FullAccess));
}

} // namespace

// Lowercases first because the pattern knows only a-z, then turns each run of other characters
// into one underscore and strips those at the ends: " HR & Operations " becomes "hr_operations".
// Accented letters count as other characters. Text with no usable character gives "custom_role",
// so the result is never empty. Applying it to its own result changes nothing, which lets callers
// pass a name or a slug.
QString roleSlug(const QString &nameOrId)
{
    static const QRegularExpression nonSlug(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression edges(QStringLiteral("^_+|_+$"));
    QString slug = nameOrId.trimmed().toLower();
    slug.replace(nonSlug, QStringLiteral("_"));
    slug.replace(edges, QString());
    if (slug.isEmpty()) return QStringLiteral("custom_role");
    return slug;
}

const QStringList &builtInRoleSlugs()
{
    static const QStringList slugs = {QStringLiteral("owner"),       QStringLiteral("manager"),
                                      QStringLiteral("supervisor"),  QStringLiteral("cashier"),
                                      QStringLiteral("accountant"),  QStringLiteral("hr_admin"),
                                      QStringLiteral("storekeeper"), QStringLiteral("auditor")};
    return slugs;
}

// Exact match on the eight listed slugs; aliases known to roleGroupOf, such as "admin" or
// "finance", are not built-in.
bool isBuiltInRoleSlug(const QString &slug)
{
    return builtInRoleSlugs().contains(slug);
}

// Narrower than the Owner group in roleGroupOf, which also takes "owner_administrator".
bool isFullAccessRoleSlug(const QString &slug)
{
    return slug == QLatin1String("owner") || slug == QLatin1String("admin") ||
           slug == QLatin1String("super_admin");
}

PermissionMap defaultPermissionsForRole(const QString &roleNameOrSlug)
{
    const RoleGroup group = roleGroupOf(roleSlug(roleNameOrSlug));
    // Nine fixed maps, built once; callers get cheap implicitly shared copies.
    static const QHash<int, PermissionMap> cache = [] {
        QHash<int, PermissionMap> built;
        for (int g = int(RoleGroup::Owner); g <= int(RoleGroup::Other); ++g)
            built.insert(g, buildDefaults(RoleGroup(g)));
        return built;
    }();
    return cache.value(int(group));
}

// The defaults are chosen by slug, not by name, and stored as a JSON snapshot, so a later change
// to buildDefaults does not alter JSON already saved. Each call creates a new id.
StaffRole makeBuiltInRole(const QString &tenantId, const QString &timestamp, const QString &name,
                          const QString &slug, const QString &description, bool isSystem)
{
    StaffRole role;
    role.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    role.tenant_id = tenantId;
    role.name = name;
    role.slug = slug;
    role.description = description;
    role.is_system = isSystem;
    role.permissions_json = permissionMapToJson(defaultPermissionsForRole(slug));
    role.updated_at = timestamp;
    return role;
}

std::vector<StaffRole> builtInRoleTemplates(const QString &tenantId)
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    struct Template {
        const char *name;
        const char *slug;
        const char *description;
        bool system;
    };
    // Each slug here must be known to roleGroupOf, or the role would be given the defaults of
    // Other. The slugs also match builtInRoleSlugs, and only the owner entry carries the system
    // flag.
    static const Template templates[] = {
        {"Owner / Administrator", "owner",
         "Unrestricted full access across every menu, submenu, and security setting", true},
        {"General Manager", "manager",
         "Full operational management across sales, stock, invoices, staff, and reports", false},
        {"Store Supervisor", "supervisor",
         "Manages POS, stock, invoices, customers, shifts, and tasks (payroll locked)", false},
        {"Cashier", "cashier",
         "Point of Sale checkout, receipt reprints, and customer directory only (7 menus locked)", false},
        {"Accountant", "accountant",
         "Full access to invoices, monthly payroll, reports, and view-only stock/directory", false},
        {"HR & Operations", "hr_admin",
         "Manages team profiles, ID/business cards, shifts, tasks, payroll, and ID rules", false},
        {"Storekeeper", "storekeeper",
         "Full product & stock control, view-only delivery notes, and shift clock-in", false},
        {"Read-Only Auditor", "auditor",
         "Strict view-only access to reports, invoices, stock, and payroll with zero edits", false},
    };
    std::vector<StaffRole> roles;
    roles.reserve(std::size(templates));
    for (const Template &t : templates)
        roles.push_back(makeBuiltInRole(tenantId, now, QString::fromUtf8(t.name), QString::fromLatin1(t.slug),
                                        QString::fromUtf8(t.description), t.system));
    return roles;
}

QStringList defaultDepartmentNames()
{
    return {QStringLiteral("Management & Executive"),  QStringLiteral("Sales & Point of Sale"),
            QStringLiteral("Inventory & Warehouse"),   QStringLiteral("Finance & Accounts"),
            QStringLiteral("Human Resources & Admin"), QStringLiteral("Customer Support"),
            QStringLiteral("Operations & Logistics"),  QStringLiteral("IT & Technical")};
}

// Writes every entry, including keys outside the catalogue, though permissionMapFromJsonObject
// ignores those when reading.
QJsonObject permissionMapToJsonObject(const PermissionMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QString permissionMapToJson(const PermissionMap &map)
{
    return QString::fromUtf8(QJsonDocument(permissionMapToJsonObject(map)).toJson(QJsonDocument::Compact));
}

// Works in passes whose order matters: flatten the groups, apply menus with cascade, overlay
// submenus, then bring each menu in line with its submenus. Keys outside the catalogue are
// dropped.
PermissionMap permissionMapFromJsonObject(const QJsonObject &object)
{
    if (object.isEmpty()) return uniformPermissionMap(Locked);

    // Accepts both flat keys and keys nested under "menus" or "submenus". Nested values replace
    // flat ones, and for a key in both groups "submenus" wins because it is merged last.
    QJsonObject merged = object;
    for (const QString &group : {QStringLiteral("menus"), QStringLiteral("submenus")}) {
        const QJsonValue inner = object.value(group);
        if (!inner.isObject()) continue;
        const QJsonObject innerObject = inner.toObject();
        for (auto it = innerObject.constBegin(); it != innerObject.constEnd(); ++it)
            merged.insert(it.key(), it.value());
    }

    PermissionMap result = uniformPermissionMap(Locked);
    const auto &catalog = permissionCatalog();
    // Menus go first so that explicit submenu values can override their cascade. {"pos": 2,
    // "pos.checkout": 0} first sets pos and both its submenus to 2, then the next loop puts
    // checkout back to 0 and pos.catalog keeps 2.
    for (const auto &def : catalog) {
        if (def.isMenu && merged.contains(def.key))
            setPermissionLevel(result, def.key, storedLevelValue(merged.value(def.key)), true);
    }
    for (const auto &def : catalog) {
        if (!def.isMenu && merged.contains(def.key))
            result.insert(def.key, storedLevelValue(merged.value(def.key)));
    }
    // A menu with no open submenu ends Locked whatever its own value was. A Locked menu with an
    // open submenu is raised to the highest one: {"pos.checkout": 1} alone gives pos 1. A menu
    // that is already open keeps its level, so a menu at 1 over a submenu at 2 stays at 1 and caps
    // it.
    for (const auto &menu : catalog) {
        if (!menu.isMenu) continue;
        int highest = Locked;
        for (const auto &sub : catalog) {
            if (!sub.isMenu && sub.parentKey == menu.key)
                highest = qMax(highest, result.value(sub.key, Locked));
        }
        if (highest == Locked)
            result.insert(menu.key, Locked);
        else if (result.value(menu.key, Locked) == Locked)
            result.insert(menu.key, highest);
    }
    return result;
}

PermissionMap permissionMapFromJson(const QString &text)
{
    return parseStoredPermissionMap(text).value_or(uniformPermissionMap(Locked));
}

// An empty result means the text holds no usable map: blank, malformed, not an object, or {}. A
// non-empty object without a known key does count as a map, one with everything Locked, so callers
// can tell the two cases apart.
std::optional<PermissionMap> parseStoredPermissionMap(const QString &text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() || doc.object().isEmpty())
        return std::nullopt;
    return permissionMapFromJsonObject(doc.object());
}

// All the conditions must hold before the JSON is bypassed: a role with the slug "owner" but no
// system flag is read from its JSON like any other, and unreadable JSON gives all Locked.
PermissionMap storedRolePermissions(const StaffRole &role)
{
    // The data layer sets the built-in flag only on the roles it seeds itself, never from a record
    // that arrives from elsewhere; of those, only the owner opens everything by its slug.
    if (role.is_system && isBuiltInRoleSlug(role.slug) && isFullAccessRoleSlug(role.slug))
        return fullAccessPermissionMap();
    return permissionMapFromJson(role.permissions_json);
}

} // namespace solvanta
