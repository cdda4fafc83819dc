// The fiscal queue desk, opened from the hub, works with the window's own
// fiscal service. The seller's tax PIN as a new owner types it, in the window the program
// builds: the setup wizard (opened from Settings) offers the fiscal signing
// box and writes the fiscal profile, Settings › KRA & Tax shows the PIN, and
// the documents page's receipt and invoice PDFs print it where they head the
// page (read back with pdftotext). Pictures of the wizard's modules page in
// both themes.
#include "../services/PdfText.h"
#include "ShotFolder.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "SettingsSections.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "desks/documents/hooks/FiscalQueueHooks.h"
#include "desks/engine/DeskDialog.h"
#include "pages/hub/IndustryHubPage.h"
#include "platform/business/BusinessTypes.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/settings/SettingsPage.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds one document, saves it in the vault and returns a copy for the caller to print. The money
// fields are set by hand and must agree with the single line: 1 x 1000 at 16 percent gives tax 160
// and total 1160.
FinancialDocument sale(VaultDatabase *vault, const QString &kind)
{
    FinancialDocument doc;
    doc.id = VaultDatabase::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = vault->currentTenantId();
    doc.doc_type = kind;
    // A receipt counts as paid at once; any other kind, here the invoice, starts unpaid.
    doc.status = kind == QLatin1String("receipt") ? QStringLiteral("paid") : QStringLiteral("unpaid");
    // The number is asked for by tenant and document type, so both fields have to be filled in
    // before this line.
    doc.doc_number = vault->nextDocumentNumber(doc.tenant_id, doc.doc_type);
    doc.customer_name = QStringLiteral("Baraka Hardware");
    doc.currency = QStringLiteral("KES");
    doc.subtotal = 1000;
    doc.tax_total = 160;
    doc.grand_total = 1160;
    DocumentLineItem line;
    line.name = QStringLiteral("Cement 50 kg");
    line.qty = 1;
    line.unit_price = 1000;
    line.tax_rate = 16;
    doc.line_items = {line};
    vault->saveDocument(doc, false);
    return doc;
}

} // namespace

