// Runs a function each time a widget changes size, for layouts that follow
// the room they are given. It lives as long as the widget. And a row of two
// cards that puts one over the other when the room runs out.
#pragma once

#include <QBoxLayout>
#include <QEvent>
#include <QObject>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace solvanta {

class ResizeWatch : public QObject {
public:
    ResizeWatch(QWidget *watched, std::function<void()> onResize) : QObject(watched), m_onResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) m_onResize();
        return false;
    }

private:
    std::function<void()> m_onResize;
};

// Two cards side by side in `row` while the scroll area's viewport, less
// `besides` (the margins around the row), has room for both at their least
// widths and for two of the wider at its preferred width; one over the
// other when it has not, each then the whole width.
inline void stackCardsWhenNarrow(QScrollArea *scroll, QBoxLayout *row, QWidget *first, QWidget *second,
                                 int besides = 0)
{
    new ResizeWatch(scroll->viewport(), [=]() {
        const int sideBySide = first->minimumSizeHint().width() + second->minimumSizeHint().width() + row->spacing();
        const int needed =
            qMax(sideBySide, 2 * qMax(first->sizeHint().width(), second->sizeHint().width()) + row->spacing());
        const auto direction =
            scroll->viewport()->width() - besides >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (row->direction() != direction) row->setDirection(direction);
    });
}

} // namespace solvanta
