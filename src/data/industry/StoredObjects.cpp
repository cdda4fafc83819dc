#include "data/industry/IndustryCollections.h"

namespace solvanta {

QList<QJsonObject> IndustryCollections::storedObjects(const char *prefix, const QString &tenantId,
                                                      const char *label)
{
    // An unreadable collection comes back with no items: a loader has no
    // failure to report, and it never writes over what it could not read.
    const StoredCollection loaded = m_store.readCollectionList(prefix, tenantId, label);
    QList<QJsonObject> objects;
    objects.reserve(loaded.items.size());
    for (const QJsonValue &v : loaded.items) {
        if (v.isObject()) objects.append(v.toObject());
    }
    return objects;
}

} // namespace solvanta
