// How a desk's table takes the width it is given, as it opens and whenever
// rows arrive or the desk changes size: every heading whole; columns at the
// width their rows in view need while the table has room for them all, else
// the columns of text giving way down to their longest word (their rows
// growing to the lines they wrap to) while the buttons and figures keep
// theirs; and where even that is too wide, the table scrolls sideways to
// every column and button.
#include "desks/engine/DeskDialog.h"

#include "desks/engine/DeskTableModel.h"
#include "uikit/ScreenFit.h"
#include "uikit/TableFit.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace solvanta {

namespace {

// The rows in view are the ones a column is measured by, as many at most.
constexpr int kMeasuredRows = 40;
// Set on a table's header once its headings sit closer than the theme's.
constexpr char kTightHeadings[] = "sd_tight_headings";
constexpr int kTightHeadingPadding = 6;

} // namespace

// A desk opens, and takes rows in, with every heading of its table whole:
// each column as wide as its caption (one sized to its rows as wide as they
// make it), the column that takes the spare width included. A screen too
// narrow for that keeps the desk inside it.
void DeskDialog::widenToHeaders()
{
    if (!isWindow()) return;
    ensurePolished();
    std::vector<int> need, least;
    columnNeeds(need, least);
    int columns = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The column that takes the spare width needs its heading; the
        // others their rows' widths too.
        const bool stretches = c < int(m_spec.columns.size()) && m_spec.columns[size_t(c)].stretch;
        if (!m_table->horizontalHeader()->isSectionHidden(c))
            columns += stretches ? std::max(headerCaptionWidth(m_table->horizontalHeader(), c),
                                            m_table->horizontalHeader()->minimumSectionSize())
                                 : need[size_t(c)];
    }
    // The table's frame, room for its scroll bar once the rows outgrow it,
    // and the desk's own margins around it.
    const QMargins outer = layout()->contentsMargins();
    const int wanted = columns + 2 * m_table->frameWidth() +
                       m_table->verticalScrollBar()->sizeHint().width() + outer.left() + outer.right();

    const int room = screenRoom();
    if (room <= 0) return;
    const int width = std::min(wanted, room);
    if (width <= minimumWidth()) return;
    if (!m_spec.fixedSize) setMinimumWidth(width);
    if (this->width() < width) {
        resize(width, height());
        // A desk grown for the rows that came stays inside its screen.
        if (isVisible()) fitDialogToScreen(this);
    }
}

void DeskDialog::fitRowsToLines()
{
    // A cell of two lines (a customer over the garments) needs the room of
    // both in the table's font, bold or not, besides the cell's padding
    // (8 px above and below, a 1 px rule): every row takes the height of the
    // lines its templates write, never less than the desk's own. One height
    // for all rows, known before any row is made, keeps a reload of
    // thousands of records free of making and measuring them; a row in view
    // with more lines grows alone (fitRowsInView).
    const DeskRows *rows = m_model->rows();
    QFont tableBold = m_table->font();
    tableBold.setWeight(QFont::Bold);
    QFont modelBold; // the bold columns draw in the model's bold font
    modelBold.setWeight(QFont::Bold);
    const QFontMetrics plain(m_table->font()), bold(modelBold);
    m_lineSpacing =
        std::max({plain.lineSpacing(), bold.lineSpacing(), QFontMetrics(tableBold).lineSpacing()});
    // A search lists some of the same rows again: what was measured of
    // them holds until other rows are listed.
    if (m_fittedGeneration != m_model->rowsGeneration()) {
        m_recordHeights.assign(rows ? size_t(rows->count) : 0, 0);
        m_fittedGeneration = m_model->rowsGeneration();
    }
    m_uniformRowHeight = rowHeightFor(rows ? rows->mostLines : 1);
    m_table->verticalHeader()->setDefaultSectionSize(m_uniformRowHeight);
    m_rowsFitted.assign(rows ? size_t(m_model->rowCount()) : 0, 0);
    fitRowsInView();
}

int DeskDialog::rowHeightFor(int lines) const
{
    return std::max(m_spec.rowHeight, lines * m_lineSpacing + 18);
}

