// The main window as the program builds it, for the tests of the links
// between the window, its pages and its services: the real page registry and
// services, the cloud stand-in on a free port and the LAN host on loopback.
// Each test adds named rows (one link each) and runs them from a `_data`
// table; a row fires one signal or clicks one control and checks what the
// operator would get.
#pragma once

#include "../pages/TillPageFixture.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/analytics/AnalyticsFxPage.h"
#include "pages/customers/CustomersPage.h"
#include "pages/dashboard/DashboardPage.h"
#include "pages/devices/DevicesPage.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/settings/SettingsPage.h"
#include "pages/staff/StaffPage.h"
#include "pages/sync/SyncVaultPage.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/MonitorRelay.h"
#include "services/cloud/SyncEngine.h"
#include "services/hardware/HardwareManager.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanSyncServer.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"
#include "vault/FieldCrypto.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <functional>
#include <memory>

namespace solvanta::test {

constexpr char kPin[] = "2468";
constexpr char kBread[] = "6001234500017";

// Runs `act` and closes the first modal dialog it opens (of the class
// `only`, when given); the dialog's class (or object name when it has one),
// empty when none opened.
inline QString closeModalOf(const std::function<void()> &act, const char *only = nullptr)
{
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    // Every dialog shown is closed (one the first may open over itself too);
    // the first one is the answer.
    QObject::connect(&poll, &QTimer::timeout, [&seen, only]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible()) continue;
            if (only && !w->inherits(only)) continue;
            if (seen.isEmpty())
                seen = dialog->objectName().isEmpty()
                           ? QString::fromLatin1(dialog->metaObject()->className()).section(QStringLiteral("::"), -1)
                           : dialog->objectName();
            dialog->reject();
        }
    });
    poll.start();
    act();
    QTest::qWait(50);
    poll.stop();
    return seen;
}

// The button a person reads as `text` ("&&" in a caption shows as "&").
inline QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text || QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
            return b;
    return nullptr;
}

inline bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1500);
}

class WindowSeamsFixture {
protected:
    StandinProcess m_standin;
    int m_owners = 0;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SyncEngine> m_engine; // the process's, as main makes it
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_dir;
    QString m_safeFolder;
    ScriptedQuestions m_questions;
    qint64 m_idleNow = 0;
    struct Row {
        QString group;
        std::function<void()> check;
    };
    std::map<QString, Row> m_rows;
    QString m_group;

