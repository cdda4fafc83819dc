// The .bkp export and restore on the reference shop (20,000 products, 5,000
// customers, 200,000 documents), each beside its floor, and the till during
// an export.
//
// - Export (passphrase mode): the whole read on a connection of its own, the
//   JSON, zlib, one PBKDF2 and one AES-256-GCM seal. Its floor:
//   the same tables read with bare prepared statements and the field crypto
//   into JSON, the same zlib level, one PBKDF2 and one seal.
// - Restore into an empty vault: the open (PBKDF2, tag, inflate, parse) and
//   every row through its owner in one write scope. Its floor: the same open,
//   then the same rows written by bare prepared statements, sealed columns
//   sealed, in one transaction.
// - The till during an export on a worker: the longest a sale on this (the
//   GUI) thread takes while the export runs, how many went through, and the
//   same sales with no export running.
// - The till during a restore on this thread: sales fall due every 100 ms
//   while the restore runs; how late the latest one was done, past its due
//   moment, and the GUI thread's longest turn; then the longest a sale takes
//   while the restored pages are folded into the vault file beside the till.
// - The till during the daily recovery snapshot, the vault file copied on a
//   worker: the longest a sale takes meanwhile, against the same sales with no
//   copy running.
// Run each case alone (--benchmark_filter) to read its own peak memory.
#include "AnonymousPeak.h"
#include "FreshVault.h"
#include "GuiTurnProbe.h"
#include "ReferenceShop.h"

#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"
#include "vault/FieldCrypto.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
const QString kPassphrase = QStringLiteral("bench backup passphrase");

// The CPU time of every thread of the process so far, in seconds: the
// export's work is spread over threads beside the one that times it.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The most the process held resident since resetPeakRss(): each benchmark
// starts its own peak, so a restore after the floor export does not report
// the export's (the heap the export left free handed back first).
void resetPeakRss()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The tables that hold nearly all of the shop, with their sealed columns'
// context prefixes, as the floor reads and writes them.
struct FloorTable {
    const char *table;
    const char *context; // "doc:" and the like; empty when nothing is sealed
};
constexpr FloorTable kFloorTables[] = {
    {"inventory_items", ""}, {"customers", "cust:"}, {"documents", "doc:"}, {"ledger_accounts", ""},
    {"roles", ""},           {"vendors", ""},        {"expenses_bills", ""}, {"journal_entries", ""},
};

// Every row of a table as JSON, opened where a column is sealed.
QJsonArray bareRows(BenchVault &vault, sqlite3 *db, const FloorTable &t, const QString &tenant)
{
    QJsonArray rows;
    SqlStatement q(db, QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(t.table)));
    q.bind(1, tenant);
    const int columns = sqlite3_column_count(q.handle());
    while (q.next()) {
        QJsonObject row;
        const QString context = QLatin1String(t.context) + q.text(0);
        for (int c = 0; c < columns; ++c) {
            QString text = q.text(c);
            if (text.startsWith(QLatin1String(kEncryptedFieldPrefix))) text = vault.decryptField(text, context);
            row.insert(QString::fromUtf8(sqlite3_column_name(q.handle(), c)), text);
        }
        rows.append(row);
    }
    return rows;
}

