/*
 * Lays out HTML as a PDF in a temporary file and renames that file into place once it has content.
 * The overloads taking a margin in millimetres only build a portrait page layout and pass it down,
 * the A4 one by way of the page size one, so the work and the error reporting happen in the last.
 * Failures leave through one helper that fills the optional reason and returns false.
 */
#include "uikit/PdfExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QTemporaryFile>
#include <QTextDocument>

namespace solvanta {

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error) *error = reason;
    return false;
}

} // namespace

bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode, qreal marginMm,
                    const QFont *defaultFont, QString *error)
{
    return printHtmlToPdf(filePath, html, mode, QPageSize(QPageSize::A4), marginMm, defaultFont, error);
}

bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode,
                    const QPageSize &pageSize, qreal marginMm, const QFont *defaultFont, QString *error)
{
    return printHtmlToPdf(filePath, html, mode,
                          QPageLayout(pageSize, QPageLayout::Portrait,
                                      QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter),
                          defaultFont, error);
}

bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode,
                    const QPageLayout &layout, const QFont *defaultFont, QString *error)
{
    if (filePath.trimmed().isEmpty()) return fail(error, QStringLiteral("No file was chosen."));
    const QString unwritable = QStringLiteral("The PDF could not be written to this location.");

    // Printing reports nothing, so the result is judged by the file it leaves.
    const QFileInfo target(filePath);
    // Placed in the target's own folder so the final rename stays on one file system; "report.pdf"
    // gives ".report.pdf.XXXXXX.part" with the X's replaced by random characters.
    QTemporaryFile part(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    // Opening is what creates the file and settles its unique name, so the name can be read only
    // after it.
    if (!part.open()) return fail(error, unwritable);
    const QString partPath = part.fileName();
    // Closing lets the printer write to the path by name. The file stays on disk until `part` is
    // destroyed, which also clears it away on the early returns below.
    part.close();

    QPrinter printer(mode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partPath);
    printer.setPageLayout(layout);
    QTextDocument document;
    if (defaultFont) document.setDefaultFont(*defaultFont);
    document.setHtml(html);
    document.print(&printer);

    if (QFileInfo(partPath).size() == 0) return fail(error, unwritable);
    // QFile::rename does not overwrite, so an existing target has to be removed first, and only
    // after the new file has proved non-empty.
    if (QFileInfo::exists(filePath) && !QFile::remove(filePath))
        return fail(error, QStringLiteral("The existing file could not be replaced."));
    if (!QFile::rename(partPath, filePath)) return fail(error, unwritable);
    // The temporary name has become the target, so the destructor has nothing left to delete.
    part.setAutoRemove(false);
    return true;
}

} // namespace solvanta
