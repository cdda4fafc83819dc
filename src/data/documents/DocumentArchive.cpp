/*
 * Reads the documents table for the archive screens and turns archived documents into new ones.
 * List rows, pages and counts come from plain columns, while names and notes are unsealed only
 * when texts or full documents are requested. The figures come from running totals plus the credit
 * notes, and are cached until the table's stamp moves. Converting a quotation or purchase order,
 * and archiving a statement, each run in one write scope: check, write the new record, close the
 * source if there is one, commit. Output parameters are filled only after the commit succeeded.
 */
#include "data/documents/DocumentArchive.h"
#include "data/documents/DocumentListPages.h"
#include "data/accounts/VendorLinks.h"
#include "data/documents/InvoiceStock.h"

#include "data/store/MoneyInput.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DocumentFilter.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

// The list's plain columns. What is paid and owed as a document's own
// reading counts them: paid documents and receipts in full, void ones,
// quotations and delivery notes nothing, others what was recorded, at most
// the total.
constexpr char kEntryColumns[] =
    "SELECT id, doc_type, doc_number, status, currency, created_at, updated_at, grand_total, "
    "CASE WHEN status = 'paid' OR doc_type = 'receipt' THEN grand_total "
    "WHEN status = 'void' OR doc_type IN ('quote', 'delivery_note') THEN 0 "
    "ELSE MIN(MAX(amount_paid, 0), grand_total) END, fiscal_signed FROM documents";

// Reads by position, so the order here must match kEntryColumns: column 8 is the CASE that works
// out what is paid, not the stored amount_paid. Rows are appended; `out` is not cleared.
void readEntries(SqlStatement &q, std::vector<DocumentArchiveEntry> &out)
{
    while (q.next()) {
        DocumentArchiveEntry e;
        e.id = q.text(0);
        e.doc_type = q.text(1);
        e.doc_number = q.text(2);
        e.status = q.text(3);
        e.currency = q.text(4);
        e.created_at = q.text(5);
        e.updated_at = q.text(6);
        e.grand_total = q.real(7);
        // The SQL caps the paid amount at the total, so a negative total would come through as a
        // negative payment: with a total of -50 and nothing paid, MIN(0, -50) gives -50, raised to
        // 0 here.
        e.amount_paid = std::max(0.0, q.real(8));
        e.signed_fiscally = q.integer(9) != 0;
        // The same statuses and types as in the CASE of kEntryColumns, and the two must change
        // together. A type counted there as paying nothing but missing here would show its whole
        // total as owed.
        const bool owes = e.status != QLatin1String("paid") && e.status != QLatin1String("void") &&
                          e.doc_type != QLatin1String("receipt") && e.doc_type != QLatin1String("quote") &&
                          e.doc_type != QLatin1String("delivery_note");
        // An invoice of 100 with 30 recorded owes 70. With 120 recorded, the SQL has already
        // capped the payment at 100 and it owes 0.
        e.balance_due = owes ? std::max(0.0, e.grand_total - e.amount_paid) : 0.0;
        out.push_back(std::move(e));
    }
}

// A screen of the list walks the index of the list's columns from the newest
// and stops at its end, every filter answered from that index. One kind
// alone is walked by the index of kinds and dates instead: a rare kind
// would leave the walk of every moment finding little.
QString listIndexFor(const DocumentQuery &query)
{
    // INDEXED BY is an order to SQLite, not a hint: the statement fails to prepare if the index is
    // missing or cannot serve the query, so renaming or changing that index breaks the list. The
    // narrow case returns a single space rather than nothing, because the filter's text is joined
    // directly after the table name.
    const bool narrow = !query.docType.isEmpty() || !query.customerId.isEmpty() || !query.sourceDocId.isEmpty();
    return narrow ? QStringLiteral(" ") : QStringLiteral(" INDEXED BY idx_docs_archive_rows ");
}

// The list's plain columns read without opening a row.
class PlainReads : public TableAccess {
public:
    explicit PlainReads(VaultCore &core) : TableAccess(core) {}

