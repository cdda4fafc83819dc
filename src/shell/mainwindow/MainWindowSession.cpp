// The session around the pages: start-up checks, the shift, the first-launch
// wizard, the operator switch and the lock, launch arguments, captures,
// sign-out and the window's close.
#include "shell/mainwindow/MainWindow.h"

#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintQueue.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "platform/access/Permissions.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/LaunchArguments.h"
#include "shell/mainwindow/RoleSwitcherDialog.h"
#include "shell/mainwindow/ShellServices.h"
#include "services/cloud/SyncEngine.h"
#include "shell/updater/SoftwareUpdaterDialog.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "uikit/ModuleHost.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "vault/TillHold.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace solvanta {

Q_LOGGING_CATEGORY(lcShell, "solvanta.shell")

void MainWindow::runStartupChecks()
{
    if (!m_vault || !m_vault->isOpen() || m_signingOut) return;
    // Behind the lock nothing opens; the checks wait for the unlock.
    if (isScreenLocked()) {
        m_startupChecksPending = true;
        return;
    }
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--verify-ui-screenshots")) || args.contains(QStringLiteral("--capture-help-shots")))
        return;
    // The wizard rewrites the business profile: only an operator with full
    // rights on it is asked; the others wait for one who has them.
    if (m_vault->readSecureValue(QStringLiteral("first_launch_wizard_completed")) != QLatin1String("true") &&
        mayRunSetupWizard())
        openFirstLaunchWizard();
    if (!m_vault->hasShiftCheckInToday() && m_setup.shiftCheckIn) openShiftCheckIn(true);
}

bool MainWindow::mayRunSetupWizard() const
{
    return m_vault && level(QStringLiteral("settings.business")) == FullAccess;
}

void MainWindow::openFirstLaunchWizard()
{
    if (!m_vault || !mayRunSetupWizard()) return;
    // The receipt format is the receipt printer's paper, kept by the hardware
    // manager (which also keeps "receipt_format" in step with it).
    WizardDeviceSettings devices;
    if (HardwareManager *hardware = m_services ? m_services->hardware() : nullptr) {
        const QPointer<HardwareManager> manager(hardware);
        devices.loadPaperWidth = [manager]() {
            return manager ? manager->loadConfig().receipt_paper_width : QString();
        };
        devices.savePaperWidth = [manager](const QString &paperWidth) {
            if (!manager) return;
            PosHardwareConfig config = manager->loadConfig();
            config.receipt_paper_width = paperWidth;
            manager->saveConfig(config);
        };
    }
    // The fiscal box and the seller PIN are the fiscal service's profile: the
    // one Settings › KRA & Tax shows and the receipts print.
    if (FiscalDeviceManager *fiscal = m_services ? m_services->fiscal() : nullptr) {
        const QPointer<FiscalDeviceManager> manager(fiscal);
        devices.loadFiscalEnabled = [manager]() { return manager && manager->loadConfig().enabled; };
        devices.loadTaxpayerPin = [manager]() { return manager ? manager->loadConfig().taxpayer_pin : QString(); };
        devices.saveFiscal = [manager, vault = m_vault](bool enabled, const QString &profileKey,
                                                        const QString &taxpayerPin) {
            if (!manager) return;
            FiscalDeviceConfig config = manager->loadConfig();
            // A new country's regime brings its own endpoint, unless another was entered.
            if (config.profile_key != profileKey &&
                config.endpoint_url == fiscalRegimeEndpoint(vault, findFiscalRegime(config.profile_key)))
                config.endpoint_url = fiscalRegimeEndpoint(vault, findFiscalRegime(profileKey));
            config.enabled = enabled;
            config.profile_key = profileKey;
            config.taxpayer_pin = taxpayerPin;
            manager->saveConfig(config);
        };
    }
    FirstLaunchWizardDialog wizard(m_vault, this, devices);
    wizard.setAllowedSections(level(QStringLiteral("modules.manage")) == FullAccess,
                              level(QStringLiteral("settings.fiscal")) == FullAccess);
    connect(&wizard, &FirstLaunchWizardDialog::customizationApplied, this, &MainWindow::applyBusinessProfile);
    wizard.exec();
}

