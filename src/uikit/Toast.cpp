#include "uikit/SharedWidgets.h"

#include "uikit/Glyphs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

constexpr int kToastMinWidth = 260;
constexpr int kToastMaxWidth = 440;

// Holds a toast while the pointer rests on it and lets a click dismiss it.
class ToastHold : public QObject {
public:
    ToastHold(QTimer *dismiss, QObject *parent) : QObject(parent), m_dismiss(dismiss) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter: m_dismiss->stop(); break;
        case QEvent::Leave: m_dismiss->start(qMin(m_dismiss->interval(), 1600)); break;
        case QEvent::MouseButtonRelease: m_dismiss->start(0); break;
        default: break;
        }
        return false;
    }

private:
    QTimer *m_dismiss;
};

// The layout that holds `widget` directly, searched from `layout` down.
QLayout *layoutHolding(QLayout *layout, QWidget *widget)
{
    if (!layout) return nullptr;
    if (layout->indexOf(widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *found = layoutHolding(layout->itemAt(i)->layout(), widget)) return found;
    return nullptr;
}

// The layout that holds `child` as one of its items, searched from `layout`
// down; `index` receives the item's place.
QLayout *layoutOwning(QLayout *layout, const QLayout *child, int *index)
{
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayout *inner = layout->itemAt(i)->layout();
        if (!inner) continue;
        if (inner == child) {
            *index = i;
            return layout;
        }
        if (QLayout *found = layoutOwning(inner, child, index)) return found;
    }
    return nullptr;
}

// Puts `note` directly under `field` when the layout around the field allows
// a line there; false when it does not.
bool placeUnder(QLabel *note, QWidget *field)
{
    if (!field || !field->parentWidget()) return false;
    QLayout *holder = layoutHolding(field->parentWidget()->layout(), field);
    if (auto *form = qobject_cast<QFormLayout *>(holder)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(field, &row, &role);
        if (row < 0) return false;
        form->insertRow(row + 1, note);
        return true;
    }
    auto *box = qobject_cast<QBoxLayout *>(holder);
    if (!box) return false;
    if (box->direction() == QBoxLayout::TopToBottom) {
        box->insertWidget(box->indexOf(field) + 1, note);
        return true;
    }
    // A row of fields: the line goes under the whole row, when a column holds it.
    int at = -1;
    QWidget *owner = box->parentWidget();
    auto *column = qobject_cast<QBoxLayout *>(owner ? layoutOwning(owner->layout(), box, &at) : nullptr);
    if (!column || column->direction() != QBoxLayout::TopToBottom) return false;
    column->insertWidget(at + 1, note);
    return true;
}

