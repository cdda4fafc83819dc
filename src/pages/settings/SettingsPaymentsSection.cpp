// Which tenders the till offers, and the M-Pesa STK provider behind the
// customer prompts. STK push reaches the till only while the chosen provider
// has passed a live check for exactly the credentials stored; the live KES 1
// test counts only what the gateway confirms.
#include "pages/settings/SettingsPage.h"

#include "pages/pos/MpesaPromptDialog.h"
#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Label and help line of one tender card. Both are plain C strings so that the table below can be
// constexpr; buildPaymentsSection converts them with fromUtf8.
struct TenderInfo {
    const char *title;
    const char *help;
};

// The order is a contract: index i must mean the same tender here, in the flags array, in
// m_tenders and in the fixed indexes of tendersOnScreen. Index 4, for example, is Bank Transfer
// here, methods.bank_transfer in flags and m_tenders[4] on saving. Moving one entry alone would
// make a card switch another tender.
constexpr TenderInfo kTenders[SettingsPage::kTenderCount] = {
    {"Cash", "Accept cash notes & coins with instant change calculator"},
    {"M-Pesa (STK Push)", "Auto-prompt customer phone & wait for PIN confirmation (verified gateway required)"},
    {"M-Pesa (Manual)", "Cashier enters Customer Mobile Number + M-Pesa SMS Transaction Code to confirm"},
    {"Card (PDQ / Tap)", "Debit or credit card machine tender"},
    {"Bank Transfer", "EFT, PesaLink, RTGS or direct bank deposit"},
    {"Credit ('Deni')", "Post sale to saved customer credit account & debt statement"},
    {"Customer Wallet", "Deduct from customer prepayment wallet / store credit"},
    {"Split Tender", "Combine Cash + M-Pesa + Card / Bank on a single receipt"},
};

// Position of STK push in kTenders and m_tenders. This toggle needs its own handler because
// switching it on depends on permission and on a verified provider, unlike the other tenders.
constexpr int kStkTender = 1;

// Reads the provider key from the combo's item data, not its label. A null combo, an empty
// selection or an unknown key gives "paystack", so callers test for the other two keys and treat
// the rest as Paystack.
QString providerOf(const QComboBox *combo)
{
    const QString value = combo ? combo->currentData().toString() : QString();
    if (value == QLatin1String("daraja") || value == QLatin1String("solvanta_managed")) return value;
    return QStringLiteral("paystack");
}

// Uses the same fallback as providerOf: a key that is neither daraja nor solvanta_managed is shown
// as Paystack.
QString providerBannerName(const QString &provider)
{
    if (provider == QLatin1String("daraja")) return QStringLiteral("Safaricom Daraja");
    if (provider == QLatin1String("solvanta_managed")) return QStringLiteral("Solvanta Managed Payments");
    return QStringLiteral("Paystack M-Pesa");
}

// The parent owns the field. Password mode only masks what is drawn; text() still returns the full
// value, which is how the on-screen readers collect it.
QLineEdit *credentialField(QWidget *parent, int glyph, const QString &placeholder, bool secret)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    addLineEditGlyph(edit, glyph, QColor(0x64, 0x74, 0x8B));
    return edit;
}

} // namespace

// The frame owns the toggle and the label; toggleOut receives a borrowed pointer and must not be
// null, as it is written without a check. The starting state is set before a caller can connect to
// the toggle, so it triggers no handler.
QFrame *SettingsPage::createToggleCard(QWidget *parent, const QString &title, const QString &description,
                                       bool checked, ModernToggle **toggleOut)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("SubtlePanel"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(3);
    auto *toggle = new ModernToggle(title, frame);
    toggle->setChecked(checked);
    auto *text = new QLabel(description, frame);
    text->setObjectName(QStringLiteral("Muted"));
    text->setStyleSheet(QStringLiteral("font-size: 11.5px;"));
    text->setWordWrap(true);
    layout->addWidget(toggle);
    layout->addWidget(text);
    *toggleOut = toggle;
    return frame;
}

