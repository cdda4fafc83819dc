// What the desk benchmarks share: a family's records written as its stored
// list in one scope, as the desks would have stored them.
#pragma once

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "vault/WriteScope.h"

#include <QJsonArray>

#include <vector>

namespace solvanta::bench {

// The stored list under `prefix` replaced by `items`.
inline bool storeDeskList(VaultDatabase &vault, const char *prefix, const QJsonArray &items)
{
    WriteScope scope(vault);
    if (!scope.began()) return false;
    CollectionStore &collections = vault.collectionStore();
    const ScopedCollection loaded = collections.readCollectionList(scope, prefix, vault.currentTenantId(), "bench");
    if (!collections.writeCollectionList(scope, loaded, items)) return false;
    return scope.commit();
}

template <class Record>
bool storeDeskFamily(VaultDatabase &vault, const char *prefix, const std::vector<Record> &records)
{
    QJsonArray items;
    for (const Record &r : records)
        items.append(r.toJson());
    return storeDeskList(vault, prefix, items);
}

} // namespace solvanta::bench
