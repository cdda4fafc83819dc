// The till in the main window: it is a page of the sidebar, showing it puts
// the keyboard in its search field, a scanner burst anywhere in the window
// lands in its cart, Ctrl+K opens the quick launcher from its text fields,
// and locking the screen writes the cart draft at once. The catalogue is
// read on a worker while the window is up; the first switch to the till
// shows that reading, or the products as they are when one changed since.
#include "CatalogueReads.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "services/hardware/HardwareManager.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Theme.h"
#include "vault/FieldCrypto.h"
#include "vault/StatementObserver.h"

#include <QDir>
#include <QFrame>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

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

// The one product of the till's catalogue, under `name`.
InventoryItem bread(const QString &tenantId, const QString &name)
{
    InventoryItem item;
    item.id = QStringLiteral("p-bread");
    item.tenant_id = tenantId;
    item.name = name;
    item.barcode = QStringLiteral("6001234500017");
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

class TestTillInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<MainWindow> m_window;
    qint64 m_now = 100000;

    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    QLineEdit *search() const
    {
        for (QLineEdit *e : till()->findChildren<QLineEdit *>())
            if (e->property("tillPart").toString() == QLatin1String("search")) return e;
        return nullptr;
    }

private slots:
    void initTestCase() { setStatementObserverForTests(countCatalogueReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init()
    {
        g_catalogueReadsHere = 0;
        g_catalogueReadsElsewhere = 0;
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(m_fresh->get()->saveInventoryItem(bread(m_fresh->get()->currentTenantId(), QStringLiteral("Bread")),
                                                  false));
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        m_window = std::make_unique<MainWindow>(m_fresh->get(), nullptr, setup);
        m_window->services()->hardware()->setKeyClock([this]() { return m_now; });
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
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
};

QTEST_MAIN(TestTillInWindow)
#include "tst_tillinwindow.moc"
