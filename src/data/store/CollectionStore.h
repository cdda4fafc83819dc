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
//  - a failed write is reported, never turned into success;
//  - a write goes over a collection read inside the write scope it writes in
//    (a ScopedCollection), and only while the stored text is still the one
//    that read saw. A list read before the scope opened could miss a record
//    another window or till saved in between, and writing it back would drop
//    that record; a stale list is refused instead, with nothing written.
//
// Reads that only show or total records use the plain readers; every read
// that feeds a write takes the scope.
#pragma once

#include "data/store/DataContext.h"
#include "data/store/SequenceNumbers.h"
#include "records/RecordFields.h"
#include "records/RecordValues.h"
#include "vault/VaultCore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <memory>
#include <type_traits>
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
    // Whether a row was there at all, and the mark of its sealed text
    // (VaultCore::settingMark): a write over this read goes through only while
    // both are unchanged.
    bool rowFound = false;
    QByteArray storedMark;
};

// The store's keeping of opened collections (CollectionStore.cpp).
struct OpenedCollection;
struct OpenedCollections;

// What a caller changed in a list it read, when it knows: the store then
// writes the list by changing only that record's part of the stored text,
// instead of writing out every record again. The caller promises that every
// other record of the list is as it was read.
struct CollectionChange {
    enum Kind { Whole, Prepended, Appended, Replaced };
    Kind kind = Whole;
    qsizetype index = -1; // the replaced record
    static CollectionChange prepended() { return {Prepended, 0}; }
    static CollectionChange appended() { return {Appended, -1}; }
    static CollectionChange replaced(qsizetype at) { return {Replaced, at}; }
};

// A collection read inside a write scope, the only kind the store writes
// back. Only the store makes one (CollectionStore::readCollectionList and
// readCollectionMap with a scope).
class ScopedCollection : public StoredCollection {
private:
    friend class CollectionStore;
    ScopedCollection() = default;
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

// What an edit of a collection asks for once it has looked at the list.
enum class CollectionEdit {
    Write,     // write the changed list back
    Unchanged, // nothing to write; the operation succeeds
    Refused,   // the edit refused (the reason is in the error): nothing is written
};

class CollectionStore {
public:
    explicit CollectionStore(const DataContext &ctx);
    ~CollectionStore();
    // The tenant argument, else the current tenant.
    QString resolveTenantId(const QString &tenantId);
    QString collectionKey(const char *prefix, const QString &tenantId);

    // ---- reads that show or total records ----
    StoredCollection readCollectionList(const char *prefix, const QString &tenantId, const char *label);
    StoredCollection readCollectionMap(const char *prefix, const QString &tenantId, const char *label);
    template <class T>
    std::vector<T> loadCollection(const CollectionRules<T> &rules, const QString &tenantId);
    template <class T>
    std::vector<T> loadCollection(const char *prefix, const QString &tenantId, const char *label);
    // A module's single value kept under its prefix and the tenant id (the
    // petty cash float); `defaultValue` when nothing readable is stored.
    QString readCollectionValue(const char *prefix, const QString &tenantId,
                                const QString &defaultValue = QString());

    // ---- reads that feed a write: inside the scope that writes ----
    ScopedCollection readCollectionList(WriteScope &scope, const char *prefix, const QString &tenantId,
                                        const char *label);
    ScopedCollection readCollectionMap(WriteScope &scope, const char *prefix, const QString &tenantId,
                                       const char *label);

    // ---- writes, in the caller's scope ----
    // Writes back over what `loaded` read; refuses when that was unreadable,
    // or when the stored collection is no longer what `loaded` saw.
    bool writeCollectionList(WriteScope &scope, const ScopedCollection &loaded, const QJsonArray &items,
                             QString *error = nullptr);
    // The same when the caller knows what it changed (see CollectionChange).
    bool writeCollectionList(WriteScope &scope, const ScopedCollection &loaded, const QJsonArray &items,
                             const CollectionChange &change, QString *error = nullptr);
    bool writeCollectionMap(WriteScope &scope, const ScopedCollection &loaded, const QJsonObject &map,
                            QString *error = nullptr);
    bool writeCollectionValue(WriteScope &scope, const char *prefix, const QString &tenantId,
                              const QString &value, QString *error = nullptr);

