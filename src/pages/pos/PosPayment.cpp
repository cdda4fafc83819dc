// How the customer pays: the tender chips the settings switch on, the chosen
// method, the quick-cash buttons and the change line.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "pages/pos/TenderSwitches.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/SharedWidgets.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace solvanta {

namespace {

// One method chip's offer for a single refresh: key is both the name looked up in m_paymentChips
// and the name tenders are compared by, and on says whether the cashier may pick it now. The
// pointer is not owned; it is only ever set to string literals.
struct MethodSwitch {
    const char *key;
    bool on;
};

} // namespace

// Reads the switches afresh on each call, shows and lays out the chips that are on, then settles
// the chosen method through selectPaymentMethod(). The chips must be shown or hidden before that
// last step, because selectPaymentMethod() picks only among chips that are not hidden.
void PosPage::refreshPaymentMethodChips()
{
    const TenderSwitches settings = loadTenderSwitches(m_vault);
    // STK prompts need a verified provider.
    const bool stkOn = settings.mpesa_stk && stkAvailable();
    // Wallet and Split have chips of their own outside the grid, so they stay out of the table
    // below and are handled by name wherever a method is looked up.
    m_walletChip->setVisible(settings.wallet);
    m_splitChip->setVisible(settings.split_tender);
    // The order here is both the order in the grid and the order of fallback.
    // selectPaymentMethod() lists the same names in the same order, so a method added or moved
    // here must be changed there too.
    const MethodSwitch methods[] = {{"Cash", settings.cash},
                                    {"M-Pesa", stkOn},
                                    {"M-Pesa Manual", settings.mpesa_manual},
                                    {"Card", settings.card},
                                    {"Bank Transfer", settings.bank_transfer},
                                    {"Credit", settings.credit}};

    // Deleting a layout item frees only the grid's slot; the button itself lives on and is placed
    // again below.
    while (QLayoutItem *item = m_paymentChipGrid->takeAt(0))
        delete item;
    // Stretches outlive the items: without this reset, going from three columns to two would leave
    // the third still taking its share of the width.
    for (int c = 0; c < 6; ++c)
        m_paymentChipGrid->setColumnStretch(c, 0);
    std::vector<QPushButton *> shown;
    for (const MethodSwitch &m : methods) {
        QPushButton *chip = m_paymentChips.value(QString::fromUtf8(m.key));
        if (!chip) continue;
        chip->setVisible(m.on);
        if (m.on) shown.push_back(chip);
    }
    const int n = int(shown.size());
    // Up to four chips share one row; more wrap in threes. With five shown, the last (i = 4) lands
    // in row 1, column 1. With none shown, columns is still 1.
    const int columns = n > 4 ? 3 : std::max(1, n);
    for (int i = 0; i < n; ++i) {
        m_paymentChipGrid->addWidget(shown[std::size_t(i)], i / columns, i % columns);
        // A chip the grid takes in for the first time is moved under it,
        // which hides it: show it again.
        shown[std::size_t(i)]->show();
    }
    for (int c = 0; c < columns; ++c)
        m_paymentChipGrid->setColumnStretch(c, 1);
    if (m_stkPromptButton && m_gateway)
        m_stkPromptButton->setText(QStringLiteral("  Prompt Customer on M-Pesa (%1)")
                                       .arg(m_gateway->mpesaStkProviderLabel()));

    // Keep the method while it is offered; otherwise the first one that is.
    auto allowed = [&](const QString &method) {
        for (const MethodSwitch &m : methods)
            if (method.compare(QString::fromUtf8(m.key), Qt::CaseInsensitive) == 0) return m.on;
        if (method.compare(QStringLiteral("Wallet"), Qt::CaseInsensitive) == 0) return settings.wallet;
        if (method.compare(QStringLiteral("Split"), Qt::CaseInsensitive) == 0) return settings.split_tender;
        // A name that is in neither the table nor the two above, an empty one included, counts as
        // not offered and is replaced below.
        return false;
    };
    if (allowed(m_paymentMethod)) {
        // Selected again even though it has not changed, so the check mark, the cash panel and the
        // prompt buttons match the chips just laid out.
        selectPaymentMethod(m_paymentMethod);
        return;
    }
    QString replacement;
    for (const MethodSwitch &m : methods) {
        if (m.on) {
            replacement = QString::fromUtf8(m.key);
            break;
        }
    }
    // With every tender off the name is still Cash: selectPaymentMethod() then finds no chip and
    // takes the name as given, so m_paymentMethod is never left empty here.
    if (replacement.isEmpty())
        replacement = settings.wallet
                          ? QStringLiteral("Wallet")
                          : (settings.split_tender ? QStringLiteral("Split") : QStringLiteral("Cash"));
    selectPaymentMethod(replacement);
}

