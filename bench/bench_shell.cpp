// The main window at reference-shop scale, offscreen: a cold start from
// opening the vault to the window shown (the sign-in skipped by a stored
// session), switching pages, and the window's refresh after a dataChanged.
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include "shell/mainwindow/MainWindow.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

const QString kFolder = QStringLiteral(SOLVANTA_BENCH_DATA "/reference-shop");

// Shows the window and lets it paint once.
void showAndPaint(QWidget &window)
{
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
}

// The pages that are built, and a light page under every other key, so
// navigation covers the real till and measures the shell's share elsewhere.
ShellSetup benchSetup()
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

void storeSession(VaultDatabase &vault)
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

// From opening the workspace to the window shown: the vault open (integrity
// check and snapshot included), the stored session read, the window built,
// shown and painted.
void BM_ColdStart_VaultOpenToWindowShown(benchmark::State &state)
{
    for (auto _ : state) {
        BenchVault vault;
        QString error;
        if (!vault.open(kFolder, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        if (vault.authToken().isEmpty()) {
            state.SkipWithError("no stored session");
            break;
        }
        {
            MainWindow window(&vault, nullptr, benchSetup());
            showAndPaint(window);
            state.PauseTiming();
        }
        vault.close();
        state.ResumeTiming();
    }
}

// The vault's share of the cold start: the open alone (integrity check and
// recovery snapshot of the reference shop included).
void BM_ColdStart_VaultOpenOnly(benchmark::State &state)
{
    for (auto _ : state) {
        BenchVault vault;
        if (!vault.open(kFolder)) {
            state.SkipWithError("cannot open the reference shop");
            break;
        }
        state.PauseTiming();
        vault.close();
        state.ResumeTiming();
    }
}

// The window alone, over an open workspace.
void BM_MainWindow_BuildAndShow(benchmark::State &state)
{
    BenchVault vault;
    if (!vault.open(kFolder)) {
        state.SkipWithError("cannot open the reference shop");
        return;
    }
    for (auto _ : state) {
        MainWindow window(&vault, nullptr, benchSetup());
        showAndPaint(window);
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}

void BM_MainWindow_SwitchPage(benchmark::State &state)
{
    BenchVault vault;
    if (!vault.open(kFolder)) {
        state.SkipWithError("cannot open the reference shop");
        return;
    }
    MainWindow window(&vault, nullptr, benchSetup());
    showAndPaint(window);
    // Between the till (the first page built) and a light page.
    const QString pages[2] = {QStringLiteral("pos"), QStringLiteral("customers")};
    bool flip = false;
    for (auto _ : state) {
        window.navigateTo(pages[flip]);
        QCoreApplication::processEvents();
        window.repaint();
        if (window.currentPageKey() != pages[flip]) {
            state.SkipWithError("the page did not change");
            break;
        }
        flip = !flip;
    }
}

// A committed sale and the like: the title, shift button, logo, language and
// menus checked again.
void BM_MainWindow_RefreshAfterDataChanged(benchmark::State &state)
{
    BenchVault vault;
    if (!vault.open(kFolder)) {
        state.SkipWithError("cannot open the reference shop");
        return;
    }
    MainWindow window(&vault, nullptr, benchSetup());
    showAndPaint(window);
    for (auto _ : state) {
        emit vault.dataChanged();
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_ColdStart_VaultOpenToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColdStart_VaultOpenOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindow_BuildAndShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow_SwitchPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow_RefreshAfterDataChanged)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerBundledFonts();
    applyTheme(&app, false);
    {
        // Builds the reference shop when it is not cached, and stores the session a start finds.
        ReferenceShop shop = openReferenceShop();
        storeSession(*shop.vault);
        shop.vault->close();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
