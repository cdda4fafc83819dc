// What a person sees of a window on a small screen, read from its widgets:
// every visible button and field lies inside the window and the screen and is
// not cut off by the frame around it (a scroll area may hide part of it: that
// is scrolling), no two of them overlap, each caption's text is as wide as its
// control at most, and no caption shows "&&". Each fault is one line naming
// the control by its text, object name or class. The texts of a window's
// labels can be measured against each other too (textOverlapFaults), and
// every text a person reads can be measured against the room its widget
// gives it (cutTextFaults).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace solvanta::test {

// A button's text as it is drawn: "&&" is one "&", a single "&" marks the
// shortcut letter and is not drawn.
inline QString drawnButtonText(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

inline bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

inline QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) text = drawnButtonText(b->text()).trimmed();
    else if (auto *e = qobject_cast<const QLineEdit *>(w)) text = e->placeholderText();
    else if (auto *c = qobject_cast<const QComboBox *>(w)) text = c->currentText();
    else if (auto *l = qobject_cast<const QLabel *>(w)) text = l->text().left(40);
    if (text.isEmpty()) text = w->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// The part of `w` a person sees, in global coordinates; `cut` is set when a
// frame that does not scroll hides part of it.
inline QRect seenPart(const QWidget *w, const QWidget *top, bool *cut)
{
    QRect seen(w->mapToGlobal(QPoint(0, 0)), w->size());
    *cut = false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect frame(p->mapToGlobal(QPoint(0, 0)), p->size());
        const QRect inside = seen.intersected(frame);
        const bool scrolls = p->parentWidget() && qobject_cast<const QAbstractScrollArea *>(p->parentWidget()) &&
                             static_cast<const QAbstractScrollArea *>(p->parentWidget())->viewport() == p;
        if (inside != seen && !scrolls && !inside.isEmpty()) *cut = true;
        seen = inside;
        if (p == top || seen.isEmpty()) break;
    }
    return seen;
}

inline bool insideAnotherControl(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (isControl(p)) return true;
        if (qobject_cast<const QAbstractItemView *>(p) && !qobject_cast<const QAbstractItemView *>(w)) {
            // cell widgets: they scroll with their table and are read in it
            return true;
        }
    }
    return false;
}

// The room the style leaves a list's `text` beside its arrow.
inline int comboTextRoom(const QComboBox *combo, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

// The room a caption needs in its control, besides the text.
inline int captionFault(const QWidget *w, QString *why)
{
    const QFontMetrics fm(w->font());
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        const QString text = drawnButtonText(b->text());
        if (text.trimmed().isEmpty() || text.contains(QLatin1Char('\n'))) return 0;
        if (text.contains(QLatin1String("&&"))) *why = QStringLiteral("shows \"&&\"");
        if (auto *push = qobject_cast<const QPushButton *>(w)) {
            // The room the style leaves inside the button's frame and padding.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            int need = fm.horizontalAdvance(text);
            if (!push->icon().isNull()) need += push->iconSize().width() + 4;
            // Text advances are fractional: a pixel of rounding is no cut.
            if (need > room + 1) *why = QStringLiteral("caption needs %1 px, has %2").arg(need).arg(room);
        } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w) ||
                   qobject_cast<const QToolButton *>(w) || b->inherits("solvanta::ModernToggle")) {
            // Drawn by the style or by itself: its own size hint is the room its caption needs;
            // a caption that wraps needs the height it asks for at its width, and its longest word.
            if (b->hasHeightForWidth()) {
                if (b->heightForWidth(b->width()) > b->height() + 1)
                    *why = QStringLiteral("wrapped caption needs %1 px high, has %2")
                               .arg(b->heightForWidth(b->width()))
                               .arg(b->height());
                if (b->minimumSizeHint().width() > b->width() + 1)
                    *why = QStringLiteral("caption needs %1 px, has %2").arg(b->minimumSizeHint().width()).arg(b->width());
            } else if (b->sizeHint().width() > b->width() + 1)
                *why = QStringLiteral("caption needs %1 px, has %2").arg(b->sizeHint().width()).arg(b->width());
        }
        return 0;
    }
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
        const QString text = c->currentText();
        if (text.isEmpty()) return 0;
        const int room = comboTextRoom(c, text);
        const int need = fm.horizontalAdvance(text) + (c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4);
        if (need > room + 1) *why = QStringLiteral("choice needs %1 px, has %2").arg(need).arg(room);
        return 0;
    }
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const QString text = l->text();
        const bool plain = l->textFormat() == Qt::PlainText ||
                           (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
        if (text.contains(QLatin1String("&&")) && plain) *why = QStringLiteral("shows \"&&\"");
        // A one-line text cut at the label's edge (a label that elides
        // shortens its text to fit and is no fault).
        if (plain && !text.isEmpty() && !l->wordWrap() && !text.contains(QLatin1Char('\n')) && l->pixmap().isNull()) {
            const QRect room = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
            const int need = fm.horizontalAdvance(text);
            if (need > room.width() + 1)
                *why = QStringLiteral("text needs %1 px, has %2").arg(need).arg(room.width());
            else if (fm.height() > room.height() + 2)
                *why = QStringLiteral("text needs %1 px high, has %2").arg(fm.height()).arg(room.height());
        }
        return 0;
    }
    return 0;
}

