/*
 * Carries out the accounts desks' actions against the vault and turns each result into a
 * DeskReply. Input arrives from a dialog built here, from a DeskForm or in a record already
 * filled; it is checked, put into the record where needed and handed to a vault operation that
 * reports failure through an error string. That string, mostly with a fallback sentence for when
 * it is empty, becomes the message of a refused reply. DeskScope supplies the tenant, the day, the
 * currency, the locale and the parent dialog, so nothing is remembered between calls. The month
 * runs share one helper and differ only in run and label.
 */
#include "desks/documents/hooks/AccountsHooks.h"

#include "data/VaultDatabase.h"
#include "data/desks/MonthlyRuns.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskDialog.h"
#include "pages/documents/DeskActions.h"
#include "records/Products.h"
#include "records/Parties.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Sets only these three fields. The others keep DeskReply's defaults, so a caller that needs one,
// such as toastOnPage, sets it on the returned reply.
DeskReply answer(bool ok, const QString &title, const QString &message)
{
    DeskReply reply;
    reply.ok = ok;
    reply.title = title;
    reply.message = message;
    return reply;
}

} // namespace

// Asks for everything in a modal dialog of its own, which is why the DeskForm goes unused. The
// schedule is written to only after the dialog is accepted and both required texts are present, so
// a cancel or a missing field leaves the caller's record as it came.
DeskReply startRecurringSchedule(VaultDatabase &vault, const DeskScope &scope, RecurringSchedule &schedule,
                                 const DeskForm &)
{
    // The dialog lives on the stack and owns the widgets created below, so they are freed when the
    // function returns and their values must be read before then.
    QDialog dialog(scope.dialog);
    dialog.setObjectName(QStringLiteral("NewRecurringSchedule"));
    dialog.setWindowTitle(QStringLiteral("Create Recurring Retainer / Subscription Schedule"));
    dialog.setMinimumWidth(460);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(22, 18, 22, 18);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    // The client list completes as it is typed; a new name is taken as typed.
    auto *client = new QComboBox(&dialog);
    client->setObjectName(QStringLiteral("ScheduleClient"));
    client->setEditable(true);
    // Typed text must not become a list entry: each entry carries a customer id as its data, and
    // the lookup after the dialog relies on that.
    client->setInsertPolicy(QComboBox::NoInsert);
    for (const Customer &c : vault.listCustomers(scope.tenantId))
        client->addItem(c.name, c.id);
    // A combo box selects the first item added to it. Clearing the selection makes the field start
    // empty, so saving untouched is caught as a missing name instead of billing the first
    // customer.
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
    auto *cycle = new QComboBox(&dialog);
    cycle->setObjectName(QStringLiteral("ScheduleCycle"));
    // The second argument is what the schedule stores as its frequency; the first is only the
    // wording shown. Rewording a label is harmless, while changing the data changes what is saved.
    cycle->addItem(QStringLiteral("Monthly"), QStringLiteral("monthly"));
    cycle->addItem(QStringLiteral("Weekly"), QStringLiteral("weekly"));
    cycle->addItem(QStringLiteral("Quarterly (Every 3 Months)"), QStringLiteral("quarterly"));
    cycle->addItem(QStringLiteral("Annual (Every 12 Months)"), QStringLiteral("annual"));
    form->addRow(QStringLiteral("Billing Cycle:"), cycle);
    auto *first = new QDateEdit(scope.today, &dialog);
    first->setObjectName(QStringLiteral("ScheduleFirstDate"));
    first->setCalendarPopup(true);
    first->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("First / Next Invoice Date:"), first);
    auto *amount = new QDoubleSpinBox(&dialog);
    amount->setObjectName(QStringLiteral("ScheduleAmount"));
    // The spin box clamps to this range, so an amount of zero or below cannot be entered and needs
    // no check after the dialog.
    amount->setRange(1, 999999999);
    amount->setDecimals(2);
    amount->setPrefix(scope.currency + QLatin1Char(' '));
    amount->setValue(10000);
    form->addRow(QStringLiteral("Net Retainer Amount:"), amount);
    auto *tax = new QDoubleSpinBox(&dialog);
    tax->setObjectName(QStringLiteral("ScheduleTax"));
    // The rate is held as a percentage, not a fraction: 16 means 16 %, and that number goes into
    // the line item unchanged.
    tax->setRange(0, 100);
    tax->setDecimals(1);
    tax->setSuffix(QStringLiteral(" %"));
    tax->setValue(16);
    form->addRow(QStringLiteral("VAT / Tax Rate:"), tax);
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    QPushButton *save = buttons->button(QDialogButtonBox::Save);
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    // The object name was given after the button was created, and a style sheet rule that selects
    // by name is matched when a widget is polished. Polishing again makes such a rule take effect.
    save->style()->unpolish(save);
    save->style()->polish(save);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);
    // A caller can supply its own way of running dialogs through the scope; without one the shared
    // default is used. Anything but Accepted counts as a cancel, so no message is shown for it.
    FlowQuestions &questions = scope.questions ? *scope.questions : dialogQuestions();
    if (questions.runDialog(&dialog) != QDialog::Accepted) {
        DeskReply cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }

    // Trimmed before the check, so a field holding only spaces counts as missing.
    const QString name = client->currentText().trimmed();
    const QString description = contract->text().trimmed();
    if (name.isEmpty() || description.isEmpty())
        return answer(false, QStringLiteral("Missing Fields"),
                      QStringLiteral("Enter both the client name and contract description."));
    schedule.tenant_id = scope.tenantId;
    schedule.customer_name = name;
    schedule.customer_phone = phone->text().trimmed();
    // A client picked from the list is billed at the e-mail on file, and the
    // schedule keeps which customer it is.
    const int picked = client->currentIndex();
    // The index can still point at an earlier pick after the text has been edited. Pick "Acme" and
    // then type "Acme Ltd" and the index may stay on "Acme", so the texts are compared before the
    // customer is trusted to be the one meant.
    if (picked >= 0 && client->itemText(picked).trimmed() == name)
        for (const Customer &c : vault.listCustomers(scope.tenantId))
            if (c.id == client->itemData(picked).toString()) {
                // Matched by id, not by name, so two customers of the same name stay apart. The
                // list is read again after the dialog, and if the customer is no longer in it,
                // e-mail and id stay as the record brought them.
                schedule.customer_email = c.email.trimmed();
                schedule.customer_id = c.id;
            }
    schedule.frequency = cycle->currentData().toString();
    schedule.next_run_date = first->date().toString(QStringLiteral("yyyy-MM-dd"));
    schedule.currency = scope.currency;
    schedule.notes = description;
    schedule.is_active = true;
    DocumentLineItem item;
    item.name = description;
    item.unit = QStringLiteral("service");
    item.qty = 1;
    item.unit_price = amount->value();
    item.discount_percent = 0;
    item.tax_rate = tax->value();
    // Replaces whatever lines the record had with this single one. With the form's starting values
    // it is a quantity of 1 at 10000, no discount and a tax rate of 16, so the unit price is the
    // whole net amount.
    schedule.items = {item};
    QString error;
    if (!vault.saveRecurringSchedule(scope.tenantId, schedule, &error))
        return answer(false, QStringLiteral("Schedule Not Saved"),
                      error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    return answer(true, QStringLiteral("Schedule Saved"),
                  name + QStringLiteral(" · ") + schedule.frequency.toUpper());
}

