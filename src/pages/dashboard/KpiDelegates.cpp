/*
 * Paints table cells as status pills or as rows of push buttons, taking text, colours and enabled
 * buttons from the model's roles. Each delegate first lets the style draw the empty cell, so
 * selection and background look as elsewhere, and then paints on top. For buttons, one geometry
 * method serves painting, clicks and tooltips, so the pointer meets a button exactly where it is
 * drawn. A click is a press and a release on the same enabled button of the same cell, remembered
 * between the two events and then reported by signal.
 */
#include "pages/dashboard/KpiDelegates.h"

#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

namespace solvanta {

namespace {

// Distances in logical pixels. Size hints and painting share them, so a change here moves both
// together.
constexpr int kMarginLeft = 8;
constexpr int kMarginRight = 14;
constexpr int kSpacing = 6;
constexpr int kPillHeight = 24;
constexpr int kGlyphSize = 11;

} // namespace

void PillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The text is removed from the copied option so that the style does not write it underneath
    // the pill.
    base.text.clear();
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const QString text = index.data(Qt::DisplayRole).toString();
    const QColor fore = index.data(kpi_role::kPillText).value<QColor>();
    const QColor back = index.data(kpi_role::kPillBack).value<QColor>();
    const int glyph = index.data(kpi_role::kPillGlyph).toInt();
    QFont font = option.font;
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    const QFontMetrics metrics(font);
    const int glyphWidth = glyph ? kGlyphSize + 6 : 0;
    // The pill is as wide as its content plus 10 at either end: a text of 40 with a glyph gives 40
    // + 17 + 20 = 77, without one 60.
    const int w = metrics.horizontalAdvance(text) + glyphWidth + 20;
    const QRect pill(option.rect.left() + 6, option.rect.center().y() - kPillHeight / 2 + 1, w, kPillHeight);
    // The painter is shared with the cells painted after this one, so its pen, brush, font and
    // hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(back);
    painter->drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    int x = pill.left() + 10;
    if (glyph) {
        // The device's pixel ratio is passed on so that the glyph is made for the screen's real
        // resolution.
        const QPixmap icon = glyphPixmap(glyph, fore, kGlyphSize, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QPoint(x, pill.center().y() - kGlyphSize / 2), icon);
        x += glyphWidth;
    }
    painter->setFont(font);
    painter->setPen(fore);
    painter->drawText(QRect(x, pill.top(), pill.right() - x, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

// Must measure with the same font as paint(). The 36 covers the pill's own 20, its offset of 6
// from the cell's edge and 10 spare on the right, so a text of 40 with a glyph asks for 93.
QSize PillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont font = option.font;
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    const int glyphWidth = index.data(kpi_role::kPillGlyph).toInt() ? kGlyphSize + 6 : 0;
    return QSize(QFontMetrics(font).horizontalAdvance(index.data().toString()) + glyphWidth + 36, kPillHeight + 12);
}

ButtonsDelegate::ButtonsDelegate(QWidget *view, QVector<Look> looks, int height)
    : QStyledItemDelegate(view), m_looks(std::move(looks)), m_height(height)
{
    // A hidden real button: the painted ones are drawn as it, so they follow
    // the style sheet's "TableActionBtn" rules in both themes.
    m_template = new QPushButton(view);
    // The name has to be set before the button is polished, as the style sheet's rules are matched
    // by it.
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    m_template->setFixedHeight(m_height);
    m_template->hide();
}

int ButtonsDelegate::width(int action) const
{
    // Measured in the font the style sheet gives the buttons (bolder than
    // the view's), which the hidden template only takes once polished.
    if (m_template) m_template->ensurePolished();
    // The view owns the template and may destroy it first; the guarded pointer is then null and
    // the application's font stands in.
    QFont font = m_template ? m_template->font() : QApplication::font();
    return QFontMetrics(font).horizontalAdvance(m_looks[action].text) + kGlyphSize + 30;
}

// Adds up the widths of the buttons to the left. In a cell starting at 100 with both buttons 91
// wide, the first begins at 108 and the second at 108 + 91 + 6 = 205.
QRect ButtonsDelegate::buttonRect(const QRect &cell, int action) const
{
    int x = cell.left() + kMarginLeft;
    for (int a = 0; a < action; ++a)
        x += width(a) + kSpacing;
    return QRect(x, cell.center().y() - m_height / 2, width(action), m_height);
}

// Bit n of the mask stands for button n: 3 enables the first two, 1 just the first. A model that
// gives no mask leaves them all disabled.
bool ButtonsDelegate::enabled(const QModelIndex &index, int action)
{
    return (index.data(kpi_role::kButtonsEnabled).toInt() >> action) & 1;
}

// Returns -1 for the margins and the gaps between buttons.
int ButtonsDelegate::actionAt(const QRect &cell, const QPoint &pos) const
{
    for (int a = 0; a < m_looks.size(); ++a)
        if (buttonRect(cell, a).contains(pos)) return a;
    return -1;
}

void ButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    if (!m_template) return;
    for (int a = 0; a < m_looks.size(); ++a) {
        const bool on = enabled(index, a);
        QStyleOptionButton button;
        // Comes first because it fills the whole option from the hidden template, including its
        // rectangle and state, which the lines below then replace with those of this button.
        button.initFrom(m_template);
        button.rect = buttonRect(option.rect, a);
        button.text = m_looks[a].text;
        button.icon = glyphIcon(m_looks[a].glyph, QColor(m_looks[a].color), kGlyphSize);
        button.iconSize = QSize(kGlyphSize, kGlyphSize);
        button.state = QStyle::State_Raised;
        if (on) button.state |= QStyle::State_Enabled;
        if (on && m_pressed == index && m_pressedAction == a) button.state |= QStyle::State_Sunken;
        button.palette = option.palette;
        m_template->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_template);
    }
}

// Two buttons of 91 need 8 + 91 + 6 + 91 + 14 = 210; the spacing is added before each button but
// the first.
QSize ButtonsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    int w = kMarginLeft + kMarginRight;
    for (int a = 0; a < m_looks.size(); ++a)
        w += width(a) + (a ? kSpacing : 0);
    return QSize(w, m_height + 10);
}

bool ButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Qt sends the second press of a quick pair as a double click, so it is treated as a press and
    // its release counts as a click too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            const bool on = enabled(index, action);
            // Pressing a disabled button clears the memory, yet the event is still consumed. The
            // persistent index becomes invalid if the model resets before the release, so no click
            // is reported for a row that has since changed.
            m_pressed = on ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedAction = on ? action : -1;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, mouse->position().toPoint());
        // Worked out before the memory is cleared. The clearing in turn comes before the signal,
        // so the receiver finds no button still held down, and a release elsewhere in the table
        // cancels the press.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedAction == action;
        m_pressed = QPersistentModelIndex();
        m_pressedAction = -1;
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            // The row is reported, not the index: the click may refresh the model.
            if (wasPressed && enabled(index, action)) emit clicked(index.row(), action);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const int action = actionAt(option.rect, event->pos());
    // The hint explains why a button is disabled. Enabled buttons and the space around them keep
    // the cell's ordinary tooltip.
    if (event->type() == QEvent::ToolTip && action >= 0 && !enabled(index, action)) {
        QToolTip::showText(event->globalPos(), QStringLiteral("View-only access for your current role"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace solvanta
