#include "pages/documents/DocumentsModel.h"

#include "pages/documents/DocumentKinds.h"
#include "records/access/Permissions.h"

#include <QDateTime>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace solvanta {

namespace {

constexpr int kFetchBlock = 64;
constexpr int kDocumentCacheLimit = 4000;

QString localTime(const QString &iso, const QString &format)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid()) return iso;
    return QLocale(QLocale::English).toString(at.toLocalTime(), format);
}

QString partyOf(const FinancialDocument &doc)
{
    if (!doc.customer_name.isEmpty()) return doc.customer_name;
    return doc.doc_type == QLatin1String("purchase_order") ? QStringLiteral("Supplier")
                                                           : QStringLiteral("Walk-in Customer");
}

bool signedFiscally(const FinancialDocument &doc)
{
    if (doc.metadata.isEmpty()) return false;
    return !QJsonDocument::fromJson(doc.metadata.toUtf8())
                .object()
                .value(QLatin1String("kra_control_code"))
                .toString()
                .isEmpty();
}

} // namespace

DocumentsModel::DocumentsModel(QObject *parent) : QAbstractTableModel(parent) {}

QString DocumentsModel::money(double value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value, 'f', 2);
}

QString DocumentsModel::plainHayOf(const DocumentArchiveEntry &e)
{
    return (e.doc_number + QLatin1Char(' ') + e.doc_type + QLatin1Char(' ') + documentKindTitle(e.doc_type) +
            QLatin1Char(' ') + QString::number(e.grand_total, 'f', 2))
        .toLower();
}

void DocumentsModel::setEntries(std::vector<DocumentArchiveEntry> entries)
{
    // The party and notes already known stay with their documents.
    QHash<QString, QString> known;
    for (const Row &r : m_entries)
        if (r.hasTexts) known.insert(r.entry.id, r.textHay);
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (DocumentArchiveEntry &e : entries) {
        Row r;
        r.plainHay = plainHayOf(e);
        const auto it = known.constFind(e.id);
        if (it != known.cend()) {
            r.textHay = *it;
            r.hasTexts = true;
        }
        r.entry = std::move(e);
        rows.push_back(std::move(r));
    }
    m_entries = std::move(rows);
    m_documents.clear();
    reindex();
    applyFilter();
}

void DocumentsModel::updateEntries(const std::vector<DocumentArchiveEntry> &changed)
{
    if (changed.empty()) return;
    // Rows already listed change in place (their creation time is kept on
    // every update, so they stay put); new ones are placed after, by time,
    // once no index into the rows is needed any more.
    std::vector<const DocumentArchiveEntry *> added;
    bool moved = false;
    for (const DocumentArchiveEntry &e : changed) {
        m_documents.remove(e.id);
        const auto it = m_byId.constFind(e.id);
        if (it == m_byId.cend()) {
            added.push_back(&e);
            continue;
        }
        Row &row = m_entries[std::size_t(*it)];
        moved = moved || row.entry.created_at != e.created_at;
        row.entry = e;
        row.plainHay = plainHayOf(e);
        row.hasTexts = false; // read again: the party or notes may have changed
        row.textHay.clear();
    }
    if (moved) {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Row &a, const Row &b) { return a.entry.created_at > b.entry.created_at; });
    }
    for (const DocumentArchiveEntry *e : added) {
        Row r;
        r.entry = *e;
        r.plainHay = plainHayOf(*e);
        // Newest first: after every row created later than this one.
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), e->created_at,
                                         [](const Row &x, const QString &created) { return x.entry.created_at > created; });
        m_entries.insert(at, std::move(r));
    }
    reindex();
    applyFilter();
}

void DocumentsModel::reindex()
{
    m_byId.clear();
    m_byId.reserve(qsizetype(m_entries.size()));
    m_withoutTexts = 0;
    m_newestUpdate.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Row &r = m_entries[i];
        m_byId.insert(r.entry.id, int(i));
        if (!r.hasTexts) ++m_withoutTexts;
        if (r.entry.updated_at > m_newestUpdate) m_newestUpdate = r.entry.updated_at;
    }
    if (m_documents.size() > kDocumentCacheLimit) m_documents.clear();
}

