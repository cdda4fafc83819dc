// A dialog that closes gives the keyboard back to what had it before it
// opened. Without this the platform decides: after a modal dialog some
// window managers (and the offscreen platform) activate no window at all, so
// the typed text is lost, the window's shortcuts (Ctrl+K, Ctrl+Q) do nothing,
// and the next Return lands on whatever QDialog takes it as its default
// button's press.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace solvanta {

class KeyboardReturn {
public:
    // Remembers the widget that has the keyboard now (and the widgets around
    // it, for when a refresh replaced it while the dialog was up).
    KeyboardReturn();
    // Gives it back: the first of them that still stands, shown and enabled,
    // takes the focus in its activated window.
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn &) = delete;
    KeyboardReturn &operator=(const KeyboardReturn &) = delete;

private:
    QList<QPointer<QWidget>> m_had; // the focus widget first, then its parents up to its window
};

} // namespace solvanta