    // The one numbering rule of every register: the next reference is
    // `prefix` and one above the highest sequence among the `field` values of
    // its records that start with `stem` (all of them when the stem is
    // empty), and never below the register's size + 1. A deleted record never
    // gives its number again while a higher one is stored; a new number is
    // always above the highest stored.
    //
    // The number given is also noted in the vault's record of issued numbers
    // (raised when the caller's write scope commits, dropped when it rolls
    // back), and numbering never goes below that record: deleting the newest
    // record never brings its number back. Call it inside the scope that
    // writes the record.
    QString nextReference(const StoredCollection &loaded, const char *field, const QString &prefix,
                          const QString &stem, int width = 4);
    // The same rule over typed records and the rules' reference format.
    template <class T>
    QString nextReference(const CollectionRules<T> &rules, const QString &tenantId, const std::vector<T> &records);
    // The sequence that rule gives after the numbers `used` by a register.
    static qint64 nextSequence(const QStringList &used, const QString &stem);
    // The sequence after `used` and the record of issued numbers of the
    // register's `stem`, noted as issued.
    qint64 issueSequence(const char *prefix, const QString &tenantId, const QStringList &used, const QString &stem);

    // The message given when a collection cannot be saved because its stored
    // text cannot be read.
    static QString unreadableMessage(const StoredCollection &loaded);
    // The message given when a record of the collection breaks the value rule.
    static QString refusedValueMessage(const StoredCollection &loaded, const QString &refusal);

    // Typed list collections.
    template <class T> static std::vector<T> recordsOf(const StoredCollection &loaded);
    template <class T> static QJsonArray arrayOf(const std::vector<T> &records);

    // ---- the generic typed operations ----
    // Reads the list inside `scope`, lets `edit(records, loaded, error)` look
    // at and change it, and writes it back in the scope. `edit` returns a
    // CollectionEdit, or a bool (true: write, false: refused). Refused (or an
    // unreadable list) writes nothing and returns false.
    template <class T, class Edit>
    bool editCollection(WriteScope &scope, const CollectionRules<T> &rules, const QString &tenantId,
                        Edit &&edit, QString *error = nullptr);
    // The same in a scope of its own, committed at once.
    template <class T, class Edit>
    bool editCollection(const CollectionRules<T> &rules, const QString &tenantId, Edit &&edit,
                        QString *error = nullptr);

    // Fills id, tenant, reference (nextReference), currency and created_at
    // where the record leaves them empty.
    template <class T>
    void fillNewRecord(const CollectionRules<T> &rules, const QString &tenantId,
                       const std::vector<T> &records, T &record);
    // Fills the record (as fillNewRecord) and replaces the one with the same
    // id in `records` in place, or inserts it (first, or last when the rules
    // append); returns the record as stored.
    template <class T>
    T putRecord(const CollectionRules<T> &rules, const QString &tenantId, std::vector<T> &records, T record);

    // Completes the record (putRecord) and stores it, the list read inside
    // the scope of the write; the caller's record is completed in place.
    // Required-field checks are the module's own and come first.
    template <class T>
    bool saveCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId, T &record,
                              QString *error = nullptr);

    // Finds the record by id in the list read inside the scope, lets
    // `change(record, error)` act on it (returning false stops everything:
    // nothing is written), writes back.
    template <class T, class Change>
    bool updateCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId, const QString &id,
                                Change &&change, QString *error = nullptr,
                                const QString &notFound = QString());

    // Writes a whole changed list back over what `loaded` read (outside any
    // scope), in a scope of its own: refused, with nothing written, when the
    // collection was changed since that read.
    template <class T>
    bool storeCollection(const CollectionRules<T> &rules, const StoredCollection &loaded,
                         const std::vector<T> &records, QString *error = nullptr);

    // Base currency of the tenant profile, else "KES".
    QString collectionCurrency();

    // True when every number of `records` is finite and within the bound
    // (RecordValues.h), or breaks it only in a record kept exactly as
    // `loaded` holds it (a value stored before the rule, which a write of
    // another record does not refuse); otherwise false with the refusal.
    template <class T>
    static bool valuesUsable(const std::vector<T> &records, const StoredCollection &loaded, QString *error);

