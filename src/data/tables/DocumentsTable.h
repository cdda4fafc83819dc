// The owner of the `documents` table and of its index of payment references:
// the only code that writes them. Besides the record's own columns it keeps two
// plain links read from the sealed metadata so that reads can use an index:
// the customer a document names and the sale a credit note returns against, and two plain
// figures the ledger sums: the amount recorded as paid and the schedule that defers a
// prepayment's revenue; and what a customer's account reads without opening
// the row: the debt-repayment flag, a credit note's credit left on the
// account, and keyed digests of the customer's phone and name. Reads are
// served by indexes:
// newest first with a limit, a created_at range, one kind, one customer, aggregates, a document by id or
// local uuid, and a payment reference (an M-Pesa code) among all sales, split-tender legs included.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/BookRules.h"
#include "records/DecimalAmount.h"
#include "records/DocumentQuery.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace solvanta {

class RunningTotalsAsWritten;
struct BoundDocumentFigures;
class ShiftPort;

// clang-format off
SOLVANTA_TABLE_COLUMNS(FinancialDocument, "documents", "doc:",
    plain(&FinancialDocument::id),
    plain(&FinancialDocument::tenant_id).keptOnUpdate(),
    plain(&FinancialDocument::doc_type),
    plain(&FinancialDocument::doc_number),
    plain(&FinancialDocument::status),
    plain(&FinancialDocument::currency),
    plain(&FinancialDocument::subtotal).nonNegative(),
    plain(&FinancialDocument::tax_total).nonNegative(),
    plain(&FinancialDocument::discount_amt).nonNegative(),
    plain(&FinancialDocument::grand_total).nonNegative(),
    sealed(&FinancialDocument::customer_name),
    sealed(&FinancialDocument::customer_phone),
    sealed(&FinancialDocument::customer_email),
    plain(&FinancialDocument::payment_method),
    sealed(&FinancialDocument::notes),
    sealed(&FinancialDocument::line_items),
    plain(&FinancialDocument::created_at).keptOnUpdate(),
    plain(&FinancialDocument::updated_at),
    plain(&FinancialDocument::is_synced),
    plain(&FinancialDocument::local_uuid).keptOnUpdate(),
    sealed(&FinancialDocument::metadata))
// clang-format on

