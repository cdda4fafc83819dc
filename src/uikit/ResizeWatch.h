// Runs a function each time a widget changes size, for layouts that follow
// the room they are given. It lives as long as the widget.
#pragma once

#include <QEvent>
#include <QObject>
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

} // namespace solvanta
