// Step navigation, the review, and what finishing or skipping the wizard
// writes.
#include "shell/wizards/FirstLaunchWizardDialog.h"

#include "data/VaultDatabase.h"
#include "platform/business/BusinessTypes.h"
#include "platform/localisation/CountryProfiles.h"
#include "uikit/Glyphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>

namespace solvanta {

namespace {

// Shared by the review and by finishing, so the title the operator reads when no module is ticked
// is the same one finishWizard pairs with the id "general".
const QString kGeneralTitle = QStringLiteral("General Business (Everyday Shop)");

} // namespace

// Disabling a box leaves its tick alone, so a locked module still counts in the review. The two
// flags are kept because finishWizard checks them again before it writes. The boxes must already
// be built, since they are dereferenced here without a test.
void FirstLaunchWizardDialog::setAllowedSections(bool modules, bool fiscal)
{
    m_modulesAllowed = modules;
    m_fiscalAllowed = fiscal;
    // std::as_const keeps the loop from detaching the implicitly shared map.
    for (QCheckBox *box : std::as_const(m_moduleBoxes))
        box->setEnabled(modules);
    m_enterprise->setEnabled(modules);
    m_fiscal->setEnabled(fiscal);
    const QString tip = QStringLiteral("Your role cannot change this setting");
    // An empty tool tip removes the earlier one, so the call can be repeated with other
    // permissions.
    for (QCheckBox *box : std::as_const(m_moduleBoxes))
        box->setToolTip(modules ? QString() : tip);
    m_enterprise->setToolTip(modules ? QString() : tip);
    m_fiscal->setToolTip(fiscal ? QString() : tip);
}

int FirstLaunchWizardDialog::currentStep() const
{
    return m_pages->currentIndex();
}

QString FirstLaunchWizardDialog::reviewText() const
{
    return m_review->text();
}

// The same button moves forward and finishes: from page 2 it goes to page 3, and from page 3 it
// hands over to finishWizard and leaves the page as it is.
void FirstLaunchWizardDialog::nextStep()
{
    if (m_pages->currentIndex() > 2) {
        finishWizard();
        return;
    }
    m_pages->setCurrentIndex(m_pages->currentIndex() + 1);
    updateStepNavigation();
}

void FirstLaunchWizardDialog::prevStep()
{
    if (m_pages->currentIndex() > 0) m_pages->setCurrentIndex(m_pages->currentIndex() - 1);
    updateStepNavigation();
}

// Derives the whole navigation state from the page index, so it has to run after every
// setCurrentIndex. With page 2 current, steps 0 and 1 turn green, step 2 blue and step 3 grey.
void FirstLaunchWizardDialog::updateStepNavigation()
{
    const int i = m_pages->currentIndex();
    for (int k = 0; k < 4; ++k) {
        if (k == i)
            m_steps[k]->setStyleSheet(QStringLiteral("background: #2563EB; color: #FFFFFF; font-weight: 800; "
                                                     "font-size: 12px; border-radius: 8px; padding: 4px 8px;"));
        else if (k < i)
            m_steps[k]->setStyleSheet(QStringLiteral("background: #DCFCE7; color: #166534; font-weight: 700; "
                                                     "font-size: 12px; border-radius: 8px; padding: 4px 8px;"));
        else
            m_steps[k]->setStyleSheet(QStringLiteral("background: #F1F5F9; color: #64748B; font-weight: 600; "
                                                     "font-size: 12px; border-radius: 8px; padding: 4px 8px;"));
    }
    m_back->setEnabled(i > 0);
    if (i == 3) {
        // Rebuilt on every arrival at the last page, so answers changed after going back show up
        // in the summary.
        buildReviewSummary();
        // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
        m_next->setText(QStringLiteral("  Save && Launch Workspace"));
        m_next->setIcon(glyphIcon(0xF00C, Qt::white, 16));
        m_next->setEnabled(m_terms->isChecked());
    } else {
        m_next->setText(QStringLiteral("Next Step  "));
        m_next->setIcon(QIcon());
        // Needed when the operator steps back from the review with the terms unticked, because the
        // button was disabled there.
        m_next->setEnabled(true);
    }
    // The retranslation of the dialog starts from the current English caption.
    m_next->setProperty("sd_orig_text", m_next->text());
}

// Returns the data of the selected entry, or a code taken from the text when that text was typed
// by hand. Blank text gives an empty string, which finishWizard replaces with the currency of the
// country.
QString FirstLaunchWizardDialog::chosenCurrency() const
{
    QString currency = m_currency->currentData().toString();
    // The combo keeps its current index while other text is typed, so a difference between the two
    // texts means the item data no longer applies.
    if (m_currency->currentText() != m_currency->itemText(m_currency->currentIndex())) currency.clear();
    if (currency.isEmpty()) {
        // Splits at whitespace, an em dash or a hyphen; the hyphen stands last in the class and is
        // therefore literal. "usd - Dollar" gives "usd" first, which becomes "USD".
        static const QRegularExpression split(QStringLiteral("[\\s—-]"));
        currency = m_currency->currentText().split(split).value(0).trimmed().toUpper();
    }
    return currency;
}

void FirstLaunchWizardDialog::buildReviewSummary()
{
    const QString country = m_country->currentText();
    const CountryProfile profile = countryProfileFor(country);
    QStringList titles;
    // Walking the catalog gives the titles in catalog order rather than in the key order of the
    // map. An id without a box yields a null pointer and is passed over.
    for (const BusinessType &type : businessTypeCatalog()) {
        if (QCheckBox *box = m_moduleBoxes.value(type.id); box && box->isChecked()) titles << type.title;
    }
    if (m_enterprise->isChecked()) titles << QStringLiteral("Advanced Enterprise Verticals (200+ Packs)");
    const QString modules = titles.isEmpty() ? kGeneralTitle : titles.join(QStringLiteral(", "));
    const QString name = m_name->text().trimmed().isEmpty() ? QStringLiteral("My Business Ltd") : m_name->text().trimmed();
    const QString branch =
        m_branch->text().trimmed().isEmpty() ? QStringLiteral("Main Branch") : m_branch->text().trimmed();
    const QString taxId = m_taxId->text().trimmed().isEmpty() ? QStringLiteral("Not set yet") : m_taxId->text().trimmed();
    const QString logo = m_logoText.isEmpty() ? QStringLiteral("Standard Icon Badge (can upload logo anytime)")
                                              : QStringLiteral("Custom Brand Logo Uploaded ✓");
    // isVisibleTo is false for a widget on a hidden page of the stack, so the savePaperWidth test
    // is what can keep this row while the review page is showing.
    const QString receiptRow =
        m_receiptFormat->isVisibleTo(this) || m_devices.savePaperWidth
            ? QStringLiteral("<tr><td style='color:#64748B;font-weight:700;'>Receipt Print "
                             "Format:</td><td><b>%1</b></td></tr>")
                  .arg(m_receiptFormat->currentText().toHtmlEscaped())
            : QString();
    // Typed text is escaped because the label receives HTML. The values go through one arg call,
    // which replaces all markers in a single pass, so a "%2" inside a business name stays as
    // typed. In "%9%" the last sign is literal: a rate of 16 reads "16.00%".
    const QString html =
        QStringLiteral("<table width='100%' cellspacing='6' cellpadding='4'><tr><td width='34%' "
                       "style='color:#64748B;font-weight:700;'>Business Name & Branch:</td><td><b>%1</b> — "
                       "%2</td></tr><tr><td style='color:#64748B;font-weight:700;'>System "
                       "Language:</td><td><b>%3</b></td></tr><tr><td style='color:#64748B;font-weight:700;'>Country "
                       "& Currency:</td><td><b>%4</b> • Operating in <b>%5</b></td></tr><tr><td "
                       "style='color:#64748B;font-weight:700;'>%6 & Tax Authority:</td><td><b>%7</b> • %8 (Default "
                       "VAT/Tax: <b>%9%</b>)</td></tr>")
            .arg(name.toHtmlEscaped(), branch.toHtmlEscaped(), m_language->currentText().toHtmlEscaped(),
                 country.toHtmlEscaped(), chosenCurrency().toHtmlEscaped(), profile.taxIdLabel.toHtmlEscaped(),
                 taxId.toHtmlEscaped(), profile.taxAuthority.toHtmlEscaped(), QString::number(m_taxRate->value(), 'f', 2)) +
        QStringLiteral("<tr><td style='color:#64748B;font-weight:700;'>Custom Business Logo:</td><td><b>%1</b></td></tr>"
                       "<tr><td style='color:#64748B;font-weight:700;'>Active Business "
                       "Modules:</td><td><b>%2</b></td></tr>")
            .arg(logo, modules.toHtmlEscaped()) +
        receiptRow +
        QStringLiteral("<tr><td style='color:#64748B;font-weight:700;'>Financial Safeguards:</td><td "
                       "style='color:#15803D;font-weight:700;'>✓ Crash-Free WAL Auto-Save • ✓ Self-Balancing "
                       "Double-Entry Ledger • ✓ Dynamic Left Navigation Active</td></tr></table>");
    m_review->setText(html);
}

// Skipping still requires the terms. It records only the acceptance and the completion flag, then
// closes through reject, so customizationApplied is not emitted and no other answer is stored.
void FirstLaunchWizardDialog::skipWizard()
{
    if (!m_terms->isChecked()) {
        // The page changes before the notice appears, so the review page is already current behind
        // the message.
        m_pages->setCurrentIndex(3);
        updateStepNavigation();
        notice(QStringLiteral("Accept Terms & Conditions"),
               QStringLiteral("Please review and check the Solvanta Desk Terms & Conditions and Privacy Policy box "
                              "before launching."),
               false);
        return;
    }
    if (m_vault) {
        m_vault->writeSecureValue(QStringLiteral("terms_accepted_v1"), QStringLiteral("true"));
        m_vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
    }
    reject();
}

// Without a vault the dialog just accepts and writes nothing. Otherwise the order is modules,
// tenant profile, settings, devices, and finally the signals.
void FirstLaunchWizardDialog::finishWizard()
{
    if (!m_vault) {
        accept();
        return;
    }
    if (!m_terms->isChecked()) {
        notice(QStringLiteral("Terms & Conditions Required"),
               QStringLiteral("Please check the Terms & Conditions and Privacy Policy agreement box to continue."), true);
        return;
    }
    m_vault->writeSecureValue(QStringLiteral("terms_accepted_v1"), QStringLiteral("true"));
    const QString country = m_country->currentText().trimmed();
    const CountryProfile profile = countryProfileFor(country);
    const QString language = m_language->currentData().toString();
    QString currency = chosenCurrency();
    if (currency.isEmpty()) currency = profile.currencyCode;

    QStringList ids;
    QStringList titles;
    for (const BusinessType &type : businessTypeCatalog()) {
        if (QCheckBox *box = m_moduleBoxes.value(type.id); box && box->isChecked()) {
            ids << type.id;
            titles << type.title;
        }
    }
    // Guarantees at least one id, which the ids.first() call below relies on.
    if (ids.isEmpty()) {
        ids << QStringLiteral("general");
        titles << kGeneralTitle;
    }
    if (m_modulesAllowed) {
        setActiveBusinessModules(m_vault, ids);
        setEnterpriseVerticalsEnabled(m_vault, m_enterprise->isChecked());
    }

    // The stored profile is loaded first so that fields the wizard does not set survive the save.
    // A blank name keeps the stored one, whereas a blank phone or email overwrites it.
    TenantProfile tenant = m_vault->loadTenantProfile();
    if (!m_name->text().trimmed().isEmpty()) tenant.name = m_name->text().trimmed();
    tenant.country_code = profile.code;
    tenant.base_currency = currency;
    tenant.language = language;
    tenant.phone = m_phone->text().trimmed();
    tenant.email = m_email->text().trimmed();
    // The business type follows the modules only when the operator may set them.
    if (m_modulesAllowed) tenant.business_type = ids.first();
    m_vault->saveTenantProfile(tenant);

    // Written in this order, with the completion flag last, after the other values in the list.
    // Blank fields are stored as empty strings, and the tax rate as text with two decimals, so 7.5
    // becomes "7.50".
    const std::pair<const char *, QString> settings[] = {
        {"app_language", language},
        {"business_country", country},
        {"business_country_code", profile.code},
        {"business_branch", m_branch->text().trimmed()},
        {"business_address", m_address->text().trimmed()},
        {"business_tax_authority", profile.taxAuthority},
        {"business_tax_id_label", profile.taxIdLabel},
        {"business_tax_pin", m_taxId->text().trimmed()},
        {"business_tax_rate", QString::number(m_taxRate->value(), 'f', 2)},
        {"business_logo_base64", m_logoText},
        {"business_industry", titles.join(QStringLiteral(", "))},
        {"receipt_footer", m_footer->text().trimmed()},
        {"dark_mode", m_theme->currentData().toString() == QLatin1String("dark") ? QStringLiteral("true")
                                                                                 : QStringLiteral("false")},
        {"first_launch_wizard_completed", QStringLiteral("true")},
    };
    for (const auto &[key, value] : settings) {
        // The industry names the active modules; it is written with them.
        if (!m_modulesAllowed && QLatin1String(key) == QLatin1String("business_industry")) continue;
        m_vault->writeSecureValue(QLatin1String(key), value);
    }
    // The device receives the taxpayer number in capitals, while business_tax_pin keeps the case
    // as typed: "a12b" is passed on as "A12B".
    if (m_fiscalAllowed && m_devices.saveFiscal)
        m_devices.saveFiscal(m_fiscal->isChecked(), profile.fiscalModeId, m_taxId->text().trimmed().toUpper());
    // Calling an empty std::function throws, hence the test before each device setter.
    if (m_devices.savePaperWidth) m_devices.savePaperWidth(m_receiptFormat->currentData().toString());
    // Both signals follow the last write, so directly connected slots that read the vault find the
    // new values, and they run before the dialog closes.
    emit m_vault->dataChanged();
    emit customizationApplied();
    accept();
}

} // namespace solvanta
