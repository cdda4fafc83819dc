// A document's HTML page on paper or in a PDF file, on the page its paper
// width asks for: custom thermal pages of 58 × 230 mm and 80 × 240 mm, or A4.
#pragma once

#include "records/Documents.h"
#include "vault/SessionProfiles.h"

#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QString>

#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace solvanta {

struct DocumentPage {
    QPageSize size;
    bool thermalLayout = false; // the layout asked of the renderer
    QMarginsF margins;          // millimetres, for files and spooled printing
};

// "58mm" always gives the 58 mm page; "80mm" or the thermal flag the 80 mm
// page; anything else A4. Margins: 2.5/3 mm on 58 mm, 4 mm on 80 mm, 14 mm on A4.
DocumentPage documentPage(bool thermal, const QString &paperWidth);

// "Inter" at the size, printed without contextual letter forms so that the
// text of a PDF reads back as it was written.
QFont documentDefaultFont(int pointSize);

// Prints rich text laid out for the printer's page and resolution.
void printDocumentText(QTextDocument &text, QPrinter *printer);

// Writes the document as a PDF at filePath. The file is written beside the
// target under a temporary name and put in place only once it is complete, so
// true means the file is there, whole; false gives the reason.
bool saveDocumentPdf(const FinancialDocument &doc, const TenantProfile &profile, const QString &footerText,
                     bool thermal, const QString &filePath, bool poweredBy, const QString &paperWidth,
                     QString *error = nullptr);

// Shows the print dialog ("Print " and the document number) and prints on the
// printer chosen there, on the document's own page (58 or 80 mm roll, or A4)
// whatever paper the dialog offered. False when the dialog is cancelled or the
// print system reports an error; *printedOn names the printer (or the file)
// it went to.
bool printDocumentWithDialog(QWidget *parent, const FinancialDocument &doc, const TenantProfile &profile,
                             const QString &footerText, bool thermal, bool poweredBy,
                             const QString &paperWidth, QString *printedOn = nullptr,
                             const QString &businessAddress = QString());

// The two halves of printDocumentWithDialog: the dialog, on the window's
// thread (null when cancelled), and the page printed on the printer chosen
// there, on the print worker.
std::shared_ptr<QPrinter> askDocumentPrinter(QWidget *parent, const FinancialDocument &doc, bool thermal,
                                             const QString &paperWidth);
bool printDocumentOnChosenPrinter(QPrinter &printer, const FinancialDocument &doc, const TenantProfile &profile,
                                  const QString &footerText, bool thermal, bool poweredBy,
                                  const QString &paperWidth, QString *printedOn = nullptr,
                                  const QString &businessAddress = QString());

} // namespace solvanta
