/*
 * Exercises the about overlay and its legal documents: card size, starting section, ways of
 * closing, the update button, page markup and PDF export. Tests of the overlay build a host window
 * on the stack, open the overlay through openOn, find buttons by exact caption and read the
 * outcome from the widgets under the host. The overlay is a child of that host, so it lives no
 * longer than the test that opened it. The save-file chooser is shared by the whole process: a
 * test that exports installs its own first, and cleanup removes it afterwards.
 */
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/about/AboutOverlay.h"
#include "uikit/about/LegalDocuments.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace solvanta;

// A window offering the updater the way the main window does.
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    int opened = 0;
    // Starts false, so the test can only see true after a call that asked for an immediate check.
    bool startedCheck = false;
    // Q_INVOKABLE lets this be called by name through the meta-object. The overlay's code cannot
    // know a class declared here, so renaming the method or changing its parameter would cut the
    // link without a compile error.
    Q_INVOKABLE void openSoftwareUpdaterDialog(bool checkNow)
    {
        ++opened;
        startedCheck = checkNow;
    }
};

namespace {

// The caption must match exactly, including the two leading blanks some buttons carry. isVisibleTo
// asks whether the button would show if its window did, so it works in hosts that are never shown
// and still passes over buttons on hidden pages.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(root->window())) return b;
    return nullptr;
}

