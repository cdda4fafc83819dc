/*
 * Keeps a business's tables, rooms and bar counters with their open bills as one stored list. Each
 * HospitalityTabs operation that changes it goes through editTabs, which opens a write scope,
 * hands the tabs to the operation's lambda and saves, skips or refuses by its answer. When the
 * named tabs are all found, only those records are converted and replaced by position; otherwise
 * the whole list is. Until something is stored, the default spaces stand in for the list. The
 * status of a stored tab is derived from its items on reading and writing.
 */
#include "data/sales/HospitalityTabs.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

HospitalityTabs::HospitalityTabs(const DataContext &ctx) : m_core(ctx.core), m_store(ctx.collections) {}

namespace {

constexpr const char *kTabsPrefix = "hospitality_tabs_";
// Names the list in error texts, as in "The tables and tabs could not be saved to the vault."
constexpr const char *kTabsLabel = "tables and tabs";

// The items alone decide the status: one line makes a tab occupied, none makes it available, and
// whatever status came in is overwritten.
void settleStatus(HospitalityTab &tab)
{
    tab.status = tab.items.isEmpty() ? QStringLiteral("available") : QStringLiteral("occupied");
}

// Clears the bill and the people on it but keeps id, name and type, so the space itself stays on
// the floor. The time is passed in so that a merge can stamp both tabs alike.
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
    // Each tab is taken by value, so settling its status leaves the caller's list untouched.
    for (HospitalityTab tab : tabs) {
        settleStatus(tab);
        array.append(writeRecord(tab));
    }
    return array;
}

namespace {

// A record whose tenant_id is missing or not text takes the business of the list it was read from;
// a blank text is kept as it is.
HospitalityTab tabOf(const QJsonObject &o, const QString &tenantId)
{
    HospitalityTab tab = readRecord<HospitalityTab>(o);
    if (!o.value(QLatin1String("tenant_id")).isString()) tab.tenant_id = tenantId;
    settleStatus(tab);
    return tab;
}

// An entry needs both an id and a name to count; tabsOf skips the others and storedTabsByIds does
// not match them.
bool isSpace(const HospitalityTab &tab)
{
    return !tab.id.isEmpty() && !tab.space_name.isEmpty();
}

} // namespace

// Finds the tabs for `ids` with their positions in the stored list, in the order of `ids`. It is
// all or nothing: for A and B with only A stored the result is empty, which editTabs takes as the
// sign to work on the whole list.
std::vector<StoredTab> storedTabsByIds(const StoredCollection &stored, const QStringList &ids)
{
    std::vector<StoredTab> found;
    if (!stored.readable || ids.isEmpty()) return found;
    for (const QString &id : ids) {
        if (id.isEmpty()) return {};
        StoredTab hit;
        // The search relies on a new StoredTab starting with a position below 0, and stops at the
        // first usable record with the id.
        for (qsizetype i = 0; i < stored.items.size() && hit.at < 0; ++i) {
            const QJsonObject o = stored.items.at(i).toObject();
            // The id is compared on the raw JSON first, so only a match is converted into a full
            // tab.
            if (o.value(QLatin1String("id")).toString() != id) continue;
            HospitalityTab tab = tabOf(o, stored.tenantId);
            if (!isSpace(tab)) continue;
            hit.at = i;
            hit.tab = std::move(tab);
        }
        if (hit.at < 0) return {};
        found.push_back(std::move(hit));
    }
    return found;
}

// Read-only lookup: when nothing is stored yet it picks from the default spaces without writing
// them.
std::vector<HospitalityTab> loadHospitalityTabsByIds(CollectionStore &store, const QString &tenantId,
                                                     const QStringList &ids)
{
    const StoredCollection stored = store.readCollectionList(kTabsPrefix, tenantId, kTabsLabel);
    std::vector<HospitalityTab> tabs;
    if (stored.readable && !stored.stored) {
        for (HospitalityTab &t : HospitalityTabs::defaultHospitalitySpaces(stored.tenantId))
            if (ids.contains(t.id)) tabs.push_back(std::move(t));
        return tabs;
    }
    // Each id is looked up by itself, because one unknown id in a joint lookup would empty the
    // whole result. Here A and a missing B still give A.
    for (const QString &id : ids)
        for (StoredTab &held : storedTabsByIds(stored, {id}))
            tabs.push_back(std::move(held.tab));
    return tabs;
}

