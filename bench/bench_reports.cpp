// The reports centre at reference-shop scale: the register figures, every
// report build, a page turn, a 100-page journal PDF, the page opening on the
// X-reading, and the security audit viewer over 100,000 events.
#include "FreshVault.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "pages/reports/AuditChainCheck.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/SecurityAuditModel.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportFormat.h"
#include "pages/reports/engine/ReportOutput.h"
#include "pages/reports/engine/ReportRenderer.h"
#include "records/ZReport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Borrowed from main(), which owns the shop on its stack and sets this before the benchmarks run.
// The benchmark bodies dereference it without a check.
ReferenceShop *g_shop = nullptr;

// An empty z_number is taken as a failed computation. The result goes through DoNotOptimize so
// that the work is not dropped as unused.
void BM_ZFiguresOfTheOpenDay(benchmark::State &state)
{
    for (auto _ : state) {
        ZReport z = g_shop->vault->computeZReport(QString(), QString(), -1);
        if (z.z_number.isEmpty()) state.SkipWithError("no figures");
        benchmark::DoNotOptimize(z);
    }
}

// The benchmark's argument is the report kind, so each kind gets its own row of figures, with the
// page count of its last build beside the time.
void BM_BuildReport(benchmark::State &state)
{
    ReportRequest request;
    request.kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ReportDocument doc = buildReportDocument(g_shop->vault.get(), request);
        if (doc.sections.empty()) state.SkipWithError("empty report");
        state.counters["pages"] = doc.pageCount;
        benchmark::DoNotOptimize(doc);
    }
}

// Builds a synthetic register without reading the vault. The size asked for is only a target: 20
// pages give 20 * 58 = 1,160 rows, and the real count comes from the layout.
ReportDocument journalOfPages(int pages)
{
    ReportDocument doc;
    doc.companyName = QStringLiteral("Reference Shop");
    doc.reportCode = QStringLiteral("FIN-JNL");
    doc.title = QStringLiteral("Sales, Invoices & Output Tax Register");
    doc.sealDigest = QStringLiteral("0123456789ABCDEF01234567");
    doc.qrPayload = QStringLiteral("SOLVANTA-REPORT|FIN-JNL|Reference Shop|now|0123456789ABCDEF01234567");
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Chronological Document & Receipt Register");
    // Eight headings, matching the eight cells of every row below. Net and VAT add up to the
    // total: row 100 has 860 + 140 = 1,000.
    for (const char *h : {"Doc Number", "Date", "Type", "Customer", "Status", "Net", "VAT", "Total (KES)"})
        s.columns.push_back({QString::fromLatin1(h), 1.2, kAlignLeft, false});
    // About 58 rows fill a continuation page.
    for (int i = 0; i < pages * 58; ++i)
        s.rows.push_back({{QStringLiteral("RCP-%1").arg(i), QStringLiteral("18 Dec 2026"), QStringLiteral("RECEIPT"),
                           QStringLiteral("Walk-in Customer"), QStringLiteral("PAID"), formatReportMoney(i * 8.6, {}),
                           formatReportMoney(i * 1.4, {}), formatReportMoney(i * 10.0, {})},
                          0,
                          0});
    doc.sections.push_back(s);
    // Laid out only once the section is in the document, since the rows decide the count.
    // BM_PageTurn divides by this number, so it must not be zero.
    doc.pageCount = static_cast<int>(layoutReportPages(doc).size());
    return doc;
}

void BM_PageTurn(benchmark::State &state)
{
    ReportRequest request;
    request.kind = 3;
    const ReportDocument doc = journalOfPages(20);
    // An A4 sheet at 96 dpi: 210 mm / 25.4 * 96 is about 794 pixels, and 297 mm about 1,123.
    QImage sheet(794, 1123, QImage::Format_ARGB32_Premultiplied);
    int page = 0;
    for (auto _ : state) {
        QPainter p(&sheet);
        renderReportPage(&p, QRectF(0, 0, 794, 1123), doc, page);
        // Wraps after the last page, so any number of iterations stays within the document.
        page = (page + 1) % doc.pageCount;
    }
}

void BM_Journal100PagePdf(benchmark::State &state)
{
    // Built before the loop, so the time covers the export and not the making of the rows. Each
    // pass writes the same file name in a directory that is removed when the function returns.
    const ReportDocument doc = journalOfPages(100);
    QTemporaryDir dir;
    for (auto _ : state) {
        QString error;
        if (!exportReportDocumentPdf(dir.filePath(QStringLiteral("journal.pdf")), doc, &error))
            state.SkipWithError(qPrintable(error));
        state.counters["pages"] = doc.pageCount;
    }
}

void BM_PageOpenOnXReading(benchmark::State &state)
{
    for (auto _ : state) {
        ReportsPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        QApplication::processEvents();
        // Nothing selects a report here: the check holds only if a newly shown page has built the
        // X-reading by itself within one round of events.
        if (page.currentDocument().reportCode != QLatin1String("REG-X")) state.SkipWithError("no X-reading");
    }
}

