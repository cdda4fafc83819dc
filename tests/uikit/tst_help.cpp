/*
 * Drives the help manual dialog through its own widgets, finding them by type, caption or object
 * name, and checks its chapter data, search, paging and PDF export. Chapters have two numberings
 * that must not be mixed: the dialog works with indexes from 0, while texts and the search table
 * use chapter numbers from 1. A list row is a third value, equal to the index just while the list
 * is unfiltered. File choosing is replaced by a function set for the test and cleared again
 * afterwards, so no test waits for a real file dialog.
 */
#include "uikit/SaveFileChooser.h"
#include "uikit/help/HelpChapters.h"
#include "uikit/help/HelpManualDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace solvanta;

namespace {

// Compares the whole caption, so callers must pass the leading or trailing blanks that belong to
// it, as in "  Previous Chapter". Returns null when no button below root carries the text.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Recognises the label by its wording, "Chapter 3 of 10" or "0 matches". The comparison is
// case-sensitive, which keeps the page's own "CHAPTER 2 OF 10" line from being taken for it.
QLabel *positionLabel(QWidget *root)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text().startsWith(QLatin1String("Chapter ")) || l->text().endsWith(QLatin1String(" matches")))
            return l;
    return nullptr;
}

// Returns an empty string both when the tool is not installed and when it prints nothing, so the
// caller cannot tell the two apart. The "-" argument sends the text to standard output instead of
// a file.
QString pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Letters and digits only: text extraction drops some punctuation glyphs.
QString bare(const QString &text)
{
    // "Q: How do I" becomes "qhowdoi". Line breaks and blanks go too, so a sentence wrapped in the
    // PDF still matches its source, provided both sides are passed through here.
    QString out;
    for (const QChar ch : text)
        if (ch.isLetterOrNumber())
            out += ch.toLower();
    return out;
}

