// Financial statements on the documents page: the generator that previews
// and archives one, the viewer of an archived one, and the PDF and print of
// any document (a statement is rebuilt from the books for its period).
#include "pages/documents/DocumentsPage.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportOutput.h"
#include "records/access/Permissions.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintAnswer.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The period a statement covers: the one it was archived for, else (older
// archives, and the generator) the 365 days up to today.
std::pair<QDate, QDate> statementPeriod(const FinancialDocument *doc, const QDate &today)
{
    // A null document means the generator is asking, and goes straight to the default period.
    // Metadata that is empty or not JSON yields an empty object, so both dates come out invalid
    // and the default applies as well.
    if (doc) {
        const QJsonObject meta = QJsonDocument::fromJson(doc->metadata.toUtf8()).object();
        const QDate from = QDate::fromString(meta.value(QLatin1String("period_from")).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(meta.value(QLatin1String("period_to")).toString(), Qt::ISODate);
        // Both dates must be readable and in order, or neither is used; equal dates pass as a
        // period of one day.
        if (from.isValid() && to.isValid() && from <= to) return {from, to};
    }
    // On 2025-06-30 this gives 2024-06-30 to 2025-06-30.
    return {today.addDays(-365), today};
}

// Turns a report kind back into the text key the vault's variance lookup takes. The first matching
// entry wins, and a kind that is not in the table falls back to the trial balance.
QString statementKindKey(int reportKind)
{
    for (const StatementKindEntry &k : statementKinds())
        if (k.reportKind == reportKind) return QString::fromLatin1(k.key);
    return QStringLiteral("trial_balance");
}

// Builds the badge that shows a statement's variance after the lead text. The sign is dropped for
// display, so -250 and 250 read the same.
QWidget *variancePill(const QString &lead, double variance, QWidget *parent)
{
    // Only an exact zero counts as balanced and turns the badge green; there is no tolerance for
    // small remainders.
    const bool balanced = variance == 0.0;
    auto *pill = createStatusPill(lead + QStringLiteral(" · %1 VARIANCE").arg(DocumentsModel::money(std::abs(variance))),
                                  balanced ? QStringLiteral("#059669") : QStringLiteral("#DC2626"),
                                  balanced ? QStringLiteral("rgba(16, 185, 129, 0.16)")
                                           : QStringLiteral("rgba(239, 68, 68, 0.15)"),
                                  0, parent);
    pill->setObjectName(QStringLiteral("VariancePill"));
    return pill;
}

// Makes the scrolling frame for a page image and hands its label back through the second argument,
// for the caller to fill. The scroll area owns the label, so the pointer is good only while the
// area lives.
QScrollArea *previewArea(QWidget *parent, QLabel **image)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    *image = new QLabel(area);
    (*image)->setObjectName(QStringLiteral("StatementPreview"));
    (*image)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area->setWidget(*image);
    return area;
}

} // namespace

