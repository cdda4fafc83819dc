// Customer credit notes (with their PDF) and academy term fees. Credit notes
// need Full Access to documents, fees Full Access to the customer directory;
// below that the dialogs show their registers only.
#include "data/VaultDatabase.h"
#include "data/accounts/AcademyFees.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerRegisters.h"
#include "pages/customers/CustomersPage.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/SalesSideModules.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

namespace solvanta {

namespace {

// One shared English locale, built on the first call, formats the amounts in both dialogs. Its
// separators do not follow the system language, so the register and the PDF read the same on a
// machine set to another locale.
const QLocale &english()
{
    static const QLocale locale(QLocale::English);
    return locale;
}

// Two decimals with thousands separators: 1234.5 becomes "1,234.50". The currency is not included;
// callers put it in front.
QString money2(double v)
{
    return english().toString(v, 'f', 2);
}

// Whole units, rounded for display: 45000 becomes "45,000". The fee register uses it for the
// bursary, paid and balance figures, so a balance of 0.40 reads as 0 there although the row can
// still offer collection.
QString money0(double v)
{
    return english().toString(v, 'f', 0);
}

QLabel *gridLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

// Turns a credit note into a one-row HTML document for exportPdf. It calculates nothing: the total
// is printed from total_credit_amount as stored, so a product price changed later does not alter
// the note.
QString creditNoteHtml(const CustomerCreditNote &n, const QString &business)
{
    // Names, units and reasons are plain text and must be escaped before they enter the HTML. A
    // customer called "A&B <Ltd>" would otherwise lose the last part, because it would be read as
    // a tag.
    const auto esc = [](const QString &t) { return t.toHtmlEscaped(); };
    // The values go in through a single arg call, which replaces the markers in one pass, so a
    // reason containing "%1" stays as typed; chained calls could replace it. Marker numbers follow
    // the argument order, and %9, the currency, is used twice: inserting an argument shifts the
    // markers after it.
    return QStringLiteral(
               "<html><body style=\"font-family: Inter, sans-serif; color: #0F172A;\">"
               "<h2 style=\"color: #E11D48;\">%1 — OFFICIAL TAX CREDIT NOTE (%2)</h2>"
               "<p>Customer: <b>%3</b> · Linked Invoice: <b>%4</b> · GL Journal: <b>%5</b></p>"
               "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"6\" style=\"border-color: "
               "#CBD5E1;\">"
               "<tr><th align=\"left\">Item / Description</th><th>Qty</th><th align=\"right\">Unit Price</th>"
               "<th align=\"right\">Total Credit</th></tr>"
               "<tr><td>%6</td><td align=\"center\">%7 %8</td><td align=\"right\">%9 %10</td>"
               "<td align=\"right\"><b>%9 %11</b></td></tr></table>"
               "<p>Reason: %12</p></body></html>")
        .arg(esc(business), esc(n.credit_note_number), esc(n.customer_name),
             esc(n.linked_invoice_number.isEmpty() ? QStringLiteral("Account Credit")
                                                   : n.linked_invoice_number),
             esc(n.journal_number),
             esc(n.item_name.isEmpty() ? QStringLiteral("Invoice Credit Adjustment") : n.item_name),
             QString::number(n.qty_returned, 'f', 2), esc(n.unit), esc(n.currency), money2(n.unit_price),
             money2(n.total_credit_amount), esc(n.reason));
}

} // namespace

// Form, register and PDF export live within this one call. The lambdas capture its locals by
// reference, which holds because the locals stay alive until runDialog returns. Customers,
// products and currency are read once here and are not reloaded while the dialog is open.
void CustomersPage::openCustomerCreditNotesDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::vector<Customer> customers = m_vault->listCustomers(tenant);
    const std::vector<InventoryItem> products = m_vault->listInventoryItems(tenant, true);
    // Taken once, to show or hide the form. The issue handler asks for the right again at the
    // click, so the hidden panel is not the sole gate.
    const bool canWrite = fullAccess("documents.invoices");

