// The payroll dialogs of the staff page: recording a month's salary (stored,
// with its statutory breakdown and advance recovery, by one data operation),
// the statutory remittance studio, and the payslip and P9 card PDFs.
#include "pages/staff/StaffPage.h"

#include "data/VaultDatabase.h"
#include "data/staff/SalaryPayments.h"
#include "pages/staff/StaffDeskParts.h"
#include "pages/staff/StaffFormat.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/P9TaxCard.h"
#include "records/PayMonth.h"
#include "data/staff/StatutoryPayroll.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

using namespace staff_format;

namespace {

// Builds a money field that holds 0.00 up to max with two decimals. QDoubleSpinBox clamps to its
// range, so a negative amount cannot be entered, and a value set from code that is above max is
// cut down to max. The parent owns the box.
QDoubleSpinBox *amountBox(double max, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(0, max);
    box->setDecimals(2);
    box->setGroupSeparatorShown(true);
    return box;
}

// Makes stored or typed text fit to stand inside the HTML of the PDFs: "A & B <Ltd>" becomes "A
// &amp; B &lt;Ltd&gt;" and prints as written. Apply it exactly once per value, because a second
// pass would print the entities themselves.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// Collects one member's pay for one month and hands it to the vault. Two lambdas keep the form
// current: refreshCommission fills the allowances from the month's commission and then calls
// preview, which asks the vault for the breakdown and net pay. Nothing is stored until Save.
void StaffPage::openSalaryPaymentDialog()
{
    // The null test comes first because everything below dereferences m_vault. Without write
    // access to payroll the call ends silently.
    if (!m_vault || !mayWrite(QStringLiteral("staff.payroll"))) return;
    const QString tenant = tenantId();
    // This list is read once and stays unchanged while the dialog is open. memberOf returns
    // pointers into it, so it must outlive the dialog and must not be modified or reloaded in
    // between.
    const std::vector<StaffMember> staff = m_vault->listStaffMembers(tenant);
    if (staff.empty()) {
        showToast(this, QStringLiteral("Add a team member first"),
                  QStringLiteral("Create a staff profile before recording payroll."), true);
        // Everyone who gets this far sees the toast, but the dialog for adding a member follows
        // only for a user with full access to the directory.
        if (level(QStringLiteral("staff.directory")) == FullAccess) openTeamMemberDialog(nullptr);
        return;
    }
    // The dialog lives on the stack and its handlers capture local variables by reference, so it
    // has to be finished before this method returns. Turning it into a modeless dialog would need
    // the dialog, the staff list and the lambdas to be kept elsewhere.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Record Salary & Commission Payment"));
    dialog.setMinimumWidth(460);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    auto *memberBox = new QComboBox(&dialog);
    for (const StaffMember &m : staff)
        memberBox->addItem(m.name, m.id);
    auto *month = staff_desk::monthField(m_vault->today().toString(QStringLiteral("yyyy-MM")), &dialog);
    // In Qt, QWIDGETSIZE_MAX lifts the width limits rather than setting a huge width, so the month
    // field can grow with the other fields of the form.
    month->setFixedWidth(QWIDGETSIZE_MAX);
    auto *commission = new QLabel(&dialog);
    commission->setWordWrap(true);
    auto *allowances = amountBox(100000000, &dialog);
    auto *regime = new QComboBox(&dialog);
    // The second argument is the regime code. It goes to the vault as it is, both for the preview
    // and on saving, and the code below compares it with NONE, so the visible wording can change
    // freely but the codes cannot.
    regime->addItem(QStringLiteral("Kenya Statutory (PAYE + NSSF + SHIF + Housing Levy)"), QStringLiteral("KE_STATUTORY"));
    regime->addItem(QStringLiteral("10% Flat Withholding / Consultant Tax"), QStringLiteral("FLAT_10"));
    regime->addItem(QStringLiteral("Manual Deductions Only (No Auto-Tax)"), QStringLiteral("NONE"));
    auto *deductions = amountBox(100000000, &dialog);
    auto *breakdown = new QLabel(&dialog);
    breakdown->setWordWrap(true);
    breakdown->setObjectName(QStringLiteral("SalaryBreakdown"));
    form->addRow(QStringLiteral("Team Member:"), memberBox);
    form->addRow(QStringLiteral("Pay Month (YYYY-MM):"), month);
    form->addRow(QStringLiteral("Earned Commission:"), commission);
    form->addRow(QStringLiteral("Allowances + Comm:"), allowances);
    form->addRow(QStringLiteral("Statutory Regime:"), regime);
    form->addRow(QStringLiteral("Total Deductions:"), deductions);
    form->addRow(QStringLiteral("Statutory Breakdown:"), breakdown);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("PrimaryBtn"));
    // Only Cancel is wired straight to the dialog. The accepted signal of the button box gets its
    // own handler further down, since saving can fail.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Looks the member up by the id kept in the combo box rather than by row, so two people with
    // the same name stay distinct. The result is null when nothing is selected or the id is not in
    // the list, and callers check for that.
    const auto memberOf = [&]() -> const StaffMember * {
        const QString id = memberBox->currentData().toString();
        for (const StaffMember &m : staff)
            if (m.id == id) return &m;
        return nullptr;
    };
    // Shows what the vault works out for the current entries without storing anything. With no
    // member the basic salary counts as 0, the id is empty and the currency falls back to KES, so
    // the labels still get text.
    const auto preview = [&] {
        const StaffMember *m = memberOf();
        const double basic = m ? m->salary : 0;
        const QString currency = m ? currencyOr(m->salary_currency) : QStringLiteral("KES");
        const QString code = regime->currentData().toString();
        const SalaryPreview p = m_vault->previewSalaryPayment(tenant, m ? m->id : QString(), code, basic,
                                                              allowances->value(), deductions->value());
        // Under NONE the deductions are the user's own figure, so this branch reads the box but
        // never writes to it, and it shows the net pay without statutory parts.
        if (code == QLatin1String("NONE")) {
            breakdown->setText(QStringLiteral("Net Pay: %1 %2%3")
                                   .arg(currency, number(p.breakdown.net_pay),
                                        p.scheduledRecovery > 0.005
                                            ? QStringLiteral(" (Sched. Advance/Loan: %1)").arg(number(p.scheduledRecovery, 0))
                                            : QString()));
            return;
        }
        {
            // Outside NONE the deductions box also serves as output and takes the worked-out
            // total. The blocker keeps this write from being signalled as if the user had typed
            // it, and it ends with the small scope around it.
            const QSignalBlocker block(deductions);
            deductions->setValue(p.breakdown.total_deductions);
        }
        breakdown->setText(QStringLiteral("NSSF: %1 · SHIF: %2 · Housing: %3 · PAYE: %4%5  →  Net Pay: %6 %7")
                               .arg(number(p.breakdown.nssf_employee, 0), number(p.breakdown.shif_employee, 0),
                                    number(p.breakdown.housing_levy_employee, 0), number(p.breakdown.paye_net, 0),
                                    p.scheduledRecovery > 0.005
                                        ? QStringLiteral(" · Advance/Loan: %1").arg(number(p.scheduledRecovery, 0))
                                        : QString(),
                                    currency, number(p.breakdown.net_pay)));
    };
    // Runs whenever the member or the month changes. For a member with a commission rate it
    // replaces the content of the allowances box with the commission earned, so an allowance typed
    // earlier has to be entered again after such a change.
    const auto refreshCommission = [&] {
        const StaffMember *m = memberOf();
        const QString period = month->text().trimmed();
        // The rate is a floating-point percentage, so it is compared with a small limit instead of
        // zero. A rate of 0.5 takes this branch, a rate of 0 goes to the hint below.
        if (m && m->commission_rate > 0.001) {
            int count = 0;
            const double earned = m_vault->computeStaffCommission(tenant, *m, period, &count);
            {
                // Without the blocker, setValue would fire valueChanged and run preview here, and
                // the call at the end of this lambda would run it a second time.
                const QSignalBlocker block(allowances);
                allowances->setValue(earned);
            }
            // The first two calls fill %1 and %2, and the last one fills %3 to %5 together. Text
            // put in by that last call is not scanned again, so a percent sign in it cannot be
            // taken for a placeholder.
            commission->setText(QStringLiteral("Auto-calculated %1% commission on %2 sale/job(s) in %3: %4 %5")
                                    .arg(number(m->commission_rate, 1))
                                    .arg(count)
                                    .arg(period.isEmpty() ? QStringLiteral("all periods") : period,
                                         currencyOr(m->salary_currency), number(earned)));
        } else {
            commission->setText(QStringLiteral("No commission % configured on profile (enter manual allowance if needed)."));
        }
        // Runs on both paths, because a new member also changes the basic salary, the currency and
        // the id used for the recovery, even when there is no commission.
        preview();
    };
    connect(memberBox, &QComboBox::currentIndexChanged, &dialog, refreshCommission);
    // textChanged fires on each edit, so the commission is also worked out for a month that is
    // only half typed. The label shows the period that was used.
    connect(month, &QLineEdit::textChanged, &dialog, refreshCommission);
    connect(allowances, &QDoubleSpinBox::valueChanged, &dialog, preview);
    connect(regime, &QComboBox::currentIndexChanged, &dialog, preview);
    // Typing a deduction refreshes the preview only under NONE. In the other regimes preview
    // writes this box itself.
    connect(deductions, &QDoubleSpinBox::valueChanged, &dialog, [&] {
        if (regime->currentData().toString() == QLatin1String("NONE")) preview();
    });
    // Save closes the dialog only when the vault took the payment.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Access is checked again at the moment of saving, since it was last checked when the
        // dialog opened.
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        const StaffMember *m = memberOf();
        if (!m) return;
        PayrollPayment p;
        p.tenant_id = tenant;
        p.staff_member_id = m->id;
        p.staff_name = m->name;
        p.pay_period = month->text().trimmed();
        // The basic salary comes from the list read at opening, which is the same figure the
        // preview used. A salary changed elsewhere in the meantime is not picked up here.
        p.basic_salary = m->salary;
        p.allowances = allowances->value();
        p.deductions = deductions->value();
        QString error;
        // On failure the dialog stays open with its entries intact, so the user can correct them
        // and save again. The error text comes from the vault.
        if (!m_vault->recordSalaryPayment(tenant, p, regime->currentData().toString(), nullptr, nullptr, &error)) {
            showToast(&dialog, QStringLiteral("Salary Not Recorded"), error, true);
            return;
        }
        // The success toast belongs to the page because the dialog closes right after it, whereas
        // the failure toast above belongs to the dialog that stays open.
        showToast(this, QStringLiteral("Salary & Statutory Payslip Recorded"),
                  p.staff_name + QStringLiteral(" · ") + p.pay_period, false);
        dialog.accept();
    });
    // The first member was selected while the combo box was being filled, before any signal was
    // connected, so the labels and the allowance need this one explicit run.
    refreshCommission();
    questions().runDialog(&dialog);
}

