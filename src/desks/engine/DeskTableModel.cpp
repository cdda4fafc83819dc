/*
 * Serves a desk's table from one set of rows, which it owns and swaps whole on each load. A search
 * keeps a list of the matching rows, and sourceRow turns a row as the view counts it into a row of
 * that set; the reading and editing calls pass through it first, then have the row made before its
 * values are read. An edit is only announced, and the table shows the new choice once setChoice is
 * called.
 */
#include "desks/engine/DeskTableModel.h"

#include <QFont>
#include <QThreadPool>

#include <utility>

namespace solvanta {

namespace {

// A family of thousands of records is as many records and texts again to
// free: the window does not wait for that when a desk closes or reloads, and
// the rows it let go are freed on a worker (they are no one else's by then).
void letGoAside(std::unique_ptr<DeskRows> rows)
{
    constexpr int kFreedHereBelow = 200;
    if (!rows) return;
    // What makes the rows (the load's scope, the catalogue copy) is let go
    // here, on the window's thread; only the rows' own texts go aside.
    rows->make = nullptr;
    // Below the limit the rows are freed as this returns, on the calling thread: 199 go here, 200
    // go to the pool.
    if (rows->count < kFreedHereBelow) return;
    // Held by a shared_ptr because the pool takes a std::function, which must be copyable, and a
    // lambda holding a unique_ptr is not.
    QThreadPool::globalInstance()->start([held = std::shared_ptr<DeskRows>(std::move(rows))]() mutable { held.reset(); });
}

} // namespace

DeskTableModel::DeskTableModel(const DeskSpec &spec, QObject *parent) : QAbstractTableModel(parent), m_spec(spec) {}

DeskTableModel::~DeskTableModel()
{
    letGoAside(std::move(m_rows));
}

// A null set is allowed and leaves the table empty. The search words outlive the swap, so new rows
// come in already filtered. The generation moves on before the reset ends, so whoever refits on
// that signal sees that heights measured for the earlier rows no longer hold.
void DeskTableModel::setRows(std::unique_ptr<DeskRows> rows)
{
    beginResetModel();
    std::unique_ptr<DeskRows> before = std::exchange(m_rows, std::move(rows));
    ++m_generation;
    applySearch();
    endResetModel();
    letGoAside(std::move(before));
}

void DeskTableModel::setSearch(const QString &text)
{
    // Case and extra spaces make no difference: " Red  coat" gives "red" and "coat", and typing
    // one more space resets nothing. The generation stays as it is, since the records are the
    // same.
    const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == m_words) return;
    beginResetModel();
    m_words = words;
    applySearch();
    endResetModel();
}

// Called only inside a model reset, as it changes the row count without a signal of its own. With
// no words the list stays empty and unused, and rows map to themselves.
void DeskTableModel::applySearch()
{
    m_visible.clear();
    m_filtered = !m_words.isEmpty();
    if (!m_rows || !m_filtered) return;
    m_rows->prepareSearch();
    for (int row = 0; row < m_rows->count; ++row) {
        const QString &haystack = m_rows->search[size_t(row)];
        bool all = true;
        for (const QString &word : m_words) {
            if (!haystack.contains(word)) {
                all = false;
                break;
            }
        }
        // Source rows go in rising order: if rows 1 and 4 match, the list is {1, 4} and visible
        // row 1 is source row 4.
        if (all) m_visible.push_back(row);
    }
}

// Gives -1 for a row outside the table or when no rows are loaded; callers test for that before
// indexing.
int DeskTableModel::sourceRow(int visibleRow) const
{
    if (!m_rows || visibleRow < 0 || visibleRow >= rowCount()) return -1;
    return m_filtered ? m_visible[size_t(visibleRow)] : visibleRow;
}

int DeskTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_rows) return 0;
    return m_filtered ? int(m_visible.size()) : m_rows->count;
}

int DeskTableModel::columnCount(const QModelIndex &parent) const
{
    // The buttons, when the desk has actions, take one more column after the declared ones.
    return parent.isValid() ? 0 : int(m_spec.columns.size()) + (m_spec.actions.empty() ? 0 : 1);
}