// Previews a statement of the chosen type and archives it when the dialog is accepted. The
// preview, the export, the print and the snapshot's title all draw on one report variable, which
// is rebuilt whenever the type changes, so they agree with what is on screen. The right to open it
// is checked through mayOpen(), the same rule that decides whether the button is shown.
void DocumentsPage::openGenerateStatementDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (!mayOpen(&DocumentsPage::openGenerateStatementDialog)) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role cannot generate new financial statement snapshots."), true);
        return;
    }
    const QString tenant = tenantId();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("StatementGenerator"));
    dialog.setWindowTitle(QStringLiteral("Generate & Archive Financial Statement (Trial Balance / Balance Sheet / P&L)"));
    dialog.resize(940, 700);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(22, 18, 22, 18);
    root->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Statement Type:"), &dialog));
    auto *types = new QComboBox(&dialog);
    types->setObjectName(QStringLiteral("StatementType"));
    types->setMinimumWidth(340);
    // The choices are added in the order of statementKinds(), and the code below relies on it by
    // using the box's index as an index into that list.
    for (const StatementKindEntry &k : statementKinds())
        types->addItem(QString::fromUtf8(k.label), QString::fromLatin1(k.key));
    top->addWidget(types, 1);
    QWidget *pill = nullptr;
    auto *pillSlot = new QHBoxLayout;
    top->addLayout(pillSlot);
    root->addLayout(top);
    QLabel *image = nullptr;
    root->addWidget(previewArea(&dialog, &image), 1);

    ReportDocument report;
    // The period is fixed once, before the dialog opens, so a dialog left open past midnight still
    // previews and archives the same dates.
    const std::pair<QDate, QDate> period = statementPeriod(nullptr, m_vault->today());
    const QDate from = period.first, to = period.second;
    const auto rebuild = [&] {
        // A box with no selection reports -1, which is raised to 0 so that it reads as the first
        // type.
        const int at = std::max(0, types->currentIndex());
        const StatementKindEntry &k = statementKinds()[std::size_t(at)];
        ReportRequest request;
        request.kind = k.reportKind;
        request.periodStart = from;
        request.periodEnd = to;
        report = buildReportDocument(m_vault, request);
        image->setPixmap(QPixmap::fromImage(renderReportPageImage(report, 0, 120)));
        // The old badge is dropped before its successor takes the slot, or they would pile up side
        // by side. On the first run there is none yet, hence the test.
        if (pill) pill->deleteLater();
        pill = variancePill(QStringLiteral("SELF-BALANCING LEDGER"),
                            m_vault->statementVariance(tenant, QString::fromLatin1(k.key)), &dialog);
        pillSlot->addWidget(pill);
    };
    // Called once by hand because the first type was selected while the list was being filled,
    // before the connection below existed. The connected copy holds references to the same locals,
    // so later changes update this report, image and badge.
    rebuild();
    connect(types, &QComboBox::currentIndexChanged, &dialog, rebuild);

    auto *bottom = new QHBoxLayout;
    auto *pdf = new QPushButton(QStringLiteral("  Export PDF..."), &dialog);
    pdf->setIcon(glyphIcon(0xF1C1, QColor("#EF4444"), 12));
    // Captures by reference, which holds because the handler can only run while runDialog() below
    // keeps this function's locals alive. It exports the report as previewed, without building it
    // again.
    connect(pdf, &QPushButton::clicked, &dialog, [&] {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Statement PDF"),
                                            reportExportFileName(report.companyName, report.reportCode, to,
                                                                 QStringLiteral("pdf")),
                                            QStringLiteral("PDF Files (*.pdf)"));
        if (path.isEmpty()) return;
        QString error;
        if (exportReportDocumentPdf(path, report, &error))
            showToast(this, QStringLiteral("PDF exported"), path, false);
        else
            showToast(this, QStringLiteral("PDF not saved"), error, true);
    });
    auto *print = new QPushButton(QStringLiteral("  Print Now"), &dialog);
    print->setIcon(glyphIcon(0xF02F, themeTextColor(), 12));
    connect(print, &QPushButton::clicked, &dialog, [&] { printReportDocument(&dialog, report, QStringLiteral("Statement")); });
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto *save = new QPushButton(QStringLiteral("  Save Snapshot to Documents Table"), &dialog);
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    // Saving only accepts the dialog; the archiving itself happens after it has closed.
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    bottom->addWidget(pdf);
    bottom->addWidget(print);
    bottom->addStretch(1);
    bottom->addWidget(close);
    bottom->addWidget(save);
    root->addLayout(bottom);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    const StatementKindEntry &k = statementKinds()[std::size_t(std::max(0, types->currentIndex()))];
    // The snapshot records which statement it is and for which period, not its figures or pages.
    // The two dates matter most: they let statementPeriod() find the same period again later,
    // where it would otherwise use the year up to the day of viewing.
    StatementSnapshot snapshot;
    snapshot.kind = QString::fromLatin1(k.key);
    snapshot.title = report.title;
    snapshot.periodLabel = report.periodText;
    snapshot.periodFrom = from;
    snapshot.periodTo = to;
    FinancialDocument archived;
    QString error;
    if (!m_vault->archiveFinancialStatement(tenant, snapshot, &archived, &error)) {
        showToast(this, QStringLiteral("Statement not archived"), error, true);
        return;
    }
    // Moves the archive to the statements segment before the refresh, so the new entry is in view
    // when the toast names it.
    m_segments->setCurrentIndex(kStatementsSegment);
    refresh();
    showToast(this, QStringLiteral("Financial Statement Archived"),
              archived.doc_number + QStringLiteral(" saved for instant reprinting."), false);
}

namespace {

// Builds the pages again from the books for the document's period, so figures posted to that
// period after the archiving show up in them.
ReportDocument rebuiltStatement(VaultDatabase *vault, const FinancialDocument &doc)
{
    const std::pair<QDate, QDate> period = statementPeriod(&doc, vault->today());
    ReportRequest request;
    request.kind = statementReportKind(doc);
    request.periodStart = period.first;
    request.periodEnd = period.second;
    return buildReportDocument(vault, request);
}

} // namespace

