// What the benchmarks of the main window share: the shell set up for a
// bench (the built pages and a light page under every other key, no
// network beyond loopback), a stored session that takes a start past the
// sign-in, and the first switch to a page in a window just built.
#pragma once

#include "ReferenceShop.h"

#include "records/Parties.h"
#include "shell/mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace solvanta::bench {

// Shows the window and lets it paint once.
inline void showAndPaint(QWidget &window)
{
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
}

// The pages that are built, and a light page under every other key, so
// navigation covers the real till and measures the shell's share elsewhere.
inline ShellSetup benchSetup()
{
    ShellSetup setup = defaultShellSetup();
    setup.startupChecks = false;
    setup.backgroundStart = false; // no update check: benchmarks stay on this computer
    setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
    const char *const groups[] = {kGroupDailySales, kGroupDailySales, kGroupDailySales, kGroupDailySales,
                                  kGroupDailySales, kGroupManagement, kGroupManagement, kGroupManagement,
                                  kGroupManagement, kGroupManagement, kGroupWorkspace,  kGroupWorkspace,
                                  kGroupWorkspace};
    int i = 0;
    for (const QString &key : shellPageOrder()) {
        const char *group = groups[i++];
        const bool built = std::any_of(setup.pages.cbegin(), setup.pages.cend(),
                                       [&key](const PageEntry &e) { return e.key == key; });
        if (built) continue;
        PageEntry entry;
        entry.key = key;
        entry.title = key;
        entry.group = QLatin1String(group);
        entry.glyph = 0xF200;
        entry.create = [](const ShellContext &, QWidget *parent) -> QWidget * {
            auto *page = new QFrame(parent);
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(new QLabel(QStringLiteral("Page"), page));
            return page;
        };
        setup.pages.push_back(entry);
    }
    return setup;
}

// The owner's session a start finds, with every right.
inline void storeSession(VaultDatabase &vault)
{
    UserProfile owner = vault.loadUserProfile();
    owner.id = QStringLiteral("bench-owner");
    owner.tenant_id = vault.currentTenantId();
    owner.name = QStringLiteral("Bench Owner");
    owner.role = QStringLiteral("owner");
    owner.permissions = QStringList{QStringLiteral("*")};
    vault.saveUserProfile(owner);
    vault.setAuthToken(QStringLiteral("local-owner-session-bench-owner"));
    vault.writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
}

// Turns the event loop for `ms` milliseconds: the window up and answering
// while the operator reaches for the page (its work on workers goes on).
inline void windowUpFor(int ms)
{
    QElapsedTimer up;
    up.start();
    while (up.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first switch to page `key` in a window just built over the shop in
// `folder`, opened just before, `upForMs` after the window was painted: what
// the page reads and lays out when it is first shown. `afterSwitch`, when
// given, runs untimed in the window just switched (to follow what the page
// goes on doing). False (with the reason in `state`) when it could not be
// measured.
inline bool timeFirstSwitch(benchmark::State &state, const QString &folder, const QString &key, int upForMs,
                            const std::function<void(MainWindow &)> &afterSwitch = {})
{
    state.PauseTiming();
    // The vault goes before the timing resumes: closing and freeing a shop's
    // books is not part of the switch.
    auto owned = std::make_unique<BenchVault>();
    BenchVault &vault = *owned;
    if (!vault.open(folder)) {
        state.SkipWithError("cannot open the shop");
        return false;
    }
    {
        MainWindow window(&vault, nullptr, benchSetup());
        showAndPaint(window);
        if (window.currentPageKey() == key) {
            state.SkipWithError("the window opened on this page");
            return false;
        }
        windowUpFor(upForMs);
        state.ResumeTiming();
        window.navigateTo(key);
        QCoreApplication::processEvents();
        window.repaint();
        state.PauseTiming();
        if (window.currentPageKey() != key) {
            state.SkipWithError("the page did not change");
            return false;
        }
        if (afterSwitch) afterSwitch(window);
        window.close();
    }
    vault.close();
    owned.reset();
    // What the window's teardown left for the next turns (its heap handed
    // back) runs here, not in the next first switch's timed turn.
    QCoreApplication::processEvents();
    state.ResumeTiming();
    return true;
}

} // namespace solvanta::bench
