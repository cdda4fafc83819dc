// More links between the main window, its pages and its services, in the
// window as the program builds it (the fixture the other link rows use): the
// update feed reaching the banner, the industry hub's launches and sidebar
// modules, a changed language or set of business modules, the captures from
// the LAN host and the devices page, the start-up device discovery, and the
// writes that go up to the cloud at once rather than at the next sync cycle,
// and the folder a file dialog starts in.
#include "../desks/DeskFixture.h"
#include "../services/LanTestKit.h"
#include "FileDialogAnswer.h"
#include "WindowSeamsFixture.h"

#include "data/sync/SyncApply.h"
#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/documents/DocumentEditor.h"
#include "pages/hub/IndustryHubPage.h"
#include "platform/business/BusinessTypes.h"
#include "records/KpiBreakdown.h"
#include "records/Plans.h"
#include "records/StaffActivity.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/lan/LanPairing.h"
#include "services/updates/UpdateCheck.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"
#include "uikit/SaveFileChooser.h"
#include "vault/WorkerMemory.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

// Runs `drive` on the first visible dialog of class T once `open` has shown
// it (it may run its own event loop), then closes whatever is still open.
template <typename T> bool driveModal(const std::function<void()> &open, const std::function<void(T *)> &drive)
{
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (driven) return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<T *>(w);
            if (!dialog || !dialog->isVisible()) continue;
            driven = true;
            drive(dialog);
            dialog->reject();
            return;
        }
    });
    poll.start();
    open();
    poll.stop();
    return driven;
}

} // namespace

class TestSeamRowsInWindow : public QObject, public WindowSeamsFixture {
    Q_OBJECT

    QTemporaryDir m_devices; // a device tree without devices

    void addRows();

    // The stand-in heard a push carrying this text (an entity's id or number)
    // since the journal was cleared.
    bool pushedWith(const QString &text) const
    {
        for (const QJsonValue &r : m_standin.requests()) {
            const QJsonObject request = r.toObject();
            if (request.value(QStringLiteral("path")).toString().contains(QLatin1String("/sync/push")) &&
                request.value(QStringLiteral("body")).toString().contains(text))
                return true;
        }
        return false;
    }

    // The industry verticals switched on in Settings, and the hub shown.
    void showIndustryHub()
    {
        QVERIFY(setEnterpriseVerticalsEnabled(vault(), true));
        emit page<SettingsPage>("settings")->businessModulesChanged();
        m_window->navigateTo(QStringLiteral("modules"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("modules"));
    }

private slots:
    void initTestCase()
    {
        startStandin();
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_devices.isValid());
        // The start-up scan looks at an empty device tree and loopback only.
        HardwareManager::setScanTargetsForTests(m_devices.path(), {QHostAddress(QHostAddress::LocalHost)}, 9);
        addRows();
    }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // One row per link; a link that has come undone fails by name.
    void pageSignals_data() { rowsOf(QStringLiteral("pages")); }
    void pageSignals() { runRow(); }
    void serviceSignals_data() { rowsOf(QStringLiteral("services")); }
    void serviceSignals() { runRow(); }
    void cloudPushes_data() { rowsOf(QStringLiteral("pushes")); }
    void cloudPushes() { runRow(); }
};

