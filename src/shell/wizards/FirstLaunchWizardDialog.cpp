/*
 * Builds the first-launch setup dialog: four stacked pages for language and country, business
 * identity, modules and tax, and a final review with the terms. The constructor creates the pages
 * from vault values and device callbacks, then connects the signals, and last runs the logo,
 * country and navigation updates once by hand. onCountryChanged links the pages, since one choice
 * on the first page rewrites fields on the second and third. The logo is held as base64 text in
 * m_logoText, which the upload and remove handlers change and refreshLogoPreview draws. A null
 * vault or an empty callback gives built-in defaults.
 */
#include "shell/wizards/FirstLaunchWizardDialog.h"

#include "data/VaultDatabase.h"
#include "platform/business/BusinessTypes.h"
#include "platform/localisation/CountryChoices.h"
#include "platform/localisation/CountryProfiles.h"
#include "platform/localisation/UiLanguages.h"
#include "uikit/ComboFit.h"
#include "uikit/Glyphs.h"
#include "uikit/Retranslation.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace solvanta {

// One searchable card on the modules page: the frame to show or hide and the lower-case text it is
// found by. The frame belongs to its Qt parent, so this holds a plain pointer and deletes nothing.
struct FirstLaunchWizardDialog::CardSearch {
    QFrame *card = nullptr;
    QString text;
};

namespace {

// Makes the frame and intro text that the four pages have in common. The card is returned and its
// layout goes out through layoutOut, which is written without a test and so must not be null;
// callers add their own rows below the intro.
QFrame *pageCard(QWidget *parent, const QString &introHtml, QVBoxLayout **layoutOut)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto *intro = new QLabel(introHtml, card);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);
    *layoutOut = layout;
    return card;
}

// A business type's card ticks or unticks its box wherever it is clicked:
// people click the description they are reading, not only the title row.
class CardTicksItsBox : public QObject {
public:
    // The filter is a child of the card it watches, so the card deletes it and the caller need not
    // keep the pointer. The box is not owned here; it must live in the same card, so that the two
    // go together.
    CardTicksItsBox(QFrame *card, QCheckBox *box) : QObject(card), m_box(box)
    {
        card->setCursor(Qt::PointingHandCursor);
        card->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Presses and releases are the two events of interest; others, such as hover, go on to the
        // card untouched. The box handles clicks on itself, so those do not arrive here and toggle
        // it a second time.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *card = static_cast<QWidget *>(watched);
        // Other mouse buttons and a disabled box are left to normal handling.
        if (mouse->button() != Qt::LeftButton || !m_box->isEnabled()) return false;
        // The toggle waits for the release, as with a real button: press on the card, drag off it
        // and let go, and nothing changes. A quick double click has two releases and so toggles
        // twice, ending where it began.
        if (event->type() == QEvent::MouseButtonRelease && card->rect().contains(mouse->position().toPoint()))
            m_box->toggle();
        // Reports the left press or release as handled, which keeps it from travelling on to the
        // widgets around the card.
        return true;
    }

private:
    QCheckBox *m_box;
};

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

} // namespace

