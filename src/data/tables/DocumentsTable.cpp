#include "data/tables/DocumentsTable.h"

#include "data/SequenceNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace solvanta {

namespace {

constexpr char kLinksBuiltKey[] = "document_links_built_v2";
constexpr char kReferencePurpose[] = "payment_reference";

QString referenceKey(const QString &reference)
{
    return reference.trimmed().toUpper();
}

QString metaText(const QJsonObject &meta, const char *key)
{
    return meta.value(QLatin1String(key)).toString().trimmed();
}

// The plain columns kept beside the record's, read from its metadata: the
// customer and the returned sale, so that reads by them use an index, and what
// the ledger's figures sum, the amount recorded as paid and the schedule that
// carries the revenue of a prepayment.
const QStringList &linkColumns()
{
    static const QStringList columns{QStringLiteral("customer_id"), QStringLiteral("source_doc_id"),
                                     QStringLiteral("amount_paid"), QStringLiteral("deferred_schedule_id")};
    return columns;
}

QStringList linkValues(const QJsonObject &meta)
{
    const double paid = std::max(meta.value(QLatin1String("amount_paid")).toDouble(), 0.0);
    return {metaText(meta, "customer_id"), metaText(meta, "original_doc_id"), QString::number(paid, 'g', 17),
            meta.value(QLatin1String("deferred_schedule_id")).toString()};
}

// WHERE clause and its bound values for a query.
struct Filter {
    QString where;
    QStringList values;
};

Filter filterFor(const QString &tenantId, const DocumentQuery &q)
{
    Filter f;
    f.where = QStringLiteral("WHERE tenant_id = ?");
    f.values << tenantId;
    if (!q.docType.isEmpty()) {
        f.where += QStringLiteral(" AND doc_type = ?");
        f.values << q.docType;
    }
    if (!q.customerId.isEmpty()) {
        f.where += QStringLiteral(" AND customer_id = ?");
        f.values << q.customerId;
    }
    if (!q.sourceDocId.isEmpty()) {
        f.where += QStringLiteral(" AND source_doc_id = ?");
        f.values << q.sourceDocId;
    }
    if (!q.from.isEmpty()) {
        f.where += QStringLiteral(" AND created_at >= ?");
        f.values << q.from;
    }
    if (!q.until.isEmpty()) {
        f.where += QStringLiteral(" AND created_at < ?");
        f.values << q.until;
    }
    return f;
}

} // namespace

QString DocumentsTable::numberPrefix(const QString &docType)
{
    static const struct {
        const char *type;
        const char *prefix;
    } kPrefixes[] = {
        {"receipt", "RCP"},
        {"proforma_invoice", "PRF"},
        {"payment_voucher", "PV"},
        {"quote", "QUO"},
        {"credit_note", "CRN"},
        {"debit_note", "DBN"},
        {"purchase_order", "LPO"},
        {"delivery_note", "DLV"},
        {"grn", "GRN"},
        {"financial_statement", "FIN"},
    };
    for (const auto &p : kPrefixes) {
        if (docType == QLatin1String(p.type)) return QString::fromLatin1(p.prefix);
    }
    return QStringLiteral("INV");
}

qint64 DocumentsTable::highestSequence(const QString &tenantId, const QString &prefix)
{
    QMutexLocker lock(&mutex());
    // A closed vault or a failed query counts as no number used yet. The
    // issued mark remembers numbers a restore may have taken back.
    return std::max(solvanta::highestSequence(connection(), "documents", "doc_number", tenantId, prefix),
                    issuedNumberMark(tenantId, prefix));
}

QString DocumentsTable::nextNumber(const QString &tenantId, const QString &docType, const QDate &localDate)
{
    const QString prefix = numberPrefix(docType);
    return QStringLiteral("%1-%2-%3")
        .arg(prefix, localDate.toString(QStringLiteral("yyyyMM")),
             padSequence(highestSequence(tenantId, prefix) + 1));
}

std::vector<FinancialDocument> DocumentsTable::list(const QString &tenantId, const DocumentQuery &query)
{
    std::vector<FinancialDocument> docs;
    QMutexLocker lock(&mutex());
    if (!connection()) return docs;
    const Filter f = filterFor(tenantId, query);
    QString sql = selectSql() + f.where + QStringLiteral(" ORDER BY created_at DESC");
    if (query.limit > 0) sql += QStringLiteral(" LIMIT %1").arg(query.limit);
    SqlStatement q(connection(), sql);
    for (int i = 0; i < f.values.size(); ++i)
        q.bind(i + 1, f.values.at(i));
    if (query.limit > 0) docs.reserve(std::size_t(query.limit));
    while (q.next())
        docs.push_back(readRow(q));
    return docs;
}

