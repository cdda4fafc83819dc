#include "uikit/Navigation.h"

#include <QGraphicsEffect>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void sidebarCompact()
    {
        SidebarNavItem item(QStringLiteral("Point of Sale"), 0xF07A, QStringLiteral("F2"));
        QCOMPARE(item.height(), 40);
        item.setCompact(true);
        item.setCompact(true);
        QCOMPARE(item.height(), 34);
        QCOMPARE(item.sizeHint(), QSize(220, 40));
        item.setCompact(false);
        QCOMPARE(item.height(), 40);
        QCOMPARE(item.property("label").toString(), QStringLiteral("Point of Sale"));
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
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(400, 20)); // dragged off
        QCOMPARE(spy.count(), 1);
        QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 20));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&item, &leave);
        QVERIFY(!item.isPressed());
        QVERIFY(!item.isHovered());
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(spy.count(), 1);
    }

    void sidebarPaintsLongLabels()
    {
        SidebarNavItem item(QString(300, QLatin1Char('x')), 0xF200, QStringLiteral("Ctrl+K"));
        for (int w : {220, 30}) {
            item.resize(w, 40);
            QImage image(item.size(), QImage::Format_ARGB32);
            item.render(&image); // narrow entries keep a 20 px text box: no crash, no negative rects
        }
    }

    void segmentHitTest_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("expected");
        QTest::addRow("150 selects 2") << 150.0 << 2;
        QTest::addRow("left margin belongs to 0") << 2.0 << 0;
        QTest::addRow("right margin belongs to none") << 206.0 << -1;
        QTest::addRow("50 selects 0") << 50.0 << 0;
    }
    void segmentHitTest()
    {
        QFETCH(qreal, x);
        QFETCH(int, expected);
        SegmentedBar bar;
        bar.addSegment(QStringLiteral("All"));
        bar.addSegment(QStringLiteral("Open"));
        bar.addSegment(QStringLiteral("Paid"));
        bar.setSegmentVisible(1, false);
        bar.resize(208, 44);
        QCOMPARE(bar.segmentAt(QPointF(x, 20)), expected);
        QSignalSpy spy(&bar, &SegmentedBar::currentChanged);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(int(x), 20));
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
        QCOMPARE(bar.currentIndex(), 2);
        QCOMPARE(bar.visibleSegmentCount(), 0);
    }

    void emptyBar()
    {
        SegmentedBar bar;
        QCOMPARE(bar.sizeHint(), QSize(240, 44));
        bar.resize(240, 44);
        QImage image(bar.size(), QImage::Format_ARGB32);
        bar.render(&image);
        QCOMPARE(bar.segmentAt(QPointF(10, 10)), -1);
    }

    void invokableSegmentMethods()
    {
        SegmentedBar bar;
        bar.addSegment(QStringLiteral("Overview"), 0xF05A, QColor(QStringLiteral("#4F46E5")));
        int n = 0;
        QVERIFY(QMetaObject::invokeMethod(&bar, "segmentCount", Q_RETURN_ARG(int, n)));
        QCOMPARE(n, 1);
        QVERIFY(QMetaObject::invokeMethod(&bar, "setSegmentLabel", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("Muhtasari"))));
        QString label;
        QVERIFY(QMetaObject::invokeMethod(&bar, "segmentLabel", Q_RETURN_ARG(QString, label), Q_ARG(int, 0)));
        QCOMPARE(label, QStringLiteral("Muhtasari"));
        QVERIFY(bar.segmentLabel(5).isEmpty());
    }

    void fadeSwitching()
    {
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
        stack.fadeToIndex(2); // during a fade: at once
        QCOMPARE(stack.currentIndex(), 2);
        QVERIFY(!stack.isFading());
        QVERIFY(!b->graphicsEffect());
        QVERIFY(!c->graphicsEffect());

        stack.fadeToIndex(0);
        auto *anim = a->findChild<QPropertyAnimation *>(QStringLiteral("PageFadeIn"));
        QVERIFY(anim);
        QCOMPARE(anim->duration(), 140);
        anim->setCurrentTime(140);
        QVERIFY(!stack.isFading());
        QVERIFY(!a->graphicsEffect());
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
