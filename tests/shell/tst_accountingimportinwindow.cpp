// An import into the books in the window the program builds, from the
// migration studio and from the settings page's sync folder: the records are
// written beside the window, which goes on answering (no turn of its event
// loop takes more than a tenth of a second while they are written, the bound
// the catalogue's import keeps), the till says the books are being imported
// instead of starting a sale, and the import lands whole, or, cancelled from
// its progress dialog, leaves the books as they were; the next sale is stored
// as any other. A sign-out meanwhile waits for the import.
#include "FreshVault.h"
#include "ModalScript.h"
#include "SessionWindowKit.h"
#include "SettingsSections.h"
#include "ShellTestKit.h"
#include "UnderWayWatch.h"

#include "data/VaultDatabase.h"
#include "data/interchange/ImportUnderWay.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "pages/pos/PosPage.h"
#include "pages/settings/SettingsPage.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/TillHold.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr int kCustomers = 20000;
constexpr int kProducts = 10000;
// The longest a turn of the window's event loop may take while the import writes.
constexpr std::chrono::milliseconds kLongestTurn{100};

using Clock = UnderWayWatch::Clock;

// A QuickBooks Desktop list file of customers and products, a line at a time.
bool writeBooks(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes = "!CUST\tNAME\tCOMPANYNAME\tPHONE1\tEMAIL\tRESALENUM\n";
    for (int i = 0; i < kCustomers; ++i)
        bytes += QStringLiteral("CUST\tCustomer %1\t\t+254 7%2\t\t\n").arg(i).arg(i, 8, 10, QLatin1Char('0')).toUtf8();
    bytes += "!INVITEM\tNAME\tINVITEMTYPE\tDESC\tPRICE\tCOST\tQNTY\tREORDERPT\tTAXABLE\n";
    for (int i = 0; i < kProducts; ++i)
        bytes += QStringLiteral("INVITEM\tBK-%1\tINVENTORY\tBook item %1\t%2.00\t%3.00\t5\t1\tN\n")
                     .arg(i)
                     .arg(50 + i % 900)
                     .arg(30 + i % 500)
                     .toUtf8();
    return f.write(bytes) == bytes.size();
}

enum class Route { Studio, SettingsFolder };

} // namespace

Q_DECLARE_METATYPE(Route)

class TestAccountingImportInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_dir;
    QString m_studioSaid; // the studio's toast as it was closed

    VaultDatabase *vault() const { return m_fresh->get(); }
    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    QString tenant() const { return vault()->currentTenantId(); }
    int receipts() const { return int(vault()->listDocuments(tenant(), QStringLiteral("receipt")).size()); }
    // The records the file would add, as the books hold them: customers and products.
    QStringList books() const
    {
        QStringList out;
        for (const Customer &c : vault()->listCustomers(tenant())) out << QStringLiteral("customer %1 %2").arg(c.id, c.name);
        for (const InventoryItem &p : vault()->listInventoryItems(tenant(), false))
            out << QStringLiteral("product %1 %2 %3 %4").arg(p.id, p.sku, p.name).arg(p.unit_price);
        out.sort();
        return out;
    }
    QString booksFile() const { return m_dir.filePath(QStringLiteral("books.iif")); }

    // Imports the books the way the owner would by `route`; returns once the
    // import has ended and the studio is closed. `meanwhile` runs on the
    // window's thread every 10 ms all along (on a timer of its own: the
    // clicks below wait for the import), the import's progress dialog handed
    // in once it shows.
    void importBooks(Route route, const std::function<void(QProgressDialog *)> &meanwhile)
    {
        QTimer watching;
        watching.setInterval(10);
        connect(&watching, &QTimer::timeout, this, [&] {
            meanwhile(m_window->findChild<QProgressDialog *>(QStringLiteral("BooksImportWriting")));
        });
        watching.start();
        QTimer script;
        script.setInterval(10);
        bool browsed = false, importClicked = false;
        connect(&script, &QTimer::timeout, this, [&] {
            // The settings page asks before it writes.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                if (box->text().startsWith(QStringLiteral("Import from books.iif?"))) box->button(QMessageBox::Yes)->click();
            auto *studio = m_window->findChild<QuickBooksImportDialog *>();
            if (!studio || !studio->isVisible()) return;
            if (!browsed) {
                browsed = true;
                QPushButton *browse = buttonShowing(studio, QStringLiteral("  Select QB / Excel Files (.XLSX / .IIF / .CSV)"));
                QVERIFY(browse);
                QTest::mouseClick(browse, Qt::LeftButton);
                return;
            }
            if (studio->isReading()) return;
            QPushButton *import = buttonShowing(studio, QStringLiteral("  Import into Solvanta Desk"));
            if (!importClicked && import && import->isEnabled()) {
                importClicked = true;
                QTest::mouseClick(import, Qt::LeftButton); // returns once the import has ended
                // A cancelled import leaves the studio open, saying so, its
                // records offered again.
                if (studio->isVisible()) {
                    m_studioSaid = toastText(studio);
                    studio->reject();
                }
            }
        });
        script.start();
        if (route == Route::Studio) {
            setImportFilesChooserForTests([this](QWidget *, const QString &, const QString &) {
                return QStringList{booksFile()};
            });
            m_window->navigateTo(QStringLiteral("accounting"));
            QWidget *page = m_window->page(QStringLiteral("accounting"));
            QVERIFY(page);
            QPushButton *open = buttonShowing(page, QStringLiteral("  QuickBooks"));
            QVERIFY(open);
            QTest::mouseClick(open, Qt::LeftButton); // returns once the studio is closed
            QVERIFY(importClicked);
        } else {
            m_window->navigateTo(QStringLiteral("settings"));
            auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
            QVERIFY(settings);
            QVERIFY(openSettingsSection(settings, SettingsPage::PaymentsSection));
            QLineEdit *folder = nullptr;
            for (QLabel *label : settings->findChildren<QLabel *>())
                if (label->text() == QLatin1String("Offline Sync Folder:")) folder = qobject_cast<QLineEdit *>(label->buddy());
            QVERIFY(folder);
            folder->clear();
            QTest::keyClicks(folder, m_dir.path());
            QPushButton *import = buttonShowing(settings, QStringLiteral("  Import from Sync Folder / File (.XLSX / .IIF)"));
            QVERIFY(import);
            QTest::mouseClick(import, Qt::LeftButton); // returns once the import has ended
        }
        script.stop();
        watching.stop();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeBooks(booksFile()));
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
        setImportFilesChooserForTests({});
        m_studioSaid.clear();
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void theWindowAnswersWhileTheBooksAreImported_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("cancel");
        QTest::addRow("studio, imported whole") << Route::Studio << false;
        QTest::addRow("studio, cancelled from its dialog") << Route::Studio << true;
        QTest::addRow("sync folder, imported whole") << Route::SettingsFolder << false;
        QTest::addRow("sync folder, cancelled from its dialog") << Route::SettingsFolder << true;
    }
    void theWindowAnswersWhileTheBooksAreImported()
    {
        QFETCH(Route, route);
        QFETCH(bool, cancel);
        const QStringList before = books();
        const int customersBefore = int(vault()->listCustomers(tenant()).size());

        // A loaf rung up first; then the owner imports the books.
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));

        // What happens while the import writes, seen from the window: every
        // stretch between two turns of a 10 ms timer (from the end of one
        // tick's own work to the start of the next), and the cashier's try.
        UnderWayWatch watch([v = vault()] { return !tillHeldBy(*v).title.isEmpty(); });
        WindowStretches stretches;
        bool tillSaidSo = false, saleBegun = false, cancelled = false;
        QString progressRead;
        const int receiptsBefore = receipts();
        importBooks(route, [&](QProgressDialog *progress) {
            stretches.tickBegan();
            // The test's own work here is not the window's.
            const auto ended = qScopeGuard([&] { stretches.tickEnded(); });
            if (tillHeldBy(*vault()).title.isEmpty()) return;
            if (!saleBegun && route == Route::Studio) {
                // The studio stays over the window until the import ends, so
                // no one reaches the till; it is held with the books' text.
                saleBegun = true;
                tillSaidSo = tillHeldBy(*vault()).text == QString::fromUtf8(kBooksImportHoldsTill);
            }
            if (!saleBegun) {
                // The cashier goes to the loaf in the till and presses F9 meanwhile.
                saleBegun = true;
                m_window->navigateTo(QStringLiteral("pos"));
                clearToasts(m_window.get());
                QApplication::setActiveWindow(m_window.get());
                QTest::keyClick(till(), Qt::Key_F9);
                tillSaidSo = toastText(m_window.get()).contains(QString::fromUtf8(kBooksImportHoldsTill));
            }
            if (!progress) return;
            if (progress->labelText().contains(QStringLiteral(" rows"))) progressRead = progress->labelText();
            if (!cancel || cancelled) return;
            // The owner thinks better of it once some records are written.
            QPushButton *button = buttonShowing(progress, QStringLiteral("Cancel"));
            if (!button || progress->value() <= 0) return;
            cancelled = true;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        // The stretch from the last turn seen to now, past the import's end.
        stretches.tickBegan();
        watch.stop();
        QVERIFY(watch.ended());

        QVERIFY2(saleBegun, "the import ended before the till was tried");
        // No turn of the window held it up for long while the import wrote.
        const QStringList held = watch.heldUp(stretches.waits, kLongestTurn, QStringLiteral("the import"));
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("the window was held up while the import wrote (%1 ms in all): ")
                                                .arg(watch.underWayMs()) +
                                            held.join(QStringLiteral("; "))));
        QVERIFY2(tillSaidSo, qPrintable(toastText(m_window.get())));
        QCOMPARE(receipts(), receiptsBefore);
        // The dialog counted the records as they were written.
        QVERIFY2(progressRead.startsWith(QStringLiteral("Importing the books of books.iif...\n")) &&
                     progressRead.endsWith(QStringLiteral(" of %1 rows").arg(kCustomers + kProducts)),
                 qPrintable(progressRead));

        if (cancel) {
            QVERIFY(cancelled);
            const QString said = route == Route::Studio ? m_studioSaid : toastText(m_window.get());
            QVERIFY2(said.contains(QStringLiteral("Import Cancelled|") + QString::fromUtf8(kImportCancelled)),
                     qPrintable(said));
            // Not a record of the file stays.
            QCOMPARE(books(), before);
        } else {
            QCOMPARE(int(vault()->listCustomers(tenant()).size()), customersBefore + kCustomers);
            QCOMPARE(int(vault()->listInventoryItems(tenant(), false).size()), 1 + kProducts);
            bool found = false;
            for (const Customer &c : vault()->listCustomers(tenant()))
                if (c.name == QStringLiteral("Customer %1").arg(kCustomers - 1)) found = true;
            QVERIFY(found);
            // The catalogue's copy the till sells from holds them too.
            QCOMPARE(vault()->catalogueSnapshot(tenant())->rows.size(), std::size_t(1 + kProducts));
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

    // Signing out while the records are written waits for the import,
    // saying so, and then signs out; the import lands whole.
    void signingOutWaitsForTheImport()
    {
        QSignalSpy loggedOut(m_window.get(), &MainWindow::sessionLoggedOut);
        bool tried = false;
        int loggedOutMeanwhile = -1;
        QString said;
        importBooks(Route::SettingsFolder, [&](QProgressDialog *) {
            if (tried || tillHeldBy(*vault()).title.isEmpty()) return;
            tried = true;
            clearToasts(m_window.get());
            m_window->signOut();
            said = toastText(m_window.get());
            loggedOutMeanwhile = int(loggedOut.count());
        });
        QVERIFY2(tried, "the import ended before the sign-out was tried");
        QCOMPARE(said, QStringLiteral("The books are being imported|You are signed out once the import has ended."));
        QCOMPARE(loggedOutMeanwhile, 0);
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, 30000);
        QCOMPARE(int(vault()->listInventoryItems(tenant(), false).size()), 1 + kProducts);
    }
};

QTEST_MAIN(TestAccountingImportInWindow)
#include "tst_accountingimportinwindow.moc"
