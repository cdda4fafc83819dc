#include "shell/mainwindow/ShellRegistry.h"

#include <QStringList>

namespace solvanta {

std::vector<PageEntry> shellPages()
{
    // Pages join here as they are built, in sidebar order.
    return {};
}

std::vector<DeskEntry> businessDesks()
{
    return {};
}

ShiftCheckInRunner shellShiftCheckIn()
{
    return {};
}

ShellSetup defaultShellSetup()
{
    ShellSetup setup;
    setup.pages = shellPages();
    setup.desks = businessDesks();
    setup.shiftCheckIn = shellShiftCheckIn();
    return setup;
}

const QStringList &shellPageOrder()
{
    static const QStringList order = {
        QStringLiteral("dashboard"), QStringLiteral("pos"),       QStringLiteral("inventory"),
        QStringLiteral("documents"), QStringLiteral("modules"),   QStringLiteral("accounting"),
        QStringLiteral("customers"), QStringLiteral("staff"),     QStringLiteral("reports"),
        QStringLiteral("analytics"), QStringLiteral("devices"),   QStringLiteral("sync"),
        QStringLiteral("settings")};
    return order;
}

} // namespace solvanta