    // Builds the statement from the bounds that are given; an empty bound adds no condition. All
    // bounds are inclusive and compared as text, so they must be written in the same format as the
    // stored moments. `changedSince` tests the update time, yet the rows still come newest created
    // first. A closed vault gives an empty list.
    std::vector<DocumentArchiveEntry> entries(const QString &tenantId, const QString &changedSince, int limit,
                                              const QString &createdUntil, const QString &createdFrom)
    {
        std::vector<DocumentArchiveEntry> out;
        QMutexLocker lock(&mutex());
        if (!connection()) return out;
        QString sql = QString::fromLatin1(kEntryColumns);
        // The documents changed since a moment come through the index of
        // update times: the index of the list's columns would be walked whole.
        if (!changedSince.isEmpty()) sql += QStringLiteral(" INDEXED BY idx_docs_tenant_updated");
        sql += QStringLiteral(" WHERE tenant_id = ?");
        if (!changedSince.isEmpty()) sql += QStringLiteral(" AND updated_at >= ?");
        if (!createdUntil.isEmpty()) sql += QStringLiteral(" AND created_at <= ?");
        if (!createdFrom.isEmpty()) sql += QStringLiteral(" AND created_at >= ?");
        sql += QStringLiteral(" ORDER BY created_at DESC");
        // Zero or a negative limit means no limit at all here, unlike page(), which then returns
        // nothing.
        if (limit > 0) sql += QStringLiteral(" LIMIT %1").arg(limit);
        SqlStatement q(connection(), sql);
        // The placeholders are numbered as they appear in the text, so these binds must repeat the
        // conditions above in the same order and under the same tests.
        int at = 1;
        q.bind(at++, tenantId);
        if (!changedSince.isEmpty()) q.bind(at++, changedSince);
        if (!createdUntil.isEmpty()) q.bind(at++, createdUntil);
        if (!createdFrom.isEmpty()) q.bind(at++, createdFrom);
        readEntries(q, out);
        return out;
    }

    // One screen of the list. With a key in `after`, it continues behind that document, so rows
    // added above do not shift the next screen; without one it starts at the newest and may pass
    // over `skip` rows.
    std::vector<DocumentArchiveEntry> page(const QString &tenantId, const DocumentQuery &query,
                                           const DocumentListKey &after, int limit, int skip)
    {
        std::vector<DocumentArchiveEntry> out;
        QMutexLocker lock(&mutex());
        if (!connection() || limit <= 0) return out;
        const DocumentFilter f = documentFilter(tenantId, query);
        QString sql = QString::fromLatin1(kEntryColumns) + listIndexFor(query) + f.where;
        // The place is also said as a bound on the moment alone: with the
        // moment as a parameter the planner takes no range from the OR, and
        // the index would be walked from the newest document down to it.
        if (!after.isNull())
            sql += QStringLiteral(" AND created_at <= :at AND (created_at < :at OR (created_at = :at AND id < :id))");
        // The id settles the order of documents created at the same moment, and the key's
        // condition relies on it. After the key (T, "b") comes the document (T, "a"), then those
        // older than T; ordering by moment alone could repeat or lose one at a page's edge.
        sql += QStringLiteral(" ORDER BY created_at DESC, id DESC LIMIT %1").arg(limit);
        // The key already marks the place, so `skip` is ignored when one is given; applying both
        // would pass over rows twice.
        if (after.isNull() && skip > 0) sql += QStringLiteral(" OFFSET %1").arg(skip);
        SqlStatement q(connection(), sql);
        int at = 1;
        for (const QString &value : f.values)
            q.bind(at++, value);
        // SQLite gives a named parameter one number however often it appears, and it follows the
        // placeholders before it. After two filter values, :at is 3 and :id is 4, which is why
        // three uses of :at need one bind.
        if (!after.isNull()) q.bind(at, after.createdAt).bind(at + 1, after.id);
        out.reserve(std::size_t(limit));
        readEntries(q, out);
        return out;
    }

    // Counts the matches or, with a key in `before`, only those that stand above that document in
    // the order of page(): newer ones, or the same moment with a higher id. That number is the
    // document's zero-based place in the list.
    int count(const QString &tenantId, const DocumentQuery &query, const DocumentListKey &before)
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return 0;
        const DocumentFilter f = documentFilter(tenantId, query);
        // Without a period, a party or a place, the running totals of each
        // kind and status answer at once: no walk over the documents.
        const bool byKindAndStatus = before.isNull() && query.from.isEmpty() && query.until.isEmpty() &&
                                     query.customerId.isEmpty() && query.sourceDocId.isEmpty() && !query.undated;
        // document_totals holds sums, not documents, so its counts are added up instead of its
        // rows being counted. TOTAL gives 0 rather than null when no row matches. A new filter in
        // DocumentQuery that the totals have no column for must also switch this shortcut off.
        QString sql = byKindAndStatus ? QStringLiteral("SELECT TOTAL(doc_count) FROM document_totals ") + f.where
                                      : QStringLiteral("SELECT COUNT(*) FROM documents") + listIndexFor(query) + f.where;
        // Bounded on the moment alone too, as page() is: the documents above
        // the place are walked, not every one the business has.
        if (!before.isNull())
            sql += QStringLiteral(" AND created_at >= :at AND (created_at > :at OR (created_at = :at AND id > :id))");
        SqlStatement q(connection(), sql);
        int at = 1;
        for (const QString &value : f.values)
            q.bind(at++, value);
        // Numbered as in page(): the moment takes the first number after the filter's values, the
        // id the next.
        if (!before.isNull()) q.bind(at, before.createdAt).bind(at + 1, before.id);
        return q.next() ? int(q.integer(0)) : 0;
    }
};

