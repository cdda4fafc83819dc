#include "data/tables/DocumentsTable.h"
#include "data/tables/DocumentFilter.h"

#include "data/ports/ShiftPort.h"
#include "data/store/SequenceNumbers.h"
#include "data/tables/JsonText.h"
#include "records/BookRules.h"
#include "records/DecimalAmount.h"
#include "records/Parties.h"
#include "records/ValueBounds.h"
#include "vault/ChangeStamps.h"
#include "vault/IssuedNumbers.h"
#include "vault/RunningTotals.h"
#include "vault/TriggersAside.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace solvanta {

namespace {

constexpr char kLinksBuiltKey[] = "document_links_built_v8";
constexpr char kCostsBuiltKey[] = "document_costs_built_v1";
constexpr char kReferencePurpose[] = "payment_reference";
constexpr char kAccountPhonePurpose[] = "account_phone";
constexpr char kAccountNamePurpose[] = "account_name";

QString referenceKey(const QString &reference)
{
    return reference.trimmed().toUpper();
}

QString metaText(const QJsonObject &meta, const char *key)
{
    return meta.value(QLatin1String(key)).toString().trimmed();
}

// --- a document's line items as compact JSON text, written directly ---
//
// Every sale writes its lines out once for the sealed column and the outbox
// payload; through QJsonObject and QJsonDocument that was a sixth of a sale's
// CPU. The text is byte for byte what the record writer and
// QJsonDocument::toJson(Compact) give, so readers and the cloud see no
// difference; the tests compare the two.

// A new field of a line item must be written here too.
static_assert(std::tuple_size_v<std::remove_cv_t<decltype(recordFields<DocumentLineItem>)>> == 12,
              "a line item field was added: write it in lineItemsUtf8");

QByteArray lineItemsUtf8(const QList<DocumentLineItem> &lines)
{
    QByteArray out;
    out.reserve(400 * lines.size() + 2);
    out += '[';
    bool firstLine = true;
    for (const DocumentLineItem &line : lines) {
        if (!firstLine) out += ',';
        firstLine = false;
        const LineFigures f = line.figures();
        out += '{';
        // The record's fields and the figures the writer adds, in key order.
        JsonText::ObjectWriter o{out};
        o.text("description", line.name);
        o.number("discount_amount", f.discount);
        o.number("discount_percent", line.discount_percent);
        if (!line.item_id.isEmpty()) o.text("item_id", line.item_id);
        o.text("name", line.name);
        o.number("qty", line.qty);
        o.number("quantity", line.qty);
        if (!line.serial_numbers.isEmpty()) {
            o.key("serial_numbers");
            out += '[';
            for (qsizetype i = 0; i < line.serial_numbers.size(); ++i) {
                if (i > 0) out += ',';
                JsonText::appendString(out, line.serial_numbers.at(i));
            }
            out += ']';
        }
        o.number("subtotal", f.net);
        o.number("tax_amount", f.tax);
        o.text("tax_name", QStringLiteral("VAT"));
        o.number("tax_rate", line.tax_rate);
        o.number("total", f.total);
        o.text("unit", line.unit);
        if (line.unit_cost > 0) o.number("unit_cost", line.unit_cost);
        o.number("unit_price", line.unit_price);
        if (!line.variant_id.isEmpty()) o.text("variant_id", line.variant_id);
        if (!line.warranty_expires_at.isEmpty()) o.text("warranty_expires_at", line.warranty_expires_at);
        if (line.warranty_months > 0) {
            o.key("warranty_months");
            out += QByteArray::number(qint64(line.warranty_months));
        }
        out += '}';
    }
    out += ']';
    return out;
}

// The plain columns kept beside the record's, read from its metadata: the
// customer and the returned sale, so that reads by them use an index; what the
// ledger's figures sum, the amount recorded as paid and the schedule that
// carries the revenue of a prepayment; and what a customer's account counts, a
// receipt paying an opening debt and what a credit note left on the account
// ('' when it names none: the whole total); and a receipt for money paid into
// a customer's wallet, which the figures hold as unearned until it is spent;
// and whether a fiscal device signed the document (its control code), which
// the archive's rows show without opening the row; and the part of it that is
// another party's money, which no sales figure counts.
const QStringList &linkColumns()
{
    static const QStringList columns{QStringLiteral("customer_id"),    QStringLiteral("source_doc_id"),
                                     QStringLiteral("amount_paid"),    QStringLiteral("deferred_schedule_id"),
                                     QStringLiteral("debt_repayment"), QStringLiteral("account_credit"),
                                     QStringLiteral("wallet_deposit"), QStringLiteral("deposit_part"),
                                     QStringLiteral("split_legs"),     QStringLiteral("refund_method"),
                                     QStringLiteral("fiscal_signed"),  QStringLiteral("others_part")};
    return columns;
}

// The legs of a document whose money came in more than one tender (a split
// sale, or payments in more than one method) as the books post them,
// [[method, amount], ...] in compact JSON ('' when one method brought it
// all); the legs' references stay in the sealed metadata.
QString splitLegs(const QJsonObject &meta)
{
    const std::vector<TenderLeg> mixed = mixedTenderLegs(meta);
    if (mixed.empty()) return QString();
    QJsonArray legs;
    for (const TenderLeg &leg : mixed)
        legs.append(QJsonArray{leg.method, leg.amount});
    return QString::fromUtf8(QJsonDocument(legs).toJson(QJsonDocument::Compact));
}

// A figure's text as the extra columns take it, QString::number(v, 'g', 17):
// a whole number well inside a double's exact range (an amount paid, a cost
// of nothing) is its digits, without the precision formatter.
QString figureText(double v)
{
    if (std::trunc(v) == v && std::fabs(v) < 1e15 && !std::signbit(v)) return QString::number(qint64(v));
    return QString::number(v, 'g', 17);
}

QStringList linkValues(const QJsonObject &meta)
{
    const double paid = std::max(meta.value(QLatin1String("amount_paid")).toDouble(), 0.0);
    const QJsonValue credit = meta.value(QLatin1String("account_credit"));
    const bool repayment = meta.value(QLatin1String(kAccountPaymentKey)) == QJsonValue(true);
    const bool deposit = meta.value(QLatin1String("wallet_deposit")) == QJsonValue(true);
    // A credit note links the sale it returns against, a goods received
    // note the purchase order it receives against.
    QString source = metaText(meta, "original_doc_id");
    if (source.isEmpty()) source = metaText(meta, "source_lpo_id");
    return {metaText(meta, "customer_id"),
            source,
            figureText(paid),
            meta.value(QLatin1String("deferred_schedule_id")).toString(),
            repayment ? QStringLiteral("1") : QStringLiteral("0"),
            credit.isDouble() ? QString::number(credit.toDouble(), 'g', 17) : QString(),
            deposit ? QStringLiteral("1") : QStringLiteral("0"),
            figureText(depositPart(meta)),
            splitLegs(meta),
            metaText(meta, "refund_method"),
            metaText(meta, "kra_control_code").isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
            figureText(othersMoneyPart(meta))};
}

// The holder keys kept beside the record's, as keyed digests of the
// customer's phone and name.
const QStringList &holderColumns()
{
    static const QStringList columns{QStringLiteral("account_phone_key"), QStringLiteral("account_name_key")};
    return columns;
}

// Documents that reach a customer's account.
constexpr char kOnAccount[] =
    "status <> 'void' AND doc_type NOT IN ('quote', 'proforma_invoice', 'purchase_order', 'delivery_note', "
    "'grn')";
// Of those, the ones that can leave something owed: a sale paid at the till
// and any other document marked paid (but a credit note) charge what they
// pay. The vault keeps a covering index with this condition, word for word.
constexpr char kCanOwe[] = "(doc_type = 'credit_note' OR (doc_type = 'receipt' AND debt_repayment <> 0) OR "
                           "(doc_type <> 'receipt' AND status <> 'paid'))";

} // namespace

