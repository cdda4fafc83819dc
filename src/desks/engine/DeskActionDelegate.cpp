/*
 * Paints and runs the action buttons of a table column from one hidden template button per
 * declared action. An action's number is at once its bit in the row's mask and its index in
 * m_templates and m_spec.actions, so the order must stay the same in these three. widthOf measures
 * a button and buttonRect places it; painting, clicks and tool tips share that geometry, so what
 * is drawn is what is hit. A click needs two events: editorEvent remembers the button on press and
 * emits a signal on the matching release. A row with an empty mask gets a status pill or a plain
 * cell.
 */
#include "desks/engine/DeskActionDelegate.h"

#include "desks/engine/DeskTableModel.h"
#include "uikit/CellPainting.h"
#include "uikit/Glyphs.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace solvanta {

namespace {
// Shared by buttonRect, pillLeft and sizeHint; a number changed in just one of them would part the
// drawing from the column width.
constexpr int kButtonHeight = 28;
constexpr int kMargin = 4;
constexpr int kGap = 6;

// A row's own caption of an action when its model gives one, else the declared one.
QString captionOf(const QPushButton *t, const QModelIndex &index, int action)
{
    // value() gives an empty string past the end of the list, so a model may give no captions, or
    // fewer than there are actions.
    const QStringList own = index.data(DeskTableModel::CaptionsRole).toStringList();
    const QString caption = own.value(action);
    return caption.isEmpty() ? t->text() : caption;
}

// The template serves many rows, so a row's own caption is never set on it: its size hint is
// corrected by the difference between the two text widths. A hint of 90 with a caption 15 pixels
// wider gives 105.
int widthOf(QPushButton *t, const QModelIndex &index, int action)
{
    // A button that was never shown may not have its style sheet applied yet, and its font and
    // padding would then measure wrong.
    t->ensurePolished();
    const QString caption = captionOf(t, index, action);
    const int extra = caption == t->text() ? 0
                                           : t->fontMetrics().horizontalAdvance(caption) -
                                                 t->fontMetrics().horizontalAdvance(t->text());
    // A glyph alone is a square button; a caption gets room to read.
    if (caption.isEmpty()) return std::max(t->sizeHint().width(), kButtonHeight);
    return std::max(t->sizeHint().width() + extra, 72);
}
} // namespace

// The spec is held by reference and must outlive the delegate. The view is the parent of both the
// delegate and the template buttons.
DeskActionDelegate::DeskActionDelegate(const DeskSpec &spec, QWidget *view, std::function<bool()> writable)
    : QStyledItemDelegate(view), m_spec(spec), m_writable(std::move(writable))
{
    for (const DeskRowAction &action : spec.actions) {
        auto *button = new QPushButton(action.caption, view);
        button->setObjectName(action.objectName);
        button->setFixedHeight(kButtonHeight);
        // The theme's button padding is for full-height buttons; in a row the
        // caption needs the room.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 12px; font-size: 12px; }"));
        if (action.glyph) {
            button->setIcon(glyphIcon(action.glyph, QColor(action.glyphColor), action.glyphSize));
            button->setIconSize(QSize(action.glyphSize, action.glyphSize));
        }
        // setStyleSheet replaces the sheet set above, so a button with a glyph alone loses the
        // side padding that would squeeze its icon.
        if (action.caption.isEmpty()) button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
        // Hidden explicitly, since a child that is not would appear together with its parent view.
        button->hide();
        // Held by QPointer: the view owns the button, and the entry turns null when it is deleted,
        // which the loops below test for.
        m_templates.emplace_back(button);
    }
}