// vault may be null, and then the fields start from built-in defaults. The device callbacks are
// moved into m_devices, and each may be empty, so the page builders test one before calling it.
FirstLaunchWizardDialog::FirstLaunchWizardDialog(VaultDatabase *vault, QWidget *parent, WizardDeviceSettings devices)
    : QDialog(parent), m_vault(vault), m_devices(std::move(devices)),
      m_cards(std::make_shared<std::vector<CardSearch>>())
{
    setObjectName(QStringLiteral("FirstLaunchWizardDialog"));
    setWindowTitle(QStringLiteral("Welcome to Solvanta Desk — Business Setup & Customization Wizard"));
    setMinimumSize(860, 650);
    resize(900, 680);
    setModal(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 18, 20, 16);
    root->setSpacing(12);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("Card"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(18, 14, 18, 14);
    headerLayout->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *icon = new QLabel(header);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-256.png"))
                        .scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    titleRow->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_headerTitle = new QLabel(QStringLiteral("Welcome! Let's Customize Solvanta Desk for Your Business"), header);
    m_headerTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    m_headerSubtitle = new QLabel(QStringLiteral("Configure your language, country, currency, logo, and tax rules in "
                                                 "60 seconds. You can change these anytime in Settings."),
                                  header);
    m_headerSubtitle->setWordWrap(true);
    m_headerSubtitle->setStyleSheet(QStringLiteral("font-size: 12.5px; color: #64748B;"));
    titles->addWidget(m_headerTitle);
    titles->addWidget(m_headerSubtitle);
    titleRow->addLayout(titles, 1);
    headerLayout->addLayout(titleRow);
    auto *stepRow = new QHBoxLayout;
    stepRow->setSpacing(8);
    const QString stepTexts[4] = {QStringLiteral("1. Language, Country & Currency"),
                                  QStringLiteral("2. Business Identity & Logo"),
                                  QStringLiteral("3. Business Modules & Tax"), QStringLiteral("4. Review & Launch")};
    // The labels follow the order in which the pages are added to the stack below, so label i
    // belongs to page i. Equal stretch gives the four the same share of the row.
    for (int i = 0; i < 4; ++i) {
        m_steps[i] = new QLabel(stepTexts[i], header);
        m_steps[i]->setAlignment(Qt::AlignCenter);
        m_steps[i]->setFixedHeight(32);
        stepRow->addWidget(m_steps[i], 1);
    }
    headerLayout->addLayout(stepRow);
    root->addWidget(header);

    // Starting values, read once.
    const TenantProfile profile = vault ? vault->loadTenantProfile() : TenantProfile();
    // The stored logo is base64 text. It is only kept here, because the label that shows it does
    // not exist until the identity page is built; refreshLogoPreview draws it afterwards.
    m_logoText = vault ? vault->readSecureValue(QStringLiteral("business_logo_base64")) : QString();

    m_pages = new QStackedWidget(this);
    // The order of these calls fixes the page numbers 0 to 3. It also creates the widgets that the
    // slots connected further down work with, so the four pages must be built before those
    // connections.
    m_pages->addWidget(buildLanguagePage());
    m_pages->addWidget(buildIdentityPage());
    m_pages->addWidget(buildModulesPage());
    m_pages->addWidget(buildReviewPage());
    root->addWidget(m_pages, 1);

    auto *footer = new QHBoxLayout;
    m_skip = new QPushButton(QStringLiteral("Skip Customization (Use Defaults)"), this);
    m_skip->setMinimumHeight(38);
    // Enter pressed in one of the text fields would otherwise click an auto-default button of the
    // dialog, such as this one. The wizard's other buttons turn it off for the same reason.
    m_skip->setAutoDefault(false);
    footer->addWidget(m_skip);
    footer->addStretch(1);
    m_back = new QPushButton(QStringLiteral("  Back"), this);
    m_back->setIcon(glyphIcon(0xF053, QColor(QStringLiteral("#475569")), 16));
    m_back->setMinimumSize(110, 38);
    m_back->setAutoDefault(false);
    footer->addWidget(m_back);
    footer->addSpacing(8);
    m_next = new QPushButton(QStringLiteral("Next Step  "), this);
    m_next->setObjectName(QStringLiteral("PrimaryBtn"));
    m_next->setMinimumSize(195, 40);
    m_next->setAutoDefault(false);
    footer->addWidget(m_next);
    root->addLayout(footer);

    connect(m_skip, &QPushButton::clicked, this, &FirstLaunchWizardDialog::skipWizard);
    connect(m_back, &QPushButton::clicked, this, &FirstLaunchWizardDialog::prevStep);
    connect(m_next, &QPushButton::clicked, this, &FirstLaunchWizardDialog::nextStep);
    // Connected after the pages are filled, so choosing the starting entries does not fire the
    // slots. onCountryChanged writes to widgets on three pages, and during buildLanguagePage two
    // of those pages do not exist yet.
    connect(m_country, &QComboBox::currentIndexChanged, this, &FirstLaunchWizardDialog::onCountryChanged);
    connect(m_language, &QComboBox::currentIndexChanged, this, &FirstLaunchWizardDialog::onLanguageChanged);
    connect(m_terms, &QCheckBox::toggled, this, &FirstLaunchWizardDialog::updateStepNavigation);
    connect(m_search, &QLineEdit::textChanged, this, &FirstLaunchWizardDialog::filterModules);

    refreshLogoPreview();
    // The starting country was chosen before the signal was connected, so its effects are applied
    // here by hand: tax-ID label, example text and country summary would otherwise stay blank or
    // generic until the user picked another country.
    onCountryChanged(m_country->currentIndex());
    updateStepNavigation();
}

// Defined in this file, below the full definition of CardSearch, the element type of the vector
// behind m_cards.
FirstLaunchWizardDialog::~FirstLaunchWizardDialog() = default;

QWidget *FirstLaunchWizardDialog::buildLanguagePage()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = pageCard(
        this,
        QStringLiteral("<b>Step 1 of 4 — Select System Language, Country & Operating Currency</b><br><span "
                       "style='color:#64748B;'>Solvanta Desk automatically adapts interface labels, tax "
                       "authorities, statutory rates, and mobile money options to your country.</span>"),
        &layout);
    const TenantProfile profile = m_vault ? m_vault->loadTenantProfile() : TenantProfile();
    QString language = QStringLiteral("en");
    if (m_vault) {
        // A language stored under app_language comes before the one in the tenant profile, which
        // is passed as the fallback. If both are empty, English is taken.
        language = m_vault->readSecureValue(QStringLiteral("app_language"), profile.language);
        if (language.isEmpty()) language = QStringLiteral("en");
    }
    const QString storedCountry =
        m_vault ? m_vault->readSecureValue(QStringLiteral("business_country"), QStringLiteral("Kenya"))
                : QStringLiteral("Kenya");

    auto *form = new QFormLayout;
    form->setVerticalSpacing(14);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_language = new QComboBox(card);
    m_language->setObjectName(QStringLiteral("WizardLanguage"));
    m_language->setMinimumHeight(38);
    for (const UiLanguage &l : supportedLanguages())
        m_language->addItem(QStringLiteral("%1 — %2").arg(l.nativeName, l.englishName), l.code);
    // The search is by language code, kept as the entry's data, and not by the visible names. A
    // code that is not in the list gives -1, and the first entry is chosen instead.
    const int languageIndex = m_language->findData(language);
    m_language->setCurrentIndex(languageIndex >= 0 ? languageIndex : 0);
    // Each language under its own name: Arabic's is joined in any interface.
    shapeEveryEntry(m_language);
    form->addRow(formLabel(QStringLiteral("System Interface Language:"), card), m_language);

    m_country = new QComboBox(card);
    m_country->setObjectName(QStringLiteral("WizardCountry"));
    m_country->setMinimumHeight(38);
    for (const CountryChoice &c : countryChoices())
        m_country->addItem(c.name, c.code);
    int countryIndex = -1;
    // The country is stored by name, and the first entry whose text contains that name is taken,
    // ignoring case. An empty name skips the loop, because an empty string is contained in every
    // text and would pick the first entry.
    for (int i = 0; i < m_country->count() && !storedCountry.isEmpty(); ++i) {
        if (m_country->itemText(i).contains(storedCountry, Qt::CaseInsensitive)) {
            countryIndex = i;
            break;
        }
    }
    // The second try uses the country code from the profile, matched against the entry data.
    // findData gives -1 when that fails too, and the next line then falls back to the first entry.
    if (countryIndex < 0 && !profile.country_code.isEmpty()) countryIndex = m_country->findData(profile.country_code);
    m_country->setCurrentIndex(countryIndex >= 0 ? countryIndex : 0);
    form->addRow(formLabel(QStringLiteral("Operating Country:"), card), m_country);

    m_currency = new QComboBox(card);
    m_currency->setObjectName(QStringLiteral("WizardCurrency"));
    // Editable so that a currency outside the list can still be shown: onCountryChanged writes
    // such a code with setEditText, which works on an editable combo box only.
    m_currency->setEditable(true);
    m_currency->setMinimumHeight(38);
    for (const QString &code : supportedCurrencyCodes())
        m_currency->addItem(code, code);
    const int currencyIndex =
        m_currency->findData(profile.base_currency.isEmpty() ? QStringLiteral("KES") : profile.base_currency);
    m_currency->setCurrentIndex(currencyIndex >= 0 ? currencyIndex : 0);
    form->addRow(formLabel(QStringLiteral("Operating Currency:"), card), m_currency);
    layout->addLayout(form);

    m_countrySummary = new QLabel(card);
    m_countrySummary->setObjectName(QStringLiteral("WizardCountrySummary"));
    m_countrySummary->setWordWrap(true);
    // The summary is HTML put together in onCountryChanged, which escapes the values it inserts.
    m_countrySummary->setTextFormat(Qt::RichText);
    m_countrySummary->setStyleSheet(
        isDarkTheme() ? QStringLiteral("QLabel { background: rgba(37, 99, 235, 0.14); border: 1px solid #1E3A8A; "
                                       "color: #BFDBFE; border-radius: 10px; padding: 12px; }")
                      : QStringLiteral("QLabel { background: #EFF6FF; border: 1px solid #BFDBFE; color: #1E3A8A; "
                                       "border-radius: 10px; padding: 12px; }"));
    layout->addWidget(m_countrySummary);
    layout->addStretch(1);
    return card;
}