// The documents table read directly: plain columns without opening a row,
// and the two sealed texts the archive searches opened on their own.
class ArchiveReads : public PlainReads {
public:
    ArchiveReads(VaultCore &core, DataTables &tables) : PlainReads(core), m_tables(tables) {}

    // One slice of the sealed texts, newest created first. SQLite reads a negative LIMIT as no
    // limit; a negative offset is raised to 0.
    std::vector<DocumentArchiveText> texts(const QString &tenantId, int offset, int limit)
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return {};
        SqlStatement q(connection(), QStringLiteral("SELECT id, customer_name_enc, notes_enc, fiscal_signed FROM documents "
                                                    "WHERE tenant_id = ? ORDER BY created_at DESC LIMIT ? OFFSET ?;"));
        q.bind(1, tenantId).bind(2, limit).bind(3, std::max(0, offset));
        return readTexts(q);
    }

    // Rows by id: "+tenant_id" keeps the tenant term off the indexes, so the
    // key's index answers the ids instead of a walk over all the tenant's
    // documents (the vault keeps no planner statistics).
    std::vector<DocumentArchiveText> texts(const QString &tenantId, const QStringList &ids)
    {
        std::vector<DocumentArchiveText> out;
        QMutexLocker lock(&mutex());
        if (!connection()) return out;
        // Rows arrive in the order SQLite finds them, not in the order of `ids`, and an id without
        // a row is simply absent. Callers have to match the results by id.
        forChunks(ids, [&](const QStringList &chunk) {
            SqlStatement q(connection(), QStringLiteral("SELECT id, customer_name_enc, notes_enc, fiscal_signed FROM documents "
                                                        "WHERE +tenant_id = ? AND id IN (%1);")
                                             .arg(marks(chunk.size())));
            // The tenant takes the first placeholder, so the ids of the chunk start at the second.
            q.bind(1, tenantId);
            for (int i = 0; i < chunk.size(); ++i)
                q.bind(i + 2, chunk.at(i));
            std::vector<DocumentArchiveText> part = readTexts(q);
            std::move(part.begin(), part.end(), std::back_inserter(out));
        });
        return out;
    }

    // Full documents in the order of `ids`. The queries return them in no promised order, so they
    // are gathered by id first and then picked out in sequence. Only the reading needs the
    // connection, so the lock ends before the sorting out.
    std::vector<FinancialDocument> documents(const QString &tenantId, const QStringList &ids)
    {
        QHash<QString, FinancialDocument> found;
        {
            QMutexLocker lock(&mutex());
            if (!connection()) return {};
            forChunks(ids, [&](const QStringList &chunk) {
                SqlStatement q(connection(), DocumentsTable::selectSql() +
                                                 QStringLiteral("WHERE +tenant_id = ? AND id IN (%1);")
                                                     .arg(marks(chunk.size())));
                q.bind(1, tenantId);
                for (int i = 0; i < chunk.size(); ++i)
                    q.bind(i + 2, chunk.at(i));
                while (q.next()) {
                    FinancialDocument doc = m_tables.documents.readRow(q);
                    found.insert(doc.id, std::move(doc));
                }
            });
        }
        std::vector<FinancialDocument> out;
        out.reserve(std::size_t(found.size()));
        for (const QString &id : ids) {
            auto it = found.find(id);
            if (it == found.end()) continue;
            out.push_back(std::move(*it));
            // Its value has been moved out, so the entry must go: an id listed twice gives its
            // document once, at its first place, instead of an emptied one the second time.
            found.erase(it);
        }
        return out;
    }

    template <typename Cache>
    DocumentArchiveFigures figures(const QString &tenantId, Cache &cache)
    {
        // From the running totals the triggers keep by kind and status: the
        // cards cost a few rows whatever the size of the archive. The sales
        // are the books' (bookRole): what they brought in is collected, what
        // they still owe is open, a refundable deposit or a wallet top-up is
        // held for the customer and neither, nor is another party's money on
        // a settled sale; a credit note takes back what it refunded, from the
        // money or from what the customer owes.
        DocumentArchiveFigures f;
        QMutexLocker lock(&mutex());
        if (!connection()) return f;
        // The same figures while no document changed.
        const TableStamp stamp = m_tables.versions.tableStamp("documents");
        // One tenant's figures are kept at a time, so asking for another business reads anew and
        // replaces them. Deletions are compared on top of the stamp itself, so a removed document
        // also forces a new reading.
        if (stamp == cache.stamp && stamp.deletes == cache.stamp.deletes && tenantId == cache.tenant)
            return cache.figures;
        SqlStatement q(connection(), QStringLiteral("SELECT doc_type, status, TOTAL(doc_count), TOTAL(grand_total), "
                                                    "TOTAL(paid_part), TOTAL(owed_part), TOTAL(deposit_part), "
                                                    "TOTAL(unsold_part) "
                                                    "FROM document_totals WHERE tenant_id = ? AND deferred = 0 "
                                                    "GROUP BY doc_type, status;"));
        q.bind(1, tenantId);
        // Sums run in whole thousandths, the unit the totals are read in, and become amounts only
        // at the end. Adding many fractional amounts as doubles would let small errors build up.
        qint64 paid = 0, open = 0, ordered = 0;
        while (q.next()) {
            const QString type = q.text(0);
            const QString status = q.text(1);
            const qint64 total = q.int64(3), paidPart = q.int64(4), owedPart = q.int64(5), deposits = q.int64(6),
                         unsold = q.int64(7);
            // Quotations not yet invoiced and orders not yet received in full
            // (a settled one has become an invoice or a stock receipt).
            if ((type == QLatin1String("purchase_order") || type == QLatin1String("quote")) &&
                status != QLatin1String("void") && status != QLatin1String("paid")) {
                // The full total counts here whatever was paid on it. Conversion sets a quotation
                // or order to "paid", which is what takes it out of this sum.
                ordered += total;
                continue;
            }
            if (bookRole(type, status, false) != BookRole::Sale) continue;
            if (isSettledSale(type, status)) {
                // Settled sales count their total, not the paid part, less what was not the
                // business's own sale: a total of 100000 with 5000 unsold adds 95000.
                paid += total - unsold;
            } else if (type == QLatin1String("invoice") || type == QLatin1String("debit_note")) {
                // For a part-paid invoice, deposits sit inside the paid part and come out of it.
                // With 40000 paid, 10000 of that a deposit, and 60000 owed, collected rises by
                // 30000 and open by 60000.
                paid += paidPart - deposits;
                open += owedPart;
            }
        }
        {
            // Every document, void ones, deferred ones and statements included.
            SqlStatement c(connection(), "SELECT TOTAL(doc_count) FROM document_totals WHERE tenant_id = ?;");
            c.bind(1, tenantId);
            if (c.next()) f.count = int(c.int64(0));
        }
        // Brings the amounts of single documents to the unit of the running totals. Rounding
        // matters, since a plain cast would cut 1.15 * 1000, if held as 1149.999..., down to 1149.
        const auto thousandths = [](double amount) { return qint64(std::llround(amount * 1000.0)); };
        // Credit notes are read one by one because the refund method decides which figure they
        // reduce, and the grouped query above does not carry it. Void and deferred ones are left
        // out, as deferred documents are above.
        SqlStatement notes(connection(), "SELECT refund_method, grand_total, deposit_part FROM documents WHERE "
                                         "tenant_id = ? AND doc_type = 'credit_note' AND status <> 'void' AND "
                                         "deferred_schedule_id = '';");
        notes.bind(1, tenantId);
        while (notes.next()) {
            // No method counts as a refund to the customer's account, which lowers what is open by
            // the full total. Any other method paid money back: a note of 116 with a deposit part
            // of 16 lowers collected by 100, as the deposit was never counted there.
            const QString method = notes.text(0).trimmed();
            const double grand = notes.real(1);
            if (method.isEmpty() || refundsToAccount(method))
                open -= thousandths(grand);
            else
                paid -= thousandths(grand - notes.real(2));
        }
        f.paidTotal = double(paid) / 1000.0;
        f.openTotal = double(open) / 1000.0;
        f.lpoQuoteTotal = double(ordered) / 1000.0;
        // The stamp was taken before the queries and must stay so. A change that lands in between
        // then leaves an older stamp in the cache and the next call reads again; a stamp taken
        // here could hide it.
        cache.stamp = stamp;
        cache.tenant = tenantId;
        cache.figures = f;
        return f;
    }

    // Copies the table's stamp, field by field, into the archive's own type. A caller can keep it
    // and compare it later to learn whether its rows are still current.
    DocumentArchiveStamp stamp()
    {
        QMutexLocker lock(&mutex());
        const TableStamp s = m_tables.versions.tableStamp("documents");
        DocumentArchiveStamp out;
        out.generation = s.generation;
        out.dataVersion = s.dataVersion;
        out.changes = s.changes;
        out.deletes = s.deletes;
        out.valid = s.valid;
        return out;
    }

