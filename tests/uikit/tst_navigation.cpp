/*
 * Drives a sidebar entry, a segmented bar and a fading page stack through synthetic mouse events,
 * property calls and offscreen renders, then compares geometry, signals and pixels with exact or
 * near-exact values. The helpers turn a widget into an image and an image into the span of white
 * columns, so that painting can be checked against the boxes the widgets report. Right-to-left
 * cases build a left-to-right twin of the same size and expect its mirror image. Fade cases show a
 * real window, pause the running animation and set its time by hand, so each frame is fixed and
 * does not depend on the clock. Small recording widgets count paints, resizes and height queries,
 * which shows when the stack does its work as well as what ends up on screen.
 */
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace solvanta;

namespace {

// Reflects a box about the vertical centre line of a strip `width` wide. A box at x 10, 20 wide,
// in a strip of 220 lands at 220 - 10 - 20 = 190. Height, y and size stay as they were, and
// mirroring twice gives the box back.
QRectF mirrored(const QRectF &box, int width)
{
    return QRectF(width - box.x() - box.width(), box.y(), box.width(), box.height());
}

QImage renderedEntry(SidebarNavItem &item)
{
    QImage image(item.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and DrawChildren alone paints no background. Without
    // this fill, leftover memory could pass for white.
    image.fill(Qt::transparent);
    item.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // the entry alone, no window fill
    return image;
}

// Glyph and text of an active entry are white on its blue card.
bool isWhite(QRgb p, int floor)
{
    // The alpha test comes first in effect: a pixel the render left transparent is rejected
    // whatever its colour. `floor` applies to the three channels alike, so a saturated colour
    // fails on its weakest one.
    return qAlpha(p) == 255 && qRed(p) >= floor && qGreen(p) >= floor && qBlue(p) >= floor;
}

bool columnHasWhite(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (isWhite(image.pixel(x, y), 200)) return true;
    return false;
}

// Gives the first and last column holding at least one pixel that passes isWhite, or {-1, -1} when
// there is none. Columns between the two may be empty, so this is an outer extent and no proof of
// a solid area.
std::pair<int, int> spanOf(const QImage &image, int floor)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (isWhite(image.pixel(x, y), floor)) {
                if (first < 0) first = x;
                last = x;
                // One match settles a column, so the scan moves on to the next x.
                break;
            }
    return {first, last};
}

// The floor of 200 lets in the softened edges of antialiased text, which blend towards the card
// colour.
std::pair<int, int> whiteSpan(const QImage &image)
{
    return spanOf(image, 200);
}
// Takes only full white, so that near-white shades around a segment's card do not widen the span.
std::pair<int, int> pureWhiteSpan(const QImage &image)
{
    return spanOf(image, 255);
}

// Notes the size each resize event brings it.
class ResizeNote : public QWidget {
public:
    using QWidget::QWidget;
    // Kept in order of delivery. An empty list means no resize event has arrived yet, even if
    // size() has already changed, which is the difference the hidden-page test relies on.
    QList<QSize> sizes;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        sizes << event->size();
        QWidget::resizeEvent(event);
    }
};

// Counts the times it is painted.
class PaintNote : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    // Draws nothing itself, so it leaves its parent's colour visible while still counting each
    // paint event.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Returns a page without a parent; the callers hand it to a stack straight away. A plain QWidget
// inside another does not fill itself with its palette's window colour unless autoFillBackground
// is on, so both settings are needed.
QWidget *filledPage(const QColor &colour)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
    return page;
}

// A window of one page stack, its background in `colour`.
struct StackWindow {
    // Held by value and the parent of the stack, so leaving the test's scope destroys the stack
    // and its pages too. `stack` is only a pointer into that tree.
    QWidget window;
    SmoothStackedWidget *stack = nullptr;
    explicit StackWindow(const QColor &colour)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colour);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        // The 10 px border leaves window background showing around the stack, where fadeFrames
        // samples a pixel. It also makes the stack 780 - 20 = 760 wide.
        layout->setContentsMargins(10, 10, 10, 10);
        stack = new SmoothStackedWidget(&window);
        layout->addWidget(stack);
        window.resize(780, 420);
    }
};