void DeskDialog::fitRowsInView()
{
    // A column that takes the spare width (or one that gave way to the
    // others) wraps a text longer than it is (a room and its guest on a
    // narrow laptop): that row grows until the whole text shows. Only the rows in view (and a screenful after
    // them) are measured, each once until the rows or the column's width change, and only when the text is
    // wider than the column: a family of thousands of records opens and searches without measuring them all.
    const DeskRows *rows = m_model->rows();
    if (!rows || m_rowsFitted.empty()) return;
    std::vector<std::pair<int, int>> wrapping; // column, room for its text
    const int chrome = cellChrome();
    for (size_t c = 0; c < m_spec.columns.size(); ++c) {
        const int room = m_table->columnWidth(int(c)) - chrome;
        const bool gaveWay = c < m_columnsGivingWay.size() && m_columnsGivingWay[c];
        if ((m_spec.columns[c].stretch || gaveWay) && room > 0) wrapping.emplace_back(int(c), room);
    }
    // A row made with more lines than the templates write (an optional
    // line, a stored text's own breaks) grows too, with no column wrapping.
    // A wrapping column of another width (the desk resized) or another
    // least height measures its rows again.
    std::vector<int> rooms;
    for (const auto &[column, room] : wrapping)
        rooms.push_back(room);
    rooms.push_back(m_uniformRowHeight);
    if (rooms != m_measuredRooms) {
        m_measuredRooms = rooms;
        std::fill(m_recordHeights.begin(), m_recordHeights.end(), 0);
        std::fill(m_rowsFitted.begin(), m_rowsFitted.end(), char(0));
    }
    QFont modelBold;
    modelBold.setWeight(QFont::Bold);
    const QFont tableFont = m_table->font();
    const QFontMetrics plain(tableFont), bold(modelBold);
    QHeaderView *vertical = m_table->verticalHeader();
    const int count = int(m_rowsFitted.size());
    const int first = std::max(0, m_table->rowAt(0));
    // Before the table is laid out its viewport is small: a laptop screen's worth.
    const int viewHeight = std::max(m_table->viewport()->height(), 800);
    const int last = std::min(count - 1, first + 2 * (viewHeight / std::max(1, m_uniformRowHeight) + 1));
    for (int visible = first; visible <= last; ++visible) {
        if (m_rowsFitted[size_t(visible)]) continue;
        m_rowsFitted[size_t(visible)] = 1;
        const int row = m_model->sourceRow(visible);
        if (row < 0 || size_t(row) >= m_recordHeights.size()) continue;
        int &height = m_recordHeights[size_t(row)];
        if (height > 0) {
            if (vertical->sectionSize(visible) != height) vertical->resizeSection(visible, height);
            continue;
        }
        int needed = rows->linesOf(row);
        for (const auto &[column, room] : wrapping) {
            const QString &text = rows->cell(row, column);
            const bool inBold = m_spec.columns[size_t(column)].bold;
            const QFontMetrics &fm = inBold ? bold : plain;
            // The lines of the rows in view were measured as the columns were
            // fitted to them: their widths are taken from there.
            bool wide = false;
            for (const QString &part : text.split(QLatin1Char('\n')))
                wide = wide || advanceOf(inBold ? modelBold : tableFont, fm, part) > room;
            if (!wide) continue;
            const int textHeight =
                fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
            needed = std::max(needed, (textHeight + fm.lineSpacing() - 2) / fm.lineSpacing());
        }
        height = std::max(m_uniformRowHeight, rowHeightFor(needed));
        if (vertical->sectionSize(visible) != height) vertical->resizeSection(visible, height);
    }
}

int DeskDialog::cellChrome() const
{
    // What a cell keeps around its text as the style draws it (the theme's
    // padding and the style's own margins either side of the text), read off
    // a cell wider than any column holding a text wider still.
    constexpr int probe = 1000;
    QStyleOptionViewItem option;
    option.initFrom(m_table->viewport());
    option.rect = QRect(0, 0, probe, std::max(m_spec.rowHeight, 40));
    option.features |= QStyleOptionViewItem::HasDisplay;
    // A text longer than the cell: the style gives it all the cell's room.
    option.text = QString(probe, QLatin1Char('M'));
    option.widget = m_table;
    const QRect text = m_table->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, m_table);
    const int margin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
    return probe - text.width() + 2 * margin;
}

