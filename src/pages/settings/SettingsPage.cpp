/*
 * Runs the Settings page: it builds the sections late, shows or locks them by the operator's
 * rights, saves them in one pass and loads them again from the vault. A segment bar drives a
 * stack, and one section number indexes the bar, the stack, kSegments and the m_sectionBuilt
 * flags, so these must keep the same order. The Business section is built with the page, while the
 * others are built in their holders when first shown. Code that touches the widgets of a later
 * section must therefore check its m_sectionBuilt flag first. Rights come from the vault as
 * levels: from 1 a section is visible, and at 2 it can be edited.
 */
#include "pages/settings/SettingsPage.h"
#include "uikit/WhenShown.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/about/AboutOverlay.h"
#include "uikit/help/HelpManualDialog.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace solvanta {

namespace {

// The texts are plain Latin-1 literals so that the table can be constexpr; they are turned into
// QString where they are used.
struct SegmentInfo {
    const char *label;
    const char *accent;
    int glyph;
    const char *permission;
};

// A row's position is its section number, so rows must stand in the order of the section
// constants. Modules has no settings right of its own and appears with the business one; changing
// a pack needs modules.manage as well.
constexpr SegmentInfo kSegments[SettingsPage::SectionCount] = {
    {"Business", "#4F46E5", 0xF1AD, "settings.business"},
    {"Modules", "#2563EB", 0xF5FD, "settings.business"},
    {"Hardware", "#0EA5E9", 0xF02F, "settings.hardware"},
    {"Payments & SMS", "#059669", 0xF3CD, "settings.integrations"},
    {"KRA & Tax", "#D97706", 0xF5BF, "settings.fiscal"},
    {"Staff IDs", "#8B5CF6", 0xF2C1, "settings.numbering"},
    {"Security", "#10B981", 0xF023, "settings.security"},
};

// The rights that can make the Save button useful. There are six for seven segments, because
// Business and Modules share one. applyPermissions enables the button when at least one of them is
// at level 2.
const char *const kGovernedKeys[] = {"settings.business",  "settings.hardware",  "settings.integrations",
                                     "settings.fiscal",    "settings.numbering", "settings.security"};

QPushButton *headerButton(const QString &text, int glyph, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("  ") + text, parent);
    button->setIcon(glyphIcon(glyph, color, 14));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SettingsPage::SettingsPage(VaultDatabase *vault, ApiClient *api, HardwareManager *hardware,
                           IntegrationGateway *gateway, FiscalDeviceManager *fiscal, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_api(api), m_hardware(hardware), m_gateway(gateway), m_fiscal(fiscal)
{
    // The sections are built when the page is first shown (or asked for
    // earlier); what the vault holds then is what they show.
    m_widgets = new WhenShown(this, [this] { buildPage(); });
    // A change of rights applies at once to what is already built. While the page itself is still
    // unbuilt, applyPermissions returns early and the build picks up the current rights.
    if (m_vault) connect(m_vault, &VaultDatabase::permissionsChanged, this, &SettingsPage::applyPermissions);
}

// Creates header, segment bar, stack and footer in that order, and sets the badge and the rights
// last, because both work on the widgets made before them.
void SettingsPage::buildPage()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 20);
    root->setSpacing(14);
    buildHeader(root);

    m_segmentBar = new SegmentedBar(this);
    for (const SegmentInfo &segment : kSegments)
        m_segmentBar->addSegment(QString::fromLatin1(segment.label), segment.glyph,
                                 QColor(QString::fromLatin1(segment.accent)));
    root->addWidget(m_segmentBar);

    m_stack = new SmoothStackedWidget(this);
    // The bar leads and the stack follows. Code that wants another section changes the bar, as
    // showSection does, so that the two cannot drift apart.
    connect(m_segmentBar, &SegmentedBar::currentChanged, m_stack, &SmoothStackedWidget::fadeToIndex);
    // Built at once because other parts count on its fields: the messaging tests read the business
    // name, phone and e-mail, and reloadFromVault fills them without asking whether the section is
    // built.
    m_stack->addWidget(buildBusinessSection());
    m_sectionBuilt[BusinessSection] = true;
    // The others wait in empty holders: a section is built as its holder is
    // first shown, before its first paint, and reads the vault then.
    for (int section = BusinessSection + 1; section < SectionCount; ++section) {
        // The holder takes the section's place in the stack, so stack indexes match section
        // numbers from the start. It needs its layout now, since buildSection adds the finished
        // content through holder->layout().
        auto *holder = new QWidget(m_stack);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_sectionBuild[section] = new WhenShown(holder, [this, section] { buildSection(section); });
        m_stack->addWidget(holder);
    }
    root->addWidget(m_stack, 1);

