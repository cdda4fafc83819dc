// The declared desks with a family of 5,000 records each, built offscreen
// with their real widgets: opening a desk to its table painted, a keystroke
// in its search to the table repainted, and an action to the table back
// (the intake's write, the reload and the repaint; the reload alone too).
// A vault of its own: the reference shop keeps none of these families.
#include "DeskBenchKit.h"
#include "BenchPageKit.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/BanquetEventOrder.h"
#include "records/industry/MedicalWardAdmission.h"
#include "records/industry/OshSafetyTrainingCohort.h"
#include "records/industry/PhysioRehabCarePlan.h"
#include "records/industry/SafariVesselTourManifest.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTableView>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Times seven desks against a vault seeded with 5,000 records for each. A benchmark's argument is
// an index into the list of desk names; it is turned into the desk's specification, which then
// drives either a real dialog or, for the bare row load, the desk's binding without any widget.
// The vault and the owner widget are shared through pointers that the entry point sets after
// seeding. The intake runs last because it adds records, so the benchmarks before it see the
// families at their seeded size.
constexpr int kRecords = 5000;
VaultDatabase *g_vault = nullptr;
// Parent of each dialog built here; it must outlive them.
QWidget *g_owner = nullptr;
NoQuestions g_questions;

// The position is the benchmark's argument: BM_DeskOpen/3 is the safari desk. Reordering the list
// therefore changes what a result's name refers to. Each entry must name a declared desk, because
// the lookup's result is dereferenced straight away. These names are not the storage keys used
// when seeding, as the safari and training desks show.
const char *const kDesks[] = {"returnable_containers", "banquet_event_orders",  "amc_service_contracts",
                              "safari_vessel_manifests", "medical_ward_admissions", "osh_safety_training",
                              "physio_rehab_care_plans"};
// The last valid index, 6 for seven names. DenseRange includes its upper end, so the plain count
// would run past the list.
constexpr int kLastDesk = int(sizeof(kDesks) / sizeof(kDesks[0])) - 1;

