// The till in the main window: it is a page of the sidebar, showing it puts
// the keyboard in its search field, a scanner burst anywhere in the window
// lands in its cart, Ctrl+K opens the quick launcher from its text fields,
// and locking the screen writes the cart draft at once. The catalogue is
// read on a worker from the moment the window is built; the first switch to
// the till shows that reading, or the products as they are when one changed
// (or another business signed in) since, and a scan as the till first shows
// waits for a reading still under way rather than missing its product.
#include "CatalogueReads.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/sales/TabLines.h"
#include "desks/pos/hooks/HospitalityFloor.h"
#include "pages/pos/PosPage.h"
#include "services/hardware/HardwareManager.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Theme.h"
#include "vault/FieldCrypto.h"
#include "vault/StatementObserver.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QSemaphore>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A text field as the desktop's key bindings make it under X11, where
// Ctrl+K deletes to the end of the line: it claims the keys before any
// shortcut of the window sees them (the offscreen platform binds no such key).
class ClaimsCtrlK : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) key->accept();
        return false;
    }
};

enum class Meanwhile { Nothing, RenamedHere, RenamedElsewhere };
enum class BeforeShown { Nothing, AddedHere, AddedElsewhere, OtherBusiness };

// While set, a whole catalogue reading on a worker waits at its start until
// the semaphore is released.
std::atomic_bool g_holdWorkerReads{false};
QSemaphore g_workerReadsGo;
std::atomic_int g_workerReadsHeld{0};

void countAndHoldCatalogueReads(const char *sql)
{
    const int before = g_catalogueReadsElsewhere;
    countCatalogueReads(sql);
    if (g_holdWorkerReads && g_catalogueReadsElsewhere != before) {
        ++g_workerReadsHeld;
        g_workerReadsGo.acquire();
    }
}

// The one product of the till's catalogue, under `name`.
InventoryItem bread(const QString &tenantId, const QString &name, const QString &id = QStringLiteral("p-bread"),
                    const QString &barcode = QStringLiteral("6001234500017"))
{
    InventoryItem item;
    item.id = id;
    item.tenant_id = tenantId;
    item.name = name;
    item.barcode = barcode;
    item.unit_price = 60;
    return item;
}

// The names the till's catalogue lists, in its order.
QStringList listedNames(QTableView *table)
{
    QStringList names;
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString text = model->index(row, column).data().toString();
            if (text.contains(QLatin1String("Bread"))) names << text;
        }
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(BeforeShown)

class TestTillInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    qint64 m_now = 100000;

    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    QLineEdit *search() const
    {
        for (QLineEdit *e : till()->findChildren<QLineEdit *>())
            if (e->property("tillPart").toString() == QLatin1String("search")) return e;
        return nullptr;
    }

    // A new vault with one product, Bread, and no reading of it yet.
    void openVault()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(m_fresh->get()->saveInventoryItem(bread(m_fresh->get()->currentTenantId(), QStringLiteral("Bread")),
                                                  false));
    }
    // The window as `main` builds it, not yet shown.
    void buildWindow()
    {
        m_cloud = std::make_unique<ProcessCloud>(m_fresh->get());
        m_window = openSessionWindow(m_fresh->get(), *m_cloud);
        m_window->services()->hardware()->setKeyClock([this]() { return m_now; });
    }
    void showWindow()
    {
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    void initTestCase() { setStatementObserverForTests(countAndHoldCatalogueReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init()
    {
        g_catalogueReadsHere = 0;
        g_catalogueReadsElsewhere = 0;
        openVault();
        buildWindow();
        showWindow();
    }
    void cleanup()
    {
        g_holdWorkerReads = false;
        g_workerReadsGo.release(g_workerReadsHeld.exchange(0));
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void tillIsAPage()
    {
        QVERIFY(till());
        QVERIFY(m_window->navItem(QStringLiteral("pos")));
        m_window->navigateTo(QStringLiteral("pos"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
        QCOMPARE(QApplication::focusWidget(), search());
    }

    void firstSwitchShowsTheCatalogueReadAhead_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QString>("listed");
        QTest::addRow("nothing changed") << Meanwhile::Nothing << QStringLiteral("Bread");
        QTest::addRow("renamed at this computer") << Meanwhile::RenamedHere << QStringLiteral("Rye Bread");
        QTest::addRow("renamed by another connection")
            << Meanwhile::RenamedElsewhere << QStringLiteral("Wholemeal Bread");
    }
    void firstSwitchShowsTheCatalogueReadAhead()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QString, listed);
        VaultDatabase *vault = m_fresh->get();
        QVERIFY(!till()->isVisible());
        QTRY_VERIFY2(g_catalogueReadsElsewhere > 0, "the window did not read the catalogue on a worker");
        if (meanwhile == Meanwhile::RenamedHere) {
            QVERIFY(vault->saveInventoryItem(bread(vault->currentTenantId(), QStringLiteral("Rye Bread")), false));
        } else if (meanwhile == Meanwhile::RenamedElsewhere) {
            SqliteProbe probe(vault->databasePath());
            QVERIFY(probe.exec("UPDATE inventory_items SET name = 'Wholemeal Bread' WHERE id = 'p-bread';"));
        }
        g_catalogueReadsHere = 0;
        m_window->navigateTo(QStringLiteral("pos"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
        auto *table = till()->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
        QVERIFY(table);
        QCOMPARE(listedNames(table), QStringList{listed});
        // Untouched since it was read: taken as read, not read again here.
        if (meanwhile == Meanwhile::Nothing) QCOMPARE(g_catalogueReadsHere.load(), 0);
    }

    // The reading starts while the window is being built, before it is
    // shown; what changes between that reading and the till's first showing
    // is on the till when it shows.
    void readAheadFromTheWindowsBuild_data()
    {
        QTest::addColumn<BeforeShown>("meanwhile");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("codes"); // the listed products' barcodes
        QTest::addRow("nothing changed") << BeforeShown::Nothing << QStringList{"Bread"}
                                         << QStringList{"6001234500017"};
        QTest::addRow("a product added at this computer")
            << BeforeShown::AddedHere << QStringList{"Bread", "Brown Bread"}
            << QStringList{"6001234500017", "6001234500024"};
        QTest::addRow("a product added by another connection")
            << BeforeShown::AddedElsewhere << QStringList{"Bread", "Seeded Bread"}
            << QStringList{"6001234500017", "6001234500031"};
        QTest::addRow("another business signed in")
            << BeforeShown::OtherBusiness << QStringList{"Bread Rolls"} << QStringList{"6001234500048"};
    }
    void readAheadFromTheWindowsBuild()
    {
        QFETCH(BeforeShown, meanwhile);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, codes);
        m_window.reset();
        openVault();
        VaultDatabase *vault = m_fresh->get();
        g_catalogueReadsHere = 0;
        g_catalogueReadsElsewhere = 0;
        buildWindow();
        QVERIFY(!m_window->isVisible());
        QTRY_VERIFY2(g_catalogueReadsElsewhere > 0, "the catalogue was not read on a worker before the window showed");
        QCOMPARE(g_catalogueReadsHere.load(), 0);
        switch (meanwhile) {
        case BeforeShown::Nothing:
            break;
        case BeforeShown::AddedHere:
            QVERIFY(vault->saveInventoryItem(bread(vault->currentTenantId(), QStringLiteral("Brown Bread"),
                                                   QStringLiteral("p-brown"), QStringLiteral("6001234500024")),
                                             false));
            break;
        case BeforeShown::AddedElsewhere: {
            // A copy of Bread under its own id, name and code.
            SqliteProbe probe(vault->databasePath());
            QString error;
            QVERIFY2(probe.exec("CREATE TEMP TABLE seeded AS SELECT * FROM inventory_items WHERE id = 'p-bread';"
                                "UPDATE seeded SET id = 'p-seeded', name = 'Seeded Bread', barcode = '6001234500031';"
                                "INSERT INTO inventory_items SELECT * FROM seeded;",
                                &error),
                     qPrintable(error));
            break;
        }
        case BeforeShown::OtherBusiness: {
            TenantProfile other = vault->loadTenantProfile();
            other.id = QStringLiteral("t-bakery-two");
            other.name = QStringLiteral("Second Bakery");
            vault->saveTenantProfile(other);
            QCOMPARE(vault->currentTenantId(), other.id);
            QVERIFY(vault->saveInventoryItem(bread(other.id, QStringLiteral("Bread Rolls"), QStringLiteral("p-rolls"),
                                                   QStringLiteral("6001234500048")),
                                             false));
            break;
        }
        }
        showWindow();
        m_window->navigateTo(QStringLiteral("pos"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
        auto *table = till()->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
        QVERIFY(table);
        QCOMPARE(listedNames(table), listed);
        if (meanwhile == BeforeShown::Nothing) QCOMPARE(g_catalogueReadsHere.load(), 0);
        // Each listed product is found by its code as the cashier scans it,
        // and a product of the business no longer signed in is not.
        for (const QString &code : codes)
            QVERIFY2(till()->handleScannedCode(code), qPrintable(code));
        QCOMPARE(int(till()->cartLines().size()), listed.size());
        for (int i = 0; i < listed.size(); ++i)
            QCOMPARE(till()->cartLines()[std::size_t(i)].item.name, listed[i]);
        if (meanwhile == BeforeShown::OtherBusiness)
            QVERIFY(!till()->handleScannedCode(QStringLiteral("6001234500017")));
    }

    // The till shown and scanned at once while the reading ahead is still
    // under way: the scan waits for that reading and finds its product, the
    // catalogue is read once, on the worker.
    void scanAtOnceWaitsForTheReadingUnderWay()
    {
        m_window.reset();
        openVault();
        g_catalogueReadsHere = 0;
        g_catalogueReadsElsewhere = 0;
        g_holdWorkerReads = true;
        buildWindow();
        QTRY_COMPARE(g_workerReadsHeld.load(), 1);
        g_holdWorkerReads = false;
        std::atomic_bool switching{false};
        std::thread release([&switching]() {
            while (!switching) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            g_workerReadsGo.release(g_workerReadsHeld.exchange(0));
        });
        switching = true;
        showWindow();
        m_window->navigateTo(QStringLiteral("pos"));
        const bool scanned = till()->handleScannedCode(QStringLiteral("6001234500017"));
        release.join();
        QVERIFY(scanned);
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        QCOMPARE(till()->cartLines()[0].item.name, QStringLiteral("Bread"));
        QCOMPARE(g_catalogueReadsHere.load(), 0);
        QCOMPARE(g_catalogueReadsElsewhere.load(), 1);
    }

    void scannerBurstReachesTheCart()
    {
        m_window->navigateTo(QStringLiteral("pos"));
        auto *table = till()->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
        table->setFocusPolicy(Qt::StrongFocus);
        table->setFocus();
        for (const QChar c : QStringLiteral("6001234500017")) {
            m_now += 8;
            QTest::keyClick(table, c.toLatin1());
        }
        m_now += 8;
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        QCOMPARE(till()->cartLines()[0].item.name, QStringLiteral("Bread"));
    }

    // Ctrl+K opens the quick launcher with the keyboard in a text field (the
    // till's search, where the cashier's keyboard always is) as anywhere else.
    void quickLaunchFromATextField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addRow("till search") << QStringLiteral("search");
        QTest::addRow("customer name") << QStringLiteral("customerName");
    }
    void quickLaunchFromATextField()
    {
        QFETCH(QString, field);
        m_window->navigateTo(QStringLiteral("pos"));
        QLineEdit *edit = nullptr;
        for (QLineEdit *e : till()->findChildren<QLineEdit *>())
            if (e->property("tillPart").toString() == field) edit = e;
        QVERIFY(edit);
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        ClaimsCtrlK claims;
        edit->installEventFilter(&claims);
        edit->setText(QStringLiteral("bread"));
        edit->setCursorPosition(0);
        QString opened;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, m_window.get(), [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) return;
            opened = modal->windowTitle();
            watch.stop();
            modal->close();
        });
        watch.start();
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY2(!opened.isEmpty(), "no launcher opened");
        watch.stop();
        QVERIFY2(opened.contains(QLatin1String("Quick Launch")), qPrintable(opened));
        // The field keeps what was typed.
        QCOMPARE(edit->text(), QStringLiteral("bread"));
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    // The till inside the window frame, saved next to the test program
    // (screenshots/) to be looked at.
    void pictures()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        for (QFrame *toast : m_window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
            delete toast;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QImage shot = m_window->grab().toImage();
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(dark ? QStringLiteral("window-till-dark.png")
                                                     : QStringLiteral("window-till-light.png"))));
        applyTheme(qApp, false);
    }

    void lockingWritesTheDraft()
    {
        QVERIFY(m_fresh->get()->writeSecureValue(QLatin1String(kVaultPinHashKey),
                                                 hashPin(QStringLiteral("2468"))));
        m_window->lockOverlay()->reloadSettings();
        m_window->navigateTo(QStringLiteral("pos"));
        QCoreApplication::processEvents(); // the window finishes its start
        // Earlier scans may already have been written by the draft timer on a
        // slow machine; start from no stored draft, then scan with no event
        // loop turning before the lock, so only the lock can write it.
        QVERIFY(m_fresh->get()->clearPosCartDraft());
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        QVERIFY(m_fresh->get()->readSecureValue(QStringLiteral("pos_cart_draft")).isEmpty());
        m_window->lockOverlay()->lockNow();
        QVERIFY(m_window->lockOverlay()->isLocked());
        QVERIFY(m_fresh->get()
                    ->readSecureValue(QStringLiteral("pos_cart_draft"))
                    .contains(QStringLiteral("p-bread")));
    }

    // A table's bill loaded into the till from the floor, the floor opened
    // from the till's own Tables button: the cart names the table beside its
    // count ("Table 4  ·  3 items"), a part bill as the split it is, and
    // every line carries the tab it came from; cleared, the count is the
    // till's own again.
    void aTablesBillNamesItsTable_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("count");
        QTest::addColumn<double>("sold");
        QTest::addRow("Bill Out") << false << QStringLiteral("Table 4  ·  3 items") << 3.0;
        QTest::addRow("Split") << true << QStringLiteral("Table 4 (Split)  ·  1 item") << 1.0;
    }
    void aTablesBillNamesItsTable()
    {
        QFETCH(bool, split);
        QFETCH(QString, count);
        QFETCH(double, sold);
        VaultDatabase *vault = m_fresh->get();
        const QString tenant = vault->currentTenantId();
        HospitalityTab table;
        for (const HospitalityTab &t : vault->loadHospitalityTabs(tenant))
            if (t.space_name == QLatin1String("Table 4")) table = t;
        QCOMPARE(table.space_name, QStringLiteral("Table 4"));
        CartLine line;
        line.item = bread(tenant, QStringLiteral("Bread"));
        line.qty = 3;
        table.items.append(tabLineFromCart(line, QStringLiteral("auto"), QString()));
        table.status = QStringLiteral("occupied");
        QVERIFY(vault->saveHospitalityTab(tenant, table));

        m_window->navigateTo(QStringLiteral("pos"));
        QLabel *itemCount = nullptr;
        for (QLabel *l : till()->findChildren<QLabel *>())
            if (l->property("tillPart").toString() == QLatin1String("itemCount")) itemCount = l;
        QVERIFY(itemCount);
        QCOMPARE(itemCount->text(), QStringLiteral("0 items in sale"));

        // The floor runs as its own window over the till: worked as a person
        // would once it is up, Bill Out or Split on Table 4 (a split paying 1 now).
        bool worked = false;
        QTimer::singleShot(0, this, [&] {
            auto *floor = qobject_cast<HospitalityFloorDialog *>(QApplication::activeModalWidget());
            if (!floor) return;
            int row = -1;
            for (int r = 0; r < floor->model()->rowCount(); ++r)
                if (floor->model()->tab(r).space_name == QLatin1String("Table 4")) row = r;
            if (row < 0) return floor->reject();
            if (split) {
                QTimer::singleShot(0, this, [] {
                    QWidget *dialog = QApplication::activeModalWidget();
                    if (!dialog) return;
                    const auto spins = dialog->findChildren<QDoubleSpinBox *>(QStringLiteral("PayNowQty"));
                    if (!spins.isEmpty()) spins.front()->setValue(1);
                    for (QPushButton *b : dialog->findChildren<QPushButton *>())
                        if (b->text() == QLatin1String("Load Split Items to POS Checkout")) b->click();
                });
                worked = floor->split(row);
            } else {
                worked = floor->billOut(row);
            }
            if (floor->isVisible()) floor->reject();
        });
        QPushButton *tables = till()->deskButton(QStringLiteral("hospitality_floor"));
        QVERIFY(tables);
        tables->click();
        QVERIFY(worked);

        const std::vector<CartLine> lines = till()->cartLines();
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines.front().qty, sold);
        QCOMPARE(tabSpaceLabel(lines.front()), split ? QStringLiteral("Table 4 (Split)") : QStringLiteral("Table 4"));
        QCOMPARE(itemCount->text(), count);

        // Cleared, the till's count is its own again (the bill stays on the tab).
        till()->clearCart();
        QCOMPARE(itemCount->text(), QStringLiteral("0 items in sale"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        QCOMPARE(itemCount->text(), QStringLiteral("1 item  ·  Auto-saved"));
    }
};

QTEST_MAIN(TestTillInWindow)
#include "tst_tillinwindow.moc"
