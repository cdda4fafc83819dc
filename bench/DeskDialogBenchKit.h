// How the desk benchmarks time a desk the same way for every family: opened
// with its records to its table painted, and a search keystroke in it to the
// table repainted.
#pragma once

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTableView>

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

} // namespace solvanta::bench