    buildFooter(root);

    updateModulesSegmentBadge();
    applyPermissions();
}

// Fills the holder of one section, a single time. The guard turns away the Business section,
// numbers outside the range and a section that is already built; a second run would create its
// widgets again and overwrite the members pointing to the first set.
void SettingsPage::buildSection(int section)
{
    if (section <= BusinessSection || section >= SectionCount || m_sectionBuilt[section]) return;
    // The WhenShown object was created with the holder as its parent, which is what makes this
    // cast valid. Giving it another parent in buildPage would break it.
    auto *holder = static_cast<QWidget *>(m_sectionBuild[section]->parent());
    // The builders take no argument, so the holder reaches them through this member. It is cleared
    // right after the call and must not be used outside a builder.
    m_sectionHost = holder;
    // Security is the fall-through case. That holds because the guard has limited the number to
    // the sections after Business; a new section needs its own branch here, or it would show the
    // security content.
    QWidget *content = section == ModulesSection    ? buildModulesSection()
                       : section == HardwareSection ? buildHardwareSection()
                       : section == PaymentsSection ? buildPaymentsSection()
                       : section == TaxSection      ? buildTaxSection()
                       : section == StaffIdsSection ? buildStaffIdsSection()
                                                    : buildSecuritySection();
    m_sectionHost = nullptr;
    holder->layout()->addWidget(content);
    // From here on, applyPermissions, the save and the reload include this section.
    m_sectionBuilt[section] = true;

    // What the page would have shown had the section been built with it.
    if (section == ModulesSection) updateModulesSegmentBadge();
    if (section == HardwareSection) refreshHardwareList();
    if (section == TaxSection) refreshFiscalPreview();
    if (section == StaffIdsSection) updateEmpNumberPreview();
    // The last page-wide pass over the rights skipped this section because its widgets did not
    // exist, so they are locked or opened now.
    if (m_vault && m_vault->isOpen()) applySectionPermissions(section, m_vault->currentPermissions());
}

// Builds the page before it is first shown, so that the first showing does not have to wait for
// it. Nothing happens when the page is already built or visible. Since a build is owed just once,
// the connection below is not made twice either.
void SettingsPage::prepareFirstShowing()
{
    if (!m_widgets->owed() || isVisible()) return;
    m_widgets->settle();
    m_builtAhead = true;
    if (m_vault)
        connect(m_vault, &VaultDatabase::dataChanged, this, [this] {
            // Changes count just between the early build and the first showing. The connection
            // stays, but after that showing m_builtAhead is false and the handler does nothing.
            if (m_builtAhead) m_changedSinceBuiltAhead = true;
        });
}

// On the first showing after an early build, the page is reloaded if the vault changed in between.
// std::exchange reads a flag and clears it in one step, so later showings return at the first test
// and do not overwrite what the operator has typed.
void SettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built ahead while the window waited: what the vault holds now is what
    // the first showing shows, as when the page is built as it shows.
    if (!std::exchange(m_builtAhead, false)) return;
    if (std::exchange(m_changedSinceBuiltAhead, false)) reloadFromVault();
}

// Makes sure the page is built before a member is read, and returns the page so that accessors can
// chain on it. It is const, yet it can create the widgets, because the work happens in the object
// behind m_widgets.
const SettingsPage &SettingsPage::built() const
{
    m_widgets->settle();
    return *this;
}

// Goes through built() like the accessors below. Reading the member directly before the first
// showing would give no bar at all, since buildPage creates it.
SegmentedBar *SettingsPage::segmentBar() const
{
    return built().m_segmentBar;
}

SmoothStackedWidget *SettingsPage::sectionStack() const
{
    return built().m_stack;
}

QPushButton *SettingsPage::saveButton() const
{
    return built().m_saveButton;
}

QString SettingsPage::modulesBadgeText() const
{
    return built().m_modulesBadge;
}

SettingsPage::~SettingsPage() = default;

// Gives an empty key for a number outside the table instead of reading past its end.
QString SettingsPage::sectionPermissionKey(int section)
{
    if (section < 0 || section >= SectionCount) return {};
    return QString::fromLatin1(kSegments[section].permission);
}

