// When something the window's thread waits on was under way (a restore, an
// import holding the till), seen from a thread of its own, so that it sees
// the start and the end even while the window's thread is held up; and the
// push button showing a text, found as a person reads it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace solvanta::test {

// Lays out and draws now what a theme switch of the test's own (its
// screenshots in both themes) left for the window's next turns, so that the
// stretches a test times after it are the window's work, not the shots'.
inline void settleOwnRestyle()
{
    for (const QEvent::Type type : {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::UpdateRequest})
        QCoreApplication::sendPostedEvents(nullptr, type);
}

class UnderWayWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `underWay` is asked every millisecond on the watch's thread: it must be
    // safe to call there.
    explicit UnderWayWatch(std::function<bool()> underWay)
        : m_thread([this, underWay = std::move(underWay)] {
              for (;;) {
                  // Asked once more after the stop: work that ended in the
                  // last sleep, or while this thread waited for a processor
                  // on a busy machine, is seen to have ended.
                  const bool last = m_stop;
                  const bool now = underWay();
                  const Clock::time_point at = Clock::now();
                  if (now && !m_began) {
                      m_start = at;
                      m_began = true;
                  } else if (!now && m_began && !m_ended) {
                      m_end = at;
                      m_ended = true;
                  }
                  if (last) break;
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
    // end of one turn's own work to the start of the next, and how much of
    // it the thread spent ready to run but waiting for a processor (another
    // program's work on a busy machine, not the window's).
    struct Wait {
        Clock::time_point from, to;
        Clock::duration queued{};
    };
    // The stretches of `waits` that, while the work was under way, held the
    // window up longer than `limit` (not counting the time it waited for a
    // processor), each as "N ms, M ms into <work>". Read once stopped.
    QStringList heldUp(const std::vector<Wait> &waits, std::chrono::milliseconds limit, const QString &work) const
    {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        QStringList held;
        for (const Wait &w : waits) {
            const auto during = std::min(w.to, m_end) - std::max(w.from, m_start);
            if (during - w.queued > limit)
                held << QStringLiteral("%1 ms (%2 ms of it waiting for a processor), %3 ms into %4")
                            .arg(duration_cast<milliseconds>(during).count())
                            .arg(duration_cast<milliseconds>(w.queued).count())
                            .arg(duration_cast<milliseconds>(std::max(w.from, m_start) - m_start).count())
                            .arg(work);
        }
        return held;
    }

private:
    std::atomic_bool m_stop{false}, m_began{false}, m_ended{false};
    Clock::time_point m_start, m_end;
    std::thread m_thread;
};

// How long the calling thread has waited, ready to run, for a processor
// since it began (the scheduler's run delay); 0 where the system does not say.
inline std::chrono::nanoseconds threadQueuedTime()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return {};
    text[n] = '\0';
    // "<time on a processor> <time waiting for one> <time slices>"
    char *rest = nullptr;
    std::strtoull(text, &rest, 10);
    return std::chrono::nanoseconds(std::strtoull(rest, nullptr, 10));
}

// The stretches the window's thread spends away from its event loop, as a
// timer on that thread sees them: called at the start of each tick and at
// the end of its own work (the test's work is not the window's).
class WindowStretches {
public:
    WindowStretches() { tickEnded(); }
    void tickBegan()
    {
        waits.push_back({m_endedAt, UnderWayWatch::Clock::now(), threadQueuedTime() - m_queuedAtEnd});
    }
    void tickEnded()
    {
        m_endedAt = UnderWayWatch::Clock::now();
        m_queuedAtEnd = threadQueuedTime();
    }
    std::vector<UnderWayWatch::Wait> waits;

private:
    UnderWayWatch::Clock::time_point m_endedAt;
    std::chrono::nanoseconds m_queuedAtEnd{};
};

// The push button under `root` whose text reads `text` (a doubled "&&" read as one "&").
inline QPushButton *buttonShowing(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text) return b;
    return nullptr;
}

} // namespace solvanta::test
