// Materials yards and field contractors: kiln batches released to the yard
// only when dry (a wet reading is kept, nothing else), ready-mix tickets
// dispatched within slump, scrap bought by net weight into new stock,
// fumigation certificates with their next treatment, and boreholes invoiced
// on completion. Faults, injected in SQL and in the disk layer, leave nothing
// of an action behind.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/LedgerAccounts.h"
#include "records/industry/BoreholeDrillingJob.h"
#include "records/industry/FumigationComplianceSchedule.h"
#include "records/industry/ReadymixConcreteTicket.h"
#include "records/industry/SawmillKilnBatch.h"
#include "records/industry/ScrapMetalTicket.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Drives the vault's materials-trade calls and checks what each leaves behind. A test opens a
// vault of its own, takes a record from one of the helpers below and hands it to a log, record or
// update call, which fills in numbers, status and links on that same object. The test then
// compares the object, the rows read back, the postings and the newest audit line. Expected totals
// are worked out from the helpers' figures, so changing a default there moves amounts in several
// tests. Fault tests make a chosen table or disk write fail and look for leftovers.
const char *kBatches = "sawmill_kiln_batches_";

// Scans the tenant's products for one id and returns a copy. An id that matches nothing gives a
// default-constructed item, so a missing product shows up as a failed comparison of its name, SKU
// or quantity in the calling test and not as a crash.
InventoryItem productById(VaultDatabase &vault, const QString &id)
{
    for (const InventoryItem &p : vault.listInventoryItems(kTenant, false))
        if (p.id == id) return p;
    return InventoryItem();
}

// A batch that passes the logging checks as it stands: 6.2 m³ sawn from 10 m³ of roundwood is the
// 62.0% recovery quoted in the audit line. It starts at 22% moisture, wetter than the target of 12
// that the tests pass in, so a release has to bring a drier reading of its own.
SawmillKilnBatch kilnBatch(double target)
{
    SawmillKilnBatch b;
    // The outer spaces matter to two tests: the audit line for logging quotes the species with
    // them, while the yard product made on release is named without them.
    b.species_and_grade = QStringLiteral("  Cypress Grade A  ");
    b.roundwood_input_cubic_m = 10;
    b.sawn_timber_output_cubic_m = 6.2;
    b.current_moisture_percent = 22;
    b.target_kiln_moisture_percent = target;
    b.sawn_unit_selling_price_per_cubic_m = 28000;
    return b;
}

// Concrete alone comes to 8 m³ × 12500 = 100000; the pump charge is added on top. Slump and pump
// are parameters because the dispatch gate and the number of invoice lines depend on them.
ReadymixConcreteTicket mixerTicket(double slump, double pump)
{
    ReadymixConcreteTicket t;
    t.project_site_name = QStringLiteral("Two Rivers Phase 2");
    t.mix_strength_grade = QStringLiteral("C30 Structural");
    t.measured_slump_mm = slump;
    t.dispatched_volume_cubic_m = 8;
    t.rate_per_cubic_m = 12500;
    t.pump_hire_addon = pump;
    t.measured_28_day_cube_mpa = 32.5;
    return t;
}

// With 5% contamination the 100 kg gross weighs 95 kg net, and 95 × 820 pays out 77900. A bale
// price of 0 stands for no price given, which makes the vault work out a shelf price from the buy
// rate.
ScrapMetalTicket scrapTicket(double contamination, double balePrice)
{
    ScrapMetalTicket t;
    t.collector_name = QStringLiteral("Juma");
    t.material_category = QStringLiteral("Copper");
    t.gross_weight_kg = 100;
    t.contamination_or_moisture_pct = contamination;
    t.buy_rate_per_net_kg = 820;
    t.bale_sell_price_per_kg = balePrice;
    return t;
}

// Drilling is 180 m × 6500 = 1170000 and test pumping adds 85000, so a job without chargeable
// casing totals 1255000. Casing length and rate are parameters because they decide whether casing
// gets a line and whether the job is accepted.
BoreholeDrillingJob borehole(double casing, double casingRate)
{
    BoreholeDrillingJob j;
    j.client_site_name = QStringLiteral("Kitengela Farm");
    j.survey_permit_ref = QStringLiteral("WRA-PERM-2026");
    j.drilled_depth_meters = 180;
    j.rate_per_drilled_meter = 6500;
    j.casing_installed_meters = casing;
    j.rate_per_casing_meter = casingRate;
    j.test_pumping_and_hydro_fee = 85000;
    return j;
}