QRect DeskActionDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int action) const
{
    const quint32 mask = index.data(DeskTableModel::ActionMaskRole).toUInt();
    // An empty rectangle contains no point, so actionAt passes over an action the row does not
    // offer.
    if (!(mask & (1u << action))) return {};
    int left = cell.left() + kMargin;
    for (int i = 0; i < int(m_templates.size()); ++i) {
        if (!(mask & (1u << i)) || !m_templates[size_t(i)]) continue;
        QPushButton *t = m_templates[size_t(i)];
        const int width = widthOf(t, index, i);
        // The 1 evens out the rounding of center(): in a cell 36 high from 0 the centre is 17, so
        // the button starts at 4 and leaves 4 pixels above and below.
        if (i == action)
            return QRect(left, cell.center().y() - kButtonHeight / 2 + 1, width, kButtonHeight);
        // Only offered buttons take room. With mask 5 (actions 0 and 2), a cell starting at 100
        // and a first button 72 wide, action 0 starts at 104 and action 2 at 182.
        left += width + kGap;
    }
    return {};
}

void DeskActionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const quint32 mask = index.data(DeskTableModel::ActionMaskRole).toUInt();
    if (!mask) {
        const QVariant pill = index.data(DeskTableModel::DonePillRole);
        if (!pill.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        paintDonePill(painter, option, index, pill.value<QColor>());
        return;
    }
    paintCellWithoutText(painter, option, index);
    // Without a callback the desk counts as writable. Asked once per cell, so its buttons agree
    // with one another.
    const bool enabled = !m_writable || m_writable();
    for (int i = 0; i < int(m_templates.size()); ++i) {
        QPushButton *t = m_templates[size_t(i)];
        if (!t || !(mask & (1u << i))) continue;
        QStyleOptionButton button;
        button.initFrom(t);
        button.rect = buttonRect(option.rect, index, i);
        button.text = captionOf(t, index, i);
        button.icon = t->icon();
        button.iconSize = t->iconSize();
        // Assigned, not added: this drops the state initFrom took from the hidden template, which
        // says nothing about this row.
        button.state = QStyle::State_Raised;
        // An action that only reads stays enabled on a view-only desk; editorEvent applies the
        // same test to the click.
        if (enabled || m_spec.actions[size_t(i)].reads) {
            button.state |= QStyle::State_Enabled;
            if (m_pressedIndex == index && m_pressedAction == i) button.state |= QStyle::State_Sunken;
        } else {
            button.state &= ~QStyle::State_Enabled;
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        }
        t->style()->drawControl(QStyle::CE_PushButton, &button, painter, t);
    }
    // A pill after the buttons: what the finished record carries (its bill's number).
    const QString pill = index.data(DeskTableModel::PillTextRole).toString();
    if (!pill.isEmpty())
        drawPill(painter, option, pillLeft(option.rect, index), pill, index.data(DeskTableModel::PillColourRole).value<QColor>(),
                 index.data(DeskTableModel::PillWashRole).value<QColor>(), index.data(DeskTableModel::PillGlyphRole).toInt());
}

// Walks the offered buttons as buttonRect does and ends one gap after the last, so the two must
// change together.
int DeskActionDelegate::pillLeft(const QRect &cell, const QModelIndex &index) const
{
    int left = cell.left() + kMargin;
    const quint32 mask = index.data(DeskTableModel::ActionMaskRole).toUInt();
    for (int i = 0; i < int(m_templates.size()); ++i)
        if ((mask & (1u << i)) && m_templates[size_t(i)]) left += widthOf(m_templates[size_t(i)], index, i) + kGap;
    return left;
}

// A finished row's status as a pill: its text (and glyph) in the colour
// over a faint wash of it, as the status pills elsewhere.
void DeskActionDelegate::paintDonePill(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                       const QColor &colour) const
{
    paintCellWithoutText(painter, option, index);
    QColor wash = colour;
    wash.setAlphaF(0.14);
    drawPill(painter, option, option.rect.left() + kMargin, index.data(Qt::DisplayRole).toString(), colour, wash,
             index.data(DeskTableModel::DoneGlyphRole).toInt());
}

