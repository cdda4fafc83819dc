// Customer accounts and the stock-out forecast at reference-shop scale: the
// balance due the till's customer picker asks for on every keystroke, the
// statement of a customer with 200 documents, and the forecast over a year of
// sales.
#include "records/StatementLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/ReorderForecast.h"
#include "ReferenceShop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
Customer g_customer; // the account with 200 documents

constexpr int kAccountDocs = 200;

// One customer with 200 documents of its own beside the shop's 40 per
// customer: credit invoices naming its id and cash receipts carrying its
// phone, written into the bench's own working copy of the reference shop.
void ensureBusyCustomer(ReferenceShop &shop)
{
    g_customer.id = QStringLiteral("cust-bench-account");
    g_customer.tenant_id = shop.tenant;
    g_customer.name = QStringLiteral("Benchmark Account Holder");
    g_customer.phone = QStringLiteral("0799000001");
    g_customer.opening_debt = 1500;
    FinancialDocument probe;
    if (shop.vault->findDocument(shop.tenant, QStringLiteral("bench-acct-000"), &probe)) return;
    if (!shop.vault->saveCustomer(g_customer, false))
        std::fprintf(stderr, "cannot save the bench customer\n");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kAccountDocs; ++i) {
        FinancialDocument d;
        d.id = QStringLiteral("bench-acct-%1").arg(i, 3, 10, QLatin1Char('0'));
        d.tenant_id = shop.tenant;
        const bool invoice = i % 2 == 0;
        d.doc_type = invoice ? QStringLiteral("invoice") : QStringLiteral("receipt");
        d.doc_number = QStringLiteral("BENCH-ACCT-%1").arg(i, 4, 10, QLatin1Char('0'));
        d.status = invoice ? QStringLiteral("partial") : QStringLiteral("paid");
        d.currency = QStringLiteral("KES");
        d.subtotal = 1000 + i;
        d.tax_total = 0;
        d.grand_total = d.subtotal;
        d.customer_name = g_customer.name;
        d.customer_phone = g_customer.phone;
        d.payment_method = invoice ? QStringLiteral("Credit") : QStringLiteral("Cash");
        DocumentLineItem l;
        l.name = QStringLiteral("Product");
        l.unit_price = d.subtotal;
        l.tax_rate = 0;
        d.line_items = {l, l, l};
        d.created_at = now.addSecs(-qint64(86400) * (kAccountDocs - i)).toString(Qt::ISODateWithMs);
        if (invoice)
            d.metadata =
                QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":%2}").arg(g_customer.id).arg(400 + i);
        if (!shop.vault->saveDocument(d, false)) std::fprintf(stderr, "cannot save a bench document\n");
    }
}

// The first call after the program opens (nothing is kept between calls:
// every call reads the customer's documents through the indexes).
void BM_CustomerBalanceDue_FirstCall(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->customerBalanceDue(g_shop->tenant, g_customer));
}

// The picker's keystroke: nothing changed since the last call.
void BM_CustomerBalanceDue_200Docs(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->customerBalanceDue(g_shop->tenant, g_customer));
}

// A keystroke after a sale elsewhere: one document was written since.
void BM_CustomerBalanceDue_AfterOneChange(benchmark::State &state)
{
    FinancialDocument sample;
    g_shop->vault->findDocument(g_shop->tenant, QStringLiteral("bench-acct-001"), &sample);
    for (auto _ : state) {
        state.PauseTiming();
        g_shop->vault->updateDocumentMetadata(sample.id, sample.metadata);
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_shop->vault->customerBalanceDue(g_shop->tenant, g_customer));
    }
}

// An ordinary customer of the shop (about 40 documents).
void BM_CustomerBalanceDue_ShopCustomer(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const Customer &c = g_shop->customers[std::size_t(i++ % int(g_shop->customers.size()))];
        benchmark::DoNotOptimize(g_shop->vault->customerBalanceDue(g_shop->tenant, c));
    }
}

void BM_BuildCustomerStatement_200Docs(benchmark::State &state)
{
    for (auto _ : state) {
        double debits = 0, credits = 0, closing = 0;
        benchmark::DoNotOptimize(
            g_shop->vault->buildCustomerStatement(g_shop->tenant, g_customer, &debits, &credits, &closing));
    }
}

void BM_BuildStockOutForecast(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->buildStockOutForecast(g_shop->tenant, 30, 30));
}

BENCHMARK(BM_CustomerBalanceDue_FirstCall)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerBalanceDue_200Docs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CustomerBalanceDue_AfterOneChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CustomerBalanceDue_ShopCustomer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildCustomerStatement_200Docs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildStockOutForecast)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-accounts"));
    g_shop = &shop;
    ensureBusyCustomer(shop);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