// Turns a section name from elsewhere in the program into its number, ignoring case and outer
// blanks: " Staff-IDs " becomes "staff-ids" and gives StaffIdsSection. An unknown name gives -1,
// which showSection turns away without changing the page.
int SettingsPage::sectionForName(const QString &name)
{
    static const QHash<QString, int> sections = {
        {QStringLiteral("business"), BusinessSection}, {QStringLiteral("modules"), ModulesSection},
        {QStringLiteral("hardware"), HardwareSection}, {QStringLiteral("payments"), PaymentsSection},
        {QStringLiteral("tax"), TaxSection},           {QStringLiteral("staff-ids"), StaffIdsSection},
        {QStringLiteral("security"), SecuritySection}};
    return sections.value(name.trimmed().toLower(), -1);
}

// The page keeps the bare pointer and does not delete it, so the object must live as long as the
// page may ask a question. Passing null brings back the normal dialogs.
void SettingsPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &SettingsPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

void SettingsPage::setLogoPicker(std::function<QString(QWidget *)> picker)
{
    m_logoPicker = std::move(picker);
}

// Supplies the two rules that decide whether the cloud server address may be edited. The rights
// are applied again because the answer may change for a field already on screen; before the page
// is built that call does nothing, and the build uses the rules later.
void SettingsPage::setServerAddressRules(std::function<bool()> vaultHoldsBusiness,
                                         std::function<bool(const QString &, QString *)> acceptable)
{
    m_vaultHoldsBusiness = std::move(vaultHoldsBusiness);
    m_addressAcceptable = std::move(acceptable);
    applyPermissions();
}

void SettingsPage::buildHeader(QVBoxLayout *root)
{
    QHBoxLayout *actions = nullptr;
    root->addWidget(createPageHeader(
        QStringLiteral("Settings"),
        QStringLiteral("Business profile, active POS payment methods, Paystack/Daraja M-Pesa, MSpace SMS, hardware, "
                       "KRA ETR & security"),
        0xF1DE, QStringLiteral("#4F46E5"), this, &actions));

    QPushButton *wizard = headerButton(QStringLiteral("Setup Wizard"), 0xE2CA, QColor(0x25, 0x63, 0xEB), this);
    wizard->setToolTip(QStringLiteral(
        "Launch the 4-Step Business Customization Wizard (Language, Country, Currency, Logo & Tax)"));
    connect(wizard, &QPushButton::clicked, this, &SettingsPage::openSetupWizardRequested);

    QPushButton *updates = headerButton(QStringLiteral("Updates"), 0xF0ED, QColor(0x05, 0x96, 0x69), this);
    updates->setToolTip(
        QStringLiteral("Checks the Solvanta website for a newer version and its SHA-256-verified installer"));
    connect(updates, &QPushButton::clicked, this, &SettingsPage::checkUpdatesRequested);

    // Created whether or not the header returns an action row, because applyPermissions enables or
    // disables this button without checking it for null.
    m_saveButton = headerButton(QStringLiteral("Save All Settings"), 0xF00C, Qt::white, this);
    m_saveButton->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsPage::saveBusinessAndAppSettings);

    QPushButton *signOut = headerButton(QStringLiteral("Sign Out"), 0xF2F5, QColor(0xEF, 0x44, 0x44), this);
    signOut->setObjectName(QStringLiteral("DangerBtn"));
    // The page does not sign out by itself. After a yes it emits the request and leaves the rest
    // to whoever is connected.
    connect(signOut, &QPushButton::clicked, this, [this]() {
        if (questions().askYesNo(
                this, QStringLiteral("Sign Out"),
                QStringLiteral("Sign out of your account? Your saved local records remain safe on this computer.")))
            emit logoutRequested();
    });

    if (actions) {
        actions->addWidget(wizard);
        actions->addWidget(updates);
        actions->addWidget(m_saveButton);
        actions->addWidget(signOut);
    }
}