// Shows what is due for a month, records its remittance and starts the P9 export. refreshStudio
// redraws the summary line and the voucher table from the vault, on opening, after a month is
// entered and after each remittance that was recorded.
void StaffPage::openStatutoryRemittanceDialog()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(QStringLiteral("staff.payroll"))) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Employer Statutory Remittance & Annual P9 Tax Card Studio (PAY-REM)"));
    dialog.setMinimumSize(950, 640);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Monthly Statutory Remittance (PAYE · NSSF · SHIF · Housing Levy) & Employee P9 "
                                            "Cards"),
                             &dialog);
    title->setObjectName(QStringLiteral("CardTitle"));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(new QLabel(QStringLiteral("Month (YYYY-MM):"), &dialog));
    auto *month = staff_desk::monthField(m_vault->today().toString(QStringLiteral("yyyy-MM")), &dialog);
    header->addWidget(month);
    layout->addLayout(header);
    auto *summary = new QLabel(&dialog);
    summary->setObjectName(QStringLiteral("RemittanceSummary"));
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral("font-weight: 700; color: #0F766E; padding: 8px 12px; border: 1px solid #99F6E4; "
                                          "border-radius: 8px; background: rgba(13,148,136,0.08);"));
    layout->addWidget(summary);
    auto *card = new QFrame(&dialog);
    card->setObjectName(QStringLiteral("Card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(10);
    auto *prn = new QLineEdit(card);
    prn->setPlaceholderText(QStringLiteral("KRA iTax PRN # (PAYE & Housing Levy)"));
    auto *nssf = new QLineEdit(card);
    nssf->setPlaceholderText(QStringLiteral("NSSF e-Slip Ref #"));
    auto *shif = new QLineEdit(card);
    shif->setPlaceholderText(QStringLiteral("SHA / SHIF Remittance Ref #"));
    auto *method = new QComboBox(card);
    method->addItems({QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa"), QStringLiteral("Cheque")});
    auto *record = new QPushButton(QStringLiteral("  Record Statutory Remittance (PAY-REM)"), card);
    record->setObjectName(QStringLiteral("PrimaryBtn"));
    record->setIcon(glyphIcon(0xF19C, Qt::white, 12));
    auto *employee = new QComboBox(card);
    // The id travels as item data and the name as text, and the P9 export uses both. The list is
    // filled once, so a member added later appears when the dialog is next opened.
    for (const StaffMember &m : m_vault->listStaffMembers(tenant))
        employee->addItem(m.name, m.id);
    auto *p9 = new QPushButton(QStringLiteral("  Export Annual P9 Card PDF"), card);
    p9->setIcon(glyphIcon(0xF1C1, QColor(QStringLiteral("#DC2626")), 12));
    grid->addWidget(new QLabel(QStringLiteral("KRA PRN:"), card), 0, 0);
    grid->addWidget(prn, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("NSSF Slip:"), card), 0, 2);
    grid->addWidget(nssf, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("SHIF Ref:"), card), 1, 0);
    grid->addWidget(shif, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Method:"), card), 1, 2);
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(method);
    methodRow->addWidget(record);
    grid->addLayout(methodRow, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Employee P9:"), card), 2, 0);
    grid->addWidget(employee, 2, 1);
    grid->addWidget(p9, 2, 2, 1, 2);
    layout->addWidget(card);
    auto *table = staff_desk::table({QStringLiteral("Voucher #"), QStringLiteral("Period & References"),
                                      QStringLiteral("Employee Withheld"), QStringLiteral("Employer Match (Expense)"),
                                      QStringLiteral("Total Remitted & GL")},
                                     1, 46, &dialog);
    // The stretch of 1 gives the table the spare height when the dialog grows, while the form
    // above it keeps its size.
    layout->addWidget(table, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Gives the month to display. An emptied field stands for the current month of the vault's own
    // calendar date, so the summary always has a period to work with.
    const auto monthText = [&] {
        const QString m = month->text().trimmed();
        return m.isEmpty() ? m_vault->today().toString(QStringLiteral("yyyy-MM")) : m;
    };
    const auto refreshStudio = [&] {
        const QString m = monthText();
        const StatutoryRemittanceSummary s = m_vault->computeStatutoryRemittanceSummary(tenant, m);
        // After %1 and %2, one call with seven values fills %3 to %9. The currency is %3 and
        // appears twice, before the gross and before the total, so adding a value means
        // renumbering the placeholders after it.
        summary->setText(QStringLiteral("%1 (%2 staff) — Gross: %3 %4  |  PAYE: %5  |  NSSF (Emp+Er): %6  |  SHIF: %7  |  "
                                        "Housing Levy (Emp+Er): %8  |  TOTAL REMITTANCE DUE: %3 %9")
                             .arg(m)
                             .arg(s.staff_count)
                             .arg(currency, number(s.gross_total), number(s.paye_total),
                                  number(s.nssf_employee_total + s.nssf_employer_total), number(s.shif_total),
                                  number(s.housing_levy_employee_total + s.housing_levy_employer_total), number(s.total_due)));
        // The vouchers are loaded for the whole tenant, not only for the chosen month, so the
        // table serves as the history while the summary follows the month field.
        const auto vouchers = m_vault->loadStatutoryRemittances(tenant);
        table->setRowCount(int(vouchers.size()));
        for (int r = 0; r < int(vouchers.size()); ++r) {
            const StatutoryRemittance &v = vouchers[std::size_t(r)];
            // The table takes ownership of each item, and setting a cell again deletes the old
            // item, so repeated refreshes need no clearing first. The row count must be set
            // beforehand, because items outside it are not stored.
            table->setItem(r, 0, staff_desk::item(v.voucher_number, true));
            table->setItem(r, 1, staff_desk::item(v.year_month + QStringLiteral(" · PRN: ") +
                                      (v.kra_prn_ref.isEmpty() ? QStringLiteral("—") : v.kra_prn_ref) +
                                      QStringLiteral(" · NSSF: ") +
                                      (v.nssf_slip_ref.isEmpty() ? QStringLiteral("—") : v.nssf_slip_ref)));
            table->setItem(r, 2, staff_desk::item(money(v.currency, v.total_employee_withheld)));
            table->setItem(r, 3, staff_desk::item(money(v.currency, v.total_employer_contribution) +
                                      (v.expense_ref_number.isEmpty() ? QString()
                                                                      : QStringLiteral(" (%1)").arg(v.expense_ref_number))));
            table->setItem(r, 4, staff_desk::item(money(v.currency, v.total_remitted) + QStringLiteral(" · ") + v.journal_number, true,
                                      QStringLiteral("#059669")));
        }
    };
    // editingFinished comes on Enter or when the field loses focus, not on every key, so the
    // summary and the vouchers are not reloaded for half a month. The salary dialog reacts to each
    // key instead.
    connect(month, &QLineEdit::editingFinished, &dialog, refreshStudio);
    connect(record, &QPushButton::clicked, &dialog, [&] {
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        // Only the month, the references, the method and the currency are filled in here. No
        // amounts are passed on from the summary line.
        StatutoryRemittance r;
        r.year_month = month->text().trimmed();
        r.kra_prn_ref = prn->text().trimmed();
        r.nssf_slip_ref = nssf->text().trimmed();
        r.shif_slip_ref = shif->text().trimmed();
        r.payment_method = method->currentText();
        r.currency = currency;
        QString error;
        if (!m_vault->recordStatutoryRemittance(tenant, r, nullptr, &error)) {
            showToast(&dialog, QStringLiteral("Remittance Blocked"), error, true);
            return;
        }
        // The references are cleared only after success, so they cannot slip into the next
        // remittance by accident. After a refusal they stay for another try.
        prn->clear();
        nssf->clear();
        shif->clear();
        refreshStudio();
        // Updates the staff page behind the dialog, while refreshStudio covers the dialog itself.
        refresh();
        // The voucher number, total and journal number are not set in this handler, so the message
        // depends on the vault call having filled them into r.
        showToast(&dialog, QStringLiteral("Statutory Remittance Posted — ") + r.voucher_number,
                  money(r.currency, r.total_remitted) + QStringLiteral(" · GL ") + r.journal_number, false);
    });
    connect(p9, &QPushButton::clicked, &dialog, [&] {
        // With no staff the combo box has no current item and its data reads as an empty string,
        // so the button does nothing.
        if (employee->currentData().toString().isEmpty()) return;
        // A P9 card covers a year, so only the first four characters of the month are passed on:
        // 2025-03 gives 2025.
        exportP9TaxCardPdf(employee->currentData().toString(), employee->currentText(), month->text().trimmed().left(4),
                           currency, &dialog);
    });
    refreshStudio();
    questions().runDialog(&dialog);
}

namespace {

// The breakdown stored with a payment, or, for one paid before breakdowns were
// kept, its own figures with nothing statutory worked out.
StatutoryPayrollBreakdown breakdownOf(VaultDatabase *vault, const QString &tenant, const PayrollPayment &p)
{
    // b is returned only when the load succeeds. Otherwise it is dropped and a fresh breakdown is
    // worked out, so the result never mixes stored and computed figures.
    StatutoryPayrollBreakdown b;
    if (vault->loadPayrollStatutoryMeta(tenant, p.id, &b)) return b;
    return computeStatutoryPayroll(QStringLiteral("NONE"), p.basic_salary, p.allowances, p.deductions);
}

// Prints the HTML to the path and reports a failure itself. A caller only has to stop on false,
// before it announces or opens a file that was not written.
bool writePdf(QWidget *parent, const QString &path, const QString &html)
{
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QString error;
    if (!printHtmlToPdf(path, html, QPrinter::ScreenResolution, 10, &font, &error)) {
        showToast(parent, QStringLiteral("PDF not written"), error, true);
        return false;
    }
    return true;
}

} // namespace

// Writes the payslip of a payment already recorded. The amounts come from the payment and its
// breakdown, while role, department and staff ID come from the staff list as it stands now, so a
// later change of role shows on an old slip.
void StaffPage::exportPayslipPdf(const PayrollPayment &payment)
{
    if (!m_vault) return;
    const QString path = chooseSaveFile(this, QStringLiteral("Export Official Employee Payslip (PDF)"),
                                        QStringLiteral("Payslip_%1_%2.pdf")
                                            .arg(QString(payment.staff_name).replace(QLatin1Char(' '), QLatin1Char('_')),
                                                 payment.pay_period),
                                        QStringLiteral("PDF Documents (*.pdf)"));
    // An empty path means no file was chosen. Stopping here avoids the lookups and the rendering.
    if (path.isEmpty()) return;
    const QString tenant = tenantId();
    const StatutoryPayrollBreakdown b = breakdownOf(m_vault, tenant, payment);
    // These defaults are printed when the member is no longer in the list or has left the field
    // empty, so no cell of the slip stays blank.
    QString staffId = QStringLiteral("—"), position = QStringLiteral("Team Member"), department = QStringLiteral("General");
    for (const StaffMember &m : m_vault->listStaffMembers(tenant)) {
        if (m.id != payment.staff_member_id) continue;
        if (!m.employee_id.isEmpty()) staffId = m.employee_id;
        if (!m.position.isEmpty()) position = m.position;
        if (!m.department.isEmpty()) department = m.department;
    }
    const QString business = m_vault->loadTenantProfile().name;
    const QString currency = baseCurrency();
    // Builds one table row. Label and amount go in as HTML, which lets callers pass bold tags and
    // entities, so they must escape plain text themselves. Without a style the row opens with a
    // bare tr tag.
    const auto row = [](const QString &label, const QString &amount, const QString &style = QString()) {
        return QStringLiteral("<tr%3><td>%1</td><td align='right'>%2</td></tr>")
            .arg(label, amount, style.isEmpty() ? QString() : QStringLiteral(" style='%1'").arg(style));
    };
    QString html = QStringLiteral("<html><body style='font-family:sans-serif; padding:20px; color:#0F172A;'>");
    html += QStringLiteral("<h2>%1 — OFFICIAL EMPLOYEE PAYSLIP</h2>").arg(escaped(business));
    // Only the first ten characters of the payment time are printed: 2025-03-31T09:15:00 shows as
    // 2025-03-31.
    html += QStringLiteral("<p style='color:#475569;'>Pay Period: <b>%1</b> &nbsp;|&nbsp; Status: <b>PAID</b> (%2)</p>")
                .arg(escaped(payment.pay_period), escaped(payment.paid_at.left(10)));
    html += QStringLiteral("<table width='100%' cellpadding='6' style='background:#F8FAFC; border:1px solid #E2E8F0;'>"
                           "<tr><td><b>Employee Name:</b> %1</td><td><b>Staff ID:</b> %2</td></tr>"
                           "<tr><td><b>Role / Title:</b> %3</td><td><b>Department:</b> %4</td></tr></table><br/>")
                .arg(escaped(payment.staff_name), escaped(staffId), escaped(position), escaped(department));
    html += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='6' "
                           "style='border-collapse:collapse; border-color:#CBD5E1;'>");
    html += row(QStringLiteral("Earnings &amp; Statutory Breakdown"), QStringLiteral("Amount (%1)").arg(escaped(currency)),
                QStringLiteral("background:#EEF2FF;"));
    html += row(QStringLiteral("Basic Monthly Salary"), number(payment.basic_salary));
    html += row(QStringLiteral("Commissions &amp; Allowances"), number(payment.allowances));
    // Gross is added up here: a salary of 50000 and allowances of 5000 print as 55000.
    html += row(QStringLiteral("<b>Gross Pay</b>"), QStringLiteral("<b>%1</b>").arg(number(payment.basic_salary + payment.allowances)),
                QStringLiteral("background:#F8FAFC;"));
    html += row(QStringLiteral("NSSF Pension Contribution"), QStringLiteral("- ") + number(b.nssf_employee));
    html += row(QStringLiteral("SHIF Health Insurance"), QStringLiteral("- ") + number(b.shif_employee));
    // The 1.5% is fixed text in the label, while the amount beside it comes from the breakdown.
    html += row(QStringLiteral("Affordable Housing Levy (1.5%)"), QStringLiteral("- ") + number(b.housing_levy_employee));
    html += row(QStringLiteral("PAYE Income Tax (Net of Relief)"), QStringLiteral("- ") + number(b.paye_net));
    html += row(QStringLiteral("Other / Manual Deductions"), QStringLiteral("- ") + number(b.manual_deductions));
    // The net is the figure stored with the payment, not one summed from the rows above, so the
    // slip shows what was recorded.
    html += row(QStringLiteral("<b>NET TAKE-HOME PAY</b>"), QStringLiteral("<b>%1</b>").arg(escaped(money(currency, payment.net_pay))),
                QStringLiteral("background:#ECFDF5; font-size:12pt;"));
    html += QStringLiteral("</table><p style='color:#64748B; font-size:8.5pt; margin-top:24px;'>Generated by Solvanta Desk HR "
                           "&amp; Statutory Payroll Engine · Employer NSSF/AHL Match: %1</p></body></html>")
                .arg(escaped(money(currency, b.employer_contribution)));
    if (!writePdf(this, path, html)) return;
    showToast(this, QStringLiteral("Payslip PDF Exported"), path, false);
    // The file is opened in the system's viewer only when m_questions is not set. Otherwise it is
    // written and announced, but no outside program starts.
    if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Writes a member's yearly card with one row per month the vault returns and a row of totals. The
// caller passes its own window as parent, so the file chooser and the messages belong to the
// dialog it was started from.
void StaffPage::exportP9TaxCardPdf(const QString &memberId, const QString &memberName, const QString &year,
                                   const QString &currency, QWidget *parent)
{
    if (!m_vault || memberId.isEmpty()) return;
    const QString path = chooseSaveFile(parent, QStringLiteral("Export Employee Annual P9 Tax Deduction Card PDF"),
                                        QStringLiteral("P9_TaxCard_%1_%2.pdf")
                                            .arg(QString(memberName).replace(QLatin1Char(' '), QLatin1Char('_')), year),
                                        QStringLiteral("PDF Document (*.pdf)"));
    if (path.isEmpty()) return;
    const P9TaxCard card = m_vault->computeP9TaxCard(tenantId(), memberId, year);
    QString rows;
    // The cell order here must match the headings and the totals row below: gross, NSSF, SHIF,
    // housing levy, PAYE. A year without months leaves rows empty, and the table then holds just
    // the headings and the totals.
    for (const P9TaxCardLine &m : card.months)
        rows += QStringLiteral("<tr><td>%1</td><td align='right'>%2</td><td align='right'>%3</td><td align='right'>%4</td>"
                               "<td align='right'>%5</td><td align='right'><b>%6</b></td></tr>")
                    .arg(escaped(m.pay_period), number(m.gross_pay), number(m.nssf_employee), number(m.shif_employee),
                         number(m.housing_levy_employee), number(m.paye_net));
    const QString business = m_vault->loadTenantProfile().name;
    QString html = QStringLiteral("<html><body style='font-family:sans-serif; padding:22px;'>");
    html += QStringLiteral("<h2>%1 — ANNUAL TAX DEDUCTION CARD (P9A) — %2</h2>").arg(escaped(business), escaped(year));
    html += QStringLiteral("<p>Employee Name: <b>%1</b> · Currency: <b>%2</b></p>").arg(escaped(memberName), escaped(currency));
    html += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='6' style='border-collapse:collapse; "
                           "border-color:#CBD5E1;'><tr style='background:#F1F5F9;'><th>Month</th><th>Gross Pay</th>"
                           "<th>NSSF</th><th>SHIF</th><th>Housing Levy</th><th>PAYE Deducted</th></tr>");
    html += rows;
    // The totals come from the card rather than from adding up the printed rows, so a rounded
    // monthly figure does not feed into them.
    html += QStringLiteral("<tr style='background:#ECFDF5;'><td><b>ANNUAL TOTALS</b></td><td align='right'><b>%1</b></td>"
                           "<td align='right'><b>%2</b></td><td align='right'><b>%3</b></td><td align='right'><b>%4</b></td>"
                           "<td align='right'><b>%5</b></td></tr></table></body></html>")
                .arg(number(card.totals.gross_pay), number(card.totals.nssf_employee), number(card.totals.shif_employee),
                     number(card.totals.housing_levy_employee), number(card.totals.paye_net));
    if (!writePdf(parent, path, html)) return;
    if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    showToast(parent, QStringLiteral("Annual P9 Tax Card Exported"), path, false);
}

} // namespace solvanta
