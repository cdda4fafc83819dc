// The launch arguments and deep links the program acts on. Anything else only
// raises the window and is logged; nothing of it reaches a shell or a file
// dialog.
#pragma once

#include <QString>

namespace solvanta {

struct LaunchRequest {
    enum Kind { None, Pos, NewInvoice, Sync, RestoreBackup };
    Kind kind = None;
    QString backupPath; // RestoreBackup: the existing file, absolute and canonical
};

// "--pos" / "solvanta://pos", "--new-invoice" / "solvanta://invoice", "--sync" /
// "solvanta://sync" (a link may go on with a path, a query or a fragment), or
// the path of an existing regular file ending in ".bkp" in any letter case.
LaunchRequest parseLaunchArgument(const QString &argument);

// The argument as a log line may show it: control characters replaced, at
// most 120 characters.
QString launchArgumentForLog(const QString &argument);

} // namespace solvanta
