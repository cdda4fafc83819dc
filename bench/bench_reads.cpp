// The reads the pages to come lean on, at reference-shop scale: the newest
// documents, one month of them, a payment reference (M-Pesa code) among all
// sales, and the sealing and opening of one short field; and one month as
// the documents list reads it (plain columns, only the rows shown opened).
#include "records/DocumentArchive.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

// The index of a document paid by M-Pesa, spread over the whole year.
int mpesaDocument(int pick)
{
    int i = (pick * 7919 % (referenceDocumentCount() / 3)) * 3;
    if (i % 7 == 0) i += 3; // every seventh document is an invoice
    return i;
}

void BM_ListDocuments_Newest50(benchmark::State &state)
{
    DocumentQuery newest;
    newest.limit = 50;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->listDocuments(g_shop->tenant, newest));
}

void BM_ListDocuments_OneMonth(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    DocumentQuery month;
    month.from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    month.until = to.toString(Qt::ISODateWithMs);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->listDocuments(g_shop->tenant, month));
}

// The first page of that month, as a list shows it: 50 rows through the date
// index, only those opened; and a page further in.
void BM_ListDocuments_OneMonthPage(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    DocumentQuery month;
    month.from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    month.until = to.toString(Qt::ISODateWithMs);
    month.limit = 50;
    month.offset = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->listDocuments(g_shop->tenant, month));
}

// One month as the documents list reads it: the rows' plain columns through
// the date index, bounded by the month in SQL, a page of 2,000 at a time from
// the month's end back to its start (as the list pages the whole archive);
// the month's totals from the plain amounts, and the sealed party and notes
// opened for one screen of rows only.
void BM_DocumentsList_OneMonth(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    DocumentQuery month;
    month.from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    month.until = to.toString(Qt::ISODateWithMs);
    constexpr int kPage = 2000;
    for (auto _ : state) {
        std::vector<DocumentArchiveEntry> rows;
        // A page's last moment comes again at the head of the next: only the
        // documents of that one moment are looked up.
        QSet<QString> lastMoment;
        QString until = month.until;
        for (;;) {
            std::vector<DocumentArchiveEntry> page =
                g_shop->vault->archiveEntries(g_shop->tenant, QString(), kPage, until, month.from);
            const bool past = int(page.size()) < kPage;
            const QString last = page.empty() ? QString() : page.back().created_at;
            QSet<QString> moment;
            for (DocumentArchiveEntry &e : page) {
                if (e.created_at == until && lastMoment.contains(e.id)) continue;
                if (e.created_at >= month.until) continue; // the month's end is not in it
                if (e.created_at == last) moment.insert(e.id);
                rows.push_back(std::move(e));
            }
            if (past || page.empty() || last == until) break;
            until = last;
            lastMoment = std::move(moment);
        }
        const DocumentTotals totals = g_shop->vault->documentTotals(g_shop->tenant, month);
        QStringList shown;
        for (std::size_t i = 0; i < rows.size() && shown.size() < 20; ++i)
            shown << rows[i].id;
        benchmark::DoNotOptimize(g_shop->vault->archiveTexts(g_shop->tenant, shown));
        benchmark::DoNotOptimize(totals);
        if (int(rows.size()) != totals.count) state.SkipWithError("the rows and the totals disagree");
        state.counters["rows"] = double(rows.size());
    }
}

void BM_DocumentTotals_OneMonth(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    DocumentQuery month;
    month.from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    month.until = to.toString(Qt::ISODateWithMs);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->documentTotals(g_shop->tenant, month));
}

// The till's duplicate check: a code among every sale, split-tender legs included.
void BM_PaymentReferenceLookup(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        if (!g_shop->vault->findDocumentByPaymentReference(g_shop->tenant, mpesaCode(mpesaDocument(i++))))
            state.SkipWithError("code not found");
    }
}

void BM_PaymentReferenceLookup_SplitLeg(benchmark::State &state)
{
    for (auto _ : state) {
        // Document 1 is a split sale (every tenth of the thirds after the invoices).
        if (!g_shop->vault->findDocumentByPaymentReference(g_shop->tenant, mpesaCode(1)))
            state.SkipWithError("code not found");
    }
}

void BM_SealField32(benchmark::State &state)
{
    const QString text(32, QLatin1Char('x'));
    const QString context = QStringLiteral("doc:bench");
    for (auto _ : state) benchmark::DoNotOptimize(g_shop->vault->encryptField(text, context));
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenField32(benchmark::State &state)
{
    const QString context = QStringLiteral("doc:bench");
    const QString sealed = g_shop->vault->encryptField(QString(32, QLatin1Char('x')), context);
    for (auto _ : state) benchmark::DoNotOptimize(g_shop->vault->decryptField(sealed, context));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ListDocuments_Newest50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDocuments_OneMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDocuments_OneMonthPage)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsList_OneMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentTotals_OneMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentReferenceLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaymentReferenceLookup_SplitLeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SealField32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenField32)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
