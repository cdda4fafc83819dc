/*
 * Sends a finished ReportDocument to a printer, a PDF file, a page image or CSV. The first three
 * draw through renderReportPage and so share one layout, and printing and PDF also share the page
 * loop in paintPages. CSV ignores the drawn pages: it walks doc.sections and turns the formatted
 * cell texts back into plain numbers and ISO dates. Both file exports write through QSaveFile,
 * where the target changes only on commit, so an early return leaves an existing file as it was.
 */
#include "pages/reports/engine/ReportOutput.h"

#include "pages/reports/engine/ReportRenderer.h"
#include "services/interchange/DelimitedText.h"
#include "services/printing/PrintAnswer.h"
#include "uikit/LabelPrintDialog.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace solvanta {

namespace {

// A document with a pageCount of 0 or less still gives one page, so printer and PDF never end up
// with no page at all.
int pagesToEmit(const ReportDocument &doc)
{
    return doc.pageCount < 1 ? 1 : doc.pageCount;
}

template <typename Device> void paintPages(QPainter &painter, Device &device, const QRectF &target,
                                           const ReportDocument &doc)
{
    const int n = pagesToEmit(doc);
    for (int i = 0; i < n; ++i) {
        // QPainter::begin has already opened the first page, so a new one is started only between
        // pages: three pages make two calls. Calling it for page 0 as well would put a blank sheet
        // in front.
        if (i > 0) device.newPage();
        renderReportPage(&painter, target, doc, i);
    }
}

} // namespace

bool printReportDocument(QWidget *parent, const ReportDocument &doc, const QString &what)
{
    // Shared because the print job captures it by value: the printer must stay alive until the job
    // has run, which may be after this function has returned. The document is copied into the job
    // for the same reason.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(doc.reportCode + QLatin1Char('_') + doc.companyName);
    if (!execPrintDialog(printer.get(), parent, QStringLiteral("Print Report — ") + doc.title)) return false;
    // The pages are painted and handed to the printer on the print worker.
    printOnChosenPrinter(parent, what, printer, [printer, doc]() {
        // The job answers with a text: empty means the pages were handed over, anything else is
        // the reason they were not.
        QPainter painter;
        if (!painter.begin(printer.get()))
            return QStringLiteral("The printer %1 did not take the pages.").arg(printer->printerName());
        // Only the size of the printable area is used. The painter's origin already lies at that
        // area's top left corner, so adding the rectangle's own offset would shift the page by the
        // margins twice.
        const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
        paintPages(painter, *printer, QRectF(0, 0, paint.width(), paint.height()), doc);
        // Ended before the state is read, because finishing the painter is what closes the print
        // job and can still bring up an error.
        painter.end();
        return printer->printerState() == QPrinter::Error
                   ? QStringLiteral("The printer %1 did not take the pages.").arg(printer->printerName())
                   : QString();
    });
    return true;
}

