#include "services/printing/DocumentPdf.h"

#include "services/printing/DocumentHtml.h"
#include "services/printing/WholePdfFile.h"
#include "uikit/LabelPrintDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <cstdio>

namespace solvanta {

void printDocumentText(QTextDocument &text, QPrinter *printer)
{
    // Laid out for the printer's own page: the page's margins are the only
    // margins, and no page numbers are added.
    text.documentLayout()->setPaintDevice(printer);
    text.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
    text.print(printer);
}

QFont documentDefaultFont(int pointSize)
{
    QFont font(QStringLiteral("Inter"), pointSize);
    // Inter swaps in raised forms of "-", ":", "(" and the like next to capitals
    // and digits; those forms have no character behind them in a PDF, so
    // "INV-0077" would copy and search as "INV 0077". Latin text needs no
    // shaping, so it is turned off and the plain forms are printed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

DocumentPage documentPage(bool thermal, const QString &paperWidth)
{
    if (paperWidth == QLatin1String("58mm"))
        return {QPageSize(QSizeF(58, 230), QPageSize::Millimeter, QStringLiteral("Thermal58mm"),
                          QPageSize::ExactMatch),
                true, QMarginsF(2.5, 3, 2.5, 3)};
    if (thermal || paperWidth == QLatin1String("80mm"))
        return {QPageSize(QSizeF(80, 240), QPageSize::Millimeter, QStringLiteral("Thermal80mm"),
                          QPageSize::ExactMatch),
                true, QMarginsF(4, 4, 4, 4)};
    return {QPageSize(QPageSize::A4), false, QMarginsF(14, 14, 14, 14)};
}

bool saveDocumentPdf(const FinancialDocument &doc, const TenantProfile &profile, const QString &footerText,
                     bool thermal, const QString &filePath, bool poweredBy, const QString &paperWidth,
                     QString *error)
{
    const DocumentPage page = documentPage(thermal, paperWidth);
    return writeWholePdf(
        filePath, QPrinter::ScreenResolution,
        [&](QPrinter &printer) {
            printer.setPageSize(page.size);
            printer.setPageMargins(page.margins, QPageLayout::Millimeter);
            QTextDocument text;
            text.setDefaultFont(documentDefaultFont(10));
            text.setHtml(renderDocumentHtml(doc, profile, footerText, page.thermalLayout, poweredBy, paperWidth));
            printDocumentText(text, &printer);
        },
        error);
}

std::shared_ptr<QPrinter> askDocumentPrinter(QWidget *parent, const FinancialDocument &doc, bool thermal,
                                             const QString &paperWidth)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    printer->setPageSize(documentPage(thermal, paperWidth).size);
    if (!execPrintDialog(printer.get(), parent, QStringLiteral("Print ") + doc.doc_number)) return nullptr;
    return printer;
}

bool printDocumentWithDialog(QWidget *parent, const FinancialDocument &doc, const TenantProfile &profile,
                             const QString &footerText, bool thermal, bool poweredBy,
                             const QString &paperWidth, QString *printedOn, const QString &businessAddress)
{
    const std::shared_ptr<QPrinter> printer = askDocumentPrinter(parent, doc, thermal, paperWidth);
    if (!printer) return false;
    return printDocumentOnChosenPrinter(*printer, doc, profile, footerText, thermal, poweredBy, paperWidth,
                                        printedOn, businessAddress);
}

bool printDocumentOnChosenPrinter(QPrinter &printer, const FinancialDocument &doc, const TenantProfile &profile,
                                  const QString &footerText, bool thermal, bool poweredBy,
                                  const QString &paperWidth, QString *printedOn, const QString &businessAddress)
{
    const DocumentPage page = documentPage(thermal, paperWidth);
    // Choosing a printer in the dialog brings that printer's default paper
    // (often US Letter); the receipt keeps its own page.
    printer.setPageSize(page.size);
    QTextDocument text;
    QFont font = text.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    text.setDefaultFont(font);
    text.setHtml(renderDocumentHtml(doc, profile, footerText, page.thermalLayout, poweredBy, paperWidth,
                                    businessAddress));
    printDocumentText(text, &printer);
    if (printedOn)
        *printedOn = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    return printer.printerState() != QPrinter::Error;
}

} // namespace solvanta