QVariant DeskTableModel::data(const QModelIndex &index, int role) const
{
    const int row = sourceRow(index.row());
    if (row < 0) return {};
    m_rows->need(row);
    const int column = index.column();
    // Answered in full here: this column has no entry among the declared columns that the code
    // further down indexes.
    if (column == actionColumn()) {
        const quint32 mask = m_rows->actionMask[size_t(row)];
        switch (role) {
        case Qt::DisplayRole:
            // A finished record shows its text; an open one its painted buttons.
            return mask ? QVariant() : QVariant(m_rows->doneText[size_t(row)]);
        case ActionMaskRole:
            return mask;
        case DonePillRole:
            // A colour of 0 means no pill. The lists of pills and glyphs may be shorter than the
            // rows, so each is checked for size before it is read.
            if (!mask && size_t(row) < m_rows->donePill.size() && m_rows->donePill[size_t(row)])
                return QColor::fromRgb(m_rows->donePill[size_t(row)]);
            return {};
        case DoneGlyphRole:
            return size_t(row) < m_rows->doneGlyph.size() ? m_rows->doneGlyph[size_t(row)] : 0;
        case PillTextRole:
            return size_t(row) < m_rows->pillText.size() ? m_rows->pillText[size_t(row)] : QString();
        case PillColourRole:
            return size_t(row) < m_rows->pillColour.size() ? QColor::fromRgb(m_rows->pillColour[size_t(row)]) : QColor();
        case PillWashRole:
            // The wash keeps its alpha, where fromRgb makes the other pill colours opaque.
            return size_t(row) < m_rows->pillWash.size() ? QColor::fromRgba(m_rows->pillWash[size_t(row)]) : QColor();
        case PillGlyphRole:
            return size_t(row) < m_rows->pillGlyph.size() ? m_rows->pillGlyph[size_t(row)] : 0;
        case SourceRowRole:
            return row;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_rows->cell(row, column);
    case Qt::FontRole:
        if (m_spec.columns[size_t(column)].bold) {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (const QRgb colour = m_rows->colour(row, column)) return QColor::fromRgb(colour);
        return {};
    case SourceRowRole:
        return row;
    case Qt::EditRole:
        // An editor gets the stored value of a choice, while the display role gives its caption.
        if (column == m_rows->choiceColumn && size_t(row) < m_rows->choiceValue.size())
            return m_rows->choiceValue[size_t(row)];
        return m_rows->cell(row, column);
    case ChoiceLockedRole:
        return column == m_rows->choiceColumn && size_t(row) < m_rows->choiceLocked.size() &&
               m_rows->choiceLocked[size_t(row)];
    default:
        return {};
    }
}

Qt::ItemFlags DeskTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const int row = sourceRow(index.row());
    if (row >= 0) m_rows->need(row);
    if (row >= 0 && index.column() == m_rows->choiceColumn && !m_rows->choiceLocked[size_t(row)])
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Stores nothing itself: true means the request was sent on, with the source row so that a search
// does not shift it. Picking the value already held, or a locked row, sends nothing.
bool DeskTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = sourceRow(index.row());
    if (role != Qt::EditRole || row < 0 || index.column() != m_rows->choiceColumn) return false;
    m_rows->need(row);
    if (m_rows->choiceLocked[size_t(row)] || value.toString() == m_rows->choiceValue[size_t(row)]) return false;
    emit choiceRequested(row, value.toString());
    return true;
}

void DeskTableModel::setChoice(int sourceRow, const QString &value)
{
    const int column = m_rows ? m_rows->choiceColumn : -1;
    if (column < 0 || sourceRow < 0 || sourceRow >= m_rows->count) return;
    // Made first: a row made later would show its record's value as loaded.
    m_rows->need(sourceRow);
    m_rows->choiceValue[size_t(sourceRow)] = value;
    const DeskColumn &declared = m_spec.columns[size_t(column)];
    const int at = int(declared.choiceValues.indexOf(value));
    // Cells lie row after row in one list: with 5 columns, row 3, column 2 is at 3 * 5 + 2 = 17. A
    // value not among the declared choices is shown as it stands.
    m_rows->cells[size_t(sourceRow * m_rows->columns + column)] = at >= 0 ? declared.choiceCaptions.value(at) : value;
    // A row the search hides is not found here, so its value changes with no signal.
    for (int visible = 0; visible < rowCount(); ++visible) {
        if (this->sourceRow(visible) != sourceRow) continue;
        const QModelIndex changed = index(visible, column);
        emit dataChanged(changed, changed);
    }
}

QVariant DeskTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < int(m_spec.columns.size())) return m_shownHeadings.shown(section, m_spec.columns[size_t(section)].header);
    return m_shownHeadings.shown(section, m_spec.actionHeader);
}

bool DeskTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // Takes the two-line headings DeskDialog::wrapHeadings sets, and an empty QVariant when it
    // withdraws one. The signal goes out only when the heading shown changes, though true is
    // returned either way.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return false;
    if (m_shownHeadings.set(section, value)) emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

} // namespace solvanta
