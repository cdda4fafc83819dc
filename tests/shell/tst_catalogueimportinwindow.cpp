// A catalogue import in the window the program builds: the rows are written
// beside the window, which goes on answering (no turn of its event loop
// takes more than a tenth of a second while they are written, as for a
// restore: under the sanitizers a turn of the window's own painting, the
// till's toast as it fades, takes some 50-70 ms now and then), the till says
// an import is
// under way instead of starting a sale, and the import lands whole, or,
// cancelled from its progress dialog, leaves the catalogue as it was; the
// next sale is stored as any other.
#include "FreshVault.h"
#include "ModalScript.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "ShotFolder.h"
#include "UnderWayWatch.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/CatalogueCsv.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/pos/PosPage.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"
#include "vault/TillHold.h"
#include "vault/WorkerMemory.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr int kProducts = 30000;
// The longest a turn of the window's event loop may take while the import writes.
constexpr std::chrono::milliseconds kLongestTurn{100};

using Clock = UnderWayWatch::Clock;

// A catalogue CSV in the export's layout, a line at a time.
bool writeCatalogue(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes = QByteArray(kCatalogueCsvHeader) + '\n';
    for (int i = 0; i < kProducts; ++i)
        bytes += QStringLiteral("\"S%1\",\"7%2\",\"Item %1\",\"pcs\",%3,5,%4,30,16,\"yes\",\"\",\"Inventory\",\"\"\n")
                     .arg(i)
                     .arg(i, 12, 10, QLatin1Char('0'))
                     .arg(i % 50)
                     .arg(50 + i % 900)
                     .toUtf8();
    return f.write(bytes) == bytes.size();
}

} // namespace

class TestCatalogueImportInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }
    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    InventoryPage *products() const { return static_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory"))); }
    QString tenant() const { return vault()->currentTenantId(); }
    int receipts() const { return int(vault()->listDocuments(tenant(), QStringLiteral("receipt")).size()); }
    QAction *importAction() const
    {
        for (QAction *a : products()->findChildren<QAction *>())
            if (a->text() == QLatin1String("Import Excel (.XLSX) / CSV...")) return a;
        return nullptr;
    }
    // The page's import triggered and its question about the rows found
    // answered yes; returns once the import has ended.
    void importFromThePage(QAction *import)
    {
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->text().startsWith(QStringLiteral("Import "))) box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        import->trigger();
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(shelveBread(vault(), QStringLiteral("S7")));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        QVERIFY(m_window);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        setOpenFileChooserForTests({});
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void theWindowAnswersWhileTheImportWrites_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addRow("imported whole") << false;
        QTest::addRow("cancelled from its dialog") << true;
    }
    void theWindowAnswersWhileTheImportWrites()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.csv"));
        QVERIFY(writeCatalogue(path));
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        const std::vector<InventoryItem> before = vault()->listInventoryItems(tenant(), false);

        // A loaf rung up first; then the owner imports from the products page.
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        m_window->navigateTo(QStringLiteral("inventory:all"));
        QAction *import = importAction();
        QVERIFY(import);

        // What happens while the import writes, seen from the window: every
        // stretch between two turns of a 10 ms timer (from the end of one
        // tick's own work to the start of the next), and the cashier's try.
        UnderWayWatch watch([v = vault()] { return !tillHeldBy(*v).title.isEmpty(); });
        WindowStretches stretches;
        bool tillSaidSo = false, saleBegun = false, cancelled = false, shot = false;
        const int receiptsBefore = receipts();
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            stretches.tickBegan();
            // The test's own work below is not the window's.
            const auto ended = qScopeGuard([&] { stretches.tickEnded(); });
            if (tillHeldBy(*vault()).title.isEmpty()) return;
            if (!saleBegun) {
                saleBegun = true;
                // The cashier goes back to the loaf in the till and presses F9 meanwhile.
                m_window->navigateTo(QStringLiteral("pos"));
                clearToasts(m_window.get());
                QApplication::setActiveWindow(m_window.get());
                // Looked at just before the key: an import that ended while the
                // window came to the front would let the till open its cash dialog.
                if (tillHeldBy(*vault()).title.isEmpty()) {
                    saleBegun = false; // too late: not tried
                    return;
                }
                QTest::keyClick(till(), Qt::Key_F9);
                tillSaidSo = toastText(m_window.get()).contains(QString::fromUtf8(kImportHoldsTill));
            }
            QPointer<QProgressDialog> progress =
                products()->findChild<QProgressDialog *>(QStringLiteral("CatalogueImportWriting"));
            if (!progress || shot) return;
            if (cancel) {
                // The owner thinks better of it and presses the dialog's Cancel.
                QPushButton *button = buttonShowing(progress, QStringLiteral("Cancel"));
                if (!button) return;
                cancelled = true;
                shot = true;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
            // The import's dialog as it stands, light and dark, to be looked at.
            shot = true;
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qobject_cast<QApplication *>(qApp), dark);
                if (!progress) break; // the import ended meanwhile
                progress->grab().save(shotFolder() + QStringLiteral("/catalogue-import-progress-%1.png")
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
            applyTheme(qobject_cast<QApplication *>(qApp), false);
            settleOwnRestyle();
        });
        ticker.start();
        // The rows found are asked about first, in a dialog of the window.
        QString asked;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->text().startsWith(QStringLiteral("Import "))) return;
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        import->trigger(); // returns once the import has ended
        answer.stop();
        QVERIFY2(asked.startsWith(QStringLiteral("Import %1 product rows from catalog.csv").arg(kProducts)),
                 qPrintable(asked));
        // A turn after the end: the last wait is known whole.
        QVERIFY(QTest::qWaitFor([&] { return watch.ended() && !stretches.waits.empty() && stretches.waits.back().from > watch.end(); },
                                std::numeric_limits<int>::max()));
        ticker.stop();
        watch.stop();

        QVERIFY2(saleBegun, "the import ended before the till was tried");
        // No turn of the window held it up for long while the import wrote.
        const QStringList held = watch.heldUp(stretches.waits, kLongestTurn, QStringLiteral("the import"));
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("the window was held up while the import wrote (%1 ms in all): ")
                                                .arg(watch.underWayMs()) +
                                            held.join(QStringLiteral("; "))));
        QVERIFY2(tillSaidSo, qPrintable(toastText(m_window.get())));
        QCOMPARE(receipts(), receiptsBefore);

        const std::vector<InventoryItem> after = vault()->listInventoryItems(tenant(), false);
        if (cancel) {
            QVERIFY(cancelled);
            QVERIFY2(toastText(m_window.get()).startsWith(QStringLiteral("Import Cancelled|")) &&
                         toastText(m_window.get()).contains(QString::fromUtf8(kCatalogueImportCancelled)),
                     qPrintable(toastText(m_window.get())));
            // Not a row of the file stays; the loaf is as it was.
            QCOMPARE(after, before);
        } else {
            QVERIFY2(toastText(m_window.get()).startsWith(QStringLiteral("Products imported from Excel / CSV|Added or "
                                                                         "updated %1 products")
                                                              .arg(kProducts)),
                     qPrintable(toastText(m_window.get())));
            QCOMPARE(int(after.size()), kProducts);
            // The file's S7 is the loaf: matched by its code, it takes the file's name and price.
            QCOMPARE(vault()->catalogueSnapshot(tenant())->rows.size(), std::size_t(kProducts));
            InventoryItem loaf;
            QVERIFY(vault()->findInventoryItemByBarcode(tenant(), QStringLiteral("7000000000007"), &loaf));
            QCOMPARE(loaf.id, QStringLiteral("p-bread"));
            QCOMPARE(loaf.name, QStringLiteral("Item 7"));
        }

        // The loaf is still in the cart; now the sale goes through.
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        m_window->navigateTo(QStringLiteral("pos"));
        QApplication::setActiveWindow(m_window.get());
        ModalScript cash({[](QWidget *dialog) {
            if (QPushButton *confirm = buttonShowing(dialog, QStringLiteral("  Confirm Cash & Complete Sale (Enter)")))
                confirm->click();
        }});
        QTest::keyClick(till(), Qt::Key_F9);
        QTRY_COMPARE_WITH_TIMEOUT(receipts(), receiptsBefore + 1, 10000);
        QVERIFY(cash.finished());
        QVERIFY(till()->cartLines().empty());
    }

    // A short file into a shop whose till holds its catalogue: the till's
    // copy takes the file's rows in place (the catalogue is not read again:
    // any reading of it would run out of memory, and the window would say
    // so), and the till rings up a product the file brought and sells one
    // it priced anew at the file's price.
    void aShortFileGoesIntoTheTillsCopy()
    {
        constexpr int kShelved = 120;
        for (int i = 0; i < kShelved; ++i) {
            InventoryItem item;
            item.id = QStringLiteral("p-%1").arg(i);
            item.tenant_id = tenant();
            item.sku = QStringLiteral("K%1").arg(i);
            item.barcode = QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0'));
            item.name = QStringLiteral("Shelved %1").arg(i, 3, 10, QLatin1Char('0'));
            item.unit_price = 20;
            item.stock_qty = 50;
            QVERIFY(vault()->saveInventoryItem(item, false));
        }
        QCOMPARE(vault()->catalogueSnapshot(tenant())->rows.size(), std::size_t(kShelved + 1));
        // K8 priced anew at 58, and T0..T39 new.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes = QByteArray(kCatalogueCsvHeader) + '\n';
            bytes += "\"K8\",\"8000000000008\",\"Shelved 008\",\"pcs\",50,5,58,10,16,\"yes\",\"\",\"Inventory\",\"\"\n";
            for (int i = 0; i < 40; ++i)
                bytes += QStringLiteral("\"T%1\",\"9%2\",\"Newly %1\",\"pcs\",30,5,%3,10,16,\"yes\",\"\",\"Inventory\",\"\"\n")
                             .arg(i)
                             .arg(i, 12, 10, QLatin1Char('0'))
                             .arg(70 + i)
                             .toUtf8();
            QVERIFY(f.write(bytes) == bytes.size());
        }
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, 1);
        const auto readable = qScopeGuard([] { failMemoryWorkerForTests(MemoryWorker::ReadAhead, 0); });
        m_window->navigateTo(QStringLiteral("inventory:all"));
        QAction *import = importAction();
        QVERIFY(import);
        importFromThePage(import);
        QVERIFY2(toastText(m_window.get()).startsWith(QStringLiteral("Products imported from Excel / CSV|")),
                 qPrintable(toastText(m_window.get())));
        QCoreApplication::processEvents();
        QVERIFY2(!toastText(m_window.get()).contains(QStringLiteral("more memory")), qPrintable(toastText(m_window.get())));
        QVERIFY(!vault()->readCatalogueAhead(tenant()));
        QCOMPARE(vault()->catalogueSnapshot(tenant())->rows.size(), std::size_t(kShelved + 1 + 40));

        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("9000000000039")));
        QVERIFY(till()->handleScannedCode(QStringLiteral("8000000000008")));
        QCOMPARE(till()->cartLines().size(), std::size_t(2));
        QCOMPARE(till()->cartLines()[0].item.name, QStringLiteral("Newly 39"));
        QCOMPARE(till()->cartLines()[0].effectiveUnitPrice(), 109.0);
        QCOMPARE(till()->cartLines()[1].item.id, QStringLiteral("p-8"));
        QCOMPARE(till()->cartLines()[1].effectiveUnitPrice(), 58.0);
    }

    // Signing out while the rows are written waits for the import, saying
    // so, and then signs out; the import lands whole.
    void signingOutWaitsForTheImport()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.csv"));
        QVERIFY(writeCatalogue(path));
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        m_window->navigateTo(QStringLiteral("inventory:all"));
        QAction *import = importAction();
        QVERIFY(import);
        QSignalSpy loggedOut(m_window.get(), &MainWindow::sessionLoggedOut);
        bool tried = false;
        int loggedOutMeanwhile = -1;
        QString said;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (tried || tillHeldBy(*vault()).title.isEmpty()) return;
            tried = true;
            clearToasts(m_window.get());
            m_window->signOut();
            said = toastText(m_window.get());
            loggedOutMeanwhile = int(loggedOut.count());
        });
        ticker.start();
        importFromThePage(import);
        ticker.stop();
        QVERIFY2(tried, "the import ended before the sign-out was tried");
        QCOMPARE(said, QStringLiteral("Products are being imported|You are signed out once the import has ended."));
        QCOMPARE(loggedOutMeanwhile, 0);
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, 30000);
        QCOMPARE(int(vault()->listInventoryItems(tenant(), false).size()), kProducts);
    }
};

QTEST_MAIN(TestCatalogueImportInWindow)
#include "tst_catalogueimportinwindow.moc"