private:
    // The placeholders for one IN list: 3 gives "?,?,?".
    static QString marks(qsizetype n)
    {
        QStringList m;
        for (qsizetype i = 0; i < n; ++i)
            m << QStringLiteral("?");
        return m.join(QLatin1Char(','));
    }
    // Hands the ids on in runs of at most 400, so 900 ids make calls of 400, 400 and 100. An empty
    // list makes no call, so no statement with an empty IN list is built.
    template <class F> static void forChunks(const QStringList &ids, F &&f)
    {
        constexpr qsizetype kChunk = 400; // well under SQLite's bound-parameter limit
        for (qsizetype at = 0; at < ids.size(); at += kChunk)
            f(ids.mid(at, kChunk));
    }
    // Expects the columns id, customer name, notes and fiscal flag in that order, as both texts()
    // statements select them.
    std::vector<DocumentArchiveText> readTexts(SqlStatement &q)
    {
        std::vector<DocumentArchiveText> out;
        while (q.next()) {
            DocumentArchiveText t;
            t.id = q.text(0);
            // The texts are sealed under a context made from the document's id, so it must come
            // from the same row as the sealed columns.
            const QString context = DocumentsTable::sealContext(t.id);
            t.party = open(q.text(1), context);
            t.notes = open(q.text(2), context);
            // Kept plain beside the sealed metadata: nothing more to open.
            t.signedFiscally = q.integer(3) != 0;
            out.push_back(std::move(t));
        }
        return out;
    }

    DataTables &m_tables;
};