// The result may differ from the request: asked for Card while its chip is hidden and Cash is the
// first one shown, it leaves m_paymentMethod as Cash. Callers that need the outcome must read
// m_paymentMethod afterwards.
void PosPage::selectPaymentMethod(const QString &method)
{
    QPushButton *match = nullptr;
    QPushButton *firstShown = nullptr;
    // The method chips in their offered order, then Wallet and Split: a
    // method that is switched off falls back to the first tender offered.
    std::vector<QPushButton *> chips;
    for (const char *key : {"Cash", "M-Pesa", "M-Pesa Manual", "Card", "Bank Transfer", "Credit"})
        chips.push_back(m_paymentChips.value(QString::fromLatin1(key)));
    chips.push_back(m_walletChip);
    chips.push_back(m_splitChip);
    for (QPushButton *chip : chips) {
        // isHidden() reflects the chip's own state, so this works even while the page around it is
        // not on screen; isVisible() would then reject every chip.
        if (!chip || chip->isHidden()) continue;
        if (!firstShown) firstShown = chip;
        if (!match && chip->property("payMethod").toString().compare(method, Qt::CaseInsensitive) == 0)
            match = chip;
    }
    QPushButton *chosen = match ? match : firstShown;
    if (chosen) {
        // The chip's own spelling is stored, so a request for "card" ends as "Card".
        m_paymentMethod = chosen->property("payMethod").toString();
        chosen->setChecked(true);
    } else {
        m_paymentMethod = method;
    }
    const bool cash = m_paymentMethod.compare(QStringLiteral("Cash"), Qt::CaseInsensitive) == 0;
    m_cashPanel->setVisible(cash);
    m_changeRow->setVisible(cash);
    if (m_stkPromptButton)
        m_stkPromptButton->setVisible(m_paymentMethod.compare(QStringLiteral("M-Pesa"), Qt::CaseInsensitive) == 0);
    if (m_manualMpesaButton)
        m_manualMpesaButton->setVisible(
            m_paymentMethod.compare(QStringLiteral("M-Pesa Manual"), Qt::CaseInsensitive) == 0);
    updateChangeDisplay();
}

void PosPage::onPaymentChipClicked(const QString &method)
{
    // A cart the customer has paid for keeps the tender that took the payment.
    if (!m_confirmedPayment.isEmpty() && method.compare(m_confirmedPayment.method, Qt::CaseInsensitive) != 0) {
        // The click may already have checked the other chip; selecting the paid method again moves
        // the check and the panels back.
        selectPaymentMethod(m_confirmedPayment.method);
        showToast(this, QStringLiteral("Customer Has Already Paid"),
                  QStringLiteral("This customer has already paid %1. Complete Sale stores the sale with this payment.")
                      .arg(paidSummary()),
                  true);
        return;
    }
    // A split's share already paid is taken only by the split.
    if (m_confirmedPayment.isEmpty() && !m_splitLeg.isEmpty() &&
        method.compare(QStringLiteral("Split"), Qt::CaseInsensitive) != 0) {
        selectPaymentMethod(QStringLiteral("Split"));
        showToast(this, QStringLiteral("Customer Has Already Paid"),
                  QStringLiteral("This customer has already paid %1. Split Tender takes it as the M-Pesa share.")
                      .arg(paidSummary()),
                  true);
        return;
    }
    selectPaymentMethod(method);
    // Saved only for a choice that went through; selectPaymentMethod() itself writes no draft.
    saveCartDraft();
}

// Zero or less means the exact amount due. A positive amount is added to the cash typed so far, or
// to the amount due when nothing usable is typed: with 850 due and an empty field, 100 gives
// 950.00, and a second press gives 1050.00.
void PosPage::onQuickCash(double amount)
{
    const double due = amountDue();
    if (amount <= 0) {
        m_cashTenderedEdit->setText(QString::number(due, 'f', 2));
    } else {
        QString current = m_cashTenderedEdit->text().trimmed();
        current.remove(QLatin1Char(','));
        const double typed = current.toDouble();
        m_cashTenderedEdit->setText(QString::number((typed > 0 ? typed : due) + amount, 'f', 2));
    }
    updateChangeDisplay();
}

// Works out the change line from the amount due and the cash field. Each branch sets text and
// style on both labels, so no colour lingers from the previous state.
void PosPage::updateChangeDisplay()
{
    if (!m_changeTitleLabel || !m_changeValueLabel || !m_vault) return;
    const QString currency = baseCurrency();
    const QLocale english(QLocale::English);
    const double due = amountDue();
    QString cashText = m_cashTenderedEdit->text().trimmed();
    cashText.remove(QLatin1Char(','));
    auto set = [](QLabel *label, const QString &text, const char *style) {
        label->setText(text);
        label->setStyleSheet(QString::fromUtf8(style));
    };
    // With nothing owed, the cash field is not looked at.
    if (due <= 0.001) {
        set(m_changeTitleLabel, QStringLiteral("Change / Balance to Customer"),
            "font-size: 12.5px; font-weight: 700; color: #64748B;");
        set(m_changeValueLabel, currency + QStringLiteral(" 0.00"),
            "font-size: 13.5px; font-weight: 700; color: #64748B;");
    } else if (!cashText.isEmpty()) {
        // With 850 due, 1,000 typed gives 150.00 to give back and 800 gives 50.00 still owed. Text
        // that is not a number reads as 0, so the whole amount shows as owed.
        const double difference = cashText.toDouble() - due;
        // Up to half a cent short counts as paid in full: 100.00 against 100.004 due is -0.004,
        // which std::max turns into 0.00 rather than a negative change.
        if (difference >= -0.005) {
            set(m_changeTitleLabel, QStringLiteral("Change / Balance to Give Back"),
                "font-size: 13px; font-weight: 800; color: #059669;");
            set(m_changeValueLabel,
                currency + QLatin1Char(' ') + english.toString(std::max(difference, 0.0), 'f', 2),
                "font-size: 16px; font-weight: 800; color: #059669;");
        } else {
            set(m_changeTitleLabel, QStringLiteral("Short / Balance Still Owed"),
                "font-size: 13px; font-weight: 800; color: #DC2626;");
            set(m_changeValueLabel, currency + QLatin1Char(' ') + english.toString(-difference, 'f', 2),
                "font-size: 15px; font-weight: 800; color: #DC2626;");
        }
    } else {
        set(m_changeTitleLabel, QStringLiteral("Change / Balance to Customer"),
            "font-size: 12.5px; font-weight: 700; color: #059669;");
        set(m_changeValueLabel, QStringLiteral("Enter cash above or on Complete Sale"),
            "font-size: 12px; font-weight: 700; color: #059669;");
    }
}

} // namespace solvanta