// Builds the seven families side by side in one loop and stores each with a single call. The
// result is false as soon as one family cannot be stored.
bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    const QStringList names = {QStringLiteral("Wanjiru Gas Point"), QStringLiteral("Baraka Hardware"),
                               QStringLiteral("Otieno Crates"), QStringLiteral("Amina Kiosk")};
    std::vector<ReturnableContainer> containers;
    std::vector<BanquetEventOrder> banquets;
    std::vector<AmcServiceContract> contracts;
    std::vector<SafariVesselTourManifest> manifests;
    std::vector<MedicalWardAdmission> admissions;
    std::vector<OshSafetyTrainingCohort> cohorts;
    std::vector<PhysioRehabCarePlan> plans;
    // Counts down, so each list begins with the highest number, 5000, and ends with 1.
    for (int i = kRecords; i >= 1; --i) {
        // Pads to four digits: 7 becomes 0007, while 5000 already fills the width.
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        ReturnableContainer c;
        c.id = QStringLiteral("c-%1").arg(i);
        c.tenant_id = tenant;
        c.record_number = QStringLiteral("DEP-") + number;
        // The four names take turns, with the record's number added to tell them apart. Record 125
        // has remainder 1 and becomes "Baraka Hardware 125", which holds both parts of the search
        // typed below; 1,250 records carry each name.
        c.customer_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        c.container_type = QStringLiteral("13kg LPG Gas Cylinder Shell");
        // Quantities run from 1 to 5, and each third record has everything returned. Record 7 has
        // 3 issued, none returned and 3 x 2500 = 7500 held.
        c.qty_issued = 1 + i % 5;
        c.qty_returned = i % 3 == 0 ? c.qty_issued : 0;
        c.deposit_per_unit = 2500;
        c.total_deposit_held = c.qty_issued * 2500.0;
        containers.push_back(c);
        BanquetEventOrder b;
        b.id = QStringLiteral("b-%1").arg(i);
        b.tenant_id = tenant;
        b.beo_number = QStringLiteral("EVT-BEO-") + number;
        b.client_or_org_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        b.event_title = QStringLiteral("Annual Leadership Summit Banquet");
        b.pax_headcount = 120;
        b.rate_per_plate_or_pax = 2200;
        b.deposit_paid = 100000;
        b.invoice_doc_number = QStringLiteral("INV-202603-") + number;
        // One in four is completed, 1,250 of the 5,000, so the table shows both states.
        b.status = i % 4 == 0 ? QStringLiteral("completed") : QStringLiteral("booked");
        banquets.push_back(b);
        AmcServiceContract a;
        a.id = QStringLiteral("a-%1").arg(i);
        a.tenant_id = tenant;
        a.contract_number = QStringLiteral("AMC-") + number;
        a.client_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        a.covered_equipment = QStringLiteral("150kVA Perkins Generator");
        a.annual_fee = 96000;
        a.visits_completed = i % 5;
        // Spreads the due dates over the whole of 2026: remainder 0 falls on 1 January and
        // remainder 364 on 31 December.
        a.next_service_due_date = QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate);
        a.invoice_doc_number = QStringLiteral("INV-202603-") + number;
        contracts.push_back(a);
        // The gate desks: a row desk, a two-step desk (a quarter discharged) and a card desk.
        SafariVesselTourManifest m;
        m.id = QStringLiteral("m-%1").arg(i);
        m.tenant_id = tenant;
        m.manifest_number = QStringLiteral("SAF-MNF-") + number;
        m.lead_guest_or_group_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        m.receipt_doc_number = QStringLiteral("RCP-202603-") + number;
        manifests.push_back(m);
        MedicalWardAdmission w;
        w.id = QStringLiteral("w-%1").arg(i);
        w.tenant_id = tenant;
        w.admission_number = QStringLiteral("WRD-ADM-") + number;
        w.patient_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        // The status, the clearing name and the settlement document follow the same test and must
        // change together, or a discharged row would lack its clearance.
        w.status = i % 4 == 0 ? QStringLiteral("discharged_cleared") : QStringLiteral("admitted");
        w.discharge_cleared_by = i % 4 == 0 ? QStringLiteral("Dr. Otieno") : QString();
        w.discharge_settlement_doc = i % 4 == 0 ? QStringLiteral("RCP-202603-") + number : QString();
        admissions.push_back(w);
        OshSafetyTrainingCohort o;
        o.id = QStringLiteral("o-%1").arg(i);
        o.tenant_id = tenant;
        o.cohort_cert_number = QStringLiteral("OSH-TRN-") + number;
        o.corporate_client_name = names[i % names.size()] + QStringLiteral(" %1").arg(i);
        o.nita_dosh_trainer_accred_ref = QStringLiteral("NITA-DOSH-TRN-2026-814");
        o.receipt_doc_number = QStringLiteral("RCP-202603-") + number;
        cohorts.push_back(o);
        // A session-counted two-step desk: a quarter of the plans used up, the rest part-way.
        PhysioRehabCarePlan p;
        p.id = QStringLiteral("p-%1").arg(i);
        p.tenant_id = tenant;
        p.care_plan_number = QStringLiteral("PHY-RHB-") + number;
        p.patient_name_and_diagnosis = names[i % names.size()] + QStringLiteral(" %1 · Post-ACL Knee Rehab").arg(i);
        p.sessions_booked_count = 10;
        // A finished plan has all 10 booked sessions. The others take the last digit of their
        // number, so they stay between 0 and 9 and never look used up. Plan 8 has 10, plan 7 has
        // 7, and plan 10 has 0 and therefore no progress notes.
        p.sessions_completed_count = i % 4 == 0 ? 10 : i % 10;
        p.latest_rom_progress_notes = p.sessions_completed_count ? QStringLiteral("Knee flexion improved") : QString();
        p.status = i % 4 == 0 ? QStringLiteral("completed_discharged") : QStringLiteral("active_rehab");
        plans.push_back(p);
    }
    // The chain stops at the first family that fails, and the entry point then gives up before any
    // benchmark runs.
    return storeDeskFamily(vault, "returnable_containers_", containers) && storeDeskFamily(vault, "banquet_event_orders_", banquets) &&
           storeDeskFamily(vault, "amc_service_contracts_", contracts) &&
           storeDeskFamily(vault, "safari_vessel_tour_manifests_", manifests) &&
           storeDeskFamily(vault, "medical_ward_admissions_", admissions) &&
           storeDeskFamily(vault, "osh_safety_training_cohorts_", cohorts) &&
           storeDeskFamily(vault, "physio_rehab_care_plans_", plans);
}

// Turns the run's argument into its desk. The argument has to lie between 0 and the last index.
const DeskSpec &deskOf(const benchmark::State &state) { return *declaredDesk(QLatin1String(kDesks[state.range(0)])); }

// The desk of the run, shown and settled.
std::unique_ptr<DeskDialog> shownDesk(benchmark::State &state)
{
    // Has both a Qt parent and a unique_ptr. The pointer deletes it when the benchmark returns,
    // and a deleted child removes itself from its parent, so it is not deleted twice.
    auto desk = std::make_unique<DeskDialog>(g_owner, g_vault, deskOf(state), &g_questions);
    desk->resize(1100, 720);
    desk->show();
    // Finishes showing the dialog here, which keeps that cost out of the caller's first iteration.
    QApplication::processEvents();
    state.SetLabel(kDesks[state.range(0)]);
    return desk;
}

