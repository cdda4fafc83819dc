// A restore in the window the program builds: it is written beside the
// window, which goes on answering (no turn of its event loop takes more than
// a tenth of a second while the restore writes), the till says a restore is under way instead of starting a
// sale, the pages see the restored rows once it has ended, and the next sale
// is stored as any other.
#include "FreshVault.h"
#include "ModalScript.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "ShotFolder.h"
#include "UnderWayWatch.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "pages/sync/SyncVaultPage.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"
#include "vault/WriteScope.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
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

const QString kPassphrase = QStringLiteral("moving day");
constexpr int kDocuments = 20000;
// The longest a turn of the window's event loop may take while the restore writes.
constexpr std::chrono::milliseconds kLongestTurn{100};

using Clock = UnderWayWatch::Clock;

// A backup of another computer of the shop: a customer, products and enough
// documents that writing them takes the restore a while.
QByteArray shopBackup()
{
    FreshVault<VaultDatabase> other;
    if (!other.open().isEmpty()) return {};
    const QString tenant = other->currentTenantId();
    Customer c;
    c.id = QStringLiteral("c-wanjiku");
    c.tenant_id = tenant;
    c.name = QStringLiteral("Wanjiku Stores");
    if (!other->saveCustomer(c, false)) return {};
    for (int i = 0; i < 300; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("restored-%1").arg(i);
        item.tenant_id = tenant;
        item.name = QStringLiteral("Restored %1").arg(i);
        item.unit_price = 20 + i;
        if (!other->saveInventoryItem(item, false)) return {};
    }
    // Written in one transaction: the backup is made quickly, its restore takes a while.
    WriteScope scope(*other);
    if (!scope.began()) return {};
    for (int i = 0; i < kDocuments; ++i) {
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-%1").arg(i);
        doc.tenant_id = tenant;
        doc.doc_type = QStringLiteral("invoice");
        doc.doc_number = QStringLiteral("INV-%1").arg(5000 + i);
        doc.customer_name = QStringLiteral("Wanjiku Stores");
        doc.grand_total = 100 + i;
        if (!other->saveDocument(doc, false)) return {};
    }
    if (!scope.commit()) return {};
    QByteArray bytes;
    return backup::exportBackup(*other, kPassphrase, &bytes) ? bytes : QByteArray();
}

} // namespace

class TestRestoreInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }
    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    QString tenant() const { return vault()->currentTenantId(); }
    int receipts() const { return int(vault()->listDocuments(tenant(), QStringLiteral("receipt")).size()); }
    // F9 with the window in front, as a cashier who clicks into the till
    // (the restore's progress dialog may have the focus).
    void pressF9()
    {
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(till(), Qt::Key_F9);
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(shelveBread(vault()));
        // The backup's own password, as the page keeps it.
        QVERIFY(vault()->writeSecureValue(QLatin1String(backup::kPassphraseKey), kPassphrase));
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

    void theWindowAnswersAndTheTillWaitsForTheRestore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        {
            const QByteArray bytes = shopBackup();
            QVERIFY(!bytes.isEmpty());
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });

        // A loaf rung up first; then the owner restores from the backups page.
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till()->handleScannedCode(QStringLiteral("6001234500017")));
        m_window->navigateTo(QStringLiteral("sync"));
        auto *sync = static_cast<SyncVaultPage *>(m_window->page(QStringLiteral("sync")));
        QVERIFY(sync);
        QPushButton *restore = buttonShowing(sync, QStringLiteral(" Restore"));
        QVERIFY(restore);

        // What happens while the restore writes, seen from the window: every
        // stretch between two turns of a 10 ms timer (from the end of one
        // tick's own work to the start of the next), and the cashier's try.
        UnderWayWatch watch([v = vault()] { return v->restoreUnderWay(); });
        WindowStretches stretches;
        bool tillSaidSo = false;
        bool saleBegun = false;
        int receiptsBefore = receipts();
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            stretches.tickBegan();
            // The test's own work below is not the window's.
            const auto ended = qScopeGuard([&] { stretches.tickEnded(); });
            if (!vault()->restoreUnderWay()) return;
            if (saleBegun) return;
            saleBegun = true;
            // The cashier goes back to the loaf in the till and presses F9 meanwhile.
            m_window->navigateTo(QStringLiteral("pos"));
            clearToasts(m_window.get());
            QApplication::setActiveWindow(m_window.get());
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            // Looked at just before the key: a restore that ended while the
            // window came to the front would let the till open its cash dialog.
            if (!vault()->restoreUnderWay()) {
                saleBegun = false; // too late: not tried
                return;
            }
            QTest::keyClick(till(), Qt::Key_F9);
            tillSaidSo = toastText(m_window.get()).contains(QString::fromUtf8(VaultCore::kRestoreUnderWay));
            // The restore's dialog as it stands, light and dark, to be looked at.
            if (QPointer<QProgressDialog> progress =
                    sync->findChild<QProgressDialog *>(QStringLiteral("RestoreProgress"))) {
                QDir().mkpath(shotFolder());
                for (const bool dark : {false, true}) {
                    applyTheme(qobject_cast<QApplication *>(qApp), dark);
                    QCoreApplication::processEvents();
                    if (!progress) break; // the restore ended meanwhile
                    progress->grab().save(shotFolder() + QStringLiteral("/restore-progress-%1.png")
                                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
                }
                applyTheme(qobject_cast<QApplication *>(qApp), false);
                settleOwnRestyle();
            }
        });
        ticker.start();
        // The merge is asked about first, in a dialog of the window (after
        // the file is opened behind a progress dialog of its own).
        bool askedToMerge = false;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->text().startsWith(QStringLiteral("This merges the backup"))) return;
            askedToMerge = true;
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        QTest::mouseClick(restore, Qt::LeftButton);
        answer.stop();
        QVERIFY(askedToMerge);
        QTRY_VERIFY_WITH_TIMEOUT(!vault()->listCustomers(tenant()).empty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!vault()->restoreUnderWay(), 30000);
        // A turn after the end: the last wait is known whole.
        QVERIFY(QTest::qWaitFor([&] { return watch.ended() && !stretches.waits.empty() && stretches.waits.back().from > watch.end(); },
                                std::numeric_limits<int>::max()));
        ticker.stop();
        watch.stop();

        QVERIFY2(saleBegun, "the restore ended before the till was tried");
        // No turn of the window held it up for long while the restore wrote.
        const QStringList held = watch.heldUp(stretches.waits, kLongestTurn, QStringLiteral("the restore"));
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("the window was held up while the restore wrote (%1 ms in all): ")
                                                .arg(watch.underWayMs()) +
                                            held.join(QStringLiteral("; "))));
        QVERIFY2(tillSaidSo, qPrintable(toastText(m_window.get())));
        QCOMPARE(receipts(), receiptsBefore);
        QCOMPARE(vault()->listCustomers(tenant()).front().name, QStringLiteral("Wanjiku Stores"));
        QCOMPARE(int(vault()->listDocuments(tenant(), QStringLiteral("invoice")).size()), kDocuments);

        // The loaf is still in the cart; now the sale goes through.
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        ModalScript cash({[](QWidget *dialog) {
            if (QPushButton *confirm = buttonShowing(dialog, QStringLiteral("  Confirm Cash & Complete Sale (Enter)")))
                confirm->click();
        }});
        pressF9();
        QTRY_COMPARE_WITH_TIMEOUT(receipts(), receiptsBefore + 1, 10000);
        QVERIFY(cash.finished());
        QVERIFY(till()->cartLines().empty());
    }
};

QTEST_MAIN(TestRestoreInWindow)
#include "tst_restoreinwindow.moc"
