// The most anonymous memory (heap and stacks, not file pages mapped for
// reading) the process held while one of these lived, sampled every few
// milliseconds. The resident peak counts the vault file's pages mapped for the
// integrity check and the big reads, which the page cache shares; this one
// is what the work itself took. Beside it, the resident peak itself (file
// pages included), reset when one of these is made.
#pragma once

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace solvanta::bench {

// A line of /proc/self/status in MB ("RssAnon:", "VmHWM:"); 0 when it cannot be read.
inline double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline double anonymousResidentMb()
{
    return statusMb("RssAnon:");
}

// Starts this process's resident peak (VmHWM) again from what it holds now.
inline void resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

class AnonymousPeak {
public:
    // The heap that earlier work left free is handed back first, so the peak
    // is what this work took, whatever ran before it in the process.
    AnonymousPeak()
        : m_trimmed(malloc_trim(0)), m_sampler([this] {
              while (!m_stop) {
                  m_peak = std::max(m_peak.load(), anonymousResidentMb());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
        resetResidentPeak();
    }
    ~AnonymousPeak() { stop(); }
    double stop()
    {
        if (!m_stop.exchange(true)) m_resident = statusMb("VmHWM:");
        if (m_sampler.joinable()) m_sampler.join();
        return m_peak;
    }
    // Once stopped: the most the process held resident meanwhile, file pages
    // (the vault's, mapped) included.
    double residentMb() const { return m_resident; }

private:
    int m_trimmed = 0;
    std::atomic_bool m_stop{false};
    std::atomic<double> m_peak{0};
    double m_resident = 0;
    std::thread m_sampler;
};

} // namespace solvanta::bench