QWidget *FirstLaunchWizardDialog::buildIdentityPage()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = pageCard(this,
                            QStringLiteral("<b>Step 2 of 4 — Business Details & Brand Logo</b><br><span "
                                           "style='color:#64748B;'>These details appear on your dashboard, POS "
                                           "receipts, A4 tax invoices, LPOs, and financial statements.</span>"),
                            &layout);
    const TenantProfile profile = m_vault ? m_vault->loadTenantProfile() : TenantProfile();
    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Makes one text field of this form. The object name gives code outside this method a way to
    // find the field, and the card is its parent and deletes it.
    auto edit = [card](const QString &name, const QString &text, const QString &placeholder) {
        auto *e = new QLineEdit(text, card);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        e->setMinimumHeight(34);
        return e;
    };
    m_name = edit(QStringLiteral("WizardBusinessName"), profile.name,
                  QStringLiteral("e.g. Acme Supermarket & Wholesale Ltd"));
    m_branch = edit(QStringLiteral("WizardBranch"),
                    m_vault ? m_vault->readSecureValue(QStringLiteral("business_branch"), QStringLiteral("Main Branch"))
                            : QStringLiteral("Main Branch"),
                    QStringLiteral("e.g. Main Branch — Nairobi CBD"));
    m_phone = edit(QStringLiteral("WizardPhone"), profile.phone, QStringLiteral("e.g. +254 700 123 456"));
    m_email = edit(QStringLiteral("WizardEmail"), profile.email, QStringLiteral("e.g. accounts@acmesupermarket.co.ke"));
    m_address = edit(QStringLiteral("WizardAddress"),
                     m_vault ? m_vault->readSecureValue(QStringLiteral("business_address")) : QString(),
                     QStringLiteral("e.g. Moi Avenue, P.O. Box 12345-00100, Nairobi"));
    QString taxPin;
    // A taxpayer PIN loader, when given, is the source even if it returns nothing; the vault's own
    // copy is read when there is no loader. Without either the field starts empty.
    if (m_devices.loadTaxpayerPin)
        taxPin = m_devices.loadTaxpayerPin();
    else if (m_vault)
        taxPin = m_vault->readSecureValue(QStringLiteral("business_tax_pin"));
    m_taxId = edit(QStringLiteral("WizardTaxId"), taxPin, QStringLiteral("e.g. P051234567X"));
    m_taxIdLabel = formLabel(QStringLiteral("KRA PIN / Tax ID:"), card);
    form->addRow(formLabel(QStringLiteral("Business / Company Name:"), card), m_name);
    form->addRow(formLabel(QStringLiteral("Branch / Location Name:"), card), m_branch);
    form->addRow(formLabel(QStringLiteral("Business Phone:"), card), m_phone);
    form->addRow(formLabel(QStringLiteral("Business Email:"), card), m_email);
    form->addRow(formLabel(QStringLiteral("Physical / Postal Address:"), card), m_address);
    form->addRow(m_taxIdLabel, m_taxId);
    row->addLayout(form, 1);

    auto *logoPanel = new QFrame(card);
    logoPanel->setObjectName(QStringLiteral("LogoPanel"));
    // A fixed width keeps the logo panel from growing, so extra dialog width goes to the form
    // beside it, which has the stretch.
    logoPanel->setFixedWidth(250);
    logoPanel->setStyleSheet(
        QStringLiteral("QFrame#LogoPanel { border: 1.5px dashed #CBD5E1; border-radius: 14px; }"));
    auto *logoLayout = new QVBoxLayout(logoPanel);
    logoLayout->setContentsMargins(14, 12, 14, 12);
    logoLayout->setSpacing(8);
    auto *logoHeading = new QLabel(QStringLiteral("Business Logo"), logoPanel);
    logoHeading->setStyleSheet(QStringLiteral("font-weight: 800; border: none;"));
    logoHeading->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(logoHeading);
    m_logoPreview = new QLabel(logoPanel);
    m_logoPreview->setObjectName(QStringLiteral("WizardLogoPreview"));
    m_logoPreview->setFixedSize(140, 140);
    m_logoPreview->setAlignment(Qt::AlignCenter);
    m_logoPreview->setWordWrap(true);
    m_logoPreview->setStyleSheet(QStringLiteral("border: none; color: #64748B;"));
    logoLayout->addWidget(m_logoPreview, 0, Qt::AlignHCenter);
    auto *upload = new QPushButton(QStringLiteral("  Upload Logo..."), logoPanel);
    upload->setObjectName(QStringLiteral("PrimaryBtn"));
    upload->setIcon(glyphIcon(0xF093, Qt::white, 16));
    upload->setMinimumHeight(36);
    upload->setAutoDefault(false);
    logoLayout->addWidget(upload);
    auto *remove = new QPushButton(QStringLiteral("Remove Logo"), logoPanel);
    remove->setObjectName(QStringLiteral("RemoveLogoButton"));
    remove->setMinimumHeight(32);
    remove->setAutoDefault(false);
    logoLayout->addWidget(remove);
    auto *note = new QLabel(QStringLiteral("PNG, JPG or WEBP. Appears in the top-left app badge and on printed "
                                           "Invoices, LPOs & Receipts."),
                            logoPanel);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("font-size: 11px; color: #64748B; border: none;"));
    logoLayout->addWidget(note);
    row->addWidget(logoPanel);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(upload, &QPushButton::clicked, this, &FirstLaunchWizardDialog::onUploadLogo);
    connect(remove, &QPushButton::clicked, this, &FirstLaunchWizardDialog::onClearLogo);
    return card;
}