private:
    void readCollection(StoredCollection &c, const char *prefix, const QString &tenantId, const char *label,
                        bool asMap);
    ScopedCollection readScoped(WriteScope &scope, const char *prefix, const QString &tenantId,
                                const char *label, bool asMap);
    // True while the stored text under the key is still what `loaded` read.
    bool unchangedSince(const StoredCollection &loaded);
    static bool sameStoredText(const StoredCollection &a, const StoredCollection &b);
    static QString changedMessage(const StoredCollection &loaded);
    bool writeCollectionText(WriteScope &scope, const ScopedCollection &loaded, OpenedCollection opened,
                             QString *error);
    static QString savingFailed(const StoredCollection &loaded);
    // The opened collection stored under `key` with the stored text `mark`
    // names, when kept; nullptr otherwise.
    OpenedCollection *openedFor(const QString &key, const QByteArray &mark, bool asMap);
    void keepOpened(const QString &key, OpenedCollection opened);
    void forgetOpened(const QString &key);

private:
    VaultCore &m_core;
    // Collections as last read or written, opened and parsed, by key. One is
    // used only while the stored sealed text is the one it was opened from
    // (by its mark) (a write of this or another program changes it; a rolled
    // back write leaves the older text, which then no longer matches), and all
    // are forgotten when the vault closes. Large lists are what the industry
    // desks keep, and opening and parsing one of several megabytes on every
    // action was most of the action's time.
    std::unique_ptr<OpenedCollections> m_opened;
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
std::vector<T> CollectionStore::loadCollection(const char *prefix, const QString &tenantId, const char *label)
{
    return recordsOf<T>(readCollectionList(prefix, tenantId, label));
}

template <class T>
QString CollectionStore::nextReference(const CollectionRules<T> &rules, const QString &tenantId,
                                       const std::vector<T> &records)
{
    const QString format = QString::fromUtf8(rules.referenceFormat);
    const QString stem = format.left(format.indexOf(QStringLiteral("%1")));
    QStringList used;
    used.reserve(qsizetype(records.size()));
    for (const T &r : records)
        used.append(r.*rules.reference);
    return format.arg(padSequence(issueSequence(rules.prefix, tenantId, used, stem), rules.referenceWidth));
}

template <class T>
void CollectionStore::fillNewRecord(const CollectionRules<T> &rules, const QString &tenantId,
                                    const std::vector<T> &records, T &record)
{
    if constexpr (requires { record.id; }) {
        if (record.id.isEmpty()) record.id = VaultCore::newUuid();
    }
    if constexpr (requires { record.tenant_id; }) record.tenant_id = tenantId;
    if (rules.reference && rules.referenceFormat && (record.*rules.reference).isEmpty())
        record.*rules.reference = nextReference(rules, tenantId, records);
    if (rules.currency && (record.*rules.currency).isEmpty()) record.*rules.currency = collectionCurrency();
    if (rules.createdAt && (record.*rules.createdAt).isEmpty()) record.*rules.createdAt = m_core.nowIso();
}

template <class T>
T CollectionStore::putRecord(const CollectionRules<T> &rules, const QString &tenantId,
                             std::vector<T> &records, T record)
{
    fillNewRecord(rules, tenantId, records, record);
    if constexpr (requires { record.id; }) {
        if (!rules.createOnly) {
            const auto same =
                std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == record.id; });
            if (same != records.end()) {
                *same = record;
                return record;
            }
        }
    }
    if (rules.appendNew)
        records.push_back(record);
    else
        records.insert(records.begin(), record);
    return record;
}