class DocumentsTable : public RecordTable<FinancialDocument> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // Newest first (created_at), as the query asks.
    std::vector<FinancialDocument> list(const QString &tenantId, const DocumentQuery &query);
    // The same rows handed to `visit` one at a time as they are read, so a
    // reader of every document holds one at a time; `visit` returning false
    // stops the read. Without `withLines` the line items are neither read
    // nor opened (they come back empty): for readers that need the totals.
    void forEach(const QString &tenantId, const DocumentQuery &query,
                 const std::function<bool(FinancialDocument &&)> &visit, bool withLines = true) const;
    // The same with each row's sealed columns left as stored, for a reader
    // that opens them on other threads (openStored()).
    void forEachStored(const QString &tenantId, const DocumentQuery &query,
                       const std::function<bool(FinancialDocument &&, StoredSeals &&)> &visit,
                       bool withLines = true) const;
    DocumentTotals totals(const QString &tenantId, const DocumentQuery &query);

    // --- customer accounts ---
    // A customer as the account reads find its documents: those naming its id
    // and, among those naming no customer id, those carrying its phone (seven
    // digits or more, compared on the last nine) or its name (trimmed, letter
    // case ignored). Only documents that reach an account are read: not void,
    // and no quotes, pro-formas, purchase orders, delivery notes or goods
    // received. Nothing sealed is opened: the keys are kept beside each row
    // as keyed digests.
    struct AccountHolder {
        QString customerId;
        QString phone;
        QString name;
    };
    // What an account counts of a document, or of a group of documents of
    // one kind summed.
    struct AccountFigures {
        QString docType;
        bool paidInFull = false;    // status "paid"
        bool debtRepayment = false; // a receipt paying an opening debt
        double grandTotal = 0;
        double paid = 0;          // recorded as paid, at most the total
        double accountCredit = 0; // of a credit note: what it left on the account
    };
    // What the document (or the group) puts on the account: a sale paid at
    // the till both charges and pays; a debt repayment pays; a credit note
    // pays with what it left on the account (what it offset against invoices
    // shows as their payment); anything else charges its total and pays what
    // was recorded as paid.
    struct AccountEntry {
        double debit = 0;
        double credit = 0;
    };
    static AccountEntry accountEntry(const AccountFigures &f);
    struct AccountRow : AccountFigures {
        QString id;
        QString docNumber;
        QString status;
        QString paymentMethod;
        QString createdAt;
    };
    // The holder's documents, oldest first.
    std::vector<AccountRow> accountRows(const QString &tenantId, const AccountHolder &holder);
    // The invoices still owing more than 0.01 (neither paid nor void), newest
    // first, from the plain columns. An invoice naming a customer id found in
    // `holders` (id to name and phone) takes the customer's name and phone from
    // there; only the others have theirs opened.
    struct OpenInvoice {
        QString docNumber;
        QString currency;
        QString customerName;
        QString customerPhone;
        QString createdAt;
        double balance = 0;
    };
    std::vector<OpenInvoice> openInvoices(const QString &tenantId,
                                          const QHash<QString, std::pair<QString, QString>> &holders = {});
    // The figures summed by kind and by the holder keys each document
    // carries, of the documents that can leave something owed (not a sale
    // paid at the till, nor another document marked paid, but a credit
    // note): `holder`'s, or every holder's of the tenant. Each sum is exact
    // to the thousandth (and so to the cent) up to kBalanceBound.
    struct AccountGroup : AccountFigures {
        QString customerId;
        QString phoneKey; // digest; empty when the document names a customer id or has no phone
        QString nameKey;  // likewise
    };
    std::vector<AccountGroup> accountGroups(const QString &tenantId, const AccountHolder *holder = nullptr);
    // The digests a holder's phone and name are kept under (empty when it has
    // none that matches).
    QString accountPhoneKey(const QString &phone) const;
    QString accountNameKey(const QString &name) const;
    // How many lines the document has (its lines are opened, not parsed).
    int lineCount(const QString &tenantId, const QString &id);
    // The tenant's document whose id or local uuid is `key` (the newest when
    // several match).
    bool find(const QString &tenantId, const QString &key, FinancialDocument *out);
    // The tenant's document numbered `number` (trimmed; as typed, else upper-cased).
    bool findByNumber(const QString &tenantId, const QString &number, FinancialDocument *out);
    // The id of the tenant's document with that local uuid, else that id.
    QString idForKey(const QString &tenantId, const QString &key);
    // The newest of the tenant's documents whose payment reference, or the
    // reference of one of its split-tender legs, is `reference` (trimmed,
    // letter case ignored).
    bool findByPaymentReference(const QString &tenantId, const QString &reference, FinancialDocument *out);
    // Highest sequence the tenant used with the number prefix ("INV", "RCP").
    qint64 highestSequence(const QString &tenantId, const QString &prefix);
    // "INV", "RCP", "QUO", … by document kind; "INV" for every other kind.
    static QString numberPrefix(const QString &docType);
    // The tender legs kept beside a row in its plain split_legs column
    // (mixedTenderLegs of its metadata), in their order; none for ''.
    static std::vector<TenderLeg> tenderLegsOf(const QString &splitLegs);
    // PREFIX-yyyyMM-NNNN, one above the highest sequence of the prefix.
    QString nextNumber(const QString &tenantId, const QString &docType, const QDate &localDate);

    // --- writes, in the caller's scope ---
    // AsGiven: an upsert of a document made elsewhere (a file imported, the
    // demo business), which names its seller itself or none.
    enum class Write { Upsert, InsertOnly, AsGiven };
    // The row (created_at kept or stamped now, updated_at now, local uuid the
    // id when empty), its payment references and, when `outboxOperation` is
    // not empty, its outbox row with `outboxPayload` (the standard payload
    // when that is empty). False with the reason in *error.
    // A sale (a receipt, an invoice, a debit note) that names no seller is
    // filed under the seller the session names (see setSellerPort) when it
    // is new, and keeps the one it was stored with when it is written again.
    bool write(WriteScope &scope, const FinancialDocument &doc, Write mode, const QString &outboxOperation,
               QString *error, const QJsonObject &payload = QJsonObject());
    // The outbox payloads this owner writes itself, around line items it has
    // written out once already.
    enum class Payload {
        Standard, // outboxPayload()
        Sale,     // a till sale's: without the customer's email, with the payment method
    };
    // The same, with the outbox row's payload of the given shape.
    bool write(WriteScope &scope, const FinancialDocument &doc, Write mode, const QString &outboxOperation,
               QString *error, Payload shape);
    // The same for a writer that has just written the document's metadata
    // from `metadata`: its columns are read from that object, not parsed
    // again from the text.
    bool write(WriteScope &scope, const FinancialDocument &doc, Write mode, const QString &outboxOperation,
               QString *error, Payload shape, const QJsonObject &metadata);
    // A document made ready to be written, on any thread, with everything
    // but its place in the vault: the row as stored (stamps and line
    // costs), its columns as they bind (sealed ones sealed), the link,
    // holder and cost columns, the digests of its payment references and,
    // when it is queued, its outbox payload sealed. write() is one of these
    // made and written at once.
    struct PreparedDocument {
        // Texts as they bind (UTF-8), one after another in one buffer.
        struct Utf8Texts {
            QByteArray bytes;
            std::vector<int> ends; // where each text ends in `bytes`
            void append(const QString &text);
            int size() const { return int(ends.size()); }
            const char *data(int i) const { return bytes.constData() + (i ? ends[std::size_t(i - 1)] : 0); }
            int length(int i) const { return ends[std::size_t(i)] - (i ? ends[std::size_t(i - 1)] : 0); }
        };
        FinancialDocument row;
        BoundRow bound;
        QStringList extra;
        QStringList referenceDigests;
        QString outboxOperation;
        QByteArray outboxSealed; // as it binds (UTF-8): made on the preparing thread, not the writing one
        QString failure; // why it cannot be written; empty when it can
        // `extra` and `referenceDigests` as they bind, for a writer that
        // binds them as they are (a Stream): made by readyToStream() on the
        // preparing thread, so the writing one converts nothing.
        Utf8Texts extraUtf8, digestsUtf8;
    };
    // Makes the UTF-8 texts of a prepared document a Stream binds; on any thread.
    static void readyToStream(PreparedDocument &ready);
    // What the product lines of documents are costed from when they are made
    // ready away from the vault's connection: every product of one business
    // as the scope sees it, read once (costProducts()). For a writer that
    // changes no product's cost, recipe or variants while it writes them.
    using ProductCosts = QHash<QString, InventoryItem>;
    bool costProducts(const QString &tenantId, ProductCosts *out) const;
    // Makes the document ready to be written, costing its lines from `costs`
    // (or, when null, from the vault: then only on the thread holding the
    // scope). With `outboxOperation`, the row is queued with the payload of
    // `shape`. Never fails: a document that cannot be written says why in
    // its failure.
    PreparedDocument prepare(const FinancialDocument &doc, const QString &outboxOperation, Payload shape,
                             const ProductCosts *costs, const QJsonObject *metadata = nullptr) const;
    // Writes a prepared document, its payment references and outbox row.
    bool writePrepared(WriteScope &scope, const PreparedDocument &ready, Write mode, QString *error);
    // Documents made ready and upserted by their ids one after another in
    // one scope (a restore's), each through one raw prepared statement, with
    // the work of the documents' own per-row triggers done here instead:
    // each row's change stamp given as it is written (ChangeStamps.h), the
    // signed-in business checked in code, and the marks of the numbers
    // written raised once at the end (IssuedNumbers.h). The running totals are the
    // caller's (RunningTotalsAsWritten): each row is taken out of them as
    // held before it is written and put in as stored after. begin() sets the
    // triggers aside and finish() puts them back, both in the scope's
    // transaction, so a scope that rolls back puts them back too; a stream
    // that is not finished leaves the scope to roll back.
    class Stream {
    public:
        // `totals` begun, and finished by the caller after finish().
        Stream(DocumentsTable &table, WriteScope &scope, QString tenantId, RunningTotalsAsWritten &totals);
        ~Stream();
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;
        bool begin(QString *error);
        // Writes a document made ready (queued for nobody) and its payment
        // references; *stamp is the change stamp it was given. False with
        // the reason, as writePrepared() words it.
        bool write(const PreparedDocument &ready, qint64 *stamp, QString *error);
        bool finish(QString *error);

    private:
        struct Statements;
        // The columns the running totals read, as `ready` binds them (its
        // extra columns' texts those of `texts`).
        static BoundDocumentFigures boundFigures(const PreparedDocument &ready, const PreparedDocument &texts);
        DocumentsTable &m_table;
        WriteScope &m_scope;
        QString m_tenant;
        RunningTotalsAsWritten &m_totals;
        std::unique_ptr<Statements> m_statements;
        qint64 m_last = 0; // the largest stamp written
    };
    // Replaces the metadata of a stored document (and keeps its references).
    bool writeMetadata(WriteScope &scope, const QString &tenantId, const QString &id, const QString &metadata,
                       bool markSynced);
    // Builds the payment references and customer links of documents written
    // before they were kept; once per vault.
    void ensureIndexes();
    // Deletes every payment reference the tenant's documents left (a reset of
    // the business; the documents themselves go with clearTenant()).
    bool clearTenantReferences(WriteScope &scope, const QString &tenantId);

    // Who sells now, asked of every new sale that names no seller; none
    // (the default) leaves such sales unnamed.
    void setSellerPort(ShiftPort *port) { m_sellers = port; }

    // The 13-key outbox payload of a document (of the given shape).
    static QJsonObject outboxPayload(const FinancialDocument &doc, Payload shape = Payload::Standard);
    // Its compact text in UTF-8, the line items given as their text already written.
    static QByteArray outboxPayloadUtf8(const FinancialDocument &doc, const QByteArray &linesUtf8,
                                        Payload shape = Payload::Standard);

