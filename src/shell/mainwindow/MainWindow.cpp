// Construction of the main window and its wiring, in the order the rest of
// the window relies on.
#include "shell/mainwindow/MainWindow.h"

#include "data/VaultDatabase.h"
#include "platform/access/Permissions.h"
#include "platform/localisation/UiTranslation.h"
#include "services/cloud/SyncEngine.h"
#include "shell/LockOverlay.h"
#include "shell/mainwindow/ElidingLabel.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Navigation.h"
#include "uikit/NumericFilter.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/ScreenFit.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"
#include "uikit/WheelGuard.h"
#include "uikit/about/AboutOverlay.h"
#include "vault/ProcessHeap.h"
#include "vault/WorkerMemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <QTimer>

namespace solvanta {

namespace {

// The main window's last geometry (QWidget::saveGeometry, base64).
constexpr char kWindowGeometryKey[] = "main_window_geometry";

// Ctrl+K opens the quick launcher wherever the keyboard is in the window: a
// text field would otherwise keep the keys for itself (to delete to the end
// of its line) and the launcher would never open while one has the focus.
class QuickLaunchKeys : public QObject {
public:
    explicit QuickLaunchKeys(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_K)) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // Left unclaimed, the keys go to the window's shortcut.
        return widget && widget->window() == m_window;
    }

private:
    QWidget *m_window;
};

bool screenshotModeRequested()
{
    const QStringList args = QCoreApplication::arguments();
    return args.contains(QStringLiteral("--verify-ui-screenshots")) ||
           args.contains(QStringLiteral("--capture-help-shots"));
}

} // namespace

MainWindow::MainWindow(VaultDatabase *vault, ApiClient *api, ShellSetup setup, QWidget *parent)
    : QMainWindow(parent), m_vault(vault), m_api(api), m_setup(std::move(setup))
{
    if (m_vault) m_vault->ensureBuiltInRoles(m_vault->currentTenantId());
    // The catalogue is read on workers while the pages are built and the
    // window comes up, so the first switch to the till or the stock finds it
    // read. (The window asks again once shown, in case this reading could not
    // start or has been taken and overtaken meanwhile.)
    const auto built = [this](const char *key) {
        return std::any_of(m_setup.pages.cbegin(), m_setup.pages.cend(),
                           [key](const PageEntry &e) { return e.key == QLatin1String(key) && e.create; });
    };
    readAheadForFirstSwitches(built("pos") || built("inventory"));
    // A worker that ran out of memory (the catalogue read again, a pulled
    // page) rolled back and let go of it; the window says what was kept.
    if (m_vault)
        listenForOutOfMemory(*m_vault, this, [this](const QString &text) {
            showToast(this, QStringLiteral("Not enough memory"), text, true);
        });
    installSmartNumericInputFilter(qApp);
    installWheelFocusGuard(qApp);
    installHeadingRoomGuard(qApp);
    installDialogScreenFit(qApp);
    qApp->installEventFilter(new QuickLaunchKeys(this));
    // The folders last chosen in a file dialog are this computer's, kept in its vault.
    keepChosenFoldersIn(m_vault);

    const QString business = m_vault ? m_vault->loadTenantProfile().name : QString();
    setWindowTitle(QStringLiteral("%1 — %2").arg(QStringLiteral("Solvanta Desk"), business));
    setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta.png")));
    resize(1360, 860);
    setMinimumSize(1060, 680);
    // The size the user left the window at, on this machine.
    if (m_vault) {
        m_savedGeometry = m_vault->readSecureValue(QLatin1String(kWindowGeometryKey));
        if (!m_savedGeometry.isEmpty()) restoreGeometry(QByteArray::fromBase64(m_savedGeometry.toLatin1()));
    }
    menuBar()->setNativeMenuBar(false);
    menuBar()->show();

    m_services = new ShellServices(m_vault, m_api, this, m_setup.syncEngine);
    m_services->startLanHost(m_setup.lanListenAddress, m_setup.lanBeaconTarget);
    buildFrame();

    connect(m_exitPreviewButton, &QPushButton::clicked, this, [this]() {
        if (!m_vault) return;
        m_vault->setActiveRoleOverride(QString());
        showToast(this, QStringLiteral("Exited Role Preview"), QStringLiteral("Restored full access for your account."),
                  false);
    });
    connect(m_shiftButton, &QPushButton::clicked, this, [this]() { openShiftCheckIn(false); });
    connect(m_modulesButton, &QPushButton::clicked, this, &MainWindow::openQuickLauncher);
    connect(m_phoneSyncButton, &QPushButton::clicked, this, &MainWindow::openLiveMonitor);
    if (m_cloudSyncButton) connect(m_cloudSyncButton, &QPushButton::clicked, this, &MainWindow::onCloudSyncClicked);
    connect(m_aboutButton, &QPushButton::clicked, this, [this]() { AboutOverlay::showOverlay(this, 0); });
    connect(m_newSaleButton, &QPushButton::clicked, this, [this]() { navigateTo(QStringLiteral("pos")); });

    // The backup check runs for the window's life; the first comes five
    // minutes after sign-in.
    auto *backupCheck = new QTimer(this);
    backupCheck->setObjectName(QStringLiteral("BackupCheckTimer"));
    backupCheck->setInterval(kBackupCheckIntervalMs);
    connect(backupCheck, &QTimer::timeout, this,
            [this]() { runPageAction(QStringLiteral("sync"), QLatin1String(page_action::kScheduledBackup)); });
    backupCheck->start();

    // The lock covers the whole window, menu bar included.
    m_lock = new LockOverlay(m_vault, this);
    connect(m_lock, &LockOverlay::lockChanged, this, &MainWindow::onLockChanged);

    connect(m_switchUserButton, &QPushButton::clicked, this, &MainWindow::openRoleSwitcher);
    connect(m_lockButton, &QPushButton::clicked, this, &MainWindow::onLockButtonClicked);
    connect(m_themeButton, &QPushButton::clicked, this, &MainWindow::toggleTheme);
    if (m_vault) {
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &MainWindow::applyShellPermissions);
        connect(m_vault, &VaultDatabase::vaultCommitted, this, &MainWindow::onVaultCommitted);
        connect(m_vault, &VaultDatabase::dataChanged, this, &MainWindow::refreshWindowTitle);
    }

    createTrayIcon();
    if (m_setup.buildPagesWhenIdle) {
        m_idlePageBuilder = new QTimer(this);
        m_idlePageBuilder->setObjectName(QStringLiteral("IdlePageBuilder"));
        m_idlePageBuilder->setInterval(0);
        connect(m_idlePageBuilder, &QTimer::timeout, this, &MainWindow::buildNextPageWhileIdle);
    }

    applyShellPermissions();
    if (level(QStringLiteral("dashboard")) > 0 && hasPage(QStringLiteral("dashboard")))
        navigateTo(QStringLiteral("dashboard"));

    refreshThemeIcons();
    refreshShiftButton();
    refreshUpdateBanner();
    m_services->connectToWindow(this);
    if (m_setup.backgroundStart) m_services->scheduleStartup(this);

    refreshBrandingAndLanguage();
    refreshWindowTitle();
    if (m_setup.startupChecks && !screenshotModeRequested())
        QTimer::singleShot(380, this, &MainWindow::runStartupChecks);
    lockAtStartWhenDue();
}