// Fills the widgets from stored settings, then connects their signals, then runs
// onStkProviderChanged once. Keep that order: handlers connected earlier would fire during filling
// and reach widgets that do not exist yet. Without a gateway the section is still built, from
// default values.
QWidget *SettingsPage::buildPaymentsSection()
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 8, 8);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    const PosPaymentMethods methods = m_gateway ? m_gateway->loadPosPaymentMethods() : PosPaymentMethods();
    // The card starts on only when the saved tender flag and the gateway's activation state agree.
    // With mpesa_stk saved as true but the gateway not activated, the toggle starts off, and
    // saving the page then stores STK as off.
    const bool stkActive = m_gateway && methods.mpesa_stk && m_gateway->isMpesaStkActivated();
    const bool flags[kTenderCount] = {methods.cash,          stkActive,      methods.mpesa_manual,
                                      methods.card,          methods.bank_transfer, methods.credit,
                                      methods.wallet,        methods.split_tender};

    // The tenders.
    QVBoxLayout *tendersLayout = nullptr;
    QFrame *tenders = titledSettingsCard(
        content, 0xF09D, QStringLiteral("#4F46E5"), QStringLiteral("Active POS Checkout Payment Methods"),
        QStringLiteral("Decide exactly which payment buttons appear on Point of Sale checkout. M-Pesa (STK Push) "
                       "requires a live verified Paystack, Safaricom Daraja, or Solvanta Managed gateway below before "
                       "it activates on POS."),
        QMargins(24, 20, 24, 20), 14, &tendersLayout);
    auto *tenderGrid = new QGridLayout;
    tenderGrid->setHorizontalSpacing(16);
    tenderGrid->setVerticalSpacing(10);
    for (int i = 0; i < kTenderCount; ++i) {
        QFrame *cell = createToggleCard(tenders, QString::fromUtf8(kTenders[i].title),
                                        QString::fromUtf8(kTenders[i].help), flags[i], &m_tenders[i]);
        // Fills two columns row by row: i = 5 lands in row 2, column 1, and the eight tenders take
        // four rows.
        tenderGrid->addWidget(cell, i / 2, i % 2);
    }
    tendersLayout->addLayout(tenderGrid);
    auto *hintForm = new QFormLayout;
    hintForm->setSpacing(12);
    m_manualHint = new QLineEdit(methods.mpesa_manual_hint, tenders);
    m_manualHint->setPlaceholderText(QStringLiteral("Optional Till / Paybill shown on M-Pesa Manual prompt (e.g. Buy "
                                                    "Goods Till 123456 or Paybill 400200 · Acc Shop)"));
    addLineEditGlyph(m_manualHint, 0xF3CD, QColor(0x05, 0x96, 0x69));
    hintForm->addRow(QStringLiteral("Manual M-Pesa Till / Paybill Hint:"), m_manualHint);
    tendersLayout->addLayout(hintForm);
    grid->addWidget(tenders, 0, 0, 1, 2);

    // The STK provider.
    QVBoxLayout *gatewayLayout = nullptr;
    QFrame *gatewayCard = titledSettingsCard(
        content, 0xF3CD, QStringLiteral("#059669"),
        QStringLiteral("Live M-Pesa STK Push Gateway (Paystack / Safaricom Daraja / Managed)"),
        QStringLiteral("Choose your STK Push provider, enter your credentials, and verify live connectivity before "
                       "activating M-Pesa STK on POS Checkout."),
        QMargins(24, 20, 24, 20), 14, &gatewayLayout);
    auto *providerForm = new QFormLayout;
    providerForm->setSpacing(12);
    m_stkProvider = new QComboBox(gatewayCard);
    m_stkProvider->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stkProvider->setMinimumContentsLength(28);
    m_stkProvider->addItem(QStringLiteral("Paystack M-Pesa (Instant STK Push — Recommended)"), QStringLiteral("paystack"));
    m_stkProvider->addItem(QStringLiteral("Safaricom Daraja API (Direct Paybill / Buy Goods Till)"),
                           QStringLiteral("daraja"));
    m_stkProvider->addItem(QStringLiteral("Solvanta Managed Payments (Zero-Setup -> Shop Wallet)"),
                           QStringLiteral("solvanta_managed"));
    // findData returns -1 for a provider key the combo does not hold; max turns that into index 0,
    // Paystack, which is the same fallback as in providerOf.
    m_stkProvider->setCurrentIndex(
        std::max(0, m_stkProvider->findData(m_gateway ? m_gateway->mpesaStkProvider() : QStringLiteral("paystack"))));
    providerForm->addRow(QStringLiteral("Active M-Pesa STK Provider:"), m_stkProvider);
    gatewayLayout->addLayout(providerForm);

    PaystackConfig paystack = m_gateway ? m_gateway->loadPaystackConfig() : PaystackConfig();
    DarajaConfig daraja;
    // The default callback URL comes from a static function, so the field can be filled even when
    // there is no gateway object.
    if (m_gateway)
        daraja = m_gateway->loadDarajaConfig();
    else
        daraja.callback_url = IntegrationGateway::defaultMpesaCallbackUrl();

    // Pages must be added in the order Paystack, Daraja, Managed, because showProviderPage picks
    // them by the numbers 0, 1 and 2.
    m_providerPages = new QStackedWidget(gatewayCard);
    auto *paystackPage = new QWidget(m_providerPages);
    auto *paystackForm = new QFormLayout(paystackPage);
    paystackForm->setContentsMargins(0, 0, 0, 0);
    paystackForm->setSpacing(12);
    m_paystackPublic = credentialField(paystackPage, 0xF084, QStringLiteral("pk_live_... or pk_test_..."), false);
    m_paystackPublic->setText(paystack.public_key);
    m_paystackSecret = credentialField(paystackPage, 0xF023, QStringLiteral("sk_live_... or sk_test_..."), true);
    m_paystackSecret->setText(paystack.secret_key);
    paystackForm->addRow(QStringLiteral("Paystack Public Key:"), m_paystackPublic);
    paystackForm->addRow(QStringLiteral("Paystack Secret Key *:"), m_paystackSecret);
    m_providerPages->addWidget(paystackPage);

    auto *darajaPage = new QWidget(m_providerPages);
    auto *darajaForm = new QFormLayout(darajaPage);
    darajaForm->setContentsMargins(0, 0, 0, 0);
    darajaForm->setSpacing(12);
    m_darajaEnvironment = new QComboBox(darajaPage);
    m_darajaEnvironment->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_darajaEnvironment->setMinimumContentsLength(24);
    m_darajaEnvironment->addItem(QStringLiteral("Production / Live (api.safaricom.co.ke)"), QStringLiteral("live"));
    m_darajaEnvironment->addItem(QStringLiteral("Sandbox / Testing (sandbox.safaricom.co.ke)"), QStringLiteral("sandbox"));
    // The index relies on the two addItem calls above: 0 is live, 1 is sandbox. Reading back goes
    // through the item data instead, so a reorder would break only this line.
    m_darajaEnvironment->setCurrentIndex(daraja.is_sandbox ? 1 : 0);
    m_darajaType = new QComboBox(darajaPage);
    m_darajaType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_darajaType->setMinimumContentsLength(24);
    m_darajaType->addItem(QStringLiteral("Paybill (CustomerPayBillOnline)"), QStringLiteral("CustomerPayBillOnline"));
    m_darajaType->addItem(QStringLiteral("Buy Goods Till (CustomerBuyGoodsOnline)"),
                          QStringLiteral("CustomerBuyGoodsOnline"));
    // A stored transaction type that is not in the list shows as Paybill, and the next save then
    // writes Paybill.
    m_darajaType->setCurrentIndex(std::max(0, m_darajaType->findData(daraja.transaction_type)));
    m_darajaShortcode = credentialField(darajaPage, 0xF1AD,
                                        QStringLiteral("5-8 digit Paybill / Store / Till ShortCode (e.g. 174379)"), false);
    m_darajaShortcode->setText(daraja.shortcode);
    m_darajaKey = credentialField(darajaPage, 0xF084, QStringLiteral("Daraja App Consumer Key"), false);
    m_darajaKey->setText(daraja.consumer_key);
    m_darajaSecret = credentialField(darajaPage, 0xF023, QStringLiteral("Daraja App Consumer Secret"), true);
    m_darajaSecret->setText(daraja.consumer_secret);
    m_darajaPasskey = credentialField(darajaPage, 0xF3ED, QStringLiteral("Lipa na M-Pesa Online Passkey"), true);
    m_darajaPasskey->setText(daraja.passkey);
    // The default URL is only a placeholder here. darajaOnScreen reads text(), so a cleared field
    // gives an empty callback_url.
    m_darajaCallback = credentialField(darajaPage, 0xF0AC, IntegrationGateway::defaultMpesaCallbackUrl(), false);
    m_darajaCallback->setText(daraja.callback_url);
    darajaForm->addRow(QStringLiteral("Daraja Environment:"), m_darajaEnvironment);
    darajaForm->addRow(QStringLiteral("ShortCode Type:"), m_darajaType);
    darajaForm->addRow(QStringLiteral("Business ShortCode *:"), m_darajaShortcode);
    darajaForm->addRow(QStringLiteral("Consumer Key *:"), m_darajaKey);
    darajaForm->addRow(QStringLiteral("Consumer Secret *:"), m_darajaSecret);
    darajaForm->addRow(QStringLiteral("Lipa na M-Pesa Passkey *:"), m_darajaPasskey);
    darajaForm->addRow(QStringLiteral("Callback URL:"), m_darajaCallback);
    m_providerPages->addWidget(darajaPage);

    auto *managedPage = new QWidget(m_providerPages);
    auto *managedLayout = new QVBoxLayout(managedPage);
    managedLayout->setContentsMargins(0, 0, 0, 0);
    auto *managedText = new QLabel(
        QStringLiteral("Zero-setup M-Pesa STK Push powered by Solvanta Desk. No Paystack or Safaricom Daraja API keys "
                       "needed — confirmed customer payments settle directly into your Solvanta Shop Wallet for "
                       "instant withdrawal to M-Pesa. Requires signing in with an active internet connection."),
        managedPage);
    managedText->setObjectName(QStringLiteral("Muted"));
    managedText->setWordWrap(true);
    managedLayout->addWidget(managedText);
    managedLayout->addStretch(1);
    m_providerPages->addWidget(managedPage);
    gatewayLayout->addWidget(m_providerPages);

    m_mpesaBanner = new QLabel(gatewayCard);
    m_mpesaBanner->setWordWrap(true);
    m_mpesaBanner->setContentsMargins(12, 8, 12, 8);
    gatewayLayout->addWidget(m_mpesaBanner);

    auto *buttons = new QHBoxLayout;
    // The doubled ampersand draws as one; a single one would be taken as a keyboard shortcut
    // marker. setMpesaButtonsIdle restores this same text after a check, so change both together.
    m_verifyMpesa = new QPushButton(QStringLiteral("  Verify Connection && Activate on POS"), gatewayCard);
    m_verifyMpesa->setObjectName(QStringLiteral("PrimaryBtn"));
    m_verifyMpesa->setIcon(glyphIcon(0xF00C, Qt::white, 13));
    m_verifyMpesa->setCursor(Qt::PointingHandCursor);
    m_liveTestMpesa = new QPushButton(QStringLiteral("  Send Live Test STK Prompt (KES 1)"), gatewayCard);
    m_liveTestMpesa->setIcon(glyphIcon(0xF3CD, QColor(0x05, 0x96, 0x69), 13));
    m_liveTestMpesa->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_verifyMpesa);
    buttons->addWidget(m_liveTestMpesa);
    buttons->addStretch(1);
    gatewayLayout->addLayout(buttons);
    grid->addWidget(gatewayCard, 1, 0, 1, 2);
    buildMessagingCards(content, grid);
    buildInterchangeCard(content, grid);
    // Spare height goes to row 5 instead of being spread over the tender and gateway cards.
    grid->setRowStretch(5, 1);

    // STK is skipped because onMpesaStkToggled applies the one-tender rule itself. The toggle is
    // captured by value, since the loop variable is gone by the time the signal fires.
    for (int i = 0; i < kTenderCount; ++i) {
        if (i == kStkTender) continue;
        ModernToggle *toggle = m_tenders[i];
        connect(toggle, &ModernToggle::toggled, this, [this, toggle](bool) { ensureOnePaymentMethod(toggle); });
    }
    connect(m_tenders[kStkTender], &ModernToggle::toggled, this, &SettingsPage::onMpesaStkToggled);
    connect(m_stkProvider, &QComboBox::currentIndexChanged, this, &SettingsPage::onStkProviderChanged);
    // Edits to the Daraja choices and to the credential fields redraw only the banner. The STK
    // toggle stays as it is, and writePaymentsSection decides on saving whether the edited
    // credentials still count as verified.
    for (QComboBox *combo : {m_darajaEnvironment, m_darajaType})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { refreshMpesaVerificationBanner(); });
    for (QLineEdit *edit : {m_paystackPublic, m_paystackSecret, m_darajaShortcode, m_darajaKey, m_darajaSecret,
                            m_darajaPasskey, m_darajaCallback})
        connect(edit, &QLineEdit::textChanged, this, [this] { refreshMpesaVerificationBanner(); });
    // The first flag switches the STK toggle on after a successful check; the second would open
    // the live KES 1 prompt, which this button does not do.
    connect(m_verifyMpesa, &QPushButton::clicked, this, [this] {
        if (!canEdit(QStringLiteral("settings.integrations"), QStringLiteral("Verifying the M-Pesa gateway"))) return;
        verifyAndActivateMpesaStk(true, false);
    });
    connect(m_liveTestMpesa, &QPushButton::clicked, this, &SettingsPage::onSendLiveTestStkClicked);
    // Called by hand because the combo was set before its signal was connected. It selects the
    // matching page, draws the first banner and switches STK off if the provider is not verified.
    onStkProviderChanged();
    return wrapInSettingsScroll(content, m_sectionHost);
}