// A field, choice or button squeezed lower than a line of its own text.
inline bool squeezedLow(const QWidget *w, int *need)
{
    if (!qobject_cast<const QLineEdit *>(w) && !qobject_cast<const QComboBox *>(w) &&
        !qobject_cast<const QAbstractSpinBox *>(w) && !qobject_cast<const QPushButton *>(w))
        return false;
    const auto *button = qobject_cast<const QPushButton *>(w);
    if (button && button->text().trimmed().isEmpty()) return false;
    // A field draws a frame around its line; a button drawn as a link may
    // be as low as its text.
    *need = QFontMetrics(w->font()).height() + (button ? 0 : 4);
    return w->height() < *need;
}

// Faults of the headers of a visible table: a caption wider than its column,
// or one that shows "&&".
inline QStringList headerFaults(const QTableView *table)
{
    QStringList faults;
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemModel *model = table->model();
    if (!header || !header->isVisible() || !model) return faults;
    const QFontMetrics fm(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < model->columnCount(table->rootIndex()); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
        const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        if (text.contains(QLatin1String("&&")))
            faults << QStringLiteral("header \"%1\" shows \"&&\"").arg(text);
        // As the style draws the heading: a style sheet may set its own
        // font, capitals, spacing and padding for the sections.
        const int need = std::max(fm.horizontalAdvance(text) + 2 * margin, header->sectionSizeHint(c));
        if (!text.contains(QLatin1Char('\n')) && need > header->sectionSize(c) + 1)
            faults << QStringLiteral("header \"%1\" of %2 needs %3 px, has %4")
                          .arg(text, table->objectName())
                          .arg(need)
                          .arg(header->sectionSize(c));
    }
    return faults;
}

// What is checked: everything, or only that the window and its buttons and
// fields lie inside the screen (a window too large for it, a button off it).
enum class FitChecks { Everything, OnScreen };

