// Running bills of tables, lounges, bar counters and rooms, kept under
// "hospitality_tabs_" + tenant id. A tab is "occupied" exactly while it has
// order lines. Until the first write a tenant sees fourteen default spaces.
#pragma once

#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/TillHolds.h"

#include <vector>

namespace solvanta {

// The list writer: every tab with its status taken from its lines.
QJsonArray hospitalityTabsToJson(const std::vector<HospitalityTab> &tabs);

// A stored tab and where its record is in the list it was read from.
struct StoredTab {
    qsizetype at = -1;
    HospitalityTab tab;
};

// The stored tab of each id (the first record of an id with a space name),
// in the order of `ids`; empty when any of them is not stored.
std::vector<StoredTab> storedTabsByIds(const StoredCollection &stored, const QStringList &ids);

// The tabs of `ids` as stored (those not stored are left out): a plain read,
// for showing, that opens only those tabs.
std::vector<HospitalityTab> loadHospitalityTabsByIds(CollectionStore &store, const QString &tenantId,
                                                     const QStringList &ids);

// Writes tabs read from `stored` and changed back in `scope`, each one
// replacing only its own record's text: a tab's change does not write out
// every tab of the floor again. Every other record stays as read.
bool writeChangedTabs(CollectionStore &store, WriteScope &scope, const ScopedCollection &stored,
                      const std::vector<StoredTab> &changed, QString *error);

class HospitalityTabs {
public:
    explicit HospitalityTabs(const DataContext &ctx);
    // Every operation takes the tenant first; empty means the current tenant.
    // The writers emit dataChanged after a successful write; a failing one
    // writes nothing. `error`, when given, says why a write was refused.
    std::vector<HospitalityTab> loadHospitalityTabs(const QString &tenantId);
    bool saveHospitalityTab(const QString &tenantId, const HospitalityTab &tab, QString *error = nullptr);
    bool releaseHospitalityTab(const QString &tenantId, const QString &tabId, QString *error = nullptr);
    // Marks the unsent order lines of the stored tab for `station` ("kitchen",
    // "bar"; empty for every station, letter case ignored) as sent to it.
    bool markTabLinesSent(const QString &tenantId, const QString &tabId, const QString &station,
                          QString *error = nullptr);
    bool removeHospitalityTab(const QString &tenantId, const QString &tabId, QString *error = nullptr);
    bool mergeHospitalityTabs(const QString &tenantId, const QString &sourceTabId, const QString &targetTabId,
                              QString *error = nullptr);
    // Marks the unprinted lines of one station (all stations when empty) as
    // sent; returns how many were newly marked.
    int markKitchenLinesPrinted(const QString &tenantId, const QString &tabId, const QString &station,
                                QString *error = nullptr);

    static std::vector<HospitalityTab> defaultHospitalitySpaces(const QString &tenantId);

private:
    // The stored tabs, or the default spaces when nothing is stored yet (an
    // unreadable value is not "nothing stored" and gives no defaults).
    std::vector<HospitalityTab> tabsOf(const StoredCollection &stored) const;
    // Reads the tabs inside a write scope, lets `edit(tabs, error)` change
    // them and writes them back in the same scope. With `ids`, and all of
    // them stored, `edit` is given only those tabs (in that order; it keeps
    // their number) and only their records are written.
    template <class Edit>
    bool editTabs(const QString &tenantId, const QStringList &ids, Edit &&edit, QString *error);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
};

} // namespace solvanta