MainWindow::~MainWindow()
{
    // An embedded dialog still waits in its own event loop inside a launcher;
    // it ends with its host page.
    m_embeddedDialog.clear();
    // Everything the window's pages held (their lists, models and widgets)
    // is freed once this destructor has returned; the heap would keep it as
    // the program's, with nothing left to show it, unless handed back on the
    // next turn (a sign-out, before the sign-in shows).
    if (qApp) QTimer::singleShot(0, qApp, &handBackFreeHeap);
}

int MainWindow::level(const QString &key) const
{
    if (!m_vault) return FullAccess;
    return permissionLevel(m_vault->currentPermissions(), key);
}

const PageEntry *MainWindow::entryFor(const QString &key) const
{
    const auto it = m_entryIndex.constFind(key);
    if (it == m_entryIndex.constEnd()) return nullptr;
    return &m_setup.pages[size_t(it.value())];
}

bool MainWindow::pageHasAction(const QString &pageKey, const QString &action) const
{
    const PageEntry *entry = entryFor(pageKey);
    return entry && hasPage(pageKey) && entry->actions.contains(action);
}

bool MainWindow::runPageAction(const QString &pageKey, const QString &action, const QString &argument)
{
    if (!pageHasAction(pageKey, action)) return false;
    // A refresh repaints what a page has drawn; one still to be built draws
    // afresh when it is built, so it is not built for it.
    if (!isPageBuilt(pageKey) && action == QLatin1String(page_action::kRefresh)) return true;
    QWidget *target = page(pageKey);
    if (!target) return false;
    entryFor(pageKey)->actions.value(action)(target, argument);
    return true;
}

QString MainWindow::interfaceLanguage() const
{
    if (!m_vault) return QStringLiteral("en");
    const QString profileLanguage = m_vault->loadTenantProfile().language;
    QString lang = m_vault->readSecureValue(QStringLiteral("app_language"), profileLanguage).trimmed();
    return lang.isEmpty() ? QStringLiteral("en") : lang;
}

void MainWindow::setPageTitle(const QString &title, bool translate)
{
    if (!m_pageTitle) return;
    // The retranslation of the whole window starts from the English caption.
    m_pageTitle->setProperty("sd_orig_text", title);
    m_pageTitle->setTitle(translate ? translateUi(title, interfaceLanguage()) : title);
}

void MainWindow::refreshUserDock()
{
    if (!m_vault || !m_userName) return;
    const QString name = m_vault->currentOperatorName();
    const QString subtitle = m_vault->currentOperatorSubtitle();
    m_userName->setFullText(name);
    const QString trimmed = name.trimmed();
    m_avatar->setText(trimmed.isEmpty() ? QStringLiteral("SD") : trimmed.left(2).toUpper());
    m_userSubtitle->setFullText(subtitle);
}

