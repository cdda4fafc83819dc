// The settings page: the one screen where the owner sets up the business.
// Seven sections behind a segment bar, each shown by one permission key
// (level 0 hides it, 1 shows it read-only, 2 edits). Form settings are kept
// by "Save All Settings" in one write: every section the operator may edit is
// stored, or none is and the warning names the section that failed. Switches
// and buttons that act at once (dark mode, logo, PIN) write their own setting
// and check the operator's right when pressed, not only when shown.
#pragma once

#include "services/payments/IntegrationSettings.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QGridLayout;
class QPlainTextEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

namespace solvanta {

class ApiClient;
class FiscalDeviceManager;
class FlowQuestions;
class HardwareManager;
class IntegrationGateway;
class ModernToggle;
class SegmentedBar;
class SmoothStackedWidget;
class VaultDatabase;
class WhenShown;
class WriteScope;
struct AccountingBooks;
struct EmployeeNumberConfig;
struct FiscalDeviceConfig;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    enum Section {
        BusinessSection,
        ModulesSection,
        HardwareSection,
        PaymentsSection,
        TaxSection,
        StaffIdsSection,
        SecuritySection,
        SectionCount
    };
    static constexpr int kTenderCount = 8;

    SettingsPage(VaultDatabase *vault, ApiClient *api, HardwareManager *hardware, IntegrationGateway *gateway,
                 FiscalDeviceManager *fiscal, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // The permission key that governs a section.
    static QString sectionPermissionKey(int section);
    // The section a window action names ("modules", "payments", "staff-ids",
    // "tax", "hardware", "security"); -1 for any other text.
    static int sectionForName(const QString &name);

    // Where the page's questions go; the real dialogs unless a test hands its own.
    void setQuestions(FlowQuestions *questions);
    // Picks the logo file; an open-file dialog unless a test hands its own.
    void setLogoPicker(std::function<QString(QWidget *)> picker);
    // The sign-in's rule for the cloud address: whether this vault already
    // holds a business (then the address is fixed) and whether an address
    // may be used. Without them the address is shown and never stored.
    // Picks the folder or files of the QuickBooks & Excel actions; the file
    // dialogs unless a test hands its own (`start` is the suggested place).
    enum class InterchangePick { Folder, SaveFile, OpenFiles };
    using InterchangeFilePicker =
        std::function<QStringList(InterchangePick kind, const QString &caption, const QString &start)>;
    void setInterchangeFilePicker(InterchangeFilePicker picker);
    void setServerAddressRules(std::function<bool()> vaultHoldsBusiness,
                               std::function<bool(const QString &, QString *)> acceptable);

    void showSection(int section);
    void showModulesSection() { showSection(ModulesSection); }
    void showHardwareSection() { showSection(HardwareSection); }
    void showPaymentsSection() { showSection(PaymentsSection); }
    void showTaxSection() { showSection(TaxSection); }
    void showStaffIdsSection() { showSection(StaffIdsSection); }
    void showSecuritySection() { showSection(SecuritySection); }
    void setDarkModeToggleSilently(bool dark);
    void reloadFromVault();
    // Builds the page ahead of its first showing, while the window waits; a
    // change to the vault before that showing is read again as it shows.
    void prepareFirstShowing();

    SegmentedBar *segmentBar() const;
    SmoothStackedWidget *sectionStack() const;
    QPushButton *saveButton() const;
    // What the last save pass reported (empty before the first).
    QString lastSaveMessage() const { return m_lastSaveMessage; }
    bool lastSaveSucceeded() const { return m_lastSaveOk; }
    // What the Modules segment's badge reads now ("Core", "7", "7+").
    QString modulesBadgeText() const;
    // What the hardware manager said about the last drawer or test print.
    QString lastHardwareStatus() const { return m_lastHardwareStatus; }
    // What the last M-Pesa check or live test said.
    QString lastMpesaMessage() const { return m_lastMpesaMessage; }
    bool isMpesaVerificationRunning() const { return m_mpesaVerifying; }
    // The title and text of the last messaging test's answer.
    QString lastMessagingResult() const { return m_lastMessagingResult; }
    // The title and text of the last import or export's report.
    QString lastBooksResult() const { return m_lastBooksResult; }

signals:
    void themeChanged(bool darkMode);
    void lockSettingsChanged();
    void logoutRequested();
    void openSetupWizardRequested();
    void checkUpdatesRequested();
    void languageOrCountryChanged();
    void businessModulesChanged();
    void shopResetCompleted();

public slots:
    void applyPermissions();
    // The owner's reset of the shop's data, on the cloud and here.
    void openResetShopDialog();

private slots:
    void saveBusinessAndAppSettings();
    void configureVaultPin();
    void updateModulesSegmentBadge();
    void refreshHardwareList();
    void updateEmpNumberPreview();
    void refreshFiscalPreview();
    void refreshMpesaVerificationBanner(const QString &overrideError);
    void refreshMpesaVerificationBanner();
    void verifyAndActivateMpesaStk(bool activateToggleOnSuccess, bool openLivePromptTestAfter);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The header, the sections and the footer, with what they show.
    void buildPage();
    // The receipt card's paper size and branding switch, as stored.
    void showStoredReceiptChoices();
    // The page with its sections: built now if it has not been shown yet.
    const SettingsPage &built() const;
    // The business section is built with the page; every other section when
    // it is first shown, or when something needs its widgets at once.
    bool sectionBuilt(int section) const { return m_sectionBuilt[section]; }
    void buildSection(int section);
    // What the operator's rights allow in one built section.
    void applySectionPermissions(int section, const QMap<QString, int> &permissions);
    void buildHeader(QVBoxLayout *root);
    void buildFooter(QVBoxLayout *root);
    QWidget *buildBusinessSection();
    QWidget *buildSecuritySection();
    QWidget *buildModulesSection();
    QWidget *buildHardwareSection();
    QWidget *buildStaffIdsSection();
    QWidget *buildPaymentsSection();
    QWidget *buildTaxSection();
    QFrame *createToggleCard(QWidget *parent, const QString &title, const QString &description, bool checked,
                             ModernToggle **toggleOut);
    QFrame *buildDangerZone(QWidget *parent);
    bool signedInAsOwner() const;

    int level(const QString &key) const;
    bool canEdit(const QString &key, const QString &action);
    FlowQuestions &questions() const;

    // The business section's part of the save pass: false with *error set
    // when a value cannot be stored.
    bool writeBusinessSection(WriteScope &scope, QString *error);
    bool writeSecuritySection(WriteScope &scope, QString *error);
    bool writeHardwareSection(WriteScope &scope, QString *error);
    bool writeStaffIdsSection(WriteScope &scope, QString *error);
    bool writeTaxSection(WriteScope &scope, QString *error);
    FiscalDeviceConfig fiscalOnScreen() const;
    // *stkPending: STK push was asked for while its provider is not verified.
    bool writePaymentsSection(WriteScope &scope, QString *error, bool *stkPending);
    // The numbering form as a record; for storing, the prefix is upper-cased
    // and an empty one becomes "EMP" (the preview shows it as typed).
    EmployeeNumberConfig numberingOnScreen(bool forStoring) const;
    void reportSave(bool ok, const QString &message);

    void refreshLogoPreview();
    void uploadLogo();
    void resetLogo();
    void followCountry();
    void onDarkModeToggled(bool on);
    void onBusinessModuleToggled(const QString &typeId, const QString &title, bool on);
    void onVerticalsToggled(bool on);
    void syncModuleSwitches();
    void filterModuleCards(const QString &text);
    bool canManageModules();
    void onAutoDetectDevicesClicked();
    void onHardwareDiscoveryFinished(int totalFound);
    void onAddNetworkDeviceClicked();
    void onOpenMoneyBoxClicked();
    void onTestReceiptClicked();
    QString shownDrawerAddress() const;
    void ensureOnePaymentMethod(ModernToggle *changed);
    PosPaymentMethods tendersOnScreen(bool mpesaStk);
    bool savePaymentMethods(bool mpesaStk);
    bool isSelectedStkProviderVerified() const;
    PaystackConfig paystackOnScreen() const;
    DarajaConfig darajaOnScreen() const;
    void setBannerState(const QString &objectName, const QString &text);
    void setMpesaButtonsIdle();
    void onStkProviderChanged();
    void showProviderPage(const QString &provider);
    void onMpesaStkToggled(bool checked);
    void onSendLiveTestStkClicked();
    void runLiveMpesaPrompt();
    void reloadPaymentControls();
    void onFiscalModelChanged();
    void onFiscalDiscoveryFinished(int foundCount);
    void onFiscalEndpointChosen();
    void buildMessagingCards(QWidget *content, QGridLayout *grid);
    void writeMessagingSection();
    bool startMessagingTest(const QString &action);
    void reportMessaging(bool ok, const QString &title, const QString &text);
    void onCheckSmsBalanceClicked();
    void onSendTestSmsClicked();
    void onSendTestWhatsAppClicked();
    void onSendTestEmailClicked();
    void buildInterchangeCard(QWidget *content, QGridLayout *grid);
    bool writeInterchangeSettings(WriteScope &scope);
    QStringList pickFiles(InterchangePick kind, const QString &caption, const QString &start, const QString &filter);
    // A books writer of the interchange service to the chosen target (a file
    // for the workbook and the IIF, a folder for the CSV pack); *done gets the
    // success toast's text.
    using BooksFileWriter = std::function<bool(const AccountingBooks &, const QString &target, QString *error,
                                               const std::function<bool(const QString &)> &goOn, QString *done)>;
    // `fileName` empty: the target is a folder, proposed as the sync folder.
    void exportBooks(const QString &fileName, const QString &caption, const QString &filter, const QString &doneTitle,
                     const QString &failTitle, const BooksFileWriter &writer);
    void reportBooks(bool ok, const QString &title, const QString &text);
    void onImportAccountingFilesClicked();
    void finishMpesaVerification(const GatewayVerifyResult &result, const QString &provider, PaystackConfig paystack,
                                 DarajaConfig daraja, bool activateToggleOnSuccess, bool openLivePromptTestAfter);

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    HardwareManager *m_hardware = nullptr;
    IntegrationGateway *m_gateway = nullptr;
    FiscalDeviceManager *m_fiscal = nullptr;
    FlowQuestions *m_questions = nullptr;
    std::function<QString(QWidget *)> m_logoPicker;
    std::function<bool()> m_vaultHoldsBusiness;
    std::function<bool(const QString &, QString *)> m_addressAcceptable;

    WhenShown *m_widgets = nullptr; // the sections, built when the page is first shown
    WhenShown *m_sectionBuild[SectionCount] = {}; // each section behind the first, built when it is shown
    bool m_sectionBuilt[SectionCount] = {};
    // Built ahead of the first showing, and whether the vault has changed since.
    bool m_builtAhead = false;
    bool m_changedSinceBuiltAhead = false;
    QWidget *m_sectionHost = nullptr; // where the section being built goes
    SegmentedBar *m_segmentBar = nullptr;
    SmoothStackedWidget *m_stack = nullptr;
    QPushButton *m_saveButton = nullptr;

    // Business
    QLineEdit *m_businessName = nullptr;
    QLabel *m_logoPreview = nullptr;
    QPushButton *m_uploadLogo = nullptr;
    QPushButton *m_resetLogo = nullptr;
    QComboBox *m_country = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_currency = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_cloudServer = nullptr;
    QComboBox *m_paperSize = nullptr;
    QLineEdit *m_thankYou = nullptr;
    ModernToggle *m_hideFooter = nullptr;

    // Modules
    QMap<QString, ModernToggle *> m_moduleSwitches;
    struct ModuleCard {
        QFrame *card = nullptr;
        QString searchText;
    };
    std::vector<ModuleCard> m_moduleCards;
    QLabel *m_modulesStatus = nullptr;
    QLineEdit *m_moduleSearch = nullptr;
    ModernToggle *m_verticals = nullptr;
    QString m_modulesBadge;

    // Hardware
    QLabel *m_hardwareStatus = nullptr;
    QTableWidget *m_deviceTable = nullptr;
    QPushButton *m_autoDetect = nullptr;
    QPushButton *m_addNetworkDevice = nullptr;
    QPushButton *m_openMoneyBox = nullptr;
    QPushButton *m_testReceipt = nullptr;
    QComboBox *m_receiptPrinter = nullptr;
    QComboBox *m_invoicePrinter = nullptr;
    QComboBox *m_kitchenPrinter = nullptr;
    QComboBox *m_scannerMode = nullptr;
    QComboBox *m_drawerMode = nullptr;
    QComboBox *m_drawerPort = nullptr;
    ModernToggle *m_autoPrint = nullptr;
    ModernToggle *m_autoCut = nullptr;
    ModernToggle *m_openOnCash = nullptr;
    QString m_lastHardwareStatus;

    // Payments
    ModernToggle *m_tenders[kTenderCount] = {};
    QLineEdit *m_manualHint = nullptr;
    QComboBox *m_stkProvider = nullptr;
    QStackedWidget *m_providerPages = nullptr;
    QLabel *m_mpesaBanner = nullptr;
    QPushButton *m_verifyMpesa = nullptr;
    QPushButton *m_liveTestMpesa = nullptr;
    QLineEdit *m_paystackPublic = nullptr;
    QLineEdit *m_paystackSecret = nullptr;
    QComboBox *m_darajaEnvironment = nullptr;
    QComboBox *m_darajaType = nullptr;
    QLineEdit *m_darajaShortcode = nullptr;
    QLineEdit *m_darajaKey = nullptr;
    QLineEdit *m_darajaSecret = nullptr;
    QLineEdit *m_darajaPasskey = nullptr;
    QLineEdit *m_darajaCallback = nullptr;
    bool m_mpesaVerifying = false;
    QString m_lastMpesaMessage;

    // Messaging
    QLabel *m_smsSubtitle = nullptr;
    QLineEdit *m_smsUsername = nullptr;
    QLineEdit *m_smsSender = nullptr;
    QLineEdit *m_smsApiKey = nullptr;
    QLineEdit *m_waPhoneId = nullptr;
    QLineEdit *m_waToken = nullptr;
    QLineEdit *m_mailName = nullptr;
    QLineEdit *m_mailFrom = nullptr;
    QLineEdit *m_mailKey = nullptr;
    QPushButton *m_smsBalance = nullptr;
    QPushButton *m_smsTest = nullptr;
    QPushButton *m_waTest = nullptr;
    QPushButton *m_mailTest = nullptr;
    QString m_lastMessagingResult;

    // KRA & Tax
    ModernToggle *m_fiscalEnabled = nullptr;
    QComboBox *m_fiscalDiscovered = nullptr;
    QPushButton *m_fiscalDiscover = nullptr;
    QComboBox *m_fiscalModel = nullptr;
    QComboBox *m_fiscalMode = nullptr;
    QLineEdit *m_fiscalPin = nullptr;
    QLineEdit *m_fiscalBranch = nullptr;
    QLineEdit *m_fiscalSerial = nullptr;
    QLineEdit *m_fiscalKey = nullptr;
    QLineEdit *m_fiscalEndpoint = nullptr;
    QComboBox *m_fiscalTrigger = nullptr;
    ModernToggle *m_fiscalInvoices = nullptr;
    ModernToggle *m_fiscalCreditNotes = nullptr;
    ModernToggle *m_fiscalReceipts = nullptr;
    ModernToggle *m_fiscalQuotations = nullptr;
    QComboBox *m_fiscalDetail = nullptr;
    ModernToggle *m_fiscalShareBuyerPin = nullptr;
    ModernToggle *m_fiscalShareName = nullptr;
    ModernToggle *m_fiscalShareContact = nullptr;
    ModernToggle *m_fiscalSharePayment = nullptr;
    QPlainTextEdit *m_fiscalPreview = nullptr;

    // QuickBooks & Excel
    QLabel *m_booksSubtitle = nullptr;
    QComboBox *m_qbMode = nullptr;
    QLineEdit *m_qbRealm = nullptr;
    QLineEdit *m_qbToken = nullptr;
    QLineEdit *m_qbFolder = nullptr;
    QPushButton *m_qbBrowse = nullptr;
    ModernToggle *m_qbAutoExport = nullptr;
    QPushButton *m_qbStudio = nullptr;
    QPushButton *m_qbImport = nullptr;
    QPushButton *m_qbExportXlsx = nullptr;
    QPushButton *m_qbExportIif = nullptr;
    QPushButton *m_qbExportCsvPack = nullptr;
    InterchangeFilePicker m_filePicker;
    QString m_lastBooksResult;

    // Staff IDs
    QComboBox *m_numberFormat = nullptr;
    QLineEdit *m_numberPrefix = nullptr;
    QComboBox *m_numberSeparator = nullptr;
    QSpinBox *m_numberPadding = nullptr;
    QSpinBox *m_numberStart = nullptr;
    QLineEdit *m_numberPattern = nullptr;
    ModernToggle *m_numberManual = nullptr;
    QLabel *m_numberPreview = nullptr;

    // Security
    ModernToggle *m_darkMode = nullptr;
    int m_darkModeFromWindow = -1; // what the window last set silently (1 dark, 0 light), -1 none
    ModernToggle *m_autoLock = nullptr;
    QSpinBox *m_lockMinutes = nullptr;
    QPushButton *m_setPin = nullptr;
    QFrame *m_dangerZone = nullptr;

    QString m_lastSaveMessage;
    bool m_lastSaveOk = false;
};

} // namespace solvanta
