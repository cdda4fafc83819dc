/*
 * Serves a flat table from rows held in memory and narrows them by search text and two keys.
 * m_rows holds the full list, while m_shown holds the indexes of the rows that pass, and every
 * view row is looked up through it. A new list or filter rebuilds m_shown inside a model reset, so
 * views never see the two out of step. Cells come from the row itself or, for rows stored without
 * any, from the cell maker on request.
 */
#include "pages/accounting/AccountingTableModel.h"

#include <QFont>

namespace solvanta {

AccountingTableModel::AccountingTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

int AccountingTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int AccountingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

const AccountingRow *AccountingTableModel::rowAt(int row) const
{
    if (row < 0 || row >= int(m_shown.size())) return nullptr;
    // The pointer leads into m_rows, so it must not be kept across setRows() or takeRows().
    return &m_rows[std::size_t(m_shown[std::size_t(row)])];
}

int AccountingTableModel::sourceAt(int row) const
{
    const AccountingRow *r = rowAt(row);
    return r ? r->source : -1;
}

// Searches only the rows that pass the filter, so -1 can also mean the record is present but
// hidden.
int AccountingTableModel::rowOfSource(int source) const
{
    for (int i = 0; i < int(m_shown.size()); ++i)
        if (m_rows[std::size_t(m_shown[std::size_t(i)])].source == source) return i;
    return -1;
}

QVariant AccountingTableModel::data(const QModelIndex &index, int role) const
{
    const AccountingRow *row = rowAt(index.row());
    if (!row) return {};
    // Actions and source belong to the whole row, so they are answered before the column is
    // checked or a cell is made.
    if (role == ActionsRole) return row->actions;
    if (role == SourceRole) return row->source;
    if (index.column() < 0 || index.column() >= int(m_headers.size())) return {};
    AccountingCell made;
    // The maker runs again for each role a view asks about, so it should stay cheap. It receives
    // the record's source, not the view row, which changes with the filter.
    if (row->cells.empty() && m_maker) made = m_maker(row->source, index.column());
    else if (index.column() >= int(row->cells.size())) return {};
    const AccountingCell &cell = row->cells.empty() ? made : row->cells[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell.text;
    case Qt::ForegroundRole:
        return cell.color.isValid() ? QVariant(cell.color) : QVariant();
    case Qt::FontRole:
        if (cell.bold) {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int((cell.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case PillRole:
        return cell.pill;
    case PillFillRole:
        return cell.pillFill;
    case PillGlyphRole:
        return cell.pillGlyph;
    default:
        return {};
    }
}

QVariant AccountingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_shownHeadings.shown(section, m_headers.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AccountingTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return false;
    // The signal goes out only when the heading really changed; the call still reports success
    // otherwise.
    if (m_shownHeadings.set(section, value)) emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void AccountingTableModel::setRows(std::vector<AccountingRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The current search and keys stay in force for the new rows, so a reload does not lose the
    // user's filter.
    applyFilter();
    endResetModel();
}

std::vector<AccountingRow> AccountingTableModel::takeRows()
{
    beginResetModel();
    std::vector<AccountingRow> rows = std::move(m_rows);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly, along with the
    // indexes that pointed into it.
    m_rows.clear();
    m_shown.clear();
    endResetModel();
    return rows;
}

void AccountingTableModel::remakeCells()
{
    // With no rows shown, the last index would be invalid. The filter is not run again here, so
    // changed search text or keys need setRows().
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, int(m_headers.size()) - 1));
}

void AccountingTableModel::setFilter(const QString &search, const QString &kind, const QString &status)
{
    // An unchanged filter must not cause a reset, which would cost the view its selection.
    if (search == m_search && kind == m_kind && status == m_status) return;
    beginResetModel();
    m_search = search;
    m_kind = kind;
    m_status = status;
    applyFilter();
    endResetModel();
}

void AccountingTableModel::applyFilter()
{
    m_shown.clear();
    m_shown.reserve(m_rows.size());
    // Folded once on each side, the texts compare exactly as they would
    // ignoring case, without folding every row's text again each keystroke.
    const QString needle = m_search.toCaseFolded();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        AccountingRow &r = m_rows[std::size_t(i)];
        if (!m_kind.isEmpty() && r.kind != m_kind) continue;
        if (!m_status.isEmpty() && r.status != m_status) continue;
        if (!needle.isEmpty()) {
            // A null folded text means "not made yet". Code that changes a row's search text must
            // also reset folded, or searches go on matching the old words.
            if (r.folded.isNull() && !r.search.isEmpty()) r.folded = r.search.toCaseFolded();
            if (!r.folded.contains(needle)) continue;
        }
        m_shown.push_back(i);
    }
}

} // namespace solvanta
