// Completing the sale: the checkout buttons and the last-sale banner, the
// right to sell, the tender step of the chosen method, the credit-limit and
// duplicate-code approvals, the posting (with the wallet draw and the voucher
// redemption in the same transaction) and the after-sale steps.
#include "pages/pos/PosPage.h"

#include "pages/pos/EllipsisLabel.h"

#include "data/sales/PaymentCodes.h"
#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "platform/access/RoleTemplates.h"
#include "vault/TillHold.h"
#include "vault/WriteConnection.h"
#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrinterResolution.h"
#include "services/payments/IntegrationGateway.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace solvanta {

namespace {

bool sameMethod(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString amount(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', 2);
}

} // namespace

void PosPage::buildChangeReminder(QFrame *card, QVBoxLayout *layout)
{
    m_changeReminderFrame = new QFrame(card);
    m_changeReminderFrame->setStyleSheet(QStringLiteral(
        "QFrame { background-color: rgba(16, 185, 129, 0.13); border: 1.5px solid rgba(16, 185, "
        "129, 0.45); border-radius: 10px; }"));
    auto *row = new QHBoxLayout(m_changeReminderFrame);
    row->setContentsMargins(10, 2, 6, 2);
    row->setSpacing(8);
    row->addWidget(createInlineGlyphIcon(0xF51E, QStringLiteral("#059669"), 15, m_changeReminderFrame));
    // One line, so the cart and the tenders keep their room: what does not
    // fit gives way a whole figure at a time (what was tendered, then the
    // sale's number, then its total), so the change to give and every figure
    // still shown read whole; the whole sentence is the strip's tool tip.
    auto *reminder = new EllipsisLabel(QString(), m_changeReminderFrame, Qt::ElideMiddle);
    reminder->giveWayByParts(QStringLiteral("  ·  "), {2, 0, 1});
    m_changeReminderLabel = reminder;
    m_changeReminderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_changeReminderLabel->setStyleSheet(QStringLiteral(
        "font-size: 12px; font-weight: 700; color: #065F46; border: none; background: transparent;"));
    row->addWidget(m_changeReminderLabel, 1);
    auto *close = new QPushButton(m_changeReminderFrame);
    close->setObjectName(QStringLiteral("GhostIconBtn"));
    close->setFixedSize(20, 20);
    close->setIcon(glyphIcon(0xF00D, QColor("#059669"), 11));
    close->setToolTip(QStringLiteral("Dismiss change reminder"));
    connect(close, &QPushButton::clicked, m_changeReminderFrame, &QFrame::hide);
    row->addWidget(close);
    m_changeReminderFrame->hide();
    layout->addWidget(m_changeReminderFrame);
}

void PosPage::buildCheckoutButtons(QFrame *card, QVBoxLayout *layout)
{
    m_stkPromptButton = new QPushButton(QStringLiteral("  Prompt Customer on M-Pesa (STK Push)"), card);
    m_stkPromptButton->setIcon(glyphIcon(0xF3CD, QColor("#059669"), 14));
    m_stkPromptButton->setMinimumHeight(38);
    m_stkPromptButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgba(16, 185, 129, 0.14); color: #059669; border: 1px solid "
        "rgba(16, 185, 129, 0.4); border-radius: 10px; font-weight: 800; font-size: 12.5px; }QPushButton:hover { "
        "background-color: rgba(16, 185, 129, 0.24); }"));
    m_stkPromptButton->hide();
    m_detailsLayout->addWidget(m_stkPromptButton);

    m_manualMpesaButton =
        new QPushButton(QStringLiteral("  Enter Customer Mobile && M-Pesa Transaction Code"), card);
    m_manualMpesaButton->setIcon(glyphIcon(0xF543, QColor("#0D9488"), 14));
    m_manualMpesaButton->setMinimumHeight(38);
    m_manualMpesaButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgba(13, 148, 136, 0.14); color: #0D9488; border: 1px solid "
        "rgba(13, "
        "148, 136, 0.42); border-radius: 10px; font-weight: 800; font-size: 12.5px; }QPushButton:hover { "
        "background-color: rgba(13, 148, 136, 0.24); }"));
    m_manualMpesaButton->hide();
    // Under the chips, where the tender's own controls sit.
    m_detailsLayout->addWidget(m_manualMpesaButton);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_completeSaleButton = new QPushButton(QStringLiteral("  Complete Sale (F9)"), card);
    m_completeSaleButton->setObjectName(QStringLiteral("AccentBtn"));
    m_completeSaleButton->setIcon(glyphIcon(0xF058, QColor("#FFFFFF"), 16));
    m_completePrintButton = new QPushButton(QStringLiteral("  Complete && Print Receipt"), card);
    m_completePrintButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_completePrintButton->setIcon(glyphIcon(0xF02F, QColor("#FFFFFF"), 15));
    for (QPushButton *b : {m_completeSaleButton, m_completePrintButton}) {
        b->setMinimumHeight(40);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(b, 1);
    }
    layout->addLayout(row);
}

