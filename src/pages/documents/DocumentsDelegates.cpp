/*
 * Paints the documents table's pills, party, amount and button cells, and turns mouse events on
 * the painted buttons into clicks. The pill and the button cells take their content from model
 * roles, while the party and amount cells reshape the display text to the room the style leaves.
 * The buttons are not widgets in the cells: two hidden push buttons lend their style, and
 * buttonRect alone decides where each one lies. Painting, hit testing and tooltips all go through
 * that rectangle, so what is seen is what is hit. A press is remembered in the delegate until the
 * release, which emits clicked only on the same button.
 */
#include "pages/documents/DocumentsDelegates.h"

#include "pages/documents/DocumentsModel.h"
#include "uikit/CellPainting.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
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

// The slice drops the five characters of "rgba(" and the closing bracket. "rgba(16, 185, 129,
// 0.5)" gives an alpha of 127, as 127.5 is cut and not rounded. Without exactly four parts the
// text goes to QColor as it is, which yields an invalid colour if it can't read it.
QColor cssColor(const QString &text)
{
    // "rgba(r, g, b, a)" or "#RRGGBB".
    if (text.startsWith(QLatin1String("rgba("))) {
        const QStringList parts = text.mid(5, text.size() - 6).split(QLatin1Char(','));
        if (parts.size() == 4)
            return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
                          int(parts[3].trimmed().toDouble() * 255));
    }
    return QColor(text);
}

// Shared by paint and sizeHint, so that the width measured is the width drawn.
QFont pillFont()
{
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    return f;
}

struct ButtonLook {
    const char *text; // empty: icon only
    int glyph;
    const char *color; // empty: the theme's text colour
    int width;         // icon-only width; text buttons fit their text
    int height;
    bool primary;
    const char *tooltip;
};

// A document's glyph-only buttons: narrower than a statement's, so an
// order's five buttons fit a laptop's archive.
constexpr int kGlyphWidth = 27;

// Indexed by the action's number, so the rows must keep the order of the model's actions. A
// missing row would still compile and leave the last entry zeroed, with a null text that
// buttonWidth dereferences.
constexpr ButtonLook kLooks[DocumentsModel::ActionCount] = {
    {" View", 0xF24E, "#7C3AED", 0, 30, false, "Open & Reprint Financial Statement"},
    {"", 0xF1C1, "#EF4444", 32, 30, false, "Export PDF"},
    {"", 0xF02F, "", 32, 30, false, "Print Statement"},
    {" Receive (GRN)", 0xF49E, "#FFFFFF", 0, 30, true,
     "Receive physical goods into stock, generate Official GRN & post Supplier Payable Bill"},
    {" To Bill", 0xF571, "#D97706", 0, 30, false, "Convert this LPO into an Accounts Payable Supplier Bill"},
    {" To Invoice", 0xF00C, "#0284C7", 0, 30, false, "Convert this Quotation into an official Tax Invoice"},
    {" Pay", 0xF00C, "#10B981", 0, 28, false,
     "Record full or partial installment payment against this invoice"},
    {"", 0xF5BF, "#D97706", kGlyphWidth, 28, false,
     "Sign document with configured KRA ETR / eTIMS using your privacy settings"},
    {"", 0xF1C1, "#EF4444", kGlyphWidth, 28, false, "Save or reprint PDF"},
    {"", 0xF02F, "", kGlyphWidth, 28, false, "Reprint Document"},
    {"", 0xF3CD, "#059669", kGlyphWidth, 28, false, "Prompt customer on M-Pesa via Paystack STK Push"},
    {"", 0xF1D8, "#0EA5E9", kGlyphWidth, 28, false, "Send document via MSpace SMS, WhatsApp, or Email"},
};

constexpr int kMarginLeft = 4;
constexpr int kMarginRight = 4;
// buttonRect and widestRow both count with these margins and this gap; a change to one method's
// sums alone would let the buttons outgrow the width hinted.
constexpr int kSpacing = 4;
constexpr int kCaptionPadding = 5; // left and right of a captioned button's icon and text

} // namespace

void DocumentPillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index);

    const QString label = index.data(Qt::DisplayRole).toString();
    // A cell without a label keeps its background and gets no pill, not even an empty one.
    if (label.isEmpty()) return;
    const QColor text = cssColor(index.data(DocumentsModel::PillTextColorRole).toString());
    const QColor fill = cssColor(index.data(DocumentsModel::PillBackgroundRole).toString());
    const int glyph = index.data(DocumentsModel::PillGlyphRole).toInt();
    const QFont font = pillFont();
    const int glyphWidth = glyph ? 16 : 0;
    // Ten pixels either side of the label, and 16 for a glyph: a 40 pixel label with a glyph makes
    // a pill of 76. sizeHint repeats this sum and must change with it.
    const int width = QFontMetrics(font).horizontalAdvance(label) + 20 + glyphWidth;
    const QRectF pill(option.rect.left() + 8, option.rect.center().y() - 12, width, 24);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // Pulled in by half a pixel so that the smoothed edge stays within the pill's rectangle.
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, fill);
    if (glyph) {
        // Rendered at the device's pixel ratio, so the glyph stays sharp on a scaled screen.
        const QPixmap icon = glyphPixmap(glyph, text, 11, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QPointF(pill.left() + 10, pill.center().y() - 5.5), icon);
    }
    painter->setFont(font);
    painter->setPen(text);
    // The text is centred in what the glyph leaves: of 76 pixels, the right-hand 60, which puts
    // ten on both sides of a 40 pixel label.
    painter->drawText(pill.adjusted(glyphWidth, 0, 0, 0), Qt::AlignCenter, label);
    painter->restore();
}

QSize DocumentPillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int glyph = index.data(DocumentsModel::PillGlyphRole).toInt() ? 16 : 0;
    const int width = QFontMetrics(pillFont()).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 20 + glyph;
    // The 20 extra pixels cover the pill's offset of 8 from the cell's left edge and leave 12 on
    // its right. The height never falls under 28, room for the 24 pixel pill.
    return QSize(width + 20, std::max(option.rect.height(), 28));
}

namespace {

// The cell's text must join party and date with exactly this string; without it shownText can't
// tell the date apart and shortens nothing.
const QString kPartyDateSeparator = QStringLiteral("  ·  ");
// What the style may still take from the text's room when it draws it.
constexpr int kTextSafety = 16;

} // namespace

// Shortens the party and keeps the date. With 200 pixels of room and a date of 80, separator
// included, the party is elided to 120; a date that fills the room by itself is shown alone,
// without its separator.
QString DocumentPartyDelegate::shownText(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) return text;
    // The last separator counts, so a party whose own name contains one is not cut there.
    const qsizetype at = text.lastIndexOf(kPartyDateSeparator);
    if (at < 0) return text;
    const QString date = text.mid(at);
    const int room = width - metrics.horizontalAdvance(date);
    if (room <= 0) return text.mid(at + kPartyDateSeparator.size());
    return metrics.elidedText(text.left(at), Qt::ElideRight, room) + date;
}

// The base call comes first: it fills in the text and the font that the measuring needs.
void DocumentPartyDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    TableCellWidgetDelegate::initStyleOption(option, index);
    option->text = shownText(option->text, option->fontMetrics, textRoom(*option));
}

// With a text rectangle of 200 and a frame margin of 2, the margin counts as 3 on each side and
// 200 - 6 - 16 leaves 178.
int DocumentPartyDelegate::textRoom(const QStyleOptionViewItem &option)
{
    // The text's rectangle as the style lays it out (the style sheet's padding
    // taken off), less the margins the style keeps on either side of the text
    // and a little more: the date must show whole.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).width() - 2 * margin - kTextSafety;
}

namespace {

// Marks where an amount may be broken. The space is dropped at the break, the bracket opens the
// second line.
constexpr char kBalanceBreak[] = " (";

} // namespace

// Text that fits, or has no bracketed part, comes back unchanged, and paint relies on that to tell
// whether a break was made. "KES 1,200.00 (KES 300.00 due)" in a narrow cell becomes "KES
// 1,200.00" over "(KES 300.00 due)".
QString DocumentAmountDelegate::shownText(const QString &text, const QFontMetrics &metrics, int width)
{
    const int at = text.indexOf(QLatin1String(kBalanceBreak));
    if (at < 0 || metrics.horizontalAdvance(text) <= width) return text;
    return text.left(at) + QChar(QChar::LineSeparator) + text.mid(at + 1);
}

void DocumentAmountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() - 2 * margin;
    const QString shown = shownText(opt.text, opt.fontMetrics, room);
    if (shown == opt.text) {
        // Gets the untouched option, since the base class fills in its own copy from the index.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell as the style draws it, without its text; the two lines are
    // set in the text's columns but over the row's whole height (the style's
    // text rectangle is one line high between its paddings).
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                           .adjusted(margin, 0, -margin, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // Cleared only now: the text rectangle above was laid out with the text still in the option.
    // The style then draws background and selection alone.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setFont(opt.font);
    // The style no longer draws the text, so its colour for selected and disabled cells has to be
    // chosen here.
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(text.left(), option.rect.top(), text.width(), option.rect.height()),
                      int(Qt::AlignLeft | Qt::AlignVCenter), QString(shown).replace(QChar(QChar::LineSeparator), u'\n'));
    painter->restore();
}