DocumentFilter documentFilter(const QString &tenantId, const DocumentQuery &q)
{
    DocumentFilter f;
    f.where = QStringLiteral("WHERE tenant_id = ?");
    f.values << tenantId;
    if (!q.docType.isEmpty()) {
        f.where += QStringLiteral(" AND doc_type = ?");
        f.values << q.docType;
    }
    if (!q.docTypes.isEmpty()) {
        QStringList marks;
        for (const QString &type : q.docTypes) {
            marks << QStringLiteral("?");
            f.values << type;
        }
        f.where += QStringLiteral(" AND doc_type IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (q.statusClass == DocumentQuery::StatusClass::Settled)
        f.where += QStringLiteral(" AND (status = 'paid' OR doc_type IN ('receipt', 'financial_statement'))");
    else if (q.statusClass == DocumentQuery::StatusClass::Open)
        f.where += QStringLiteral(
            " AND status NOT IN ('paid', 'void') AND doc_type NOT IN ('receipt', 'financial_statement')");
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
    // Through a day number and back, text that is no date gives NULL and an
    // impossible date ("2026-02-30") moves on, so only a real date reads back
    // as itself.
    if (q.undated)
        f.where += QStringLiteral(
            " AND date(julianday(substr(created_at, 1, 10))) IS NOT substr(created_at, 1, 10)");
    return f;
}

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
    qint64 stored = 0;
    if (!connection()) {
    } else if (!prefix.contains(QLatin1Char('-'))) {
        // Every sale asks this: the statement is prepared once. The series
        // expression matches the prefix exactly, so the index answers with one
        // probe; sequences past the series' range are passed over.
        static const QString sql = QStringLiteral("SELECT %1 FROM documents WHERE tenant_id = ? AND %2 = ? "
                                                  "AND %1 < ? ORDER BY %1 DESC LIMIT 1;")
                                       .arg(sequenceExpr("doc_number"), seriesExpr("doc_number"));
        CachedStatement q = prepared(sql);
        q->bind(1, tenantId).bind(2, prefix).bind(3, kNumberSequenceLimit);
        if (q->next()) stored = std::max<qint64>(0, q->int64(0));
    } else {
        stored = solvanta::highestSequence(connection(), "documents", "doc_number", tenantId, prefix);
    }
    return std::max(stored, issuedNumberMark(tenantId, prefix));
}

QString DocumentsTable::nextNumber(const QString &tenantId, const QString &docType, const QDate &localDate)
{
    const QString prefix = numberPrefix(docType);
    // The month as "yyyyMM" writes it; a year of four digits without the
    // date formatter, which every sale asked.
    const int year = localDate.year();
    const QString month = year >= 1000 && year <= 9999
                              ? QString::number(year * 100 + localDate.month())
                              : localDate.toString(QStringLiteral("yyyyMM"));
    return QStringLiteral("%1-%2-%3").arg(prefix, month, padSequence(highestSequence(tenantId, prefix) + 1));
}

std::vector<FinancialDocument> DocumentsTable::list(const QString &tenantId, const DocumentQuery &query)
{
    std::vector<FinancialDocument> docs;
    if (query.limit > 0) docs.reserve(std::size_t(query.limit));
    forEach(tenantId, query, [&docs](FinancialDocument &&doc) {
        docs.push_back(std::move(doc));
        return true;
    });
    return docs;
}

void DocumentsTable::forEach(const QString &tenantId, const DocumentQuery &query,
                             const std::function<bool(FinancialDocument &&)> &visit, bool withLines) const
{
    walk(tenantId, query, withLines, [&](const SqlStatement &q) { return visit(readRow(q)); });
}

void DocumentsTable::forEachStored(const QString &tenantId, const DocumentQuery &query,
                                   const std::function<bool(FinancialDocument &&, StoredSeals &&)> &visit,
                                   bool withLines) const
{
    walk(tenantId, query, withLines, [&](const SqlStatement &q) {
        StoredSeals seals;
        FinancialDocument row = readRowStored(q, &seals);
        return visit(std::move(row), std::move(seals));
    });
}

void DocumentsTable::walk(const QString &tenantId, const DocumentQuery &query, bool withLines,
                          const std::function<bool(const SqlStatement &)> &each) const
{
    QMutexLocker lock(&mutex());
    if (!connection()) return;
    const DocumentFilter f = documentFilter(tenantId, query);
    // An empty text in place of the sealed lines: nothing to read or open.
    static const QString withoutLines = [] {
        QString sql = selectSql();
        sql.replace(QStringLiteral(", line_items_enc,"), QStringLiteral(", '' AS line_items_enc,"));
        return sql;
    }();
    // A page of a period walks the date index from the newest and stops at
    // the page's end: only the rows returned are read and opened.
    QString sql = (withLines ? selectSql() : withoutLines) + f.where + QStringLiteral(" ORDER BY created_at DESC");
    if (query.limit > 0) sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(query.limit).arg(std::max(0, query.offset));
    SqlStatement q(connection(), sql);
    for (int i = 0; i < f.values.size(); ++i)
        q.bind(i + 1, f.values.at(i));
    while (q.next())
        if (!each(q)) return;
}

namespace {

// Elements of a JSON array text, counted without parsing them.
int topLevelElements(const QString &json)
{
    int depth = 0, commas = 0;
    bool inString = false, escaped = false, any = false;
    for (const QChar ch : json) {
        const char16_t c = ch.unicode();
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            any = any || depth == 1;
            break;
        case u'[':
        case u'{':
            any = any || depth == 1;
            ++depth;
            break;
        case u']':
        case u'}':
            --depth;
            break;
        case u',':
            if (depth == 1) ++commas;
            break;
        case u' ':
        case u'\n':
        case u'\t':
        case u'\r':
            break;
        default:
            any = any || depth == 1;
        }
    }
    return any ? commas + 1 : 0;
}

} // namespace

QString DocumentsTable::accountPhoneKey(const QString &phone) const
{
    const QString key = Customer::phoneKey(phone);
    return key.size() >= 7 ? keyedDigest(QLatin1String(kAccountPhonePurpose), key) : QString();
}

QString DocumentsTable::accountNameKey(const QString &name) const
{
    const QString key = Customer::nameKey(name);
    return key.isEmpty() ? QString() : keyedDigest(QLatin1String(kAccountNamePurpose), key);
}