void TestSeamRowsInWindow::addRows()
{
    m_group = QStringLiteral("services");
    row("update status to the banner", [this] {
        auto *banner = m_window->findChild<QFrame *>(QStringLiteral("UpdateBanner"));
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        // The feed publishes a newer release; the check the window runs finds it.
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/release"),
                           QJsonObject{{QStringLiteral("tag"), QStringLiteral("v1.9.2")}})
                     .status,
                 200);
        bool answered = false;
        m_window->services()->updateChecker()->checkNow([&answered](bool, const QString &) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        m_standin.call("POST", QStringLiteral("/_standin/release"),
                       QJsonObject{{QStringLiteral("tag"), QStringLiteral("v") + QLatin1String(kInstalledVersion)}});
        QVERIFY(banner->isVisible());
        QLabel *text = nullptr;
        for (QLabel *label : banner->findChildren<QLabel *>())
            if (label->text().startsWith(QLatin1String("Software Update Available"))) text = label;
        QVERIFY(text);
        // The release's own name stands as its notes.
        QCOMPARE(text->text(),
                 QStringLiteral("Software Update Available: Solvanta Desk v1.9.2 (Installed: v1.7.9)  ·  Solvanta Desk 1.9.2"));
    });
    row("a worker out of memory to a toast", [this] {
        // The writer of a pulled page runs out of memory in its first part:
        // rolled back on the worker, and the window says so.
        SyncApply *apply = SyncApply::of(*vault());
        QVERIFY(apply);
        failMemoryWorkerForTests(MemoryWorker::PullWriter, 1);
        const auto disarm = qScopeGuard([] { failMemoryWorkerForTests(MemoryWorker::PullWriter, 0); });
        const QJsonArray products{QJsonObject{{QStringLiteral("id"), QStringLiteral("pulled-1")},
                                              {QStringLiteral("name"), QStringLiteral("Pulled Tea")},
                                              {QStringLiteral("unit_price"), 80.0}}};
        bool done = false;
        QString error;
        apply->applyPulledChangesLater(vault()->currentTenantId(),
                                       QJsonObject{{QStringLiteral("inventory_items"), products}},
                                       QStringLiteral("2030-01-01T00:00:00.000Z"),
                                       [&](bool, const SyncPullOutcome &, const QString &why) {
                                           done = true;
                                           error = why;
                                       });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        const QString said =
            QStringLiteral("Writing the cloud's changes needs more memory than this computer has "
                           "free; what was not stored was rolled back, and the next pull writes it.");
        QCOMPARE(error, said);
        QTRY_COMPARE(toastText(m_window.get()), QStringLiteral("Not enough memory|") + said);
    });
    row("smart capture from the LAN host", [this] {
        LanSyncServer *server = m_window->services()->lanServer();
        QVERIFY(server && server->isListening());
        // A phone scans a barcode: the till takes it, wherever the operator was.
        const QByteArray key =
            "X-Monitor-Key: " + lanScopedKey(vault()->monitorPairingToken(), LanKeyScope::Capture).toUtf8();
        const QByteArray body = "{\"capture_type\":\"barcode\",\"raw_text\":\"" + QByteArray(kBread) + "\"}";
        QCOMPARE(exchange(server->port(), {request("POST", "/api/lan/capture", body, {key})}).status, 200);
        QTRY_COMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
        QTRY_COMPARE(page<PosPage>("pos")->cartLines().size(), std::size_t(1));
        QCOMPARE(page<PosPage>("pos")->cartLines().front().item.name, QStringLiteral("Bread"));
        QCOMPARE(toastText(m_window.get()), QStringLiteral("Phone Barcode Scanned to POS|") + QLatin1String(kBread));
    });
    row("device discovery chain", [this] {
        // As the program starts the window: its start-up work runs, the
        // device scan first; once it has ended the fiscal search follows.
        QTcpServer middleware;
        QVERIFY(middleware.listen(QHostAddress(QHostAddress::LocalHost), 0));
        HardwareManager *hardware = nullptr;
        FiscalDeviceManager *fiscal = nullptr;
        std::unique_ptr<QSignalSpy> scanned, searching, searched;
        showWindow(true, [&] {
            hardware = m_window->services()->hardware();
            fiscal = m_window->services()->fiscal();
            if (!hardware || !fiscal) return;
            QList<FiscalDiscoveryProbe> probes = FiscalDeviceManager::defaultDiscoveryProbes();
            for (FiscalDiscoveryProbe &probe : probes)
                probe.port = closedPort();
            probes[0].port = middleware.serverPort(); // the VSCU middleware answers
            fiscal->setDiscoveryProbes(probes);
            scanned = std::make_unique<QSignalSpy>(hardware, &HardwareManager::discoveryFinished);
            searching = std::make_unique<QSignalSpy>(fiscal, &FiscalDeviceManager::discoveryStarted);
            searched = std::make_unique<QSignalSpy>(fiscal, &FiscalDeviceManager::discoveryFinished);
        });
        QVERIFY(hardware && fiscal);
        QTRY_COMPARE_WITH_TIMEOUT(searched->count(), 1, 20000);
        QCOMPARE(scanned->count(), 1);
        QVERIFY(!fiscal->lastDiscoveryUserRequested());
        QStringList labels;
        for (const FiscalEndpointOption &option : fiscal->discoveredEndpoints())
            labels << option.label;
        QVERIFY2(labels.contains(QStringLiteral("Local KRA eTIMS VSCU Middleware (Port 8088)")),
                 qPrintable(labels.join(QLatin1Char('|'))));
        // Once only: a later device scan does not start the fiscal search again.
        emit hardware->discoveryFinished(0);
        QTest::qWait(300);
        QCOMPARE(searching->count(), 1);
    });

    m_group = QStringLiteral("pages");
    row("file dialogs start where the last was chosen", [this] {
        // The reports page's PDF export, as the program asks: the real save
        // dialog opens away from the program's own folder; the folder chosen
        // is kept in the vault and the next PDF starts there, a CSV does not.
        m_window->navigateTo(QStringLiteral("reports"));
        QPushButton *pdf = nullptr, *csv = nullptr;
        for (QPushButton *b : m_window->page(QStringLiteral("reports"))->findChildren<QPushButton *>()) {
            if (b->property("reportAction").toString() == QLatin1String("pdf")) pdf = b;
            if (b->property("reportAction").toString() == QLatin1String("csv")) csv = b;
        }
        QVERIFY(pdf && csv);
        const QString start = startFolderFor(QStringLiteral("pdf"));
        QVERIFY(start != QDir::currentPath());
        QTemporaryDir chosen;
        const QString folder = QDir::cleanPath(chosen.path());
        SeenFileDialog first;
        answerNextFileDialog(&first, QDir(folder).filePath(QStringLiteral("trial-balance.pdf")));
        pdf->click();
        QVERIFY(first.shown);
        QCOMPARE(first.folder, start);
        QVERIFY(first.selected.endsWith(QLatin1String(".pdf")));
        QTRY_VERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("trial-balance.pdf"))));
        QCOMPARE(vault()->readSecureValue(QStringLiteral("file_dialog_folder:pdf")), folder);
        SeenFileDialog again;
        answerNextFileDialog(&again, QString());
        pdf->click();
        QCOMPARE(again.folder, folder);
        SeenFileDialog sheet;
        answerNextFileDialog(&sheet, QString());
        csv->click();
        QVERIFY(sheet.shown);
        QVERIFY(sheet.folder != folder);
    });
    row("hub module launch", [this] {
        auto *hub = page<IndustryHubPage>("modules");
        QVERIFY(hub);
        showIndustryHub();
        QString hostedAs, shownPage, title;
        whenEmbedded(m_window.get(), [&](QDialog *dialog) {
            hostedAs = m_window->currentModuleKey();
            shownPage = m_window->currentPageKey();
            title = dialog->windowTitle();
            m_window->closeEmbeddedModule();
        });
        QVERIFY(hub->launchModuleByKey(QStringLiteral("pos_openLayawayDialog")));
        QTRY_COMPARE(hostedAs, QStringLiteral("hub:pos_openLayawayDialog"));
        QCOMPARE(shownPage, QStringLiteral("module_view"));
        QVERIFY(!title.isEmpty());
    });
    row("hub sidebar modules change", [this] {
        auto *hub = page<IndustryHubPage>("modules");
        QVERIFY(hub);
        showIndustryHub();
        QCoreApplication::processEvents();
        ModernToggle *toggle = nullptr;
        for (ModernToggle *t : hub->gridContainer()->findChildren<ModernToggle *>())
            if (t->isVisibleTo(hub->gridContainer())) {
                toggle = t;
                break;
            }
        QVERIFY(toggle);
        toggle->click();
        QCOMPARE(int(hub->activeModuleKeys().size()), 1);
        const QString key = hub->activeModuleKeys().first();
        // The module joins the sidebar under the hub and opens from there.
        auto *entry = m_window->findChild<SidebarNavItem *>(QStringLiteral("hub:") + key);
        QVERIFY2(entry && entry->isVisibleTo(m_window.get()), qPrintable(key));
        QString hostedAs;
        whenEmbedded(m_window.get(), [&](QDialog *) {
            hostedAs = m_window->currentModuleKey();
            m_window->closeEmbeddedModule();
        });
        emit entry->clicked();
        QTRY_COMPARE(hostedAs, QStringLiteral("hub:") + key);
        // Switched off again: gone from the sidebar.
        toggle->click();
        QTRY_VERIFY(!m_window->findChild<SidebarNavItem *>(QStringLiteral("hub:") + key));
    });
    row("theme switch redraws the hub", [this] {
        auto *hub = page<IndustryHubPage>("modules");
        QVERIFY(hub);
        showIndustryHub();
        const bool dark = isDarkTheme();
        QVERIFY(hub->chipStrip()->styleSheet().contains(dark ? QLatin1String("#1E293B") : QLatin1String("#F1F5F9")));
        QPushButton *theme = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Switch Light / Dark Mode")) theme = b;
        QVERIFY(theme);
        QTest::mouseClick(theme, Qt::LeftButton);
        QCOMPARE(isDarkTheme(), !dark);
        // The hub's chips take the new theme's colours while it is on screen.
        QVERIFY2(hub->chipStrip()->styleSheet().contains(dark ? QLatin1String("#F1F5F9") : QLatin1String("#1E293B")),
                 qPrintable(hub->chipStrip()->styleSheet()));
    });
    row("settings language change", [this] {
        QCOMPARE(m_window->navItem(QStringLiteral("dashboard"))->label(), QStringLiteral("Overview"));
        QVERIFY(vault()->writeSecureValue(QStringLiteral("app_language"), QStringLiteral("sw")));
        emit page<SettingsPage>("settings")->languageOrCountryChanged();
        QCOMPARE(m_window->navItem(QStringLiteral("dashboard"))->label(), QStringLiteral("Muhtasari"));
        QCOMPARE(m_window->navItem(QStringLiteral("pos"))->label(), QStringLiteral("Sehemu ya Mauzo (POS)"));
    });
    row("settings business modules change", [this] {
        // The first business type not switched on yet with a desk built for one of its modules.
        QStringList active = activeBusinessModules(vault());
        const BusinessType *type = nullptr;
        for (const BusinessType &t : businessTypeCatalog())
            for (const BusinessModule &m : t.modules)
                if (!type && !active.contains(t.id) && m_window->isModuleLaunchable(m.id)) type = &t;
        QVERIFY(type);
        const auto grouped = [this, type] {
            for (QWidget *w : m_window->findChildren<QWidget *>(QStringLiteral("TransparentWrap")))
                if (w->property("sd_business_type").toString() == type->id) return true;
            return false;
        };
        QVERIFY(!grouped());
        active << type->id;
        QVERIFY(setActiveBusinessModules(vault(), active));
        emit page<SettingsPage>("settings")->businessModulesChanged();
        // Its group joins the sidebar, and its menu the Modules menu.
        QVERIFY(grouped());
        QMenu *modules = nullptr;
        for (QAction *top : m_window->menuBar()->actions())
            if (top->menu() && top->text().remove(QLatin1Char('&')) == QLatin1String("Modules")) modules = top->menu();
        QVERIFY(modules);
        QStringList submenus;
        for (QAction *a : modules->actions())
            if (a->menu()) submenus << QString(a->text()).replace(QLatin1String("&&"), QLatin1String("&")); // as shown
        QVERIFY2(submenus.contains(type->title), qPrintable(submenus.join(QLatin1Char('|'))));
    });
    row("devices page capture autofill", [this] {
        m_window->navigateTo(QStringLiteral("devices"));
        auto *devices = page<DevicesEcosystemPage>("devices");
        auto *scanner = devices->findChild<QLineEdit *>(QStringLiteral("ScannerTest"));
        QVERIFY(scanner && scanner->isEnabled());
        // A plate read at the devices page's scanner test goes to the window.
        scanner->setText(QStringLiteral("KBA 123C"));
        emit scanner->returnPressed();
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Smart Capture Received (PLATE)|KBA 123C — copied to clipboard & ready to autofill."));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("KBA 123C"));
    });

    m_group = QStringLiteral("pushes");
    row("document editor save pushes", [this] {
        waitUntilSyncIdle();
        auto *documents = page<DocumentsPage>("documents");
        documents->setQuestions(&m_questions);
        m_questions.dialogs = [](QDialog *d) {
            auto *editor = qobject_cast<DocumentEditorDialog *>(d);
            if (!editor) return int(QDialog::Rejected);
            QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("PartyCombo"))->lineEdit(),
                             QStringLiteral("Baraka Hardware"));
            editor->addLine(QStringLiteral("Cement 50 kg"), 2, 850, 0);
            QPushButton *save = buttonWithText(d, QStringLiteral("  Save && Generate Document"));
            if (!save) return int(QDialog::Rejected);
            save->click();
            return d->result();
        };
        documents->openNewDocumentDialog(QStringLiteral("invoice"));
        const auto invoices = vault()->listDocuments(vault()->currentTenantId(), QStringLiteral("invoice"));
        QCOMPARE(invoices.size(), std::size_t(1));
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Document created|") + invoices.front().doc_number + QStringLiteral(" saved to archive"));
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(invoices.front().doc_number), 20000);
    });
    row("journal entry pushes", [this] {
        waitUntilSyncIdle();
        auto *accounting = page<AccountingPage>("accounting");
        accounting->setQuestions(&m_questions);
        m_questions.dialogs = [](QDialog *d) {
            if (auto *memo = d->findChild<QLineEdit *>(QStringLiteral("JournalMemo")))
                QTest::keyClicks(memo, QStringLiteral("Owner capital injection"));
            if (QPushButton *post = buttonWithText(d, QStringLiteral("  Post Balanced Journal Entry"))) post->click();
            return d->result();
        };
        accounting->openJournalEntryDialog();
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(QStringLiteral("Owner capital injection")), 20000);
        QVERIFY(pushedWith(QStringLiteral("\"entity_type\":\"journal_entry\"")));
    });
    row("till return pushes", [this] {
        waitUntilSyncIdle();
        // A paid sale of two loaves, sold earlier today.
        FinancialDocument sale;
        sale.id = VaultDatabase::newUuid();
        sale.local_uuid = sale.id;
        sale.tenant_id = vault()->currentTenantId();
        sale.doc_type = QStringLiteral("receipt");
        sale.status = QStringLiteral("paid");
        sale.doc_number = vault()->nextDocumentNumber(sale.tenant_id, sale.doc_type);
        sale.currency = QStringLiteral("KES");
        sale.payment_method = QStringLiteral("Cash");
        sale.subtotal = sale.grand_total = 120;
        DocumentLineItem loaf;
        loaf.item_id = QStringLiteral("p-bread");
        loaf.name = QStringLiteral("Bread");
        loaf.qty = 2;
        loaf.unit_price = 60;
        sale.line_items = {loaf};
        QVERIFY(vault()->saveDocument(sale, true));
        m_standin.clearRequests();
        auto *till = page<PosPage>("pos");
        till->setQuestions(&m_questions);
        m_questions.dialogs = [](QDialog *d) {
            if (auto *reason = d->findChild<QLineEdit *>(QStringLiteral("ReturnReason")))
                QTest::keyClicks(reason, QStringLiteral("Stale loaf"));
            return int(QDialog::Accepted);
        };
        m_window->navigateTo(QStringLiteral("pos"));
        till->openPosReturnWizardDialog();
        const QString toast = toastText(m_window.get());
        QVERIFY2(toast.startsWith(QStringLiteral("Return Processed — ")), qPrintable(toast));
        const QString creditNote = toast.section(QLatin1Char('|'), 0, 0).section(QStringLiteral(" — "), 1);
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(creditNote), 20000);
    });
    row("job card pushes", [this] {
        waitUntilSyncIdle();
        m_window->navigateTo(QStringLiteral("pos"));
        QPushButton *jobCards = page<PosPage>("pos")->deskButton(QStringLiteral("service_job_cards"));
        QVERIFY(jobCards);
        QString toast;
        const bool driven = driveModal<DeskDialog>([jobCards] { jobCards->click(); }, [&toast](DeskDialog *desk) {
            fillForm(desk, {QStringLiteral("customer=Otieno Motors"), QStringLiteral("asset=Toyota Prado KDM 110A"),
                            QStringLiteral("part=Bread")});
            // The intake is its own dialog: OK once it shows, as a person would.
            auto *ok = new QTimer(desk);
            ok->setInterval(10);
            QObject::connect(ok, &QTimer::timeout, desk, [desk, ok] {
                if (!desk->formDialog() || !desk->formDialog()->isVisible()) return;
                ok->stop();
                desk->formDialog()->accept();
            });
            ok->start();
            QTest::mouseClick(desk->primaryButton(), Qt::LeftButton);
            ok->stop();
            toast = deskToast(desk).join(QLatin1Char('|'));
        });
        QVERIFY(driven);
        QVERIFY2(toast.startsWith(QStringLiteral("Job Card Created — ")), qPrintable(toast));
        // The part the card used left stock; the change goes up once the desk is closed.
        QCOMPARE(vault()->loadServiceJobCards(vault()->currentTenantId()).size(), std::size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(QStringLiteral("\"entity_id\":\"p-bread\"")), 20000);
    });
    row("sign-out clock-out pushes", [this] {
        // The owner on a shift that has already gone up.
        const UserProfile owner = vault()->loadUserProfile();
        const AttendanceRecord shift = vault()->clockInShift(owner.id, owner.name, 2000);
        QVERIFY(!shift.id.isEmpty());
        engine()->pushPendingChangesNow();
        waitUntilSyncIdle();
        // Signed out from Settings, clocking out on the way: the clock-out
        // reaches the cloud from this session, not the next.
        m_window->navigateTo(QStringLiteral("settings"));
        auto *settings = page<SettingsPage>("settings");
        settings->setQuestions(&m_questions);
        m_questions.yesNo = {true};
        QString askedFor;
        m_window->setEndShiftQuestion([&askedFor](const QString &name, const QString &) {
            askedFor = name;
            return MainWindow::EndShiftAnswer::Yes;
        });
        QSignalSpy out(m_window.get(), &MainWindow::sessionLoggedOut);
        QPushButton *signOut = buttonWithText(settings, QStringLiteral("  Sign Out"));
        QVERIFY(signOut && signOut->isVisible());
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(out.count(), 1);
        QCOMPARE(askedFor, owner.name);
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(shift.id), 20000);
    });
    row("KPI quick action pushes", [this] {
        waitUntilSyncIdle();
        const FinancialDocument invoice = saveInvoice();
        m_standin.clearRequests();
        auto *dashboard = page<DashboardPage>("dashboard");
        dashboard->setQuestions(&m_questions);
        m_questions.texts << QStringLiteral("M-Pesa");
        QString toast;
        const bool driven = driveModal<KpiDetailDialog>(
            [dashboard] { dashboard->openKpi(kpi_kind::kUnpaidInvoices); }, [&toast](KpiDetailDialog *dialog) {
                QTableView *table = dialog->table();
                const QModelIndex cell = table->model()->index(0, 7);
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  dialog->buttons()->buttonRect(table->visualRect(cell), 1).center());
                toast = toastText(dialog);
            });
        QVERIFY(driven);
        QCOMPARE(toast, QStringLiteral("Invoice marked as paid|") + invoice.doc_number);
        QTRY_VERIFY_WITH_TIMEOUT(pushedWith(invoice.id), 20000);
    });
}

QTEST_MAIN(TestSeamRowsInWindow)
#include "tst_seamrowsinwindow.moc"
