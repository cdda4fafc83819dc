#include "pages/documents/DocumentsModel.h"

#include "pages/documents/DocumentKinds.h"
#include "records/access/Permissions.h"

#include <QDateTime>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace solvanta {

namespace {

constexpr int kFetchBlock = 40;

QString localTime(const QString &iso, const QString &format)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid()) return iso;
    return QLocale(QLocale::English).toString(at.toLocalTime(), format);
}

QString partyOf(const QString &party, const QString &docType)
{
    if (!party.isEmpty()) return party;
    return docType == QLatin1String("purchase_order") ? QStringLiteral("Supplier") : QStringLiteral("Walk-in Customer");
}

} // namespace

DocumentsModel::DocumentsModel(QObject *parent) : QAbstractTableModel(parent) {}

QString DocumentsModel::money(double value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value, 'f', 2);
}

QByteArray DocumentsModel::hayOf(const DocumentArchiveEntry &e)
{
    QByteArray hay = (e.doc_number + QLatin1Char(' ') + e.doc_type + QLatin1Char(' ') + documentKindTitle(e.doc_type))
                         .toLower()
                         .toUtf8();
    hay += ' ';
    hay += QByteArray::number(e.grand_total, 'f', 2);
    return hay;
}

void DocumentsModel::setEntries(std::vector<DocumentArchiveEntry> entries)
{
    // The search index keeps what it knows of documents listed again; an
    // empty list (another business, or none) forgets it all. The rows shown
    // open their texts again.
    if (entries.empty()) m_index.clear();
    m_opened.clear();
    m_openedOrder.clear();
    m_openedHead = 0;
    std::vector<Row> rows = buildRows(std::move(entries));
    for (Row &r : rows)
        r.indexed = m_index.contains(r.entry.id);
    m_entries = std::move(rows);
    reindex();
    m_narrowable = false;
    applyFilter();
}

std::vector<DocumentsModel::Row> DocumentsModel::buildRows(std::vector<DocumentArchiveEntry> entries)
{
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (DocumentArchiveEntry &e : entries) {
        Row r;
        r.hay = hayOf(e);
        r.entry = std::move(e);
        classify(r);
        rows.push_back(std::move(r));
    }
    return rows;
}

int DocumentsModel::appendOlder(const std::vector<DocumentArchiveEntry> &older)
{
    return appendRows(buildRows(older));
}

void DocumentsModel::reserve(int rows)
{
    if (rows <= 0) return;
    m_reservedRows = rows;
    m_entries.reserve(std::size_t(rows));
    m_byId.reserve(rows);
    m_visible.reserve(std::size_t(rows));
    m_index.reserve(rows);
}

int DocumentsModel::appendRows(std::vector<Row> rows)
{
    int added = 0;
    const std::size_t first = m_entries.size();
    // Only the rows not listed yet count: a batch that repeats the last
    // moment of the one before never outgrows the room made for the archive
    // (growing moves every row held). Grown as a vector grows, not to the
    // exact size, when there is no such room.
    std::size_t fresh = 0;
    for (const Row &r : rows)
        if (!m_byId.contains(r.entry.id)) ++fresh;
    if (m_entries.capacity() < m_entries.size() + fresh)
        m_entries.reserve(std::max(m_entries.size() + fresh, m_entries.capacity() * 2));
    for (Row &r : rows) {
        if (m_byId.contains(r.entry.id)) continue;
        m_byId.insert(r.entry.id, int(m_entries.size()));
        // Its texts may have been filed before the row came.
        const int slot = m_index.slotOf(r.entry.id);
        r.indexed = slot >= 0;
        if (slot >= 0 && !m_slotsDirty && std::size_t(slot) < m_slotRow.size())
            m_slotRow[std::size_t(slot)] = int(m_entries.size());
        if (!r.indexed) ++m_withoutTexts;
        if (r.entry.updated_at > m_newestUpdate) m_newestUpdate = r.entry.updated_at;
        // The search's buffer grows by these rows alone, unless it is to be
        // built again anyway.
        if (!m_hayDirty) {
            m_haystack += r.hay;
            m_haystack += '\n';
            m_hayStart.push_back(m_haystack.size());
        }
        m_entries.push_back(std::move(r));
        ++added;
    }
    if (added) {
        // Older rows come after every row listed, so those the filter takes
        // are appended to the rows shown: the view inserts them instead of
        // laying out the whole archive again for each batch.
        std::vector<int> shown;
        for (std::size_t i = first; i < m_entries.size(); ++i)
            if (accepts(m_entries[i])) shown.push_back(int(i));
        if (!shown.empty()) {
            const int at = int(m_visible.size());
            beginInsertRows(QModelIndex(), at, at + int(shown.size()) - 1);
            m_visible.insert(m_visible.end(), shown.begin(), shown.end());
            endInsertRows();
        }
    }
    return added;
}

