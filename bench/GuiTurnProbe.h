// The longest the GUI thread went without turning its event loop while
// something ran: a 1 ms timer notes the gap between its ticks, and the gap
// still open when the measuring stops counts too.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace solvanta::bench {

class GuiTurnProbe {
public:
    GuiTurnProbe()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_sinceTick.start();
        m_tick.start();
    }
    // The longest gap in milliseconds, the one still open included.
    double stop()
    {
        m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
        m_tick.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace solvanta::bench
