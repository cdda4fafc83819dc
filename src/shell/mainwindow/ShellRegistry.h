// How pages, industry desks and the staff check-in join the main window. A
// page that is not built is not listed: it gets no sidebar entry, no menu
// entry and no placeholder. Each page that is built adds one entry to
// shellPages() with its factory, its connections to the window and the
// actions the window's menus and shortcuts call on it.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace solvanta {

class ApiClient;
class MainWindow;
class ShellServices;
class SyncEngine;
class VaultDatabase;

// What a page factory gets.
struct ShellContext {
    VaultDatabase *vault = nullptr;
    ApiClient *api = nullptr;
    ShellServices *services = nullptr;
    MainWindow *window = nullptr;
};

// Sidebar groups, in sidebar order.
inline constexpr char kGroupDailySales[] = "DAILY SALES";
inline constexpr char kGroupManagement[] = "MANAGEMENT";
inline constexpr char kGroupWorkspace[] = "WORKSPACE";

// An action the window calls on a page: a settings section, a filter, a new
// document of a kind and the like. The text is the action's argument.
using PageAction = std::function<void(QWidget *page, const QString &argument)>;

// Names of the page actions the window uses.
namespace page_action {
inline constexpr char kShown[] = "shown";               // after navigation; argument: the filter
inline constexpr char kSection[] = "section";           // settings: "modules", "payments", "staff-ids",
                                                        // "tax", "hardware", "security"
inline constexpr char kNewDocument[] = "new-document";  // documents: the kind ("" = current tab)
inline constexpr char kFilter[] = "filter";             // documents: "type|status"; inventory: "low" / "all"
inline constexpr char kExportBackup[] = "export-backup";
inline constexpr char kRestoreBackup[] = "restore-backup"; // argument: the file
inline constexpr char kResetShop[] = "reset-shop";
inline constexpr char kProductionBatches[] = "production-batches";
inline constexpr char kConsignmentLoadout[] = "consignment-loadout";
inline constexpr char kShiftReport[] = "shift-report";  // reports: the attendance id
inline constexpr char kScannedCode[] = "scanned-code";  // till: the code
inline constexpr char kDarkModeSilently[] = "dark-mode-silently"; // settings: "true" / "false"
inline constexpr char kLoadSettings[] = "load-settings";
inline constexpr char kRefresh[] = "refresh";               // theme change: repaint what the page draws itself
inline constexpr char kQuickLauncher[] = "quick-launcher";  // industry hub: its own launcher, over the window
inline constexpr char kScheduledBackup[] = "scheduled-backup"; // backups: the periodic check
inline constexpr char kExitBackup[] = "exit-backup";            // backups: the backup of a window close
inline constexpr char kZReportBackup[] = "zreport-backup";      // backups: after a sealed Z; argument: the Z number
inline constexpr char kCloseDisplays[] = "close-displays";      // devices: the customer-facing windows
inline constexpr char kPrepare[] = "prepare";                   // while idle, before the first showing:
                                                                // build what the page first shows
} // namespace page_action

// One pinned industry-hub module, as the hub page lists it.
struct HubModuleEntry {
    QString key;
    QString code;
    QString title;
    std::function<void()> launcher;
};

struct PageEntry {
    QString key;   // "dashboard", "pos", … ; also the permission menu key unless permissionKey is set
    QString title; // sidebar label and top-bar title, in English
    int glyph = 0;
    QString shortcutHint;
    QString group; // one of the three sidebar groups
    QString permissionKey;
    std::function<QWidget *(const ShellContext &context, QWidget *parent)> create;
    // Connections from the page to the window (navigation requests and the like).
    std::function<void(QWidget *page, MainWindow *window)> connectToWindow;
    QHash<QString, PageAction> actions;
    // Run before the session ends (a sign-out), while its operator is still
    // signed in: the page puts aside what is theirs. False keeps the session
    // (the page has said why).
    std::function<bool(QWidget *page)> beforeSignOut;
    // What the page first shows is the catalogue: while the window waits, it
    // is made ready to show only once the catalogue's reading ahead has
    // landed (made ready before, it would read it all again at its first
    // showing).
    bool readyAfterCatalogue = false;
    // The industry hub page only: the modules pinned to the sidebar, in order.
    std::function<std::vector<HubModuleEntry>(QWidget *page)> pinnedHubModules;

    QString permission() const { return permissionKey.isEmpty() ? key : permissionKey; }
};

// An industry desk that a business module opens: built by the page that owns it.
struct DeskEntry {
    QString moduleKey; // one of the catalogue's module keys
    QString pageKey;   // the page that owns the builder ("pos", "inventory", "documents")
    std::function<void(QWidget *page)> open;
};

// What the staff side's start-of-day check-in dialog answers.
struct ShiftCheckInOutcome {
    bool accepted = false;
    bool signOutRequested = false;
    QString shiftReportAttendanceId;
};
using ShiftCheckInRunner = std::function<ShiftCheckInOutcome(QWidget *parent, bool fromStartup)>;

// Everything the main window is built from; the program uses the defaults.
struct ShellSetup {
    std::vector<PageEntry> pages;
    std::vector<DeskEntry> desks;
    ShiftCheckInRunner shiftCheckIn; // empty while the check-in dialog is not built
    bool startupChecks = true;       // the 380 ms wizard or check-in
    bool backgroundStart = true;     // the 450 ms update check and the other start-up single shots
    bool fitToScreen = true;         // kept inside the screen; the picture modes take their own size
    // Once the first window is painted, the other pages the operator may
    // open are built while the program waits, one per turn of the event
    // loop, so their first switch finds them built; then, one per turn again,
    // each page not yet shown is made ready to show (its `prepare` action,
    // then laid out and painted once off screen), so its first switch finds
    // its styling, layout and fonts made. Without it each page is built only
    // when it is first shown or asked for.
    bool buildPagesWhenIdle = true;
    // The session was signed in just now (the sign-in window), not taken from
    // the vault: with a lock PIN set, a stored session opens locked, this one
    // only when the program last ended locked.
    bool signedInNow = false;
    // Where the LAN host listens and its beacon announces: every IPv4
    // interface and the broadcast address; tests give loopback.
    QHostAddress lanListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress lanBeaconTarget = QHostAddress(QHostAddress::Broadcast);
    // The program's sync engine, which outlives the window (the replies of a
    // session's last pushes land after its sign-out). Null: a window built on
    // its own (a picture mode, a test) makes one of its own with its cloud client.
    SyncEngine *syncEngine = nullptr;
};

// The pages this program has, in sidebar order.
std::vector<PageEntry> shellPages();
// The industry desks this program has.
std::vector<DeskEntry> businessDesks();
// The hub and shortcut entries of the desks the desk tables declare.
std::vector<DeskEntry> industryDeskEntries();
// The check-in dialog of the staff side, or empty.
ShiftCheckInRunner shellShiftCheckIn();
ShellSetup defaultShellSetup();

// The fixed order of the thirteen page keys; the sidebar and the fallback
// after a permission change follow it.
const QStringList &shellPageOrder();

} // namespace solvanta
