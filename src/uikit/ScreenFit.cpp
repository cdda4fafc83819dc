#include "uikit/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace solvanta {

namespace {

constexpr char kFittedProperty[] = "sd_screen_fit_scrolls";

// The screen the dialog opens on: its parent's (a dialog opens over the
// window it belongs to, though Qt may first place it on the primary screen),
// else its own, else the primary one.
QScreen *screenOf(QDialog *dialog)
{
    if (QWidget *parent = dialog->parentWidget())
        if (QScreen *s = parent->window()->screen()) return s;
    if (QScreen *s = dialog->screen()) return s;
    return QGuiApplication::primaryScreen();
}

// Dialogs of Qt's own (message boxes, file and print choosers, wizards) lay
// themselves out; only their size and place are fitted.
bool formMayScroll(const QDialog *dialog)
{
    const char *name = dialog->metaObject()->className();
    return qstrcmp(name, "QDialog") == 0 || name[0] != 'Q';
}

// A layout item that is the dialog's row of buttons: a button box, a single
// button, or a row that holds only buttons, labels and spacing.
bool isButtonRow(QLayoutItem *item)
{
    if (QWidget *w = item->widget()) return qobject_cast<QDialogButtonBox *>(w) || qobject_cast<QAbstractButton *>(w);
    QLayout *row = item->layout();
    auto *box = qobject_cast<QBoxLayout *>(row);
    if (!box || (box->direction() != QBoxLayout::LeftToRight && box->direction() != QBoxLayout::RightToLeft))
        return false;
    bool anyButton = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *inner = row->itemAt(i);
        if (inner->spacerItem()) continue;
        QWidget *w = inner->widget();
        if (!w) return false;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QDialogButtonBox *>(w))
            anyButton = true;
        else if (!w->inherits("QLabel"))
            return false;
    }
    return anyButton;
}

// Moves the dialog's form (everything above its trailing button rows) into a
// scroll area that takes the form's place; the buttons stay under it.
bool wrapFormInScrollArea(QDialog *dialog)
{
    auto *top = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!top || top->direction() != QBoxLayout::TopToBottom) return false;
    int formEnd = top->count();
    while (formEnd > 0 && isButtonRow(top->itemAt(formEnd - 1))) --formEnd;
    if (formEnd == 0) return false;

    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("DialogFitScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#DialogFitScroll { background: transparent; border: none; }"));
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("DialogFitContent"));
    form->setAttribute(Qt::WA_TranslucentBackground, false);
    form->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(top->spacing());

    for (int i = 0; i < formEnd; ++i) {
        const int stretch = top->stretch(0);
        QLayoutItem *item = top->takeAt(0);
        if (QWidget *w = item->widget()) {
            column->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout *inner = item->layout()) {
            inner->setParent(nullptr);
            column->addLayout(inner, stretch);
        } else {
            column->addItem(item);
            column->setStretch(column->count() - 1, stretch);
        }
    }
    scroll->setWidget(form);
    top->insertWidget(0, scroll, 1);
    dialog->setProperty(kFittedProperty, true);
    return true;
}

} // namespace

bool scrollDialogForm(QDialog *dialog)
{
    if (!dialog || dialog->property(kFittedProperty).toBool()) return false;
    return wrapFormInScrollArea(dialog);
}

void fitDialogToScreen(QDialog *dialog)
{
    if (!dialog || !dialog->isWindow()) return;
    QScreen *screen = screenOf(dialog);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window frame the system draws around the dialog, where it is known,
    // and room for its title bar whatever it reports: a dialog as tall as
    // the screen otherwise had its title pushed above the free area.
    QMargins frame;
    if (QWindow *handle = dialog->windowHandle()) frame = handle->frameMargins();
    if (!(dialog->windowFlags() & Qt::FramelessWindowHint))
        frame.setTop(std::max(frame.top(), titleBarAllowance(dialog)));
    const QSize room(qMax(200, area.width() - frame.left() - frame.right()),
                     qMax(160, area.height() - frame.top() - frame.bottom()));

    QSize needed = dialog->minimumSize().expandedTo(dialog->minimumSizeHint());
    if (QLayout *layout = dialog->layout()) needed = needed.expandedTo(layout->totalMinimumSize());
    // A wrapped text takes the height it needs at the dialog's width (within
    // the screen: past that the dialog keeps to it as before): a dialog sized
    // before its texts wrapped (its least width set, its size then fixed)
    // cut them off.
    const auto wrappedHeight = [dialog](int width) {
        QLayout *layout = dialog->layout();
        return layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : 0;
    };
    if ((needed.height() > room.height() || needed.width() > room.width()) &&
        !dialog->property(kFittedProperty).toBool() && formMayScroll(dialog))
        wrapFormInScrollArea(dialog);

    // Limits the dialog set for itself give way to the screen.
    const QSize minimum = dialog->minimumSize();
    if (minimum.width() > room.width() || minimum.height() > room.height())
        dialog->setMinimumSize(minimum.boundedTo(room));
    const QSize maximum = dialog->maximumSize();
    if (maximum.width() > room.width() || maximum.height() > room.height())
        dialog->setMaximumSize(maximum.boundedTo(room));
    if (QLayout *layout = dialog->layout()) layout->activate();

    // At least what its form needs: a dialog that set a least width of its
    // own is not held to its form's by its layout, which then squeezed the
    // form's boxes below what their entries need.
    QSize size = dialog->size().boundedTo(room).expandedTo(dialog->minimumSize().boundedTo(room));
    if (QLayout *layout = dialog->layout())
        size = size.expandedTo(layout->totalMinimumSize().boundedTo(room));
    size.setHeight(std::max(size.height(), std::min(wrappedHeight(size.width()), room.height())));
    if (size != dialog->size()) dialog->resize(size);

    // Inside the free area, frame included; a dialog already inside stays put.
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    const QPoint was = dialog->frameGeometry().topLeft();
    const QPoint at(qBound(area.left(), was.x(), qMax(area.left(), area.right() + 1 - outer.width())),
                    qBound(area.top(), was.y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    if (at != was) dialog->move(at);
}

int titleBarAllowance(const QWidget *window)
{
    constexpr int kTitleBar = 32; // what desktops commonly draw at 96 dpi
    const int styled = window ? window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) : 0;
    return std::max(kTitleBar, styled);
}

DialogScreenFit::DialogScreenFit(QObject *parent) : QObject(parent) {}

bool DialogScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show) return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (dialog && dialog->isWindow()) fitDialogToScreen(dialog);
    return false;
}

void installDialogScreenFit(QObject *object)
{
    if (!object || object->property("sd_screen_fit_installed").toBool()) return;
    object->setProperty("sd_screen_fit_installed", true);
    object->installEventFilter(new DialogScreenFit(object));
}

} // namespace solvanta
