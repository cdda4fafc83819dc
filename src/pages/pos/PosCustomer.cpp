// The customer of the sale: matching the typed name or phone to a saved
// account, its summary line, and the saved-customer picker.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "pages/pos/CustomerPickerModel.h"
#include "records/SalesModules.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace solvanta {

// Ties the customer typed on the sale page to a saved account and shows what that account holds.
// The trimmed name and phone fields are the starting point: refreshCustomerSummary looks them up,
// keeps the result in m_customerMatched and m_matchedCustomer, rebuilds the summary line and
// redraws the cart. The picker is another way to fill the same two fields, so a picked customer
// goes through the same lookup as a typed one. While the picker is open, its search box and table
// are reached through m_pickerSearch and m_pickerTable, which must be set before the list is
// refreshed.
void PosPage::refreshCustomerSummary()
{
    if (!m_vault || !m_customerPanel) return;
    const QString name = m_customerNameEdit->text().trimmed();
    const QString phone = m_customerPhoneEdit->text().trimmed();
    Customer found;
    m_customerMatched = m_vault->findCustomer(tenantId(), phone, name, &found);
    if (!m_customerMatched) {
        m_matchedCustomer = Customer();
        // Unticking would otherwise emit toggled; with the signal blocked, the cart is redrawn by
        // the renderCart call below, once the old customer has been cleared.
        const QSignalBlocker block(m_redeemPointsCheck);
        m_redeemPointsCheck->setChecked(false);
        m_customerPanel->hide();
        renderCart();
        return;
    }
    m_matchedCustomer = found;
    const QString currency = baseCurrency();
    const QLocale english(QLocale::English);
    const double wallet = m_vault->customerWalletBalance(tenantId(), found.id);
    const double perPoint = till_pricing::loyaltyValuePerPoint(
        m_vault->readSecureValue(QStringLiteral("loyalty_value_per_point"), QStringLiteral("1")));

    // The points' worth is shown without decimals: 120 points at 0.5 each read as 60.
    QString text = QStringLiteral("★ %1  ·  %2 Loyalty Pts (= %3 %4)")
                       .arg(found.name)
                       .arg(found.loyalty_points)
                       .arg(currency, english.toString(found.loyalty_points * perPoint, 'f', 0));
    // Half a cent is the cut-off because a smaller amount would print as 0.00; a wallet of 0.004
    // adds nothing to the line.
    if (wallet > 0.005)
        text += QStringLiteral("  ·  Wallet: %1 %2").arg(currency, english.toString(wallet, 'f', 2));
    if (found.hasTierPricing()) text += QStringLiteral("  ·  Tier: %1").arg(found.tierLabel());
    CustomerMembership pass;
    if (m_vault->findActiveMembership(tenantId(), found.id, &pass)) {
        // The first ten characters are the date part of an ISO timestamp, so a stored time of day
        // does not stop the parse.
        const QDate expiry = QDate::fromString(pass.expiry_date.left(10), Qt::ISODate);
        const qint64 daysLeft = expiry.isValid() ? m_vault->clock().today().daysTo(expiry) : -999;
        text += QStringLiteral("  ·  Pass: %1 (%2d left)").arg(pass.plan_name).arg(daysLeft);
    }
    const double debt = m_vault->customerBalanceDue(tenantId(), found.id);
    // A credit limit alone is enough to show this part: no debt and a limit of 5000 give 0.00 owed
    // with a limit of 5,000.
    if (debt > 0.005 || found.credit_limit > 0.005) {
        text += QStringLiteral("  ·  Deni Owed: %1 %2").arg(currency, english.toString(debt, 'f', 2));
        if (found.credit_limit > 0.005)
            text +=
                QStringLiteral(" / Limit: %1 %2").arg(currency, english.toString(found.credit_limit, 'f', 0));
    }
    m_customerSummaryLabel->setText(text);

    // With points to redeem, only the caption changes; a tick the cashier has already set stays.
    if (found.loyalty_points > 0) {
        const QString caption = QStringLiteral("Redeem %1 pts").arg(found.loyalty_points);
        m_redeemPointsCheck->setText(caption);
        m_redeemPointsCheck->setProperty("sd_orig_text", caption);
        m_redeemPointsCheck->show();
    } else {
        // A hidden box must not stay ticked, or redemption would remain switched on with no
        // visible way to turn it off.
        const QSignalBlocker block(m_redeemPointsCheck);
        m_redeemPointsCheck->setChecked(false);
        m_redeemPointsCheck->hide();
    }
    m_customerPanel->show();
    renderCart();
}