void MainWindow::fitIntoScreen()
{
    if (!m_setup.fitToScreen) return;
    QScreen *where = screen();
    if (!where) return;
    const QRect area = where->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize room = area.size().shrunkBy(frame);
    if (room.width() <= 0 || room.height() <= 0) return;
    setMinimumSize(std::min(1060, room.width()), std::min(680, room.height()));
    if (isMaximized() || isFullScreen()) return;
    QRect placed = geometry();
    placed.setSize(placed.size().boundedTo(room));
    QRect framed = placed.marginsAdded(frame);
    if (!area.contains(framed)) {
        if (!m_placedOnScreen) framed.moveCenter(area.center());
        framed.moveLeft(std::clamp(framed.left(), area.left(), area.right() + 1 - framed.width()));
        framed.moveTop(std::clamp(framed.top(), area.top(), area.bottom() + 1 - framed.height()));
        placed = framed.marginsRemoved(frame);
    }
    setGeometry(placed);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Now the screen is known: a window restored from a larger screen, or
    // the default size on a laptop, is brought inside. A window manager tells
    // the frame's size only once the frame is drawn; the window is checked
    // again then.
    fitIntoScreen();
    if (!m_placedOnScreen) {
        // The till is what an operator most often opens first, often at
        // once: it is made ready before the window's first paint, so that
        // switching to it then only shows it. The other pages wait for the
        // idle turns after the paint.
        const QString till = QStringLiteral("pos");
        if (m_idlePageBuilder && m_currentPageKey != till && hasPage(till) && mayOpenPage(till) &&
            !m_readyToShow.contains(till))
            makeReadyToShow(till);
        QTimer::singleShot(250, this, &MainWindow::fitIntoScreen);
        // The catalogue and the customers' balances are read on workers while
        // the window is up, so the first switch to the till, the stock or the
        // customers finds them read.
        QTimer::singleShot(0, this, [this]() {
            m_balancesOwed = hasPage(QStringLiteral("customers"));
            readAheadForFirstSwitches(hasPage(QStringLiteral("pos")) || hasPage(QStringLiteral("inventory")));
        });
    }
    m_placedOnScreen = true;
    // The window takes the keyboard as it appears (after the sign-in window
    // too), so F2, Ctrl+, and Ctrl+L work without a click into it first.
    if (!isMinimized()) {
        activateWindow();
        QTimer::singleShot(0, this, [this]() {
            if (!isVisible() || isMinimized()) return;
            raise();
            activateWindow();
            if (!focusWidget()) setFocus(Qt::ActiveWindowFocusReason);
        });
    }
}

void MainWindow::readAheadForFirstSwitches(bool catalogue)
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenantId = m_vault->currentTenantId();
    if (catalogue && !m_catalogueArriving) {
        // Told on the reading's worker; the window hears of it on its own
        // thread, and only while it is still there.
        QPointer<MainWindow> window(this);
        m_catalogueArriving = m_vault->readCatalogueAhead(tenantId, [window]() {
            QMetaObject::invokeMethod(
                qApp,
                [window]() {
                    if (window) window->catalogueReadAhead();
                },
                Qt::QueuedConnection);
        });
    }
    if (m_balancesOwed && !m_catalogueArriving) {
        m_balancesOwed = false;
        m_vault->readBalancesAhead(tenantId);
    }
}

void MainWindow::catalogueReadAhead()
{
    m_catalogueArriving = false;
    emit catalogueRead();
    // The pages that waited for the catalogue to be made ready to show.
    if (m_idlePageBuilder && m_idleBuildStarted && !m_idlePageBuilder->isActive() && !m_signingOut)
        m_idlePageBuilder->start();
    // The balances' reading begins here, on this thread (its connection reads
    // the schema as it begins): not in the turn the catalogue lands in, which
    // may be the very turn a page is switched to, but in a turn after it, so
    // that page is drawn first.
    if (m_balancesOwed && !m_signingOut)
        QTimer::singleShot(0, this, [this]() {
            if (m_balancesOwed && !m_signingOut) readAheadForFirstSwitches(false);
        });
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (!m_vault || !m_vault->isOpen()) return;
    const QString geometry = QString::fromLatin1(saveGeometry().toBase64());
    if (geometry == m_savedGeometry) return;
    m_savedGeometry = geometry;
    m_vault->writeSecureValue(QLatin1String(kWindowGeometryKey), geometry);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The other pages wait until the window has been painted once: its
    // first showing is not held up by pages nobody has asked for yet.
    if (event->type() == QEvent::Paint && m_idlePageBuilder && !m_idlePageBuilder->isActive() &&
        !m_idleBuildStarted) {
        m_idleBuildStarted = true;
        m_idlePageBuilder->start();
    }
    return handled;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_lock && m_lock->isLocked()) m_lock->setGeometry(rect());
}

} // namespace solvanta