private:
    // The columns the owner writes beside the record's: the links, the
    // holder's keys and the cost of goods, in the order they bind.
    static const QStringList &extraColumns();
    // Steps the rows forEach() reads, handing `each` the statement at each.
    void walk(const QString &tenantId, const DocumentQuery &query, bool withLines,
              const std::function<bool(const SqlStatement &)> &each) const;
    // Gives every product line of a document that sells or returns goods the
    // unit cost it leaves stock at (kept once recorded), and sums the lines'
    // costs; false when a product could not be read.
    bool stampLineCosts(FinancialDocument &doc, double *costTotal, const ProductCosts *costs) const;
    // What the costing of a sold line reads of a product (its cost, stock
    // keeping, recipe and variants); *out empty when no such product is
    // stored; false when it could not be read.
    bool productCosting(const QString &tenantId, const QString &itemId, std::optional<InventoryItem> *out) const;
    // The costing of the product at the statement's row, its columns from
    // `first` on (cost price, stock keeping, recipe, variants).
    static InventoryItem costingAt(const SqlStatement &q, int first);
    // Keeps the cost of goods of documents written before lines kept their
    // cost; once per vault.
    void ensureCosts();
    // What the document puts on its account (debit less credit), as it is
    // to be written and as it is stored.
    DecimalAmount owedOnAccount(const PreparedDocument &ready);
    DecimalAmount storedOwedOnAccount(const QString &tenantId, const QString &id);
    // Empty unless the document, written in the scope, takes its account's
    // balance (the customer's opening debt and every document of the account,
    // exactly) past kBalanceBound: then the refusal.
    QString balanceBoundRefusal(const PreparedDocument &ready);
    bool writeDocument(WriteScope &scope, const FinancialDocument &doc, Write mode,
                       const QString &outboxOperation, QString *error, const QJsonObject &payload, Payload shape,
                       const QJsonObject *metadata = nullptr);
    bool writeLinks(WriteScope &scope, const QString &tenantId, const QString &id, const QString &metadata);
    // The holder columns of a document with this customer name and phone;
    // false when a key could not be made.
    bool holderValues(const QString &name, const QString &phone, QStringList *values) const;
    bool writeReferences(WriteScope &scope, const QString &tenantId, const QString &id,
                         const QStringList &refs, bool replacing);
    // The keyed digests the references are kept under; false in *ok when
    // one could not be made.
    QStringList referenceDigests(const QStringList &refs, bool *ok) const;
    // The same with the references' digests made already.
    bool writeReferenceDigests(WriteScope &scope, const QString &tenantId, const QString &id,
                               const QStringList &digests, bool replacing);
    static QJsonObject metadataObject(const QString &metadata);
    // Names the seller of a sale being written that names none (see
    // write()); the metadata object, when given, follows the row's text.
    void stampSeller(FinancialDocument &row, Write mode, QJsonObject *metadata);
    ShiftPort *m_sellers = nullptr;
    // The payment references a document's metadata names, trimmed and upper-cased.
    static QStringList paymentReferences(const QJsonObject &meta);
};

} // namespace solvanta
