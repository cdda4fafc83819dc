// A customer's statement of account (dialog, rich text, print and A4 PDF)
// and the "Deni" list of who still owes what.
#include "data/VaultDatabase.h"
#include "pages/customers/CustomerDelegates.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerInboxModels.h"
#include "pages/customers/CustomersPage.h"
#include "records/Plans.h"
#include "records/StatementLine.h"
#include "services/messaging/SmsBatch.h"
#include "services/payments/IntegrationGateway.h"
#include "services/printing/PrintAnswer.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/LabelPrintDialog.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace solvanta {

namespace {

// Amounts up to this value count as nothing, so the rounding residue of sums in double does not
// show as a debt. 0.01 is above it and counts; 0.004 is not.
constexpr double kPresent = 0.009;

// Makes a read-only item that the table owns once it is set. An empty colour and a weight of 0
// leave the table's own look.
QTableWidgetItem *cell(const QString &text, const QString &color = QString(), int weight = 0,
                       Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(align);
    if (!color.isEmpty()) item->setForeground(QColor(color));
    if (weight) {
        QFont f = item->font();
        f.setWeight(QFont::Weight(weight));
        item->setFont(f);
    }
    return item;
}

// The PDF and the printed sheet both take their default font from here, so the two are laid out
// alike. If "Inter" is not installed, Qt picks a substitute.
QFont statementFont()
{
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    return font;
}

// One reading of a customer's account. The totals come from the vault together with the lines and
// are not summed again from them.
struct Statement {
    Customer customer;
    std::vector<StatementLine> lines;
    double billed = 0, paid = 0, closing = 0;
};

// Reads the account through the vault, which must not be null; callers check that first.
Statement statementOf(VaultDatabase *vault, const QString &tenant, const Customer &given)
{
    Statement s;
    s.customer = given;
    // The stored record, so points, limit and contacts are current.
    Customer stored;
    // A customer without an id, or one the vault does not find, keeps the record that was passed
    // in.
    if (!given.id.isEmpty() && vault->findCustomerById(tenant, given.id, &stored)) s.customer = stored;
    // The lines are asked for with s.customer, so this has to follow the replacement above. The
    // three totals come back through the pointers.
    s.lines = vault->buildCustomerStatement(tenant, s.customer, &s.billed, &s.paid, &s.closing);
    return s;
}

} // namespace