// Starts from the stored configuration and overlays the two fields, so values without a widget,
// such as verified, verified_hash and verified_summary, are kept. That lets the gateway compare
// the keys on screen with the stored proof. Trimming drops spaces or line ends picked up when a
// key is pasted.
PaystackConfig SettingsPage::paystackOnScreen() const
{
    PaystackConfig config = m_gateway ? m_gateway->loadPaystackConfig() : PaystackConfig();
    config.public_key = m_paystackPublic->text().trimmed();
    config.secret_key = m_paystackSecret->text().trimmed();
    return config;
}

// Works like paystackOnScreen: stored values first, then the fields. Only the item data "sandbox"
// sets is_sandbox; other data, including an empty selection, means live.
DarajaConfig SettingsPage::darajaOnScreen() const
{
    DarajaConfig config = m_gateway ? m_gateway->loadDarajaConfig() : DarajaConfig();
    config.is_sandbox = m_darajaEnvironment->currentData().toString() == QLatin1String("sandbox");
    config.transaction_type = m_darajaType->currentData().toString();
    config.shortcode = m_darajaShortcode->text().trimmed();
    config.consumer_key = m_darajaKey->text().trimmed();
    config.consumer_secret = m_darajaSecret->text().trimmed();
    config.passkey = m_darajaPasskey->text().trimmed();
    config.callback_url = m_darajaCallback->text().trimmed();
    return config;
}