bool PosPage::restoreHoldsTheTill()
{
    // A restore or an import writes the vault for some seconds: no sale
    // begins meanwhile, so none is refused half-way (after the customer has paid).
    if (!m_vault) return false;
    const TillHeld held = tillHeldBy(*m_vault);
    if (held.title.isEmpty()) return false;
    showToast(this, held.title, held.text, true);
    return true;
}

QString PosPage::businessName() const
{
    return m_vault ? m_vault->loadTenantProfile().name.trimmed() : QString();
}

void PosPage::completeCheckout(bool printOrPdfAfter)
{
    completeCheckout(printOrPdfAfter, QString());
}

void PosPage::completeCheckout(bool printOrPdfAfter, const QString &confirmedPayRef)
{
    if (!m_vault) return;
    // 1-2: the right to sell, and something to sell.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("pos.checkout")) < FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role is not permitted to complete sales."), true);
        return;
    }
    if (m_cartLines.empty()) {
        showToast(this, QStringLiteral("Cart is empty"),
                  QStringLiteral("Scan or add at least one product to complete a sale."), true);
        return;
    }
    // A cart another operator rang is never posted as this operator's sale.
    if (!m_cartOperatorKey.isEmpty() && m_cartOperatorKey != operatorKey()) {
        onOperatorChanged();
        return;
    }
    if (restoreHoldsTheTill()) return;
    // From here until the sale is stored (or the cashier gives it up) the
    // vault's background writers stand back, so the sale's commit waits for
    // no other commit or fold once the customer has paid.
    std::optional<WriteTurn::SaleDue> tendering(std::in_place, vaultWriteTurn(*m_vault));
    // 3: the figures of this checkout.
    int pointsRedeemed = 0;
    const double loyalty = loyaltyRedemption(&pointsRedeemed);
    const double due = amountDue();
    const QString currency = baseCurrency();
    const QString tenant = tenantId();
    // A payment taken for this cart before its sale was stored: the sale is
    // stored with it, by the tender it paid, and the customer is asked for
    // nothing again.
    const bool paidBefore = !m_confirmedPayment.isEmpty();
    if (paidBefore && std::abs(m_confirmedPayment.amount - due) > 0.005) {
        showToast(this, QStringLiteral("Customer Has Already Paid"),
                  QStringLiteral("This customer has already paid %1, and the cart now comes to %2 %3. Put the cart "
                                 "back as it was paid to complete the sale.")
                      .arg(paidSummary(), currency, amount(due)),
                  true);
        return;
    }
    // Stored with a payment only for the goods it paid for, or on the cashier's word.
    if (!mayApplyPaymentToCart()) return;
    const QString method = paidBefore ? m_confirmedPayment.method : m_paymentMethod;
    QString payRef = confirmedPayRef.trimmed();
    QString mpesaMode, mpesaPhone;
    double cashTendered = 0, change = 0;
    QJsonArray splitTenders;
    CheckoutDraws draws;
    m_pendingOverrides.clear();
    const bool savedCustomer = m_customerMatched && !m_matchedCustomer.id.trimmed().isEmpty();

    // 4: the tender step of the method.
    if (paidBefore) {
        const ConfirmedPayment &paid = m_confirmedPayment;
        // A split's reference is its M-Pesa leg's, stored with the leg only.
        payRef = paid.split_tenders.isEmpty() ? paid.reference : QString();
        mpesaMode = paid.mpesa_mode;
        mpesaPhone = paid.mpesa_phone;
        splitTenders = paid.split_tenders;
        cashTendered = paid.cash_tendered;
        change = paid.change_due;
        m_pendingOverrides = m_confirmedApprovals;
    } else if (sameMethod(method, "Wallet")) {
        if (!savedCustomer) {
            showToast(
                this, QStringLiteral("Saved Customer Required for Wallet Tender"),
                QStringLiteral("Click Pick to select a customer with an active Prepayment Wallet / Store "
                               "Credit."),
                true);
            m_customerNameEdit->setFocus();
            return;
        }
        const double balance = m_vault->customerWalletBalance(tenant, m_matchedCustomer.id);
        if (due > balance + 0.01) {
            showToast(this, QStringLiteral("Insufficient Prepayment Wallet Balance"),
                      QStringLiteral("%1 has %2 %3 in their Wallet (Total Due: %2 %4). Top up in Customers › "
                                     "Wallets or use Split Tender.")
                          .arg(m_matchedCustomer.name, currency, amount(balance), amount(due)),
                      true);
            return;
        }
        // Drawn inside the sale's own transaction (below).
        draws.walletCustomerId = m_matchedCustomer.id;
    } else if (sameMethod(method, "Credit")) {
        if (m_customerNameEdit->text().trimmed().isEmpty() &&
            m_customerPhoneEdit->text().trimmed().isEmpty()) {
            showToast(this, QStringLiteral("Customer Required for Credit ('Deni') Sale"),
                      QStringLiteral("Enter the customer's Name & Phone (or click Pick) before selling on "
                                     "Credit."),
                      true);
            return;
        }
        if (savedCustomer) {
            const CreditLimitCheck credit = m_vault->checkCreditLimit(tenant, m_matchedCustomer.id, due);
            const double owed = credit.owed;
            const double limit = credit.limit;
            if (credit.exceeded) {
                // 5: over the limit. The operator at the till needs the right
                // to change customer accounts, whatever account is signed in;
                // otherwise a manager approves with a PIN now.
                const QString what =
                    QStringLiteral("Over-limit credit of %1 %2 for %3 (owes %1 %4, limit %1 %5)")
                        .arg(currency, amount(due), m_matchedCustomer.name, amount(owed), amount(limit));
                QString approver;
                CheckoutApproval approval;
                approval.eventType = QStringLiteral("credit_limit_override");
                approval.subject = m_matchedCustomer.id;
                approval.amount = due;
                if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("customers.directory")) >=
                    FullAccess) {
                    if (!questions().askYesNo(
                            this, QStringLiteral("Approve Over-Limit Credit ('Deni') Sale?"),
                            QStringLiteral(
                                "%1 currently owes %2 %3, and this sale of %2 %4 will exceed their credit "
                                "limit of %2 %5.\n\nProceed and post to customer's debt statement "
                                "anyway?")
                                .arg(m_matchedCustomer.name, currency, amount(owed), amount(due),
                                     amount(limit))))
                        return;
                    QString why;
                    if (!m_vault->approveAsOperator(tenant, QStringLiteral("customers.directory"), what, &approval,
                                                    &why)) {
                        showToast(this, QStringLiteral("Approval Refused"), why, true);
                        return;
                    }
                } else {
                    if (!questions().askYesNo(
                            this, QStringLiteral("Customer Credit Limit Exceeded"),
                            QStringLiteral(
                                "%1 already owes %2 %3 (Credit Limit: %2 %4).\nAsk a Manager or Owner "
                                "to approve or collect a payment first.\n\nApprove now with a "
                                "manager's PIN?")
                                .arg(m_matchedCustomer.name, currency, amount(owed), amount(limit))))
                        return;
                    if (!askManagerApproval(this, QStringLiteral("customers.directory"), what, &approver,
                                            &approval))
                        return;
                }
                // The vault records the approval with the sale, naming who gave it.
                draws.approvals.push_back(approval);
            }
        }
    } else if (sameMethod(method, "Split")) {
        if (due > 0.001 &&
            !promptSplitTender(currency, printOrPdfAfter, &splitTenders, &cashTendered, &change, due))
            return;
    } else if (sameMethod(method, "M-Pesa")) {
        if (due > 0.001) {
            bool typedCode = false;
            if (payRef.isEmpty()) {
                if (!m_gateway || !m_gateway->isMpesaStkActivated()) {
                    showToast(
                        this, QStringLiteral("M-Pesa STK Not Verified"),
                        QStringLiteral("Verify your Paystack, Safaricom Daraja, or Managed M-Pesa gateway in "
                                       "Settings -> Payments & SMS first."),
                        true);
                    return;
                }
                QString phone;
                if (!runMpesaPrompt(this, m_customerPhoneEdit->text().trimmed(), due,
                                    QStringLiteral("POS Checkout — ") + businessName(), &payRef, &phone, &typedCode))
                    return;
                if (!phone.isEmpty()) {
                    m_customerPhoneEdit->setText(phone);
                    refreshCustomerSummary();
                }
            }
            // A code the cashier typed is a manual payment, whatever screen it was typed on.
            mpesaMode = typedCode ? QStringLiteral("manual") : QStringLiteral("stk");
            mpesaPhone = normalizePhoneNumber(m_customerPhoneEdit->text().trimmed(), QStringLiteral("KE"));
        }
    } else if (sameMethod(method, "Cash")) {
        if (due > 0.001 && !promptCashTender(currency, printOrPdfAfter, &cashTendered, &change, due)) return;
    } else if (sameMethod(method, "M-Pesa Manual")) {
        if (due > 0.001) {
            QString phone, code;
            if (!promptMpesaManualPayment(currency, printOrPdfAfter, &phone, &code, due)) return;
            if (!phone.isEmpty()) {
                m_customerPhoneEdit->setText(phone);
                refreshCustomerSummary();
            }
            payRef = code;
            mpesaMode = QStringLiteral("manual");
            mpesaPhone = normalizePhoneNumber(phone, QStringLiteral("KE"));
        }
    }
    // From here the customer has paid what the tender took: it stays with the
    // cart until the sale is stored.
    if (!paidBefore) {
        ConfirmedPayment taken;
        taken.method = method;
        taken.reference = payRef;
        for (const QJsonValue &leg : std::as_const(splitTenders)) {
            if (!taken.reference.isEmpty()) break;
            taken.reference = leg.toObject().value(QLatin1String("reference")).toString().trimmed();
        }
        taken.mpesa_mode = mpesaMode;
        taken.typed_code = mpesaMode == QLatin1String("manual");
        taken.mpesa_phone = mpesaPhone;
        taken.amount = due;
        taken.currency = currency;
        taken.split_tenders = splitTenders;
        taken.cash_tendered = cashTendered;
        taken.change_due = change;
        if (!taken.isEmpty()) keepConfirmedPayment(taken, m_pendingOverrides);
    }
    for (const CheckoutApproval &override : std::as_const(m_pendingOverrides))
        draws.approvals.push_back(override);
    m_pendingOverrides.clear();

    // 7: the document.
    FinancialDocument doc;
    doc.tenant_id = tenant;
    doc.currency = currency;
    doc.customer_name = m_customerNameEdit->text().trimmed();
    doc.customer_phone = m_customerPhoneEdit->text().trimmed();
    doc.payment_method = method;
    QJsonObject meta;
    if (savedCustomer) meta.insert(QStringLiteral("customer_id"), m_matchedCustomer.id);
    if (!payRef.isEmpty()) meta.insert(QStringLiteral("payment_reference"), payRef);
    if (!mpesaMode.isEmpty()) meta.insert(QStringLiteral("mpesa_mode"), mpesaMode);
    if (!mpesaPhone.isEmpty()) meta.insert(QStringLiteral("mpesa_phone"), mpesaPhone);
    if ((sameMethod(method, "Cash") || sameMethod(method, "Split")) && cashTendered > 0.001) {
        meta.insert(QStringLiteral("cash_tendered"), cashTendered);
        meta.insert(QStringLiteral("change_due"), change);
    }
    if (!splitTenders.isEmpty()) meta.insert(QStringLiteral("split_tenders"), splitTenders);
    if (pointsRedeemed > 0 && loyalty > 0.005) {
        meta.insert(QStringLiteral("points_redeemed"), pointsRedeemed);
        meta.insert(QStringLiteral("loyalty_discount_amt"), loyalty);
    }
    QString promoLabel;
    const double promo = promoDiscount(&promoLabel);
    if (promo > 0.005) {
        meta.insert(QStringLiteral("promo_discount_amt"), promo);
        if (!promoLabel.isEmpty()) meta.insert(QStringLiteral("promo_summary"), promoLabel);
        if (!m_appliedVoucherCode.isEmpty()) {
            meta.insert(QStringLiteral("promo_code"), m_appliedVoucherCode);
            // The code's own part of the promotion: what the automatic
            // promotions left, never more than it gave on this cart.
            const double total = cartGrandTotal();
            const double automatic = std::min(m_vault->computePromotionDiscount(tenant, m_cartLines), total);
            draws.voucherCode = m_appliedVoucherCode;
            draws.voucherDiscount = std::max(0.0, promo - automatic);
        }
    }
    const QString repId = salesRepId();
    if (!repId.isEmpty()) {
        meta.insert(QStringLiteral("salesperson_id"), repId);
        for (const StaffMember &m : m_vault->listStaffMembers(tenant)) {
            if (m.id == repId) {
                meta.insert(QStringLiteral("salesperson_name"), m.name);
                break;
            }
        }
    }
    // The table or room whose bill this sale pays.
    if (const QString space = cartTabSpace(); !space.isEmpty()) meta.insert(QStringLiteral("hospitality_space"), space);
    if (!meta.isEmpty()) doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));

    // 8: the lines, re-priced at the customer's tier.
    const std::vector<CartLine> lines =
        till_pricing::linesAtCustomerPrices(m_cartLines, savedCustomer ? &m_matchedCustomer : nullptr);

    // 9: the posting, with the wallet and the voucher in the same transaction.
    QString error;
    const bool stored = m_vault->completeTillSale(doc, lines, draws, &error);
    tendering.reset();
    if (!stored) {
        QString text = error.isEmpty() ? QStringLiteral("Please try again.") : error + QStringLiteral(" Please try again.");
        if (!m_confirmedPayment.isEmpty()) {
            text += QStringLiteral("\nThe customer's payment (%1) stays with this cart: Complete Sale stores the sale "
                                   "with it, without asking the customer again.")
                        .arg(m_confirmedPayment.reference);
            // The draft keeps the payment too, should the program end first.
            saveCartDraft();
        }
        showToast(this, QStringLiteral("Unable to complete sale"), text, true);
        return;
    }
    dropConfirmedPayment();

    // After the posting: each step stands on its own and none undoes the sale.
    emit saleCompleted();
    if (!m_appliedVoucherCode.isEmpty()) {
        m_appliedVoucherCode.clear();
        const QSignalBlocker block(m_voucherEdit);
        m_voucherEdit->clear();
    }
    const QJsonObject posted = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    const int earned = posted.value(QLatin1String("points_earned")).toInt();
    const int balance = posted.value(QLatin1String("customer_points_balance")).toInt();
    const PosHardwareConfig config = m_hardware ? m_hardware->loadConfig() : PosHardwareConfig();
    const bool printWanted = printOrPdfAfter || config.auto_print_pos_receipt;
    const bool cash = sameMethod(method, "Cash");
    bool drawerByReceipt = false;
    std::shared_ptr<SaleDrawer> drawer; // the pulse, sent now on the print worker
    if (m_hardware && config.auto_open_on_cash &&
        (cash || (sameMethod(method, "Split") && cashTendered > 0.01) || change > 0.005)) {
        // Whether the receipt printer is a device is known without asking
        // the print system (every answer it could give is a queue).
        if (printWanted && config.cash_drawer_mode == QLatin1String("printer_rj11") &&
            !directReceiptPrinterUri(config, m_hardware->devices(), m_hardware->deviceRoot()).isEmpty())
            drawerByReceipt = true;
        else
            drawer = openDrawerBeside(doc.doc_number);
    }

    if (cash && m_changeReminderFrame && m_changeReminderLabel) {
        m_changeReminderLabel->setText(
            QStringLiteral("Last Sale (%1)  ·  Total: %2 %3  ·  Tendered: %2 %4  ·  GIVE CHANGE: %2 %5")
                .arg(doc.doc_number, currency, amount(doc.grand_total), amount(cashTendered),
                     amount(change)));
        m_changeReminderLabel->setToolTip(m_changeReminderLabel->text());
        m_changeReminderFrame->show();
    } else if (m_changeReminderFrame) {
        m_changeReminderFrame->hide();
    }

    // The cart is empty and the till ready for the next customer, before a
    // print dialog can open over it.
    m_cartLines.clear();
    {
        const QSignalBlocker nameBlock(m_customerNameEdit);
        const QSignalBlocker phoneBlock(m_customerPhoneEdit);
        m_customerNameEdit->clear();
        m_customerPhoneEdit->clear();
    }
    m_cashTenderedEdit->clear();
    {
        const QSignalBlocker block(m_redeemPointsCheck);
        m_redeemPointsCheck->setChecked(false);
    }
    refreshCustomerSummary();
    renderCart();
    m_searchEdit->setFocus(Qt::OtherFocusReason);
    m_searchEdit->selectAll();

    // The fiscal signature; a receipt printed by itself waits for its code (a
    // receipt that also pulses the drawer prints now, so the drawer opens).
    const bool printWaits = signAfterSale(doc, printWanted && !drawerByReceipt, printOrPdfAfter);

    bool receiptPrinted = false;
    QString printStatus;
    if (printWaits) {
        printStatus = QStringLiteral("Prints once the fiscal device has answered.");
        receiptPrinted = true;
    } else if (printWanted) {
        // Built and handed to the printer on the print worker; its outcome
        // comes as a toast of its own.
        printSaleReceipt(doc, printOrPdfAfter, drawerByReceipt, drawer);
    }

    const bool credit = sameMethod(method, "Credit");
    // The SMS receipt, once the sale is stored; its answer is not awaited and
    // a failed SMS changes nothing about the sale.
    if (m_gateway && !doc.customer_phone.trimmed().isEmpty()) {
        const MspaceSmsConfig sms = m_gateway->loadMspaceSmsConfig();
        if (!sms.username.trimmed().isEmpty() && !sms.sender_id.trimmed().isEmpty() &&
            !sms.api_key.trimmed().isEmpty()) {
            const QString shop = m_vault->loadTenantProfile().name;
            QString text =
                credit ? QStringLiteral("Thank you for shopping at %1! Credit Invoice %2: %3 %4 posted to your account.")
                             .arg(shop, doc.doc_number, doc.currency, amount(doc.grand_total))
                       : QStringLiteral("Thank you for shopping at %1! Receipt %2: %3 %4 (%5).")
                             .arg(shop, doc.doc_number, doc.currency, amount(doc.grand_total), method);
            if (earned > 0) text += QStringLiteral(" Earned +%1 Loyalty Pts (Bal: %2 pts).").arg(earned).arg(balance);
            m_gateway->sendSms(doc.customer_phone, text, {});
        }
    }
    QString message;
    if (cash)
        message = QStringLiteral("Tendered: %1 %2  ·  Change: %1 %3")
                      .arg(currency, amount(cashTendered), amount(change));
    else if (credit)
        message = QStringLiteral("Credit ('Deni') Invoice %1 %2 posted to %3's account")
                      .arg(currency, amount(doc.grand_total),
                           doc.customer_name.isEmpty() ? doc.customer_phone : doc.customer_name);
    else
        message = QStringLiteral("%1 %2 paid via %3%4")
                      .arg(currency, amount(doc.grand_total), method,
                           payRef.isEmpty() ? QString() : QStringLiteral(" (") + payRef + QLatin1Char(')'));
    if (earned > 0) message += QStringLiteral("  ·  +%1 Loyalty Pts (Bal: %2)").arg(earned).arg(balance);
    // A receipt waiting for the fiscal code; the drawer's and the printer's
    // outcomes come later, in toasts of their own.
    if (printWanted && receiptPrinted && !printStatus.isEmpty())
        message += QStringLiteral("\nReceipt ") + printStatus.left(1).toLower() + printStatus.mid(1);
    showToast(this,
              (credit ? QStringLiteral("Credit Sale Recorded — ") : QStringLiteral("Sale completed — ")) +
                  doc.doc_number,
              message, false);
}

