// Waits for a window's layout to settle before it is measured: until a turn
// of the event loop delivers no layout request to any of its widgets and
// leaves every visible widget where the turn before left it. A form that
// re-flows on a later request is measured after it has, however busy the
// machine; the only limit on the wait is the test's own (ctest's).
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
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

inline std::vector<std::pair<const QWidget *, QRect>> visibleGeometry(QWidget *top)
{
    std::vector<std::pair<const QWidget *, QRect>> seen{{top, top->geometry()}};
    for (const QWidget *w : top->findChildren<QWidget *>())
        if (w->isVisible()) seen.emplace_back(w, QRect(w->mapTo(top, QPoint(0, 0)), w->size()));
    return seen;
}

} // namespace detail

// True once `top`'s layout has settled (false only if `top` went meanwhile).
inline bool waitForSettledLayout(QWidget *top)
{
    QPointer<QWidget> alive(top);
    detail::LayoutRequestCount requests(top);
    auto before = detail::visibleGeometry(top);
    return QTest::qWaitFor(
               [&] {
                   if (!alive) return true;
                   // One turn: the requests posted so far, then whatever else waits.
                   QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                   QCoreApplication::processEvents();
                   auto now = detail::visibleGeometry(top);
                   const bool still = requests.take() == 0 && now == before;
                   before = std::move(now);
                   return still;
               },
               std::numeric_limits<int>::max()) &&
           alive;
}

} // namespace solvanta::test
