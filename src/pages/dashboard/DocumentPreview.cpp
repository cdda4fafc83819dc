/*
 * Shows one stored document in a modal window, with buttons to save it as a PDF or print it. The
 * document, business profile, footer and two layout flags are gathered once at the top, and the
 * sheet on screen, the PDF and the print job all take those same values, so they start from the
 * same input. The button handlers hold copies of them, and the function returns only when the
 * window is closed.
 */
#include "pages/dashboard/DocumentPreview.h"

#include "data/VaultDatabase.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/DocumentImages.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/PrintAnswer.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace solvanta {

void openDocumentPreviewDialog(QWidget *parent, VaultDatabase *vault, const FinancialDocument &stored)
{
    if (!vault) return;
    // From here on only this result is used, not the stored argument. Passing stored to one of the
    // outputs would let that output differ from the others.
    const FinancialDocument document = withTaxPins(vault, stored);
    const TenantProfile profile = vault->loadTenantProfile();
    const QString footer =
        vault->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Thank you for your business!"));
    // Receipts take the thermal form, every other type the page form. The flag must reach the
    // preview, the PDF and the printer alike, or the paper would not match the screen.
    const bool thermal = document.doc_type == QLatin1String("receipt");
    const bool poweredBy = showPoweredByFooter(vault);
    const QString kind = document.doc_type.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("DocumentPreviewDialog"));
    dialog.setWindowTitle(QStringLiteral("%1 — %2").arg(kind, document.doc_number));
    dialog.resize(720, 680);
    dialog.setMinimumSize(560, 480);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(20, 18, 20, 16);
    root->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF543, QStringLiteral("#4F46E5"), 40, &dialog));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(QStringLiteral("%1 · %2").arg(kind, document.doc_number), &dialog);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    const QDateTime at = QDateTime::fromString(document.created_at, Qt::ISODateWithMs);
    const QString when =
        at.isValid() ? QLocale(QLocale::English).toString(at.toLocalTime(), QStringLiteral("ddd, dd MMM yyyy · HH:mm"))
                     : QString();
    // All three texts are filled in by one arg() call, so a percent sign and digit inside a
    // customer's name stay as they are. A blank name reads as a walk-in customer, and an
    // unreadable date leaves the last place empty.
    auto *line =
        new QLabel(QStringLiteral("%1  ·  %2  ·  %3")
                       .arg(document.customer_name.trimmed().isEmpty() ? QStringLiteral("Walk-in Customer")
                                                                       : document.customer_name,
                            documentTenderText(document), when),
                   &dialog);
    line->setObjectName(QStringLiteral("Caption"));
    texts->addWidget(heading);
    texts->addWidget(line);
    header->addLayout(texts, 1);
    // Each branch below assigns the pill, the last one without a condition, so it is not null when
    // its object name is set.
    QWidget *pill = nullptr;
    if (document.status == QLatin1String("paid") || document.doc_type == QLatin1String("receipt"))
        pill = createStatusPill(QStringLiteral("Paid"), QStringLiteral("#059669"),
                                QStringLiteral("rgba(16, 185, 129, 0.16)"), 0xF00C, &dialog);
    else if (document.status == QLatin1String("void"))
        pill = createStatusPill(QStringLiteral("Cancelled"), QStringLiteral("#DC2626"),
                                QStringLiteral("rgba(245, 158, 11, 0.16)"), 0xF017, &dialog);
    else
        pill = createStatusPill(QStringLiteral("Unpaid"), QStringLiteral("#D97706"),
                                QStringLiteral("rgba(245, 158, 11, 0.16)"), 0xF017, &dialog);
    pill->setObjectName(QStringLiteral("PreviewStatusPill"));
    header->addWidget(pill);
    root->addLayout(header);

    auto *paper = new QFrame(&dialog);
    paper->setObjectName(QStringLiteral("KpiPreviewPaper"));
    // The rule names this one frame, so the border and rounded corners are not inherited by the
    // widgets inside it.
    paper->setStyleSheet(QStringLiteral(
        "#KpiPreviewPaper { background-color: #FFFFFF; border: 1px solid #CBD5E1; border-radius: 12px; }"));
    auto *paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(6, 6, 6, 6);
    auto *sheet = new QTextBrowser(paper);
    sheet->setObjectName(QStringLiteral("PreviewSheet"));
    sheet->setFrameShape(QFrame::NoFrame);
    // A click on a link inside the document must not replace the sheet with another page.
    sheet->setOpenLinks(false);
    sheet->setOpenExternalLinks(false);
    sheet->setStyleSheet(
        QStringLiteral("QTextBrowser { background-color: #FFFFFF; color: #0F172A; border: none; padding: 8px; }"));
    sheet->setHtml(renderDocumentHtml(document, profile, footer, thermal, poweredBy, QString()));
    paperLayout->addWidget(sheet);
    // The only part of the window with a stretch factor in the vertical layout, so enlarging the
    // window enlarges the sheet.
    root->addWidget(paper, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto *save = new QPushButton(glyphIcon(0xF1C1, QColor(QStringLiteral("#EF4444")), 14), QStringLiteral("  Save PDF"),
                                 &dialog);
    auto *print = new QPushButton(glyphIcon(0xF02F, Qt::white, 14), QStringLiteral("  Print"), &dialog);
    print->setObjectName(QStringLiteral("PrimaryBtn"));
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    for (QPushButton *b : {save, print, close}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    // The handlers below capture by value, and a QDialog cannot be copied, so they take this
    // pointer. It stays valid while they can run, because the dialog lives on the stack until
    // exec() returns.
    QDialog *preview = &dialog;
    QObject::connect(save, &QPushButton::clicked, preview, [=]() {
        // A document numbered INV-7 is offered as INV-7.pdf, and one without a number as
        // Document.pdf.
        const QString proposed =
            (document.doc_number.isEmpty() ? QStringLiteral("Document") : document.doc_number) + QStringLiteral(".pdf");
        const QString path = chooseSaveFile(preview, QStringLiteral("Save Document as PDF"), proposed,
                                            QStringLiteral("PDF Files (*.pdf)"));
        // An empty path means no file was chosen, so the handler ends without a message.
        if (path.isEmpty()) return;
        QString error;
        if (saveDocumentPdf(document, profile, footer, thermal, path, poweredBy, QString(), &error))
            showToast(preview, QStringLiteral("PDF saved"), path, false);
        else
            showToast(preview, QStringLiteral("Could not save PDF"),
                      QStringLiteral("Check write permissions for the selected folder."), true);
    });
    QObject::connect(print, &QPushButton::clicked, preview, [=]() {
        // The dialog here; the page goes to the chosen printer on the print worker.
        const std::shared_ptr<QPrinter> printer = askDocumentPrinter(preview, document, thermal, QString());
        // No printer came back from the dialog, so there is nothing to print and nothing to
        // report.
        if (!printer) return;
        // The job lists its captures one by one and takes no widget among them, since widgets may
        // only be touched on the GUI thread. Its copy of the shared pointer keeps the printer
        // alive after this handler has returned.
        printOnChosenPrinter(preview, QStringLiteral("Document"), printer,
                             [printer, document, profile, footer, thermal, poweredBy]() {
                                 // The job answers with text: an empty string when the printer
                                 // took the document, otherwise the sentence to report, with the
                                 // printer's name in it.
                                 return printDocumentOnChosenPrinter(*printer, document, profile, footer, thermal,
                                                                     poweredBy, QString())
                                            ? QString()
                                            : QStringLiteral("The printer %1 did not take the document.")
                                                  .arg(printer->printerName());
                             });
    });
    QObject::connect(close, &QPushButton::clicked, preview, &QDialog::accept);
    // Blocks until the window is closed. The widgets are children of the dialog and go with it
    // when the function returns.
    dialog.exec();
}

} // namespace solvanta
