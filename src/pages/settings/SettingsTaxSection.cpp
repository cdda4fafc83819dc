// The fiscal profile: which device or middleware signs the shop's documents,
// which documents and customer details leave the shop, and a live preview
// of exactly what a submission would carry (built by the fiscal manager).
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/fiscal/FiscalRegimes.h"
#include "uikit/ComboFit.h"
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
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Fills a combo from pairs of shown text and stored key, then selects the entry whose key equals
// the stored value. The shown texts hold characters such as an em dash, so they go through UTF-8,
// while the keys are plain Latin-1. The keys are what gets saved, so a shown text can be reworded
// freely but a changed key no longer matches profiles already stored.
QComboBox *fiscalCombo(QWidget *parent, int minimumChars,
                       std::initializer_list<std::pair<const char *, const char *>> items, const QString &stored)
{
    auto *combo = new QComboBox(parent);
    // As wide as its longest entry (below): a choice is read whole before it is made.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumContentsLength(minimumChars);
    for (const auto &[text, data] : items) combo->addItem(QString::fromUtf8(text), QString::fromLatin1(data));
    // findData returns -1 for a key that is not in the list, and max(0, -1) turns that into row 0,
    // so an empty or unknown stored value shows the first entry. With the trigger list below, an
    // unknown trigger shows "manual_only", and the next save writes that key.
    combo->setCurrentIndex(std::max(0, combo->findData(stored)));
    // Comes after the entries are in. The discovery combo is fitted again for the same reason once
    // a scan has replaced its rows.
    fitComboToEntries(combo);
    return combo;
}