// Keeps at least one tender on, judged by the toggles as they stand after the change. If Card was
// the last one on and is switched off, the loop finds none checked, so Card goes back on and a
// toast says why. The caller passes the toggle that has just changed, as that is the one restored.
void SettingsPage::ensureOnePaymentMethod(ModernToggle *changed)
{
    for (ModernToggle *toggle : m_tenders)
        if (toggle->isChecked()) return;
    {
        // Without the blocker, restoring the toggle would emit toggled again. For STK that would
        // enter onMpesaStkToggled with true and could start a check or a save.
        const QSignalBlocker block(changed);
        changed->setChecked(true);
    }
    showToast(this, QStringLiteral("At Least One Payment Method Required"),
              QStringLiteral("POS Checkout requires at least one active payment method."), true);
}

// Collects the tender flags to store. STK is a parameter and not read from its toggle, so a caller
// can store it as off while the toggle still shows on, as writePaymentsSection does for unverified
// credentials. The method is not const because it may switch Cash on.
PosPaymentMethods SettingsPage::tendersOnScreen(bool mpesaStk)
{
    PosPaymentMethods methods;
    methods.cash = m_tenders[0]->isChecked();
    methods.mpesa_stk = mpesaStk;
    methods.mpesa_manual = m_tenders[2]->isChecked();
    methods.card = m_tenders[3]->isChecked();
    methods.bank_transfer = m_tenders[4]->isChecked();
    methods.credit = m_tenders[5]->isChecked();
    methods.wallet = m_tenders[6]->isChecked();
    methods.split_tender = m_tenders[7]->isChecked();
    methods.mpesa_manual_hint = m_manualHint->text().trimmed();
    if (!methods.cash && !methods.mpesa_stk && !methods.mpesa_manual && !methods.card && !methods.bank_transfer &&
        !methods.credit && !methods.wallet && !methods.split_tender) {
        // Reached, for example, when STK is the only toggle on but mpesaStk is false: every flag
        // would be false and checkout would have no tender. Cash is then set in the result and on
        // screen, so the two agree.
        methods.cash = true;
        const QSignalBlocker block(m_tenders[0]);
        m_tenders[0]->setChecked(true);
    }
    return methods;
}