QWidget *FirstLaunchWizardDialog::buildModulesPage()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = pageCard(
        this,
        QStringLiteral("<b>Step 3 of 4 — Pick Your Business Modules, Tax & Printing</b><br><span "
                       "style='color:#64748B;'>Select one or more business modules to add direct shortcuts to your "
                       "left menu. <b>Not sure? Leave General Business checked</b> — you can turn modules ON or OFF "
                       "anytime in Settings &rsaquo; Modules.</span>"),
        &layout);
    m_search = new QLineEdit(card);
    m_search->setObjectName(QStringLiteral("WizardModuleSearch"));
    m_search->setPlaceholderText(QStringLiteral(
        "Live search business type (e.g. hotel, garage, pharmacy, salon, hardware, school, church)..."));
    m_search->setMinimumHeight(34);
    m_search->setClearButtonEnabled(true);
    addLineEditGlyph(m_search, 0xF002, QColor(QStringLiteral("#2563EB")));
    layout->addWidget(m_search);

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(195);
    // With no horizontal scroll bar a card wider than the view would be cut off, so the texts
    // inside the cards are allowed to shrink.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new QWidget(scroll);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 4, 0);
    gridLayout->setSpacing(8);
    // The ids of the modules already switched on. A card's box starts ticked when its type id is
    // in this list.
    const QStringList active = activeBusinessModules(m_vault);
    const auto &types = businessTypeCatalog();
    const bool dark = isDarkTheme();
    for (int k = 0; k < int(types.size()); ++k) {
        const BusinessType &type = types[size_t(k)];
        auto *typeCard = new QFrame(grid);
        typeCard->setObjectName(QStringLiteral("ModuleTypeCard"));
        typeCard->setStyleSheet(
            dark ? QStringLiteral("QFrame#ModuleTypeCard { background: #1E293B; border: 1px solid #334155; "
                                  "border-radius: 10px; }")
                 : QStringLiteral("QFrame#ModuleTypeCard { background: #F8FAFC; border: 1px solid #CBD5E1; "
                                  "border-radius: 10px; }"));
        auto *cardLayout = new QVBoxLayout(typeCard);
        cardLayout->setContentsMargins(10, 8, 10, 8);
        cardLayout->setSpacing(2);
        // A check box reads "&" as a mnemonic marker; the titles carry real ones.
        auto *box = new QCheckBox(QStringLiteral(" ") + QString(type.title).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                  typeCard);
        // An explicit minimum replaces the one Qt works out from the text. Without it a long title
        // would set the least width of its whole grid column.
        box->setMinimumWidth(1);
        box->setObjectName(QStringLiteral("module-type:") + type.id);
        box->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; background: transparent;")
                               .arg(dark ? QStringLiteral("#E2E8F0") : QStringLiteral("#0F172A")));
        box->setChecked(active.contains(type.id));
        cardLayout->addWidget(box);
        auto *description = new QLabel(type.description, typeCard);
        description->setWordWrap(true);
        description->setMinimumWidth(1);
        description->setStyleSheet(
            QStringLiteral("font-size: 11px; color: %1; margin-left: 22px; background: transparent; border: none;")
                .arg(dark ? QStringLiteral("#94A3B8") : QStringLiteral("#475569")));
        cardLayout->addWidget(description);
        new CardTicksItsBox(typeCard, box);
        // Two cards to a row, filled from left to right: card 5 goes to row 2, column 1.
        gridLayout->addWidget(typeCard, k / 2, k % 2);
        // Keeps the box under its type id, so its state can be looked up without walking through
        // the cards.
        m_moduleBoxes.insert(type.id, box);
        // Title, badge and description are joined with the titles of the modules the type brings,
        // so a search for a single module finds the business type that contains it. Lower case is
        // needed because filterModules lowers the typed text and compares exactly.
        QString search = (type.title + QLatin1Char(' ') + type.badge + QLatin1Char(' ') + type.description).toLower();
        for (const BusinessModule &module : type.modules)
            search += QLatin1Char(' ') + module.title.toLower();
        m_cards->push_back({typeCard, search});
    }
    const int n = int(types.size());
    // A check box does not wrap: its name stays short, and what it brings is
    // said beside it in a line that wraps, so neither is cut on a laptop.
    auto *enterpriseRow = new QWidget(grid);
    auto *enterpriseLayout = new QHBoxLayout(enterpriseRow);
    enterpriseLayout->setContentsMargins(0, 0, 0, 0);
    enterpriseLayout->setSpacing(6);
    m_enterprise = new QCheckBox(QStringLiteral("  Unlock Advanced Enterprise Verticals"), enterpriseRow);
    m_enterprise->setObjectName(QStringLiteral("WizardEnterpriseVerticals"));
    m_enterprise->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #4F46E5;"));
    m_enterprise->setChecked(enterpriseVerticalsEnabled(m_vault));
    auto *enterpriseNote = new QLabel(QStringLiteral("(200+ niche industrial packs: Aviation, Marine, Mining, Energy, "
                                                     "ISO Labs — adds Industry Hub & Ctrl+K)"),
                                      enterpriseRow);
    enterpriseNote->setObjectName(QStringLiteral("WizardEnterpriseVerticalsNote"));
    enterpriseNote->setWordWrap(true);
    enterpriseNote->setMinimumWidth(1);
    enterpriseNote->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #4F46E5;"));
    enterpriseLayout->addWidget(m_enterprise, 0, Qt::AlignTop);
    enterpriseLayout->addWidget(enterpriseNote, 1);
    // The first row below the cards, rounded up for an odd count: 7 cards fill rows 0 to 3 and 8
    // cards fill the same four, so the result is row 4 in both cases. It spans both columns.
    gridLayout->addWidget(enterpriseRow, (n + 1) / 2, 0, 1, 2);
    scroll->setWidget(grid);
    layout->addWidget(scroll, 1);

    auto *settings = new QGridLayout;
    settings->setHorizontalSpacing(14);
    settings->setVerticalSpacing(8);
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);
    m_taxRate = new QDoubleSpinBox(card);
    m_taxRate->setObjectName(QStringLiteral("WizardTaxRate"));
    // The spin box holds a percentage, not a fraction: 16 means 16 %. A value set from code is
    // clamped to 0 to 50 and rounded to two decimals like a typed one.
    m_taxRate->setRange(0, 50);
    m_taxRate->setDecimals(2);
    m_taxRate->setSuffix(QStringLiteral(" %"));
    m_taxRate->setMinimumHeight(34);
    double rate = 16.0;
    if (m_vault) {
        rate = m_vault->readSecureValue(QStringLiteral("business_tax_rate"), QStringLiteral("16.0")).toDouble();
        if (!(rate > 0)) rate = 16.0;
    }
    m_taxRate->setValue(rate);
    m_receiptFormat = new QComboBox(card);
    m_receiptFormat->setObjectName(QStringLiteral("WizardReceiptFormat"));
    m_receiptFormat->setMinimumHeight(34);
    // The second argument is the value the program works with, and the saved width is looked up by
    // it. The visible wording can change without affecting stored settings, but these short codes
    // cannot.
    m_receiptFormat->addItem(QStringLiteral("80mm Standard Thermal Roll (POS)"), QStringLiteral("80mm"));
    m_receiptFormat->addItem(QStringLiteral("58mm Compact Thermal Roll"), QStringLiteral("58mm"));
    m_receiptFormat->addItem(QStringLiteral("A4 Corporate Laser / Inkjet"), QStringLiteral("a4"));
    if (m_devices.loadPaperWidth) {
        // A width that matches none of the three codes gives -1 and falls back to the 80mm roll.
        // Without a loader the combo box stays on that entry as well.
        const int i = m_receiptFormat->findData(m_devices.loadPaperWidth());
        m_receiptFormat->setCurrentIndex(i >= 0 ? i : 0);
    }
    m_theme = new QComboBox(card);
    m_theme->setObjectName(QStringLiteral("WizardTheme"));
    m_theme->setMinimumHeight(34);
    m_theme->addItem(QStringLiteral("Crisp Light Mode (Recommended)"), QStringLiteral("light"));
    m_theme->addItem(QStringLiteral("Midnight Dark Mode"), QStringLiteral("dark"));
    // The setting is stored as text, and the exact word true selects the dark entry, which has
    // index 1 because it was added second. Adding or moving an entry above it means changing this
    // number.
    if (m_vault && m_vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) == QLatin1String("true"))
        m_theme->setCurrentIndex(1);
    fitComboToEntries(m_theme);
    m_footer = new QLineEdit(m_vault ? m_vault->readSecureValue(QStringLiteral("receipt_footer"),
                                                                QStringLiteral("Thank you for your business! Powered "
                                                                               "by Solvanta Desk."))
                                     : QStringLiteral("Thank you for your business!"),
                             card);
    m_footer->setObjectName(QStringLiteral("WizardReceiptFooter"));
    m_footer->setMinimumHeight(34);
    m_fiscal = new QCheckBox(QStringLiteral("Enable Country Tax Authority Fiscal Signing && QR Verification (KRA eTIMS / "
                                            "URA / TRA / RRA / ZATCA)"),
                             card);
    m_fiscal->setObjectName(QStringLiteral("WizardFiscalSigning"));
    // With no loader for this setting the box starts ticked.
    m_fiscal->setChecked(m_devices.loadFiscalEnabled ? m_devices.loadFiscalEnabled() : true);
    m_receiptFormatLabel = formLabel(QStringLiteral("Receipt Format:"), card);
    settings->addWidget(formLabel(QStringLiteral("Default VAT / Tax Rate:"), card), 0, 0);
    settings->addWidget(m_taxRate, 0, 1);
    settings->addWidget(m_receiptFormatLabel, 0, 2);
    settings->addWidget(m_receiptFormat, 0, 3);
    settings->addWidget(formLabel(QStringLiteral("Color Theme:"), card), 1, 0);
    settings->addWidget(m_theme, 1, 1);
    settings->addWidget(formLabel(QStringLiteral("Receipt Footer:"), card), 1, 2);
    settings->addWidget(m_footer, 1, 3);
    settings->addWidget(m_fiscal, 2, 0, 1, 4);
    layout->addLayout(settings);
    // Controls of services that are not built are not offered.
    m_receiptFormatLabel->setVisible(bool(m_devices.savePaperWidth));
    // Whether the control is shown depends on the saving callback and not on the loading one: a
    // choice that could be read but not stored would be lost. The fiscal box below follows the
    // same rule.
    m_receiptFormat->setVisible(bool(m_devices.savePaperWidth));
    m_fiscal->setVisible(bool(m_devices.saveFiscal));
    return card;
}