// Tells three results apart by count and error. No invoices with an error is a refusal; none
// without an error is a success with nothing due; a count of 2 gives "2 Recurring Invoice(s)
// Generated" with the numbers listed. The error test has to come first, or a blocked run would be
// told as caught up.
DeskReply runDueRecurringSchedulesNow(VaultDatabase &vault, const DeskScope &scope)
{
    QStringList numbers;
    QString error;
    const int made = vault.runDueRecurringSchedules(scope.tenantId, scope.today, &numbers, &error);
    // A run that stopped part way issued nothing: say why instead of "All Caught Up".
    if (made <= 0 && !error.isEmpty()) return answer(false, QStringLiteral("Recurring Run Blocked"), error);
    if (made <= 0)
        return answer(true, QStringLiteral("All Caught Up"),
                      QStringLiteral("No recurring schedules are due on or before today."));
    DeskReply reply = answer(true, QStringLiteral("%1 Recurring Invoice(s) Generated").arg(made),
                             numbers.join(QStringLiteral(", ")) +
                                 QStringLiteral(" posted & next billing dates advanced."));
    // The invoices are the documents page's: told there, where they are listed.
    reply.toastOnPage = true;
    return reply;
}

DeskReply logSupplierRfq(VaultDatabase &vault, const DeskScope &scope, SupplierRfq &rfq, const DeskForm &form)
{
    // Form order: item, quantity, then supplier, cost and days of each bid
    // row. The item and each supplier are the entries picked (their ids),
    // named as the form shows them; a name typed that is on no list has none.
    rfq.item_id = form.text(0);
    rfq.item_name = form.label(0);
    rfq.requested_qty = form.number(1);
    rfq.currency = scope.currency;
    // The default unit. It stays when the item has no id, is not in the catalogue, is inactive
    // there or has a blank unit.
    rfq.unit = QStringLiteral("pcs");
    if (!rfq.item_id.isEmpty()) {
        // The one product looked up in the catalogue's shared copy, none copied.
        const std::shared_ptr<const CatalogueSnapshot> catalogue = vault.catalogueSnapshot(scope.tenantId);
        // The index gives a position in rows, not the item itself. The item below is a reference
        // into the snapshot, so the local shared pointer must outlive its use.
        const auto at = catalogue->byId.constFind(rfq.item_id);
        if (at != catalogue->byId.constEnd()) {
            const CatalogueItem &item = catalogue->rows[*at];
            if (item.is_active && !item.unit.isEmpty()) rfq.unit = item.unit;
        }
    }
    // Bids are appended below, so a record that already holds some would otherwise end up with
    // both sets.
    rfq.bids.clear();
    for (int row = 0; row < 3; ++row) {
        // Inputs 0 and 1 are the item and the quantity, and each bid row takes three more: row 0
        // reads 2, 3 and 4, row 2 reads 8, 9 and 10. Adding an input to the form before the bids
        // shifts all of these.
        const int at = 2 + row * 3;
        SupplierRfqBid bid;
        bid.vendor_id = form.text(at);
        bid.vendor_name = form.label(at);
        bid.quoted_unit_cost = form.number(at + 1);
        bid.delivery_days = form.integer(at + 2);
        // A row without a supplier or a price is not a quote.
        if (bid.vendor_name.isEmpty() || !(bid.quoted_unit_cost > 0)) continue;
        // Skipped rows leave no gap: with the first row blank and the other two filled, the list
        // holds two bids. The supplier is tested by name, so one typed by hand without an id still
        // counts.
        rfq.bids.append(bid);
    }
    if (rfq.bids.isEmpty())
        return answer(false, QStringLiteral("Add Supplier Bids"), QStringLiteral("Enter at least one supplier unit quote."));
    QString error;
    // Item and quantity are not checked here. The store decides on them, and the fallback text
    // names both in case it refuses without a reason.
    if (!vault.saveSupplierRfq(scope.tenantId, rfq, &error))
        return answer(false, QStringLiteral("RFQ Blocked"),
                      error.isEmpty() ? QStringLiteral("Enter the item and a quantity above 0; nothing was saved.")
                                      : error);
    return answer(true, QStringLiteral("RFQ Matrix Created — ") + rfq.rfq_number, rfq.item_name);
}

