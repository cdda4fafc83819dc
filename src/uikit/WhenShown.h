// Work a page owes until it is shown. The pages read their data when they
// are first shown; a page with many widgets builds them then as well, so the
// window it sits in is up at once. The work is owed from the start (or from
// owe()) and runs as the page is shown, before the page's own showEvent, or
// earlier when something needs it at once (settle()): a window action, a
// public call. A shown page does what it owes at once.
#pragma once

#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QWidget>

#include <functional>

namespace solvanta {

class WhenShown : public QObject {
public:
    WhenShown(QWidget *page, std::function<void()> work, bool owedFromStart = true)
        : QObject(page), m_page(page), m_work(std::move(work)), m_owed(owedFromStart)
    {
        page->installEventFilter(this);
    }

    bool owed() const { return m_owed; }
    // The work is owed again: done now on a shown page, else when it is shown.
    void owe()
    {
        m_owed = true;
        if (m_page->isVisible()) settle();
    }
    // Does what is owed, now.
    void settle()
    {
        if (!m_owed || m_running) return;
        m_running = true;
        m_owed = false;
        m_work();
        m_running = false;
        if (!m_page->isVisible()) return;
        // The widgets laid out while the page is on screen appear with it,
        // before its first paint (the layout would only show them on a later
        // turn of the event loop); widgets hidden on purpose stay hidden.
        if (QLayout *layout = m_page->layout()) {
            showLaidOut(layout);
            layout->activate();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && event->type() == QEvent::Show) settle();
        return QObject::eventFilter(watched, event);
    }

private:
    static void showLaidOut(QLayout *layout)
    {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *widget = item->widget()) {
                if (!widget->isWindow() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
            } else if (QLayout *inner = item->layout()) {
                showLaidOut(inner);
            }
        }
    }

    QWidget *m_page;
    std::function<void()> m_work;
    bool m_owed;
    bool m_running = false;
};

} // namespace solvanta