QString DocumentsModel::oldestCreated() const
{
    return m_entries.empty() ? QString() : m_entries.back().entry.created_at;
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
        // The party or notes may have changed: what the search and the row
        // knew of them is read again.
        m_index.remove(e.id);
        forgetOpened(e.id);
        const auto it = m_byId.constFind(e.id);
        if (it == m_byId.cend()) {
            added.push_back(&e);
            continue;
        }
        Row &row = m_entries[std::size_t(*it)];
        moved = moved || row.entry.created_at != e.created_at;
        row.entry = e;
        row.indexed = false;
        row.hay = hayOf(e);
    }
    if (moved) {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Row &a, const Row &b) { return a.entry.created_at > b.entry.created_at; });
    }
    for (const DocumentArchiveEntry *e : added) {
        Row r;
        r.entry = *e;
        r.hay = hayOf(*e);
        // Newest first: after every row created later than this one.
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), e->created_at,
                                         [](const Row &x, const QString &created) { return x.entry.created_at > created; });
        m_entries.insert(at, std::move(r));
    }
    reindex();
    m_narrowable = false;
    applyFilter();
}

void DocumentsModel::classify(Row &row)
{
    const auto &kinds = documentKinds();
    row.kind = int(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (row.entry.doc_type == QLatin1String(kinds[k].key)) row.kind = int(k);
    row.paidLike = row.entry.status == QLatin1String("paid") || row.entry.doc_type == QLatin1String("receipt") ||
                   row.entry.doc_type == QLatin1String("financial_statement");
    row.isVoid = row.entry.status == QLatin1String("void");
}

void DocumentsModel::rebuildHaystack()
{
    m_haystack.clear();
    m_hayStart.clear();
    qsizetype total = 0;
    for (const Row &r : m_entries)
        total += r.hay.size() + 1;
    m_haystack.reserve(total);
    m_hayStart.reserve(m_entries.size() + 1);
    for (const Row &r : m_entries) {
        m_hayStart.push_back(m_haystack.size());
        m_haystack += r.hay;
        m_haystack += '\n';
    }
    m_hayStart.push_back(m_haystack.size());
    m_hayDirty = false;
}

void DocumentsModel::reindex()
{
    m_slotsDirty = true;
    m_byId.clear();
    // The room made for the archive stays (reserve()).
    m_byId.reserve(std::max(qsizetype(m_entries.size()), m_reservedRows));
    m_withoutTexts = 0;
    m_newestUpdate.clear();
    m_hayDirty = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Row &r = m_entries[i];
        classify(r);
        m_byId.insert(r.entry.id, int(i));
        if (!r.indexed) ++m_withoutTexts;
        if (r.entry.updated_at > m_newestUpdate) m_newestUpdate = r.entry.updated_at;
    }
}

bool DocumentsModel::markIndexed(const std::vector<QString> &ids)
{
    bool any = false;
    for (const QString &id : ids) {
        const auto it = m_byId.constFind(id);
        if (it == m_byId.cend()) continue;
        Row &row = m_entries[std::size_t(*it)];
        if (!row.indexed) --m_withoutTexts;
        row.indexed = true;
        any = true;
    }
    return any;
}

void DocumentsModel::mapSlots(int firstSlot)
{
    const int count = m_index.slotCount();
    if (m_slotsDirty || m_index.layout() != m_slotLayout) {
        m_slotsDirty = false;
        m_slotLayout = m_index.layout();
        firstSlot = 0;
        m_slotRow.assign(std::size_t(count), -1);
    } else {
        m_slotRow.resize(std::size_t(count), -1);
    }
    for (int s = firstSlot; s < count; ++s) {
        if (!m_index.slotLive(s)) continue;
        m_slotRow[std::size_t(s)] = m_byId.value(m_index.idOfSlot(s), -1);
    }
}

void DocumentsModel::addSearchTexts(DocumentTextIndex::Part part, const std::function<bool(const QString &)> &skip)
{
    const int firstSlot = m_index.slotCount();
    const bool any = markIndexed(m_index.add(std::move(part), skip));
    // The slots are mapped when a search needs them, from scratch after the
    // rows moved; else only the new ones, here.
    if (!m_slotsDirty) mapSlots(firstSlot);
    if (any && !m_search.isEmpty()) {
        m_narrowable = false; // rows may match now that did not
        applyFilter();
    }
}

void DocumentsModel::setTexts(const std::vector<DocumentArchiveText> &texts)
{
    // Rows shown with older texts show these from now on.
    for (const DocumentArchiveText &t : texts)
        if (m_opened.contains(t.id)) m_opened.insert(t.id, t);
    addSearchTexts(DocumentTextIndex::build(texts));
}

