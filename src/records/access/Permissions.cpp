/*
 * Defines the fixed set of permission keys and the rules for reading and changing a map from key
 * to level. Entries form two tiers, menus and submenus, and a submenu's level in force is capped
 * by its menu's, so the answer comes from permissionLevel and not from the raw map.
 * setPermissionLevel can keep the tiers in step as one key changes, while the bulk fillers give
 * each catalogue key the same level. Lookups go through an index built once from the catalogue;
 * both are function-local statics that stay unchanged afterwards.
 */
#include "records/access/Permissions.h"

#include <QHash>

namespace solvanta {

namespace {

// Reads the raw level with no menu cap. Because an absent key gives FullAccess (2), a map meant to
// restrict needs an explicit entry for each key it closes.
int storedLevel(const PermissionMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() ? FullAccess : it.value();
}

// Maps a key to its position in the const catalogue. Keys must be unique: of two entries with the
// same key, only the later one could be found.
struct CatalogIndex {
    QHash<QString, qsizetype> byKey;
};

const CatalogIndex &catalogIndex()
{
    static const CatalogIndex index = [] {
        CatalogIndex built;
        const auto &catalog = permissionCatalog();
        for (qsizetype i = 0; i < catalog.size(); ++i)
            built.byKey.insert(catalog.at(i).key, i);
        return built;
    }();
    return index;
}

} // namespace

// There is no failure result: a number other than 0 and 2 takes the last return, so 1 but also 5
// or -1 reads as view only.
QString accessLevelName(int level)
{
    if (level == Locked) return QStringLiteral("Locked (Hidden)");
    if (level == FullAccess) return QStringLiteral("Full Access (Read & Write)");
    return QStringLiteral("View Only (Read)");
}

// A submenu's parentKey must equal its menu's key exactly. With a misspelt parent, permissionLevel
// would look up a key the uniform maps do not hold, read FullAccess and apply no cap, and the real
// menu's cascade would pass the entry by. Role JSON stores these keys too: after a rename, a value
// saved under the old key is no longer read, and the entry takes what its menu's cascade gives, or
// Locked.
const QList<PermissionDefinition> &permissionCatalog()
{
    // Lives until the program ends, which lets callers hold pointers into it. The last field of an
    // entry is isMenu: true goes with an empty parentKey, false with a menu's key. The code
    // branches on that flag, not on the dot in the key.
    static const QList<PermissionDefinition> catalog = {
        {QStringLiteral("dashboard"), QString(), QStringLiteral("Overview"),
         QStringLiteral("Main business dashboard, sales chart, and daily summary"), true},
        {QStringLiteral("dashboard.kpis"), QStringLiteral("dashboard"),
         QStringLiteral("Sales & Stock Summary"),
         QStringLiteral("View daily revenue, monthly invoices, and low-stock alerts"), false},
        {QStringLiteral("pos"), QString(), QStringLiteral("Point of Sale"),
         QStringLiteral("Checkout register and barcode scanner"), true},
        {QStringLiteral("pos.catalog"), QStringLiteral("pos"), QStringLiteral("Browse Product Catalog"),
         QStringLiteral("Search items and check stock availability at the counter"), false},
        {QStringLiteral("pos.checkout"), QStringLiteral("pos"),
         QStringLiteral("Ring Up Sales & Collect Payment"),
         QStringLiteral("Complete sales, print receipts, and deduct sold stock"), false},
        {QStringLiteral("inventory"), QString(), QStringLiteral("Products & Stock"),
         QStringLiteral("Product catalog, barcodes, prices, and stock levels"), true},
        {QStringLiteral("inventory.catalog"), QStringLiteral("inventory"),
         QStringLiteral("Products & Selling Prices"),
         QStringLiteral("Add, edit, or remove products and update prices"), false},
        {QStringLiteral("inventory.categories"), QStringLiteral("inventory"),
         QStringLiteral("Categories & CSV Import/Export"),
         QStringLiteral("Create product categories and import/export CSV sheets"), false},
        {QStringLiteral("inventory.stock_adjust"), QStringLiteral("inventory"),
         QStringLiteral("Restock & Stock Adjustments"),
         QStringLiteral("Add incoming stock or adjust inventory quantities"), false},
        {QStringLiteral("documents"), QString(), QStringLiteral("Documents & LPOs"),
         QStringLiteral("Invoices, receipts, LPOs, quotations, delivery notes, credit notes, and archived "
                        "financial statements"),
         true},
        {QStringLiteral("documents.invoices"), QStringLiteral("documents"),
         QStringLiteral("Create & Print Documents / LPOs"),
         QStringLiteral("Create new invoices, LPOs, quotes, delivery notes, credit notes, financial "
                        "statements, and print PDFs"),
         false},
        {QStringLiteral("documents.payments"), QStringLiteral("documents"),
         QStringLiteral("Mark Paid, Convert & Void Documents"),
         QStringLiteral(
             "Record partial/full invoice payments, convert LPOs to bills, or cancel/void documents"),
         false},
        {QStringLiteral("accounting"), QString(), QStringLiteral("Accounting & Bills"),
         QStringLiteral(
             "Expenses, supplier bills (A/P), chart of accounts, bank reconciliation & QuickBooks migration"),
         true},
        {QStringLiteral("accounting.expenses"), QStringLiteral("accounting"),
         QStringLiteral("Expenses & Supplier Bills"),
         QStringLiteral("Record operating expenses, supplier bills, and bill payments"), false},
        {QStringLiteral("accounting.vendors"), QStringLiteral("accounting"),
         QStringLiteral("Suppliers & Vendors (A/P)"),
         QStringLiteral("Manage supplier profiles, payment terms, and vendor balances"), false},
        {QStringLiteral("accounting.coa"), QStringLiteral("accounting"),
         QStringLiteral("Chart of Accounts & Journals"),
         QStringLiteral("Manage general ledger accounts and post balanced journal entries"), false},
        {QStringLiteral("accounting.reconcile"), QStringLiteral("accounting"),
         QStringLiteral("Bank & M-Pesa Reconciliation"),
         QStringLiteral("Import bank/M-Pesa statements and reconcile account balances"), false},
        {QStringLiteral("accounting.quickbooks"), QStringLiteral("accounting"),
         QStringLiteral("QuickBooks Import & Export"),
         QStringLiteral("Import data from QuickBooks Online / Desktop (.IIF, .CSV, .QBO) or export books"),
         false},
        {QStringLiteral("customers"), QString(), QStringLiteral("Customers"),
         QStringLiteral("Client contact directory, promotions, bulk SMS, and customer feedback"), true},
        {QStringLiteral("customers.directory"), QStringLiteral("customers"),
         QStringLiteral("Customer Accounts"), QStringLiteral("Add, edit, or delete saved customer profiles"),
         false},
        {QStringLiteral("customers.campaigns"), QStringLiteral("customers"),
         QStringLiteral("Promotions, Bulk SMS & Feedback"),
         QStringLiteral("Send promotional SMS/WhatsApp/Email broadcasts and reply to customer feedback"),
         false},
        {QStringLiteral("staff"), QString(), QStringLiteral("Team & Payroll"),
         QStringLiteral("Staff directory, ID cards, shifts, daily tasks, payroll, and roles"), true},
        {QStringLiteral("staff.directory"), QStringLiteral("staff"),
         QStringLiteral("Team Directory & Profiles"),
         QStringLiteral("View or manage staff profiles, photos, roles, and departments"), false},
        {QStringLiteral("staff.cards"), QStringLiteral("staff"),
         QStringLiteral("ID Cards, Expo & Business Cards"),
         QStringLiteral("Design, print, verify, or reissue tamper-proof staff cards"), false},
        {QStringLiteral("staff.attendance"), QStringLiteral("staff"), QStringLiteral("Shifts & Attendance"),
         QStringLiteral("Clock team members in and out for daily shifts"), false},
        {QStringLiteral("staff.tasks"), QStringLiteral("staff"), QStringLiteral("Daily Tasks"),
         QStringLiteral("Assign operational tasks and mark tasks completed"), false},
        {QStringLiteral("staff.payroll"), QStringLiteral("staff"), QStringLiteral("Monthly Payroll"),
         QStringLiteral("View salary history and record monthly salary payouts"), false},
        {QStringLiteral("staff.roles"), QStringLiteral("staff"), QStringLiteral("Roles & Access Permissions"),
         QStringLiteral("Create custom roles and lock/unlock menus and read/write rules"), false},
        {QStringLiteral("reports"), QString(), QStringLiteral("Reports Center"),
         QStringLiteral("Publication-grade X, Y & Z register reports, P&L, tax, stock, and shift ledgers"),
         true},
        {QStringLiteral("reports.register_xyz"), QStringLiteral("reports"),
         QStringLiteral("X & Y Live Register Readings"),
         QStringLiteral("Generate mid-day X-Reports and cashier/shift Y-Reports"), false},
        {QStringLiteral("reports.z_close"), QStringLiteral("reports"),
         QStringLiteral("End-of-Day Z-Report Closure"),
         QStringLiteral("Count drawer cash, close daily register, and issue official Z-Reports"), false},
        {QStringLiteral("reports.financial"), QStringLiteral("reports"),
         QStringLiteral("Sales, Tax & Profit Statements"),
         QStringLiteral("View itemized sales journals, VAT schedules, and Profit & Loss statements"), false},
        {QStringLiteral("reports.operational"), QStringLiteral("reports"),
         QStringLiteral("Stock, Shifts & Aging Reports"),
         QStringLiteral("View inventory valuation, staff check-in/payroll logs, and customer aging"), false},
        {QStringLiteral("analytics"), QString(), QStringLiteral("Currency & KPIs"),
         QStringLiteral("Revenue KPIs, stock margin, and multi-currency exchange converter"), true},
        {QStringLiteral("analytics.revenue"), QStringLiteral("analytics"),
         QStringLiteral("Revenue & Margin Summary"),
         QStringLiteral("View paid sales totals, tax collected, and stock value"), false},
        {QStringLiteral("analytics.fx"), QStringLiteral("analytics"),
         QStringLiteral("Currency Converter & Rates"),
         QStringLiteral("Convert currencies and update exchange rates"), false},
        {QStringLiteral("sync"), QString(), QStringLiteral("Cloud & Live Sync"),
         QStringLiteral("QR mobile pairing, LAN/Internet live monitoring, cloud sync, and backups"), true},
        {QStringLiteral("sync.monitor"), QStringLiteral("sync"),
         QStringLiteral("Mobile QR Pairing & Live Monitor"),
         QStringLiteral("Pair mobile phones for real-time LAN & Internet business monitoring"), false},
        {QStringLiteral("sync.cloud"), QStringLiteral("sync"), QStringLiteral("Cloud Sync & Recovery Points"),
         QStringLiteral("Sync changes to cloud and save local recovery points"), false},
        {QStringLiteral("sync.backups"), QStringLiteral("sync"), QStringLiteral("Backup Export & Restore"),
         QStringLiteral("Save encrypted .bkp backups or restore workspace data"), false},
        {QStringLiteral("modules"), QString(), QStringLiteral("Business Modules"),
         QStringLiteral("Industry-specific business modules (Garage, Restaurant, Pharmacy, Property, etc.)"),
         true},
        {QStringLiteral("modules.use"), QStringLiteral("modules"),
         QStringLiteral("Use Active Business Modules"),
         QStringLiteral("Open and operate activated business module workspaces"), false},
        {QStringLiteral("modules.manage"), QStringLiteral("modules"),
         QStringLiteral("Activate / Deactivate Modules"),
         QStringLiteral("Enable or disable business module packs in Settings & Setup Wizard"), false},
        {QStringLiteral("devices"), QString(), QStringLiteral("Devices, IoT & Displays"),
         QStringLiteral("Phone camera capture, ANPR cameras, IoT sensors, Queue/Kiosk displays, and "
                        "Multi-Terminal LAN Server"),
         true},
        {QStringLiteral("devices.capture"), QStringLiteral("devices"),
         QStringLiteral("Phone Capture & Barcode/ID Snap"),
         QStringLiteral("Pair phone camera to snap plates, National IDs, receipts, and autofill forms"),
         false},
        {QStringLiteral("devices.cameras"), QStringLiteral("devices"),
         QStringLiteral("Cameras & ANPR Plates"),
         QStringLiteral("Connect IP/RTSP/USB security cameras and configure ANPR plate readers"), false},
        {QStringLiteral("devices.iot"), QStringLiteral("devices"),
         QStringLiteral("IoT Sensors & Live Telemetry"),
         QStringLiteral("Monitor and configure temperature, scale, tank, and gate IoT sensors"), false},
        {QStringLiteral("devices.displays"), QStringLiteral("devices"),
         QStringLiteral("Multi-Screen, Queue TV & Kiosk"),
         QStringLiteral("Map monitors, control customer queue tickets, and launch kiosk/status displays"),
         false},
        {QStringLiteral("devices.network"), QStringLiteral("devices"),
         QStringLiteral("Multi-Terminal LAN Host & Terminals"),
         QStringLiteral("Run this PC as LAN Host Server, approve/revoke connected service points"), false},
        {QStringLiteral("settings"), QString(), QStringLiteral("Settings"),
         QStringLiteral("Business profile, POS hardware, SMS/M-Pesa keys, KRA ETR, and security"), true},
        {QStringLiteral("settings.business"), QStringLiteral("settings"),
         QStringLiteral("Business Profile & Receipts"),
         QStringLiteral("Update company details, currency, and receipt layout"), false},
        {QStringLiteral("settings.hardware"), QStringLiteral("settings"),
         QStringLiteral("POS Hardware, Printers & Scanners"),
         QStringLiteral("Auto-detect printers, cash drawers, and barcode/QR scanners and assign functions"),
         false},
        {QStringLiteral("settings.integrations"), QStringLiteral("settings"),
         QStringLiteral("SMS, Email, WhatsApp & M-Pesa"),
         QStringLiteral("Configure MSpace Bulk SMS, Email, WhatsApp, and Paystack M-Pesa keys"), false},
        {QStringLiteral("settings.fiscal"), QStringLiteral("settings"),
         QStringLiteral("KRA ETR & Global Fiscal Signing"),
         QStringLiteral("Discover KRA ETR / eTIMS devices and control what data is shared for signing"),
         false},
        {QStringLiteral("settings.numbering"), QStringLiteral("settings"),
         QStringLiteral("Staff ID Numbering Format"),
         QStringLiteral("Configure automatic or manual employee ID generation"), false},
        {QStringLiteral("settings.security"), QStringLiteral("settings"),
         QStringLiteral("Screen Lock & Appearance"),
         QStringLiteral("Set screen lock PIN, idle timer, and light/dark mode"), false},
    };
    return catalog;
}

// The pointer refers into the static catalogue, so callers may keep it and must not delete it.
// Matching is case-sensitive: "pos" is found, "POS" is not.
const PermissionDefinition *findPermissionDefinition(const QString &key)
{
    const auto &index = catalogIndex();
    const auto it = index.byKey.constFind(key);
    if (it == index.byKey.cend()) return nullptr;
    return &permissionCatalog().at(it.value());
}

// Returns copies in catalogue order. A submenu's key, or one outside the catalogue, gives an empty
// list because no entry names it as parent.
QList<PermissionDefinition> submenuDefinitions(const QString &menuKey)
{
    QList<PermissionDefinition> result;
    for (const auto &def : permissionCatalog()) {
        // The isMenu test matters for an empty menuKey: menus have an empty parentKey as well and
        // would otherwise match.
        if (!def.isMenu && def.parentKey == menuKey) result.append(def);
    }
    return result;
}

// Gives the level in force. A submenu stored at 2 under a menu at 1 gives 1, one at 1 under a menu
// at 2 gives 1, and an absent one under a Locked menu gives 0. The map is only read, so the
// submenu's stored level survives while its menu caps it.
int permissionLevel(const PermissionMap &map, const QString &key)
{
    const PermissionDefinition *def = findPermissionDefinition(key);
    // A menu answers with its own level, without a look at its submenus. A key outside the
    // catalogue has no known parent and so no cap; if the map lacks it too, the answer is
    // FullAccess.
    if (!def || def->isMenu) return storedLevel(map, key);
    const int own = storedLevel(map, key);
    const int menu = storedLevel(map, def->parentKey);
    if (menu == Locked) return Locked;
    return qMin(own, menu);
}

// With cascade off this is a plain write, and a submenu may then be stored above its menu. With
// cascade on, a menu's change goes down to its submenus and a submenu's change goes up to its
// menu. The level is stored without a range check, so a caller with outside input has to clamp it
// first, as storedLevelValue does.
void setPermissionLevel(PermissionMap &map, const QString &key, int level, bool cascade)
{
    // Written before the cascade because the submenu branch scans the map further down and has to
    // see this key's new level.
    map.insert(key, level);
    if (!cascade) return;
    const PermissionDefinition *def = findPermissionDefinition(key);
    if (!def) return;

    if (def->isMenu) {
        // Take submenus at 0, 1, 2 and one absent. Locked makes all four 0; ViewOnly gives 0, 1, 1
        // and leaves the fourth absent; FullAccess gives 2, 1, 2, 2. So ViewOnly does not open
        // what was Locked, and FullAccess keeps a submenu that was ViewOnly.
        for (const auto &sub : permissionCatalog()) {
            if (sub.isMenu || sub.parentKey != key) continue;
            // Read straight from the map because storedLevel would turn an absent key into
            // FullAccess, and the branches below treat the two differently.
            const auto it = map.constFind(sub.key);
            const bool present = it != map.cend();
            const int current = present ? it.value() : -1;
            if (level == Locked) {
                map.insert(sub.key, Locked);
            } else if (level == ViewOnly) {
                // An absent submenu needs no entry here: it reads FullAccess, and the menu, now at
                // 1, caps it to 1.
                if (present && current == FullAccess) map.insert(sub.key, ViewOnly);
            } else if (level == FullAccess) {
                if (!present || current == Locked) map.insert(sub.key, FullAccess);
            }
        }
        return;
    }

    const QString &menuKey = def->parentKey;
    // Without this raise a newly opened submenu would stay capped: setting one to 2 under a Locked
    // menu lifts the menu to 2 as well. The menu is not lowered to match, so a submenu set to 1
    // under a menu at 2 leaves the menu at 2 for its siblings.
    if (storedLevel(map, menuKey) < level) map.insert(menuKey, level);
    // Locking the last open submenu locks the menu; an absent sibling does not count as open.
    for (const auto &sub : permissionCatalog()) {
        if (sub.isMenu || sub.parentKey != menuKey) continue;
        const auto it = map.constFind(sub.key);
        // The submenu just written counts too, so the lock after the loop is reached only when the
        // new level is Locked. With pos.catalog at 0 and pos.checkout going from 2 to 0, nothing
        // stops the loop and pos becomes 0.
        if (it != map.cend() && it.value() != Locked) return;
    }
    map.insert(menuKey, Locked);
}

// Needs no cascade, since menus and submenus get the same number. Entries for keys outside the
// catalogue stay as they were.
void setAllPermissionLevels(PermissionMap &map, int level)
{
    for (const auto &def : permissionCatalog())
        map.insert(def.key, level);
}

// The result holds an entry for each catalogue key, so none of them falls back to the FullAccess
// reading of an absent key. That makes the Locked form the base for building restricted maps.
PermissionMap uniformPermissionMap(int level)
{
    PermissionMap map;
    setAllPermissionLevels(map, level);
    return map;
}

// An empty map would give the same answers in permissionLevel, but it would be saved as {}, which
// permissionMapFromJson reads as all Locked. Explicit entries survive that round trip.
PermissionMap fullAccessPermissionMap()
{
    return uniformPermissionMap(FullAccess);
}

} // namespace solvanta