// Shows an archived statement with its variance, and offers to export or print it. Without the
// right to see statements it returns silently.
void DocumentsPage::openStatementViewer(const FinancialDocument &row)
{
    if (!m_vault || !canSeeStatements()) return;
    // The row's copy is only the starting value, since it may be stale; the stored document is
    // read over it, and its metadata then decides the period.
    FinancialDocument doc = row;
    storedDocument(row.id, &doc);
    ReportDocument report = rebuiltStatement(m_vault, doc);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("StatementViewer"));
    dialog.setWindowTitle(doc.doc_number + QStringLiteral(" — ") + report.title);
    dialog.resize(940, 720);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(18, 16, 18, 16);
    root->setSpacing(12);
    auto *top = new QHBoxLayout;
    // The document gives a numeric report kind while the variance is asked for by text key, so the
    // kind is translated through statementKindKey().
    top->addWidget(variancePill(QStringLiteral("LEDGER BALANCED"),
                                m_vault->statementVariance(tenantId(), statementKindKey(statementReportKind(doc))),
                                &dialog));
    top->addStretch(1);
    auto *pdf = new QPushButton(QStringLiteral("  Export PDF"), &dialog);
    pdf->setIcon(glyphIcon(0xF1C1, QColor("#EF4444"), 12));
    auto *print = new QPushButton(QStringLiteral("  Print Statement"), &dialog);
    print->setObjectName(QStringLiteral("PrimaryBtn"));
    print->setIcon(glyphIcon(0xF02F, Qt::white, 12));
    top->addWidget(pdf);
    top->addWidget(print);
    root->addLayout(top);
    QLabel *image = nullptr;
    root->addWidget(previewArea(&dialog, &image), 1);
    image->setPixmap(QPixmap::fromImage(renderReportPageImage(report, 0, 130)));
    // Export goes through statementPdf(), which builds the report afresh from the document,
    // whereas the print button below uses the report already on screen.
    connect(pdf, &QPushButton::clicked, &dialog, [&] {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Statement PDF"),
                                            doc.doc_number + QStringLiteral(".pdf"), QStringLiteral("PDF Files (*.pdf)"));
        if (!path.isEmpty()) statementPdf(doc, path);
    });
    connect(print, &QPushButton::clicked, &dialog, [&] { printReportDocument(&dialog, report, QStringLiteral("Statement")); });
    questions().runDialog(&dialog);
}

// Rebuilds the statement and writes it to the given path, which the caller must have checked for
// being empty, as a cancelled file chooser returns an empty one. The outcome is told by a toast
// either way.
void DocumentsPage::statementPdf(const FinancialDocument &doc, const QString &path)
{
    QString error;
    if (exportReportDocumentPdf(path, rebuiltStatement(m_vault, doc), &error))
        showToast(this, QStringLiteral("Statement PDF saved"), path, false);
    else
        showToast(this, QStringLiteral("PDF not saved"), error, true);
}

// Prints any document, by one of two routes: a statement is rebuilt as a report and goes to the
// report printer, while other documents go to the print queue.
void DocumentsPage::printDocument(const FinancialDocument &doc)
{
    if (!m_vault) return;
    // Statements have their own right, separate from the one for invoices, so this branch always
    // returns and never reaches the check below.
    if (doc.doc_type == QLatin1String("financial_statement")) {
        if (canSeeStatements()) printReportDocument(this, rebuiltStatement(m_vault, doc), QStringLiteral("Statement"));
        return;
    }
    // Viewing rights are enough here, as printing does not change the document.
    if (level("documents.invoices") < AccessLevel::ViewOnly) return;
    // On the print worker, after the jobs before it; the dialog, when no
    // printer takes the page, opens once the worker has answered. A page the
    // settings' printer took needs no dialog, so the toast is all that says
    // where it went.
    QPointer<DocumentsPage> self(this);
    // The number is copied because the answer may arrive after this call has returned, when the
    // caller's document can be gone. The page itself may have been closed by then too, which is
    // why the callback tests the guarded pointer before showing anything.
    const QString number = doc.doc_number;
    printReceiptBeside(m_hardware ? m_hardware->printQueue() : nullptr, this, m_vault, m_hardware, doc,
                       doc.doc_type == QLatin1String("receipt"), true,
                       [self, number](bool printed, const QString &status) {
                           if (self) sayPrintOutcome(self, QStringLiteral("Document"), printed, status, number);
                       });
}

} // namespace solvanta