QWidget *FirstLaunchWizardDialog::buildReviewPage()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = pageCard(
        this,
        QStringLiteral("<b>Step 4 of 4 — Ready to Launch Your Customized Workspace!</b><br><span "
                       "style='color:#64748B;'>Review your business configuration below. Crash-free WAL auto-save "
                       "and self-balancing double-entry ledgers are active.</span>"),
        &layout);
    m_review = new QLabel(card);
    m_review->setObjectName(QStringLiteral("WizardReview"));
    m_review->setWordWrap(true);
    m_review->setTextFormat(Qt::RichText);
    m_review->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The theme is read while the page is being built, and the matching colours are fixed in the
    // style sheet at that point.
    m_review->setStyleSheet(isDarkTheme() ? QStringLiteral("QLabel { font-size: 13px; background: #1E293B; color: "
                                                           "#E2E8F0; border-radius: 10px; padding: 10px; }")
                                          : QStringLiteral("QLabel { font-size: 13px; background: #F8FAFC; color: "
                                                           "#0F172A; border-radius: 10px; padding: 10px; }"));
    layout->addWidget(m_review, 1);
    auto *termsFrame = new QFrame(card);
    termsFrame->setObjectName(QStringLiteral("TermsFrame"));
    const bool dark = isDarkTheme();
    termsFrame->setStyleSheet(
        dark ? QStringLiteral("QFrame#TermsFrame { background: rgba(16, 185, 129, 0.10); border: 1.5px solid "
                              "#065F46; border-radius: 10px; }")
             : QStringLiteral(
                   "QFrame#TermsFrame { background: #F0FDF4; border: 1.5px solid #86EFAC; border-radius: 10px; }"));
    auto *termsLayout = new QHBoxLayout(termsFrame);
    termsLayout->setContentsMargins(14, 10, 14, 10);
    // In a check box text && is drawn as one ampersand, while a single one would underline the
    // next letter as a mnemonic.
    m_terms = new QCheckBox(
        QStringLiteral("  I have read and agree to the Solvanta Desk Terms && Conditions, EULA, and Privacy Policy"),
        termsFrame);
    m_terms->setObjectName(QStringLiteral("WizardTerms"));
    m_terms->setStyleSheet(
        QStringLiteral("QCheckBox { font-weight: 800; color: %1; background: transparent; border: none; "
                       "}QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid #059669; border-radius: "
                       "4px; background: %2; }QCheckBox::indicator:checked { background: #059669; border: 2px solid "
                       "#047857; }")
            .arg(dark ? QStringLiteral("#6EE7B7") : QStringLiteral("#065F46"),
                 dark ? QStringLiteral("#0F172A") : QStringLiteral("#FFFFFF")));
    // Agreement given earlier is kept: the exact text true ticks the box again. Without a vault,
    // or with another value, the user has to tick it. Later changes go to updateStepNavigation,
    // connected in the constructor after this line.
    m_terms->setChecked(m_vault &&
                        m_vault->readSecureValue(QStringLiteral("terms_accepted_v1")) == QLatin1String("true"));
    termsLayout->addWidget(m_terms, 1);
    auto *read = new QPushButton(QStringLiteral("  Read Terms && Privacy"), termsFrame);
    read->setObjectName(QStringLiteral("TableActionBtn"));
    read->setCursor(Qt::PointingHandCursor);
    read->setAutoDefault(false);
    termsLayout->addWidget(read);
    layout->addWidget(termsFrame);
    connect(read, &QPushButton::clicked, this, [this]() { AboutOverlay::showOverlay(this, 1); });
    return card;
}

