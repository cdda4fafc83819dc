// The wheel over a form: an unfocused number box or combo box keeps its value
// and the form scrolls; the box the operator is working in takes the wheel.
#include "uikit/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace solvanta;

namespace {

// One notch of the wheel, turned down, over the middle of `target`.
void turnWheelOver(QWidget *target, int notches = -1)
{
    // The centre is taken in the target's own coordinates, and the event carries it twice: as it
    // stands and mapped to the screen.
    const QPointF local = QPointF(target->rect().center());
    // The angle delta counts 120 per notch, so the default of -1 sends -120, a turn down. The
    // pixel delta stays empty, as with a plain wheel mouse.
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so callers can compare values on the next line without
    // running an event loop.
    QApplication::sendEvent(target, &wheel);
}

// The window is a plain member, and the layouts hand the widgets to it or to its children.
// Destroying a Form therefore frees the rest, and the raw pointers must not outlive it.
struct Form {
    QWidget window;
    QScrollArea *scroll = nullptr;
    QLineEdit *name = nullptr;
    QDoubleSpinBox *vat = nullptr;
    QSpinBox *count = nullptr;
    QComboBox *method = nullptr;
    QDateEdit *date = nullptr;

    Form()
    {
        auto *outer = new QVBoxLayout(&window);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        name = new QLineEdit;
        vat = new QDoubleSpinBox;
        vat->setRange(0, 100);
        vat->setValue(16);
        count = new QSpinBox;
        count->setRange(0, 1000);
        count->setValue(24);
        method = new QComboBox;
        // Index 0 is current after the fill, so a notch down has a next entry to move to.
        method->addItems({QStringLiteral("Cash"), QStringLiteral("M-Pesa"), QStringLiteral("Card")});
        date = new QDateEdit(QDate(2026, 3, 14));
        layout->addWidget(name);
        layout->addWidget(vat);
        layout->addWidget(count);
        layout->addWidget(method);
        layout->addWidget(date);
        layout->addSpacing(1600); // taller than the view: the form scrolls
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        window.resize(420, 300);
        window.show();
    }
};

} // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so the boxes built later meet a guard that is already in place.
    void initTestCase() { installWheelFocusGuard(qApp); }

    void installsOnce()
    {
        // This is the second call on the same application, and it must leave a single guard. The
        // null call further down has only to return.
        installWheelFocusGuard(qApp);
        QCOMPARE(qApp->findChildren<WheelFocusGuard *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        installWheelFocusGuard(nullptr);
    }

    void wheelOverUnfocusedBoxScrollsTheForm_data()
    {
        QTest::addColumn<int>("box");
        QTest::addRow("decimal box") << 0;
        QTest::addRow("whole-number box") << 1;
        QTest::addRow("combo box") << 2;
        QTest::addRow("date box") << 3;
    }
    void wheelOverUnfocusedBoxScrollsTheForm()
    {
        QFETCH(int, box);
        Form form;
        form.window.activateWindow();
        // hasFocus() is true only in the active window, so the focus checks would fail without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QWidget *boxes[] = {form.vat, form.count, form.method, form.date};
        QWidget *target = boxes[box];
        form.name->setFocus();
        QVERIFY(!target->hasFocus());
        QScrollBar *bar = form.scroll->verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        turnWheelOver(target);
        // The four boxes are compared, not just the target, so a turn that strays into a neighbour
        // fails too.
        QCOMPARE(form.vat->value(), 16.0);
        QCOMPARE(form.count->value(), 24);
        QCOMPARE(form.method->currentIndex(), 0);
        QCOMPARE(form.date->date(), QDate(2026, 3, 14));
        QVERIFY(bar->value() > 0); // the turn scrolled the form behind the box
        QVERIFY(!target->hasFocus());
        QVERIFY(form.name->hasFocus());
    }

    void wheelOverFocusedBoxChangesIt_data()
    {
        QTest::addColumn<int>("box");
        QTest::addRow("decimal box") << 0;
        QTest::addRow("combo box") << 1;
    }
    void wheelOverFocusedBoxChangesIt()
    {
        QFETCH(int, box);
        Form form;
        form.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // The cast gives both branches one pointer type; a spin box and a combo box pointer have
        // no common one.
        QWidget *target = box == 0 ? static_cast<QWidget *>(form.vat) : form.method;
        target->setFocus();
        QVERIFY(target->hasFocus());
        turnWheelOver(target);
        // One notch down takes the number from 16 to 15 and the combo box from entry 0 to entry 1.
        if (box == 0)
            QCOMPARE(form.vat->value(), 15.0);
        else
            QCOMPARE(form.method->currentIndex(), 1);
        QCOMPARE(form.scroll->verticalScrollBar()->value(), 0);
    }

    // A turn of the wheel never hands the focus to a box it passes over.
    void boxesDoNotTakeFocusFromTheWheel()
    {
        Form form;
        form.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // StrongFocus accepts Tab and click but not the wheel. Qt's spin boxes start out with
        // WheelFocus, so the policy must have been lowered by now.
        for (QWidget *w : {static_cast<QWidget *>(form.vat), static_cast<QWidget *>(form.count),
                           static_cast<QWidget *>(form.method), static_cast<QWidget *>(form.date)})
            QCOMPARE(w->focusPolicy(), Qt::StrongFocus);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheelguard.moc"