// Replaces each changed tab at its recorded position, within the caller's scope and without
// committing. The positions must come from `stored`. On false some records may already be written
// in the scope, so the caller must not commit it.
bool writeChangedTabs(CollectionStore &store, WriteScope &scope, const ScopedCollection &stored,
                      const std::vector<StoredTab> &changed, QString *error)
{
    // The store splices one record per write; a second one goes over the
    // list as the first write left it, read again in the same scope.
    ScopedCollection current = stored;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        if (k > 0) {
            current = store.readCollectionList(scope, kTabsPrefix, stored.tenantId, kTabsLabel);
            // A replace keeps the length of the list, so the positions from the first read hold
            // only while the count is the same.
            if (!current.readable || current.items.size() != stored.items.size()) {
                if (error) *error = CollectionStore::unreadableMessage(current);
                return false;
            }
        }
        HospitalityTab tab = changed[k].tab;
        settleStatus(tab);
        QJsonArray items = current.items;
        items.replace(changed[k].at, writeRecord(tab));
        // The change must name the very index replaced in `items`, since that is the one record
        // the store splices.
        if (!store.writeCollectionList(scope, current, items, CollectionChange::replaced(changed[k].at), error))
            return false;
    }
    return true;
}

// Builds 14 spaces: six tables, two lounges, two bar counters and rooms 101 to 104. The ids are
// fixed ("tbl-1", "rm-101"), so a default space picked from one call is found again when the next
// call builds the list anew.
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