void DocumentsModel::setTexts(const std::vector<DocumentArchiveText> &texts)
{
    bool any = false;
    for (const DocumentArchiveText &t : texts) {
        const auto it = m_byId.constFind(t.id);
        if (it == m_byId.cend()) continue;
        Row &row = m_entries[std::size_t(*it)];
        if (!row.hasTexts) --m_withoutTexts;
        row.hasTexts = true;
        row.textHay = (t.party + QLatin1Char(' ') + t.notes).toLower();
        any = true;
    }
    if (any && !m_search.isEmpty()) applyFilter();
}

QStringList DocumentsModel::idsWithoutTexts(int limit) const
{
    QStringList ids;
    for (const Row &r : m_entries) {
        if (ids.size() >= limit) break;
        if (!r.hasTexts) ids << r.entry.id;
    }
    return ids;
}

void DocumentsModel::setFilter(const QString &kind, const QStringList &segmentKinds, const QString &status,
                               const QString &search)
{
    const QString lowered = search.trimmed().toLower();
    if (kind == m_kind && segmentKinds == m_segmentKinds && status == m_status && lowered == m_search) return;
    m_kind = kind;
    m_segmentKinds = segmentKinds;
    m_status = status;
    m_search = lowered;
    applyFilter();
}

void DocumentsModel::setRights(int invoices, int payments, bool statements)
{
    if (invoices == m_invoices && payments == m_payments && statements == m_statements) return;
    m_invoices = invoices;
    m_payments = payments;
    m_statements = statements;
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
}

bool DocumentsModel::accepts(const Row &row) const
{
    const DocumentArchiveEntry &e = row.entry;
    if (!m_kind.isEmpty()) {
        if (e.doc_type != m_kind) return false;
    } else if (!m_segmentKinds.isEmpty() && !m_segmentKinds.contains(e.doc_type)) {
        return false;
    }
    if (m_status == QLatin1String("paid")) {
        if (!(e.status == QLatin1String("paid") || e.doc_type == QLatin1String("receipt") ||
              e.doc_type == QLatin1String("financial_statement")))
            return false;
    } else if (m_status == QLatin1String("unpaid")) {
        if (e.status == QLatin1String("paid") || e.status == QLatin1String("void") ||
            e.doc_type == QLatin1String("receipt") || e.doc_type == QLatin1String("financial_statement"))
            return false;
    }
    if (m_search.isEmpty()) return true;
    return row.plainHay.contains(m_search) || (row.hasTexts && row.textHay.contains(m_search));
}

void DocumentsModel::applyFilter()
{
    beginResetModel();
    m_visible.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (accepts(m_entries[i])) m_visible.push_back(int(i));
    endResetModel();
}

const DocumentArchiveEntry *DocumentsModel::entryAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    return &m_entries[std::size_t(m_visible[std::size_t(row)])].entry;
}

int DocumentsModel::rowOfId(const QString &id) const
{
    for (int r = 0; r < int(m_visible.size()); ++r)
        if (m_entries[std::size_t(m_visible[std::size_t(r)])].entry.id == id) return r;
    return -1;
}

void DocumentsModel::fetchAround(int row) const
{
    if (!m_fetch) return;
    QStringList ids;
    const int first = std::max(0, row - kFetchBlock / 4);
    for (int r = first; r < int(m_visible.size()) && ids.size() < kFetchBlock; ++r) {
        const QString &id = m_entries[std::size_t(m_visible[std::size_t(r)])].entry.id;
        if (!m_documents.contains(id)) ids << id;
    }
    if (ids.isEmpty()) return;
    if (m_documents.size() + ids.size() > kDocumentCacheLimit) m_documents.clear();
    for (FinancialDocument &doc : m_fetch(ids)) {
        const QString id = doc.id;
        m_documents.insert(id, std::move(doc));
    }
}

const FinancialDocument *DocumentsModel::documentAt(int row) const
{
    const DocumentArchiveEntry *e = entryAt(row);
    if (!e) return nullptr;
    auto it = m_documents.constFind(e->id);
    if (it == m_documents.cend()) {
        fetchAround(row);
        it = m_documents.constFind(e->id);
        if (it == m_documents.cend()) return nullptr;
    }
    return &*it;
}