void BM_DeskOpen(benchmark::State &state)
{
    const DeskSpec &spec = deskOf(state);
    for (auto _ : state) {
        // Construction, first paint and destruction all fall inside the iteration.
        DeskDialog desk(g_owner, g_vault, spec, &g_questions);
        desk.resize(1100, 720);
        desk.show();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
    }
    state.SetLabel(kDesks[state.range(0)]);
}

void BM_DeskSearchKeystroke(benchmark::State &state)
{
    // The field and the viewport below belong to this dialog, so it has to stay alive for the
    // whole loop.
    const auto desk = shownDesk(state);
    QLineEdit *field = desk->searchField();
    QWidget *view = desk->table()->viewport();
    const QString word = QStringLiteral("baraka 12");
    int step = 0;
    for (auto _ : state) {
        // One edit per iteration, painted before the next, so each time runs from a single key to
        // the finished table.
        typeOrTakeBack(field, word, step++);
        view->repaint();
    }
}

// The intake with the required texts typed: the operation writes the family
// list, the table is read again and painted.
void BM_DeskIntakeToTable(benchmark::State &state)
{
    const auto desk = shownDesk(state);
    for (const DeskInput &input : desk->spec().inputs) {
        // Filled in once, before timing. Inputs that are not line edits give a null cast here and
        // keep the value the dialog gave them.
        if (auto *edit = qobject_cast<QLineEdit *>(desk->input(input.name)); edit && input.required)
            edit->setText(QStringLiteral("Bench ") + input.name);
    }
    int i = 0;
    for (auto _ : state) {
        for (const DeskInput &input : desk->spec().inputs) {
            // A successful submit empties these fields, so they are filled again each round. The
            // counter moves per field: with two such fields the first round types Bench 1 and
            // Bench 2, the second Bench 3 and Bench 4.
            if (auto *edit = qobject_cast<QLineEdit *>(desk->input(input.name)); edit && input.clearedOnSuccess)
                edit->setText(QStringLiteral("Bench %1").arg(++i));
        }
        const DeskReply reply = desk->submit();
        // Reports the desk's own message as an error, so a refused intake is not taken for a fast
        // one.
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        desk->table()->viewport()->repaint();
    }
}

void BM_DeskReload(benchmark::State &state)
{
    const auto desk = shownDesk(state);
    for (auto _ : state) {
        desk->reload();
        desk->table()->viewport()->repaint();
    }
}

// The family read and every cell worked out, without a view: what a reload
// costs before anything is painted.
void BM_DeskRowsLoad(benchmark::State &state)
{
    const DeskSpec &spec = deskOf(state);
    // No dialog supplies a scope here, so it is put together by hand, once, outside the timing.
    DeskScope scope;
    scope.tenantId = g_vault->currentTenantId();
    scope.currency = QStringLiteral("KES");
    scope.today = g_vault->today();
    for (auto _ : state) {
        // The rows are freed at the end of each iteration, so releasing them is part of the
        // figure.
        std::unique_ptr<DeskRows> rows = spec.binding->load(*g_vault, scope);
        benchmark::DoNotOptimize(rows->count);
    }
    state.SetLabel(kDesks[state.range(0)]);
}

} // namespace

BENCHMARK(BM_DeskRowsLoad)->DenseRange(0, kLastDesk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskOpen)->DenseRange(0, kLastDesk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskSearchKeystroke)->DenseRange(0, kLastDesk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskReload)->DenseRange(0, kLastDesk)->Unit(benchmark::kMillisecond);
// Twenty iterations keep the growth small: a family goes from 5,000 to at most 5,020 records in a
// run.
BENCHMARK(BM_DeskIntakeToTable)->DenseRange(0, kLastDesk)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    test::FreshVault<VaultDatabase> fresh;
    // An empty text from open() means success. Seeding is tried only on an open vault, and either
    // failure ends the program before the shared pointers are set.
    if (!fresh.open().isEmpty() || !seed(*fresh)) {
        std::fprintf(stderr, "bench_desks: the vault could not be seeded: %s\n", qPrintable(fresh.lastError));
        return 1;
    }
    // Created after the application, as Qt requires of widgets, and after the vault, so it is
    // destroyed before both.
    QWidget owner;
    g_vault = fresh.get();
    g_owner = &owner;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_owner = nullptr;
    g_vault = nullptr;
    return 0;
}