// Empty or malformed metadata gives an empty object, so callers can look up and remove keys
// without testing first.
QJsonObject metadataOf(const FinancialDocument &doc)
{
    return QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Keeps the trail to the source and its own notes: number Q-7 with the note "Deliver early"
// becomes "Converted from Q-7 · Deliver early". Notes of blanks only add nothing, not even the
// separator.
QString convertedNotes(const FinancialDocument &source)
{
    QString notes = QStringLiteral("Converted from ") + source.doc_number;
    if (!source.notes.trimmed().isEmpty()) notes += QStringLiteral(" · ") + source.notes;
    return notes;
}

// Ties a statement's key to the prefix of its number. The same table decides which kinds can be
// archived and which prefixes are searched for the highest sequence, so a new kind needs only a
// row here.
struct StatementKind {
    const char *key;
    const char *prefix;
};
constexpr StatementKind kStatementKinds[] = {
    {"trial_balance", "TB"}, {"balance_sheet", "BS"},  {"profit_and_loss", "PNL"},
    {"vendor_payables", "AP"}, {"customer_aging", "AR"}, {"tax_vat_summary", "VAT"},
};

// Account types whose balance grows on the debit side. Every other type, an unknown one included,
// is treated as growing on the credit side by the sums below.
bool debitNatural(const QString &type)
{
    return type == QLatin1String("Asset") || type == QLatin1String("COGS") || type == QLatin1String("Expense");
}

} // namespace

// `balances` may be an empty function: the statement sums then work on no accounts and come to 0.
// The ports and `parties` are taken by reference and must live as long as the archive does.
DocumentArchive::DocumentArchive(const DataContext &ctx, ExpensePort &expensePort, JournalPort &journalPort,
                                 DocumentParties &parties, BalancesReader balances)
    : m_core(ctx.core), m_tables(ctx.tables), m_expensePort(expensePort), m_journalPort(journalPort),
      m_balances(std::move(balances)), m_parties(parties)
{
}

std::vector<DocumentArchiveEntry> DocumentArchive::archiveEntries(const QString &tenantId,
                                                                  const QString &changedSince, int limit,
                                                                  const QString &createdUntil,
                                                                  const QString &createdFrom)
{
    return ArchiveReads(m_core, m_tables).entries(tenantId, changedSince, limit, createdUntil, createdFrom);
}

std::vector<DocumentArchiveText> DocumentArchive::archiveTexts(const QString &tenantId, int offset, int limit)
{
    return ArchiveReads(m_core, m_tables).texts(tenantId, offset, limit);
}

std::vector<DocumentArchiveText> DocumentArchive::archiveTexts(const QString &tenantId, const QStringList &ids)
{
    return ArchiveReads(m_core, m_tables).texts(tenantId, ids);
}

