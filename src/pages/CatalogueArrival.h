// What the till and the inventory page share about a catalogue still being
// read ahead when they are first shown: the page shows at once without it
// (its list empty, no "nothing found" and no figures made from nothing) and
// takes the catalogue when the reading lands, or at once when the operator
// asks it for a product before then (a scan, a search, a filter).
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace solvanta {

class CatalogueArrival {
public:
    // Whether the window's reading ahead is still under way; none: the page
    // always reads the catalogue as it shows.
    void setArriving(std::function<bool()> arriving) { m_arriving = std::move(arriving); }

    // Asked as the page reads its list: true when it shows without the
    // catalogue for now (it holds none, the reading is under way and the
    // operator has not asked for a product).
    bool deferred(bool holdsCatalogue)
    {
        m_owed = !m_taking && !holdsCatalogue && m_arriving && m_arriving();
        return m_owed;
    }
    bool owed() const { return m_owed; }

    // Runs the page's reading of its list with the catalogue taken now,
    // waiting for the reading ahead if it has not landed.
    void takeNow(const std::function<void()> &read)
    {
        m_taking = true;
        read();
        m_taking = false;
    }

    // The reading has landed. A page on screen takes it in a turn of its
    // own: landing in the very turn the page was switched to, taking it
    // there would hold up the page's first paint. A hidden page reads it
    // when next shown (`stale`).
    void landed(QWidget *page, std::function<void()> take, std::function<void()> stale)
    {
        if (!m_owed) return;
        if (!page->isVisible()) {
            stale();
            return;
        }
        QPointer<QWidget> guarded(page);
        QMetaObject::invokeMethod(
            page,
            [this, guarded, take = std::move(take), stale = std::move(stale)]() {
                if (!guarded || !m_owed) return;
                if (guarded->isVisible())
                    take();
                else
                    stale();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<bool()> m_arriving;
    bool m_owed = false;   // shown before the catalogue's reading ahead landed
    bool m_taking = false; // the catalogue is taken now, waiting for its reading
};

} // namespace solvanta
