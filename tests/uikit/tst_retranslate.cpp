/*
 * Builds small widget trees with English text, switches their language with applyUiLanguage and
 * checks the text, direction and size that result. Buttons and labels keep their English source in
 * the sd_orig_text property, and later passes translate from that source, not from the text on
 * show. Each test makes its own window, so no captured text passes from one test to another.
 * Functions ending in _data supply rows that the test of the same name reads with QFETCH.
 */
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/Retranslation.h"

#include "platform/localisation/UiTranslation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace solvanta;

class TestRetranslate : public QObject {
    Q_OBJECT
private slots:
    // Goes from Swahili to French with no English pass between, so the French lookup can only
    // succeed from the stored "Cancel", not from the "Ghairi" then on show.
    void buttonGoesThroughLanguagesFromEnglish()
    {
        QWidget window;
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &window);
        auto *check = new QCheckBox(QStringLiteral("Cancel"), &window);
        auto *radio = new QRadioButton(QStringLiteral("Cancel"), &window);
        auto *tool = new QToolButton(&window);
        tool->setText(QStringLiteral("Cancel"));
        // Asks the dictionary directly first, so a missing entry fails here and is not mistaken
        // for a widget that was skipped.
        const QString sw = translateUi(QStringLiteral("Cancel"), QStringLiteral("sw"));
        QCOMPARE(sw, QStringLiteral("Ghairi"));