// The dialog's own line for its refusals, beside the field the operator was
// in, or above the dialog's buttons when no field is known. It stays until the
// next refusal replaces it or an action of the dialog succeeds.
void showRefusalInDialog(QDialog *dialog, QWidget *anchor, const QString &title, const QString &message)
{
    auto *note = dialog->findChild<QLabel *>(QStringLiteral("DialogRefusalNote"));
    if (!note) {
        note = new QLabel(dialog);
        note->setObjectName(QStringLiteral("DialogRefusalNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        note->setStyleSheet(QStringLiteral("QLabel#DialogRefusalNote { color: #B91C1C; background: "
                                           "rgba(239, 68, 68, 0.10); border: 1px solid rgba(239, 68, 68, 0.45); "
                                           "border-radius: 8px; padding: 6px 10px; font-size: 12px; "
                                           "font-weight: 600; }"));
    }
    note->setText(message.isEmpty() ? title : title + QStringLiteral(" — ") + message);
    // Out of wherever it stood before.
    if (QWidget *parent = note->parentWidget())
        if (QLayout *old = layoutHolding(parent->layout(), note)) old->removeWidget(note);

    QWidget *field = QApplication::focusWidget();
    if (!field || !dialog->isAncestorOf(field) || !isFormInputWidget(field)) field = anchor;
    if (field && !isFormInputWidget(field)) field = nullptr;
    if (!placeUnder(note, field)) {
        QLayout *top = dialog->layout();
        if (auto *box = qobject_cast<QBoxLayout *>(top))
            box->insertWidget(qMax(0, box->count() - 1), note);
        else if (auto *form = qobject_cast<QFormLayout *>(top))
            form->addRow(note);
        else if (auto *grid = qobject_cast<QGridLayout *>(top))
            grid->addWidget(note, grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
        else
            note->setParent(dialog);
    }
    note->show();
}

// What a toast must not cover: the buttons and fields of the window, as far
// as they show; and the tables, whose rows carry buttons of their own, where
// a place clear of them is free too.
struct ToastObstacles {
    QList<QRect> controls;
    QList<QRect> tables;
};

ToastObstacles toastObstacles(QWidget *window)
{
    ToastObstacles found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window) continue;
        // A part a window names ("sd_keep_clear": the till's cart and its
        // totals) is read while the toast shows: never covered, as a control.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                             w->property("sd_keep_clear").toBool();
        const bool table = qobject_cast<QAbstractItemView *>(w);
        if (!control && !table) continue;
        bool inToast = false;
        for (QWidget *up = w; up && up != window && !inToast; up = up->parentWidget())
            inToast = up->objectName() == QLatin1String("FloatingToastCard");
        if (inToast) continue;
        const QRect seen = w->visibleRegion().boundingRect();
        if (seen.isEmpty()) continue;
        const QRect at(w->mapTo(window, seen.topLeft()), seen.size());
        (control ? found.controls : found.tables) << at;
    }
    return found;
}

QPoint toastPlace(QWidget *window, const QSize &size)
{
    const QRect area = window->rect();
    const auto shown = [&](const QRect &box) { return QStyle::visualRect(window->layoutDirection(), area, box); };
    const QRect first(qMax(16, window->width() - size.width() - 26), 66, size.width(), size.height());
    const ToastObstacles obstacles = toastObstacles(window);
    const auto clear = [](const QRect &box, const QList<QRect> &rects) {
        for (const QRect &r : rects)
            if (r.intersects(box)) return false;
        return true;
    };
    if (clear(shown(first), obstacles.controls) && clear(shown(first), obstacles.tables)) return shown(first).topLeft();
    // Down the trailing edge, then the leading one, clear of tables too;
    // else over a table's leading columns low down, where its newest rows
    // are not (its row buttons stand at its trailing end), clear of the
    // controls.
    const int lowest = window->height() - size.height() - 16;
    for (bool tablesToo : {true, false}) {
        const int edges[2] = {tablesToo ? first.x() : 16, tablesToo ? 16 : first.x()};
        for (int x : edges)
            for (int step = 0; 16 + step * 8 <= lowest; ++step) {
                const int y = tablesToo ? 16 + step * 8 : lowest - step * 8;
                const QRect box = shown(QRect(QPoint(x, y), size));
                if (clear(box, obstacles.controls) && (!tablesToo || clear(box, obstacles.tables)))
                    return box.topLeft();
            }
    }
    return shown(first).topLeft();
}

} // namespace

int toastDisplayMilliseconds(const QString &title, const QString &message, bool warning)
{
    if (!warning) return 2800;
    // A warning stays long enough to be read at an unhurried pace, and for
    // as long as the pointer rests on it.
    const qsizetype characters = title.size() + message.size();
    return int(qBound(qsizetype(5000), qsizetype(1500) + characters * 70, qsizetype(20000)));
}

