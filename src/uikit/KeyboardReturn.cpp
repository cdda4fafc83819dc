#include "uikit/KeyboardReturn.h"

#include <QApplication>

#include <utility>

namespace solvanta {

KeyboardReturn::KeyboardReturn()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    for (QWidget *w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) m_had << w;
}

KeyboardReturn::~KeyboardReturn()
{
    for (const QPointer<QWidget> &w : std::as_const(m_had)) {
        if (!w || !w->isVisible() || !w->isEnabled()) continue;
        // A widget that takes no focus (a label, a frame) hands it to the
        // window's own choice below it; the window itself is the last resort.
        if (w->focusPolicy() == Qt::NoFocus && !w->isWindow()) continue;
        QWidget *window = w->window();
        if (!window->isActiveWindow()) window->activateWindow();
        if (w->isWindow()) {
            // Nothing in the window that had it stands any more: the window
            // takes the keyboard, its shortcuts live, and no box is guessed at.
            if (QWidget *inside = window->focusWidget(); inside && inside->isVisible() && inside->isEnabled())
                inside->setFocus(Qt::OtherFocusReason);
            else
                window->setFocus(Qt::OtherFocusReason);
        } else {
            w->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
}

} // namespace solvanta