DocumentTotals DocumentsTable::totals(const QString &tenantId, const DocumentQuery &query)
{
    DocumentTotals t;
    QMutexLocker lock(&mutex());
    if (!connection()) return t;
    const Filter f = filterFor(tenantId, query);
    QString from = QStringLiteral("documents ") + f.where;
    if (query.limit > 0)
        from = QStringLiteral("(SELECT * FROM documents %1 ORDER BY created_at DESC LIMIT %2)")
                   .arg(f.where)
                   .arg(query.limit);
    SqlStatement q(connection(), QStringLiteral("SELECT COUNT(*), TOTAL(subtotal), TOTAL(tax_total), "
                                                "TOTAL(discount_amt), TOTAL(grand_total) FROM %1;")
                                     .arg(from));
    for (int i = 0; i < f.values.size(); ++i)
        q.bind(i + 1, f.values.at(i));
    if (q.next()) {
        t.count = q.integer(0);
        t.subtotal = q.real(1);
        t.taxTotal = q.real(2);
        t.discountAmt = q.real(3);
        t.grandTotal = q.real(4);
    }
    return t;
}

QHash<QString, double> DocumentsTable::unpaidInvoicesByCustomer(const QString &tenantId,
                                                                const QString &customerId)
{
    QHash<QString, double> owed;
    QMutexLocker lock(&mutex());
    if (!connection()) return owed;
    // Summed from the plain columns kept beside the record (the customer and
    // the amount recorded as paid), so no sealed value is opened. As in the
    // record's own balance: a paid or void invoice owes nothing, the paid part
    // counts up to the total, and what is left is owed.
    QString sql = QStringLiteral(
        "SELECT customer_id, TOTAL(grand_total - MIN(amount_paid, grand_total)) FROM documents "
        "WHERE tenant_id = ? AND doc_type = 'invoice' AND status NOT IN ('paid', 'void') AND "
        "grand_total > 0 AND ");
    sql += customerId.isEmpty() ? QStringLiteral("customer_id <> ''") : QStringLiteral("customer_id = ?");
    sql += QStringLiteral(" GROUP BY customer_id;");
    SqlStatement q(connection(), sql);
    q.bind(1, tenantId);
    if (!customerId.isEmpty()) q.bind(2, customerId);
    while (q.next())
        owed.insert(q.text(0), q.real(1));
    return owed;
}

bool DocumentsTable::find(const QString &tenantId, const QString &key, FinancialDocument *out)
{
    QMutexLocker lock(&mutex());
    if (!connection() || key.isEmpty()) return false;
    // Two indexed probes (the id, then the local uuid) rather than a pass over
    // the tenant's documents; the newest match wins, as in the listing.
    bool found = false;
    FinancialDocument best;
    {
        CachedStatement byId = prepared(selectSql() + QStringLiteral("WHERE id = ? AND tenant_id = ?;"));
        byId->bind(1, key).bind(2, tenantId);
        if (byId->next()) {
            best = readRow(*byId);
            found = true;
        }
    }
    {
        CachedStatement byLocal =
            prepared(selectSql() + QStringLiteral("WHERE tenant_id = ? AND local_uuid = ? AND id <> ?;"));
        byLocal->bind(1, tenantId).bind(2, key).bind(3, key);
        while (byLocal->next()) {
            if (found && byLocal->text(16) <= best.created_at) continue;
            best = readRow(*byLocal);
            found = true;
        }
    }
    if (found && out) *out = best;
    return found;
}

bool DocumentsTable::findByNumber(const QString &tenantId, const QString &number, FinancialDocument *out)
{
    const QString wanted = number.trimmed();
    QMutexLocker lock(&mutex());
    if (!connection() || wanted.isEmpty()) return false;
    // Numbers are unique per tenant and indexed; a number typed in another
    // letter case is looked up again upper-cased, through the same index.
    QStringList tries{wanted};
    if (wanted.toUpper() != wanted) tries << wanted.toUpper();
    for (const QString &candidate : std::as_const(tries)) {
        CachedStatement byNumber =
            prepared(selectSql() + QStringLiteral("WHERE tenant_id = ? AND doc_number = ? LIMIT 1;"));
        byNumber->bind(1, tenantId).bind(2, candidate);
        if (!byNumber->next()) continue;
        if (out) *out = readRow(*byNumber);
        return true;
    }
    return false;
}