QStringList DocumentsModel::idsWithoutTexts(int limit) const
{
    QStringList ids;
    for (const Row &r : m_entries) {
        if (ids.size() >= limit) break;
        if (!r.indexed) ids << r.entry.id;
    }
    return ids;
}

void DocumentsModel::keepOpened(const DocumentArchiveText &text) const
{
    if (!m_opened.contains(text.id)) {
        // The oldest opened goes first once the cache is full.
        while (int(m_opened.size()) >= kOpenedTexts && m_openedHead < m_openedOrder.size())
            m_opened.remove(m_openedOrder[m_openedHead++]);
        if (m_openedHead > std::size_t(kOpenedTexts)) {
            m_openedOrder.erase(m_openedOrder.begin(), m_openedOrder.begin() + std::ptrdiff_t(m_openedHead));
            m_openedHead = 0;
        }
        m_openedOrder.push_back(text.id);
    }
    m_opened.insert(text.id, text);
}

void DocumentsModel::forgetOpened(const QString &id) const
{
    // Its place in the order stays; removing an id not held there is harmless.
    m_opened.remove(id);
}

const DocumentArchiveText *DocumentsModel::textsOf(const QString &id) const
{
    auto it = m_opened.constFind(id);
    if (it != m_opened.cend()) return &*it;
    const auto row = m_byId.constFind(id);
    if (row == m_byId.cend() || !m_fetch) return nullptr;
    for (const DocumentArchiveText &t : m_fetch(QStringList{id}))
        if (t.id == id) keepOpened(t);
    it = m_opened.constFind(id);
    return it != m_opened.cend() ? &*it : nullptr;
}

void DocumentsModel::setFilter(const QString &kind, const QStringList &segmentKinds, const QString &status,
                               const QString &search)
{
    const QString lowered = search.trimmed().toLower();
    if (kind == m_kind && segmentKinds == m_segmentKinds && status == m_status && lowered == m_search) return;
    // Typing on: only the rows shown can still match.
    m_narrowable = m_narrowable && kind == m_kind && segmentKinds == m_segmentKinds && status == m_status &&
                   lowered.startsWith(m_search);
    m_kind = kind;
    m_segmentKinds = segmentKinds;
    m_status = status;
    m_search = lowered;
    m_searchBytes = lowered.toUtf8();
    m_statusMode = status == QLatin1String("paid") ? 1 : status == QLatin1String("unpaid") ? 2 : 0;
    const auto &kinds = documentKinds();
    m_kindIndex = -1;
    if (!kind.isEmpty()) {
        m_kindIndex = int(kinds.size()) + 1; // a kind outside the table matches nothing listed by index
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if (kind == QLatin1String(kinds[k].key)) m_kindIndex = int(k);
    }
    m_segmentMask = segmentKinds.isEmpty() ? ~0u : 0u;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (segmentKinds.contains(QLatin1String(kinds[k].key))) m_segmentMask |= 1u << k;
    applyFilter();
}

void DocumentsModel::setFiscalSigning(bool available)
{
    if (available == m_fiscalSigning) return;
    m_fiscalSigning = available;
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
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

void DocumentsModel::setMessaging(bool canSend, bool canPromptMpesa)
{
    if (canSend == m_canSend && canPromptMpesa == m_canPromptMpesa) return;
    m_canSend = canSend;
    m_canPromptMpesa = canPromptMpesa;
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
}

bool DocumentsModel::passesKindAndStatus(const Row &row) const
{
    if (m_kindIndex >= 0) {
        if (row.kind != m_kindIndex) return false;
    } else if (!(m_segmentMask & (row.kind < 32 ? 1u << row.kind : 0u))) {
        return false;
    }
    if (m_statusMode == 1) return row.paidLike;
    if (m_statusMode == 2) return !row.paidLike && !row.isVoid;
    return true;
}

bool DocumentsModel::accepts(const Row &row) const
{
    if (!passesKindAndStatus(row)) return false;
    return m_searchBytes.isEmpty() ||
           memmem(row.hay.constData(), std::size_t(row.hay.size()), m_searchBytes.constData(),
                  std::size_t(m_searchBytes.size())) != nullptr ||
           m_index.matches(row.entry.id, m_searchBytes);
}

void DocumentsModel::applyFilter()
{
    beginResetModel();
    if (m_narrowable && m_searchBytes.isEmpty()) {
        std::vector<int> kept;
        kept.reserve(m_visible.size());
        for (int i : m_visible)
            if (accepts(m_entries[std::size_t(i)])) kept.push_back(i);
        m_visible = std::move(kept);
    } else if (m_searchBytes.isEmpty()) {
        m_visible.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (passesKindAndStatus(m_entries[i])) m_visible.push_back(int(i));
    } else {
        // One pass over every hay; each hit marks its row and skips to the next.
        if (m_hayDirty) rebuildHaystack();
        std::vector<char> hit(m_entries.size(), 0);
        const char *base = m_haystack.constData();
        const std::size_t length = std::size_t(m_haystack.size());
        // Hits come in row order: the row is found by walking on, not searched.
        std::size_t at = 0;
        std::size_t row = 0;
        while (at < length && row < hit.size()) {
            const void *found = memmem(base + at, length - at, m_searchBytes.constData(),
                                       std::size_t(m_searchBytes.size()));
            if (!found) break;
            const qsizetype offset = static_cast<const char *>(found) - base;
            while (row + 1 < m_hayStart.size() && m_hayStart[row + 1] <= offset)
                ++row;
            if (row >= hit.size()) break;
            hit[row] = 1;
            ++row;
            at = row < m_hayStart.size() ? std::size_t(m_hayStart[row]) : length;
        }
        // Party and notes: the ids the search index answers, among the rows
        // listed (a hit on a document not listed yet shows when it comes).
        if (m_slotsDirty || m_index.layout() != m_slotLayout) mapSlots(0);
        m_index.forEachHitSlot(m_searchBytes, [this, &hit](int slot) {
            const int r = m_slotRow[std::size_t(slot)];
            if (r >= 0) hit[std::size_t(r)] = 1;
        });
        m_visible.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (hit[i] && passesKindAndStatus(m_entries[i])) m_visible.push_back(int(i));
    }
    m_narrowable = true;
    endResetModel();
}

const DocumentArchiveEntry *DocumentsModel::entryAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    return &m_entries[std::size_t(m_visible[std::size_t(row)])].entry;
}