void MainWindow::openShiftCheckIn(bool fromStartup)
{
    if (!m_vault || !m_setup.shiftCheckIn) return;
    const bool before = m_vault->findActiveShift();
    const ShiftCheckInOutcome outcome = m_setup.shiftCheckIn(this, fromStartup);
    if (outcome.signOutRequested) {
        if (!handOverPages()) return;
        m_signingOut = true;
        m_services->stopForSignOut();
        m_vault->clearSession();
        emit sessionLoggedOut();
        return;
    }
    refreshShiftButton();
    if (!outcome.shiftReportAttendanceId.isEmpty() && hasPage(QStringLiteral("reports"))) {
        navigateTo(QStringLiteral("reports"));
        runPageAction(QStringLiteral("reports"), QLatin1String(page_action::kShiftReport),
                      outcome.shiftReportAttendanceId);
        return;
    }
    if (!outcome.accepted) return;
    const bool after = m_vault->findActiveShift();
    if (!before && after)
        showToast(this, QStringLiteral("Clocked in for today"), QStringLiteral("Shift attendance recorded and synced live."),
                  false);
    else if (before && !after)
        showToast(this, QStringLiteral("Clocked out"), QStringLiteral("End-of-shift time recorded and synced live."), false);
}

void MainWindow::openRoleSwitcher()
{
    if (!m_vault) return;
    RoleSwitcherDialog dialog(m_vault, this);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        // The shift chip names the shift of whoever works the till now.
        refreshShiftButton();
        showToast(this, QStringLiteral("Switched Active User"),
                  m_vault->currentOperatorName() + QStringLiteral(" · ") + m_vault->currentRoleLabel(), false);
    } else if (dialog.signOutWanted()) {
        signOut();
    }
}

void MainWindow::onLockButtonClicked()
{
    if (!m_vault) return;
    if (!m_vault->readSecureValue(QLatin1String(kVaultPinHashKey)).isEmpty()) {
        if (m_lock) m_lock->lockNow();
        return;
    }
    if (hasPage(QStringLiteral("settings")) && level(QStringLiteral("settings")) > 0 &&
        level(QStringLiteral("settings.security")) > 0) {
        navigateTo(QStringLiteral("settings"));
        showToast(this, QStringLiteral("Set up a Screen Lock PIN"),
                  QStringLiteral("Create a 4-digit PIN in Settings to lock your screen anytime."), true);
        return;
    }
    openRoleSwitcher();
}

void MainWindow::lockScreen()
{
    if (!m_vault || !m_lock) return;
    if (!m_vault->readSecureValue(QLatin1String(kVaultPinHashKey)).isEmpty()) {
        m_lock->lockNow();
        return;
    }
    showToast(this, QStringLiteral("Set up a Screen Lock PIN"),
              QStringLiteral("Create a 4-digit PIN in Settings to lock your screen anytime."), true);
}

bool MainWindow::isScreenLocked() const
{
    return m_lock && m_lock->isLocked();
}

void MainWindow::lockAtStartWhenDue()
{
    if (!m_vault || !m_vault->isOpen() || !m_lock) return;
    // With a lock PIN set, a session taken from the vault opens locked (the
    // program may have been quit or killed with nobody at the till), and so
    // does any start after the program ended locked; a sign-in made just now
    // has proved its account and opens the workspace. Without a PIN there is
    // no lock (lockNow does nothing).
    const bool leftLocked = LockOverlay::wasLeftLocked(m_vault);
    if (!m_setup.signedInNow || leftLocked) m_lock->lockNow();
    if (leftLocked && !m_lock->isLocked()) m_vault->deleteSecureValue(QLatin1String(kScreenLockedKey));
}

void MainWindow::onLockChanged(bool locked)
{
    sealWindowActions(locked);
    if (!locked && m_startupChecksPending) {
        m_startupChecksPending = false;
        QTimer::singleShot(0, this, &MainWindow::runStartupChecks);
    }
}