QLabel *eyebrow(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Eyebrow"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the two cards from the stored profile and wires them up last. Values are set before the
// connections are made, so loading the page runs none of the slots below. The widgets are kept in
// members because fiscalOnScreen and refreshFiscalPreview read their state back from them.
QWidget *SettingsPage::buildTaxSection()
{
    // Without a fiscal manager the page is still built, showing a default-constructed profile; the
    // discovery connections further down test for the manager too.
    const FiscalDeviceConfig config = m_fiscal ? m_fiscal->loadConfig() : FiscalDeviceConfig();
    // Created without a parent; it is handed to wrapInSettingsScroll at the end, and the scroll
    // area from there is what the caller receives.
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(18);

    QVBoxLayout *left = nullptr;
    QFrame *device = titledSettingsCard(
        content, 0xF5BF, QStringLiteral("#D97706"),
        QStringLiteral("Local Merchant ETR & Tax Middleware Setup (Bring Your Own Device)"),
        QStringLiteral("The ETR or tax middleware is your own, on this PC or your shop's network. Solvanta Desk is a "
                       "software vendor only — not an accredited integrator or hardware seller — and never relays "
                       "your tax data through its own servers."),
        QMargins(22, 18, 22, 18), 12, &left);
    m_fiscalEnabled = new ModernToggle(QStringLiteral("Enable Fiscal / KRA ETR Tax Signing"), device);
    m_fiscalEnabled->setChecked(config.enabled);
    left->addWidget(m_fiscalEnabled);
    auto *discoverRow = new QHBoxLayout;
    m_fiscalDiscovered = new QComboBox(device);
    m_fiscalDiscovered->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_fiscalDiscovered->setMinimumContentsLength(22);
    // The hint row carries an empty string as its data, which is how onFiscalEndpointChosen tells
    // it from a real endpoint.
    m_fiscalDiscovered->addItem(QStringLiteral("Click 'Discover ETRs' to scan local ports, USB & LAN..."), QString());
    fitComboToEntries(m_fiscalDiscovered);
    m_fiscalDiscover = new QPushButton(QStringLiteral("  Discover ETRs"), device);
    m_fiscalDiscover->setObjectName(QStringLiteral("PrimaryBtn"));
    m_fiscalDiscover->setIcon(glyphIcon(0xF002, Qt::white, 12));
    m_fiscalDiscover->setCursor(Qt::PointingHandCursor);
    discoverRow->addWidget(m_fiscalDiscovered, 1);
    discoverRow->addWidget(m_fiscalDiscover);
    left->addLayout(discoverRow);

    m_fiscalModel = new QComboBox(device);
    m_fiscalModel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_fiscalModel->setMinimumContentsLength(24);
    for (const FiscalRegimeProfile &regime : fiscalRegimes())
        m_fiscalModel->addItem(regime.authorityLabel + QStringLiteral(" — ") + regime.title, regime.key);
    // Selected before onFiscalModelChanged is connected. With the connection in place first,
    // moving to the stored model could replace the merchant's saved endpoint with the one
    // belonging to the regime.
    m_fiscalModel->setCurrentIndex(std::max(0, m_fiscalModel->findData(config.profile_key)));
    fitComboToEntries(m_fiscalModel);
    m_fiscalMode = fiscalCombo(device, 22,
                               {{"Sandbox / Local Testing Mode", "sandbox"},
                                {"Live Production Authority / ETR", "production"}},
                               config.environment);
    m_fiscalPin = new QLineEdit(config.taxpayer_pin, device);
    m_fiscalPin->setPlaceholderText(QStringLiteral("e.g. P051234567X (Seller Tax / KRA PIN)"));
    addLineEditGlyph(m_fiscalPin, 0xF2C1, QColor(0x64, 0x74, 0x8B));
    m_fiscalBranch = new QLineEdit(config.branch_code, device);
    m_fiscalBranch->setPlaceholderText(QStringLiteral("00"));
    m_fiscalBranch->setMaximumWidth(140);
    m_fiscalSerial = new QLineEdit(config.device_serial, device);
    m_fiscalSerial->setPlaceholderText(QStringLiteral("ETR Serial / VSCU Device ID"));
    m_fiscalKey = new QLineEdit(config.signing_key, device);
    // Hides the key on screen only: fiscalOnScreen still reads the real text, so an untouched
    // field saves the same key again, apart from outer spaces.
    m_fiscalKey->setEchoMode(QLineEdit::Password);
    m_fiscalKey->setPlaceholderText(QStringLiteral("OSCU/VSCU CMC Key or ETR Operator Password"));
    addLineEditGlyph(m_fiscalKey, 0xF084, QColor(0x64, 0x74, 0x8B));
    m_fiscalEndpoint = new QLineEdit(config.endpoint_url, device);
    m_fiscalEndpoint->setPlaceholderText(QStringLiteral("http://127.0.0.1:8088/... or COM/IP endpoint"));
    addLineEditGlyph(m_fiscalEndpoint, 0xF233, QColor(0x64, 0x74, 0x8B));
    auto *form = new QFormLayout;
    form->setSpacing(10);
    // A field too wide to sit beside its label goes under it.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(QStringLiteral("Fiscal / ETR Model:"), m_fiscalModel);
    form->addRow(QStringLiteral("Operating Mode:"), m_fiscalMode);
    form->addRow(QStringLiteral("Seller KRA / Tax PIN:"), m_fiscalPin);
    form->addRow(QStringLiteral("Branch ID:"), m_fiscalBranch);
    form->addRow(QStringLiteral("Device / CU Serial:"), m_fiscalSerial);
    form->addRow(QStringLiteral("CMC / Signing Key:"), m_fiscalKey);
    form->addRow(QStringLiteral("Device Endpoint / Port:"), m_fiscalEndpoint);
    left->addLayout(form);
    left->addStretch(1);
    row->addWidget(device, 1);

    QVBoxLayout *right = nullptr;
    QFrame *privacy = titledSettingsCard(content, 0xF3ED, QStringLiteral("#4F46E5"),
                                 QStringLiteral("What KRA Receives — Signing & Privacy Controls"),
                                 QStringLiteral("Choose exactly which documents and data fields leave Solvanta Desk for "
                                                "signing"),
                                 QMargins(22, 18, 22, 18), 10, &right);
    // Decides when documents are sent, not what they contain, so this combo is not wired to the
    // preview. The same goes for the eligible document types further down.
    m_fiscalTrigger = fiscalCombo(
        privacy, 24,
        {{"Manual Only — Staff clicks 'Sign KRA' on chosen documents", "manual_only"},
         {"Electronic Payments Only — Auto-sign M-Pesa, Card & Bank; Cash stays manual", "electronic_only"},
         {"Automatic — Sign all enabled document types on checkout", "auto_eligible"}},
        config.trigger_mode);
    // Changes the content of the payload, so unlike the trigger above it is wired to refresh the
    // preview.
    m_fiscalDetail = fiscalCombo(
        privacy, 24,
        {{"Consolidated VAT Band Totals Only (Hides individual product names)", "consolidated_tax_band"},
         {"SKU / Item Codes & Amounts Only (No product descriptions)", "sku_codes_only"},
         {"Full Itemized Product Names, Quantities & Unit Prices", "full_itemized"}},
        config.item_disclosure_mode);
    auto *rules = new QFormLayout;
    rules->setSpacing(8);
    rules->setRowWrapPolicy(QFormLayout::WrapLongRows);
    rules->addRow(QStringLiteral("When to Transmit:"), m_fiscalTrigger);
    rules->addRow(QStringLiteral("Line-Item Detail:"), m_fiscalDetail);
    right->addLayout(rules);

    // Makes a toggle owned by the privacy card with its state already set. Since the state is set
    // before any connection exists, a stored "on" does not fire a preview refresh halfway through
    // building.
    const auto toggle = [privacy](const QString &text, bool on) {
        auto *t = new ModernToggle(text, privacy);
        t->setChecked(on);
        return t;
    };
    right->addWidget(eyebrow(QStringLiteral("ELIGIBLE DOCUMENT TYPES"), privacy));
    m_fiscalInvoices = toggle(QStringLiteral("Tax Invoices"), config.allow_invoices);
    m_fiscalCreditNotes = toggle(QStringLiteral("Credit Notes / Refunds"), config.allow_credit_notes);
    m_fiscalReceipts = toggle(QStringLiteral("Walk-in POS Receipts"), config.allow_pos_receipts);
    m_fiscalQuotations = toggle(QStringLiteral("Quotations"), config.allow_quotations);
    auto *kinds = new QGridLayout;
    kinds->addWidget(m_fiscalInvoices, 0, 0);
    kinds->addWidget(m_fiscalCreditNotes, 0, 1);
    kinds->addWidget(m_fiscalReceipts, 1, 0);
    kinds->addWidget(m_fiscalQuotations, 1, 1);
    right->addLayout(kinds);
    right->addWidget(eyebrow(QStringLiteral("CUSTOMER & PAYMENT FIELDS SHARED"), privacy));
    m_fiscalShareBuyerPin = toggle(QStringLiteral("Include Buyer Tax / KRA PIN on B2B Invoices"), config.share_buyer_tax_pin);
    m_fiscalShareName = toggle(QStringLiteral("Share Customer Name (off = sends 'Walk-in Buyer')"), config.share_customer_name);
    m_fiscalShareContact = toggle(QStringLiteral("Share Customer Phone & Email Address"), config.share_customer_phone_email);
    m_fiscalSharePayment =
        toggle(QStringLiteral("Share Exact Payment Channel (off = sends 'SETTLED')"), config.share_payment_method_detail);
    for (ModernToggle *t : {m_fiscalShareBuyerPin, m_fiscalShareName, m_fiscalShareContact, m_fiscalSharePayment})
        right->addWidget(t);
    right->addWidget(
        eyebrow(QStringLiteral("LIVE SIGNING PAYLOAD PREVIEW (COST PRICES & MARGINS PERMANENTLY STRIPPED)"), privacy));
    // Created after every fiscal widget that refreshFiscalPreview reads, so once this pointer is
    // set the others are set as well. That method tests this one pointer on the strength of it.
    m_fiscalPreview = new QPlainTextEdit(privacy);
    m_fiscalPreview->setObjectName(QStringLiteral("FiscalPayloadPreview"));
    m_fiscalPreview->setReadOnly(true);
    m_fiscalPreview->setMinimumHeight(145);
    m_fiscalPreview->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: 'JetBrains Mono', 'Consolas', "
                                                  "monospace; font-size: 11px; border-radius: 10px; padding: 8px; }"));
    right->addWidget(m_fiscalPreview, 1);
    row->addWidget(privacy, 1);

    // The permission is asked for at the click, not when the page is built. Starting a scan
    // returns nothing here; the result arrives later through discoveryFinished.
    connect(m_fiscalDiscover, &QPushButton::clicked, this, [this] {
        if (!m_fiscal || !canEdit(QStringLiteral("settings.fiscal"), QStringLiteral("Searching for ETRs"))) return;
        m_fiscal->startDiscovery(true);
    });
    connect(m_fiscalModel, &QComboBox::currentIndexChanged, this, &SettingsPage::onFiscalModelChanged);
    if (m_fiscal)
        connect(m_fiscal, &FiscalDeviceManager::discoveryFinished, this, &SettingsPage::onFiscalDiscoveryFinished);
    // Fires when the current row changes, including changes made by code, which is why the
    // discovery handler blocks this combo's signals while it refills the list.
    connect(m_fiscalDiscovered, &QComboBox::currentIndexChanged, this, &SettingsPage::onFiscalEndpointChosen);
    // The model combo is missing from this list because onFiscalModelChanged refreshes the preview
    // itself, after it has dealt with the endpoint.
    for (QComboBox *combo : {m_fiscalMode, m_fiscalDetail})
        connect(combo, &QComboBox::currentIndexChanged, this, &SettingsPage::refreshFiscalPreview);
    // Key and endpoint are left out: refreshFiscalPreview copies neither into its config, so
    // typing there could not change what is shown.
    for (QLineEdit *edit : {m_fiscalPin, m_fiscalBranch, m_fiscalSerial})
        connect(edit, &QLineEdit::textChanged, this, &SettingsPage::refreshFiscalPreview);
    for (ModernToggle *t : {m_fiscalShareBuyerPin, m_fiscalShareName, m_fiscalShareContact, m_fiscalSharePayment})
        connect(t, &ModernToggle::toggled, this, &SettingsPage::refreshFiscalPreview);
    QScrollArea *scroll = wrapInSettingsScroll(content, m_sectionHost);
    // The two cards keep their choices whole: beside each other where the
    // page is wide enough, one over the other where it is not.
    stackCardsWhenNarrow(scroll, row, device, privacy);
    return scroll;
}