template <class T, class Edit>
bool CollectionStore::editCollection(WriteScope &scope, const CollectionRules<T> &rules,
                                     const QString &tenantId, Edit &&edit, QString *error)
{
    const QString tenant = resolveTenantId(tenantId);
    const ScopedCollection loaded = readCollectionList(scope, rules.prefix, tenant, rules.label);
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    std::vector<T> records = recordsOf<T>(loaded);
    CollectionEdit outcome = CollectionEdit::Refused;
    if constexpr (std::is_same_v<
                      std::invoke_result_t<Edit &, std::vector<T> &, const ScopedCollection &, QString *>,
                      CollectionEdit>) {
        outcome = edit(records, loaded, error);
    } else {
        outcome = edit(records, loaded, error) ? CollectionEdit::Write : CollectionEdit::Refused;
    }
    if (outcome == CollectionEdit::Refused) return false;
    if (outcome == CollectionEdit::Unchanged) return true;
    if (!valuesUsable(records, loaded, error)) return false;
    if (!writeCollectionList(scope, loaded, arrayOf(records), error)) return false;
    if (rules.notify) scope.dataChanged();
    return true;
}

template <class T, class Edit>
bool CollectionStore::editCollection(const CollectionRules<T> &rules, const QString &tenantId, Edit &&edit,
                                     QString *error)
{
    WriteScope scope(m_core);
    const QString label = rules.label ? QString::fromUtf8(rules.label) : QStringLiteral("records");
    const QString failure = QStringLiteral("The %1 could not be saved to the vault.").arg(label);
    if (!scope.began(error, failure)) return false;
    if (!editCollection(scope, rules, tenantId, std::forward<Edit>(edit), error)) return false;
    return scope.commit(error, failure);
}

template <class T>
bool CollectionStore::saveCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId,
                                           T &record, QString *error)
{
    T stored;
    const bool saved = editCollection(
        rules, tenantId,
        [&](std::vector<T> &records, const ScopedCollection &loaded, QString *) {
            stored = putRecord(rules, loaded.tenantId, records, record);
            return true;
        },
        error);
    if (saved) record = stored;
    return saved;
}

template <class T, class Change>
bool CollectionStore::updateCollectionRecord(const CollectionRules<T> &rules, const QString &tenantId,
                                             const QString &id, Change &&change, QString *error,
                                             const QString &notFound)
{
    return editCollection(
        rules, tenantId,
        [&](std::vector<T> &records, const ScopedCollection &, QString *why) {
            const auto it =
                std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == id; });
            if (it == records.end()) {
                if (why) *why = notFound.isEmpty() ? QStringLiteral("The record was not found.") : notFound;
                return false;
            }
            return bool(change(*it, why));
        },
        error);
}

template <class T>
bool CollectionStore::storeCollection(const CollectionRules<T> &rules, const StoredCollection &loaded,
                                      const std::vector<T> &records, QString *error)
{
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    WriteScope scope(m_core);
    if (!scope.began(error, savingFailed(loaded))) return false;
    // Read again inside the scope: the list goes back only over what is still stored.
    const ScopedCollection current = readCollectionList(scope, rules.prefix, loaded.tenantId, rules.label);
    if (current.key != loaded.key || !sameStoredText(current, loaded)) {
        if (error) *error = changedMessage(loaded);
        return false;
    }
    if (!valuesUsable(records, current, error)) return false;
    if (!writeCollectionList(scope, current, arrayOf(records), error)) return false;
    if (rules.notify) scope.dataChanged();
    return scope.commit(error, savingFailed(loaded));
}

template <class T>
bool CollectionStore::valuesUsable(const std::vector<T> &records, const StoredCollection &loaded, QString *error)
{
    for (const T &record : records) {
        const QString refusal = recordValueRefusal(record);
        if (refusal.isEmpty()) continue;
        if (loaded.items.contains(QJsonValue(writeRecord(record)))) continue;
        if (error) *error = refusedValueMessage(loaded, refusal);
        return false;
    }
    return true;
}

} // namespace solvanta
