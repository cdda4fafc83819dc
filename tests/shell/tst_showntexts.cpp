// Texts with an "&" show it. Buttons, check boxes, menu entries and the
// labels of form rows read a single "&" as a shortcut marker and hide it, so
// the program writes "&&" where it means the character. Each screen is read
// as a person sees it: the texts below are there, and no text anywhere on it
// lost an "&".
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "platform/business/BusinessTypes.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "uikit/FlowQuestions.h"
#include "uikit/about/AboutOverlay.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The text as shown: "&&" is an "&", a single "&" marks a shortcut and is hidden.
QString shown(QString text)
{
    // A control character holds the place of each "&&" while the single ones are removed;
    // otherwise both would go. "&Save && Print" becomes "Save & Print". Trimming drops the blanks
    // that some button labels start with.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&")).trimmed();
}

// A single "&" anywhere but at the start (where a menu title marks its
// shortcut letter): an "&" the reader would miss.
bool losesAmpersand(const QString &text)
{
    // "POS & Till" gives true, since a lone "&" stands at position 4. "POS && Till" and "&File"
    // give false. A shortcut marker inside a word, as in "Sa&ve", counts as a loss as well.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) continue;
        // Steps over both halves of a pair, so the second is not taken for a lone "&". In "&&&"
        // the third one is still found.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // A marker at position 0 does not end the search, so "&Sales & Stock" is still reported
        // for its second "&".
        if (i > 0) return true;
    }
    return false;
}

// Every text of a screen that reads "&" as a marker, as written.
QStringList markerTexts(QWidget *root)
{
    // findChildren goes down through all descendants, hidden ones included, so pages and tabs not
    // on show are read too. The root itself is not among them.
    QStringList texts;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        texts << b->text();
    for (QGroupBox *g : root->findChildren<QGroupBox *>())
        texts << g->title();
    // A QLabel treats "&" as a marker only when it has a buddy; other labels show it as it is and
    // are left out.
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->buddy()) texts << l->text();
    // A std::function because the lambda calls itself for submenus, which it could not do through
    // an auto variable.
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) continue;
            // A submenu's own title is read as well as its entries.
            texts << a->text();
            if (a->menu()) walk(a->menu());
        }
    };
    // A submenu can be reached both here and from its parent's entry, so a text may be listed
    // twice. The tests ask only whether a text is present.
    for (QMenu *menu : root->findChildren<QMenu *>())
        walk(menu);
    return texts;
}

// Sells with the cash dialog; any other dialog is read and closed.
class ReadingQuestions : public FlowQuestions {
public:
    // Yes/no questions get a no and the three below get no value, so none of them waits for a
    // person.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *dialog) override
    {
        // The cash dialog is known by its field's object name. 5000 more than covers the one item
        // at 60 that init() sells, so accepting completes the payment. The dialog is never shown.
        if (auto *cash = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"))) {
            cash->setValue(5000);
            return QDialog::Accepted;
        }
        // Read while the caller still has the dialog, since it need not exist after this call.
        read << markerTexts(dialog);
        return QDialog::Rejected;
    }
    // Collects over all dialogs until someone clears it.
    QStringList read;
};

} // namespace

// init() gives each data row a new vault, a new window and one finished sale. screenTexts() then
// fetches a screen's texts as written, with their markers; one test turns them into what is shown
// and looks for a given text, the other looks for lone markers.
class TestShownTexts : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Holds a pointer to the vault above, so it must go first. Being declared later gives that
    // order on destruction, and init() and cleanup() follow it by hand.
    std::unique_ptr<MainWindow> m_window;
    // The till gets its address in init(), so it has to outlive the window; cleanup() resets the
    // window after each row.
    ReadingQuestions m_questions;

    // The cast is unchecked: the page registered as "pos" must be a PosPage.
    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }

    // Takes one of the names from the data tables. An unknown name gives an empty list, which
    // ampersandsShow() reports as a failure.
    QStringList screenTexts(const QString &screen)
    {
        if (screen == QLatin1String("menu")) return markerTexts(m_window->menuBar());
        if (screen == QLatin1String("till")) return markerTexts(till());
        if (screen == QLatin1String("return")) {
            // The same object answered the sale in init() and serves every row, so older texts are
            // dropped first.
            m_questions.read.clear();
            // Called by name, and directly, so the dialog has been through runDialog() before the
            // next line reads the result. If the method is renamed, nothing runs and the list
            // stays empty.
            QMetaObject::invokeMethod(till(), "openPosReturnWizardDialog", Qt::DirectConnection);
            return m_questions.read;
        }
        if (screen == QLatin1String("wizard")) {
            FirstLaunchWizardDialog wizard(m_fresh->get(), m_window.get(),
                                           WizardDeviceSettings{[] { return QStringLiteral("80mm"); },
                                                                [](const QString &) {},
                                                                [] { return true; },
                                                                [] { return QString(); },
                                                                [](bool, const QString &, const QString &) {}});
            return markerTexts(&wizard);
        }
        if (screen == QLatin1String("about")) {
            AboutOverlay::showOverlay(m_window.get(), 0);
            QStringList texts;
            // showOverlay() hands nothing back here, so the overlay is looked up among the
            // window's children. deleteLater() keeps it alive until events run again, and its
            // texts are already copied by then.
            for (AboutOverlay *o : m_window->findChildren<AboutOverlay *>()) {
                texts << markerTexts(o);
                o->deleteLater();
            }
            return texts;
        }
        return {};
    }