// Only the re-treatment interval varies; the fee of 18500 becomes the whole invoice. The treatment
// date is not set here, since the recording call takes it as a separate argument and writes it
// into the schedule.
FumigationComplianceSchedule fumigation(int interval)
{
    FumigationComplianceSchedule s;
    s.client_premises_name = QStringLiteral("Mombasa Grain Silo");
    s.chemical_active_agent_and_batch = QStringLiteral("Phosphine · PH-12");
    s.treated_area_sq_m = 1200;
    s.treatment_fee = 18500;
    s.retreatment_interval_days = interval;
    return s;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot whose name ends in _data is not a test: it fills the table for the slot of the same name,
// which then runs once per row. Renaming one of a pair without the other leaves the test without
// its rows, and QFETCH then fails.
class TestWorkflowMaterials : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the first test, so the fault-injecting disk layer is in place
    // before a vault is opened. The disk-fault test calls install() again to get hold of the
    // layer.
    void initTestCase() { FaultVfs::install(); }

    void kilnBatchLogged();
    void kilnLogRefusals_data();
    void kilnLogRefusals();
    void kilnRelease_data();
    void kilnRelease();
    void wetReleaseKeepsTheReadingAlone();
    void readingWithoutReleaseIsRecorded_data();
    void readingWithoutReleaseIsRecorded();
    void releasedBatchIsRefused();
    void failedYardProductKeepsBatchInKiln();

    void slumpGate_data();
    void slumpGate();
    void readymixInvoice_data();
    void readymixInvoice();

    void scrapPayoutAndStock_data();
    void scrapPayoutAndStock();
    void scrapContaminationBound_data();
    void scrapContaminationBound();
    void scrapFaultAtAnyDiskWriteLeavesAllOrNothing();

    void fumigationSchedule_data();
    void fumigationSchedule();
    void fumigationFeeRefused();
    void boreholeInvoice_data();
    void boreholeInvoice();
    void boreholeWhileDrilling();
    void boreholeCasingBound_data();
    void boreholeCasingBound();
    void failedInvoiceStoresNoJob();
};

// ---- sawmill kiln ----

void TestWorkflowMaterials::kilnBatchLogged()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    b.status = QStringLiteral("released_to_yard"); // the desk cannot log a batch as released
    QString error;
    // The call writes back into b: the batch number is assigned and the status set above is
    // overwritten, so the next checks read the local object, not a reloaded one.
    QVERIFY2(fresh->logSawmillKilnBatch(kTenant, b, &error), qPrintable(error));
    QCOMPARE(b.batch_number, QStringLiteral("SAW-KIL-0001"));
    QCOMPARE(b.status, QStringLiteral("in_kiln_seasoning"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Sawn SAW-KIL-0001 (  Cypress Grade A   · 62.0% recovery · 22.0% MC)"));
    // Logging a batch is only a record of work in the kiln. Stock appears on release, so at this
    // point there must be no invoice, expense or product.
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.documents + p.expenses + p.products, 0);

    // More sawn than roundwood is a measuring matter for the yard, not refused.
    SawmillKilnBatch more = kilnBatch(12);
    // 12 m³ out of 10 m³ in gives 120.0% recovery, which is accepted and written to the audit line
    // uncapped. The batch number moving on to 0002 shows that numbering follows the batches
    // logged.
    more.sawn_timber_output_cubic_m = 12;
    QVERIFY2(fresh->logSawmillKilnBatch(kTenant, more, &error), qPrintable(error));
    QCOMPARE(more.batch_number, QStringLiteral("SAW-KIL-0002"));
    QVERIFY(newestAudit(*fresh).summary.contains(QStringLiteral("120.0% recovery")));
}

// Each row spoils one field and keeps the other two valid, so a refusal can be put down to that
// field. The 0.005 rows are above zero on purpose: a plain test for more than 0 would let them
// through.
void TestWorkflowMaterials::kilnLogRefusals_data()
{
    QTest::addColumn<QString>("species");
    QTest::addColumn<double>("roundwood");
    QTest::addColumn<double>("sawn");
    QTest::newRow("blank species") << "   " << 10.0 << 6.2;
    QTest::newRow("half a cent of roundwood") << "Pine" << 0.005 << 6.2;
    QTest::newRow("half a cent sawn") << "Pine" << 10.0 << 0.005;
}

void TestWorkflowMaterials::kilnLogRefusals()
{
    QFETCH(QString, species);
    QFETCH(double, roundwood);
    QFETCH(double, sawn);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    b.species_and_grade = species;
    b.roundwood_input_cubic_m = roundwood;
    b.sawn_timber_output_cubic_m = sawn;
    QString error;
    QVERIFY(!fresh->logSawmillKilnBatch(kTenant, b, &error));
    QCOMPARE(error,
             QStringLiteral("Enter timber species/grade, roundwood input (m³), and sawn recovery (m³)."));
    // Comparing the raw stored list, not just the returned false, makes sure that the refused
    // batch was not written before the check.
    QVERIFY(storedList(*fresh, kBatches).isEmpty());
}

