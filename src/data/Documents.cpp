/*
 * Numbers, stores and updates financial documents, with the customer fields, notes, line items and
 * metadata encrypted. A save runs the row write and its sync outbox entry inside one write
 * transaction, and listeners are notified only after that succeeds. Metadata can also be replaced
 * on its own, which marks the row as synced and queues nothing. Every encryption uses a context
 * built from the document id, so the id must be settled before anything is sealed.
 */
#include "data/Documents.h"

#include "data/SequenceNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

// Matches the type exactly, case included. A type that is not in the table, an empty one among
// them, gets INV and so shares the invoice sequence; a new type that needs its own numbers must be
// added here.
QString Documents::documentNumberPrefix(const QString &docType)
{
    static const struct {
        const char *type;
        const char *prefix;
    } kPrefixes[] = {
        {"receipt", "RCP"},     {"proforma_invoice", "PRF"}, {"payment_voucher", "PV"},
        {"quote", "QUO"},       {"credit_note", "CRN"},      {"debit_note", "DBN"},
        {"purchase_order", "LPO"}, {"delivery_note", "DLV"}, {"grn", "GRN"},
        {"financial_statement", "FIN"},
    };
    for (const auto &p : kPrefixes) {
        if (docType == QLatin1String(p.type)) return QString::fromLatin1(p.prefix);
    }
    return QStringLiteral("INV");
}

QString Documents::nextDocumentNumber(const QString &tenantId, const QString &docType)
{
    return nextDocumentNumber(tenantId, docType, today());
}

// Builds prefix, year and month, and the next sequence number. The month is not passed to the
// lookups, so it only labels the number: with 41 as the highest, the next is 42 whatever the
// month. Nothing here records the number as taken, so a clash can still surface when the document
// is saved.
QString Documents::nextDocumentNumber(const QString &tenantId, const QString &docType, const QDate &localDate)
{
    const QString prefix = documentNumberPrefix(docType);
    qint64 highest = 0;
    {
        QMutexLocker lock(&mutex());
        // A closed vault or a failed query counts as no number used yet. The
        // issued mark remembers numbers a restore may have taken back.
        highest = std::max(highestSequence(connection(), "documents", "doc_number", tenantId, prefix),
                           issuedNumberMark(tenantId, prefix));
    }
    return QStringLiteral("%1-%2-%3").arg(prefix, localDate.toString(QStringLiteral("yyyyMM")),
                                          padSequence(highest + 1));
}

// The field list is separate from the table's columns: a column added to the insert does not reach
// the sync queue unless it is added here too. Line items go as a nested array, while the table
// holds them as encrypted text.
QJsonObject Documents::documentOutboxPayload(const FinancialDocument &doc)
{
    QJsonArray lines;
    for (const DocumentLineItem &line : doc.line_items) lines.append(DocumentLineItem::toJson(line));
    return QJsonObject{
        {QStringLiteral("doc_type"), doc.doc_type},
        {QStringLiteral("doc_number"), doc.doc_number},
        {QStringLiteral("status"), doc.status},
        {QStringLiteral("currency"), doc.currency},
        {QStringLiteral("subtotal"), doc.subtotal},
        {QStringLiteral("tax_total"), doc.tax_total},
        {QStringLiteral("discount_amt"), doc.discount_amt},
        {QStringLiteral("grand_total"), doc.grand_total},
        {QStringLiteral("customer_name"), doc.customer_name},
        {QStringLiteral("customer_phone"), doc.customer_phone},
        {QStringLiteral("customer_email"), doc.customer_email},
        {QStringLiteral("notes"), doc.notes},
        {QStringLiteral("line_items"), lines},
    };
}

