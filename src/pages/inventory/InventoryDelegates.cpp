/*
 * Draws a row's buttons straight onto the table cell and turns mouse events over them into the
 * clicked signal. One geometry function serves painting, hit testing and tooltips, so what is seen
 * and what reacts stay in line. Likewise one enabled check decides the look, the press, the
 * release and the tooltip. A press is remembered as a persistent index plus an action, and the
 * signal is sent only when the release lands on that same button.
 */
#include "pages/inventory/InventoryDelegates.h"

#include "pages/inventory/InventoryModel.h"
#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

namespace solvanta {

namespace {

constexpr int kButton = 30;
constexpr int kSpacing = 5;
constexpr int kMarginLeft = 6;
constexpr int kMarginRight = 10;

struct ActionLook {
    int glyph;
    const char *color;
    const char *tooltip;
};
// Indexed by the Action enum, so the rows must stay in its order: label, edit, remove, restock.
// Reordering either one alone would swap icons and tooltips.
constexpr ActionLook kLooks[RowActionsDelegate::ActionCount] = {
    {0xF02A, "#0EA5E9", "Print Barcode Sticker / Supermarket Shelf Price Tag"},
    {0xF044, "#6366F1", "Edit product"},
    {0xF2ED, "#EF4444", "Remove product"},
    {0xF067, "#059669", ""},
};
// The text button " Restock" leads the row; the glyph buttons follow it.
constexpr int kRestockWidth = 84;

// Maps an action to its place from the left. Restock is last in the enum but drawn first, so it
// gets slot 0 and label, edit and remove get 1, 2 and 3.
int slotOf(int action)
{
    return action == RowActionsDelegate::RestockAction ? 0 : action + 1;
}

} // namespace

RowActionsDelegate::RowActionsDelegate(QWidget *view) : QStyledItemDelegate(view)
{
    // A hidden real button: the painted ones are drawn as it, so they follow
    // the style sheet's "TableActionBtn" rules in both themes.
    m_template = new QPushButton(view);
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    m_template->setFixedSize(kButton, kButton);
    m_template->hide();
}

QRect RowActionsDelegate::buttonRect(const QRect &cell, int action)
{
    const int top = cell.center().y() - kButton / 2;
    if (action == RestockAction) return QRect(cell.left() + kMarginLeft, top, kRestockWidth, kButton);
    // Steps past the wide Restock button, then one button and gap per slot. From the cell's left
    // edge, label starts at 6 + 84 + 5 = 95, edit at 130 and remove at 165.
    const int left = cell.left() + kMarginLeft + kRestockWidth + kSpacing + (slotOf(action) - 1) * (kButton + kSpacing);
    return QRect(left, top, kButton, kButton);
}

// Printing a label needs no edit right, so that button is on in any row. Edit and remove follow
// the row's own CanEditRole, and Restock a flag set for the whole delegate.
bool RowActionsDelegate::enabled(const QModelIndex &index, int action) const
{
    if (action == RestockAction) return m_restockEnabled;
    return action == LabelAction || index.data(InventoryModel::CanEditRole).toBool();
}

// Returns -1 for the margins and the gaps between buttons, which leaves those clicks to the
// default handling.
int RowActionsDelegate::actionAt(const QRect &cell, const QPoint &pos) const
{
    for (int a = 0; a < ActionCount; ++a)
        if (buttonRect(cell, a).contains(pos)) return a;
    return -1;
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // Text and icon are cleared so that the style draws only the cell's background and selection
    // under the buttons.
    base.text.clear();
    base.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *viewStyle = widget ? widget->style() : QApplication::style();
    viewStyle->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    if (!m_template) return;
    for (int a = 0; a < ActionCount; ++a) {
        const bool on = enabled(index, a);
        QStyleOptionButton button;
        button.initFrom(m_template);
        button.rect = buttonRect(option.rect, a);
        const bool restock = a == RestockAction;
        button.icon = glyphIcon(kLooks[a].glyph, QColor(kLooks[a].color), restock ? 11 : 12);
        button.iconSize = restock ? QSize(11, 11) : QSize(12, 12);
        if (restock) button.text = QStringLiteral(" Restock");
        // Replaces the state initFrom copied from the hidden template, so the template's own
        // condition does not show in the painted buttons.
        button.state = QStyle::State_Raised;
        if (on) button.state |= QStyle::State_Enabled;
        if (on && m_pressed == index && m_pressedAction == a) button.state |= QStyle::State_Sunken;
        button.palette = option.palette;
        m_template->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_template);
    }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Must match buttonRect: 6 + 84 + 3 × 35 + 10 = 205 wide, where remove ends at 195 and the
    // right margin follows.
    return QSize(kMarginLeft + kRestockWidth + (ActionCount - 1) * (kButton + kSpacing) + kMarginRight, kButton + 8);
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Qt sends a double click in place of the second press, so it has to arm the button too;
    // otherwise the second of two quick clicks would be lost.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            const bool on = enabled(index, action);
            // A press on a disabled button clears what was remembered but is still consumed, so it
            // does not reach the default handling as a click on the cell.
            m_pressed = on ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedAction = on ? action : -1;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, mouse->position().toPoint());
        // Worked out before the memory is cleared, and the memory is cleared before the signal, so
        // a slot that opens a dialog or changes the model does not find a button still pressed.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedAction == action;
        m_pressed = QPersistentModelIndex();
        m_pressedAction = -1;
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            // The right is asked again here, since it may have changed between press and release.
            if (wasPressed && enabled(index, action)) emit clicked(index, action);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const int action = actionAt(option.rect, event->pos());
    if (event->type() == QEvent::ToolTip && action >= 0) {
        const QString tip = enabled(index, action) ? QString::fromUtf8(kLooks[action].tooltip)
                                                   : QStringLiteral("View-only access for your current role");
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace solvanta
