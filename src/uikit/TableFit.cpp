#include "uikit/TableFit.h"

#include "uikit/ResizeWatch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace solvanta {

int headerCaptionWidth(const QHeaderView *header, int section)
{
    const QAbstractItemModel *model = header->model();
    if (!model) return 0;
    const QString caption = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
    if (caption.isEmpty()) return 0;
    const_cast<QHeaderView *>(header)->ensurePolished();
    // What the style asks for the heading in the face it draws it in (the
    // style sheet's capitals, weight, spacing and padding), and the header's
    // own font within the style's margins.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A heading on two lines is as wide as its longer line.
    int widest = 0;
    const QFontMetrics metrics(header->font());
    for (const QString &line : caption.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::max(header->sectionSizeHint(section), widest + 2 * margin + 2);
}

QString headingOnTwoLines(const QString &heading, const QFontMetrics &fm)
{
    QString best;
    int bestWidth = fm.horizontalAdvance(heading);
    for (qsizetype at = heading.indexOf(QLatin1Char(' ')); at > 0; at = heading.indexOf(QLatin1Char(' '), at + 1)) {
        const QString first = heading.left(at).trimmed(), second = heading.mid(at + 1).trimmed();
        if (first.isEmpty() || second.isEmpty()) continue;
        const int width = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

void fitHeaderToHeadings(QHeaderView *header)
{
    constexpr char kOneLineHeight[] = "sd_one_line_height";
    if (!header->property(kOneLineHeight).isValid())
        header->setProperty(kOneLineHeight,
                            header->minimumHeight() == header->maximumHeight() ? header->maximumHeight() : 0);
    const int oneLine = header->property(kOneLineHeight).toInt();
    // A header of no fixed height follows its headings by itself.
    if (oneLine <= 0) {
        header->updateGeometry();
        return;
    }
    bool twoLines = false;
    if (const QAbstractItemModel *model = header->model())
        for (int c = 0; c < header->count() && !twoLines; ++c)
            twoLines = !header->isSectionHidden(c) &&
                       model->headerData(c, header->orientation(), Qt::DisplayRole).toString().contains(QLatin1Char('\n'));
    header->setFixedHeight(twoLines ? std::max(oneLine, header->sizeHint().height()) : oneLine);
}

QVariant ShownHeadings::shown(int section, const QVariant &own) const
{
    if (section >= 0 && size_t(section) < m_shown.size() && !m_shown[size_t(section)].isEmpty())
        return m_shown[size_t(section)];
    return own;
}

bool ShownHeadings::set(int section, const QVariant &value)
{
    if (section < 0) return false;
    const QString lines = value.isValid() ? value.toString() : QString();
    if (m_shown.size() <= size_t(section)) {
        if (lines.isEmpty()) return false;
        m_shown.resize(size_t(section) + 1);
    }
    if (m_shown[size_t(section)] == lines) return false;
    m_shown[size_t(section)] = lines;
    return true;
}

SpareWidthColumns::SpareWidthColumns(QTableView *table, QList<int> columns, bool foldHeadings, QList<int> givingWay)
    : QObject(table), m_table(table), m_viewport(table->viewport()), m_columns(std::move(columns)),
      m_givingWay(std::move(givingWay)), m_foldHeadings(foldHeadings)
{
    QHeaderView *header = table->horizontalHeader();
    for (int c : std::as_const(m_columns))
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    table->viewport()->installEventFilter(this);
    // A new theme or font gives the headings new widths.
    header->installEventFilter(this);
    // A column the person or the page widens or narrows changes what is spare.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
        if (!m_spreading && !m_columns.contains(section)) spread();
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { spread(); });
}

void SpareWidthColumns::fold()
{
    QHeaderView *header = m_table->horizontalHeader();
    QAbstractItemModel *model = header->model();
    const int view = m_table->viewport()->width();
    if (!m_foldHeadings || m_folding || !model || view <= 0) return;
    m_folding = true;
    // What the other columns take, a column given way at the width it had.
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (m_columns.contains(c)) continue;
        if (m_hiddenWidths.contains(c))
            others += m_hiddenWidths.value(c);
        else if (!header->isSectionHidden(c))
            others += header->sectionSize(c);
    }
    // Each sharing heading on one line and on two, measured once as shown.
    int oneLine = 0, twoLines = 0;
    for (int c : std::as_const(m_columns)) {
        if (header->isSectionHidden(c)) continue;
        Heading &h = m_headings[c];
        if (!h.measured) {
            h.measured = true;
            h.folded = false;
            h.oneLineNeed = headerCaptionWidth(header, c);
            h.twoLinesNeed = h.oneLineNeed;
            h.twoLines = headingOnTwoLines(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                                           QFontMetrics(header->font()));
            if (!h.twoLines.isEmpty() && model->setHeaderData(c, Qt::Horizontal, h.twoLines, Qt::DisplayRole)) {
                h.twoLinesNeed = std::min(h.oneLineNeed, headerCaptionWidth(header, c));
                model->setHeaderData(c, Qt::Horizontal, QVariant(), Qt::DisplayRole);
            } else {
                h.twoLines.clear();
            }
        }
        oneLine += h.oneLineNeed;
        twoLines += h.twoLinesNeed;
    }
    const bool folds = others + oneLine > view;
    const bool givesWay = folds && others + twoLines > view;
    bool changed = false;
    for (int c : std::as_const(m_columns)) {
        Heading &h = m_headings[c];
        const bool fold = folds && !h.twoLines.isEmpty();
        if (!h.measured || fold == h.folded) continue;
        model->setHeaderData(c, Qt::Horizontal, fold ? QVariant(h.twoLines) : QVariant(), Qt::DisplayRole);
        h.folded = fold;
        changed = true;
    }
    for (int c : std::as_const(m_givingWay)) {
        if (givesWay && !m_hiddenWidths.contains(c) && !header->isSectionHidden(c)) {
            m_hiddenWidths.insert(c, header->sectionSize(c));
            header->hideSection(c);
        } else if (!givesWay && m_hiddenWidths.contains(c)) {
            m_hiddenWidths.remove(c);
            header->showSection(c);
        }
    }
    if (changed) fitHeaderToHeadings(header);
    m_folding = false;
}

void SpareWidthColumns::spread()
{
    QHeaderView *header = m_table->horizontalHeader();
    if (!header->model()) return;
    fold();
    int taken = 0;
    QList<int> shown;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        if (m_columns.contains(c))
            shown << c;
        else
            taken += header->sectionSize(c);
    }
    if (shown.isEmpty()) return;
    // Evenly, but a heading wider than an even share takes its own width and
    // the others share what it leaves.
    QList<int> need;
    for (int c : std::as_const(shown))
        need << headerCaptionWidth(header, c);
    QList<int> width(shown.size(), -1);
    int spare = std::max(0, m_table->viewport()->width() - taken);
    for (;;) {
        const int open = int(std::count(width.begin(), width.end(), -1));
        qsizetype widest = -1;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (width[i] < 0 && (widest < 0 || need[i] > need[widest])) widest = i;
        if (widest < 0 || need[widest] * open <= spare) break;
        width[widest] = need[widest];
        spare = std::max(0, spare - need[widest]);
    }
    const int open = int(std::count(width.begin(), width.end(), -1));
    const int share = open ? spare / open : 0;
    int left = open ? spare - share * open : 0;
    for (int &w : width)
        if (w < 0) w = share + (left-- > 0 ? 1 : 0);
    m_spreading = true;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (header->sectionSize(shown[i]) != width[i]) header->resizeSection(shown[i], width[i]);
    m_spreading = false;
}