// Stores the tenders at once in a scope of its own, for STK actions that take effect before the
// page is saved. It returns false when gateway or vault is absent, when the scope does not begin,
// and when writing or committing fails; only that last case shows a toast.
bool SettingsPage::savePaymentMethods(bool mpesaStk)
{
    if (!m_gateway || !m_vault) return false;
    const PosPaymentMethods methods = tendersOnScreen(mpesaStk);
    // The gateway's saver reports nothing; the scope around it does.
    WriteScope scope(*m_vault);
    if (!scope.began()) return false;
    m_gateway->savePosPaymentMethods(methods);
    scope.dataChanged(); // the till redraws its tender buttons
    // failed() is asked first, so after a failed write commit() is not called at all.
    if (scope.failed() || !scope.commit()) {
        showToast(this, QStringLiteral("Payment methods not saved"),
                  QStringLiteral("The vault could not store the till's payment methods."), true);
        return false;
    }
    return true;
}

// Tells whether the selected provider has passed a check for what is on screen now. Paystack and
// Daraja are compared by credentials, so an unsaved edit already counts. Managed has no keys on
// this page and relies on a single verified state. Without a gateway the answer is false.
bool SettingsPage::isSelectedStkProviderVerified() const
{
    if (!m_gateway) return false;
    const QString provider = providerOf(m_stkProvider);
    if (provider == QLatin1String("daraja")) return m_gateway->isDarajaVerifiedForKeys(darajaOnScreen());
    if (provider == QLatin1String("solvanta_managed")) return m_gateway->isManagedMpesaVerified();
    return m_gateway->isPaystackVerifiedForKeys(paystackOnScreen());
}

// The object name selects the style sheet rule. Qt does not reapply styles when the name of a
// polished widget changes, so without unpolish and polish the banner would keep its former
// colours.
void SettingsPage::setBannerState(const QString &objectName, const QString &text)
{
    m_mpesaBanner->setObjectName(objectName);
    m_mpesaBanner->setText(text);
    m_mpesaBanner->style()->unpolish(m_mpesaBanner);
    m_mpesaBanner->style()->polish(m_mpesaBanner);
}

