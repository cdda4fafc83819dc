#include "pages/reports/engine/ReportOutput.h"

#include "pages/reports/engine/ReportRenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace solvanta {

namespace {

int pagesToEmit(const ReportDocument &doc)
{
    return doc.pageCount < 1 ? 1 : doc.pageCount;
}

template <typename Device> void paintPages(QPainter &painter, Device &device, const QRectF &target,
                                           const ReportDocument &doc)
{
    const int n = pagesToEmit(doc);
    for (int i = 0; i < n; ++i) {
        if (i > 0) device.newPage();
        renderReportPage(&painter, target, doc, i);
    }
}

} // namespace

bool printReportDocument(QWidget *parent, const ReportDocument &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(doc.reportCode + QLatin1Char('_') + doc.companyName);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Report — ") + doc.title);
    if (dialog.exec() != QDialog::Accepted) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    paintPages(painter, printer, QRectF(0, 0, paint.width(), paint.height()), doc);
    painter.end();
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
        QPdfWriter writer(&file);
        writer.setResolution(1200);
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
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QImage renderReportPageImage(const ReportDocument &doc, int pageIndex, int dpi)
{
    const int width = std::max(210, static_cast<int>(std::lround(dpi * 8.267716535433072)));
    const int height = std::max(297, static_cast<int>(std::lround(dpi * 11.692913385826772)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderReportPage(&painter, QRectF(0, 0, width, height), doc, pageIndex);
    painter.end();
    return image;
}

QString csvQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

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
        QStringList headers;
        for (const ReportColumn &c : section.columns) headers << c.header;
        if (headers.isEmpty())
            out += QLatin1Char('\n');
        else
            line(headers);
        for (const ReportRow &row : section.rows) {
            if (row.cells.isEmpty())
                out += QLatin1Char('\n');
            else
                line(row.cells);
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
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

} // namespace solvanta