// Rows straddle the gate for a target of 12: a reading of 12.005 still counts as dry, 12.02 does
// not. The tolerance therefore lies somewhere from 0.005 up to, but not including, 0.02.
void TestWorkflowMaterials::kilnRelease_data()
{
    QTest::addColumn<double>("reading");
    // An empty refusal text is the marker for a row that must be released; any other text is both
    // the expected error and the sign that the batch stays in the kiln.
    QTest::addColumn<QString>("refusal"); // empty: released
    QTest::newRow("dry within the half-cent") << 12.005 << QString();
    QTest::newRow("drier than the target") << 9.5 << QString();
    QTest::newRow("well above the target")
        << 18.5
        << QStringLiteral(
               "Kiln Gate Blocked: Timber moisture is 18.5% vs target <= 12.0% — continue kiln seasoning!");
    // The message prints one decimal, so 12.02 reads as 12.0% against a target of 12.0%. The text
    // looks contradictory, but the comparison is made on the unrounded reading.
    QTest::newRow("two hundredths above")
        << 12.02
        << QStringLiteral(
               "Kiln Gate Blocked: Timber moisture is 12.0% vs target <= 12.0% — continue kiln seasoning!");
}

void TestWorkflowMaterials::kilnRelease()
{
    QFETCH(double, reading);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    QString error;
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, b, &error));
    // The result is kept and not checked at once because the reading must be stored whichever way
    // the gate decides; that shared check comes first and the two outcomes part afterwards.
    const bool released = fresh->updateSawmillKilnBatch(kTenant, b.id, true, reading, &error);
    const SawmillKilnBatch stored = fresh->loadSawmillKilnBatches(kTenant).front();
    QCOMPARE(stored.current_moisture_percent, reading);
    if (!refusal.isEmpty()) {
        QVERIFY(!released);
        QCOMPARE(error, refusal);
        QCOMPARE(stored.status, QStringLiteral("in_kiln_seasoning"));
        // The link to a yard product must be empty as well as the product count zero, otherwise a
        // batch still in the kiln would point at stock that does not exist.
        QVERIFY(stored.released_item_id.isEmpty());
        QCOMPARE(postingsOf(*fresh).products, 0);
        return;
    }
    QVERIFY2(released, qPrintable(error));
    QCOMPARE(stored.status, QStringLiteral("released_to_yard"));
    // The product is looked up through the id stored on the batch, so this also proves that the
    // link was saved with the release. The batch number serves as its SKU and the sawn volume, not
    // the roundwood, as its quantity.
    const InventoryItem timber = productById(*fresh, stored.released_item_id);
    QCOMPARE(timber.name, QStringLiteral("Cypress Grade A [Kiln-Dried]"));
    QCOMPARE(timber.sku, QStringLiteral("SAW-KIL-0001"));
    QCOMPARE(timber.unit, QStringLiteral("m3"));
    QCOMPARE(timber.stock_qty, 6.2);
    QCOMPARE(timber.unit_price, 28000.0);
    // Cost is taken as 55% of the selling price: 28000 × 0.55 = 15400. The batch itself carries no
    // cost, so this ratio is the only source of the figure.
    QCOMPARE(timber.cost_price, 15400.0);
    QVERIFY(timber.track_inventory);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated SAW-KIL-0001 -> released_to_yard (%1% MC)").arg(reading, 0, 'f', 1));
}

// The refused release keeps the probe's reading and nothing else: no product,
// no audit row, the batch in its place with its other fields as they were.
void TestWorkflowMaterials::wetReleaseKeepsTheReadingAlone()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch first = kilnBatch(12);
    SawmillKilnBatch wet = kilnBatch(12);
    QString error;
    // The wet batch is logged first although it is declared second. The stored list runs newest
    // first, so it ends up at index 1, behind the other one; the index used in the checks below
    // depends on this order. Having a neighbour in front shows that the update rewrites the right
    // entry in its place.
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, wet, &error));
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, first, &error));
    QJsonArray before = storedList(*fresh, kBatches);
    const int audits = int(fresh->listSecurityAuditEvents(kTenant, 1000).size());
    const Postings postings = postingsOf(*fresh);
    // The spy is attached after both batches are logged, so their own change signals are not
    // counted and the expected count is plainly zero.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    QVERIFY(!fresh->updateSawmillKilnBatch(kTenant, wet.id, true, 18.5, &error));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(int(fresh->listSecurityAuditEvents(kTenant, 1000).size()), audits);
    const Postings after = postingsOf(*fresh);
    QCOMPARE(after.products, postings.products);
    QCOMPARE(after.documents, postings.documents);
    QCOMPARE(after.expenses, postings.expenses);
    // The expected list is built from the snapshot by changing a single key. Comparing whole
    // arrays then catches a change in another field, in the other batch or in the order, which
    // checking the reading alone would miss.
    QJsonObject kept = before.at(1).toObject();
    kept.insert(QStringLiteral("current_moisture_percent"), 18.5);
    before.replace(1, kept);
    QCOMPARE(storedList(*fresh, kBatches), before);

    // The next probe is compared afresh: dry now, released.
    QVERIFY2(fresh->updateSawmillKilnBatch(kTenant, wet.id, true, 11.0, &error), qPrintable(error));
    QCOMPARE(fresh->loadSawmillKilnBatches(kTenant).at(1).status, QStringLiteral("released_to_yard"));
}