bool SpareWidthColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        spread();
    } else if (watched != m_viewport && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        // A new theme or font measures the headings again, each on its one line first.
        if (m_foldHeadings && !m_folding) {
            if (QAbstractItemModel *model = m_table->horizontalHeader()->model())
                for (auto it = m_headings.begin(); it != m_headings.end(); ++it)
                    if (it->folded) model->setHeaderData(it.key(), Qt::Horizontal, QVariant(), Qt::DisplayRole);
            m_headings.clear();
            fitHeaderToHeadings(m_table->horizontalHeader());
        }
        spread();
    }
    return false;
}

namespace {

void applyShares(QTableView *table, const std::vector<ColumnShare> &shares, int stretchColumn, int stretchLeast)
{
    QHeaderView *header = table->horizontalHeader();
    if (!header || !table->model()) return;
    const auto listed = [&shares](int column) {
        return std::any_of(shares.begin(), shares.end(), [column](const ColumnShare &s) { return s.column == column; });
    };
    // Whether every column fits at its least; short of that, a column that
    // may give way is hidden (decided on the viewport's width alone, so the
    // decision holds however the columns are then sized).
    int leastOfAll = std::max(stretchLeast, headerCaptionWidth(header, stretchColumn));
    for (int c = 0; c < header->count(); ++c)
        if (c != stretchColumn && !listed(c) && !header->isSectionHidden(c))
            leastOfAll += header->sectionSize(c);
    for (const ColumnShare &share : shares)
        if (!header->isSectionHidden(share.column) || share.givesWay)
            leastOfAll +=
                std::min(share.preferred, std::max(share.least, headerCaptionWidth(header, share.column)));
    const bool crowded = table->viewport()->width() < leastOfAll;
    for (const ColumnShare &share : shares)
        if (share.givesWay && header->isSectionHidden(share.column) != crowded)
            header->setSectionHidden(share.column, crowded);
    // The room the listed columns and the stretching one share: what the
    // other visible columns leave of the viewport.
    int room = table->viewport()->width();
    for (int c = 0; c < header->count(); ++c)
        if (c != stretchColumn && !header->isSectionHidden(c) && !listed(c)) room -= header->sectionSize(c);
    room -= std::max(stretchLeast, headerCaptionWidth(table->horizontalHeader(), stretchColumn));
    int preferred = 0;
    int least = 0;
    std::vector<int> floors;
    for (const ColumnShare &share : shares) {
        const int floor = std::min(share.preferred, std::max(share.least, headerCaptionWidth(header, share.column)));
        floors.push_back(floor);
        if (header->isSectionHidden(share.column)) continue;
        preferred += share.preferred;
        least += floor;
    }
    // 1 when every column has the width it likes, 0 when all are at their least.
    const double give = preferred <= room ? 1.0
                        : room <= least   ? 0.0
                                          : double(room - least) / double(std::max(1, preferred - least));
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const int width = floors[i] + int((shares[i].preferred - floors[i]) * give);
        if (header->sectionSize(shares[i].column) != width) header->resizeSection(shares[i].column, width);
    }
    // The stretching column takes what the others leave, but never less than
    // its least: short of that the table scrolls sideways.
    int others = 0;
    for (int c = 0; c < header->count(); ++c)
        if (c != stretchColumn && !header->isSectionHidden(c)) others += header->sectionSize(c);
    const int stretchWidth = std::max({stretchLeast, headerCaptionWidth(header, stretchColumn),
                                       table->viewport()->width() - others});
    if (header->sectionResizeMode(stretchColumn) != QHeaderView::Interactive)
        header->setSectionResizeMode(stretchColumn, QHeaderView::Interactive);
    if (header->sectionSize(stretchColumn) != stretchWidth) header->resizeSection(stretchColumn, stretchWidth);
}

} // namespace