    RegisterDialog dialog(
        this, QStringLiteral("CreditNotesDialog"),
        QStringLiteral("Customer Tax Credit Notes & Goods-Return Store Credit Register (CRN)"), 0xF2EA,
        QStringLiteral("#E11D48"),
        QStringLiteral("Customer Tax Credit Notes (CRN-XXXX) — Deni / Invoice Offset, Inventory "
                       "Restock & Wallet Credit"),
        QStringLiteral("A store credit goes to the wallet of a saved customer; for anyone else the "
                       "credit is set off against open invoices."),
        {QStringLiteral("Credit Note #"), QStringLiteral("Customer & Invoice"),
         QStringLiteral("Returned Item / Reason"), QStringLiteral("Credit Amount"),
         QStringLiteral("Settlement & GL"), QStringLiteral("PDF")},
        46, 2);
    dialog.setMinimumSize(940, 640);
    dialog.resize(1120, 680);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto *customer = new QComboBox(dialog.panel());
    customer->setObjectName(QStringLiteral("CreditCustomer"));
    // Editable, so that a name outside the directory can be typed. The id sits in the item data
    // while the text can be changed freely, which is why the issue handler compares the two before
    // it uses the id.
    customer->setEditable(true);
    for (const Customer &c : customers)
        customer->addItem(c.name, c.id);
    auto *invoice = new QLineEdit(dialog.panel());
    invoice->setObjectName(QStringLiteral("CreditInvoice"));
    invoice->setPlaceholderText(
        QStringLiteral("Optional Invoice # (e.g. INV-0001 — blank = FIFO open Deni)"));
    auto *item = new QComboBox(dialog.panel());
    item->setObjectName(QStringLiteral("CreditItem"));
    // This entry must stay at index 0 with an empty id. The price handler subtracts 1 from the
    // index to find the product, and the issue handler takes an empty id to mean that no stock
    // item is involved.
    item->addItem(QStringLiteral("Custom Invoice Price Adjustment (No Stock Item)"), QString());
    // Added in the order of products, with none skipped, because the price handler looks them up
    // by position.
    for (const InventoryItem &p : products)
        item->addItem(QStringLiteral("%1 (%2 %3)").arg(p.name, currency, money2(p.unit_price)), p.id);
    QDoubleSpinBox *qty = moneyField(dialog.panel(), "CreditQty", 0.01, 1000000, 1);
    QDoubleSpinBox *price =
        moneyField(dialog.panel(), "CreditPrice", 0.01, 999999999, 1000, currency + QLatin1Char(' '));
    // The visible texts can be reworded, but the item data goes into settlement_mode, and
    // fillRegister compares that with "credit_wallet". With a renamed key, new wallet credits
    // would be listed as Deni offsets.
    auto *mode = new QComboBox(dialog.panel());
    mode->setObjectName(QStringLiteral("CreditMode"));
    mode->addItem(QStringLiteral("Offset Open Customer Invoice / Deni"),
                  QStringLiteral("offset_deni_invoice"));
    mode->addItem(QStringLiteral("Credit Customer Prepayment Wallet (WAL)"), QStringLiteral("credit_wallet"));
    auto *restock = new QCheckBox(QStringLiteral("Restock Returned Goods into Inventory"), dialog.panel());
    restock->setObjectName(QStringLiteral("CreditRestock"));
    // Ticked from the start, even while the custom adjustment is selected. The tick has no effect
    // without a stock item, since the issue handler combines it with the product choice.
    restock->setChecked(true);
    auto *reason = new QLineEdit(dialog.panel());
    reason->setObjectName(QStringLiteral("CreditReason"));
    reason->setPlaceholderText(
        QStringLiteral("Credit Note reason (e.g. Returned excess tiles / B2B volume rebate)"));
    QPushButton *issue =
        primaryButton(dialog.panel(), QStringLiteral("  Issue Official Credit Note (CRN)"), 0xF2EA);
    grid->addWidget(gridLabel(QStringLiteral("Customer:"), dialog.panel()), 0, 0);
    grid->addWidget(customer, 0, 1);
    grid->addWidget(gridLabel(QStringLiteral("Invoice Ref:"), dialog.panel()), 0, 2);
    grid->addWidget(invoice, 0, 3, 1, 2);
    grid->addWidget(gridLabel(QStringLiteral("Item / Line:"), dialog.panel()), 1, 0);
    grid->addWidget(item, 1, 1);
    grid->addWidget(gridLabel(QStringLiteral("Qty & Unit Price:"), dialog.panel()), 1, 2);
    grid->addWidget(qty, 1, 3);
    grid->addWidget(price, 1, 4);
    grid->addWidget(gridLabel(QStringLiteral("Apply Mode:"), dialog.panel()), 2, 0);
    grid->addWidget(mode, 2, 1);
    grid->addWidget(restock, 2, 2, 1, 3);
    auto *last = new QHBoxLayout;
    last->addWidget(reason, 1);
    last->addWidget(issue);
    grid->addLayout(last, 3, 0, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    dialog.panelLayout()->addLayout(grid);
    dialog.panel()->setVisible(canWrite);
    // Connected after the combo is filled, so filling it does not touch the price. A chosen
    // product brings its own unit price: index 3 takes products[2]. Index 0, and -1 for no
    // selection, leave at the first test.
    connect(item, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        if (index <= 0 || index - 1 >= int(products.size())) return;
        const double unit = products[std::size_t(index - 1)].unit_price;
        // A product without a price keeps the amount already entered. The field starts at 0.01, so
        // setting 0 would turn into a price of 0.01.
        if (unit > 0) price->setValue(unit);
    });