// Puts the chosen regime's endpoint in the field, replacing what was typed there. With a vault the
// address comes from fiscalRegimeEndpoint, otherwise from the regime's built-in default. A regime
// with no default leaves the field as it is.
void SettingsPage::onFiscalModelChanged()
{
    const FiscalRegimeProfile regime = findFiscalRegime(m_fiscalModel->currentData().toString());
    if (!regime.defaultEndpoint.isEmpty())
        m_fiscalEndpoint->setText(m_vault ? fiscalRegimeEndpoint(m_vault, regime) : regime.defaultEndpoint);
    // Called directly because the endpoint field is not wired to the preview, while the regime key
    // is part of the preview's config.
    refreshFiscalPreview();
}

// Replaces the rows of the discovery combo with the manager's current endpoints. It is connected
// only when a manager exists, so m_fiscal can be used here without a test.
void SettingsPage::onFiscalDiscoveryFinished(int foundCount)
{
    {
        // Clearing the combo and adding the first row both change the current index. Unblocked,
        // the first endpoint found would be applied to the model and address fields without anyone
        // picking it. The inner braces end the block before the toast.
        const QSignalBlocker block(m_fiscalDiscovered);
        m_fiscalDiscovered->clear();
        for (const FiscalEndpointOption &option : m_fiscal->discoveredEndpoints())
            m_fiscalDiscovered->addItem(
                QStringLiteral("[%1] %2 — %3").arg(option.connection, option.label, option.address),
                option.profileKey + QLatin1Char('|') + option.address);
        fitComboToEntries(m_fiscalDiscovered);
    }
    // A scan that nobody asked for updates the list quietly; the toast is for the person who
    // pressed the button.
    if (m_fiscal->lastDiscoveryUserRequested())
        showToast(this, QStringLiteral("Fiscal Discovery Complete"),
                  QStringLiteral("Found %1 ETR / Fiscal endpoint option(s).").arg(foundCount), false);
}