void shareColumnWidths(QTableView *table, std::vector<ColumnShare> shares, int stretchColumn, int stretchLeast)
{
    // Said on the header for whoever measures the table: its text gives way first.
    table->horizontalHeader()->setProperty("sd_gives_way_column", stretchColumn);
    const auto apply = [table, shares = std::move(shares), stretchColumn, stretchLeast] {
        applyShares(table, shares, stretchColumn, stretchLeast);
    };
    apply();
    new ResizeWatch(table->viewport(), apply);
}

void stretchColumnsKeepCaptions(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    QList<int> columns;
    for (int c = 0; c < header->count(); ++c) {
        if (header->sectionResizeMode(c) == QHeaderView::Stretch) columns << c;
    }
    // The least width of a column is its caption's or its rows' then.
    header->setMinimumSectionSize(
        QFontMetrics(header->font()).averageCharWidth() * 2 +
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header));
    (new SpareWidthColumns(table, columns))->spread();
}

namespace {

constexpr char kHeldProperty[] = "sd_stretch_held";

// Holds each stretching section the header leaves narrower than its heading
// at the heading's width, and lets a held one stretch again once the others
// leave it that much room; a section of a set width narrower than its heading
// is widened to it.
void keepHeadingsWhole(QHeaderView *header)
{
    if (!header->model()) return;
    const int room = header->viewport() ? header->viewport()->width() : header->width();
    int total = 0;
    int last = -1;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || header->isSectionHidden(c)) continue;
        total += header->sectionSize(c);
        last = c;
    }
    QVariantList held = header->property(kHeldProperty).toList();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int need = headerCaptionWidth(header, c);
        // The last section stretches by the header's own setting.
        const bool lastStretches = c == last && header->stretchLastSection();
        const bool stretches = header->sectionResizeMode(c) == QHeaderView::Stretch || lastStretches;
        if (stretches && header->sectionSize(c) + 1 < need) {
            total += need - header->sectionSize(c);
            if (lastStretches) header->setStretchLastSection(false);
            else header->setSectionResizeMode(c, QHeaderView::Interactive);
            header->resizeSection(c, need);
            held.append(QVariant(QVariantList{c, lastStretches}));
        } else if (!stretches && header->sectionResizeMode(c) != QHeaderView::ResizeToContents &&
                   header->sectionSize(c) + 1 < need) {
            // A set width the heading outgrew (a longer text, a bolder theme).
            total += need - header->sectionSize(c);
            header->resizeSection(c, need);
        } else if (!stretches && room - (total - header->sectionSize(c)) >= need) {
            for (qsizetype i = 0; i < held.size(); ++i) {
                const QVariantList entry = held.at(i).toList();
                if (entry.value(0).toInt() != c) continue;
                held.removeAt(i);
                if (entry.value(1).toBool()) header->setStretchLastSection(true);
                else header->setSectionResizeMode(c, QHeaderView::Stretch);
                break;
            }
        }
    }
    header->setProperty(kHeldProperty, held);
}

