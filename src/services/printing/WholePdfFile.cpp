/*
 * Paints a PDF into a temporary file beside the target, checks its start and end, and renames it
 * into place, so a reader of the target never meets a half-written file.
 */
#include "services/printing/WholePdfFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace solvanta {

bool isCompletePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16) return false;
    if (file.read(5) != "%PDF-") return false;
    // Only the last 32 bytes are searched, which leaves room for line ends after the marker: 1000
    // bytes are read from 968, 20 bytes from 0.
    file.seek(std::max<qint64>(0, file.size() - 32));
    return file.readAll().contains("%%EOF");
}

bool writeWholePdf(const QString &filePath, QPrinter::PrinterMode mode, const std::function<void(QPrinter &)> &paint,
                   QString *error)
{
    auto fail = [error](const QString &text) {
        if (error) *error = text;
        return false;
    };
    if (filePath.trimmed().isEmpty()) return fail(QStringLiteral("No file was chosen."));
    const QString unwritable = QStringLiteral("The PDF could not be written to %1.").arg(filePath);
    const QFileInfo target(filePath);
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!part.open()) return fail(unwritable);
    const QString partPath = part.fileName();
    part.close();
    {
        // The inner block destroys the printer before the file is checked and renamed.
        QPrinter printer(mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partPath);
        paint(printer);
        if (printer.printerState() == QPrinter::Error) return fail(unwritable);
    }
    if (!isCompletePdf(partPath)) return fail(unwritable);
    // rename() puts the finished file in place in one step, over an old one.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(filePath).constData()) != 0)
        return fail(unwritable);
    // The temporary name is gone after the rename. Earlier returns leave auto-remove on, which
    // deletes the part file.
    part.setAutoRemove(false);
    return true;
}

} // namespace solvanta