bool PosPage::askManagerApproval(QWidget *parent, const QString &permissionKey, const QString &what,
                                 QString *approverName, CheckoutApproval *approval)
{
    const QString tenant = tenantId();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ManagerApproval"));
    dialog.setWindowTitle(QStringLiteral("Manager Approval Required"));
    dialog.setMinimumWidth(420);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(12);
    auto *text = new QLabel(what, &dialog);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    auto *manager = new QComboBox(&dialog);
    manager->setObjectName(QStringLiteral("ApproverCombo"));
    for (const StaffMember &m : m_vault->listStaffMembers(tenant)) {
        if (m.status.compare(QLatin1String("active"), Qt::CaseInsensitive) != 0 || m.card_revoked ||
            m.login_pin_hash.trimmed().isEmpty())
            continue;
        const QString slug = m_vault->staffMemberRoleSlug(tenant, m.id);
        if (!isFullAccessRoleSlug(slug) && slug != QLatin1String("manager")) continue;
        manager->addItem(m.name + QStringLiteral(" (") + m.employee_id + QLatin1Char(')'), m.id);
    }
    auto *pin = new QLineEdit(&dialog);
    pin->setObjectName(QStringLiteral("ApproverPin"));
    pin->setEchoMode(QLineEdit::Password);
    pin->setMinimumHeight(38);
    form->addRow(QStringLiteral("Manager:"), manager);
    form->addRow(QStringLiteral("Manager PIN:"), pin);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Approve"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    pin->setFocus();
    if (manager->count() == 0) {
        showToast(this, QStringLiteral("No Manager Available"),
                  QStringLiteral("No active manager with a Login PIN can approve this on this till."), true);
        return false;
    }
    if (questions().runDialog(&dialog) != QDialog::Accepted) return false;
    const QString memberId = manager->currentData().toString();
    QString error;
    if (!m_vault->verifyManagerApproval(tenant, memberId, pin->text(), permissionKey, what, &error, approval)) {
        showToast(this, QStringLiteral("Approval Refused"),
                  error.isEmpty() ? QStringLiteral("The manager PIN is incorrect.") : error, true);
        return false;
    }
    if (approverName) *approverName = manager->currentText();
    return true;
}