// Without a release request the moisture gate is not applied, so 45% against a target of 12 is
// accepted as a plain reading. Negative readings are raised to 0 before they are stored.
void TestWorkflowMaterials::readingWithoutReleaseIsRecorded_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("stored");
    QTest::newRow("far above the target") << 45.0 << 45.0;
    QTest::newRow("a negative probe is 0") << -3.0 << 0.0;
}

void TestWorkflowMaterials::readingWithoutReleaseIsRecorded()
{
    QFETCH(double, reading);
    QFETCH(double, stored);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    QString error;
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, b, &error));
    QVERIFY2(fresh->updateSawmillKilnBatch(kTenant, b.id, false, reading, &error), qPrintable(error));
    const SawmillKilnBatch kept = fresh->loadSawmillKilnBatches(kTenant).front();
    QCOMPARE(kept.current_moisture_percent, stored);
    QCOMPARE(kept.status, QStringLiteral("in_kiln_seasoning"));
    QCOMPARE(postingsOf(*fresh).products, 0);
    // The audit line quotes the stored reading, not the one passed in: a probe of -3 is reported
    // as 0.0% MC. Unlike a refused release, a plain reading does leave an audit row.
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated SAW-KIL-0001 -> in_kiln_seasoning (%1% MC)").arg(stored, 0, 'f', 1));
}

void TestWorkflowMaterials::releasedBatchIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    QString error;
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, b, &error));
    QVERIFY(fresh->updateSawmillKilnBatch(kTenant, b.id, true, 10, &error));
    // Snapshot taken after the release, with its reading of 10. The refused calls below pass 8, so
    // an update that stored the reading before noticing the status would show up in the
    // comparison.
    const QJsonArray released = storedList(*fresh, kBatches);
    // Both modes are tried because a released batch is closed to plain readings too, not just to a
    // second release, which would put the same timber into stock twice.
    for (bool release : {true, false}) {
        QVERIFY(!fresh->updateSawmillKilnBatch(kTenant, b.id, release, 8, &error));
        QCOMPARE(error, QStringLiteral("This seasoned timber batch is already in the retail yard."));
    }
    QCOMPARE(storedList(*fresh, kBatches), released);
    QCOMPARE(postingsOf(*fresh).products, 1);
    // An unknown id gets its own message, so the caller can tell a batch that does not exist from
    // one that is already released.
    QVERIFY(!fresh->updateSawmillKilnBatch(kTenant, QStringLiteral("no-such"), true, 8, &error));
    QCOMPARE(error, QStringLiteral("Sawmill kiln batch not found."));
}

// A release whose yard product cannot be written is not half done: the batch
// stays in the kiln with its earlier reading, so a retry releases it.
void TestWorkflowMaterials::failedYardProductKeepsBatchInKiln()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SawmillKilnBatch b = kilnBatch(12);
    QString error;
    QVERIFY(fresh->logSawmillKilnBatch(kTenant, b, &error));
    const QJsonArray before = storedList(*fresh, kBatches);
    // The fault is set only after the batch is logged and the snapshot taken, so the snapshot
    // shows a healthy vault. The reading of 10 passes the gate, which takes the call as far as
    // creating the product, where it fails.
    QVERIFY(fresh->failWritesTo("inventory_items"));
    QVERIFY(!fresh->updateSawmillKilnBatch(kTenant, b.id, true, 10, &error));
    QCOMPARE(error, QStringLiteral(
                        "The kiln-dried timber could not be added to the yard stock; nothing was saved."));
    // The stored reading must still be 22, not 10. This differs from a refusal for wet timber,
    // where the reading is kept: here the whole action is undone, reading included.
    QCOMPARE(storedList(*fresh, kBatches), before);
    QCOMPARE(auditCount(*fresh, QStringLiteral("sawmill_kiln_updated")), 0);
}

// ---- ready-mix ----

void TestWorkflowMaterials::slumpGate_data()
{
    QTest::addColumn<double>("slump");
    QTest::addColumn<bool>("dispatched");
    QTest::newRow("just below") << 49.9 << false;
    QTest::newRow("lowest workable") << 50.0 << true;
    QTest::newRow("highest workable") << 150.0 << true;
    QTest::newRow("just above") << 150.1 << false;
}

