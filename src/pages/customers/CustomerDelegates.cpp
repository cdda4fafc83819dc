/*
 * Draws and operates table cells that hold a coloured pill, a row of buttons or a centred check
 * box, without creating a widget per cell. The model supplies the content through item roles, and
 * buttons travel as variant maps that are decoded again whenever a cell is painted, measured or
 * clicked. One layout routine gives the button rectangles for painting, size hints, clicks and
 * tooltips, so what is seen and what can be hit agree. A click needs a press and a release on the
 * same enabled button, remembered between the two events, and is reported by a signal; the check
 * box writes straight back to the model.
 */
#include "pages/customers/CustomerDelegates.h"

#include "uikit/CellPainting.h"
#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

namespace solvanta {

namespace {

constexpr int kSpacing = 5;
constexpr int kMarginRight = 10;
constexpr int kIconSize = 11;

QFont pillFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

// 10 pixels of padding on each side, plus 16 for an 11 pixel glyph and its 5 pixel gap. A label 50
// wide with a glyph gives 86. The painting code uses the same 10 and 16, so these numbers must
// change together or the text is cut off.
int pillWidth(const QString &text, bool glyph)
{
    return QFontMetrics(pillFont()).horizontalAdvance(text) + 20 + (glyph ? 16 : 0);
}

} // namespace

// The keys must match those in fromVariant exactly; a misspelt one would silently come back as a
// default value.
QVariant RowButton::toVariant() const
{
    return QVariantMap{{QStringLiteral("id"), id},           {QStringLiteral("text"), text},
                       {QStringLiteral("glyph"), glyph},     {QStringLiteral("color"), color},
                       {QStringLiteral("tooltip"), tooltip}, {QStringLiteral("enabled"), enabled}};
}

RowButton RowButton::fromVariant(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    RowButton b;
    b.id = m.value(QStringLiteral("id")).toString();
    b.text = m.value(QStringLiteral("text")).toString();
    b.glyph = m.value(QStringLiteral("glyph")).toInt();
    b.color = m.value(QStringLiteral("color")).toString();
    b.tooltip = m.value(QStringLiteral("tooltip")).toString();
    // A map without this key gives an enabled button, while the other fields fall back to empty or
    // zero.
    b.enabled = m.value(QStringLiteral("enabled"), true).toBool();
    return b;
}

void CustomerPillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index);

    const QString label = index.data(Qt::DisplayRole).toString();
    // The cell's background and selection are already drawn, so a row without a label shows a
    // plain cell and no empty pill.
    if (label.isEmpty()) return;
    const QColor text(index.data(customer_roles::PillTextColorRole).toString());
    const QColor fill(index.data(customer_roles::PillFillRole).toString());
    const int glyph = index.data(customer_roles::PillGlyphRole).toInt();
    QColor border = text;
    border.setAlpha(90);
    const QRectF pill(option.rect.left() + 8, option.rect.center().y() - 12, pillWidth(label, glyph != 0),
                      24);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // The half-pixel inset puts the 1 pixel outline on whole pixels; on the integer edge it would
    // blur across two.
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, fill);
    painter->setPen(QPen(border, 1));
    painter->drawPath(path);
    QRectF textBox = pill.adjusted(10, 0, -10, 0);
    if (glyph) {
        // The glyph is rendered at the device's pixel ratio to stay sharp on high-density screens,
        // yet it still takes 11 logical pixels, hence the 5.5 offset that centres it.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap icon = glyphPixmap(glyph, text, 11, ratio);
        painter->drawPixmap(QPointF(textBox.left(), pill.center().y() - 5.5), icon);
        textBox.setLeft(textBox.left() + 16);
    }
    painter->setFont(pillFont());
    painter->setPen(text);
    painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, label);
    painter->restore();
}

QSize CustomerPillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool glyph = index.data(customer_roles::PillGlyphRole).toInt() != 0;
    // The pill starts 8 pixels into the cell, so the extra 20 leaves 12 on its right. The minimum
    // of 28 leaves 2 above and below the 24 pixel pill.
    return QSize(pillWidth(index.data(Qt::DisplayRole).toString(), glyph) + 20,
                 std::max(option.rect.height(), 28));
}

ButtonRowDelegate::ButtonRowDelegate(QWidget *view, int buttonHeight, int marginLeft)
    : QStyledItemDelegate(view), m_height(buttonHeight), m_marginLeft(marginLeft)
{
    // A hidden real button: the painted ones are drawn as it, so they follow
    // the style sheet's "TableActionBtn" rules in both themes.
    m_template = new QPushButton(view);
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    m_template->setFixedHeight(buttonHeight);
    m_template->hide();
}

// A cell without button data yields an empty list, which the callers treat as a cell with no
// buttons.
QList<RowButton> ButtonRowDelegate::buttonsOf(const QModelIndex &index)
{
    QList<RowButton> buttons;
    for (const QVariant &v : index.data(customer_roles::ButtonsRole).toList())
        buttons.append(RowButton::fromVariant(v));
    return buttons;
}