void DeskDialog::columnNeeds(std::vector<int> &need, std::vector<int> &least) const
{
    QHeaderView *header = m_table->horizontalHeader();
    const int count = m_model->columnCount();
    const DeskRows *rows = m_model->rows();
    QFont modelBold;
    modelBold.setWeight(QFont::Bold);
    const QFont tableFont = m_table->font();
    const QFontMetrics plain(tableFont), bold(modelBold);
    const int firstRow = std::max(0, m_table->rowAt(0));
    const int lastRow = std::min(m_model->rowCount(), firstRow + kMeasuredRows);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The room a cell keeps around its text, as the style takes it and as
    // the cell painter reckons it, whichever is more.
    constexpr int kPainterChrome = 36;
    const int chrome = std::max(cellChrome(), kPainterChrome);
    // What each column needs on one line, and the least a column of text
    // may take: its heading, and its longest word. Buttons, drop-downs and
    // the reference keep what they need.
    need.assign(static_cast<size_t>(count), 0);
    least.assign(static_cast<size_t>(count), 0);
    for (int c = 0; c < count; ++c) {
        if (header->isSectionHidden(c)) continue;
        const int caption = std::max(headerCaptionWidth(header, c), header->minimumSectionSize());
        const bool text = c < int(m_spec.columns.size()) && m_spec.columns[size_t(c)].choiceValues.isEmpty();
        if (!text) {
            // The buttons and the drop-downs as their painters measure them.
            need[size_t(c)] = least[size_t(c)] =
                std::max(caption, static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(c));
            continue;
        }
        // A text's lines and words measured here, in the font the cell
        // draws it in: what a cell painter keeps of an earlier row's size
        // may be a reloaded table's stale one.
        const bool inBold = m_spec.columns[size_t(c)].bold;
        const QFontMetrics &fm = inBold ? bold : plain;
        const QFont &font = inBold ? modelBold : tableFont;
        int line = 0;
        int word = 0;
        for (int visible = firstRow; rows && visible < lastRow; ++visible) {
            const QString &cell = rows->cell(m_model->sourceRow(visible), c);
            for (const QString &part : cell.split(QLatin1Char('\n')))
                line = std::max(line, advanceOf(font, fm, part));
            for (const QString &part : cell.split(blanks, Qt::SkipEmptyParts))
                word = std::max(word, advanceOf(font, fm, part));
        }
        need[size_t(c)] = std::max(caption, line + chrome);
        // The reference in the first column reads whole on its line.
        least[size_t(c)] = c == 0 ? need[size_t(c)] : std::max(caption, word + chrome);
    }
}

void DeskDialog::wrapHeadings(std::vector<int> &need, std::vector<int> &least, int view)
{
    // Headings that still will not sit side by side once the text columns
    // gave way to their longest word go onto two lines, the one that gives
    // most first, until the columns fit (or no heading of text is left
    // on one line); the table scrolls sideways only past that. A desk given
    // more room than when its headings went over has them on one line again.
    QHeaderView *header = m_table->horizontalHeader();
    constexpr char kWrappedAt[] = "sd_headings_wrapped_at";
    const int wrappedAt = header->property(kWrappedAt).toInt();
    if (wrappedAt > 0 && view > wrappedAt) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_model->setHeaderData(c, Qt::Horizontal, QVariant(), Qt::DisplayRole);
        header->setProperty(kWrappedAt, 0);
        columnNeeds(need, least);
        fitHeaderToHeadings(header);
    }
    if (std::accumulate(least.begin(), least.end(), 0) <= view) return;
    // The longest headings first: a column held by its longest word keeps
    // its heading on one line, as two would give it nothing.
    const QFontMetrics fm(header->font());
    std::vector<std::pair<int, int>> byLength; // heading's width, column
    for (int c = 0; c < int(m_spec.columns.size()) && c < int(least.size()); ++c)
        if (!header->isSectionHidden(c) && m_spec.columns[size_t(c)].choiceValues.isEmpty())
            byLength.emplace_back(headerCaptionWidth(header, c), c);
    std::sort(byLength.begin(), byLength.end(), std::greater<>());
    bool wrapped = false;
    for (const auto &[width, c] : byLength) {
        if (std::accumulate(least.begin(), least.end(), 0) <= view) break;
        const QString shown = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (shown.contains(QLatin1Char('\n'))) continue;
        const QString lines = headingOnTwoLines(shown, fm);
        if (lines.isEmpty()) continue;
        const int before = least[size_t(c)];
        m_model->setHeaderData(c, Qt::Horizontal, lines, Qt::DisplayRole);
        columnNeeds(need, least);
        if (least[size_t(c)] < before) {
            wrapped = true;
        } else {
            m_model->setHeaderData(c, Qt::Horizontal, QVariant(), Qt::DisplayRole);
            columnNeeds(need, least);
        }
    }
    if (wrapped) {
        header->setProperty(kWrappedAt, view);
        fitHeaderToHeadings(header);
    }
}