    const QString business = m_vault->loadTenantProfile().name;
    // fillRegister copies this lambda into the PDF buttons. The copies still refer to dialog and
    // business in this function; the button connections use dialog as their context and so end
    // with it.
    const auto exportPdf = [&, this](const CustomerCreditNote &n) {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Official Tax Credit Note PDF"),
                                            n.credit_note_number + QStringLiteral("_CreditNote.pdf"),
                                            QStringLiteral("PDF Document (*.pdf)"));
        // An empty path ends the export quietly, without a message.
        if (path.isEmpty()) return;
        // The same family as in the body style of creditNoteHtml; change both together to keep one
        // typeface.
        QFont font(QStringLiteral("Inter"));
        font.setPointSizeF(10);
        QString error;
        // A failed export shows the reason and leaves before the viewer is started, so the user is
        // not sent to a file that was not written.
        if (!printHtmlToPdf(path, creditNoteHtml(n, business), QPrinter::ScreenResolution, 12, &font,
                            &error)) {
            showToast(&dialog, QStringLiteral("Credit Note Not Exported"), error, true);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    // Rebuilds the whole register from the vault, at opening and after an issued note. Reading
    // back instead of appending a row shows the number and journal as they were stored.
    const auto fillRegister = [&] {
        QTableWidget *table = dialog.table();
        const std::vector<CustomerCreditNote> notes = m_vault->loadCustomerCreditNotes(tenant);
        // Going through 0 rows drops the cells and PDF buttons of the previous fill before new
        // ones are made.
        table->setRowCount(0);
        table->setRowCount(int(notes.size()));
        for (int r = 0; r < int(notes.size()); ++r) {
            const CustomerCreditNote &n = notes[std::size_t(r)];
            QString who = n.customer_name;
            if (!n.linked_invoice_number.isEmpty())
                who += QStringLiteral("\nRef: ") + n.linked_invoice_number;
            // Gives for example "Floor tile (2.0 pcs)", with the reason on a second line if there
            // is one. Quantities have one decimal here and two in the PDF: 2.26 reads as 2.3 in
            // the register and 2.26 on the note.
            QString what = QStringLiteral("%1 (%2 %3)")
                               .arg(n.item_name.isEmpty() ? QStringLiteral("Price Adjustment") : n.item_name,
                                    QString::number(n.qty_returned, 'f', 1), n.unit);
            if (!n.reason.isEmpty()) what += QLatin1Char('\n') + n.reason;
            table->setItem(r, 0, RegisterDialog::cell(n.credit_note_number, QString(), QFont::Bold));
            table->setItem(r, 1, RegisterDialog::cell(who));
            table->setItem(r, 2, RegisterDialog::cell(what));
            table->setItem(r, 3,
                           RegisterDialog::cell(n.currency + QLatin1Char(' ') + money2(n.total_credit_amount),
                                                QStringLiteral("#E11D48"), QFont::Bold));
            // Whatever is not "credit_wallet" reads as a Deni offset, an empty mode included.
            table->setItem(r, 4,
                           RegisterDialog::cell((n.settlement_mode == QLatin1String("credit_wallet")
                                                     ? QStringLiteral("Wallet Credit · ")
                                                     : QStringLiteral("Deni Offset · ")) +
                                                n.journal_number));
            QPushButton *pdf =
                RegisterDialog::makeRowButton(QStringLiteral(" PDF"), 0xF1C1, QStringLiteral("#DC2626"));
            // The note is copied into the handler because notes is local to this fill; a reference
            // would dangle by the time the button is clicked.
            connect(pdf, &QPushButton::clicked, &dialog, [exportPdf, n] { exportPdf(n); });
            dialog.rowButton(r, 5, {pdf});
        }
        // Comes after the cells are set, because their texts can contain line breaks and the row
        // height depends on them.
        table->resizeRowsToContents();
    };
    fillRegister();

    // Builds the note from the form and hands it to the vault. The form, register and page are
    // changed only after the vault has accepted it.
    connect(issue, &QPushButton::clicked, &dialog, [&] {
        if (!requireFullAccess(
                "documents.invoices",
                QStringLiteral("Your current role can view credit notes, but cannot issue them.")))
            return;
        CustomerCreditNote n;
        const QString typed = customer->currentText().trimmed();
        // The chosen saved customer's id, unless the name was typed over it.
        if (customer->currentIndex() >= 0 &&
            customer->itemText(customer->currentIndex()) == customer->currentText())
            n.customer_id = customer->currentData().toString();
        // The name is passed with or without an id. Choosing "Jane Doe" and typing " Ltd" behind
        // it gives the name "Jane Doe Ltd" and an empty customer_id, because the text no longer
        // equals the chosen entry.
        n.customer_name = typed;
        n.linked_invoice_number = invoice->text().trimmed();
        n.item_id = item->currentData().toString();
        const bool product = !n.item_id.isEmpty();
        n.item_name = product ? item->currentText().section(QStringLiteral(" ("), 0, 0)
                              : QStringLiteral("Invoice Credit Adjustment");
        n.qty_returned = qty->value();
        n.unit_price = price->value();
        // Uses the price in the field, not the product's list price, so a price changed by hand
        // counts: 2.5 at 1200 gives 3000.
        n.total_credit_amount = qty->value() * price->value();
        // Without the product test, a pure price adjustment would ask for a restock with no item
        // id, as the box is ticked by default.
        n.restock_inventory = restock->isChecked() && product;
        n.settlement_mode = mode->currentData().toString();
        n.reason = reason->text().trimmed();
        n.currency = currency;
        QString error;
        // A refusal leaves the form as it was, so the entries can be corrected and sent again.
        if (!m_vault->issueCustomerCreditNote(tenant, n, &error)) {
            showToast(&dialog, QStringLiteral("Credit Note Blocked"), error, true);
            return;
        }
        // The other fields keep their values for a following note.
        reason->clear();
        // A direct refill works here because the Issue button is in the form. fillRegister removes
        // the buttons inside the table, which matters for handlers started from a row.
        fillRegister();
        refresh();
        // Nothing in this handler sets credit_note_number, so the message relies on
        // issueCustomerCreditNote having written it into n.
        showToast(&dialog, QStringLiteral("Official Credit Note Issued — ") + n.credit_note_number,
                  n.customer_name + QStringLiteral(" · ") + n.currency + QLatin1Char(' ') +
                      money2(n.total_credit_amount),
                  false);
    });
    questions().runDialog(&dialog);
}

// Trainees are enrolled in the form, and instalments are collected from the register rows.
// Balance, percentage and clearance come from academyFeeFigures in both places, so the rows and
// the payment dialog use the same rules. The lambdas refer to locals of this call and must not
// outlive runDialog.
void CustomersPage::openAcademyFeeEnrollmentsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    // Taken once at opening: it hides the form and keeps the Collect Fee buttons out of the rows.
    // collect checks the right again at the click.
    const bool canWrite = fullAccess("customers.directory");

