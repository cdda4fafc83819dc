#include "data/store/CollectionStore.h"

#include "vault/BusinessKeys.h"
#include "vault/BusinessScope.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace solvanta {

// ---- opened collections ----

struct OpenedCollection {
    QByteArray mark;   // the mark of the stored text it was opened from, or written as
    QByteArray text;   // the clear UTF-8 text
    bool asMap = false;
    // The parsed list or map, when known to be exactly what reading `text`
    // gives; otherwise it is parsed from `text` when next read.
    bool parsed = true;
    bool keep = true; // kept after it is written
    QJsonArray items;
    QJsonObject map;
    // For lists: where each record's text starts and ends (one past its last
    // byte) in `text`; worked out when a write first needs them.
    bool boundsKnown = false;
    std::vector<qsizetype> starts, ends;
    quint64 lastUse = 0;
};

struct OpenedCollections {
    QHash<QString, OpenedCollection> byKey;
    quint64 epoch = 0;
    quint64 uses = 0;
    qsizetype bytes = 0;
};

namespace {

// What the kept collections may hold in clear text together; a larger one is
// opened on every read, as before.
constexpr qsizetype kOpenedBytesLimit = 24 * 1024 * 1024;
constexpr int kOpenedCountLimit = 32;

bool jsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where each element of a JSON array's text starts and ends. Only called on
// text that parsed as an array.
bool findElementBounds(const QByteArray &text, std::vector<qsizetype> &starts, std::vector<qsizetype> &ends)
{
    starts.clear();
    ends.clear();
    const char *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && jsonSpace(p[i]))
        ++i;
    if (i >= n || p[i] != '[') return false;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    qsizetype lastEnd = -1;
    for (++i; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                lastEnd = i + 1;
            }
            continue;
        }
        if (jsonSpace(c)) continue;
        if (depth == 0 && (c == ',' || c == ']')) {
            if (start < 0) return c == ']' && starts.empty(); // "[]"; anything else is not a list
            starts.push_back(start);
            ends.push_back(lastEnd);
            start = -1;
            if (c == ']') return true;
            continue;
        }
        if (start < 0) start = i;
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        lastEnd = i + 1;
    }
    return false;
}

QByteArray compactText(const QJsonDocument &doc)
{
    return doc.toJson(QJsonDocument::Compact);
}

// Whether every number in the value is finite: a NaN or an infinity is
// written as null, so a value holding one does not read back as itself.
bool allFinite(const QJsonValue &value)
{
    if (value.isDouble()) return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return allFinite(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue &v) { return allFinite(v); });
    }
    return true;
}

// The compact text of one record of a list; empty for a value that is neither
// an object nor a list (written with the whole list instead).
QByteArray elementText(const QJsonValue &value)
{
    if (value.isObject()) return compactText(QJsonDocument(value.toObject()));
    if (value.isArray()) return compactText(QJsonDocument(value.toArray()));
    return QByteArray();
}

