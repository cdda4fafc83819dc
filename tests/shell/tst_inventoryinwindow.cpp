// "Products & Stock" in the main window: it is a page of the sidebar, the
// Inventory menu's low-stock view and full catalogue reach it, a sale made
// while another page is shown is there when it is opened, and the menu's
// production and consignment entries open the page's dialogs, and the
// catalogue import asks about a column it cannot place before it imports.
#include "FreshVault.h"
#include "SessionWindowKit.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Notes the dialogs the page runs and closes them at once.
class NotedDialogs : public FlowQuestions {
public:
    // Window titles in the order the dialogs were run; tests compare the whole list, so an
    // unexpected extra dialog fails them too.
    QStringList titles;
    // Each question gets the answer of a user who backs out: no for yes or no, and an empty
    // optional for a number, a text or a choice.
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
    // The dialog is never shown or executed. Its title is noted and Rejected returned, so the
    // caller goes on as if the user had closed it, and no test blocks on a modal loop.
    int runDialog(QDialog *dialog) override
    {
        titles << dialog->windowTitle();
        return QDialog::Rejected;
    }
};

} // namespace

// Each test gets its own vault, cloud and main window from init(), so a sale or an import in one
// cannot change the lists another expects.
class TestInventoryInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    // The cast is unchecked: it relies on the window keeping an InventoryPage under the key
    // "inventory".
    InventoryPage *page() const { return static_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory"))); }
    // Names in the model's row order, after the page's filter, so a comparison checks both which
    // products are shown and their order.
    QStringList listed() const
    {
        QStringList names;
        for (int r = 0; r < page()->model()->rowCount(); ++r) names << page()->model()->productAt(r)->name;
        return names;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // Both products alert at 5. Bread with 40 is above it and Salt with 2 below, so the
        // low-stock view starts with Salt alone.
        for (const auto &[id, name, stock] : {std::tuple{"p-bread", "Bread", 40.0}, std::tuple{"p-salt", "Salt", 2.0}}) {
            InventoryItem p;
            p.id = QString::fromLatin1(id);
            p.tenant_id = m_fresh->get()->currentTenantId();
            p.name = QString::fromLatin1(name);
            p.unit_price = 60;
            p.stock_qty = stock;
            p.low_stock_threshold = 5;
            QVERIFY(m_fresh->get()->saveInventoryItem(p, false));
        }
        // The cloud is built on the open vault, and the window takes both, so this order cannot be
        // changed.
        m_cloud = std::make_unique<ProcessCloud>(m_fresh->get());
        m_window = openSessionWindow(m_fresh->get(), *m_cloud);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Taken down in the reverse order of init(), so the window goes before the cloud and vault it
    // was given, and the cloud before its vault.
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void lowStockAndFullCatalogue()
    {
        QVERIFY(page());
        QVERIFY(m_window->navItem(QStringLiteral("inventory")));
        // The part after the colon picks the view within the page. The current page key stays
        // plain "inventory", and the page's stock filter has to show the same choice as the list.
        m_window->navigateTo(QStringLiteral("inventory:low"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("inventory"));
        QCOMPARE(page()->findChild<QComboBox *>(QStringLiteral("StockFilter"))->currentData().toString(),
                 QStringLiteral("low"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Salt")});
        m_window->navigateTo(QStringLiteral("inventory:all"));
        QCOMPARE(listed(), (QStringList{QStringLiteral("Bread"), QStringLiteral("Salt")}));
    }

    void saleMadeElsewhereShowsWhenOpened()
    {
        m_window->navigateTo(QStringLiteral("pos"));
        CartLine line;
        // The figures need the first listed item to be Bread: 36 out of 40 leaves 4, under the
        // alert level of 5. Taking 36 from Salt's 2 would be another case altogether.
        line.item = m_fresh->get()->listInventoryItems(m_fresh->get()->currentTenantId(), true).front();
        line.qty = 36; // Bread drops to 4, below its alert level
        FinancialDocument sale;
        sale.tenant_id = m_fresh->get()->currentTenantId();
        sale.payment_method = QStringLiteral("Cash");
        // The sale is posted straight to the vault while the till page is current, so the
        // inventory page is not told by the test.
        QVERIFY(m_fresh->get()->postTillSale(sale, {line}));
        m_window->navigateTo(QStringLiteral("inventory:low"));
        // Retried while events are processed, because the page may take up the sale only after the
        // navigation has returned.
        QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Bread"), QStringLiteral("Salt")}));
    }

    // Cancelled, the question leaves the catalogue as it was.
    void importAsksAboutAnUnplacedFigure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wholesale.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One product is enough: if Padlock turned up in the list at the end, the import would
        // have gone ahead despite the cancelled question.
        file.write("Name,SKU,Selling Price,Wholesale Price\nPadlock,PL-1,520,380\n");
        // Closed before the import so that the buffered text is on disk when the file is read.
        file.close();
        // Stands in for the file dialog, which would otherwise wait for a user, and answers with
        // the prepared file.
        setOpenFileChooserForTests(
            [path](QWidget *, const QString &, const QString &, const QString &) { return path; });
        NotedDialogs dialogs;
        page()->setQuestions(&dialogs);
        m_window->navigateTo(QStringLiteral("inventory:all"));
        QAction *import = nullptr;
        // The action is found by its exact menu text, so changing that text needs a change here; a
        // missing action is caught by the check that follows.
        for (QAction *a : page()->findChildren<QAction *>())
            if (a->text() == QLatin1String("Import Excel (.XLSX) / CSV...")) import = a;
        QVERIFY(import);
        import->trigger();
        // The chooser was set through a free function, not on the page, so it would outlive this
        // test's window if it were not taken back.
        setOpenFileChooserForTests({});
        // The question may come after trigger() has returned, hence the retry. NotedDialogs
        // rejects it, and the catalogue must then hold just the two products of init().
        QTRY_COMPARE(dialogs.titles, QStringList{QStringLiteral("Place the Columns")});
        QCOMPARE(listed(), (QStringList{QStringLiteral("Bread"), QStringLiteral("Salt")}));
    }

    void menuOpensProductionAndConsignment()
    {
        NotedDialogs dialogs;
        page()->setQuestions(&dialogs);
        // Runs the first action in the window whose text starts with the prefix, and reports false
        // when there is none, so a missing menu entry fails at the QVERIFY and not later on the
        // titles.
        auto trigger = [this](const QString &prefix) {
            for (QAction *a : m_window->findChildren<QAction *>())
                if (a->text().startsWith(prefix)) {
                    a->trigger();
                    return true;
                }
            return false;
        };
        QVERIFY(trigger(QStringLiteral("Multi-Material Manufacturing")));
        QTRY_COMPARE(dialogs.titles,
                     QStringList{QStringLiteral("Multi-Material Manufacturing, Recipes & Costing (MFG-XXXX)")});
        // The test never navigates itself; the menu entry has to bring the inventory page forward.
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("inventory"));
        QVERIFY(trigger(QStringLiteral("Van Loadouts")));
        // Titles pile up in the same list, so the second entry must make it exactly two. Checking
        // the size first also keeps last() from being read before the new title is in.
        QTRY_COMPARE(dialogs.titles.size(), 2);
        QCOMPARE(dialogs.titles.last(), QStringLiteral("Field-Agent Van Loadouts & Supplier Consignment (CSG-XXXX)"));
        // The list of titles is local to this function while the page lives until cleanup(), so
        // the page must let go of it here.
        page()->setQuestions(nullptr);
    }
};

QTEST_MAIN(TestInventoryInWindow)
#include "tst_inventoryinwindow.moc"
