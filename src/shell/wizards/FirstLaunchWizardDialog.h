// The four-page first-launch wizard: language, country and currency; business
// identity and logo; business modules, tax and printing; review and the terms.
// Nothing reaches the vault until it is finished or skipped.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace solvanta {

class VaultDatabase;

// The receipt printer and fiscal device settings the wizard shows when their
// services are built; an empty function hides its control.
struct WizardDeviceSettings {
    std::function<QString()> loadPaperWidth; // "80mm", "58mm" or "a4"
    std::function<void(const QString &paperWidth)> savePaperWidth;
    std::function<bool()> loadFiscalEnabled;
    std::function<QString()> loadTaxpayerPin;
    std::function<void(bool enabled, const QString &profileKey, const QString &taxpayerPin)> saveFiscal;
};

class FirstLaunchWizardDialog : public QDialog {
    Q_OBJECT
public:
    FirstLaunchWizardDialog(VaultDatabase *vault, QWidget *parent = nullptr,
                            WizardDeviceSettings devices = WizardDeviceSettings());
    ~FirstLaunchWizardDialog() override;

    // What the operator may rewrite besides the business profile: the active
    // business modules and the fiscal settings. Disallowed parts are shown as
    // they are and not written.
    void setAllowedSections(bool modules, bool fiscal);

    int currentStep() const;
    QString reviewText() const;
    QString logoText() const { return m_logoText; }
    // Loads an image file as the logo (scaled to fit 320 x 320); false when it
    // is not an image.
    bool loadLogoFile(const QString &path);

    QComboBox *languageCombo() const { return m_language; }
    QComboBox *countryCombo() const { return m_country; }
    QComboBox *currencyCombo() const { return m_currency; }
    QLineEdit *businessNameEdit() const { return m_name; }
    QLineEdit *branchEdit() const { return m_branch; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *taxIdEdit() const { return m_taxId; }
    QLabel *taxIdLabel() const { return m_taxIdLabel; }
    QCheckBox *moduleBox(const QString &typeId) const { return m_moduleBoxes.value(typeId); }
    QCheckBox *enterpriseBox() const { return m_enterprise; }
    QDoubleSpinBox *taxRateSpin() const { return m_taxRate; }
    QComboBox *receiptFormatCombo() const { return m_receiptFormat; }
    QComboBox *themeCombo() const { return m_theme; }
    QLineEdit *footerEdit() const { return m_footer; }
    QCheckBox *fiscalBox() const { return m_fiscal; }
    QCheckBox *termsBox() const { return m_terms; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *skipButton() const { return m_skip; }
    QLineEdit *moduleSearch() const { return m_search; }
    QLabel *logoPreview() const { return m_logoPreview; }

    // Questions the wizard shows as message boxes; tests answer them.
    void setNotice(std::function<void(const QString &title, const QString &text)> notice)
    {
        m_notice = std::move(notice);
    }

signals:
    void customizationApplied();

public slots:
    void nextStep();
    void prevStep();
    void finishWizard();
    void skipWizard();

private slots:
    void onCountryChanged(int index);
    void onLanguageChanged(int index);
    void onUploadLogo();
    void onClearLogo();

private:
    struct CardSearch;
    QWidget *buildLanguagePage();
    QWidget *buildIdentityPage();
    QWidget *buildModulesPage();
    QWidget *buildReviewPage();
    void updateStepNavigation();
    void buildReviewSummary();
    void refreshLogoPreview();
    void filterModules(const QString &text);
    QString chosenCurrency() const;
    void notice(const QString &title, const QString &text, bool warning);

    VaultDatabase *m_vault = nullptr;
    WizardDeviceSettings m_devices;
    bool m_modulesAllowed = true;
    bool m_fiscalAllowed = true;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_headerTitle = nullptr;
    QLabel *m_headerSubtitle = nullptr;
    QLabel *m_steps[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_skip = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_country = nullptr;
    QComboBox *m_currency = nullptr;
    QLabel *m_countrySummary = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_taxIdLabel = nullptr;
    QLineEdit *m_taxId = nullptr;
    QLabel *m_logoPreview = nullptr;
    QString m_logoText;
    QMap<QString, QCheckBox *> m_moduleBoxes;
    QCheckBox *m_enterprise = nullptr;
    QLineEdit *m_search = nullptr;
    QDoubleSpinBox *m_taxRate = nullptr;
    QCheckBox *m_fiscal = nullptr;
    QLabel *m_receiptFormatLabel = nullptr;
    QComboBox *m_receiptFormat = nullptr;
    QComboBox *m_theme = nullptr;
    QLineEdit *m_footer = nullptr;
    QLabel *m_review = nullptr;
    QCheckBox *m_terms = nullptr;
    std::shared_ptr<std::vector<CardSearch>> m_cards;
    std::function<void(const QString &, const QString &)> m_notice;
};

} // namespace solvanta
