// The job card and dispatch desks over the reference shop (20,000
// products) with 5,000 job cards and 5,000 dispatches (and three trade
// desks, a panel, a strip with a figure column and a two-action strip,
// with 5,000 records each): a keystroke in the
// spare-part picker to its suggestions shown, the A4 job card written as a
// PDF (page, QR code and print), each desk opened to its table painted and a
// search keystroke in it, and the till's two counts.
#include "BenchPageKit.h"
#include "DeskDialogBenchKit.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "data/desks/ServiceJobFigures.h"
#include "data/store/CollectionStore.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskProductPicker.h"
#include "desks/engine/DeskTableModel.h"
#include "desks/pos/hooks/ServiceHooks.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "records/industry/CargoParcelWaybill.h"
#include "records/industry/DrivingPracticalLogbook.h"
#include "records/industry/LaundryGarmentTicket.h"
#include "uikit/PdfExport.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPageSize>
#include <QTableView>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Seeds five lists of records into one shop's vault, then times the picker, the job card PDF, the
// desks and the till counts against them. main hands seed and the two shared pointers to
// runDeskBenchmarks, and the benchmark bodies use those pointers unchecked, so they must be set
// before a body runs. seed builds the lists in memory in a single loop, and storeList writes them
// one by one, each in its own write scope. sampleCard feeds both the seeding and the PDF
// benchmark, so the printed card has the same shape as the stored ones.
constexpr int kRecords = 5000;
ReferenceShop *g_shop = nullptr;
QWidget *g_owner = nullptr;
NoQuestions g_questions;
// Position matters: seed stores its lists by the literal indexes 0 to 4, and kDesks follows the
// same order. The names differ between the two arrays (delivery_dispatches_ against
// delivery_dispatch), so one cannot be derived from the other.
const char *const kPrefixes[] = {"service_job_cards_", "delivery_dispatches_", "laundry_garment_tickets_",
                                 "cargo_parcel_waybills_", "driving_practical_logbooks_"};
// The benchmark argument indexes this array. A further desk also needs a prefix, a list in seed
// and a wider DenseRange on both desk benchmarks.
const char *const kDesks[] = {"service_job_cards", "delivery_dispatch", "laundry_tickets", "cargo_parcel_waybills",
                              "driving_logbooks"};

// Stores one list in a transaction of its own and gives false at the first step that fails, before
// the commit is reached. The read comes first because the write takes the ScopedCollection it
// returns, within the same scope.
bool storeList(VaultDatabase &vault, const char *prefix, const QJsonArray &items)
{
    WriteScope scope(vault);
    if (!scope.began()) return false;
    CollectionStore &collections = vault.collectionStore();
    const ScopedCollection loaded = collections.readCollectionList(scope, prefix, vault.currentTenantId(), "bench");
    if (!collections.writeCollectionList(scope, loaded, items)) return false;
    return scope.commit();
}

// Depends on nothing but its arguments, so the same number gives the same card in each run. Card
// 4821 becomes JOB-4821 with plate KDM 421A (4821 % 900 is 321, plus 100) and status received.
ServiceJobCard sampleCard(const QString &tenant, int i)
{
    ServiceJobCard c;
    c.id = QStringLiteral("job-%1").arg(i);
    c.tenant_id = tenant;
    // Pads to four digits, so 7 gives JOB-0007; a longer number would be kept whole, not cut.
    c.job_number = QStringLiteral("JOB-") + QString::number(i).rightJustified(4, QLatin1Char('0'));
    c.customer_name = QStringLiteral("Wanjiru & Sons Motors %1").arg(i);
    c.customer_phone = QStringLiteral("0711000222");
    c.asset_description = QStringLiteral("Toyota Prado TX");
    // Stays within 100 to 999, so the plate always has three digits; plates repeat every 900
    // cards.
    c.serial_or_plate = QStringLiteral("KDM %1A").arg(i % 900 + 100);
    c.reported_fault = QStringLiteral("Brakes squeal, service due");
    c.technician_name = QStringLiteral("Otieno");
    // Every fifth card is collected: 1,000 of the 5,000, leaving 4,000 received.
    c.status = i % 5 ? QStringLiteral("received") : QStringLiteral("collected");
    c.labour_charge = 1500;
    c.created_at = QStringLiteral("2026-03-02T09:30:00Z");
    for (int p = 0; p < 3; ++p) {
        DocumentLineItem line;
        line.item_id = QStringLiteral("p-%1").arg(p);
        // The angle brackets, like the ampersand in the customer's name, have to be escaped to
        // appear as text in the HTML page.
        line.name = QStringLiteral("Brake Pad Set <Front> %1").arg(p);
        // The three parts cost 1000, 1250 and 1500.
        line.unit_price = 1000 + p * 250;
        line.tax_rate = 16;
        c.parts_used.append(line);
    }
    return c;
}