QString DocumentsTable::idForKey(const QString &tenantId, const QString &key)
{
    QMutexLocker lock(&mutex());
    if (!connection() || key.isEmpty()) return QString();
    SqlStatement byLocal(connection(),
                         "SELECT id FROM documents WHERE tenant_id = ? AND local_uuid = ? LIMIT 1;");
    byLocal.bind(1, tenantId).bind(2, key);
    if (byLocal.next()) return byLocal.text(0);
    SqlStatement byId(connection(), "SELECT id FROM documents WHERE tenant_id = ? AND id = ? LIMIT 1;");
    byId.bind(1, tenantId).bind(2, key);
    return byId.next() ? byId.text(0) : QString();
}

bool DocumentsTable::findByPaymentReference(const QString &tenantId, const QString &reference,
                                            FinancialDocument *out)
{
    const QString key = referenceKey(reference);
    if (key.isEmpty()) return false;
    const QString digest = keyedDigest(QLatin1String(kReferencePurpose), key);
    QMutexLocker lock(&mutex());
    if (!connection() || digest.isEmpty()) return false;
    // The digest narrows to the few documents that named the code (read by
    // id, newest first); each is opened to confirm it, so a digest collision
    // never gives a wrong answer.
    QStringList ids;
    {
        CachedStatement refs = prepared(QStringLiteral(
            "SELECT doc_id FROM document_payment_refs WHERE tenant_id = ? AND ref_digest = ?;"));
        refs->bind(1, tenantId).bind(2, digest);
        while (refs->next())
            ids << refs->text(0);
    }
    std::vector<FinancialDocument> candidates;
    for (const QString &id : std::as_const(ids)) {
        CachedStatement byId = prepared(selectSql() + QStringLiteral("WHERE id = ? AND tenant_id = ?;"));
        byId->bind(1, id).bind(2, tenantId);
        if (byId->next()) candidates.push_back(readRow(*byId));
    }
    std::sort(
        candidates.begin(), candidates.end(),
        [](const FinancialDocument &a, const FinancialDocument &b) { return a.created_at > b.created_at; });
    for (FinancialDocument &d : candidates) {
        if (!paymentReferences(metadataObject(d.metadata)).contains(key)) continue;
        if (out) *out = std::move(d);
        return true;
    }
    return false;
}

QJsonObject DocumentsTable::metadataObject(const QString &metadata)
{
    return metadata.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(metadata.toUtf8()).object();
}

QStringList DocumentsTable::paymentReferences(const QJsonObject &meta)
{
    QStringList refs;
    const auto add = [&refs](const QJsonValue &v) {
        const QString key = referenceKey(v.toString());
        if (!key.isEmpty() && !refs.contains(key)) refs.append(key);
    };
    add(meta.value(QLatin1String("payment_reference")));
    for (const QJsonValue &leg : meta.value(QLatin1String("split_tenders")).toArray())
        add(leg.toObject().value(QLatin1String("reference")));
    for (const QJsonValue &pay : meta.value(QLatin1String("payment_history")).toArray())
        add(pay.toObject().value(QLatin1String("reference")));
    return refs;
}

bool DocumentsTable::writeReferences(WriteScope &scope, const QString &tenantId, const QString &id,
                                     const QStringList &refs, bool replacing)
{
    Q_UNUSED(scope); // written in it, through the vault's prepared statements
    if (replacing) {
        CachedStatement drop =
            prepared(QStringLiteral("DELETE FROM document_payment_refs WHERE doc_id = ?;"));
        drop->bind(1, id);
        if (!drop->exec()) return false;
    }
    if (refs.isEmpty()) return true;
    CachedStatement add = prepared(
        QStringLiteral("INSERT INTO document_payment_refs(tenant_id, ref_digest, doc_id) VALUES(?, ?, ?);"));
    for (const QString &ref : refs) {
        const QString digest = keyedDigest(QLatin1String(kReferencePurpose), ref);
        if (digest.isEmpty()) return false;
        add->reset();
        add->bind(1, tenantId).bind(2, digest).bind(3, id);
        if (!add->exec()) return false;
    }
    return true;
}