// Asks for the width of the wider line instead of the whole text. With a base hint of 220, a full
// text of 200 and halves of 90 and 105, the hint is 125. The height stays that of one line, so a
// broken amount does not make its row taller.
QSize DocumentAmountDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize whole = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int at = opt.text.indexOf(QLatin1String(kBalanceBreak));
    if (at < 0) return whole;
    const int oneLine = opt.fontMetrics.horizontalAdvance(opt.text);
    const int widest = std::max(opt.fontMetrics.horizontalAdvance(opt.text.left(at)),
                                opt.fontMetrics.horizontalAdvance(opt.text.mid(at + 1)));
    return QSize(whole.width() - oneLine + widest, whole.height());
}

// The view is the buttons' parent and deletes them; buttonWidth and paint check the pointers
// before using them.
DocumentActionsDelegate::DocumentActionsDelegate(QWidget *view) : QStyledItemDelegate(view)
{
    // Hidden real buttons: the painted ones are drawn as they are, so they
    // follow the style sheet's "TableActionBtn" and "PrimaryBtn" rules.
    m_plain = new QPushButton(view);
    m_plain->setObjectName(QStringLiteral("TableActionBtn"));
    m_plain->hide();
    m_primary = new QPushButton(view);
    m_primary->setObjectName(QStringLiteral("PrimaryBtn"));
    m_primary->hide();
    // Captioned row buttons sit closer round their text than the theme's
    // buttons elsewhere: an order's Receive (GRN) and To Bill, with its PDF
    // and print, then fit a laptop's archive beside the number, the party,
    // the status and the amount.
    for (QPushButton *b : {m_plain.data(), m_primary.data()})
        b->setStyleSheet(QStringLiteral("QPushButton#%1 { padding-left: %2px; padding-right: %2px; }")
                             .arg(b->objectName())
                             .arg(kCaptionPadding));
}

// Any number outside the table, such as the -1 of actionAt, gives an empty text.
QString DocumentActionsDelegate::buttonText(int action)
{
    return action >= 0 && action < DocumentsModel::ActionCount ? QString::fromUtf8(kLooks[action].text) : QString();
}

QString DocumentActionsDelegate::tooltip(int action)
{
    return action >= 0 && action < DocumentsModel::ActionCount ? QString::fromUtf8(kLooks[action].tooltip)
                                                                : QString();
}

// Does not check the range, unlike buttonText, so the action must be a row of the table. A caption
// 40 pixels wide gives 40 + 12 + 6 + 10 + 4 = 72.
int DocumentActionsDelegate::buttonWidth(int action) const
{
    const ButtonLook &look = kLooks[action];
    if (!*look.text) return look.width;
    QPushButton *b = look.primary ? m_primary.data() : m_plain.data();
    if (b) b->ensurePolished(); // the style sheet's font and padding
    QFont font = b ? b->font() : QFont();
    // Measured in bold whatever the polished font's weight, so bold captions don't outgrow their
    // button.
    font.setWeight(QFont::Bold);
    // The text, the icon with its gap, the padding either side and the border.
    return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(look.text)) + 12 + 6 + 2 * kCaptionPadding + 4;
}

// Walks the row's actions in the model's order, adding up widths. After a 32 pixel button at
// offset 4 the next begins at 40. An action the row doesn't offer gives an empty rectangle, which
// openSendMenu tests for.
QRect DocumentActionsDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int action) const
{
    int x = cell.left() + kMarginLeft;
    for (const QVariant &v : index.data(DocumentsModel::ActionsRole).toList()) {
        const int a = v.toInt();
        const int w = buttonWidth(a);
        if (a == action) {
            const int h = kLooks[a].height;
            return QRect(x, cell.center().y() - h / 2, w, h);
        }
        x += w + kSpacing;
    }
    return {};
}

