// The main window at reference-shop scale, offscreen: a cold start from
// opening the vault to the window shown (the sign-in skipped by a stored
// session) with the process's resident peak over it, the program itself from
// exec to its first window painted, switching pages, and the window's refresh
// after a dataChanged.
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"
#include "ShellBenchKit.h"

#include "shell/SessionLoop.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"
#include "vault/OpenCheck.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// The bench's own working copy of the reference shop: the windows it opens
// and the program started over it write into it, not into the reference shop.
QString g_shopFolder;

// A figure of a process's status file (in kB there), in MB; 0 when it cannot be read.
double statusMb(const QString &statusFile, const QByteArray &field)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The resident peak of a process (VmHWM, in MB); 0 when it cannot be read.
double peakResidentMb(const QString &statusFile = QStringLiteral("/proc/self/status"))
{
    return statusMb(statusFile, "VmHWM:");
}

// Starts this process's resident peak again from what it holds now.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// From opening the workspace to the window shown: the vault open (its quick
// check on the worker meanwhile), the stored session read, the window built,
// shown and painted.
void BM_ColdStart_VaultOpenToWindowShown(benchmark::State &state)
{
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        state.ResumeTiming();
        BenchVault vault;
        // Opened as the program's start opens it: the quick check on the worker.
        checkVaultAfterOpen(vault);
        QString error;
        if (!vault.open(g_shopFolder, &error)) {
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
            peak = std::max(peak, peakResidentMb());
        }
        vault.close();
        state.ResumeTiming();
    }
    // The most this process held resident from the open to the window shown.
    state.counters["peak_rss_MB"] = peak;
}

