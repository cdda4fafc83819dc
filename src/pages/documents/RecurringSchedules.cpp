/*
 * Runs the desk where a business's recurring invoice schedules are listed, added, removed and
 * turned into invoices when due. The desk owns the table and a refresher function that reads the
 * schedules from the vault again; a removal, a saved schedule and a run of the due ones each call
 * it, so the rows are rebuilt from stored data and not patched in place. The desk and the entry
 * dialog are local objects that live while runDialog() blocks, and their button handlers borrow
 * locals for that time. Opening the desk needs full access to invoices.
 */
#include "pages/documents/RecurringSchedules.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentsPage.h"
#include "records/LineFigures.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

// Rebuilds the rows from a fresh read of the vault; without a vault or a table it does nothing.
// The caller must have set up seven columns, since only rows are sized here: six take text and the
// last takes the button. The locale is passed in so that amounts are grouped in one way whatever
// the system's settings are, for example 1234.5 as 1,234.50.
void refreshRecurringSchedulesTable(VaultDatabase *vault, const QString &tenantId, QTableWidget *table,
                                    const QLocale &english, const std::function<void()> &refresher)
{
    if (!vault || !table) return;
    const std::vector<RecurringSchedule> schedules = vault->loadRecurringSchedules(tenantId);
    // Clears the old cells but keeps the header labels, which the caller set once; clear() would
    // remove those too.
    table->clearContents();
    table->setRowCount(int(schedules.size()));
    for (int r = 0; r < int(schedules.size()); ++r) {
        const RecurringSchedule &s = schedules[std::size_t(r)];
        // Adds up the total of each line, so every line's own discount and tax rate count towards
        // it. A schedule without lines shows 0.00.
        double amount = 0;
        for (const DocumentLineItem &item : s.items)
            amount += lineFigures(item.qty, item.unit_price, item.discount_percent, item.tax_rate).total;
        // The label falls back in steps: the notes, then the name of the first line, then a fixed
        // text. Notes holding only spaces count as empty because of the trim. Schedules made in
        // the dialog below carry the same description in both the notes and the line.
        QString contract = s.notes.trimmed();
        if (contract.isEmpty())
            contract = s.items.isEmpty() ? QStringLiteral("Recurring Retainer") : s.items.first().name;
        // The order of these six texts must match the header labels set in
        // openRecurringInvoicesDialog(), as the loop below places them by position. An inactive
        // schedule keeps its date and gains a mark, as in "2025-03-01 (PAUSED)".
        const QStringList cells = {
            s.schedule_number,
            s.customer_name,
            contract,
            s.frequency.toUpper(),
            s.next_run_date + (s.is_active ? QString() : QStringLiteral(" (PAUSED)")),
            s.currency + QLatin1Char(' ') + english.toString(amount, 'f', 2),
        };
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(cells[c]));
        auto *remove = new QPushButton(QStringLiteral("Remove"), table);
        remove->setObjectName(QStringLiteral("TableActionBtn"));
        remove->setCursor(Qt::PointingHandCursor);
        // The id is copied out because the click comes long after this loop, when the list of
        // schedules that s refers to is gone. The handler holds the tenant and the refresher by
        // value for the same reason; the vault is held as a bare pointer and must outlive the
        // table.
        const QString id = s.id;
        QObject::connect(remove, &QPushButton::clicked, table, [vault, tenantId, id, refresher] {
            vault->deleteRecurringSchedule(tenantId, id);
            if (refresher) refresher();
        });
        // Column 6 is the "Action" column, the one the six texts above leave free.
        table->setCellWidget(r, 6, remove);
    }
}