// `opened` (the list as read) changed as `change` says into `items`: the new
// text made from the old one with only that record's part replaced. False
// when the change cannot be made that way; the list is then written whole.
bool spliceList(OpenedCollection &opened, const QJsonArray &items, const CollectionChange &change)
{
    if (change.kind == CollectionChange::Whole || opened.asMap) return false;
    const qsizetype count = opened.items.size();
    const bool grows = change.kind != CollectionChange::Replaced;
    if (items.size() != count + (grows ? 1 : 0)) return false;
    if (change.kind == CollectionChange::Replaced && (change.index < 0 || change.index >= count)) return false;
    if (!opened.boundsKnown) {
        if (!findElementBounds(opened.text, opened.starts, opened.ends) ||
            qsizetype(opened.starts.size()) != count)
            return false;
        opened.boundsKnown = true;
    }
    const qsizetype at = change.kind == CollectionChange::Prepended  ? 0
                         : change.kind == CollectionChange::Appended ? count
                                                                     : change.index;
    if (!opened.parsed || !allFinite(items.at(at))) return false;
    const QByteArray record = elementText(items.at(at));
    if (record.isEmpty()) return false;
    const qsizetype length = record.size();
    auto &starts = opened.starts;
    auto &ends = opened.ends;
    QByteArray text;
    if (count == 0) {
        text = QByteArray("[") + record + QByteArray("]");
        starts = {1};
        ends = {1 + length};
    } else if (change.kind == CollectionChange::Prepended) {
        const qsizetype first = starts.front();
        text.reserve(opened.text.size() + length + 1);
        text.append(opened.text.constData(), first).append(record).append(',').append(opened.text.mid(first));
        for (qsizetype i = 0; i < count; ++i) {
            starts[size_t(i)] += length + 1;
            ends[size_t(i)] += length + 1;
        }
        starts.insert(starts.begin(), first);
        ends.insert(ends.begin(), first + length);
    } else if (change.kind == CollectionChange::Appended) {
        const qsizetype last = ends.back();
        text.reserve(opened.text.size() + length + 1);
        text.append(opened.text.constData(), last).append(',').append(record).append(opened.text.mid(last));
        starts.push_back(last + 1);
        ends.push_back(last + 1 + length);
    } else {
        const qsizetype from = starts[size_t(at)];
        const qsizetype to = ends[size_t(at)];
        const qsizetype delta = length - (to - from);
        text.reserve(opened.text.size() + delta);
        text.append(opened.text.constData(), from).append(record).append(opened.text.mid(to));
        ends[size_t(at)] = from + length;
        for (qsizetype i = at + 1; i < count; ++i) {
            starts[size_t(i)] += delta;
            ends[size_t(i)] += delta;
        }
    }
    // The promise the caller made (every other record as read) is checked
    // where it costs nothing that matters: in debug builds, on small lists.
    Q_ASSERT_X(text.size() > 512 * 1024 || QJsonDocument::fromJson(text).array() == items, "spliceList",
               "a list changed in more places than its change says");
    opened.text = std::move(text);
    opened.items = items;
    return true;
}

} // namespace

CollectionStore::CollectionStore(const DataContext &ctx)
    : m_core(ctx.core), m_opened(std::make_unique<OpenedCollections>())
{
}

CollectionStore::~CollectionStore() = default;

OpenedCollection *CollectionStore::openedFor(const QString &key, const QByteArray &mark, bool asMap)
{
    if (m_opened->epoch != m_core.keyEpoch()) {
        m_opened->byKey.clear();
        m_opened->bytes = 0;
        m_opened->epoch = m_core.keyEpoch();
        return nullptr;
    }
    const auto it = m_opened->byKey.find(key);
    if (it == m_opened->byKey.end() || it->asMap != asMap || it->mark != mark) return nullptr;
    it->lastUse = ++m_opened->uses;
    return &*it;
}

void CollectionStore::forgetOpened(const QString &key)
{
    const auto it = m_opened->byKey.find(key);
    if (it == m_opened->byKey.end()) return;
    m_opened->bytes -= it->text.size();
    m_opened->byKey.erase(it);
}