// Writes the row and, if asked, its outbox entry, but neither begins nor commits a transaction.
// The caller must run it inside one and treat false as a reason to abandon all of it, because the
// row may already be written when queueing fails.
bool Documents::writeDocumentInTransaction(const FinancialDocument &doc, bool enqueue, QString *error)
{
    QMutexLocker lock(&mutex());
    sqlite3 *db = connection();
    if (!db) {
        if (error) *error = QStringLiteral("The vault is not open.");
        return false;
    }
    const QString context = QStringLiteral("doc:") + doc.id;
    QJsonArray lines;
    for (const DocumentLineItem &line : doc.line_items) lines.append(DocumentLineItem::toJson(line));
    const QString lineText = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
    // The creation time and local uuid matter only for a new row, as the update part of the
    // statement leaves both alone. The document's own updated_at is ignored in favour of the
    // present time.
    const QString created = doc.created_at.isEmpty() ? nowUtcIso() : doc.created_at;
    const QString updated = nowUtcIso();
    const QString localId = doc.local_uuid.isEmpty() ? doc.id : doc.local_uuid;

    // Stays false once any field fails. If the phone fails and the email then succeeds, the result
    // is still a failure, so one check after the last field covers them all.
    bool sealed = true;
    auto seal = [&](const QString &text) {
        bool ok = true;
        const QString out = encryptField(text, context, &ok);
        sealed = sealed && ok;
        return out;
    };
    const QString nameEnc = seal(doc.customer_name);
    const QString phoneEnc = seal(doc.customer_phone);
    const QString emailEnc = seal(doc.customer_email);
    const QString notesEnc = seal(doc.notes);
    const QString linesEnc = seal(lineText);
    const QString metaEnc = seal(doc.metadata);
    // Checked before the statement is built, so a field that could not be encrypted never reaches
    // the table.
    if (!sealed) {
        if (error) *error = QStringLiteral("The document could not be encrypted.");
        return false;
    }

    // Inserts, or updates the row with the same id. Only a clash on id turns into an update; a
    // clash on another unique column makes the step fail. The column list, the placeholders and
    // the bind numbers below must stay in the same order.
    SqlStatement stmt(db, "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, subtotal, "
                          "tax_total, discount_amt, grand_total, customer_name_enc, customer_phone_enc, "
                          "customer_email_enc, payment_method, notes_enc, line_items_enc, created_at, updated_at, "
                          "is_synced, local_uuid, metadata_enc) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT(id) DO UPDATE SET doc_type=excluded.doc_type, "
                          "doc_number=excluded.doc_number, status=excluded.status, currency=excluded.currency, "
                          "subtotal=excluded.subtotal, tax_total=excluded.tax_total, "
                          "discount_amt=excluded.discount_amt, grand_total=excluded.grand_total, "
                          "customer_name_enc=excluded.customer_name_enc, "
                          "customer_phone_enc=excluded.customer_phone_enc, "
                          "customer_email_enc=excluded.customer_email_enc, payment_method=excluded.payment_method, "
                          "notes_enc=excluded.notes_enc, line_items_enc=excluded.line_items_enc, "
                          "updated_at=excluded.updated_at, is_synced=excluded.is_synced, "
                          "metadata_enc=excluded.metadata_enc "
                          "WHERE documents.tenant_id = excluded.tenant_id;");
    stmt.bind(1, doc.id)
        .bind(2, doc.tenant_id)
        .bind(3, doc.doc_type)
        .bind(4, doc.doc_number)
        .bind(5, doc.status)
        .bind(6, doc.currency)
        .bind(7, doc.subtotal)
        .bind(8, doc.tax_total)
        .bind(9, doc.discount_amt)
        .bind(10, doc.grand_total)
        .bind(11, nameEnc)
        .bind(12, phoneEnc)
        .bind(13, emailEnc)
        .bind(14, doc.payment_method)
        .bind(15, notesEnc)
        .bind(16, linesEnc)
        .bind(17, created)
        .bind(18, updated)
        .bind(19, doc.is_synced)
        .bind(20, localId)
        .bind(21, metaEnc);
    const int rc = stmt.step();
    if (rc != SQLITE_DONE) {
        if (error) {
            // The low byte of an extended code is the primary code. A unique violation, 2067,
            // gives 19, which is SQLITE_CONSTRAINT.
            if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_CONSTRAINT)
                *error = QStringLiteral("Document number %1 is already used by another document.").arg(doc.doc_number);
            else
                *error = QStringLiteral("The document could not be saved: %1").arg(stmt.errorText());
        }
        return false;
    }
    // The update applies only to a row of the same business: an id that
    // another business owns is never overwritten.
    if (sqlite3_changes(db) == 0) {
        if (error) *error = QStringLiteral("This document belongs to another business and was not changed.");
        return false;
    }
    // Queued in the same transaction as the row, so a failure here fails the save too rather than
    // leaving a saved document that sync never hears of.
    if (enqueue && !enqueueOutbox(doc.tenant_id, QStringLiteral("document"), doc.id, localId, QStringLiteral("upsert"),
                                  documentOutboxPayload(doc))) {
        if (error) *error = QStringLiteral("The document could not be queued for sync.");
        return false;
    }
    return true;
}

