#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>

class QFont;

namespace solvanta {

// Prints rich text as an A4 PDF to filePath with equal page margins. The
// document goes to a temporary file beside the target first, so an existing
// file is only replaced by a complete new one. False with a reason when the
// path is blank or the file could not be written.
bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode, qreal marginMm,
                    const QFont *defaultFont, QString *error = nullptr);
// The same on a page of the given size (an A5 gate pass).
bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode,
                    const QPageSize &pageSize, qreal marginMm, const QFont *defaultFont, QString *error = nullptr);
// The same on a page laid out as given (a landscape A4 report).
bool printHtmlToPdf(const QString &filePath, const QString &html, QPrinter::PrinterMode mode,
                    const QPageLayout &layout, const QFont *defaultFont, QString *error = nullptr);

} // namespace solvanta