// Only reads from the vault, for the tenant's name on the sheet. The file is chosen first, so
// backing out of the chooser ends the action before anything is written.
DeskReply exportSupplierRfqPdf(VaultDatabase &vault, const DeskScope &scope, const SupplierRfq &rfq,
                               const DeskForm &)
{
    const QString path = chooseSaveFile(scope.dialog, QStringLiteral("Export Multi-Vendor RFQ Matrix PDF"),
                                        rfq.rfq_number + QStringLiteral("_BidMatrix.pdf"),
                                        QStringLiteral("PDF Document (*.pdf)"));
    DeskReply reply;
    if (path.isEmpty()) {
        reply.cancelled = true;
        return reply;
    }
    QString error;
    // When the writer gives no reason, the message shows the path that could not be written.
    if (!writeRfqBidMatrixPdf(path, rfq, vault.loadTenantProfile().name, scope.locale, &error))
        return answer(false, QStringLiteral("PDF Not Saved"), error.isEmpty() ? path : error);
    // With no screen (a headless run) there is no viewer to show it in.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return answer(true, QStringLiteral("PDF Saved"), path);
}

namespace {

// Shared by the month runs below. The month is cut from the scope's day, so any day in March bills
// that year's "-03", and the same text goes into the run and the title so the two cannot disagree.
// The label in what opens the title on success and on failure.
DeskReply monthlyRun(VaultDatabase &vault, const DeskScope &scope, MonthlyRun run, const QString &what)
{
    const QString month = scope.today.toString(QStringLiteral("yyyy-MM"));
    const MonthlyRunOutcome outcome = runMonthlyBilling(vault, scope.tenantId, run, month);
    // The run is one transaction: a failure issued nothing at all.
    if (!outcome.ok)
        return answer(false, what + QStringLiteral(" Not Billed (") + month + QLatin1Char(')'),
                      outcome.error.isEmpty() ? QStringLiteral("Nothing was billed.") : outcome.error);
    // A run that succeeds with nothing to bill also ends here and reports 0 invoices as a success.
    return answer(true, what + QStringLiteral(" Billed (") + month + QLatin1Char(')'),
                  QStringLiteral("Generated %1 invoice(s) totaling %2")
                      .arg(outcome.invoices)
                      .arg(monthlyRunTotalsText(outcome, scope.currency, scope.locale)));
}

} // namespace

// This and the three functions after it choose only the run and its label; billing rules and
// wording belong to the shared helper.
DeskReply billRentRollMonth(VaultDatabase &vault, const DeskScope &scope)
{
    return monthlyRun(vault, scope, MonthlyRun::RentRoll, QStringLiteral("Rent Roll"));
}