void showToast(QWidget *anchor, const QString &title, const QString &message, bool warning)
{
    if (!anchor)
        return;
    QWidget *window = anchor->window();
    if (!window)
        return;
    // A page or desk that reports while its own dialog is open over it (the
    // entry form of a record list) is read in that dialog. What the main
    // window itself reports (a wizard it opened has just finished) stays on it.
    const bool fromMainWindow = anchor == window && qobject_cast<QMainWindow *>(window);
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        modal && modal != window && !fromMainWindow)
        for (QObject *up = modal->parent(); up; up = up->parent())
            if (up == anchor) {
                window = modal;
                break;
            }

    // A refusal inside a dialog is also written in the dialog, where it stays
    // to be read; the dialog's next success clears it.
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        if (warning)
            showRefusalInDialog(dialog, anchor, title, message);
        else if (auto *note = dialog->findChild<QLabel *>(QStringLiteral("DialogRefusalNote")))
            note->hide();
    }

    // One toast per window: a newer one replaces the older at once.
    const auto older = window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    for (QFrame *card : older)
        card->deleteLater();

    auto *card = new QFrame(window);
    card->setObjectName(QStringLiteral("FloatingToastCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#FloatingToastCard {  background-color: #0F172A;  border: 1px solid "
                                       "rgba(255, 255, 255, 0.14);  border-radius: 14px;}"));
    const QString accent = warning ? QStringLiteral("#F59E0B") : QStringLiteral("#10B981");

    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 18, 12);
    layout->setSpacing(12);
    layout->addWidget(createInlineGlyphIcon(warning ? 0xF06A : 0xF058, accent, 17, card));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The texts start next to the glyph in either direction, whatever script they are in.
    const Qt::Alignment leading =
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (window->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // Toast texts often carry a server's or a gateway's reply: they are shown
    // as the characters they are, never interpreted as markup.
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(leading);
    titleLabel->setStyleSheet(
        QStringLiteral("color: #F8FAFC; font-size: 13px; font-weight: 700; background: transparent;"));
    texts->addWidget(titleLabel);
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, card);
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setAlignment(leading);
        messageLabel->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11.5px; background: transparent;"));
        texts->addWidget(messageLabel);
    }
    layout->addLayout(texts, 1);

    // As wide as the texts on one line, within bounds; longer texts wrap onto
    // more lines instead of being cut off.
    card->adjustSize();
    const int width = qBound(kToastMinWidth, card->sizeHint().width() + 8, kToastMaxWidth);
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->objectName() != QLatin1String("InlineGlyphIcon")) label->setWordWrap(true);
    layout->activate();
    card->setFixedSize(width, qMax(card->sizeHint().height(), layout->totalHeightForWidth(width)));
    // Over the content at the trailing edge, clear of the sidebar: the top right
    // corner, or the top left one under a right-to-left layout; lower down, or
    // at the leading edge, where a button or a field stands there.
    card->move(toastPlace(window, card->size()));
    card->show();
    card->raise();

    auto *effect = new QGraphicsOpacityEffect(card);
    card->setGraphicsEffect(effect);
    auto *fadeIn = new QPropertyAnimation(effect, "opacity", card);
    fadeIn->setObjectName(QStringLiteral("ToastFadeIn"));
    fadeIn->setDuration(180);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    // A child timer, so it dies with the card and a replaced toast never fades late.
    auto *dismiss = new QTimer(card);
    dismiss->setObjectName(QStringLiteral("ToastDismissTimer"));
    dismiss->setSingleShot(true);
    dismiss->setTimerType(Qt::CoarseTimer);
    dismiss->setInterval(toastDisplayMilliseconds(title, message, warning));
    QObject::connect(dismiss, &QTimer::timeout, card, [card, effect]() {
        auto *fadeOut = new QPropertyAnimation(effect, "opacity", card);
        fadeOut->setObjectName(QStringLiteral("ToastFadeOut"));
        fadeOut->setDuration(260);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        fadeOut->setEasingCurve(QEasingCurve::InCubic);
        QObject::connect(fadeOut, &QPropertyAnimation::finished, card, &QObject::deleteLater);
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
    dismiss->start();
    card->installEventFilter(new ToastHold(dismiss, card));
}

} // namespace solvanta