int DeskDialog::advanceOf(const QFont &font, const QFontMetrics &fm, const QString &text) const
{
    QHash<QString, int> &widths = m_advances[font.key()];
    const auto kept = widths.constFind(text);
    if (kept != widths.constEnd()) return *kept;
    const int width = fm.horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

void DeskDialog::fitColumns()
{
    // Measured once the table is laid out in the desk; its viewport's
    // resize brings it here again.
    if (m_fittingColumns || !m_table->isVisible() || m_table->viewport()->width() <= 0) return;
    m_fittingColumns = true;
    QHeaderView *header = m_table->horizontalHeader();
    const int count = m_model->columnCount();
    const int view = m_table->viewport()->width();
    const DeskRows *rows = m_model->rows();
    std::vector<int> need, least;
    columnNeeds(need, least);
    if (std::accumulate(least.begin(), least.end(), 0) > view && !header->property(kTightHeadings).toBool()) {
        // Headings too long for the desk side by side sit closer in their
        // sections before the table scrolls sideways: a row's last column
        // and its buttons stay in view (a desk inside the window on a laptop).
        header->setProperty(kTightHeadings, true);
        header->setStyleSheet(QStringLiteral("QHeaderView::section { padding-left: %1px; padding-right: %1px; }")
                                  .arg(kTightHeadingPadding));
        header->ensurePolished();
        columnNeeds(need, least);
    }
    wrapHeadings(need, least, view);
    const int wanted = std::accumulate(need.begin(), need.end(), 0);
    std::vector<char> gaveWay(static_cast<size_t>(count), 0);
    // Every width is set here, the stretching columns' too, so the rows are
    // fitted to the widths the columns have now, not to those a header lays
    // out later.
    std::vector<int> stretching;
    for (int c = 0; c < count && c < int(m_spec.columns.size()); ++c)
        if (m_spec.columns[size_t(c)].stretch && !header->isSectionHidden(c)) stretching.push_back(c);
    const auto share = [&](std::vector<int> &widths, int spare) {
        // What is left goes to the stretching columns, evenly.
        for (size_t k = 0; k < stretching.size() && spare > 0; ++k) {
            const int part = spare / int(stretching.size() - k);
            widths[size_t(stretching[k])] += part;
            spare -= part;
        }
    };
    if (wanted <= view) {
        // Room for every column at what it needs: the stretching ones take the rest.
        std::vector<int> widths = need;
        share(widths, view - wanted);
        for (int c = 0; c < count; ++c) {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, widths[size_t(c)]);
        }
        m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // The columns of text give way, each in proportion to what it can
        // give, down to their least; past that the table scrolls sideways.
        const int leastTotal = std::accumulate(least.begin(), least.end(), 0);
        const int spare = std::max(0, view - leastTotal);
        const int giving = wanted - leastTotal;
        std::vector<int> widths(static_cast<size_t>(count), 0);
        for (int c = 0; c < count; ++c) {
            const int can = need[size_t(c)] - least[size_t(c)];
            widths[size_t(c)] = least[size_t(c)] + (giving > 0 ? int(qint64(spare) * can / giving) : 0);
        }
        share(widths, view - std::accumulate(widths.begin(), widths.end(), 0));
        for (int c = 0; c < count; ++c) {
            gaveWay[size_t(c)] = widths[size_t(c)] < need[size_t(c)];
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, widths[size_t(c)]);
        }
        m_table->setHorizontalScrollBarPolicy(leastTotal > view ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
    }
    m_fittingColumns = false;
    if (gaveWay != m_columnsGivingWay) {
        m_columnsGivingWay = gaveWay;
        fitRowsToLines();
    } else {
        // A column that wraps may have another width now: its rows fit it again.
        fitRowsInView();
    }
    // Rows that grew (or went) while the columns were set may have brought
    // the vertical scroll bar (or taken it away): the viewport's resize came
    // while this fit ran and was let pass, so the columns are set again for
    // the width the table has now. (Narrower columns only make rows taller,
    // so this settles at once.)
    if (m_table->viewport()->width() != view && m_refits < 2) {
        ++m_refits;
        fitColumns();
        --m_refits;
    }
}

} // namespace solvanta