// Asks for one schedule, stores it as a single-line invoice template and then runs the refresher.
// The fields are read only after the dialog was accepted, and a cancel leaves before anything is
// built. The desk is the dialog's parent when given, so the dialog opens over it; otherwise the
// page is.
void DocumentsPage::openNewRecurringScheduleDialog(QWidget *desk, const std::function<void()> &refresher)
{
    if (!m_vault) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    QDialog dialog(desk ? desk : this);
    dialog.setObjectName(QStringLiteral("NewRecurringSchedule"));
    dialog.setWindowTitle(QStringLiteral("Create Recurring Retainer / Subscription Schedule"));
    dialog.setMinimumWidth(460);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(22, 18, 22, 18);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    auto *client = new QComboBox(&dialog);
    client->setObjectName(QStringLiteral("ScheduleClient"));
    // An editable box lets the operator type a client who is not in the customer list, and
    // NoInsert keeps such a name from being added to the choices when Enter is pressed.
    client->setEditable(true);
    client->setInsertPolicy(QComboBox::NoInsert);
    for (const Customer &c : m_vault->listCustomers(tenant))
        client->addItem(c.name, c.id);
    // Adding the first customer to the empty box selects it, so the selection is cleared here;
    // without this the form would open with that customer's name already filled in.
    client->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Client Name *:"), client);
    auto *phone = new QLineEdit(&dialog);
    phone->setObjectName(QStringLiteral("SchedulePhone"));
    phone->setPlaceholderText(QStringLiteral("Optional phone for SMS/WhatsApp invoice alerts"));
    form->addRow(QStringLiteral("Client Phone:"), phone);
    auto *contract = new QLineEdit(&dialog);
    contract->setObjectName(QStringLiteral("ScheduleContract"));
    contract->setPlaceholderText(QStringLiteral("e.g. Monthly IT Support Retainer / Shop Unit Rent"));
    form->addRow(QStringLiteral("Service / Contract *:"), contract);
    // Each choice carries a lower-case key beside its label. The key is what gets stored as the
    // frequency, so a label can be reworded without touching saved schedules.
    auto *cycle = new QComboBox(&dialog);
    cycle->setObjectName(QStringLiteral("ScheduleCycle"));
    cycle->addItem(QStringLiteral("Monthly"), QStringLiteral("monthly"));
    cycle->addItem(QStringLiteral("Weekly"), QStringLiteral("weekly"));
    cycle->addItem(QStringLiteral("Quarterly (Every 3 Months)"), QStringLiteral("quarterly"));
    cycle->addItem(QStringLiteral("Annual (Every 12 Months)"), QStringLiteral("annual"));
    form->addRow(QStringLiteral("Billing Cycle:"), cycle);
    // Starts at the vault's own day, the same source the desk uses to decide which schedules are
    // due.
    auto *first = new QDateEdit(m_vault->today(), &dialog);
    first->setObjectName(QStringLiteral("ScheduleFirstDate"));
    first->setCalendarPopup(true);
    first->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("First / Next Invoice Date:"), first);
    auto *amount = new QDoubleSpinBox(&dialog);
    amount->setObjectName(QStringLiteral("ScheduleAmount"));
    // The range must be set before the value: a spin box starts with a maximum of 99.99 and clamps
    // to it, so setting 10000 first would leave 99.99. The lower bound of 1 keeps a zero amount
    // out.
    amount->setRange(1, 999999999);
    amount->setDecimals(2);
    amount->setPrefix(currency + QLatin1Char(' '));
    amount->setValue(10000);
    form->addRow(QStringLiteral("Net Retainer Amount:"), amount);
    auto *tax = new QDoubleSpinBox(&dialog);
    tax->setObjectName(QStringLiteral("ScheduleTax"));
    tax->setRange(0, 100);
    tax->setDecimals(1);
    tax->setSuffix(QStringLiteral(" %"));
    tax->setValue(16);
    form->addRow(QStringLiteral("VAT / Tax Rate:"), tax);
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    QPushButton *save = buttons->button(QDialogButtonBox::Save);
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    // The style was applied under the button's earlier object name; unpolish and polish make it
    // look up the rules for "PrimaryBtn".
    save->style()->unpolish(save);
    save->style()->polish(save);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);
    // Blocks until the dialog closes. The dialog is a local and still exists afterwards, so its
    // fields can be read below.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    const QString name = client->currentText().trimmed();
    const QString description = contract->text().trimmed();
    // Both texts are trimmed first, so a name or description made only of spaces is refused as
    // missing.
    if (name.isEmpty() || description.isEmpty()) {
        showToast(this, QStringLiteral("Missing Fields"),
                  QStringLiteral("Enter both the client name and contract description."), true);
        return;
    }
    RecurringSchedule schedule;
    schedule.tenant_id = tenant;
    schedule.customer_name = name;
    schedule.customer_phone = phone->text().trimmed();
    schedule.frequency = cycle->currentData().toString();
    schedule.next_run_date = first->date().toString(QStringLiteral("yyyy-MM-dd"));
    schedule.currency = currency;
    schedule.notes = description;
    schedule.is_active = true;
    // The whole retainer is one line with a quantity of 1 and no discount, so the unit price is
    // the net amount as entered: 10000 at 16 % is stored as price 10000 and rate 16, with the tax
    // kept apart.
    DocumentLineItem item;
    item.name = description;
    item.unit = QStringLiteral("service");
    item.qty = 1;
    item.unit_price = amount->value();
    item.discount_percent = 0;
    item.tax_rate = tax->value();
    schedule.items = {item};
    QString error;
    if (!m_vault->saveRecurringSchedule(tenant, schedule, &error)) {
        showToast(this, QStringLiteral("Schedule not saved"), error, true);
        return;
    }
    // Reached only after a successful save, so the table is read again when there is something new
    // to show. The refresher may be empty, hence the test.
    if (refresher) refresher();
    showToast(this, QStringLiteral("Schedule Saved"), name + QStringLiteral(" · ") + schedule.frequency.toUpper(),
              false);
}