bool Documents::saveDocument(const FinancialDocument &doc, bool enqueue, QString *error)
{
    // The lambda hands its own error text back through err; the two fixed messages are passed
    // along for the transaction helper.
    if (!runInWriteTransaction([&](QString *err) { return writeDocumentInTransaction(doc, enqueue, err); },
                               error, QStringLiteral("The document could not be saved."),
                               QStringLiteral("The vault is busy; the document was not saved.")))
        return false;
    // Reached only after the transaction helper reports success, so listeners that reload do not
    // do so for a save that failed.
    notifyDataChanged();
    notifyVaultCommitted(QStringLiteral("Saved ") + doc.doc_number);
    return true;
}

// Replaces the metadata alone, found by local uuid first and by id only if that gives nothing.
// False covers a closed vault, an unknown key, failed encryption and a failed write alike, with no
// message. It sends no change notification.
bool Documents::updateDocumentMetadata(const QString &key, const QString &metadataJson)
{
    QMutexLocker lock(&mutex());
    sqlite3 *db = connection();
    if (!db) return false;
    // Only the current tenant's documents: a key from another business (or
    // another business's cloud reply) never touches this one's rows.
    const QString tenantId = currentTenantId();
    QString id;
    {
        SqlStatement byLocal(db, "SELECT id FROM documents WHERE tenant_id = ? AND local_uuid = ? LIMIT 1;");
        byLocal.bind(1, tenantId).bind(2, key);
        if (byLocal.next()) id = byLocal.text(0);
    }
    if (id.isEmpty()) {
        SqlStatement byId(db, "SELECT id FROM documents WHERE tenant_id = ? AND id = ? LIMIT 1;");
        byId.bind(1, tenantId).bind(2, key);
        if (byId.next()) id = byId.text(0);
    }
    if (id.isEmpty()) return false;

    bool sealed = false;
    // Sealed under the id just found, not under the key: when the key was a local uuid, a context
    // built from it would not match the one used for reading.
    const QString metaEnc = encryptField(metadataJson, QStringLiteral("doc:") + id, &sealed);
    if (!sealed) return false;
    // Opened only once the new value is ready, so a failed lookup or encryption leaves without
    // having started a write.
    SqlTransaction tx(db);
    if (!tx.began()) return false;
    // Sets is_synced directly, in contrast to saveDocument, which writes the flag the document
    // carries and can add an outbox entry.
    SqlStatement update(db, "UPDATE documents SET metadata_enc = ?, is_synced = 1, updated_at = ? "
                            "WHERE id = ? AND tenant_id = ?;");
    update.bind(1, metaEnc).bind(2, nowUtcIso()).bind(3, id).bind(4, tenantId);
    if (!update.exec()) return false;
    return tx.commit();
}

} // namespace solvanta