// The stores are chained with &&, so the first failure skips the lists after it, while those
// already committed stay in the vault.
bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    QJsonArray cards, dispatches, tickets, waybills, logbooks;
    // Counts down, so each array starts with record 5000 and ends with record 1.
    for (int i = kRecords; i >= 1; --i) {
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        cards.append(sampleCard(tenant, i).toJson());
        LaundryGarmentTicket t;
        t.id = QStringLiteral("lnd-%1").arg(i);
        t.tenant_id = tenant;
        t.tag_number = QStringLiteral("LND-TAG-") + number;
        t.customer_name = QStringLiteral("Njeri %1").arg(i);
        t.garment_summary = QStringLiteral("2pc Suit, 3 Shirts");
        t.piece_count = 5;
        t.conveyor_rack_slot = QStringLiteral("RACK-A12");
        t.total_charge = 1800;
        t.deposit_paid = 500;
        t.status = i % 3 ? QStringLiteral("received") : QStringLiteral("collected");
        tickets.append(t.toJson());
        CargoParcelWaybill w;
        w.id = QStringLiteral("wb-%1").arg(i);
        w.tenant_id = tenant;
        w.waybill_number = QStringLiteral("WB-CGO-") + number;
        w.sender_name = QStringLiteral("Otieno %1").arg(i);
        w.receiver_name = QStringLiteral("Amina %1").arg(i);
        w.length_cm = w.width_cm = w.height_cm = 40;
        w.actual_weight_kg = 5;
        waybills.append(w.toJson());
        DrivingPracticalLogbook l;
        l.id = QStringLiteral("drv-%1").arg(i);
        l.tenant_id = tenant;
        l.logbook_number = QStringLiteral("DRV-LOG-") + number;
        l.learner_full_name = QStringLiteral("Brian %1").arg(i);
        // Runs through 0 to 20 lessons; record 5000 gets 2.
        l.completed_practical_lessons = i % 21;
        logbooks.append(l.toJson());
        DeliveryDispatch d;
        d.id = QStringLiteral("dsp-%1").arg(i);
        d.tenant_id = tenant;
        d.dispatch_number = QStringLiteral("DSP-") + QString::number(i).rightJustified(4, QLatin1Char('0'));
        d.customer_name = QStringLiteral("Achieng %1").arg(i);
        d.delivery_address = QStringLiteral("Kilimani, Argwings Kodhek Rd");
        d.rider_name = QStringLiteral("Brian");
        d.vehicle_or_plate = QStringLiteral("KMFD 412T");
        // Every third dispatch has nothing to collect. The status below turns on every fourth, so
        // the two mix: 12 is delivered with 0, 4 is delivered with 1200.
        d.cod_amount = i % 3 ? 1200 : 0;
        d.status = i % 4 ? QStringLiteral("dispatched") : QStringLiteral("delivered");
        d.recipient_otp = QStringLiteral("hash");
        dispatches.append(d.toJson());
    }
    return storeList(vault, kPrefixes[0], cards) && storeList(vault, kPrefixes[1], dispatches) &&
           storeList(vault, kPrefixes[2], tickets) && storeList(vault, kPrefixes[3], waybills) &&
           storeList(vault, kPrefixes[4], logbooks);
}