// Opens the desk and stays in it until it is closed. A missing or closed vault ends it silently,
// while a role below full access to invoices is told why by a toast, since the desk creates
// documents and is more than a view.
void DocumentsPage::openRecurringInvoicesDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (level("documents.invoices") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can view documents and print PDFs, but cannot create new "
                                 "documents."),
                  true);
        return;
    }
    const QString tenant = tenantId();
    QDialog desk(this);
    desk.setObjectName(QStringLiteral("RecurringInvoicesDesk"));
    desk.setWindowTitle(QStringLiteral("Recurring Retainer Invoices"));
    desk.resize(900, 560);
    auto *root = new QVBoxLayout(&desk);
    root->setContentsMargins(22, 18, 22, 18);
    root->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Recurring Retainer & Subscription Invoices"), &desk);
    title->setObjectName(QStringLiteral("SectionTitle"));
    root->addWidget(title);
    auto *caption = new QLabel(QStringLiteral("Weekly, monthly, quarterly and annual schedules. Due schedules become "
                                              "invoices in the archive and move to their next date."),
                               &desk);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    root->addWidget(caption);
    auto *table = new QTableWidget(0, 7, &desk);
    table->setObjectName(QStringLiteral("RecurringSchedules"));
    table->setHorizontalHeaderLabels({QStringLiteral("Ref"), QStringLiteral("Client"),
                                      QStringLiteral("Contract / Retainer"), QStringLiteral("Frequency"),
                                      QStringLiteral("Next Run"), QStringLiteral("Amount (Incl. Tax)"),
                                      QStringLiteral("Action")});
    styleDataTable(table, 40);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    root->addWidget(table, 1);
    const QLocale english(QLocale::English);
    // Declared before it is assigned because the function refers to itself: it hands itself to the
    // table so that each Remove button can call it. It is captured by reference, as a copy taken
    // during the assignment would still be empty. The copies held by the buttons lead back to this
    // variable, which must therefore exist as long as the desk can be clicked.
    std::function<void()> refresher;
    refresher = [this, tenant, table, english, &refresher] {
        refreshRecurringSchedulesTable(m_vault, tenant, table, english, refresher);
    };
    refresher();

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("  + New Schedule"), &desk);
    add->setObjectName(QStringLiteral("PrimaryBtn"));
    add->setIcon(glyphIcon(0xF067, Qt::white, 12));
    connect(add, &QPushButton::clicked, &desk, [this, &desk, &refresher] { openNewRecurringScheduleDialog(&desk, refresher); });
    auto *run = new QPushButton(QStringLiteral("  Run Due Schedules Now"), &desk);
    run->setIcon(glyphIcon(0xF021, QColor("#7C3AED"), 12));
    // Creates the invoices that are due by the vault's day. The table is refreshed before the
    // outcome is looked at, so it shows the stored dates even when the run reported an error.
    connect(run, &QPushButton::clicked, &desk, [this, tenant, &refresher] {
        QStringList numbers;
        QString error;
        const int made = m_vault->runDueRecurringSchedules(tenant, m_vault->today(), &numbers, &error);
        refresher();
        // The error toast needs both an error text and no invoice made. A run that made nothing
        // and gave no error is an ordinary result, reported below as no schedule being due.
        if (!error.isEmpty() && made == 0) {
            showToast(this, QStringLiteral("Schedules not run"), error, true);
            return;
        }
        showToast(this, QStringLiteral("Recurring Invoices Generated"),
                  made == 0 ? QStringLiteral("No schedule is due today.")
                            : QStringLiteral("%1 invoice(s) created: %2").arg(made).arg(numbers.join(QStringLiteral(", "))),
                  false);
    });
    auto *close = new QPushButton(QStringLiteral("Close"), &desk);
    connect(close, &QPushButton::clicked, &desk, &QDialog::reject);
    buttons->addWidget(add);
    buttons->addWidget(run);
    buttons->addStretch(1);
    buttons->addWidget(close);
    root->addLayout(buttons);
    // The result is not needed: each action on the desk has already written to the vault, so
    // closing has nothing to save or undo.
    questions().runDialog(&desk);
}

} // namespace solvanta