// Turns the dialog's indexes into chapter numbers, so the result can be compared with the search
// table: indexes 1, 2, 6 become 2, 3, 7.
QList<int> listed(const HelpManualDialog &dialog)
{
    QList<int> numbers;
    for (int index : dialog.visibleChapters())
        numbers << index + 1;
    return numbers;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void chaptersAreStable()
    {
        const auto &first = helpChapters();
        const auto &second = helpChapters();
        // Compares addresses, not contents: both calls have to hand out the same list object.
        QCOMPARE(&first, &second);
        QCOMPARE(first.size(), 10);
        for (int i = 0; i < first.size(); ++i) {
            const HelpChapter &c = first.at(i);
            QCOMPARE(c.number, i + 1);
            // The number is padded to two digits with zeros, so index 0 with id getting_started
            // gives ":/help/01_getting_started.png", and index 9 starts with "10_".
            QCOMPARE(c.imagePath, QStringLiteral(":/help/%1_%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(c.id));
            QVERIFY2(QFile::exists(c.imagePath), qPrintable(c.imagePath));
            QCOMPARE(QImage(c.imagePath).size(), QSize(1280, 800));
            QVERIFY(c.steps.size() >= 4 && c.steps.size() <= 5);
            QVERIFY(c.tips.size() >= 1 && c.tips.size() <= 2);
            QVERIFY(c.faqs.size() >= 1 && c.faqs.size() <= 2);
            QVERIFY(c.accentColor.startsWith(QLatin1Char('#')) && c.accentColor.size() == 7);
        }
        QCOMPARE(first.at(9).title, QStringLiteral("10. Security, Backups, Reset & Shortcuts"));
        QCOMPARE(first.at(9).highlights, QString::fromUtf8("AES-256-GCM Vault · Audit Log · Owner Shop Reset · F1–F9 Shortcuts"));
        QCOMPARE(first.at(0).imagePath, QStringLiteral(":/help/01_getting_started.png"));
        QCOMPARE(first.at(9).imagePath, QStringLiteral(":/help/10_security_backup_reset.png"));
    }

    void openAtIndex_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addRow("last") << 9 << 9 << true << false;
        QTest::addRow("first") << 0 << 0 << false << true;
        // Requests outside 0 to 9 go to the nearest end, so -3 opens index 0 and 42 opens index 9,
        // with the buttons of that end.
        QTest::addRow("negative clamps") << -3 << 0 << false << true;
        QTest::addRow("too large clamps") << 42 << 9 << true << false;
    }
    void openAtIndex()
    {
        QFETCH(int, requested);
        QFETCH(int, shown);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        HelpManualDialog dialog(nullptr, requested);
        QCOMPARE(dialog.currentChapter(), shown);
        QCOMPARE(dialog.findChild<QListWidget *>()->currentRow(), shown);
        QCOMPARE(button(&dialog, QStringLiteral("  Previous Chapter"))->isEnabled(), previous);
        QCOMPARE(button(&dialog, QStringLiteral("Next Chapter  "))->isEnabled(), next);
        // The label counts from 1: index 9 reads "Chapter 10 of 10".
        QCOMPARE(positionLabel(&dialog)->text(), QStringLiteral("Chapter %1 of 10").arg(shown + 1));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Solvanta Desk — Complete Illustrated User Guide & Documentation"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("chapters");
        QTest::addRow("blanks list all") << "   " << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::addRow("deni") << "deni" << QList<int>{2, 3, 7};
        QTest::addRow("DENI") << "DENI" << QList<int>{2, 3, 7};
        // Matching is by substring, so "preset" is a hit for "reset" as well.
        QTest::addRow("reset, preset included") << "reset" << QList<int>{8, 10};
        QTest::addRow("faq answer") << "3 seconds" << QList<int>{3};
        // Ids and captions are internal or repeated texts; an empty list here shows that the
        // search leaves them out.
        QTest::addRow("ids are not searched") << "getting_started" << QList<int>{};
        QTest::addRow("captions are not searched") << "Visual overview" << QList<int>{};
        QTest::addRow("cashbox") << "cashbox" << QList<int>{2, 9};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, chapters);
        HelpManualDialog dialog;
        // setText emits its change signal directly, and the result is read on the next line
        // without running the event loop, so the filter has to work at once and not after a delay.
        dialog.findChild<QLineEdit *>()->setText(query);
        QCOMPARE(listed(dialog), chapters);
        QCOMPARE(dialog.findChild<QListWidget *>()->count(), chapters.size());
    }

    void searchKeepsOrMovesTheShownChapter()
    {
        // Index 2 is chapter 3, which "cashbox" does not list; that forces the dialog to move.
        HelpManualDialog dialog(nullptr, 2);
        auto *search = dialog.findChild<QLineEdit *>();
        search->setText(QStringLiteral("cashbox"));
        QCOMPARE(dialog.currentChapter(), 1); // chapter 3 not listed: row 0 (chapter 2)
        // The filtered list holds chapters 2 and 9, so row 0 stands for index 1. Once the search
        // is cleared, the same chapter sits in row 1.
        QCOMPARE(dialog.findChild<QListWidget *>()->currentRow(), 0);
        search->clear();
        QCOMPARE(listed(dialog).size(), 10);
        QCOMPARE(dialog.currentChapter(), 1); // chapter 2 kept
        QCOMPARE(dialog.findChild<QListWidget *>()->currentRow(), 1);
    }

    void noMatchAndRecovery()
    {
        HelpManualDialog dialog;
        auto *search = dialog.findChild<QLineEdit *>();
        // The outer blanks must be gone from the message below, while the capitals stay as typed.
        search->setText(QStringLiteral("  ZZTop "));
        auto *previous = button(&dialog, QStringLiteral("  Previous Chapter"));
        auto *next = button(&dialog, QStringLiteral("Next Chapter  "));
        QVERIFY(!previous->isEnabled());
        QVERIFY(!next->isEnabled());
        QCOMPARE(positionLabel(&dialog)->text(), QStringLiteral("0 matches"));
        bool found = false;
        // Looks just inside the scroll area's page, where the message takes the place of the
        // chapter.
        for (QLabel *l : dialog.findChild<QScrollArea *>()->widget()->findChildren<QLabel *>())
            found = found || l->text() == QStringLiteral("No documentation chapters match \"ZZTop\". Try searching "
                                                          "for POS, M-Pesa, Paystack, Daraja, Printer, Cashbox, "
                                                          "Manufacturing, or Reset.");
        QVERIFY(found);
        search->setText(QStringLiteral("printer"));
        // With several matches at least one direction is open from wherever the dialog stands; a
        // single match leaves both buttons disabled, hence the third condition.
        QVERIFY(next->isEnabled() || previous->isEnabled() || listed(dialog).size() == 1);
        QVERIFY(positionLabel(&dialog)->text().startsWith(QLatin1String("Chapter ")));
    }

    void nextStopsAtEndOfFilteredList()
    {
        HelpManualDialog dialog;
        dialog.findChild<QLineEdit *>()->setText(QStringLiteral("reset"));
        auto *next = button(&dialog, QStringLiteral("Next Chapter  "));
        // "reset" lists chapters 8 and 10, and the filter has moved the dialog to the first of
        // them. One step therefore goes from index 7 to index 9, passing over chapter 9.
        next->click();
        QCOMPARE(dialog.currentChapter(), 9);
        QVERIFY(!next->isEnabled());
        // click() on a disabled button does nothing, so the chapter has to stay where it is.
        next->click();
        QCOMPARE(dialog.currentChapter(), 9);
        // The label shows the chapter's own number out of all ten, not its place among the two
        // matches.
        QCOMPARE(positionLabel(&dialog)->text(), QStringLiteral("Chapter 10 of 10"));
    }

    void pageContent()
    {
        HelpManualDialog dialog(nullptr, 1);
        // The page widget is fetched after the dialog has opened at index 1, so its labels belong
        // to chapter 2.
        QWidget *page = dialog.findChild<QScrollArea *>()->widget();
        QStringList texts;
        for (QLabel *l : page->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QString::fromUtf8("CHAPTER 2 OF 10  ·  Fast Counter Checkout · Hold/Recall · Split "
                                                 "Tender · Change Calculator")));
        QVERIFY(texts.contains(QStringLiteral("STEP-BY-STEP WALKTHROUGH")));
        QVERIFY(texts.contains(QString::fromUtf8("✓  Tip: Use Split Tender when a customer pays part Cash and part "
                                                 "M-Pesa or Card on a single receipt.")));
        QVERIFY(texts.contains(QStringLiteral("Q: How do I process a customer return or refund?")));
        QVERIFY(button(page, QStringLiteral("  Zoom Diagram")));
    }

    void zoomWindowTitle()
    {
        HelpManualDialog dialog(nullptr, 0);
        QString title;
        // The click further down blocks while the zoom window is open, so the timer is queued
        // first and fires inside that window's event loop. It copies the title before accept()
        // closes the window and lets the click return. If no such window is found, the title stays
        // empty and the comparison fails.
        QTimer::singleShot(0, &dialog, [&title]() {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("HelpDiagramZoom") && w->isVisible()) {
                    title = w->windowTitle();
                    static_cast<QDialog *>(w)->accept();
                }
        });
        button(&dialog, QStringLiteral("  Zoom Diagram"))->click();
        QCOMPARE(title, helpChapters().at(0).headline + QStringLiteral(" — Full-Size Diagram"));
    }

    void manualHtmlEscapesAndOrders()
    {
        const QString html = HelpManualDialog::fullManualHtml();
        QVERIFY(html.contains(QStringLiteral("Version 1.7.9")));
        // Starting at -1 lets a match at position 0 pass, and it makes a chapter that is not found
        // fail too, because indexOf then returns -1.
        qsizetype last = -1;
        for (const HelpChapter &c : helpChapters()) {
            const qsizetype at = html.indexOf(QStringLiteral("CHAPTER %1 · ").arg(c.number));
            QVERIFY(at > last);
            last = at;
        }
        QVERIFY(html.contains(QStringLiteral("Securi")));
        // A raw ampersand in the heading would mean that the title was put into the HTML
        // unescaped; the next check looks for "->" in its escaped form.
        QVERIFY(!html.contains(QStringLiteral("Backups, Reset & Shortcuts</h2>")));
        QVERIFY(html.contains(QStringLiteral("Settings -&gt; Modules")));
        // One embedded picture per chapter, so the HTML needs no image files beside it.
        QCOMPARE(html.count(QStringLiteral("data:image/png;base64,")), 10);
    }

    void pdfExportIsReadable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("guide.pdf"));
        QString error;
        QVERIFY2(HelpManualDialog::writeFullPdfManual(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These five bytes open every PDF file and can be checked without any tool, so this part
        // runs even where the text check below is skipped.
        QVERIFY(file.read(5) == "%PDF-");
        const QString text = pdfText(path);
        if (text.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString flat = bare(text);
        QVERIFY2(flat.contains(bare(QStringLiteral("Solvanta Desk — Complete Illustrated User Guide"))),
                 qPrintable(text.left(600)));
        // Every chapter in order, with its headline, steps and questions.
        qsizetype last = -1;
        for (const HelpChapter &c : helpChapters()) {
            // Finds the first place of the headline in the flattened text. Each place must lie
            // behind the previous one, which proves the order; steps and questions are just looked
            // up anywhere in the text.
            const qsizetype at = flat.indexOf(bare(c.headline));
            QVERIFY2(at > last, qPrintable(c.headline));
            last = at;
            for (const auto &step : c.steps)
                QVERIFY2(flat.contains(bare(step.first)), qPrintable(step.first));
            for (const auto &faq : c.faqs)
                QVERIFY2(flat.contains(bare(QStringLiteral("Q: ") + faq.first)), qPrintable(faq.first));
        }
    }

    void pdfExportFailureIsReported()
    {
        QTemporaryDir dir;
        QString error;
        // The parent folders do not exist, so the export has to fail and say why, not create them.
        // A path of blanks is refused as well.
        QVERIFY(!HelpManualDialog::writeFullPdfManual(dir.filePath(QStringLiteral("missing/folder/guide.pdf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!HelpManualDialog::writeFullPdfManual(QStringLiteral("  "), &error));
    }

    void pdfExportReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("guide.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        // Closing writes the old contents to disk, so the export really meets an existing file.
        old.close();
        QString error;
        QVERIFY2(HelpManualDialog::writeFullPdfManual(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        // Nothing of the temporary copy is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("guide.pdf")});
    }

    // Through the dialog's own button: the success toast only when the file exists.
    void exportButtonToasts_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("toastTitle");
        QTest::addRow("written") << "guide.pdf" << "Illustrated PDF Guide Exported";
        QTest::addRow("not written") << "no/such/dir/guide.pdf" << "PDF Guide Not Exported";
    }
    void exportButtonToasts()
    {
        QFETCH(QString, relative);
        QFETCH(QString, toastTitle);
        QTemporaryDir dir;
        const QString path = dir.filePath(relative);
        HelpManualDialog dialog;
        QString proposed;
        // The replacement answers with the prepared path and notes the proposed file name. It
        // holds references to locals of this test, which is why it is cleared below before they go
        // out of scope.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return path;
        });
        button(&dialog, QStringLiteral("  Export Full PDF Guide"))->click();
        // The toast cards are children of the dialog and are read right after the click, without
        // running the event loop. All label texts are gathered, so a failure message can list what
        // was shown instead.
        QStringList titles;
        for (QFrame *card : dialog.findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
            for (QLabel *l : card->findChildren<QLabel *>())
                titles << l->text();
        setSaveFileChooserForTests(nullptr);
        QCOMPARE(proposed, QStringLiteral("Solvanta_Desk_v1.7.9_User_Guide.pdf"));
        QVERIFY2(titles.contains(toastTitle), qPrintable(titles.join(QLatin1Char('|'))));
    }

    void cancelledExportShowsNothing()
    {
        HelpManualDialog dialog;
        // An empty path is what the chooser returns when the user cancels; it must lead to neither
        // a success nor a failure toast.
        setSaveFileChooserForTests([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        button(&dialog, QStringLiteral("  Export Full PDF Guide"))->click();
        setSaveFileChooserForTests(nullptr);
        QVERIFY(dialog.findChildren<QFrame *>(QStringLiteral("FloatingToastCard")).isEmpty());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
