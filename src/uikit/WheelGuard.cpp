#include "uikit/WheelGuard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace solvanta {

namespace {

// The value box a widget belongs to: the box itself, or the box around its
// own editor (the line edit inside a spin box or an editable combo box).
QWidget *valueBoxOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    for (int depth = 0; widget && depth < 2; ++depth, widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)) return widget;
        if (widget->isWindow()) break;
    }
    return nullptr;
}

} // namespace

WheelFocusGuard::WheelFocusGuard(QObject *parent) : QObject(parent) {}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish) {
        // A turn of the wheel must not hand the focus to a box it passes over.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)) &&
            widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (type != QEvent::Wheel) return false;
    QWidget *box = valueBoxOf(watched);
    if (!box || box->hasFocus()) return false;
    // A combo box whose list is open scrolls the list.
    if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->view() && combo->view()->isVisible())
        return false;

    // The box stays as it is; the turn goes to what holds it, up the chain of
    // parents until one takes it (a scroll area that still can scroll).
    const auto *wheel = static_cast<const QWheelEvent *>(event);
    for (QWidget *holder = box->isWindow() ? nullptr : box->parentWidget(); holder;
         holder = holder->isWindow() ? nullptr : holder->parentWidget()) {
        QWheelEvent forwarded(holder->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(holder, &forwarded);
        if (forwarded.isAccepted()) break;
    }
    return true;
}

void installWheelFocusGuard(QObject *object)
{
    if (!object || object->property("sd_wheel_guard_installed").toBool()) return;
    object->setProperty("sd_wheel_guard_installed", true);
    object->installEventFilter(new WheelFocusGuard(object));
}

} // namespace solvanta
