#pragma once

#include <QObject>

namespace solvanta {

// Installed once on the application: a spin box, date box or combo box takes
// the mouse wheel only while it has the keyboard focus. Over an unfocused one
// the wheel scrolls whatever holds it (the form, the page) and never changes
// its value, so passing the pointer over a form cannot alter a price or a rate.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    explicit WheelFocusGuard(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void installWheelFocusGuard(QObject *object);

} // namespace solvanta
