// Stamps that arrive after a document was saved (a fiscal signature) add their
// keys to what is stored at that moment, never to the copy the caller had
// when it started: a change made meanwhile (a payment, a link) survives.
#include "data/documents/Documents.h"

#include <QJsonDocument>

namespace solvanta {

bool Documents::mergeDocumentMetadata(const QString &key, const QJsonObject &additions, QString *error)
{
    const QString tenantId = m_core.currentTenantId();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the document was not updated."))) return false;
    FinancialDocument stored;
    if (key.isEmpty() || !m_tables.documents.find(tenantId, key, &stored)) {
        if (error) *error = QStringLiteral("The document is no longer in this vault.");
        return false;
    }
    QJsonObject merged = QJsonDocument::fromJson(stored.metadata.toUtf8()).object();
    for (auto it = additions.begin(); it != additions.end(); ++it)
        merged.insert(it.key(), it.value());
    const QString text = QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact));
    if (!m_tables.documents.writeMetadata(scope, tenantId, stored.id, text, false)) {
        if (error) *error = QStringLiteral("The document could not be updated.");
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The document could not be updated."));
}

} // namespace solvanta
