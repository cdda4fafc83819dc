// Collections: a business module's records kept as one compact JSON array (or,
// for a few modules, one JSON object used as a map) in the encrypted settings
// store under the module's prefix followed by the tenant id. Every operation
// loads the whole collection, changes it in memory and writes it back whole.
//
// This is the one place that loads and saves collections, so every module
// gets the same rules:
//  - an absent key, an empty text or a closed vault reads as an empty list;
//  - stored text that cannot be decrypted, is not JSON, or has the wrong top
//    level reads as empty too, but is never overwritten: a save on top of it
//    fails with a clear message and leaves the stored value as it was (the
//    data may still be recovered; a save would destroy it for good);
//  - a failed write is reported, never turned into success.
#pragma once

#include "data/store/DataContext.h"
#include "data/store/SequenceNumbers.h"
#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace solvanta {

// A collection as it was read.
struct StoredCollection {
    QString key;       // prefix + tenant id
    QString tenantId;  // the resolved tenant
    QString label;     // what the user calls it ("parked carts"), for messages
    QJsonArray items;  // list collections
    QJsonObject map;   // map collections
    bool stored = false;   // non-blank text was found under the key
    bool readable = true;  // false: text is stored but could not be read
    QString problem;      // why it could not be read
};

// How one module's list collection fills new records. Member pointers that are
// left null name fields the record does not have.
template <class T> struct CollectionRules {
    const char *prefix = nullptr;          // snake_case, ends in '_'
    const char *label = nullptr;           // plural, for messages
    QString T::*reference = nullptr;       // human reference field, if any
    const char *referenceFormat = nullptr; // e.g. "AMC-%1"
    int referenceWidth = 4;
    QString T::*currency = nullptr;
    QString T::*createdAt = nullptr;
    bool appendNew = false;   // new records go to the end instead of the front
    bool createOnly = false;  // every save inserts (no lookup by id)
    bool notify = true;       // emit dataChanged after a write
};

class CollectionStore {
public:
    explicit CollectionStore(const DataContext &ctx);
    // The tenant argument, else the current tenant.
    QString resolveTenantId(const QString &tenantId);
    QString collectionKey(const char *prefix, const QString &tenantId);

    // Raw access for modules with their own shape.
    StoredCollection readCollectionList(const char *prefix, const QString &tenantId, const char *label);
    StoredCollection readCollectionMap(const char *prefix, const QString &tenantId, const char *label);
    // Writes back over what `loaded` read; refuses when that was unreadable.
    bool writeCollectionList(const StoredCollection &loaded, const QJsonArray &items, QString *error = nullptr);
    bool writeCollectionMap(const StoredCollection &loaded, const QJsonObject &map, QString *error = nullptr);
    // The same, for an operation that writes the collection together with
    // table rows in the caller's scope.
    bool writeCollectionList(WriteScope &scope, const StoredCollection &loaded, const QJsonArray &items,
                             QString *error = nullptr);
    bool writeCollectionMap(WriteScope &scope, const StoredCollection &loaded, const QJsonObject &map,
                            QString *error = nullptr);

    // The next reference of a register: one above the highest sequence among
    // the `field` values of its records that start with `stem` (all of them
    // when the stem is empty), after `prefix`. A deleted record never gives
    // its number again.
    static QString nextReference(const StoredCollection &loaded, const char *field, const QString &prefix,
                                 const QString &stem, int width = 4);

    // The message given when a collection cannot be saved because its stored
    // text cannot be read.
    static QString unreadableMessage(const StoredCollection &loaded);

    // Typed list collections.
    template <class T> static std::vector<T> recordsOf(const StoredCollection &loaded);
    template <class T> static QJsonArray arrayOf(const std::vector<T> &records);

    template <class T>
    std::vector<T> loadCollection(const CollectionRules<T> &rules, const QString &tenantId);

    // Fills id, tenant, reference, currency and created_at when empty, then
    // replaces the stored record with the same id in place or inserts the new
    // one; the caller's record is completed in place. Required-field checks
    // are the module's own and come first.
    template <class T>
    bool saveCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId, T &record,
                              QString *error = nullptr);

    // Loads, finds the record by id, lets `change(record, error)` act on it
    // (returning false stops everything: nothing is written), writes back.
    template <class T, class Change>
    bool updateCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId, const QString &id,
                                Change &&change, QString *error = nullptr,
                                const QString &notFound = QString());

    // Writes a whole changed list back over what `loaded` read.
    template <class T>
    bool storeCollection(const CollectionRules<T> &rules, const StoredCollection &loaded,
                         const std::vector<T> &records, QString *error = nullptr);

    // Base currency of the tenant profile, else "KES".
    QString collectionCurrency();