inline QStringList screenFitFaults(QWidget *top, FitChecks checks = FitChecks::Everything)
{
    const bool everything = checks == FitChecks::Everything;
    QStringList faults;
    QScreen *screen = top->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect window = top->frameGeometry();
    if (screen && !area.contains(window))
        faults << QStringLiteral("the window %1 (%2,%3 %4x%5) is larger than or outside the screen (%6x%7)")
                      .arg(nameOf(top))
                      .arg(window.x())
                      .arg(window.y())
                      .arg(window.width())
                      .arg(window.height())
                      .arg(area.width())
                      .arg(area.height());
    const QRect client(top->mapToGlobal(QPoint(0, 0)), top->size());

    struct Seen {
        QWidget *w;
        QRect rect;
    };
    QList<Seen> controls;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != top) continue;
        if (w->objectName() == QLatin1String("FloatingToastCard") || w->parentWidget()->objectName() ==
                                                                        QLatin1String("FloatingToastCard"))
            continue;
        if (auto *table = qobject_cast<QTableView *>(w); table && everything) faults << headerFaults(table);
        const bool control = isControl(w);
        if (!control && !qobject_cast<QLabel *>(w)) continue;
        if (insideAnotherControl(w, top)) continue;
        bool cut = false;
        const QRect seen = seenPart(w, top, &cut);
        if (seen.isEmpty()) continue; // scrolled out of view
        // Covered by something over it (an overlay, a panel that slid in): not seen.
        const QWidget *onTop = top->childAt(top->mapFromGlobal(seen.center()));
        if (onTop && onTop != w && !w->isAncestorOf(onTop) && !onTop->isAncestorOf(w)) continue;
        QString why;
        if (everything) captionFault(w, &why);
        if (!why.isEmpty()) faults << nameOf(w) + QStringLiteral(": ") + why;
        if (int need = 0; everything && squeezedLow(w, &need))
            faults << nameOf(w) + QStringLiteral(": squeezed to %1 px high, its text needs %2").arg(w->height()).arg(need);
        if (!control) continue;
        if (!client.contains(seen) || (screen && !area.contains(seen)))
            faults << nameOf(w) + QStringLiteral(": outside the window or the screen");
        if (cut && everything)
            faults << nameOf(w) + QStringLiteral(": cut off by the frame around it (%1x%2 of %3x%4 seen)")
                                      .arg(seen.width())
                                      .arg(seen.height())
                                      .arg(w->width())
                                      .arg(w->height());
        controls.append({w, seen});
    }
    if (!everything) return faults;
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QRect both = controls[i].rect.intersected(controls[j].rect);
            if (both.width() <= 1 || both.height() <= 1) continue;
            if (controls[i].w->isAncestorOf(controls[j].w) || controls[j].w->isAncestorOf(controls[i].w)) continue;
            faults << nameOf(controls[i].w) + QStringLiteral(" overlaps ") + nameOf(controls[j].w);
        }
    return faults;
}

// The widgets of a window a person sees, each with the part of it in view
// (global coordinates): shown, of this window, not part of another control
// (a box's own field, a table's cell widget), not a toast, not scrolled out.
struct SeenWidget {
    QWidget *w;
    QRect seen;
};
inline QList<SeenWidget> seenWidgets(QWidget *top)
{
    QList<SeenWidget> seen;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != top->window() || insideAnotherControl(w, top)) continue;
        if (w->objectName() == QLatin1String("FloatingToastCard") ||
            w->parentWidget()->objectName() == QLatin1String("FloatingToastCard"))
            continue;
        bool cut = false;
        const QRect part = seenPart(w, top, &cut);
        if (!part.isEmpty()) seen.append({w, part});
    }
    return seen;
}

// The width a line edit leaves the text it draws: its contents less its text
// margins, the icons it shows beside the text (a glyph, a clear button) and
// the small margin the edit keeps either side of its text.
inline int lineEditTextRoom(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    int left = contents.left();
    int right = contents.right();
    for (const QToolButton *icon : edit->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!icon->isVisibleTo(edit)) continue;
        const QRect at = icon->geometry();
        if (at.center().x() < edit->width() / 2)
            left = std::max(left, at.right() + 1);
        else
            right = std::min(right, at.left() - 1);
    }
    constexpr int kEditMargin = 2; // QLineEdit's own, each side of its text
    return right - left + 1 - 2 * kEditMargin;
}

// An empty line edit whose placeholder is wider than the room it is drawn
// in (the edit elides it); empty when it shows whole.
inline QString placeholderFault(const QLineEdit *edit)
{
    if (!edit->text().isEmpty() || edit->placeholderText().trimmed().isEmpty()) return {};
    const int need = QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText());
    const int room = lineEditTextRoom(edit);
    if (need <= room + 1) return {};
    return QStringLiteral("placeholder \"%1\" needs %2 px, the empty field shows %3")
        .arg(edit->placeholderText())
        .arg(need)
        .arg(room);
}

// A number box too narrow for what it shows (its prefix, the number and its
// suffix): its line scrolls and a part of it is out of sight.
inline QString spinTextFault(const QAbstractSpinBox *spin)
{
    const QLineEdit *line = spin->findChild<QLineEdit *>();
    if (!line || line->text().isEmpty()) return {};
    const int need = QFontMetrics(line->font()).horizontalAdvance(line->text());
    const int room = lineEditTextRoom(line);
    if (need <= room + 1) return {};
    return QStringLiteral("shows \"%1\" in %2 px, needs %3").arg(line->text()).arg(room).arg(need);
}

