// Work handed from one thread to another in order, with few items waiting:
// the giver waits while the taker is that far behind, so what the two hold
// between them stays small however much passes through.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace solvanta {

template <typename T>
class BoundedHandOff {
public:
    explicit BoundedHandOff(std::size_t mostWaiting) : m_mostWaiting(mostWaiting) {}

    // Waits while `mostWaiting` items are not yet taken, then hands `item` on.
    void put(T &&item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_items.size() < m_mostWaiting; });
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }
    // Nothing more comes: the taker stops once what waits is taken.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // The next item, in the order given; false once closed and all taken.
    bool take(T *item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_items.empty() || m_closed; });
        if (m_items.empty()) return false;
        *item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return true;
    }

private:
    const std::size_t m_mostWaiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    bool m_closed = false;
};

} // namespace solvanta
