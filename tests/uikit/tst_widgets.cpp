/*
 * Builds toasts, dialog notes, data tables, cards, images, toggles and form grids, and judges them
 * by what they leave behind: named child objects, properties, geometry and, for the order of text
 * in cells, painted pixels. Slots ending in _data supply rows that the slot of the same name
 * fetches and runs once per row. Widgets are local to a test, so no state passes from one to the
 * next. Time is mostly driven by hand: timers are restarted at zero, animations are moved to a
 * chosen moment, and deferred deletions are delivered explicitly. Tests that depend on focus or
 * final layout first wait until their window is active or exposed.
 */
#include "uikit/FormWidgets.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace solvanta;

namespace {

// The search is recursive, so it also returns cards that sit in a child dialog of the window. A
// test that cares where a card lives must check parentWidget() as well.
QList<QFrame *> toastsOf(QWidget *window)
{
    return window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
}

// Returns bare base64 without a data prefix. With alpha set, both the format and the fill (100 of
// 255) are translucent; otherwise the image has no alpha channel at all.
QString pngBase64(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(10, 20, 30, 100) : QColor(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // ---- toast ----
    void toastReplacesOlderAtOnce()
    {
        QWidget window;
        window.resize(900, 600);
        auto *child = new QWidget(&window);
        showToast(child, QStringLiteral("Saved"), QStringLiteral("Invoice INV-0001"), false);
        QCOMPARE(toastsOf(&window).size(), 1);
        // A QPointer turns null when its object is destroyed, so the check below proves that the
        // old card was deleted and not merely hidden.
        QPointer<QFrame> first = toastsOf(&window).first();
        showToast(child, QStringLiteral("View-only access"), QString(), true);
        // No event loop runs inside a test function, so a pending deleteLater() would stay queued.
        // This call delivers just the deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        const auto cards = toastsOf(&window);
        QCOMPARE(cards.size(), 1);
        const auto labels = cards.first()->findChildren<QLabel *>();
        // Labels without text are skipped, so the list holds what an operator can read. The second
        // toast has an empty message, which leaves its title alone.
        QStringList texts;
        for (QLabel *l : labels)
            if (!l->text().isEmpty())
                texts << l->text();
        QCOMPARE(texts, QStringList{QStringLiteral("View-only access")});
    }

    // A server's reply text reaches the toast as it came: markup in it is shown
    // as characters, never rendered (no bold, no remote image, no link).
    void toastShowsReplyTextsAsPlainText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addRow("bold tags") << "<b>Refused</b>" << "<i>try again</i>";
        QTest::addRow("remote image") << "Sync paused" << "<img src=\"http://203.0.113.9/x.png\">";
        QTest::addRow("link") << "<a href=\"https://example.invalid\">Open</a>" << "Sent";
        QTest::addRow("entities") << "A &amp; B" << "1 &lt; 2";
    }
    void toastShowsReplyTextsAsPlainText()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Guards the test data: a label left on automatic format would render at least one of the
        // two texts. Without such a text the row would pass whatever format the labels had.
        QVERIFY(Qt::mightBeRichText(title) || Qt::mightBeRichText(message));
        QWidget window;
        window.resize(900, 600);
        showToast(&window, title, message, true);
        QFrame *card = toastsOf(&window).value(0);
        QVERIFY(card);
        QStringList shown;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue; // the glyph icon
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown << label->text();
        }
        // Compares content and order together: the title comes first, then the message, both with
        // their markup characters intact.
        QCOMPARE(shown, (QStringList{title, message}));
    }

    void toastGeometry_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("title");
        // With the -1 marker a 260 wide card in a 900 wide window belongs at 900 - 260 - 26 = 614.
        QTest::addColumn<int>("expectedX"); // -1: window width - card width - 26
        QTest::addColumn<int>("minW");
        QTest::addColumn<int>("maxW");
        QTest::addColumn<bool>("rightToLeft"); // the expected x is then mirrored across the window
        QTest::addRow("short title is 260 wide") << 900 << "OK" << -1 << 260 << 260 << false;
        QTest::addRow("long title capped at 440")
            << 900 << QString(200, QLatin1Char('W')) << -1 << 440 << 440 << false;
        // Here the usual formula would give 280 - 260 - 26 = -6, left of the window, so the card
        // is held at 16 instead.
        QTest::addRow("narrow window pins to 16") << 280 << "Saved" << 16 << 260 << 260 << false;
        QTest::addRow("right to left: top left, clear of the sidebar")
            << 900 << "OK" << -1 << 260 << 260 << true;
        QTest::addRow("right to left, long title")
            << 900 << QString(200, QLatin1Char('W')) << -1 << 440 << 440 << true;
        QTest::addRow("right to left, narrow window") << 280 << "Saved" << 16 << 260 << 260 << true;
    }
    void toastGeometry()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, title);
        QFETCH(int, expectedX);
        QFETCH(int, minW);
        QFETCH(int, maxW);
        QFETCH(bool, rightToLeft);
        QWidget window;
        // The direction is set before the toast is made, so the card is built and placed for it
        // from the start.
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(windowWidth, 500);
        showToast(&window, title, QString(), false);
        QFrame *card = toastsOf(&window).value(0);
        QVERIFY(card);
        // In the rows above both bounds are equal, so this pins the width exactly: 260 for short
        // titles, 440 for long ones.
        QVERIFY(card->width() >= minW && card->width() <= maxW);
        QCOMPARE(card->y(), 66);
        // First work out the place for a left-to-right window; the next line mirrors it if needed.
        const int leftToRightX = expectedX < 0 ? windowWidth - card->width() - 26 : expectedX;
        // Mirroring 614 gives 900 - 614 - 260 = 26, the same gap on the other side. In the narrow
        // window it gives 280 - 16 - 260 = 4.
        QCOMPARE(card->x(), rightToLeft ? windowWidth - leftToRightX - card->width() : leftToRightX);

        // The glyph leads the text: left of it, or right of it under right to left.
        window.show();
        // The positions of the labels inside the card are compared next, and a layout settles them
        // once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *glyph = card->findChild<QLabel *>(QStringLiteral("InlineGlyphIcon"));
        QLabel *titleLabel = nullptr;
        // The title label is found by its text, because it is the one label known to carry exactly
        // that string.
        for (QLabel *l : card->findChildren<QLabel *>())
            if (l->text() == title) titleLabel = l;
        QVERIFY(glyph && titleLabel);
        if (rightToLeft)
            QVERIFY(glyph->geometry().left() > titleLabel->geometry().left());
        else
            QVERIFY(glyph->geometry().right() < titleLabel->geometry().left());
        // The text starts next to the glyph, even a left-to-right text in a right-to-left window.
        QCOMPARE(titleLabel->alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignAbsolute),
                 Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    }

    void toastFadesAndDeletesItself()
    {
        QWidget window;
        window.resize(800, 500);
        showToast(&window, QStringLiteral("Saved"), QStringLiteral("x"), false);
        QPointer<QFrame> card = toastsOf(&window).value(0);
        QVERIFY(card);
        // The fade works on a graphics effect set on the card, since a child widget has no window
        // opacity of its own.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(card->graphicsEffect());
        QVERIFY(effect);
        auto *fadeIn = card->findChild<QPropertyAnimation *>(QStringLiteral("ToastFadeIn"));
        QVERIFY(fadeIn);
        QCOMPARE(fadeIn->duration(), 180);
        QCOMPARE(fadeIn->easingCurve().type(), QEasingCurve::OutCubic);
        // The timer is a child of the card, so it dies with the card and cannot fire for one that
        // a newer toast has replaced.
        auto *timer = card->findChild<QTimer *>(QStringLiteral("ToastDismissTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        // Read the interval before the restart below, because start(0) overwrites it.
        QCOMPARE(timer->interval(), 2800);
        QCOMPARE(timer->timerType(), Qt::CoarseTimer);

        // Fire the dismissal now instead of waiting on the clock.
        timer->start(0);
        // Runs the event loop until the timer has fired and the fade-out exists. A card that is
        // already gone ends the wait too.
        QTRY_VERIFY(card.isNull() || card->findChild<QPropertyAnimation *>(QStringLiteral("ToastFadeOut")));
        auto *fadeOut = card->findChild<QPropertyAnimation *>(QStringLiteral("ToastFadeOut"));
        QCOMPARE(fadeOut->duration(), 260);
        QCOMPARE(fadeOut->endValue().toDouble(), 0.0);
        // Moving the animation to its full 260 ms makes it finish at once, and that end is what
        // triggers the card's deletion.
        fadeOut->setCurrentTime(fadeOut->duration()); // reaches the end: finished
        // The card is deleted through the event queue, so the deletion has to be delivered before
        // the pointer can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.isNull());
    }

    void toastIgnoresNullAnchorAndStaysInDialog()
    {
        // A null anchor has no window to show a card in. The call must simply return, and
        // surviving it is the check.
        showToast(nullptr, QStringLiteral("x"), QString(), false);
        QWidget main;
        QDialog dialog(&main);
        // The anchor is a button inside the dialog, so the toast has to find the window from it:
        // the nearest one, not the dialog's parent.
        auto *inside = new QPushButton(&dialog);
        showToast(inside, QStringLiteral("Saved"), QString(), false);
        QCOMPARE(toastsOf(&dialog).size(), 1);
        QCOMPARE(toastsOf(&main).size(), 1); // the dialog is main's child object...
        QCOMPARE(toastsOf(&dialog).first()->parentWidget(), &dialog); // ...but the card sits in the dialog
    }

    // A long text wraps onto more lines inside the card; nothing of it is cut.
    void toastWrapsLongTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The three rows wrap in different ways: a long message, a long title, and a single word
        // with no space to break at.
        QTest::addRow("long reason") << "Sale refused"
                                     << "The customer's credit limit of KES 25,000 is reached: the open balance is "
                                        "KES 24,800 and this sale adds KES 2,400. Take a payment first or sell for cash.";
        QTest::addRow("long title") << "Stock for Unga Pembe Maize Flour 2kg is below the amount you are selling now"
                                    << "";
        QTest::addRow("one long word") << QString(120, QLatin1Char('W')) << "";
    }
    void toastWrapsLongTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QWidget window;
        window.resize(1200, 700);
        window.show();
        // Label sizes are compared with the heights they need, so the layout must have run on a
        // window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        showToast(&window, title, message, true);
        QFrame *card = toastsOf(&window).value(0);
        QVERIFY(card);
        QVERIFY(card->width() <= 440);
        // right() is the last pixel inside, that is left + width - 1, so a card within the window
        // stays strictly below its width.
        QVERIFY(card->geometry().right() < window.width());
        for (QLabel *label : card->findChildren<QLabel *>()) {
            // The icon is a label as well, but it holds one glyph and is exempt from the wrapping
            // rules.
            if (label->objectName() == QLatin1String("InlineGlyphIcon")) continue;
            QVERIFY(label->wordWrap());
            QVERIFY(label->geometry().right() <= card->width());
            // The whole text fits the label's box at the width it got.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
            QVERIFY(label->geometry().bottom() <= card->height());
        }
    }

    void toastTimeGrowsWithWarnings()
    {
        const QString shortText = QStringLiteral("Not saved");
        // Makes 261 characters: 60, a space, then 200. That is long enough to lengthen a warning,
        // yet must not change an ordinary toast.
        const QString longText = QString(60, QLatin1Char('x')) + QLatin1Char(' ') + QString(200, QLatin1Char('y'));
        // Without the warning flag the time is a flat 2800 ms, for the short text as for the long
        // one.
        QCOMPARE(toastDisplayMilliseconds(shortText, QString(), false), 2800);
        QCOMPARE(toastDisplayMilliseconds(longText, longText, false), 2800);
        // A warning gets at least 5000 ms even when it is short, and more as its text grows.
        QVERIFY(toastDisplayMilliseconds(shortText, QString(), true) >= 5000);
        QVERIFY(toastDisplayMilliseconds(shortText, longText, true) >
                toastDisplayMilliseconds(shortText, QString(), true));

        QWidget window;
        window.resize(800, 500);
        showToast(&window, shortText, longText, true);
        QFrame *card = toastsOf(&window).value(0);
        auto *timer = card->findChild<QTimer *>(QStringLiteral("ToastDismissTimer"));
        // Ties the card to the function: the timer must use the same time that
        // toastDisplayMilliseconds returns for these texts.
        QCOMPARE(timer->interval(), toastDisplayMilliseconds(shortText, longText, true));
        // Resting the pointer on it holds it; leaving lets it go again.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(card, &enter);
        QVERIFY(!timer->isActive());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card, &leave);
        QVERIFY(timer->isActive());
    }

    // A refusal in a dialog stays in the dialog under the field the operator
    // was in; the dialog's next success takes it away.
    void refusalInDialogStandsBesideTheField_data()
    {
        // The note has to be slipped into two kinds of layout: a form layout, which counts in
        // rows, and a plain column, which counts in items.
        QTest::addColumn<bool>("formLayout");
        QTest::addRow("form rows") << true;
        QTest::addRow("column of fields") << false;
    }
    void refusalInDialogStandsBesideTheField()
    {
        QFETCH(bool, formLayout);
        QDialog dialog;
        auto *outer = new QVBoxLayout(&dialog);
        auto *name = new QLineEdit;
        auto *price = new QDoubleSpinBox;
        auto *notes = new QLineEdit;
        QFormLayout *form = nullptr;
        QVBoxLayout *column = nullptr;
        if (formLayout) {
            form = new QFormLayout;
            form->addRow(QStringLiteral("Name"), name);
            form->addRow(QStringLiteral("Price"), price);
            form->addRow(QStringLiteral("Notes"), notes);
            outer->addLayout(form);
        } else {
            column = new QVBoxLayout;
            column->addWidget(name);
            column->addWidget(price);
            column->addWidget(notes);
            outer->addLayout(column);
        }
        auto *save = new QPushButton(QStringLiteral("Save"));
        outer->addWidget(save);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        // The place of the note follows the keyboard focus, and a widget has that only in an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The focus is on the price while the toast is anchored to the Save button, so a note that
        // followed the anchor would land in the wrong place.
        price->setFocus();

        showToast(save, QStringLiteral("Price refused"), QStringLiteral("The price is below the cost."), true);
        auto *note = dialog.findChild<QLabel *>(QStringLiteral("DialogRefusalNote"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        // In the dialog both texts share one line, joined by a dash. The later refusal has no
        // message and shows its title without the dash.
        QCOMPARE(note->text(), QStringLiteral("Price refused — The price is below the cost."));
        if (formLayout) {
            // -1 stands for not found. The price is in row 1, so the note belongs in row 2; a note
            // missing from the form would leave -1 and fail.
            int fieldRow = -1, noteRow = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(price, &fieldRow, &role);
            form->getWidgetPosition(note, &noteRow, &role);
            QCOMPARE(noteRow, fieldRow + 1);
        } else {
            // The same rule in a column: the price is item 1, so the note must be item 2.
            QCOMPARE(column->indexOf(note), column->indexOf(price) + 1);
        }
        // A second refusal replaces the first; there is one line.
        notes->setFocus();
        showToast(save, QStringLiteral("Notes refused"), QString(), true);
        QCOMPARE(dialog.findChildren<QLabel *>(QStringLiteral("DialogRefusalNote")).size(), 1);
        // Read through the pointer taken earlier: the same label is moved and given new text, not
        // replaced by a new one.
        QCOMPARE(note->text(), QStringLiteral("Notes refused"));
        if (formLayout) {
            int fieldRow = -1, noteRow = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(notes, &fieldRow, &role);
            form->getWidgetPosition(note, &noteRow, &role);
            QCOMPARE(noteRow, fieldRow + 1);
        }
        // A toast without the warning flag counts as success. It hides the note but keeps the
        // label, so the old pointer stays valid for the check.
        showToast(save, QStringLiteral("Saved"), QString(), false);
        QVERIFY(note->isHidden());
    }

    // A record list reports a refusal while its entry form is open over it:
    // the refusal is read in that form, beside the field.
    void refusalFromTheListBehindItsOpenForm()
    {
        QWidget list;
        new QVBoxLayout(&list);
        list.resize(900, 600);
        list.show();
        // The form is a child of the list and a window of its own, which is the usual shape of an
        // entry form opened over its list.
        QDialog form(&list);
        auto *column = new QVBoxLayout(&form);
        auto *plate = new QLineEdit;
        column->addWidget(plate);
        column->addWidget(new QPushButton(QStringLiteral("Open Barrier")));
        // Modality is set before show(), because changing it on a visible window has no effect
        // until it is hidden and shown again.
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        plate->setFocus();
        // The anchor is the list, yet the note and the card must appear in the modal form, since
        // the list behind it is blocked.
        showToast(&list, QStringLiteral("Gate refused"), QStringLiteral("Enter the vehicle plate."), true);
        auto *note = form.findChild<QLabel *>(QStringLiteral("DialogRefusalNote"));
        QVERIFY(note);
        // The plate field is item 0 of the column, so the note goes to item 1 and pushes the
        // button down.
        QCOMPARE(column->indexOf(note), column->indexOf(plate) + 1);
        const auto cards = toastsOf(&form);
        QCOMPARE(cards.size(), 1);
        // The recursive search alone would not prove where the card sits, so its direct parent is
        // checked too.
        QCOMPARE(cards.first()->parentWidget(), &form);
    }

    // With no field to stand by, the line goes above the dialog's buttons.
    void refusalWithoutFieldStandsAboveTheButtons()
    {
        QDialog dialog;
        auto *outer = new QVBoxLayout(&dialog);
        outer->addWidget(new QLabel(QStringLiteral("Void the sale?")));
        auto *buttons = new QHBoxLayout;
        auto *confirm = new QPushButton(QStringLiteral("Void"));
        buttons->addWidget(confirm);
        outer->addLayout(buttons);
        // The dialog has no input field and is not even shown, so there is no focused field to
        // place the note under.
        showToast(confirm, QStringLiteral("Refused"), QStringLiteral("A supervisor PIN is needed."), true);
        auto *note = dialog.findChild<QLabel *>(QStringLiteral("DialogRefusalNote"));
        QVERIFY(note);
        // The items are then the question, the note and the button row. With a count of 3 the note
        // is at index 1, just before the last.
        QCOMPARE(outer->indexOf(note), outer->count() - 2);
        // A toast on a window that is no dialog writes nothing into it.
        QWidget plain;
        // The plain window gets a layout too, so a note would have a place to go. What keeps it
        // out is that the window is not a dialog.
        new QVBoxLayout(&plain);
        showToast(&plain, QStringLiteral("Refused"), QString(), true);
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("DialogRefusalNote")));
    }

    // ---- tables ----
    void styleDataTableSettings()
    {
        // A null table must be accepted and ignored, so callers need not check first.
        styleDataTable(nullptr, 46);
        QTableWidget table(2, 2);
        styleDataTable(&table, 46);
        QVERIFY(!table.showGrid());
        QVERIFY(table.alternatingRowColors());
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
        // The cell size tests further down rely on this delegate being installed by
        // styleDataTable.
        QVERIFY(qobject_cast<TableCellWidgetDelegate *>(table.itemDelegate()));
        QVERIFY(table.verticalHeader()->isHidden());
        // The row height is the number passed in, while the header height of 40 and the least
        // column width of 96 are fixed by the styling itself.
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 46);
        QCOMPARE(table.horizontalHeader()->height(), 40);
        QCOMPARE(table.horizontalHeader()->minimumSectionSize(), 96);
    }

    // In a right-to-left window a data table's cell of no right-to-left
    // letters (a date and time, an amount) keeps its order: centred, it
    // paints as in a left-to-right window, where the window's direction
    // alone would put the time before the date. A cell that begins in Arabic
    // is laid out as it reads, in either window.
    void cellsKeepTheirOrderRightToLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("date and time") << "29/12/2026 14:05";
        QTest::addRow("date with a month name") << "29 Dec 2026, 14:05";
        QTest::addRow("amount and count") << "KES 1,250.50 (3)";
        QTest::addRow("two lines") << "29/12/2026 14:05\n30/12/2026 09:10";
        QTest::addRow("arabic") << "\u0627\u0644\u062A\u0627\u0631\u064A\u062E 29/12/2026 14:05";
    }
    void cellsKeepTheirOrderRightToLeft()
    {
        QFETCH(QString, text);
        // Builds a new table for each picture, with the same sizes and styling. Text and direction
        // are the only things that differ, so two pictures can be compared pixel by pixel.
        const auto paint = [](const QString &shown, Qt::LayoutDirection direction) {
            QTableWidget table(1, 1);
            styleDataTable(&table, 60);
            table.setLayoutDirection(direction);
            auto *item = new QTableWidgetItem(shown);
            // Centring takes the side out of the comparison: a cell aligned to the leading edge
            // would move with the direction even if its text kept its order.
            item->setTextAlignment(Qt::AlignCenter);
            table.setItem(0, 0, item);
            table.setColumnWidth(0, 320);
            table.resize(360, 120);
            table.show();
            // Lets the show and layout events run, so the cell has its final rectangle before it
            // is grabbed.
            QCoreApplication::processEvents();
            // The grab is cut to the cell's own rectangle, so it does not matter that a
            // right-to-left table puts its column at the other side.
            return table.viewport()->grab(table.visualRect(table.model()->index(0, 0))).toImage();
        };
        const QImage leftToRight = paint(text, Qt::LeftToRight);
        // Exact equality is wanted: the same letters in the same order at the same pixels.
        QVERIFY(paint(text, Qt::RightToLeft) == leftToRight);
        // The pictures tell the orders apart.
        QVERIFY(paint(text.section(QLatin1Char(' '), 1) + QLatin1Char(' ') + text.section(QLatin1Char(' '), 0, 0),
                      Qt::LeftToRight) != leftToRight);
    }

    // Columns that take a table's spare width stay as wide as their
    // captions when the table narrows (it scrolls sideways then), and fill
    // the width again when it widens; the other columns are as wide as their
    // rows and captions need.
    void stretchedColumnsKeepTheirCaptions_data()
    {
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("thenWidth");
        QTest::addRow("narrowed") << 900 << 220;
        QTest::addRow("widened") << 220 << 900;
    }
    void stretchedColumnsKeepTheirCaptions()
    {
        QFETCH(int, firstWidth);
        QFETCH(int, thenWidth);
        QTableWidget table(1, 4);
        table.setHorizontalHeaderLabels({QStringLiteral("COMPANY / HOST"), QStringLiteral("IP"),
                                         QStringLiteral("OPERATOR / ROLE"), QStringLiteral("VERSION")});
        const QStringList row = {QStringLiteral("Duka"), QStringLiteral("127.0.0.1"), QStringLiteral("Amina"),
                                 QStringLiteral("2.4")};
        for (int c = 0; c < 4; ++c) table.setItem(0, c, new QTableWidgetItem(row[c]));
        styleDataTable(&table, 40);
        QHeaderView *header = table.horizontalHeader();
        // Columns 0 and 2 share the spare width, columns 1 and 3 follow their content. The checks
        // below use the same even and odd split.
        for (int c = 0; c < 4; ++c)
            header->setSectionResizeMode(c, c % 2 == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        stretchColumnsKeepCaptions(&table);
        // The table is laid out at the first width and shown before it gets the second, so the
        // test covers a live change of size and not just the first layout.
        table.resize(firstWidth, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.resize(thenWidth, 200);
        // Column widths may be corrected by events that are still queued after the resize, so the
        // loop gets a moment to run them.
        QTest::qWait(20);

        const QFontMetrics fm(header->font());
        // The style leaves this margin on both sides of a caption, hence twice the margin in the
        // least width below.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        int total = 0;
        for (int c = 0; c < 4; ++c) {
            const QString caption = table.horizontalHeaderItem(c)->text();
            QVERIFY2(header->sectionSize(c) >= fm.horizontalAdvance(caption) + 2 * margin, qPrintable(caption));
            // The cast reaches sizeHintForColumn, which is public in QAbstractItemView but
            // protected in the table view classes.
            if (c % 2 == 1) // as wide as the caption or the row, no wider
                QCOMPARE(header->sectionSize(c), std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView &>(table).sizeHintForColumn(c)));
            total += header->sectionSize(c);
        }
        // The viewport is the room that columns really have, without the frame, the scroll bar or
        // the row header.
        const int room = table.viewport()->width();
        // When widened, the columns must fill the room and the two stretched ones must be equal.
        // One pixel of slack allows for rounding when the spare width is shared out.
        if (thenWidth > firstWidth) {
            QVERIFY2(std::abs(total - room) <= 1, qPrintable(QStringLiteral("%1 of %2").arg(total).arg(room)));
            QVERIFY(std::abs(header->sectionSize(0) - header->sectionSize(2)) <= 1);
        } else {
            // When narrowed to 220, four captions do not fit. The columns must then overflow the
            // viewport and give the horizontal scroll bar a range, instead of being squeezed.
            QVERIFY(total > room);
            QVERIFY(table.horizontalScrollBar()->maximum() > 0);
        }
    }

    void delegateGrowsMultiLineCells()
    {
        QTableWidget table(1, 1);
        styleDataTable(&table, 46);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("one\ntwo\nthree")));
        QStyleOptionViewItem option;
        option.initFrom(&table);
        const QSize hint = table.itemDelegate()->sizeHint(option, table.model()->index(0, 0));
        const QFontMetrics fm(table.font());
        // Three lines need three line heights with 2 px extra each, plus 18 px. With a line
        // spacing of 15 that is 17 * 3 + 18 = 69, well over the styled row height of 46.
        QVERIFY(hint.height() >= (fm.lineSpacing() + 2) * 3 + 18);
    }

    // A cell's size is kept between asks, and asked again after any change
    // that can move it: the size then is a fresh measure of what the cell
    // holds now, never the one kept from before.
    void delegateSizesFollowTheirCells_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text changed") << QStringLiteral("text");
        QTest::newRow("row inserted above") << QStringLiteral("insert");
        QTest::newRow("row removed above") << QStringLiteral("remove");
        QTest::newRow("rows sorted") << QStringLiteral("sort");
        QTest::newRow("model cleared and refilled") << QStringLiteral("reset");
        QTest::newRow("another model") << QStringLiteral("model");
        QTest::newRow("larger font") << QStringLiteral("font");
    }

    void delegateSizesFollowTheirCells()
    {
        QFETCH(QString, change);
        QTableWidget table(3, 1);
        styleDataTable(&table, 46);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("short")));
        // The cell at row 1 is the one measured. It has the longest text and two lines, so
        // whatever takes its place has a different size.
        table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("a much longer text\nover two lines")));
        table.setItem(2, 0, new QTableWidgetItem(QStringLiteral("z")));
        QAbstractItemDelegate *delegate = table.itemDelegate();
        QStyleOptionViewItem option;
        option.initFrom(&table);
        // initFrom fills in the metrics and the palette but not the option's own font member, so
        // that is set by hand.
        option.font = table.font();
        // The first ask measures the cell and the second must give the same answer. After this the
        // delegate has a size to keep, which the change then has to make stale.
        QSize before = delegate->sizeHint(option, table.model()->index(1, 0));
        QCOMPARE(delegate->sizeHint(option, table.model()->index(1, 0)), before);
        // Declared outside the branches because its model is still used after them.
        QTableWidget other(2, 1);
        const QAbstractItemModel *model = table.model();
        if (change == QLatin1String("text")) {
            table.item(1, 0)->setText(QStringLiteral("x"));
        } else if (change == QLatin1String("insert")) {
            // The new row pushes "short" down to row 1, so the same position now holds another
            // text.
            table.insertRow(0);
            table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("y")));
        } else if (change == QLatin1String("remove")) {
            // With the first row gone, row 1 holds "z".
            table.removeRow(0);
        } else if (change == QLatin1String("sort")) {
            // The text changes clear the kept sizes already: the second
            // row is asked once more so that only the sort is left to.
            table.item(0, 0)->setText(QStringLiteral("b"));
            table.item(2, 0)->setText(QStringLiteral("c"));
            before = delegate->sizeHint(option, table.model()->index(1, 0));
            // Sorted ascending, the order becomes the long text, "b", "c", so row 1 changes from
            // the long text to "b" without an edit to its item.
            table.sortItems(0);
        } else if (change == QLatin1String("reset")) {
            // clear() drops the items but keeps the rows and columns, so the index for row 1 is
            // still valid and now points at an empty cell.
            table.clear();
        } else if (change == QLatin1String("model")) {
            // Same row and column in a different model: a size kept by position alone would
            // wrongly be given for "v".
            other.setItem(1, 0, new QTableWidgetItem(QStringLiteral("v")));
            model = other.model();
        } else {
            // Here text and model stay as they are and the change comes in through the option, so
            // the model sends no signal about it.
            QFont larger = option.font;
            larger.setPointSizeF(larger.pointSizeF() * 2.5);
            option.font = larger;
        }
        // The index is made after the change, since one taken earlier could point at a moved or
        // removed cell.
        const QModelIndex cell = model->index(1, 0);
        // A delegate that has not been asked before has nothing kept, so its answer is a true
        // measure to compare with.
        TableCellWidgetDelegate fresh;
        const QSize expected = fresh.sizeHint(option, cell);
        // Makes sure the change really alters the size. If it did not, a stale answer would equal
        // the fresh one and the test would prove nothing.
        QVERIFY(expected != before);
        QCOMPARE(delegate->sizeHint(option, cell), expected);
    }

    void liveFilter_data()
    {
        QTest::addColumn<QString>("needle");
        // One flag per row of the table, true where the row must be hidden.
        QTest::addColumn<QList<bool>>("hidden");
        QTest::addRow("empty shows all") << "" << QList<bool>{false, false, false};
        QTest::addRow("spaces show all") << "   " << QList<bool>{false, false, false};
        QTest::addRow("case-insensitive") << "MAIZE" << QList<bool>{false, true, true};
        QTest::addRow("second column") << "kisumu" << QList<bool>{true, false, true};
    }
    void liveFilter()
    {
        QFETCH(QString, needle);
        QFETCH(QList<bool>, hidden);
        QTableWidget table(3, 2);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Maize flour")));
        table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Nairobi")));
        table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Sugar")));
        table.setItem(1, 1, new QTableWidgetItem(QStringLiteral("Kisumu")));
        // row 2 has no items at all
        QLineEdit search;
        // The filter is attached before the text is set, so it is the change of text that drives
        // it.
        attachTableLiveFilter(&search, &table);
        // "MAIZE" matches the first row alone. "kisumu" matches the second through its other
        // column. The row without items shows for a blank needle and is hidden for the rest.
        search.setText(needle);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(table.isRowHidden(r), hidden.at(r));
    }

    void liveFilterReappliesOnInsert()
    {
        QTableWidget table(0, 1);
        QLineEdit search;
        attachTableLiveFilter(&search, &table);
        // The needle is typed while the table is still empty, so hiding the row added next depends
        // on the filter running again on insertion.
        search.setText(QStringLiteral("rice"));
        table.insertRow(0);
        QVERIFY(table.isRowHidden(0)); // no items: hidden for a non-empty needle
    }

    // ---- builders ----
    void kpiCardClicks()
    {
        QWidget parent;
        int clicks = 0;
        QLabel *value = nullptr;
        // The card hands its value label back through the pointer argument, so the caller can
        // update the number later. Until then it reads "0".
        KpiCardFrame *card = createKpiCard(QStringLiteral("SALES TODAY"), QStringLiteral("vs yesterday"), 0xF201,
                                           QStringLiteral("#10B981"), &value, &parent, [&clicks]() { ++clicks; });
        // A known size makes (10, 10) a point inside the card and x = 500 a point outside its 240
        // px width.
        card->resize(240, 120);
        QCOMPARE(card->objectName(), QStringLiteral("KpiCard"));
        QVERIFY(value);
        QCOMPARE(value->text(), QStringLiteral("0"));
        QCOMPARE(card->toolTip(), QStringLiteral("Click to view detailed breakdown"));
        // A clickable card's labels let the mouse through. Otherwise a press on the number would
        // go to the label and not to the card.
        QVERIFY(value->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(10, 10));
        // Pressed inside but released outside: the operator has changed their mind, so the count
        // stays at 1.
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(500, 10));
        QCOMPARE(clicks, 1);

        // Without a callback the card is not clickable: it shows no tooltip and no "Details"
        // label, and its labels handle the mouse normally. A null pointer for the value label is
        // accepted.
        KpiCardFrame *plain = createKpiCard(QStringLiteral("STOCK"), QString(), 0xF468, QStringLiteral("#7C3AED"),
                                            nullptr, &parent);
        QVERIFY(plain->toolTip().isEmpty());
        for (QLabel *l : plain->findChildren<QLabel *>()) {
            QVERIFY(l->text() != QStringLiteral("Details"));
            QVERIFY(!l->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }

    void pageHeaderAndInfoPanel()
    {
        QWidget parent;
        QHBoxLayout *actions = nullptr;
        QWidget *header = createPageHeader(QStringLiteral("Inventory"), QStringLiteral("Products and stock"), 0xF468,
                                           QStringLiteral("#7C3AED"), &parent, &actions);
        // The header passes back an actions layout, into which a page can put its own buttons.
        QVERIFY(actions);
        QVERIFY(header->findChild<QLabel *>(QStringLiteral("PageTitle")));
        // Steps made of nothing but spaces count as absent, so no caption label is created at all.
        QFrame *panel = createInfoPanel(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("  "), 0xF05A,
                                        QStringLiteral("#4F46E5"), &parent);
        QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("Caption")));
        panel = createInfoPanel(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("Scan, then pay."), 0xF05A,
                                QStringLiteral("#4F46E5"), &parent);
        // The prefix is added by the panel, so callers pass the bare steps.
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("Caption"))->text(),
                 QStringLiteral("How it works: Scan, then pay."));
    }

    void fitButtonRowWidths()
    {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(5, 0, 7, 0);
        layout->setSpacing(6);
        auto *iconOnly = new QPushButton(&row);
        iconOnly->setIcon(QIcon(QPixmap(16, 16)));
        iconOnly->setIconSize(QSize(16, 16));
        auto *fixed = new QPushButton(QStringLiteral("Huge"), &row);
        // A fixed width sets the minimum and the maximum to 1000, and the fitting must not shrink
        // that minimum.
        fixed->setFixedWidth(1000);
        layout->addWidget(iconOnly);
        layout->addWidget(fixed);
        fitButtonRow(&row);
        // The button has no text, so its least width comes from the icon: 16 px and 18 px around
        // it make 34.
        QCOMPARE(iconOnly->minimumWidth(), 34);
        // 1000 px is not a "fixed" width: measured like any button, its minimum stays.
        QCOMPARE(fixed->minimumWidth(), 1000);
        // The row must hold both buttons, its side margins and the one gap between them: 34 + 1000
        // + 5 + 7 + 6 = 1052.
        QVERIFY(row.minimumWidth() >= 34 + 1000 + 5 + 7 + 6);
        // A null row comes back as null, so the call can be nested around an expression that may
        // give none.
        QCOMPARE(fitButtonRow(nullptr), nullptr);
    }

    // ---- images ----
    void imagesFromBase64()
    {
        const QString png = pngBase64(10, 6, false);
        QCOMPARE(imageFromBase64(png).size(), QSize(10, 6));
        // Both forms must be accepted: the bare base64 text and the same text behind a data
        // prefix.
        QCOMPARE(imageFromBase64(QStringLiteral("data:image/png;base64,") + png).size(), QSize(10, 6));
        // Text that does not decode to a picture gives a null image, and so does blank text.
        // Callers test isNull() and need no error handling.
        QVERIFY(imageFromBase64(QStringLiteral("not an image at all")).isNull());
        QVERIFY(imageFromBase64(QStringLiteral("   ")).isNull());
        // The icon function does not pass that null on: for unreadable data it still returns an
        // icon that can be drawn.
        QVERIFY(!productImageIcon(QStringLiteral("garbage"), 40, QStringLiteral("#2563EB")).isNull());
        QVERIFY(!productImageIcon(png, 40, QStringLiteral("#2563EB")).isNull());
    }

    void thumbnails_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("magic");
        // The width drops from 1000 to 280 and the height by the same factor, 500 * 0.28 = 140, so
        // the proportions are kept. The last column holds the first bytes the encoded file must
        // begin with.
        QTest::addRow("opaque large -> jpeg 280x140") << 1000 << 500 << false << QSize(280, 140) << QByteArray("\xFF\xD8");
        // An image already within the limit keeps its size; thumbnails are not scaled up.
        QTest::addRow("alpha small -> png unscaled") << 100 << 100 << true << QSize(100, 100) << QByteArray("\x89PNG");
    }
    void thumbnails()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, alpha);
        QFETCH(QSize, size);
        QFETCH(QByteArray, magic);
        QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The colour is opaque in both rows. In the alpha row it is the format with its alpha
        // channel, not a see-through pixel, that leads to PNG.
        image.fill(Qt::darkGreen);
        const QString b64 = imageToBase64Thumbnail(image);
        const QByteArray bytes = QByteArray::fromBase64(b64.toLatin1());
        QVERIFY(bytes.startsWith(magic));
        QCOMPARE(QImage::fromData(bytes).size(), size);
        // A null image gives an empty string, not the encoding of an empty picture.
        QVERIFY(imageToBase64Thumbnail(QImage()).isEmpty());
    }

    // ---- toggle, empty state, grid ----
    void toggle()
    {
        ModernToggle toggle;
        QCOMPARE(toggle.sizeHint(), QSize(44, 24));
        toggle.setChecked(true);
        // Setting the state from code puts the knob at its end at once; the offset runs from 0
        // (off) to 1 (on).
        QCOMPARE(toggle.offset(), 1.0);
        toggle.resize(44, 24);
        toggle.click(); // user toggle: animates back from 1
        // The checked state flips at the click itself, while the knob is still on its way. Code
        // that reads the toggle need not wait for the animation.
        QVERIFY(!toggle.isChecked());
        auto *anim = toggle.findChild<QPropertyAnimation *>();
        QVERIFY(anim);
        QCOMPARE(anim->state(), QAbstractAnimation::Running);
        QCOMPARE(anim->duration(), 170);
        QCOMPARE(anim->endValue().toDouble(), 0.0);
        // 85 is half of the 170 ms, so the knob stands somewhere between its ends without a wait
        // on the clock.
        anim->setCurrentTime(85);
        const qreal mid = toggle.offset();
        QVERIFY(mid > 0.0 && mid < 1.0);
        toggle.click(); // reverses from where the knob is
        // The second click starts at the knob's present place. Starting again from 0 would make it
        // jump.
        QCOMPARE(anim->startValue().toDouble(), mid);
        QCOMPARE(anim->endValue().toDouble(), 1.0);
    }

    void emptyState_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("minHeight");
        QTest::addColumn<int>("threshold");
        // The button needs room, so the variant with an action has both a larger least height and
        // a higher limit below which the icon gives way.
        QTest::addRow("with action") << "Add Product" << 215 << 175;
        QTest::addRow("without action") << "" << 155 << 125;
    }
    void emptyState()
    {
        QFETCH(QString, action);
        QFETCH(int, minHeight);
        QFETCH(int, threshold);
        EmptyStateWidget empty(0xF49E, QStringLiteral("#2563EB"), QStringLiteral("No products"),
                               QStringLiteral("Add your first product"), action);
        QCOMPARE(empty.minimumHeight(), minHeight);
        // The least height is lifted first. With 215 in force a resize to 175 would be held at 215
        // and the limit would not be reached.
        empty.setMinimumHeight(0);
        empty.show();
        // The limit itself still shows the icon: at 175 it is visible, at 174 it is gone.
        empty.resize(400, threshold);
        QVERIFY(empty.iconBadge()->isVisible());
        empty.resize(400, threshold - 1);
        QVERIFY(!empty.iconBadge()->isVisible());
        if (!action.isEmpty()) {
            QSignalSpy spy(&empty, &EmptyStateWidget::actionClicked);
            // The button puts two spaces before the given text, so a comparison with the bare
            // action text would fail.
            QCOMPARE(empty.actionButton()->text(), QStringLiteral("  Add Product"));
            empty.actionButton()->click();
            QCOMPARE(spy.count(), 1);
        }
    }

    void tableViewStack()
    {
        auto *table = new QTableWidget(0, 1);
        auto *empty = new EmptyStateWidget(0xF49E, QStringLiteral("#2563EB"), QStringLiteral("t"), QStringLiteral("m"));
        TableViewStack stack(table, empty);
        // Page 0 is the table and page 1 the empty state. The table has no rows, so the stack
        // opens on page 1.
        QCOMPARE(stack.currentIndex(), 1);
        table->setRowCount(2);
        QCOMPARE(stack.currentIndex(), 1); // only a refresh switches
        stack.refreshEmptyState();
        QCOMPARE(stack.currentIndex(), 0);
    }

    // A stack built before its pages: the table and empty state made under
    // it stay where they were made, in the same order as when handed in.
    void tableViewStackBuiltBeforeItsPages()
    {
        QWidget host;
        auto *stack = new TableViewStack(&host);
        // Made with the stack as parent but not yet one of its pages; setPages below turns it into
        // one.
        auto *table = new QTableWidget(0, 1, stack);
        auto *empty = new EmptyStateWidget(0xF49E, QStringLiteral("#2563EB"), QStringLiteral("t"), QStringLiteral("m"),
                                           QString(), stack);
        stack->setPages(table, empty);
        QCOMPARE(table->parentWidget(), stack);
        QCOMPARE(empty->parentWidget(), stack);
        QCOMPARE(stack->widget(0), table);
        QCOMPARE(stack->widget(1), empty);
        QCOMPARE(stack->currentWidget(), empty);
        table->setRowCount(1);
        stack->refreshEmptyState();
        QCOMPARE(stack->currentWidget(), table);

        // Its pages are given once: a second pair is not taken.
        auto *other = new QTableWidget(0, 1, stack);
        stack->setPages(other, empty);
        // -1 means that it is not a page. The refused table is still a child of the stack, so it
        // is freed along with it.
        QCOMPARE(stack->indexOf(other), -1);
        stack->refreshEmptyState();
        QCOMPARE(stack->currentWidget(), table);
    }

    void formGridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // With 235 px a column, three take 705 of the 800 px, two take 470 of the 500 px, and 250
        // px has room for one.
        QTest::addRow("800") << 800 << 3;
        QTest::addRow("500") << 500 << 2;
        QTest::addRow("250 taken as 260") << 250 << 1;
    }
    void formGridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        ResponsiveFormGrid grid(235, 3);
        grid.addField(QStringLiteral("Amount:"), new QLineEdit);
        grid.show();
        grid.resize(width, 300);
        // The number of columns follows the width, so the resize has to be processed before it is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(grid.columnCount(), columns);
    }

    void formGridPlacementAndCaptions()
    {
        ResponsiveFormGrid grid(200, 2);
        grid.show();
        // 500 px holds two columns of 200 px, which is also the most this grid was given.
        grid.resize(500, 300);
        QCoreApplication::processEvents();
        auto *a = new QLineEdit;
        auto *b = new QLineEdit;
        auto *c = new QCheckBox(QStringLiteral("Taxable"));
        grid.addField(QStringLiteral("Amount:"), a);
        // The last argument asks for the full width, so this field starts a row of its own and
        // spans both columns.
        grid.addField(QStringLiteral("Address"), b, true);
        grid.addField(QStringLiteral("Taxable"), c);
        QCOMPARE(grid.columnCount(), 2);
        QGridLayout *layout = grid.gridLayout();
        // Reports row, column and column span. A field sits in a small holder widget next to its
        // caption, and it is the holder that the grid layout knows, hence parentWidget().
        const auto where = [layout](QWidget *field) {
            int r, col, rs, cs;
            layout->getItemPosition(layout->indexOf(field->parentWidget()), &r, &col, &rs, &cs);
            return QList<int>{r, col, cs};
        };
        QCOMPARE(where(a), (QList<int>{0, 0, 1}));
        // The wide field does not fit beside the first one, so the second cell of row 0 stays
        // empty and the checkbox after it goes to row 2.
        QCOMPARE(where(b), (QList<int>{1, 0, 2}));
        QCOMPARE(where(c), (QList<int>{2, 0, 1}));
        const auto captionOf = [](QWidget *field) {
            QStringList texts;
            for (QLabel *l : field->parentWidget()->findChildren<QLabel *>())
                texts << l->text();
            return texts;
        };
        // The colon at the end of the given caption is dropped.
        QCOMPARE(captionOf(a), QStringList{QStringLiteral("Amount")});
        // The checkbox already shows "Taxable" as its own text, so a caption above it would say
        // the same thing twice.
        QVERIFY(captionOf(c).isEmpty());
        // Same column count after a resize: nothing is rebuilt.
        QLayoutItem *before = layout->itemAt(0);
        // 480 px still holds two columns of 200 px. The same layout item at index 0 shows that the
        // grid was left alone.
        grid.resize(480, 300);
        QCOMPARE(layout->itemAt(0), before);
    }
};

// Supplies main() with a QApplication, which widgets need before they can be created. The moc
// output is included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
