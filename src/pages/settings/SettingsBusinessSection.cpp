// The business profile and receipt branding section, and its part of the
// save pass. The logo is written at once, by its own buttons.
#include "pages/settings/SettingsPage.h"

#include "data/VaultDatabase.h"
#include "pages/settings/SettingsCards.h"
#include "platform/localisation/CountryChoices.h"
#include "platform/localisation/CountryProfiles.h"
#include "platform/localisation/UiLanguages.h"
#include "services/cloud/ApiClient.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "vault/WriteScope.h"

#include <QBuffer>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

namespace solvanta {

namespace {

// Fills the business profile and receipt cards from the vault, the hardware record and the API
// client, and writes the edited fields back through a WriteScope. buildBusinessSection makes the
// widgets that the other methods read, so it has to run before showStoredReceiptChoices,
// followCountry or writeBusinessSection. The save checks a changed server address before its first
// write. The logo takes a separate path: uploadLogo and resetLogo write one vault value, redraw
// the preview from it and then tell listeners by signal.
constexpr char kLogoKey[] = "business_logo_base64";
// Longest side in pixels of a stored logo. It bounds the size of the base64 text kept in a single
// vault value.
constexpr int kLogoLongestSide = 320;

// The glyph is a leading action of the line edit with nothing connected to it, so it is decoration
// and takes no room from the form layout.
QLineEdit *fieldWithGlyph(int glyph, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->addAction(glyphIcon(glyph, QColor(0x64, 0x74, 0x8B), 14), QLineEdit::LeadingPosition);
    return edit;
}

// Hands back the card and, through form, the layout its rows go into. The pointer is written
// without a check, so a caller has to pass one.
QFrame *sectionCard(const QString &title, int glyph, const QString &accent, QWidget *parent, QFormLayout **form)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = settingsCard(title, glyph, accent, parent, &layout);
    *form = new QFormLayout;
    (*form)->setSpacing(12);
    // The card's layout takes ownership of the form here, so rows added later by the caller land
    // in the card. The stretch after it keeps the fields at the top when the neighbouring card is
    // taller.
    layout->addLayout(*form);
    layout->addStretch(1);
    return card;
}

} // namespace

