/*
 * Draws pills and push buttons straight into table cells and turns mouse events on the painted
 * buttons into a signal. What a cell shows comes from the model's roles: the pill roles give
 * colours and glyph, and the actions role lists the button ids of a row. Painting, hit testing and
 * tooltips share one geometry routine, so a button is clicked exactly where it is drawn. A click
 * is a press followed by a release on the same button of the same cell, remembered between the two
 * events in the delegate.
 */
#include "pages/accounting/AccountingDelegates.h"

#include "pages/accounting/AccountingTableModel.h"
#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace solvanta {

namespace {

// Measurements shared by the width and the position calculations below; changing one there by hand
// would let the painted buttons outgrow their column.
constexpr int kButtonHeight = 30;
constexpr int kSpacing = 6;
constexpr int kMarginLeft = 6;
constexpr int kMarginRight = 10;
constexpr int kPillGlyphWidth = 16;

QFont labelFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

QFont buttonFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Paints only what lies behind the content, such as the selection. Text and icon are cleared on a
// copy, otherwise the style would draw the label a second time under the pill or the buttons.
void drawCellBase(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  const QStyledItemDelegate *delegate)
{
    Q_UNUSED(delegate);
    QStyleOptionViewItem base = option;
    base.text.clear();
    base.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    Q_UNUSED(index);
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
}

} // namespace

// Cells without the pill role go to the base class. For a pill, a 40 px label with a glyph gives
// 40 + 20 + 16 = 76 px: 10 px of padding, 16 for the glyph, the text, and 10 again.
void AccountingPillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (!index.data(AccountingTableModel::PillRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    drawCellBase(painter, base, index, this);
    const QString label = index.data(Qt::DisplayRole).toString();
    const QColor text = index.data(Qt::ForegroundRole).value<QColor>();
    const QColor fill = index.data(AccountingTableModel::PillFillRole).value<QColor>();
    const int glyph = index.data(AccountingTableModel::PillGlyphRole).toInt();
    const QFont font = labelFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(label);
    const int width = textWidth + 20 + (glyph ? kPillGlyphWidth : 0);
    const QRectF pill(option.rect.left() + 8, option.rect.center().y() - 12, width, 24);
    // The painter is shared with the cells drawn after this one, so font, pen and antialiasing are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, fill);
    QRectF textBox = pill.adjusted(10, 0, -10, 0);
    if (glyph) {
        // The screen's pixel ratio is passed on so that the glyph stays sharp on high-density
        // displays.
        const QPixmap icon = glyphPixmap(glyph, text, 10, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QPointF(textBox.left(), pill.center().y() - 5), icon);
        textBox.setLeft(textBox.left() + kPillGlyphWidth);
    }
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, label);
    painter->restore();
}

QSize AccountingPillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(AccountingTableModel::PillRole).toBool()) return QStyledItemDelegate::sizeHint(option, index);
    return QSize(cellWidth(index.data(Qt::DisplayRole).toString(),
                           index.data(AccountingTableModel::PillGlyphRole).toInt() != 0),
                 28);
}

// Must follow the arithmetic in paint(). A 40 px label with a glyph needs 76 px for the pill and
// 16 around it, 92 in all.
int AccountingPillDelegate::cellWidth(const QString &label, bool glyph)
{
    // The pill, 8 px in from the cell's left edge, and as much room after it.
    return QFontMetrics(labelFont()).horizontalAdvance(label) + 20 + (glyph ? kPillGlyphWidth : 0) + 16;
}

// The view becomes the parent of the delegate and of both templates. The templates are held in
// QPointers, which turn null if the view deletes them first; the painting and measuring code
// checks for that.
AccountingRowButtonsDelegate::AccountingRowButtonsDelegate(std::vector<RowButtonLook> looks, QWidget *view)
    : QStyledItemDelegate(view), m_looks(std::move(looks))
{
    // Hidden real buttons: the painted ones are drawn as them, so they follow
    // the style sheet's rules in both themes.
    m_template = new QPushButton(view);
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    m_template->hide();
    m_dangerTemplate = new QPushButton(view);
    m_dangerTemplate->setObjectName(QStringLiteral("DangerBtn"));
    m_dangerTemplate->hide();
}

// Returns a pointer into m_looks, which is not altered after construction, or null for an id that
// has no look.
const RowButtonLook *AccountingRowButtonsDelegate::look(int action) const
{
    for (const RowButtonLook &l : m_looks)
        if (l.action == action) return &l;
    return nullptr;
}

