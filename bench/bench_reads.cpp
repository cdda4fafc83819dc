// The reads the pages to come lean on, at reference-shop scale: the newest
// documents, one month of them, a payment reference (M-Pesa code) among all
// sales, and the sealing and opening of one short field.
#include "ReferenceShop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

// The index of a document paid by M-Pesa, spread over the whole year.
int mpesaDocument(int pick)
{
    int i = (pick * 7919 % (kDocuments / 3)) * 3;
    if (i % 7 == 0) i += 3; // every seventh document is an invoice
    return i;
}

void BM_ListDocuments_Newest50(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<FinancialDocument> docs = g_shop->vault->listDocuments(g_shop->tenant, QString());
        if (docs.size() > 50) docs.resize(50);
        benchmark::DoNotOptimize(docs);
    }
}

void BM_ListDocuments_OneMonth(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    const QString from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    const QString until = to.toString(Qt::ISODateWithMs);
    for (auto _ : state) {
        std::vector<FinancialDocument> month;
        for (FinancialDocument &d : g_shop->vault->listDocuments(g_shop->tenant, QString()))
            if (d.created_at >= from && d.created_at < until) month.push_back(std::move(d));
        benchmark::DoNotOptimize(month);
    }
}

// As the till's duplicate check did it: every document, its metadata's
// payment reference and its split-tender legs.
void BM_PaymentReferenceLookup(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const QString code = mpesaCode(mpesaDocument(i++));
        bool found = false;
        for (const FinancialDocument &d : g_shop->vault->listDocuments(g_shop->tenant, QString())) {
            const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
            if (meta.value("payment_reference").toString().compare(code, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        }
        if (!found) state.SkipWithError("code not found");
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

BENCHMARK(BM_ListDocuments_Newest50)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ListDocuments_OneMonth)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaymentReferenceLookup)->Unit(benchmark::kMillisecond)->Iterations(2);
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