// Chooses one of three states in this order: an error passed in, verified, not yet verified. The
// error is not remembered, so the next refresh without one, such as after typing in a credential
// field, replaces it with the actual state.
void SettingsPage::refreshMpesaVerificationBanner(const QString &overrideError)
{
    if (!m_mpesaBanner || !m_gateway) return;
    if (!overrideError.trimmed().isEmpty()) {
        setBannerState(QStringLiteral("DangerBanner"),
                       QStringLiteral("Verification Failed — M-Pesa STK NOT Activated on POS:  ") +
                           overrideError.trimmed());
        return;
    }
    const QString provider = providerOf(m_stkProvider);
    // The summary is read from the stored settings, where finishMpesaVerification put it together
    // with the proof. An empty summary is replaced by a general sentence.
    if (isSelectedStkProviderVerified()) {
        QString summary;
        if (provider == QLatin1String("daraja"))
            summary = m_gateway->loadDarajaConfig().verified_summary;
        else if (provider == QLatin1String("solvanta_managed"))
            summary = m_gateway->managedMpesaSummary();
        else
            summary = m_gateway->loadPaystackConfig().verified_summary;
        if (summary.isEmpty()) summary = QStringLiteral("Gateway credentials verified live and ready for POS Checkout.");
        setBannerState(QStringLiteral("SuccessBanner"), QStringLiteral("✓ ") + summary);
        return;
    }
    setBannerState(QStringLiteral("SubtlePanel"),
                   QStringLiteral("Not verified yet (%1) — click 'Verify Connection & Activate on POS' to confirm it "
                                  "works live before enabling M-Pesa STK on POS Checkout.")
                       .arg(providerBannerName(provider)));
}

// Redraws from the current state: the empty text skips the error branch. Signal handlers use this
// form.
void SettingsPage::refreshMpesaVerificationBanner()
{
    refreshMpesaVerificationBanner(QString());
}

// Maps the provider to its page, with Paystack as the fallback, and sizes the stack for it. This
// matters because the Daraja form has seven rows and the Paystack form two.
void SettingsPage::showProviderPage(const QString &provider)
{
    const int index = provider == QLatin1String("daraja")             ? 1
                      : provider == QLatin1String("solvanta_managed") ? 2
                                                                      : 0;
    // The stack takes the height of the page shown, not of the tallest one.
    for (int i = 0; i < m_providerPages->count(); ++i)
        m_providerPages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                                  i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_providerPages->setCurrentIndex(index);
    m_providerPages->adjustSize();
}

// Verification belongs to one provider, so a new choice needs its own page, banner and check of
// the STK toggle. Nothing is stored here; the choice is written on saving the page or after a
// successful verification.
void SettingsPage::onStkProviderChanged()
{
    const QString provider = providerOf(m_stkProvider);
    showProviderPage(provider);
    refreshMpesaVerificationBanner();
    if (m_tenders[kStkTender]->isChecked() && !isSelectedStkProviderVerified()) {
        // The signal must stay blocked: if STK were the only tender on, onMpesaStkToggled would
        // call ensureOnePaymentMethod, which would switch it straight back on.
        const QSignalBlocker block(m_tenders[kStkTender]);
        m_tenders[kStkTender]->setChecked(false);
    }
}

// Ends the waiting state of both buttons. They become clickable only at access level 2 for
// integrations, so finishing a check does not open them to a user with less access.
void SettingsPage::setMpesaButtonsIdle()
{
    const bool full = level(QStringLiteral("settings.integrations")) == 2;
    m_verifyMpesa->setText(QStringLiteral("  Verify Connection && Activate on POS"));
    m_verifyMpesa->setEnabled(full);
    m_liveTestMpesa->setEnabled(full);
}