// Assembles the page as one string from top to bottom: letterhead, account holder, lines, totals
// and footer. The account is read again on each call, so a print or PDF started from an open
// dialog can hold newer figures than the dialog shows.
QString CustomersPage::buildCustomerStatementHtml(const Customer &customer)
{
    if (!m_vault) return {};
    const Statement s = statementOf(m_vault, tenantId(), customer);
    const TenantProfile profile = m_vault->loadTenantProfile();
    const QString currency = baseCurrency();
    // Escaped here once, so the results can go straight into the markup below without a second
    // escape.
    const auto money = [&](double v) { return formatCurrencyAmount(currency, v).toHtmlEscaped(); };
    // Names and descriptions are free text: "A & B" has to become "A &amp; B", and a "<" would
    // otherwise open a tag.
    const auto esc = [](const QString &t) { return t.toHtmlEscaped(); };
    // Runs before esc() and returns the text untrimmed; a value of spaces alone also gives the
    // dash.
    const auto dash = [](const QString &t) { return t.trimmed().isEmpty() ? QStringLiteral("—") : t; };
    const QString owedColor = s.closing > kPresent ? QStringLiteral("#DC2626") : QStringLiteral("#059669");
    const QString business =
        profile.name.trimmed().isEmpty() ? QStringLiteral("Solvanta Desk Business") : profile.name.trimmed();
    // The contact line is escaped piece by piece, so it is inserted below as it is. Escaping it
    // again would print "&amp;" for an ampersand.
    QString contact = esc(profile.phone);
    // The separator is added together with the e-mail, so a business without one has no dangling
    // dot after its phone.
    if (!profile.email.trimmed().isEmpty()) contact += QStringLiteral(" · ") + esc(profile.email);

    QString html;
    html += QStringLiteral("<html><body style=\"font-family: Inter, 'Segoe UI', sans-serif; color: #0F172A; "
                           "padding: 8px;\">");
    // The three values go in through one arg() call, so a percent sign with a digit in a business
    // name is not taken for a placeholder. The "100%" widths are left alone because no digit
    // follows the sign. The stamp is the vault's UTC clock turned to local time, with English
    // month names on any machine.
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-bottom: 2px "
                "solid #0EA5E9;\"><tr><td><div style=\"font-size: 18pt; font-weight: 800;\">%1</div>"
                "<div style=\"font-size: 9pt; color: #64748B;\">%2</div></td>"
                "<td align=\"right\"><div style=\"font-size: 14pt; font-weight: 800; color: #0EA5E9;\">"
                "STATEMENT OF ACCOUNT</div><div style=\"font-size: 9pt;\">Generated: %3</div></td></tr>"
                "</table><br/>")
                .arg(esc(business), contact,
                     esc(QLocale(QLocale::English)
                             .toString(m_vault->clock().currentUtc().toLocalTime(),
                                       QStringLiteral("dd MMM yyyy, HH:mm"))));
    // The strings fill %1 to %6 in one call; the points are a number, so they follow in a second
    // call that fills %7. A limit at or below kPresent is printed as "No Hard Limit", not as zero.
    html +=
        QStringLiteral(
            "<table width=\"100%\" cellpadding=\"10\" cellspacing=\"0\" style=\"background-color: "
            "#F8FAFC; border: 1px solid #E2E8F0;\"><tr>"
            "<td width=\"55%\"><div style=\"font-size: 8pt; color: #64748B;\">Account Holder</div>"
            "<div style=\"font-size: 12pt; font-weight: 800;\">%1</div>"
            "<div style=\"font-size: 9pt;\">Phone: %2 | Tax / PIN: %3</div></td>"
            "<td width=\"45%\"><div style=\"font-size: 8pt; color: #64748B;\">Closing Balance Due</div>"
            "<div style=\"font-size: 15pt; font-weight: 800; color: %4;\">%5</div>"
            "<div style=\"font-size: 9pt;\">Credit Limit: %6 | Loyalty: %7 pts</div></td></tr></table><br/>")
            .arg(esc(s.customer.name), esc(dash(s.customer.phone)), esc(dash(s.customer.tax_id)), owedColor,
                 money(s.closing),
                 s.customer.credit_limit > kPresent ? money(s.customer.credit_limit)
                                                    : QStringLiteral("No Hard Limit"))
            .arg(s.customer.loyalty_points);
    // Sets the order of the six columns. The cells of each line below and the colspan of the empty
    // row have to match it.
    html += QStringLiteral(
        "<table width=\"100%\" cellpadding=\"6\" cellspacing=\"0\"><tr style=\"background-color: "
        "#0F172A; color: #FFFFFF;\"><th align=\"left\" style=\"white-space: nowrap;\">DATE</th>"
        "<th align=\"left\" style=\"white-space: nowrap;\">DOCUMENT</th>"
        "<th align=\"left\" style=\"white-space: nowrap;\">DESCRIPTION</th>"
        "<th align=\"right\" style=\"white-space: nowrap;\">BILLED</th>"
        "<th align=\"right\" style=\"white-space: nowrap;\">PAID</th>"
        "<th align=\"right\" style=\"white-space: nowrap;\">BALANCE</th></tr>");
    // An empty account still gets a row, so the table does not end at its heading.
    if (s.lines.empty()) {
        html += QStringLiteral("<tr><td colspan=\"6\" align=\"center\" style=\"color: #64748B;\">No credit "
                               "transactions or invoices recorded for this customer yet.</td></tr>");
    }
    int row = 0;
    for (const StatementLine &l : s.lines) {
        const QString bg = row++ % 2 == 0 ? QStringLiteral("#FFFFFF") : QStringLiteral("#F8FAFC");
        // Dates, document numbers and amounts never break inside; the
        // description takes the width left and wraps between its words.
        constexpr qsizetype kWholeReference = 24;
        // Shared by the cells of the line. A cell that may wrap adds "white-space: normal" after
        // it, and the later declaration wins.
        const QString cellStyle =
            QStringLiteral("font-size: 9pt; border-bottom: 1px solid #E2E8F0; white-space: nowrap;");
        // Nine values fill the row in one pass, and %2 is replaced wherever it occurs. The
        // document cell goes in as %4 already finished: its own %1 to %3 were filled by the inner
        // call, so the two sets of numbers do not mix. A reference of 24 characters stays on one
        // line; one of 25 may wrap.
        html += QStringLiteral("<tr style=\"background-color: %1;\"><td style=\"%2\">%3</td>"
                               "%4"
                               "<td style=\"%2 white-space: normal;\">%5</td>"
                               "<td align=\"right\" style=\"%2\">%6</td>"
                               "<td align=\"right\" style=\"%2 color: #059669;\">%7</td>"
                               "<td align=\"right\" style=\"%2 font-weight: 700; color: %8;\">%9</td></tr>")
                    .arg(bg, cellStyle, esc(l.date),
                         // A number longer than a column may take breaks where it must.
                         QStringLiteral("<td style=\"%1 font-weight: 600;%2\">%3</td>")
                             .arg(cellStyle, l.reference.size() > kWholeReference ? QStringLiteral(" white-space: normal;")
                                                                                  : QString(),
                                  esc(l.reference)),
                         esc(l.description),
                         l.debit > kPresent ? money(l.debit) : QStringLiteral("—"),
                         l.credit > kPresent ? money(l.credit) : QStringLiteral("—"),
                         l.balance > kPresent ? QStringLiteral("#DC2626") : QStringLiteral("#059669"),
                         money(l.balance));
    }
    html += QStringLiteral("</table>");
    // The net amount is the same closing figure as in the box at the top, with the same colour, so
    // the two cannot disagree within one document.
    html += QStringLiteral(
                "<table width=\"100%\" cellpadding=\"8\" cellspacing=\"0\" style=\"border-top: 2px solid "
                "#CBD5E1;\"><tr><td>Total Billed: <b>%1</b> &nbsp; Total Paid: <b style=\"color: "
                "#059669;\">%2</b></td><td align=\"right\" style=\"font-size: 10.5pt; font-weight: 800; "
                "color: %3;\">NET AMOUNT DUE: %4</td></tr></table>")
                .arg(money(s.billed), money(s.paid), owedColor, money(s.closing));
    // Closes the body and html tags opened with the first piece.
    html += QStringLiteral(
        "<p align=\"center\" style=\"font-size: 8pt; color: #64748B;\">Official Customer Account "
        "Statement generated by Solvanta Desk — Powered by Orvane Works</p></body></html>");
    return html;
}