bool DocumentsTable::writeLinks(WriteScope &scope, const QString &tenantId, const QString &id,
                                const QString &metadata)
{
    const QJsonObject meta = metadataObject(metadata);
    if (!writeReferences(scope, tenantId, id, paymentReferences(meta), true)) return false;
    const QStringList values = linkValues(meta);
    CachedStatement link = prepared(
        QStringLiteral("UPDATE documents SET customer_id = ?1, source_doc_id = ?2, amount_paid = ?5, "
                       "deferred_schedule_id = ?6 WHERE id = ?3 AND tenant_id = ?4 AND (customer_id <> ?1 "
                       "OR source_doc_id <> ?2 OR amount_paid <> ?5 OR deferred_schedule_id <> ?6);"));
    link->bind(1, values.at(0)).bind(2, values.at(1)).bind(3, id).bind(4, tenantId);
    link->bind(5, values.at(2).toDouble()).bind(6, values.at(3));
    return link->exec();
}

bool DocumentsTable::write(WriteScope &scope, const FinancialDocument &doc, Write mode,
                           const QString &outboxOperation, QString *error, const QJsonObject &payload)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    FinancialDocument row = doc;
    row.updated_at = clock().nowIso();
    if (row.created_at.isEmpty()) row.created_at = row.updated_at;
    if (row.local_uuid.isEmpty()) row.local_uuid = row.id;

    // The link columns go in with the row itself.
    static const QString kInsert = writeSql(false, linkColumns());
    static const QString kUpsert = writeSql(true, linkColumns());
    const QJsonObject meta = metadataObject(row.metadata);
    QString message;
    switch (writeRow(scope, mode == Write::InsertOnly ? kInsert : kUpsert, row, linkValues(meta), &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The document could not be encrypted."));
    case UpsertResult::Constraint:
        return fail(
            QStringLiteral("Document number %1 is already used by another document.").arg(doc.doc_number));
    case UpsertResult::Refused:
        return fail(QStringLiteral("The document could not be saved: %1").arg(message));
    case UpsertResult::OtherBusiness:
        // The update applies only to a row of the same business: an id that
        // another business owns is never overwritten.
        return fail(QStringLiteral("This document belongs to another business and was not changed."));
    }
    if (!writeReferences(scope, row.tenant_id, row.id, paymentReferences(meta), mode == Write::Upsert))
        return fail(QStringLiteral("The document's payment references could not be saved."));
    if (!outboxOperation.isEmpty() &&
        !scope.enqueueOutbox(row.tenant_id, QStringLiteral("document"), row.id, row.local_uuid,
                             outboxOperation, payload.isEmpty() ? outboxPayload(doc) : payload))
        return fail(QStringLiteral("The document could not be queued for sync."));
    return true;
}

bool DocumentsTable::writeMetadata(WriteScope &scope, const QString &tenantId, const QString &id,
                                   const QString &metadata, bool markSynced)
{
    bool sealedOk = false;
    const QString metaEnc = seal(metadata, sealContext(id), &sealedOk);
    if (!sealedOk) return false;
    CachedStatement update = prepared(QStringLiteral(
        "UPDATE documents SET metadata_enc = ?, is_synced = CASE WHEN ? THEN 1 ELSE is_synced END, "
        "updated_at = ? WHERE id = ? AND tenant_id = ?;"));
    update->bind(1, metaEnc).bind(2, markSynced).bind(3, clock().nowIso()).bind(4, id).bind(5, tenantId);
    return update->exec() && writeLinks(scope, tenantId, id, metadata);
}

void DocumentsTable::ensureIndexes()
{
    // Rebuilt only when the mark is known to be absent: a read that fails (a
    // held lock, an I/O error) leaves the file as it is.
    QString built;
    if (!core().tryReadSecureValue(QLatin1String(kLinksBuiltKey), &built) || built == QLatin1String("true"))
        return;
    WriteScope scope(core());
    if (!scope.began()) return;
    struct Pending {
        QString tenantId, id, metadata;
    };
    std::vector<Pending> rows;
    {
        SqlStatement q(scope.connection(), "SELECT tenant_id, id, metadata_enc FROM documents;");
        while (q.next()) {
            const QString metadata = open(q.text(2), sealContext(q.text(1)));
            if (!metadata.isEmpty()) rows.push_back({q.text(0), q.text(1), metadata});
        }
    }
    for (const Pending &p : rows)
        if (!writeLinks(scope, p.tenantId, p.id, p.metadata)) return;
    if (!scope.writeSetting(QLatin1String(kLinksBuiltKey), QStringLiteral("true"))) return;
    scope.commit();
}

QJsonObject DocumentsTable::outboxPayload(const FinancialDocument &doc)
{
    QJsonArray lines;
    for (const DocumentLineItem &line : doc.line_items)
        lines.append(DocumentLineItem::toJson(line));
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

} // namespace solvanta
