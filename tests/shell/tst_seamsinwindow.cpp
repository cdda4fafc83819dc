// Every link between the main window, its pages and its services, in the
// window as the program builds it: the real page registry and services, the
// cloud stand-in on a free port and the LAN host on loopback. Each row fires
// one signal or clicks one control and checks what the operator would get:
// a page shown, a dialog opened, a toast, a backup file in the safe folder,
// a push or an upload reaching the stand-in, a port that answers.
#include "WindowSeamsFixture.h"
#include "../services/LanTestKit.h"
#include "ScreenFitCheck.h"
#include "BooksCheck.h"
#include "ShotFolder.h"

#include "records/BookRules.h"
#include "records/CashModules.h"
#include "records/KpiBreakdown.h"
#include "records/Parties.h"
#include "records/ReportFigures.h"
#include "records/access/Permissions.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanQueue.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"

using namespace solvanta;
using namespace solvanta::test;

class TestSeamsInWindow : public QObject, public WindowSeamsFixture {
    Q_OBJECT

    void addRows();

    // What is wrong with the top bar as the operator sees it: a button of the
    // signed-in owner missing, outside the window, over another or too narrow
    // for its caption. (Modules shows once the industry verticals are on.)
    QStringList topBarFaults() const
    {
        // Faults are collected instead of stopping at the first, so one failing run names all that
        // is wrong with the bar. An empty list means the bar passes.
        QStringList faults;
        auto *phone = m_window->findChild<QPushButton *>(QStringLiteral("PhoneSyncButton"));
        // The Phone Sync button is also the way to the bar itself, through its parent. Without it
        // there is nothing to measure, so this one fault is returned alone.
        if (!phone) return {QStringLiteral("no Phone Sync button")};
        QWidget *bar = phone->parentWidget();
        const QRect window(QPoint(0, 0), m_window->size());
        QList<QPair<QPushButton *, QRect>> shown;
        // Direct children only: a button nested deeper, inside a group of its own, is not measured
        // here. Hidden buttons are skipped, since they take no room and may rightly be hidden for
        // a role.
        for (QPushButton *b : bar->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
            if (!b->isVisible()) continue;
            // Positions are mapped to the window, so that the test against the window's edges and
            // the test between buttons use the same coordinates.
            const QRect r(b->mapTo(m_window.get(), QPoint(0, 0)), b->size());
            // A button that shows just an icon has no caption, so its tooltip names it in the
            // fault list.
            const QString name = b->text().trimmed().isEmpty() ? b->toolTip() : b->text().trimmed();
            if (!window.contains(r)) faults << name + QStringLiteral(": outside the window");
            QString why;
            captionFault(b, &why);
            if (!why.isEmpty()) faults << name + QStringLiteral(": ") + why;
            // Each button is compared with those already accepted into the list, so a pair is
            // reported once. Buttons that merely touch do not count: one at x 100 and 50 wide
            // covers 100 to 149, and a neighbour starting at 150 does not intersect it.
            for (const auto &other : std::as_const(shown))
                if (other.second.intersects(r)) faults << name + QStringLiteral(" overlaps ") + other.first->text();
            shown.append({b, r});
        }
        // The captions start with a space, as the buttons' own texts do, and are compared whole.
        // The space is trimmed for the message alone. The search runs over the visible buttons, so
        // a hidden one counts as missing.
        for (const char *caption : {" Phone Sync", " Cloud Sync", " New Sale"}) {
            bool found = false;
            for (const auto &b : std::as_const(shown)) found = found || b.first->text() == QLatin1String(caption);
            if (!found) faults << QStringLiteral("no visible \"%1\"").arg(QLatin1String(caption).trimmed());
        }
        return faults;
    }

    // The theme of the shop as the cloud relay last heard it from this desk.
    QString relayTheme() const
    {
        // The relay files a shop under an id derived from the pairing token, and the same
        // derivation here finds this desk's entry. If the relay has no snapshot yet, the JSON
        // lookups fall through to an empty string, so a caller can keep polling until the theme
        // arrives.
        const QString pair = lanPairId(vault()->monitorPairingToken());
        return m_standin.call("GET", QStringLiteral("/_standin/monitor/") + pair)
            .json.value(QStringLiteral("snapshot"))
            .toObject()
            .value(QStringLiteral("theme"))
            .toString();
    }

private slots:
    // Runs once, before any of the _data slots. That is why the rows are added here: rowsOf() must
    // find them when Qt asks for the test data.
    void initTestCase()
    {
        // A check that fails inside startStandin() returns from that function alone, so the
        // failure has to be asked for before going on.
        startStandin();
        if (QTest::currentTestFailed()) return;
        addRows();
    }
    // Qt Test calls init() and cleanup() around each data row and not just around each slot, so no
    // row sees the pages, toasts or dialogs that an earlier row left in its window.
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // One row per link of the window; a link that has come undone fails by
    // name. The rows are split by where the signal comes from, so that no
    // one run is long.
    void frameControls_data() { rowsOf(QStringLiteral("frame")); }
    void frameControls() { runRow(); }
    void pageSignals_data() { rowsOf(QStringLiteral("pages")); }
    void pageSignals() { runRow(); }
    void serviceSignals_data() { rowsOf(QStringLiteral("services")); }
    void serviceSignals() { runRow(); }
    void cloudPushes_data() { rowsOf(QStringLiteral("pushes")); }
    void cloudPushes() { runRow(); }

