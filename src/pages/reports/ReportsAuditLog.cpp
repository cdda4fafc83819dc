// The security audit log viewer: the chain verdict, the newest events with a
// search and a severity filter, and the forensic PDF of the loaded events.
#include "pages/reports/ReportsPage.h"

#include "data/VaultDatabase.h"
#include "pages/reports/AuditChainCheck.h"
#include "pages/reports/SecurityAuditModel.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Limits what is listed, searched and exported, but not what is verified: with 2,000 events in the
// chain the pill can count 2,000 while the table holds 350.
constexpr int kLoadedEvents = 350;

// The pill of a known verdict: the count of sealed events, or the alarm.
QWidget *verdictPill(bool intact, int verified, QWidget *parent)
{
    // Only the intact pill states a count; after a mismatch the number is 0 and would say nothing.
    QWidget *pill = intact ? createStatusPill(QStringLiteral("SHA-256 Chain Verified · %1 Sealed Events").arg(verified),
                                              QStringLiteral("#059669"), QStringLiteral("rgba(16, 185, 129, 0.14)"),
                                              0xF3ED, parent)
                           : createStatusPill(QStringLiteral("ALERT: Audit Hash Chain Mismatch Detected!"),
                                              QStringLiteral("#DC2626"), QStringLiteral("rgba(239, 68, 68, 0.16)"),
                                              0xF071, parent);
    // The same name as the waiting pill it replaces, so a lookup by name finds whichever is shown.
    // The chainIntact property exists only on this one, which tells a known verdict from a pending
    // one.
    pill->setObjectName(QStringLiteral("AuditVerdictPill"));
    pill->setProperty("chainIntact", intact);
    return pill;
}

// Builds the whole document as one HTML string, rows first and the frame around them after. Every
// text from the log or the profile is escaped, so a "<" in a summary prints as a character and
// does not open a tag.
QString auditPdfHtml(const QString &business, bool intact, int verified, const std::vector<SecurityAuditEvent> &events)
{
    QString rows;
    for (const SecurityAuditEvent &e : events) {
        // An event without a severity is printed as INFO.
        const QString severity = (e.severity.isEmpty() ? QStringLiteral("info") : e.severity).toUpper();
        // All six values go into one arg call, which fills the places in a single pass: a summary
        // that itself contains "%2" is printed as it is. Chained calls would replace inside text
        // already inserted. Only the first 16 characters of the hash are printed, to keep the
        // column narrow.
        rows += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td style='font-family:monospace;'>%6</td></tr>")
                    .arg(SecurityAuditModel::timestampText(e).toHtmlEscaped(), severity.toHtmlEscaped(),
                         e.event_type.toHtmlEscaped(), e.actor_name.toHtmlEscaped(), e.summary.toHtmlEscaped(),
                         e.chain_hash.left(16).toHtmlEscaped());
    }
    // The rows go in unescaped because they are markup already, their cells escaped one by one
    // above. They too share a single arg call with the rest, so percent signs in the events are
    // left alone.
    return QStringLiteral(
               "<html><body style='font-family:sans-serif; font-size:9pt; color:#0F172A;'><h2 style='margin-bottom:4px;'>"
               "%1 — Forensic Security &amp; Anti-Shrinkage Audit Log</h2><div style='color:#475569; "
               "margin-bottom:12px;'>Cryptographic SHA-256 Chain Status: <b>%2 (%3 events)</b> · Generated %4</div>"
               "<table width='100%' cellspacing='0' cellpadding='5' border='1' style='border-collapse:collapse; "
               "border-color:#CBD5E1; font-size:8pt;'><tr style='background:#F1F5F9;'><th>UTC Timestamp</th>"
               "<th>Sev</th><th>Event</th><th>Actor</th><th>Details</th><th>SHA-256 Seal</th></tr>%5</table>"
               "</body></html>")
        .arg(business.toHtmlEscaped(), intact ? QStringLiteral("VERIFIED INTACT") : QStringLiteral("MISMATCH ALERT"),
             QString::number(verified),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate), rows);
}

} // namespace