void MainWindow::sealWindowActions(bool locked)
{
    // The overlay disables and covers the window's widgets; the actions of
    // the menu bar, the tray menu and the window itself are disabled here, so
    // neither a shortcut nor a trigger reaches them. Each keeps its own state
    // for the unlock (an entry greyed out for the role stays greyed out).
    static constexpr char kEnabledBeforeLock[] = "sd_enabledBeforeLock";
    QList<QAction *> actions = menuBar()->findChildren<QAction *>();
    if (m_tray && m_tray->contextMenu()) actions += m_tray->contextMenu()->findChildren<QAction *>();
    actions += findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    // Disabled with its state kept, or given back as it was kept.
    const auto hold = [locked](auto *item) {
        const QVariant before = item->property(kEnabledBeforeLock);
        if (locked && !before.isValid()) {
            item->setProperty(kEnabledBeforeLock, item->isEnabled());
            item->setEnabled(false);
        } else if (!locked && before.isValid()) {
            item->setProperty(kEnabledBeforeLock, QVariant());
            item->setEnabled(before.toBool());
        }
    };
    for (QAction *action : std::as_const(actions)) {
        // The entry of a menu follows its menu, which the lock disables with the menu bar.
        if (!action->menu()) hold(action);
    }
    for (QShortcut *shortcut : findChildren<QShortcut *>(Qt::FindDirectChildrenOnly)) hold(shortcut);
}

bool MainWindow::handOverPages()
{
    for (const PageEntry &entry : m_setup.pages) {
        QWidget *built = m_pages.value(entry.key);
        if (built && entry.beforeSignOut && !entry.beforeSignOut(built)) return false;
    }
    return true;
}

bool MainWindow::waitForRestore(void (MainWindow::*then)(), const QString &whatWaits)
{
    // A restore, or a catalogue or books import, writing beside the till.
    if (!m_vault || tillHeldBy(*m_vault).title.isEmpty()) return false;
    if (m_waitingForRestore) return true;
    m_waitingForRestore = true;
    const bool restore = m_vault->restoreUnderWay();
    if (auto *progress = findChild<QWidget *>(QStringLiteral("RestoreProgress"))) {
        progress->show();
        progress->raise();
        progress->activateWindow();
    }
    const bool books = tillHeldBy(*m_vault).title == QLatin1String(kBooksImportHoldsTillTitle);
    showToast(this,
              restore ? QStringLiteral("A backup is being restored")
              : books ? QStringLiteral("The books are being imported")
                      : QStringLiteral("Products are being imported"),
              whatWaits.arg(restore ? QStringLiteral("the restore") : QStringLiteral("the import")), true);
    auto *poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this, poll, then] {
        if (m_vault && !tillHeldBy(*m_vault).title.isEmpty()) return;
        poll->deleteLater();
        m_waitingForRestore = false;
        (this->*then)();
    });
    poll->start();
    return true;
}

bool MainWindow::waitForPrintJobs()
{
    // The session's print worker goes with the window, and its end waits for
    // every job handed in: waited for here instead, so no receipt is lost
    // and the window is not held up while the printer takes its time.
    PrintQueue *queue = m_services ? m_services->printQueue() : nullptr;
    if (!queue || queue->pendingJobs() == 0) return false;
    // The operator chose to sign out with the jobs still out.
    if (m_printJobsChoice != PrintJobsChoice::Wait) return false;
    if (m_waitingForPrints) return true;
    m_waitingForPrints = true;
    showToast(this, QStringLiteral("Printing is under way"),
              QStringLiteral("You are signed out once the print jobs have ended."), true);
    m_printJobsEnded = connect(queue, &PrintQueue::jobFinished, this, [this, queue] {
        if (queue->pendingJobs() > 0) return;
        endPrintJobWait();
        signOut();
    });
    // A printer that never answers must not keep the session for ever.
    if (!m_printWaitLimit) {
        m_printWaitLimit = new QTimer(this);
        m_printWaitLimit->setSingleShot(true);
        connect(m_printWaitLimit, &QTimer::timeout, this, &MainWindow::askAboutPrintJobs);
    }
    m_printWaitLimit->start(m_printJobWaitMs);
    return true;
}

