// The industry hub with every one of its 213 modules listed (a test desk for
// each), built offscreen with its real widgets: the page shown, a search
// keystroke, a chip click, a resize within one column count, and the quick
// launcher opened and typed into.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/hub/IndustryHubPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace solvanta;

namespace {

// Set by main once the vault is open and before any benchmark runs. Each benchmark reads it inside
// its body, so nothing may build a hub during static initialisation, when it is still null.
VaultDatabase *g_vault = nullptr;

// Answers each lookup with a non-empty function whatever the key, and that function does nothing,
// so launching a desk adds no work of its own.
IndustryHubPage::LauncherLookup everyDesk()
{
    return [](const QString &) -> std::function<void()> { return []() {}; };
}

// Makes one pass over the pending events. Work that queues more work may need several passes,
// which is why the all-cards benchmark calls this in a loop.
void settle()
{
    QCoreApplication::processEvents();
}

void BM_HubShown(benchmark::State &state)
{
    for (auto _ : state) {
        // Built inside the loop, so construction, first show and event handling are all timed.
        // Hiding is paused out, but the hub is destroyed after timing resumes, so its teardown
        // counts.
        IndustryHubPage hub(g_vault, everyDesk());
        hub.resize(1400, 900);
        hub.show();
        settle();
        benchmark::DoNotOptimize(hub.modules().size());
        state.PauseTiming();
        hub.hide();
        settle();
        state.ResumeTiming();
    }
}

void BM_HubSearchKeystroke(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    hub.resize(1400, 900);
    hub.show();
    settle();
    // Neighbouring entries differ, also across the wrap from the last to the first. QLineEdit
    // emits no textChanged for an unchanged text, so a repeated entry would measure nothing.
    const QStringList texts{QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("den"), QStringLiteral("dent"),
                            QStringLiteral("denta"), QStringLiteral("dental"), QString()};
    int i = 0;
    for (auto _ : state) {
        hub.searchBox()->setText(texts[i++ % texts.size()]);
        settle();
    }
}

// The same keystrokes until every matching card is filled (the first
// screenful is filled before the keystroke returns, the rest after it).
void BM_HubSearchKeystrokeAllCards(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    hub.resize(1400, 900);
    hub.show();
    settle();
    const QStringList texts{QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("den"), QStringLiteral("dent"),
                            QStringLiteral("denta"), QStringLiteral("dental"), QString()};
    int i = 0;
    for (auto _ : state) {
        hub.searchBox()->setText(texts[i++ % texts.size()]);
        for (int turn = 0; turn < 12; ++turn)
            settle();
    }
}

void BM_HubChipClick(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    hub.resize(1400, 900);
    hub.show();
    settle();
    int i = 0;
    for (auto _ : state) {
        QPushButton *target = nullptr;
        // Even runs pick the Agro chip and odd runs All, so successive clicks switch the filter
        // back and forth.
        const QString key = i++ % 2 ? QStringLiteral("All") : QStringLiteral("Agro, Mills & Export");
        // The chip is looked up afresh on each run, so no pointer is kept across a click; the
        // lookup is part of the time.
        for (QPushButton *chip : hub.chipStrip()->findChildren<QPushButton *>())
            if (chip->property("filterKey").toString() == key && chip->isVisibleTo(hub.chipStrip())) target = chip;
        if (!target) {
            state.SkipWithError("no chip");
            // SkipWithError does not leave a range-for loop by itself, and the click below needs a
            // non-null target.
            break;
        }
        target->click();
        settle();
    }
}

void BM_HubResizeWithinColumns(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    hub.resize(1100, 900);
    hub.show();
    settle();
    // Read after the first layout has settled, so only rebuilds caused by the loop count.
    const int before = hub.gridRebuilds();
    int i = 0;
    for (auto _ : state) {
        // Widths alternate 1100, 1140, 1100; the first run asks for the size the hub already has.
        hub.resize(1100 + (i++ % 2) * 40, 900);
        settle();
    }
    if (hub.gridRebuilds() != before) state.SkipWithError("a resize within one column count rebuilt the grid");
}

void BM_QuickLauncherOpen(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    for (auto _ : state) {
        // Queued before the launcher opens, because that call returns only once the dialog is
        // closed. The timer fires in the dialog's own event loop and rejects it.
        QTimer::singleShot(0, []() {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
        });
        hub.openQuickLauncher(nullptr);
    }
}

void BM_QuickLauncherKeystroke(benchmark::State &state)
{
    IndustryHubPage hub(g_vault, everyDesk());
    // The whole timed loop runs inside this callback while the launcher is open, so opening it is
    // not measured. Capturing state by reference works because the callback runs before
    // openQuickLauncher returns.
    QTimer::singleShot(0, [&state]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *search = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
        if (!search) {
            state.SkipWithError("no launcher");
            return;
        }
        const QStringList texts{QStringLiteral("s"), QStringLiteral("so"), QStringLiteral("sol"),
                                QStringLiteral("sola"), QStringLiteral("solar"), QString()};
        int i = 0;
        // No events are processed between keystrokes, so only the work setText triggers directly
        // is timed, not repainting.
        for (auto _ : state)
            search->setText(texts[i++ % texts.size()]);
        dialog->reject();
    });
    hub.openQuickLauncher(nullptr);
}

BENCHMARK(BM_HubShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubSearchKeystrokeAllCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubChipClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubResizeWithinColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickLauncherOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickLauncherKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared after the application, so it is destroyed first.
    solvanta::test::FreshVault<VaultDatabase> fresh;
    const QString error = fresh.open();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "could not open a vault: %s\n", qPrintable(error));
        return 1;
    }
    g_vault = fresh.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_vault = nullptr;
    return 0;
}
