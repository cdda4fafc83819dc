// The care desks over the reference shop (20,000 products) with 5,000
// records in each family (gym passes, prescriptions, lens orders): each desk
// opened to its table painted, a search keystroke in it, and a row action
// (a refill, a freeze) to the table back.
#include "BenchPageKit.h"
#include "DeskBenchKit.h"
#include "DeskDialogBenchKit.h"
#include "ReferenceShop.h"

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "records/industry/GymCoworkAccessPass.h"
#include "records/industry/OpticalRefractionLabOrder.h"
#include "records/industry/RegulatedPrescription.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Seeds three record families into the reference shop's vault and times the desks that show them.
// The number each benchmark is registered with picks a desk by its position in a name table, and
// that desk is then driven against the shared shop and owner widget. Opening and searching are
// left to the shared desk helpers, while the row action runs its own loop on a desk kept open
// throughout. The shop and owner pointers start null and the benchmarks dereference the shop
// unchecked, so both must be set before a benchmark runs.
constexpr int kRecords = 5000;
ReferenceShop *g_shop = nullptr;
QWidget *g_owner = nullptr;
NoQuestions g_questions;
const char *const kPrefixes[] = {"gym_cowork_access_passes_", "regulated_prescriptions_",
                                 "optical_refraction_lab_orders_"};
// Indexed by the benchmark argument, so reordering these names changes what the registered ranges
// at the end measure.
const char *const kDesks[] = {"gym_cowork_passes", "regulated_prescriptions", "optical_lens_orders"};

// Pads to four digits, so 7 after "GYM-ACC-" gives GYM-ACC-0007; a longer number keeps all its
// digits.
QString numbered(const char *code, int i)
{
    return QLatin1String(code) + QString::number(i).rightJustified(4, QLatin1Char('0'));
}

bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    std::vector<GymCoworkAccessPass> passes;
    std::vector<RegulatedPrescription> prescriptions;
    std::vector<OpticalRefractionLabOrder> orders;
    // Counts down so that record 5000 comes first in each vector; it is also the one given the
    // huge refill allowance below.
    for (int i = kRecords; i >= 1; --i) {
        GymCoworkAccessPass p;
        p.id = QStringLiteral("gym-%1").arg(i);
        p.tenant_id = tenant;
        p.pass_number = numbered("GYM-ACC-", i);
        p.member_name = QStringLiteral("Achieng Otieno %1").arg(i);
        p.locker_number = i % 4 ? QStringLiteral("L-%1").arg(i % 90) : QString();
        // The offset runs from -20 to 39 days, which spreads expiries from 2026-02-10 to
        // 2026-04-10, on both sides of the base date.
        p.expiry_date = QDate(2026, 3, 2).addDays(i % 60 - 20).toString(Qt::ISODate);
        p.status = i % 7 ? QStringLiteral("active") : QStringLiteral("frozen");
        passes.push_back(p);
        RegulatedPrescription r;
        r.id = QStringLiteral("rx-%1").arg(i);
        r.tenant_id = tenant;
        r.rx_number = numbered("RX-DISP-", i);
        r.patient_or_buyer_name = QStringLiteral("Halima Noor %1").arg(i);
        r.prescriber_or_permit_ref = QStringLiteral("Dr. KMPDC-%1").arg(4000 + i % 300);
        r.medication_or_spec_summary = QStringLiteral("Amoxicillin 500mg TDS × 5 days");
        // The first row never runs out, so the refill case can repeat.
        r.authorized_refills = i == kRecords ? 1000000 : 3;
        // Gives 1 to 3 dispenses, so with 3 authorized every third prescription is already used
        // up.
        r.dispenses_completed = 1 + i % 3;
        prescriptions.push_back(r);
        OpticalRefractionLabOrder o;
        o.id = QStringLiteral("opt-%1").arg(i);
        o.tenant_id = tenant;
        o.order_number = numbered("OPT-LEN-", i);
        o.patient_name = QStringLiteral("Wanjiru Mwangi %1").arg(i);
        o.od_rx_spec = QStringLiteral("OD -1.75 / OS -2.00");
        o.status = i % 3 ? QStringLiteral("in_optical_lab") : QStringLiteral("dispensed_collected");
        orders.push_back(o);
    }
    // Stops at the first family that fails to store and returns false.
    return storeDeskFamily(vault, kPrefixes[0], passes) &&
           storeDeskFamily(vault, kPrefixes[1], prescriptions) &&
           storeDeskFamily(vault, kPrefixes[2], orders);
}

const DeskSpec &deskOf(const benchmark::State &state)
{
    return *declaredDesk(QLatin1String(kDesks[state.range(0)]));
}

void BM_CareDeskOpen(benchmark::State &state)
{
    benchDeskOpen(state, g_owner, g_shop->vault.get(), deskOf(state), &g_questions);
}

void BM_CareDeskSearch(benchmark::State &state)
{
    benchDeskSearch(state, g_owner, g_shop->vault.get(), deskOf(state), &g_questions);
}

// A row action on the newest of 5,000 records, stored, to the table reloaded
// and painted: a prescription's refill, a pass frozen and unfrozen in turn.
void BM_CareRowAction(benchmark::State &state)
{
    const DeskSpec &spec = deskOf(state);
    DeskDialog desk(g_owner, g_shop->vault.get(), spec, &g_questions);
    desk.resize(1240, 760);
    desk.show();
    // Lets the first show and paint finish before the timed loop begins.
    QApplication::processEvents();
    for (auto _ : state) {
        // Read afresh on each pass, because the previous action may have changed what the row
        // offers. Mask 1 has bit 0 set and picks action 0; mask 2 has it clear and picks action 1.
        const quint32 offered = desk.model()
                                    ->index(0, desk.model()->actionColumn())
                                    .data(DeskTableModel::ActionMaskRole)
                                    .toUInt();
        const int action = offered & 1u ? 0 : 1;
        if (!desk.runRowAction(0, action).ok) {
            state.SkipWithError("the row action was refused");
            break;
        }
        // Paints at once, where update() would only queue the work outside the measured pass.
        desk.table()->viewport()->repaint();
    }
    state.SetLabel(spec.name.toStdString());
}

} // namespace

BENCHMARK(BM_CareDeskOpen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CareDeskSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Stops at 1, leaving the lens orders desk out of the row action runs.
BENCHMARK(BM_CareRowAction)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    return runDeskBenchmarks(argc, argv, "bench_caredesks", g_shop, g_owner, seed);
}