void MainWindow::endPrintJobWait()
{
    disconnect(m_printJobsEnded);
    if (m_printWaitLimit) m_printWaitLimit->stop();
    // The jobs ended while the question was up: it has nothing left to ask.
    if (m_printJobsQuestion) m_printJobsQuestion->deleteLater();
    m_printJobsQuestion.clear();
    m_waitingForPrints = false;
}

void MainWindow::askAboutPrintJobs()
{
    PrintQueue *queue = m_services ? m_services->printQueue() : nullptr;
    if (!m_waitingForPrints || !queue || m_printJobsQuestion) return;
    const QStringList out = queue->jobsOut();
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Print Jobs Still Out"),
        QStringLiteral("The printer has not taken these print jobs in %1 seconds:\n\n%2\n\n"
                       "\"%3\" signs you out now; the jobs print when the printer answers.\n"
                       "\"%4\" drops the jobs not yet sent and signs you out; a job already being sent "
                       "cannot be taken back from the print service.\n"
                       "\"%5\" keeps you signed in and waits again.")
            .arg(m_printJobWaitMs / 1000)
            .arg(out.join(QLatin1Char('\n')))
            .arg(QString::fromLatin1(kSignOutLettingJobsFinish),
                 QString::fromLatin1(kSignOutCancellingJobs).replace(QStringLiteral("&&"), QStringLiteral("&")),
                 QString::fromLatin1(kKeepWaitingForJobs)),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("PrintJobsOutQuestion"));
    QAbstractButton *letFinish = box->addButton(QString::fromLatin1(kSignOutLettingJobsFinish), QMessageBox::AcceptRole);
    QAbstractButton *cancel = box->addButton(QString::fromLatin1(kSignOutCancellingJobs), QMessageBox::DestructiveRole);
    QPushButton *wait = box->addButton(QString::fromLatin1(kKeepWaitingForJobs), QMessageBox::RejectRole);
    box->setDefaultButton(wait);
    box->setEscapeButton(wait);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_printJobsQuestion = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, letFinish, cancel](QAbstractButton *pressed) {
        m_printJobsQuestion.clear();
        if (pressed != letFinish && pressed != cancel) {
            // Keep Waiting: asked again after as long again.
            if (m_waitingForPrints && m_printWaitLimit) m_printWaitLimit->start(m_printJobWaitMs);
            return;
        }
        m_printJobsChoice = pressed == cancel ? PrintJobsChoice::Cancel : PrintJobsChoice::LetFinish;
        endPrintJobWait();
        signOut();
    });
    box->open();
}