// Lays the buttons out from left to right, centred vertically, and returns one rectangle per
// button in the order of buttonsOf. Callers use a position in one list as a position in the other.
QList<QRect> ButtonRowDelegate::buttonRects(const QRect &cell, const QModelIndex &index) const
{
    QList<QRect> rects;
    int x = cell.left() + m_marginLeft;
    // In the buttons' own style-sheet font, which the template takes once polished.
    if (m_template) m_template->ensurePolished();
    const QFontMetrics metrics(m_template ? m_template->font() : QApplication::font());
    for (const RowButton &b : buttonsOf(index)) {
        // A button without text is a square of the button height. With a left margin of 6 and a
        // height of 28 it starts at 6, and the next one starts at 6 + 28 + 5 = 39.
        const int width = b.text.isEmpty() ? m_height : metrics.horizontalAdvance(b.text) + kIconSize + 30;
        rects.append(QRect(x, cell.center().y() - m_height / 2, width, m_height));
        x += width + kSpacing;
    }
    return rects;
}

// Returns the position of the button under the point, or -1 for margins and gaps. Disabled buttons
// are found too, so callers must test enabled themselves.
int ButtonRowDelegate::buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    const QList<QRect> rects = buttonRects(cell, index);
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(pos)) return i;
    return -1;
}

void ButtonRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index, LeaveOutIcon);
    if (!m_template) return;
    const QList<RowButton> buttons = buttonsOf(index);
    const QList<QRect> rects = buttonRects(option.rect, index);
    for (int i = 0; i < buttons.size(); ++i) {
        const RowButton &b = buttons.at(i);
        QStyleOptionButton button;
        // Copies rectangle, state and palette from the hidden template, so the cell's own values
        // have to be assigned after this call.
        button.initFrom(m_template);
        button.rect = rects.at(i);
        button.text = b.text;
        if (b.glyph)
            button.icon = glyphIcon(b.glyph, QColor(b.color), kIconSize + (b.text.isEmpty() ? 1 : 0));
        button.iconSize = QSize(kIconSize, kIconSize);
        button.state = QStyle::State_Raised;
        if (b.enabled) button.state |= QStyle::State_Enabled;
        if (b.enabled && m_pressed == index && m_pressedButton == i) button.state |= QStyle::State_Sunken;
        button.palette = option.palette;
        m_template->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_template);
    }
}

QSize ButtonRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<QRect> rects = buttonRects(QRect(0, 0, 0, m_height), index);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the width used.
    // A single 28 pixel button after a margin of 6 gives 33 + 1, and 44 with the right margin.
    const int right = rects.isEmpty() ? m_marginLeft : rects.last().right() + 1;
    return QSize(right + kMarginRight, std::max(option.rect.height(), m_height + 8));
}

bool ButtonRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The second press of a quick pair arrives as a double click and is treated like any other
    // press.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int at = buttonAt(option.rect, index, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at >= 0) {
            const bool on = buttonsOf(index).at(at).enabled;
            // A press on a disabled button is consumed but arms nothing. The persistent index
            // keeps following its row if the model moves rows before the release.
            m_pressed = on ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedButton = on ? at : -1;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int at = buttonAt(option.rect, index, mouse->position().toPoint());
        // Worked out before the state is cleared below. Clearing on every release means that
        // dragging off a button cancels the click and leaves nothing armed for a later one.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedButton == at;
        m_pressed = QPersistentModelIndex();
        m_pressedButton = -1;
        if (mouse->button() == Qt::LeftButton && at >= 0) {
            // Copied out before the signal, since a connected slot may change the model.
            const RowButton b = buttonsOf(index).at(at);
            if (wasPressed && b.enabled) emit clicked(index, b.id);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ButtonRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int at = buttonAt(option.rect, index, event->pos());
    if (event->type() == QEvent::ToolTip && at >= 0) {
        const QString tip = buttonsOf(index).at(at).tooltip;
        if (!tip.isEmpty()) QToolTip::showText(event->globalPos(), tip, view);
        // A button without a tooltip still consumes the event, so the cell's own tooltip does not
        // appear over it.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CenteredCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index, LeaveOutCheckBox);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem box = option;
    // The style decides the size of the box. At 18 pixels in a cell centred on x = 50, the box
    // starts at 41.
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    box.state &= ~QStyle::State_HasFocus;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    box.state |= on ? QStyle::State_On : QStyle::State_Off;
    if (!(index.flags() & Qt::ItemIsEnabled)) box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

// Handles the box without the base class, because it is drawn in the centre of the cell. A left
// release anywhere in the cell toggles it, as do the Space and Select keys.
bool CenteredCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const Qt::ItemFlags flags = index.flags();
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
    bool flip = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        flip = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Taken, so that a double click does not flip the box twice.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        flip = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!flip) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // A partly checked box counts as not checked and becomes checked. The model's answer is passed
    // on, so a refused change is reported as unhandled.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace solvanta