// A list too narrow for its longest entry: picking it shows it cut.
inline QString longestEntryFault(QComboBox *combo)
{
    const QFontMetrics fm(combo->font());
    QString longest;
    for (int i = 0; i < combo->count(); ++i)
        if (fm.horizontalAdvance(combo->itemText(i)) > fm.horizontalAdvance(longest)) longest = combo->itemText(i);
    if (longest.isEmpty()) return {};
    const int room = comboTextRoom(combo, longest);
    const int need = fm.horizontalAdvance(longest);
    if (need <= room + 1) return {};
    return QStringLiteral("its entry \"%1\" needs %2 px, has %3").arg(longest).arg(need).arg(room);
}

// Every two visible controls of a window (or of a part of one, a desk shown
// inside the main window) drawn over each other, the one underneath hidden
// in part or whole (screenFitFaults takes a control whose middle is covered
// for one under an overlay and passes it).
inline QStringList controlOverlapFaults(QWidget *top)
{
    QList<SeenWidget> controls;
    for (const SeenWidget &seen : seenWidgets(top))
        if (isControl(seen.w)) controls.append(seen);
    QStringList faults;
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QRect both = controls[i].seen.intersected(controls[j].seen);
            if (both.width() <= 1 || both.height() <= 1) continue;
            if (controls[i].w->isAncestorOf(controls[j].w) || controls[j].w->isAncestorOf(controls[i].w)) continue;
            faults << QStringLiteral("%1 and %2 are drawn over each other (%3x%4 px)")
                          .arg(nameOf(controls[i].w), nameOf(controls[j].w))
                          .arg(both.width())
                          .arg(both.height());
        }
    return faults;
}

// Where a plain label's text is drawn, in `top`'s coordinates, as its font
// lays it out in the room inside the label's margins: aligned as the label
// aligns it and wrapped where the label wraps. `room` receives that room.
// Empty for a label without plain text.
inline QRect drawnTextRect(const QLabel *l, const QWidget *top, QRect *room = nullptr)
{
    const QString text = l->text();
    const bool plain =
        l->textFormat() == Qt::PlainText || (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (!plain || text.trimmed().isEmpty() || !l->pixmap().isNull()) return {};
    const QRect inside = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
    if (room) *room = QRect(l->mapTo(top, inside.topLeft()), inside.size());
    const QFontMetrics fm(l->font());
    const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QSize need = fm.boundingRect(QRect(0, 0, l->wordWrap() ? inside.width() : 100000, 100000),
                                       flags | Qt::AlignLeft | Qt::AlignTop, text)
                           .size();
    const QRect at = QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, inside);
    return QRect(l->mapTo(top, at.topLeft()), at.size());
}

// The texts of the labels of a window (or of a part of one) against each
// other and against its controls, measured with each label's font: a text
// taller than its label (cut at its edges), or one drawn over another
// label's text or over a button or field. Each fault is one line naming both.
inline QStringList textOverlapFaults(QWidget *top)
{
    QStringList faults;
    struct Drawn {
        QWidget *w;
        QRect text;
    };
    QList<Drawn> texts;
    QList<Drawn> controls;
    for (const SeenWidget &seenWidget : seenWidgets(top)) {
        QWidget *w = seenWidget.w;
        const QRect seen = seenWidget.seen;
        const QRect seenInTop(top->mapFromGlobal(seen.topLeft()), seen.size());
        if (isControl(w)) {
            controls.append({w, seenInTop});
            continue;
        }
        auto *label = qobject_cast<QLabel *>(w);
        if (!label) continue;
        QRect room;
        const QRect text = drawnTextRect(label, top, &room);
        if (text.isEmpty()) continue;
        // An eliding label shortens its one line to its width; its height still counts.
        if (text.height() > room.height() + 2)
            faults << nameOf(w) + QStringLiteral(": its text needs %1 px high, has %2").arg(text.height()).arg(room.height());
        texts.append({w, text.intersected(seenInTop)});
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRect both = texts[i].text.intersected(texts[j].text);
            if (both.width() <= 1 || both.height() <= 1) continue;
            faults << nameOf(texts[i].w) + QStringLiteral(" is drawn over ") + nameOf(texts[j].w);
        }
        for (const Drawn &control : controls) {
            if (control.w->isAncestorOf(texts[i].w) || texts[i].w->isAncestorOf(control.w)) continue;
            const QRect both = texts[i].text.intersected(control.text);
            if (both.width() <= 1 || both.height() <= 1) continue;
            faults << nameOf(texts[i].w) + QStringLiteral(" is drawn over ") + nameOf(control.w);
        }
    }
    return faults;
}

