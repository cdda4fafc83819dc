// Waits for a window's layout to settle before it is measured: until turns
// of the event loop deliver no layout request to any of its widgets and
// leave every visible widget, table column and scroll bar where the turn
// before left them. A form that
// re-flows on a later request is measured after it has, however busy the
// machine; the only limit on the wait is the test's own (ctest's).
#pragma once

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <limits>
#include <utility>
#include <vector>

namespace solvanta::test {

namespace detail {

// Counts the layout requests delivered to `top`'s window and its widgets.
class LayoutRequestCount : public QObject {
public:
    explicit LayoutRequestCount(QWidget *top) : m_top(top->window()) { qApp->installEventFilter(this); }
    ~LayoutRequestCount() override { qApp->removeEventFilter(this); }
    int take() { return std::exchange(m_count, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() && m_top &&
            static_cast<QWidget *>(watched)->window() == m_top)
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_top;
    int m_count = 0;
};

// Where every visible widget of `top` lies, and how its tables' columns and
// its scroll bars stand (a header lays its sections out on turns of its own).
inline std::vector<int> visibleGeometry(QWidget *top)
{
    std::vector<int> seen;
    const auto add = [&seen](const QRect &r) { seen.insert(seen.end(), {r.x(), r.y(), r.width(), r.height()}); };
    add(top->geometry());
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        add(QRect(w->mapTo(top, QPoint(0, 0)), w->size()));
        if (auto *header = qobject_cast<const QHeaderView *>(w)) {
            seen.push_back(header->length());
            for (int i = 0; i < header->count(); ++i) seen.push_back(header->sectionSize(i));
        } else if (auto *bar = qobject_cast<const QScrollBar *>(w)) {
            seen.insert(seen.end(), {bar->minimum(), bar->maximum(), bar->value()});
        }
    }
    return seen;
}

} // namespace detail

// True once `top`'s layout has settled (false only if `top` went meanwhile).
inline bool waitForSettledLayout(QWidget *top)
{
    QPointer<QWidget> alive(top);
    detail::LayoutRequestCount requests(top);
    auto before = detail::visibleGeometry(top);
    // Unchanged over a few turns: what one turn schedules for the next (a
    // header's look at its sections) has run too.
    int stillTurns = 0;
    return QTest::qWaitFor(
               [&] {
                   if (!alive) return true;
                   // One turn: the requests posted so far, then whatever else waits.
                   QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                   QCoreApplication::processEvents();
                   auto now = detail::visibleGeometry(top);
                   stillTurns = requests.take() == 0 && now == before ? stillTurns + 1 : 0;
                   before = std::move(now);
                   return stillTurns >= 3;
               },
               std::numeric_limits<int>::max()) &&
           alive;
}

} // namespace solvanta::test
