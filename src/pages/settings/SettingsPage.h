// The settings page: the one screen where the owner sets up the business.
// Seven sections behind a segment bar, each shown by one permission key
// (level 0 hides it, 1 shows it read-only, 2 edits). Form settings are kept
// by "Save All Settings" in one write: every section the operator may edit is
// stored, or none is and the warning names the section that failed. Switches
// and buttons that act at once (dark mode, logo, PIN) write their own setting
// and check the operator's right when pressed, not only when shown.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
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
class WriteScope;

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

    SegmentedBar *segmentBar() const { return m_segmentBar; }
    SmoothStackedWidget *sectionStack() const { return m_stack; }
    QPushButton *saveButton() const { return m_saveButton; }
    // What the last save pass reported (empty before the first).
    QString lastSaveMessage() const { return m_lastSaveMessage; }
    bool lastSaveSucceeded() const { return m_lastSaveOk; }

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

private slots:
    void saveBusinessAndAppSettings();
    void configureVaultPin();

private:
    void buildHeader(QVBoxLayout *root);
    void buildFooter(QVBoxLayout *root);
    QWidget *buildBusinessSection();
    QWidget *buildSecuritySection();
    QWidget *buildPendingSection(const QString &title, int codePoint, const QString &accent);

    int level(const QString &key) const;
    bool canEdit(const QString &key, const QString &action);
    FlowQuestions &questions() const;

    // The business section's part of the save pass: false with *error set
    // when a value cannot be stored.
    bool writeBusinessSection(WriteScope &scope, QString *error);
    bool writeSecuritySection(WriteScope &scope, QString *error);
    void reportSave(bool ok, const QString &message);

    void refreshLogoPreview();
    void uploadLogo();
    void resetLogo();
    void followCountry();
    void onDarkModeToggled(bool on);

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    HardwareManager *m_hardware = nullptr;
    IntegrationGateway *m_gateway = nullptr;
    FiscalDeviceManager *m_fiscal = nullptr;
    FlowQuestions *m_questions = nullptr;
    std::function<QString(QWidget *)> m_logoPicker;
    std::function<bool()> m_vaultHoldsBusiness;
    std::function<bool(const QString &, QString *)> m_addressAcceptable;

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

    // Security
    ModernToggle *m_darkMode = nullptr;
    ModernToggle *m_autoLock = nullptr;
    QSpinBox *m_lockMinutes = nullptr;
    QPushButton *m_setPin = nullptr;

    QString m_lastSaveMessage;
    bool m_lastSaveOk = false;
};

} // namespace solvanta