// One page serves all iterations, so its construction is not timed. The loop itself processes no
// events, so a repaint left in the queue is not counted.
void BM_RebuildAfterChange(benchmark::State &state)
{
    ReportsPage page(g_shop->vault.get());
    page.resize(1440, 900);
    page.show();
    for (auto _ : state) {
        page.refreshCatalogAndRebuild();
    }
}

// A vault of its own with 100,000 chained events, in memory-backed storage
// when the machine has it.
struct AuditShop {
    solvanta::test::FreshVault<VaultDatabase> fresh{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                                              : QDir::tempPath()};
    // Empty until main() has opened the vault and copied the current tenant into it.
    QString tenant;
};
AuditShop *g_audit = nullptr;

// What the viewer waits for before it shows: the newest events listed and
// the whole-chain check started beside it.
void BM_AuditViewerOpen(benchmark::State &state)
{
    for (auto _ : state) {
        SecurityAuditModel model(g_audit->fresh->listSecurityAuditEvents(g_audit->tenant, 350));
        AuditChainCheck check(g_audit->fresh.get(), g_audit->tenant);
        benchmark::DoNotOptimize(model.rowCount());
        // The viewer does not wait for the verdict, so neither does the clock. The check is still
        // finished here, so that its result can be tested and it does not run on into the next
        // iteration.
        state.PauseTiming();
        check.waitForVerdict();
        if (!check.intact() || check.verifiedCount() != 100000) {
            state.SkipWithError("chain not intact");
            break;
        }
        state.ResumeTiming();
    }
}

// The verdict pill's wait: the whole chain checked on a read connection.
void BM_AuditChainVerdict(benchmark::State &state)
{
    for (auto _ : state) {
        // Unlike in BM_AuditViewerOpen, the wait is inside the timed part.
        AuditChainCheck check(g_audit->fresh.get(), g_audit->tenant);
        check.waitForVerdict();
        if (!check.intact() || check.verifiedCount() != 100000) state.SkipWithError("chain not intact");
    }
}

// The check on the vault's own connection, as other callers run it.
void BM_AuditChainCheck(benchmark::State &state)
{
    for (auto _ : state) {
        int verified = 0;
        const bool intact = g_audit->fresh->verifySecurityAuditChain(g_audit->tenant, &verified);
        // The count must match too, since a shorter chain could also be intact. The 100000 here
        // and in the two benchmarks above has to change together with the loop in main().
        if (!intact || verified != 100000) state.SkipWithError("chain not intact");
    }
}

// Filters the 350 listed events, not the whole chain.
void BM_AuditFilterKeystroke(benchmark::State &state)
{
    SecurityAuditModel model(g_audit->fresh->listSecurityAuditEvents(g_audit->tenant, 350));
    SecurityAuditFilter filter;
    filter.setSourceModel(&model);
    const QString typed = QStringLiteral("drawer_ope");
    int n = 0;
    for (auto _ : state) {
        // Types the word one letter further each time, then starts again: n = 0 gives "d", n = 9
        // all ten letters, n = 10 "d" once more. The 50 iterations make five such passes.
        filter.setFilter(typed.left(1 + n % typed.size()), QString());
        benchmark::DoNotOptimize(filter.rowCount());
        ++n;
    }
}

BENCHMARK(BM_ZFiguresOfTheOpenDay)->Unit(benchmark::kMillisecond)->Iterations(5);
// DenseRange includes both ends: eleven runs, kinds 0 to 10.
BENCHMARK(BM_BuildReport)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Journal100PagePdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageOpenOnXReading)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildAfterChange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AuditViewerOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AuditChainVerdict)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AuditChainCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AuditFilterKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // Qt gets its own argument list with the offscreen platform added, so no display is needed,
    // while the benchmark library parses the original one. QApplication keeps referring to qtArgc
    // and args, so both must outlive it.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    AuditShop audit;
    // open() answers with an empty string on success. Anything else ends the program before a
    // benchmark has run.
    if (!audit.fresh.open().isEmpty()) return 1;
    audit.tenant = audit.fresh->currentTenantId();
    std::fprintf(stderr, "Appending 100,000 audit events...\n");
    // Every third event is a cart_clear and every seventh a warning, starting with event 0. The
    // result of an append is not looked at here, but a missing event would show in the chain
    // benchmarks as a count below 100,000.
    for (int i = 0; i < 100000; ++i)
        audit.fresh->appendSecurityAuditEvent(audit.tenant, i % 3 ? QStringLiteral("drawer_open") : QStringLiteral("cart_clear"),
                                              i % 7 ? QStringLiteral("info") : QStringLiteral("warning"),
                                              QStringLiteral("Drawer opened for change, event %1").arg(i),
                                              QStringLiteral("Cashier %1").arg(i % 9));
    g_audit = &audit;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_audit = nullptr;
    g_shop = nullptr;
    // Closed explicitly while the QApplication still exists, after the last benchmark has used the
    // vault.
    shop.vault->close();
    return 0;
}
