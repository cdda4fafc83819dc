/*
 * Lays controls out in lines like words in a paragraph. One routine, arrange, serves both uses:
 * heightForWidth calls it to measure only, setGeometry to place the items as well, so the height
 * promised and the lines drawn follow the same breaks. Hidden controls count as empty and take
 * neither room nor spacing.
 */
#include "uikit/FlowLayout.h"

#include <QBoxLayout>
#include <QWidget>

namespace solvanta {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items only; the widgets belong to their parent widget.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest control: the others move to lines of their own.
    QSize size;
    // The height is that of the tallest single control, since the height of several lines depends
    // on the width and comes from heightForWidth.
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ ? m_hSpacing : 0);
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();
    // The controls, line by line.
    QList<QList<QLayoutItem *>> lines(1);
    int x = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const int w = item->sizeHint().width();
        // In 200 px with spacing 8, controls of 90, 90 and 60 break after the second: 188 fits,
        // 256 does not. The first control of a line is taken even when too wide, so no line stays
        // empty.
        if (!lines.last().isEmpty() && x + m_hSpacing + w > area.width()) {
            lines.append(QList<QLayoutItem *>());
            x = 0;
        }
        x += (lines.last().isEmpty() ? 0 : m_hSpacing) + w;
        lines.last().append(item);
    }
    int y = area.y();
    for (const QList<QLayoutItem *> &line : lines) {
        if (line.isEmpty()) continue;
        int lineWidth = 0, lineHeight = 0;
        for (QLayoutItem *item : line) {
            lineWidth += item->sizeHint().width();
            lineHeight = qMax(lineHeight, item->sizeHint().height());
        }
        lineWidth += m_hSpacing * int(line.size() - 1);
        int left = m_right ? area.x() + qMax(0, area.width() - lineWidth) : area.x();
        if (place) {
            for (QLayoutItem *item : line) {
                const QSize hint = item->sizeHint();
                // A control wider than the whole area is cut to it instead of running out at the
                // side.
                const int w = qMin(hint.width(), area.width());
                item->setGeometry(QRect(QPoint(left, y + (lineHeight - hint.height()) / 2), QSize(w, hint.height())));
                left += w + m_hSpacing;
            }
        }
        y += lineHeight + m_vSpacing;
    }
    // Takes back the spacing added after the last line: lines of 30 and 24 with spacing 8 and no
    // margins give 62, not 70.
    return y - m_vSpacing - rect.y() + m.bottom();
}

// The caller adds its buttons to the returned layout, which belongs to the row widget.
FlowLayout *addHeaderActionRow(QBoxLayout *root, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("TransparentWrap"));
    auto *actions = new FlowLayout(row, 8, 8);
    actions->setRightAligned(true);
    root->addWidget(row);
    return actions;
}

} // namespace solvanta
