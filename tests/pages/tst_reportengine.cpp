// The report engine below the pages: pagination, the shared number texts, and
// the PDF, CSV and image output read back by independent tools.
#include "pages/reports/engine/ReportDocument.h"
#include "pages/reports/engine/ReportFormat.h"
#include "pages/reports/engine/ReportOutput.h"
#include "pages/reports/engine/ReportRenderer.h"
#include "records/ZReport.h"

#include "../uikit/ZbarReader.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;

namespace {

ReportSection section(int rows, bool grandTotal)
{
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Ledger Lines");
    s.columns = {{QStringLiteral("Item"), 2.0, kAlignLeft, false},
                 {QStringLiteral("Status"), 1.0, kAlignRight, false},
                 {QStringLiteral("Amount"), 1.0, kAlignRight, true}};
    for (int i = 0; i < rows; ++i)
        s.rows.push_back({{QStringLiteral("Line %1").arg(i + 1), i % 2 ? QStringLiteral("PAID") : QStringLiteral("UNPAID"),
                           formatReportMoney(i * 10.5, {})},
                          ReportRowStyle::Data,
                          0});
    // The total is a fixed 1,234.50 and not the sum of the rows above it, so no test may compare
    // it with them. The row itself matters to the layout: a table that ends in a grand total gets
    // no closing rule.
    if (grandTotal)
        s.rows.push_back({{QStringLiteral("Total"), QString(), formatReportMoney(1234.5, QStringLiteral("KES"))},
                          ReportRowStyle::GrandTotal,
                          0});
    return s;
}

// The common document of the layout, PDF, QR and theme tests. Its texts are read back word for
// word by pdfReadsBack and qrSealScans, so a change here has to be followed there.
ReportDocument sampleDocument(int rows)
{
    ReportDocument doc;
    doc.companyName = QStringLiteral("Acme \"Hardware\", Ltd");
    doc.reportCode = QStringLiteral("FIN-TB");
    doc.title = QStringLiteral("General Ledger Trial Balance");
    doc.headline = QStringLiteral("DOUBLE-ENTRY GENERAL LEDGER TRIAL BALANCE");
    doc.periodText = QStringLiteral("As at 18 Dec 2026");
    doc.generatedAt = QStringLiteral("18 Dec 2026, 14:05:00");
    doc.preparedBy = QStringLiteral("Jane Wanjiru (Owner)");
    doc.sealDigest = QStringLiteral("0123456789ABCDEF01234567");
    // The payload repeats the report code, the time and the seal digest set above. qrSealScans
    // compares the decoded QR code with this whole string.
    doc.qrPayload = QStringLiteral("SOLVANTA-REPORT|FIN-TB|Acme|18 Dec 2026, 14:05:00|0123456789ABCDEF01234567");
    doc.kpiTiles = {{QStringLiteral("TOTAL DEBITS (DR)"), QStringLiteral("KES 1,234.50"), QStringLiteral("Asset"), true, false},
                    {QStringLiteral("VARIANCE"), QStringLiteral("KES 0.00"), QStringLiteral("Books"), false, true}};
    doc.chartSegments = {{QStringLiteral("Assets"), 60, QStringLiteral("60.00"), QStringLiteral("#2563EB")},
                         {QStringLiteral("Equity"), 40, QStringLiteral("40.00"), QStringLiteral("#7C3AED")}};
    doc.sections.push_back(section(rows, true));
    // The layout has to run after the sections are in place, because the page count comes from
    // them. A test that edits the document afterwards keeps the count taken here; headerHeights
    // and paginatesLongTables do so and look only at a fresh layout.
    doc.pageCount = static_cast<int>(layoutReportPages(doc).size());
    return doc;
}

// Runs a command-line tool to its end and returns an empty string on success, or a sentence saying
// what went wrong. Callers check that the text is empty and show it as the failure message. On a
// failure, out is left as it was.
QString runTool(const QString &tool, const QStringList &args, QByteArray *out = nullptr)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    // A tool that is not on the PATH makes the calling test fail with this text; the test is not
    // skipped.
    if (exe.isEmpty()) return tool + QStringLiteral(" not installed");
    QProcess p;
    p.start(exe, args);
    // The limit is two minutes, in milliseconds. waitForFinished also returns false when the
    // process could not start, so that case ends here too.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError());
    if (out) *out = p.readAllStandardOutput();
    return {};
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name, which then runs once per row. The class has no fields and no init step, so every test
// builds its own document and can run alone. When REPORT_SHOTS names a folder, some tests also
// leave their PDF or pictures there.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void money_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        // The amount rounds to zero at two decimals, so it has to lose its sign as well: no
        // brackets around 0.00. QTest turns the plain literals in these rows into QString, which
        // is what the columns are declared as.
        QTest::newRow("tiny negative is zero") << -0.004 << "KES" << "KES 0.00";
        // The brackets stand for the minus and enclose the figure only; the currency stays outside
        // them.
        QTest::newRow("negative with prefix") << -1234.5 << "KES" << "KES (1,234.50)";
        QTest::newRow("negative bare") << -1234.5 << "" << "(1,234.50)";
        QTest::newRow("thousands") << 12345.6 << "" << "12,345.60";
        // The third decimal is rounded away: .891 becomes .89.
        QTest::newRow("millions") << 1234567.891 << "USD" << "USD 1,234,567.89";
    }
    void money()
    {
        QFETCH(double, value);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QCOMPARE(formatReportMoney(value, prefix), expected);
    }

    void shares()
    {
        // The total comes first and the part second. A total of 0.01 is treated as nothing to
        // divide by, so the share is a dash and not 50000.0%.
        QCOMPARE(formatShareOfTotal(0.01, 5), QStringLiteral("—"));
        // 50 of 200 is a quarter.
        QCOMPARE(formatShareOfTotal(200, 50), QStringLiteral("25.0%"));
        ZReport z;
        // Against gross sales the same near-zero case gives "0.0%" where formatShareOfTotal gives
        // a dash. The two functions are not interchangeable.
        z.gross_sales = 0.009;
        QCOMPARE(formatShareOfGrossSales(z, 1), QStringLiteral("0.0%"));
        z.gross_sales = 1000;
        QCOMPARE(formatShareOfGrossSales(z, 600), QStringLiteral("60.0%"));
        // A text of blanks counts as no date and gives the dash, while a text that is no date
        // comes back unchanged, so the reader still sees what was stored.
        QCOMPARE(formatIsoLocalDateTime(QStringLiteral("   "), QStringLiteral("dd MMM")), QStringLiteral("—"));
        QCOMPARE(formatIsoLocalDateTime(QStringLiteral("yesterday"), QStringLiteral("dd MMM")), QStringLiteral("yesterday"));
        // A date that cannot be read counts as inside the period, even in this period of two days.
        QVERIFY(isIsoDateInPeriod(QStringLiteral("garbage"), QDate(2026, 1, 1), QDate(2026, 1, 2)));
    }

    // The expected heights add up: the tiles take 136 units (551 - 415), the segments 118 (533 -
    // 415), and both together give 415 + 136 + 118 = 669. A change to the height of one part has
    // to change its own row and the last one alike.
    void headerHeights_data()
    {
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<bool>("segments");
        QTest::addColumn<double>("firstSectionY");
        QTest::newRow("neither") << false << false << 415.0;
        QTest::newRow("tiles") << true << false << 551.0;
        QTest::newRow("segments") << false << true << 533.0;
        QTest::newRow("both") << true << true << 669.0;
    }
    void headerHeights()
    {
        QFETCH(bool, tiles);
        QFETCH(bool, segments);
        QFETCH(double, firstSectionY);
        ReportDocument doc = sampleDocument(2);
        if (!tiles) doc.kpiTiles.clear();
        if (!segments) doc.chartSegments.clear();
        const ReportPageLayout pages = layoutReportPages(doc);
        // Block 0 opens the page, so the first section's title is block 1. Its y shows how much
        // room everything above it took.
        QCOMPARE(pages.front().at(1).blockKind, int(ReportBlockKind::SectionTitle));
        QCOMPARE(pages.front().at(1).y, firstSectionY);
    }

    void paginatesLongTables()
    {
        ReportDocument doc = sampleDocument(120);
        // Without the total the table ends in a data row, which is the case that needs a closing
        // rule. The rows left have the indexes 0 to 119.
        doc.sections.front().rows.pop_back(); // 120 data rows, no grand total
        const ReportPageLayout pages = layoutReportPages(doc);
        QVERIFY(pages.size() >= 2);
        // Page 1 ends its table with a rule; page 2 repeats title and header.
        QCOMPARE(pages[0].back().blockKind, int(ReportBlockKind::TableRule));
        // The rule has a height of its own, so it takes part in the check against the page bottom
        // further down.
        QCOMPARE(pages[0].back().height, 10.0);
        const ReportPageBlock &title = pages[1].at(0);
        QCOMPARE(title.blockKind, int(ReportBlockKind::SectionTitle));
        QVERIFY(title.continued);
        // Later pages start their blocks at 215. The repeated title is 52 high, which puts the
        // header at 215 + 52 = 267, and the header is 54 high, which puts the first row at 267 +
        // 54 = 321.
        QCOMPARE(title.y, 215.0);
        QCOMPARE(title.height, 52.0);
        QCOMPARE(pages[1].at(1).blockKind, int(ReportBlockKind::TableHeader));
        QCOMPARE(pages[1].at(1).y, 267.0);
        QCOMPARE(pages[1].at(2).y, 321.0);
        // Every row is placed exactly once, in order.
        int next = 0;
        // The counter runs on across the pages, so a row that is repeated, skipped or out of order
        // breaks the comparison at that row. This works because the document has a single section,
        // whose row indexes start at 0.
        for (const auto &page : pages)
            for (const ReportPageBlock &b : page)
                if (b.blockKind == ReportBlockKind::Row) QCOMPARE(b.rowIndex, next++);
        // Rows missing at the end would pass the loop above unnoticed; the final count catches
        // them.
        QCOMPARE(next, 120);
        // No block may reach below 2785 units, the closing block and the table rules included. The
        // 0.001 allows for rounding in the summed heights.
        for (const auto &page : pages)
            for (const ReportPageBlock &b : page) QVERIFY(b.y + b.height <= 2785.0 + 0.001);
    }

    void closingBlockMovesToItsOwnPage()
    {
        // Find a row count whose table just fits while the closing block does not.
        for (int rows = 1; rows < 200; ++rows) {
            // The row count is searched for and not written down, so the test still finds its case
            // when a row height changes.
            ReportDocument doc = sampleDocument(rows);
            const ReportPageLayout pages = layoutReportPages(doc);
            // A table split over two pages would repeat its title and header on the second, so a
            // second page with one block can only be a block moved there whole.
            if (pages.size() == 2 && pages[1].size() == 1) {
                QCOMPARE(pages[1].front().blockKind, int(ReportBlockKind::Closing));
                // The closing block starts at the same 215 as a continued table does.
                QCOMPARE(pages[1].front().y, 215.0);
                // A grand total closes the table without a rule.
                QVERIFY(pages[0].back().blockKind == ReportBlockKind::Row);
                // The first row count that fits the case is enough. Running through all 199
                // without a hit means the case can no longer arise, and that is a failure of its
                // own.
                return;
            }
        }
        QFAIL("no row count put the closing block alone on the last page");
    }

    void emptyDocumentHasOnePage()
    {
        ReportDocument doc;
        const ReportPageLayout pages = layoutReportPages(doc);
        QCOMPARE(pages.size(), size_t(1));
        // Even without sections there are two blocks: the one that opens the page and the closing
        // block.
        QCOMPARE(pages[0].size(), size_t(2));
        QCOMPARE(pages[0][1].blockKind, int(ReportBlockKind::Closing));
        // A section with columns and no rows: title, header and a closing rule.
        doc.sections.push_back(section(0, false));
        const ReportPageLayout withEmpty = layoutReportPages(doc);
        QCOMPARE(withEmpty[0][1].blockKind, int(ReportBlockKind::SectionTitle));
        QCOMPARE(withEmpty[0][2].blockKind, int(ReportBlockKind::TableHeader));
        // The rule follows the header directly, since there is no row between them and no grand
        // total to take its place.
        QCOMPARE(withEmpty[0][3].blockKind, int(ReportBlockKind::TableRule));
    }

    // Compares the whole file byte for byte, so quoting, line ends and blank lines between
    // sections are all fixed here. The three sections cover different cases: awkward cells,
    // figures and dates, and a section with neither number nor columns.
    void csvBytes()
    {
        ReportDocument doc;
        doc.companyName = QStringLiteral("Acme \"Hardware\", Ltd");
        doc.title = QStringLiteral("Trial");
        doc.periodText = QStringLiteral("As at 18 Dec 2026");
        doc.generatedAt = QStringLiteral("18 Dec 2026, 14:05:00");
        doc.sealDigest = QStringLiteral("ABC");
        ReportSection s;
        s.number = QStringLiteral("§ 1");
        s.title = QStringLiteral("Lines");
        s.columns = {{QStringLiteral("Name"), 1, kAlignLeft, false}, {QStringLiteral("Amount"), 1, kAlignRight, true}};
        // This row has a line break inside a cell and one cell more than there are columns. The
        // break stays inside the quotes, and the extra cell is written out and not dropped.
        s.rows.push_back({{QStringLiteral("two\nlines"), QStringLiteral("1,000.00"), QStringLiteral("extra")}, 0, 0});
        doc.sections.push_back(s);
        // Figures as a spreadsheet sums them: no grouping, brackets or
        // currency (which moves into the header); dates as ISO dates; codes,
        // shares and dashes stay texts.
        ReportSection money;
        money.number = QStringLiteral("§ 2");
        money.title = QStringLiteral("Money");
        money.columns = {{QStringLiteral("Code"), 1, kAlignLeft, true},
                         {QStringLiteral("Date"), 1, kAlignLeft, true},
                         {QStringLiteral("Share"), 1, kAlignRight, true},
                         {QStringLiteral("Balance"), 1, kAlignRight, true}};
        money.rows.push_back({{QStringLiteral("1010"), QStringLiteral("01 Mar 2024"), QStringLiteral("16.0%"),
                               QStringLiteral("135,860.00")},
                              0,
                              0});
        // Brackets become a minus, so (84,553.00) is written as -84553.00. A date with a time
        // keeps the time behind the ISO date.
        money.rows.push_back({{QStringLiteral("2000"), QStringLiteral("02 Mar 2024 14:05"), QStringLiteral("\u2014"),
                               QStringLiteral("(84,553.00)")},
                              0,
                              0});
        // The currency is found in the cells and not in the column title, and it turns the heading
        // "Balance" into "Balance (KES)" even though other cells of the column carry no currency.
        money.rows.push_back({{QStringLiteral("Total"), QString(), QString(), QStringLiteral("KES 51,307.00")},
                              ReportRowStyle::GrandTotal,
                              0});
        // There is no 31 February, so the text is not turned into a date and stays quoted as it
        // was typed.
        money.rows.push_back({{QStringLiteral("Less"), QStringLiteral("31 Feb 2024"), QString(),
                               QStringLiteral("KES (5,563.60)")},
                              0,
                              0});
        doc.sections.push_back(money);
        // With no number, the joining space still stands before the title, which gives " Notes".
        // The missing columns leave an empty line, and the single empty cell is written as a pair
        // of quotes.
        ReportSection bare;
        bare.title = QStringLiteral("Notes");
        bare.rows.push_back({{QString()}, 0, 0});
        doc.sections.push_back(bare);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        QString error;
        QVERIFY2(exportReportDocumentCsv(path, doc, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The section sign and the long dash are spelled out as UTF-8 bytes. A hex escape swallows
        // every hex digit that follows it, so the character after each one must not be a digit or
        // one of the letters a to f.
        const QByteArray expected =
            "\"Acme \"\"Hardware\"\", Ltd\",\"Trial\",\"As at 18 Dec 2026\"\n"
            "\"Generated\",\"18 Dec 2026, 14:05:00\",\"SHA256:ABC\"\n"
            "\n"
            "\"\xc2\xa7 1 Lines\"\n"
            "\"Name\",\"Amount\"\n"
            "\"two\nlines\",1000.00,\"extra\"\n"
            "\n"
            "\"\xc2\xa7 2 Money\"\n"
            "\"Code\",\"Date\",\"Share\",\"Balance (KES)\"\n"
            "\"1010\",2024-03-01,\"16.0%\",135860.00\n"
            "\"2000\",2024-03-02 14:05,\"\xe2\x80\x94\",-84553.00\n"
            "\"Total\",\"\",\"\",51307.00\n"
            "\"Less\",\"31 Feb 2024\",\"\",-5563.60\n"
            "\n"
            "\" Notes\"\n"
            "\n"
            "\"\"\n"
            "\n";
        QCOMPARE(f.readAll(), expected);

        // Python's csv module reads the figures and float() takes them.
        QProcess python;
        // Finds the row that starts with "Code" and adds up the fourth cell of the next four rows:
        // 135860.00 - 84553.00 + 51307.00 - 5563.60 = 97050.40. A bracket, comma or currency left
        // in a cell would make float() fail and the exit code with it.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\n"
                                     "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                     "at=next(i for i,r in enumerate(rows) if r and r[0]=='Code')\n"
                                     "print('%.2f' % sum(float(r[3]) for r in rows[at+1:at+5]))"),
                      path});
        QVERIFY(python.waitForFinished(20000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("97050.40"));
    }

    // A customer or memo text a spreadsheet would run (a sales journal's,
    // a receivables aging's) leaves as text; a figure keeps its minus.
    void csvTextsNeverRunAsFormulas()
    {
        ReportDocument doc;
        // The company name is the first cell of the file and goes through the same guard as the
        // table cells.
        doc.companyName = QStringLiteral("=cmd|' /C calc'!A0");
        ReportSection aging;
        aging.title = QStringLiteral("Aging");
        aging.columns = {{QStringLiteral("Customer")}, {QStringLiteral("Memo")}, {QStringLiteral("Owed"), 1.0, kAlignRight}};
        // Blanks in front do not hide the plus sign: the cell still gets its apostrophe, and the
        // blanks are kept behind it.
        aging.rows.push_back({{QStringLiteral("@SUM(1+1)"), QStringLiteral("  +254700"), QStringLiteral("-1,250.50")}, 0, 0});
        // "-2+3" starts like a negative amount but is not a figure, so it gets the apostrophe;
        // "(30.00)" is a figure and becomes -30.00. The tab before the equals sign is skipped over
        // in the same way as the blanks above.
        aging.rows.push_back({{QStringLiteral("\t=1"), QStringLiteral("-2+3"), QStringLiteral("(30.00)")}, 0, 0});
        doc.sections.push_back(aging);
        const QByteArray csv = reportDocumentCsv(doc);
        QVERIFY2(csv.startsWith("\"'=cmd|' /C calc'!A0\","), csv.constData());
        QVERIFY2(csv.contains("\"'@SUM(1+1)\",\"'  +254700\",-1250.50\n"), csv.constData());
        QVERIFY2(csv.contains("\"'\t=1\",\"'-2+3\",-30.00\n"), csv.constData());
    }

    void csvRefusesUnwritablePath()
    {
        QString error;
        // The folder does not exist, so the file cannot be created. The export has to return false
        // and give a reason that can be shown to the user.
        QVERIFY(!exportReportDocumentCsv(QStringLiteral("/nonexistent-dir/x/r.csv"), ReportDocument(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!exportReportDocumentPdf(QStringLiteral("/nonexistent-dir/x/r.pdf"), ReportDocument(), &error));
    }

    void pdfReadsBack()
    {
        ReportDocument doc = sampleDocument(120);
        // The 120 rows and the total need three pages. The page count of pdfinfo and the "Page 2
        // of 3" text below both rest on this number, so it is checked first.
        QCOMPARE(doc.pageCount, 3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trial.pdf"));
        QString error;
        QVERIFY2(exportReportDocumentPdf(path, doc, &error), qPrintable(error));
        if (qEnvironmentVariableIsSet("REPORT_SHOTS")) QFile::copy(path, qEnvironmentVariable("REPORT_SHOTS") + "/trial.pdf");
        QByteArray info;
        QString problem = runTool(QStringLiteral("pdfinfo"), {path}, &info);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The text includes the padding pdfinfo puts between its label and the value, so the
        // blanks have to stay as they are.
        QVERIFY2(info.contains("Pages:           3"), info.constData());
        QVERIFY2(info.contains("(A4)"), info.constData());
        QVERIFY2(info.contains("Solvanta Desk"), info.constData());
        QByteArray text;
        // The final dash sends the text to standard output, where runTool picks it up; -layout
        // keeps the words of a line together as they stand on the page.
        problem = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString t = QString::fromUtf8(text);
        QVERIFY(t.contains(QStringLiteral("General Ledger Trial Balance")));
        QVERIFY(t.contains(QStringLiteral("FIN-TB")));
        QVERIFY(t.contains(QStringLiteral("KES 1,234.50")));
        QVERIFY(t.contains(QStringLiteral("Page 2 of 3")));
        QVERIFY2(t.contains(QStringLiteral("(Continued)")), qPrintable(t.left(3000)));
    }

    void qrSealScans()
    {
        ReportDocument doc = sampleDocument(3);
        // An A4 page is about 8.27 by 11.69 inches, which at 300 dots per inch gives the 2480 by
        // 3508 pixels checked below.
        const QImage page = renderReportPageImage(doc, 0, 300);
        if (qEnvironmentVariableIsSet("REPORT_SHOTS")) page.save(qEnvironmentVariable("REPORT_SHOTS") + "/page0.png");
        QCOMPARE(page.size(), QSize(2480, 3508));
        // The seal box sits at the right of the closing block.
        const ReportPageBlock closing = layoutReportPages(doc).front().back();
        QCOMPARE(closing.blockKind, int(ReportBlockKind::Closing));
        // Repeats the renderer's own placing of the seal. Notes would push it down by 24 units
        // each plus 6, so two notes would add 54; this document has none. If the closing block is
        // drawn differently, these numbers have to follow.
        const double top = closing.y + 6 + (doc.notes.isEmpty() ? 0 : 24 * doc.notes.size() + 6);
        // Layout positions are in units of 2100 to the page width, so this is pixels per unit,
        // here 2480 / 2100 or about 1.18. The box at 1700 units thus starts at pixel 2008.
        const double unit = page.width() / 2100.0;
        const QRect seal(qRound(1700 * unit), qRound((top + 30) * unit), qRound(260 * unit), qRound(170 * unit));
        if (qEnvironmentVariableIsSet("REPORT_SHOTS")) page.copy(seal).save(qEnvironmentVariable("REPORT_SHOTS") + "/seal.png");
        // Only the cut-out is handed to the reader, so the test also fails when the code is drawn
        // somewhere else on the page.
        const zbartest::Decoded decoded = zbartest::zbarDecode(page.copy(seal), QStringLiteral("qrcode"));
        QVERIFY2(decoded.ok, qPrintable(decoded.problem));
        QCOMPARE(QString::fromUtf8(decoded.data).trimmed(), doc.qrPayload);
    }

    // Pages drawn into a PDF and rasterised by poppler, in every theme: the
    // top band carries the theme's deep colour, the badge the logo or the
    // initials emblem.
    void themesAndBadge_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("deep");
        QTest::addColumn<bool>("logo");
        QTest::newRow("navy_gold initials") << "navy_gold" << "#0F172A" << false;
        QTest::newRow("emerald logo") << "emerald" << "#022C22" << true;
        QTest::newRow("indigo") << "indigo" << "#1E1B4B" << false;
        QTest::newRow("crimson logo") << "crimson" << "#450A0A" << true;
        QTest::newRow("charcoal") << "charcoal" << "#020617" << false;
        // Theme names are matched with their case. An unknown name falls back to the deep colour
        // of navy_gold.
        QTest::newRow("Emerald is not a theme") << "Emerald" << "#0F172A" << false;
    }
    void themesAndBadge()
    {
        QFETCH(QString, theme);
        QFETCH(QString, deep);
        QFETCH(bool, logo);
        ReportDocument doc = sampleDocument(3);
        doc.themeStyle = theme;
        if (logo) {
            // One flat colour makes the logo easy to recognise in a single pixel, however it is
            // scaled.
            QImage red(60, 60, QImage::Format_RGB32);
            red.fill(QColor("#FF0000"));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            red.save(&buffer, "PNG");
            // The logo travels inside the document as a data URI, so the export needs no image
            // file beside it.
            doc.logoData = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QVERIFY(exportReportDocumentPdf(pdf, doc));
        const QString prefix = dir.filePath(QStringLiteral("page"));
        const QString problem = runTool(QStringLiteral("pdftoppm"),
                                        {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QImage page(prefix + QStringLiteral("-1.png"));
        // pdftoppm pads the page number in the file name when the document has more pages, so both
        // spellings are tried.
        if (page.isNull()) page.load(prefix + QStringLiteral("-01.png"));
        QVERIFY(!page.isNull());
        if (qEnvironmentVariableIsSet("REPORT_SHOTS"))
            page.save(qEnvironmentVariable("REPORT_SHOTS") + QStringLiteral("/theme-%1.png").arg(theme));
        const double unit = page.width() / 2100.0;
        // Ten units below the top edge and halfway across, the sample falls inside the band and
        // clear of the badge on the left.
        const QColor band = page.pixelColor(page.width() / 2, qRound(10 * unit));
        const QColor want(deep);
        // Each channel may be off by up to 11. That still keeps the closest themes apart: navy and
        // charcoal differ by 13, 17 and 19.
        QVERIFY2(std::abs(band.red() - want.red()) < 12 && std::abs(band.green() - want.green()) < 12 &&
                     std::abs(band.blue() - want.blue()) < 12,
                 qPrintable(band.name()));
        // The badge's middle: red from the logo, else the dark emblem.
        const QColor badge = page.pixelColor(qRound(214 * unit), qRound(170 * unit));
        // Without a logo the sampled point may fall on the emblem's ground or on one of its
        // letters, so both a dark colour and pure white pass.
        if (logo)
            QVERIFY2(badge.red() > 200 && badge.green() < 60, qPrintable(badge.name()));
        else
            QVERIFY2(badge.red() < 140 || badge == QColor(Qt::white), qPrintable(badge.name()));
    }

    void imageEdges()
    {
        // At 10 dots per inch an A4 page would be about 83 by 117 pixels. The picture does not go
        // below 210 by 297, which is one pixel per millimetre.
        const QImage tiny = renderReportPageImage(ReportDocument(), 0, 10);
        QCOMPARE(tiny.size(), QSize(210, 297));
        // A page beyond the layout is left white.
        const QImage blank = renderReportPageImage(ReportDocument(), 5, 20);
        QCOMPARE(blank.pixelColor(blank.width() / 2, 5), QColor(Qt::white));
        const QImage drawn = renderReportPageImage(ReportDocument(), 0, 20);
        // The same spot near the top edge is coloured on a page that exists, which shows that the
        // white above comes from the page number and not from the small size.
        QVERIFY(drawn.pixelColor(drawn.width() / 2, 1) != QColor(Qt::white));
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
