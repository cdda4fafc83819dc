// The staff money desks of the staff page: salary advances and loans, and
// expense claims with their reimbursement. Both need Full Access on payroll.
#include "pages/staff/StaffPage.h"

#include "data/VaultDatabase.h"
#include "pages/staff/StaffDeskParts.h"
#include "pages/staff/StaffFormat.h"
#include "records/Accounting.h"
#include "records/CashModules.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

using namespace staff_format;

namespace {

// The common frame of both desks: title, badge header, entry panel with two rows, table, Close.
struct Desk {
    // Held by value and declared first, so it exists before the widgets built on it. The pointers
    // below are not owned by Desk: the widgets and layouts belong to the dialog through Qt
    // parenting and go when the Desk leaves scope.
    QDialog dialog;
    QVBoxLayout *layout = nullptr;
    QHBoxLayout *row1 = nullptr;
    QHBoxLayout *row2 = nullptr;
    QTableWidget *table = nullptr;

    // Builds everything but the inputs. row1 and row2 are left empty in the panel, and each desk
    // adds its own fields to them before the dialog is run.
    Desk(QWidget *parent, const QString &windowTitle, int w, const QString &color, int glyph, const QString &title,
         const QString &caption, const QStringList &headers, int stretch)
        : dialog(parent)
    {
        dialog.setWindowTitle(windowTitle);
        dialog.setMinimumSize(w, 600);
        layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(14);
        auto *header = new QHBoxLayout;
        header->addWidget(createIconBadge(glyph, color, 42, &dialog));
        auto *texts = new QVBoxLayout;
        auto *t = new QLabel(title, &dialog);
        t->setObjectName(QStringLiteral("SectionTitle"));
        auto *c = new QLabel(caption, &dialog);
        c->setObjectName(QStringLiteral("Caption"));
        c->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(c);
        // The stretch factor gives the texts the spare width, so the badge keeps its size and the
        // caption has room to wrap.
        header->addLayout(texts, 1);
        layout->addLayout(header);
        auto *panel = new QFrame(&dialog);
        panel->setObjectName(QStringLiteral("SubtlePanel"));
        auto *rows = new QVBoxLayout(panel);
        rows->setContentsMargins(16, 12, 16, 12);
        rows->setSpacing(8);
        row1 = new QHBoxLayout;
        row2 = new QHBoxLayout;
        row1->setSpacing(8);
        row2->setSpacing(8);
        rows->addLayout(row1);
        rows->addLayout(row2);
        layout->addWidget(panel);
        table = staff_desk::table(headers, stretch, 44, &dialog);
        // The table alone takes a stretch factor, so extra height goes to the rows and not to the
        // entry panel.
        layout->addWidget(table, 1);
        auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
        // Qualified because Desk is a plain struct and inherits no connect().
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
};

// The range is set before the value because setValue clamps to the range in force. A fresh spin
// box ends at 99.99, so setting 5000 first would leave 99.99 in the box. The caller's min and max
// are therefore the entry check for the amount.
QDoubleSpinBox *moneyBox(const QString &prefix, double min, double max, double value, QWidget *parent)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setRange(min, max);
    b->setDecimals(2);
    b->setValue(value);
    b->setPrefix(prefix);
    b->setGroupSeparatorShown(true);
    return b;
}

QPushButton *primary(const QString &text, int glyph, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // The object name is a hook for style sheet rules; renaming it changes which rules match the
    // button.
    b->setObjectName(QStringLiteral("PrimaryBtn"));
    b->setIcon(glyphIcon(glyph, Qt::white, 13));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Opens the desk that issues advances and loans and lists what is still owed. The handlers capture
// locals of this function by reference, so runDialog must not return while the dialog can still
// emit signals.
void StaffPage::openSalaryAdvancesDialog()
{
    // Without a vault or the payroll right the call ends silently; the empty staff list below is
    // the case that gets a message.
    if (!m_vault || !mayWrite(QStringLiteral("staff.payroll"))) return;
    // Tenant and currency are read once, so each load and save made from this dialog uses the same
    // pair.
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::vector<StaffMember> staff = m_vault->listStaffMembers(tenant);
    // With no members the combo would be empty and an advance would carry an empty staff_id.
    if (staff.empty()) {
        showToast(this, QStringLiteral("No Team Members Yet"),
                  QStringLiteral("Add a staff member first before issuing a salary advance or loan."), true);
        return;
    }
    Desk desk(this, QStringLiteral("Staff Salary Advances, Loans & Automatic Payroll Recovery (ADV-XXXX)"), 920,
              QStringLiteral("#D97706"), 0xF555, QStringLiteral("Staff Salary Advances & Loans (Automatic Payroll Recovery)"),
              QStringLiteral("Disburse mid-month salary advances or multi-month staff loans — scheduled monthly "
                             "installments are automatically deducted during Payroll runs until fully recovered."),
              {QStringLiteral("ADV #"), QStringLiteral("Team Member & Type"), QStringLiteral("Principal"),
               QStringLiteral("Monthly Deduction"), QStringLiteral("Recovered"), QStringLiteral("Balance & Status")},
              1);
    auto *member = new QComboBox(&desk.dialog);
    // The label is for reading; the id travels as item data and is what the issue handler stores.
    for (const StaffMember &m : staff)
        member->addItem(QStringLiteral("%1 (Salary: %2)").arg(m.name, money(currency, m.salary, 0)), m.id);
    auto *type = new QComboBox(&desk.dialog);
    // The stored codes are matched literally by the handler that suggests the installment and by
    // the table's [LOAN] prefix, so a changed code must be changed there too.
    type->addItem(QStringLiteral("Mid-Month Salary Advance"), QStringLiteral("salary_advance"));
    type->addItem(QStringLiteral("Multi-Month Staff Loan"), QStringLiteral("staff_loan"));
    auto *method = new QComboBox(&desk.dialog);
    method->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Bank Transfer")});
    desk.row1->addWidget(member, 1);
    desk.row1->addWidget(type);
    desk.row1->addWidget(method);
    // The lower bound of 100 keeps zero and negative amounts out of both boxes, and the monthly
    // box opens with the full principal to match the preselected salary advance.
    auto *principal = moneyBox(QStringLiteral("Principal ") + currency + QLatin1Char(' '), 100, 50000000, 5000, &desk.dialog);
    auto *monthly = moneyBox(QStringLiteral("Monthly Recovery ") + currency + QLatin1Char(' '), 100, 50000000, 5000,
                             &desk.dialog);
    auto *reason = new QLineEdit(&desk.dialog);
    reason->setPlaceholderText(QStringLiteral("Reason / approval note (optional)..."));
    auto *issue = primary(QStringLiteral("  + Issue Advance / Loan"), 0xF555, &desk.dialog);
    desk.row2->addWidget(principal);
    desk.row2->addWidget(monthly);
    desk.row2->addWidget(reason, 1);
    desk.row2->addWidget(issue);
    // Suggests an installment when the type changes. A loan is spread over three months and
    // rounded to whole units: 5000 / 3 = 1666.67 gives 1667. The floor matches the box minimum:
    // 200 / 3 rounds to 67 and becomes 100. An advance takes the whole principal in one month. As
    // it runs on a change of type, a figure typed by hand stays until the type is switched. The
    // pointers are captured by value.
    connect(type, &QComboBox::currentIndexChanged, &desk.dialog, [=] {
        if (type->currentData().toString() == QLatin1String("staff_loan"))
            monthly->setValue(std::max(100.0, std::round(principal->value() / 3)));
        else
            monthly->setValue(principal->value());
    });
    // Rebuilds the table from the vault, so a new advance appears as it was stored and not as it
    // was typed.
    const auto fill = [&] {
        const auto advances = m_vault->loadStaffAdvances(tenant);
        // The row count comes first because setItem needs the row to exist. Setting an item over
        // an old one deletes the old one, so refills do not pile up.
        desk.table->setRowCount(int(advances.size()));
        for (int r = 0; r < int(advances.size()); ++r) {
            const StaffAdvance &a = advances[std::size_t(r)];
            // Recovering more than was lent shows as zero, not as a negative balance.
            const double balance = std::max(0.0, a.principal_amount - a.amount_recovered);
            // The balance is a double, so a remainder of up to a cent counts as paid: 5000 lent
            // and 4999.995 recovered leaves 0.005, which shows as settled even while the status
            // still says active.
            const bool settled = a.status == QLatin1String("settled") || balance <= 0.01;
            desk.table->setItem(r, 0, staff_desk::item(a.advance_number, true));
            desk.table->setItem(r, 1, staff_desk::item((a.advance_type == QLatin1String("staff_loan") ? QStringLiteral("[LOAN] ")
                                                                                               : QStringLiteral("[ADVANCE] ")) +
                                                a.staff_name + (a.notes.isEmpty() ? QString() : QStringLiteral(" · ") + a.notes)));
            // Amounts are shown in the currency saved with the advance, which need not be the
            // currency new entries use.
            desk.table->setItem(r, 2, staff_desk::item(money(a.currency, a.principal_amount)));
            desk.table->setItem(r, 3, staff_desk::item(money(a.currency, a.monthly_installment) + QStringLiteral("/mo")));
            desk.table->setItem(r, 4, staff_desk::item(money(a.currency, a.amount_recovered)));
            desk.table->setItem(r, 5, settled ? staff_desk::item(QStringLiteral("SETTLED (0.00)"), true, QStringLiteral("#059669"))
                                              : staff_desk::item(money(a.currency, balance) + QStringLiteral(" ACTIVE"), true,
                                                          QStringLiteral("#D97706")));
        }
    };
    connect(issue, &QPushButton::clicked, &desk.dialog, [&] {
        // The right is checked again on each click, so losing it while the dialog is open stops
        // further payouts.
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        // staff_name and advance_number are not set here. The toast below reads both, so it relies
        // on recordStaffAdvance to fill them in.
        StaffAdvance a;
        a.staff_id = member->currentData().toString();
        a.advance_type = type->currentData().toString();
        a.principal_amount = principal->value();
        a.monthly_installment = monthly->value();
        a.amount_recovered = 0;
        a.currency = currency;
        a.payment_method = method->currentText();
        a.status = QStringLiteral("active");
        a.notes = reason->text().trimmed();
        QString error;
        // On failure the inputs stay as they are for another try. A failure without an error text
        // ends quietly, with no toast.
        if (!m_vault->recordStaffAdvance(tenant, a, &error)) {
            if (!error.isEmpty()) showToast(&desk.dialog, QStringLiteral("Advance Not Issued"), error, true);
            return;
        }
        // Just the note is cleared; member, type, amounts and method stay for the next entry. The
        // desk's table is refilled first and the page behind it after that.
        reason->clear();
        fill();
        refresh();
        showToast(&desk.dialog, QStringLiteral("Disbursed — ") + a.advance_number,
                  a.staff_name + QStringLiteral(" · ") + money(a.currency, a.principal_amount), false);
    });
    fill();
    questions().runDialog(&desk.dialog);
}

// Opens the desk where a claim goes through two steps: submitting saves it as pending, and
// approving it in its row pays it and returns an accounting reference. As in the advances desk,
// the handlers hold references to locals and need this function to stay on the stack while the
// dialog runs.
void StaffPage::openStaffExpenseClaimsDialog()
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.payroll"))) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::vector<StaffMember> staff = m_vault->listStaffMembers(tenant);
    if (staff.empty()) {
        showToast(this, QStringLiteral("No Team Members Yet"),
                  QStringLiteral("Add a staff member first before logging an expense claim."), true);
        return;
    }
    Desk desk(this, QStringLiteral("Staff Expense Claims, Field Reimbursements & Petty Cash Imprest (CLM-XXXX)"), 940,
              QStringLiteral("#059669"), 0xF543, QStringLiteral("Staff Expense Claims & Petty Cash Imprest (CLM)"),
              QStringLiteral("Log staff fuel, travel, airtime & field expense claims with receipt references — 1-click "
                             "Approve & Reimburse posts a paid Operating Expense (EXP-XXXX) in Accounting & reconciles "
                             "Cash Drawer payouts."),
              {QStringLiteral("CLM #"), QStringLiteral("Team Member"), QStringLiteral("Category & Receipt Ref"),
               QStringLiteral("Claim Amount"), QStringLiteral("Status & Accounting Ref"), QStringLiteral("Action")},
              2);
    auto *member = new QComboBox(&desk.dialog);
    for (const StaffMember &m : staff)
        member->addItem(m.name, m.id);
    auto *category = new QComboBox(&desk.dialog);
    // The label and the item data both carry the account code. The submit handler cuts the
    // category name out of the label at " (" and takes the code from the data, so a new entry
    // needs the same shape and no earlier " (" in its name.
    category->addItem(QStringLiteral("Fuel, Transport & Field Mileage (6300)"), QStringLiteral("6300"));
    category->addItem(QStringLiteral("Airtime, Data & Utilities (6100)"), QStringLiteral("6100"));
    category->addItem(QStringLiteral("Client Meals, Stationery & Marketing (6400)"), QStringLiteral("6400"));
    category->addItem(QStringLiteral("Repairs & Minor Maintenance (6600)"), QStringLiteral("6600"));
    // Claims start at 10, so an empty or negative claim cannot be entered.
    auto *amount = moneyBox(QStringLiteral("Claim ") + currency + QLatin1Char(' '), 10, 10000000, 1500, &desk.dialog);
    desk.row1->addWidget(member, 1);
    desk.row1->addWidget(category, 1);
    desk.row1->addWidget(amount);
    auto *receipt = new QLineEdit(&desk.dialog);
    receipt->setPlaceholderText(QStringLiteral("Receipt / M-Pesa / ETR # (optional)"));
    auto *purpose = new QLineEdit(&desk.dialog);
    purpose->setPlaceholderText(QStringLiteral("Trip / client / expense purpose..."));
    // Not stored by the submit handler: the method is read when a claim is approved, and whatever
    // is selected at that moment applies to the row being paid.
    auto *method = new QComboBox(&desk.dialog);
    method->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Bank Transfer")});
    auto *submit = primary(QStringLiteral("  + Submit Expense Claim"), 0xF543, &desk.dialog);
    desk.row2->addWidget(receipt);
    desk.row2->addWidget(purpose, 1);
    desk.row2->addWidget(new QLabel(QStringLiteral("Reimburse via:"), &desk.dialog));
    desk.row2->addWidget(method);
    desk.row2->addWidget(submit);

    // Declared before it is assigned because the approve handler inside the lambda calls fill
    // again, and a lambda held in an auto variable cannot name itself in its own initializer.
    std::function<void()> fill;
    fill = [&] {
        const auto claims = m_vault->loadStaffExpenseClaims(tenant);
        desk.table->setRowCount(int(claims.size()));
        for (int r = 0; r < int(claims.size()); ++r) {
            const StaffExpenseClaim &c = claims[std::size_t(r)];
            // Any other status is treated as pending and gets an approve button.
            const bool paid = c.status == QLatin1String("reimbursed");
            desk.table->setItem(r, 0, staff_desk::item(c.claim_number, true));
            desk.table->setItem(r, 1, staff_desk::item(c.staff_name));
            desk.table->setItem(r, 2, staff_desk::item(c.category + (c.receipt_ref.isEmpty() ? QString() : QStringLiteral(" [") + c.receipt_ref + QStringLiteral("]")) +
                                                (c.notes.isEmpty() ? QString() : QStringLiteral(" — ") + c.notes)));
            desk.table->setItem(r, 3, staff_desk::item(money(c.currency, c.amount)));
            // The two-argument form of arg() replaces both markers in one pass, so a percent sign
            // inside the reference is not taken for a marker.
            desk.table->setItem(r, 4, paid ? staff_desk::item(QStringLiteral("REIMBURSED · %1 (%2)").arg(c.expense_ref_number, c.payment_method),
                                                       true, QStringLiteral("#059669"))
                                           : staff_desk::item(QStringLiteral("SUBMITTED (Pending Approval)"), true,
                                                       QStringLiteral("#D97706")));
            // A cell widget lies over the item and survives setItem, so a button from the previous
            // fill has to go before the row can show "Paid".
            desk.table->removeCellWidget(r, 5);
            if (paid) {
                desk.table->setItem(r, 5, staff_desk::item(QStringLiteral("Paid")));
                continue;
            }
            // A row may hold a different claim after a reload; the blank item clears any "Paid"
            // text left under the new button.
            desk.table->setItem(r, 5, staff_desk::item(QString()));
            // The doubled ampersand shows as one; a single one would be taken as the mark for a
            // shortcut key.
            auto *approve = new QPushButton(QStringLiteral(" Approve && Pay"), desk.table);
            approve->setObjectName(QStringLiteral("PrimaryBtn"));
            approve->setFixedHeight(28);
            // Copied because c points into the claims vector, which is gone once fill returns,
            // long before the button is clicked. The handler captures these two by value for the
            // same reason and the longer-lived locals by reference.
            const QString claimId = c.id;
            const QString number = c.claim_number;
            connect(approve, &QPushButton::clicked, &desk.dialog, [&, claimId, number] {
                if (!mayWrite(QStringLiteral("staff.payroll"))) return;
                // Receives the posted expense, whose reference number the toast shows.
                ExpenseBill bill;
                QString error;
                // The row is left alone on failure, so the claim stays pending and its button can
                // be pressed again.
                if (!m_vault->reimburseStaffExpenseClaim(tenant, claimId, method->currentText(), &bill, &error)) {
                    if (!error.isEmpty()) showToast(&desk.dialog, QStringLiteral("Claim Not Paid"), error, true);
                    return;
                }
                // The button that ran this is replaced by the refill: leave first.
                QMetaObject::invokeMethod(&desk.dialog, [&] { fill(); }, Qt::QueuedConnection);
                // The page behind is refreshed at once, while the desk's own refill waits for the
                // event loop. With the dialog as its context, that queued call is dropped if the
                // dialog is destroyed first.
                refresh();
                showToast(&desk.dialog, QStringLiteral("Claim Reimbursed — ") + number,
                          QStringLiteral("Posted Accounting Expense ") + bill.ref_number, false);
            });
            // The table takes ownership of the button and deletes it when the cell widget is
            // removed or replaced.
            desk.table->setCellWidget(r, 5, approve);
        }
    };
    connect(submit, &QPushButton::clicked, &desk.dialog, [&] {
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        StaffExpenseClaim c;
        // Here the combo text is the bare member name and can be stored as staff_name; in the
        // advances desk the label also holds the salary and would not do.
        c.staff_id = member->currentData().toString();
        c.staff_name = member->currentText();
        // Takes the part before the first " (": "Airtime, Data & Utilities (6100)" becomes
        // "Airtime, Data & Utilities".
        c.category = category->currentText().section(QStringLiteral(" ("), 0, 0);
        c.expense_account_code = category->currentData().toString();
        c.amount = amount->value();
        c.receipt_ref = receipt->text().trimmed();
        c.notes = purpose->text().trimmed();
        c.currency = currency;
        QString error;
        // The inputs are cleared after a successful save and not before, so a refused claim can be
        // corrected without typing it again.
        if (!m_vault->submitStaffExpenseClaim(tenant, c, &error)) {
            if (!error.isEmpty()) showToast(&desk.dialog, QStringLiteral("Claim Not Saved"), error, true);
            return;
        }
        receipt->clear();
        purpose->clear();
        // A direct call is fine here: the submit button sits in the entry panel, outside the
        // table, so the refill does not delete the sender. The page behind is left alone until a
        // claim is paid.
        fill();
        showToast(&desk.dialog, QStringLiteral("Expense Claim Submitted — ") + c.claim_number,
                  c.staff_name + QStringLiteral(" · ") + money(c.currency, c.amount), false);
    });
    // The first fill has to come after the lambda is assigned, since calling an empty
    // std::function throws, and before the dialog runs so that it opens with its rows in place.
    fill();
    questions().runDialog(&desk.dialog);
}

} // namespace solvanta
