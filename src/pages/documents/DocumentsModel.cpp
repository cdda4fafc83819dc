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

void DocumentsModel::setScreenReader(ScreenReader reader)
{
    m_reader = std::move(reader);
    m_narrowable = false;
    applyFilter();
}

QString DocumentsModel::money(double value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value, 'f', 2);
}

void DocumentsModel::forgetRows()
{
    m_rows.clear();
    m_order.clear();
    m_indexed.clear();
    m_visible.clear();
    m_shown.clear();
    m_shownOrder.clear();
    m_shownHead = 0;
    m_withoutTexts = 0;
    m_newestUpdate.clear();
    m_listedDownTo.clear();
}

void DocumentsModel::setEntries(std::vector<DocumentArchiveEntry> entries)
{
    // The search index keeps what it knows of documents listed again; an
    // empty list (another business, or none) forgets it all. The rows shown
    // open their texts again.
    m_opened.clear();
    m_openedOrder.clear();
    m_openedHead = 0;
    beginResetModel();
    forgetRows();
    if (entries.empty()) {
        m_index.clear();
        m_ids.clear();
    }
    if (m_reservedRows > 0) m_rows.reserve(int(m_reservedRows));
    const std::vector<Row> rows = buildRows(std::move(entries));
    for (const Row &r : rows)
        if (m_rows.keyOf(r.entry.id) < 0) m_order.push_back(fileRow(r));
    m_listedDownTo = m_order.empty() ? QString() : m_rows.createdAt(m_order.back());
    endResetModel();
    m_narrowable = false;
    applyFilter();
}

int DocumentsModel::fileRow(const Row &r)
{
    const bool listed = m_rows.keyOf(r.entry.id) >= 0;
    const int key = m_rows.add(r.entry, r.hay);
    if (std::size_t(key) >= m_indexed.size()) m_indexed.resize(std::size_t(key) + 1, 0);
    if (!listed) {
        // Its texts may have been filed before the row came.
        const bool indexed = m_index.holdsNumber(key);
        m_indexed[std::size_t(key)] = indexed ? 1 : 0;
        if (!indexed) ++m_withoutTexts;
    }
    if (r.entry.updated_at > m_newestUpdate) m_newestUpdate = r.entry.updated_at;
    // A row asked for already shows what it holds now, where it was.
    const auto shown = m_shown.find(key);
    if (shown != m_shown.end()) shown->second = r.entry;
    return key;
}

void DocumentsModel::placeByTime(int key)
{
    const QString created = m_rows.createdAt(key);
    // Newest first: after every row created later than this one.
    const auto at = std::lower_bound(m_order.begin(), m_order.end(), created,
                                     [this](int x, const QString &c) { return m_rows.createdAt(x) > c; });
    m_order.insert(at, key);
}