namespace {

// The rows of a holder's documents, as a derived table, and its values: one
// indexed read per key the holder has (an empty key would match every
// document without one), a document carrying both the phone and the name
// read once. The key reads repeat the conditions of their partial indexes
// word for word, so that SQLite uses them.
struct HolderSource {
    QString table;
    QStringList values;
};

HolderSource holderSource(const QString &tenantId, const QString &customerId, const QString &phoneKey,
                          const QString &nameKey, bool canOweOnly)
{
    // Only what can leave something owed is read from the covering index
    // alone.
    const QString select =
        canOweOnly ? QStringLiteral("SELECT customer_id, account_phone_key, account_name_key, doc_type, status, "
                                    "debt_repayment, grand_total, amount_paid, account_credit, refund_method "
                                    "FROM documents WHERE tenant_id = ? AND %1 AND %2 AND ")
                         .arg(QLatin1String(kOnAccount), QLatin1String(kCanOwe))
                   : QStringLiteral("SELECT id, customer_id, account_phone_key, account_name_key, doc_type, "
                                    "doc_number, status, payment_method, created_at, debt_repayment, grand_total, "
                                    "amount_paid, account_credit, refund_method, rowid AS seq FROM documents "
                                    "WHERE tenant_id = ? "
                                    "AND %1 AND ")
                         .arg(QLatin1String(kOnAccount));
    HolderSource f;
    QStringList reads;
    if (!customerId.isEmpty()) {
        reads << select + QStringLiteral("customer_id = ?");
        f.values << tenantId << customerId;
    }
    if (!phoneKey.isEmpty()) {
        reads << select + QStringLiteral("customer_id = '' AND account_phone_key <> '' AND account_phone_key = ?");
        f.values << tenantId << phoneKey;
    }
    if (!nameKey.isEmpty()) {
        QString read = select + QStringLiteral("customer_id = '' AND account_name_key <> '' AND account_name_key = ?");
        f.values << tenantId << nameKey;
        if (!phoneKey.isEmpty()) {
            read += QStringLiteral(" AND account_phone_key <> ?");
            f.values << phoneKey;
        }
        reads << read;
    }
    f.table = QLatin1Char('(') + reads.join(QLatin1String(" UNION ALL ")) + QLatin1Char(')');
    return f;
}

// "paid" status, the debt flag, the total, the paid part and the credit left,
// as columns from `first` on.
void readFigures(const SqlStatement &q, int first, DocumentsTable::AccountFigures &f)
{
    f.paidInFull = q.integer(first) != 0;
    f.debtRepayment = q.integer(first + 1) != 0;
    f.grandTotal = q.real(first + 2);
    f.paid = q.real(first + 3);
    f.accountCredit = q.real(first + 4);
}

// The figures of readFigures, per row or summed. A sum is of whole
// thousandths, exact where a sum of doubles drifts by cents near the
// largest balances.
QString figureColumns(bool summed)
{
    const auto sum = [summed](const char *expr) {
        return summed ? QStringLiteral("SUM(CAST(ROUND((%1) * 1000) AS INTEGER)) / 1000.0")
                            .arg(QLatin1String(expr))
                      : QString::fromLatin1(expr);
    };
    // A credit note refunded in money (or into a wallet) left nothing on the
    // account, as the books post it: the rule of refundsToAccount(), in SQL.
    return QStringLiteral("status = 'paid', debt_repayment, %1, %2, %3")
        .arg(sum("grand_total"), sum("MIN(amount_paid, grand_total)"),
             sum("CASE WHEN account_credit <> '' THEN CAST(account_credit AS REAL) WHEN doc_type = 'credit_note' "
                 "AND TRIM(refund_method) <> '' AND LOWER(TRIM(refund_method)) NOT IN ('credit', 'on credit') "
                 "AND refund_method NOT LIKE '%account%' AND refund_method NOT LIKE '%deni%' THEN 0 "
                 "ELSE grand_total END"));
}

// The same rule for a document about to be written: what a credit note
// leaves on the account, by its stored figure or where its refund went.
double creditLeftOnAccount(const QString &docType, const QString &accountCredit, const QString &refundMethod,
                           double grandTotal)
{
    if (!accountCredit.isEmpty()) return accountCredit.toDouble();
    if (docType == QLatin1String("credit_note") && !refundMethod.trimmed().isEmpty() &&
        !refundsToAccount(refundMethod))
        return 0;
    return grandTotal;
}

} // namespace

DocumentsTable::AccountEntry DocumentsTable::accountEntry(const AccountFigures &f)
{
    if (f.docType == QLatin1String("credit_note")) return {0, f.accountCredit};
    if (f.docType == QLatin1String("receipt")) return {f.debtRepayment ? 0 : f.grandTotal, f.grandTotal};
    return {f.grandTotal, f.paidInFull ? f.grandTotal : f.paid};
}

