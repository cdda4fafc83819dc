// Settings in the main window: the Tools menu's shop reset runs the page's
// reset against the stand-in on 127.0.0.1 and ends on the overview with the
// shop emptied, and switching the industry verticals on or off in the page
// shows or hides the Industry Hub in the sidebar at once. A section the
// page has not shown yet keeps what is stored through a save, and the menu
// that opens it shows that.
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "data/staff/EmployeeNumbering.h"
#include "services/cloud/ApiClient.h"
#include "pages/settings/SettingsPage.h"
#include "records/Documents.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <optional>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Runs the page's dialogs through `drive`; questions are answered No.
class DrivenDialogs : public FlowQuestions {
public:
    // Receives the dialog and returns its result code. While it is empty, runDialog rejects each
    // dialog.
    std::function<int(QDialog *)> drive;
    QStringList titles;
    // Neither this nor the other ask methods add to titles, so a count of titles covers dialogs
    // only and not questions.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &, bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *dialog) override
    {
        // Noted before drive runs, so a dialog counts even when nothing drives it.
        titles << dialog->windowTitle();
        return drive ? drive(dialog) : int(QDialog::Rejected);
    }
};

// Triggers the first action whose text matches exactly, dots included, and which a user could
// really choose. A hidden or disabled entry gives false, so the calling test fails instead of
// reaching the feature by a way the user does not have.
bool triggerAction(QWidget *window, const QString &text)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == text && a->isVisible() && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

} // namespace

