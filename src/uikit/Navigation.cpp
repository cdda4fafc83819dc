/*
 * Draws and drives a sidebar entry and a segmented tab strip, and switches stacked pages with a
 * short fade. Both painted controls compute their boxes left to right and reflect them at the last
 * step, so one set of numbers serves both layout directions. Each keeps small pieces of state,
 * such as hovered, pressed, active or current, and a change asks for a repaint; the paint handlers
 * read that state and never alter it. The stack shows the new page first and then animates the
 * opacity of an effect on it, which draws from a stored picture of the page.
 */
#include "uikit/Navigation.h"

#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <cmath>
#include <vector>

namespace solvanta {

namespace {

QColor c(const char *hex) { return QColor(QString::fromLatin1(hex)); }

// The dark theme's colour comes first, then the light one's. Swapped arguments would compile
// without complaint.
QColor pick(bool dark, const char *darkHex, const char *lightHex) { return c(dark ? darkHex : lightHex); }

// The painting below is laid out left to right; under a right-to-left layout
// every box is reflected across the widget, so the order of glyph, label and
// badge turns round with it while the text itself is never mirrored.
QRectF visualBox(const QWidget *w, const QRectF &box)
{
    if (w->layoutDirection() != Qt::RightToLeft) return box;
    // Reflects the box and keeps its size: in a widget 200 px wide, a box at x 15 with width 16
    // moves to 200 - 15 - 16 = 169.
    return QRectF(w->width() - box.x() - box.width(), box.y(), box.width(), box.height());
}

// Text starts at the leading edge of its box. Absolute, because the painter
// does not take the widget's direction and would otherwise follow the text's.
Qt::Alignment leadingEdge(const QWidget *w)
{
    return Qt::AlignAbsolute | (w->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

} // namespace

// ---------------------------------------------------------------- SidebarNavItem

SidebarNavItem::SidebarNavItem(const QString &label, int codePoint, const QString &shortcutHint, QWidget *parent)
    : QWidget(parent), m_label(label), m_codePoint(codePoint), m_shortcutHint(shortcutHint)
{
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void SidebarNavItem::setLabel(const QString &label)
{
    // Only a repaint is needed, because the size hint is fixed and does not depend on the label.
    m_label = label;
    update();
}

void SidebarNavItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void SidebarNavItem::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    setFixedHeight(compact ? 34 : 40);
    update();
}

// The height here is that of a normal entry. In compact mode the fixed height of 34 set on the
// widget overrules it.
QSize SidebarNavItem::sizeHint() const { return QSize(220, 40); }

void SidebarNavItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void SidebarNavItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a press that began on this entry and a release within its bounds, so dragging
    // off before letting go cancels it.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void SidebarNavItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SidebarNavItem::leaveEvent(QEvent *event)
{
    // Clearing the pressed state as well means that a release arriving after the pointer has left
    // emits nothing, and the entry is not left drawn as pressed.
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

// Used both to measure the hint and to draw it. If the two differed, the text would no longer fit
// the pill computed for it.
QFont SidebarNavItem::hintFont() const
{
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    return f;
}

QRectF SidebarNavItem::glyphBox() const
{
    const int glyphSize = m_compact ? 13 : 16;
    // Centres the glyph vertically: a 16 px glyph in a 40 px entry starts at y 12, a 13 px one in
    // a 34 px compact entry at 10.5. Compact entries start further in, to the right of their guide
    // line.
    return visualBox(this, QRectF(m_compact ? 24 : 15, (height() - glyphSize) / 2.0, glyphSize, glyphSize));
}

QRectF SidebarNavItem::hintBox() const
{
    if (m_shortcutHint.isEmpty()) return {};
    const int t = QFontMetrics(hintFont()).horizontalAdvance(m_shortcutHint);
    // The pill has 6 px on each side of the text and ends 10 px before the trailing edge. With 24
    // px of text in an entry 220 px wide it is 36 px wide and starts at 174.
    return visualBox(this, QRectF(width() - (t + 12) - 10, (height() - 20) / 2.0, t + 12, 20));
}

QRectF SidebarNavItem::labelBox() const
{
    // Keeps the label clear of the pill. For that 36 px pill, 54 px are reserved, so the label box
    // is 220 - 43 - 54 = 123 px wide and ends at 166, 8 px before the pill. Only the width of
    // hintBox is used, which reflection does not change.
    const int reserved = m_shortcutHint.isEmpty() ? 10 : int(hintBox().width()) + 18;
    const int left = m_compact ? 44 : 43;
    // A narrow entry still keeps a 20 px box, so the label elides instead of vanishing.
    const int textWidth = qMax(width() - left - reserved, 20);
    return visualBox(this, QRectF(left, 0, textWidth, height()));
}

// Paints from back to front: guide line, card, glyph, hint pill, then the label. The boxes come
// from the same methods that decide the line breaks, so the label is wrapped for the room it is
// drawn in.
void SidebarNavItem::paintEvent(QPaintEvent *)
{
    const bool dark = isDarkTheme();
    const int W = width();
    const int H = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const qreal x = m_compact ? 14 : 1;
    const QRectF card = visualBox(this, QRectF(x, 1.5, W - 1 - x, H - 3));
    if (m_compact) {
        // A box of zero width serves to reflect a single x position: 8 stays 8 from left to right
        // and becomes 212 in a 220 px entry from right to left.
        const qreal guide = visualBox(this, QRectF(8, 0, 0, H)).x();
        p.setPen(QPen(pick(dark, "#334155", "#CBD5E1"), 1.5));
        p.drawLine(QPointF(guide, 0), QPointF(guide, H));
    }
    // The active look takes precedence over hovering, so pointing at the selected entry does not
    // change its card.
    if (m_active) {
        p.setPen(QPen(pick(dark, "#3B82F6", "#1E40AF"), 1.2));
        p.setBrush(pick(dark, "#2563EB", "#1D4ED8"));
        p.drawRoundedRect(card, 9, 9);
    } else if (m_hovered || m_pressed) {
        p.setPen(QPen(pick(dark, "#334155", "#BFDBFE"), 1));
        p.setBrush(pick(dark, "#1E293B", "#EFF6FF"));
        p.drawRoundedRect(card, 9, 9);
    }

    QColor glyphColor, textColor;
    if (m_active) {
        glyphColor = textColor = Qt::white;
    } else if (m_hovered) {
        glyphColor = pick(dark, "#60A5FA", "#1D4ED8");
        textColor = pick(dark, "#FFFFFF", "#1D4ED8");
    } else {
        glyphColor = pick(dark, "#94A3B8", "#475569");
        textColor = pick(dark, "#E2E8F0", "#0F172A");
    }
    const QRectF glyph = glyphBox();
    p.drawPixmap(glyph.topLeft(), glyphPixmap(m_codePoint, glyphColor, int(glyph.width()), 2.0));

    if (!m_shortcutHint.isEmpty()) {
        const QRectF pill = hintBox();
        if (m_active) {
            p.setPen(QPen(QColor(255, 255, 255, 110), 1));
            p.setBrush(QColor(255, 255, 255, 42));
        } else {
            p.setPen(QPen(pick(dark, "#334155", "#CBD5E1"), 1));
            p.setBrush(pick(dark, "#16223B", "#F1F5F9"));
        }
        p.drawRoundedRect(pill, 6, 6);
        p.setFont(hintFont());
        p.setPen(m_active ? QColor(Qt::white) : pick(dark, "#CBD5E1", "#334155"));
        p.drawText(pill, Qt::AlignCenter, m_shortcutHint);
    }

    const QFont text = labelFont();
    p.setFont(text);
    p.setPen(textColor);
    const QRectF box = labelBox();
    const QStringList lines = labelLines();
    const qreal lineHeight = QFontMetricsF(text).lineSpacing();
    // Centres the block of lines and not each line: two lines of 16 px in an entry 40 px high
    // start at 20 - 16 = 4, and a single one at 12.
    qreal top = box.center().y() - lineHeight * lines.size() / 2.0;
    for (const QString &line : lines) {
        p.drawText(QRectF(box.left(), top, box.width(), lineHeight),
                   leadingEdge(this) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += lineHeight;
    }
}

// The weight depends on the active state, and bold text is usually wider, so a label may take a
// second line when its entry becomes active. Measuring and painting both call this method and
// therefore agree.
QFont SidebarNavItem::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_compact ? 12 : 13);
    f.setWeight(m_active ? QFont::Bold : QFont::DemiBold);
    // Drawn by the entry itself, not by the style: an Arabic label joined.
    return holdsRightToLeft(m_label) ? rightToLeftFont(f) : f;
}

// Returns one or two lines, each elided if it still does not fit. The count is not stored, so it
// follows any change of width, font or label at the next paint.
QStringList SidebarNavItem::labelLines() const
{
    const QFontMetrics fm(labelFont());
    const int room = int(labelBox().width());
    if (fm.horizontalAdvance(m_label) <= room) return {m_label};
    // A label longer than the entry (a language with longer words) goes on to
    // a second line between two words rather than losing its end.
    const QStringList words = m_label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype next = 0;
    for (; next < words.size(); ++next) {
        const QString longer = first.isEmpty() ? words.at(next) : first + QLatin1Char(' ') + words.at(next);
        // The first word is accepted whatever its width, so the first line is not left empty. With
        // 123 px of room, 4 px spaces and words of 50, 60 and 40 px, two words take 114 px; the
        // third would make 158 and starts the second line.
        if (!first.isEmpty() && fm.horizontalAdvance(longer) > room) break;
        first = longer;
    }
    const QString rest = words.mid(next).join(QLatin1Char(' '));
    // Nothing is left for a second line when the label is a single word that is too wide, so it is
    // shortened with an ellipsis instead.
    if (rest.isEmpty()) return {fm.elidedText(m_label, Qt::ElideRight, room)};
    return {fm.elidedText(first, Qt::ElideRight, room), fm.elidedText(rest, Qt::ElideRight, room)};
}

// ---------------------------------------------------------------- SegmentedBar

SegmentedBar::SegmentedBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

// Returns the index by which the other methods address the segment. Hiding a segment does not
// renumber the rest, so callers can keep it.
int SegmentedBar::addSegment(const QString &label, int codePoint, const QColor &accent)
{
    m_segments.append({label, codePoint, accent, QString(), true});
    updateGeometry();
    update();
    return int(m_segments.size()) - 1;
}

void SegmentedBar::setSegmentBadge(int index, const QString &text)
{
    if (index < 0 || index >= m_segments.size())
        return;
    // An empty text removes the badge. The badge adds to the preferred width, so the layout is
    // told as well as the painter.
    m_segments[index].badge = text;
    updateGeometry();
    update();
}

// Also keeps the selection on a visible segment. Showing or hiding others leaves the selection
// alone, and a call that changes nothing causes no new layout.
void SegmentedBar::setSegmentVisible(int index, bool visible)
{
    if (index < 0 || index >= m_segments.size())
        return;
    const bool old = m_segments[index].visible;
    m_segments[index].visible = visible;
    // Runs after the flag has changed, so hiding the current segment is noticed here. With
    // segments 0, 1 and 2 and 1 current, hiding 1 selects 0 and announces it. If no segment is
    // visible, the index stays as it was and no signal is sent.
    if (m_current < 0 || m_current >= m_segments.size() || !m_segments[m_current].visible) {
        for (int i = 0; i < m_segments.size(); ++i) {
            if (m_segments[i].visible) {
                m_current = i;
                emit currentChanged(i);
                break;
            }
        }
        updateGeometry();
        update();
        return;
    }
    if (old == visible)
        return;
    updateGeometry();
    update();
}

bool SegmentedBar::isSegmentVisible(int index) const
{
    return index >= 0 && index < m_segments.size() && m_segments[index].visible;
}

int SegmentedBar::visibleSegmentCount() const
{
    int n = 0;
    for (const Segment &s : m_segments)
        n += s.visible ? 1 : 0;
    return n;
}

void SegmentedBar::setCurrentIndex(int index)
{
    // Invalid, hidden and already current indexes are ignored, so a listener may call this again
    // with the same index without starting a loop.
    if (index < 0 || index >= m_segments.size() || !m_segments[index].visible || index == m_current)
        return;
    // The new index is stored before the signal goes out, so a slot that asks the bar for its
    // current segment gets the new one.
    m_current = index;
    update();
    emit currentChanged(index);
}

QString SegmentedBar::segmentLabel(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_segments[index].label : QString();
}

void SegmentedBar::setSegmentLabel(int index, const QString &text)
{
    if (index < 0 || index >= m_segments.size())
        return;
    m_segments[index].label = text;
    updateGeometry();
    update();
}

// Turns a position into a real segment index in two steps: first the slot among the visible
// segments, then the segment that fills this slot. The result is -1 when there is none.
int SegmentedBar::segmentAt(const QPointF &pos) const
{
    const int n = visibleSegmentCount();
    if (n == 0)
        return -1;
    const double slot = (width() - 8) / double(n);
    // Segments run from the leading edge: under right to left the first one is rightmost.
    const qreal logicalX = layoutDirection() == Qt::RightToLeft ? width() - pos.x() : pos.x();
    const int x = int(std::lround(logicalX));
    // With a width of 308 and three visible segments a slot is 100 px wide. x = 210 gives 206 /
    // 100, so slot 2; x = 306, in the trailing margin, gives slot 3, which the test below rejects.
    const int k = int((x - 4) / slot); // truncates toward zero: the left margin is the first segment's
    if (k < 0 || k >= n)
        return -1;
    int seen = 0;
    // Skips hidden segments while counting. With four segments and segment 1 hidden, slot 2
    // belongs to index 3.
    for (int i = 0; i < m_segments.size(); ++i) {
        if (!m_segments[i].visible)
            continue;
        if (seen++ == k)
            return i;
    }
    return -1;
}

// Uses the same slot width and offsets as paintEvent; the two have to change together, or the box
// returned no longer matches what is drawn. A hidden or unknown segment gives an empty rectangle,
// which also rules out a division by zero.
QRectF SegmentedBar::segmentBox(int index) const
{
    if (!isSegmentVisible(index)) return {};
    int k = 0;
    for (int i = 0; i < index; ++i)
        k += m_segments[i].visible ? 1 : 0;
    const double slot = (width() - 8) / double(visibleSegmentCount());
    return visualBox(this, QRectF(5 + k * slot, 4, slot - 2, height() - 8));
}

QSize SegmentedBar::sizeHint() const
{
    if (visibleSegmentCount() == 0)
        return QSize(240, 44);
    QFont f = font();
    // Measured in bold, the weight of the selected segment, so the bar does not need more room
    // when the selection moves.
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    int width = 10;
    for (const Segment &s : m_segments) {
        if (!s.visible)
            continue;
        const QFontMetrics fm(holdsRightToLeft(s.label) ? rightToLeftFont(f) : f);
        // A 60 px label with glyph and badge asks for 60 + 50 + 26 = 136 px, and without either
        // for 90. The bar adds 10 px for its own margins.
        width += fm.horizontalAdvance(s.label) + (s.codePoint != 0 ? 50 : 30) + (s.badge.isEmpty() ? 0 : 26);
    }
    return QSize(width, 44);
}

void SegmentedBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Selection happens on the press, unlike the sidebar entry, which waits for the release.
        const int hit = segmentAt(event->position());
        if (hit != -1)
            setCurrentIndex(hit);
    }
    QWidget::mousePressEvent(event);
}

void SegmentedBar::mouseMoveEvent(QMouseEvent *event)
{
    const int hit = segmentAt(event->position());
    // Mouse tracking delivers many moves; repainting only when another segment is reached keeps
    // moves within one segment cheap.
    if (hit != m_hovered) {
        m_hovered = hit;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SegmentedBar::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    update();
    QWidget::leaveEvent(event);
}

void SegmentedBar::paintEvent(QPaintEvent *)
{
    const bool dark = isDarkTheme();
    const int W = width();
    const int H = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(QPen(pick(dark, "#334155", "#CBD5E1"), 1.5));
    p.setBrush(pick(dark, "#0F172A", "#F1F5F9"));
    p.drawRoundedRect(QRectF(0.75, 0.75, W - 1.5, H - 1.5), 11, 11);
    const int n = visibleSegmentCount();
    // The empty track is already painted at this point. Leaving here also avoids dividing by zero
    // for the slot width.
    if (n == 0)
        return;
    const double slot = (W - 8) / double(n);
    int k = 0;
    for (int i = 0; i < m_segments.size(); ++i) {
        const Segment &s = m_segments[i];
        if (!s.visible)
            continue;
        const QRectF r(5 + k * slot, 4, slot - 2, H - 8); // left to right; boxes are reflected when drawn
        ++k;
        const bool current = i == m_current;
        const bool hovered = i == m_hovered;
        if (current) {
            QColor outline = s.accent;
            // Keeps the accent readable on either background: in the dark theme a dark accent is
            // lightened, in the light theme a light one is darkened, and others are used as given.
            if (dark && outline.lightness() <= 129)
                outline = outline.lighter(130);
            else if (!dark && outline.lightness() > 125)
                outline = outline.darker(118);
            p.setPen(QPen(outline, 1.8));
            p.setBrush(pick(dark, "#1E293B", "#FFFFFF"));
            p.drawRoundedRect(visualBox(this, r), 8.5, 8.5);
        } else if (hovered) {
            p.setPen(QPen(pick(dark, "#475569", "#94A3B8"), 1));
            p.setBrush(pick(dark, "#1E293B", "#FFFFFF"));
            p.drawRoundedRect(visualBox(this, r), 8.5, 8.5);
        }
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(current ? QFont::Bold : QFont::DemiBold);
        if (holdsRightToLeft(s.label)) f = rightToLeftFont(f); // drawn here, not by the style
        const QFontMetrics fm(f);
        const int labelWidth = fm.horizontalAdvance(s.label);
        QFont badgeFont = f;
        badgeFont.setPixelSize(11);
        badgeFont.setWeight(QFont::Bold);
        // The pill pads its text by 12 px and is at least 20 px wide, so a single digit of 7 px
        // still gets a rounded shape while 21 px of text gives 33.
        const int badgeWidth = s.badge.isEmpty() ? 0 : qMax(QFontMetrics(badgeFont).horizontalAdvance(s.badge) + 12, 20);
        const double content = (s.codePoint != 0 ? 20 : 0) + labelWidth + (s.badge.isEmpty() ? 0 : badgeWidth + 6);
        // Centres glyph, label and badge as one group. In a segment at x 5 that is 198 px wide, a
        // glyph, a 60 px label and a 20 px badge take 20 + 60 + 26 = 106 px and start at 5 + 99 -
        // 53 = 51.
        double x0 = r.x() + r.width() / 2 - content / 2;
        if (s.codePoint != 0) {
            QColor glyph = s.accent;
            if (dark && glyph.lightness() <= 134)
                glyph = glyph.lighter(135);
            else if (!dark && glyph.lightness() > 125)
                glyph = glyph.darker(118);
            p.drawPixmap(visualBox(this, QRectF(x0, r.y() + r.height() / 2 - 7, 14, 14)).topLeft(),
                         glyphPixmap(s.codePoint, glyph, 14, 2.0));
            x0 += 20;
        }
        const QColor labelColor = (current || hovered) ? pick(dark, "#FFFFFF", "#090D16") : pick(dark, "#E2E8F0", "#1E293B");
        p.setFont(f);
        p.setPen(labelColor);
        p.drawText(visualBox(this, QRectF(x0, r.y(), labelWidth + 2, r.height())),
                   leadingEdge(this) | Qt::AlignVCenter | Qt::TextSingleLine, s.label);
        if (!s.badge.isEmpty()) {
            const QRectF pill =
                visualBox(this, QRectF(x0 + labelWidth + 6, r.y() + r.height() / 2 - 9.5, badgeWidth, 19));
            QColor fill = s.accent;
            fill.setAlpha(current ? 46 : 30);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(pill, 9.5, 9.5);
            p.setFont(badgeFont);
            p.setPen(current ? (dark ? QColor(Qt::white) : s.accent.darker(115)) : pick(dark, "#E2E8F0", "#1E293B"));
            p.drawText(pill, Qt::AlignCenter, s.badge);
        }
    }
}

// ---------------------------------------------------------------- SmoothStackedWidget

namespace {

// A page's fade draws the page through QWidget::render, and render first
// sends the pending move and resize events of the page's whole window,
// recursively, widgets not shown included: the first fade would lay out
// every page built and never shown. Those events are owed to a widget only
// when it is shown (its show sends them), so while the fade draws, widgets
// not shown keep theirs, held aside and given back as they were.
class PageFadeEffect : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter *painter) override
    {
        // Each frame of the fade would draw the whole page again, widget by
        // widget, to change only its opacity: the page is drawn once, as the
        // fade begins, and every frame shows that picture; the page itself
        // shows again as the fade ends. A new size or place draws it afresh.
        auto *page = qobject_cast<QWidget *>(parent());
        // The effect must be created with the page as its parent; with another kind of parent it
        // draws nothing.
        if (!page) return;
        const QTransform place = painter->worldTransform();
        if (m_picture.isNull() || m_pageSize != page->size() || m_place != place ||
            m_pictureRatio != painter->device()->devicePixelRatio()) {
            m_picture = pagePicture(page);
            m_pageSize = page->size();
            m_place = place;
            m_pictureRatio = painter->device()->devicePixelRatio();
        }
        if (m_picture.isNull()) return;
        painter->save();
        painter->setOpacity(opacity());
        // The picture is in device coordinates, position included, so the painter's transform must
        // be reset or the page's offset would be applied twice. The save and restore around it
        // protect the caller's painter.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }

private:
    // Takes the picture between two steps that belong together: pending move and resize flags of
    // widgets not shown are cleared and noted, then set again afterwards. Skipping the second step
    // would leave those widgets without the events they are due when shown.
    QPixmap pagePicture(QWidget *page)
    {
        struct Held {
            QWidget *widget;
            bool move;
            bool resize;
        };
        std::vector<Held> held;
        // The lambda receives itself as an argument because it cannot name itself in order to
        // recurse. Once an ancestor is hidden, everything below counts as not shown, even a widget
        // that was not hidden itself.
        const auto holdUnder = [&held](auto &self, QWidget *parent, bool hidden) -> void {
            for (QObject *child : parent->children()) {
                auto *w = qobject_cast<QWidget *>(child);
                if (!w) continue;
                const bool notShown = hidden || w->isHidden();
                if (notShown) {
                    const bool move = w->testAttribute(Qt::WA_PendingMoveEvent);
                    const bool resize = w->testAttribute(Qt::WA_PendingResizeEvent);
                    if (move || resize) {
                        held.push_back({w, move, resize});
                        w->setAttribute(Qt::WA_PendingMoveEvent, false);
                        w->setAttribute(Qt::WA_PendingResizeEvent, false);
                    }
                }
                self(self, w, notShown);
            }
        };
        holdUnder(holdUnder, page->window(), false);
        // Also stores in m_offset where the picture belongs, so the offset and the picture are
        // renewed together and must be used together.
        const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
        for (const Held &h : held) {
            if (h.move) h.widget->setAttribute(Qt::WA_PendingMoveEvent, true);
            if (h.resize) h.widget->setAttribute(Qt::WA_PendingResizeEvent, true);
        }
        return picture;
    }

    QPixmap m_picture;
    QPoint m_offset;
    QSize m_pageSize;
    QTransform m_place;
    qreal m_pictureRatio = 1;
};

} // namespace

SmoothStackedWidget::SmoothStackedWidget(QWidget *parent) : QStackedWidget(parent) {}

QSize SmoothStackedWidget::sizeHint() const
{
    QLayout *pages = layout();
    // The base class asks for the layout's total hint, which can query pages for a height at a
    // given width. Unless that is wanted, the layout's plain hint is used, and the margins of the
    // stack have to be added by hand.
    if (m_hintAsksPageHeights || !pages) return QStackedWidget::sizeHint();
    const QMargins margins = contentsMargins();
    return pages->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Does a page's first layout and painting ahead of time, so the later switch has less to do. An
// invalid index, the current page and a visible page are left alone.
void SmoothStackedWidget::prepareToShow(int index)
{
    QWidget *page = widget(index);
    if (!page || index == currentIndex() || page->isVisible()) return;
    // The room the stack gives the page it shows.
    const QRect room = contentsRect();
    // An empty area means the stack has no usable size yet, so a layout made now would not fit the
    // one used later.
    if (room.isEmpty()) return;
    page->setGeometry(room);
    // Painting a hidden widget lays out its tree first (its own, not the
    // other hidden pages'); the picture itself is not kept.
    QImage sheet(room.size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    // The image has physical pixels while rendering counts in logical ones: a page of 800 x 600 at
    // ratio 2 gets an image of 1600 x 1200, and this setting makes the page fill it.
    sheet.setDevicePixelRatio(devicePixelRatio());
    sheet.fill(Qt::transparent);
    page->render(&sheet);
}

// The page is switched immediately in every case, and the fade is only decoration on top, so code
// that runs after the call already finds the new current widget.
void SmoothStackedWidget::fadeToIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex()) {
        setCurrentIndex(index);
        return;
    }
    // A request during a fade ends that fade and switches without a new one, so quick clicking
    // does not queue animations. Removing the effect deletes it, and the animation stops because
    // its target is gone.
    if (m_fading) {
        if (QWidget *page = currentWidget())
            page->setGraphicsEffect(nullptr);
        setCurrentIndex(index);
        m_fading = false;
        return;
    }
    QWidget *page = widget(index);
    setCurrentIndex(index);
    if (!page)
        return;
    m_fading = true;
    auto *effect = new PageFadeEffect(page);
    // The starting opacity is set directly as well, so a paint before the animation's first step
    // does not show the page at full strength.
    effect->setOpacity(0.32);
    page->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setObjectName(QStringLiteral("PageFadeIn"));
    animation->setDuration(140);
    animation->setStartValue(0.32);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guardedPage(page);
    connect(animation, &QPropertyAnimation::finished, this, [this, guardedPage]() {
        // The page may have been removed while the fade ran, hence the guarded pointer. Taking the
        // effect off lets the live page paint itself again in place of the stored picture.
        if (guardedPage)
            guardedPage->setGraphicsEffect(nullptr);
        m_fading = false;
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace solvanta