// The program itself, from exec to its first window painted: started on the
// reference shop's folder (the data folder it looks for under its own home),
// offscreen, inside a network namespace of its own with only loopback up, so
// its LAN host and beacon reach nobody; the stored session takes it past the
// sign-in. It says when the window is painted and is then asked to end
// (SIGTERM, a graceful stop for it). The peak is the program's resident peak
// at that moment.
void BM_ProgramStart_ExecToWindowShown(benchmark::State &state)
{
    QTemporaryDir home;
    const QString dataParent = home.filePath(QStringLiteral("data/SolvantaDesk"));
    const QString runtime = home.filePath(QStringLiteral("run"));
    if (!home.isValid() || !QDir().mkpath(dataParent) || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !QFile::link(g_shopFolder, dataParent + QStringLiteral("/Solvanta Desk"))) {
        state.SkipWithError("cannot lay out the program's home");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QLatin1String(kReportWindowShownVariable), QStringLiteral("1"));
    double peak = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setProgram(QStringLiteral("unshare"));
        program.setArguments({QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("ip link set lo up && exec \"$0\""), QStringLiteral(SOLVANTA_DESK_EXE)});
        QElapsedTimer clock;
        clock.start();
        program.start();
        bool shown = false;
        QByteArray output;
        while (!shown && program.state() != QProcess::NotRunning && clock.elapsed() < 180000) {
            program.waitForReadyRead(100);
            output += program.readAllStandardOutput();
            shown = output.contains(kWindowShownNotice);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (shown) peak = std::max(peak, peakResidentMb(QStringLiteral("/proc/%1/status").arg(program.processId())));
        program.terminate();
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
        }
        if (!shown) {
            state.SkipWithError("the program did not show its window");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_MB"] = peak;
}

// The vault's share of the cold start: the open alone, as the program's
// start opens it (its quick check goes on on the worker).
void BM_ColdStart_VaultOpenOnly(benchmark::State &state)
{
    for (auto _ : state) {
        BenchVault vault;
        checkVaultAfterOpen(vault);
        if (!vault.open(g_shopFolder)) {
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
    if (!vault.open(g_shopFolder)) {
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
    if (!vault.open(g_shopFolder)) {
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

// The first switch to page `key`, `state.range(0)` ms after the window is
// painted.
void timeFirstSwitchAfter(benchmark::State &state, const QString &key)
{
    for (auto _ : state)
        if (!timeFirstSwitch(state, g_shopFolder, key, int(state.range(0)))) break;
}

// The first switch to the till, at once after the window is painted (the
// catalogue's reading ahead still under way) and a second and a half later
// (read by then).
void BM_MainWindow_FirstSwitchToTill(benchmark::State &state)
{
    timeFirstSwitchAfter(state, QStringLiteral("pos"));
}

// The same for the stock page, which is not built yet at once after the
// paint.
void BM_MainWindow_FirstSwitchToStock(benchmark::State &state)
{
    timeFirstSwitchAfter(state, QStringLiteral("inventory"));
}

// The first switch to each page of the registry but the one the window
// opens on, a second and a half after the window is painted.
void BM_MainWindow_FirstSwitchToPage(benchmark::State &state)
{
    const QString key = shellPageOrder().value(int(state.range(0)));
    state.SetLabel(key.toStdString());
    for (auto _ : state)
        if (!timeFirstSwitch(state, g_shopFolder, key, 1500)) break;
}

// What this process holds resident now (VmRSS, in MB); 0 when it cannot be read.
double residentMb()
{
    return statusMb(QStringLiteral("/proc/self/status"), "VmRSS:");
}

// Every page of the registry opened in turn in a window just built, as an
// operator going through the whole workspace would: what the process holds
// once it has been on every page (and is back on the first), and its peak
// over the round.
void BM_MainWindow_EveryPageOpened(benchmark::State &state)
{
    double after = 0, peak = 0;
    std::vector<std::pair<QString, double>> grown; // what each page's first opening added
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        state.ResumeTiming();
        BenchVault vault;
        if (!vault.open(g_shopFolder)) {
            state.SkipWithError("cannot open the reference shop");
            break;
        }
        {
            MainWindow window(&vault, nullptr, benchSetup());
            showAndPaint(window);
            const QString first = window.currentPageKey();
            const QStringList order = shellPageOrder();
            QStringList keys = order;
            keys.append(first);
            grown.clear();
            for (const QString &key : keys) {
                state.PauseTiming();
                const double before = residentMb();
                state.ResumeTiming();
                window.navigateTo(key);
                windowUpFor(300);
                window.repaint();
                state.PauseTiming();
                if (grown.size() < size_t(order.size())) grown.emplace_back(key, residentMb() - before);
                state.ResumeTiming();
            }
            state.PauseTiming();
            after = residentMb();
            peak = std::max(peak, peakResidentMb());
            window.close();
        }
        vault.close();
        state.ResumeTiming();
    }
    state.counters["rss_after_every_page_MB"] = after;
    for (const auto &[key, mb] : grown)
        state.counters["grown_MB_" + key.toStdString()] = mb;
    state.counters["peak_rss_MB"] = peak;
}

// A committed sale and the like: the title, shift button, logo, language and
// menus checked again.
void BM_MainWindow_RefreshAfterDataChanged(benchmark::State &state)
{
    BenchVault vault;
    if (!vault.open(g_shopFolder)) {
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
BENCHMARK(BM_ProgramStart_ExecToWindowShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ColdStart_VaultOpenOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindow_BuildAndShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow_SwitchPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow_FirstSwitchToTill)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1500);
BENCHMARK(BM_MainWindow_FirstSwitchToStock)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1500);
BENCHMARK(BM_MainWindow_FirstSwitchToPage)->Unit(benchmark::kMillisecond)->Iterations(3)->DenseRange(1, 12);
BENCHMARK(BM_MainWindow_RefreshAfterDataChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow_EveryPageOpened)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerBundledFonts();
    applyTheme(&app, false);
    // The working copy (the reference shop built first when it is not
    // cached), with the session a start finds.
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-shell"));
    storeSession(*shop.vault);
    shop.vault->close();
    g_shopFolder = shop.workingCopy.path();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