std::vector<DocumentsTable::AccountRow> DocumentsTable::accountRows(const QString &tenantId,
                                                                    const AccountHolder &holder)
{
    std::vector<AccountRow> rows;
    const QString id = holder.customerId.trimmed();
    const QString phone = accountPhoneKey(holder.phone);
    const QString name = accountNameKey(holder.name);
    QMutexLocker lock(&mutex());
    if (!connection() || tenantId.isEmpty() || (id.isEmpty() && phone.isEmpty() && name.isEmpty()))
        return rows;
    const HolderSource f = holderSource(tenantId, id, phone, name, false);
    // Sorted after the reads (the unary +): ordered by an index's date
    // instead, SQLite would read every document of the tenant.
    CachedStatement q = prepared(QStringLiteral("SELECT id, doc_type, doc_number, status, payment_method, "
                                                "created_at, %1 FROM %2 ORDER BY +created_at, seq;")
                                     .arg(figureColumns(false), f.table));
    for (int i = 0; i < f.values.size(); ++i)
        q->bind(i + 1, f.values.at(i));
    while (q->next()) {
        AccountRow r;
        r.id = q->text(0);
        r.docType = q->text(1);
        r.docNumber = q->text(2);
        r.status = q->text(3);
        r.paymentMethod = q->text(4);
        r.createdAt = q->text(5);
        readFigures(*q, 6, r);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<DocumentsTable::OpenInvoice>
DocumentsTable::openInvoices(const QString &tenantId, const QHash<QString, std::pair<QString, QString>> &holders)
{
    std::vector<OpenInvoice> rows;
    QMutexLocker lock(&mutex());
    if (!connection() || tenantId.isEmpty()) return rows;
    // Rounded before the comparison, so a balance of exactly 0.01 left by
    // two-decimal payments is not listed for the last bit of a float.
    CachedStatement q = prepared(QStringLiteral(
        "SELECT id, doc_number, currency, customer_name_enc, customer_phone_enc, created_at, "
        "grand_total - MIN(MAX(amount_paid, 0), grand_total), customer_id FROM documents WHERE tenant_id = ? AND "
        "doc_type = 'invoice' AND status NOT IN ('paid', 'void') AND "
        "ROUND(grand_total - MIN(MAX(amount_paid, 0), grand_total), 6) > 0.01 ORDER BY created_at DESC, "
        "rowid DESC;"));
    q->bind(1, tenantId);
    while (q->next()) {
        OpenInvoice r;
        r.docNumber = q->text(1);
        r.currency = q->text(2);
        const auto known = holders.constFind(q->text(7));
        if (known != holders.constEnd()) {
            r.customerName = known->first;
            r.customerPhone = known->second;
        } else {
            const QString context = sealContext(q->text(0));
            r.customerName = open(q->text(3), context);
            r.customerPhone = open(q->text(4), context);
        }
        r.createdAt = q->text(5);
        r.balance = q->real(6);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<DocumentsTable::AccountGroup> DocumentsTable::accountGroups(const QString &tenantId,
                                                                        const AccountHolder *holder)
{
    std::vector<AccountGroup> groups;
    HolderSource f;
    if (holder) {
        const QString id = holder->customerId.trimmed();
        const QString phone = accountPhoneKey(holder->phone);
        const QString name = accountNameKey(holder->name);
        if (id.isEmpty() && phone.isEmpty() && name.isEmpty()) return groups;
        f = holderSource(tenantId, id, phone, name, true);
    } else {
        f.table = QStringLiteral("documents WHERE tenant_id = ? AND %1 AND (customer_id <> '' OR "
                                 "account_phone_key <> '' OR account_name_key <> '') AND %2")
                      .arg(QLatin1String(kOnAccount), QLatin1String(kCanOwe));
        f.values << tenantId;
    }
    QMutexLocker lock(&mutex());
    if (!connection() || tenantId.isEmpty()) return groups;
    CachedStatement q = prepared(
        QStringLiteral("SELECT customer_id, account_phone_key, account_name_key, doc_type, %1 FROM %2 "
                       "GROUP BY customer_id, account_phone_key, account_name_key, doc_type, status, "
                       "debt_repayment;")
            .arg(figureColumns(true), f.table));
    for (int i = 0; i < f.values.size(); ++i)
        q->bind(i + 1, f.values.at(i));
    while (q->next()) {
        AccountGroup g;
        g.customerId = q->text(0);
        if (g.customerId.isEmpty()) {
            g.phoneKey = q->text(1);
            g.nameKey = q->text(2);
        }
        g.docType = q->text(3);
        readFigures(*q, 4, g);
        groups.push_back(std::move(g));
    }
    return groups;
}

int DocumentsTable::lineCount(const QString &tenantId, const QString &id)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return 0;
    CachedStatement q =
        prepared(QStringLiteral("SELECT line_items_enc FROM documents WHERE id = ? AND tenant_id = ?;"));
    q->bind(1, id).bind(2, tenantId);
    return q->next() ? topLevelElements(open(q->text(0), sealContext(id))) : 0;
}

DocumentTotals DocumentsTable::totals(const QString &tenantId, const DocumentQuery &query)
{
    DocumentTotals t;
    QMutexLocker lock(&mutex());
    if (!connection()) return t;
    const DocumentFilter f = documentFilter(tenantId, query);
    QString from = QStringLiteral("documents ") + f.where;
    if (query.limit > 0)
        from = QStringLiteral("(SELECT * FROM documents %1 ORDER BY created_at DESC LIMIT %2 OFFSET %3)")
                   .arg(f.where)
                   .arg(query.limit)
                   .arg(std::max(0, query.offset));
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
    bool made = false;
    const QStringList digests = referenceDigests(refs, &made);
    return made && writeReferenceDigests(scope, tenantId, id, digests, replacing);
}

QStringList DocumentsTable::referenceDigests(const QStringList &refs, bool *ok) const
{
    QStringList digests;
    *ok = true;
    for (const QString &ref : refs) {
        digests.append(keyedDigest(QLatin1String(kReferencePurpose), ref));
        if (digests.constLast().isEmpty()) *ok = false;
    }
    return digests;
}

bool DocumentsTable::writeReferenceDigests(WriteScope &scope, const QString &tenantId, const QString &id,
                                           const QStringList &digests, bool replacing)
{
    Q_UNUSED(scope); // written in it, through the vault's prepared statements
    if (replacing) {
        CachedStatement drop =
            prepared(QStringLiteral("DELETE FROM document_payment_refs WHERE doc_id = ?;"));
        drop->bind(1, id);
        if (!drop->exec()) return false;
    }
    if (digests.isEmpty()) return true;
    CachedStatement add = prepared(
        QStringLiteral("INSERT INTO document_payment_refs(tenant_id, ref_digest, doc_id) VALUES(?, ?, ?);"));
    for (const QString &digest : digests) {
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
    CachedStatement link = prepared(QStringLiteral(
        "UPDATE documents SET customer_id = ?1, source_doc_id = ?2, amount_paid = ?5, deferred_schedule_id = ?6, "
        "debt_repayment = ?7, account_credit = ?8, wallet_deposit = ?9, deposit_part = ?10, split_legs = ?11, "
        "refund_method = ?12, fiscal_signed = ?13, others_part = ?14, change_stamp = " SOLVANTA_NEW_STAMP_SQL
        " WHERE id = ?3 AND tenant_id = ?4 AND (customer_id <> ?1 OR "
        "source_doc_id <> ?2 OR amount_paid <> ?5 OR deferred_schedule_id <> ?6 OR debt_repayment <> ?7 OR "
        "account_credit <> ?8 OR wallet_deposit <> ?9 OR deposit_part <> ?10 OR split_legs <> ?11 OR "
        "refund_method <> ?12 OR fiscal_signed <> ?13 OR others_part <> ?14);"));
    link->bind(1, values.at(0)).bind(2, values.at(1)).bind(3, id).bind(4, tenantId);
    link->bind(5, values.at(2).toDouble()).bind(6, values.at(3));
    link->bind(7, values.at(4).toInt()).bind(8, values.at(5)).bind(9, values.at(6).toInt());
    link->bind(10, values.at(7).toDouble()).bind(11, values.at(8)).bind(12, values.at(9));
    link->bind(13, values.at(10).toInt()).bind(14, values.at(11).toDouble());
    return link->exec();
}

bool DocumentsTable::holderValues(const QString &name, const QString &phone, QStringList *values) const
{
    const QString phoneKey = accountPhoneKey(phone);
    const QString nameKey = accountNameKey(name);
    // A key that could not be made would hide the document from its customer.
    if ((phoneKey.isEmpty() && Customer::phoneKey(phone).size() >= 7) ||
        (nameKey.isEmpty() && !Customer::nameKey(name).isEmpty()))
        return false;
    *values = {phoneKey, nameKey};
    return true;
}

bool DocumentsTable::write(WriteScope &scope, const FinancialDocument &doc, Write mode,
                           const QString &outboxOperation, QString *error, const QJsonObject &payload)
{
    return writeDocument(scope, doc, mode, outboxOperation, error, payload, Payload::Standard);
}

bool DocumentsTable::write(WriteScope &scope, const FinancialDocument &doc, Write mode,
                           const QString &outboxOperation, QString *error, Payload shape)
{
    return writeDocument(scope, doc, mode, outboxOperation, error, QJsonObject(), shape);
}

bool DocumentsTable::write(WriteScope &scope, const FinancialDocument &doc, Write mode,
                           const QString &outboxOperation, QString *error, Payload shape, const QJsonObject &metadata)
{
    return writeDocument(scope, doc, mode, outboxOperation, error, QJsonObject(), shape, &metadata);
}

bool DocumentsTable::writeDocument(WriteScope &scope, const FinancialDocument &doc, Write mode,
                                   const QString &outboxOperation, QString *error, const QJsonObject &payload,
                                   Payload shape, const QJsonObject *metadata)
{
    FinancialDocument sold = doc;
    std::optional<QJsonObject> soldMeta;
    if (metadata) soldMeta = *metadata;
    stampSeller(sold, mode, soldMeta ? &*soldMeta : nullptr);
    // A payload of the caller's own is queued as it is given, after the row.
    const PreparedDocument ready = prepare(sold, payload.isEmpty() ? outboxOperation : QString(), shape, nullptr,
                                           soldMeta ? &*soldMeta : nullptr);
    // A document that adds to what its account owes may not take the balance
    // past the bound; one that pays it down always goes in.
    // A new document has nothing stored before it (an id already stored
    // fails the insert).
    const DecimalAmount owes = ready.failure.isEmpty() ? owedOnAccount(ready) : DecimalAmount();
    const bool adds = owes.sign() > 0 &&
                      (mode == Write::InsertOnly || owes > storedOwedOnAccount(ready.row.tenant_id, ready.row.id));
    if (!writePrepared(scope, ready, mode, error)) return false;
    if (const QString refusal = adds ? balanceBoundRefusal(ready) : QString(); !refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    if (!outboxOperation.isEmpty() && !payload.isEmpty() &&
        !scope.enqueueOutbox(ready.row.tenant_id, QStringLiteral("document"), ready.row.id, ready.row.local_uuid,
                             outboxOperation, payload)) {
        if (error) *error = QStringLiteral("The document could not be queued for sync.");
        return false;
    }
    return true;
}

void DocumentsTable::stampSeller(FinancialDocument &row, Write mode, QJsonObject *metadata)
{
    if (mode == Write::AsGiven) return;
    if (row.doc_type != QLatin1String("receipt") && row.doc_type != QLatin1String("invoice") &&
        row.doc_type != QLatin1String("debit_note"))
        return;
    QJsonObject meta = metadata ? *metadata : metadataObject(row.metadata);
    const auto names = [](const QJsonObject &m) {
        return !metaText(m, kSaleCashierIdKey).isEmpty() || !metaText(m, kSaleCashierNameKey).isEmpty();
    };
    if (names(meta)) return;
    // Written again without its seller (a caller's copy made before the
    // first write): the seller it was stored with stays.
    FinancialDocument stored;
    const bool known = mode == Write::Upsert && !row.id.isEmpty() && find(row.tenant_id, row.id, &stored) &&
                       stored.id == row.id;
    if (mode == Write::Upsert && known) {
        const QJsonObject before = metadataObject(stored.metadata);
        if (!names(before)) return;
        for (const char *key : {kSaleCashierIdKey, kSaleCashierNameKey, kSaleShiftIdKey})
            if (before.contains(QLatin1String(key)) && !meta.contains(QLatin1String(key)))
                meta.insert(QLatin1String(key), before.value(QLatin1String(key)));
    } else {
        if (!m_sellers) return;
        // The seller the till files its own sales under: the member working
        // the till, else the account, with their open shift.
        const TillOperatorShift seller = m_sellers->currentOperatorShift();
        if (seller.memberId.trimmed().isEmpty()) return;
        meta.insert(QLatin1String(kSaleCashierIdKey), seller.memberId);
        meta.insert(QLatin1String(kSaleCashierNameKey), seller.name);
        if (!seller.shiftId.isEmpty()) meta.insert(QLatin1String(kSaleShiftIdKey), seller.shiftId);
        // An invoice that says whether it took its goods is never taken for
        // one of the till's credit sales stored before invoices said so.
        if (row.doc_type == QLatin1String("invoice") && !meta.contains(QLatin1String(kInvoiceStockTakenKey)))
            meta.insert(QLatin1String(kInvoiceStockTakenKey), false);
    }
    row.metadata = JsonText::compactText(meta);
    if (metadata) *metadata = meta;
}

namespace {

DecimalAmount owedOn(const DocumentsTable::AccountFigures &f)
{
    const DocumentsTable::AccountEntry e = DocumentsTable::accountEntry(f);
    // A paid receipt takes what it puts on: nothing owed, as the difference
    // of the two exact amounts would come out.
    if (e.debit == e.credit && std::isfinite(e.debit)) return DecimalAmount::units(0);
    return DecimalAmount::fromDouble(e.debit) - DecimalAmount::fromDouble(e.credit);
}

} // namespace

DecimalAmount DocumentsTable::owedOnAccount(const PreparedDocument &ready)
{
    const FinancialDocument &row = ready.row;
    static const QStringList kOffAccount{QStringLiteral("quote"), QStringLiteral("proforma_invoice"),
                                         QStringLiteral("purchase_order"), QStringLiteral("delivery_note"),
                                         QStringLiteral("grn")};
    if (row.status == QLatin1String("void") || kOffAccount.contains(row.doc_type)) return DecimalAmount();
    // The link values come first among the extra columns: the customer id, then the amount paid.
    AccountFigures figures;
    figures.docType = row.doc_type;
    figures.paidInFull = row.status == QLatin1String("paid");
    figures.debtRepayment = ready.extra.value(4).toInt() != 0;
    figures.grandTotal = row.grand_total;
    // What was paid counts for the kinds that are neither a receipt nor a
    // credit note (accountEntry), the credit left for a credit note alone.
    if (row.doc_type == QLatin1String("credit_note"))
        figures.accountCredit =
            creditLeftOnAccount(row.doc_type, ready.extra.value(5), ready.extra.value(9), row.grand_total);
    else if (row.doc_type != QLatin1String("receipt"))
        figures.paid = std::min(ready.extra.value(2).toDouble(), row.grand_total);
    return owedOn(figures);
}

DecimalAmount DocumentsTable::storedOwedOnAccount(const QString &tenantId, const QString &id)
{
    CachedStatement q =
        prepared(QStringLiteral("SELECT doc_type, %1 FROM documents WHERE id = ? AND tenant_id = ? "
                                "AND %2;")
                     .arg(figureColumns(false), QLatin1String(kOnAccount)));
    q->bind(1, id).bind(2, tenantId);
    if (!q->next()) return DecimalAmount();
    AccountFigures figures;
    figures.docType = q->text(0);
    readFigures(*q, 1, figures);
    return owedOn(figures);
}

QString DocumentsTable::balanceBoundRefusal(const PreparedDocument &ready)
{
    const FinancialDocument &row = ready.row;
    const AccountHolder holder{ready.extra.value(0).trimmed(), row.customer_phone, row.customer_name};
    DecimalAmount owed;
    // What the account owes is at most its opening debt and every total the
    // business has written (none is below zero), which its running totals
    // hold in a few rows: far below the bound, the account's own documents
    // are not read at each save. A thousandth a document allows for their
    // rounding. The opening debt and the totals are read by one statement.
    {
        CachedStatement all = prepared(QStringLiteral(
            "SELECT (SELECT opening_debt FROM customers WHERE tenant_id = ?1 AND id = ?2), "
            "coalesce(sum(grand_total), 0), coalesce(sum(doc_count), 0) FROM document_totals "
            "WHERE tenant_id = ?1;"));
        all->bind(1, row.tenant_id).bind(2, holder.customerId);
        if (all->next()) {
            if (!holder.customerId.isEmpty() && !all->isNull(0))
                owed = DecimalAmount::fromDouble(std::max(all->real(0), 0.0));
            const DecimalAmount most =
                owed + DecimalAmount::units(all->int64(1) + all->int64(2)).shifted(3);
            if (most <= DecimalAmount::fromDouble(kBalanceBound)) return QString();
        }
    }
    for (const AccountGroup &g : accountGroups(row.tenant_id, &holder))
        owed += owedOn(g);
    if (!(owed > DecimalAmount::fromDouble(kBalanceBound))) return QString();
    return QStringLiteral(
               "This would take the account's balance past %1, the largest balance the books carry; "
               "nothing was saved.")
        .arg(QLocale(QLocale::English).toString(kBalanceBound, 'f', 2));
}

const QStringList &DocumentsTable::extraColumns()
{
    static const QStringList columns = linkColumns() + holderColumns() + QStringList{QStringLiteral("cost_total")};
    return columns;
}

DocumentsTable::PreparedDocument DocumentsTable::prepare(const FinancialDocument &doc,
                                                         const QString &outboxOperation, Payload shape,
                                                         const ProductCosts *costs,
                                                         const QJsonObject *metadata) const
{
    PreparedDocument ready;
    ready.outboxOperation = outboxOperation;
    const auto fail = [&ready](const QString &message) {
        ready.failure = message;
        return ready;
    };
    FinancialDocument &row = ready.row;
    row = doc;
    row.updated_at = clock().nowIso();
    if (row.created_at.isEmpty()) row.created_at = row.updated_at;
    if (row.local_uuid.isEmpty()) row.local_uuid = row.id;

    // The link and holder columns, and the cost of what the document sold,
    // go in with the row itself.
    const QJsonObject meta = metadata ? *metadata : metadataObject(row.metadata);
    double costTotal = 0;
    if (!stampLineCosts(row, &costTotal, costs))
        return fail(QStringLiteral("The cost of the goods on the document could not be read."));
    QStringList holder;
    if (!holderValues(row.customer_name, row.customer_phone, &holder))
        return fail(QStringLiteral("The document could not be encrypted."));
    if (const QString refusal = valueRefusalOf(row); !refusal.isEmpty())
        return fail(QStringLiteral("The document could not be saved: %1").arg(refusal));
    // A receipt or an invoice sells: goods given back are a return or a
    // credit note, never a line below zero (or of nothing) that would take
    // the sale's takings and stock back unseen.
    if (row.doc_type == QLatin1String("receipt") || row.doc_type == QLatin1String("invoice")) {
        for (const DocumentLineItem &line : row.line_items) {
            if (const QString refusal = valueRefusal(QStringLiteral("Quantity of \"%1\"").arg(line.name), line.qty,
                                                     ValueRange::Positive);
                !refusal.isEmpty())
                return fail(QStringLiteral("The document could not be saved: %1").arg(refusal));
        }
    }
    // The line items are written out once: for the sealed column and for the
    // outbox payload.
    const MadeText lines{&row.line_items, lineItemsUtf8(row.line_items)};
    bool sealed = false;
    ready.bound = sealedRowOf(row, &sealed, &lines);
    if (!sealed) return fail(QStringLiteral("The document could not be encrypted."));
    ready.extra = linkValues(meta) + holder + QStringList{figureText(costTotal)};
    ready.referenceDigests = referenceDigests(paymentReferences(meta), &sealed);
    if (!sealed) return fail(QStringLiteral("The document's payment references could not be saved."));
    if (!outboxOperation.isEmpty()) {
        ready.outboxSealed =
            sealOutboxPayloadBytes(row.id, row.local_uuid, outboxPayloadUtf8(row, lines.utf8, shape), &sealed);
        if (!sealed) return fail(QStringLiteral("The document could not be queued for sync."));
    }
    return ready;
}

bool DocumentsTable::writePrepared(WriteScope &scope, const PreparedDocument &ready, Write mode, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (!ready.failure.isEmpty()) return fail(ready.failure);
    static const QString kInsert = writeSql(false, extraColumns());
    static const QString kUpsert = writeSql(true, extraColumns());
    const FinancialDocument &row = ready.row;
    QString message;
    switch (writeBound(scope, mode == Write::InsertOnly ? kInsert : kUpsert, ready.bound, ready.extra, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The document could not be encrypted."));
    case UpsertResult::Constraint:
        return fail(
            QStringLiteral("Document number %1 is already used by another document.").arg(row.doc_number));
    case UpsertResult::Refused:
    case UpsertResult::Invalid:
        return fail(QStringLiteral("The document could not be saved: %1").arg(message));
    case UpsertResult::OtherBusiness:
        // The update applies only to a row of the same business: an id that
        // another business owns is never overwritten.
        return fail(QStringLiteral("This document belongs to another business and was not changed."));
    }
    if (!writeReferenceDigests(scope, row.tenant_id, row.id, ready.referenceDigests, mode != Write::InsertOnly))
        return fail(QStringLiteral("The document's payment references could not be saved."));
    if (!ready.outboxOperation.isEmpty() &&
        !queueSealedOutbox(row.tenant_id, QStringLiteral("document"), row.id, row.local_uuid,
                           ready.outboxOperation, ready.outboxSealed))
        return fail(QStringLiteral("The document could not be queued for sync."));
    return true;
}

struct DocumentsTable::Stream::Statements {
    explicit Statements(sqlite3 *db) : aside(db) {}
    TriggersAside aside;
    // Prepared once the triggers are aside, so none of them runs.
    std::optional<SqlStatement> upsert, dropReferences, addReference;
    // The highest sequence written of each series of numbers, its mark
    // raised once at the end: the stream's connection has no trigger that
    // raises one as each document goes in.
    QHash<QByteArray, qint64> numberTops;
    // The vault held no payment reference when the stream began: a document
    // it inserts has none to drop.
    bool noReferencesBefore = false;
};

void DocumentsTable::PreparedDocument::Utf8Texts::append(const QString &text)
{
    bytes += text.toUtf8();
    ends.push_back(int(bytes.size()));
}

void DocumentsTable::readyToStream(PreparedDocument &ready)
{
    ready.extraUtf8 = {};
    ready.digestsUtf8 = {};
    for (const QString &text : std::as_const(ready.extra))
        ready.extraUtf8.append(text);
    for (const QString &text : std::as_const(ready.referenceDigests))
        ready.digestsUtf8.append(text);
}

namespace {

// A text bound as it is held, for as long as the statement runs; never NULL:
// an empty text binds '' as bindText() does.
void bindHeld(sqlite3_stmt *stmt, int index, const char *utf8, int size)
{
    sqlite3_bind_text(stmt, index, utf8 ? utf8 : "", size, SQLITE_STATIC);
}

} // namespace

DocumentsTable::Stream::Stream(DocumentsTable &table, WriteScope &scope, QString tenantId,
                               RunningTotalsAsWritten &totals)
    : m_table(table), m_scope(scope), m_tenant(std::move(tenantId)), m_totals(totals)
{
}

DocumentsTable::Stream::~Stream() = default;

bool DocumentsTable::Stream::begin(QString *error)
{
    sqlite3 *db = m_scope.connection();
    m_statements = std::make_unique<Statements>(db);
    const std::array<QByteArray, 2> stamps = changestamps::stampTriggers(tableNameOf<FinancialDocument>);
    const QByteArray business = QByteArray("business_scope_") + tableNameOf<FinancialDocument>;
    if (!m_statements->aside.setAside(tableNameOf<FinancialDocument>,
                                      {stamps[0], stamps[1], business + "_insert", business + "_update"}, error))
        return false;
    if (!changestamps::readMark(db, &m_last)) {
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // The owner's upsert with the stamp bound, not made by the statement.
    static const QString kUpsert = [] {
        QString sql = writeSql(true, extraColumns());
        sql.replace(QLatin1String(changestamps::kNewStampSql), QLatin1String("?"));
        return sql;
    }();
    m_statements->upsert.emplace(db, kUpsert);
    m_statements->dropReferences.emplace(db, "DELETE FROM document_payment_refs WHERE doc_id = ?;");
    m_statements->addReference.emplace(
        db, "INSERT INTO document_payment_refs(tenant_id, ref_digest, doc_id) VALUES(?, ?, ?);");
    for (const std::optional<SqlStatement> *q :
         {&m_statements->upsert, &m_statements->dropReferences, &m_statements->addReference})
        if (!(*q)->isValid()) {
            if (error) *error = (*q)->errorText();
            return false;
        }
    SqlStatement anyReference(db, "SELECT EXISTS(SELECT 1 FROM document_payment_refs);");
    if (anyReference.step() != SQLITE_ROW) {
        if (error) *error = anyReference.errorText();
        return false;
    }
    m_statements->noReferencesBefore = anyReference.integer(0) == 0;
    return true;
}

BoundDocumentFigures DocumentsTable::Stream::boundFigures(const PreparedDocument &ready, const PreparedDocument &texts)
{
    // Where each column the totals read is bound: among the record's
    // columns, or among the extra ones after them.
    struct Places {
        int tenant, docType, status, method, created, subtotal, tax, grand;
        int paid, deferred, repayment, wallet, deposit, others, cost;
    };
    static const Places kAt = [] {
        const QStringList record = columnList().split(QLatin1String(", "));
        const auto extra = [](const char *name) { return int(extraColumns().indexOf(QLatin1String(name))); };
        const auto of = [&record](const char *name) { return int(record.indexOf(QLatin1String(name))); };
        return Places{of("tenant_id"),   of("doc_type"),  of("status"),  of("payment_method"), of("created_at"),
                      of("subtotal"),    of("tax_total"), of("grand_total"), extra("amount_paid"),
                      extra("deferred_schedule_id"), extra("debt_repayment"), extra("wallet_deposit"),
                      extra("deposit_part"), extra("others_part"), extra("cost_total")};
    }();
    const char *boundTexts = ready.bound.texts.constData();
    const auto recordValue = [&](int at) {
        BoundDocumentFigures::Value out;
        if (at < 0) {
            out.kind = BoundDocumentFigures::Value::Integer; // not read from the record: never summed
            out.integer = std::numeric_limits<qint64>::max();
            return out;
        }
        const auto &v = ready.bound.values[std::size_t(at)];
        switch (v.kind) {
        case BoundRow::Value::Text:
            out.text = QByteArrayView(boundTexts + v.offset, v.size);
            break;
        case BoundRow::Value::Real:
            out.kind = BoundDocumentFigures::Value::Real;
            out.real = v.real;
            break;
        case BoundRow::Value::Integer:
            out.kind = BoundDocumentFigures::Value::Integer;
            out.integer = v.integer;
            break;
        }
        return out;
    };
    const auto extraValue = [&](int at) {
        BoundDocumentFigures::Value out;
        if (at < 0 || at >= texts.extraUtf8.size()) {
            out.kind = BoundDocumentFigures::Value::Integer;
            out.integer = std::numeric_limits<qint64>::max();
            return out;
        }
        out.text = QByteArrayView(texts.extraUtf8.data(at), texts.extraUtf8.length(at));
        return out;
    };
    BoundDocumentFigures f;
    f.tenantId = recordValue(kAt.tenant);
    f.docType = recordValue(kAt.docType);
    f.status = recordValue(kAt.status);
    f.paymentMethod = recordValue(kAt.method);
    f.createdAt = recordValue(kAt.created);
    f.subtotal = recordValue(kAt.subtotal);
    f.taxTotal = recordValue(kAt.tax);
    f.grandTotal = recordValue(kAt.grand);
    f.amountPaid = extraValue(kAt.paid);
    f.deferredScheduleId = extraValue(kAt.deferred);
    f.debtRepayment = extraValue(kAt.repayment);
    f.walletDeposit = extraValue(kAt.wallet);
    f.depositPart = extraValue(kAt.deposit);
    f.othersPart = extraValue(kAt.others);
    f.costTotal = extraValue(kAt.cost);
    return f;
}

bool DocumentsTable::Stream::write(const PreparedDocument &ready, qint64 *stamp, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (!m_statements || !m_statements->upsert) return fail(QStringLiteral("The document could not be saved."));
    if (!ready.failure.isEmpty()) return fail(ready.failure);
    const FinancialDocument &row = ready.row;
    // What the business's own check on the table would refuse.
    if (row.tenant_id != m_tenant)
        return fail(QStringLiteral("This document belongs to another business and was not changed."));
    // A stream queues nothing for the cloud: its caller marks the business
    // for a resync instead.
    if (!ready.outboxOperation.isEmpty()) return fail(QStringLiteral("The document could not be queued for sync."));
    sqlite3 *db = m_scope.connection();
    // The texts as they bind, made on the preparing thread (readyToStream());
    // made here for a document prepared without them.
    std::optional<PreparedDocument> made;
    if (ready.extraUtf8.size() != ready.extra.size() || ready.digestsUtf8.size() != ready.referenceDigests.size()) {
        made.emplace(ready);
        readyToStream(*made);
    }
    const PreparedDocument &texts = made ? *made : ready;
    SqlStatement &upsert = *m_statements->upsert;
    sqlite3_stmt *s = upsert.handle();
    sqlite3_reset(s);
    bindBound(upsert, ready.bound, 1);
    const int extra = columnCount() + 1;
    for (int i = 0; i < texts.extraUtf8.size(); ++i)
        bindHeld(s, extra + i, texts.extraUtf8.data(i), texts.extraUtf8.length(i));
    const qint64 next = changestamps::nextStamp(m_table.core(), m_last);
    sqlite3_bind_int64(s, extra + int(extraColumns().size()), next);
    QString held;
    if (!m_totals.takingOut(row.id, &held)) return fail(QStringLiteral("The document could not be saved: %1").arg(held));
    if (sqlite3_step(s) != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        const int code = sqlite3_extended_errcode(db);
        sqlite3_reset(s);
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return fail(
                QStringLiteral("Document number %1 is already used by another document.").arg(row.doc_number));
        return fail(QStringLiteral("The document could not be saved: %1").arg(message));
    }
    // The update applies only to a row of the same business.
    if (sqlite3_changes(db) == 0)
        return fail(QStringLiteral("This document belongs to another business and was not changed."));
    // The row's part in the totals: summed from what was bound when the
    // write inserted it, read back as stored when it updated one (an update
    // keeps some of its columns).
    if (!m_totals.puttingIn(row.id, sqlite3_last_insert_rowid(db), boundFigures(ready, texts), &held))
        return fail(QStringLiteral("The document could not be saved: %1").arg(held));
    m_last = next;
    *stamp = next;
    // The id, the business and the number as the row bound them.
    static const std::size_t kIdAt = std::size_t(columnIndexOf(&FinancialDocument::id));
    static const std::size_t kTenantAt = std::size_t(columnIndexOf(&FinancialDocument::tenant_id));
    static const std::size_t kNumberAt = std::size_t(columnIndexOf(&FinancialDocument::doc_number));
    const auto &id = ready.bound.values[kIdAt];
    const auto &tenant = ready.bound.values[kTenantAt];
    const char *boundTexts = ready.bound.texts.constData();
    if (const auto &number = ready.bound.values[kNumberAt]; number.kind == BoundRow::Value::Text) {
        QByteArrayView series;
        qint64 sequence = 0;
        if (documentNumberMark(QByteArrayView(boundTexts + number.offset, number.size), &series, &sequence)) {
            qint64 &top = m_statements->numberTops[series.toByteArray()];
            top = std::max(top, sequence);
        }
    }
    // The references it held before go; a document just inserted, into a
    // vault that held none when the stream began, has none.
    sqlite3_stmt *drop = m_statements->dropReferences->handle();
    bool references = true;
    if (!(m_statements->noReferencesBefore && m_totals.lastWriteInserted())) {
        sqlite3_reset(drop);
        bindHeld(drop, 1, boundTexts + id.offset, id.size);
        references = sqlite3_step(drop) == SQLITE_DONE;
    }
    sqlite3_stmt *add = m_statements->addReference->handle();
    for (int i = 0; references && i < texts.digestsUtf8.size(); ++i) {
        sqlite3_reset(add);
        bindHeld(add, 1, boundTexts + tenant.offset, tenant.size);
        bindHeld(add, 2, texts.digestsUtf8.data(i), texts.digestsUtf8.length(i));
        bindHeld(add, 3, boundTexts + id.offset, id.size);
        references = sqlite3_step(add) == SQLITE_DONE;
    }
    sqlite3_reset(drop);
    sqlite3_reset(add);
    if (!references) return fail(QStringLiteral("The document's payment references could not be saved."));
    return true;
}

bool DocumentsTable::Stream::finish(QString *error)
{
    if (!m_statements) return true;
    // Let go of the statements before the triggers are made again.
    m_statements->upsert.reset();
    m_statements->dropReferences.reset();
    m_statements->addReference.reset();
    const bool done = changestamps::writeMark(m_scope.connection(), m_last, error) &&
                      raiseNumberMarks(m_scope.connection(), m_tenant, m_statements->numberTops, error) &&
                      m_statements->aside.putBack(error);
    m_statements.reset();
    return done;
}

bool DocumentsTable::productCosting(const QString &tenantId, const QString &itemId,
                                    std::optional<InventoryItem> *out) const
{
    CachedStatement product = prepared(QStringLiteral(
        "SELECT cost_price, track_inventory, bom_json, variants_json FROM inventory_items "
        "WHERE id = ? AND tenant_id = ?;"));
    product->bind(1, itemId).bind(2, tenantId);
    out->reset();
    const int rc = product->step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    *out = costingAt(*product, 0);
    return true;
}

InventoryItem DocumentsTable::costingAt(const SqlStatement &q, int first)
{
    InventoryItem item;
    item.cost_price = q.real(first);
    item.track_inventory = q.integer(first + 1) != 0;
    if (!QJsonDocument::fromJson(q.text(first + 2).toUtf8()).array().isEmpty()) item.bom.append(BomComponent());
    for (const QJsonValue &v : QJsonDocument::fromJson(q.text(first + 3).toUtf8()).array())
        item.variants.append(ProductVariant::fromJson(v.toObject()));
    return item;
}

bool DocumentsTable::costProducts(const QString &tenantId, ProductCosts *out) const
{
    out->clear();
    SqlStatement q(connection(), "SELECT id, cost_price, track_inventory, bom_json, variants_json "
                                 "FROM inventory_items WHERE tenant_id = ?;");
    if (!q.isValid()) return false;
    q.bind(1, tenantId);
    int step = SQLITE_ROW;
    while ((step = q.step()) == SQLITE_ROW)
        out->insert(q.text(0), costingAt(q, 1));
    return step == SQLITE_DONE;
}

bool DocumentsTable::stampLineCosts(FinancialDocument &doc, double *costTotal, const ProductCosts *costs) const
{
    *costTotal = 0;
    // Paper that sells nothing keeps its lines as they are. Every other
    // line of a product keeps what one unit cost when it was first written:
    // a later change of the product's cost does not change what was sold.
    if (isPaperOnlyDocument(doc.doc_type)) return true;
    for (DocumentLineItem &line : doc.line_items) {
        if (line.item_id.isEmpty()) continue;
        if (!(line.unit_cost > 0)) {
            std::optional<InventoryItem> read;
            const InventoryItem *product = nullptr;
            if (!costs) {
                if (!productCosting(doc.tenant_id, line.item_id, &read)) return false;
                if (read) product = &*read;
            } else if (const auto known = costs->constFind(line.item_id); known != costs->constEnd()) {
                product = &*known;
            }
            if (product) line.unit_cost = soldUnitCost(*product, line.variant_id);
        }
        *costTotal += soldLineCost(line, nullptr);
    }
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
        "updated_at = ?, change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ?;"));
    update->bind(1, metaEnc).bind(2, markSynced).bind(3, clock().nowIso()).bind(4, id).bind(5, tenantId);
    return update->exec() && writeLinks(scope, tenantId, id, metadata);
}

void DocumentsTable::ensureCosts()
{
    // Documents written before their lines kept their cost: each product
    // line is costed once at its product's cost now, and the document's
    // cost of goods kept beside it. The lines themselves are not rewritten.
    QString built;
    if (!core().tryReadSecureValue(QLatin1String(kCostsBuiltKey), &built) || built == QLatin1String("true"))
        return;
    WriteScope scope(core());
    if (!scope.began()) return;
    struct Pending {
        QString tenantId, id;
        double cost = 0;
    };
    std::vector<Pending> rows;
    QHash<QString, std::optional<InventoryItem>> products; // tenant + id -> the product, if stored
    {
        SqlStatement q(scope.connection(), "SELECT tenant_id, id, doc_type, line_items_enc FROM documents;");
        while (q.next()) {
            if (isPaperOnlyDocument(q.text(2))) continue;
            Pending p{q.text(0), q.text(1), 0};
            const QJsonArray lines =
                QJsonDocument::fromJson(open(q.text(3), sealContext(p.id)).toUtf8()).array();
            for (const QJsonValue &v : lines) {
                const DocumentLineItem line = DocumentLineItem::fromJson(v.toObject());
                if (line.item_id.isEmpty()) continue;
                const QString key = p.tenantId + QLatin1Char('\x1f') + line.item_id;
                auto it = products.find(key);
                if (it == products.end()) {
                    std::optional<InventoryItem> found;
                    if (!productCosting(p.tenantId, line.item_id, &found)) return;
                    it = products.insert(key, found);
                }
                p.cost += soldLineCost(line, it->has_value() ? &**it : nullptr);
            }
            if (p.cost > 0) rows.push_back(std::move(p));
        }
    }
    CachedStatement update =
        prepared(QStringLiteral("UPDATE documents SET cost_total = ? WHERE id = ? AND tenant_id = ?;"));
    for (const Pending &p : rows) {
        update->reset();
        update->bind(1, p.cost).bind(2, p.id).bind(3, p.tenantId);
        if (!update->exec()) return;
    }
    if (!scope.writeSetting(QLatin1String(kCostsBuiltKey), QStringLiteral("true"))) return;
    scope.commit();
}

void DocumentsTable::ensureIndexes()
{
    ensureCosts();
    // Rebuilt only when the mark is known to be absent: a read that fails (a
    // held lock, an I/O error) leaves the file as it is.
    QString built;
    if (!core().tryReadSecureValue(QLatin1String(kLinksBuiltKey), &built) || built == QLatin1String("true"))
        return;
    WriteScope scope(core());
    if (!scope.began()) return;
    struct Pending {
        QString tenantId, id, metadata;
        QStringList holder;
    };
    std::vector<Pending> rows;
    {
        SqlStatement q(scope.connection(), "SELECT tenant_id, id, metadata_enc, customer_name_enc, "
                                           "customer_phone_enc FROM documents;");
        while (q.next()) {
            const QString context = sealContext(q.text(1));
            Pending p{q.text(0), q.text(1), open(q.text(2), context), {}};
            if (!holderValues(open(q.text(3), context), open(q.text(4), context), &p.holder)) return;
            rows.push_back(std::move(p));
        }
    }
    CachedStatement keys = prepared(QStringLiteral(
        "UPDATE documents SET account_phone_key = ?, account_name_key = ? WHERE id = ? AND tenant_id = ?;"));
    for (const Pending &p : rows) {
        if (!writeLinks(scope, p.tenantId, p.id, p.metadata)) return;
        keys->reset();
        keys->bind(1, p.holder.at(0)).bind(2, p.holder.at(1)).bind(3, p.id).bind(4, p.tenantId);
        if (!keys->exec()) return;
    }
    if (!scope.writeSetting(QLatin1String(kLinksBuiltKey), QStringLiteral("true"))) return;
    scope.commit();
}

namespace {

// The payload's fields besides its line items, which the caller adds.
QJsonObject payloadHead(const FinancialDocument &doc, const QJsonValue &lines, DocumentsTable::Payload shape)
{
    QJsonObject head{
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
    if (shape == DocumentsTable::Payload::Sale) {
        head.remove(QStringLiteral("customer_email"));
        head.insert(QStringLiteral("payment_method"), doc.payment_method);
    }
    return head;
}

} // namespace

QJsonObject DocumentsTable::outboxPayload(const FinancialDocument &doc, Payload shape)
{
    QJsonArray lines;
    for (const DocumentLineItem &line : doc.line_items)
        lines.append(DocumentLineItem::toJson(line));
    return payloadHead(doc, lines, shape);
}

QByteArray DocumentsTable::outboxPayloadUtf8(const FinancialDocument &doc, const QByteArray &linesUtf8,
                                             Payload shape)
{
    // Written straight to text around the line items' text: the same bytes
    // as payloadHead() with the lines, through QJsonDocument (keys in their
    // sorted order).
    const bool sale = shape == Payload::Sale;
    QByteArray out;
    out.reserve(linesUtf8.size() + 400);
    out += '{';
    JsonText::ObjectWriter o{out};
    o.text("currency", doc.currency);
    if (!sale) o.text("customer_email", doc.customer_email);
    o.text("customer_name", doc.customer_name);
    o.text("customer_phone", doc.customer_phone);
    o.number("discount_amt", doc.discount_amt);
    o.text("doc_number", doc.doc_number);
    o.text("doc_type", doc.doc_type);
    o.number("grand_total", doc.grand_total);
    o.key("line_items");
    out += linesUtf8;
    o.text("notes", doc.notes);
    if (sale) o.text("payment_method", doc.payment_method);
    o.text("status", doc.status);
    o.number("subtotal", doc.subtotal);
    o.number("tax_total", doc.tax_total);
    out += '}';
    return out;
}

bool DocumentsTable::clearTenantReferences(WriteScope &scope, const QString &tenantId)
{
    Q_UNUSED(scope);
    SqlStatement q(connection(), "DELETE FROM document_payment_refs WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    return q.exec();
}

std::vector<TenderLeg> DocumentsTable::tenderLegsOf(const QString &splitLegs)
{
    std::vector<TenderLeg> legs;
    if (splitLegs.isEmpty()) return legs;
    for (const QJsonValue &v : QJsonDocument::fromJson(splitLegs.toUtf8()).array()) {
        const QJsonArray leg = v.toArray();
        legs.push_back({leg.at(0).toString(), leg.at(1).toDouble()});
    }
    return legs;
}

} // namespace solvanta