const DocumentArchiveText *DocumentsModel::shownTexts(int row) const
{
    const Row &r = m_entries[std::size_t(m_visible[std::size_t(row)])];
    auto it = m_opened.constFind(r.entry.id);
    if (it == m_opened.cend()) {
        fetchAround(row);
        it = m_opened.constFind(r.entry.id);
    }
    return it != m_opened.cend() ? &*it : nullptr;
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
    // The rows about this one that have nothing opened: one read for the
    // screen the view is about to paint.
    QStringList ids;
    const int first = std::max(0, row - kFetchBlock / 4);
    for (int r = first; r < int(m_visible.size()) && ids.size() < kFetchBlock; ++r) {
        const Row &shown = m_entries[std::size_t(m_visible[std::size_t(r)])];
        if (!m_opened.contains(shown.entry.id)) ids << shown.entry.id;
    }
    if (ids.isEmpty()) return;
    // Filling in what a row shows changes no row's place: no refilter here.
    for (const DocumentArchiveText &t : m_fetch(ids))
        keepOpened(t);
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
        status != QLatin1String("paid") && status != QLatin1String("void") && m_payments >= AccessLevel::ViewOnly) {
        actions << PayAction;
        if (m_canPromptMpesa) actions << MpesaAction;
    }
    if (m_canSend && m_invoices >= AccessLevel::ViewOnly) actions << SendAction;
    if (m_fiscalSigning && full && status != QLatin1String("void") &&
        (type == QLatin1String("invoice") || type == QLatin1String("receipt") ||
         type == QLatin1String("credit_note")) &&
        !e->signed_fiscally)
        actions << SignAction;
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
        const DocumentArchiveText *texts = shownTexts(index.row());
        const QString party = partyOf(texts ? texts->party : QString(), e->doc_type);
        if (role == Qt::DisplayRole)
            return party + QStringLiteral("  ·  ") + localTime(e->created_at, QStringLiteral("dd MMM, HH:mm"));
        QString tip = party + QStringLiteral("\nDate: ") +
                      localTime(e->created_at, QStringLiteral("dddd, dd MMMM yyyy HH:mm:ss"));
        if (texts && !texts->notes.isEmpty()) tip += QStringLiteral("\nNotes: ") + texts->notes;
        return tip;
    }
    case StatusColumn: {
        if (role != Qt::DisplayRole && role != PillTextColorRole && role != PillBackgroundRole &&
            role != PillGlyphRole)
            break;
        const StatusLook look = documentStatusLook(e->doc_type, e->status, e->signed_fiscally);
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
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 %2 (Bal: %3)").arg(e->currency, money(e->grand_total), money(e->balance_due));
        return QStringLiteral("Paid: %1 %2 • Balance Due: %1 %3")
            .arg(e->currency, money(e->amount_paid), money(e->balance_due));
    }
    case ActionsColumn:
        if (role == ActionsRole) return actionsFor(index.row());
        if (role == DisabledActionsRole) {
            QVariantList off;
            if (m_payments < AccessLevel::FullAccess) off << PayAction << MpesaAction;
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