// An icon-only button is a fixed 32 px. Otherwise the template is polished before it is measured,
// since a style sheet's font is not applied until then.
int AccountingRowButtonsDelegate::buttonWidth(const RowButtonLook &l) const
{
    if (l.label.isEmpty()) return 32;
    // The style sheet's padding and the icon come on top of the text.
    if (m_template) m_template->ensurePolished();
    const QFontMetrics metrics = m_template ? m_template->fontMetrics() : QFontMetrics(buttonFont());
    return metrics.horizontalAdvance(l.label) + 48;
}

// Adds up all looks, whether or not a row uses them. Buttons of 80 and 90 px need 16 + 86 + 96 =
// 198 px.
int AccountingRowButtonsDelegate::fullWidth() const
{
    int width = kMarginLeft + kMarginRight;
    for (const RowButtonLook &l : m_looks)
        width += buttonWidth(l) + kSpacing;
    return width;
}

// Walks the row's own actions from the left, so an action the row lacks leaves no gap. With widths
// 80 and 90 the buttons start 6 and 92 px into the cell. Ids without a look take no room.
QRect AccountingRowButtonsDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int action) const
{
    int x = cell.left() + kMarginLeft;
    for (const QVariant &v : index.data(AccountingTableModel::ActionsRole).toList()) {
        const RowButtonLook *l = look(v.toInt());
        if (!l) continue;
        const int w = buttonWidth(*l);
        if (l->action == action) return QRect(x, cell.center().y() - kButtonHeight / 2, w, kButtonHeight);
        x += w + kSpacing;
    }
    return {};
}

int AccountingRowButtonsDelegate::actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    for (const QVariant &v : index.data(AccountingTableModel::ActionsRole).toList())
        if (buttonRect(cell, index, v.toInt()).contains(pos)) return v.toInt();
    return -1;
}

void AccountingRowButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row with nothing left to do shows its cell's text ("Cleared").
    if (index.data(AccountingTableModel::ActionsRole).toList().isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    drawCellBase(painter, base, index, this);
    if (!m_template || !m_dangerTemplate) return;
    for (const QVariant &v : index.data(AccountingTableModel::ActionsRole).toList()) {
        const RowButtonLook *l = look(v.toInt());
        if (!l) continue;
        QPushButton *style = l->danger ? m_dangerTemplate.data() : m_template.data();
        QStyleOptionButton button;
        // Takes palette, font metrics and direction from the template. Its rectangle and state are
        // those of a hidden widget, so both are replaced below.
        button.initFrom(style);
        button.rect = buttonRect(option.rect, index, l->action);
        button.icon = glyphIcon(l->glyph, l->color, l->label.isEmpty() ? 12 : 11);
        button.iconSize = QSize(12, 12);
        button.text = l->label;
        button.state = QStyle::State_Raised | QStyle::State_Enabled;
        if (m_pressed == index && m_pressedAction == l->action) button.state |= QStyle::State_Sunken;
        painter->save();
        painter->setFont(style->font());
        // The template is passed as the widget so that style sheet rules for its object name apply
        // to the painted button.
        style->style()->drawControl(QStyle::CE_PushButton, &button, painter, style);
        painter->restore();
    }
}

QSize AccountingRowButtonsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(fullWidth(), kButtonHeight + 8);
}

// The press only records the button; the signal waits for the release. Dragging off before letting
// go therefore cancels the click.
bool AccountingRowButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // The second press of a quick pair arrives as a double-click event, and without this case that
    // second click would be lost.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            m_pressed = QPersistentModelIndex(index);
            m_pressedAction = action;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        // Compared before the reset below, and the reset comes before the signal, because a
        // handler may open a dialog or replace the model's rows.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedAction == action;
        m_pressed = QPersistentModelIndex();
        m_pressedAction = -1;
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            if (wasPressed) emit clicked(index, action);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Shows the tooltip of the button under the pointer; between buttons, or with no tooltip text, the
// base class answers.
bool AccountingRowButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const int action = actionAt(option.rect, index, event->pos());
    const RowButtonLook *l = action >= 0 ? look(action) : nullptr;
    if (event->type() == QEvent::ToolTip && l && !l->tooltip.isEmpty()) {
        QToolTip::showText(event->globalPos(), l->tooltip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace solvanta