        applyUiLanguage(&window, QStringLiteral("sw"));
        QCOMPARE(cancel->text(), QStringLiteral("Ghairi"));
        QCOMPARE(check->text(), QStringLiteral("Ghairi"));
        // The radio and tool buttons hold the same translatable word yet keep it: the pass covers
        // push buttons and check boxes, not every kind of button.
        QCOMPARE(radio->text(), QStringLiteral("Cancel"));
        QCOMPARE(tool->text(), QStringLiteral("Cancel"));
        // Spaces and capitals in the code are ignored: " FR " has to select the same language as
        // "fr".
        applyUiLanguage(&window, QStringLiteral(" FR "));
        QCOMPARE(cancel->text(), QStringLiteral("Annuler"));
        applyUiLanguage(&window, QStringLiteral("en"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(cancel->property("sd_orig_text").toString(), QStringLiteral("Cancel"));
    }

    void labels()
    {
        QWidget window;
        auto *overview = new QLabel(QStringLiteral("Overview"), &window);
        auto *figure = new QLabel(QStringLiteral("KES 1,250.00"), &window);
        // The two lengths sit on either side of the limit: a label of 60 characters is recorded
        // for translation, one of 61 is passed over and gets no sd_orig_text.
        auto *long61 = new QLabel(QString(61, QLatin1Char('x')), &window);
        auto *long60 = new QLabel(QString(60, QLatin1Char('x')), &window);
        applyUiLanguage(&window, QStringLiteral("sw"));
        QCOMPARE(overview->text(), QStringLiteral("Muhtasari"));
        QCOMPARE(figure->text(), QStringLiteral("KES 1,250.00"));
        QVERIFY(!long61->property("sd_orig_text").isValid());
        QCOMPARE(long60->property("sd_orig_text").toString(), QString(60, QLatin1Char('x')));
        // A status written by the page is never put back by a later pass.
        figure->setText(QStringLiteral("KES 9.00"));
        applyUiLanguage(&window, QStringLiteral("en"));
        QCOMPARE(overview->text(), QStringLiteral("Overview"));
        QCOMPARE(figure->text(), QStringLiteral("KES 9.00"));
    }

    void rightToLeft_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("direction");
        QTest::addRow("arabic") << "ar" << int(Qt::RightToLeft);
        QTest::addRow("arabic upper") << " AR" << int(Qt::RightToLeft);
        QTest::addRow("swahili") << "sw" << int(Qt::LeftToRight);
        // A code that is unknown or empty falls back to left to right.
        QTest::addRow("unknown") << "xx-zz" << int(Qt::LeftToRight);
        QTest::addRow("empty") << "" << int(Qt::LeftToRight);
    }
    void rightToLeft()
    {
        QFETCH(QString, code);
        QFETCH(int, direction);
        QWidget window;
        auto *child = new QWidget(&window);
        // Starts from the opposite direction, so the check after the English pass shows that the
        // direction is really set and not just left at its default.
        window.setLayoutDirection(Qt::RightToLeft);
        applyUiLanguage(&window, QStringLiteral("en"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
        applyUiLanguage(&window, code);
        QCOMPARE(int(window.layoutDirection()), direction);
        QCOMPARE(int(child->layoutDirection()), direction); // inherited
    }

    void navigationWidgets()
    {
        QWidget window;
        auto *item = new SidebarNavItem(QStringLiteral("Overview"), 0xF015, QString(), &window);
        auto *bar = new SegmentedBar(&window);
        bar->addSegment(QStringLiteral("Overview"));
        bar->addSegment(QStringLiteral("Qx-7 Segment"));
        applyUiLanguage(&window, QStringLiteral("sw"));
        QCOMPARE(item->label(), QStringLiteral("Muhtasari"));
        QCOMPARE(bar->segmentLabel(0), QStringLiteral("Muhtasari"));
        QCOMPARE(bar->segmentLabel(1), QStringLiteral("Qx-7 Segment"));
        // A segment without a translation is still recorded. The key ends in the segment's index,
        // because one bar holds several texts.
        QCOMPARE(bar->property("sd_orig_seg_1").toString(), QStringLiteral("Qx-7 Segment"));
        applyUiLanguage(&window, QStringLiteral("en"));
        QCOMPARE(item->label(), QStringLiteral("Overview"));
        QCOMPARE(bar->segmentLabel(0), QStringLiteral("Overview"));
    }

    // A status pill grows (and shrinks back) with its translated text, so the
    // label always has room for every letter.
    void translatedPillFitsItsText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("glyph");
        // The expected texts are in capitals because the pill shows them that way. The second row
        // repeats the first with a glyph, so the fit is also checked when an icon is present.
        QTest::addRow("swahili") << "sw"
                                 << "ILIYOLIPWA" << 0;
        QTest::addRow("swahili with a glyph") << "sw"
                                              << "ILIYOLIPWA" << 0xF00C;
        QTest::addRow("french") << "fr" << QStringLiteral("PAYÉ") << 0;
    }
    void translatedPillFitsItsText()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(int, glyph);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QWidget *pill = createStatusPill(QStringLiteral("PAID"), QStringLiteral("#059669"),
                                         QStringLiteral("#ECFDF5"), glyph, &window);
        row->addWidget(pill);
        // The stretch takes the row's spare width, so the pill isn't widened by the layout and a
        // text that is too long can't be hidden by extra room.
        row->addStretch(1);
        window.resize(600, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *text = pill->findChild<QLabel *>(QStringLiteral("PillText"));
        QVERIFY(text);
        // Kept for the last check: after going to the other language and back, the body must
        // return to exactly this size.
        const QSize english = pill->findChild<QWidget *>(QStringLiteral("PillBody"))->size();

        // True when the label is as wide as its text, the body ends inside the pill and the label
        // ends inside the body. QRect::right() is left + width - 1, so a label at 0 that is 100
        // wide ends at 99 and fits a body of 100.
        auto fits = [&]() {
            QCoreApplication::processEvents(); // the layouts settle
            const int needed = text->fontMetrics().horizontalAdvance(text->text());
            const QWidget *body = text->parentWidget();
            return text->width() >= needed && body->geometry().right() <= pill->width() &&
                   text->geometry().right() <= body->width();
        };
        QVERIFY(fits());
        applyUiLanguage(&window, code);
        QCOMPARE(text->text(), shown);
        QVERIFY2(fits(), qPrintable(QStringLiteral("%1 px for %2").arg(text->width()).arg(text->text())));
        // Built as a fresh pill with that text, it has the same size.
        QWidget fresh;
        // The fresh window is never shown, so this pill's body size comes from its construction
        // alone. Equal sizes mean that retranslating sizes a pill by the same measure as building
        // one.
        QWidget *same =
            createStatusPill(shown, QStringLiteral("#059669"), QStringLiteral("#ECFDF5"), glyph, &fresh);
        QCOMPARE(pill->findChild<QWidget *>(QStringLiteral("PillBody"))->size(),
                 same->findChild<QWidget *>(QStringLiteral("PillBody"))->size());
        QCOMPARE(pill->minimumSize(), same->minimumSize());

        applyUiLanguage(&window, QStringLiteral("en"));
        QCOMPARE(text->text(), QStringLiteral("PAID"));
        QCOMPARE(pill->findChild<QWidget *>(QStringLiteral("PillBody"))->size(), english);
    }

    void tableHeadersFromFirstCapture()
    {
        QWidget window;
        auto *table = new QTableWidget(0, 2, &window);
        table->setHorizontalHeaderLabels({QStringLiteral("Overview"), QStringLiteral("Cancel")});
        applyUiLanguage(&window, QStringLiteral("sw"));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Muhtasari"));
        // Unlike the label in labels(), a header changed after the first pass doesn't keep its new
        // text: the next pass translates the captured "Cancel" and overwrites it.
        table->horizontalHeaderItem(1)->setText(QStringLiteral("Changed later"));
        applyUiLanguage(&window, QStringLiteral("fr"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Annuler"));
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRetranslate)
#include "tst_retranslate.moc"