QVariantList DocumentsModel::actionsFor(int row) const
{
    QVariantList actions;
    const DocumentArchiveEntry *e = entryAt(row);
    if (!e) return actions;
    const QString &type = e->doc_type;
    const QString &status = e->status;
    if (type == QLatin1String("financial_statement")) {
        if (m_statements) actions << ViewStatementAction << StatementPdfAction << StatementPrintAction;
        return actions;
    }
    const bool full = m_invoices >= AccessLevel::FullAccess;
    if (type == QLatin1String("purchase_order") && status != QLatin1String("paid") && full) {
        actions << ReceiveGoodsAction;
        // Once goods came in, their notes carry the bills.
        if (status != QLatin1String("partial")) actions << ToBillAction;
    }
    if (type == QLatin1String("quote") && status != QLatin1String("paid") && full) actions << ToInvoiceAction;
    if ((type == QLatin1String("invoice") || type == QLatin1String("proforma_invoice") ||
         type == QLatin1String("debit_note")) &&
        status != QLatin1String("paid") && status != QLatin1String("void") && m_payments >= AccessLevel::ViewOnly)
        actions << PayAction;
    if (m_invoices >= AccessLevel::ViewOnly) actions << PdfAction << PrintAction;
    return actions;
}

int DocumentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int DocumentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentsModel::data(const QModelIndex &index, int role) const
{
    const DocumentArchiveEntry *e = entryAt(index.row());
    if (!e) return {};
    if (role == DocumentIdRole) return e->id;
    const int column = index.column();
    if (role == Qt::FontRole && (column == ReferenceColumn || column == AmountColumn)) {
        QFont bold;
        bold.setWeight(QFont::Bold);
        return bold;
    }
    switch (column) {
    case ReferenceColumn:
        if (role == Qt::DisplayRole) return e->doc_number;
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole) return documentKindTitle(e->doc_type);
        if (role == PillTextColorRole) return documentKindColor(e->doc_type);
        if (role == PillBackgroundRole) return QStringLiteral("rgba(99, 102, 241, 0.13)");
        if (role == PillGlyphRole) return 0;
        break;
    case PartyColumn: {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) break;
        const FinancialDocument *doc = documentAt(index.row());
        if (!doc) return {};
        const QString party = partyOf(*doc);
        if (role == Qt::DisplayRole)
            return party + QStringLiteral("  ·  ") + localTime(e->created_at, QStringLiteral("dd MMM, HH:mm"));
        QString tip = party + QStringLiteral("\nDate: ") +
                      localTime(e->created_at, QStringLiteral("dddd, dd MMMM yyyy HH:mm:ss"));
        if (!doc->notes.isEmpty()) tip += QStringLiteral("\nNotes: ") + doc->notes;
        return tip;
    }
    case StatusColumn: {
        if (role != Qt::DisplayRole && role != PillTextColorRole && role != PillBackgroundRole &&
            role != PillGlyphRole)
            break;
        const FinancialDocument *doc = documentAt(index.row());
        const StatusLook look = documentStatusLook(e->doc_type, e->status, doc && signedFiscally(*doc));
        if (role == Qt::DisplayRole) return look.label;
        if (role == PillTextColorRole) return look.text;
        if (role == PillBackgroundRole) return look.background;
        return look.glyph;
    }
    case AmountColumn: {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) break;
        if (e->status != QLatin1String("partial"))
            return role == Qt::DisplayRole ? QVariant(e->currency + QLatin1Char(' ') + money(e->grand_total))
                                           : QVariant();
        const FinancialDocument *doc = documentAt(index.row());
        if (!doc) return {};
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 %2 (Bal: %3)").arg(doc->currency, money(doc->grand_total), money(doc->balanceDue()));
        return QStringLiteral("Paid: %1 %2 • Balance Due: %1 %3")
            .arg(doc->currency, money(doc->amountPaid()), money(doc->balanceDue()));
    }
    case ActionsColumn:
        if (role == ActionsRole) return actionsFor(index.row());
        if (role == DisabledActionsRole) {
            QVariantList off;
            if (m_payments < AccessLevel::FullAccess) off << PayAction;
            return off;
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant DocumentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *const kHeaders[ColumnCount] = {"Reference", "Type",   "Party / Date",
                                                      "Status / Fiscal", "Amount", "Actions"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

} // namespace solvanta