private slots:
    void init()
    {
        // The window goes before the vault is replaced, as it would otherwise point to a destroyed
        // one.
        m_window.reset();
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        InventoryItem bread;
        bread.id = QStringLiteral("p-bread");
        bread.tenant_id = m_fresh->get()->currentTenantId();
        bread.name = QStringLiteral("Bread");
        bread.barcode = QStringLiteral("6001234500017");
        bread.unit_price = 60;
        QVERIFY(m_fresh->get()->saveInventoryItem(bread, false));
        // A module pack whose title has an "&", in the Modules menu.
        QVERIFY(setActiveBusinessModules(m_fresh->get(), {QStringLiteral("hardware_construction")}));
        ShellSetup setup = defaultShellSetup();
        // Listening and announcing both stay on loopback, so a test run is not seen on the
        // network.
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        m_window = std::make_unique<MainWindow>(m_fresh->get(), nullptr, setup);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->navigateTo(QStringLiteral("pos"));
        // Has to come before the sale: the checkout asks for its cash through these questions.
        till()->setQuestions(&m_questions);
        // A sale to return.
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        // Q_ARG must name the parameter's exact type, or the call by name finds no method.
        QMetaObject::invokeMethod(till(), "completeCheckout", Qt::DirectConnection, Q_ARG(bool, false));
        // The emptied cart is the sign that the sale went through.
        QVERIFY(till()->cartLines().empty());
    }
    void cleanup()
    {
        m_window.reset();
        m_fresh.reset();
    }

    // The texts are written as a person reads them, with one "&", because they are compared after
    // shown().
    void ampersandsShow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("text");
        QTest::addRow("help menu: user guide") << "menu"
                                               << "User Guide & Documentation";
        QTest::addRow("help menu: cashbox guide") << "menu"
                                                  << "M-Pesa, POS & Cashbox Guide";
        QTest::addRow("help menu: shortcuts") << "menu"
                                              << "Keyboard Shortcuts & Shop Reset Guide";
        QTest::addRow("help menu: about") << "menu"
                                          << "About & Support";
        QTest::addRow("modules menu: a module pack") << "menu"
                                                     << "Hardware, Timber & Construction";
        QTest::addRow("till: manual m-pesa") << "till"
                                             << "Enter Customer Mobile & M-Pesa Transaction Code";
        QTest::addRow("till: complete and print") << "till"
                                                  << "Complete & Print Receipt";
        QTest::addRow("return: issue") << "return"
                                       << "Issue Credit Note & Restock";
        QTest::addRow("wizard: fiscal signing")
            << "wizard"
            << "Enable Country Tax Authority Fiscal Signing & QR Verification (KRA eTIMS / URA / TRA / RRA / "
               "ZATCA)";
        QTest::addRow("wizard: a business type") << "wizard"
                                                 << "Retail Shop, Supermarket & Wholesale";
        QTest::addRow("wizard: terms") << "wizard"
                                       << "I have read and agree to the Solvanta Desk Terms & Conditions, EULA, "
                                          "and Privacy Policy";
    }
    void ampersandsShow()
    {
        QFETCH(QString, screen);
        QFETCH(QString, text);
        const QStringList texts = screenTexts(screen);
        // Tells a screen that could not be read from one that merely lacks the text.
        QVERIFY2(!texts.isEmpty(), qPrintable(screen));
        QStringList seen;
        for (const QString &t : texts)
            seen << shown(t);
        // contains() on a list compares whole entries, so a longer label that includes the text
        // does not count. On failure the message lists everything that was read.
        QVERIFY2(seen.contains(text), qPrintable(text + QStringLiteral("\nnot among: ") + seen.join(" | ")));
    }

    // No text of these screens hides an "&".
    void noTextLosesAnAmpersand_data()
    {
        QTest::addColumn<QString>("screen");
        // "about" is checked here only; no row above expects a text from it.
        for (const char *screen : {"menu", "till", "return", "wizard", "about"})
            QTest::addRow("%s", screen) << QString::fromLatin1(screen);
    }
    void noTextLosesAnAmpersand()
    {
        QFETCH(QString, screen);
        QStringList lost;
        // Checks the texts as written: after shown() a lone "&" would already be gone.
        for (const QString &t : screenTexts(screen))
            if (losesAmpersand(t)) lost << t;
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(" | "))));
    }
};

// Creates the QApplication that the widgets need before the test object runs.
QTEST_MAIN(TestShownTexts)
#include "tst_showntexts.moc"