void CollectionStore::keepOpened(const QString &key, OpenedCollection opened)
{
    OpenedCollections &kept = *m_opened;
    if (kept.epoch != m_core.keyEpoch()) {
        kept.byKey.clear();
        kept.bytes = 0;
        kept.epoch = m_core.keyEpoch();
    }
    const auto old = kept.byKey.find(key);
    if (old != kept.byKey.end()) {
        kept.bytes -= old->text.size();
        kept.byKey.erase(old);
    }
    if (opened.text.size() > kOpenedBytesLimit / 2) return;
    while (!kept.byKey.isEmpty() &&
           (kept.bytes + opened.text.size() > kOpenedBytesLimit || kept.byKey.size() >= kOpenedCountLimit)) {
        auto oldest = kept.byKey.begin();
        for (auto it = kept.byKey.begin(); it != kept.byKey.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        kept.bytes -= oldest->text.size();
        kept.byKey.erase(oldest);
    }
    opened.lastUse = ++kept.uses;
    kept.bytes += opened.text.size();
    kept.byKey.insert(key, std::move(opened));
}

namespace {

// Why the list or value under `key` is not this business's: the business
// its key names (a month's budget names the business before the month),
// else `tenantId`. Empty when it is.
QString keyRefusal(const VaultCore &core, const QString &key, const QString &tenantId)
{
    QStringView business;
    return businessscope::businessRefusal(core, businessOfSettingKey(key, &business) ? business.toString()
                                                                                     : tenantId);
}

// A list or value of another business than the signed-in one is not written:
// the scope fails whole. True when the write may go on.
bool refuseOtherBusiness(WriteScope &scope, const QString &key, const QString &tenantId, QString *error)
{
    const QString refusal = keyRefusal(scope.core(), key, tenantId);
    if (refusal.isEmpty()) return true;
    scope.fail();
    if (error) *error = refusal;
    return false;
}

} // namespace

QString CollectionStore::resolveTenantId(const QString &tenantId)
{
    return tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
}

QString CollectionStore::collectionKey(const char *prefix, const QString &tenantId)
{
    return QString::fromUtf8(prefix) + resolveTenantId(tenantId);
}

StoredCollection CollectionStore::readCollectionList(const char *prefix, const QString &tenantId, const char *label)
{
    StoredCollection c;
    readCollection(c, prefix, tenantId, label, false);
    return c;
}

StoredCollection CollectionStore::readCollectionMap(const char *prefix, const QString &tenantId, const char *label)
{
    StoredCollection c;
    readCollection(c, prefix, tenantId, label, true);
    return c;
}

ScopedCollection CollectionStore::readCollectionList(WriteScope &scope, const char *prefix,
                                                     const QString &tenantId, const char *label)
{
    return readScoped(scope, prefix, tenantId, label, false);
}

ScopedCollection CollectionStore::readCollectionMap(WriteScope &scope, const char *prefix,
                                                    const QString &tenantId, const char *label)
{
    return readScoped(scope, prefix, tenantId, label, true);
}

ScopedCollection CollectionStore::readScoped(WriteScope &scope, const char *prefix, const QString &tenantId,
                                             const char *label, bool asMap)
{
    // The scope holds the vault lock and the write transaction, so what is
    // read here stays as read until the scope commits.
    Q_UNUSED(scope);
    ScopedCollection c;
    readCollection(c, prefix, tenantId, label, asMap);
    return c;
}

void CollectionStore::readCollection(StoredCollection &c, const char *prefix, const QString &tenantId,
                                     const char *label, bool asMap)
{
    QMutexLocker lock(&m_core.m_mutex);
    c.tenantId = resolveTenantId(tenantId);
    c.key = QString::fromUtf8(prefix) + c.tenantId;
    c.label = label ? QString::fromUtf8(label) : QStringLiteral("records");
    // Another business's list reads as none here.
    if (!keyRefusal(m_core, c.key, c.tenantId).isEmpty()) return;

    // Read as stored rather than through readSecureValue, which cannot tell
    // an absent value from one that fails to decrypt. A list kept opened is
    // used while the stored text is still the one it came from, which its
    // mark tells without reading the rest.
    bool found = false;
    QByteArray mark;
    if (!m_core.readSettingMark(c.key, &found, &mark) || !found) return;
    c.stored = true;
    c.rowFound = true;
    c.storedMark = mark;
    if (OpenedCollection *kept = openedFor(c.key, mark, asMap)) {
        if (!kept->parsed) {
            // Written whole: what the text reads as is what is kept.
            kept->items = QJsonDocument::fromJson(kept->text).array();
            kept->parsed = true;
        }
        c.items = kept->items;
        c.map = kept->map;
        return;
    }
    QByteArray sealed;
    if (!m_core.readSealedSettingBytes(c.key, &found, &sealed)) return;
    if (!found) {
        c.stored = c.rowFound = false;
        c.storedMark.clear();
        return;
    }
    // The text read now decides, should another program have written between the two reads.
    c.storedMark = VaultCore::settingMark(sealed);
    bool opened = false;
    QByteArray text = m_core.openSettingBytes(c.key, sealed, &opened);
    if (!opened) {
        c.readable = false;
        c.problem = QStringLiteral("it cannot be decrypted");
        return;
    }
    if (text.trimmed().isEmpty()) {
        c.stored = false;
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        c.readable = false;
        c.problem = QStringLiteral("it is not valid JSON");
        return;
    }
    if (asMap && !doc.isObject()) {
        c.readable = false;
        c.problem = QStringLiteral("it is not a JSON object");
        return;
    }
    if (!asMap && !doc.isArray()) {
        c.readable = false;
        c.problem = QStringLiteral("it is not a JSON list");
        return;
    }
    OpenedCollection keep;
    keep.mark = c.storedMark;
    keep.asMap = asMap;
    if (asMap) {
        c.map = doc.object();
        keep.map = c.map;
    } else {
        c.items = doc.array();
        keep.items = c.items;
        keep.text = std::move(text);
    }
    keepOpened(c.key, std::move(keep));
}

QString CollectionStore::readCollectionValue(const char *prefix, const QString &tenantId,
                                             const QString &defaultValue)
{
    const QString tenant = resolveTenantId(tenantId);
    const QString key = QString::fromUtf8(prefix) + tenant;
    if (!keyRefusal(m_core, key, tenant).isEmpty()) return defaultValue;
    return m_core.readSecureValue(key, defaultValue);
}

QString CollectionStore::unreadableMessage(const StoredCollection &loaded)
{
    return QStringLiteral("The stored %1 cannot be read (%2). Nothing was saved, and the stored data was left "
                          "as it is so that it can still be recovered.")
        .arg(loaded.label, loaded.problem);
}

QString CollectionStore::refusedValueMessage(const StoredCollection &loaded, const QString &refusal)
{
    return QStringLiteral("The %1 could not be saved: %2 Nothing was saved.").arg(loaded.label, refusal);
}

QString CollectionStore::changedMessage(const StoredCollection &loaded)
{
    return QStringLiteral("The stored %1 changed in another window or on another till while this change was "
                          "being made. Nothing was saved; please try again.")
        .arg(loaded.label);
}

QString CollectionStore::savingFailed(const StoredCollection &loaded)
{
    return QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label);
}