// Measures a fixed list of button rows, not the data. A new combination wider than these must be
// added here, or its last buttons fall outside the hinted width.
int DocumentActionsDelegate::widestRow() const
{
    // A purchase order for a full-access operator (with Send when messages
    // can go), a quotation, or an invoice with Pay.
    const auto rowWidth = [this](std::initializer_list<int> actions) {
        // Starts one gap short because the loop adds a gap after every button: two of 27 pixels
        // give 4 + 31 + 31 = 66, that is 4 + 27 + 4 + 27 + 4.
        int w = kMarginLeft + kMarginRight - kSpacing; // a gap between two buttons, none after the last
        for (int a : actions)
            w += buttonWidth(a) + kSpacing;
        return w;
    };
    return std::max({rowWidth({DocumentsModel::ReceiveGoodsAction, DocumentsModel::ToBillAction,
                               DocumentsModel::SendAction, DocumentsModel::PdfAction, DocumentsModel::PrintAction}),
                     rowWidth({DocumentsModel::ViewStatementAction, DocumentsModel::StatementPdfAction,
                               DocumentsModel::StatementPrintAction}),
                     rowWidth({DocumentsModel::ToInvoiceAction, DocumentsModel::SendAction, DocumentsModel::PdfAction,
                               DocumentsModel::PrintAction}),
                     rowWidth({DocumentsModel::PayAction, DocumentsModel::PdfAction, DocumentsModel::PrintAction}),
                     rowWidth({DocumentsModel::PayAction, DocumentsModel::MpesaAction, DocumentsModel::SignAction,
                               DocumentsModel::SendAction, DocumentsModel::PdfAction, DocumentsModel::PrintAction})});
}

// The model lists what is disabled, so an index without that list has all its buttons enabled.
bool DocumentActionsDelegate::enabled(const QModelIndex &index, int action)
{
    return !index.data(DocumentsModel::DisabledActionsRole).toList().contains(action);
}

// Finds disabled buttons too: editorEvent then swallows the click on them and helpEvent can
// explain why. The gaps between buttons give -1.
int DocumentActionsDelegate::actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    for (const QVariant &v : index.data(DocumentsModel::ActionsRole).toList())
        if (buttonRect(cell, index, v.toInt()).contains(pos)) return v.toInt();
    return -1;
}

void DocumentActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index);
    for (const QVariant &v : index.data(DocumentsModel::ActionsRole).toList()) {
        const int a = v.toInt();
        const ButtonLook &look = kLooks[a];
        QPushButton *templ = look.primary ? m_primary.data() : m_plain.data();
        if (!templ) continue;
        const bool on = enabled(index, a);
        QStyleOptionButton button;
        button.initFrom(templ);
        button.rect = buttonRect(option.rect, index, a);
        const QColor color = *look.color ? QColor(look.color) : themeTextColor();
        button.icon = glyphIcon(look.glyph, color, *look.text ? 11 : 12);
        button.iconSize = QSize(12, 12);
        button.text = QString::fromUtf8(look.text);
        // Replaces the state initFrom took from the hidden button, so that only this cell's
        // enabled and pressed state shows.
        button.state = QStyle::State_Raised;
        if (on) button.state |= QStyle::State_Enabled;
        if (on && m_pressed == index && m_pressedAction == a) button.state |= QStyle::State_Sunken;
        // The hidden button is passed as the widget so that the style sheet rules for its object
        // name apply to the painted one.
        templ->style()->drawControl(QStyle::CE_PushButton, &button, painter, templ);
    }
}

// The same for every row, whatever buttons it shows, so the column's width does not depend on
// which rows are measured. 38 leaves eight pixels around the tallest button.
QSize DocumentActionsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(widestRow(), 38);
}

bool DocumentActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The second press of a quick pair arrives as a double click. It counts as a press here,
    // otherwise the second release would find nothing pressed and be lost.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            const bool on = enabled(index, action);
            // A disabled button is not remembered as pressed, yet the event is still consumed, so
            // the base class doesn't handle it as a press on the cell.
            m_pressed = on ? QPersistentModelIndex(index) : QPersistentModelIndex();
            m_pressedAction = on ? action : -1;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index, mouse->position().toPoint());
        // Worked out before the reset below. Pressing one button and releasing on another, or in
        // another row, clicks neither.
        const bool wasPressed = m_pressed.isValid() && m_pressed == index && m_pressedAction == action;
        // Forgotten before clicked is emitted, so a slot that opens a dialog or changes the model
        // doesn't leave the button drawn as pressed.
        m_pressed = QPersistentModelIndex();
        m_pressedAction = -1;
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            // Asked again because the model may have disabled the action between press and
            // release.
            if (wasPressed && enabled(index, action)) emit clicked(index, action);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// A disabled button tells why it can't be used instead of what it does. Away from the buttons the
// base class answers.
bool DocumentActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int action = actionAt(option.rect, index, event->pos());
    if (event->type() == QEvent::ToolTip && action >= 0) {
        const QString tip = enabled(index, action) ? tooltip(action)
                                                   : QStringLiteral("View-only access for your current role");
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace solvanta