bool exportReportDocumentPdf(const QString &filePath, const ReportDocument &doc, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (filePath.trimmed().isEmpty()) return fail(QStringLiteral("No file was chosen."));
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    {
        // The inner block destroys painter and writer before the commit below, so the PDF is
        // complete and nothing still refers to the file when it replaces the target.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        // With zero margins, writer.width() and writer.height() span the whole sheet, and the
        // target rectangle passed to paintPages is the full A4 page.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Solvanta Desk"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return fail(QStringLiteral("The PDF could not be started."));
        }
        paintPages(painter, writer, QRectF(0, 0, writer.width(), writer.height()), doc);
        painter.end();
    }
    // A write that failed while the pages were painted also surfaces here, since QSaveFile
    // remembers it and refuses to commit.
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QImage renderReportPageImage(const ReportDocument &doc, int pageIndex, int dpi)
{
    // The factors are 210 mm and 297 mm in inches. At 96 dpi this gives 793.7 and 1122.5, rounded
    // to 794 x 1123; a dpi of zero or less falls back to 210 x 297.
    const int width = std::max(210, static_cast<int>(std::lround(dpi * 8.267716535433072)));
    const int height = std::max(297, static_cast<int>(std::lround(dpi * 11.692913385826772)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderReportPage(&painter, QRectF(0, 0, width, height), doc, pageIndex);
    painter.end();
    return image;
}

namespace {

QString csvQuote(const QString &text) { return csvField(text, QLatin1Char(','), CsvQuoting::Always); }

// A report cell that is a figure as the report formats it ("12,345.60",
// "(1,234.50)", "KES 12,345.60", "KES (1,234.50)", "-1,234.50", "12"), read
// back as the plain number a spreadsheet sums ("-1234.50") and the currency
// it carried (empty when none).
struct CsvFigure {
    // The other two fields hold something only when this is true.
    bool ok = false;
    QString number;
    QString currency;
};

CsvFigure readReportFigure(const QString &cell)
{
    // Grouping must be exact: "12,345" matches, while "12,34" and "100.0%" do not and stay text.
    // The groups are currency, minus, opening bracket, whole digits, decimals and closing bracket.
    static const QRegularExpression figure(QStringLiteral(
        "^(?:([A-Z]{3}) )?(-)?(\\()?((?:\\d{1,3}(?:,\\d{3})+)|\\d+)(\\.\\d+)?(\\))?$"));
    const QRegularExpressionMatch m = figure.match(cell.trimmed());
    CsvFigure out;
    if (!m.hasMatch()) return out;
    const bool open = m.capturedLength(3) > 0, close = m.capturedLength(6) > 0;
    // Brackets count only as a pair and not together with a minus, so "(5", "5)" and "-(5)" are no
    // figures.
    if (open != close || (open && m.capturedLength(2) > 0)) return out;
    QString digits = m.captured(4);
    digits.remove(QLatin1Char(','));
    QString number = digits + m.captured(5);
    // "(0.00)" and "-0.00" are no negative figures.
    bool zero = true;
    for (const QChar c : std::as_const(number))
        if (c.isDigit() && c != QLatin1Char('0')) zero = false;
    if ((open || m.capturedLength(2) > 0) && !zero) number.prepend(QLatin1Char('-'));
    out.ok = true;
    out.number = number;
    out.currency = m.captured(1);
    return out;
}

// A report date ("18 Dec 2026", "18 Dec 2026 14:05", "18 Dec 2026, 14:05:00")
// as the date a spreadsheet reads ("2026-12-18", "2026-12-18 14:05"); empty
// when the cell is no such date (one without its year stays as it is).
QString readReportDate(const QString &cell)
{
    static const QRegularExpression date(QStringLiteral(
        "^(\\d{1,2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d{4})(?:,? (\\d{2}:\\d{2}(?::\\d{2})?))?$"));
    const QRegularExpressionMatch m = date.match(cell.trimmed());
    if (!m.hasMatch()) return {};
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QDate day(m.captured(3).toInt(), int(months.indexOf(m.captured(2))) + 1, m.captured(1).toInt());
    // The pattern also lets "31 Feb 2026" through; the calendar check turns it down and the cell
    // goes out as text.
    if (!day.isValid()) return {};
    QString out = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (m.capturedLength(4) > 0) out += QLatin1Char(' ') + m.captured(4);
    return out;
}

} // namespace

QByteArray reportDocumentCsv(const ReportDocument &doc)
{
    QString out;
    auto line = [&out](const QStringList &fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString &f : fields) quoted << csvQuote(f);
        out += quoted.join(QLatin1Char(','));
        out += QLatin1Char('\n');
    };
    line({doc.companyName, doc.title, doc.periodText});
    line({QStringLiteral("Generated"), doc.generatedAt, QStringLiteral("SHA256:") + doc.sealDigest});
    out += QLatin1Char('\n');
    for (const ReportSection &section : doc.sections) {
        line({section.number + QLatin1Char(' ') + section.title});
        // Figures go out as plain numbers and dates as ISO dates, unquoted,
        // so a spreadsheet sums and sorts them. A figure is read in a column
        // the report aligns right (its figure columns), or wherever it
        // carries a currency; that currency then moves into the column's
        // header (one currency per column: a column of several keeps them
        // in its cells).
        const auto rightAligned = [&section](qsizetype c) {
            // A row may have more cells than the section has columns; the extra ones count as not
            // right-aligned.
            return c < qsizetype(section.columns.size()) && section.columns[std::size_t(c)].alignment == kAlignRight;
        };
        // All rows are read once before the header is written, because the header needs to know
        // whether its column holds exactly one currency.
        QHash<qsizetype, QSet<QString>> currencies;
        for (const ReportRow &row : section.rows)
            for (qsizetype c = 0; c < row.cells.size(); ++c) {
                const CsvFigure f = readReportFigure(row.cells.at(c));
                if (f.ok && !f.currency.isEmpty()) currencies[c].insert(f.currency);
            }
        const auto columnCurrency = [&currencies](qsizetype c) {
            const auto it = currencies.constFind(c);
            return it != currencies.constEnd() && it->size() == 1 ? *it->cbegin() : QString();
        };
        QStringList headers;
        for (std::size_t c = 0; c < section.columns.size(); ++c) {
            QString header = section.columns[c].header;
            const QString currency = columnCurrency(qsizetype(c));
            // "Gross Sales" becomes "Gross Sales (KES)", while a header that already names the
            // code, such as "Amount (KES)", is left alone.
            if (!currency.isEmpty() && !header.contains(currency))
                header += QStringLiteral(" (") + currency + QLatin1Char(')');
            headers << header;
        }
        if (headers.isEmpty())
            out += QLatin1Char('\n');
        else
            line(headers);
        for (const ReportRow &row : section.rows) {
            if (row.cells.isEmpty()) {
                out += QLatin1Char('\n');
                continue;
            }
            QStringList fields;
            fields.reserve(row.cells.size());
            for (qsizetype c = 0; c < row.cells.size(); ++c) {
                const QString &cell = row.cells.at(c);
                const CsvFigure f = readReportFigure(cell);
                // A plain "12" in a left-aligned column stays quoted text. In a column with both
                // KES and USD, columnCurrency is empty and matches neither, so those cells keep
                // their code.
                if (f.ok && (f.currency.isEmpty() ? rightAligned(c) : f.currency == columnCurrency(c))) {
                    fields << f.number;
                    continue;
                }
                const QString day = readReportDate(cell);
                fields << (day.isEmpty() ? csvQuote(cell) : day);
            }
            // Joined directly and not through line(), which would quote the bare numbers and dates
            // and quote the texts a second time.
            out += fields.join(QLatin1Char(','));
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

bool exportReportDocumentCsv(const QString &filePath, const ReportDocument &doc, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (filePath.trimmed().isEmpty()) return fail(QStringLiteral("No file was chosen."));
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file.errorString());
    const QByteArray bytes = reportDocumentCsv(doc);
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, which sets an error text of its own and would hide the real
        // reason.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

} // namespace solvanta
