// Warehousing and security services: outside depositors' lots billed per unit
// and day on release, bonded cargo let out in partial ex-bond releases, cash
// bags billed only once a second person's count matches (a variance is kept
// and flagged, nothing billed), and the monthly guard-post run, each site
// billed once per month in one transaction.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/industry/BondedCustomsWarehouseLot.h"
#include "records/industry/CitBagManifest.h"
#include "records/industry/SecurityGuardPostContract.h"
#include "records/industry/ThirdPartyStorageLot.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Each of these is only the front part of a storage key: the tenant id is appended to reach one
// tenant's list, as guardRunFigures does when it writes a changed list back. A prefix that differs
// from the vault's own would make the "nothing changed" comparisons look at the wrong list.
const char *kLots = "third_party_storage_lots_";
const char *kBonded = "bonded_customs_warehouse_lots_";
const char *kBags = "cit_bag_manifests_";
const char *kPosts = "security_guard_post_contracts_";

// Counts only documents of type "invoice" for the test tenant. The refusal tests rely on it to
// show that a failed call issued nothing, and the repeat tests to show that no second invoice
// appeared.
int invoiceCount(VaultDatabase &vault)
{
    return int(vault.listDocuments(kTenant, QStringLiteral("invoice")).size());
}

// Builds a lot at 60 per unit per day, so 12 units cost 720 a day and 21,600 for 30 days. The lot
// number is left unset so that the vault assigns one; a test that wants its own number sets it
// afterwards.
ThirdPartyStorageLot storageLot(double units, double fee)
{
    ThirdPartyStorageLot l;
    l.depositor_client_name = QStringLiteral("Twiga Foods");
    l.commodity_description = QStringLiteral("Frozen peas");
    l.pallet_or_bag_count = units;
    l.rate_per_unit_per_day = 60;
    l.in_out_handling_fee = fee;
    return l;
}

// A lot of 200 units with a release fee of 650 each, so letting out 50 bills 32,500. The deferred
// duty of 4,200 per unit is needed for registration but does not enter the invoice total checked
// in bondedReleases.
BondedCustomsWarehouseLot bondedLot()
{
    BondedCustomsWarehouseLot l;
    l.importer_name = QStringLiteral("Imara Traders");
    l.customs_entry_c_number = QStringLiteral("C-2026-MSA-44109");
    l.commodity_description = QStringLiteral("Industrial resin");
    l.total_bonded_units = 200;
    l.deferred_duty_per_unit = 4200;
    l.bonded_storage_fee_per_unit_released = 650;
    return l;
}

// The declared cash of 2,500,000 is what the vault count is compared with; the invoice carries
// only the service fee of 8,500. The crew lead matters too, because the receiving officer must be
// someone else.
CitBagManifest cashBag()
{
    CitBagManifest m;
    m.client_branch_name = QStringLiteral("Naivas Westlands");
    m.tamper_seal_serial = QStringLiteral("SEAL-KE-99041");
    m.custodian_crew_lead = QStringLiteral("Cmdr. Onyango");
    m.declared_cash_amount = 2500000;
    m.armored_run_service_fee = 8500;
    return m;
}