// The text of a table cell as the view lays it out: the rectangle the
// style gives the text beside the icon, and the font and text of the cell.
struct CellText {
    QRect rect;
    QFont font;
    QString text;
    bool wraps = false;
};

namespace detail {
class CellOption : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};
} // namespace detail

inline CellText cellText(const QTableView *table, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualRect(index);
    option.decorationSize = table->iconSize();
    option.textElideMode = table->textElideMode();
    if (table->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
    detail::CellOption().initStyleOption(&option, index);
    CellText cell;
    cell.rect = table->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, table);
    cell.font = option.font;
    cell.text = option.text;
    cell.wraps = option.features & QStyleOptionViewItem::WrapText;
    return cell;
}

// What keeps a cell's text from reading whole: a word wider than its room,
// or more lines than its height holds (one line where the view does not
// wrap). Empty when it reads whole.
inline QString cellTextFault(const CellText &cell)
{
    const QFontMetrics fm(cell.font);
    // The style keeps a small margin inside the text's rectangle.
    const int width = cell.rect.width() - 2 * 3;
    if (!cell.wraps)
        return fm.horizontalAdvance(cell.text) > width + 1
                   ? QStringLiteral("\"%1\" needs %2 px on one line, has %3")
                         .arg(cell.text)
                         .arg(fm.horizontalAdvance(cell.text))
                         .arg(width)
                   : QString();
    // (The style hands a cell's line breaks on as line separators.)
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{2028}]+"));
    for (const QString &word : cell.text.split(blanks, Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > width + 1)
            return QStringLiteral("the word \"%1\" of \"%2\" needs %3 px, has %4")
                .arg(word, cell.text)
                .arg(fm.horizontalAdvance(word))
                .arg(width);
    // The style's rectangle of a wrapped text is its laid width rounded:
    // a pixel more keeps its lines as the view broke them.
    const QRect laid = fm.boundingRect(QRect(0, 0, width + 1, 10000), Qt::TextWordWrap, cell.text);
    if (laid.height() > cell.rect.height() + 1)
        return QStringLiteral("\"%1\" needs %2 px high, has %3").arg(cell.text).arg(laid.height()).arg(cell.rect.height());
    return {};
}

// The cells of the given columns of a table that do not read whole, among
// the rows in view.
inline QStringList cellFaults(const QTableView *table, const QList<int> &columns)
{
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column : columns) {
            const QModelIndex index = model->index(row, column);
            if (!table->viewport()->rect().contains(table->visualRect(index))) continue;
            const CellText cell = cellText(table, index);
            if (cell.text.trimmed().isEmpty()) continue;
            const QString fault = cellTextFault(cell);
            if (!fault.isEmpty()) faults << table->objectName() + QStringLiteral(": ") + fault;
        }
    return faults;
}

