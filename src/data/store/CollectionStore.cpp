#include "data/store/CollectionStore.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

CollectionStore::CollectionStore(const DataContext &ctx) : m_core(ctx.core) {}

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
    c.tenantId = resolveTenantId(tenantId);
    c.key = QString::fromUtf8(prefix) + c.tenantId;
    c.label = label ? QString::fromUtf8(label) : QStringLiteral("records");

    // Read as stored rather than through readSecureValue, which cannot tell
    // an absent value from one that fails to decrypt.
    StoredSetting setting;
    if (!m_core.readStoredSetting(c.key, &setting) || !setting.found) return;
    c.stored = true;
    c.rowFound = true;
    c.sealedText = setting.sealedText;
    if (!setting.readable) {
        c.readable = false;
        c.problem = QStringLiteral("it cannot be decrypted");
        return;
    }
    const QString text = setting.text;
    if (text.trimmed().isEmpty()) {
        c.stored = false;
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        c.readable = false;
        c.problem = QStringLiteral("it is not valid JSON");
    } else if (asMap && !doc.isObject()) {
        c.readable = false;
        c.problem = QStringLiteral("it is not a JSON object");
    } else if (!asMap && !doc.isArray()) {
        c.readable = false;
        c.problem = QStringLiteral("it is not a JSON list");
    } else if (asMap) {
        c.map = doc.object();
    } else {
        c.items = doc.array();
    }
}

QString CollectionStore::readCollectionValue(const char *prefix, const QString &tenantId,
                                             const QString &defaultValue)
{
    return m_core.readSecureValue(collectionKey(prefix, tenantId), defaultValue);
}

QString CollectionStore::unreadableMessage(const StoredCollection &loaded)
{
    return QStringLiteral("The stored %1 cannot be read (%2). Nothing was saved, and the stored data was left "
                          "as it is so that it can still be recovered.")
        .arg(loaded.label, loaded.problem);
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
    return a.rowFound == b.rowFound && (!a.rowFound || a.sealedText == b.sealedText);
}

bool CollectionStore::unchangedSince(const StoredCollection &loaded)
{
    // The sealed text is compared as stored: opening it again would only cost.
    bool found = false;
    QString sealedText;
    if (!m_core.readSealedSetting(loaded.key, &found, &sealedText)) return false;
    if (!found) return !loaded.rowFound;
    return loaded.rowFound && sealedText == loaded.sealedText;
}

bool CollectionStore::writeCollectionText(WriteScope &scope, const ScopedCollection &loaded,
                                          const QString &text, QString *error)
{
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    if (!scope.began(error, savingFailed(loaded))) return false;
    // The one check every collection write passes: the list goes back only
    // over the text it was read from. Anything written to it since (a second
    // write of the same read in this scope, another window's save before the
    // scope began) would otherwise be lost without a word.
    if (!unchangedSince(loaded)) {
        scope.fail();
        if (error) *error = changedMessage(loaded);
        return false;
    }
    if (!scope.writeSetting(loaded.key, text)) {
        if (error) *error = savingFailed(loaded);
        return false;
    }
    return true;
}

namespace {

QString compactText(const QJsonDocument &doc)
{
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

bool CollectionStore::writeCollectionList(WriteScope &scope, const ScopedCollection &loaded,
                                          const QJsonArray &items, QString *error)
{
    return writeCollectionText(scope, loaded, compactText(QJsonDocument(items)), error);
}

bool CollectionStore::writeCollectionMap(WriteScope &scope, const ScopedCollection &loaded,
                                         const QJsonObject &map, QString *error)
{
    return writeCollectionText(scope, loaded, compactText(QJsonDocument(map)), error);
}

bool CollectionStore::writeCollectionValue(WriteScope &scope, const char *prefix, const QString &tenantId,
                                           const QString &value, QString *error)
{
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    if (scope.writeSetting(collectionKey(prefix, tenantId), value)) return true;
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