void BM_ExportReference(benchmark::State &state)
{
    qint64 bytes = 0;
    resetPeakRss();
    AnonymousPeak heap;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        QByteArray out;
        QString error;
        if (!backup::exportBackup(*g_shop->vault, kPassphrase, &out, &error)) state.SkipWithError(qPrintable(error));
        bytes = out.size();
    }
    state.counters["process_cpu_s"] = (processCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

void BM_ExportFloorReference(benchmark::State &state)
{
    BenchVault &vault = *g_shop->vault;
    resetPeakRss();
    AnonymousPeak heap;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(vault.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        QJsonObject root;
        for (const FloorTable &t : kFloorTables)
            root.insert(QLatin1String(t.table), bareRows(vault, db, t, g_shop->tenant));
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        const QByteArray sealed = encryptWithPassphrase(
            qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 9), kPassphrase, QByteArray("SDBKP01"));
        benchmark::DoNotOptimize(sealed);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

QByteArray referenceBackup()
{
    static const QByteArray file = [] {
        QByteArray out;
        backup::exportBackup(*g_shop->vault, kPassphrase, &out);
        return out;
    }();
    return file;
}

void BM_RestoreReference(benchmark::State &state)
{
    const QByteArray file = referenceBackup();
    resetPeakRss();
    AnonymousPeak heap;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<test::FreshVault<VaultDatabase>>();
        if (!target->open().isEmpty()) state.SkipWithError("no empty vault");
        state.ResumeTiming();
        const backup::RestoreOutcome outcome = backup::importBackup(**target, file, kPassphrase);
        if (outcome.restored < 0) state.SkipWithError(qPrintable(outcome.error));
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

// The rows of one table written back by one bare statement each, sealed
// columns sealed again.
void bareWrite(BenchVault &vault, WriteScope &scope, const FloorTable &t, const QJsonArray &rows)
{
    if (rows.isEmpty()) return;
    const QStringList columns = rows.at(0).toObject().keys();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    SqlStatement q(scope.connection(), QStringLiteral("INSERT OR REPLACE INTO %1(%2) VALUES(%3);")
                                           .arg(QLatin1String(t.table), columns.join(QLatin1Char(',')),
                                                marks.join(QLatin1Char(','))));
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString context = QLatin1String(t.context) + row.value(QStringLiteral("id")).toString();
        q.reset();
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = row.value(columns.at(c)).toString();
            q.bind(c + 1, columns.at(c).endsWith(QLatin1String("_enc")) ? vault.encryptField(text, context) : text);
        }
        q.exec();
    }
}

void BM_RestoreFloorReference(benchmark::State &state)
{
    // The floor writes the columns as the floor export read them.
    BenchVault &vault = *g_shop->vault;
    QJsonObject source;
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(vault.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (const FloorTable &t : kFloorTables)
            source.insert(QLatin1String(t.table), bareRows(vault, db, t, g_shop->tenant));
        sqlite3_close_v2(db);
    }
    const QByteArray file = encryptWithPassphrase(
        qCompress(QJsonDocument(source).toJson(QJsonDocument::Compact), 9), kPassphrase, QByteArray("SDBKP01"));
    source = QJsonObject();
    resetPeakRss();
    AnonymousPeak heap;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<test::FreshVault<BenchVault>>();
        if (!target->open().isEmpty()) state.SkipWithError("no empty vault");
        state.ResumeTiming();
        bool ok = false;
        const QByteArray json = qUncompress(decryptWithPassphrase(file, kPassphrase, QByteArray("SDBKP01"), &ok));
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        WriteScope scope(**target);
        for (const FloorTable &t : kFloorTables)
            bareWrite(**target, scope, t, root.value(QLatin1String(t.table)).toArray());
        scope.commit();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

// This thread's time on a core and waiting for one, from the scheduler's
// own account (/proc/thread-self/schedstat), in nanoseconds.
struct ThreadTimes {
    qint64 onCpu = 0;
    qint64 queued = 0;
};

ThreadTimes threadTimes()
{
    ThreadTimes t;
    if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long cpu = 0, queued = 0;
        if (std::fscanf(f, "%lld %lld", &cpu, &queued) == 2) t = {cpu, queued};
        std::fclose(f);
    }
    return t;
}

// One sale's wall time and where it went: on a core, waiting for a core
// (the machine's load), and the rest asleep (a lock, the disk).
struct SaleTimes {
    double wallMs = 0;
    double cpuMs = 0;
    double queuedMs = 0;
    double blockedMs() const { return std::max(0.0, wallMs - cpuMs - queuedMs); }
};

struct SaleRun {
    std::vector<SaleTimes> sales;
    void add(const SaleTimes &s) { sales.push_back(s); }
    const SaleTimes &worst() const
    {
        return *std::max_element(sales.begin(), sales.end(),
                                 [](const SaleTimes &a, const SaleTimes &b) { return a.wallMs < b.wallMs; });
    }
    double quantile(double q) const
    {
        std::vector<double> walls;
        for (const SaleTimes &s : sales)
            walls.push_back(s.wallMs);
        std::sort(walls.begin(), walls.end());
        return walls[std::min(walls.size() - 1, std::size_t(q * double(walls.size())))];
    }
};

SaleTimes timedSale(int seed, bool *ok)
{
    const ThreadTimes before = threadTimes();
    QElapsedTimer wall;
    wall.start();
    FinancialDocument doc;
    *ok = postFiveProductCashSale(*g_shop, seed, doc);
    SaleTimes s;
    s.wallMs = double(wall.nsecsElapsed()) / 1e6;
    const ThreadTimes after = threadTimes();
    s.cpuMs = double(after.onCpu - before.onCpu) / 1e6;
    s.queuedMs = double(after.queued - before.queued) / 1e6;
    return s;
}

// Rings a sale every 100 ms into `run` until `done` is set; false once one
// fails.
bool ringSalesUntil(const std::atomic_bool &done, SaleRun &run, int &seed)
{
    bool ok = true;
    while (!done && ok) {
        run.add(timedSale(seed++, &ok));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ok;
}

// Then as many sales at the same pace with nothing beside them, into `alone`:
// what "late" is measured against.
bool ringAsManyAlone(const SaleRun &beside, SaleRun &alone, int &seed)
{
    bool ok = true;
    while (ok && alone.sales.size() < beside.sales.size()) {
        alone.add(timedSale(seed++, &ok));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ok;
}

// Writes out whatever the machine still holds to write: a shop built or
// copied for the cases before, a restored vault. The kernel writes such pages
// back minutes later, whenever it comes to them, and a sale's flush that
// meets them waits on the disk, export or none: with 2.3 GB left unwritten,
// one sale during an export waited 52 ms; with writes going on throughout,
// the sales with no export beside them waited as long as those during it.
void settleTheDisk()
{
    ::sync();
}

// Sales on this thread while the export runs on a worker (as the backup page
// runs it), one every 100 ms, far quicker than any till: the longest one is
// the longest the GUI thread is held. Beside it, as many sales at the same
// pace with no export running: what "late" is measured against. Each late
// sale's time is split into time on a core, time waiting for one and time
// asleep, so a lock or the disk is told apart from a loaded machine.
void BM_SaleDuringExportReference(benchmark::State &state)
{
    SaleRun during, alone;
    int seed = 0;
    resetPeakRss();
    AnonymousPeak heap;
    // A till has rung sales before the export starts: one first, not
    // counted, so the first one measured does not prepare the statements.
    bool warmed = true;
    timedSale(seed++, &warmed);
    if (!warmed) state.SkipWithError("sale failed");
    settleTheDisk();
    for (auto _ : state) {
        std::atomic_bool done{false};
        std::thread worker([&] {
            QByteArray out;
            backup::exportBackup(*g_shop->vault, kPassphrase, &out);
            done = true;
        });
        bool ok = ringSalesUntil(done, during, seed);
        worker.join();
        state.PauseTiming();
        ok = ok && ringAsManyAlone(during, alone, seed);
        state.ResumeTiming();
        if (!ok) state.SkipWithError("sale failed");
    }
    if (during.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = during.worst();
    state.counters["worst_sale_ms"] = worst.wallMs;
    state.counters["worst_on_cpu_ms"] = worst.cpuMs;
    state.counters["worst_queued_ms"] = worst.queuedMs;
    state.counters["worst_asleep_ms"] = worst.blockedMs();
    state.counters["p90_sale_ms"] = during.quantile(0.9);
    // How much longer than a usual sale with no export the worst one took.
    state.counters["worst_late_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
    state.counters["p90_alone_ms"] = alone.quantile(0.9);
    state.counters["sales_during"] = double(during.sales.size());
}

// Sales fall due every 100 ms on this thread while the restore runs beside
// it, as the page runs it: opened on a worker, then written on the vault's
// own thread of work while this one turns. Then the restored
// pages are folded into the vault file beside the till, and sales go on at
// the same pace until the fold is done, then as many with no fold: how much
// longer the worst sale during the fold took than a usual one, as for the
// export.
void BM_SaleDuringRestoreReference(benchmark::State &state)
{
    const QByteArray file = referenceBackup();
    double worstLateMs = 0;
    double longestTurnMs = 0;
    double foldMs = 0;
    int sales = 0;
    SaleRun folding, alone;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<test::FreshVault<VaultDatabase>>();
        if (!target->open().isEmpty()) state.SkipWithError("no empty vault");
        settleTheDisk();
        state.ResumeTiming();
        // A sale is as late as the moment it is done is past the moment it
        // fell due.
        QElapsedTimer clock;
        clock.start();
        qint64 nextDueNs = 100'000'000;
        bool restoring = true;
        int seed = 0;
        QTimer till;
        till.setInterval(1);
        QObject::connect(&till, &QTimer::timeout, [&] {
            if (clock.nsecsElapsed() < nextDueNs) return;
            FinancialDocument doc;
            if (!postFiveProductCashSale(*g_shop, seed++, doc)) state.SkipWithError("sale failed");
            worstLateMs = std::max(worstLateMs, double(clock.nsecsElapsed() - nextDueNs) / 1e6);
            ++sales;
            nextDueNs += 100'000'000;
            if (!restoring) till.stop();
        });
        till.start();
        GuiTurnProbe probe;
        probe.start();
        std::atomic_bool foldDone{false};
        std::thread foldWatch;
        auto opened = std::make_shared<backup::OpenedBackup>();
        std::atomic_bool openDone{false};
        QString openError;
        std::thread opening([&] {
            if (!backup::openBackup(**target, file, kPassphrase, opened.get(), &openError)) state.SkipWithError(qPrintable(openError));
            openDone = true;
        });
        QTimer opener;
        opener.setInterval(1);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (!openDone) return;
            opener.stop();
            opening.join();
            const bool started = backup::restoreLater(
                **target, opened, std::make_shared<backup::RestoreProgress>(), [&](const backup::RestoreOutcome &outcome) {
                    if (outcome.restored < 0) state.SkipWithError(qPrintable(outcome.error));
                    restoring = false;
                    longestTurnMs = std::max(longestTurnMs, probe.stop());
                    const qint64 restoredAtNs = clock.nsecsElapsed();
                    foldWatch = std::thread([&, restoredAtNs] {
                        (*target)->waitForLogFold();
                        foldMs = double(clock.nsecsElapsed() - restoredAtNs) / 1e6;
                        foldDone = true;
                    });
                });
            if (!started) {
                state.SkipWithError("the restore did not start");
                restoring = false;
            }
        });
        opener.start();
        // The restore, the sales that fell due during it.
        while (restoring || till.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        bool ok = ringSalesUntil(foldDone, folding, seed);
        if (foldWatch.joinable()) foldWatch.join();
        state.PauseTiming();
        ok = ok && ringAsManyAlone(folding, alone, seed);
        if (!ok) state.SkipWithError("sale failed");
        target.reset();
        state.ResumeTiming();
    }
    state.counters["worst_sale_late_ms"] = worstLateMs;
    state.counters["sales_during"] = sales;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["fold_ms"] = foldMs;
    if (folding.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = folding.worst();
    state.counters["sales_while_folding"] = double(folding.sales.size());
    state.counters["worst_late_while_folding_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_asleep_while_folding_ms"] = worst.blockedMs();
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
}

// Sales on this thread, one every 100 ms, while the daily recovery snapshot
// copies the vault file on a worker, as a program left idle takes it; then as
// many with no snapshot: how much longer the worst sale during the copy took
// than a usual one, as for the export.
void BM_SaleDuringIdleSnapshotReference(benchmark::State &state)
{
    BenchVault &vault = *g_shop->vault;
    const QString newest = QFileInfo(vault.databasePath()).absolutePath() +
                           QStringLiteral("/snapshots/vault_snapshot_1.db");
    SaleRun during, alone;
    int seed = 0;
    double copyMs = 0;
    bool warmed = true;
    timedSale(seed++, &warmed);
    if (!warmed) state.SkipWithError("sale failed");
    for (auto _ : state) {
        state.PauseTiming();
        const QDateTime before = QFileInfo(newest).lastModified();
        settleTheDisk();
        // Nothing committed for two days, and no snapshot taken since.
        const QDateTime idle = QDateTime::currentDateTimeUtc().addDays(2);
        vault.setClockSource([idle] { return idle; });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        vault.snapshotWhenIdle();
        vault.setClockSource({});
        std::atomic_bool done{false};
        std::thread watch([&] {
            vault.waitForIdleSnapshot();
            copyMs = double(clock.nsecsElapsed()) / 1e6;
            done = true;
        });
        bool ok = ringSalesUntil(done, during, seed);
        watch.join();
        state.PauseTiming();
        if (QFileInfo(newest).lastModified() == before) state.SkipWithError("no snapshot was taken");
        ok = ok && ringAsManyAlone(during, alone, seed);
        if (!ok) state.SkipWithError("sale failed");
        state.ResumeTiming();
    }
    if (during.sales.empty() || alone.sales.empty()) return;
    const SaleTimes &worst = during.worst();
    state.counters["snapshot_ms"] = copyMs;
    state.counters["file_MB"] = double(QFileInfo(newest).size()) / 1e6;
    state.counters["sales_during"] = double(during.sales.size());
    state.counters["worst_sale_ms"] = worst.wallMs;
    state.counters["worst_late_ms"] = worst.wallMs - alone.quantile(0.5);
    state.counters["worst_on_cpu_ms"] = worst.cpuMs;
    state.counters["worst_queued_ms"] = worst.queuedMs;
    state.counters["worst_asleep_ms"] = worst.blockedMs();
    state.counters["worst_alone_ms"] = alone.worst().wallMs;
}

BENCHMARK(BM_ExportReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportFloorReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RestoreReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreFloorReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaleDuringExportReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaleDuringRestoreReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaleDuringIdleSnapshotReference)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-backupreference"));
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