void SettingsPage::buildFooter(QVBoxLayout *root)
{
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("SettingsFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    auto *contact = new QLabel(QStringLiteral("Solvanta Desk support: support@solvanta.example"), footer);
    contact->setObjectName(QStringLiteral("Muted"));
    // Beside the six links on a laptop the address goes on over two lines.
    contact->setWordWrap(true);
    row->addWidget(contact, 1);
    row->addStretch(1);

    // Adds one footer button and moves the given action into its click connection. footer and row
    // are captured by value, as pointers. The footer is the receiver, so the connection ends with
    // it.
    const auto link = [footer, row](const QString &text, const char *color, int glyph, std::function<void()> act) {
        auto *button = new QPushButton(QStringLiteral("  ") + text, footer);
        button->setIcon(glyphIcon(glyph, QColor(QString::fromLatin1(color)), 13));
        button->setCursor(Qt::PointingHandCursor);
        QObject::connect(button, &QPushButton::clicked, footer, std::move(act));
        row->addWidget(button);
    };
    link(QStringLiteral("User Guide"), "#4F46E5", 0xF15C, [this]() { HelpManualDialog::openAtChapter(this, 0); });
    // The number picks the page of the overlay: 0 here, and 1, 2 and 3 for Terms, Privacy and
    // Disclaimer below. The order must match the overlay's own.
    link(QStringLiteral("About"), "#1D4ED8", 0xF05A, [this]() { AboutOverlay::showOverlay(this, 0); });
    link(QStringLiteral("WhatsApp"), "#10B981", 0xF4AD, []() {
        QDesktopServices::openUrl(QUrl(QStringLiteral(
            "https://wa.me/254700000000?text=Hello%2C%20I%20need%20support%20with%20Solvanta%20Desk.")));
    });
    link(QStringLiteral("Terms"), "#6366F1", 0xF56C, [this]() { AboutOverlay::showOverlay(this, 1); });
    link(QStringLiteral("Privacy"), "#0EA5E9", 0xF3ED, [this]() { AboutOverlay::showOverlay(this, 2); });
    link(QStringLiteral("Disclaimer"), "#F59E0B", 0xF24E, [this]() { AboutOverlay::showOverlay(this, 3); });
    root->addWidget(footer);
}

// Treats a missing or closed vault as level 0, so the checks built on it refuse instead of
// failing.
int SettingsPage::level(const QString &key) const
{
    if (!m_vault || !m_vault->isOpen()) return 0;
    return permissionLevel(m_vault->currentPermissions(), key);
}

// Meant for actions the operator starts, because a refusal shows a toast. The action opens the
// sentence, so "Sending a test SMS" becomes "Sending a test SMS needs Full Access to this part of
// Settings." Code that merely wants to know the right uses level.
bool SettingsPage::canEdit(const QString &key, const QString &action)
{
    if (level(key) == 2) return true;
    showToast(this, QStringLiteral("Not allowed"),
              QStringLiteral("%1 needs Full Access to this part of Settings.").arg(action), true);
    return false;
}

// Builds the page first, as the visibility of a segment is unknown before that. A section the
// operator may not see is ignored, so a link from elsewhere cannot open it. Setting the bar is
// enough, because the stack follows its signal.
void SettingsPage::showSection(int section)
{
    built();
    if (section < 0 || section >= SectionCount || !m_segmentBar->isSegmentVisible(section)) return;
    m_segmentBar->setCurrentIndex(section);
}

// Applies the current rights to the whole page: which segments show, which section is in front,
// which controls react and whether Save is available. It runs at the end of the build and again
// whenever the vault reports changed rights.
void SettingsPage::applyPermissions()
{
    // Rights that change before the sections are built are read by the build.
    if (!m_vault || !m_vault->isOpen() || m_widgets->owed()) return;
    const PermissionMap map = m_vault->currentPermissions();
    for (int i = 0; i < SectionCount; ++i)
        m_segmentBar->setSegmentVisible(i, permissionLevel(map, sectionPermissionKey(i)) >= 1);
    // With one visible section, or none, there is nothing to choose and the bar is hidden.
    m_segmentBar->setVisible(m_segmentBar->visibleSegmentCount() > 1);
    // Hiding segments can affect which one is current, so the stack is set to the bar's index
    // directly here, without the fade used for clicks.
    m_stack->setCurrentIndex(m_segmentBar->currentIndex());
    for (int section = 0; section < SectionCount; ++section)
        if (m_sectionBuilt[section]) applySectionPermissions(section, map);

    bool anyFull = false;
    for (const char *key : kGovernedKeys) anyFull = anyFull || permissionLevel(map, QString::fromLatin1(key)) == 2;
    m_saveButton->setEnabled(anyFull);
}

// Locks or opens the controls of one section. It uses the section's widgets without null checks,
// so it may be called just for a section that is built; both callers keep to that. Text fields
// become read-only instead of disabled, which still lets the operator select and copy their text.
void SettingsPage::applySectionPermissions(int section, const PermissionMap &map)
{
    const bool business = permissionLevel(map, QStringLiteral("settings.business")) == 2;
    switch (section) {
    case BusinessSection: {
        for (QLineEdit *edit : {m_businessName, m_phone, m_email, m_thankYou})
            edit->setReadOnly(!business);
        // The address stays fixed until both rules are set, and also once the vault holds a
        // business. The order of the tests matters: calling an empty std::function throws, and the
        // first test keeps the last one from doing so.
        const bool addressFixed = !m_vaultHoldsBusiness || !m_addressAcceptable || m_vaultHoldsBusiness();
        m_cloudServer->setReadOnly(!business || addressFixed);
        m_currency->setEnabled(business);
        m_paperSize->setEnabled(business && m_hardware);
        m_hideFooter->setEnabled(business);
        break;
    }
    case ModulesSection: {
        // The packs change every operator's menus: module management is needed too.
        const bool modules = business && permissionLevel(map, QStringLiteral("modules.manage")) == 2;
        for (ModernToggle *toggle : std::as_const(m_moduleSwitches))
            toggle->setEnabled(modules);
        m_verticals->setEnabled(modules);
        break;
    }
    case HardwareSection: {
        const bool hardware = permissionLevel(map, QStringLiteral("settings.hardware")) == 2;
        // The controls have different widget types, so the list names QWidget * explicitly; the
        // compiler could not work out a common type by itself.
        for (QWidget *control : std::initializer_list<QWidget *>{
                 m_receiptPrinter, m_invoicePrinter, m_kitchenPrinter, m_scannerMode, m_drawerMode,
                 m_drawerPort, m_autoPrint, m_autoCut, m_openOnCash})
            control->setEnabled(hardware);
        // These three need the hardware manager as well as the right. The test receipt below
        // depends on the right alone.
        for (QPushButton *button : {m_autoDetect, m_addNetworkDevice, m_openMoneyBox})
            button->setEnabled(hardware && m_hardware);
        m_testReceipt->setEnabled(hardware);
        break;
    }
    case PaymentsSection: {
        const bool integrations = permissionLevel(map, QStringLiteral("settings.integrations")) == 2;
        for (ModernToggle *toggle : m_tenders)
            toggle->setEnabled(integrations);
        for (QWidget *control :
             std::initializer_list<QWidget *>{m_stkProvider, m_darajaEnvironment, m_darajaType})
            control->setEnabled(integrations);
        // While a credential check is running, these two buttons are left as they are. Otherwise a
        // change of rights in the middle of it could enable them and let a second check start.
        if (!m_mpesaVerifying) {
            m_verifyMpesa->setEnabled(integrations && m_gateway);
            m_liveTestMpesa->setEnabled(integrations && m_gateway);
        }
        // The messaging fields are locked here too, since their cards are part of this section. A
        // new field on those cards has to be added to this list.
        for (QLineEdit *edit :
             {m_manualHint, m_paystackPublic, m_paystackSecret, m_darajaShortcode, m_darajaKey,
              m_darajaSecret, m_darajaPasskey, m_darajaCallback, m_smsUsername, m_smsSender, m_smsApiKey,
              m_waPhoneId, m_waToken, m_mailName, m_mailFrom, m_mailKey})
            edit->setReadOnly(!integrations);
        for (QPushButton *button : {m_smsBalance, m_smsTest, m_waTest, m_mailTest})
            button->setEnabled(integrations && m_gateway);
        m_qbMode->setEnabled(integrations);
        m_qbAutoExport->setEnabled(integrations);
        m_qbBrowse->setEnabled(integrations);
        for (QLineEdit *edit : {m_qbRealm, m_qbToken, m_qbFolder})
            edit->setReadOnly(!integrations);
        // The bookkeeping buttons follow a right of their own: exports need level 1, while import
        // and studio need level 2. The connection settings above them stay under the integrations
        // right.
        const int books = permissionLevel(map, QStringLiteral("accounting.quickbooks"));
        m_qbImport->setEnabled(books == 2);
        m_qbStudio->setEnabled(books == 2);
        for (QPushButton *button : {m_qbExportXlsx, m_qbExportIif, m_qbExportCsvPack})
            button->setEnabled(books >= 1);
        break;
    }
    case TaxSection: {
        const bool fiscal = permissionLevel(map, QStringLiteral("settings.fiscal")) == 2;
        for (QWidget *control : std::initializer_list<QWidget *>{
                 m_fiscalEnabled, m_fiscalModel, m_fiscalMode, m_fiscalTrigger, m_fiscalDetail,
                 m_fiscalInvoices, m_fiscalCreditNotes, m_fiscalReceipts, m_fiscalQuotations,
                 m_fiscalShareBuyerPin, m_fiscalShareName, m_fiscalShareContact, m_fiscalSharePayment,
                 m_fiscalDiscovered})
            control->setEnabled(fiscal);
        m_fiscalDiscover->setEnabled(fiscal && m_fiscal);
        for (QLineEdit *edit : {m_fiscalPin, m_fiscalBranch, m_fiscalSerial, m_fiscalKey, m_fiscalEndpoint})
            edit->setReadOnly(!fiscal);
        break;
    }
    case StaffIdsSection: {
        const bool numbering = permissionLevel(map, QStringLiteral("settings.numbering")) == 2;
        for (QWidget *control : std::initializer_list<QWidget *>{
                 m_numberFormat, m_numberSeparator, m_numberPadding, m_numberStart, m_numberManual})
            control->setEnabled(numbering);
        m_numberPrefix->setReadOnly(!numbering);
        m_numberPattern->setReadOnly(!numbering);
        updateEmpNumberPreview(); // the pattern field follows the right too
        break;
    }
    case SecuritySection: {
        const bool security = permissionLevel(map, QStringLiteral("settings.security")) == 2;
        m_autoLock->setEnabled(security);
        m_lockMinutes->setEnabled(security);
        m_setPin->setEnabled(security);
        // This part is hidden rather than disabled, and it depends on the owner being signed in,
        // not on the security level.
        m_dangerZone->setVisible(signedInAsOwner());
        break;
    }
    default:
        break;
    }
}

// Saves what the operator may edit and reports one result for the lot. The steps run inside a
// single WriteScope, the commit follows, and signals, cloud sync and the refreshed previews come
// after that. The messaging tests call this too and read m_lastSaveOk afterwards, so a path that
// gets past the vault check must leave that flag set correctly.
void SettingsPage::saveBusinessAndAppSettings()
{
    if (!m_vault) return;
    const bool business = level(QStringLiteral("settings.business")) == 2;
    // A right alone is not enough where a section is stored through a manager. Without that object
    // the step counts as not allowed, so the writer can use it unchecked.
    const bool hardware = level(QStringLiteral("settings.hardware")) == 2 && m_hardware;
    const bool payments = level(QStringLiteral("settings.integrations")) == 2 && m_gateway;
    const bool fiscal = level(QStringLiteral("settings.fiscal")) == 2 && m_fiscal;
    const bool numbering = level(QStringLiteral("settings.numbering")) == 2;
    const bool security = level(QStringLiteral("settings.security")) == 2;
    if (!business && !hardware && !payments && !fiscal && !numbering && !security) {
        reportSave(false, QStringLiteral("You have no right to change these settings."));
        return;
    }

    // One write for the whole pass: a section that cannot be stored takes
    // the others back with it, so the shop never runs on half its settings.
    WriteScope scope(*m_vault);
    QString error;
    if (!scope.began(&error, QStringLiteral("The vault is busy; try saving again."))) {
        reportSave(false, QStringLiteral("Settings were not saved: %1").arg(error));
        return;
    }
    QStringList written;
    // A section never built shows nothing the operator could have changed:
    // its step is skipped and what is stored stays as it is.
    const auto step = [&](bool run, const QString &section, auto &&writer) {
        if (!run || !error.isEmpty()) return;
        QString why;
        if (!writer(scope, &why) || scope.failed()) {
            error = QStringLiteral("%1: %2").arg(section, why.isEmpty() ? QStringLiteral("it could not be stored.")
                                                                        : why);
            scope.fail();
            return;
        }
        written << section;
    };
    step(business, QStringLiteral("Business"),
         [this](WriteScope &s, QString *why) { return writeBusinessSection(s, why); });
    // The hardware step also stores the paper size the business section
    // shows, so it runs with that section unbuilt too.
    step(hardware, QStringLiteral("Hardware"),
         [this](WriteScope &s, QString *why) { return writeHardwareSection(s, why); });
    // writePaymentsSection sets this when M-Pesa STK still has to pass its live check. The check
    // itself must wait until the commit below has gone through.
    bool stkPending = false;
    step(payments && m_sectionBuilt[PaymentsSection], QStringLiteral("Payments & SMS"),
         [this, &stkPending](WriteScope &s, QString *why) { return writePaymentsSection(s, why, &stkPending); });
    step(fiscal && m_sectionBuilt[TaxSection], QStringLiteral("KRA & Tax"),
         [this](WriteScope &s, QString *why) { return writeTaxSection(s, why); });
    step(numbering && m_sectionBuilt[StaffIdsSection], QStringLiteral("Staff IDs"),
         [this](WriteScope &s, QString *why) { return writeStaffIdsSection(s, why); });
    step(security && m_sectionBuilt[SecuritySection], QStringLiteral("Security"),
         [this](WriteScope &s, QString *why) { return writeSecuritySection(s, why); });
    if (!error.isEmpty()) {
        reportSave(false, QStringLiteral("Settings were not saved. %1 Nothing was changed.").arg(error));
        return;
    }
    scope.dataChanged();
    QString commitError;
    if (!scope.commit(&commitError, QStringLiteral("the vault refused the write."))) {
        reportSave(false, QStringLiteral("Settings were not saved (%1): %2 Nothing was changed.")
                              .arg(written.join(QStringLiteral(", ")), commitError));
        return;
    }
    // Announced after the commit, so listeners find the new values in the vault. The signal goes
    // out on each save by someone with the business right, even if language and country are the
    // same as before.
    if (business) emit languageOrCountryChanged();
    // The names must match the texts given to the steps above. Renaming a section there alone
    // would silently stop this signal or the cloud sync.
    if (written.contains(QStringLiteral("Security"))) emit lockSettingsChanged();
    if (written.contains(QStringLiteral("Payments & SMS"))) m_gateway->syncIntegrationsToCloud();
    updateEmpNumberPreview();
    refreshFiscalPreview();
    refreshMpesaVerificationBanner();
    if (stkPending) {
        // Saved with STK off; the live check switches it on when it passes.
        m_lastSaveOk = true;
        // This path skips reportSave, because its message would announce the payment methods as
        // updated before the check is done. The flag and message are set by hand instead, so that
        // a caller still sees a successful save.
        m_lastSaveMessage = QStringLiteral("Verifying M-Pesa Gateway...");
        showToast(this, m_lastSaveMessage,
                  QStringLiteral("Other settings saved. Testing your M-Pesa credentials live before activating STK "
                                 "Push on POS..."),
                  false);
        verifyAndActivateMpesaStk(true, false);
        return;
    }
    reportSave(true, QString());
}

// Keeps the outcome in m_lastSaveOk and m_lastSaveMessage besides showing it. On success the
// message argument is ignored and a fixed text is used, which is why the caller passes an empty
// string.
void SettingsPage::reportSave(bool ok, const QString &message)
{
    m_lastSaveOk = ok;
    if (ok) {
        m_lastSaveMessage = QStringLiteral("Settings saved");
        showToast(this, m_lastSaveMessage,
                  QStringLiteral("Active POS payment methods, gateway keys, hardware roles, and preferences updated."),
                  false);
    } else {
        m_lastSaveMessage = message;
        showToast(this, QStringLiteral("Settings not saved"), message, true);
    }
}

// Puts the stored values back on screen and overwrites unsaved edits in the fields it covers. It
// does nothing while the vault is closed. The business fields are filled without a check, as that
// section exists once the page is built; Payments and Tax are tested first.
void SettingsPage::reloadFromVault()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Asked before the page was first shown: the sections are built now, and
    // the build reads the vault.
    if (m_widgets->owed()) {
        built();
        return;
    }
    const TenantProfile profile = m_vault->loadTenantProfile();
    m_businessName->setText(profile.name);
    m_currency->setCurrentText(profile.base_currency);
    m_phone->setText(profile.phone);
    m_email->setText(profile.email);

    const QString country = m_vault->readSecureValue(QStringLiteral("business_country"), QStringLiteral("Kenya"));
    for (int i = 0; i < m_country->count(); ++i) {
        // The first entry containing the stored name wins, whatever its case, so "kenya" finds an
        // entry that has "Kenya" among other words. With no match the list stays where it was.
        if (m_country->itemText(i).contains(country, Qt::CaseInsensitive)) {
            m_country->setCurrentIndex(i); // the currency follows, as when the owner picks it
            break;
        }
    }
    const QString language = profile.language.isEmpty() ? QStringLiteral("en") : profile.language;
    // The language is looked up in three steps: the stored app_language, then the profile's
    // language, then "en". A code missing from the list gives -1 and leaves the choice alone.
    const int languageIndex = m_language->findData(m_vault->readSecureValue(QStringLiteral("app_language"), language));
    if (languageIndex >= 0) m_language->setCurrentIndex(languageIndex);
    m_thankYou->setText(
        m_vault->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Thank you for your business!")));
    showStoredReceiptChoices();
    refreshLogoPreview();
    // Only the exact text "true" counts as on; a missing value or "1" shows the switch as off.
    setDarkModeToggleSilently(m_vault->readSecureValue(QStringLiteral("dark_mode")) == QLatin1String("true"));
    syncModuleSwitches();
    updateModulesSegmentBadge();
    // A section not built yet reads the vault when it is.
    if (m_sectionBuilt[PaymentsSection]) reloadPaymentControls();
    if (m_fiscal && m_sectionBuilt[TaxSection]) {
        const FiscalDeviceConfig fiscal = m_fiscal->loadConfig();
        m_fiscalEnabled->setChecked(fiscal.enabled);
        m_fiscalPin->setText(fiscal.taxpayer_pin);
        const QSignalBlocker block(m_fiscalModel); // the stored endpoint stays as stored
        // findData gives -1 for a profile that is not in the list. std::max turns that into 0, so
        // the first model is shown instead of an empty box.
        m_fiscalModel->setCurrentIndex(std::max(0, m_fiscalModel->findData(fiscal.profile_key)));
    }
    refreshFiscalPreview();
}

// Loads the tender switches and the M-Pesa and card gateway fields again. It expects the Payments
// section to be built, which reloadFromVault checks, and tests for the gateway itself.
void SettingsPage::reloadPaymentControls()
{
    if (!m_gateway) return;
    const PosPaymentMethods methods = m_gateway->loadPosPaymentMethods();
    // The flags are matched to m_tenders by position, so both must keep the same order. STK shows
    // as on when the method is chosen and the gateway reports it as activated: chosen but not yet
    // activated still shows off.
    const bool flags[kTenderCount] = {methods.cash, methods.mpesa_stk && m_gateway->isMpesaStkActivated(),
                                      methods.mpesa_manual, methods.card, methods.bank_transfer, methods.credit,
                                      methods.wallet, methods.split_tender};
    for (int i = 0; i < kTenderCount; ++i) {
        // Blocked so that loading a stored value is not handled as a click on the switch.
        const QSignalBlocker block(m_tenders[i]);
        m_tenders[i]->setChecked(flags[i]);
    }
    m_manualHint->setText(methods.mpesa_manual_hint);
    {
        const QSignalBlocker block(m_stkProvider);
        m_stkProvider->setCurrentIndex(std::max(0, m_stkProvider->findData(m_gateway->mpesaStkProvider())));
    }
    // The provider box changed with its signals blocked, so nothing else has switched the page of
    // credentials below it. It is called here to match the provider now selected.
    showProviderPage(m_stkProvider->currentData().toString());
    const PaystackConfig paystack = m_gateway->loadPaystackConfig();
    m_paystackPublic->setText(paystack.public_key);
    m_paystackSecret->setText(paystack.secret_key);
    const DarajaConfig daraja = m_gateway->loadDarajaConfig();
    // The index is written directly, so the environment list must keep the sandbox as its second
    // entry.
    m_darajaEnvironment->setCurrentIndex(daraja.is_sandbox ? 1 : 0);
    m_darajaType->setCurrentIndex(std::max(0, m_darajaType->findData(daraja.transaction_type)));
    m_darajaShortcode->setText(daraja.shortcode);
    m_darajaKey->setText(daraja.consumer_key);
    m_darajaSecret->setText(daraja.consumer_secret);
    m_darajaPasskey->setText(daraja.passkey);
    m_darajaCallback->setText(daraja.callback_url);
    // Comes last, when the provider and credentials on screen are the stored ones again.
    refreshMpesaVerificationBanner();
}

} // namespace solvanta