    RegisterDialog dialog(
        this, QStringLiteral("AcademyFeesDialog"),
        QStringLiteral("Academy, Driving School & Training Institute Term Fees & Bursaries (EDU-FEE)"),
        0xF19D, QStringLiteral("#0284C7"),
        QStringLiteral("Trainee / Student Cohort Term Fees, Scholarships & Exam Clearance Gate "
                       "(EDU-FEE-XXXX)"),
        QStringLiteral("Bill each trainee's term fee net of bursaries, take deposits and instalments, "
                       "and see who is cleared to sit the exam."),
        {QStringLiteral("Enroll #"), QStringLiteral("Student & Course"),
         QStringLiteral("Net Payable (After Bursary)"), QStringLiteral("Paid & %"),
         QStringLiteral("Exam / Cert Clearance"), QStringLiteral("Action")},
        48, 1);
    dialog.setMinimumSize(960, 640);
    dialog.resize(1180, 680);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto *name = new QLineEdit(dialog.panel());
    name->setObjectName(QStringLiteral("TraineeName"));
    name->setPlaceholderText(QStringLiteral("Student / Trainee Name *"));
    auto *code = new QLineEdit(dialog.panel());
    code->setObjectName(QStringLiteral("TraineeCode"));
    code->setPlaceholderText(QStringLiteral("Admission # (e.g. ADM-2026-041)"));
    auto *course = new QLineEdit(dialog.panel());
    course->setObjectName(QStringLiteral("TraineeCourse"));
    course->setPlaceholderText(
        QStringLiteral("Course / Cohort (e.g. Class B Driving / Software Bootcamp / Hair & Beauty) *"));
    auto *term = new QComboBox(dialog.panel());
    term->setObjectName(QStringLiteral("TraineeTerm"));
    term->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3"),
                    QStringLiteral("Intake Cohort")});
    QDoubleSpinBox *tuition = moneyField(dialog.panel(), "TraineeTuition", 1, 999999999, 45000,
                                         QStringLiteral("Tuition ") + currency + QLatin1Char(' '));
    // Bursary and deposit may be 0, for a trainee without support or without a first payment,
    // while the tuition starts at 1.
    QDoubleSpinBox *bursary = moneyField(dialog.panel(), "TraineeBursary", 0, 999999999, 5000,
                                         QStringLiteral("Bursary ") + currency + QLatin1Char(' '));
    QDoubleSpinBox *depositBox = moneyField(dialog.panel(), "TraineeDeposit", 0, 999999999, 15000,
                                            QStringLiteral("Paid ") + currency + QLatin1Char(' '));
    // The channel belongs to the deposit. It is not set on the enrolment but goes to
    // enrollAcademyTrainee as a separate argument; later instalments choose their method in the
    // dialog that collect opens.
    auto *channel = new QComboBox(dialog.panel());
    channel->setObjectName(QStringLiteral("TraineeChannel"));
    channel->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Bank Transfer"), QStringLiteral("Cash")});
    // The doubled ampersand shows as one. A single one would be taken as a shortcut marker and
    // vanish from the label.
    QPushButton *enroll =
        primaryButton(dialog.panel(), QStringLiteral("  Enroll Trainee && Bill Term (EDU)"), 0xF067);
    grid->addWidget(gridLabel(QStringLiteral("Trainee:"), dialog.panel()), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(code, 0, 2);
    grid->addWidget(gridLabel(QStringLiteral("Course & Term:"), dialog.panel()), 0, 3);
    grid->addWidget(course, 0, 4);
    grid->addWidget(term, 0, 5);
    grid->addWidget(gridLabel(QStringLiteral("Fee & Bursary:"), dialog.panel()), 1, 0);
    grid->addWidget(tuition, 1, 1);
    grid->addWidget(bursary, 1, 2);
    grid->addWidget(gridLabel(QStringLiteral("Deposit & Channel:"), dialog.panel()), 1, 3);
    auto *pay = new QHBoxLayout;
    pay->addWidget(depositBox, 1);
    pay->addWidget(channel);
    pay->addWidget(enroll);
    grid->addLayout(pay, 1, 4, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 2);
    grid->setColumnStretch(5, 1);
    dialog.panelLayout()->addLayout(grid);
    dialog.panel()->setVisible(canWrite);

    // Declared before collect and filled after it, because the two need each other: collect
    // refills the register, and the register's buttons hold collect. collect refers to this
    // variable, so it sees the function assigned below. It must be assigned before a row button
    // can be clicked.
    std::function<void()> fillRegister;
    // Asks for one payment and records it. e is the copy made when the row was filled, so the
    // balance offered is the one from the last fill.
    const auto collect = [&, this](const AcademyFeeEnrollment &e) {
        if (!fullAccess("customers.directory")) return;
        const AcademyFeeFigures figures = academyFeeFigures(e);
        // How the instalment was paid is asked each time: method and reference.
        QDialog ask(&dialog);
        ask.setObjectName(QStringLiteral("CollectFeeDialog"));
        ask.setWindowTitle(QStringLiteral("Collect Fee Installment — ") + e.enrollment_number);
        ask.setMinimumWidth(440);
        auto *form = new QFormLayout(&ask);
        form->setContentsMargins(24, 20, 24, 20);
        form->setSpacing(10);
        form->addRow(new QLabel(QStringLiteral("Fee balance due for %1 (%2 %3):")
                                    .arg(e.student_name, e.currency, money2(figures.balance)),
                                &ask));
        // The payment starts at the full balance and cannot exceed it. The lower limit is normally
        // 1 but drops with a smaller balance: for 0.40 the range is 0.40 to 0.40. A fixed minimum
        // of 1 would lie above the maximum and offer more than is owed.
        QDoubleSpinBox *amount = moneyField(&ask, "CollectAmount", std::min(1.0, figures.balance),
                                            figures.balance, figures.balance);
        auto *method = new QComboBox(&ask);
        method->setObjectName(QStringLiteral("CollectMethod"));
        method->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Bank Transfer"),
                          QStringLiteral("Card")});
        auto *reference = new QLineEdit(&ask);
        reference->setObjectName(QStringLiteral("CollectReference"));
        reference->setPlaceholderText(
            QStringLiteral("M-Pesa code / bank slip (blank: the enrolment number)"));
        form->addRow(QStringLiteral("Amount:"), amount);
        form->addRow(QStringLiteral("Payment Method:"), method);
        form->addRow(QStringLiteral("Reference:"), reference);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Collect Fee"));
        markPrimary(buttons->button(QDialogButtonBox::Ok));
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        form->addRow(buttons);
        // Cancel and closing the dialog both end here, before anything is recorded.
        if (questions().runDialog(&ask) != QDialog::Accepted) return;
        const double paid = amount->value();
        QString error;
        // The amount goes last, after the error pointer. If the vault refuses, the register stays
        // as it is and the reason is shown.
        if (!m_vault->collectAcademyFeeInstallment(tenant, e.id, method->currentText(),
                                                   reference->text().trimmed(), &error, paid)) {
            showToast(&dialog, QStringLiteral("Fee Payment Error"), error, true);
            return;
        }
        // This code runs inside the click of a row button, and fillRegister removes those buttons.
        // A direct call would take the button away while its handler, and the e it holds, are
        // still in use by the message below. Queued, the refill waits until the click has been
        // dealt with; it is dropped if dialog is gone by then.
        QMetaObject::invokeMethod(
            &dialog, [&] { fillRegister(); }, Qt::QueuedConnection);
        refresh();
        showToast(&dialog, QStringLiteral("Fee Installment Recorded — ") + e.enrollment_number,
                  e.student_name + QStringLiteral(" · Paid ") + e.currency + QLatin1Char(' ') + money2(paid),
                  false);
    };
    // Reads the enrolments again and works out the figures for each row, so a payment or new
    // enrolment shows its effect on balance and clearance.
    fillRegister = [&] {
        QTableWidget *table = dialog.table();
        const std::vector<AcademyFeeEnrollment> list = m_vault->loadAcademyFeeEnrollments(tenant);
        // Clearing first matters for the last column: a row that had a Collect Fee button may now
        // get the "Paid in Full" text, and a button left over would cover it.
        table->setRowCount(0);
        table->setRowCount(int(list.size()));
        for (int r = 0; r < int(list.size()); ++r) {
            const AcademyFeeEnrollment &e = list[std::size_t(r)];
            const AcademyFeeFigures f = academyFeeFigures(e);
            // Reads like "Jane Doe [ADM-1]" with the course and term on the second line. Without a
            // trainee code the brackets are left out.
            QString student = e.student_name;
            if (!e.trainee_code.isEmpty())
                student += QStringLiteral(" [") + e.trainee_code + QLatin1Char(']');
            student += QLatin1Char('\n') + e.course_or_cohort_name + QStringLiteral(" (") + e.term_label +
                       QLatin1Char(')');
            // A net fee of 40000 after a bursary of 5000 gives "40,000.00" behind the currency and
            // "(Bursary -5,000)" below it. Bursaries of 0.01 or less get no second line.
            QString net = e.currency + QLatin1Char(' ') + money2(f.netFee);
            if (e.bursary_scholarship_amount > 0.01)
                net +=
                    QStringLiteral("\n(Bursary -") + money0(e.bursary_scholarship_amount) + QLatin1Char(')');
            // In "%3%" the second sign is a literal percent sign, and %1 puts the currency before
            // both amounts. With 20000 paid, 50 percent and 20000 open, the cell shows "20,000
            // (50%)" and the balance "20,000" below.
            const QString paid = QStringLiteral("%1 %2 (%3%)\nBal: %1 %4")
                                     .arg(e.currency, money0(e.amount_paid),
                                          QString::number(f.percentPaid, 'f', 0), money0(f.balance));
            table->setItem(r, 0, RegisterDialog::cell(e.enrollment_number, QString(), QFont::Bold));
            table->setItem(r, 1, RegisterDialog::cell(student));
            table->setItem(r, 2, RegisterDialog::cell(net));
            table->setItem(r, 3, RegisterDialog::cell(paid));
            // The state comes from academyFeeFigures, not from the rounded percentage in the cell
            // before it, where 79.6 reads as 80%. The 80 in the hold text is fixed wording and has
            // to be kept in step with the rule there.
            table->setItem(
                r, 4,
                RegisterDialog::cell(
                    f.cleared ? QStringLiteral("✓ CLEARED FOR EXAM") : QStringLiteral("HOLD (<80% Paid)"),
                    f.cleared ? QStringLiteral("#059669") : QStringLiteral("#D97706"), QFont::Bold));
            // A remainder of up to 0.01 counts as paid, so rounding crumbs do not keep a Collect
            // Fee button alive.
            if (f.balance > 0.01) {
                // For a view-only role the action cell stays empty on an open balance; paid rows
                // still show their text.
                if (!canWrite) continue;
                QPushButton *fee =
                    RegisterDialog::makeRowButton(QStringLiteral("Collect Fee"), 0, QString(), true);
                // Copies both: e refers to an entry of list, which is gone once this fill returns.
                connect(fee, &QPushButton::clicked, &dialog, [collect, e] { collect(e); });
                dialog.rowButton(r, 5, {fee});
            } else {
                table->setItem(r, 5,
                               RegisterDialog::cell(QStringLiteral("✓ Paid in Full"),
                                                    QStringLiteral("#059669"), QFont::Bold));
            }
        }
        table->resizeRowsToContents();
    };
    fillRegister();

    // Fills a new enrolment from the form. Its number and the invoice are not made here; they are
    // expected from enrollAcademyTrainee.
    connect(enroll, &QPushButton::clicked, &dialog, [&] {
        AcademyFeeEnrollment e;
        e.student_name = name->text().trimmed();
        e.trainee_code = code->text().trimmed();
        e.course_or_cohort_name = course->text().trimmed();
        e.term_label = term->currentText();
        e.gross_tuition_fee = tuition->value();
        e.bursary_scholarship_amount = bursary->value();
        e.amount_paid = depositBox->value();
        e.currency = currency;
        FinancialDocument invoiceDoc;
        QString error;
        // The deposit travels as amount_paid within e, its channel separately. After a refusal the
        // form keeps its entries for another attempt.
        if (!m_vault->enrollAcademyTrainee(tenant, e, channel->currentText(), &invoiceDoc, &error)) {
            showToast(&dialog, QStringLiteral("Enrollment Blocked"), error, true);
            return;
        }
        // Course, term, fees and channel stay, so the next trainee of the same cohort needs just a
        // name and an admission number.
        name->clear();
        code->clear();
        // Called directly, unlike in collect, because the enrol button is not part of the table
        // being rebuilt.
        fillRegister();
        refresh();
        showToast(&dialog, QStringLiteral("Trainee Enrolled — ") + e.enrollment_number,
                  QStringLiteral("Term Invoice ") + invoiceDoc.doc_number, false);
    });
    questions().runDialog(&dialog);
}

} // namespace solvanta