void FirstLaunchWizardDialog::onCountryChanged(int)
{
    // The index argument is ignored and the profile is looked up by the visible country name,
    // which lets the constructor call this slot directly.
    const CountryProfile profile = countryProfileFor(m_country->currentText());
    // A currency in the list is selected as an entry, so that its data is set too. One that is
    // missing from the list is written into the edit field as plain text.
    const int i = m_currency->findData(profile.currencyCode);
    if (i >= 0)
        m_currency->setCurrentIndex(i);
    else
        m_currency->setEditText(profile.currencyCode);
    m_taxIdLabel->setText(profile.taxIdLabel + QLatin1Char(':'));
    m_taxId->setPlaceholderText(QStringLiteral("e.g. ") + profile.taxIdExample);
    // The dial code is put in when the phone field is blank, for instance "+254 " for a country
    // with that code, ready for the rest of the number. A field that already has text is left
    // alone.
    if (m_phone->text().trimmed().isEmpty()) m_phone->setText(profile.dialCode + QLatin1Char(' '));
    m_taxRate->setValue(profile.vatRate);
    // One arg call with eight values fills the numbered places in a single pass, so a percent sign
    // inside a value is not taken for another placeholder. The numbers decide which value goes
    // where, which is why %6 can stand before %5. Names and descriptions are HTML-escaped because
    // the label shows rich text; an ampersand in one would otherwise be read as the start of an
    // entity. The rate gets one decimal: 16 becomes 16.0.
    m_countrySummary->setText(
        // The rate is the VAT's; the tax-ID label names the number a business
        // is registered under (for Kenya the KRA PIN).
        QStringLiteral(
            "<b>Customized for %1 (%2)</b><br>• <b>Default Currency:</b> %3<br>• <b>Tax Authority & "
            "Regime:</b> %4 (VAT %6%) · Taxpayer ID: %5<br>• <b>Statutory & Payroll Rules:</b> %7<br>• "
            "<b>Local Payment Channels:</b> %8")
            .arg(profile.name.toHtmlEscaped(), profile.dialCode.toHtmlEscaped(),
                 profile.currencyLabel.toHtmlEscaped(), profile.taxAuthority.toHtmlEscaped(),
                 profile.taxIdLabel.toHtmlEscaped(), QString::number(profile.vatRate, 'f', 1),
                 profile.statutorySummary.toHtmlEscaped(), profile.paymentChannels.toHtmlEscaped()));
}

