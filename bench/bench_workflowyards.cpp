// What the yard, contractor, warehousing, security and membership actions
// cost on families that already hold 5,000 records: the list read and
// decrypted, the record found or numbered, its invoice, voucher, receipt or
// new product written with the audit row and the whole list, and the commit.
// The guard-post run bills 2,000 sites a month in one scope.
#include "WorkflowBenchKit.h"
#include "data/VaultDatabase.h"
#include "records/industry/CitBagManifest.h"
#include "records/industry/DrivingPracticalLogbook.h"
#include "records/industry/SawmillKilnBatch.h"
#include "records/industry/ScrapMetalTicket.h"
#include "records/industry/SecurityGuardPostContract.h"
#include "records/industry/ThirdPartyStorageLot.h"
#include "records/industry/WaterKioskShiftLog.h"

#include <benchmark/benchmark.h>

#include <QDate>

#include <vector>

using namespace solvanta;

namespace {

// Times yard, custody, storage and training actions on one shared vault that the callback in main
// fills, one list per record type. Functions that change existing records first copy the ids out
// with idsOf, then take a new one per iteration through nextId, since a record is meant to be
// released, verified or billed from its stored state. Functions that add records build a new one
// each time. Both kinds go through g_vault, which starts null and must be set before the first
// benchmark runs.
constexpr int kFamilySize = 5000;
VaultDatabase *g_vault = nullptr;
const QString kTenant = QStringLiteral("bench-tenant");

// The target of 12 percent ties the two kiln benchmarks together: the release passes a reading of
// 10, below it, and the refused one passes 18 to 22, above it. Changing the target means checking
// both.
SawmillKilnBatch kilnBatch()
{
    SawmillKilnBatch b;
    b.species_and_grade = QStringLiteral("Cypress Grade A");
    b.target_kiln_moisture_percent = 12;
    b.status = QStringLiteral("in_kiln_seasoning");
    return b;
}

ScrapMetalTicket scrapTicket()
{
    ScrapMetalTicket t;
    t.collector_name = QStringLiteral("Juma");
    t.material_category = QStringLiteral("Copper");
    return t;
}

// Stored as in transit, the state from which the timed call verifies and bills the bag.
CitBagManifest cashBag()
{
    CitBagManifest m;
    m.client_branch_name = QStringLiteral("Branch");
    m.tamper_seal_serial = QStringLiteral("SEAL-1");
    m.custodian_crew_lead = QStringLiteral("Cmdr. Onyango");
    m.status = QStringLiteral("in_transit_sealed");
    return m;
}

ThirdPartyStorageLot storageLot()
{
    ThirdPartyStorageLot l;
    l.depositor_client_name = QStringLiteral("Depositor");
    l.commodity_description = QStringLiteral("Maize bags");
    l.status = QStringLiteral("in_storage");
    return l;
}

// Leaves room for the timed update: 5 lessons on top of 5 make 10 of the 20 required, and 2,000 on
// top of 5,000 makes 7,000 of the 18,000 tuition. A logbook is therefore neither completed nor
// paid up by its one update.
DrivingPracticalLogbook logbook()
{
    DrivingPracticalLogbook l;
    l.learner_full_name = QStringLiteral("Learner");
    l.required_practical_lessons = 20;
    l.completed_practical_lessons = 5;
    l.course_tuition_total = 18000;
    l.tuition_paid_to_date = 5000;
    return l;
}

WaterKioskShiftLog kioskShift()
{
    WaterKioskShiftLog s;
    s.kiosk_or_tap_name = QStringLiteral("Kiosk");
    return s;
}

// Works for record types with an id that converts to QString, and keeps the order of the list. The
// ids are copies, so the loaded records can be dropped before the timing starts. An empty list
// gives an empty vector, which nextId then reports.
template <class T> std::vector<QString> idsOf(const std::vector<T> &records)
{
    std::vector<QString> ids;
    for (const T &r : records)
        ids.push_back(r.id);
    return ids;
}

// Takes the next id of `ids` for one iteration; false when none is left.
bool nextId(benchmark::State &state, const std::vector<QString> &ids, std::size_t &next, QString &id)
{
    // On false, id and next are left as they were and the benchmark is already marked as skipped,
    // so the caller only has to break out of its loop.
    if (next >= ids.size()) {
        state.SkipWithError("no record left");
        return false;
    }
    // The position advances before the action is tried, so a record whose action fails is not
    // offered again in the same run.
    id = ids[next++];
    return true;
}

// A dry batch released into a new yard product.
void BM_KilnReleaseOnFamilyOf5000(benchmark::State &state)
{
    // Loading happens ahead of the loop, so the untimed read of the whole list does not add to the
    // cost of a release.
    const std::vector<QString> ids = idsOf(g_vault->loadSawmillKilnBatches(kTenant));
    std::size_t next = 0;
    for (auto _ : state) {
        QString id, error;
        if (!nextId(state, ids, next, id)) break;
        if (!g_vault->updateSawmillKilnBatch(kTenant, id, true, 10, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A wet reading kept alone while the release is refused.
void BM_KilnWetReadingKeptOnFamilyOf5000(benchmark::State &state)
{
    // Takes the last batch because the release benchmark works from the front and uses only 200 of
    // the 5,000, so this one is still unreleased. back() needs a list that is not empty, which the
    // stored family provides.
    const QString id = g_vault->loadSawmillKilnBatches(kTenant).back().id;
    int probe = 0;
    for (auto _ : state) {
        // Success and failure are swapped here: the call is expected to return false, and a true
        // result means the batch was released. The probe cycles through 18, 19, 20, 21 and 22 and
        // then starts again at 18, so two readings in a row always differ.
        QString error;
        // A new reading each time, so each refusal writes the list.
        if (g_vault->updateSawmillKilnBatch(kTenant, id, true, 18 + (probe++ % 5), &error))
            state.SkipWithError("a wet batch was released");
    }
}

// The payout voucher and the sorted product.
void BM_ScrapTicketOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        // A new ticket per iteration keeps anything the call may fill in from reaching the next
        // purchase.
        ScrapMetalTicket t = scrapTicket();
        QString error;
        if (!g_vault->recordScrapMetalTicket(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_CashBagVerifiedOnFamilyOf5000(benchmark::State &state)
{
    const std::vector<QString> ids = idsOf(g_vault->loadCitBagManifests(kTenant));
    std::size_t next = 0;
    for (auto _ : state) {
        QString id, error;
        if (!nextId(state, ids, next, id)) break;
        // Each bag is verified once, with the same counted sum, so the iterations differ only in
        // the record they look up.
        if (!g_vault->verifyAndBillCitBagManifest(kTenant, id, QStringLiteral("Sgt. Wekesa"), false, 2500000,
                                                  nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_StorageBilledOnFamilyOf5000(benchmark::State &state)
{
    const std::vector<QString> ids = idsOf(g_vault->loadThirdPartyStorageLots(kTenant));
    std::size_t next = 0;
    for (auto _ : state) {
        QString id, error;
        if (!nextId(state, ids, next, id)) break;
        // The same 30 is passed for each lot, which keeps the billed work equal from one iteration
        // to the next.
        if (!g_vault->billThirdPartyStorageLot(kTenant, id, 30, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// Lessons and an instalment receipt on a logbook.
void BM_LogbookInstalmentOnFamilyOf5000(benchmark::State &state)
{
    const std::vector<QString> ids = idsOf(g_vault->loadDrivingPracticalLogbooks(kTenant));
    std::size_t next = 0;
    for (auto _ : state) {
        QString id, error;
        if (!nextId(state, ids, next, id)) break;
        if (!g_vault->updateDrivingPracticalLogbook(kTenant, id, 5, false, QStringLiteral("M-Pesa"), 2000,
                                                    nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_KioskShiftOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        WaterKioskShiftLog s = kioskShift();
        QString error;
        if (!g_vault->recordWaterKioskShiftLog(kTenant, s, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The month's guarding over 2,000 sites: 2,000 invoices and the list in one
// scope. Each iteration bills the next month.
void BM_GuardPostRunOver2000Sites(benchmark::State &state)
{
    // Restarts at 0 whenever the function is entered, so labels are distinct within one run only.
    // The three iterations set below bill 2030-01, 2030-02 and 2030-03.
    int month = 0;
    for (auto _ : state) {
        const QString label = QDate(2030, 1, 1).addMonths(month++).toString(QStringLiteral("yyyy-MM"));
        int invoices = 0;
        QString error;
        // The count is checked as well as the result, so a run that skips sites cannot pass as a
        // fast one. The 2000 has to equal the size given for the guard-post family in main.
        if (!g_vault->billSecurityGuardPosts(kTenant, label, &invoices, nullptr, &error) || invoices != 2000)
            state.SkipWithError(error.isEmpty() ? "not every site was billed" : qPrintable(error));
    }
}

// Benchmarks that use up stored records have a fixed count of 200, because a count chosen by the
// library could run past the 5,000 ids. The wet reading reuses one batch and needs no such limit.
BENCHMARK(BM_KilnReleaseOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_KilnWetReadingKeptOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrapTicketOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CashBagVerifiedOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StorageBilledOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_LogbookInstalmentOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_KioskShiftOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardPostRunOver2000Sites)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sample comes in by value, so the caller's record stays unchanged. The prefix must be the one
// under which the vault keeps the list of T, or the load calls will not find the family.
template <class T>
bool storeFamily(VaultDatabase &vault, const char *prefix, T sample, QString T::*reference,
                 const char *format, int size = kFamilySize)
{
    return bench::storeWorkflowFamily(vault, kTenant, prefix, sample, reference, format, size);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runWorkflowBenchmarks(argc, argv, kTenant, g_vault, [](VaultDatabase &vault) {
        SecurityGuardPostContract site;
        site.client_site_name = QStringLiteral("Site");
        // The stored sites are all active, and the monthly run counts on each of them being
        // billed.
        site.status = QStringLiteral("active");
        // Joined with &&, so the first family that cannot be stored ends the setup and the kit
        // receives false. Only the guard posts override the default size, with 2,000 sites instead
        // of 5,000.
        return storeFamily(vault, "sawmill_kiln_batches_", kilnBatch(), &SawmillKilnBatch::batch_number,
                           "SAW-KIL-%1") &&
               storeFamily(vault, "scrap_metal_tickets_", scrapTicket(), &ScrapMetalTicket::ticket_number,
                           "SCR-BUY-%1") &&
               storeFamily(vault, "cit_bag_manifests_", cashBag(), &CitBagManifest::manifest_number,
                           "CIT-BAG-%1") &&
               storeFamily(vault, "third_party_storage_lots_", storageLot(),
                           &ThirdPartyStorageLot::storage_lot_number, "WHS-STR-%1") &&
               storeFamily(vault, "driving_practical_logbooks_", logbook(),
                           &DrivingPracticalLogbook::logbook_number, "DRV-LOG-%1") &&
               storeFamily(vault, "water_kiosk_shift_logs_", kioskShift(),
                           &WaterKioskShiftLog::shift_log_number, "WTR-KSK-%1") &&
               storeFamily(vault, "security_guard_post_contracts_", site,
                           &SecurityGuardPostContract::post_contract_number, "SEC-PST-%1", 2000);
    });
}