// Runs once before the dialog opens and again on each change of the search text.
void PosPage::refreshCustomerPickerList()
{
    if (!m_pickerSearch || !m_pickerTable) return;
    auto *model = qobject_cast<CustomerPickerModel *>(m_pickerTable->model());
    if (!model) return;
    model->setQuery(m_pickerSearch->text());
    // Preselecting the first match lets the cashier type and confirm without touching the table.
    if (model->rowCount() > 0) m_pickerTable->selectRow(0);
}

// Runs the picker modally and changes the sale only after an accepted choice that passes the cart
// permission check.
void PosPage::openCustomerPickerDialog()
{
    if (!m_vault) return;
    std::vector<Customer> customers = m_vault->listCustomers(tenantId());
    if (customers.empty()) {
        showToast(this, QStringLiteral("No Saved Customers Yet"),
                  QStringLiteral(
                      "Type the customer's Name & Phone directly — they will be auto-enrolled into Loyalty "
                      "Points on checkout!"),
                  false);
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CustomerPicker"));
    dialog.setWindowTitle(QStringLiteral("Select Saved Customer (Loyalty & Credit Account)"));
    dialog.resize(620, 420);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto *search = new QLineEdit(&dialog);
    search->setObjectName(QStringLiteral("CustomerSearch"));
    search->setPlaceholderText(QStringLiteral("Search customer by name or phone..."));
    addLineEditGlyph(search, 61442, QColor("#64748B"));
    layout->addWidget(search);
    auto *model = new CustomerPickerModel(&dialog);
    // What every customer owes, read once for the whole list: the filter then
    // only narrows rows already in memory.
    std::vector<double> owed = m_vault->customerBalancesDue(tenantId(), customers);
    // The customers are moved into the model here, so their balances have to be read first and the
    // local list must not be used afterwards.
    model->setCustomers(std::move(customers), std::move(owed), baseCurrency());
    auto *table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("CustomerTable"));
    table->setModel(model);
    styleDataTable(table, 42);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(42);
    // Precision 0 measures only the visible rows when sizing columns to their contents, which
    // keeps a long customer list quick to lay out.
    table->horizontalHeader()->setResizeContentsPrecision(0);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < CustomerPickerModel::ColumnCount; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Select Customer"));
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    m_pickerSearch = search;
    m_pickerTable = table;
    // The dialog is the connection's context, so the link ends when the dialog is destroyed.
    connect(search, &QLineEdit::textChanged, &dialog, [this] { refreshCustomerPickerList(); });
    connect(table, &QTableView::doubleClicked, &dialog, &QDialog::accept);
    refreshCustomerPickerList();

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    const QModelIndex current = table->currentIndex();
    // The chosen customer is looked up by row in the model, which the dialog owns, so it is used
    // before this method returns. A search with no matches leaves no valid row, and the sale stays
    // as it was.
    const Customer *chosen = current.isValid() ? model->customerAt(current.row()) : nullptr;
    if (!chosen) return;
    // The customer reprices the cart: the same right as changing it.
    if (!canChangeCart(true)) return;
    m_customerNameEdit->setText(chosen->name);
    m_customerPhoneEdit->setText(chosen->phone);
    // Both fields must be filled first, since the lookup reads them again; the draft is saved
    // last, with the new customer in place.
    refreshCustomerSummary();
    saveCartDraft();
}

} // namespace solvanta