// Works with a missing or closed vault too: the fields then show an empty profile and built-in
// defaults. The stored values are read once, here; later changes in the vault do not reach the
// open fields by themselves.
QWidget *SettingsPage::buildBusinessSection()
{
    // The section scrolls on a short screen; on a narrow one the two cards
    // stand one above the other, each as wide as its fields need.
    auto *scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the area. With the horizontal bar switched off, content
    // kept at a fixed size could be cut off at the right with no way to reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *section = new QWidget(scroll);
    section->setObjectName(QStringLiteral("TransparentWrap"));
    // In the area before its fields are made: laid into it afterwards, the
    // whole tree would be styled again for its new parent and measured
    // before the page's own first layout.
    scroll->setWidget(section);
    // Kept as a box layout with a changeable direction because stackCardsWhenNarrow receives it
    // below to turn the row into a column.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, section);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);

    const bool open = m_vault && m_vault->isOpen();
    const TenantProfile profile = open ? m_vault->loadTenantProfile() : TenantProfile();

    QFormLayout *form = nullptr;
    QFrame *profileCard =
        sectionCard(QStringLiteral("Business Profile"), 0xF1AD, QStringLiteral("#4F46E5"), section, &form);

    m_businessName = fieldWithGlyph(0xF1AD, profile.name, profileCard);
    form->addRow(QStringLiteral("Business Name:"), m_businessName);

    auto *logoRow = new QWidget(profileCard);
    logoRow->setObjectName(QStringLiteral("TransparentWrap"));
    auto *logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(10);
    m_logoPreview = new QLabel(logoRow);
    m_logoPreview->setFixedSize(46, 46);
    m_logoPreview->setAlignment(Qt::AlignCenter);
    m_logoPreview->setStyleSheet(QStringLiteral("background: #F8FAFC; border: 1px solid #CBD5E1; border-radius: "
                                                "10px; font-size: 10px; color: #64748B;"));
    m_uploadLogo = new QPushButton(QStringLiteral("  Upload Logo..."), logoRow);
    m_uploadLogo->setIcon(glyphIcon(0xF093, QColor(0x25, 0x63, 0xEB), 13));
    m_uploadLogo->setCursor(Qt::PointingHandCursor);
    m_resetLogo = new QPushButton(QStringLiteral("Reset"), logoRow);
    m_resetLogo->setCursor(Qt::PointingHandCursor);
    logoLayout->addWidget(m_logoPreview);
    logoLayout->addWidget(m_uploadLogo);
    logoLayout->addWidget(m_resetLogo);
    logoLayout->addStretch(1);
    form->addRow(QStringLiteral("Business Logo:"), logoRow);
    connect(m_uploadLogo, &QPushButton::clicked, this, &SettingsPage::uploadLogo);
    connect(m_resetLogo, &QPushButton::clicked, this, &SettingsPage::resetLogo);

    m_country = new QComboBox(profileCard);
    // The name is the visible text and the code the item's data. Both are needed: the stored
    // country is looked up by name, the profile's country by code, and the save works from the
    // name.
    for (const CountryChoice &choice : countryChoices()) m_country->addItem(choice.name, choice.code);
    m_language = new QComboBox(profileCard);
    for (const UiLanguage &language : supportedLanguages())
        m_language->addItem(QStringLiteral("%1 — %2").arg(language.nativeName, language.englishName), language.code);
    // Each language under its own name: Arabic's is joined in any interface.
    shapeEveryEntry(m_language);
    m_currency = new QComboBox(profileCard);
    m_currency->addItems(supportedCurrencyCodes());

    // The stored country by its name; an older vault that kept only the
    // profile's country code still opens on the right country.
    const QString storedCountry = open ? m_vault->readSecureValue(QStringLiteral("business_country")) : QString();
    int countryIndex = storedCountry.isEmpty() ? -1 : m_country->findText(storedCountry);
    // Also reached when a name is stored but the list does not hold it, since findText answers -1
    // for that as well.
    if (countryIndex < 0) countryIndex = m_country->findData(profile.country_code);
    // With neither a name nor a code that matches, the first entry is selected, and a save stores
    // the entry that is selected.
    m_country->setCurrentIndex(countryIndex < 0 ? 0 : countryIndex);
    const QString language = profile.language.isEmpty() ? QStringLiteral("en") : profile.language;
    // The profile's language, or "en" when it has none, goes along with the read of the
    // app_language setting, which comes first when the vault is open.
    const int languageIndex =
        m_language->findData(open ? m_vault->readSecureValue(QStringLiteral("app_language"), language) : language);
    // A language code that is not in the list leaves the combo on its first entry instead of
    // blanking it.
    if (languageIndex >= 0) m_language->setCurrentIndex(languageIndex);
    m_currency->setCurrentText(profile.base_currency);
    // Connected only after the stored country and currency are in place, so filling the form does
    // not set off followCountry. From here on a change of country moves the currency too.
    connect(m_country, &QComboBox::currentIndexChanged, this, &SettingsPage::followCountry);

    form->addRow(QStringLiteral("Operating Country:"), m_country);
    form->addRow(QStringLiteral("System Language:"), m_language);
    form->addRow(QStringLiteral("Default Currency:"), m_currency);

    m_phone = fieldWithGlyph(0xF095, profile.phone, profileCard);
    m_phone->setPlaceholderText(QStringLiteral("+254 712 345 678"));
    m_email = fieldWithGlyph(0xF0E0, profile.email, profileCard);
    m_email->setPlaceholderText(QStringLiteral("accounts@yourshop.co.ke"));
    // Without an API client the field is empty, and writeBusinessSection then ignores whatever is
    // typed in it.
    m_cloudServer = fieldWithGlyph(0xF0AC, m_api ? m_api->baseUrl() : QString(), profileCard);
    form->addRow(QStringLiteral("Business Phone:"), m_phone);
    form->addRow(QStringLiteral("Business Email:"), m_email);
    form->addRow(QStringLiteral("Cloud Server:"), m_cloudServer);

    QFormLayout *receiptForm = nullptr;
    QFrame *receiptCard = sectionCard(QStringLiteral("High-Quality Receipts & Branding"), 0xF543,
                                      QStringLiteral("#0EA5E9"), section, &receiptForm);
    m_paperSize = new QComboBox(receiptCard);
    // The item data, such as "80mm", is what the hardware record stores and what findData looks
    // for. The visible text can change without touching stored settings; the data cannot.
    m_paperSize->addItem(QStringLiteral("80mm Thermal POS Roll (Standard)"), QStringLiteral("80mm"));
    m_paperSize->addItem(QStringLiteral("58mm Mini / Bluetooth Thermal Roll"), QStringLiteral("58mm"));
    m_paperSize->addItem(QStringLiteral("Standard A4 Executive Sheet"), QStringLiteral("a4"));
    m_thankYou = fieldWithGlyph(
        0xF543,
        open ? m_vault->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Thank you for your business!"))
             : QStringLiteral("Thank you for your business!"),
        receiptCard);
    m_hideFooter = new ModernToggle(
        QStringLiteral("Hide the \"Powered by Solvanta Desk\" footer (solvanta.example, +254 700 000 000)"),
        receiptCard);
    // The long caption wraps beside the switch, so both cards keep their half of the row.
    m_hideFooter->setWordWrap(true);
    // Needs both m_paperSize with its entries and m_hideFooter, so it cannot move above either of
    // them.
    showStoredReceiptChoices();
    receiptForm->addRow(QStringLiteral("Default Paper Size:"), m_paperSize);
    receiptForm->addRow(QStringLiteral("Thank-You Message:"), m_thankYou);
    receiptForm->addRow(QStringLiteral("Receipt Branding:"), m_hideFooter);

    row->addWidget(profileCard, 1);
    row->addWidget(receiptCard, 1);
    refreshLogoPreview();
    stackCardsWhenNarrow(scroll, row, profileCard, receiptCard);
    return scroll;
}