class TestSettingsInWindow : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    StandinOwner m_owner;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SyncEngine> m_engine; // the process's, as main makes it
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }
    SettingsPage *settings() const
    {
        // The cast is unchecked, so the page registered under the key "settings" has to be a
        // SettingsPage.
        return static_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
    }
    // Called by each test and not by init, so that a test can first put into the vault what the
    // window should find there, such as a receipt or a numbering.
    void openWindow()
    {
        m_api = std::make_unique<ApiClient>(vault());
        m_engine = std::make_unique<SyncEngine>(vault(), m_api.get());
        m_window = openSessionWindow(vault(), m_api.get(), m_engine.get());
        m_window->resize(1366, 800);
        m_window->show();
        // The tests send mouse clicks and ask what is visible, which needs the window to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_owner = signUpStandinOwner(m_standin, QStringLiteral("window-reset@shop.example"));
        QVERIFY(!m_owner.token.isEmpty());
    }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        signInToStandinBusiness(vault(), m_owner, m_owner.token);
        vault()->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
    }
    void cleanup()
    {
        // Taken down from the user to the used: the window points to the engine, client and vault,
        // the engine to the client and vault, and the client to the vault. Another order would
        // leave a live object with a pointer to a deleted one.
        m_window.reset();
        m_engine.reset();
        m_api.reset();
        m_fresh.reset();
    }

    void theToolsMenuResetEndsOnTheOverviewWithTheShopEmptied()
    {
        const QString tenant = vault()->currentTenantId();
        // One receipt is stored so that the empty list at the end means something.
        FinancialDocument sale;
        sale.id = QStringLiteral("doc-1");
        sale.tenant_id = tenant;
        sale.doc_type = QStringLiteral("receipt");
        sale.doc_number = QStringLiteral("RCT-0001");
        QVERIFY(vault()->saveDocument(sale, false));
        openWindow();
        // Starts away from the overview, so that arriving at "dashboard" later can only come from
        // the reset.
        m_window->navigateTo(QStringLiteral("customers"));
        QVERIFY(settings());

        DrivenDialogs dialogs;
        bool typedAndSent = false;
        QString shownError;
        // Runs inside triggerAction, from the page's call to runDialog, so the captured locals are
        // already filled in when the checks after it are reached.
        dialogs.drive = [&](QDialog *dialog) -> int {
            // runDialog stands in for exec(), which would have shown the dialog. Without this call
            // the wait below would end at once, because an invisible dialog looks like a closed
            // one.
            dialog->show();
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            // Protects the two at() calls below. Leaving here keeps typedAndSent false, so the
            // test fails with a readable check and not with an index error.
            if (fields.size() < 2) return QDialog::Rejected;
            // The fields are taken by position: the password first, then the confirming word.
            QTest::keyClicks(fields.at(0), m_owner.password);
            QTest::keyClicks(fields.at(1), QStringLiteral("reset"));
            // The button is clicked only if the typed text has enabled it; otherwise typedAndSent
            // stays false and the test reports that.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->objectName() == QLatin1String("DangerBtn") && b->isEnabled()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    typedAndSent = true;
                }
            (void)QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000);
            // Read before the reject below, since hiding the dialog would make the banner
            // invisible too and the message would be lost.
            if (auto *error = dialog->findChild<QLabel *>(QStringLiteral("DangerBanner")); error && error->isVisible())
                shownError = error->text();
            // A dialog still open after the ten seconds is closed here, so the page's code can
            // carry on and the test can fail with the text it showed.
            if (dialog->isVisible()) dialog->reject();
            return dialog->result();
        };
        settings()->setQuestions(&dialogs);
        QVERIFY(triggerAction(m_window.get(), QStringLiteral("Reset Shop Data (Start Afresh)...")));
        QCOMPARE(dialogs.titles.size(), 1);
        QVERIFY(typedAndSent);
        QVERIFY2(shownError.isEmpty(), qPrintable(shownError));
        // Polls, because the page change may arrive through the event loop after the action has
        // returned.
        QTRY_COMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));
        QVERIFY(vault()->listDocuments(tenant, QStringLiteral("receipt")).empty());
        // The page holds a pointer to dialogs, which is a local of this test, so it is taken back
        // before that object goes away.
        settings()->setQuestions(nullptr);
    }

    void theVerticalsSwitchShowsAndHidesTheHub()
    {
        openWindow();
        m_window->navigateTo(QStringLiteral("settings"));
        settings()->showModulesSection();
        auto *verticals = settings()->findChild<ModernToggle *>(QStringLiteral("enterpriseVerticals"));
        QVERIFY(verticals);
        QVERIFY(verticals->isVisibleTo(m_window.get()));
        // The starting state is read and not assumed, so the test holds whether the verticals
        // begin on or off. With the hub shown at first, the clicks must give hidden and then shown
        // again.
        const bool before = m_window->navItem(QStringLiteral("modules"))->isVisibleTo(m_window.get());
        QCOMPARE(before, verticals->isChecked());
        QTest::mouseClick(verticals, Qt::LeftButton);
        QCOMPARE(verticals->isChecked(), !before);
        QCOMPARE(m_window->navItem(QStringLiteral("modules"))->isVisibleTo(m_window.get()), !before);
        QTest::mouseClick(verticals, Qt::LeftButton);
        QCOMPARE(m_window->navItem(QStringLiteral("modules"))->isVisibleTo(m_window.get()), before);
    }

    void aSectionTheMenuOpensShowsWhatASaveKept()
    {
        // Stored directly, without the page, so that the page has to load these values before it
        // can show them.
        EmployeeNumberConfig numbering;
        numbering.prefix = QStringLiteral("STF");
        numbering.start_number = 70;
        QVERIFY(saveEmployeeNumberConfig(vault(), numbering));
        openWindow();
        m_window->navigateTo(QStringLiteral("settings"));
        // The save is pressed before this test has opened the staff id section. If the page wrote
        // its own untouched values for that section, STF and 70 would be lost.
        QTest::mouseClick(settings()->saveButton(), Qt::LeftButton);
        QVERIFY2(settings()->lastSaveSucceeded(), qPrintable(settings()->lastSaveMessage()));
        QCOMPARE(loadEmployeeNumberConfig(vault()).prefix, QStringLiteral("STF"));
        QCOMPARE(loadEmployeeNumberConfig(vault()).start_number, 70);

        // Leaves the settings, so that the menu action has to bring the page back as well as pick
        // the section.
        m_window->navigateTo(QStringLiteral("dashboard"));
        QVERIFY(triggerAction(m_window.get(), QStringLiteral("Staff ID Numbering...")));
        QTRY_COMPARE(m_window->currentPageKey(), QStringLiteral("settings"));
        QCOMPARE(settings()->segmentBar()->currentIndex(), int(SettingsPage::StaffIdsSection));
        bool prefixShown = false;
        // The field is found by its content and must also be visible, since a match in a section
        // that is not showing would prove nothing.
        for (QLineEdit *edit : settings()->findChildren<QLineEdit *>())
            prefixShown = prefixShown || (edit->text() == QLatin1String("STF") && edit->isVisibleTo(m_window.get()));
        QVERIFY(prefixShown);
        bool startShown = false;
        for (QSpinBox *spin : settings()->findChildren<QSpinBox *>())
            startShown = startShown || (spin->value() == 70 && spin->isVisibleTo(m_window.get()));
        QVERIFY(startShown);
    }
};

// Starts a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestSettingsInWindow)
#include "tst_settingsinwindow.moc"
