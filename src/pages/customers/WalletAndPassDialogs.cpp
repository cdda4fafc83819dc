// Prepayment wallets and membership passes. Deposits and passes need Full
// Access to the customer directory; below it the dialogs show their
// registers only.
#include "data/VaultDatabase.h"
#include "data/modules/MembershipStatus.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerRegisters.h"
#include "pages/customers/CustomersPage.h"
#include "records/Documents.h"
#include "records/SalesModules.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace solvanta {

namespace {

// Formats with two decimals and English grouping whatever the system's locale, so 5000 reads
// "5,000.00". The locale is built once, on the first call.
QString amountText(double v)
{
    static const QLocale english(QLocale::English);
    return english.toString(v, 'f', 2);
}

// The items carry no data of their own, so callers read the chosen value with currentText(): the
// visible wording is itself what goes to the vault as the payment method.
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// The wallet and pass dialogs both lead to the academy's term fees.
void addAcademyButton(RegisterDialog &dialog, CustomersPage *page)
{
    // The connection has the dialog as its context and ends with it. The page pointer is captured
    // by value, since the parameters are gone by the time the button is clicked.
    QPushButton *academy = dialog.addHeaderButton(QStringLiteral("  Academy / Course Term Fees (EDU)"),
                                                  0xF19D, QStringLiteral("#0284C7"));
    QObject::connect(academy, &QPushButton::clicked, &dialog,
                     [page] { page->openAcademyFeeEnrollmentsDialog(); });
}

} // namespace