// The faults of a visible table a person meets without scrolling it
// sideways: a column out of the table's width (reached only by scrolling
// sideways, or not at all; with `scrollsSideways`, only a column the table
// cannot scroll to), a row of buttons or a pill wider than its
// column, and in the columns that keep their width (the stretching one, or
// the one the header names in "sd_gives_way_column", gives way to a long
// name) a text that does not fit its cell. Only the
// rows in view are measured.
inline QStringList tableCutFaults(const QTableView *table, bool scrollsSideways = false)
{
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    if (!model || !header) return faults;
    const QString name = table->objectName().isEmpty() ? QStringLiteral("a table") : table->objectName();
    const int beyond = header->length() - table->viewport()->width();
    const bool reachable = scrollsSideways && table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (beyond > 1 && model->rowCount() > 0 && !reachable) {
        QStringList out;
        QStringList widths;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            widths << QStringLiteral("%1 %2").arg(heading).arg(header->sectionSize(c));
            const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
            if (right > table->viewport()->width() + 1 || header->sectionViewportPosition(c) < 0)
                out << heading;
        }
        faults << QStringLiteral("%1 is %2 px wider than its room: %3 out of view (columns %4)")
                      .arg(name)
                      .arg(beyond)
                      .arg(out.join(QStringLiteral(", ")), widths.join(QStringLiteral(", ")));
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect rowRect = table->visualRect(model->index(row, 0));
        if (rowRect.bottom() < 0 || rowRect.top() > table->viewport()->height()) continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c) || header->sectionResizeMode(c) == QHeaderView::Stretch) continue;
            const QVariant givesWay = header->property("sd_gives_way_column");
            if (givesWay.isValid() && givesWay.toInt() == c) continue;
            const QModelIndex index = model->index(row, c);
            QAbstractItemDelegate *delegate = table->itemDelegateForIndex(index);
            if (table->indexWidget(index)) continue; // a widget of its own: measured as a control
            const bool ownDrawing =
                delegate && qobject_cast<QStyledItemDelegate *>(delegate) &&
                delegate->metaObject()->className() != QByteArray("QStyledItemDelegate") &&
                !delegate->inherits("solvanta::TableCellWidgetDelegate");
            if (!ownDrawing) {
                const CellText cell = cellText(table, index);
                if (cell.text.trimmed().isEmpty()) continue;
                const QString fault = cellTextFault(cell);
                if (!fault.isEmpty()) faults << name + QStringLiteral(": ") + fault;
                continue;
            }
            QStyleOptionViewItem option;
            option.initFrom(table->viewport());
            option.rect = table->visualRect(index);
            option.font = table->font();
            option.fontMetrics = QFontMetrics(option.font);
            const int need = delegate->sizeHint(option, index).width();
            if (need > header->sectionSize(c) + 1)
                faults << QStringLiteral("%1: the \"%2\" cell of row %3 needs %4 px, its column has %5")
                              .arg(name, model->headerData(c, Qt::Horizontal).toString())
                              .arg(row + 1)
                              .arg(need)
                              .arg(header->sectionSize(c));
        }
    }
    return faults;
}

// Every text of a window a person would find cut, each measured with its
// widget's font against the room the widget gives it: a label that shortened
// its text to an ellipsis (its whole text in its tool tip) unless it is made
// to (property "sd_elides"), a wrapped label (rich text included) whose text
// needs more height than it has at its width, a form that scrolls sideways,
// and the cut faults of each visible table (`tablesScrollSideways` lets a
// table reach its columns by scrolling sideways). With the captions and
// choices screenFitFaults measures, this finds what a window elides.
inline QStringList cutTextFaults(QWidget *top, bool tablesScrollSideways = false)
{
    QStringList faults;
    for (const SeenWidget &seen : seenWidgets(top)) {
        QWidget *w = seen.w;
        if (auto *table = qobject_cast<QTableView *>(w)) {
            faults << tableCutFaults(table, tablesScrollSideways);
            continue;
        }
        // A form wider than its room: its lines end out of view.
        if (auto *scroll = qobject_cast<QScrollArea *>(w);
            scroll && scroll->horizontalScrollBar()->maximum() > 0)
            faults << nameOf(scroll) +
                          QStringLiteral(": its form is %1 px wider than its room and scrolls sideways")
                              .arg(scroll->horizontalScrollBar()->maximum());
        auto *label = qobject_cast<QLabel *>(w);
        if (!label || label->text().trimmed().isEmpty() || !label->pixmap().isNull()) continue;
        const QString text = label->text();
        // A label made to shorten a name of any length (the user dock's) says so.
        if (text.contains(QChar(0x2026)) && !label->toolTip().isEmpty() && label->toolTip() != text &&
            !label->property("sd_elides").toBool())
            faults << nameOf(label) + QStringLiteral(": shows \"%1\" of \"%2\"").arg(text, label->toolTip());
        if (label->wordWrap() && label->heightForWidth(label->width()) > label->height() + 1)
            faults << nameOf(label) + QStringLiteral(": its text needs %1 px high at %2 px wide, has %3")
                                          .arg(label->heightForWidth(label->width()))
                                          .arg(label->width())
                                          .arg(label->height());
    }
    return faults;
}

} // namespace solvanta::test