bool PosPage::clearMpesaCode(QWidget *parent, const QString &code, double amount, CheckoutApproval *override)
{
    const QString typed = code.trimmed().toUpper();
    FinancialDocument earlier;
    // The reference index: single tenders and every split leg, no decrypting pass.
    if (!m_vault || !m_vault->findDocumentByPaymentReference(tenantId(), typed, &earlier)) return true;
    if (!questions().askYesNo(
            parent, QStringLiteral("Duplicate M-Pesa Transaction Code"),
            QStringLiteral("M-Pesa code %1 was already recorded on receipt %2.\n\nVerify the "
                           "customer's SMS carefully. A manager can approve using this code "
                           "again with their PIN. Ask for approval?")
                .arg(typed, earlier.doc_number)))
        return false;
    const QString what =
        QStringLiteral("Reuse of M-Pesa code %1 already recorded on %2").arg(typed, earlier.doc_number);
    // The vault issues a one-time approval for this code and amount; the sale
    // spends it and records it.
    CheckoutApproval approval;
    approval.eventType = QStringLiteral("mpesa_duplicate_override");
    approval.subject = typed;
    approval.amount = amount;
    QString approver;
    if (!askManagerApproval(parent, QStringLiteral("pos.checkout"), what, &approver, &approval)) return false;
    if (override) *override = approval;
    return true;
}

} // namespace solvanta
