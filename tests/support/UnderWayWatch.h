// When something the window's thread waits on was under way (a restore, an
// import holding the till), seen from a thread of its own, so that it sees
// the start and the end even while the window's thread is held up; and the
// push button showing a text, found as a person reads it.
#pragma once

#include <QPushButton>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace solvanta::test {

class UnderWayWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `underWay` is asked every millisecond on the watch's thread: it must be
    // safe to call there.
    explicit UnderWayWatch(std::function<bool()> underWay)
        : m_thread([this, underWay = std::move(underWay)] {
              while (!m_stop) {
                  const bool now = underWay();
                  const Clock::time_point at = Clock::now();
                  if (now && !m_began) {
                      m_start = at;
                      m_began = true;
                  } else if (!now && m_began && !m_ended) {
                      m_end = at;
                      m_ended = true;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~UnderWayWatch() { stop(); }
    UnderWayWatch(const UnderWayWatch &) = delete;
    UnderWayWatch &operator=(const UnderWayWatch &) = delete;
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    bool ended() const { return m_ended; }
    // Read once stopped.
    Clock::time_point start() const { return m_start; }
    Clock::time_point end() const { return m_end; }
    qint64 underWayMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_end - m_start).count();
    }

    // A stretch the window's thread spent away from its event loop: from the
    // end of one turn's own work to the start of the next.
    using Wait = std::pair<Clock::time_point, Clock::time_point>;
    // The stretches of `waits` that, while the work was under way, held the
    // window up longer than `limit`, each as "N ms, M ms into <work>". Read
    // once stopped.
    QStringList heldUp(const std::vector<Wait> &waits, std::chrono::milliseconds limit, const QString &work) const
    {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        QStringList held;
        for (const auto &[from, to] : waits) {
            const auto during = std::min(to, m_end) - std::max(from, m_start);
            if (during > limit)
                held << QStringLiteral("%1 ms, %2 ms into %3")
                            .arg(duration_cast<milliseconds>(during).count())
                            .arg(duration_cast<milliseconds>(std::max(from, m_start) - m_start).count())
                            .arg(work);
        }
        return held;
    }

private:
    std::atomic_bool m_stop{false}, m_began{false}, m_ended{false};
    Clock::time_point m_start, m_end;
    std::thread m_thread;
};

// The push button under `root` whose text reads `text` (a doubled "&&" read as one "&").
inline QPushButton *buttonShowing(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text) return b;
    return nullptr;
}

} // namespace solvanta::test