namespace {
QFont pillFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

// Uses the font drawPill draws with, so the text fits. A glyph adds 14 (10 for itself, 4 of space)
// and the ends 10 each: a text 50 wide with a glyph makes a pill of 84.
int pillWidth(const QFont &base, const QString &text, int glyph)
{
    return QFontMetrics(pillFont(base)).horizontalAdvance(text) + (glyph ? 14 : 0) + 20;
}
} // namespace

void DeskActionDelegate::drawPill(QPainter *painter, const QStyleOptionViewItem &option, int left, const QString &text,
                                  const QColor &colour, const QColor &wash, int glyph) const
{
    const QFont font = pillFont(option.font);
    const int glyphWidth = glyph ? 14 : 0;
    // The corner radius of 11 is half the height of 22, which makes the ends full half circles.
    const QRect pill(left, option.rect.center().y() - 11, pillWidth(option.font, text, glyph), 22);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(wash);
    painter->drawRoundedRect(pill, 11, 11);
    int x = pill.left() + 10;
    if (glyph) {
        // The pixmap is made for the screen's pixel ratio so that it stays sharp on a high-density
        // display.
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        painter->drawPixmap(QPoint(x, pill.center().y() - 5), glyphPixmap(glyph, colour, 10, ratio));
        x += glyphWidth;
    }
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(QRect(x, pill.top(), pill.right() - x, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

QSize DeskActionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const quint32 mask = index.data(DeskTableModel::ActionMaskRole).toUInt();
    if (!mask) return QStyledItemDelegate::sizeHint(option, index);
    // The gap added after the last button separates it from the pill. One button 72 wide without a
    // pill asks for 8 + 72 + 6 = 86.
    int width = kMargin * 2;
    for (int i = 0; i < int(m_templates.size()); ++i) {
        if (!(mask & (1u << i)) || !m_templates[size_t(i)]) continue;
        width += widthOf(m_templates[size_t(i)], index, i) + kGap;
    }
    const QString pill = index.data(DeskTableModel::PillTextRole).toString();
    if (!pill.isEmpty()) width += pillWidth(option.font, pill, index.data(DeskTableModel::PillGlyphRole).toInt());
    return QSize(width, kButtonHeight + 8);
}

// Returns -1 over a gap, a margin or a pill; callers must test for it before using the result as
// an index.
int DeskActionDelegate::actionAt(const QRect &cell, const QModelIndex &index, const QPoint &at) const
{
    for (int i = 0; i < int(m_templates.size()); ++i) {
        if (buttonRect(cell, index, i).contains(at)) return i;
    }
    return -1;
}

bool DeskActionDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Qt sends a double click in place of the second press, so it has to arm the button too, or
    // the second of two quick clicks would be lost.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            // A persistent index follows its row if the model inserts or removes others before the
            // release.
            m_pressedIndex = index;
            m_pressedAction = action;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        // Compared before the reset below. Releasing over another button or row therefore cancels
        // the click, and the armed state is cleared either way.
        const bool wasPressed = m_pressedIndex == index && m_pressedAction == action;
        m_pressedIndex = QPersistentModelIndex();
        m_pressedAction = -1;
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            if (wasPressed) {
                // Asked again here, as the right to write may have changed since the button was
                // painted or pressed.
                if (m_writable && !m_writable() && !m_spec.actions[size_t(action)].reads)
                    emit refused();
                else
                    emit actionClicked(index.row(), action);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool DeskActionDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const QString tip = toolTipAt(option.rect, index, event->pos());
        // With no tip for a button, the base class gets its turn and can show the cell's own tool
        // tip.
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString DeskActionDelegate::toolTipAt(const QRect &cell, const QModelIndex &index, const QPoint &at) const
{
    const int action = actionAt(cell, index, at);
    // Returns before -1 could be used as an index into the spec's actions.
    if (action < 0) return {};
    // A row's own tip (naming its record) before the declared one.
    const QString own = index.data(DeskTableModel::ToolTipsRole).toStringList().value(action);
    return own.isEmpty() ? m_spec.actions[size_t(action)].toolTip : own;
}

} // namespace solvanta