// Loads the newest events, starts the chain check on its own thread and runs the dialog over both.
// The model, the check and the filter are children of the dialog on the stack, so they end with it
// when this call returns.
void ReportsPage::openSecurityAuditLogDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // The log names who did what at the till: only the owner or an
    // administrator reads it, signed in as themselves.
    if (!m_vault->isOwnerOrAdminUser() || !m_vault->activeOperatorStaffId().isEmpty() ||
        !m_vault->activeRoleOverride().isEmpty()) {
        // An owner is turned away too while a staff operator or a role override is active; both
        // have to be empty before the log is read.
        showToast(this, QStringLiteral("Restricted action"),
                  QStringLiteral("Only the owner or an administrator can read the security audit log."), true);
        return;
    }
    const QString tenant = m_vault->currentTenantId();
    auto *model = new SecurityAuditModel(m_vault->listSecurityAuditEvents(tenant, kLoadedEvents));

    QDialog dialog(this);
    // The model was made before the dialog, so it gets its owner only here; without this it would
    // outlive the call.
    model->setParent(&dialog);
    // The whole chain is checked once per opening, beside the dialog: the
    // newest events are listed meanwhile. Closing the dialog stops the check.
    auto *check = new AuditChainCheck(m_vault, tenant, &dialog);
    dialog.setObjectName(QStringLiteral("SecurityAuditDialog"));
    dialog.setWindowTitle(QStringLiteral("Owner Security Audit Trail & Anti-Shrinkage Forensic Log"));
    dialog.setMinimumSize(920, 560);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    // Widgets made without a parent get one when their row is added to the dialog's layout.
    auto *title = new QLabel(QStringLiteral("Tamper-Evident Owner Security & Anti-Shrinkage Log"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    header->addStretch(1);
    QWidget *pending = createStatusPill(QStringLiteral("Verifying SHA-256 chain…"), QStringLiteral("#64748B"),
                                        QStringLiteral("rgba(100, 116, 139, 0.14)"), 0xF254, &dialog);
    pending->setObjectName(QStringLiteral("AuditVerdictPill"));
    header->addWidget(pending);
    // The check is already running, but it reports through a queued call on this thread, which
    // cannot be delivered before the dialog's event loop runs. Connecting this late therefore
    // misses no verdict.
    connect(check, &AuditChainCheck::verdictReady, &dialog, [header, pending, &dialog](bool intact, int verified) {
        QWidget *pill = verdictPill(intact, verified, &dialog);
        // replaceWidget hands back the old layout item, which the caller must delete, and leaves
        // the old widget alive, so the waiting pill is deleted separately. The verdict is emitted
        // once, so pending is not touched again.
        delete header->replaceWidget(pending, pill);
        delete pending;
    });
    auto *exportButton = new QPushButton(QStringLiteral("  Export Forensic Audit PDF"));
    exportButton->setObjectName(QStringLiteral("PrimaryBtn"));
    exportButton->setIcon(glyphIcon(0xF1C1, Qt::white, 13));
    exportButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(exportButton);
    layout->addLayout(header);

    auto *filters = new QHBoxLayout;
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("AuditSearch"));
    search->setPlaceholderText(QStringLiteral("Search actor, event type (pos_return, cart_clear, drawer_open, "
                                              "safe_drop, stock_adjust), or details..."));
    addLineEditGlyph(search, 0xF002, QColor("#64748B"));
    auto *severity = new QComboBox;
    severity->setObjectName(QStringLiteral("AuditSeverity"));
    // The second value of each entry is what the filter receives; the captions can be reworded
    // without changing the filtering.
    severity->addItem(QStringLiteral("All Severities"), QString());
    severity->addItem(QStringLiteral("Critical / High Risk"), QStringLiteral("critical"));
    severity->addItem(QStringLiteral("Warnings (Returns / Clears / Drops)"), QStringLiteral("warning"));
    severity->addItem(QStringLiteral("Informational"), QStringLiteral("info"));
    filters->addWidget(search, 1);
    filters->addWidget(severity);
    layout->addLayout(filters);

    // The filter stands between the model and the table only. The export reads the model directly,
    // so a search or a chosen severity narrows the screen but not the PDF.
    auto *filter = new SecurityAuditFilter(&dialog);
    filter->setSourceModel(model);
    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("AuditTable"));
    table->setModel(filter);
    styleDataTable(table, 40);
    table->horizontalHeader()->setSectionResizeMode(SecurityAuditModel::Details, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("AuditClose"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    // Both inputs are passed at each change, so the search text and the severity apply together.
    // The pointers are captured by value because each connection keeps its own copy of the lambda.
    auto refilter = [filter, search, severity]() {
        filter->setFilter(search->text(), severity->currentData().toString());
    };
    connect(search, &QLineEdit::textChanged, &dialog, refilter);
    connect(severity, &QComboBox::currentIndexChanged, &dialog, refilter);

    const QString business = m_vault->loadTenantProfile().name;
    connect(exportButton, &QPushButton::clicked, &dialog, [this, &dialog, model, business, check]() {
        const QString path = chooseSaveFile(
            &dialog, QStringLiteral("Export Forensic Security Audit PDF"),
            QStringLiteral("Security_Audit_Log_%1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
            QStringLiteral("PDF Documents (*.pdf)"));
        // Cancelling the file choice leaves before the wait, so it costs nothing while the check
        // is still running.
        if (path.isEmpty()) return;
        // The document states the verdict: a check still running is waited for.
        check->waitForVerdict();
        // Read only after the wait, since until the verdict is reported these hold their starting
        // values, false and 0, and the PDF would claim a mismatch. The wait blocks the window
        // until the worker ends, and it reports before returning, so the pill changes no later
        // than the document is written.
        const bool intact = check->intact();
        const int verified = check->verifiedCount();
        QFont font(QStringLiteral("Inter"));
        font.setPointSize(10);
        QString error;
        // The events are those loaded when the dialog opened; anything logged since then is not in
        // the PDF.
        if (!printHtmlToPdf(path, auditPdfHtml(business, intact, verified, model->events()), QPrinter::HighResolution,
                            10, &font, &error)) {
            showToast(this, QStringLiteral("Export failed"),
                      error.isEmpty() ? QStringLiteral("Could not write to the selected PDF path.") : error, true);
            return;
        }
        showToast(this, QStringLiteral("Forensic Audit PDF Exported"), path, false);
        // The finished file is opened in the desktop's viewer only when m_questions is not set.
        if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    // The result is ignored because closing the viewer decides nothing. The dialog's destruction
    // then stops a check that is still running and waits for its thread.
    questions().runDialog(&dialog);
}

} // namespace solvanta