DeskReply billGuardPostsMonth(VaultDatabase &vault, const DeskScope &scope)
{
    return monthlyRun(vault, scope, MonthlyRun::GuardPosts, QStringLiteral("Security Posts"));
}

DeskReply billFranchiseRoyaltiesMonth(VaultDatabase &vault, const DeskScope &scope)
{
    return monthlyRun(vault, scope, MonthlyRun::FranchiseRoyalties, QStringLiteral("Franchise Royalties"));
}

DeskReply billFibreSubscribersMonth(VaultDatabase &vault, const DeskScope &scope)
{
    return monthlyRun(vault, scope, MonthlyRun::FibreSubscribers, QStringLiteral("FTTH Links"));
}

// The unit passed in is const and still holds the rent from before the rise, so after the update
// the units are loaded again to find the stored figure.
DeskReply escalateLeaseRent(VaultDatabase &vault, const DeskScope &scope, const PropertyLeaseUnit &unit,
                            const DeskForm &)
{
    QString error;
    if (!vault.escalatePropertyLeaseRent(scope.tenantId, unit.id, &error))
        return answer(false, QStringLiteral("Escalation Blocked"),
                      error.isEmpty() ? QStringLiteral("Nothing was changed.") : error);
    // The earlier rent is only a fallback, shown if the reloaded list does not contain this unit.
    double rent = unit.monthly_base_rent;
    for (const PropertyLeaseUnit &stored : vault.loadPropertyLeaseUnits(scope.tenantId))
        if (stored.id == unit.id) rent = stored.monthly_base_rent;
    // Shown without decimals: a stored 52500.40 reads as 52500 with the locale's separators, while
    // the stored value is untouched. The currency is the unit's own, not the scope's.
    return answer(true, QStringLiteral("Annual Escalation Applied — ") + unit.unit_code,
                  QStringLiteral("New Base Rent: ") + unit.currency + QLatin1Char(' ') +
                      scope.locale.toString(rent, 'f', 0));
}

DeskReply toggleFibreLink(VaultDatabase &vault, const DeskScope &scope, const IspFiberSubscriber &subscriber,
                          const DeskForm &)
{
    // Decided once from the record as the desk passed it in, then used for the update and for each
    // message, so they agree. Any status other than this one means reconnect.
    const bool suspend = subscriber.status == QLatin1String("active_online");
    QString error;
    if (!vault.updateIspFiberSubscribers(scope.tenantId, QString(), subscriber.id, suspend, nullptr, nullptr, &error))
        return answer(false, suspend ? QStringLiteral("Suspend Blocked") : QStringLiteral("Reconnect Blocked"),
                      error.isEmpty() ? QStringLiteral("Nothing was changed.") : error);
    return suspend ? answer(true, QStringLiteral("Link Suspended"), QStringLiteral("Bandwidth Throttled"))
                   : answer(true, QStringLiteral("Link Reconnected"), QStringLiteral("FTTH Active"));
}

// With 1350 as the current reading, the previous box becomes 1350 and the current one 1450. Each
// box clamps to its own range, so near its maximum the suggestion can be less than 100 ahead. If
// either box is missing, neither is changed.
void rollMeterReadingForward(QDoubleSpinBox *previous, QDoubleSpinBox *current)
{
    if (!previous || !current) return;
    const double billed = current->value();
    previous->setValue(billed);
    current->setValue(billed + 100);
}

// The contract arrives already filled, so the form is not read. The title is trimmed only for the
// check and is saved as entered.
DeskReply createProjectContract(VaultDatabase &vault, const DeskScope &scope, ProjectContract &contract,
                                const DeskForm &)
{
    // The title names the contract on every certificate: asked for before the store is.
    if (contract.project_title.trimmed().isEmpty())
        return answer(false, QStringLiteral("Missing Project Title"), QStringLiteral("Enter a contract or project title."));
    QString error;
    if (!vault.saveProjectContract(scope.tenantId, contract, &error))
        return answer(false, QStringLiteral("Project Contract Blocked"), error);
    return answer(true, QStringLiteral("Project Contract Created — ") + contract.project_number, contract.project_title);
}

// Finds the register among the declared desks by its shortcut key and opens it over the calling
// dialog, passing on the same questions object. The first match ends the search; if none is
// declared, the user gets a message instead of a button that does nothing.
DeskReply openTenderBondRegister(VaultDatabase &vault, const DeskScope &scope)
{
    DeskReply reply;
    reply.cancelled = true; // the register shows its own outcome
    for (const DeskSpec *spec : declaredDesks()) {
        if (spec->shortcutKey != QLatin1String("tenders_bonds")) continue;
        openDesk(scope.dialog, &vault, *spec, scope.questions);
        return reply;
    }
    return answer(false, QStringLiteral("Tender Bond Register Unavailable"),
                  QStringLiteral("The tender and bid bond register is not part of this installation."));
}

} // namespace solvanta