QStringList toastTexts(QWidget *window)
{
    QStringList texts;
    for (QFrame *card : window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
        for (QLabel *l : card->findChildren<QLabel *>())
            texts << l->text();
    return texts;
}

// Returns null unless exactly one overlay remains under the window, so a non-null result already
// proves there is no duplicate.
AboutOverlay *openOn(QWidget &window, int section)
{
    AboutOverlay::showOverlay(&window, section);
    // An overlay closed with deleteLater stays a child until its deferred delete is delivered.
    // Delivering it here keeps a replaced overlay out of the count below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto overlays = window.findChildren<AboutOverlay *>();
    return overlays.size() == 1 ? overlays.first() : nullptr;
}

// Gives an empty text when pdftotext is not installed, which savePdfCopy turns into a skip. The
// "-" argument sends the text to standard output instead of a file.
QString pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess process;
    process.start(tool, {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row, failed and skipped ones too. The chooser in
    // savePdfCopy captures locals by reference, so it must not outlive its test.
    void cleanup() { setSaveFileChooserForTests(nullptr); }

    void cardSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("card");
        // The rows bracket the limits: width stays within 620 to 790 and height within 560 to 680.
        // The last row's 704 x 628 lies inside both ranges, so there the card follows the window.
        QTest::addRow("large window clamps") << QSize(1280, 800) << QSize(790, 680);
        QTest::addRow("small window clamps") << QSize(700, 600) << QSize(620, 560);
        QTest::addRow("in between") << QSize(800, 700) << QSize(704, 628);
    }
    void cardSize()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, card);
        QWidget host;
        host.resize(window);
        host.show(); // a hidden window gets its resize events only once shown
        AboutOverlay *overlay = openOn(host, 0);
        QVERIFY(overlay);
        QCOMPARE(overlay->card()->size(), card);
        QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), window));
        // A later resize moves the scrim with the window, never the card.
        host.resize(window + QSize(300, 200));
        QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), window + QSize(300, 200)));
        QCOMPARE(overlay->card()->size(), card);
    }

    void nullAnchorShowsNothing()
    {
        QWidget other; // an open window elsewhere gets no overlay either
        other.resize(1000, 700);
        // Taken after the other window is built, so that window is in the count and only widgets
        // created by the call can change it.
        const QWidgetList before = QApplication::allWidgets();
        AboutOverlay::showOverlay(nullptr, 0);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::allWidgets().size(), before.size());
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY(!qobject_cast<AboutOverlay *>(w));
        QVERIFY(other.findChildren<AboutOverlay *>().isEmpty());
    }

    void openingTwiceLeavesOne()
    {
        QWidget host;
        host.resize(1000, 700);
        openOn(host, 0);
        QVERIFY(openOn(host, 1));
    }

    void startingSection_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("shown");
        QTest::addRow("about") << 0 << 0;
        QTest::addRow("privacy") << 2 << 2;
        // An index with no section, above or below the range, falls back to the first one: 7 and
        // -1 both show 0.
        QTest::addRow("out of range") << 7 << 0;
        QTest::addRow("negative") << -1 << 0;
    }
    void startingSection()
    {
        QFETCH(int, requested);
        QFETCH(int, shown);
        QWidget host;
        host.resize(1000, 700);
        AboutOverlay *overlay = openOn(host, requested);
        QCOMPARE(overlay->findChild<SegmentedBar *>()->currentIndex(), shown);
        // The bar and the page stack each hold an index of their own, so both are checked; one
        // could move without the other.
        QCOMPARE(overlay->findChild<SmoothStackedWidget *>()->currentIndex(), shown);
        QCOMPARE(overlay->findChild<SegmentedBar *>()->segmentLabel(2), QStringLiteral("Privacy"));
    }

    void closeTriggers_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addRow("escape") << "escape";
        QTest::addRow("done") << "done";
        QTest::addRow("close button") << "close";
        QTest::addRow("click outside the card") << "outside";
    }
    void closeTriggers()
    {
        QFETCH(QString, trigger);
        QWidget host;
        host.resize(1000, 700);
        // QPointer turns null when the overlay is destroyed, so the test can watch for the
        // deletion without touching a dangling pointer.
        QPointer<AboutOverlay> overlay = openOn(host, 0);
        if (trigger == QLatin1String("escape"))
            QTest::keyClick(overlay.data(), Qt::Key_Escape);
        else if (trigger == QLatin1String("done"))
            button(overlay, QStringLiteral("  Done"))->click();
        else if (trigger == QLatin1String("close"))
            overlay->findChild<QPushButton *>(QStringLiteral("GhostIconBtn"))->click();
        else
            QTest::mouseClick(overlay.data(), Qt::LeftButton, {}, QPoint(3, 3));
        // Closing may finish later, so this keeps running the event loop until the overlay is gone
        // or the time limit passes.
        QTRY_VERIFY(overlay.isNull());
    }

    void clickInsideTheCardKeepsIt()
    {
        QWidget host;
        host.resize(1000, 700);
        QPointer<AboutOverlay> overlay = openOn(host, 0);
        QTest::mouseClick(overlay.data(), Qt::LeftButton, {}, overlay->card()->geometry().center());
        // Something that must not happen cannot be polled for. The wait gives a wrongly started
        // close time to delete the overlay before the check.
        QTest::qWait(300);
        QVERIFY(!overlay.isNull());
    }

    void checkForUpdatesOpensTheUpdaterOnlyWhereOffered()
    {
        UpdaterWindow main;
        main.resize(1000, 700);
        QPointer<AboutOverlay> overlay = openOn(main, 0);
        button(overlay, QStringLiteral("  Check for Updates"))->click();
        QTRY_COMPARE(main.opened, 1);
        QVERIFY(main.startedCheck);
        QTRY_VERIFY(overlay.isNull());

        // A plain QWidget has no openSoftwareUpdaterDialog, so the same button has nothing to open
        // here and must still close the overlay.
        QWidget signIn;
        signIn.resize(1000, 700);
        QPointer<AboutOverlay> other = openOn(signIn, 0);
        button(other, QStringLiteral("  Check for Updates"))->click();
        QTRY_VERIFY(other.isNull());
    }

    void legalDocuments_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("leadIn");
        QTest::addColumn<int>("headings");
        QTest::addColumn<QString>("pdfName");
        QTest::addRow("terms") << 1 << "Master Terms of Service & End-User Software License Agreement"
                               << QString::fromUtf8("IMPORTANT LEGAL NOTICE — PLEASE READ CAREFULLY:") << 16
                               << "Solvanta-Desk-Terms-of-Service.pdf";
        QTest::addRow("privacy") << 2 << "Global Data Privacy & Statutory Data Protection Policy"
                                 << "STATUTORY DATA PROTECTION STATEMENT:" << 12
                                 << "Solvanta-Desk-Privacy-Policy.pdf";
        // The lead-in is compared with the HTML body and so needs &amp;, while the title is plain
        // text with a bare ampersand.
        QTest::addRow("disclaimer") << 3 << "Statutory Tax, Financial, Hardware & Regulatory Disclaimer"
                                    << "FORMAL REGULATORY, FINANCIAL, TAX &amp; HARDWARE DISCLAIMER:" << 8
                                    << "Solvanta-Desk-Legal-Disclaimer.pdf";
    }
    void legalDocuments()
    {
        QFETCH(int, section);
        QFETCH(QString, title);
        QFETCH(QString, leadIn);
        QFETCH(int, headings);
        QFETCH(QString, pdfName);
        const LegalDocument *doc = legalDocumentForSection(section);
        QVERIFY(doc);
        QCOMPARE(doc->title, title);
        QCOMPARE(doc->pdfFileName, pdfName);
        QVERIFY(doc->bodyHtml.startsWith(QStringLiteral("<p><b>") + leadIn + QStringLiteral("</b>")));
        QCOMPARE(doc->bodyHtml.count(QStringLiteral("<h2>")), headings);
        QCOMPARE(doc->bodyHtml.count(QStringLiteral("<p class='caps'>")), section == 1 ? 1 : 0);
        // Only sections 1 to 3 have a document: 0 is the about page and 4 is past the end, and
        // both must give null.
        QVERIFY(!legalDocumentForSection(0));
        QVERIFY(!legalDocumentForSection(4));
    }

    void legalPageThemes()
    {
        const LegalDocument *terms = legalDocumentForSection(1);
        const QString light = legalPageHtml(*terms, false);
        const QString dark = legalPageHtml(*terms, true);
        QVERIFY(light.contains(QStringLiteral("background-color: #FFFFFF")));
        QVERIFY(dark.contains(QStringLiteral("background-color: #0E1628")));
        QVERIFY(dark.contains(QStringLiteral("color: #E2E8F0")));
        for (const QString &page : {light, dark}) {
            QVERIFY(page.contains(QStringLiteral("DOCUMENT REF: OW-SD-MSA-2026-V2")));
            // The document's title holds a bare ampersand, so finding &amp; here shows that the
            // page builder escapes it.
            QVERIFY(page.contains(
                QStringLiteral("Master Terms of Service &amp; End-User Software License Agreement")));
            QVERIFY(page.contains(QStringLiteral("<b>Executed &amp; Published by:</b> Orvane Works")));
            QVERIFY(page.contains(
                QStringLiteral("Article 16 — Force Majeure, Governing Law &amp; Dispute Resolution")));
            // Every placeholder was filled.
            QVERIFY(!page.contains(QRegularExpression(QStringLiteral("%\\d"))));
        }
    }

    void savePdfCopy_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("written");
        QTest::addRow("written") << "terms.pdf" << true;
        // filePath only joins names and creates no folders, so the write fails because the parent
        // is missing, whatever rights the user has.
        QTest::addRow("unwritable folder") << "no/such/folder/terms.pdf" << false;
    }
    void savePdfCopy()
    {
        QFETCH(QString, relative);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(relative);
        QWidget host;
        host.resize(1000, 700);
        AboutOverlay *overlay = openOn(host, 1);
        QString proposed;
        // Stands in for the file dialog: it records the proposed name and answers with the row's
        // path. If it is never called, proposed stays empty and the file name check fails.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return path;
        });
        button(overlay, QStringLiteral("  Save Official PDF Copy"))->click();
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Solvanta-Desk-Terms-of-Service.pdf"));
        QCOMPARE(QFileInfo(proposed).absolutePath(),
                 QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absoluteFilePath());
        // Read straight after the click with no event loop in between, so the export has to write
        // the file and raise its toast before click returns.
        const QStringList toasts = toastTexts(&host);
        // The toast and the file are held to the same flag, so a success message without a file
        // fails, and so does a file without the message.
        QCOMPARE(toasts.contains(QStringLiteral("Legal PDF Saved")), written);
        QCOMPARE(QFile::exists(path), written);
        if (!written) {
            QVERIFY(toasts.contains(QStringLiteral("Legal PDF Not Saved")));
            return;
        }
        QVERIFY(toasts.contains(QStringLiteral(
            "Master Terms of Service & End-User Software License Agreement exported cleanly.")));
        const QString text = pdfText(path);
        // Comes after the toast and file checks, so those still count on a machine without the
        // tool.
        if (text.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        // Collapses line breaks and runs of blanks, so a phrase that wraps in the PDF is still
        // found.
        const QString flat = text.simplified();
        QVERIFY2(flat.contains(QStringLiteral("Master Terms of Service")), qPrintable(flat.left(400)));
        QVERIFY(flat.contains(QStringLiteral("Orvane Works")));
    }

    void cancelledSaveShowsNothing()
    {
        QWidget host;
        host.resize(1000, 700);
        const QString html = legalPageHtml(*legalDocumentForSection(2), false);
        // An empty path stands for a cancelled dialog. Unlike a failed write, which shows "Legal
        // PDF Not Saved", cancelling returns false and raises no toast.
        setSaveFileChooserForTests(
            [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        QVERIFY(!exportLegalPdf(&host, html, QStringLiteral("x.pdf"), QStringLiteral("Privacy")));
        QVERIFY(toastTexts(&host).isEmpty());
    }
};

// Supplies a main with the QApplication that widgets need. The moc file included after it is
// required because the Q_OBJECT classes are declared in this source file, not in a header.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