void FirstLaunchWizardDialog::onLanguageChanged(int)
{
    // Passes the language code kept as the entry's data, not the name on display. This method
    // stores nothing; it hands the dialog and the code to applyUiLanguage.
    applyUiLanguage(this, m_language->currentData().toString());
}

bool FirstLaunchWizardDialog::loadLogoFile(const QString &path)
{
    // The constructor of QImage decodes the file at once, and a missing, unreadable or unsupported
    // file gives a null image. Returning here leaves the earlier logo and its preview as they
    // were.
    QImage image(path);
    if (image.isNull()) return false;
    // Keeps the stored text small. The longer side is brought down to 320 and the shape is kept:
    // 1600 by 800 becomes 320 by 160. Smaller images pass unchanged and are not enlarged.
    if (image.width() > 320 || image.height() > 320)
        image = image.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    // The buffer writes into bytes, so the image is encoded in memory without a temporary file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Whatever the chosen format was, the logo is kept as PNG, which is lossless and preserves
    // transparency.
    image.save(&buffer, "PNG");
    // Base64 turns the binary image into plain ASCII, the same form in which the stored logo was
    // read at the start. refreshLogoPreview decodes it from here, so the text has to be set before
    // that call.
    m_logoText = QString::fromLatin1(bytes.toBase64());
    refreshLogoPreview();
    return true;
}

