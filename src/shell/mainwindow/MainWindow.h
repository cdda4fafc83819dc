// The window of one signed-in session: brand header, page sidebar with the
// business modules, top bar, update banner, page stack, user dock, menu bar
// and tray. The session loop creates it after a sign-in and deletes it after
// sessionLoggedOut. Pages, desks and services join through the shell registry
// and ShellServices; what is not built is absent.
#pragma once

#include "shell/mainwindow/CaptureRouting.h"
#include "shell/mainwindow/ShellRegistry.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>


class QFrame;
class QTimer;
class QLabel;
class QPushButton;
class QScrollArea;
class QSystemTrayIcon;
class QToolButton;
class QVBoxLayout;

namespace solvanta {

class ApiClient;
class ElidingLabel;
class TitleLabel;
class LockOverlay;
class ShellServices;
class SidebarNavItem;
class SmoothStackedWidget;
class VaultDatabase;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(VaultDatabase *vault, ApiClient *api, ShellSetup setup = defaultShellSetup(),
               QWidget *parent = nullptr);
    ~MainWindow() override;

    VaultDatabase *vault() const { return m_vault; }
    ShellServices *services() const { return m_services; }
    LockOverlay *lockOverlay() const { return m_lock; }
    QString currentPageKey() const { return m_currentPageKey; }
    QString currentModuleKey() const { return m_currentModuleKey; }
    // A page is built when it is first shown or first asked for here, so
    // the window comes up with only the page it opens on. `page` builds it;
    // `builtPage` and `isPageBuilt` never do.
    QWidget *page(const QString &key);
    QWidget *builtPage(const QString &key) const { return m_pages.value(key); }
    bool isPageBuilt(const QString &key) const { return m_pages.contains(key); }
    SidebarNavItem *navItem(const QString &key) const { return m_navItems.value(key); }
    // Whether the window has the page (built or still to be built).
    bool hasPage(const QString &key) const { return m_navItems.contains(key); }
    QDialog *embeddedDialog() const { return m_embeddedDialog; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    bool isSigningOut() const { return m_signingOut; }
    // The operator's level of a permission key (Full Access without a vault).
    int level(const QString &key) const;

    // --- navigation and permissions ---
    void navigateTo(const QString &key);
    void applyShellPermissions();
    void refreshViewOnlyBadge();
    void refreshThemeIcons();
    void toggleTheme();
    // Calls a page's action when the page and the action exist; false otherwise.
    bool runPageAction(const QString &pageKey, const QString &action, const QString &argument = QString());
    bool pageHasAction(const QString &pageKey, const QString &action) const;

    // --- menus, modules and launching ---
    void rebuildMenuBar();
    void rebuildBusinessModuleSidebar();
    void rebuildHubModuleSidebar();
    void openQuickLauncher();
    void launchEmbeddedModule(const QString &key, const QString &title, std::function<void()> launcher,
                              bool viewOnly);
    void launchBusinessShortcut(const QString &key);
    void closeEmbeddedModule();
    // Whether a business module can be opened here: its desk is built.
    bool isModuleLaunchable(const QString &moduleKey) const;

    // --- branding and status ---
    void refreshBrandingAndLanguage();
    void refreshWindowTitle();
    void applyBusinessProfile();
    void onVaultCommitted(const QString &summary);
    // A sealed Z report: the end-of-day safe-folder backup and cloud upload,
    // as the backup settings ask.
    void onZReportSealed(const QString &zNumber);
    // The Cloud Sync button: a sync round now, and a toast saying so.
    void onCloudSyncClicked();
    // The first phone or terminal that reaches the LAN host in this window.
    void onLanClientConnected(const QString &clientIp, const QString &endpoint);
    // The phone pairing for live monitoring (top bar, menu, Cloud & Backups).
    void openLiveMonitor();
    // Every five minutes: the scheduled backup and the daily cloud copy when due.
    static constexpr int kBackupCheckIntervalMs = 300000;
    void refreshUpdateBanner();
    // The cloud refused a call with 401. When this session is a cloud sign-in
    // it has ended there (expired or revoked): a banner asks the owner to sign
    // in again. Nothing else changes: the desk keeps working offline.
    void onCloudSessionRefused();
    // The Cloud Sync button follows the sync engine.
    void onSyncStateChanged(int state, const QString &message, int pendingCount);
    void createTrayIcon();
    void refreshShiftButton();

    // --- session ---
    void openShiftCheckIn(bool fromStartup);
    void runStartupChecks();
    void openFirstLaunchWizard();
    // Whether the operator may run the first-launch wizard (it rewrites the
    // business profile).
    bool mayRunSetupWizard() const;
    void openRoleSwitcher();
    void onLockButtonClicked();
    // Ctrl+L and the menu: locks the screen, or, with no lock PIN set, says
    // where one is set.
    void lockScreen();
    bool isScreenLocked() const;
    void signOut();
    // Each built page puts aside what is the signed-in operator's before the
    // session ends; false when one keeps the session.
    bool handOverPages();
    Q_INVOKABLE void openSoftwareUpdaterDialog(bool autoCheck);
    Q_INVOKABLE void handleLaunchArgument(const QString &argument);

    // --- captures and scanner ---
    void routeSmartCapture(const SmartCapture &capture);
    void routeScannedCode(const QString &code);

    // Questions a sign-out asks; tests answer them. Yes clocks the open shift
    // out, No leaves it open, Cancel keeps the session.
    enum class EndShiftAnswer { Yes, No, Cancel };
    void setEndShiftQuestion(std::function<EndShiftAnswer(const QString &staffName, const QString &since)> ask)
    {
        m_askEndShift = std::move(ask);
    }

    // How long a sign-out waits for the print jobs out before it asks
    // whether to sign out anyway (letting them finish, or cancelling them).
    static constexpr int kPrintJobWaitMs = 20000;
    void setPrintJobWaitLimit(int milliseconds) { m_printJobWaitMs = milliseconds; }
    // The texts of that question's answers.
    static constexpr char kSignOutLettingJobsFinish[] = "Sign Out, Let Them Print";
    static constexpr char kSignOutCancellingJobs[] = "Cancel Print Jobs && Sign Out";
    static constexpr char kKeepWaitingForJobs[] = "Keep Waiting";

    // Keeps the window inside the free area of its screen: never larger than
    // it (the smallest size the window allows shrinks with it), moved into it
    // when it sticks out.
    void fitIntoScreen();

    // Whether the catalogue is being read ahead for the first switches; the
    // window tells catalogueRead() once it has been.
    bool catalogueArriving() const { return m_catalogueArriving; }

signals:
    void sessionLoggedOut();
    void catalogueRead();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class MainWindowFrame;
    friend class MainWindowMenus;

    void buildFrame();
    void buildUserDock(QVBoxLayout *sidebarLayout);
    void buildTopBar(QVBoxLayout *contentLayout);
    void buildUpdateBanner(QVBoxLayout *contentLayout);
    void buildCloudSessionBanner(QVBoxLayout *contentLayout);
    QWidget *addNavGroupLabel(const QString &caption);
    void registerPages();
    // Whether the business modules show under their header: as the user
    // last left them, or, before any choice, open while the pages under them
    // still fit the sidebar.
    bool moduleSectionFolded() const;
    void applyModuleSectionFold();
    void toggleModuleSectionFold();
    void addPage(const PageEntry &entry);
    // Whether the operator may open the page now (the hub: while a page it
    // launches into is open to them).
    bool mayOpenPage(const QString &pageKey) const;
    void buildNextPageWhileIdle();
    // Builds the page and lays it out and paints it once off screen, so that
    // its first showing only shows it.
    void makeReadyToShow(const QString &key);
    // Starts reading the catalogue and the customers' balances on workers
    // for the first switch to the till, the stock or the customers: the
    // balances once the catalogue is read, so that the till's reading has
    // the workers' heaps to itself while the window comes up. `catalogue`:
    // whether a page that shows it is there.
    void readAheadForFirstSwitches(bool catalogue);
    void catalogueReadAhead();
    const PageEntry *entryFor(const QString &key) const;
    void setPageTitle(const QString &title, bool translate);
    QString interfaceLanguage() const;
    void refreshUserDock();
    QString menuSignature() const;
    bool sidebarModuleVisible(const QString &pageKey, int levelOfPage) const;
    // The lock: a start that opens locked, and what the window itself keeps
    // from the operator while locked (its menu, tray and window actions).
    void lockAtStartWhenDue();
    void onLockChanged(bool locked);
    void sealWindowActions(bool locked);
    // While a restore writes beside the till, a sign-out or a close waits
    // for it with its progress in view, the window turning meanwhile, and
    // runs `then` once it has ended; false when no restore is under way.
    bool waitForRestore(void (MainWindow::*then)(), const QString &whatWaits);
    void closeAfterRestore();
    // While print jobs of the session are still out (a receipt, a drawer
    // pulse), a sign-out waits for the last one, the window turning and
    // saying so, and signs out then; false when none is out.
    bool waitForPrintJobs();
    // The wait has run past its limit: the question of what to do with them.
    void askAboutPrintJobs();
    void endPrintJobWait();

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    ShellSetup m_setup;
    ShellServices *m_services = nullptr;

    SmoothStackedWidget *m_stack = nullptr;
    QString m_currentPageKey = QStringLiteral("dashboard");
    QMap<QString, int> m_pageIndex;
    QMap<QString, SidebarNavItem *> m_navItems;
    QMap<QString, QString> m_pageTitles;
    QHash<QString, QWidget *> m_pages;
    QHash<QString, int> m_entryIndex; // into m_setup.pages
    QSet<QString> m_pagesBeingBuilt;   // a page's constructor asking for itself gets nothing
    QTimer *m_idlePageBuilder = nullptr; // set up with buildPagesWhenIdle, started by the first paint

    LockOverlay *m_lock = nullptr;
    QWidget *m_navColumn = nullptr;
    QVBoxLayout *m_navLayout = nullptr;
    QPushButton *m_moduleEditButton = nullptr;
    TitleLabel *m_pageTitle = nullptr;
    QLabel *m_workspaceLogo = nullptr;
    QLabel *m_workspaceTitle = nullptr;
    QLabel *m_workspaceRole = nullptr;
    QLabel *m_savedLabel = nullptr;
    QWidget *m_viewOnlyPill = nullptr;
    QPushButton *m_exitPreviewButton = nullptr;
    QPushButton *m_shiftButton = nullptr;
    QPushButton *m_phoneSyncButton = nullptr;
    QPushButton *m_cloudSyncButton = nullptr; // null without a sync engine
    QPushButton *m_modulesButton = nullptr;
    QPushButton *m_newSaleButton = nullptr;
    QPushButton *m_aboutButton = nullptr;
    QFrame *m_updateBanner = nullptr;
    QLabel *m_updateBannerText = nullptr;
    QPushButton *m_updateDismissButton = nullptr;
    QPushButton *m_updateInstallButton = nullptr;
    bool m_updateBannerDismissed = false;
    QFrame *m_cloudSessionBanner = nullptr;
    QLabel *m_cloudSessionBannerText = nullptr;
    QPushButton *m_cloudSessionDismissButton = nullptr;
    QPushButton *m_switchUserButton = nullptr;
    QPushButton *m_themeButton = nullptr;
    QPushButton *m_lockButton = nullptr;
    QLabel *m_avatar = nullptr;
    ElidingLabel *m_userName = nullptr;
    ElidingLabel *m_userSubtitle = nullptr;
    QWidget *m_groupCaption[3] = {nullptr, nullptr, nullptr};

    QWidget *m_hubContainer = nullptr;
    QVBoxLayout *m_hubLayout = nullptr;
    QWidget *m_moduleHeader = nullptr;
    QWidget *m_moduleContainer = nullptr;
    QVBoxLayout *m_moduleLayout = nullptr;
    QScrollArea *m_navScroll = nullptr;
    QToolButton *m_moduleFoldButton = nullptr;
    QString m_moduleFoldChoice; // "true" folded, "false" open, empty: no choice yet
    int m_moduleGroupCount = 0;
    QList<SidebarNavItem *> m_moduleEntries;
    QHash<QString, SidebarNavItem *> m_moduleEntryByKey;
    QList<SidebarNavItem *> m_hubEntries;
    QHash<QString, SidebarNavItem *> m_hubEntryByKey;
    QHash<QString, bool> m_groupExpanded;

    QWidget *m_moduleView = nullptr;
    QVBoxLayout *m_moduleViewLayout = nullptr;
    QPointer<QDialog> m_embeddedDialog;
    QString m_currentModuleKey;
    QString m_pendingKey;
    QString m_pendingTitle;
    std::function<void()> m_pendingLauncher;

    QSystemTrayIcon *m_tray = nullptr;
    bool m_lanToastShown = false;
    bool m_signingOut = false;
    bool m_waitingForRestore = false;
    bool m_waitingForPrints = false;
    // What the operator chose for the print jobs out, applied once nothing
    // else keeps the session (a cancelled clock-out question forgets it).
    enum class PrintJobsChoice { Wait, LetFinish, Cancel };
    PrintJobsChoice m_printJobsChoice = PrintJobsChoice::Wait;
    int m_printJobWaitMs = kPrintJobWaitMs;
    QTimer *m_printWaitLimit = nullptr;
    QPointer<QDialog> m_printJobsQuestion;
    QMetaObject::Connection m_printJobsEnded;
    bool m_placedOnScreen = false;
    bool m_idleBuildStarted = false;
    bool m_catalogueArriving = false; // its reading ahead under way
    bool m_balancesOwed = false;      // to be read ahead once the catalogue is
    QSet<QString> m_readyToShow; // pages shown, or made ready to show while idle
    bool m_startupChecksPending = false; // due while the screen was locked
    QString m_savedGeometry; // as last stored, so an unchanged window writes nothing
    std::function<EndShiftAnswer(const QString &, const QString &)> m_askEndShift;

    // What the last refresh applied, so a dataChanged redoes only what changed.
    QString m_appliedLogoText;
    bool m_logoApplied = false;
    QString m_appliedLanguage;
    QString m_appliedMenuSignature;
};

} // namespace solvanta