void TestWorkflowMaterials::slumpGate()
{
    QFETCH(double, slump);
    QFETCH(bool, dispatched);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ReadymixConcreteTicket t = mixerTicket(slump, 15000);
    QString error;
    // The invoice pointer may be null when the caller does not want the document back; whether one
    // was posted is checked through the postings instead.
    QCOMPARE(fresh->recordReadymixConcreteTicket(kTenant, t, nullptr, &error), dispatched);
    if (dispatched) {
        QCOMPARE(t.status, QStringLiteral("dispatched_billed"));
        QCOMPARE(fresh->loadReadymixConcreteTickets(kTenant).size(), size_t(1));
        return;
    }
    QCOMPARE(error, QStringLiteral("Ready-Mix Slump QC Rejected: Slump must be within 50–150 mm workability "
                                   "spec before mixer dispatch."));
    // Refused before anything was read: the ticket comes back as it went.
    QVERIFY(t.ticket_number.isEmpty());
    QVERIFY(t.id.isEmpty());
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QVERIFY(fresh->loadReadymixConcreteTickets(kTenant).empty());
}

// The second row separates the line threshold from the total: a pump charge of 0.005 gets no
// invoice line but is still added, giving 100000.005. The total can thus differ from the sum of
// the lines shown.
void TestWorkflowMaterials::readymixInvoice_data()
{
    QTest::addColumn<double>("pump");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    QTest::newRow("concrete and boom pump") << 15000.0 << 2 << 115000.0;
    QTest::newRow("a pump charge too small for a line still counts") << 0.005 << 1 << 100000.005;
}

void TestWorkflowMaterials::readymixInvoice()
{
    QFETCH(double, pump);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ReadymixConcreteTicket t = mixerTicket(95, pump);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->recordReadymixConcreteTicket(kTenant, t, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("sent"));
    QCOMPARE(invoice.customer_name, QStringLiteral("Two Rivers Phase 2"));
    // QCOMPARE on doubles allows only a tiny relative difference, about one part in 10^12, so
    // 100000.005 is told apart from 100000. Subtotal and grand total are equal, meaning that no
    // tax is put on top.
    QCOMPARE(invoice.grand_total, total);
    QCOMPARE(invoice.subtotal, total);
    QCOMPARE(invoice.line_items.size(), lines);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("RMX-CUB-0001 — Transit Mixer C30 Structural Concrete"));
    QCOMPARE(invoice.line_items.front().qty, 8.0);
    // Index 1 exists only when the pump has a line of its own; reading it in the one-line row
    // would run past the end of the list.
    if (lines == 2)
        QCOMPARE(invoice.line_items.at(1).name,
                 QStringLiteral("RMX-CUB-0001 — Boom Concrete Pump Deployment"));
    QCOMPARE(invoice.notes,
             QStringLiteral(
                 "Ready-Mix Concrete Ticket RMX-CUB-0001 (C30 Structural · Slump 95mm · Cube 32.5 MPa)"));
    // The invoice number has to reach both the caller's ticket and the stored one. Checking only
    // the first would miss a ticket saved before its invoice was linked.
    QCOMPARE(t.invoice_doc_number, invoice.doc_number);
    QCOMPARE(fresh->loadReadymixConcreteTickets(kTenant).front().invoice_doc_number, invoice.doc_number);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Dispatched RMX-CUB-0001 (8.0 m³ C30 Structural -> %1)").arg(invoice.doc_number));
}

// ---- scrap ----

void TestWorkflowMaterials::scrapPayoutAndStock_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("balePrice");
    QTest::addColumn<QString>("paidBy");
    QTest::addColumn<double>("shelfPrice");
    QTest::newRow("mobile money, its bale price") << QStringLiteral("M-Pesa") << 1050.0 << "M-Pesa" << 1050.0;
    QTest::newRow("cash, no bale price: a quarter above the buy rate")
        << QStringLiteral("Cash") << 0.0 << "Cash" << 1025.0;
}