// One keystroke in the spare-part picker: the suggestions narrowed over the
// 20,000 products' search texts and the list shown.
void BM_PickerKeystroke(benchmark::State &state)
{
    // The picker is set up, given its catalogue and shown before the loop, so none of that counts
    // towards a keystroke.
    DeskProductPicker picker;
    picker.setCatalogue(g_shop->vault->catalogueSnapshot(g_shop->tenant));
    picker.setCurrency(QStringLiteral("KES"), QLocale(QLocale::English));
    picker.show();
    QApplication::processEvents();
    // Short prefixes (many matches, the first 40 taken), longer words and a miss (the whole catalogue read).
    const QStringList typed = {QStringLiteral("p"),         QStringLiteral("pr"),  QStringLiteral("pro"),
                               QStringLiteral("product 1"), QStringLiteral("product 19999"),
                               QStringLiteral("zzqx")};
    // Cycles through the six texts, so the reported time is an average over short prefixes, long
    // words and the miss.
    int i = 0;
    for (auto _ : state) {
        picker.setText(typed[i++ % typed.size()]);
        // Called directly, so the narrowing is timed whether or not setText sets it off by itself.
        picker.narrow(picker.text());
        QApplication::processEvents();
    }
    state.SetLabel(qPrintable(QStringLiteral("%1 products").arg(picker.catalogue()->rows.size())));
}

// The A4 job card of a card with three parts: its page, QR code and PDF.
void BM_JobCardPdf(benchmark::State &state)
{
    // Removed with its contents when the benchmark returns; each round writes the same path again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.pdf"));
    const ServiceJobCard card = sampleCard(g_shop->tenant, 4821);
    // Read once outside the loop, so the vault read is not part of the time per card.
    const ServiceDocumentBusiness business = serviceDocumentBusiness(*g_shop->vault);
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    for (auto _ : state) {
        // Rebuilt each round, so building the page is timed together with printing it.
        const QString html = jobCardHtml(card, business);
        if (!printHtmlToPdf(path, html, QPrinter::ScreenResolution, QPageSize(QPageSize::A4), 14, &font)) {
            state.SkipWithError("the job card was not written");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
    state.SetLabel(qPrintable(QStringLiteral("%1 bytes").arg(QFile(path).size())));
}

// A desk opened with 5,000 records to its table painted.
void BM_DeskOpen(benchmark::State &state)
{
    // The desk is dereferenced at once, so each name in kDesks must be one that declaredDesk
    // knows.
    benchDeskOpen(state, g_owner, g_shop->vault.get(), *declaredDesk(QLatin1String(kDesks[state.range(0)])),
                  &g_questions);
}

// A search keystroke in a desk of 5,000 records to the table repainted.
void BM_DeskSearch(benchmark::State &state)
{
    benchDeskSearch(state, g_owner, g_shop->vault.get(), *declaredDesk(QLatin1String(kDesks[state.range(0)])),
                    &g_questions);
}

// The till's job card and dispatch counts: one read of each list.
void BM_TillServiceCounts(benchmark::State &state)
{
    // Declared outside the loop so that the last round's counts are still there for the label.
    ServiceJobCounts counts;
    for (auto _ : state)
        counts = serviceJobCounts(g_shop->vault->collectionStore(), g_shop->tenant);
    state.SetLabel(qPrintable(QStringLiteral("%1 open cards, %2 open dispatches")
                                  .arg(counts.openJobCards)
                                  .arg(counts.openDispatches)));
}

} // namespace

BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JobCardPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Both ends are included, giving five runs, 0 to 4, one for each entry of kDesks; a higher end
// would index past the array.
BENCHMARK(BM_DeskOpen)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DeskSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TillServiceCounts)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    return runDeskBenchmarks(argc, argv, "bench_servicedesks", g_shop, g_owner, seed);
}