std::vector<FinancialDocument> DocumentArchive::documentsByIds(const QString &tenantId, const QStringList &ids)
{
    return ArchiveReads(m_core, m_tables).documents(tenantId, ids);
}

// Needs only the vault's connection, not the table objects, because no sealed column is read for
// the list.
std::vector<DocumentArchiveEntry> DocumentListPages::page(const QString &tenantId, const DocumentQuery &query,
                                                          const DocumentListKey &after, int limit, int skip)
{
    return PlainReads(m_core).page(tenantId, query, after, limit, skip);
}

int DocumentListPages::count(const QString &tenantId, const DocumentQuery &query, const DocumentListKey &before)
{
    return PlainReads(m_core).count(tenantId, query, before);
}

// The reader is made anew for each call, so the cached figures live in the archive object and are
// passed in.
DocumentArchiveFigures DocumentArchive::archiveFigures(const QString &tenantId)
{
    return ArchiveReads(m_core, m_tables).figures(tenantId, m_figuresCache);
}

DocumentArchiveStamp DocumentArchive::documentsStamp()
{
    return ArchiveReads(m_core, m_tables).stamp();
}

// Makes an invoice from a quotation and marks the quotation "paid", which is how a converted one
// is recognised. The quotation is read and checked inside the scope that writes both, so its
// status and the new invoice are saved together or not at all. An empty tenant means the current
// one.
bool DocumentArchive::convertQuoteToInvoice(const QString &tenantId, const QString &quoteKey,
                                            FinancialDocument *invoiceOut, QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the quotation was not converted."))) return false;
    FinancialDocument quote;
    if (!m_tables.documents.find(tenant, quoteKey, &quote))
        return fail(error, QStringLiteral("The quotation was not found."));
    if (quote.doc_type != QLatin1String("quote"))
        return fail(error, QStringLiteral("%1 is not a quotation.").arg(quote.doc_number));
    // This stops a second conversion, which would bill the client and take the goods from stock
    // twice.
    if (quote.status == QLatin1String("paid"))
        return fail(error, QStringLiteral("%1 was already converted into an invoice.").arg(quote.doc_number));
    if (quote.status == QLatin1String("void"))
        return fail(error, QStringLiteral("%1 is void and cannot be invoiced.").arg(quote.doc_number));

    // Starts from a full copy, so lines, amounts, currency and client carry over. What identifies
    // the quotation or belongs to its own life must therefore be replaced below, and a new field
    // of that sort needs resetting here too.
    FinancialDocument invoice = quote;
    invoice.id = VaultCore::newUuid();
    invoice.local_uuid = invoice.id;
    invoice.doc_type = QStringLiteral("invoice");
    invoice.doc_number = m_tables.documents.nextNumber(tenant, invoice.doc_type, m_core.today());
    invoice.status = QStringLiteral("sent");
    invoice.notes = convertedNotes(quote);
    invoice.created_at = m_core.nowIso();
    invoice.updated_at.clear();
    invoice.is_synced = false;
    // The invoice is a new sale: it is signed and paid on its own, so the
    // quotation's fiscal stamp and payment records stay behind.
    QJsonObject meta = metadataOf(quote);
    for (const char *key : {"kra_control_code", "kra_invoice_number", "kra_qr_code_url", "fiscal_regime",
                            "fiscal_profile", "seller_tax_id", "signed_at", "amount_paid", "last_payment_at",
                            "payment_reference", "payment_history", "split_payments", kIssuedPaymentMethodKey})
        meta.remove(QLatin1String(key));
    // Metadata left without keys is stored as an empty string, not as "{}".
    invoice.metadata = meta.isEmpty() ? QString() : compact(meta);
    // The invoice sells the quoted goods: they leave the shelf now. It bills
    // the quoted client as one of the customers, found or added.
    if (!settleInvoiceStock(scope, m_tables, m_core.today(), invoice, nullptr, error) ||
        !m_parties.linkCustomer(scope, invoice, error))
        return false;
    // InsertOnly, because the id is new and no existing document may be overwritten; the quotation
    // below is an existing row and is written with Upsert.
    if (!m_tables.documents.write(scope, invoice, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;
    quote.status = QStringLiteral("paid");
    if (!m_tables.documents.write(scope, quote, DocumentsTable::Write::Upsert, QStringLiteral("upsert"), error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + invoice.doc_number);
    if (!scope.commit(error, QStringLiteral("The quotation could not be converted."))) return false;
    // Filled last, so a caller never receives an invoice that the vault did not keep.
    if (invoiceOut) *invoiceOut = invoice;
    return true;
}

// Turns a purchase order into one unpaid supplier bill for its whole amount and marks the order
// "paid". As with quotations, the checks, the bill, the supplier link and the order's new status
// share one scope.
bool DocumentArchive::convertLpoToBill(const QString &tenantId, const QString &lpoKey, ExpenseBill *billOut,
                                       QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the LPO was not converted."))) return false;
    FinancialDocument lpo;
    if (!m_tables.documents.find(tenant, lpoKey, &lpo))
        return fail(error, QStringLiteral("The purchase order was not found."));
    if (lpo.doc_type != QLatin1String("purchase_order"))
        return fail(error, QStringLiteral("%1 is not a purchase order.").arg(lpo.doc_number));
    if (lpo.status == QLatin1String("paid"))
        return fail(error, QStringLiteral("%1 is already billed or received in full.").arg(lpo.doc_number));
    if (lpo.status == QLatin1String("void"))
        return fail(error, QStringLiteral("%1 is void and cannot be billed.").arg(lpo.doc_number));
    // Goods received against the order were billed with their note; a bill
    // for the whole order on top would charge them twice.
    DocumentQuery received;
    received.docType = QStringLiteral("grn");
    received.sourceDocId = lpo.id;
    // One row is enough: the question is only whether any goods received note names this order as
    // its source.
    received.limit = 1;
    if (!m_tables.documents.list(tenant, received).empty())
        return fail(error, QStringLiteral("Goods were already received against %1; their supplier bills carry "
                                          "them.")
                               .arg(lpo.doc_number));

    ExpenseBill bill;
    bill.id = VaultCore::newUuid();
    bill.tenant_id = tenant;
    bill.record_type = QStringLiteral("bill");
    // Taken inside the scope, so the number and the bill that uses it belong to the same
    // transaction.
    bill.ref_number = m_journalPort.nextLedgerReference(tenant, QStringLiteral("BILL"));
    // An order without a supplier name still gets a bill, under the plain word "Supplier". That
    // word is no real party, so the vendor link below is skipped by the same blank test.
    bill.vendor_name = lpo.customer_name.trimmed().isEmpty() ? QStringLiteral("Supplier") : lpo.customer_name;
    bill.expense_account_code = QStringLiteral("5000");
    bill.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
    bill.paid_from_account_code = QStringLiteral("1010");
    bill.payment_method = QStringLiteral("Bank Transfer");
    bill.status = QStringLiteral("unpaid");
    bill.currency = lpo.currency;
    bill.subtotal = lpo.subtotal;
    bill.tax_amount = lpo.tax_total;
    bill.total_amount = lpo.grand_total;
    bill.amount_paid = 0;
    bill.expense_date = m_core.todayIso();
    // Payment falls due 30 calendar days after the day of conversion, not after the order's own
    // date.
    bill.due_date = m_core.today().addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    bill.notes = convertedNotes(lpo);
    // The supplier the order names is the bill's.
    if (!lpo.customer_name.trimmed().isEmpty() && !linkBillVendor(m_core, m_tables, scope, bill, true, error)) return false;
    // Comes after the vendor link and before the write, so the stored row includes what either of
    // them set on the bill.
    m_expensePort.prepareExpenseBill(bill);
    if (!m_expensePort.writeExpenseBillRow(scope, bill, true, error)) return false;
    // Closes the order: the test above then refuses another bill, and figures() no longer counts
    // it among the open orders.
    lpo.status = QStringLiteral("paid");
    if (!m_tables.documents.write(scope, lpo, DocumentsTable::Write::Upsert, QStringLiteral("upsert"), error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + bill.ref_number);
    if (!scope.commit(error, QStringLiteral("The LPO could not be converted."))) return false;
    if (billOut) *billOut = bill;
    return true;
}

// Matches the key exactly, case included. An empty result means an unknown kind, which
// archiveFinancialStatement() takes as its refusal.
QString DocumentArchive::statementNumberPrefix(const QString &kind)
{
    for (const StatementKind &k : kStatementKinds)
        if (kind == QLatin1String(k.key)) return QString::fromLatin1(k.prefix);
    return QString();
}

// The one amount shown for an archived statement. A balance sheet adds up its assets, negative
// ones included. Other kinds get the debit column of a trial balance: positive balances of debit
// accounts and negative ones of the rest. Assets of 500, a liability of -20 and income of 300 give
// 520.
double DocumentArchive::statementHeadlineTotal(const QString &tenantId, const QString &kind)
{
    const std::vector<LedgerAccount> accounts = m_balances ? m_balances(tenantId) : std::vector<LedgerAccount>{};
    double total = 0;
    const bool balanceSheet = kind == QLatin1String("balance_sheet");
    for (const LedgerAccount &a : accounts) {
        if (balanceSheet) {
            if (a.account_type == QLatin1String("Asset")) total += a.balance;
        } else if (debitNatural(a.account_type)) {
            if (a.balance > 0) total += a.balance;
        } else if (a.balance < 0) {
            // Balances carry the sign of the account's own side, so a credit account below zero
            // stands in the debit column; subtracting the negative adds its size.
            total -= a.balance;
        }
    }
    return total;
}

// How far the books are from balancing: debit-side balances less credit-side ones, 0 when they
// agree. Assets of 1000 and costs of 200 against liabilities of 400, equity of 500 and income of
// 300 give 0. A positive result means too much on the debit side.
double DocumentArchive::statementVariance(const QString &tenantId, const QString &kind)
{
    const std::vector<LedgerAccount> accounts = m_balances ? m_balances(tenantId) : std::vector<LedgerAccount>{};
    double variance = 0;
    if (kind == QLatin1String("balance_sheet")) {
        for (const LedgerAccount &a : accounts) {
            if (a.account_type == QLatin1String("Asset"))
                variance += a.balance;
            else if (a.account_type == QLatin1String("Liability") || a.account_type == QLatin1String("Equity"))
                variance -= a.balance;
            else if (debitNatural(a.account_type))
                variance += a.balance; // costs not yet closed into equity
            else
                variance -= a.balance; // income not yet closed into equity
        }
    } else {
        for (const LedgerAccount &a : accounts)
            variance += debitNatural(a.account_type) ? a.balance : -a.balance;
    }
    // Less than half a hundredth is left over from adding doubles, not a real difference: 0.004
    // becomes 0, while 0.01 is reported with its sign.
    return std::abs(variance) < 0.005 ? 0.0 : variance;
}

// Saves a statement as a document of its own, with its headline amount, title and period. Only
// these are stored, not the account lines. The kind and period are checked before the vault is
// locked; a period of a single day is valid.
bool DocumentArchive::archiveFinancialStatement(const QString &tenantId, const StatementSnapshot &snapshot,
                                                FinancialDocument *archived, QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    const QString prefix = statementNumberPrefix(snapshot.kind);
    if (prefix.isEmpty()) return fail(error, QStringLiteral("Choose a statement type to archive."));
    if (!snapshot.periodFrom.isValid() || !snapshot.periodTo.isValid() || snapshot.periodTo < snapshot.periodFrom)
        return fail(error, QStringLiteral("The statement period is not valid."));
    // The currency is settled first because the headline is rounded to its smallest unit.
    QString currency = m_core.loadTenantProfile().base_currency.trimmed();
    if (currency.isEmpty()) currency = QStringLiteral("KES");
    const double headline = roundToMinorUnit(statementHeadlineTotal(tenant, snapshot.kind), currency);

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the statement was not archived."))) return false;
    // One series for the six kinds: above the highest sequence any of them used.
    qint64 highest = 0;
    // Read inside the scope that inserts the document, so the number found stays the highest until
    // the new one is saved. If TB reached 7 and VAT reached 9, the next statement of any kind
    // takes 10.
    for (const StatementKind &k : kStatementKinds)
        highest = std::max(highest, m_tables.documents.highestSequence(tenant, QString::fromLatin1(k.prefix)));
    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("financial_statement");
    // Prefix, year and month, then the sequence filled with zeros to four digits: 42 becomes 0042.
    // From 10000 on the number is written in full, not cut.
    doc.doc_number = QStringLiteral("%1-%2-%3")
                         .arg(prefix, m_core.today().toString(QStringLiteral("yyyyMM")))
                         .arg(highest + 1, 4, 10, QLatin1Char('0'));
    // A snapshot owes nothing: with this status the list reads its total as paid and its balance
    // due as 0.
    doc.status = QStringLiteral("paid");
    doc.currency = currency;
    doc.customer_name = snapshot.title;
    doc.notes = QStringLiteral("Archived Snapshot · ") + snapshot.periodLabel;
    doc.subtotal = headline;
    doc.grand_total = headline;
    doc.created_at = m_core.nowIso();
    // The kind and period are kept as data as well, so they need not be read back out of the title
    // or notes.
    doc.metadata = compact(QJsonObject{
        {QStringLiteral("statement_kind"), snapshot.kind},
        {QStringLiteral("period_from"), snapshot.periodFrom.toString(Qt::ISODate)},
        {QStringLiteral("period_to"), snapshot.periodTo.toString(Qt::ISODate)},
    });
    if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"), error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    if (!scope.commit(error, QStringLiteral("The statement could not be archived."))) return false;
    if (archived) *archived = doc;
    return true;
}

} // namespace solvanta
