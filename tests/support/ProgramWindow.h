// The main window as the program builds it over an open vault: the real page
// registry and services, no start-up checks or background start, the LAN
// host on loopback. Shown, for the tests of what its first seconds read.
#pragma once

#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"

#include <QHostAddress>

#include <memory>

namespace solvanta::test {

inline std::unique_ptr<MainWindow> programWindow(VaultDatabase *vault)
{
    ShellSetup setup = defaultShellSetup();
    setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
    setup.startupChecks = false;
    setup.backgroundStart = false;
    auto window = std::make_unique<MainWindow>(vault, nullptr, setup);
    window->show();
    return window;
}

} // namespace solvanta::test