void TestWorkflowMaterials::scrapPayoutAndStock()
{
    QFETCH(QString, method);
    QFETCH(double, balePrice);
    QFETCH(QString, paidBy);
    QFETCH(double, shelfPrice);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ScrapMetalTicket t = scrapTicket(5, balePrice);
    ExpenseBill payout;
    QString error;
    QVERIFY2(fresh->recordScrapMetalTicket(kTenant, t, method, &payout, &error), qPrintable(error));
    QCOMPARE(t.ticket_number, QStringLiteral("SCR-BUY-0001"));
    QCOMPARE(payout.total_amount, 77900.0);
    // Total and amount paid are the same because the collector is paid on the spot; the voucher is
    // stored as settled and leaves no balance owing.
    QCOMPARE(payout.amount_paid, 77900.0);
    QCOMPARE(payout.vendor_name, QStringLiteral("Juma"));
    QCOMPARE(payout.expense_account_code, QStringLiteral("1200")); // the payout buys the sorted stock
    QCOMPARE(payout.payment_method, paidBy);
    // The account paid from must agree with the shared mapping from payment method to ledger code,
    // so the test follows that mapping and does not fix a code of its own.
    QCOMPARE(payout.paid_from_account_code, ledgerCodeForPaymentMethod(method));
    QCOMPARE(payout.status, QStringLiteral("paid"));
    QCOMPARE(payout.notes,
             QStringLiteral(
                 "Scrap Weigh-In Payout SCR-BUY-0001 — Copper (95.00 kg net after 5.0% tare/moisture)"));
    QCOMPARE(t.expense_voucher_ref, payout.ref_number);
    const InventoryItem sorted = productById(*fresh, t.stock_item_id);
    QCOMPARE(sorted.sku, QStringLiteral("SCRAP-SCR-BUY-0001"));
    QCOMPARE(sorted.name, QStringLiteral("Sorted Copper (SCR-BUY-0001)"));
    QCOMPARE(sorted.unit, QStringLiteral("kg"));
    QCOMPARE(sorted.stock_qty, 95.0);
    // Cost per kilogram is the payout spread over the net weight, 77900 / 95 = 820. Dividing by
    // the gross 100 kg would give 779 and undervalue the stock.
    QCOMPARE(sorted.cost_price, 77900.0 / 95.0);
    QCOMPARE(sorted.unit_price, shelfPrice);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Paid KES 77900.00 on SCR-BUY-0001 (Copper · 95.0 kg net)"));

    // Each ticket takes in its own product, never topping up the last one.
    ScrapMetalTicket again = scrapTicket(5, balePrice);
    QVERIFY2(fresh->recordScrapMetalTicket(kTenant, again, method, nullptr, &error), qPrintable(error));
    // Same collector, same material, and still a second product. The first one's quantity staying
    // at 95 confirms that the new weight did not go there.
    QVERIFY(again.stock_item_id != t.stock_item_id);
    QCOMPARE(productById(*fresh, t.stock_item_id).stock_qty, 95.0);
}

// The upper bound is exclusive: 98.9% leaves 1.1 kg net of the 100 kg and is bought, 99% is
// refused although 1 kg would remain. Negative contamination is refused as well, since it would
// make the net weight larger than the gross.
void TestWorkflowMaterials::scrapContaminationBound_data()
{
    QTest::addColumn<double>("contamination");
    QTest::addColumn<bool>("bought");
    QTest::newRow("nearly all dirt") << 98.9 << true;
    QTest::newRow("all but one percent dirt") << 99.0 << false;
    QTest::newRow("negative") << -0.5 << false;
}

void TestWorkflowMaterials::scrapContaminationBound()
{
    QFETCH(double, contamination);
    QFETCH(bool, bought);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ScrapMetalTicket t = scrapTicket(contamination, 1050);
    QString error;
    QCOMPARE(fresh->recordScrapMetalTicket(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error), bought);
    const Postings p = postingsOf(*fresh);
    // Payout and product are checked as a pair: one of each for a purchase, none for a refusal.
    QCOMPARE(p.expenses, bought ? 1 : 0);
    QCOMPARE(p.products, bought ? 1 : 0);
    if (!bought)
        QCOMPARE(error, QStringLiteral("Enter collector name, scrap material, gross weight (kg), valid "
                                       "contamination %, and buy rate/kg."));
}