// Builds the deposit form and the wallet register on a stack dialog. Two local lambdas, one for
// the customer box and one for the ledger, fill them at the opening and again after each accepted
// deposit, always from the vault.
void CustomersPage::openCustomerWalletsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    // Read once for the life of the dialog: later refills of the customer box read fresh balances
    // but go over this same list.
    const std::vector<Customer> customers = m_vault->listCustomers(tenant);
    // Without a customer there is nobody to credit, so the page shows the reason itself and no
    // dialog is built.
    if (customers.empty()) {
        showToast(
            this, QStringLiteral("No Saved Customers Yet"),
            QStringLiteral("Add a customer first before recording an upfront prepayment deposit or store "
                           "credit."),
            true);
        return;
    }
    const bool canWrite = fullAccess("customers.directory");

    // The order of these headings is the order of the column numbers 0 to 5 in fillLedger; a
    // column moved here must be moved there too.
    RegisterDialog dialog(
        this, QStringLiteral("WalletsDialog"),
        QStringLiteral("Customer Prepayment Wallets, Hardware Project Deposits & Store Credit "
                       "(WAL-XXXX)"),
        0xF555, QStringLiteral("#0D9488"), QStringLiteral("Customer Prepayment Wallets & Store Credit"),
        QStringLiteral("Accept upfront project deposits (e.g. hardware/timber material drawdowns, "
                       "school canteen accounts or store credit) and let customers spend down at "
                       "POS via the 1-click Wallet tender."),
        {QStringLiteral("Ref #"), QStringLiteral("Customer"), QStringLiteral("Entry Type"),
         QStringLiteral("Amount"), QStringLiteral("Running Wallet Balance"),
         QStringLiteral("Receipt / Notes")},
        44, 5);
    dialog.setMinimumSize(900, 580);
    dialog.resize(1080, 640);
    addAcademyButton(dialog, this);

    auto *customer = new QComboBox(dialog.panel());
    customer->setObjectName(QStringLiteral("WalletCustomer"));
    QDoubleSpinBox *amount = moneyField(dialog.panel(), "WalletAmount", 1, 100000000, 5000,
                                        QStringLiteral("Deposit ") + currency + QLatin1Char(' '));
    QComboBox *method = choice(dialog.panel(), "WalletMethod",
                               {QStringLiteral("M-Pesa"), QStringLiteral("Cash"),
                                QStringLiteral("Bank Transfer"), QStringLiteral("Card")});
    auto *reference = new QLineEdit(dialog.panel());
    reference->setObjectName(QStringLiteral("WalletReference"));
    reference->setPlaceholderText(QStringLiteral("Project / site / deposit reference (optional)..."));
    QPushButton *deposit = primaryButton(dialog.panel(), QStringLiteral("  + Record Wallet Deposit"), 0xF067);
    auto *first = new QHBoxLayout;
    first->addWidget(customer, 1);
    first->addWidget(amount);
    first->addWidget(method);
    auto *second = new QHBoxLayout;
    second->addWidget(reference, 1);
    second->addWidget(deposit);
    dialog.panelLayout()->addLayout(first);
    dialog.panelLayout()->addLayout(second);
    // Hides both rows of the form at once. The register is not part of this panel and is filled
    // either way.
    dialog.panel()->setVisible(canWrite);

    // The balance is part of each item's label, so a deposit makes the labels stale and the whole
    // box is rebuilt. The selected customer is remembered by id, not by position or text, because
    // the text changes with the balance.
    const auto fillCustomers = [&] {
        const QString remembered = customer->currentData().toString();
        // Keeps clear() and the first addItem() from announcing selections that the operator did
        // not make.
        const QSignalBlocker block(customer);
        customer->clear();
        // Every balance from one read of the wallets, not one per customer.
        const QHash<QString, double> balances = m_vault->customerWalletBalances(tenant);
        // A customer missing from the balances is listed with 0.00. The four values go into one
        // arg() call, which fills the places together, so a customer name that happens to contain
        // "%3" is left as typed.
        for (const Customer &c : customers)
            customer->addItem(
                QStringLiteral("%1%2  ·  Wallet: %3 %4")
                    .arg(c.name,
                         c.phone.isEmpty() ? QString() : QStringLiteral(" (") + c.phone + QLatin1Char(')'),
                         currency, amountText(balances.value(c.id, 0.0))),
                c.id);
        // On the first fill nothing was selected and no match is found, so the box stays on its
        // first customer. After a deposit the same customer is selected again, ready for another
        // entry.
        const int at = customer->findData(remembered);
        if (at >= 0) customer->setCurrentIndex(at);
    };
    // Setting an item replaces and deletes the one already in that cell, so the ledger can be
    // refilled in place without emptying the table first.
    const auto fillLedger = [&] {
        QTableWidget *table = dialog.table();
        const std::vector<CustomerWalletLedgerEntry> ledger =
            m_vault->loadCustomerWalletLedger(tenant, QString());
        table->setRowCount(int(ledger.size()));
        for (int r = 0; r < int(ledger.size()); ++r) {
            const CustomerWalletLedgerEntry &e = ledger[std::size_t(r)];
            // Only "topup" counts as a deposit. An entry of any other type is shown as a drawdown,
            // with the minus sign and the amber colour, so a new type needs its own case here.
            const bool topup = e.entry_type == QLatin1String("topup");
            table->setItem(r, 0, RegisterDialog::cell(e.ref_number, QString(), QFont::Bold));
            table->setItem(r, 1, RegisterDialog::cell(e.customer_name));
            table->setItem(r, 2,
                           RegisterDialog::cell(
                               topup ? QStringLiteral("DEPOSIT (+)") : QStringLiteral("POS DRAWDOWN (-)"),
                               topup ? QStringLiteral("#059669") : QStringLiteral("#D97706"), QFont::Bold));
            // The sign comes from the entry type and not from the amount: a topup of 5000 reads
            // "+", the entry's own currency, then "5,000.00".
            table->setItem(r, 3,
                           RegisterDialog::cell(QStringLiteral("%1 %2 %3")
                                                    .arg(topup ? QStringLiteral("+") : QStringLiteral("-"),
                                                         e.currency, amountText(e.amount))));
            // The running balance is the one kept with the entry, not a sum made here, so the
            // order of the rows does not affect it.
            table->setItem(r, 4,
                           RegisterDialog::cell(e.currency + QLatin1Char(' ') + amountText(e.balance_after)));
            // Joins the document number, the notes if there are some, and the first ten characters
            // of created_at, which in an ISO timestamp are the date without the time.
            QString notes = e.doc_number;
            if (!e.notes.isEmpty()) notes += QStringLiteral(" · ") + e.notes;
            notes += QStringLiteral(" (") + e.created_at.left(10) + QLatin1Char(')');
            table->setItem(r, 5, RegisterDialog::cell(notes));
        }
    };
    fillCustomers();
    fillLedger();

    // Captures the locals by reference, which holds only because runDialog below keeps this
    // function on the stack while the dialog is open.
    connect(deposit, &QPushButton::clicked, &dialog, [&] {
        const QString id = customer->currentData().toString();
        if (id.isEmpty()) return;
        FinancialDocument receipt;
        QString error;
        if (!m_vault->topUpCustomerWallet(tenant, id, method->currentText(), reference->text().trimmed(),
                                          &receipt, amount->value(), &error)) {
            showToast(&dialog, QStringLiteral("Deposit Refused"), error, true);
            return;
        }
        // Reached only when the vault took the deposit; after a refusal the form keeps its entries
        // for another try. Only the reference is cleared, while customer, method and amount stay.
        reference->clear();
        // These follow the top-up so that the labels, the ledger and the page behind the dialog
        // all read the new balance.
        fillCustomers();
        fillLedger();
        refresh();
        showToast(&dialog, QStringLiteral("Wallet Topped Up — ") + receipt.doc_number,
                  QStringLiteral("New Wallet Balance: %1 %2")
                      .arg(currency, amountText(m_vault->customerWalletBalance(tenant, id))),
                  false);
    });
    questions().runDialog(&dialog);
}

