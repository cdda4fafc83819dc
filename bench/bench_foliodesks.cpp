// The funeral case, booklist quotation and room folio desks over the
// reference shop (20,000 products) with 5,000 records in each family: each
// desk opened to its table painted, a search keystroke in it, and a night
// audit posted from a folio's row to the table read back.
#include "BenchPageKit.h"
#include "DeskBenchKit.h"
#include "DeskDialogBenchKit.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "records/industry/FuneralParlourCase.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/SchoolBooklistQuote.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kRecords = 5000;
ReferenceShop *g_shop = nullptr;
QWidget *g_owner = nullptr;
NoQuestions g_questions;
const char *const kPrefixes[] = {"funeral_parlour_cases_", "school_booklist_quotes_", "hotel_room_folios_"};
const char *const kDesks[] = {"funeral_cases", "booklist_quotes", "room_folios"};

// Takes every question as it is first shown (the night audit's charge of 0).
class AcceptQuestions : public NoQuestions {
public:
    int runDialog(QDialog *) override { return QDialog::Accepted; }
};

bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    std::vector<FuneralParlourCase> cases;
    std::vector<SchoolBooklistQuote> quotes;
    std::vector<HotelRoomFolio> folios;
    for (int i = kRecords; i >= 1; --i) {
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        FuneralParlourCase c;
        c.id = QStringLiteral("mrt-%1").arg(i);
        c.tenant_id = tenant;
        c.case_number = QStringLiteral("MRT-CAS-") + number;
        c.deceased_full_name = QStringLiteral("Mzee Joseph Kamau %1").arg(i);
        c.next_of_kin_name = QStringLiteral("Grace Wanjiru");
        c.preservation_days = 3 + i % 10;
        c.family_contributions_paid = (i % 4) * 15000;
        c.status = i % 5 ? QStringLiteral("in_parlour") : QStringLiteral("cleared_released");
        cases.push_back(c);
        SchoolBooklistQuote q;
        q.id = QStringLiteral("bkl-%1").arg(i);
        q.tenant_id = tenant;
        q.booklist_number = QStringLiteral("BKL-TRM-") + number;
        q.grade_or_class_title = QStringLiteral("Grade %1 CBC Term 1 Booklist & Uniforms").arg(1 + i % 9);
        q.parent_or_student_name = QStringLiteral("Achieng Otieno %1").arg(i);
        q.selected_checklist_items = 1 + i % 12;
        q.selected_payable_amount = 14800;
        q.status = i % 3 ? QStringLiteral("quoted") : QStringLiteral("converted_paid");
        q.converted_doc_number = i % 3 ? QString() : QStringLiteral("RCP-202603-%1").arg(number);
        quotes.push_back(q);
        HotelRoomFolio h;
        h.id = QStringLiteral("htl-%1").arg(i);
        h.tenant_id = tenant;
        h.folio_number = QStringLiteral("HTL-FOL-") + number;
        h.room_number = QStringLiteral("RM-%1").arg(100 + i % 80);
        h.guest_full_name = QStringLiteral("Peter Mwangi %1").arg(i);
        h.nights_stayed = 1 + i % 6;
        h.room_service_charges = (i % 3) * 1200;
        h.deposit_paid = 3000;
        h.status = i % 4 == 1 ? QStringLiteral("checked_out") : QStringLiteral("checked_in");
        folios.push_back(h);
    }
    return storeDeskFamily(vault, kPrefixes[0], cases) && storeDeskFamily(vault, kPrefixes[1], quotes) &&
           storeDeskFamily(vault, kPrefixes[2], folios);
}

// A desk opened with 5,000 records to its table painted.
void BM_DeskOpen(benchmark::State &state)
{
    benchDeskOpen(state, g_owner, g_shop->vault.get(), *declaredDesk(QLatin1String(kDesks[state.range(0)])),
                  &g_questions);
}

// A search keystroke in a desk of 5,000 records to the table repainted.
void BM_DeskSearch(benchmark::State &state)
{
    benchDeskSearch(state, g_owner, g_shop->vault.get(), *declaredDesk(QLatin1String(kDesks[state.range(0)])),
                    &g_questions);
}

// "+1 Night / Charge" on the newest folio: the night stored, the 5,000
// folios read back and the table repainted.
void BM_FolioNightAudit(benchmark::State &state)
{
    const DeskSpec &spec = *declaredDesk(QLatin1String("room_folios"));
    AcceptQuestions accept;
    DeskDialog desk(g_owner, g_shop->vault.get(), spec, &accept);
    desk.resize(1240, 760);
    desk.show();
    QApplication::processEvents();
    int night = -1;
    for (size_t a = 0; a < spec.actions.size(); ++a)
        if (spec.actions[a].caption == QLatin1String("+1 Night / Charge")) night = int(a);
    for (auto _ : state) {
        if (!desk.runRowAction(0, night).ok) {
            state.SkipWithError("the night audit was refused");
            break;
        }
        desk.table()->viewport()->repaint();
    }
    state.SetLabel(qPrintable(QStringLiteral("%1 folios").arg(desk.model()->rowCount())));
}

} // namespace

BENCHMARK(BM_DeskOpen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DeskSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FolioNightAudit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    return runDeskBenchmarks(argc, argv, "bench_foliodesks", g_shop, g_owner, seed);
}
