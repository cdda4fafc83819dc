// What the staged and one-step workflow actions cost on a family that
// already holds 5,000 records: a land plot's title transfer (an instalment
// receipt and the transfer invoice in one commit), a care plan split into a
// co-pay receipt and an insurer invoice, a hide lot paid as a purchase and
// stocked as a new product, and a gated job invoiced once.
#include "WorkflowBenchKit.h"
#include "data/VaultDatabase.h"
#include "records/industry/ColdStoragePalletLog.h"
#include "records/industry/LandSubdivisionPlotSale.h"
#include "records/industry/PhysioRehabCarePlan.h"
#include "records/industry/TanneryHideLot.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace solvanta;

namespace {

constexpr int kFamilySize = 5000;
VaultDatabase *g_vault = nullptr;
const QString kTenant = QStringLiteral("bench-tenant");

// Each iteration transfers the next plot of the family: the balance receipted
// and the stamp duty invoiced, the sale written back in place.
void BM_PlotTransferOnFamilyOf5000(benchmark::State &state)
{
    std::vector<QString> ids;
    for (const auto &sale : g_vault->loadLandSubdivisionPlotSales(kTenant))
        ids.push_back(sale.id);
    std::size_t next = 0;
    for (auto _ : state) {
        QString error;
        if (next >= ids.size()) {
            state.SkipWithError("every plot is transferred");
            break;
        }
        if (!g_vault->transferLandPlotTitle(kTenant, ids[next++], QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true,
                                            500000, QStringLiteral("Bank Transfer"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_CarePlanSplitOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        PhysioRehabCarePlan plan;
        plan.patient_name_and_diagnosis = QStringLiteral("Achieng · ACL rehab");
        QString error;
        if (!g_vault->enrollPhysioRehabCarePlan(kTenant, plan, QStringLiteral("M-Pesa"), nullptr, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The purchase expense and a new wet-blue product (into the inventory's
// cache, no catalogue reload), the record and the whole list, in one commit.
void BM_HideLotOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        TanneryHideLot lot;
        lot.abattoir_or_butcher_supplier = QStringLiteral("Dagoretti Abattoir");
        lot.salt_curing_brine_verified = true;
        QString error;
        if (!g_vault->recordTanneryHideLot(kTenant, lot, true, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

ColdStoragePalletLog palletLog()
{
    ColdStoragePalletLog log;
    log.exporter_or_food_client = QStringLiteral("Sunripe Exports");
    log.core_temp_celsius = -19;
    return log;
}

void BM_GatedInvoiceOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        ColdStoragePalletLog log = palletLog();
        QString error;
        if (!g_vault->recordColdStoragePalletLog(kTenant, log, true, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

BENCHMARK(BM_PlotTransferOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CarePlanSplitOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideLotOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedInvoiceOnFamilyOf5000)->Unit(benchmark::kMillisecond);

template <class T> bool storeFamily(VaultDatabase &vault, const char *prefix, T sample, QString T::*reference,
                                    const char *format)
{
    return bench::storeWorkflowFamily(vault, kTenant, prefix, sample, reference, format, kFamilySize);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runWorkflowBenchmarks(argc, argv, kTenant, g_vault, [](VaultDatabase &vault) {
        LandSubdivisionPlotSale sale;
        sale.buyer_full_name_and_id = QStringLiteral("Otieno · ID 2231");
        sale.project_and_plot_beacon_ref = QStringLiteral("Konza Phase 3 · Plot 42");
        sale.agreed_plot_price = 850000;
        sale.amount_paid_to_date = 350000;
        PhysioRehabCarePlan plan;
        plan.patient_name_and_diagnosis = QStringLiteral("Achieng · ACL rehab");
        TanneryHideLot lot;
        lot.abattoir_or_butcher_supplier = QStringLiteral("Dagoretti Abattoir");
        return storeFamily(vault, "land_subdivision_plot_sales_", sale, &LandSubdivisionPlotSale::plot_sale_number,
                           "LND-PLT-%1") &&
               storeFamily(vault, "physio_rehab_care_plans_", plan, &PhysioRehabCarePlan::care_plan_number,
                           "PHY-RHB-%1") &&
               storeFamily(vault, "tannery_hide_lots_", lot, &TanneryHideLot::lot_number, "TNR-HID-%1") &&
               storeFamily(vault, "cold_storage_pallet_logs_", palletLog(), &ColdStoragePalletLog::cold_ticket_number,
                           "CLD-PLT-%1");
    });
}