void SettingsPage::onFiscalEndpointChosen()
{
    const QString data = m_fiscalDiscovered->currentData().toString();
    // Drops the hint row, whose data is empty, and also a combo with no current row, whose missing
    // data converts to an empty string.
    if (data.isEmpty() || !data.contains(QLatin1Char('|'))) return;
    const QStringList parts = data.split(QLatin1Char('|'));
    // A key missing from the model list gives -1: the model then stays as it was and just the
    // address is taken over.
    const int model = m_fiscalModel->findData(parts.value(0));
    // Changing the model runs onFiscalModelChanged at once, which may write the regime's endpoint
    // into the field. The discovered address therefore has to be set after this line; in the
    // reverse order it would be overwritten.
    if (model >= 0) m_fiscalModel->setCurrentIndex(model);
    // The address that answered wins over the model's default.
    m_fiscalEndpoint->setText(parts.value(1));
}

// Collects the whole profile from the widgets, for saving. Combos give their stored key, not the
// shown text, and text fields lose their outer spaces.
FiscalDeviceConfig SettingsPage::fiscalOnScreen() const
{
    FiscalDeviceConfig config;
    config.enabled = m_fiscalEnabled->isChecked();
    config.profile_key = m_fiscalModel->currentData().toString();
    config.environment = m_fiscalMode->currentData().toString();
    // Upper-cased so that the PIN is stored in one form: " p051234567x" becomes "P051234567X".
    config.taxpayer_pin = m_fiscalPin->text().trimmed().toUpper();
    config.branch_code = m_fiscalBranch->text().trimmed();
    config.device_serial = m_fiscalSerial->text().trimmed();
    config.signing_key = m_fiscalKey->text().trimmed();
    config.endpoint_url = m_fiscalEndpoint->text().trimmed();
    config.trigger_mode = m_fiscalTrigger->currentData().toString();
    config.item_disclosure_mode = m_fiscalDetail->currentData().toString();
    config.allow_invoices = m_fiscalInvoices->isChecked();
    config.allow_credit_notes = m_fiscalCreditNotes->isChecked();
    config.allow_pos_receipts = m_fiscalReceipts->isChecked();
    config.allow_quotations = m_fiscalQuotations->isChecked();
    config.share_buyer_tax_pin = m_fiscalShareBuyerPin->isChecked();
    config.share_customer_name = m_fiscalShareName->isChecked();
    config.share_customer_phone_email = m_fiscalShareContact->isChecked();
    config.share_payment_method_detail = m_fiscalSharePayment->isChecked();
    return config;
}

