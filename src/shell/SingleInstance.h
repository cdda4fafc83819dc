// One running instance per user and data folder. A second start hands its
// launch argument to the running one over a local socket and exits; the running
// one raises its window or passes the text on.
//
// The socket lives in a private folder of the user's own under the temporary
// folder, never in the runtime folder: XDG_RUNTIME_DIR is set in a desktop
// session and unset in a terminal or a service, and two starts on one vault
// must meet whichever way each was started. Its name carries the user id and a
// digest of the data folder, so two accounts, or two data folders of one
// account, never share it. Both ends check the other's credentials, so a
// socket held by another account never takes a launch and never sends one in.
#pragma once

#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QObject;
class QWidget;

namespace solvanta {

inline constexpr char kDesktopFileName[] = "com.solvanta.desk";
// Asks the running instance to bring its window forward.
inline constexpr char kRaiseLaunchText[] = "--raise";
// Each of the two waits of a handoff, in milliseconds.
inline constexpr int kHandoffWaitMs = 250;

// The folder the vault lives in (the application-data folder).
QString defaultDataFolder();

// Full path of the socket of this user and data folder; empty when no private
// folder can be had (the program then runs without handoffs).
QString singleInstanceSocketName(const QString &dataFolder = defaultDataFolder());

// What a second start prints once it has handed over to the running one.
inline constexpr char kAlreadyRunningNotice[] =
    "Solvanta Desk is already running; its window was brought forward.";

// True when a running instance of this user and data folder took the text ("--raise" when the
// launch argument is empty): the caller then exits with code 0.
bool handOverToRunningInstance(const QString &launchArgument,
                               const QString &dataFolder = defaultDataFolder());

// Removes a stale socket of the name and listens, accepting only this user.
// Never null; a server that could not listen accepts no handoff.
QLocalServer *listenForOtherInstances(const QString &dataFolder = defaultDataFolder());

// Takes every pending connection of the server; each text that arrives goes to
// deliverLaunchText with the window current at that moment.
void onSingleInstanceConnection(QLocalServer *server, QObject *context,
                                const std::function<QWidget *()> &currentWindow);
void onSingleInstanceMessage(QLocalSocket *connection, const std::function<QWidget *()> &currentWindow);

// "--raise" (exactly) brings the window to the front in its normal size; any
// other text goes to the window's handleLaunchArgument. Dropped without a window.
void deliverLaunchText(QWidget *window, const QString &text);

// True when the process at the other end of a connected local socket runs as
// this user.
bool localPeerIsThisUser(qintptr descriptor);

} // namespace solvanta