class TestSellerPinInWindow : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    // Declaration order matters: members are destroyed in reverse, so the window goes before the
    // engine, the engine before the client, and the vault they point into goes last. cleanup()
    // follows the same order by hand.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SyncEngine> m_engine; // the process's, as main makes it
    std::unique_ptr<MainWindow> m_window;
    int m_owners = 0;

    VaultDatabase *vault() const { return m_fresh->get(); }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        const StandinOwner owner = signUpStandinOwner(m_standin, QStringLiteral("pin%1@shop.example").arg(++m_owners),
                                                      QStringLiteral("Baraka Stores"));
        QVERIFY(!owner.token.isEmpty());
        // The session and the two settings after it are written before the window is built, so the
        // window finds a signed-in business when it starts.
        signInToStandinBusiness(vault(), owner, owner.token, QStringLiteral("Baraka Stores"));
        vault()->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
        setEnterpriseVerticalsEnabled(vault(), true);
        m_api = std::make_unique<ApiClient>(vault());
        m_engine = std::make_unique<SyncEngine>(vault(), m_api.get());
        SessionWindowTestSetup local;
        local.fitToScreen = false;
        m_window = openSessionWindow(vault(), m_api.get(), m_engine.get(), local);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs after each test, also after one that stopped early, so m_window may still be null here.
    void cleanup()
    {
        // The chooser set by the print test captures that test's local folder and path by
        // reference. Both are gone by now, so it must not stay installed for a later test.
        setSaveFileChooserForTests({});
        SyncEngine *engine = m_window ? m_window->services()->syncEngine() : nullptr;
        // Gives a running sync up to 20 seconds to finish, so that the engine, client and vault
        // are not taken away in the middle of its work.
        if (engine) QVERIFY(QTest::qWaitFor([engine] { return !engine->isBusy(); }, 20000));
        m_window.reset();
        m_engine.reset();
        m_api.reset();
        m_fresh.reset();
        // The theme belongs to the application, not to the window, so a dark theme left by one
        // test would carry over into the next.
        applyTheme(qobject_cast<QApplication *>(qApp), false);
    }

    void fiscalQueueDeskUsesTheWindowsFiscalService()
    {
        auto *hub = qobject_cast<IndustryHubPage *>(m_window->page(QStringLiteral("modules")));
        QVERIFY(hub);
        FiscalDeviceManager *used = nullptr;
        bool opened = false;
        QTimer look;
        look.setInterval(10);
        // The timer is running before the desk is launched, so the check works whether the launch
        // returns at once or holds an event loop until the desk closes. Ticks that find no desk
        // yet do nothing.
        connect(&look, &QTimer::timeout, this, [&]() {
            auto *desk = qobject_cast<DeskDialog *>(m_window->embeddedDialog());
            if (!desk || opened) return;
            // Set before the desk is closed, so a later tick does not handle it a second time.
            opened = true;
            // The service is read while the desk and its scope still exist; only the pointer is
            // kept for the comparison after closing.
            used = deskFiscalService(desk->scope());
            m_window->closeEmbeddedModule();
        });
        look.start();
        QVERIFY(hub->launchModuleByKey(QStringLiteral("documents_openStatutoryFiscalQueueDialog")));
        QVERIFY(QTest::qWaitFor([&] { return opened; }, 5000));
        look.stop();
        // Checked on its own first, since two null pointers would also compare equal in the next
        // line.
        QVERIFY(used);
        QCOMPARE(used, m_window->services()->fiscal());
    }

    void wizardPinReachesSettingsAndPrint()
    {
        auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
        QVERIFY(settings);
        bool fiscalBoxOffered = false;
        bool driven = false;
        QTimer drive;
        drive.setInterval(20);
        // The wizard is modal and holds the emit below until it closes, so its pages have to be
        // driven from a timer that ticks inside the wizard's own event loop.
        connect(&drive, &QTimer::timeout, this, [&]() {
            auto *wizard = qobject_cast<FirstLaunchWizardDialog *>(QApplication::activeModalWidget());
            if (!wizard || driven) return;
            // Must be set before the steps below: the 50 ms waits for the pictures run the event
            // loop, and this 20 ms timer would otherwise enter the same steps again.
            driven = true;
            // isHidden() tells whether the box itself was hidden. isVisible() would be false here
            // in any case, because the page holding the box is not showing yet.
            fiscalBoxOffered = !wizard->fiscalBox()->isHidden();
            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // to the business identity
            wizard->taxIdEdit()->clear();
            // Typed in lower case on purpose: p051234567x has to come out as P051234567X in the
            // profile, in Settings and in print.
            QTest::keyClicks(wizard->taxIdEdit(), QStringLiteral("p051234567x"));
            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
            // The modules page, with its fiscal box, as the owner sees it.
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qobject_cast<QApplication *>(qApp), dark);
                QTest::qWait(50);
                wizard->grab().save(shotFolder() + QStringLiteral("/wizard-modules-%1.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
            applyTheme(qobject_cast<QApplication *>(qApp), false);
            // A click toggles the box, so it is made just when the box is still unchecked;
            // otherwise it would switch fiscal signing off.
            if (!wizard->fiscalBox()->isChecked()) QTest::mouseClick(wizard->fiscalBox(), Qt::LeftButton);
            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
            if (!wizard->termsBox()->isChecked()) wizard->termsBox()->setChecked(true);
            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // Save & Launch
        });
        drive.start();
        emit settings->openSetupWizardRequested();
        drive.stop();
        QVERIFY(driven);
        QVERIFY(fiscalBoxOffered);

        // The fiscal profile holds what the wizard was given.
        QVERIFY(!vault()->readSecureValue(QStringLiteral("fiscal_device_config")).isEmpty());
        // The stored value was checked to be non-empty first, so the settings compared here cannot
        // be mere defaults of an absent profile.
        const FiscalDeviceConfig config = m_window->services()->fiscal()->loadConfig();
        QVERIFY(config.enabled);
        QCOMPARE(config.taxpayer_pin, QStringLiteral("P051234567X"));
        QCOMPARE(config.profile_key, QStringLiteral("kra_vscu"));

        // Settings › KRA & Tax shows it.
        m_window->navigateTo(QStringLiteral("settings"));
        QVERIFY(openSettingsSection(settings, SettingsPage::TaxSection));
        QLineEdit *pin = nullptr;
        // The field is found by its placeholder, so a change to that text makes this search come
        // up empty and the test fails at the check below.
        for (QLineEdit *edit : settings->findChildren<QLineEdit *>())
            if (edit->placeholderText() == QLatin1String("e.g. P051234567X (Seller Tax / KRA PIN)")) pin = edit;
        QVERIFY(pin);
        QCOMPARE(pin->text(), QStringLiteral("P051234567X"));

        // The receipt and the invoice print it where they head the page.
        auto *documents = qobject_cast<DocumentsPage *>(m_window->page(QStringLiteral("documents")));
        QVERIFY(documents);
        QTemporaryDir dir;
        QString path;
        // Stands in for the save dialog: it puts the proposed name into the temporary folder, and
        // the assignment both remembers the path for the checks below and returns it to the page.
        setSaveFileChooserForTests([&dir, &path](QWidget *, const QString &, const QString &proposed,
                                                 const QString &) { return path = dir.filePath(proposed); });
        const struct {
            const char *kind;
            const char *line;
        } prints[] = {{"receipt", "PIN:\\s+P051234567X"}, {"invoice", "Tax / KRA PIN:\\s+P051234567X"}};
        for (const auto &print : prints) {
            documents->saveDocumentAsPdf(sale(vault(), QLatin1String(print.kind)));
            QVERIFY(QFileInfo::exists(path));
            const QString text = pdfText(path);
            // On a mismatch the whole extracted text is printed, which shows whether the label,
            // the PIN or both are absent.
            QVERIFY2(QRegularExpression(QLatin1String(print.line)).match(text).hasMatch(), qPrintable(text));
        }
    }
};

QTEST_MAIN(TestSellerPinInWindow)
#include "tst_sellerpininwindow.moc"