// Every guard costs 28,000 a month, so two day and two night guards make 112,000 before the
// add-on. The counts are passed through unchecked, which lets tests hand in a negative shift.
SecurityGuardPostContract guardPost(const QString &site, int day, int night, double addon)
{
    SecurityGuardPostContract c;
    c.client_site_name = site;
    c.day_guards_assigned = day;
    c.night_guards_assigned = night;
    c.monthly_rate_per_guard = 28000;
    c.dog_or_patrol_addon_monthly = addon;
    return c;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data". Each test opens its own vault, so numbering starts again at 0001 and the
// exact numbers in the expected texts do not depend on the order of the tests.
class TestWorkflowWarehousing : public QObject {
    Q_OBJECT

private slots:
    void storageLotNumbered();
    void storageCountBound_data();
    void storageCountBound();
    void storageBilledOnRelease_data();
    void storageBilledOnRelease();
    void failedStorageInvoiceLeavesLotInStorage();

    void bondedRegistrationStartsUnreleased();
    void bondedReleases_data();
    void bondedReleases();
    void bondedReleaseNeedsEntryFirst();

    void cashBagDispatched();
    void cashBagCount_data();
    void cashBagCount();
    void varianceKeptThenOverridden();
    void dualCustodyRefusals_data();
    void dualCustodyRefusals();

    void guardPostEnrolment_data();
    void guardPostEnrolment();
    void guardRunFigures();
    void guardRunMonthOnce_data();
    void guardRunMonthOnce();
    void guardRunFaultOnLastInvoiceLeavesNone();
};

// ---- 3PL storage ----

void TestWorkflowWarehousing::storageLotNumbered()
{
    // Covers both ways a lot gets its number: left blank, the vault assigns the next in its
    // series; given by the caller, it is kept as it stands.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The record cannot be const: the vault writes the number, status and id back into it, and the
    // checks below read them from there.
    ThirdPartyStorageLot first = storageLot(12, 4000);
    QString error;
    QVERIFY2(fresh->receiveThirdPartyStorageLot(kTenant, first, &error), qPrintable(error));
    QCOMPARE(first.storage_lot_number, QStringLiteral("WHS-STR-0001"));
    QCOMPARE(first.status, QStringLiteral("in_storage"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Stored WHS-STR-0001 (Twiga Foods · 12 units Frozen peas)"));
    ThirdPartyStorageLot own = storageLot(3, 0);
    own.storage_lot_number = QStringLiteral("WHS-STR-0900");
    QVERIFY2(fresh->receiveThirdPartyStorageLot(kTenant, own, &error), qPrintable(error));
    QCOMPARE(own.storage_lot_number, QStringLiteral("WHS-STR-0900"));
    // The list is kept newest first, so the lot received second is at index 0. Other tests depend
    // on this order when they pick records by position.
    QCOMPARE(storedList(*fresh, kLots).at(0).toObject().value(QLatin1String("id")).toString(), own.id);
}

void TestWorkflowWarehousing::storageCountBound_data()
{
    // The two rows pin the lower bound on the unit count: 0.005 itself is refused and 0.006 is
    // stored, so the comparison excludes the bound.
    QTest::addColumn<double>("units");
    QTest::addColumn<bool>("stored");
    QTest::newRow("half a cent of a pallet") << 0.005 << false;
    QTest::newRow("a little more") << 0.006 << true;
}

void TestWorkflowWarehousing::storageCountBound()
{
    QFETCH(double, units);
    QFETCH(bool, stored);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ThirdPartyStorageLot l = storageLot(units, 0);
    QString error;
    QCOMPARE(fresh->receiveThirdPartyStorageLot(kTenant, l, &error), stored);
    // The stored list is checked on both outcomes, so a refusal that still saved the lot would
    // fail here even with the right return value.
    QCOMPARE(storedList(*fresh, kLots).size(), stored ? 1 : 0);
    if (!stored)
        QCOMPARE(error,
                 QStringLiteral("Enter depositor client name, stored commodity, and pallet/bag count."));
}

void TestWorkflowWarehousing::storageBilledOnRelease_data()
{
    // The rows are worked from 12 units at 60 a day: storage is 720 times the billed days, and the
    // total adds the handling fee.
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("fee");
    QTest::addColumn<int>("billedDays");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("storage");
    QTest::addColumn<double>("total");
    // 12 × 60 × 30 = 21,600, and the 4,000 handling fee becomes a second line, giving 25,600.
    QTest::newRow("a month with handling") << 30 << 4000.0 << 30 << 2 << 21600.0 << 25600.0;
    // Zero or negative days are raised to one, so both this row and the next bill 720 + 4,000 =
    // 4,720 and never a zero or negative storage charge.
    QTest::newRow("no days bill one") << 0 << 4000.0 << 1 << 2 << 720.0 << 4720.0;
    QTest::newRow("negative days bill one") << -3 << 4000.0 << 1 << 2 << 720.0 << 4720.0;
    // A fee of 0.004 gets no line of its own, yet the total is 21,600.004: the grand total here is
    // not simply the sum of the lines.
    QTest::newRow("a fee too small for a line still counts")
        << 30 << 0.004 << 30 << 1 << 21600.0 << 21600.004;
}

void TestWorkflowWarehousing::storageBilledOnRelease()
{
    QFETCH(int, days);
    QFETCH(double, fee);
    QFETCH(int, billedDays);
    QFETCH(int, lines);
    QFETCH(double, storage);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ThirdPartyStorageLot l = storageLot(12, fee);
    QString error;
    QVERIFY(fresh->receiveThirdPartyStorageLot(kTenant, l, &error));
    FinancialDocument invoice;
    // The days are handed over at release and not taken from the stored lot; the value after the
    // minimum of one is applied is what gets saved as storage_days and printed in the texts.
    QVERIFY2(fresh->billThirdPartyStorageLot(kTenant, l.id, days, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.customer_name, QStringLiteral("Twiga Foods"));
    QCOMPARE(invoice.grand_total, total);
    QCOMPARE(invoice.line_items.size(), lines);
    // The storage line carries the whole charge as its unit price, 21,600 for the first row, not
    // the daily rate of 60. Units and days appear only in the line's name.
    QCOMPARE(invoice.line_items.front().unit_price, storage);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("WHS-STR-0001 — Frozen peas (12 units × %1d)").arg(billedDays));
    QCOMPARE(invoice.notes,
             QStringLiteral("3PL Cold/Grain Storage WHS-STR-0001 (12 units × %1 days)").arg(billedDays));
    // The lot is read back from the vault instead of using the local copy, so these checks prove
    // that the status, the days and the invoice number were saved.
    const ThirdPartyStorageLot stored = fresh->loadThirdPartyStorageLots(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("released_billed"));
    QCOMPARE(stored.storage_days, billedDays);
    QCOMPARE(stored.billed_invoice_number, invoice.doc_number);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Released & Billed WHS-STR-0001 -> Invoice %1").arg(invoice.doc_number));

    // A billed lot stays billed: the second call is refused and the count stays at one. Passing
    // nullptr for the invoice is allowed when the caller does not need the document.
    QVERIFY(!fresh->billThirdPartyStorageLot(kTenant, l.id, days, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This 3PL storage lot has already been released and billed."));
    QCOMPARE(invoiceCount(*fresh), 1);
}

// A lot is never marked released without its invoice: the failed bill leaves
// it in storage, so a second try bills it.
void TestWorkflowWarehousing::failedStorageInvoiceLeavesLotInStorage()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ThirdPartyStorageLot l = storageLot(12, 4000);
    QString error;
    QVERIFY(fresh->receiveThirdPartyStorageLot(kTenant, l, &error));
    // A snapshot of the whole list, compared after the failure, catches a change to any field of
    // the lot, not just its status.
    const QJsonArray before = storedList(*fresh, kLots);
    // From here on writes to the documents table fail, so the invoice cannot be saved while the
    // lot list itself could still be written. That is the case where a lot might be marked
    // released with nothing billed.
    QVERIFY(fresh->failWritesTo("documents"));
    QVERIFY(!fresh->billThirdPartyStorageLot(kTenant, l.id, 30, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue the 3PL storage invoice; the lot was not released."));
    QCOMPARE(storedList(*fresh, kLots), before);
    // The fault is lifted by dropping its triggers by name; without this the second try would fail
    // in the same way and prove nothing about the lot still being billable.
    QVERIFY(fresh->exec("DROP TRIGGER fault_insert; DROP TRIGGER fault_update;"));
    QVERIFY2(fresh->billThirdPartyStorageLot(kTenant, l.id, 30, nullptr, &error), qPrintable(error));
    QCOMPARE(invoiceCount(*fresh), 1);
    QVERIFY(!fresh->billThirdPartyStorageLot(kTenant, QStringLiteral("no-such"), 30, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Third-party storage lot not found."));
}

// ---- bonded warehouse ----

void TestWorkflowWarehousing::bondedRegistrationStartsUnreleased()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BondedCustomsWarehouseLot l = bondedLot();
    // These two values claim that cargo has already left. Registration must overwrite them with 0
    // and "under_customs_bond", or a lot could start with fewer units to release than it holds.
    l.released_ex_bond_units = 40;
    l.status = QStringLiteral("fully_ex_bonded");
    QString error;
    QVERIFY2(fresh->registerBondedCustomsWarehouseLot(kTenant, l, &error), qPrintable(error));
    QCOMPARE(l.bond_lot_number, QStringLiteral("BND-WHS-0001"));
    QCOMPARE(l.released_ex_bond_units, 0.0);
    QCOMPARE(l.status, QStringLiteral("under_customs_bond"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Registered BND-WHS-0001 (C-2026-MSA-44109 · Imara Traders)"));
    BondedCustomsWarehouseLot noDuty = bondedLot();
    // A duty of 0.01 per unit counts as missing, so the bound lies at or above one cent and
    // excludes it. The other fields are valid, which leaves the duty as the only reason for the
    // refusal.
    noDuty.deferred_duty_per_unit = 0.01;
    QVERIFY(!fresh->registerBondedCustomsWarehouseLot(kTenant, noDuty, &error));
    QCOMPARE(error,
             QStringLiteral(
                 "Enter importer name, Customs C-Number, bonded cargo units, and deferred duty per unit."));
}

void TestWorkflowWarehousing::bondedReleases_data()
{
    // The rows work on a lot of 200 units: "released" is let out first, then "units" is asked for.
    // An empty status goes with the refused rows, where it is not looked at.
    QTest::addColumn<double>("released");
    QTest::addColumn<double>("units");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status");
    QTest::newRow("part of the lot") << 0.0 << 50.0 << true << "under_customs_bond";
    // 150 + 50.00005 passes the total by 0.00005 and is accepted as rounding, while the next row
    // passes it by 0.001 and is refused. The tolerance on the remaining cargo lies between the
    // two.
    QTest::newRow("the rest within a tenth of a cent") << 150.0 << 50.00005 << true << "fully_ex_bonded";
    QTest::newRow("a thousandth more than is left") << 150.0 << 50.001 << false << QString();
    // A release of 0.01 units is too small to count, and it is refused with the same text as a
    // release that is too large.
    QTest::newRow("a cent is no release") << 0.0 << 0.01 << false << QString();
    // 200 − 199.995 leaves 0.005 units, which is treated as nothing left, so the lot closes
    // instead of staying open with a remainder too small to release.
    QTest::newRow("leaving half a cent closes the lot") << 0.0 << 199.995 << true << "fully_ex_bonded";
}

void TestWorkflowWarehousing::bondedReleases()
{
    QFETCH(double, released);
    QFETCH(double, units);
    QFETCH(bool, accepted);
    QFETCH(QString, status);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BondedCustomsWarehouseLot l = bondedLot();
    QString error;
    QVERIFY(fresh->registerBondedCustomsWarehouseLot(kTenant, l, &error));
    // Rows that start from 0 skip this step, because a release of nothing would not be accepted.
    // For the others it brings the lot to 150 released through the normal call, so an earlier
    // invoice already exists.
    if (released > 0)
        QVERIFY(fresh->releaseBondedCustomsWarehouseLot(kTenant, l.id, QStringLiteral("EXB-1"), released,
                                                        nullptr, &error));
    // Both baselines are taken after the preparatory release, so its invoice and its change to the
    // lot are not mistaken for effects of the release under test.
    const QJsonArray before = storedList(*fresh, kBonded);
    const int invoices = invoiceCount(*fresh);
    FinancialDocument invoice;
    // The entry reference is given with spaces around it; the stored lot, the invoice texts and
    // the audit row must all carry it trimmed.
    const bool done = fresh->releaseBondedCustomsWarehouseLot(
        kTenant, l.id, QStringLiteral("  EXB-2026-77  "), units, &invoice, &error);
    QCOMPARE(done, accepted);
    if (!accepted) {
        QCOMPARE(
            error,
            QStringLiteral(
                "Ex-Bond Release Blocked: Requested release exceeds remaining cargo under customs bond."));
        QCOMPARE(storedList(*fresh, kBonded), before);
        QCOMPARE(invoiceCount(*fresh), invoices);
        return;
    }
    const BondedCustomsWarehouseLot stored = fresh->loadBondedCustomsWarehouseLots(kTenant).front();
    QCOMPARE(stored.status, status);
    // The stored figure is the plain sum and is not cut back to the lot's total: the row with
    // 50.00005 keeps 200.00005, although the lot holds 200.
    QCOMPARE(stored.released_ex_bond_units, released + units);
    QCOMPARE(stored.last_ex_bond_entry_ref, QStringLiteral("EXB-2026-77"));
    QCOMPARE(stored.last_invoice_doc_number, invoice.doc_number);
    QCOMPARE(invoice.customer_name, QStringLiteral("Imara Traders"));
    // Only the units of this release are billed, not the running sum: 50 units give 32,500, and
    // the row that starts from 150 bills its own 50.00005 units.
    QCOMPARE(invoice.grand_total, 650 * units);
    QCOMPARE(invoice.line_items.front().qty, units);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("BND-WHS-0001 — Bonded Warehouse Handling & Ex-Bond Gate-Out (EXB-2026-77)"));
    QCOMPARE(
        invoice.notes,
        QStringLiteral("Ex-Bond Partial Release BND-WHS-0001 (Bond C-2026-MSA-44109 · Ex-Bond EXB-2026-77)"));
    // The audit text rounds to one decimal, so 199.995 units appear as 200.0 and 50.00005 as 50.0.
    // The exact quantity is on the invoice line.
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Released %1 units on BND-WHS-0001 (EXB-2026-77)").arg(units, 0, 'f', 1));
    // Once the lot is closed, one more unit is refused even with a valid entry reference, and the
    // text is the one used for asking too much.
    if (status == QLatin1String("fully_ex_bonded")) {
        QVERIFY(!fresh->releaseBondedCustomsWarehouseLot(kTenant, l.id, QStringLiteral("EXB-9"), 1, nullptr,
                                                         &error));
        QCOMPARE(
            error,
            QStringLiteral(
                "Ex-Bond Release Blocked: Requested release exceeds remaining cargo under customs bond."));
    }
}

void TestWorkflowWarehousing::bondedReleaseNeedsEntryFirst()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // Refused before the lot is looked for: an unknown lot gives the same text.
    QVERIFY(!fresh->releaseBondedCustomsWarehouseLot(kTenant, QStringLiteral("no-such"),
                                                     QStringLiteral("   "), 5, nullptr, &error));
    QCOMPARE(
        error,
        QStringLiteral(
            "Ex-Bond Release Blocked: Paid Customs Ex-Bond Entry Ref is mandatory before cargo gate-out."));
    // With a reference present the same unknown id gets past the first check and reaches the
    // lookup, which gives the other text. The two calls together fix the order of the checks.
    QVERIFY(!fresh->releaseBondedCustomsWarehouseLot(kTenant, QStringLiteral("no-such"),
                                                     QStringLiteral("EXB-1"), 5, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Bonded customs warehouse lot not found."));
}

// ---- cash in transit ----

void TestWorkflowWarehousing::cashBagDispatched()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CitBagManifest m = cashBag();
    // A count supplied before the bag has reached the vault must not survive: dispatch replaces
    // the 1 with the declared 2,500,000. The real count arrives only through
    // verifyAndBillCitBagManifest.
    m.verified_vault_count_amount = 1;
    QString error;
    QVERIFY2(fresh->dispatchCitBagManifest(kTenant, m, &error), qPrintable(error));
    QCOMPARE(m.manifest_number, QStringLiteral("CIT-BAG-0001"));
    QCOMPARE(m.verified_vault_count_amount, 2500000.0);
    QCOMPARE(m.status, QStringLiteral("in_transit_sealed"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Dispatched CIT-BAG-0001 (Seal SEAL-KE-99041 · Naivas Westlands)"));
    CitBagManifest noLead = cashBag();
    // A crew lead made only of spaces counts as blank. Accepting it would leave the later check
    // that officer and crew lead differ with no name to compare.
    noLead.custodian_crew_lead = QStringLiteral("  ");
    QVERIFY(!fresh->dispatchCitBagManifest(kTenant, noLead, &error));
    QCOMPARE(
        error,
        QStringLiteral(
            "Enter client branch, tamper seal #, armored crew lead, declared cash, and service tariff."));
}

void TestWorkflowWarehousing::cashBagCount_data()
{
    // The variance is the counted amount minus the declared one, so a shortfall shows with a minus
    // sign: 2,499,500 − 2,500,000 = −500.00.
    QTest::addColumn<double>("counted");
    QTest::addColumn<bool>("supervisorOverride");
    QTest::addColumn<QString>("refusal"); // empty: billed
    QTest::newRow("the declared amount") << 2500000.0 << false << QString();
    // One cent off is still treated as a match and billed, while two cents over is flagged below,
    // so the tolerance lies between them. Binary doubles cannot hold 2,499,999.99 exactly, which
    // makes a strict comparison at one cent fragile.
    QTest::newRow("a cent short") << 2499999.99 << false << QString();
    QTest::newRow("five hundred short")
        << 2499500.0 << false
        << QStringLiteral("CIT Dual-Custody Alert: Vault count variance of KES -500.00 detected on "
                          "CIT-BAG-0001 — supervisor override required.");
    QTest::newRow("two cents over") << 2500000.02 << false
                                    << QStringLiteral(
                                           "CIT Dual-Custody Alert: Vault count variance of KES 0.02 "
                                           "detected on CIT-BAG-0001 — supervisor override required.");
    // The same shortfall as the flagged row, but with the override set: the variance no longer
    // stops the bill, and the counted amount is stored as it is.
    QTest::newRow("five hundred short, overridden") << 2499500.0 << true << QString();
}

void TestWorkflowWarehousing::cashBagCount()
{
    QFETCH(double, counted);
    QFETCH(bool, supervisorOverride);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CitBagManifest m = cashBag();
    QString error;
    QVERIFY(fresh->dispatchCitBagManifest(kTenant, m, &error));
    FinancialDocument invoice;
    const bool billed = fresh->verifyAndBillCitBagManifest(kTenant, m.id, QStringLiteral(" Sgt. Wekesa "),
                                                           supervisorOverride, counted, &invoice, &error);
    // Loaded before the outcomes part, because the count and the trimmed officer name must be
    // saved whether the bag was billed or flagged.
    const CitBagManifest stored = fresh->loadCitBagManifests(kTenant).front();
    QCOMPARE(stored.verified_vault_count_amount, counted);
    QCOMPARE(stored.receiving_vault_officer, QStringLiteral("Sgt. Wekesa"));
    // A flagged bag reports failure although its record was changed, so a caller cannot read a
    // false result as "nothing was saved".
    if (!refusal.isEmpty()) {
        QVERIFY(!billed);
        QCOMPARE(error, refusal);
        QCOMPARE(stored.status, QStringLiteral("variance_flagged"));
        QCOMPARE(invoiceCount(*fresh), 0);
        QCOMPARE(auditCount(*fresh, QStringLiteral("cit_bag_verified_billed")), 0);
        return;
    }
    QVERIFY2(billed, qPrintable(error));
    QCOMPARE(stored.status, QStringLiteral("vault_verified_billed"));
    QCOMPARE(stored.invoice_doc_number, invoice.doc_number);
    // The fee is billed in full and does not follow the cash: the overridden bag with 500 missing
    // still costs 8,500.
    QCOMPARE(invoice.grand_total, 8500.0);
    QCOMPARE(invoice.customer_name, QStringLiteral("Naivas Westlands"));
    QCOMPARE(invoice.notes, QStringLiteral("Armored CIT Vault Handover CIT-BAG-0001 (Seal SEAL-KE-99041 · "
                                           "Crew Cmdr. Onyango -> Vault Sgt. Wekesa)"));
    QCOMPARE(
        invoice.line_items.front().name,
        QStringLiteral(
            "CIT-BAG-0001 — Armored Cash-in-Transit & Dual-Custody Vault Processing (Seal SEAL-KE-99041)"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Verified CIT-BAG-0001 -> %1").arg(invoice.doc_number));
    // The override is set here on purpose: it can overrule a variance but not the rule that a bag
    // is billed once.
    QVERIFY(!fresh->verifyAndBillCitBagManifest(kTenant, m.id, QStringLiteral("Sgt. Wekesa"), true, counted,
                                                nullptr, &error));
    QCOMPARE(error, QStringLiteral("CIT bag CIT-BAG-0001 has already been verified and billed."));
    QCOMPARE(invoiceCount(*fresh), 1);
}

// The flagged count is kept with its officer and nothing else (no invoice, no
// audit row, no change broadcast); the supervisor's override then bills the
// bag with the new count.
void TestWorkflowWarehousing::varianceKeptThenOverridden()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CitBagManifest m = cashBag();
    QString error;
    QVERIFY(fresh->dispatchCitBagManifest(kTenant, m, &error));
    // Taken after the dispatch, so that an audit row written by the dispatch is already in the
    // baseline.
    const int audits = int(fresh->listSecurityAuditEvents(kTenant, 1000).size());
    // The spy is attached after the dispatch for the same reason: it counts only what the
    // verification sends out.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(!fresh->verifyAndBillCitBagManifest(kTenant, m.id, QStringLiteral("Sgt. Wekesa"), false, 2400000,
                                                nullptr, &error));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(int(fresh->listSecurityAuditEvents(kTenant, 1000).size()), audits);
    QCOMPARE(fresh->loadCitBagManifests(kTenant).front().status, QStringLiteral("variance_flagged"));

    // A flagged bag stays open for another count. The override is still needed, since 2,450,000 is
    // 50,000 below the declared amount.
    FinancialDocument invoice;
    QVERIFY2(fresh->verifyAndBillCitBagManifest(kTenant, m.id, QStringLiteral("Insp. Kamau"), true, 2450000,
                                                &invoice, &error),
             qPrintable(error));
    const CitBagManifest billed = fresh->loadCitBagManifests(kTenant).front();
    QCOMPARE(billed.status, QStringLiteral("vault_verified_billed"));
    QCOMPARE(billed.verified_vault_count_amount, 2450000.0);
    // The second count replaces both the amount and the officer of the first, so the record shows
    // who made the count that was billed.
    QCOMPARE(billed.receiving_vault_officer, QStringLiteral("Insp. Kamau"));
    QCOMPARE(invoiceCount(*fresh), 1);
}

void TestWorkflowWarehousing::dualCustodyRefusals_data()
{
    // These gates concern who signs, not how much was counted. The id column stays empty for the
    // real bag because its id exists only after the test has dispatched it.
    QTest::addColumn<QString>("officer");
    QTest::addColumn<QString>("id"); // empty: the dispatched bag
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no officer")
        << "   " << QString()
        << "CIT Dual-Custody Gate Blocked: Receiving vault officer signature is required.";
    // The name differs from the crew lead's only in letter case and outer spaces. The comparison
    // ignores both, otherwise one person could sign for both sides by typing the name differently.
    QTest::newRow("the crew lead, written otherwise")
        << "  cmdr. ONYANGO " << QString()
        << "CIT Dual-Custody Gate Blocked: Receiving vault officer cannot be the same person as pickup crew "
           "lead.";
    QTest::newRow("an unknown bag") << "Sgt. Wekesa"
                                    << "no-such"
                                    << "CIT bag manifest not found.";
}

void TestWorkflowWarehousing::dualCustodyRefusals()
{
    QFETCH(QString, officer);
    QFETCH(QString, id);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CitBagManifest m = cashBag();
    QString error;
    QVERIFY(fresh->dispatchCitBagManifest(kTenant, m, &error));
    const QJsonArray before = storedList(*fresh, kBags);
    // The count equals the declared amount, so a variance cannot be the reason for the refusal and
    // only the officer or the id is being tested.
    QVERIFY(!fresh->verifyAndBillCitBagManifest(kTenant, id.isEmpty() ? m.id : id, officer, false, 2500000,
                                                nullptr, &error));
    QCOMPARE(error, refusal);
    // Unlike a variance, a refusal at these gates keeps nothing: neither the officer nor the count
    // is written to the bag.
    QCOMPARE(storedList(*fresh, kBags), before);
    QCOMPARE(invoiceCount(*fresh), 0);
}

// ---- guard posts ----

void TestWorkflowWarehousing::guardPostEnrolment_data()
{
    // The guard total in the audit text shows how the shifts were added up; an empty text marks a
    // row that must be refused.
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("night");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("audit"); // empty: refused
    QTest::newRow("two and two") << 2 << 2 << 28000.0
                                 << "Enrolled SEC-PST-0001 (Garden City Mall · 4 guards)";
    // The negative shift is set to zero before adding, giving 3 guards. Adding the raw numbers
    // would give 1 and bill two guards too few.
    QTest::newRow("a negative night shift counts as none")
        << 3 << -2 << 28000.0 << "Enrolled SEC-PST-0001 (Garden City Mall · 3 guards)";
    QTest::newRow("no guards") << 0 << 0 << 28000.0 << QString();
    // A rate of 0.005 counts as no rate, the same bound that refuses a storage count of 0.005.
    QTest::newRow("no rate") << 2 << 2 << 0.005 << QString();
}

void TestWorkflowWarehousing::guardPostEnrolment()
{
    QFETCH(int, day);
    QFETCH(int, night);
    QFETCH(double, rate);
    QFETCH(QString, audit);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SecurityGuardPostContract c = guardPost(QStringLiteral("Garden City Mall"), day, night, 0);
    // Replaces the fixed 28,000 set by guardPost, so that a row can test the rate on its own.
    c.monthly_rate_per_guard = rate;
    QString error;
    const bool enrolled = fresh->enrollSecurityGuardPostContract(kTenant, c, &error);
    QCOMPARE(enrolled, !audit.isEmpty());
    if (enrolled) {
        QCOMPARE(c.status, QStringLiteral("active"));
        QCOMPARE(newestAudit(*fresh).summary, audit);
    } else {
        QCOMPARE(error,
                 QStringLiteral("Enter client site name, deployed guard count, and monthly rate per guard."));
        QVERIFY(storedList(*fresh, kPosts).isEmpty());
    }
}

void TestWorkflowWarehousing::guardRunFigures()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Three sites are enrolled in this order, and the list is newest first: the last one lands at
    // index 0 and this one at index 2. The checks on the stored posts below use those positions.
    SecurityGuardPostContract k9 = guardPost(QStringLiteral("Garden City Mall"), 3, -2, 5000);
    SecurityGuardPostContract plain = guardPost(QStringLiteral("Upper Hill Towers"), 2, 2, 0);
    SecurityGuardPostContract capital = guardPost(QStringLiteral("Karen Villas"), 2, 2, 0);
    QString error;
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, k9, &error));
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, plain, &error));
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, capital, &error));
    // A status written with a capital letter is not "active": never billed.
    QJsonArray list = storedList(*fresh, kPosts);
    // The status is changed in the stored JSON because enrolment itself sets "active", so this
    // state cannot be reached through that call.
    QJsonObject first = list.at(0).toObject();
    first.insert(QStringLiteral("status"), QStringLiteral("Active"));
    list.replace(0, first);
    fresh->writeSecureValue(QString::fromUtf8(kPosts) + kTenant,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    // Starting both at −1 shows that the run really sets them; a zero could otherwise be left over
    // from here.
    int count = -1;
    double total = -1;
    QVERIFY2(fresh->billSecurityGuardPosts(kTenant, QStringLiteral(" 2026-05 "), &count, &total, &error),
             qPrintable(error));
    QCOMPARE(count, 2);
    // 84,000 for three guards plus the 5,000 add-on plus 112,000 for four guards makes 201,000.
    // The post with the altered status would have added another 112,000.
    QCOMPARE(total, 3 * 28000.0 + 5000 + 4 * 28000.0);
    FinancialDocument k9Invoice;
    // The invoice is found by its customer name, so the test does not depend on the order in which
    // documents are listed.
    for (const FinancialDocument &d : fresh->listDocuments(kTenant, QStringLiteral("invoice")))
        if (d.customer_name == QLatin1String("Garden City Mall")) k9Invoice = d;
    // A negative shift is kept as none by the record itself.
    QCOMPARE(k9Invoice.grand_total, 89000.0);
    QCOMPARE(k9Invoice.notes,
             QStringLiteral("Manned Security Guarding 2026-05 — SEC-PST-0001 (3 Day + 0 Night Guards)"));
    // The add-on gets its own line only because it is above zero here. The guard line has quantity
    // 3, which at 28,000 each gives 84,000 of the 89,000.
    QCOMPARE(k9Invoice.line_items.size(), 2);
    QCOMPARE(k9Invoice.line_items.at(0).name,
             QStringLiteral("Garden City Mall — Day/Night Manned Security Deployment (2026-05)"));
    QCOMPARE(k9Invoice.line_items.at(0).qty, 3.0);
    QCOMPARE(k9Invoice.line_items.at(1).name,
             QStringLiteral("Garden City Mall — K9 Handler & Mobile Alarm Patrol Add-on (2026-05)"));
    const std::vector<SecurityGuardPostContract> stored = fresh->loadSecurityGuardPostContracts(kTenant);
    // The skipped post keeps an empty month, so it has not been marked as billed for May without
    // an invoice.
    QCOMPARE(stored.at(0).last_billed_year_month, QString());
    QCOMPARE(stored.at(2).last_billed_year_month, QStringLiteral("2026-05"));
    QCOMPARE(stored.at(2).last_invoice_doc_number, k9Invoice.doc_number);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Generated 2 Security Post invoice(s) for 2026-05"));
}

void TestWorkflowWarehousing::guardRunMonthOnce_data()
{
    // Each row is a second run after 2026-05 has been billed. An empty refusal means that the run
    // succeeds even if it bills nobody, which is a different result from a month that cannot be
    // read.
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the same month again") << "2026-05" << 0 << QString();
    // Written this way, May would be a different string from the stored "2026-05". Insisting on
    // two digits keeps the same month from passing as a new one, and keeps text comparison of
    // months in calendar order.
    QTest::newRow("the same month without its zero")
        << "2026-5" << 0 << "Choose the month to bill as yyyy-MM (for example 2026-05).";
    // The post remembers only the last month billed, so an earlier one counts as covered: the run
    // succeeds with a count of 0, and going back to bill April is not possible.
    QTest::newRow("an earlier month after a later one") << "2026-04" << 0 << QString();
    QTest::newRow("not a month") << "May 2026" << 0
                                 << "Choose the month to bill as yyyy-MM (for example 2026-05).";
    QTest::newRow("the next month") << "2026-06" << 1 << QString();
}

void TestWorkflowWarehousing::guardRunMonthOnce()
{
    QFETCH(QString, second);
    QFETCH(int, count);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SecurityGuardPostContract c = guardPost(QStringLiteral("Garden City Mall"), 2, 2, 0);
    QString error;
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, c, &error));
    int billed = -1;
    QVERIFY(fresh->billSecurityGuardPosts(kTenant, QStringLiteral("2026-05"), &billed, nullptr, &error));
    QCOMPARE(billed, 1);
    // Taken after the first run, so the comparison covers the month and invoice number which that
    // run stamped on the post.
    const QJsonArray after = storedList(*fresh, kPosts);
    const int audits = auditCount(*fresh, QStringLiteral("security_posts_billed"));
    double total = -1;
    const bool ran = fresh->billSecurityGuardPosts(kTenant, second, &billed, &total, &error);
    QCOMPARE(ran, refusal.isEmpty());
    if (!ran) QCOMPARE(error, refusal);
    // The variable still holds 1 from the first run, so a 0 here proves that the count is reset
    // even when the month is refused.
    QCOMPARE(billed, count);
    // Two day and two night guards at 28,000 make 112,000 for the one post; with a count of 0 the
    // total must be 0 and not the initial −1.
    QCOMPARE(total, count * 112000.0);
    QCOMPARE(invoiceCount(*fresh), 1 + count);
    // A run that bills nobody leaves no trace: the posts are unchanged and no audit row is added
    // for it.
    if (count == 0) {
        QCOMPARE(storedList(*fresh, kPosts), after);
        QCOMPARE(auditCount(*fresh, QStringLiteral("security_posts_billed")), audits);
    }
}

void TestWorkflowWarehousing::guardRunFaultOnLastInvoiceLeavesNone()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // One guard and no add-on give an invoice of exactly 28,000, the amount the trigger below
    // looks for. The other site comes to 112,000 and passes it.
    SecurityGuardPostContract last = guardPost(QStringLiteral("Karen Villas"), 1, 0, 0);
    SecurityGuardPostContract first = guardPost(QStringLiteral("Garden City Mall"), 2, 2, 0);
    QString error;
    // Newest first: Garden City is invoiced first, Karen Villas last.
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, last, &error));
    QVERIFY(fresh->enrollSecurityGuardPostContract(kTenant, first, &error));
    const QJsonArray stored = storedList(*fresh, kPosts);
    // The trigger fails only the last insert, so one invoice has already been written when the
    // fault strikes. Failing all document writes would stop the run at the first invoice and leave
    // nothing to roll back.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_last BEFORE INSERT ON main.documents "
                        "WHEN NEW.grand_total = 28000 BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    int count = -1;
    double total = -1;
    QVERIFY(!fresh->billSecurityGuardPosts(kTenant, QStringLiteral("2026-05"), &count, &total, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue a security post invoice; nothing was billed."));
    // The figures must fall back to zero: one invoice for 112,000 had been made before the fault,
    // and reporting it would describe a document that no longer exists.
    QCOMPARE(count, 0);
    QCOMPARE(total, 0.0);
    QCOMPARE(invoiceCount(*fresh), 0);
    // The posts must not keep the month either. A post stamped 2026-05 without its invoice would
    // be skipped by the next run and never billed for May.
    QCOMPARE(storedList(*fresh, kPosts), stored);
    QVERIFY(fresh->exec("DROP TRIGGER fault_last;"));
    QVERIFY2(fresh->billSecurityGuardPosts(kTenant, QStringLiteral("2026-05"), &count, &total, &error),
             qPrintable(error));
    // Both sites are billed on the second try. A count of 1 would mean that the first site had
    // stayed marked from the failed run.
    QCOMPARE(count, 2);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowWarehousing)
#include "tst_workflowwarehousing.moc"
