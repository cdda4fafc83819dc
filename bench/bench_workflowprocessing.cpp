// What the agro-processing, franchise and charter actions cost on families
// that already hold 5,000 records: the list read and decrypted, the record
// numbered, its voucher, receipt or new products written with the audit row
// and the whole list, and the commit. The royalty run bills 2,000 branches a
// month in one scope.
#include "WorkflowBenchKit.h"
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/industry/FactoryProduceGradingTicket.h"
#include "records/industry/FranchiseRoyaltyContract.h"
#include "records/industry/GrainMillingRun.h"
#include "records/industry/SafariVesselTourManifest.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

using namespace solvanta;

namespace {

// Times record, settle and bill calls on a VaultDatabase whose lists are filled by the callback in
// main. The sample builders serve both the stored families and the timed calls, so new records
// look like the ones already there. The timed functions reach the vault through g_vault, which
// starts null and must point to a filled vault before the first of them runs. They share that
// vault, so what one function writes is still there for the next.
constexpr int kFamilySize = 5000;
VaultDatabase *g_vault = nullptr;
const QString kTenant = QStringLiteral("bench-tenant");

// The outputs stay within the input: 76 kg and 12 kg make 88 kg out of 90 kg of grain, which
// leaves 2 kg unaccounted for as loss.
GrainMillingRun ownGrainRun()
{
    GrainMillingRun run;
    run.run_mode = QStringLiteral("own_grain_production");
    run.customer_or_batch_name = QStringLiteral("Batch");
    run.raw_grain_input_kg = 90;
    run.main_flour_or_oil_output_kg = 76;
    run.bran_or_cake_byproduct_kg = 12;
    return run;
}

// Leaves the status alone, because main sets it on the stored copies while the timed grading
// passes the ticket as built here.
FactoryProduceGradingTicket gradingTicket()
{
    FactoryProduceGradingTicket t;
    t.grower_name = QStringLiteral("Chepkoech");
    t.gross_delivered_kg = 200;
    t.moisture_tare_pct = 8;
    t.initial_advance_per_net_kg = 24;
    t.accrued_bonus_pool_per_net_kg = 18;
    return t;
}

// Six guests on seven seats keep the booking one below capacity.
SafariVesselTourManifest charter()
{
    SafariVesselTourManifest m;
    m.vessel_or_cruiser_name = QStringLiteral("MV Lamu Star");
    m.lead_guest_or_group_name = QStringLiteral("Group");
    m.seat_capacity = 7;
    m.pax_booked_count = 6;
    m.rate_per_pax = 14500;
    return m;
}

// An own-grain run: two new products besides the list.
void BM_OwnGrainMillingOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        // Built anew in each iteration, so nothing the call may write into the record carries over
        // to the next one. The cost of building it is part of the measured time.
        GrainMillingRun run = ownGrainRun();
        QString error;
        if (!g_vault->recordGrainMillingRun(kTenant, run, QString(), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A grading: the advance voucher and the graded product.
void BM_GradingOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        FactoryProduceGradingTicket t = gradingTicket();
        QString error;
        if (!g_vault->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A bonus settled on the next unsettled ticket of the family.
void BM_BonusSettlementOnFamilyOf5000(benchmark::State &state)
{
    // Collected before the loop, where the timer is not yet running, so this extra load and the
    // filter stay out of the result.
    std::vector<QString> ids;
    for (const auto &t : g_vault->loadFactoryProduceGradingTickets(kTenant))
        if (t.status != QLatin1String("bonus_settled")) ids.push_back(t.id);
    std::size_t next = 0;
    for (auto _ : state) {
        if (next >= ids.size()) {
            state.SkipWithError("no unsettled ticket left");
            break;
        }
        QString error;
        // The index moves on even when the call fails, so no ticket is tried twice within a run.
        if (!g_vault->settleFactoryProduceBonus(kTenant, ids[next++], QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_CharterManifestOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        SafariVesselTourManifest m = charter();
        QString error;
        if (!g_vault->recordSafariVesselTourManifest(kTenant, m, QString(), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The month's royalties over 2,000 branches: 2,000 invoices and the list in
// one scope. Each iteration bills the next month.
void BM_RoyaltyRunOver2000Branches(benchmark::State &state)
{
    int month = 0;
    for (auto _ : state) {
        // Counting from a fixed first day gives distinct labels across year ends: month 0 is
        // 2030-01, month 11 is 2030-12 and month 12 is 2031-01.
        const QString label = QDate(2030, 1, 1).addMonths(month++).toString(QStringLiteral("yyyy-MM"));
        int invoices = 0;
        QString error;
        // A call that succeeds but bills another number of branches also counts as a failure. The
        // error text is then empty, so the fixed message is used. The 2000 must match the size
        // main stores for this family.
        if (!g_vault->billFranchiseRoyalties(kTenant, label, &invoices, nullptr, &error) || invoices != 2000)
            state.SkipWithError(error.isEmpty() ? "not every branch was billed" : qPrintable(error));
    }
}

BENCHMARK(BM_OwnGrainMillingOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradingOnFamilyOf5000)->Unit(benchmark::kMillisecond);
// The fixed count uses up 200 tickets of a family of 5,000, so the loop ends well before the ids
// run out.
BENCHMARK(BM_BonusSettlementOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CharterManifestOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoyaltyRunOver2000Branches)->Unit(benchmark::kMillisecond)->Iterations(3);

// The member pointer names the field that takes the formatted number, so one template serves
// record types whose number fields have different names.
template <class T> bool storeFamily(VaultDatabase &vault, const char *prefix, T sample, QString T::*reference,
                                    const char *format, int size = kFamilySize)
{
    return bench::storeWorkflowFamily(vault, kTenant, prefix, sample, reference, format, size);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runWorkflowBenchmarks(argc, argv, kTenant, g_vault, [](VaultDatabase &vault) {
        FranchiseRoyaltyContract branch;
        branch.franchisee_branch_name = QStringLiteral("Branch");
        branch.status = QStringLiteral("active");
        FactoryProduceGradingTicket ticket = gradingTicket();
        // Differs from bonus_settled, so the stored tickets pass the filter in the settlement
        // benchmark.
        ticket.status = QStringLiteral("advance_paid_bonus_accrued");
        // The chain stops at the first family that fails to store and returns false to the kit.
        return storeFamily(vault, "grain_milling_runs_", ownGrainRun(), &GrainMillingRun::run_number,
                           "MIL-TOL-%1") &&
               storeFamily(vault, "factory_produce_grading_tickets_", ticket,
                           &FactoryProduceGradingTicket::ticket_number, "FAC-GRD-%1") &&
               storeFamily(vault, "safari_vessel_tour_manifests_", charter(),
                           &SafariVesselTourManifest::manifest_number, "SAF-MNF-%1") &&
               storeFamily(vault, "franchise_royalty_contracts_", branch,
                           &FranchiseRoyaltyContract::franchise_contract_number, "FRN-ROY-%1", 2000);
    });
}