// Sets the two choices that come from different stores: the paper width from the hardware record,
// the footer switch from the vault. Without a hardware manager the width is taken as "80mm", and a
// width the list does not know selects the first entry.
void SettingsPage::showStoredReceiptChoices()
{
    const QString paper = m_hardware ? m_hardware->loadConfig().receipt_paper_width : QStringLiteral("80mm");
    const int paperIndex = m_paperSize->findData(paper);
    m_paperSize->setCurrentIndex(paperIndex < 0 ? 0 : paperIndex);
    // Only the exact text "true" switches it on. A missing value, "false" or a closed vault leaves
    // it off, which matches the two texts writeBusinessSection stores.
    m_hideFooter->setChecked(m_vault && m_vault->isOpen() &&
                             m_vault->readSecureValue(QStringLiteral("hide_orvaneworks_footer")) == QLatin1String("true"));
}

// Proposes the currency of the chosen country and stores nothing. The operator can still pick
// another currency afterwards, and a country whose currency is not in the list leaves the present
// choice alone.
void SettingsPage::followCountry()
{
    const CountryProfile profile = countryProfileFor(m_country->currentText());
    const int index = m_currency->findText(profile.currencyCode);
    if (index >= 0) m_currency->setCurrentIndex(index);
}

// Expects an open vault, built fields and a valid error pointer. It stops at the first failure;
// error is filled only when the address is refused, while a failed write returns false and leaves
// the text as it was.
bool SettingsPage::writeBusinessSection(WriteScope &scope, QString *error)
{
    const QString address = m_cloudServer->text().trimmed();
    // An untouched field equals the client's address and skips the checks below, so an ordinary
    // save still works once the address is fixed.
    const bool addressChanged = m_api && address != m_api->baseUrl();
    // A callback that was never set refuses the change just as a vault with a business does. The
    // tests run left to right, so m_vaultHoldsBusiness is called only after it is known to be set.
    if (addressChanged) {
        // The address decides where the session's token goes: it keeps the
        // sign-in's rule and is fixed once this vault holds a business.
        if (!m_vaultHoldsBusiness || !m_addressAcceptable || m_vaultHoldsBusiness()) {
            *error = QStringLiteral("the cloud server address cannot be changed on this computer.");
            return false;
        }
        QString why;
        if (!m_addressAcceptable(address, &why)) {
            *error = why.isEmpty() ? QStringLiteral("the cloud server address is not acceptable.") : why;
            // Both refusals come before the first write, so a rejected address leaves the name,
            // country and other fields here unstored as well.
            return false;
        }
    }

    // Loaded afresh and then changed field by field, so the parts of the profile that have no
    // field on this form keep their stored values.
    TenantProfile profile = m_vault->loadTenantProfile();
    profile.name = m_businessName->text().trimmed();
    profile.base_currency = m_currency->currentText();
    profile.phone = m_phone->text().trimmed();
    profile.email = m_email->text().trimmed();
    // One lookup supplies the code, the tax authority and the tax label, so the stored settings
    // and the profile describe the same country.
    const CountryProfile country = countryProfileFor(m_country->currentText());
    profile.country_code = country.code;
    const QString language = m_language->currentData().toString();
    profile.language = language;
    // The chain stops at the first setting that fails, and the return below it then keeps the
    // profile and the client's address as they were.
    const bool written = scope.writeSetting(QStringLiteral("business_country"), m_country->currentText()) &&
                         scope.writeSetting(QStringLiteral("business_country_code"), country.code) &&
                         scope.writeSetting(QStringLiteral("business_tax_authority"), country.taxAuthority) &&
                         scope.writeSetting(QStringLiteral("business_tax_id_label"), country.taxIdLabel) &&
                         scope.writeSetting(QStringLiteral("app_language"), language);
    if (!written) return false;
    m_vault->saveTenantProfile(profile);
    if (addressChanged) m_api->setBaseUrl(address);
    if (!scope.writeSetting(QStringLiteral("receipt_footer"), m_thankYou->text().trimmed()) ||
        !scope.writeSetting(QStringLiteral("hide_orvaneworks_footer"),
                            m_hideFooter->isChecked() ? QStringLiteral("true") : QStringLiteral("false")))
        return false;
    // The paper size is shown here but belongs to the hardware record: the
    // hardware step stores it, for an operator who may change the hardware.
    return !scope.failed();
}

