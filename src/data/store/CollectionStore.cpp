#include "data/store/CollectionStore.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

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
    return readCollection(prefix, tenantId, label, false);
}

StoredCollection CollectionStore::readCollectionMap(const char *prefix, const QString &tenantId, const char *label)
{
    return readCollection(prefix, tenantId, label, true);
}

StoredCollection CollectionStore::readCollection(const char *prefix, const QString &tenantId, const char *label,
                                                 bool asMap)
{
    StoredCollection c;
    c.tenantId = resolveTenantId(tenantId);
    c.key = QString::fromUtf8(prefix) + c.tenantId;
    c.label = label ? QString::fromUtf8(label) : QStringLiteral("records");

    // Read the stored text directly rather than through readSecureValue, which
    // cannot tell an absent value from one that fails to decrypt.
    QString text;
    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.connection()) return c;
        SqlStatement stmt(m_core.connection(), "SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;");
        stmt.bind(1, c.key);
        if (!stmt.next()) return c;
        bool ok = false;
        c.stored = true;
        text = m_core.decryptField(stmt.text(0), QStringLiteral("kv:") + c.key, &ok);
        if (!ok) {
            c.readable = false;
            c.problem = QStringLiteral("it cannot be decrypted");
            return c;
        }
    }
    if (text.trimmed().isEmpty()) {
        c.stored = false;
        return c;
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
    return c;
}

QString CollectionStore::unreadableMessage(const StoredCollection &loaded)
{
    return QStringLiteral("The stored %1 cannot be read (%2). Nothing was saved, and the stored data was left "
                          "as it is so that it can still be recovered.")
        .arg(loaded.label, loaded.problem);
}

bool CollectionStore::writeCollectionText(WriteScope &scope, const StoredCollection &loaded,
                                          const QString &text, QString *error)
{
    if (!loaded.readable) {
        if (error) *error = unreadableMessage(loaded);
        return false;
    }
    if (!scope.began(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label)))
        return false;
    if (!scope.writeSetting(loaded.key, text)) {
        if (error) *error = QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label);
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

bool CollectionStore::writeCollectionList(const StoredCollection &loaded, const QJsonArray &items, QString *error)
{
    WriteScope scope(m_core);
    return writeCollectionList(scope, loaded, items, error) &&
           scope.commit(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label));
}

bool CollectionStore::writeCollectionMap(const StoredCollection &loaded, const QJsonObject &map, QString *error)
{
    WriteScope scope(m_core);
    return writeCollectionMap(scope, loaded, map, error) &&
           scope.commit(error, QStringLiteral("The %1 could not be saved to the vault.").arg(loaded.label));
}

bool CollectionStore::writeCollectionList(WriteScope &scope, const StoredCollection &loaded,
                                          const QJsonArray &items, QString *error)
{
    return writeCollectionText(scope, loaded, compactText(QJsonDocument(items)), error);
}

bool CollectionStore::writeCollectionMap(WriteScope &scope, const StoredCollection &loaded,
                                         const QJsonObject &map, QString *error)
{
    return writeCollectionText(scope, loaded, compactText(QJsonDocument(map)), error);
}

QString CollectionStore::nextReference(const StoredCollection &loaded, const char *field,
                                       const QString &prefix, const QString &stem, int width)
{
    QStringList used;
    used.reserve(loaded.items.size());
    for (const QJsonValue &v : loaded.items)
        used.append(v.toObject().value(QLatin1String(field)).toString());
    return prefix + padSequence(highestSequenceIn(used, stem) + 1, width);
}

QString CollectionStore::collectionCurrency()
{
    const QString base = m_core.loadTenantProfile().base_currency.trimmed();
    return base.isEmpty() ? QStringLiteral("KES") : base;
}

} // namespace solvanta