// Sign-up and renewal both go through issueMembershipPass: sign-up hands it a pass built from the
// form, renewal a copy of the pass in the row. The register is rebuilt after each change, at once
// for the form's button but queued for a row's button.
void CustomersPage::openMembershipsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::vector<Customer> customers = m_vault->listCustomers(tenant);
    if (customers.empty()) {
        showToast(this, QStringLiteral("No Saved Customers Yet"),
                  QStringLiteral("Add a customer first before issuing a membership or subscription pass."),
                  true);
        return;
    }
    const bool canWrite = fullAccess("customers.directory");

    RegisterDialog dialog(
        this, QStringLiteral("MembershipsDialog"),
        QStringLiteral("Recurring Customer Memberships, Subscriptions & Access Passes (SUB-XXXX)"), 0xF2C2,
        QStringLiteral("#8B5CF6"), QStringLiteral("Customer Memberships, Subscriptions & Access Passes"),
        QStringLiteral("Manage gym, club, co-working, car-wash & clinic wellness plans (Monthly, "
                       "Quarterly, Annual or 10-Visit Packs) with instant visit check-in & 1-click "
                       "renewal receipts."),
        {QStringLiteral("Pass #"), QStringLiteral("Member"), QStringLiteral("Plan & Cycle"),
         QStringLiteral("Expiry / Visits"), QStringLiteral("Last Receipt"), QStringLiteral("Actions")},
        46, 2);
    dialog.setMinimumSize(940, 600);
    dialog.resize(1240, 660);
    addAcademyButton(dialog, this);

    auto *customer = new QComboBox(dialog.panel());
    customer->setObjectName(QStringLiteral("PassCustomer"));
    // Filled once, unlike the wallet's customer box, because these labels hold nothing that a
    // sign-up or renewal changes.
    for (const Customer &c : customers)
        customer->addItem(
            c.phone.isEmpty() ? c.name : c.name + QStringLiteral(" (") + c.phone + QLatin1Char(')'), c.id);
    auto *plan = new QLineEdit(QStringLiteral("Gold Monthly Membership Pass"), dialog.panel());
    plan->setObjectName(QStringLiteral("PassPlan"));
    plan->setPlaceholderText(QStringLiteral("Plan / Membership Name *"));
    // Each item pairs a label for the operator with a code. The code goes into the pass as
    // billing_cycle and is what the register prints after the plan name, so rewording a label is
    // harmless but changing a code is not.
    auto *cycle = new QComboBox(dialog.panel());
    cycle->setObjectName(QStringLiteral("PassCycle"));
    cycle->addItem(QStringLiteral("Monthly Unlimited"), QStringLiteral("monthly"));
    cycle->addItem(QStringLiteral("Quarterly (3 Months)"), QStringLiteral("quarterly"));
    cycle->addItem(QStringLiteral("Annual (12 Months)"), QStringLiteral("annual"));
    cycle->addItem(QStringLiteral("10-Visit Punch Pack"), QStringLiteral("10_visit_pack"));
    QDoubleSpinBox *fee = moneyField(dialog.panel(), "PassFee", 0, 50000000, 4500,
                                     QStringLiteral("Fee ") + currency + QLatin1Char(' '));
    QComboBox *method = choice(dialog.panel(), "PassMethod",
                               {QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Card"),
                                QStringLiteral("Bank Transfer")});
    // A single ampersand in a button's text marks a shortcut key; the doubled one shows as one
    // "&".
    QPushButton *enroll =
        primaryButton(dialog.panel(), QStringLiteral("  + Enroll && Issue Receipt"), 0xF067);
    auto *first = new QHBoxLayout;
    first->addWidget(customer, 1);
    first->addWidget(plan, 1);
    first->addWidget(cycle);
    auto *second = new QHBoxLayout;
    second->addWidget(fee);
    second->addWidget(method);
    second->addStretch(1);
    second->addWidget(enroll);
    dialog.panelLayout()->addLayout(first);
    dialog.panelLayout()->addLayout(second);
    dialog.panel()->setVisible(canWrite);

    // Declared empty first because the lambdas refer to each other in a circle: the register's
    // buttons call renew and checkIn, and those ask for the register to be refilled. It must be
    // assigned before anything calls it, as calling an empty std::function throws.
    std::function<void()> fillRegister;
    // A row's own button starts these: the rows are rebuilt once its click
    // has returned, never under it.
    const auto refillLater = [&] {
        // With the dialog as context, a refill still waiting when the dialog is destroyed is
        // dropped instead of running on dead locals.
        QMetaObject::invokeMethod(
            &dialog, [&] { fillRegister(); }, Qt::QueuedConnection);
    };
    // Takes the pass by value, so the vault works on a copy whose expiry date the message below
    // then reads. The fee is the one in the pass, not the form's fee box, but the payment method
    // is whatever the form has selected at the click.
    const auto renew = [&, this](CustomerMembership pass) {
        // Asked again at the click, since canWrite holds the answer from when the dialog opened
        // and the role may have changed meanwhile.
        if (!fullAccess("customers.directory")) return;
        FinancialDocument receipt;
        QString error;
        if (!m_vault->issueMembershipPass(tenant, pass, method->currentText(), &receipt, &error)) {
            showToast(&dialog, QStringLiteral("Renewal Refused"), error, true);
            return;
        }
        refillLater();
        refresh();
        QString text = QStringLiteral("Valid until ") + pass.expiry_date;
        // The receipt number is added only if the vault filled one in; without it the message
        // gives the expiry date alone.
        if (!receipt.doc_number.isEmpty()) text += QStringLiteral(" · ") + receipt.doc_number;
        showToast(&dialog, QStringLiteral("Pass Renewed — ") + pass.pass_number, text, false);
    };
    // Only the pass's id goes to the vault; the visit count in the row's copy is not sent. The
    // register is refilled to show the new count.
    const auto checkIn = [&, this](const CustomerMembership &pass) {
        if (!fullAccess("customers.directory")) return;
        QString error;
        if (!m_vault->checkInMembershipVisit(tenant, pass.id, &error)) {
            showToast(&dialog, QStringLiteral("Check-In Refused"), error, true);
            return;
        }
        refillLater();
        showToast(&dialog, QStringLiteral("Visit Checked In — ") + pass.pass_number, pass.customer_name,
                  false);
    };
    fillRegister = [&] {
        QTableWidget *table = dialog.table();
        const std::vector<CustomerMembership> passes = m_vault->loadCustomerMemberships(tenant);
        // One date from the vault serves every row, so all passes are judged against the same day.
        const QDate today = m_vault->today();
        // Going through zero rows removes the old cells together with the buttons in them, so no
        // button is left holding the copy of an earlier pass.
        table->setRowCount(0);
        table->setRowCount(int(passes.size()));
        for (int r = 0; r < int(passes.size()); ++r) {
            const CustomerMembership &p = passes[std::size_t(r)];
            // Decides the wording, the colour and the check-in button together. A pass that is not
            // active today reads EXPIRED, whatever made it inactive.
            const bool active = membershipActiveOn(p, today);
            QString state = active ? QStringLiteral("ACTIVE · %1d left (exp %2)")
                                         .arg(membershipDaysLeft(p, today))
                                         .arg(p.expiry_date)
                                   : QStringLiteral("EXPIRED (%1)").arg(p.expiry_date);
            // A negative number means no visits are counted and nothing is added; zero is a real
            // count and shows as "0 visits".
            if (p.visits_remaining >= 0) state += QStringLiteral(" · %1 visits").arg(p.visits_remaining);
            table->setItem(r, 0, RegisterDialog::cell(p.pass_number, QString(), QFont::Bold));
            table->setItem(r, 1, RegisterDialog::cell(p.customer_name));
            table->setItem(r, 2,
                           RegisterDialog::cell(p.plan_name + QStringLiteral(" (") + p.billing_cycle +
                                                QLatin1Char(')')));
            table->setItem(
                r, 3,
                RegisterDialog::cell(state, active ? QStringLiteral("#059669") : QStringLiteral("#DC2626"),
                                     QFont::Bold));
            table->setItem(r, 4,
                           RegisterDialog::cell(p.last_receipt_number.isEmpty() ? QStringLiteral("—")
                                                                                : p.last_receipt_number));
            // Below Full Access the Actions cell stays empty.
            if (!canWrite) continue;
            QList<QPushButton *> buttons;
            // Needs an active pass with a counted visit left: 3 remaining offers the button, 0 or
            // a negative count does not.
            if (active && p.visits_remaining > 0) {
                QPushButton *in = RegisterDialog::makeRowButton(QStringLiteral(" Check-In"), 0xF00C,
                                                                QStringLiteral("#059669"));
                // The pass is captured by value because p refers into the local list, which is
                // gone before the button can be clicked.
                connect(in, &QPushButton::clicked, &dialog, [checkIn, p] { checkIn(p); });
                buttons << in;
            }
            QPushButton *again =
                RegisterDialog::makeRowButton(QStringLiteral(" Renew"), 0xF021, QString(), true);
            // Offered for active and expired passes alike, so a pass can be extended early or
            // brought back.
            connect(again, &QPushButton::clicked, &dialog, [renew, p] { renew(p); });
            buttons << again;
            dialog.rowButton(r, 5, buttons);
        }
    };
    fillRegister();

    connect(enroll, &QPushButton::clicked, &dialog, [&] {
        const QString id = customer->currentData().toString();
        const QString planName = plan->text().trimmed();
        // A missing customer or a plan name of blanks only ends the click without a message, and
        // nothing is sent to the vault.
        if (id.isEmpty() || planName.isEmpty()) return;
        CustomerMembership pass;
        pass.customer_id = id;
        // Copies name and phone into the pass from the list read at the opening, as the box's data
        // holds only the id.
        for (const Customer &c : customers)
            if (c.id == id) {
                pass.customer_name = c.name;
                pass.customer_phone = c.phone;
            }
        pass.plan_name = planName;
        pass.billing_cycle = cycle->currentData().toString();
        pass.fee_amount = fee->value();
        pass.currency = currency;
        FinancialDocument receipt;
        QString error;
        // The pass number and expiry date are not set above: the call fills them into this pass,
        // and the message at the end reads them from it.
        if (!m_vault->issueMembershipPass(tenant, pass, method->currentText(), &receipt, &error)) {
            showToast(&dialog, QStringLiteral("Sign-Up Refused"), error, true);
            return;
        }
        // Can refill at once, because this button sits in the form and not in a row that the
        // refill destroys.
        fillRegister();
        refresh();
        showToast(&dialog, QStringLiteral("Membership Active — ") + pass.pass_number,
                  pass.customer_name + QStringLiteral(" · Valid through ") + pass.expiry_date, false);
    });
    // Must not return before the dialog is closed: the dialog and everything its lambdas refer to
    // are locals of this function.
    questions().runDialog(&dialog);
}

} // namespace solvanta
