#include "uikit/TableFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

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
    // style sheet's, within its padding), less the margins it adds around
    // the text, which the style sheet's padding takes the place of; and the
    // header's own font within those margins.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return std::max(header->sectionSizeHint(section) - 2 * margin,
                    QFontMetrics(header->font()).horizontalAdvance(caption) + 2 * margin) +
           2;
}

SpareWidthColumns::SpareWidthColumns(QTableView *table, QList<int> columns)
    : QObject(table), m_table(table), m_viewport(table->viewport()), m_columns(std::move(columns))
{
    QHeaderView *header = table->horizontalHeader();
    for (int c : std::as_const(m_columns))
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    table->viewport()->installEventFilter(this);
    // A column the person or the page widens or narrows changes what is spare.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
        if (!m_spreading && !m_columns.contains(section)) spread();
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { spread(); });
}

void SpareWidthColumns::spread()
{
    QHeaderView *header = m_table->horizontalHeader();
    if (!header->model()) return;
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
    if (watched == m_viewport && event->type() == QEvent::Resize) spread();
    return false;
}

} // namespace solvanta