    VaultDatabase *vault() const { return m_fresh->get(); }
    SyncEngine *engine() const { return m_window->services()->syncEngine(); }
    template <typename T> T *page(const char *key) const
    {
        return qobject_cast<T *>(m_window->page(QLatin1String(key)));
    }
    int requestsTo(const QString &pathPart) const
    {
        int found = 0;
        for (const QJsonValue &r : m_standin.requests())
            if (r.toObject().value(QStringLiteral("path")).toString().contains(pathPart)) ++found;
        return found;
    }
    // The stand-in heard a push of pending changes since the journal was cleared.
    bool pushed() const { return requestsTo(QStringLiteral("/sync/push")) > 0; }
    QStringList safeFolderFiles() const
    {
        return QDir(m_safeFolder).entryList({QStringLiteral("*.bkp")}, QDir::Files, QDir::Name);
    }
    int auditedBackupFailures() const
    {
        int n = 0;
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(vault()->currentTenantId(), 200))
            if (e.event_type == QLatin1String("backup_failed")) ++n;
        return n;
    }
    void useSafeFolder(const QString &folder)
    {
        m_safeFolder = folder;
        vault()->writeSecureValue(QLatin1String(backup::kSafeDirKey), folder);
    }

    void waitUntilSyncIdle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(vault()->pendingOutboxCount(vault()->currentTenantId()), 0, 20000);
        QVERIFY(QTest::qWaitFor([this] { return !engine()->isBusy(); }, 20000));
        m_standin.clearRequests();
    }

    // An unpaid invoice for the payment rows.
    FinancialDocument saveInvoice()
    {
        FinancialDocument doc;
        doc.id = VaultDatabase::newUuid();
        doc.local_uuid = doc.id;
        doc.tenant_id = vault()->currentTenantId();
        doc.doc_type = QStringLiteral("invoice");
        doc.status = QStringLiteral("unpaid");
        doc.doc_number = vault()->nextDocumentNumber(doc.tenant_id, doc.doc_type);
        doc.customer_name = QStringLiteral("Baraka Hardware");
        doc.currency = QStringLiteral("KES");
        doc.subtotal = doc.grand_total = 1200;
        DocumentLineItem line;
        line.name = QStringLiteral("Cement 50 kg");
        line.qty = 1;
        line.unit_price = 1200;
        line.tax_rate = 0;
        doc.line_items = {line};
        vault()->saveDocument(doc, true);
        return doc;
    }

    void rowsOf(const QString &group)
    {
        QTest::addColumn<QString>("seam");
        for (const auto &row : m_rows)
            if (row.second.group == group) QTest::newRow(qPrintable(row.first)) << row.first;
    }
    void runRow()
    {
        QFETCH(QString, seam);
        const auto it = m_rows.find(seam);
        QVERIFY2(it != m_rows.end(), qPrintable(QStringLiteral("no way to drive: ") + seam));
        it->second.check();
    }

    // A row of the table: `check` drives the link and checks its effect.
    void row(const char *name, std::function<void()> check)
    {
        m_rows[QLatin1String(name)] = Row{m_group, std::move(check)};
    }

    // Once per test program: the stand-in and the folder the safe-folder backups go to.
    void startStandin()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        QVERIFY(m_dir.isValid());
    }

    // A new business signed in at the stand-in, with one stocked product,
    // and its main window shown.
    void openWindow()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        const StandinOwner owner = signUpStandinOwner(
            m_standin, QStringLiteral("seams%1@shop.example").arg(++m_owners), QStringLiteral("Mama Mboga Stores"));
        QVERIFY(!owner.token.isEmpty());
        signInToStandinBusiness(vault(), owner, owner.token, QStringLiteral("Mama Mboga Stores"));
        vault()->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
        vault()->writeSecureValue(QLatin1String(kLockEnabledKey), QStringLiteral("false"));
        InventoryItem bread;
        bread.id = QStringLiteral("p-bread");
        bread.tenant_id = owner.tenantId;
        bread.name = QStringLiteral("Bread");
        bread.barcode = QLatin1String(kBread);
        bread.unit_price = 60;
        bread.stock_qty = 30;
        QVERIFY(vault()->saveInventoryItem(bread, false));
        useSafeFolder(m_dir.filePath(QStringLiteral("safe%1").arg(m_owners)));
        m_api = std::make_unique<ApiClient>(vault());
        showWindow(false);
    }

    // The window over the signed-in vault; with `backgroundStart` it also
    // runs its start-up work (sync cycle, update check, device scan) as the
    // program does once it is shown. `beforeShown` runs once the window is
    // built, before any of that work can start.
    void showWindow(bool backgroundStart, const std::function<void()> &beforeShown = {})
    {
        m_window.reset();
        // Each window as at a start of the program: its engine is new with it.
        m_engine = std::make_unique<SyncEngine>(vault(), m_api.get());
        SessionWindowTestSetup local;
        local.backgroundStart = backgroundStart;
        local.fitToScreen = false; // the offscreen screen is smaller than the window
        m_window = openSessionWindow(vault(), m_api.get(), m_engine.get(), local);
        if (beforeShown) beforeShown();
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->lockOverlay()->setIdleClock([this] { return m_idleNow; }, 5);
        m_standin.clearRequests();
    }

    void closeWindow()
    {
        m_standin.clearFaults();
        if (m_window && engine()) QVERIFY(QTest::qWaitFor([this] { return !engine()->isBusy(); }, 20000));
        m_window.reset();
        m_engine.reset();
        m_api.reset();
        m_fresh.reset();
        applyTheme(qobject_cast<QApplication *>(qApp), false);
    }
};

} // namespace solvanta::test