void MainWindow::signOut()
{
    if (!m_vault || m_signingOut) return;
    // A restore writing beside the till ends whole first; the window keeps
    // answering meanwhile.
    if (waitForRestore(&MainWindow::signOut, QStringLiteral("You are signed out once %1 has ended."))) return;
    if (waitForPrintJobs()) return;
    // First, while the operator is still signed in: a cart in the till is
    // held under their name (or the cashier stays to finish a paid one).
    // Anything that keeps the session from here forgets a choice about the
    // print jobs: they stay in this session's queue, nothing dropped.
    auto keepSession = [this] { m_printJobsChoice = PrintJobsChoice::Wait; };
    if (!handOverPages()) return keepSession();
    AttendanceRecord shift;
    if (m_vault->findActiveShift(&shift)) {
        const QString since = shift.check_in.mid(11, 5);
        EndShiftAnswer answer = EndShiftAnswer::Yes;
        if (m_askEndShift) {
            answer = m_askEndShift(shift.staff_name, since);
        } else {
            const auto button = QMessageBox::question(
                this, QStringLiteral("End Shift Before Signing Out?"),
                QStringLiteral("%1 is still clocked in on shift since %2.\n\nWould you like to Clock Out before "
                               "signing out?")
                    .arg(shift.staff_name, since),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            answer = button == QMessageBox::Yes  ? EndShiftAnswer::Yes
                     : button == QMessageBox::No ? EndShiftAnswer::No
                                                 : EndShiftAnswer::Cancel;
        }
        if (answer == EndShiftAnswer::Cancel) return keepSession();
        if (answer == EndShiftAnswer::Yes) {
            m_vault->clockOutShift(shift.id);
            // The clock-out goes up now, while the session still holds its token.
            if (SyncEngine *sync = m_services ? m_services->syncEngine() : nullptr) sync->pushPendingChangesNow();
        }
    }
    m_signingOut = true;
    // Signing out past a stalled printer: the jobs (or the one being sent,
    // when the rest were cancelled) finish on their own, beyond this window.
    if (m_printJobsChoice != PrintJobsChoice::Wait)
        m_services->letPrintJobsGo(m_printJobsChoice == PrintJobsChoice::Cancel);
    closeEmbeddedModule();
    runPageAction(QStringLiteral("devices"), QLatin1String(page_action::kCloseDisplays));
    m_services->stopForSignOut();
    m_vault->clearSession();
    emit sessionLoggedOut();
}

void MainWindow::closeAfterRestore()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (waitForRestore(&MainWindow::closeAfterRestore,
                       QStringLiteral("Solvanta Desk closes once %1 has ended."))) {
        event->ignore();
        return;
    }
    closeEmbeddedModule();
    runPageAction(QStringLiteral("devices"), QLatin1String(page_action::kCloseDisplays));
    m_services->stopForClose();
    if (!m_signingOut) runPageAction(QStringLiteral("sync"), QLatin1String(page_action::kExitBackup));
    if (m_vault) m_vault->checkpoint();
    if (m_tray) m_tray->hide();
    event->accept();
    if (!m_signingOut) QCoreApplication::quit();
}

void MainWindow::openSoftwareUpdaterDialog(bool autoCheck)
{
    UpdateChecker *updates = m_services ? m_services->updateChecker() : nullptr;
    if (!updates) return;
    SoftwareUpdaterDialog dialog(updates, this);
    connect(&dialog, &SoftwareUpdaterDialog::checkFinished, this, &MainWindow::refreshUpdateBanner);
    if (autoCheck) dialog.checkLiveSoon();
    dialog.exec();
}

void MainWindow::handleLaunchArgument(const QString &argument)
{
    if (argument.trimmed().isEmpty()) return;
    showNormal();
    raise();
    activateWindow();
    // A locked window only comes forward: no request of a second start or
    // of the desktop runs behind the lock.
    if (isScreenLocked()) {
        qCInfo(lcShell) << "Ignored launch argument while the screen is locked" << launchArgumentForLog(argument);
        return;
    }
    const LaunchRequest request = parseLaunchArgument(argument);
    switch (request.kind) {
    case LaunchRequest::Pos:
        navigateTo(QStringLiteral("pos"));
        return;
    case LaunchRequest::NewInvoice:
        if (m_vault && level(QStringLiteral("documents")) > 0 &&
            level(QStringLiteral("documents.invoices")) == FullAccess &&
            pageHasAction(QStringLiteral("documents"), QLatin1String(page_action::kNewDocument))) {
            navigateTo(QStringLiteral("documents"));
            runPageAction(QStringLiteral("documents"), QLatin1String(page_action::kNewDocument));
        }
        return;
    case LaunchRequest::Sync:
        // The same right that enables the Cloud Sync button: a desktop link or
        // a second start must not let a cashier push the shop's books out.
        if (m_vault && level(QStringLiteral("sync.cloud")) == FullAccess) {
            if (SyncEngine *sync = m_services ? m_services->syncEngine() : nullptr) sync->synchronizeNow();
        }
        return;
    case LaunchRequest::RestoreBackup:
        if (m_vault && level(QStringLiteral("sync.backups")) == FullAccess) {
            if (pageHasAction(QStringLiteral("sync"), QLatin1String(page_action::kRestoreBackup))) {
                navigateTo(QStringLiteral("sync"));
                runPageAction(QStringLiteral("sync"), QLatin1String(page_action::kRestoreBackup), request.backupPath);
            } else {
                qCInfo(lcShell) << "Launch argument names a backup file; this build has no backup restore";
            }
        } else {
            showToast(this, QStringLiteral("Access restricted"),
                      QStringLiteral("Only the Business Owner can restore encrypted backups."), true);
        }
        return;
    case LaunchRequest::None:
        if (argument.trimmed() != QLatin1String("--raise"))
            qCInfo(lcShell) << "Ignored launch argument" << launchArgumentForLog(argument);
        return;
    }
}