private:
    StoredCollection readCollection(const char *prefix, const QString &tenantId, const char *label, bool asMap);
    bool writeCollectionText(WriteScope &scope, const StoredCollection &loaded, const QString &text,
                             QString *error);

private:
    VaultCore &m_core;
};

// ---- templates ----

template <class T> std::vector<T> CollectionStore::recordsOf(const StoredCollection &loaded)
{
    std::vector<T> records;
    records.reserve(std::size_t(loaded.items.size()));
    for (const QJsonValue &v : loaded.items) records.push_back(readRecord<T>(v.toObject()));
    return records;
}

template <class T> QJsonArray CollectionStore::arrayOf(const std::vector<T> &records)
{
    QJsonArray array;
    for (const T &r : records) array.append(writeRecord(r));
    return array;
}

template <class T>
std::vector<T> CollectionStore::loadCollection(const CollectionRules<T> &rules, const QString &tenantId)
{
    return recordsOf<T>(readCollectionList(rules.prefix, tenantId, rules.label));
}

template <class T>
bool CollectionStore::storeCollection(const CollectionRules<T> &rules, const StoredCollection &loaded,
                                      const std::vector<T> &records, QString *error)
{
    WriteScope scope(m_core);
    if (!writeCollectionList(scope, loaded, arrayOf(records), error)) return false;
    if (rules.notify) scope.dataChanged();
    return scope.commit(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label));
}

template <class T>
bool CollectionStore::saveCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId,
                                           T &record, QString *error)
{
    const StoredCollection loaded = readCollectionList(rules.prefix, tenantId, rules.label);
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    std::vector<T> records = recordsOf<T>(loaded);

    T filled = record;
    if constexpr (requires { filled.id; }) {
        if (filled.id.isEmpty()) filled.id = VaultCore::newUuid();
    }
    if constexpr (requires { filled.tenant_id; }) filled.tenant_id = loaded.tenantId;
    if (rules.reference && rules.referenceFormat && (filled.*rules.reference).isEmpty()) {
        const QString format = QString::fromUtf8(rules.referenceFormat);
        const QString stem = format.left(format.indexOf(QStringLiteral("%1")));
        QStringList used;
        used.reserve(qsizetype(records.size()));
        for (const T &r : records)
            used.append(r.*rules.reference);
        // One more than the highest used, so a deletion never repeats a number.
        filled.*rules.reference =
            format.arg(padSequence(highestSequenceIn(used, stem) + 1, rules.referenceWidth));
    }
    if (rules.currency && (filled.*rules.currency).isEmpty()) filled.*rules.currency = collectionCurrency();
    if (rules.createdAt && (filled.*rules.createdAt).isEmpty()) filled.*rules.createdAt = m_core.nowIso();

    bool replaced = false;
    if constexpr (requires { filled.id; }) {
        if (!rules.createOnly) {
            for (T &r : records) {
                if (r.id == filled.id) {
                    r = filled;
                    replaced = true;
                    break;
                }
            }
        }
    }
    if (!replaced) {
        if (rules.appendNew)
            records.push_back(filled);
        else
            records.insert(records.begin(), filled);
    }
    if (!storeCollection(rules, loaded, records, error)) return false;
    record = filled;
    return true;
}

template <class T, class Change>
bool CollectionStore::updateCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId,
                                             const QString &id, Change &&change, QString *error,
                                             const QString &notFound)
{
    const StoredCollection loaded = readCollectionList(rules.prefix, tenantId, rules.label);
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    std::vector<T> records = recordsOf<T>(loaded);
    for (T &r : records) {
        if (r.id != id) continue;
        if (!change(r, error)) return false;
        return storeCollection(rules, loaded, records, error);
    }
    if (error) *error = notFound.isEmpty() ? QStringLiteral("The record was not found.") : notFound;
    return false;
}

} // namespace solvanta