// Runs a made-up invoice through the same static payload builder the fiscal manager offers, using
// the choices on screen, saved or not. The call needs no manager object, so the preview also works
// when m_fiscal is null.
void SettingsPage::refreshFiscalPreview()
{
    if (!m_fiscalPreview) return;
    // Starts from a default config and copies over the fields that shape the payload. The signing
    // key is not copied, so it cannot appear in the preview text.
    FiscalDeviceConfig config;
    config.profile_key = m_fiscalModel->currentData().toString();
    config.environment = m_fiscalMode->currentData().toString();
    config.item_disclosure_mode = m_fiscalDetail->currentData().toString();
    config.taxpayer_pin = m_fiscalPin->text().trimmed();
    config.branch_code = m_fiscalBranch->text().trimmed();
    config.device_serial = m_fiscalSerial->text().trimmed();
    config.share_buyer_tax_pin = m_fiscalShareBuyerPin->isChecked();
    config.share_customer_name = m_fiscalShareName->isChecked();
    config.share_customer_phone_email = m_fiscalShareContact->isChecked();
    config.share_payment_method_detail = m_fiscalSharePayment->isChecked();

    FinancialDocument sample;
    sample.doc_type = QStringLiteral("invoice");
    sample.doc_number = QStringLiteral("INV-2026-0104");
    // The currency picker may not exist, in which case the sample falls back to KES.
    sample.currency = m_currency ? m_currency->currentText() : QStringLiteral("KES");
    sample.customer_name = QStringLiteral("Savannah Corporate Ltd");
    sample.customer_phone = QStringLiteral("+254722000104");
    sample.customer_email = QStringLiteral("accounts@savannah.example");
    sample.payment_method = QStringLiteral("M-Pesa");
    DocumentLineItem line;
    line.item_id = QStringLiteral("SKU-COFFEE-1KG");
    line.name = QStringLiteral("Kenyan AA Espresso Beans 1kg");
    line.unit = QStringLiteral("pcs");
    line.qty = 3;
    line.unit_price = 1500;
    line.discount_percent = 0;
    line.tax_rate = 16;
    sample.line_items.append(line);
    // The totals are written out by hand and have to match the line above: 3 × 1500 = 4500, 16% of
    // that is 720, and together they make 5220. Change the quantity, price or rate and these three
    // must follow.
    sample.subtotal = 4500;
    sample.tax_total = 720;
    sample.grand_total = 5220;
    const QJsonObject payload =
        FiscalDeviceManager::buildSigningPayload(sample, config, QStringLiteral("P051987654Z"));
    m_fiscalPreview->setPlainText(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Indented)));
}

// Stores the full profile as it stands on screen through the fiscal manager. The scope is left
// unnamed because nothing here writes through it. On failure the reason is written only if the
// caller passed somewhere to put it.
bool SettingsPage::writeTaxSection(WriteScope &, QString *error)
{
    if (m_fiscal->saveConfig(fiscalOnScreen())) return true;
    if (error) *error = QStringLiteral("the fiscal profile could not be stored.");
    return false;
}

} // namespace solvanta