// Looks again after the header has laid its sections out (it does so on a
// turn of the event loop of its own); one look however many changes came.
void scheduleLook(QHeaderView *header)
{
    if (header->property("sd_heading_look").toBool()) return;
    header->setProperty("sd_heading_look", true);
    QPointer<QHeaderView> guarded(header);
    QTimer::singleShot(0, header, [guarded] {
        QTimer::singleShot(0, guarded, [guarded] {
            if (!guarded) return;
            guarded->setProperty("sd_heading_look", false);
            keepHeadingsWhole(guarded);
        });
    });
}

class HeadingRoomGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize && event->type() != QEvent::Show) return false;
        auto *header = qobject_cast<QHeaderView *>(watched);
        if (!header || header->orientation() != Qt::Horizontal) return false;
        // Columns sized to their contents grow as rows arrive, without the
        // header changing size.
        if (!header->property("sd_heading_watch").toBool()) {
            header->setProperty("sd_heading_watch", true);
            connect(header, &QHeaderView::sectionResized, header, [header] { scheduleLook(header); });
            // A reset model lays the sections out afresh.
            if (header->model())
                connect(header->model(), &QAbstractItemModel::modelReset, header, [header] { scheduleLook(header); });
        }
        scheduleLook(header);
        return false;
    }
};

} // namespace

void installHeadingRoomGuard(QObject *application)
{
    if (!application || application->property("sd_heading_guard").toBool()) return;
    application->setProperty("sd_heading_guard", true);
    application->installEventFilter(new HeadingRoomGuard(application));
}

} // namespace solvanta
