// The account dialogs of the customers page: the account editor, a debt
// payment, the loyalty rules and removing a customer.
#include "data/VaultDatabase.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerRegisters.h"
#include "pages/customers/CustomersPage.h"
#include "records/access/Permissions.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Shown when the account editor is refused. The payment, loyalty and removal functions test the
// right with fullAccess and return without a message of their own.
const QString kViewOnlyAccounts =
    QStringLiteral("Your current role can view customer accounts, but cannot add or edit records.");

// Makes a named, prefilled line edit. A glyph of 0 means no icon, as for the order and payment
// references. The object name is read as Latin-1, so keep it to plain characters.
QLineEdit *formLine(QWidget *parent, const char *name, const QString &placeholder, int glyph,
                    const QString &value)
{
    auto *edit = new QLineEdit(value, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    if (glyph) addLineEditGlyph(edit, glyph, QColor("#64748B"));
    return edit;
}

// Both buttons merely close the dialog with accepted or rejected. Callers read their widgets after
// runDialog returns and do the storing themselves, so a failed write is reported on the page. An
// empty saveText keeps the standard label.
QDialogButtonBox *saveCancel(QDialog *dialog, const QString &saveText = QString())
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    QPushButton *save = buttons->button(QDialogButtonBox::Save);
    markPrimary(save);
    if (!saveText.isEmpty()) save->setText(saveText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A spend or value rule as the dialog reads it: a stored text that is no
// number, or not above 0, gives the fallback.
double ruleValue(const QString &stored, double fallback)
{
    bool ok = false;
    // Expects a decimal point and no grouping whatever the system language is, which matches the
    // "100.00" form written by openLoyaltyRulesDialog. A text such as "1,000" does not convert and
    // gives the fallback.
    const double v = stored.trimmed().toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

// A null existing means a new customer. The account is copied into base before the dialog runs,
// and afterwards existing is merely tested for null, never read through. The caller's record may
// therefore go away while the dialog is open.
void CustomersPage::openCustomerAccountDialog(const Customer *existing)
{
    if (!m_vault || !requireFullAccess("customers.directory", kViewOnlyAccounts)) return;
    const QString currency = baseCurrency();
    const Customer base = existing ? *existing : Customer();

    QDialog dialog(this);
    QVBoxLayout *root = shapeDialog(dialog, QStringLiteral("CustomerAccountDialog"),
                                    existing ? QStringLiteral("Edit Customer Account")
                                             : QStringLiteral("Add Customer Account"),
                                    480, 14, 22);
    auto *form = new QFormLayout;
    form->setSpacing(10);
    QLineEdit *name =
        formLine(&dialog, "CustomerName", QStringLiteral("Full name or company name"), 61447, base.name);
    QLineEdit *phone =
        formLine(&dialog, "CustomerPhone", QStringLiteral("+254 700 000 000"), 61589, base.phone);
    QLineEdit *email =
        formLine(&dialog, "CustomerEmail", QStringLiteral("accounts@example.co.ke"), 61664, base.email);
    QLineEdit *pin =
        formLine(&dialog, "CustomerTaxPin", QStringLiteral("Optional Tax / KRA PIN"), 62145, base.tax_id);
    QLineEdit *lpo =
        formLine(&dialog, "CustomerLpo", QStringLiteral("Optional default LPO / PO number"), 0, base.lpo_no);
    QLineEdit *bank = formLine(&dialog, "CustomerBank", QString(), 61852, base.bank_account);
    auto *tier = new QComboBox(&dialog);
    // The item data is what gets stored as price_tier; the visible texts can change freely.
    tier->setObjectName(QStringLiteral("CustomerTier"));
    tier->addItem(QStringLiteral("Standard Retail Price List"), QStringLiteral("retail"));
    tier->addItem(QStringLiteral("Trade / Contractor (Fundi / B2B)"), QStringLiteral("trade"));
    tier->addItem(QStringLiteral("Distributor / Wholesale (1+ Qty Unlocks Wholesale)"),
                  QStringLiteral("distributor"));
    tier->addItem(QStringLiteral("VIP Member Tier"), QStringLiteral("vip"));
    // The match is exact and case-sensitive. A stored tier that is not in the list selects the
    // first entry, so saving the account then writes "retail" in its place.
    if (existing) {
        const int at =
            tier->findData(existing->price_tier, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        tier->setCurrentIndex(at >= 0 ? at : 0);
    }
    auto *discount = new QDoubleSpinBox(&dialog);
    discount->setObjectName(QStringLiteral("CustomerDiscount"));
    // Decimals and range come before the value, because setValue rounds and clamps to whatever is
    // set at that moment.
    discount->setDecimals(1);
    discount->setRange(0, 80);
    discount->setSuffix(QStringLiteral(" %"));
    // Shown in place of the number at the minimum, so a discount of 0 reads as the automatic tier
    // rate.
    discount->setSpecialValueText(QStringLiteral("Auto Tier Rate"));
    discount->setValue(base.discount_pct);
    QDoubleSpinBox *limit = moneyField(&dialog, "CustomerCreditLimit", 0, 999999999, base.credit_limit,
                                       currency + QLatin1Char(' '));
    // Works the same way: a limit of 0 is displayed as no limit, and 0 is what gets stored.
    limit->setSpecialValueText(QStringLiteral("No Credit Limit"));
    QDoubleSpinBox *opening = moneyField(&dialog, "CustomerOpeningDebt", 0, 999999999, base.opening_debt,
                                         currency + QLatin1Char(' '));
    opening->setToolTip(
        QStringLiteral("Brought-forward Credit ('Deni') balance owed before using Solvanta Desk"));
    auto *points = new QSpinBox(&dialog);
    points->setObjectName(QStringLiteral("CustomerPoints"));
    // Must come before setValue. A new spin box ends at 99, so an account with 250 points would be
    // cut to 99 and saved that way.
    points->setRange(0, 9999999);
    points->setSuffix(QStringLiteral(" pts"));
    points->setValue(base.loyalty_points);
    form->addRow(QStringLiteral("Customer Name *:"), name);
    form->addRow(QStringLiteral("Phone Number:"), phone);
    form->addRow(QStringLiteral("Email Address:"), email);
    form->addRow(QStringLiteral("Tax / KRA PIN:"), pin);
    form->addRow(QStringLiteral("Order Reference:"), lpo);
    form->addRow(QStringLiteral("Bank Account:"), bank);
    form->addRow(QStringLiteral("Price List Tier:"), tier);
    form->addRow(QStringLiteral("Negotiated Discount:"), discount);
    form->addRow(QStringLiteral("Credit Limit:"), limit);
    form->addRow(QStringLiteral("Opening Debt B/F:"), opening);
    form->addRow(QStringLiteral("Loyalty Points:"), points);
    root->addLayout(form);
    root->addWidget(saveCancel(&dialog));
    // Up to here nothing has been stored, so leaving the dialog another way changes nothing.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    const QString trimmedName = name->text().trimmed();
    if (trimmedName.isEmpty()) return;
    // Starts from the copy, not from an empty record, so fields of the account that have no input
    // here keep their values through an edit.
    Customer c = base;
    if (!existing) c.price_tier = QStringLiteral("retail");
    // A new account gets its id here; an edited one keeps its own, which ties the save to the same
    // customer.
    if (c.id.isEmpty()) c.id = VaultDatabase::newUuid();
    c.tenant_id = tenantId();
    c.name = trimmedName;
    c.phone = phone->text().trimmed();
    c.email = email->text().trimmed();
    c.tax_id = pin->text().trimmed();
    c.bank_account = bank->text().trimmed();
    c.lpo_no = lpo->text().trimmed();
    c.price_tier = tier->currentData().toString();
    c.discount_pct = discount->value();
    c.credit_limit = limit->value();
    c.opening_debt = opening->value();
    c.loyalty_points = points->value();
    QString error;
    // c has been completed by now, and the outcome decides the message: a failed save shows the
    // vault's reason and is not announced as updated or added.
    if (!m_vault->saveCustomer(c, true, &error)) {
        showToast(this, QStringLiteral("Customer Not Saved"), error, true);
        return;
    }
    showToast(this, existing ? QStringLiteral("Customer updated") : QStringLiteral("Customer added"), c.name,
              false);
}

// Takes a payment against the open balance, at most the full amount, and can confirm it by SMS.
// customer is read again after the dialog has closed, so the caller's object must stay valid for
// the whole call.
void CustomersPage::openRecordDebtPaymentDialog(const Customer &customer)
{
    if (!m_vault || !fullAccess("customers.directory")) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const double due = m_vault->customerBalanceDue(tenant, customer);
    // The negated form also treats a balance that is not a number as settled, which "due <=
    // kOwing" would let through.
    if (!(due > CustomerDirectoryModel::kOwing)) {
        showToast(this, QStringLiteral("Account Settled"),
                  customer.name + QStringLiteral(" has no unpaid Credit ('Deni') balance."), false);
        return;
    }

    QDialog dialog(this);
    QVBoxLayout *root =
        shapeDialog(dialog, QStringLiteral("DebtPaymentDialog"),
                    QStringLiteral("Record Credit ('Deni') Payment — ") + customer.name, 460, 14);
    QVBoxLayout *panelLayout = nullptr;
    QFrame *panel = subtlePanel(&dialog, &panelLayout);
    auto *owed = new QLabel(
        QStringLiteral("Current Credit ('Deni') Owed:  ") + formatCurrencyAmount(currency, due), panel);
    owed->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800; color: #DC2626;"));
    auto *remaining = new QLabel(panel);
    remaining->setObjectName(QStringLiteral("Caption"));
    panelLayout->addWidget(owed);
    panelLayout->addWidget(remaining);
    root->addWidget(panel);

    auto *form = new QFormLayout;
    form->setSpacing(10);
    // Starts at the full debt, which is also the maximum, so a larger payment cannot be entered.
    QDoubleSpinBox *amount =
        moneyField(&dialog, "PaymentAmount", 0.01, due, due, currency + QLatin1Char(' '));
    auto *method = new QComboBox(&dialog);
    method->setObjectName(QStringLiteral("PaymentMethod"));
    method->addItems({QStringLiteral("Cash"), QStringLiteral("M-Pesa"), QStringLiteral("Bank Transfer"),
                      QStringLiteral("Card")});
    QLineEdit *reference = formLine(&dialog, "PaymentReference",
                                    QStringLiteral("Optional M-Pesa receipt / bank slip reference"), 0, {});
    form->addRow(QStringLiteral("Amount Received *:"), amount);
    form->addRow(QStringLiteral("Payment Method:"), method);
    form->addRow(QStringLiteral("Reference Code:"), reference);
    auto *confirm = new QCheckBox(QStringLiteral("Send SMS payment confirmation to customer"), &dialog);
    confirm->setObjectName(QStringLiteral("PaymentConfirmationSms"));
    // Without a gateway or a phone number the box cannot be ticked. It starts unticked, so an SMS
    // is sent just on request.
    confirm->setEnabled(m_gateway && !customer.phone.trimmed().isEmpty());
    form->addRow(QString(), confirm);
    root->addLayout(form);
    // Copies the widget pointers, due and currency. With 1500 owed and 500 entered it shows 1000.
    // The lower bound of 0 avoids a negative remainder if the field rounds the amount slightly
    // above the debt.
    const auto showRemaining = [=] {
        remaining->setText(QStringLiteral("Remaining Balance After Payment:  ") +
                           formatCurrencyAmount(currency, std::max(0.0, due - amount->value())));
    };
    connect(amount, &QDoubleSpinBox::valueChanged, &dialog, showRemaining);
    // The signal fires on changes alone, so this first call fills the label before the user
    // touches the amount.
    showRemaining();
    root->addWidget(saveCancel(&dialog, QStringLiteral("Record Payment")));
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    const double paid = amount->value();
    QString error;
    // If the vault gives no reason, a general text stands in, so the error message is not blank.
    if (!m_vault->recordDebtPayment(tenant, customer, method->currentText(), reference->text().trimmed(),
                                    paid, &error)) {
        showToast(this, QStringLiteral("Payment Error"),
                  error.isEmpty() ? QStringLiteral("Could not apply customer payment.") : error, true);
        return;
    }
    // Begins as a copy of customer, so name and phone are present even if the lookup writes
    // nothing into it.
    Customer reloaded = customer;
    m_vault->findCustomerById(tenant, customer.id, &reloaded);
    // Asked from the vault after the payment, not worked out as due minus paid, so the message and
    // the SMS give the balance as it now stands.
    const double after = m_vault->customerBalanceDue(tenant, reloaded);
    showToast(
        this, QStringLiteral("Debt Payment Recorded"),
        QStringLiteral("Received %1 from %2 · New balance: %3")
            .arg(formatCurrencyAmount(currency, paid), reloaded.name, formatCurrencyAmount(currency, after)),
        false);
    // Only a stored payment is confirmed; what the gateway answers changes
    // nothing that was stored, and is told: a confirmation the customer
    // never gets (no SMS account, a refused number) is not left unsaid.
    if (confirm->isChecked() && m_gateway && !reloaded.phone.trimmed().isEmpty()) {
        const QString how = method->currentText();
        // The answer can arrive after the page has been closed. The pointer turns null when the
        // page is destroyed, which the callback tests first.
        QPointer<CustomersPage> self(this);
        // A copy for the callback, since reloaded ends with this function.
        const QString name = reloaded.name;
        // The greeting uses the first word of the name: "Jane Doe" becomes "Hello Jane". A single
        // arg call fills the markers, so a percent sign in a name is not taken for one.
        m_gateway->sendSms(
            reloaded.phone,
            QStringLiteral("Hello %1, %2 received your payment of %3 (%4). Remaining account "
                           "balance: %5. Thank you!")
                .arg(reloaded.name.section(QLatin1Char(' '), 0, 0), m_vault->loadTenantProfile().name,
                     formatCurrencyAmount(currency, paid), how, formatCurrencyAmount(currency, after)),
            [self, name](bool ok, const QString &, const QString &error) {
                // With the page gone there is nowhere to show the result. The payment was stored
                // earlier and does not depend on it.
                if (!self) return;
                if (ok)
                    showToast(self, QStringLiteral("Payment Confirmation Sent"),
                              QStringLiteral("SMS confirmation sent to ") + name, false);
                else
                    showToast(self, QStringLiteral("Payment Recorded · SMS Not Sent"), error, true);
            });
    }
}

// Reads the two stored rules, explains them live while they are edited, and writes them back after
// Save.
void CustomersPage::openLoyaltyRulesDialog()
{
    if (!m_vault || !fullAccess("customers.directory")) return;
    const QString currency = baseCurrency();
    // With no usable stored rules the dialog starts at 100 spent per point and a value of 1 per
    // point.
    const double spendRule =
        ruleValue(m_vault->readSecureValue(QStringLiteral("loyalty_spend_per_point")), 100);
    const double valueRule =
        ruleValue(m_vault->readSecureValue(QStringLiteral("loyalty_value_per_point")), 1);

    QDialog dialog(this);
    QVBoxLayout *root = shapeDialog(dialog, QStringLiteral("LoyaltyRulesDialog"),
                                    QStringLiteral("Customer Loyalty Program Rules"), 460, 14);
    QVBoxLayout *panelLayout = nullptr;
    QFrame *panel = subtlePanel(&dialog, &panelLayout);
    auto *explanation = new QLabel(panel);
    explanation->setObjectName(QStringLiteral("LoyaltyExplanation"));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("font-weight: 600;"));
    panelLayout->addWidget(explanation);
    root->addWidget(panel);
    auto *form = new QFormLayout;
    form->setSpacing(10);
    QDoubleSpinBox *spend =
        moneyField(&dialog, "LoyaltySpend", 1, 1000000, spendRule, currency + QLatin1Char(' '));
    QDoubleSpinBox *value =
        moneyField(&dialog, "LoyaltyValue", 0.01, 100000, valueRule, currency + QLatin1Char(' '));
    form->addRow(QStringLiteral("Spend to Earn 1 Point:"), spend);
    form->addRow(QStringLiteral("Redemption Value per Point:"), value);
    root->addLayout(form);
    // The rate is the value of a point divided by the spend that earns it. With 200 per point and
    // a value of 3, 100 points are worth 300 and the rate is 3 / 200 * 100 = 1.5%. The test for s
    // avoids a division by zero.
    const auto explain = [=] {
        const double s = spend->value(), v = value->value();
        const double rate = s > 0 ? v / s * 100.0 : 0.0;
        explanation->setText(
            QStringLiteral("Every %1 spent earns 1 Loyalty Point.\n100 Points = %2 discount at POS "
                           "(~%3% effective cashback reward).")
                .arg(formatCurrencyAmount(currency, s), formatCurrencyAmount(currency, v * 100),
                     QString::number(rate, 'f', 1)));
    };
    // Both fields feed the same text, because the rate depends on the two together.
    connect(spend, &QDoubleSpinBox::valueChanged, &dialog, explain);
    connect(value, &QDoubleSpinBox::valueChanged, &dialog, explain);
    // Fills the text for the stored rules, as no change signal has come yet.
    explain();
    root->addWidget(saveCancel(&dialog));
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    // The rules are written as they are reported: a write that fails says so
    // and is not announced as saved.
    const bool saved = m_vault->writeSecureValue(QStringLiteral("loyalty_spend_per_point"),
                                                 QString::number(spend->value(), 'f', 2)) &&
                       m_vault->writeSecureValue(QStringLiteral("loyalty_value_per_point"),
                                                 QString::number(value->value(), 'f', 2));
    if (!saved) {
        showToast(
            this, QStringLiteral("Loyalty Rules Not Saved"),
            QStringLiteral("The vault could not store the loyalty rules; the previous rules still apply."),
            true);
        return;
    }
    // Reached after both writes have succeeded, so the message quotes values that are in the
    // vault.
    showToast(this, QStringLiteral("Loyalty Rules Saved"),
              QStringLiteral("1 pt per %1 · 1 pt = %2")
                  .arg(formatCurrencyAmount(currency, spend->value()),
                       formatCurrencyAmount(currency, value->value())),
              false);
}

// Asks before it deletes, and any answer but yes leaves the account alone. The name is read again
// after the deletion, so customer must not refer to an entry that the deletion itself takes away.
void CustomersPage::removeCustomer(const Customer &customer)
{
    if (!m_vault || !fullAccess("customers.directory")) return;
    if (!questions().askYesNo(this, QStringLiteral("Remove Customer"),
                              QStringLiteral("Remove ") + customer.name + QLatin1Char('?')))
        return;
    QString error;
    // When the vault refuses, its reason is shown and the removal is not announced.
    if (!m_vault->deleteCustomer(tenantId(), customer.id, &error)) {
        showToast(this, QStringLiteral("Customer Not Removed"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Customer removed"), customer.name, false);
}

} // namespace solvanta