// Starts a live check of the provider on screen and returns; the outcome arrives in
// finishMpesaVerification through the callback. m_mpesaVerifying turns away a second request until
// then, so two checks cannot overlap. The two flags are carried along unchanged and act only on
// success.
void SettingsPage::verifyAndActivateMpesaStk(bool activateToggleOnSuccess, bool openLivePromptTestAfter)
{
    if (!m_gateway || m_mpesaVerifying) return;
    m_mpesaVerifying = true;
    const QString provider = providerOf(m_stkProvider);
    m_verifyMpesa->setEnabled(false);
    m_verifyMpesa->setText(QStringLiteral("  Verifying Live Connection..."));
    m_liveTestMpesa->setEnabled(false);
    setBannerState(QStringLiteral("SubtlePanel"),
                   provider == QLatin1String("daraja")
                       ? QStringLiteral("Contacting Safaricom Daraja OAuth server to verify Consumer Key, Secret, "
                                        "ShortCode & Passkey...")
                   : provider == QLatin1String("solvanta_managed")
                       ? QStringLiteral("Checking Solvanta Managed Payments gateway availability with server...")
                       : QStringLiteral("Contacting Paystack API to verify your Secret & Public keys..."));

    // These copies are both what is checked and what is stored afterwards. Edits made while
    // waiting for the answer therefore cannot slip unchecked keys in beside the proof.
    PaystackConfig paystack = paystackOnScreen();
    paystack.enabled = true;
    DarajaConfig daraja = darajaOnScreen();
    daraja.enabled = true;
    // The answer may come after the page is closed. The QPointer is null by then, and the callback
    // does nothing instead of calling into a destroyed page.
    QPointer<SettingsPage> self(this);
    VerifyCallback done = [self, provider, paystack, daraja, activateToggleOnSuccess,
                           openLivePromptTestAfter](const GatewayVerifyResult &result) {
        if (self)
            self->finishMpesaVerification(result, provider, paystack, daraja, activateToggleOnSuccess,
                                          openLivePromptTestAfter);
    };
    if (provider == QLatin1String("daraja"))
        m_gateway->verifyDarajaCredentials(daraja, std::move(done));
    else if (provider == QLatin1String("solvanta_managed"))
        m_gateway->verifyManagedMpesaGateway(std::move(done));
    else
        m_gateway->verifyPaystackKeys(paystack, std::move(done));
}

// Handles the answer to a check. A refusal switches STK off on screen and in the tender settings.
// A success stores provider, credentials and proof, then updates the toggle and the tenders. The
// provider is the one captured at the start, since the combo may have been changed meanwhile.
void SettingsPage::finishMpesaVerification(const GatewayVerifyResult &result, const QString &provider,
                                           PaystackConfig paystack, DarajaConfig daraja, bool activateToggleOnSuccess,
                                           bool openLivePromptTestAfter)
{
    // Cleared before the first return, so that each outcome, failure included, leaves the page
    // ready for another check.
    m_mpesaVerifying = false;
    setMpesaButtonsIdle();
    ModernToggle *stk = m_tenders[kStkTender];
    if (!result.verified) {
        {
            // Blocked so that onMpesaStkToggled does not run the one-tender rule, which would turn
            // STK on again if no other tender is active.
            const QSignalBlocker block(stk);
            stk->setChecked(false);
        }
        // If STK was the only tender, tendersOnScreen switches Cash on during this save, so
        // checkout is not left empty.
        savePaymentMethods(false);
        refreshMpesaVerificationBanner(result.message);
        m_lastMpesaMessage = result.message;
        showToast(this, QStringLiteral("M-Pesa Gateway Not Activated"), result.message, true);
        return;
    }

    // The provider, the checked credentials and their proof go together.
    bool stored = false;
    {
        WriteScope scope(*m_vault);
        if (scope.began()) {
            m_gateway->setMpesaStkProvider(provider);
            if (provider == QLatin1String("daraja")) {
                // Hash and summary go into the captured copy, so the proof is saved beside exactly
                // the credentials that were checked.
                daraja.verified = true;
                daraja.verified_hash = result.verifiedHash;
                daraja.verified_summary = result.summary;
                m_gateway->saveDarajaConfig(daraja);
            } else if (provider == QLatin1String("solvanta_managed")) {
                m_gateway->setManagedMpesaVerified(true, result.summary);
            } else {
                paystack.verified = true;
                paystack.verified_hash = result.verifiedHash;
                paystack.verified_summary = result.summary;
                m_gateway->savePaystackConfig(paystack);
            }
            // stored stays false if the scope did not begin, if a write failed or if the commit
            // failed; the code below treats all three alike.
            stored = !scope.failed() && scope.commit();
        }
    }
    // Later checks work from the stored proof, so a good answer that could not be stored counts as
    // not activated.
    if (!stored) {
        const QSignalBlocker block(stk);
        stk->setChecked(false);
        m_lastMpesaMessage = QStringLiteral("The gateway answered, but the vault could not store its verification.");
        refreshMpesaVerificationBanner(m_lastMpesaMessage);
        showToast(this, QStringLiteral("M-Pesa Gateway Not Activated"), m_lastMpesaMessage, true);
        return;
    }
    if (activateToggleOnSuccess) {
        // Without the blocker, onMpesaStkToggled would save the tenders a second time and show its
        // own toast.
        const QSignalBlocker block(stk);
        stk->setChecked(true);
    }
    // Takes the toggle's state instead of assuming it is on, so a call with
    // activateToggleOnSuccess false keeps the user's choice.
    savePaymentMethods(stk->isChecked());
    m_gateway->syncIntegrationsToCloud();
    refreshMpesaVerificationBanner();
    m_lastMpesaMessage = result.summary;
    showToast(this, QStringLiteral("M-Pesa Gateway Verified & Active!"),
              result.summary + (stk->isChecked() ? QStringLiteral(" — Enabled on POS Checkout.") : QString()), false);
    // Kept last because the prompt runs as a dialog and returns only once it is closed; saving and
    // the banner are finished by then.
    if (openLivePromptTestAfter) runLiveMpesaPrompt();
}