// Whichever disk write of a scrap ticket fails (the payout, the product, the
// list, the audit row or the commit), the vault as it opens again holds the
// whole ticket or none of it: never a payout without its stock.
void TestWorkflowMaterials::scrapFaultAtAnyDiskWriteLeavesAllOrNothing()
{
    // install() returns the layer in use, which is shared by the vaults opened in this test. It
    // therefore has to be disarmed after each use, or the fault would also hit the next vault
    // being opened.
    FaultVfs &vfs = FaultVfs::install();
    int writes = 0;
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        ScrapMetalTicket t = scrapTicket(5, 1050);
        QString error;
        // A faultless run counts the disk writes of one ticket. Counting starts after the vault is
        // open, so the writes of creating it are left out, and the total gives the loop below its
        // range.
        vfs.count();
        QVERIFY2(fresh->recordScrapMetalTicket(kTenant, t, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
        writes = vfs.calls(FaultVfs::Write);
        vfs.disarm();
    }
    // With no writes counted the loop would not run at all and the test would pass without
    // checking anything.
    QVERIFY(writes > 0);
    // Each round uses a new vault and the same ticket, so that write n falls at the same step as
    // in the counted run. Reusing a vault would change its contents and shift the writes.
    for (int n = 1; n <= writes; ++n) {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        ScrapMetalTicket t = scrapTicket(5, 1050);
        QString error;
        // Armed only around the call under test. The result goes into a variable because a failing
        // QVERIFY returns from the function at once, which would skip the disarm on the next line.
        vfs.arm(FaultVfs::Write, n, SQLITE_IOERR_WRITE);
        const bool done = fresh->recordScrapMetalTicket(kTenant, t, QStringLiteral("Cash"), nullptr, &error);
        vfs.disarm();
        // Closing and reopening makes the checks read what is on disk, after SQLite has rolled
        // back an unfinished transaction, and not what the failed connection still holds in
        // memory.
        fresh->close();
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        const Postings p = postingsOf(*fresh);
        const int tickets = int(fresh->loadScrapMetalTickets(kTenant).size());
        const QString at = QStringLiteral("write %1 of %2 failed: %3").arg(n).arg(writes).arg(error);
        // The test does not lay down which writes must make the call fail. It ties the answer to
        // the contents: success needs payout, product and ticket all present, failure needs all
        // three absent, an error text and no audit row.
        if (done) {
            QVERIFY2(p.expenses == 1 && p.products == 1 && tickets == 1, qPrintable(at));
        } else {
            QVERIFY2(!error.isEmpty(), qPrintable(at));
            QVERIFY2(p.expenses == 0 && p.products == 0 && tickets == 0, qPrintable(at));
            QVERIFY2(auditCount(*fresh, QStringLiteral("scrap_weighin_paid")) == 0, qPrintable(at));
        }
    }
}

// ---- fumigation ----

void TestWorkflowMaterials::fumigationSchedule_data()
{
    QTest::addColumn<QDate>("treated");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("due");
    QTest::newRow("a quarter on") << QDate(2025, 1, 10) << 90 << "2025-04-10";
    QTest::newRow("three days is a week") << QDate(2025, 1, 10) << 3 << "2025-01-17";
    QTest::newRow("no interval is a week") << QDate(2025, 1, 10) << 0 << "2025-01-17";
    QTest::newRow("a negative interval is a week") << QDate(2025, 1, 10) << -5 << "2025-01-17";
    // An invalid date falls back to the current day, so the due date in this row is computed when
    // the table is filled and cannot be a fixed text.
    QTest::newRow("an invalid date is today")
        << QDate() << 30 << QDate::currentDate().addDays(30).toString(Qt::ISODate);
}

void TestWorkflowMaterials::fumigationSchedule()
{
    QFETCH(QDate, treated);
    QFETCH(int, interval);
    QFETCH(QString, due);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FumigationComplianceSchedule s = fumigation(interval);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->recordFumigationComplianceSchedule(kTenant, s, treated, &invoice, &error),
             qPrintable(error));
    // Repeats the fallback used for an invalid date, so that the expected treatment date fits
    // every row of the table.
    const QString day = (treated.isValid() ? treated : QDate::currentDate()).toString(Qt::ISODate);
    QCOMPARE(s.certificate_number, QStringLiteral("FUM-CRT-0001"));
    QCOMPARE(s.last_treatment_date, day);
    QCOMPARE(s.next_due_date, due);
    QCOMPARE(s.status, QStringLiteral("compliant"));
    QCOMPARE(s.last_invoice_doc_number, invoice.doc_number);
    QCOMPARE(invoice.grand_total, 18500.0);
    QCOMPARE(invoice.customer_name, QStringLiteral("Mombasa Grain Silo"));
    QCOMPARE(invoice.line_items.size(), 1);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral(
                 "FUM-CRT-0001 — Commercial Fumigation & Pest Control (1200 sq.m · Phosphine · PH-12)"));
    QCOMPARE(
        invoice.notes,
        QStringLiteral("Statutory Fumigation & Hygiene Certificate FUM-CRT-0001 (Agent: Phosphine · PH-12 · "
                       "Next Re-Treatment Due %1)")
            .arg(due));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Issued FUM-CRT-0001 (Mombasa Grain Silo · Next due %1)").arg(due));
    // The schedule is read back because the checks above looked at the caller's object, which
    // could hold a due date that was never stored.
    const FumigationComplianceSchedule stored = fresh->loadFumigationComplianceSchedules(kTenant).front();
    QCOMPARE(stored.next_due_date, due);
}

void TestWorkflowMaterials::fumigationFeeRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FumigationComplianceSchedule s = fumigation(90);
    // A fee of 0.01 is positive and still refused, so the fee has to be more than one cent. The
    // premises name and agent stay valid, which leaves the fee as the cause.
    s.treatment_fee = 0.01;
    QString error;
    QVERIFY(!fresh->recordFumigationComplianceSchedule(kTenant, s, QDate(2025, 1, 10), nullptr, &error));
    QCOMPARE(
        error,
        QStringLiteral("Enter client premises name, active chemical batch ref, and treatment contract fee."));
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QVERIFY(fresh->loadFumigationComplianceSchedules(kTenant).empty());
}

// ---- boreholes ----

void TestWorkflowMaterials::boreholeInvoice_data()
{
    QTest::addColumn<double>("casing");
    QTest::addColumn<double>("casingRate");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    QTest::newRow("depth, casing and test pumping") << 140.0 << 2800.0 << 3 << 1647000.0;
    QTest::newRow("casing at no rate has no line") << 140.0 << 0.0 << 2 << 1255000.0;
    QTest::newRow("half a cent of casing has no line but counts") << 0.005 << 2800.0 << 2 << 1255014.0;
}