// Shows the bundled icon when no logo is stored and the decoded logo when there is one. Does
// nothing before the section is built, when there is no label to paint on.
void SettingsPage::refreshLogoPreview()
{
    if (!m_vault || !m_logoPreview) return;
    const QString stored = m_vault->readSecureValue(QString::fromLatin1(kLogoKey));
    // Empty counts as "no logo" because resetLogo stores an empty value instead of removing the
    // key.
    if (stored.isEmpty()) {
        m_logoPreview->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-128.png"))
                                     .scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    QImage image;
    // The image format is recognised from the bytes. A value that does not decode leaves the label
    // showing what it had.
    if (!image.loadFromData(QByteArray::fromBase64(stored.toLatin1()))) return;
    // Fitted inside 42 px so that a margin of 2 px stays on each side of the 46 px label; a 320 x
    // 160 logo is shown at 42 x 21.
    m_logoPreview->setPixmap(
        QPixmap::fromImage(image.scaled(42, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The right to edit is asked before the file chooser opens. A cancelled choice or a file that is
// no readable image ends quietly with the stored logo unchanged.
void SettingsPage::uploadLogo()
{
    if (!canEdit(QStringLiteral("settings.business"), QStringLiteral("Changing the logo"))) return;
    const QString path =
        m_logoPicker ? m_logoPicker(this)
                     : chooseOpenFile(this, QStringLiteral("Select Business Logo"), QString(),
                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.svg)"));
    if (path.isEmpty()) return;
    QImage image(path);
    if (image.isNull()) return;
    // Only shrinks, and keeps the proportions: 1600 x 800 becomes 320 x 160, while 200 x 100 is
    // stored at its own size.
    if (image.width() > kLogoLongestSide || image.height() > kLogoLongestSide)
        image = image.scaled(kLogoLongestSide, kLogoLongestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    // Whatever format was picked, the logo is encoded as PNG, which keeps transparency, and then
    // as base64 because the vault value is text.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (!m_vault->writeSecureValue(QString::fromLatin1(kLogoKey), QString::fromLatin1(png.toBase64()))) {
        showToast(this, QStringLiteral("Logo not saved"), QStringLiteral("The vault could not store the logo."), true);
        return;
    }
    refreshLogoPreview();
    // Sent after the write, so a listener that reads the vault now finds the new logo. A failed
    // write returns earlier and sends neither signal.
    emit m_vault->dataChanged();
    emit languageOrCountryChanged();
    showToast(this, QStringLiteral("Business Logo Updated"),
              QStringLiteral("Your custom logo will appear in the sidebar and on printed documents."), false);
}

// Overwrites the logo with an empty value, which refreshLogoPreview reads as a return to the
// bundled icon. As with an upload, the signals follow only a successful write.
void SettingsPage::resetLogo()
{
    if (!canEdit(QStringLiteral("settings.business"), QStringLiteral("Removing the logo"))) return;
    if (!m_vault->writeSecureValue(QString::fromLatin1(kLogoKey), QString())) {
        showToast(this, QStringLiteral("Logo not removed"), QStringLiteral("The vault could not store the change."),
                  true);
        return;
    }
    refreshLogoPreview();
    emit m_vault->dataChanged();
    emit languageOrCountryChanged();
}

} // namespace solvanta