// A page whose height depends on its width; counts the times it is asked.
class HeightForWidthPage : public QWidget {
public:
    // `area` divided by the width gives the height: 60000 at 500 wide is 120, and 20000 is 40.
    HeightForWidthPage(const QSize &hint, int area) : m_hint(hint), m_area(area)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A widget without a layout reports hasHeightForWidth() from this policy flag; overriding
        // heightForWidth() alone would not announce it.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Mutable because heightForWidth() is const yet has to count its calls. Tests may reset it
    // between steps.
    mutable int asked = 0;
    QSize sizeHint() const override { return m_hint; }
    int heightForWidth(int width) const override
    {
        ++asked;
        // The lower bound of 1 keeps a zero or negative width from dividing by zero or giving a
        // negative height.
        return m_area / std::max(width, 1);
    }

private:
    QSize m_hint;
    int m_area;
};

// Looks the animation up by object name among the page's descendants. The result is null when
// there is none, so the tests verify it before using it.
QPropertyAnimation *pageFade(QWidget *page)
{
    return page->findChild<QPropertyAnimation *>(QStringLiteral("PageFadeIn"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` fills the table for its
// namesake, which then runs once per row and reads it with QFETCH. A failed QCOMPARE or QVERIFY
// returns from the function it stands in, so the helpers above return values and leave the
// checking to these slots.
class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void sidebarCompact()
    {
        SidebarNavItem item(QStringLiteral("Point of Sale"), 0xF07A, QStringLiteral("F2"));
        QCOMPARE(item.height(), 40);
        item.setCompact(true);
        // Repeating the call must change nothing: the height below is 34 and not reduced a second
        // time.
        item.setCompact(true);
        QCOMPARE(item.height(), 34);
        // The hint keeps the full 40 px while the entry is compact; only the actual height
        // shrinks.
        QCOMPARE(item.sizeHint(), QSize(220, 40));
        item.setCompact(false);
        QCOMPARE(item.height(), 40);
        QCOMPARE(item.property("label").toString(), QStringLiteral("Point of Sale"));
        // Goes through the meta-object by name, so this also proves the property is writable and
        // reaches the same value that label() returns.
        item.setProperty("label", QStringLiteral("Mauzo"));
        QCOMPARE(item.label(), QStringLiteral("Mauzo"));
    }

    void sidebarClicks()
    {
        SidebarNavItem item(QStringLiteral("Reports"), 0xF200, QString());
        item.resize(220, 40);
        QSignalSpy spy(&item, &SidebarNavItem::clicked);
        QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(spy.count(), 1);
        QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 20));
        // The entry is 220 wide, so x = 400 lies outside it. The click is decided at the release,
        // and a press alone does not count.
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(400, 20)); // dragged off
        QCOMPARE(spy.count(), 1);
        QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 20));
        // Leaving in the middle of a press cancels it. sendEvent delivers at once, so the flags
        // can be read on the next lines, and the release that follows inside the entry must not
        // add a click.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&item, &leave);
        QVERIFY(!item.isPressed());
        QVERIFY(!item.isHovered());
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(spy.count(), 1);
    }

    // A long label is elided inside its own box: it never runs under the shortcut
    // hint, and a narrow entry still keeps a 20 px box rather than a negative one.
    void sidebarPaintsLongLabels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addRow("wide") << 220 << false;
        QTest::addRow("narrow") << 30 << false;
        QTest::addRow("wide, right to left") << 220 << true;
        QTest::addRow("narrow, right to left") << 30 << true;
    }
    void sidebarPaintsLongLabels()
    {
        QFETCH(int, width);
        QFETCH(bool, rightToLeft);
        // Three hundred letters exceed the label's box at both widths, so eliding has to happen.
        SidebarNavItem item(QString(300, QLatin1Char('x')), 0xF200, QStringLiteral("Ctrl+K"));
        item.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // An active entry has white text, which is what columnHasWhite looks for.
        item.setActive(true);
        item.resize(width, 40);
        const QRectF label = item.labelBox();
        const QRectF hint = item.hintBox();
        // At 30 wide the subtraction 30 - 43 - hint - 18 is negative, so the floor of 20 applies.
        // At 220 the label gets what the hint and the fixed amounts leave.
        QCOMPARE(label.width(), width == 30 ? 20.0 : 220.0 - 43 - hint.width() - 18);
        QCOMPARE(label.height(), 40.0);
        if (width == 30) return; // the box reaches past the entry; painting clips it
        QVERIFY(label.left() >= 0 && label.right() <= width);
        // Eight clear pixels between label and hint, and the painted label keeps to them.
        const QRectF gap = rightToLeft ? QRectF(hint.right(), 0, label.left() - hint.right(), 40)
                                       : QRectF(label.right(), 0, hint.left() - label.right(), 40);
        QCOMPARE(gap.width(), 8.0);
        const QImage image = renderedEntry(item);
        // One column is skipped at each end, where a fractional box edge may share a pixel. With a
        // gap from 150 to 158 the loop checks columns 151 to 156.
        for (int x = int(gap.left()) + 1; x < int(gap.right()) - 1; ++x)
            QVERIFY2(!columnHasWhite(image, x), qPrintable(QStringLiteral("label paints at x=%1").arg(x)));
    }

    // Under a right-to-left layout the entry is painted as its mirror image:
    // glyph at the right edge, label right-aligned before it, hint at the left.
    void sidebarMirrorsRightToLeft_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("compact");
        QTest::addRow("plain") << "Reports"
                               << "" << false;
        QTest::addRow("with a hint") << "Point of Sale"
                                     << "F2" << false;
        QTest::addRow("compact sub-entry") << "Stock"
                                           << "" << true;
        QTest::addRow("arabic label") << QStringLiteral("نظرة عامة") << "F1" << false;
    }
    void sidebarMirrorsRightToLeft()
    {
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(bool, compact);
        SidebarNavItem ltr(label, 0xF200, hint);
        SidebarNavItem rtl(label, 0xF200, hint);
        rtl.setLayoutDirection(Qt::RightToLeft);
        for (SidebarNavItem *item : {&ltr, &rtl}) {
            // Compact comes before the resize because it changes the height, which the resize then
            // passes on unchanged.
            item->setCompact(compact);
            item->setActive(true);
            item->resize(220, item->height());
        }
        const int W = 220;
        QCOMPARE(rtl.glyphBox(), mirrored(ltr.glyphBox(), W));
        QCOMPARE(rtl.labelBox(), mirrored(ltr.labelBox(), W));
        // An entry without a hint reports a null box in both directions. Mirroring a null box
        // would move it to x = 220, so it needs its own expected value.
        QCOMPARE(rtl.hintBox(), hint.isEmpty() ? QRectF() : mirrored(ltr.hintBox(), W));
        QVERIFY(rtl.glyphBox().left() > rtl.labelBox().left());

        // The painting follows: glyph and text (white on the active entry) span
        // the mirror image of the left-to-right span.
        const auto [ltrFirst, ltrLast] = whiteSpan(renderedEntry(ltr));
        const auto [rtlFirst, rtlLast] = whiteSpan(renderedEntry(rtl));
        QVERIFY(ltrFirst >= 0 && rtlFirst >= 0);
        // Pixel columns run from 0 to 219, so column c mirrors to 219 - c: a left-to-right span
        // starting at 14 should end at 205. The slack of two columns is there because the letters
        // are moved and not flipped, so their edges need not match exactly.
        QVERIFY2(qAbs(rtlLast - (W - 1 - ltrFirst)) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(rtlLast).arg(ltrFirst)));
        QVERIFY2(qAbs(rtlFirst - (W - 1 - ltrLast)) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(rtlFirst).arg(ltrLast)));
        QVERIFY(columnHasWhite(renderedEntry(rtl), int(rtl.glyphBox().center().x())));
        if (hint.isEmpty()) // else the hint sits where the glyph was
            QVERIFY(!columnHasWhite(renderedEntry(rtl), int(ltr.glyphBox().center().x())));
    }

    void segmentHitTest_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addRow("150 selects 2") << 150.0 << 2 << false;
        QTest::addRow("left margin belongs to 0") << 2.0 << 0 << false;
        QTest::addRow("right margin belongs to none") << 206.0 << -1 << false;
        QTest::addRow("50 selects 0") << 50.0 << 0 << false;
        // Mirrored: the first segment sits at the right edge.
        QTest::addRow("right to left: 150 selects 0") << 150.0 << 0 << true;
        QTest::addRow("right to left: 50 selects 2") << 50.0 << 2 << true;
        QTest::addRow("right to left: right margin belongs to 0") << 206.0 << 0 << true;
        QTest::addRow("right to left: left margin belongs to none") << 2.0 << -1 << true;
    }
    void segmentHitTest()
    {
        QFETCH(qreal, x);
        QFETCH(int, expected);
        QFETCH(bool, rightToLeft);
        SegmentedBar bar;
        bar.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        bar.addSegment(QStringLiteral("All"));
        bar.addSegment(QStringLiteral("Open"));
        bar.addSegment(QStringLiteral("Paid"));
        // Hiding the middle segment leaves two on screen but does not renumber them: the second
        // visible one still answers to index 2.
        bar.setSegmentVisible(1, false);
        bar.resize(208, 44);
        QCOMPARE(bar.segmentAt(QPointF(x, 20)), expected);
        QSignalSpy spy(&bar, &SegmentedBar::currentChanged);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(int(x), 20));
        // The first segment is current without being chosen. A press on no segment leaves it so,
        // and a press on segment 0 changes nothing, so only an expected index above 0 gives a
        // signal.
        QCOMPARE(bar.currentIndex(), expected == -1 ? 0 : expected);
        QCOMPARE(spy.count(), expected > 0 ? 1 : 0);
    }

    void hidingSegments()
    {
        SegmentedBar bar;
        for (const char *l : {"A", "B", "C"})
            bar.addSegment(QString::fromLatin1(l));
        bar.setCurrentIndex(1);
        QSignalSpy spy(&bar, &SegmentedBar::currentChanged);
        // Hiding the current segment hands the selection to a visible one and reports it with a
        // single signal: here from 1 to 0, later from 0 to 2 past the hidden 1.
        bar.setSegmentVisible(1, false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 0);
        QCOMPARE(bar.currentIndex(), 0);
        bar.setCurrentIndex(1); // hidden
        bar.setCurrentIndex(0); // current
        QCOMPARE(spy.count(), 1);
        bar.setSegmentVisible(0, false);
        bar.setSegmentVisible(2, false);
        QCOMPARE(spy.count(), 2); // 0 hidden -> 2 current; hiding 2 leaves nothing visible
        // The index stays at 2 although that segment is now hidden, so a current index does not
        // prove there is a visible segment.
        QCOMPARE(bar.currentIndex(), 2);
        QCOMPARE(bar.visibleSegmentCount(), 0);
    }

    void segmentedBarMirrorsRightToLeft()
    {
        SegmentedBar ltr;
        SegmentedBar rtl;
        rtl.setLayoutDirection(Qt::RightToLeft);
        for (SegmentedBar *bar : {&ltr, &rtl}) {
            bar->addSegment(QStringLiteral("Overview"), 0xF05A, QColor(QStringLiteral("#4F46E5")));
            bar->addSegment(QStringLiteral("Hidden"));
            bar->addSegment(QStringLiteral("Open"), 0, QColor(QStringLiteral("#059669")));
            bar->addSegment(QStringLiteral("Paid"));
            bar->setSegmentBadge(2, QStringLiteral("12"));
            bar->setSegmentVisible(1, false);
            bar->resize(428, 44);
        }
        // A hidden segment has a null box, which is why index 1 is left out of the mirror loop
        // below.
        QCOMPARE(rtl.segmentBox(1), QRectF());
        for (int i : {0, 2, 3}) {
            QCOMPARE(rtl.segmentBox(i), mirrored(ltr.segmentBox(i), 428));
            // Hit testing has to agree with the box: the centre of segment i must lead back to i
            // in either direction.
            QCOMPARE(rtl.segmentAt(rtl.segmentBox(i).center()), i);
            QCOMPARE(ltr.segmentAt(ltr.segmentBox(i).center()), i);
        }
        QVERIFY(rtl.segmentBox(0).left() > rtl.segmentBox(3).left());

        // The current segment's white card is painted where its box is.
        for (int current : {0, 3}) {
            for (SegmentedBar *bar : {&ltr, &rtl}) {
                bar->setCurrentIndex(current);
                QImage image(bar->size(), QImage::Format_ARGB32);
                image.fill(Qt::transparent);
                bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                const auto [first, last] = pureWhiteSpan(image);
                const QRectF box = bar->segmentBox(current);
                // Full white may stray at most one pixel past the box, which allows for fractional
                // edges.
                QVERIFY2(first >= int(box.left()) - 1 && last <= int(box.right()) + 1,
                         qPrintable(QStringLiteral("white %1..%2 outside %3..%4")
                                        .arg(first)
                                        .arg(last)
                                        .arg(box.left())
                                        .arg(box.right())));
                // Rules out a few stray white pixels passing as the card. With no white at all
                // both ends are -1 and the difference is 0, which fails here.
                QVERIFY(last - first > box.width() / 2);
            }
        }
        // A click at the right edge picks the first segment.
        QSignalSpy spy(&rtl, &SegmentedBar::currentChanged);
        // The loop above left segment 3 current, so picking 0 is a real change and must signal
        // once.
        QTest::mousePress(&rtl, Qt::LeftButton, {}, rtl.segmentBox(0).center().toPoint());
        QCOMPARE(rtl.currentIndex(), 0);
        QCOMPARE(spy.count(), 1);
    }

    void emptyBar()
    {
        SegmentedBar bar;
        QCOMPARE(bar.sizeHint(), QSize(240, 44));
        bar.resize(240, 44);
        QImage image(bar.size(), QImage::Format_ARGB32);
        // The image is left unfilled because its pixels are not read; the render only has to get
        // through with no segments.
        bar.render(&image);
        QCOMPARE(bar.segmentAt(QPointF(10, 10)), -1);
    }

    void invokableSegmentMethods()
    {
        SegmentedBar bar;
        bar.addSegment(QStringLiteral("Overview"), 0xF05A, QColor(QStringLiteral("#4F46E5")));
        int n = 0;
        // invokeMethod returns false when the name or the argument types match no invokable
        // method, so the check covers the signature as well as the call.
        QVERIFY(QMetaObject::invokeMethod(&bar, "segmentCount", Q_RETURN_ARG(int, n)));
        QCOMPARE(n, 1);
        QVERIFY(QMetaObject::invokeMethod(&bar, "setSegmentLabel", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("Muhtasari"))));
        QString label;
        QVERIFY(QMetaObject::invokeMethod(&bar, "segmentLabel", Q_RETURN_ARG(QString, label), Q_ARG(int, 0)));
        QCOMPARE(label, QStringLiteral("Muhtasari"));
        // An index past the end, here 5 with one segment, gives an empty label.
        QVERIFY(bar.segmentLabel(5).isEmpty());
    }

    void fadeSwitching()
    {
        // Not shown at any point: the switching rules are checked without a window. The first page
        // added becomes the current one, index 0.
        SmoothStackedWidget stack;
        auto *a = new QWidget;
        auto *b = new QWidget;
        auto *c = new QWidget;
        stack.addWidget(a);
        stack.addWidget(b);
        stack.addWidget(c);
        stack.fadeToIndex(0); // current: no fade
        QVERIFY(!stack.isFading());
        stack.fadeToIndex(7); // invalid: ignored
        QVERIFY(!stack.isFading());
        QCOMPARE(stack.currentIndex(), 0);
        stack.fadeToIndex(1);
        QVERIFY(stack.isFading());
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(b->graphicsEffect());
        // Interrupting must clean up the page that was fading in, b, and give the new one, c, no
        // effect either; otherwise a page could stay half transparent.
        stack.fadeToIndex(2); // during a fade: at once
        QCOMPARE(stack.currentIndex(), 2);
        QVERIFY(!stack.isFading());
        QVERIFY(!b->graphicsEffect());
        QVERIFY(!c->graphicsEffect());

        stack.fadeToIndex(0);
        auto *anim = a->findChild<QPropertyAnimation *>(QStringLiteral("PageFadeIn"));
        QVERIFY(anim);
        QCOMPARE(anim->duration(), 140);
        // Setting the time to the full duration ends the animation at once, without an event loop,
        // so the effect must already be gone on the next lines.
        anim->setCurrentTime(140);
        QVERIFY(!stack.isFading());
        QVERIFY(!a->graphicsEffect());
    }

    // A page never shown keeps the resize its widgets are owed while another
    // page fades in: the fade lays out only what it draws, and the page's own
    // show then brings its widgets the size their layout depends on.
    void fadeLeavesHiddenPagesTheirResize()
    {
        StackWindow w(QColor(QStringLiteral("#F1F5F9")));
        auto *first = new QWidget;
        auto *fading = new QWidget;
        auto *painted = new PaintNote(fading);
        // A fixed size gives it an area to be painted in, since the page has no layout to size it.
        painted->setGeometry(0, 0, 200, 100);
        auto *later = new QWidget;
        auto *laterLayout = new QVBoxLayout(later);
        auto *grid = new ResponsiveFormGrid(160, 4, later);
        for (const char *label : {"Name", "Phone", "Email", "Town"})
            grid->addField(QString::fromLatin1(label), new QLineEdit);
        laterLayout->addWidget(grid);
        auto *note = new ResizeNote(later);
        note->setMinimumHeight(40);
        laterLayout->addWidget(note);
        w.stack->addWidget(first);
        w.stack->addWidget(fading);
        w.stack->addWidget(later);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        // Laid out while hidden: its widgets' resize events wait for its show.
        later->setGeometry(w.stack->rect());
        // Positions the children without showing them, so `note` has its final size while its list
        // of resize events is still empty.
        later->layout()->activate();
        const QSize noteSize = note->size();
        // The stack is 760 wide, and the page's own layout margins take a little off that.
        QVERIFY(noteSize.width() > 700);
        QVERIFY(note->sizes.isEmpty());
        // The grid still has one column in spite of the width, because it has not yet been told of
        // it.
        QCOMPARE(grid->columnCount(), 1);

        w.stack->fadeToIndex(1);
        QVERIFY(fading->graphicsEffect());
        QVERIFY(pageFade(fading));
        // Pausing stops the timer from moving the fade on, so the times set below are exact.
        pageFade(fading)->pause();
        pageFade(fading)->setCurrentTime(40);
        const int paintsBefore = painted->paints;
        w.window.repaint(); // a frame of the fade, drawn through its effect
        QVERIFY(painted->paints > paintsBefore);
        QVERIFY(fading->graphicsEffect());
        QVERIFY2(note->sizes.isEmpty(), "the fade sent a hidden page's resize");
        QCOMPARE(grid->columnCount(), 1);
        pageFade(fading)->setCurrentTime(140);
        QVERIFY(!w.stack->isFading());

        // This switch shows `later` for the first time, which is when the owed resize events are
        // due.
        w.stack->fadeToIndex(2);
        w.window.repaint();
        // Lets posted events, such as layout requests, take effect before the sizes are read.
        QCoreApplication::processEvents();
        QVERIFY(!note->sizes.isEmpty());
        QCOMPARE(note->sizes.last(), note->size());
        QCOMPARE(note->size(), noteSize);
        // The width was there before; only the delivered resize lets the grid spread its four
        // fields.
        QCOMPARE(grid->columnCount(), 4);
    }

    // The fade draws its page once, as it begins, and each frame shows that
    // picture at the frame's opacity; the page draws itself afresh when it is
    // given a new size and as the fade ends, with what changed meanwhile.
    void fadeDrawsItsPageOnce()
    {
        const QColor canvas(QStringLiteral("#F1F5F9"));
        const QColor blue(QStringLiteral("#1D4ED8"));
        StackWindow w(canvas);
        w.stack->addWidget(filledPage(QColor(Qt::white)));
        QWidget *fading = filledPage(blue);
        auto *painted = new PaintNote(fading);
        painted->setGeometry(0, 0, 200, 100);
        w.stack->addWidget(fading);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        w.stack->fadeToIndex(1);
        QPropertyAnimation *fade = pageFade(fading);
        QVERIFY(fade);
        fade->pause();
        fade->setCurrentTime(10);
        const int before = painted->paints;
        w.window.repaint();
        const int drawn = painted->paints;
        // Exactly one paint: the picture is made in this first frame, and the frames at 40, 70 and
        // 100 ms must reuse it.
        QCOMPARE(drawn, before + 1);
        for (int at : {40, 70, 100}) {
            fade->setCurrentTime(at);
            w.window.repaint();
        }
        QCOMPARE(painted->paints, drawn);
        // Lies beyond the 200 x 100 corner of the counting widget, so only the page's own fill is
        // sampled.
        const QPoint inside = fading->mapTo(&w.window, QPoint(300, 150));
        const QColor frame = w.window.grab().toImage().pixelColor(inside);
        // At 100 ms the opacity is about 0.984, so red comes out near 32 instead of the page's 29:
        // close to the final colour but still not equal to it.
        QVERIFY2(frame != blue && frame != canvas, qPrintable(frame.name())); // still part way

        // The layout passes the new size on to the stack and its page, so the stored picture no
        // longer fits.
        w.window.resize(w.window.size() + QSize(40, 30));
        QCoreApplication::processEvents();
        w.window.repaint();
        QVERIFY(painted->paints > drawn);

        // Requested while the stored picture is still in use; the change has to appear once the
        // fade ends.
        painted->update();
        fade->setCurrentTime(140);
        QVERIFY(!w.stack->isFading());
        // Read after the fade has ended, so the paint counted next comes from the page drawing
        // itself directly.
        const int ended = painted->paints;
        w.window.repaint();
        QVERIFY(painted->paints > ended);
        QCOMPARE(w.window.grab().toImage().pixelColor(fading->mapTo(&w.window, QPoint(300, 150))), blue);
    }

    // A stack's size hint asks each page for its height at the stack's width,
    // unless told not to: then it is the largest of the pages' own hints and
    // no page is asked, whether or not the stack follows its pages' heights.
    void stackSizeHint_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<bool>("pagesAsked");
        // The pages' hints are 300x80 and 500x60; at 500 wide their heights are 120 and 40.
        QTest::newRow("follows its pages") << true << true << QSize(500, 120) << true;
        QTest::newRow("takes the room given") << false << true << QSize(500, 120) << true;
        // Width and height come from different pages: 500 from the second hint and 80 from the
        // first, where asking would give 120.
        QTest::newRow("takes the room given, hint from the pages' hints") << false << false << QSize(500, 80)
                                                                          << false;
    }

    void stackSizeHint()
    {
        QFETCH(bool, follows);
        QFETCH(bool, asks);
        QFETCH(QSize, hint);
        QFETCH(bool, pagesAsked);
        SmoothStackedWidget stack;
        stack.setHeightFollowsPages(follows);
        stack.setHintAsksPageHeights(asks);
        auto *shown = new HeightForWidthPage(QSize(300, 80), 60000);
        auto *hidden = new HeightForWidthPage(QSize(500, 60), 20000);
        stack.addWidget(shown);
        stack.addWidget(hidden);
        // Only the first setting decides this; whether pages are asked for the hint is independent
        // of it.
        QCOMPARE(stack.hasHeightForWidth(), follows);
        QCOMPARE(stack.sizeHint(), hint);
        QCOMPARE(shown->asked > 0, pagesAsked);
        // The page that is not current is asked too, since the hint covers the largest of the
        // pages.
        QCOMPARE(hidden->asked > 0, pagesAsked);
        // Switching pages asks for the hint again: still no page asked.
        shown->asked = hidden->asked = 0;
        stack.setCurrentIndex(1);
        QCOMPARE(stack.sizeHint(), hint);
        QCOMPARE(hidden->asked > 0, pagesAsked);
    }

    // What is on screen while a page fades in: the page over what is behind
    // it at the fade's opacity, from 0.32 to whole in 140 ms, easing out
    // (a cubic), and the page alone once it has run.
    void fadeFrames_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("start") << 0;
        QTest::newRow("a quarter") << 35;
        QTest::newRow("half") << 70;
        QTest::newRow("three quarters") << 105;
        QTest::newRow("near the end") << 130;
        QTest::newRow("end") << 140;
    }

    void fadeFrames()
    {
        QFETCH(int, ms);
        const QColor behind(QStringLiteral("#F8FAFC"));
        const QColor fromColour(QStringLiteral("#0F766E"));
        const QColor toColour(QStringLiteral("#7C3AED"));
        StackWindow w(behind);
        auto *from = filledPage(fromColour);
        auto *to = filledPage(toColour);
        w.stack->addWidget(from);
        w.stack->addWidget(to);
        w.stack->addWidget(new QLabel(QStringLiteral("never shown")));
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        w.stack->fadeToIndex(1);
        QPropertyAnimation *fade = pageFade(to);
        QVERIFY(fade);
        fade->pause();
        fade->setCurrentTime(ms);
        const double x = ms / 140.0;
        // At 35 ms x is 0.25, so 1 - 0.75³ = 0.578 and the opacity is 0.32 + 0.68 × 0.578 = 0.713.
        // At 0 ms it is 0.32 and at 140 ms exactly 1.
        const double opacity = 0.32 + 0.68 * (1.0 - std::pow(1.0 - x, 3));
        QCOMPARE(w.stack->isFading(), ms < 140);
        QCOMPARE(bool(to->graphicsEffect()), ms < 140);

        const QImage frame = w.window.grab().toImage();
        // The stack's geometry is in its parent's coordinates, and the parent is the window being
        // grabbed, so no mapping is needed.
        const QPoint centre = w.stack->geometry().center();
        const QColor seen = frame.pixelColor(centre);
        // Blends with the window's colour and not with `fromColour`: the outgoing page is no
        // longer drawn beneath. At 0 ms red is 0.32 × 124 + 0.68 × 248 = 208.3.
        const auto blend = [&](int page, int back) { return opacity * page + (1.0 - opacity) * back; };
        const QString where = QStringLiteral("seen %1 at %2 ms").arg(seen.name()).arg(ms);
        // The slack of 2.5 levels covers rounding to 8 bits in the stored picture and in the
        // blend.
        QVERIFY2(std::abs(seen.red() - blend(toColour.red(), behind.red())) <= 2.5, qPrintable(where));
        QVERIFY2(std::abs(seen.green() - blend(toColour.green(), behind.green())) <= 2.5, qPrintable(where));
        QVERIFY2(std::abs(seen.blue() - blend(toColour.blue(), behind.blue())) <= 2.5, qPrintable(where));
        // Outside the stack the window is untouched by the fade.
        QCOMPARE(frame.pixelColor(3, 3), behind);
    }
};

// Supplies a main() that creates the QApplication before any widget and then runs the slots. The
// include after it brings in the meta-object code, which a Q_OBJECT class defined in a source file
// needs.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