    // The sidebar names every page as the menu does, with its icon and the
    // hint of its key, and the top bar takes the name of the page shown.
    void sidebarNamesThePages()
    {
        struct Named {
            const char *key;
            const char *title;
            int glyph;
            const char *hint;
        };
        // The expected names are written out here and not read from the registry, so a changed
        // title, glyph or key hint shows up as a failure. An empty hint stands for a page without
        // a key.
        const Named pages[] = {{"dashboard", "Overview", 0xF200, ""},
                               {"pos", "Point of Sale", 0xF788, "F2"},
                               {"inventory", "Products & Stock", 0xF468, ""},
                               {"documents", "Documents & LPOs", 0xF571, ""},
                               {"modules", "Industry Hub", 0xF5FD, "Ctrl+K"},
                               {"accounting", "Accounting & Bills", 0xF24E, ""},
                               {"customers", "Customers", 0xF0C0, ""},
                               {"staff", "Team & Payroll", 0xF508, ""},
                               {"reports", "Reports Center", 0xF56C, "F7"},
                               {"analytics", "Analytics & FX", 0xF201, ""},
                               {"devices", "Devices & IoT", 0xF519, ""},
                               {"sync", "Cloud & Backups", 0xF0EE, ""},
                               {"settings", "Settings", 0xF1DE, ""}};
        // Kept in a named variable because entry points into its page list. The loop below takes
        // the pages by reference for the same reason: a pointer to a copy would dangle.
        const ShellSetup setup = defaultShellSetup();
        for (const Named &named : pages) {
            const QString key = QLatin1String(named.key);
            const PageEntry *entry = nullptr;
            for (const PageEntry &e : setup.pages)
                if (e.key == key) entry = &e;
            QVERIFY2(entry, named.key);
            QCOMPARE(entry->glyph, named.glyph);
            QCOMPARE(entry->shortcutHint, QLatin1String(named.hint));
            SidebarNavItem *item = m_window->navItem(key);
            QVERIFY2(item, named.key);
            QCOMPARE(item->label(), QString::fromUtf8(named.title));
            // True on both sides for a page without a key. An empty hint starts with the
            // terminating zero, so !*hint is true and the box must be empty; for "F2" the first
            // character is 'F', which gives false, and the box must hold something.
            QCOMPARE(item->hintBox().isEmpty(), !*named.hint);
        }
        m_window->navigateTo(QStringLiteral("analytics"));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("PageTitleLabel"))->text(), QStringLiteral("Analytics & FX"));
        // The menu entries that open these pages carry the same names.
        for (const char *entry : {"Accounting & Bills", "Reports Center", "Analytics & FX", "Devices & IoT"}) {
            bool found = false;
            // Looks one level deep, at the entries directly under each top menu. Qt draws "&&" in
            // a menu text as a single "&", so the entries are compared as drawn and not as stored.
            for (QAction *top : m_window->menuBar()->actions())
                if (top->menu())
                    for (QAction *a : top->menu()->actions())
                        found = found || drawnButtonText(a->text()) == QLatin1String(entry);
            QVERIFY2(found, entry);
        }
    }

    // "Choose Folder..." asks for a folder, and the folder it gets is where
    // the next backup goes.
    void folderChooserTakesAFolder()
    {
        m_window->navigateTo(QStringLiteral("sync"));
        auto *sync = page<SyncVaultPage>("sync");
        QVERIFY(sync);
        // The folder is made before the dialog opens: it must exist to be selected, and
        // canonicalPath() further down gives an empty string for a path that does not exist.
        const QString chosen = m_dir.filePath(QStringLiteral("usb-stick"));
        QVERIFY(QDir().mkpath(chosen));
        bool folderMode = false;
        // Queued before the click, because click() does not return while the modal dialog is open.
        // The timer fires inside the dialog's own event loop and works it from there. The wait
        // covers the case that it fires before the dialog has become the active modal widget.
        QTimer::singleShot(0, this, [&]() {
            QVERIFY(QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                                    5000));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Noted while the dialog exists and checked after the click has returned, when the
            // dialog may be gone. It stays false if the dialog never came up, so the check below
            // also proves that one was opened.
            folderMode = dialog->fileMode() == QFileDialog::Directory &&
                         dialog->testOption(QFileDialog::ShowDirsOnly);
            dialog->setDirectory(QFileInfo(chosen).absolutePath());
            dialog->selectFile(QFileInfo(chosen).fileName());
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base class is allowed and, being virtual, still runs the file dialog's own version,
            // which takes over the selected folder.
            static_cast<QDialog *>(dialog)->accept();
        });
        QPushButton *choose = buttonWithText(sync, QStringLiteral("Choose Folder..."));
        QVERIFY(choose);
        choose->click();
        QVERIFY(folderMode);
        // Canonical paths are compared, because the temporary folder may be reached through a
        // symbolic link and the dialog may return the path in another spelling.
        QCOMPARE(QDir(vault()->readSecureValue(QLatin1String(backup::kSafeDirKey))).canonicalPath(),
                 QDir(chosen).canonicalPath());
        // The page has changed the folder in the vault without going through useSafeFolder(), so
        // the fixture's own note of the folder is brought into line before the files are counted.
        m_safeFolder = chosen;
        QPushButton *now = buttonWithText(sync, QStringLiteral("  Backup to Safe Folder Now"));
        QVERIFY(now);
        now->click();
        QTRY_COMPARE_WITH_TIMEOUT(safeFolderFiles().size(), 1, 20000);
    }

    // A backup that cannot be written says so in a toast and the security
    // audit, the unattended runs included.
    void unwritableBackupSaysSo_data()
    {
        // The column says what starts the backup: the periodic check or a sealed Z report. Both
        // run without anyone at the screen to see an error box, so both must leave the same audit
        // entry and the same toast.
        QTest::addColumn<QString>("run");
        QTest::newRow("backup check timer") << QStringLiteral("scheduled");
        QTest::newRow("sealed Z report") << QStringLiteral("zreport");
    }
    void unwritableBackupSaysSo()
    {
        QFETCH(QString, run);
        // A file where the folder should be: nothing can be written under it.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker%1").arg(m_owners));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The blocker is an ordinary file, so no folder can be created below it. This fails on
        // every platform and for any account, which taking away write permission would not.
        useSafeFolder(blocker + QStringLiteral("/backups"));
        vault()->writeSecureValue(QLatin1String(backup::kScheduleKey), QStringLiteral("3600"));
        vault()->writeSecureValue(QLatin1String(backup::kAutoUploadKey), QStringLiteral("0"));
        clearToasts(m_window.get());
        // The audit may already hold entries, so the checks count from here: one more after the
        // first failure, two more after the second.
        const int before = auditedBackupFailures();
        if (run == QLatin1String("scheduled")) {
            // The window's own timer is used, found by name, so the row also covers the connection
            // from its timeout to the backup.
            auto *timer = m_window->findChild<QTimer *>(QStringLiteral("BackupCheckTimer"));
            QVERIFY(timer);
            // One check now, not five minutes from now.
            timer->setSingleShot(true);
            // The timer repeats by default and would fire again a millisecond later, with further
            // failures running past the count expected below. As a single shot it gives one check
            // for each start.
            timer->start(1);
        } else {
            // Signals are public functions in Qt, so a test can emit them for the page. What is
            // tested is the window's reaction, not the way the page comes to seal a report.
            emit page<ReportsPage>("reports")->zReportSealed(QStringLiteral("Z-0009"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(auditedBackupFailures(), before + 1, 20000);
        // toastText() gives title and message with a bar between them. Matching up to and
        // including the bar fixes the whole title and leaves the message free, since it may name a
        // path or a system error.
        QTRY_VERIFY_WITH_TIMEOUT(toastText(m_window.get()).startsWith(QLatin1String("Safe-Folder Backup Failed|")),
                                 5000);
        // The next check fails again and says so again.
        if (run == QLatin1String("scheduled")) {
            // The first toast has to go, or it would satisfy the second check without a new one
            // being shown. The timer is still a single shot, so this start runs one more check.
            clearToasts(m_window.get());
            m_window->findChild<QTimer *>(QStringLiteral("BackupCheckTimer"))->start(1);
            QTRY_COMPARE_WITH_TIMEOUT(auditedBackupFailures(), before + 2, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(
                toastText(m_window.get()).startsWith(QLatin1String("Safe-Folder Backup Failed|")), 5000);
        }
    }

    // The screens added to the window, light and dark.
    void screenshots()
    {
        QDir().mkpath(shotFolder());
        // The narrowest the window gets: the top bar still holds every button.
        m_window->resize(m_window->minimumSize());
        for (const bool dark : {false, true}) {
            applyTheme(qobject_cast<QApplication *>(qApp), dark);
            m_window->refreshThemeIcons();
            // The new style, icons and sizes are settled before the bar is measured. Without this
            // the check could read the geometry of the theme before.
            QCoreApplication::processEvents();
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY2(topBarFaults().isEmpty(), qPrintable(theme + QStringLiteral(": ") + topBarFaults().join(" | ")));
            m_window->grab().save(shotFolder() + QStringLiteral("/topbar-phone-sync-%1.png").arg(theme));
            QMenu *sales = nullptr;
            // The menu is recognised by a part of its title, so a mnemonic or an icon space around
            // the word does no harm.
            for (QAction *top : m_window->menuBar()->actions())
                if (top->menu() && top->text().contains(QLatin1String("Sales"))) sales = top->menu();
            QVERIFY(sales);
            // popup() returns at once, where exec() would block until the menu closed. The wait
            // after it makes sure that the menu is on the screen before it is grabbed.
            sales->popup(m_window->mapToGlobal(QPoint(120, 30)));
            QVERIFY(QTest::qWaitForWindowExposed(sales));
            sales->grab().save(shotFolder() + QStringLiteral("/menu-live-monitor-%1.png").arg(theme));
            sales->hide();
        }
    }
};

void TestSeamsInWindow::addRows()
{
    // The row() calls that follow belong to this group until m_group is set again. The name must
    // be one that a _data slot asks rowsOf() for, or the rows are never run. The group may be
    // switched back and forth, as is done further down.
    m_group = QStringLiteral("frame");

    row("exit role preview button", [this] {
        // Taking on the cashier's role is what brings the button up, and it has to be visible
        // straight away: there is no waiting between this line and the check.
        vault()->setActiveRoleOverride(QStringLiteral("cashier"));
        auto *exit = m_window->findChild<QPushButton *>(QStringLiteral("ExitPreviewButton"));
        QVERIFY(exit && exit->isVisible());
        exit->click();
        QVERIFY(vault()->activeRoleOverride().isEmpty());
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Exited Role Preview|Restored full access for your account."));
    });
    row("shift button", [this] {
        auto *shift = m_window->findChild<QPushButton *>(QStringLiteral("ShiftButton"));
        // A modal dialog blocks the click that opened it, so the click is handed over as a
        // function. closeModalOf() runs it, closes the dialog that comes up and returns its class
        // name without the namespace.
        QCOMPARE(closeModalOf([shift] { shift->click(); }), QStringLiteral("ShiftCheckInDialog"));
    });
    row("phone sync button", [this] {
        auto *phone = m_window->findChild<QPushButton *>(QStringLiteral("PhoneSyncButton"));
        QVERIFY(phone && phone->isVisible());
        QCOMPARE(phone->text(), QStringLiteral(" Phone Sync"));
        QCOMPARE(closeModalOf([phone] { phone->click(); }), QStringLiteral("LiveMonitorDialog"));
        // A cashier's role locks phone monitoring: the button goes with it,
        // and comes back with the owner's rights.
        vault()->setActiveRoleOverride(QStringLiteral("cashier"));
        // Makes sure that the role really lacks the right. If the cashier were ever allowed to
        // monitor, this line would fail first and point at the permissions rather than at the
        // button.
        QCOMPARE(permissionLevel(vault()->currentPermissions(), QStringLiteral("sync.monitor")), 0);
        QVERIFY(!phone->isVisible());
        // An empty override ends the preview, and the signed-in owner's own rights apply again.
        vault()->setActiveRoleOverride(QString());
        QVERIFY(phone->isVisible());
    });
    row("live phone monitor menu entry", [this] {
        QAction *entry = nullptr;
        for (QAction *top : m_window->menuBar()->actions())
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (a->text() == QLatin1String("Live Phone Monitor (QR Pairing)...")) entry = a;
        QVERIFY(entry);
        QCOMPARE(closeModalOf([entry] { entry->trigger(); }), QStringLiteral("LiveMonitorDialog"));
    });
    row("cloud sync button", [this] {
        auto *sync = m_window->findChild<QPushButton *>(QStringLiteral("CloudSyncButton"));
        sync->click();
        // The toast is expected as soon as the click returns, before any answer from the cloud.
        // The handshake travels over the network and is waited for.
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Syncing workspace|Checking for updates with Solvanta Desk Cloud..."));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/sync/handshake")) > 0, 20000);
    });
    row("modules button", [this] {
        auto *modules = m_window->findChild<QPushButton *>(QStringLiteral("ModulesButton"));
        QCOMPARE(closeModalOf([modules] { modules->click(); }), QStringLiteral("QuickLauncher"));
    });
    row("about button", [this] {
        QPushButton *about = nullptr;
        // Only the start of the tooltip is compared, so whatever follows the program's name in it
        // may change.
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip().startsWith(QLatin1String("About Solvanta Desk"))) about = b;
        QVERIFY(about);
        about->click();
        // The overlay is looked for among the window's children and not as a modal dialog, so
        // closeModalOf() is not used here.
        QTRY_VERIFY(m_window->findChild<AboutOverlay *>());
    });
    row("new sale button", [this] {
        QPushButton *sale = nullptr;
        // The object name is looked up as a list because more than one button may carry it. The
        // caption then picks out the right one.
        for (QPushButton *b : m_window->findChildren<QPushButton *>(QStringLiteral("AccentBtn")))
            if (b->text().contains(QLatin1String("New Sale"))) sale = b;
        QVERIFY(sale);
        sale->click();
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
    });
    row("update install button", [this] {
        QPushButton *install = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->objectName() == QLatin1String("UpdateInstallButton")) install = b;
        QVERIFY(install);
        QCOMPARE(closeModalOf([install] { install->click(); }), QStringLiteral("SoftwareUpdaterDialog"));
    });
    row("update dismiss button", [this] {
        auto *banner = m_window->findChild<QFrame *>(QStringLiteral("UpdateBanner"));
        QVERIFY(banner);
        // The banner is shown by hand, so that the click has something to hide. On a banner that
        // was hidden all along, the last check would pass without the click doing anything.
        banner->show();
        QAbstractButton *dismiss = nullptr;
        // The button is found by its sd_role property, so the row does not depend on its icon or
        // caption.
        for (QAbstractButton *b : banner->findChildren<QAbstractButton *>())
            if (b->property("sd_role").toString() == QLatin1String("dismiss-update")) dismiss = b;
        QVERIFY(dismiss);
        dismiss->click();
        QVERIFY(!banner->isVisible());
    });
    m_group = QStringLiteral("pages");
    row("sealed Z report", [this] {
        // All three settings are in the vault before the signal goes out, because slots in the
        // same thread normally run during the emit itself.
        vault()->writeSecureValue(QLatin1String(backup::kOnZReportKey), QStringLiteral("1"));
        vault()->writeSecureValue(QLatin1String(backup::kAutoUploadKey), QStringLiteral("1"));
        vault()->writeSecureValue(QLatin1String(backup::kPassphraseKey), QStringLiteral("long recovery words"));
        emit page<ReportsPage>("reports")->zReportSealed(QStringLiteral("Z-0042"));
        // Two results are waited for in turn: the file in the safe folder, then its upload. The
        // report's number is part of the file name, which ties the backup to this report and not
        // to a scheduled run.
        QTRY_COMPARE_WITH_TIMEOUT(safeFolderFiles().size(), 1, 20000);
        QVERIFY(safeFolderFiles().first().endsWith(QLatin1String("_zreport_Z-0042.bkp")));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/cloud-backup/upload")) > 0, 30000);
    });
    m_group = QStringLiteral("services");
    row("backup check timer", [this] {
        vault()->writeSecureValue(QLatin1String(backup::kScheduleKey), QStringLiteral("3600"));
        vault()->writeSecureValue(QLatin1String(backup::kAutoUploadKey), QStringLiteral("0"));
        // With the clock pinned, the file name that carries the time can be worked out exactly. On
        // a running clock the second could change between writing the file and building the
        // expected name.
        const QDateTime pinned(QDate(2026, 3, 14), QTime(9, 30, 5));
        vault()->setFixedNow(pinned);
        auto *timer = m_window->findChild<QTimer *>(QStringLiteral("BackupCheckTimer"));
        QVERIFY(timer);
        // The interval is 300,000 ms, which is five minutes. It is checked before start(1),
        // because that call replaces the interval.
        QCOMPARE(timer->interval(), 300000);
        QVERIFY(timer->isActive());
        // The folder must be empty first, otherwise the single file found below could come from
        // something other than this check.
        QVERIFY(safeFolderFiles().isEmpty());
        // Five minutes are not waited for: the check fires now.
        timer->start(1);
        QTRY_COMPARE_WITH_TIMEOUT(safeFolderFiles().size(), 1, 20000);
        // The timer still repeats, now every millisecond, so it is stopped as soon as the first
        // file is there.
        timer->stop();
        QCOMPARE(safeFolderFiles().first(),
                 backup::autoBackupFileName(pinned.toLocalTime(), QStringLiteral("scheduled")));
        vault()->setFixedNow(QDateTime());
    });
    m_group = QStringLiteral("frame");
    row("module edit button", [this] {
        QPushButton *edit = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Activate or deactivate business modules in Settings > Modules")) edit = b;
        QVERIFY(edit);
        edit->click();
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("settings"));
        // The bar's index is compared with the section's enum value, so the sections in the bar
        // and the values of the enum have to stay in the same order.
        QCOMPARE(page<SettingsPage>("settings")->segmentBar()->currentIndex(), int(SettingsPage::ModulesSection));
    });
    row("switch user button", [this] {
        QPushButton *who = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Switch Staff User or Sign Out")) who = b;
        QVERIFY(who);
        QCOMPARE(closeModalOf([who] { who->click(); }), QStringLiteral("RoleSwitcherDialog"));
    });
    row("lock button", [this] {
        QPushButton *lock = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Lock Screen (Ctrl+L)")) lock = b;
        QVERIFY(lock);
        // The vault holds the hash of the PIN, so the row stores hashPin() of it and not the
        // digits.
        vault()->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QLatin1String(kPin)));
        lock->click();
        QVERIFY(m_window->isScreenLocked());
    });
    row("theme button", [this] {
        // The theme is read and not assumed, so the row works from either one and expects the
        // opposite.
        const bool dark = isDarkTheme();
        QPushButton *theme = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Switch Light / Dark Mode")) theme = b;
        QVERIFY(theme);
        // Monitoring is switched on before the click, so that the relay hears about the shop at
        // all. Without it relayTheme() would have no snapshot to read.
        QVERIFY(setRemoteMonitoringEnabled(vault(), true));
        theme->click();
        QCOMPARE(isDarkTheme(), !dark);
        // A paired phone's view of the shop follows the theme.
        QTRY_COMPARE_WITH_TIMEOUT(relayTheme(), QString::fromLatin1(dark ? "light" : "dark"), 20000);
    });
    m_group = QStringLiteral("pages");
    // The books' Stock Differences reach the dashboard as the ledger reads
    // them, shown only while they are not zero: here a count typed by hand
    // finds 5 more bags of cement at 700.
    row("dashboard shows Stock Differences", [this] {
        // isVisibleTo() tells whether the card would show if the dashboard did. The checks thus
        // turn on the card's own state and not on whether the page is on the screen. refresh() is
        // called by hand after each step, so that no check depends on when the page updates
        // itself.
        auto *dashboard = page<DashboardPage>("dashboard");
        m_window->navigateTo(QStringLiteral("dashboard"));
        dashboard->refresh();
        QVERIFY(!dashboard->stockDifferencesCard()->isVisibleTo(dashboard));
        const QString tenant = vault()->currentTenantId();
        vault()->ensureDefaultChartOfAccounts(tenant); // a shop that keeps its books here
        InventoryItem cement;
        cement.id = QStringLiteral("seam-cement");
        cement.tenant_id = tenant;
        cement.name = QStringLiteral("Cement 50kg");
        // Ten bags at a cost of 700 are an opening stock of 7,000, which must not show up as a
        // difference.
        cement.stock_qty = 10;
        cement.cost_price = 700;
        cement.unit_price = 850;
        cement.track_inventory = true;
        QVERIFY(vault()->saveInventoryItem(cement, false));
        dashboard->refresh();
        QVERIFY(!dashboard->stockDifferencesCard()->isVisibleTo(dashboard)); // opening stock is no difference
        // The 5 is a change and not a new count: the stock goes from 10 to 15.
        QVERIFY(vault()->adjustItemStock(tenant, cement.id, 5));
        dashboard->refresh();
        QVERIFY2(dashboard->stockDifferencesCard()->isVisibleTo(dashboard),
                 qPrintable(QStringLiteral("%1 on the books, %2 shown")
                                .arg(vault()->stockDifferencesBalance(tenant))
                                .arg(dashboard->stockDifferencesValue()->text())));
        // Differences are valued at cost: 5 x 700 = 3,500. At the selling price of 850 it would
        // read 4,250.
        QVERIFY2(dashboard->stockDifferencesValue()->text().contains(QStringLiteral("3,500.00")),
                 qPrintable(dashboard->stockDifferencesValue()->text()));
        bool titled = false;
        for (QLabel *l : dashboard->stockDifferencesCard()->findChildren<QLabel *>())
            titled = titled || l->text() == QLatin1String("Stock Differences");
        QVERIFY(titled);
    });
    // One shop day: a cash sale, a card sale, a credit note on the cash
    // sale, a deposit taken and two payments on customers' accounts (an
    // opening debt repaid in cash, a cheque cleared on account). The
    // payments collect what was sold before and the deposit is held: the
    // till's reading, the dashboard's card and its breakdown, the sales
    // journal, the income statement and the books count the same sales.
    row("dashboard sales are the till's", [this] {
        const QString tenant = vault()->currentTenantId();
        // The accounts are set up before the first document is saved, because the balances at the
        // end of this row are read from them.
        vault()->ensureDefaultChartOfAccounts(tenant);
        // Saves one document with a single line that agrees with its totals. For the cash sale:
        // 1,160 less 160 tax leaves a subtotal of 1,000, which is the line's price, and 16% of it
        // is the 160 again. A document without tax gets a rate of 0.
        const auto sale = [&](const char *type, double grand, double tax, const char *method, QJsonObject meta) {
            FinancialDocument d;
            d.id = VaultDatabase::newUuid();
            d.local_uuid = d.id;
            d.tenant_id = tenant;
            d.doc_type = QLatin1String(type);
            d.status = QStringLiteral("paid");
            d.doc_number = vault()->nextDocumentNumber(tenant, d.doc_type);
            d.currency = QStringLiteral("KES");
            d.grand_total = grand;
            d.tax_total = tax;
            d.subtotal = grand - tax;
            d.payment_method = QLatin1String(method);
            DocumentLineItem line;
            line.name = QStringLiteral("Cement 50 kg");
            line.qty = 1;
            line.unit_price = grand - tax;
            line.tax_rate = tax > 0 ? 16 : 0;
            d.line_items = {line};
            d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
            QString error;
            // A failed check leaves just this lambda and not the whole row. The row is marked as
            // failed, though the sums after it are still worked through.
            QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
        };
        sale("receipt", 1160, 160, "Cash", {});
        sale("receipt", 580, 80, "Card", {});
        // The amounts of a credit note are given as positive numbers. It is the document type that
        // makes the figures below subtract them.
        sale("credit_note", 232, 32, "Cash", {{QStringLiteral("refund_method"), QStringLiteral("Cash")}});
        // The amount held equals the whole receipt, so all 600 is money kept for the customer and
        // none of it is a sale.
        sale("receipt", 600, 0, "Cash", {{QLatin1String(kDepositHeldKey), 600.0}});
        Customer wanjiru;
        wanjiru.id = QStringLiteral("c-wanjiru");
        wanjiru.tenant_id = tenant;
        wanjiru.name = QStringLiteral("Wanjiru");
        // A debt from before this day. What is paid on it must lower the debt without adding to
        // the day's sales.
        wanjiru.opening_debt = 1000;
        QVERIFY(vault()->saveCustomer(wanjiru, false));
        QString error;
        QVERIFY2(vault()->recordDebtPayment(tenant, wanjiru, QStringLiteral("Cash"), {}, 400, &error),
                 qPrintable(error));
        PostDatedCheque cheque;
        cheque.direction = QStringLiteral("incoming_customer");
        cheque.party_name = wanjiru.name;
        cheque.party_id = wanjiru.id;
        cheque.bank_name = QStringLiteral("KCB");
        cheque.cheque_number = QStringLiteral("004512");
        cheque.amount = 250;
        QVERIFY2(vault()->savePostDatedCheque(tenant, cheque, &error), qPrintable(error));
        // The row sets no id on the cheque itself: the clearing uses the id that the cheque
        // carries once it has been saved.
        QVERIFY2(vault()->clearPostDatedCheque(tenant, cheque.id, nullptr, &error), qPrintable(error));

        // The sales: 1,160 + 580 - 232; two of them, and one credit note.
        const double sales = 1508, salesTax = 208;
        const ZFigures z = vault()->computeZFigures(QString(), QString(), -1);
        // Gross sales are 1,160 + 580 = 1,740 and the refund is 232. QCOMPARE allows doubles a
        // tiny relative error, so rounding in the sums does not fail the row.
        QCOMPARE(z.report.gross_sales - z.report.refunds_total, sales);
        QCOMPARE(z.report.tx_count, 2);
        // The cash of the repayment is in the drawer, as a collection.
        QCOMPARE(z.otherDrawerCash, 400.0);
        auto *dashboard = page<DashboardPage>("dashboard");
        m_window->navigateTo(QStringLiteral("dashboard"));
        dashboard->refresh();
        auto *todayCard = dashboard->findChild<QFrame *>(QStringLiteral("DashboardKpi0"));
        QVERIFY(todayCard);
        QStringList shown;
        // The texts of all labels on the card are gathered, so the row does not need to know which
        // one holds the amount, and a failure prints what the card did show.
        for (QLabel *l : todayCard->findChildren<QLabel *>())
            shown << l->text();
        QVERIFY2(shown.contains(QStringLiteral("KES 1,508.00")), qPrintable(shown.join(QLatin1String(" | "))));
        const KpiCardTotals cards = vault()->kpiCardTotals(tenant);
        QCOMPARE(cards.todaySales, sales);
        // Everything in this shop was recorded today, so the month has to equal the day.
        QCOMPARE(cards.monthSales, sales);
        // Listed: the two sales, the credit note and the deposit's receipt
        // (which adds nothing); never a payment on account (400, 250).
        const auto noPaymentListed = [](const std::vector<FinancialDocument> &docs) {
            for (const FinancialDocument &d : docs)
                if (d.grand_total == 400 || d.grand_total == 250) return false;
            return true;
        };
        for (int kind : {kpi_kind::kTodaySales, kpi_kind::kMonthSales}) {
            // Total and count follow different rules: the deposit's receipt adds nothing to the
            // 1,508 but is still one of the four documents listed.
            const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(tenant, kind);
            QCOMPARE(f.total, sales);
            QCOMPARE(f.matching, 4);
            const std::vector<FinancialDocument> listed = vault()->kpiBreakdownDocuments(tenant, kind, QString(), 0, 0);
            QCOMPARE(int(listed.size()), 4);
            QVERIFY(noPaymentListed(listed));
        }
        // The breakdown of paid sales leaves the credit note out, both from the count and from the
        // total, so it stands at 1,740 and not at 1,508.
        const KpiBreakdownFigures paid = vault()->kpiBreakdownFigures(tenant, kpi_kind::kPaidSales);
        QCOMPARE(paid.matching, 3); // the two sales and the deposit's receipt, which sells nothing
        QCOMPARE(paid.total, 1160.0 + 580.0);
        QVERIFY(noPaymentListed(vault()->kpiBreakdownDocuments(tenant, kpi_kind::kPaidSales, QString(), 0, 0)));
        // The day is asked of the vault, so the reports are read for the date under which the
        // vault counts as today.
        const QDate today = vault()->today();
        const SalesJournal journal = vault()->computeSalesJournal(tenant, today, today);
        QCOMPARE(journal.gross, sales);
        QCOMPARE(journal.tax, salesTax);
        // The same four documents as in the breakdown: two sales, the credit note and the
        // deposit's receipt.
        QCOMPARE(journal.rows.size(), std::size_t(4));
        for (const SalesJournalRow &r : journal.rows)
            QVERIFY2(r.grandTotal != 400 && r.grandTotal != 250, qPrintable(r.docNumber));
        const ProfitAndLoss pl = vault()->computeProfitAndLoss(tenant, today, today);
        QCOMPARE(pl.netRevenue(), sales - salesTax);
        // The shift is made to span the whole day, so that it takes in each document whatever the
        // time at which the test runs.
        const ShiftSales shift =
            vault()->computeShiftSales(tenant, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)));
        QCOMPARE(shift.count, 3); // the two sales and the deposit's receipt
        // A shift counts what was rung up: 1,160 + 580 + 600 = 2,340, with the credit note not
        // taken off. Less the deposit, that leaves the two sales at 1,740.
        QCOMPARE(shift.gross - 600, 1160.0 + 580.0);
        // The books: revenue is the sales; the repayments settled 1100.
        const BooksSnapshot books = BooksSnapshot::take(*vault(), tenant);
        QCOMPARE(books.balance(QStringLiteral("4000")), sales - salesTax);
        // 1,000 less 400 in cash and 250 by cheque leaves 350 still owed. Had a payment been
        // booked as revenue instead, this balance and the one above would both be off.
        QCOMPARE(books.balance(QStringLiteral("1100")), 1000.0 - 400 - 250);
    });
    row("dashboard navigation request", [this] {
        emit page<DashboardPage>("dashboard")->navigateRequested(QStringLiteral("inventory"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("inventory"));
    });
    row("analytics navigation request", [this] {
        emit page<AnalyticsFxPage>("analytics")->navigateRequested(QStringLiteral("documents"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("documents"));
    });
    row("backups page pair phone", [this] {
        auto *sync = page<SyncVaultPage>("sync");
        // The signal is emitted inside the function handed over, because the dialog opens during
        // the emit and blocks it until it is closed.
        QCOMPARE(closeModalOf([sync] { emit sync->openMobileMonitorRequested(); }),
                 QStringLiteral("LiveMonitorDialog"));
    });
    row("customers page gateway settings", [this] {
        emit page<CustomersPage>("customers")->openIntegrationsSettingsRequested();
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("settings"));
        QCOMPARE(page<SettingsPage>("settings")->segmentBar()->currentIndex(), int(SettingsPage::PaymentsSection));
    });
    m_group = QStringLiteral("services");
    row("scanner code to the till", [this] {
        // The till is opened first, so the scan arrives while the page that should take it is the
        // one shown.
        m_window->navigateTo(QStringLiteral("pos"));
        emit m_window->services()->hardware()->barcodeScanned(QLatin1String(kBread));
        QTRY_COMPARE(page<PosPage>("pos")->cartLines().size(), std::size_t(1));
    });
    m_group = QStringLiteral("pages");
    row("staff page numbering settings", [this] {
        emit page<StaffPage>("staff")->openNumberingSettingsRequested();
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("settings"));
        QCOMPARE(page<SettingsPage>("settings")->segmentBar()->currentIndex(), int(SettingsPage::StaffIdsSection));
    });
    row("member editor card studio button", [this] {
        auto *staff = page<StaffPage>("staff");
        staff->setQuestions(&m_questions);
        StaffMember grace = addStaff(vault(), QStringLiteral("s-grace"), QStringLiteral("Grace Achieng"),
                                     QStringLiteral("cashier"), QString());
        // The page puts its dialogs to m_questions, and this function stands in for the operator:
        // it gets the finished dialog, presses the button and returns the result which that press
        // has set. If the button is missing it answers Rejected, so the studio never opens and the
        // row fails.
        m_questions.dialogs = [](QDialog *d) {
            QPushButton *open = buttonWithText(d, QStringLiteral("  Save & Open ID / Business Card Studio"));
            if (!open) return int(QDialog::Rejected);
            open->click();
            return d->result();
        };
        // The studio opens on the saved member once the editor has closed.
        QCOMPARE(closeModalOf([staff, &grace] { staff->openTeamMemberDialog(&grace); },
                              "solvanta::CredentialStudioDialog"),
                 QStringLiteral("CredentialStudioDialog"));
        // Still one member: saving from the editor updated the one added above and made no second
        // record.
        QCOMPARE(vault()->listStaffMembers(vault()->currentTenantId()).size(), std::size_t(1));
    });
    m_group = QStringLiteral("services");
    row("permissions changed", [this] {
        auto *exit = m_window->findChild<QPushButton *>(QStringLiteral("ExitPreviewButton"));
        // The button is hidden to begin with, so its appearance below can come from nothing but
        // the changed role. No page is touched: the vault's change alone has to reach the window.
        QVERIFY(!exit->isVisible());
        vault()->setActiveRoleOverride(QStringLiteral("cashier"));
        QVERIFY(exit->isVisible());
    });
    m_group = QStringLiteral("pages");
    row("settings theme change", [this] {
        const bool dark = isDarkTheme();
        QVERIFY(setRemoteMonitoringEnabled(vault(), true));
        // The Dark Mode switch of the settings' security section, as the owner flips it.
        m_window->navigateTo(QStringLiteral("settings"));
        auto *settings = page<SettingsPage>("settings");
        // The switch sits in one section of the settings. That section is shown and laid out
        // first, because a simulated mouse click goes to a place on the screen.
        settings->showSecuritySection();
        QCoreApplication::processEvents();
        ModernToggle *toggle = nullptr;
        for (ModernToggle *t : settings->findChildren<ModernToggle *>())
            if (t->text() == QLatin1String("Dark Mode")) toggle = t;
        QVERIFY(toggle && toggle->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(isDarkTheme(), !dark);
        // The choice must also be stored and not just applied, as text: starting from light, the
        // vault then holds "true".
        QCOMPARE(vault()->readSecureValue(QStringLiteral("dark_mode")), QString::fromLatin1(dark ? "false" : "true"));
        // The user dock's theme button offers the other theme again.
        QPushButton *theme = nullptr;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Switch Light / Dark Mode")) theme = b;
        QVERIFY(theme);
        // Icons cannot be compared directly, so both are drawn at 15 pixels and compared as
        // images. The expected icon is picked with the theme from before the flip, held in dark,
        // while the one on the button is read after it.
        QCOMPARE(theme->icon().pixmap(15).toImage(),
                 glyphIcon(dark ? 0xF186 : 0xF185, QColor(dark ? "#1D4ED8" : "#FBBF24"), 15).pixmap(15).toImage());
        // A paired phone's view of the shop follows.
        QTRY_COMPARE_WITH_TIMEOUT(relayTheme(), QString::fromLatin1(dark ? "light" : "dark"), 20000);
    });
    row("lock settings change", [this] {
        // The lock is off at the start, so the locking at the end can only follow from the
        // settings written here.
        QVERIFY(!m_window->lockOverlay()->isLockEnabled());
        vault()->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QLatin1String(kPin)));
        vault()->writeSecureValue(QLatin1String(kLockEnabledKey), QStringLiteral("true"));
        vault()->writeSecureValue(QLatin1String(kLockMinutesKey), QStringLiteral("1"));
        // The signal carries no values, so the three settings have to be in the vault before it is
        // emitted for the window to read them.
        emit page<SettingsPage>("settings")->lockSettingsChanged();
        // The new idle time holds at once: a minute without input locks.
        m_idleNow += 61 * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isScreenLocked(), 5000);
    });
    row("settings sign out", [this] {
        // The spy is set up before the emit, or it would miss a signal sent at once. The count
        // must be exactly one: signing out twice would fail the row.
        QSignalSpy out(m_window.get(), &MainWindow::sessionLoggedOut);
        emit page<SettingsPage>("settings")->logoutRequested();
        QTRY_COMPARE(out.count(), 1);
    });
    row("settings setup wizard button", [this] {
        m_window->navigateTo(QStringLiteral("settings"));
        QPushButton *wizard = buttonWithText(page<SettingsPage>("settings"), QStringLiteral("  Setup Wizard"));
        // Visibility is checked because click() in code works on a hidden button as well. The row
        // is to show that the operator can reach this one.
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(closeModalOf([wizard] { QTest::mouseClick(wizard, Qt::LeftButton); }),
                 QStringLiteral("FirstLaunchWizardDialog"));
    });
    row("settings updates button", [this] {
        m_window->navigateTo(QStringLiteral("settings"));
        QPushButton *updates = buttonWithText(page<SettingsPage>("settings"), QStringLiteral("  Updates"));
        QVERIFY(updates && updates->isVisible());
        QCOMPARE(closeModalOf([updates] { QTest::mouseClick(updates, Qt::LeftButton); }),
                 QStringLiteral("SoftwareUpdaterDialog"));
    });
    row("shop reset", [this] {
        // Starts away from the dashboard, so that ending there proves a change of page. No data is
        // erased here: the signal just reports a reset that is over.
        m_window->navigateTo(QStringLiteral("inventory"));
        emit page<SettingsPage>("settings")->shopResetCompleted();
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/sync/handshake")) > 0, 20000);
    });
    m_group = QStringLiteral("services");
    row("vault commit", [this] {
        // The label shows the text of the signal unchanged and at once. Nothing is saved for this.
        emit vault()->vaultCommitted(QStringLiteral("Sale INV-0007 saved"));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("SavedLabel"))->text(),
                 QStringLiteral("Sale INV-0007 saved"));
    });
    row("vault data change", [this] {
        TenantProfile business = vault()->loadTenantProfile();
        // The name is stored before the signal, since dataChanged() does not say what has changed
        // and the window has to read the profile again.
        business.name = QStringLiteral("Mama Mboga Fresh");
        vault()->saveTenantProfile(business);
        emit vault()->dataChanged();
        QTRY_VERIFY2(m_window->windowTitle().contains(QLatin1String("Mama Mboga Fresh")),
                     qPrintable(m_window->windowTitle()));
    });
    row("sync state", [this] {
        // The signal is sent by hand, so the engine itself need not be offline. The last argument
        // ends up in brackets in the caption, while the longer text does not appear on the button.
        emit engine()->syncStateChanged(SyncEngine::State(3), QStringLiteral("Working offline"), 5);
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("CloudSyncButton"))->text(),
                 QStringLiteral(" Offline (5)"));
    });
    row("LAN client connected", [this] {
        LanSyncServer *server = m_window->services()->lanServer();
        QVERIFY(server && server->isListening());
        emit server->clientConnected(QStringLiteral("127.0.0.9"), QStringLiteral("/ping"));
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Device Connected via LAN|Syncing live business data directly with 127.0.0.9 over "
                                "local Wi-Fi."));
        clearToasts(m_window.get());
        // A second device straight after the first gives no toast. Its address differs, so the
        // silence does not come from the window having met this device already.
        emit server->clientConnected(QStringLiteral("127.0.0.10"), QStringLiteral("/ping"));
        QVERIFY(toastText(m_window.get()).isEmpty());
    });
    row("LAN sensor reading", [this] {
        // The relay hears of this signal through the monitoring heartbeat, so monitoring has to be
        // on before the signal goes out. The queue ticket row below depends on the same order.
        QVERIFY(setRemoteMonitoringEnabled(vault(), true));
        emit m_window->services()->lanServer()->iotUpdated();
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/monitor/heartbeat")) > 0, 20000);
    });
    row("LAN queue ticket", [this] {
        QVERIFY(setRemoteMonitoringEnabled(vault(), true));
        emit m_window->services()->lanServer()->queueUpdated();
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/monitor/heartbeat")) > 0, 20000);
    });
    row("Queue waiting limit", [this] {
        // The limit typed on the displays tab is the one the window's LAN
        // host holds a kiosk to: at the limit the kiosk gets no ticket and
        // reads why.
        m_window->navigateTo(QStringLiteral("devices"));
        auto *devices = page<DevicesEcosystemPage>("devices");
        devices->showTab(DevicesEcosystemPage::DisplaysTab);
        auto *field = devices->findChild<QLineEdit *>(QStringLiteral("QueueWaitingLimit"));
        QVERIFY(field);
        // The limit is typed key by key, as an operator would do it, so the field also sends the
        // signals that come with typing and not with setText().
        field->clear();
        QTest::keyClicks(field, QString::number(kQueueWaitingLimitMin));
        QPushButton *save = nullptr;
        for (QPushButton *b : devices->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Save Limit")) save = b;
        // The button must be enabled after the typing. A click on a disabled one would do nothing,
        // and the old limit would still hold.
        QVERIFY(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        LanSyncServer *server = m_window->services()->lanServer();
        QVERIFY(server && server->isListening());
        // A kiosk signs in with a key derived from the pairing token for the display scope, not
        // with the token itself.
        const QByteArray display =
            "X-Monitor-Key: " + lanScopedKey(vault()->monitorPairingToken(), LanKeyScope::Display).toUtf8();
        const QByteArray body = R"({"department":"Pharmacy"})";
        // Fills the department exactly up to the limit. Each of these tickets must be granted, so
        // a limit that bites one too early fails here.
        for (int i = 0; i < kQueueWaitingLimitMin; ++i) {
            const RawReply r = exchange(server->port(), {request("POST", "/api/lan/queue/ticket", body, {display})});
            QCOMPARE(r.json().value(QStringLiteral("ok")).toBool(), true);
        }
        // One ticket more than the limit. The refusal is an ordinary reply with status 200, told
        // apart by its "ok" field and its text.
        const RawReply full = exchange(server->port(), {request("POST", "/api/lan/queue/ticket", body, {display})});
        QCOMPARE(full.status, 200);
        // The default is true, so a reply that lacks the field altogether fails instead of passing
        // for a refusal.
        QCOMPARE(full.json().value(QStringLiteral("ok")).toBool(true), false);
        QCOMPARE(full.json().value(QStringLiteral("error")).toString(),
                 queueFullText(QStringLiteral("Pharmacy"), kQueueWaitingLimitMin));
        int pharmacy = 0;
        // Each comparison adds 0 or 1. The count stands at the limit and not one above it, so the
        // refused request left no ticket behind.
        for (const ServiceQueueTicket &t : loadServiceQueue(vault()))
            pharmacy += t.department == QLatin1String("Pharmacy") && t.status == QLatin1String("waiting");
        QCOMPARE(pharmacy, kQueueWaitingLimitMin);
    });
    row("LAN host switch", [this] {
        m_window->navigateTo(QStringLiteral("devices"));
        auto *devices = page<DevicesEcosystemPage>("devices");
        QAbstractButton *toggle = nullptr;
        for (QAbstractButton *b : devices->findChildren<QAbstractButton *>())
            if (b->text() == QLatin1String("Enable Multi-Terminal LAN Host Server")) toggle = b;
        QVERIFY(toggle && toggle->isChecked());
        QVERIFY2(toggle->isEnabled(), qPrintable(QString::number(
                                          permissionLevel(vault()->currentPermissions(), QStringLiteral("devices.network")))));
        // The port is noted while the host runs. Once it is off there is no server left to ask,
        // yet the port must be tried again to see that it no longer answers.
        const quint16 port = m_window->services()->lanServer()->port();
        QVERIFY(portAnswers(port));
        clearToasts(m_window.get());
        toggle->click();
        QVERIFY(!toggle->isChecked());
        // Switching off removes the server altogether, so lanServer() gives null. A pointer
        // fetched before a click must not be used after it, which is why this row asks for the
        // server again each time.
        QVERIFY(!m_window->services()->lanServer());
        QVERIFY(!portAnswers(port));
        QCOMPARE(devices->hostStatusLabel()->text(), QStringLiteral("OFFLINE · Standalone Mode"));
        // The toast says the workstation takes no more terminal commits.
        const QString off = toastText(devices) + toastText(m_window.get());
        QVERIFY2(off.contains(QLatin1String("This workstation is no longer accepting client terminal commits.")),
                 qPrintable(off));
        clearToasts(m_window.get());
        toggle->click();
        LanSyncServer *server = m_window->services()->lanServer();
        QVERIFY(server && server->isListening());
        QVERIFY(portAnswers(server->port()));
        QVERIFY(m_window->services()->lanBeacon() && m_window->services()->lanBeacon()->isListening());
        const QString on = toastText(devices) + toastText(m_window.get());
        QVERIFY2(on.contains(QStringLiteral("HTTP %1.").arg(server->port())), qPrintable(on));
        QCOMPARE(devices->hostStatusLabel()->text(),
                 QStringLiteral("ONLINE · Accepting Atomic Commits on Port %1 + UDP Discovery 8946").arg(server->port()));
        // Every port of the host's range taken: the status says so.
        toggle->click();
        std::vector<std::unique_ptr<QTcpServer>> squatters;
        // Takes 12 ports in a row, matching the 8945 to 8956 of the status text below. A port that
        // another program already holds is just as unavailable to the host, so the result of
        // listen() does not matter here.
        for (quint16 p = LanSyncServer::kFirstPort; p < LanSyncServer::kFirstPort + 12; ++p) {
            auto squatter = std::make_unique<QTcpServer>();
            squatter->listen(QHostAddress::LocalHost, p);
            squatters.push_back(std::move(squatter));
        }
        clearToasts(m_window.get());
        toggle->click();
        // The server exists this time but holds no port. Switched on and listening are two
        // separate states, and the status line has to tell them apart.
        QVERIFY(!m_window->services()->lanServer()->isListening());
        QVERIFY2(devices->hostStatusLabel()->text().startsWith(QStringLiteral("NOT LISTENING · Ports 8945 to 8956")),
                 qPrintable(devices->hostStatusLabel()->text()));
        QVERIFY(toastText(devices).startsWith(QLatin1String("LAN Host Server Not Started|")) ||
                toastText(m_window.get()).startsWith(QLatin1String("LAN Host Server Not Started|")));
        // Holding no port, the beacon announces none.
        QVERIFY(m_window->services()->lanBeacon());
        QVERIFY(m_window->services()->lanBeacon()->announcement().isEmpty());
        // A port frees and the switch is pressed again: the beacon names that port.
        // (Another program on this machine may take a freed port first; the
        // next one is freed then.)
        std::size_t freed = 5;
        for (; freed < squatters.size(); ++freed) {
            // Deleting the listener closes its port. The switch is still on from the failed start,
            // so the first click turns the host off and the second makes it look for a port again.
            squatters.at(freed).reset();
            toggle->click();
            toggle->click();
            if (m_window->services()->lanServer()->isListening()) break;
        }
        QVERIFY(m_window->services()->lanServer()->isListening());
        const quint16 held = m_window->services()->lanServer()->port();
        // The port must lie between 8950 and the one freed last, and its listener must be gone.
        // The range is tested first because it also keeps the index into squatters valid.
        QVERIFY2(held >= LanSyncServer::kFirstPort + 5 && held <= LanSyncServer::kFirstPort + freed &&
                     !squatters.at(held - LanSyncServer::kFirstPort),
                 qPrintable(QString::number(held)));
        QCOMPARE(QJsonDocument::fromJson(m_window->services()->lanBeacon()->announcement())
                     .object()
                     .value(QStringLiteral("port"))
                     .toInt(),
                 int(held));
    });
    m_group = QStringLiteral("pushes");
    row("dashboard refresh and sync", [this] {
        auto *dashboard = page<DashboardPage>("dashboard");
        QPushButton *refresh = nullptr;
        for (QPushButton *b : dashboard->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String("Refresh & sync latest updates")) refresh = b;
        QVERIFY(refresh);
        refresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(QStringLiteral("/sync/handshake")) > 0, 20000);
    });
    row("document payment pushes", [this] {
        // The window may still be syncing after it opens. That has to finish first, or its
        // requests could be taken for the push that this row waits for.
        waitUntilSyncIdle();
        const FinancialDocument invoice = saveInvoice();
        // Cleared after the invoice is saved, so that a request which the invoice itself caused
        // does not count as the payment's.
        m_standin.clearRequests();
        auto *documents = page<DocumentsPage>("documents");
        documents->setQuestions(&m_questions);
        // The dialog is accepted without a field being touched, so the payment recorded is the one
        // the dialog proposes.
        m_questions.dialogs = [](QDialog *) { return int(QDialog::Accepted); };
        documents->openReceivePaymentDialog(invoice);
        QTRY_VERIFY_WITH_TIMEOUT(pushed(), 20000);
    });
    row("bill payment pushes", [this] {
        waitUntilSyncIdle();
        ExpenseBill bill;
        bill.id = VaultDatabase::newUuid();
        bill.tenant_id = vault()->currentTenantId();
        bill.ref_number = QStringLiteral("BILL-0001");
        bill.vendor_name = QStringLiteral("Kenya Power");
        bill.subtotal = bill.total_amount = 3000;
        bill.status = QStringLiteral("unpaid");
        bill.expense_date = bill.due_date = vault()->today().toString(Qt::ISODate);
        QVERIFY(vault()->saveExpenseBill(bill, false));
        auto *accounting = page<AccountingPage>("accounting");
        accounting->setQuestions(&m_questions);
        m_questions.dialogs = [](QDialog *d) {
            // The dialog's own button is pressed, so its checks and its saving run as they would
            // for the operator. If the button is missing, the result stays at its starting value,
            // which is Rejected, and no payment is made.
            if (QPushButton *pay = buttonWithText(d, QStringLiteral("  Record Payment"))) pay->click();
            return d->result();
        };
        accounting->openPayBillDialog(bill);
        QTRY_VERIFY2_WITH_TIMEOUT(pushed(), qPrintable(toastText(m_window.get())), 20000);
    });
    row("Z closure pushes and backs up", [this] {
        // Backup on a Z report is switched on and upload off, so this row looks for the push and
        // the local file only. The row with the sealed Z report covers the upload.
        vault()->writeSecureValue(QLatin1String(backup::kOnZReportKey), QStringLiteral("1"));
        vault()->writeSecureValue(QLatin1String(backup::kAutoUploadKey), QStringLiteral("0"));
        waitUntilSyncIdle();
        auto *reports = page<ReportsPage>("reports");
        reports->setQuestions(&m_questions);
        m_questions.dialogs = [](QDialog *) { return int(QDialog::Accepted); };
        m_window->navigateTo(QStringLiteral("reports"));
        QPushButton *close = buttonWithText(reports, QStringLiteral("  Close Day && Issue Z-Report..."));
        QVERIFY(close);
        // Unlike that row, this one closes the day through the page, so the page itself has to
        // send the signal that the others emit by hand.
        close->click();
        QTRY_VERIFY2_WITH_TIMEOUT(pushed(), qPrintable(toastText(m_window.get())), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(safeFolderFiles().size(), 1, 20000);
        // The report's number is given out during the closure and is not known here, so just the
        // fixed part of the file name is checked.
        QVERIFY(safeFolderFiles().first().contains(QLatin1String("_zreport_")));
    });
}

// The class has Q_OBJECT and is defined in this source file, so the generated moc code is included
// below it. Without that include its slots would have no meta-object code and the program would
// not link.
QTEST_MAIN(TestSeamsInWindow)
#include "tst_seamsinwindow.moc"
