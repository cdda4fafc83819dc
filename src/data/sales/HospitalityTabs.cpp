#include "data/sales/HospitalityTabs.h"

#include <cmath>

namespace solvanta {

HospitalityTabs::HospitalityTabs(const DataContext &ctx) : m_core(ctx.core), m_store(ctx.collections) {}

namespace {

constexpr const char *kTabsPrefix = "hospitality_tabs_";
constexpr const char *kTabsLabel = "tables and tabs";

void settleStatus(HospitalityTab &tab)
{
    tab.status = tab.items.isEmpty() ? QStringLiteral("available") : QStringLiteral("occupied");
}

void emptyTab(HospitalityTab &tab, const QString &now)
{
    tab.items.clear();
    tab.guest_name.clear();
    tab.guest_phone.clear();
    tab.waiter_name.clear();
    tab.status = QStringLiteral("available");
    tab.updated_at = now;
}

} // namespace

QJsonArray hospitalityTabsToJson(const std::vector<HospitalityTab> &tabs)
{
    QJsonArray array;
    for (HospitalityTab tab : tabs) {
        settleStatus(tab);
        array.append(writeRecord(tab));
    }
    return array;
}

std::vector<HospitalityTab> HospitalityTabs::defaultHospitalitySpaces(const QString &tenantId)
{
    std::vector<HospitalityTab> spaces;
    auto add = [&](const QString &id, const QString &name, const char *type) {
        HospitalityTab t;
        t.id = id;
        t.tenant_id = tenantId;
        t.space_name = name;
        t.space_type = QString::fromLatin1(type);
        spaces.push_back(t);
    };
    for (int i = 1; i <= 6; ++i)
        add(QStringLiteral("tbl-%1").arg(i), QStringLiteral("Table %1").arg(i), "table");
    for (int i = 1; i <= 2; ++i)
        add(QStringLiteral("vip-%1").arg(i), QStringLiteral("VIP Lounge %1").arg(i), "table");
    for (int i = 1; i <= 2; ++i)
        add(QStringLiteral("bar-%1").arg(i), QStringLiteral("Bar Counter %1").arg(i), "bar");
    for (int i = 101; i <= 104; ++i)
        add(QStringLiteral("rm-%1").arg(i), QStringLiteral("Room %1").arg(i), "room");
    return spaces;
}

HospitalityTabs::LoadedTabs HospitalityTabs::loadTabs(const QString &tenantId)
{
    LoadedTabs loaded;
    loaded.stored = m_store.readCollectionList(kTabsPrefix, tenantId, kTabsLabel);
    const StoredCollection &s = loaded.stored;
    // Nothing stored yet: the default spaces, written with the first change.
    // An unreadable value is not "nothing stored" and gives no defaults.
    if (s.readable && !s.stored) {
        loaded.tabs = defaultHospitalitySpaces(s.tenantId);
        return loaded;
    }
    loaded.tabs.reserve(std::size_t(s.items.size()));
    for (const QJsonValue &v : s.items) {
        const QJsonObject o = v.toObject();
        HospitalityTab tab = readRecord<HospitalityTab>(o);
        if (!o.value(QLatin1String("tenant_id")).isString()) tab.tenant_id = s.tenantId;
        settleStatus(tab);
        if (tab.id.isEmpty() || tab.space_name.isEmpty()) continue;
        loaded.tabs.push_back(std::move(tab));
    }
    return loaded;
}

bool HospitalityTabs::writeTabs(const LoadedTabs &loaded, QString *error)
{
    WriteScope scope(m_core);
    if (!m_store.writeCollectionList(scope, loaded.stored, hospitalityTabsToJson(loaded.tabs), error))
        return false;
    scope.dataChanged();
    return scope.commit(error,
                        QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.stored.label));
}

std::vector<HospitalityTab> HospitalityTabs::loadHospitalityTabs(const QString &tenantId)
{
    return loadTabs(tenantId).tabs;
}

bool HospitalityTabs::saveHospitalityTab(const QString &tenantId, const HospitalityTab &tab, QString *error)
{
    if (tab.space_name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter a name for the space.");
        return false;
    }
    LoadedTabs loaded = loadTabs(tenantId);
    HospitalityTab copy = tab;
    copy.tenant_id = loaded.stored.tenantId;
    if (copy.id.isEmpty()) copy.id = VaultCore::newUuid();
    settleStatus(copy);
    copy.updated_at = m_core.nowIso();
    bool replaced = false;
    for (HospitalityTab &t : loaded.tabs) {
        if (t.id == copy.id) {
            t = copy;
            replaced = true;
            break;
        }
    }
    if (!replaced) loaded.tabs.push_back(copy);
    return writeTabs(loaded, error);
}