void TestWorkflowMaterials::boreholeInvoice()
{
    QFETCH(double, casing);
    QFETCH(double, casingRate);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BoreholeDrillingJob j = borehole(casing, casingRate);
    FinancialDocument invoice;
    QString error;
    // The true argument marks the job as completed, which is what triggers the invoice and the
    // billed status; the same call with false saves the job without either.
    QVERIFY2(fresh->recordBoreholeDrillingJob(kTenant, j, true, &invoice, &error), qPrintable(error));
    QCOMPARE(j.status, QStringLiteral("completed_billed"));
    QCOMPARE(invoice.grand_total, total);
    QCOMPARE(invoice.line_items.size(), lines);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("DRL-BHL-0001 — Rotary / DTH Borehole Drilling Depth"));
    // Drilling depth is read from the front and test pumping from the back, so these checks hold
    // whether or not a casing line stands between them.
    QCOMPARE(invoice.line_items.back().name,
             QStringLiteral("DRL-BHL-0001 — 24h Test-Pumping, Recovery Log & Hydrogeological Survey"));
    QCOMPARE(
        invoice.notes,
        QStringLiteral("Borehole Completion Certificate DRL-BHL-0001 (Permit WRA-PERM-2026 · Depth 180.0m / "
                       "Casing %1m)")
            .arg(casing, 0, 'f', 1));
    QCOMPARE(j.invoice_doc_number, invoice.doc_number);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Saved DRL-BHL-0001 (Kitengela Farm · 180.0m -> KES %1)").arg(total, 0, 'f', 2));
}

void TestWorkflowMaterials::boreholeWhileDrilling()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BoreholeDrillingJob j = borehole(140, 2800);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->recordBoreholeDrillingJob(kTenant, j, false, &invoice, &error), qPrintable(error));
    QCOMPARE(j.status, QStringLiteral("drilling"));
    QVERIFY(j.invoice_doc_number.isEmpty());
    // The invoice object passed in must come back untouched, so an empty id tells the caller that
    // nothing was issued.
    QVERIFY(invoice.id.isEmpty());
    QCOMPARE(postingsOf(*fresh).documents, 0);
    // The audit line already quotes the full contract value, 1647000, while the job is still being
    // drilled. An amount in that line is thus no sign that an invoice exists.
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Saved DRL-BHL-0001 (Kitengela Farm · 180.0m -> KES 1647000.00)"));
}

// Casing may equal the drilled depth of 180 m but not exceed it, and no tolerance as large as a
// millimetre is given.
void TestWorkflowMaterials::boreholeCasingBound_data()
{
    QTest::addColumn<double>("casing");
    QTest::addColumn<bool>("saved");
    QTest::newRow("casing the whole hole") << 180.0 << true;
    QTest::newRow("a millimetre more casing than hole") << 180.001 << false;
}

void TestWorkflowMaterials::boreholeCasingBound()
{
    QFETCH(double, casing);
    QFETCH(bool, saved);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BoreholeDrillingJob j = borehole(casing, 2800);
    QString error;
    QCOMPARE(fresh->recordBoreholeDrillingJob(kTenant, j, true, nullptr, &error), saved);
    // The job count is checked next to the return value, so a job that is refused for its casing
    // must also be missing from the stored list.
    QCOMPARE(int(fresh->loadBoreholeDrillingJobs(kTenant).size()), saved ? 1 : 0);
    if (!saved)
        QCOMPARE(error,
                 QStringLiteral("Installed casing meters cannot exceed total drilled borehole depth."));
}

void TestWorkflowMaterials::failedInvoiceStoresNoJob()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Writes to the documents table fail from here on. Both calls below run into it while issuing
    // their invoice, and each must then leave no record of its own.
    QVERIFY(fresh->failWritesTo("documents"));
    BoreholeDrillingJob j = borehole(140, 2800);
    QString error;
    QVERIFY(!fresh->recordBoreholeDrillingJob(kTenant, j, true, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to generate borehole completion invoice."));
    QVERIFY(fresh->loadBoreholeDrillingJobs(kTenant).empty());
    QCOMPARE(auditCount(*fresh, QStringLiteral("borehole_drilling_job_saved")), 0);
    // The fault is still active, so a second kind of record is tried on the same vault. The slump
    // of 95 passes the gate, which makes the invoice the step that fails and gives the ready-mix
    // error, not the slump refusal.
    ReadymixConcreteTicket t = mixerTicket(95, 0);
    QVERIFY(!fresh->recordReadymixConcreteTicket(kTenant, t, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue ready-mix batch invoice."));
    QVERIFY(fresh->loadReadymixConcreteTickets(kTenant).empty());
}

QTEST_GUILESS_MAIN(TestWorkflowMaterials)
#include "tst_workflowmaterials.moc"
