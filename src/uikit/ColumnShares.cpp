#include "uikit/ColumnShares.h"

#include "uikit/ResizeWatch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTableView>

#include <algorithm>

namespace solvanta {

int headingWidth(const QTableView *table, int column)
{
    const QHeaderView *header = table->horizontalHeader();
    if (!header || !table->model()) return 0;
    // As the style draws it: the theme sets the sections' font, capitals,
    // spacing and padding.
    return header->sectionSizeHint(column);
}

namespace {

void applyShares(QTableView *table, const std::vector<ColumnShare> &shares, int stretchColumn, int stretchLeast)
{
    QHeaderView *header = table->horizontalHeader();
    if (!header || !table->model()) return;
    const auto listed = [&shares](int column) {
        return std::any_of(shares.begin(), shares.end(), [column](const ColumnShare &s) { return s.column == column; });
    };
    // The room the listed columns and the stretching one share: what the
    // other visible columns leave of the viewport.
    int room = table->viewport()->width();
    for (int c = 0; c < header->count(); ++c)
        if (c != stretchColumn && !header->isSectionHidden(c) && !listed(c)) room -= header->sectionSize(c);
    room -= std::max(stretchLeast, headingWidth(table, stretchColumn));
    int preferred = 0;
    int least = 0;
    std::vector<int> floors;
    for (const ColumnShare &share : shares) {
        const int floor = std::min(share.preferred, std::max(share.least, headingWidth(table, share.column)));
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
}

} // namespace

void shareColumnWidths(QTableView *table, std::vector<ColumnShare> shares, int stretchColumn, int stretchLeast)
{
    const auto apply = [table, shares = std::move(shares), stretchColumn, stretchLeast] {
        applyShares(table, shares, stretchColumn, stretchLeast);
    };
    apply();
    new ResizeWatch(table->viewport(), apply);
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
        const int need = header->sectionSizeHint(c);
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