std::vector<DocumentsModel::Row> DocumentsModel::buildRows(std::vector<DocumentArchiveEntry> entries)
{
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (DocumentArchiveEntry &e : entries) {
        Row r;
        r.hay = DocumentRows::hayOf(e);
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
    m_rows.reserve(rows);
    m_order.reserve(std::size_t(rows));
    m_indexed.reserve(std::size_t(rows));
    m_visible.reserve(std::size_t(rows));
    m_index.reserve(rows);
}

int DocumentsModel::appendRows(std::vector<Row> rows)
{
    const std::size_t first = m_order.size();
    for (const Row &r : rows) {
        // A batch repeats the last moment of the one before: those are listed.
        if (m_rows.keyOf(r.entry.id) >= 0) continue;
        m_order.push_back(fileRow(r));
    }
    if (!rows.empty()) m_listedDownTo = rows.back().entry.created_at;
    const int added = int(m_order.size() - first);
    // Read a screen at a time, the list already counts them.
    if (added && !screened()) {
        // Older rows come after every row listed, so those the filter takes
        // are appended to the rows shown: the view inserts them instead of
        // laying out the whole archive again for each batch.
        std::vector<int> shown;
        for (std::size_t i = first; i < m_order.size(); ++i)
            if (accepts(m_order[i])) shown.push_back(m_order[i]);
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
    return m_order.empty() ? QString() : m_rows.createdAt(m_order.back());
}

void DocumentsModel::updateEntries(const std::vector<DocumentArchiveEntry> &changed)
{
    if (changed.empty()) return;
    const bool onScreen = screened();
    std::vector<int> before;
    std::vector<QString> created;
    if (onScreen) {
        for (const DocumentArchiveEntry &e : changed) {
            const int key = m_rows.keyOf(e.id);
            before.push_back(key < 0 ? -1 : passesKindAndStatus(key) ? 1 : 0);
            created.push_back(key < 0 ? QString() : m_rows.createdAt(key));
        }
    }
    // Rows already listed change in place and keep their keys; a new one
    // takes its place by time. No other row moves, so nothing is indexed
    // again however many documents are listed.
    for (const DocumentArchiveEntry &e : changed) {
        // The party or notes may have changed: what the search and the row
        // knew of them is read again.
        m_index.remove(e.id);
        forgetOpened(e.id);
        const int known = m_rows.keyOf(e.id);
        const bool moved = known >= 0 && m_rows.createdAt(known) != e.created_at;
        Row r;
        r.entry = e;
        r.hay = DocumentRows::hayOf(e);
        const int key = fileRow(r);
        if (m_indexed[std::size_t(key)]) {
            m_indexed[std::size_t(key)] = 0;
            ++m_withoutTexts;
        }
        if (known < 0) {
            placeByTime(key);
        } else if (moved) {
            m_order.erase(std::find(m_order.begin(), m_order.end(), key));
            placeByTime(key);
        }
        if (!onScreen) refileShown(key, moved);
    }
    if (onScreen) updateScreen(changed, before, created);
}

DocumentQuery DocumentsModel::screenQuery() const
{
    DocumentQuery q;
    // A kind wins over the segment.
    if (!m_kind.isEmpty())
        q.docType = m_kind;
    else
        q.docTypes = m_segmentKinds;
    q.statusClass = m_statusMode == 1   ? DocumentQuery::StatusClass::Settled
                    : m_statusMode == 2 ? DocumentQuery::StatusClass::Open
                                        : DocumentQuery::StatusClass::Any;
    return q;
}

void DocumentsModel::readScreenCount()
{
    m_query = screenQuery();
    // With no document listed there is none to count.
    m_count = m_order.empty() ? 0 : std::max(0, m_reader.count(m_query, {}));
    m_window.clear();
    m_windowFirst = 0;
}

void DocumentsModel::resetScreen()
{
    beginResetModel();
    readScreenCount();
    endResetModel();
}

const DocumentArchiveEntry *DocumentsModel::screenEntry(int row) const
{
    if (row < 0 || row >= m_count) return nullptr;
    const int held = int(m_window.size());
    if (row < m_windowFirst || row >= m_windowFirst + held) {
        if (held > 0 && row == m_windowFirst + held) {
            // Scrolling on: the next screen from where the rows held end.
            std::vector<DocumentArchiveEntry> more =
                m_reader.page(m_query, DocumentListKey::of(m_window.back()), kScreenRows, 0);
            std::move(more.begin(), more.end(), std::back_inserter(m_window));
            const int over = int(m_window.size()) - kHeldScreenRows;
            if (over > 0) {
                m_window.erase(m_window.begin(), m_window.begin() + over);
                m_windowFirst += over;
            }
        } else {
            // A jump: the screen about the row. The rows held for the search
            // tell the moment it is at and the row that moment starts on
            // when they are every document the filter takes; the screen is
            // then read on from that moment. Otherwise it is counted down
            // from the top.
            const int first = std::max(0, row - kScreenRows / 4);
            int momentRow = -1;
            const QString moment = momentOfRow(first, &momentRow);
            if (!moment.isEmpty() && first - momentRow <= kHeldScreenRows) {
                m_window = m_reader.page(m_query, {moment, QString(QChar(0xFFFF))}, kScreenRows + first - momentRow, 0);
                m_windowFirst = momentRow;
            } else {
                m_window = m_reader.page(m_query, {}, kScreenRows, first);
                m_windowFirst = first;
            }
        }
    }
    const int at = row - m_windowFirst;
    return at >= 0 && at < int(m_window.size()) ? &m_window[std::size_t(at)] : nullptr;
}

QString DocumentsModel::momentOfRow(int row, int *momentRow) const
{
    int seen = 0, start = 0, previous = -1, found = -1;
    for (int key : m_order) {
        if (!passesKindAndStatus(key)) continue;
        if (previous < 0 || !m_rows.sameCreated(previous, key)) start = seen;
        if (seen == row && found < 0) {
            found = key;
            *momentRow = start;
        }
        previous = key;
        ++seen;
    }
    // Rows not listed yet, or listed since the count: the vault counts.
    return found >= 0 && seen == m_count ? m_rows.createdAt(found) : QString();
}

void DocumentsModel::insertOnScreen(const DocumentArchiveEntry &e)
{
    const int held = int(m_window.size());
    int row = 0;
    if (held == 0) {
        row = std::clamp(m_reader.count(m_query, DocumentListKey::of(e)), 0, m_count);
    } else if (listedBefore(e, m_window.front())) {
        // Above the rows held: they move down by one.
        row = m_windowFirst == 0 ? 0 : std::clamp(m_reader.count(m_query, DocumentListKey::of(e)), 0, m_windowFirst);
        if (row == 0 && m_windowFirst == 0) m_window.insert(m_window.begin(), e);
        else ++m_windowFirst;
    } else if (listedBefore(m_window.back(), e) && m_windowFirst + held < m_count) {
        // Below them, among rows not read: it is read when scrolled to.
        row = std::clamp(m_reader.count(m_query, DocumentListKey::of(e)), m_windowFirst + held, m_count);
    } else {
        const auto at = std::lower_bound(m_window.begin(), m_window.end(), e, listedBefore);
        row = m_windowFirst + int(at - m_window.begin());
        m_window.insert(at, e);
    }
    beginInsertRows(QModelIndex(), row, row);
    ++m_count;
    endInsertRows();
}

void DocumentsModel::updateScreen(const std::vector<DocumentArchiveEntry> &changed, const std::vector<int> &before,
                                  const std::vector<QString> &created)
{
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const DocumentArchiveEntry &e = changed[i];
        const bool takes = passesKindAndStatus(m_rows.keyOf(e.id));
        const auto held = std::find_if(m_window.begin(), m_window.end(),
                                       [&e](const DocumentArchiveEntry &w) { return w.id == e.id; });
        if (held != m_window.end()) {
            const int row = m_windowFirst + int(held - m_window.begin());
            if (takes && held->created_at == e.created_at) {
                *held = e;
                emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
                continue;
            }
            beginRemoveRows(QModelIndex(), row, row);
            m_window.erase(held);
            --m_count;
            endRemoveRows();
            if (takes) insertOnScreen(e);
            continue;
        }
        // Not among the rows held.
        const int was = before[i];
        if (was == 0 && !takes) continue;
        if (was == 1 && takes && created[i] == e.created_at) continue; // in place, not read yet
        // A document older than every row listed yet was there before and
        // its row is not known; so is the row of one that left unread.
        if ((was < 0 && !m_listedDownTo.isEmpty() && e.created_at <= m_listedDownTo) || was == 1) {
            resetScreen();
            return;
        }
        if (takes) insertOnScreen(e);
    }
}

int DocumentsModel::shownPlaceOf(int key) const
{
    // The rows shown keep the order of every row: newest first, a row ahead
    // of those of its own moment, as placeByTime files it.
    const QString created = m_rows.createdAt(key);
    const auto at = std::lower_bound(m_visible.begin(), m_visible.end(), created,
                                     [this](int x, const QString &c) { return m_rows.createdAt(x) > c; });
    return int(at - m_visible.begin());
}

void DocumentsModel::refileShown(int key, bool moved)
{
    // One row in, out or moved, and no other: the view keeps its place,
    // its selection and what it laid out of the rest.
    const auto was = std::find(m_visible.begin(), m_visible.end(), key);
    const int from = was == m_visible.end() ? -1 : int(was - m_visible.begin());
    const bool shows = accepts(key);
    if (from < 0 && !shows) return;
    if (from >= 0 && !shows) {
        beginRemoveRows(QModelIndex(), from, from);
        m_visible.erase(m_visible.begin() + from);
        endRemoveRows();
        return;
    }
    if (from < 0) {
        const int to = shownPlaceOf(key);
        beginInsertRows(QModelIndex(), to, to);
        m_visible.insert(m_visible.begin() + to, key);
        endInsertRows();
        return;
    }
    if (!moved) {
        emit dataChanged(index(from, 0), index(from, ColumnCount - 1));
        return;
    }
    // Its new place among the others, found without it.
    m_visible.erase(m_visible.begin() + from);
    const int to = shownPlaceOf(key);
    m_visible.insert(m_visible.begin() + from, key);
    if (to == from) {
        emit dataChanged(index(from, 0), index(from, ColumnCount - 1));
        return;
    }
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_visible.erase(m_visible.begin() + from);
    m_visible.insert(m_visible.begin() + to, key);
    endMoveRows();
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

bool DocumentsModel::markIndexed(const std::vector<QString> &ids)
{
    bool any = false;
    for (const QString &id : ids) {
        const int key = m_rows.keyOf(id);
        if (key < 0) continue;
        if (!m_indexed[std::size_t(key)]) --m_withoutTexts;
        m_indexed[std::size_t(key)] = 1;
        any = true;
    }
    return any;
}

void DocumentsModel::addSearchTexts(DocumentTextIndex::Part part, const std::function<bool(const QString &)> &skip)
{
    const std::vector<QString> filed = m_index.add(std::move(part), skip);
    const bool any = markIndexed(filed);
    if (!any || m_search.isEmpty()) return;
    // Rows may match now that did not: the few of a refresh each take their
    // place; a worker's batch is searched for over every row again.
    if (filed.size() <= std::size_t(kRefiledTexts)) {
        for (const QString &id : filed) {
            const int key = m_rows.keyOf(id);
            if (key >= 0) refileShown(key, false);
        }
        return;
    }
    m_narrowable = false;
    applyFilter();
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
    if (m_withoutTexts == 0) return ids;
    for (int key : m_order) {
        if (ids.size() >= limit) break;
        if (!m_indexed[std::size_t(key)]) ids << m_rows.id(key);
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
    if (m_rows.keyOf(id) < 0 || !m_fetch) return nullptr;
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
    m_haySearch = DocumentRows::haySearch(m_searchBytes);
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
    if (rowCount() > 0) emit dataChanged(index(0, ActionsColumn), index(rowCount() - 1, ActionsColumn));
}

void DocumentsModel::setRights(int invoices, int payments, bool statements)
{
    if (invoices == m_invoices && payments == m_payments && statements == m_statements) return;
    m_invoices = invoices;
    m_payments = payments;
    m_statements = statements;
    if (rowCount() > 0) emit dataChanged(index(0, ActionsColumn), index(rowCount() - 1, ActionsColumn));
}

void DocumentsModel::setMessaging(bool withGateway)
{
    if (withGateway == m_withGateway) return;
    m_withGateway = withGateway;
    if (rowCount() > 0) emit dataChanged(index(0, ActionsColumn), index(rowCount() - 1, ActionsColumn));
}

bool DocumentsModel::passesKindAndStatus(int key) const
{
    const int kind = m_rows.kind(key);
    if (m_kindIndex >= 0) {
        if (kind != m_kindIndex) return false;
    } else if (!(m_segmentMask & (kind < 32 ? 1u << kind : 0u))) {
        return false;
    }
    if (m_statusMode == 1) return m_rows.paidLike(key);
    if (m_statusMode == 2) return !m_rows.paidLike(key) && !m_rows.isVoid(key);
    return true;
}

bool DocumentsModel::accepts(int key) const
{
    if (!passesKindAndStatus(key)) return false;
    if (m_searchBytes.isEmpty()) return true;
    return m_rows.hayHolds(key, m_haySearch) || m_index.matchesNumber(key, m_searchBytes);
}

void DocumentsModel::applyFilter()
{
    beginResetModel();
    if (screened()) {
        // The list a screen at a time; the rows a search narrows start again
        // from every row.
        m_visible.clear();
        readScreenCount();
        m_narrowable = false;
        endResetModel();
        return;
    }
    if (m_narrowable && m_searchBytes.isEmpty()) {
        std::vector<int> kept;
        kept.reserve(m_visible.size());
        for (int key : m_visible)
            if (accepts(key)) kept.push_back(key);
        m_visible = std::move(kept);
    } else if (m_searchBytes.isEmpty()) {
        m_visible.clear();
        for (int key : m_order)
            if (passesKindAndStatus(key)) m_visible.push_back(key);
    } else {
        // One pass over every hay; each hit marks its row.
        std::vector<char> hit(std::size_t(m_rows.size()), 0);
        m_rows.forEachHayHit(m_haySearch, [&hit](int key) { hit[std::size_t(key)] = 1; });
        // Party and notes: the ids the search index answers, among the rows
        // listed (a hit on a document not listed yet shows when it comes).
        m_index.forEachHitSlot(m_searchBytes, [this, &hit](int slot) {
            const int key = m_index.idNumberOfSlot(slot);
            if (m_rows.holds(key)) hit[std::size_t(key)] = 1;
        });
        m_visible.clear();
        for (int key : m_order)
            if (hit[std::size_t(key)] && passesKindAndStatus(key)) m_visible.push_back(key);
    }
    m_narrowable = true;
    endResetModel();
}

const DocumentArchiveEntry *DocumentsModel::entryAt(int row) const
{
    if (screened()) {
        const DocumentArchiveEntry *e = screenEntry(row);
        return e ? keepShown(m_ids.intern(e->id), *e) : nullptr;
    }
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    const int key = m_visible[std::size_t(row)];
    const auto it = m_shown.find(key);
    return it != m_shown.end() ? &it->second : keepShown(key, m_rows.entry(key));
}

const DocumentArchiveEntry *DocumentsModel::keepShown(int key, const DocumentArchiveEntry &entry) const
{
    auto it = m_shown.find(key);
    if (it != m_shown.end()) {
        it->second = entry;
    } else {
        // The oldest asked for goes first once the cache is full.
        while (int(m_shown.size()) >= kShownEntries && m_shownHead < m_shownOrder.size())
            m_shown.erase(m_shownOrder[m_shownHead++]);
        if (m_shownHead > std::size_t(kShownEntries)) {
            m_shownOrder.erase(m_shownOrder.begin(), m_shownOrder.begin() + std::ptrdiff_t(m_shownHead));
            m_shownHead = 0;
        }
        m_shownOrder.push_back(key);
        it = m_shown.emplace(key, entry).first;
    }
    return &it->second;
}

QString DocumentsModel::idAt(int row) const
{
    if (screened()) {
        const DocumentArchiveEntry *e = screenEntry(row);
        return e ? e->id : QString();
    }
    return row >= 0 && row < int(m_visible.size()) ? m_rows.id(m_visible[std::size_t(row)]) : QString();
}

const DocumentArchiveText *DocumentsModel::shownTexts(int row) const
{
    const QString id = idAt(row);
    auto it = m_opened.constFind(id);
    if (it == m_opened.cend()) {
        fetchAround(row);
        it = m_opened.constFind(id);
    }
    return it != m_opened.cend() ? &*it : nullptr;
}

int DocumentsModel::rowOfId(const QString &id) const
{
    if (screened()) {
        const auto it = std::find_if(m_window.begin(), m_window.end(),
                                     [&id](const DocumentArchiveEntry &e) { return e.id == id; });
        return it == m_window.end() ? -1 : m_windowFirst + int(it - m_window.begin());
    }
    const int key = m_rows.keyOf(id);
    if (key < 0) return -1;
    const auto it = std::find(m_visible.begin(), m_visible.end(), key);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

void DocumentsModel::fetchAround(int row) const
{
    if (!m_fetch) return;
    // The rows about this one that have nothing opened: one read for the
    // screen the view is about to paint.
    QStringList ids;
    const int first = std::max(0, row - kFetchBlock / 4);
    for (int r = first; r < rowCount() && ids.size() < kFetchBlock; ++r) {
        const QString id = idAt(r);
        if (!id.isEmpty() && !m_opened.contains(id)) ids << id;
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
        if (m_withGateway) actions << MpesaAction;
    }
    if (m_fiscalSigning && full && status != QLatin1String("void") &&
        (type == QLatin1String("invoice") || type == QLatin1String("receipt") ||
         type == QLatin1String("credit_note")) &&
        !e->signed_fiscally)
        actions << SignAction;
    if (m_withGateway && m_invoices >= AccessLevel::ViewOnly) actions << SendAction;
    if (m_invoices >= AccessLevel::ViewOnly) actions << PdfAction << PrintAction;
    return actions;
}

int DocumentsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    return screened() ? m_count : int(m_visible.size());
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
