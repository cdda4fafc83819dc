// How the desk benchmarks time a desk the same way for every family: opened
// with its records to its table painted, and a search keystroke in it to the
// table repainted.
#pragma once

#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <vector>

namespace solvanta::bench {

inline void benchDeskOpen(benchmark::State &state, QWidget *owner, VaultDatabase *vault, const DeskSpec &spec,
                          FlowQuestions *questions)
{
    for (auto _ : state) {
        DeskDialog desk(owner, vault, spec, questions);
        desk.resize(1240, 760);
        desk.show();
        QApplication::processEvents();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
    }
    state.SetLabel(spec.name.toStdString());
}

inline void benchDeskSearch(benchmark::State &state, QWidget *owner, VaultDatabase *vault,
                            const DeskSpec &spec, FlowQuestions *questions)
{
    DeskDialog desk(owner, vault, spec, questions);
    desk.resize(1240, 760);
    desk.show();
    QApplication::processEvents();
    const QStringList typed = {QStringLiteral("4"), QStringLiteral("48"), QStringLiteral("482"), QString()};
    int i = 0;
    for (auto _ : state) {
        desk.searchField()->setText(typed[i++ % typed.size()]);
        desk.table()->viewport()->repaint();
    }
    state.SetLabel(spec.name.toStdString());
}

// A desk benchmark's run over its own working copy of the reference shop
// (named after the benchmark): its records stored first, then the cases run
// with an owner window.
inline int runDeskBenchmarks(int argc, char **argv, const char *name, ReferenceShop *&shopSlot,
                             QWidget *&ownerSlot, const std::function<bool(BenchVault &)> &seed)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-") + QLatin1String(name));
    shopSlot = &shop;
    if (!seed(*shop.vault)) {
        std::fprintf(stderr, "%s: the desk records could not be stored\n", name);
        return 1;
    }
    {
        QWidget owner;
        ownerSlot = &owner;
        benchmark::RunSpecifiedBenchmarks();
        ownerSlot = nullptr;
    }
    benchmark::Shutdown();
    shopSlot = nullptr;
    return 0;
}

} // namespace solvanta::bench