bool CollectionStore::sameStoredText(const StoredCollection &a, const StoredCollection &b)
{
    return a.rowFound == b.rowFound && (!a.rowFound || a.storedMark == b.storedMark);
}

bool CollectionStore::unchangedSince(const StoredCollection &loaded)
{
    // The stored text is compared by its mark: opening it again would only cost.
    bool found = false;
    QByteArray mark;
    if (!m_core.readSettingMark(loaded.key, &found, &mark)) return false;
    if (!found) return !loaded.rowFound;
    return loaded.rowFound && mark == loaded.storedMark;
}

bool CollectionStore::writeCollectionText(WriteScope &scope, const ScopedCollection &loaded,
                                          OpenedCollection opened, QString *error)
{
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    if (!scope.began(error, savingFailed(loaded))) return false;
    if (!refuseOtherBusiness(scope, loaded.key, loaded.tenantId, error)) return false;
    QMutexLocker lock(&m_core.m_mutex);
    // The one check every collection write passes: the list goes back only
    // over the text it was read from. Anything written to it since (a second
    // write of the same read in this scope, another window's save before the
    // scope began) would otherwise be lost without a word.
    if (!unchangedSince(loaded)) {
        scope.fail();
        if (error) *error = changedMessage(loaded);
        return false;
    }
    QByteArray sealed;
    if (!scope.writeSettingBytes(loaded.key, opened.text, &sealed)) {
        if (error) *error = savingFailed(loaded);
        return false;
    }
    opened.mark = VaultCore::settingMark(sealed);
    // Kept as written: should the scope roll back, the stored text is the
    // older one again and this no longer matches it.
    if (opened.keep)
        keepOpened(loaded.key, std::move(opened));
    else
        forgetOpened(loaded.key);
    return true;
}

