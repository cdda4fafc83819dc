/*
 * Paints table cells that look like buttons or status pills and turns mouse events on the painted
 * buttons into a clicked signal. For the buttons, one geometry routine serves both drawing and hit
 * testing, and the width measure behind it also feeds the size hint, so these must change
 * together. A press is remembered until the release, which decides whether it was a click, while
 * painting reads the same state to show the button sunken. Pills have no state: they are drawn
 * from the model's roles alone.
 */
#include "pages/staff/StaffDelegates.h"

#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace solvanta {

namespace {

// Pixel sizes shared by measuring, placing and drawing the buttons. kPadding applies to both sides
// of a caption; kMarginRight counts only in the size hint.
constexpr int kButtonHeight = 30;
constexpr int kGlyph = 12;
constexpr int kSpacing = 6;
constexpr int kMarginLeft = 8;
constexpr int kMarginRight = 14;
constexpr int kPadding = 12;

QVariantList buttonsOf(const QModelIndex &index)
{
    // A cell without this role yields an empty list, which the callers take as a plain cell with
    // no buttons.
    return index.data(staff_role::Buttons).toList();
}


// "#RRGGBB" or "rgba(r, g, b, alpha)" as the style sheets write them.
QColor cssColor(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("rgba("), Qt::CaseInsensitive) && t.endsWith(QLatin1Char(')'))) {
        // Cuts the 5 characters of "rgba(" and the closing bracket, 6 in all: "rgba(1, 2, 3, 0.5)"
        // has 18 characters, leaving the 12 of "1, 2, 3, 0.5". With other than four parts the text
        // falls through to QColor, which does not read this form and gives an invalid colour.
        const QStringList parts = t.mid(5, t.size() - 6).split(QLatin1Char(','));
        if (parts.size() == 4) {
            QColor c(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
            c.setAlphaF(parts.at(3).trimmed().toDouble());
            return c;
        }
    }
    return QColor(t);
}

} // namespace

StaffRowButtonsDelegate::StaffRowButtonsDelegate(QWidget *view) : QStyledItemDelegate(view)
{
    // Painted as this hidden button so the style sheet's "TableActionBtn"
    // rules hold in both themes.
    m_template = new QPushButton(view);
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    // The button is a child of the view and is destroyed with it; m_template is a QPointer that
    // then turns null, hence the null checks where it is used.
    m_template->hide();
}

int StaffRowButtonsDelegate::buttonWidth(const QFont &font, const QVariantMap &button) const
{
    // Every row offers the same few buttons: each caption is measured once
    // in the font the buttons are drawn in, not once a row at every fit.
    if (!(font == m_captionFont)) {
        // Cached widths hold for one font only, so a font change, as from a new style sheet,
        // empties them before the next lookup.
        m_captionWidths.clear();
        m_captionFont = font;
    }
    const QString text = button.value(QStringLiteral("text")).toString();
    auto width = m_captionWidths.constFind(text);
    if (width == m_captionWidths.cend()) width = m_captionWidths.insert(text, QFontMetrics(font).horizontalAdvance(text));
    const int glyph = button.value(QStringLiteral("glyph")).toInt() ? kGlyph + 4 : 0;
    // A 40 px caption with a glyph takes 12 * 2 + 16 + 40 = 80 px; without one, 64 px.
    return kPadding * 2 + glyph + *width;
}

QRect StaffRowButtonsDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int button) const
{
    const QVariantList buttons = buttonsOf(index);
    // The empty rectangle contains no point, so an index out of range can never be hit.
    if (button < 0 || button >= buttons.size()) return {};
    const QFont font = m_template ? m_template->font() : QApplication::font();
    int x = cell.left() + kMarginLeft;
    // Adds up the buttons to the left. With widths 80 and 64 in a cell starting at 0, the first
    // begins at 8 and the second at 8 + 80 + 6 = 94.
    for (int i = 0; i < button; ++i)
        x += buttonWidth(font, buttons.at(i).toMap()) + kSpacing;
    return QRect(x, cell.center().y() - kButtonHeight / 2, buttonWidth(font, buttons.at(button).toMap()),
                 kButtonHeight);
}

// Tests the very rectangles that paint uses; the gaps and margins between them give -1.
int StaffRowButtonsDelegate::buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    const int count = int(buttonsOf(index).size());
    for (int b = 0; b < count; ++b)
        if (buttonRect(cell, index, b).contains(pos)) return b;
    return -1;
}

void StaffRowButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const QVariantList buttons = buttonsOf(index);
    if (!buttons.isEmpty()) {
        // With text and icon removed, the view's style still draws the cell's background and
        // selection, and the buttons go on top.
        base.text.clear();
        base.icon = QIcon();
    }
    const QWidget *widget = option.widget;
    QStyle *viewStyle = widget ? widget->style() : QApplication::style();
    viewStyle->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    if (!m_template) return;
    for (int b = 0; b < buttons.size(); ++b) {
        const QVariantMap look = buttons.at(b).toMap();
        const bool on = look.value(QStringLiteral("enabled"), true).toBool();
        QStyleOptionButton button;
        button.initFrom(m_template);
        button.rect = buttonRect(option.rect, index, b);
        button.text = look.value(QStringLiteral("text")).toString();
        const int glyph = look.value(QStringLiteral("glyph")).toInt();
        if (glyph) {
            QColor color(look.value(QStringLiteral("color")).toString());
            if (!on) color.setAlphaF(0.45);
            button.icon = glyphIcon(glyph, color, kGlyph);
            button.iconSize = QSize(kGlyph, kGlyph);
        }
        // Replaces the state initFrom took from the hidden template, which says nothing about this
        // row's button.
        button.state = QStyle::State_Raised;
        if (on) button.state |= QStyle::State_Enabled;
        if (on && m_pressed == index && m_pressedButton == b) button.state |= QStyle::State_Sunken;
        button.palette = option.palette;
        m_template->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_template);
    }
}

QSize StaffRowButtonsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantList buttons = buttonsOf(index);
    if (buttons.isEmpty()) return QStyledItemDelegate::sizeHint(option, index);
    const QFont font = m_template ? m_template->font() : option.font;
    // Must agree with buttonRect: widths 80 and 64 give 22 + 80 + 6 + 64 = 172, which is the
    // second button's end at 158 plus the right margin of 14.
    int width = kMarginLeft + kMarginRight;
    for (int b = 0; b < buttons.size(); ++b)
        width += buttonWidth(font, buttons.at(b).toMap()) + (b ? kSpacing : 0);
    return QSize(width, kButtonHeight + 8);
}

bool StaffRowButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    const auto enabledAt = [&](int b) {
        return buttonsOf(index).value(b).toMap().value(QStringLiteral("enabled"), true).toBool();
    };
    // The second press of a quick pair arrives as a double click, so it has to arm the button as
    // well or that click would be lost.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int b = buttonAt(option.rect, index, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && b >= 0) {
            const bool on = enabledAt(b);
            // The persistent index follows its row when others are inserted or removed and turns
            // invalid if the row goes, so a release cannot fire for a different row.
            m_pressed = on ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedButton = on ? b : -1;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int b = buttonAt(option.rect, index, mouse->position().toPoint());
        // Compared before the reset below, and the reset comes before the signal, so a slot that
        // opens a dialog does not leave the button drawn as pressed.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedButton == b;
        m_pressed = QPersistentModelIndex();
        m_pressedButton = -1;
        if (mouse->button() == Qt::LeftButton && b >= 0) {
            // Enabled is asked again because the model may have changed since the press.
            if (wasPressed && enabledAt(b)) emit clicked(index, b);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void StaffPillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const QString text = base.text;
    base.text.clear();
    const QWidget *widget = option.widget;
    QStyle *viewStyle = widget ? widget->style() : QApplication::style();
    viewStyle->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const QColor fg = index.data(Qt::ForegroundRole).value<QColor>();
    const QColor bg = cssColor(index.data(staff_role::PillBackground).toString());
    const int glyph = index.data(staff_role::PillGlyph).toInt();
    QFont font = option.font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const int glyphWidth = glyph ? 15 : 0;
    // A 50 px text with a glyph makes a pill of 50 + 15 + 20 = 85 px. Font, weight and glyph width
    // have to match sizeHint, or the pill outgrows its column.
    const int width = metrics.horizontalAdvance(text) + glyphWidth + 20;
    const QRect pill(option.rect.left() + 8, option.rect.center().y() - 11, width, 22);
    // The view paints other cells with this painter, so the hint, font and pen set here must be
    // undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of 11 is half the height of 22, which makes the ends half circles.
    path.addRoundedRect(pill, 11, 11);
    painter->fillPath(path, bg);
    if (glyph)
        painter->drawPixmap(pill.left() + 9, pill.center().y() - 5, glyphPixmap(glyph, fg, 10, painter->device()->devicePixelRatioF()));
    painter->setFont(font);
    painter->setPen(fg);
    painter->drawText(pill.adjusted(10 + glyphWidth, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

QSize StaffPillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont font = option.font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(11);
    const int glyph = index.data(staff_role::PillGlyph).toInt() ? 15 : 0;
    // The 36 is the pill's inner 20 plus 8 px on either side: 50 + 15 + 36 = 101 for the 85 px
    // pill.
    return QSize(QFontMetrics(font).horizontalAdvance(index.data().toString()) + glyph + 36, 30);
}

} // namespace solvanta