void MainWindow::routeSmartCapture(const SmartCapture &capture)
{
    // A locked screen takes nothing: its PIN field is not a field to fill.
    if (m_lock && m_lock->isLocked()) return;
    QWidget *target = QApplication::activeModalWidget();
    if (!target && m_embeddedDialog) target = m_embeddedDialog;
    if (!target && m_stack) target = m_stack->currentWidget();
    if (target && target == builtPage(QStringLiteral("devices"))) target = nullptr;

    CaptureFill fill;
    if (target) fill = fillFromCapture(target, capture, m_lock);

    const QString barcode = capture.text(QStringLiteral("barcode"));
    if (fill.count == 0 && !barcode.isEmpty() && m_vault && level(QStringLiteral("pos")) >= 1 &&
        pageHasAction(QStringLiteral("pos"), QLatin1String(page_action::kScannedCode))) {
        if (m_currentPageKey != QLatin1String("pos")) navigateTo(QStringLiteral("pos"));
        runPageAction(QStringLiteral("pos"), QLatin1String(page_action::kScannedCode), barcode);
        showToast(this, QStringLiteral("Phone Barcode Scanned to POS"), barcode, false);
        return;
    }
    const QString plate = capture.text(QStringLiteral("plate"));
    const QString idNumber = capture.text(QStringLiteral("id_number"));
    const QString fullName = capture.text(QStringLiteral("full_name"));
    QString summary;
    if (!plate.isEmpty())
        summary = plate;
    else if (!idNumber.isEmpty())
        summary = fullName.isEmpty() ? idNumber : fullName + QStringLiteral(" (") + idNumber + QLatin1Char(')');
    else if (!barcode.isEmpty())
        summary = barcode;
    else
        summary = capture.rawText;
    if (!summary.isEmpty() && QApplication::clipboard()) QApplication::clipboard()->setText(summary);
    if (fill.count == 0) {
        showToast(this, QStringLiteral("Smart Capture Received (") + capture.kind.toUpper() + QLatin1Char(')'),
                  summary.isEmpty() ? QStringLiteral("Saved in Devices & IoT capture log.")
                                    : summary + QStringLiteral(" — copied to clipboard & ready to autofill."),
                  false);
    } else {
        showToast(this,
                  QStringLiteral("Smart Capture Autofilled (%1 field%2)")
                      .arg(fill.count)
                      .arg(fill.count == 1 ? QString() : QStringLiteral("s")),
                  fill.filled.join(QStringLiteral("  ·  ")), false);
    }
}

void MainWindow::routeScannedCode(const QString &code)
{
    if (m_lock && m_lock->isLocked()) return;
    if (QApplication::activeModalWidget()) {
        routeSmartCapture(makeSmartCapture(scannedCodeKind(code, {}), code));
        return;
    }
    if (m_currentPageKey != QLatin1String("pos") && m_vault && level(QStringLiteral("pos")) >= 1 &&
        hasPage(QStringLiteral("pos")))
        navigateTo(QStringLiteral("pos"));
    runPageAction(QStringLiteral("pos"), QLatin1String(page_action::kScannedCode), code);
}

} // namespace solvanta