void FirstLaunchWizardDialog::onUploadLogo()
{
    const QString path = chooseOpenFile(this, QStringLiteral("Select Business Logo Image"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.svg)"));
    // No path means no file was chosen: the logo stays and no message is shown.
    if (path.isEmpty()) return;
    // The return value tells whether the file could be decoded. On success the preview has already
    // been redrawn inside loadLogoFile, so there is nothing left to do here.
    if (!loadLogoFile(path))
        notice(QStringLiteral("Invalid Image"), QStringLiteral("Could not read the selected image file."), true);
}

void FirstLaunchWizardDialog::onClearLogo()
{
    // Empty text is how the dialog represents having no logo. This changes the value held in
    // memory and the preview; the vault is not touched here.
    m_logoText.clear();
    refreshLogoPreview();
}

void FirstLaunchWizardDialog::refreshLogoPreview()
{
    if (!m_logoText.isEmpty()) {
        QImage image;
        // Decodes the base64 back to image bytes, and Qt recognises the format from the data
        // itself.
        if (image.loadFromData(QByteArray::fromBase64(m_logoText.toLatin1()))) {
            m_logoPreview->setText(QString());
            // The picture is fitted into 124 by 124 inside the fixed 140 by 140 label, which
            // leaves a margin of 8 on each side for a square logo. A wide logo of 320 by 160 is
            // drawn at 124 by 62.
            m_logoPreview->setPixmap(QPixmap::fromImage(image).scaled(124, 124, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation));
        }
        return;
    }
    // A QLabel shows either a picture or text, and the last one set wins. The text therefore has
    // to follow the empty pixmap, or the panel would show nothing at all.
    m_logoPreview->setPixmap(QPixmap());
    m_logoPreview->setText(QStringLiteral("No Logo Uploaded\n(Uses Default Badge)"));
}

void FirstLaunchWizardDialog::filterModules(const QString &text)
{
    // Outer spaces and letter case are dropped to match the lower-case text stored with the cards,
    // so " Hotel " finds the same cards as "hotel".
    const QString q = text.trimmed().toLower();
    // The typed words are looked for as one piece, anywhere in a card's text, and an empty search
    // shows the whole list again. Hiding a card changes neither its box nor its place in the grid,
    // so a ticked type stays ticked while filtered out.
    for (const CardSearch &c : *m_cards)
        c.card->setVisible(q.isEmpty() || c.text.contains(q));
}

void FirstLaunchWizardDialog::notice(const QString &title, const QString &text, bool warning)
{
    // A callback in m_notice takes the place of the message box and gets title and text; the
    // warning flag is not passed on. Without it, a modal box opens and this call does not return
    // until the user closes it.
    if (m_notice) {
        m_notice(title, text);
        return;
    }
    if (warning)
        QMessageBox::warning(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

} // namespace solvanta