bool CollectionStore::writeCollectionList(WriteScope &scope, const ScopedCollection &loaded,
                                          const QJsonArray &items, QString *error)
{
    return writeCollectionList(scope, loaded, items, CollectionChange(), error);
}

bool CollectionStore::writeCollectionList(WriteScope &scope, const ScopedCollection &loaded,
                                          const QJsonArray &items, const CollectionChange &change,
                                          QString *error)
{
    OpenedCollection opened;
    {
        QMutexLocker lock(&m_core.m_mutex);
        const OpenedCollection *kept =
            loaded.readable && loaded.rowFound ? openedFor(loaded.key, loaded.storedMark, false) : nullptr;
        if (kept) {
            opened = *kept;
            if (!spliceList(opened, items, change)) kept = nullptr;
        }
        if (!kept) {
            opened = OpenedCollection();
            opened.text = compactText(QJsonDocument(items));
            opened.parsed = false;
        }
    }
    return writeCollectionText(scope, loaded, std::move(opened), error);
}

bool CollectionStore::writeCollectionMap(WriteScope &scope, const ScopedCollection &loaded,
                                         const QJsonObject &map, QString *error)
{
    OpenedCollection opened;
    opened.asMap = true;
    opened.map = map;
    opened.text = compactText(QJsonDocument(map));
    // A map is written whole and not kept: the next read parses what was written.
    opened.keep = false;
    return writeCollectionText(scope, loaded, std::move(opened), error);
}

bool CollectionStore::writeCollectionValue(WriteScope &scope, const char *prefix, const QString &tenantId,
                                           const QString &value, QString *error)
{
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    const QString tenant = resolveTenantId(tenantId);
    const QString key = QString::fromUtf8(prefix) + tenant;
    if (!refuseOtherBusiness(scope, key, tenant, error)) return false;
    if (scope.writeSetting(key, value)) return true;
    if (error) *error = QStringLiteral("The value could not be saved to the vault.");
    return false;
}

QString CollectionStore::nextReference(const StoredCollection &loaded, const char *field,
                                       const QString &prefix, const QString &stem, int width)
{
    QStringList used;
    used.reserve(loaded.items.size());
    for (const QJsonValue &v : loaded.items)
        used.append(v.toObject().value(QLatin1String(field)).toString());
    // The register's storage prefix: its key less the tenant id.
    const QByteArray registerPrefix = loaded.key.left(loaded.key.size() - loaded.tenantId.size()).toUtf8();
    return prefix + padSequence(issueSequence(registerPrefix.constData(), loaded.tenantId, used, stem), width);
}

qint64 CollectionStore::issueSequence(const char *prefix, const QString &tenantId, const QStringList &used,
                                      const QString &stem)
{
    // The series: the register and the stem, without its closing '-'.
    QString series = stem;
    while (series.endsWith(QLatin1Char('-')))
        series.chop(1);
    const QString key = VaultCore::numberSeriesKey(prefix ? prefix : "", series);
    const qint64 sequence = std::max(nextSequence(used, stem), m_core.issuedNumberMark(tenantId, key) + 1);
    m_core.noteIssuedNumber(tenantId, key, sequence);
    return sequence;
}

qint64 CollectionStore::nextSequence(const QStringList &used, const QString &stem)
{
    // A record that carries a number of its own (typed by the user, another
    // series) still takes its place in the register, so the next number is
    // never below the register's size + 1 either.
    return std::max<qint64>(highestSequenceIn(used, stem), used.size()) + 1;
}

QString CollectionStore::collectionCurrency()
{
    const QString base = m_core.loadTenantProfile().base_currency.trimmed();
    return base.isEmpty() ? QStringLiteral("KES") : base;
}

} // namespace solvanta