bool CustomersPage::exportCustomerStatementPdf(const Customer &customer, const QString &filePath,
                                               QString *error)
{
    // A missing vault and a blank path end in the same message. The error pointer may be null, in
    // which case only the result tells of the failure.
    if (!m_vault || filePath.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Choose where to save the statement.");
        return false;
    }
    const QFont font = statementFont();
    // Uses the same HTML, font and screen resolution as the print button, so both outputs start
    // from the same layout. The font is a local whose address is passed, good only until this
    // function returns.
    return printHtmlToPdf(filePath, buildCustomerStatementHtml(customer), QPrinter::ScreenResolution, 12,
                          &font, error);
}

// Reads the account once and fills the labels and the table from that reading. The print and PDF
// buttons go back to the vault; the reminder uses the balance shown here.
void CustomersPage::openCustomerStatementDialog(const Customer &given)
{
    if (!m_vault) return;
    const QString currency = baseCurrency();
    const Statement s = statementOf(m_vault, tenantId(), given);
    // The stored record when one was found, not the argument. The button handlers copy it, so they
    // do not depend on this function's locals.
    const Customer customer = s.customer;
    // No HTML escaping here, unlike in the statement text: these amounts go into labels and cells.
    const auto money = [&](double v) { return formatCurrencyAmount(currency, v); };

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CustomerStatementDialog"));
    dialog.setWindowTitle(QStringLiteral("Customer Account Statement — ") + customer.name);
    dialog.setMinimumSize(820, 540);
    dialog.resize(1040, 620);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *kpis = new QHBoxLayout(panel);
    kpis->setContentsMargins(16, 12, 16, 12);
    kpis->setSpacing(18);
    const QString owedColor = s.closing > kPresent ? QStringLiteral("#DC2626") : QStringLiteral("#059669");
    const std::tuple<QString, QString, QString> blocks[] = {
        {QStringLiteral("TOTAL BILLED"), money(s.billed), QStringLiteral("#0F172A")},
        {QStringLiteral("TOTAL PAID"), money(s.paid), QStringLiteral("#059669")},
        {QStringLiteral("BALANCE DUE ('DENI')"), money(s.closing), owedColor},
        {QStringLiteral("LOYALTY REWARDS"), QStringLiteral("%1 pts").arg(customer.loyalty_points),
         QStringLiteral("#D97706")}};
    // Each figure gets a caption above its value, and the equal stretch gives the columns the same
    // share of the panel.
    for (const auto &[caption, value, color] : blocks) {
        auto *column = new QVBoxLayout;
        auto *c = new QLabel(caption, panel);
        c->setObjectName(QStringLiteral("Caption"));
        auto *v = new QLabel(value, panel);
        v->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800; color: %1;").arg(color));
        column->addWidget(c);
        column->addWidget(v);
        kpis->addLayout(column, 1);
    }
    root->addWidget(panel);

    auto *table = new QTableWidget(int(s.lines.size()), 6, &dialog);
    table->setObjectName(QStringLiteral("StatementTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Document"),
                                      QStringLiteral("Description"), QStringLiteral("Billed"),
                                      QStringLiteral("Paid"), QStringLiteral("Running Balance")});
    styleDataTable(table, 42);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed widths: sizing to contents would measure every line of a long
    // statement.
    QHeaderView *header = table->horizontalHeader();
    // These widths add up to 750. A dialog 1040 wide has 992 left inside its margins, so the
    // description starts with about 240, less the frame and any scroll bar.
    for (const auto &[column, width] :
         {std::pair{0, 110}, std::pair{1, 170}, std::pair{3, 150}, std::pair{4, 150}, std::pair{5, 170}}) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    // The description is the one column that grows and shrinks with the dialog.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // With fixed rows the height comes from the default size of 42, and no row is measured.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(42);
    // A wrapped second line would not fit a row of this height, so long text is cut with an
    // ellipsis.
    table->setWordWrap(false);
    for (int r = 0; r < int(s.lines.size()); ++r) {
        const StatementLine &l = s.lines[std::size_t(r)];
        table->setItem(r, 0, cell(l.date));
        table->setItem(r, 1, cell(l.reference, QString(), QFont::DemiBold));
        table->setItem(r, 2, cell(l.description));
        // A line usually fills one of the two amounts; the other shows a dash so that it does not
        // read as a charge of zero.
        table->setItem(r, 3, cell(l.debit > kPresent ? money(l.debit) : QStringLiteral("—")));
        table->setItem(r, 4,
                       cell(l.credit > kPresent ? money(l.credit) : QStringLiteral("—"),
                            l.credit > kPresent ? QStringLiteral("#059669") : QString()));
        // The balance is printed even at zero. Red marks money still owed; zero and an overpaid,
        // negative balance are green.
        table->setItem(r, 5,
                       cell(money(l.balance),
                            l.balance > kPresent ? QStringLiteral("#DC2626") : QStringLiteral("#059669"),
                            QFont::Bold));
    }
    root->addWidget(table, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // With nothing owed, or without full access to the directory, the button is not created at
    // all.
    if (s.closing > kPresent && fullAccess("customers.directory")) {
        auto *pay = new QPushButton(glyphIcon(0xF53A, QColor("#059669"), 13),
                                    QStringLiteral("  Record Debt Payment"), &dialog);
        connect(pay, &QPushButton::clicked, &dialog, [this, &dialog, customer] {
            // The statement closes before the payment dialog opens, as its figures would be out of
            // date after a payment. accept() hides the dialog at once, but its loop ends after
            // this handler returns, so the reference is still good here.
            dialog.accept();
            openRecordDebtPaymentDialog(customer);
        });
        actions->addWidget(pay);
    }
    // Without a gateway or a phone there is nobody to send to, so the button is left out.
    if (m_gateway && !customer.phone.trimmed().isEmpty()) {
        auto *remind = new QPushButton(glyphIcon(0xF1D8, QColor("#4F46E5"), 13),
                                       QStringLiteral("  Send Balance Reminder"), &dialog);
        // Copied into a plain value so that the handler does not hold on to the whole statement.
        // The message therefore quotes the balance the operator sees in the dialog.
        const double closing = s.closing;
        connect(remind, &QPushButton::clicked, &dialog, [this, customer, currency, closing] {
            // Checked again at the click, since the button was created from an earlier look at the
            // gateway.
            if (!m_gateway || !m_vault) return;
            const QString message = balanceReminderText(customer, m_vault->loadTenantProfile().name,
                                                        formatCurrencyAmount(currency, closing));
            // The answer may come after the dialog has closed: it goes to the page.
            QPointer<CustomersPage> self(this);
            m_gateway->sendSms(customer.phone, message, [self](bool ok, const QString &, const QString &error) {
                // The page may be gone by the time the answer arrives; QPointer is null then and
                // the result is dropped.
                if (!self) return;
                if (ok)
                    showToast(self, QStringLiteral("Statement Summary Sent"),
                              QStringLiteral("Delivered balance summary via SMS."), false);
                else
                    showToast(self, QStringLiteral("SMS Notice"), error, true);
            });
        });
        actions->addWidget(remind);
    }
    actions->addStretch(1);
    auto *print = new QPushButton(glyphIcon(0xF02F, QColor("#0EA5E9"), 13),
                                  QStringLiteral("  Print Statement"), &dialog);
    connect(print, &QPushButton::clicked, &dialog, [this, &dialog, customer] {
        // Shared ownership, because the print job still needs the printer after this handler has
        // returned.
        auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        // Set before the print dialog so that it opens on A4.
        printer->setPageSize(QPageSize(QPageSize::A4));
        // Cancelling ends here, before the statement is read from the vault.
        if (!execPrintDialog(printer.get(), &dialog)) return;
        // The statement is read here; it is laid out and printed on the print worker.
        const QString html = buildCustomerStatementHtml(customer);
        const QFont font = statementFont();
        // The job holds its own copies of the text and font and a share of the printer, so it
        // touches neither the page nor the vault from the worker. It returns an empty text for
        // success and a message for a failure.
        printOnChosenPrinter(this, QStringLiteral("Statement"), printer, [printer, html, font]() {
            // The document is created inside the job, so it is used on one thread only.
            QTextDocument doc;
            doc.setDefaultFont(font);
            doc.setHtml(html);
            doc.print(printer.get());
            // QTextDocument::print() returns nothing, so a failure has to be read from the
            // printer's state afterwards.
            return printer->printerState() == QPrinter::Error
                       ? QStringLiteral("The printer %1 did not take the statement.").arg(printer->printerName())
                       : QString();
        });
    });
    actions->addWidget(print);
    auto *pdf = new QPushButton(glyphIcon(0xF1C1, Qt::white, 13), QStringLiteral("  Export A4 PDF"), &dialog);
    pdf->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(pdf, &QPushButton::clicked, &dialog, [this, &dialog, customer] {
        // A customer "Mama Shop" on 1 March 2026 proposes "Statement_Mama_Shop_20260301.pdf". The
        // name is copied first because replace() changes a string in place and the captured
        // customer is const.
        const QString proposed = QStringLiteral("Statement_%1_%2.pdf")
                                     .arg(QString(customer.name).replace(QLatin1Char(' '), QLatin1Char('_')),
                                          m_vault->today().toString(QStringLiteral("yyyyMMdd")));
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Customer Statement (A4 PDF)"),
                                            proposed, QStringLiteral("PDF Documents (*.pdf)"));
        // An empty path means the chooser was cancelled, which is not reported as an error.
        if (path.isEmpty()) return;
        QString error;
        if (!exportCustomerStatementPdf(customer, path, &error)) {
            // Nothing is opened when no file was written.
            showToast(&dialog, QStringLiteral("Statement Not Exported"), error, true);
            return;
        }
        // Success is shown on the page, while the failure above is shown on the dialog, where the
        // operator can try again.
        showToast(this, QStringLiteral("Statement Exported"), path, false);
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    actions->addWidget(pdf);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    actions->addWidget(close);
    root->addLayout(actions);
    // The dialog is a local of this function: it and the connections bound to it are gone once
    // this function returns.
    questions().runDialog(&dialog);
}

// Greets by the first word of the name: "Mama Shop" becomes "Hello Mama", and a single word is
// used whole. The balance arrives already formatted with its currency.
QString CustomersPage::balanceReminderText(const Customer &customer, const QString &shop,
                                           const QString &balance)
{
    return QStringLiteral("Hello %1, your current account statement balance at %2 is %3. Thank you for your "
                          "continued business!")
        .arg(customer.name.section(QLatin1Char(' '), 0, 0), shop, balance);
}

// Lists the open debts and sends reminders singly by WhatsApp or in a batch by SMS. Answers may
// arrive after the dialog has closed, so the handlers below watch the dialog, model, button and
// page through guarded pointers.
void CustomersPage::openBatchDebtRemindersDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // The audit row goes to the business the list was read for.
    const QString tenant = tenantId();
    // The list is read once. Debts paid or added while the dialog is open do not change it.
    const std::vector<DebtReminder> reminders = m_vault->buildDebtReminders(tenant);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("DebtRemindersDialog"));
    dialog.setWindowTitle(QStringLiteral("Overdue Deni & Lipa Pole Pole Reminders"));
    dialog.setMinimumSize(860, 520);
    dialog.resize(1040, 560);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);
    auto *top = new QHBoxLayout;
    auto *heading =
        new QLabel(QStringLiteral("Overdue Credit (\"Deni\") & Lipa Pole Pole Reminders (%1 Active)")
                       .arg(reminders.size()),
                   &dialog);
    heading->setObjectName(QStringLiteral("RemindersHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    top->addWidget(heading);
    top->addStretch(1);
    auto *batch = new QPushButton(glyphIcon(0xF1D8, Qt::white, 13), QStringLiteral("  Send Batch SMS to Selected"),
                                  &dialog);
    batch->setObjectName(QStringLiteral("PrimaryBtn"));
    batch->setCursor(Qt::PointingHandCursor);
    // With an empty list there is nothing to tick, so the batch button starts disabled.
    batch->setEnabled(!reminders.empty());
    top->addWidget(batch);
    root->addLayout(top);
    auto *subtitle =
        new QLabel(QStringLiteral("Review customers with unpaid Credit ('Deni') invoices or active Lipa Pole Pole "
                                  "installment balances. Send polite automated SMS reminders in batch or open a "
                                  "1-click pre-filled WhatsApp message."),
                   &dialog);
    subtitle->setObjectName(QStringLiteral("PageSubtitle"));
    subtitle->setWordWrap(true);
    root->addWidget(subtitle);

    // A model over the list: a shop with thousands of open invoices gets
    // its list at once, and only the rows on screen are drawn.
    auto *table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("RemindersTable"));
    styleDataTable(table, 44);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(44);
    // Fixed rows and columns before the rows arrive: nothing measures them all.
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The model takes a copy of the list and belongs to the table, so it dies with the dialog.
    auto *model = new DebtRemindersModel(reminders, table);
    table->setModel(model);
    // The mode of a single column can be set only now: the header has no sections until the model
    // is in place.
    header->setSectionResizeMode(DebtRemindersModel::CustomerColumn, QHeaderView::Stretch);
    // The enum values are cast to int so that the pairs have one type and form a list. The widths
    // add up to 734, which leaves about 258 of the inner 992 for the customer at the opening size.
    for (const auto &[column, width] : {std::pair{int(DebtRemindersModel::SendColumn), 64},
                                        std::pair{int(DebtRemindersModel::SourceColumn), 230},
                                        std::pair{int(DebtRemindersModel::AgingColumn), 120},
                                        std::pair{int(DebtRemindersModel::BalanceColumn), 150},
                                        std::pair{int(DebtRemindersModel::WhatsAppColumn), 170}})
        header->resizeSection(column, width);
    // A view does not own its delegates, so the table is given as their parent.
    table->setItemDelegateForColumn(DebtRemindersModel::SendColumn, new CenteredCheckDelegate(table));
    auto *whatsApp = new ButtonRowDelegate(table, 30, 10);
    table->setItemDelegateForColumn(DebtRemindersModel::WhatsAppColumn, whatsApp);
    root->addWidget(table, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    bottom->addWidget(close);
    root->addLayout(bottom);

    // The button's name is ignored because the column has a single button. The raw model pointer
    // is good here: the connection ends with the dialog, which also owns the table and the model.
    connect(whatsApp, &ButtonRowDelegate::clicked, &dialog, [this, model](const QModelIndex &index, const QString &) {
        const DebtReminder *row = model->reminderAt(index.row());
        // The row is tested again before sending, so the call does not rely on how the delegate
        // treats a disabled button.
        if (!m_gateway || !row || !DebtRemindersModel::reachable(*row)) return;
        QPointer<CustomersPage> self(this);
        // Copied now, because the answer may come when the model and its rows no longer exist.
        const QString name = row->customer_name;
        m_gateway->sendWhatsApp(row->customer_phone, row->message, true,
                                [self, name](bool ok, const QString &, const QString &error) {
                                    if (!self) return;
                                    // A failure without a text is passed over in silence; one with
                                    // a text is shown as a notice.
                                    if (ok)
                                        showToast(self, QStringLiteral("WhatsApp Opened"),
                                                  QStringLiteral("Reminder prepared for ") + name, false);
                                    else if (!error.isEmpty())
                                        showToast(self, QStringLiteral("WhatsApp Notice"), error, true);
                                });
    });

    // The dialog lives on the stack and the batch may outlast it. These pointers turn null when
    // their objects are destroyed, so the answer can tell what is still there.
    QPointer<QDialog> shown(&dialog);
    QPointer<DebtRemindersModel> rows(model);
    QPointer<QPushButton> sendButton(batch);
    // The handler collects the ticked rows, groups them by key and hands them on. The outcome
    // comes back by key and is translated into rows again.
    connect(batch, &QPushButton::clicked, &dialog, [this, tenant, shown, rows, sendButton] {
        if (!m_gateway || !rows) return;
        // Rows already sent or without a phone are left out here, so a second batch after a
        // partial failure takes up just what remains ticked.
        const std::vector<int> ticked = rows->tickedRows();
        if (ticked.empty()) {
            showToast(shown, QStringLiteral("No Recipients Selected"),
                      QStringLiteral("Tick at least one customer with a valid phone number."), true);
            return;
        }
        // One message per debt and number: the rows each key stands for.
        std::vector<BatchSms> sends;
        // Shared, because the answer needs the map after this handler has returned.
        auto keyed = std::make_shared<QHash<QString, QList<int>>>();
        for (const int at : ticked) {
            // The row numbers come from the model itself and its rows do not change, so the
            // pointer cannot be null.
            const DebtReminder &d = *rows->reminderAt(at);
            // The key joins kind, reference and phone, so two debts of one customer stay apart. If
            // rows 3 and 7 share a key, the map holds {3, 7} for it, and one sent key marks both.
            const QString key = batchSmsKey(d.kind + QLatin1Char('|') + d.reference, d.customer_phone);
            (*keyed)[key].append(at);
            sends.push_back({key, d.customer_phone, d.message});
        }
        // Until the last answer is in, a second press sends nothing.
        sendButton->setEnabled(false);
        QPointer<CustomersPage> self(this);
        // The callback takes guarded pointers and copies, not the page itself, since it may run
        // after the dialog or the page is gone.
        dispatchSmsBatch(*m_gateway, sends, [self, tenant, shown, rows, sendButton, keyed](const BatchSmsOutcome &out) {
            // Marking comes first and needs just the model, so a row that went out cannot be sent
            // again from a dialog still open.
            if (rows)
                for (const QString &key : out.sent)
                    for (const int at : keyed->value(key)) rows->markSent(at);
            // Done before the early return below, so an open dialog gets its button back in any
            // case.
            if (sendButton) sendButton->setEnabled(true);
            // Without the page or its vault there is nowhere to write the audit row and nowhere to
            // show the result.
            if (!self || !self->m_vault) return;
            const int sent = int(out.sent.size());
            // A batch in which nothing went out leaves no audit row. The count is of sent keys,
            // which can be fewer than the rows marked.
            if (sent > 0)
                self->m_vault->appendSecurityAuditEvent(
                    tenant, QStringLiteral("debt_reminders_batch"), QStringLiteral("info"),
                    QStringLiteral("Dispatched %1 overdue Deni / Lipa Pole Pole SMS reminder(s)").arg(sent));
            if (out.failed.empty()) {
                // Shown on the page, because the dialog closes right after it.
                showToast(self, QStringLiteral("%1 Reminder SMS Dispatched").arg(sent),
                          QStringLiteral("Sent via your configured SMS gateway."), false);
                if (shown) shown->accept();
                return;
            }
            // The rows that did not go stay ticked for another try.
            QStringList missed;
            for (const BatchSmsFailure &f : out.failed) {
                const QList<int> at = keyed->value(f.key);
                // The first row of the key stands for the failure. If the dialog has closed or the
                // key has no row, there is no record to name and the error text is used alone.
                const DebtReminder *d = rows && !at.isEmpty() ? rows->reminderAt(at.first()) : nullptr;
                missed << (d ? QStringLiteral("%1 (%2): %3").arg(d->customer_name, d->reference, f.error) : f.error);
            }
            // The notice belongs on the dialog while it is open and on the page otherwise. The
            // casts give both branches the same pointer type.
            QWidget *anchor = shown ? static_cast<QWidget *>(shown.data()) : static_cast<QWidget *>(self.data());
            // With three sent and two failed the title reads "3 Reminder SMS Dispatched, 2 Not
            // Sent". The dialog stays open, and the failed rows are joined with semicolons into
            // one message.
            showToast(anchor,
                      QStringLiteral("%1 Reminder SMS Dispatched, %2 Not Sent").arg(sent).arg(int(out.failed.size())),
                      QStringLiteral("Not sent to ") + missed.join(QStringLiteral("; ")), true);
        });
    });
    // As the dialog is a local, closing it and leaving this function destroys the table, model and
    // button, which is when the guarded pointers above turn null.
    questions().runDialog(&dialog);
}

} // namespace solvanta
