// One running instance per user. A second start hands its launch argument to
// the running one over a local socket and exits; the running one raises its
// window or passes the text on.
//
// The socket lives in a folder only this user can enter (the runtime folder,
// else a private folder of the user's own) and carries the user id in its name.
// Both ends check the other's credentials, so a socket held by another account
// never takes a launch and never sends one in.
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

// Full path of this user's socket; empty when no private folder can be had
// (the program then runs without handoffs).
QString singleInstanceSocketName();

// What a second start prints once it has handed over to the running one.
inline constexpr char kAlreadyRunningNotice[] =
    "Solvanta Desk is already running; its window was brought forward.";

// True when a running instance of this user took the text ("--raise" when the
// launch argument is empty): the caller then exits with code 0.
bool handOverToRunningInstance(const QString &launchArgument);

// Removes a stale socket of the name and listens, accepting only this user.
// Never null; a server that could not listen accepts no handoff.
QLocalServer *listenForOtherInstances();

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