bool HospitalityTabs::releaseHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    LoadedTabs loaded = loadTabs(tenantId);
    for (HospitalityTab &t : loaded.tabs) {
        if (t.id != tabId) continue;
        emptyTab(t, m_core.nowIso());
        return writeTabs(loaded, error);
    }
    if (error) *error = QStringLiteral("That table or room was not found.");
    return false;
}

bool HospitalityTabs::markTabLinesSent(const QString &tenantId, const QString &tabId, const QString &station,
                                       QString *error)
{
    const QString wanted = station.trimmed();
    LoadedTabs loaded = loadTabs(tenantId);
    for (HospitalityTab &t : loaded.tabs) {
        if (t.id != tabId) continue;
        bool changed = false;
        for (KitchenOrderLine &line : t.items) {
            if (line.kot_printed) continue;
            if (!wanted.isEmpty() && line.station.trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            line.kot_printed = true;
            changed = true;
        }
        return !changed || writeTabs(loaded, error);
    }
    if (error) *error = QStringLiteral("That table or room was not found.");
    return false;
}

bool HospitalityTabs::removeHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    LoadedTabs loaded = loadTabs(tenantId);
    std::vector<HospitalityTab> kept;
    kept.reserve(loaded.tabs.size());
    bool removed = false;
    for (const HospitalityTab &t : loaded.tabs) {
        if (t.id != tabId) {
            kept.push_back(t);
            continue;
        }
        if (!t.items.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 has an open bill; settle or move it first.").arg(t.space_name);
            return false;
        }
        removed = true;
    }
    if (!removed) {
        if (error) *error = QStringLiteral("That table or room was not found.");
        return false;
    }
    loaded.tabs = std::move(kept);
    return writeTabs(loaded, error);
}

bool HospitalityTabs::mergeHospitalityTabs(const QString &tenantId, const QString &sourceTabId,
                                           const QString &targetTabId, QString *error)
{
    if (sourceTabId.isEmpty() || targetTabId.isEmpty() || sourceTabId == targetTabId) {
        if (error) *error = QStringLiteral("Choose two different tables to merge.");
        return false;
    }
    LoadedTabs loaded = loadTabs(tenantId);
    HospitalityTab *source = nullptr;
    HospitalityTab *target = nullptr;
    for (HospitalityTab &t : loaded.tabs) {
        if (t.id == sourceTabId) source = &t;
        if (t.id == targetTabId) target = &t;
    }
    if (!source || !target) {
        if (error) *error = QStringLiteral("That table or room was not found.");
        return false;
    }
    if (source->items.isEmpty()) {
        if (error) *error = QStringLiteral("%1 has no open bill to move.").arg(source->space_name);
        return false;
    }
    for (const KitchenOrderLine &line : source->items) {
        KitchenOrderLine *same = nullptr;
        if (!line.item_id.isEmpty()) {
            for (KitchenOrderLine &t : target->items) {
                if (t.item_id == line.item_id && t.kot_printed == line.kot_printed && t.notes == line.notes &&
                    std::abs(t.unit_price - line.unit_price) < 0.005) {
                    same = &t;
                    break;
                }
            }
        }
        if (same)
            same->qty += line.qty;
        else
            target->items.append(line);
    }
    const QString now = m_core.nowIso();
    if (target->guest_name.isEmpty() && !source->guest_name.isEmpty())
        target->guest_name = source->guest_name;
    if (target->guest_phone.isEmpty() && !source->guest_phone.isEmpty())
        target->guest_phone = source->guest_phone;
    if (target->waiter_name.isEmpty() && !source->waiter_name.isEmpty())
        target->waiter_name = source->waiter_name;
    target->status = QStringLiteral("occupied");
    target->updated_at = now;
    emptyTab(*source, now);
    return writeTabs(loaded, error);
}

int HospitalityTabs::markKitchenLinesPrinted(const QString &tenantId, const QString &tabId,
                                             const QString &station, QString *error)
{
    LoadedTabs loaded = loadTabs(tenantId);
    const QString wanted = station.trimmed();
    for (HospitalityTab &t : loaded.tabs) {
        if (t.id != tabId) continue;
        int marked = 0;
        for (KitchenOrderLine &line : t.items) {
            if (line.kot_printed) continue;
            if (!wanted.isEmpty() && line.station.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            line.kot_printed = true;
            ++marked;
        }
        if (marked == 0) return 0;
        t.updated_at = m_core.nowIso();
        return writeTabs(loaded, error) ? marked : 0;
    }
    return 0;
}

} // namespace solvanta
