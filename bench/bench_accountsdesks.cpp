// The documents page's accounts desks over families of their own, offscreen
// with the real widgets: the month's rent roll over 2,000 units pressed from
// the desk with the documents page as its owner (the run, the desk's table
// and the page's one refresh), "Run Due Now" over 500 due schedules, and the
// supplier bid matrix written as a PDF.
#include "DeskBenchKit.h"
#include "BenchPageKit.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/documents/DeskActions.h"
#include "pages/documents/DocumentsPage.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTableView>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// The reply checks below spell this count and the next one out as text ("Generated 2000 " and "500
// "), so a new value here needs the same change there, or the benchmark stops with an error.
constexpr int kUnits = 2000;
constexpr int kSchedules = 500;
// Both desks are handed this object's address, so it sits at file scope and outlives them.
NoQuestions g_questions;

// Each pass bills a month of its own, so every unit is due every time.
void BM_RentRollMonthFromDesk(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) return state.SkipWithError("vault");
    VaultDatabase &vault = *fresh;
    std::vector<PropertyLeaseUnit> units;
    // Counts down, so the family is stored with unit 2000 first and unit 1 last.
    for (int i = kUnits; i >= 1; --i) {
        PropertyLeaseUnit u;
        u.id = QStringLiteral("u-%1").arg(i);
        u.tenant_id = vault.currentTenantId();
        // Padded to four digits, so that text order matches number order: unit 7 becomes
        // PRP-RNT-0007.
        u.unit_code = QStringLiteral("PRP-RNT-%1").arg(i, 4, 10, QLatin1Char('0'));
        u.unit_label = QStringLiteral("Shop %1").arg(i);
        u.lessee_tenant_name = QStringLiteral("Lessee %1").arg(i);
        u.monthly_base_rent = 40000 + i;
        // Odd units carry the charge and every tenth is in UGX: unit 1 bills 40001 plus 5000 in
        // KES, unit 10 bills 40010 with no charge in UGX.
        u.monthly_cam_service_charge = i % 2 ? 5000 : 0;
        u.currency = i % 10 ? QStringLiteral("KES") : QStringLiteral("UGX");
        units.push_back(u);
    }
    if (!storeDeskFamily(vault, "property_lease_units_", units)) return state.SkipWithError("seed");
    DocumentsPage page(&vault, nullptr);
    page.resize(1400, 860);
    page.show();
    page.finishIndexing();
    // Declared after the page that owns it, so it is destroyed first; a page going first would
    // delete a child that lives on the stack.
    DeskDialog desk(&page, &vault, *declaredDesk(QStringLiteral("property_rent_roll")), &g_questions);
    desk.resize(1100, 720);
    desk.show();
    int month = 0;
    for (auto _ : state) {
        // The clock moves before the run: the three passes see 5 January, 5 February and 5 March
        // 2031.
        vault.setFixedNow(QDateTime(QDate(2031, 1, 5).addMonths(month++), QTime(9, 0), Qt::UTC));
        const DeskReply reply = desk.runHeaderAction(0);
        // A pass counts only if the whole roll was billed. The space after the number keeps a
        // longer one, such as 20000, from matching.
        if (!reply.ok || !reply.message.startsWith(QStringLiteral("Generated 2000 "))) {
            state.SkipWithError(qPrintable(reply.title + QStringLiteral(": ") + reply.message));
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        // repaint() draws at once, where update() would only queue the drawing, so the painting
        // falls inside the timed pass.
        desk.table()->viewport()->repaint();
    }
}

// Weekly schedules far behind: every one is due on every pass.
void BM_RunDueNowFromDesk(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) return state.SkipWithError("vault");
    VaultDatabase &vault = *fresh;
    std::vector<RecurringSchedule> schedules;
    for (int i = kSchedules; i >= 1; --i) {
        RecurringSchedule s;
        s.id = QStringLiteral("s-%1").arg(i);
        s.tenant_id = vault.currentTenantId();
        s.schedule_number = QStringLiteral("REC-SCH-%1").arg(i, 4, 10, QLatin1Char('0'));
        s.customer_name = QStringLiteral("Client %1").arg(i);
        s.frequency = QStringLiteral("weekly");
        // The clock is not fixed in this benchmark; the date only has to lie far enough in the
        // past.
        s.next_run_date = QStringLiteral("2020-01-01");
        DocumentLineItem line;
        line.name = QStringLiteral("Retainer %1").arg(i);
        line.qty = 1;
        line.unit_price = 10000;
        line.tax_rate = 16;
        s.items = {line};
        schedules.push_back(s);
    }
    if (!storeDeskFamily(vault, "recurring_schedules_", schedules)) return state.SkipWithError("seed");
    // A bare widget owns the desk here, so no documents page adds its refresh to the time.
    QWidget owner;
    DeskDialog desk(&owner, &vault, *declaredDesk(QStringLiteral("recurring_invoices")), &g_questions);
    desk.resize(1100, 720);
    desk.show();
    for (auto _ : state) {
        const DeskReply reply = desk.runHeaderAction(0);
        if (!reply.title.startsWith(QStringLiteral("500 "))) {
            state.SkipWithError(qPrintable(reply.title + QStringLiteral(": ") + reply.message));
            break;
        }
        desk.table()->viewport()->repaint();
    }
}

// Only the writing of the PDF is timed: the bids are built once, and each pass writes to the same
// path in a folder that is removed at the end.
void BM_RfqMatrixPdf(benchmark::State &state)
{
    SupplierRfq rfq;
    rfq.rfq_number = QStringLiteral("RFQ-0042");
    rfq.item_name = QStringLiteral("Portland Cement 50kg Bag");
    rfq.requested_qty = 500;
    for (const char *name : {"A&B <Ltd>", "Regional Distributors", "Direct Factory"}) {
        SupplierRfqBid bid;
        bid.vendor_name = QString::fromLatin1(name);
        // The size is read before the bid is appended, so the three quotes are 745, 760 and 775.
        bid.quoted_unit_cost = 745 + rfq.bids.size() * 15;
        bid.delivery_days = 3;
        rfq.bids.append(bid);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("matrix.pdf"));
    const QLocale english(QLocale::English);
    for (auto _ : state) {
        QString error;
        if (!writeRfqBidMatrixPdf(path, rfq, QStringLiteral("Baraka Hardware"), english, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_RentRollMonthFromDesk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunDueNowFromDesk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RfqMatrixPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    // QApplication keeps references to its argument count and array, so both are locals of main
    // that outlive it. The benchmark library gets the original arguments.
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
