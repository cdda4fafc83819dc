// A finished report out of the program: onto a printer, into a PDF or CSV
// file, or into a page image. Each reports whether it succeeded; the caller
// shows its own messages.
#pragma once

#include "pages/reports/engine/ReportDocument.h"

#include <QImage>
#include <QString>

class QWidget;

namespace solvanta {

// Shows the print dialog and prints every page, on the session's print
// worker when there is one; false when cancelled. Once printed, a toast on
// `parent` says where the pages went ("<what> printed"), or why they did not.
bool printReportDocument(QWidget *parent, const ReportDocument &doc,
                         const QString &what = QStringLiteral("Report"));

// A4 portrait, no margins, 1200 dpi. The file is written beside the target
// first and replaces it only when complete; false with a reason otherwise.
bool exportReportDocumentPdf(const QString &filePath, const ReportDocument &doc, QString *error = nullptr);

// One page as a white A4 image at `dpi` (at least 210 x 297 pixels).
QImage renderReportPageImage(const ReportDocument &doc, int pageIndex, int dpi);

// UTF-8, the seal on line 2; texts quoted and spreadsheet-safe (a text that
// would run as a formula leaves with an apostrophe), figures as plain numbers with a
// full stop and no grouping ("-84553.00", the currency moved into the
// column's header), dates as "yyyy-MM-dd". Written atomically; false with a
// reason when the file could not be written.
bool exportReportDocumentCsv(const QString &filePath, const ReportDocument &doc, QString *error = nullptr);

// The CSV bytes the file receives.
QByteArray reportDocumentCsv(const ReportDocument &doc);

} // namespace solvanta