// Reacts to the user's own clicks; changes made by code in this section block the signal.
// Switching off applies only the one-tender rule and is stored with the page. Switching on needs
// permission, then a verified provider, and is stored at once.
void SettingsPage::onMpesaStkToggled(bool checked)
{
    ModernToggle *stk = m_tenders[kStkTender];
    if (!checked) {
        ensureOnePaymentMethod(stk);
        return;
    }
    if (!canEdit(QStringLiteral("settings.integrations"), QStringLiteral("Switching on M-Pesa STK Push"))) {
        const QSignalBlocker block(stk);
        stk->setChecked(false);
        return;
    }
    if (!isSelectedStkProviderVerified()) {
        // The toggle stays on while the check runs. finishMpesaVerification then confirms it or
        // switches it off.
        verifyAndActivateMpesaStk(true, false);
        return;
    }
    if (savePaymentMethods(true))
        showToast(this, QStringLiteral("M-Pesa STK Activated"),
                  QStringLiteral("Live M-Pesa STK Push is now active on POS Checkout."), false);
}

// A live prompt needs a verified provider. If it is not verified yet, the check runs first, and
// its second flag opens the prompt once the check has succeeded.
void SettingsPage::onSendLiveTestStkClicked()
{
    if (!m_gateway || !canEdit(QStringLiteral("settings.integrations"), QStringLiteral("The live M-Pesa test"))) return;
    if (!isSelectedStkProviderVerified()) {
        verifyAndActivateMpesaStk(true, true);
        return;
    }
    // Passes on the toggle as it stands, so testing a verified gateway does not itself switch STK
    // on at the till.
    savePaymentMethods(m_tenders[kStkTender]->isChecked());
    runLiveMpesaPrompt();
}

// Sends a prompt for KES 1 with the phone and e-mail currently in the page's fields, saved or not.
// It changes no tender or verification setting; only a confirmed test updates the last message and
// shows a toast.
void SettingsPage::runLiveMpesaPrompt()
{
    // No manual code: only the gateway's own confirmation proves the set-up.
    MpesaPromptDialog dialog(m_vault, m_gateway, QStringLiteral("KES"), m_phone->text(), m_email->text(), 1.0,
                             QStringLiteral("Live M-Pesa STK Integration Test"), this);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // An accepted dialog is not enough. Unless its confirmation came from the gateway, the test
    // ends here without a success message.
    if (dialog.confirmation() != MpesaPromptDialog::Confirmation::Gateway) return;
    m_lastMpesaMessage = QStringLiteral("Receipt Reference: ") + dialog.confirmedReference();
    showToast(this, QStringLiteral("Live M-Pesa Test Confirmed!"), m_lastMpesaMessage, false);
}

// Writes this section inside the caller's scope and leaves the commit to the caller. It needs a
// gateway and a non-null stkPending. The error text is set on each call where a pointer is given,
// even though true is returned, so a filled error does not by itself mean failure.
bool SettingsPage::writePaymentsSection(WriteScope &scope, QString *error, bool *stkPending)
{
    m_gateway->setMpesaStkProvider(providerOf(m_stkProvider));
    PaystackConfig paystack = paystackOnScreen();
    paystack.enabled = true;
    // Both providers' credentials are stored whichever one is selected, so switching later does
    // not lose the other set. The verified fields come along from the stored configuration through
    // the on-screen readers.
    m_gateway->savePaystackConfig(paystack);
    DarajaConfig daraja = darajaOnScreen();
    daraja.enabled = true;
    m_gateway->saveDarajaConfig(daraja);
    // Checked after the keys are stored: a key edited since its check is
    // no longer verified, and STK waits for a new one.
    const bool stkOn = m_tenders[kStkTender]->isChecked();
    // Example: STK is on and the secret key was edited after its check. verified is false, so
    // stkPending becomes true and STK is stored as off while its toggle still shows on. With STK
    // off from the start, stkPending is false whatever the verification says.
    const bool verified = isSelectedStkProviderVerified();
    *stkPending = stkOn && !verified;
    m_gateway->savePosPaymentMethods(tendersOnScreen(stkOn && verified));
    writeMessagingSection();
    writeInterchangeSettings(scope);
    if (error) *error = QStringLiteral("the payment settings could not be stored.");
    return true;
}

} // namespace solvanta