std::vector<HospitalityTab> HospitalityTabs::tabsOf(const StoredCollection &s) const
{
    // Nothing stored yet: the default spaces, written with the first change.
    // An unreadable value is not "nothing stored" and gives no defaults.
    if (s.readable && !s.stored) return defaultHospitalitySpaces(s.tenantId);
    std::vector<HospitalityTab> tabs;
    tabs.reserve(std::size_t(s.items.size()));
    for (const QJsonValue &v : s.items) {
        HospitalityTab tab = tabOf(v.toObject(), s.tenantId);
        if (!isSpace(tab)) continue;
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

// Runs `edit` inside one write scope and saves what it leaves in the vector. `ids` only narrows
// what is loaded: the lambda may get just those tabs or the whole list, so it must look its tab up
// by id. Refused returns false, with the reason left to the lambda; Unchanged returns true;
// neither writes anything.
template <class Edit>
bool HospitalityTabs::editTabs(const QString &tenantId, const QStringList &ids, Edit &&edit, QString *error)
{
    WriteScope scope(m_core);
    const QString failure =
        QStringLiteral("The %1 could not be saved to the vault.").arg(QLatin1String(kTabsLabel));
    if (!scope.began(error, failure)) return false;
    const ScopedCollection stored = m_store.readCollectionList(scope, kTabsPrefix, tenantId, kTabsLabel);
    // The floor keeps hundreds of long tabs: a change to one or two of them
    // reads and writes only those (a tab not stored yet, or the default
    // spaces, go the whole way).
    std::vector<StoredTab> named = stored.stored ? storedTabsByIds(stored, ids) : std::vector<StoredTab>();
    std::vector<HospitalityTab> tabs;
    if (named.empty()) {
        tabs = tabsOf(stored);
    } else {
        tabs.reserve(named.size());
        for (const StoredTab &n : named) tabs.push_back(n.tab);
    }
    const CollectionEdit outcome = edit(tabs, stored.tenantId, error);
    if (outcome == CollectionEdit::Refused) return false;
    if (outcome == CollectionEdit::Unchanged) return true;
    // Edited tabs are paired with stored ones by index, so a lambda given named tabs must keep
    // their number and order. The other branch writes the vector as the complete list, which is
    // why an operation that removes tabs has to start from all of them.
    if (!named.empty() && tabs.size() == named.size()) {
        for (std::size_t k = 0; k < named.size(); ++k) named[k].tab = std::move(tabs[k]);
        if (!writeChangedTabs(m_store, scope, stored, named, error)) return false;
    } else if (!m_store.writeCollectionList(scope, stored, hospitalityTabsToJson(tabs), error)) {
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, failure);
}

std::vector<HospitalityTab> HospitalityTabs::loadHospitalityTabs(const QString &tenantId)
{
    return tabsOf(m_store.readCollectionList(kTabsPrefix, tenantId, kTabsLabel));
}

// Adds or replaces a tab. Without an id it matches no stored record, so the whole list is loaded
// and the tab is appended under a new id. With a stored id only that record is loaded, and it is
// overwritten completely, bill included.
bool HospitalityTabs::saveHospitalityTab(const QString &tenantId, const HospitalityTab &tab, QString *error)
{
    if (tab.space_name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter a name for the space.");
        return false;
    }
    return editTabs(
        tenantId, {tab.id},
        [&](std::vector<HospitalityTab> &tabs, const QString &tenant, QString *) {
            HospitalityTab copy = tab;
            // The business comes from the list being edited, not from the tab, whatever the caller
            // filled in.
            copy.tenant_id = tenant;
            if (copy.id.isEmpty()) copy.id = VaultCore::newUuid();
            settleStatus(copy);
            copy.updated_at = m_core.nowIso();
            const auto same = std::find_if(tabs.begin(), tabs.end(),
                                           [&](const HospitalityTab &t) { return t.id == copy.id; });
            if (same != tabs.end())
                *same = copy;
            else
                tabs.push_back(copy);
            return CollectionEdit::Write;
        },
        error);
}

// Drops the lines whether they were paid or not; no sale is booked here.
bool HospitalityTabs::releaseHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    return editTabs(
        tenantId, {tabId},
        [&](std::vector<HospitalityTab> &tabs, const QString &, QString *why) {
            for (HospitalityTab &t : tabs) {
                if (t.id != tabId) continue;
                emptyTab(t, m_core.nowIso());
                return CollectionEdit::Write;
            }
            if (why) *why = QStringLiteral("That table or room was not found.");
            return CollectionEdit::Refused;
        },
        error);
}

// Marks the unsent lines of one station, or of all stations when it is blank. A repeat finds
// nothing left to mark, so it writes nothing and still returns true.
bool HospitalityTabs::markTabLinesSent(const QString &tenantId, const QString &tabId, const QString &station,
                                       QString *error)
{
    const QString wanted = station.trimmed();
    return editTabs(
        tenantId, {tabId},
        [&](std::vector<HospitalityTab> &tabs, const QString &, QString *why) {
            for (HospitalityTab &t : tabs) {
                if (t.id != tabId) continue;
                bool changed = false;
                for (KitchenOrderLine &line : t.items) {
                    if (line.kot_printed) continue;
                    // Both sides are trimmed and case is ignored, so " bar " matches "Bar".
                    if (!wanted.isEmpty() && line.station.trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
                        continue;
                    line.kot_printed = true;
                    changed = true;
                }
                return changed ? CollectionEdit::Write : CollectionEdit::Unchanged;
            }
            if (why) *why = QStringLiteral("That table or room was not found.");
            return CollectionEdit::Refused;
        },
        error);
}

// Passes no ids on purpose: a removal shifts the positions behind it, so it needs the whole list
// and a whole write.
bool HospitalityTabs::removeHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    return editTabs(
        tenantId, {},
        [&](std::vector<HospitalityTab> &tabs, const QString &, QString *why) {
            std::vector<HospitalityTab> kept;
            kept.reserve(tabs.size());
            bool removed = false;
            for (const HospitalityTab &t : tabs) {
                if (t.id != tabId) {
                    kept.push_back(t);
                    continue;
                }
                // An open bill blocks the removal, as its lines would vanish with the space.
                if (!t.items.isEmpty()) {
                    if (why)
                        *why =
                            QStringLiteral("%1 has an open bill; settle or move it first.").arg(t.space_name);
                    return CollectionEdit::Refused;
                }
                removed = true;
            }
            if (!removed) {
                if (why) *why = QStringLiteral("That table or room was not found.");
                return CollectionEdit::Refused;
            }
            tabs = std::move(kept);
            return CollectionEdit::Write;
        },
        error);
}

// Moves the source's bill onto the target and leaves the source empty. Both tabs are changed in
// one scope, so the lines cannot end up committed on both tables or on neither.
bool HospitalityTabs::mergeHospitalityTabs(const QString &tenantId, const QString &sourceTabId,
                                           const QString &targetTabId, QString *error)
{
    // Merging a tab into itself would end with emptyTab wiping its bill, so equal ids are refused
    // before anything is read.
    if (sourceTabId.isEmpty() || targetTabId.isEmpty() || sourceTabId == targetTabId) {
        if (error) *error = QStringLiteral("Choose two different tables to merge.");
        return false;
    }
    return editTabs(
        tenantId, {sourceTabId, targetTabId},
        [&](std::vector<HospitalityTab> &tabs, const QString &, QString *why) {
            HospitalityTab *source = nullptr;
            HospitalityTab *target = nullptr;
            for (HospitalityTab &t : tabs) {
                if (t.id == sourceTabId) source = &t;
                if (t.id == targetTabId) target = &t;
            }
            if (!source || !target) {
                if (why) *why = QStringLiteral("That table or room was not found.");
                return CollectionEdit::Refused;
            }
            if (source->items.isEmpty()) {
                if (why) *why = QStringLiteral("%1 has no open bill to move.").arg(source->space_name);
                return CollectionEdit::Refused;
            }
            for (const KitchenOrderLine &line : source->items) {
                KitchenOrderLine *same = nullptr;
                // A line without a product id has nothing to be matched by, so it is appended as a
                // line of its own.
                if (!line.item_id.isEmpty()) {
                    for (KitchenOrderLine &t : target->items) {
                        // Two at 5.00 and one at 5.00 become three, while one at 5.01 stays
                        // separate because 0.01 is not below 0.005. Sent and unsent lines must
                        // stay apart, since one flag covers the whole quantity of a line.
                        if (t.item_id == line.item_id && t.kot_printed == line.kot_printed &&
                            t.notes == line.notes && std::abs(t.unit_price - line.unit_price) < 0.005) {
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
            // The target's own guest and waiter win and the source only fills blanks. This has to
            // happen before emptyTab clears the source.
            if (target->guest_name.isEmpty() && !source->guest_name.isEmpty())
                target->guest_name = source->guest_name;
            if (target->guest_phone.isEmpty() && !source->guest_phone.isEmpty())
                target->guest_phone = source->guest_phone;
            if (target->waiter_name.isEmpty() && !source->waiter_name.isEmpty())
                target->waiter_name = source->waiter_name;
            target->status = QStringLiteral("occupied");
            target->updated_at = now;
            emptyTab(*source, now);
            return CollectionEdit::Write;
        },
        error);
}

// Marks lines much as markTabLinesSent does, but returns how many and stamps the tab's time. An
// unknown tab is not refused: it gives 0, like a tab with nothing left to mark.
int HospitalityTabs::markKitchenLinesPrinted(const QString &tenantId, const QString &tabId,
                                             const QString &station, QString *error)
{
    const QString wanted = station.trimmed();
    int marked = 0;
    const bool written = editTabs(
        tenantId, {tabId},
        [&](std::vector<HospitalityTab> &tabs, const QString &, QString *) {
            for (HospitalityTab &t : tabs) {
                if (t.id != tabId) continue;
                for (KitchenOrderLine &line : t.items) {
                    if (line.kot_printed) continue;
                    if (!wanted.isEmpty() && line.station.compare(wanted, Qt::CaseInsensitive) != 0) continue;
                    line.kot_printed = true;
                    ++marked;
                }
                if (marked == 0) return CollectionEdit::Unchanged;
                t.updated_at = m_core.nowIso();
                return CollectionEdit::Write;
            }
            return CollectionEdit::Unchanged;
        },
        error);
    // The count is made before the write, so it is dropped when the write fails.
    return written ? marked : 0;
}

} // namespace solvanta
