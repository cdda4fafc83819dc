// The industry workflows: every gated job driven from its own table row
// (documents, statuses, gates, nothing stored on a refusal), the worked cases
// with their exact texts, the frame's numbering, currency, list and
// transaction rules, and the lab specimen pair.
#include "FreshVault.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Documents.h"
#include "records/ProductSale.h"
#include "records/industry/ArchitecturalDesignMilestone.h"
#include "records/industry/CamelMilkSprayDryLot.h"
#include "records/industry/DiagnosticLabSpecimen.h"
#include "records/industry/IndustryFamily.h"
#include "records/industry/MetrologyCalibrationJob.h"
#include "records/industry/SignageLedFabOrder.h"
#include "vault/SqlHelpers.h"

#include <algorithm>
#include <QJsonArray>
#include <QMutexLocker>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::validRecord;

namespace {

// Also the tail of the storage keys: a list is kept under its collection prefix followed by this
// id, as storedList and the tests that write lists directly build it.
const QString kTenant = QStringLiteral("tenant-work");

// Reads a stored list past the typed loaders. An absent value and text that is not a JSON array
// both give an empty array, so a size of 0 does not prove that nothing is stored;
// unreadableListIsRefusedAndKept compares the raw text for that reason.
QJsonArray storedList(VaultDatabase &vault, const char *prefix)
{
    const QString text = vault.readSecureValue(QString::fromUtf8(prefix) + kTenant);
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Adds up receipts and invoices. A document of another type would not be counted here.
int documentCount(VaultDatabase &vault)
{
    return int(vault.listDocuments(kTenant, QStringLiteral("receipt")).size() +
               vault.listDocuments(kTenant, QStringLiteral("invoice")).size());
}

// Counts one event type among up to 1000 events, far more than a test here writes.
int auditCount(VaultDatabase &vault, const QString &eventType)
{
    int n = 0;
    for (const SecurityAuditEvent &e : vault.listSecurityAuditEvents(kTenant, 1000))
        if (e.event_type == eventType) ++n;
    return n;
}

// Relies on the audit list coming newest first. With no events it returns a default-built one, so
// the caller's comparison fails instead of reading past the end.
SecurityAuditEvent newestAudit(VaultDatabase &vault)
{
    const auto events = vault.listSecurityAuditEvents(kTenant, 1);
    return events.empty() ? SecurityAuditEvent() : events.front();
}

// Keys are compared by content, since equal C strings from different tables need not share an
// address. The pointer refers into the family's own list, and it is null when no member has the
// key.
const IndustryMember *memberOf(const IndustryFamily &family, const char *key)
{
    for (const IndustryMember &m : family.members)
        if (qstrcmp(m.key, key) == 0) return &m;
    return nullptr;
}


// The same record with gate condition `index` failing.
QJsonObject failingCondition(const WorkflowEntry &entry, QJsonObject record, qsizetype index)
{
    // The condition's key must name a member of the entry's family, as the lookup result is used
    // without a null check. The record came in by value, so the caller's one stays valid.
    const WorkflowGateCondition &c = entry.gate[std::size_t(index)];
    const QLatin1String key(c.key);
    const IndustryFamily *family = findIndustryFamily(QString::fromLatin1(entry.record));
    const bool whole = memberOf(*family, c.key)->kind == FieldKind::Integer;
    // The step has to cross the bound yet stay close to it. Whole-number members move by 1, others
    // by a thousandth of the bound but at least 0.001: a bound of 500 moves by 0.5, a bound of
    // 0.05 by 0.001. Without the minimum, a bound of 0 would not move at all.
    const double step = whole ? 1.0 : std::max(0.001, std::abs(c.bound) * 0.001);
    if (qstrcmp(c.kind, "flag") == 0)
        record.insert(key, false);
    else if (qstrcmp(c.kind, "text") == 0)
        record.insert(key, QStringLiteral("   "));
    else if (qstrcmp(c.kind, ">=") == 0)
        record.insert(key, c.bound - step);
    else
        record.insert(key, c.bound + step);
    return record;
}

// The entry must name a known family, because the result is used unchecked. The prefix still needs
// the tenant id appended, which storedList does.
const char *prefixOf(const WorkflowEntry &entry)
{
    return findIndustryFamily(QString::fromLatin1(entry.record))->collection;
}

// Calls the entry's create function for the test tenant. The record is passed by reference because
// a successful run fills in its id, number, status and document link. An empty method leaves the
// choice to the entry's default.
bool runEntry(VaultDatabase &vault, const WorkflowEntry &entry, QJsonObject &record, bool enforceGate,
              FinancialDocument *doc, QString *error, const QString &method = QString())
{
    WorkflowArgs args;
    args.enforceGate = enforceGate;
    args.paymentMethod = method;
    return entry.create(vault, kTenant, record, args, doc, error);
}

// A vault whose next write to `table` fails, as a full disk or a broken
// sector would fail it: the fault lands inside the operation's transaction.
class FaultingVault : public VaultDatabase {
public:
    // Blocks both inserts and updates, since a save may be either; reads still work. The table
    // name is joined into the text because SQL cannot bind an identifier. The triggers have set
    // names and stay until dropped or until the connection closes, so a second call before that
    // fails.
    bool failWritesTo(const char *table)
    {
        const QByteArray sql = QByteArray("CREATE TEMP TRIGGER fault_insert BEFORE INSERT ON main.") + table +
                               " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"
                               "CREATE TEMP TRIGGER fault_update BEFORE UPDATE ON main." +
                               table + " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;";
        return execSql(connection(), sql.constData());
    }
};

// A job that passes the gate and bills 12.4 × 900 + 15000 = 26160, the figure checked below. It
// has no id or number, so each call gives a new order and not a repeat of a stored one.
SignageLedFabOrder signageJob()
{
    SignageLedFabOrder job;
    job.brand_or_client_name = QStringLiteral("Acme Signs");
    job.sign_type_and_location = QStringLiteral("Rooftop sign");
    job.sign_area_sq_meters = 12.4;
    job.rate_per_sq_meter = 900;
    job.led_module_and_power_bom_fee = 15000;
    job.structural_wind_and_elec_signed = true;
    job.engineer_cert_ref = QStringLiteral("ENG-77");
    job.currency = QStringLiteral("KES");
    return job;
}

} // namespace

// Two kinds of test live here. The table-driven ones build their rows from workflowEntries, so a
// new gated entry is covered without a change here. The others take one concrete job, mostly the
// signage order, to pin down exact texts and the rules for storing, numbering and rolling back.
class TestWorkflows : public QObject {
    Q_OBJECT

private slots:
    void everyGatedJob_data();
    void everyGatedJob();
    void everyGateConditionRefuses_data();
    void everyGateConditionRefuses();

    void signageWorkedJob();
    void amountOfOneCentIsRefused_data();
    void amountOfOneCentIsRefused();
    void measuredBound_data();
    void measuredBound();
    void feePercentIsCappedAtTwenty_data();
    void feePercentIsCappedAtTwenty();

    void numbering_data();
    void numbering();
    void currencyFallbacks_data();
    void currencyFallbacks();
    void unreadableListIsRefusedAndKept();
    void sameRecordTwiceIsRefused();
    void faultLeavesNothing_data();
    void faultLeavesNothing();
    void oneChangeSignalPerAction();

    void businessSealsAreKeyedPerBusiness();

    void labSpecimenRegistration_data();
    void labSpecimenRegistration();
    void labReportRelease_data();
    void labReportRelease();
    void labReleaseNeedsSignerFirst();
};

// Builds one row for each entry whose form starts with gated_. The final count guards the filter:
// if the prefix changed, the table would be empty and the jobs would drop out of the test
// unnoticed.
void TestWorkflows::everyGatedJob_data()
{
    QTest::addColumn<QString>("operation");
    int gated = 0;
    for (const WorkflowEntry &e : workflowEntries()) {
        if (QByteArray(e.form).startsWith("gated_")) {
            QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
            ++gated;
        }
    }
    QVERIFY(gated > 0);
}

// Runs a valid record of the given entry and compares the results with the entry's own columns:
// document type, status, payment default, link and audit event. It then sends a blank party
// through the same vault and expects the counts to stay at one.
void TestWorkflows::everyGatedJob()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));

    QJsonObject record = validRecord(entry);
    solvanta::test::stockWhatItSells(*fresh, kTenant, entry, record);
    FinancialDocument doc;
    // The marker shows that a successful run leaves the error text alone, so callers must go by
    // the return value and not by an empty error.
    QString error = QStringLiteral("untouched");
    QVERIFY2(runEntry(*fresh, entry, record, true, &doc, &error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));

    // The document: its kind, state, party and one line that bills the total:
    // untaxed, unless it sells a catalogue product, which bears that
    // product's own VAT on top, as the till charges it.
    QCOMPARE(doc.doc_type, QString::fromUtf8(entry.docType));
    QCOMPARE(doc.status, QString::fromUtf8(entry.docStatus));
    QCOMPARE(doc.customer_name, QStringLiteral("Acme Test Client"));
    QCOMPARE(doc.payment_method,
             entry.paymentDefault ? QString::fromUtf8(entry.paymentDefault) : QStringLiteral("Cash"));
    QCOMPARE(doc.line_items.size(), 1);
    const DocumentLineItem &line = doc.line_items.front();
    // Amounts up to one cent are refused, so a billed total has to be above 0.01.
    QVERIFY(doc.grand_total > 0.01);
    QVERIFY(std::abs(line.qty * line.unit_price - doc.subtotal) < 1e-6);
    // An untaxed line bills its subtotal as the total. Otherwise the rate is a percentage on top:
    // a subtotal of 1000 at a rate of 10 adds 100 and totals 1100. Sums are allowed to differ by
    // less than half a cent because the stored amounts may be rounded.
    if (line.tax_rate == 0.0) {
        QCOMPARE(doc.subtotal, doc.grand_total);
        QCOMPARE(doc.tax_total, 0.0);
    } else {
        const std::vector<InventoryItem> products = fresh->listInventoryItems(kTenant, false);
        const auto sold = std::find_if(products.begin(), products.end(),
                                       [&](const InventoryItem &p) { return p.id == line.item_id; });
        // Checked before the iterator is used below; without a matching product, reading the rate
        // would go past the end of the list.
        QVERIFY2(!line.item_id.isEmpty() && sold != products.end(), "a taxed line names no catalogue product");
        QCOMPARE(line.tax_rate, saleTaxRate(*sold));
        QVERIFY(std::abs(doc.tax_total - doc.subtotal * line.tax_rate / 100.0) < 0.005);
        QVERIFY(std::abs(doc.subtotal + doc.tax_total - doc.grand_total) < 0.005);
    }

    // The record: filled, in its final state, linked to the document, first in its list.
    const QString reference = record.value(QLatin1String(findIndustryFamily(QString::fromLatin1(entry.record))
                                                              ->fields[2]
                                                              .key))
                                  .toString();
    // The number is read from the third field of the family's field list, so this check depends on
    // that order. It ends in 0001 because the vault holds no earlier job of the kind.
    QVERIFY(reference.endsWith(QStringLiteral("-0001")));
    QCOMPARE(record.value(QLatin1String("status")).toString(), QString::fromUtf8(entry.status));
    QCOMPARE(record.value(QLatin1String("tenant_id")).toString(), kTenant);
    QCOMPARE(record.value(QLatin1String(entry.link)).toString(), doc.doc_number);
    const QJsonArray list = storedList(*fresh, prefixOf(entry));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value(QLatin1String("id")).toString(),
             record.value(QLatin1String("id")).toString());
    // The link is checked on the stored copy too. Set after the list was written, it would be
    // right in the caller's record and absent from the vault.
    QCOMPARE(list.at(0).toObject().value(QLatin1String(entry.link)).toString(), doc.doc_number);

    // The texts name the job; the saved document is the one handed back.
    QVERIFY2(doc.notes.contains(reference), qPrintable(doc.notes));
    QVERIFY2(line.name.contains(reference), qPrintable(line.name));
    const SecurityAuditEvent audit = newestAudit(*fresh);
    QCOMPARE(audit.event_type, QString::fromUtf8(entry.auditEvent));
    QVERIFY2(audit.summary.contains(reference), qPrintable(audit.summary));
    const auto stored = fresh->listDocuments(kTenant, doc.doc_type);
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(stored.front().doc_number, doc.doc_number);
    QCOMPARE(stored.front().grand_total, doc.grand_total);

    // A blank party is refused before anything is stored.
    QJsonObject blank = validRecord(entry);
    // Three spaces rather than an empty string, so a check that does not trim would let the party
    // through.
    blank.insert(QLatin1String(entry.party), QStringLiteral("   "));
    QVERIFY(!runEntry(*fresh, entry, blank, true, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // Still one: the valid job from above. The blank one added neither a record nor a document.
    QCOMPARE(storedList(*fresh, prefixOf(entry)).size(), 1);
    QCOMPARE(documentCount(*fresh), 1);
}

// One row for each condition of each gated entry, so that every condition has to refuse on its
// own. The index is stored as an int because the column and the QFETCH in the test use that type.
void TestWorkflows::everyGateConditionRefuses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("condition");
    for (const WorkflowEntry &e : workflowEntries()) {
        if (!QByteArray(e.form).startsWith("gated_")) continue;
        for (std::size_t i = 0; i < e.gate.size(); ++i)
            QTest::addRow("%s %s %s", e.operation, e.gate[i].kind, e.gate[i].key)
                << QString::fromUtf8(e.operation) << int(i);
    }
}

// Breaks one condition in an otherwise valid record and expects the entry's gate message. Then it
// submits the same record with enforcement off, which shows that the gate alone stood in the way.
void TestWorkflows::everyGateConditionRefuses()
{
    QFETCH(QString, operation);
    QFETCH(int, condition);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));

    QJsonObject record = failingCondition(entry, validRecord(entry), condition);
    const QJsonObject before = record;
    QString error;
    QVERIFY(!runEntry(*fresh, entry, record, true, nullptr, &error));
    QCOMPARE(error, QString::fromUtf8(entry.gateMessage));
    // The gate is checked before the record is filled: a refused job has gained no id, number or
    // status and can be corrected and submitted again as it was.
    QCOMPARE(record, before);
    QCOMPARE(storedList(*fresh, prefixOf(entry)).size(), 0);
    QCOMPARE(documentCount(*fresh), 0);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 0);

    // With the gate switched off the same job is recorded and billed.
    solvanta::test::stockWhatItSells(*fresh, kTenant, entry, record);
    FinancialDocument doc;
    // The record still has its failing condition. With enforceGate false it is billed all the
    // same, so the flag is a full override and not a softer check.
    QVERIFY2(runEntry(*fresh, entry, record, false, &doc, &error), qPrintable(error));
    QCOMPARE(doc.doc_type, QString::fromUtf8(entry.docType));
    QCOMPARE(storedList(*fresh, prefixOf(entry)).size(), 1);
}

// The amount is 12.4 × 900 = 11160 for the area plus the 15000 fee, 26160 in all. It is billed as
// one job at that price, not as 12.4 units of area.
void TestWorkflows::signageWorkedJob()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SignageLedFabOrder job = signageJob();
    FinancialDocument doc;
    QString error;
    QVERIFY2(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), &doc, &error), qPrintable(error));
    QCOMPARE(job.sign_order_number, QStringLiteral("SGN-LED-0001"));
    QCOMPARE(job.status, QStringLiteral("certified_installed_paid"));
    QCOMPARE(doc.grand_total, 26160.0);
    QCOMPARE(doc.subtotal, 26160.0);
    // No method was passed, so this is the default for signage orders.
    QCOMPARE(doc.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(doc.notes, QStringLiteral("Signage & LED Turnkey SGN-LED-0001 (Rooftop sign · 12.4 sqm · Cert ENG-77)"));
    QCOMPARE(doc.line_items.front().name,
             QStringLiteral("SGN-LED-0001 — Certified LED Signage & Install (Rooftop sign)"));
    QCOMPARE(doc.line_items.front().unit, QStringLiteral("job"));
    QCOMPARE(doc.line_items.front().qty, 1.0);
    QCOMPARE(doc.line_items.front().unit_price, 26160.0);
    const SecurityAuditEvent audit = newestAudit(*fresh);
    QCOMPARE(audit.event_type, QStringLiteral("signage_led_order_billed"));
    QCOMPARE(audit.summary, QStringLiteral("Certified SGN-LED-0001 (Acme Signs · 12.4 sqm · KES 26160)"));
    QCOMPARE(job.receipt_doc_number, doc.doc_number);

    // A method the desk passes is kept as given.
    SignageLedFabOrder cash = signageJob();
    QVERIFY(fresh->recordSignageLedFabOrder(kTenant, cash, true, QStringLiteral("Cash"), &doc, &error));
    QCOMPARE(doc.payment_method, QStringLiteral("Cash"));
    QCOMPARE(cash.sign_order_number, QStringLiteral("SGN-LED-0002"));
    // The list is kept newest first, so the second order is at its front.
    QCOMPARE(fresh->loadSignageLedFabOrders(kTenant).front().id, cash.id);
}

// A total must be above 0.01, and the inputs are bounded before they are multiplied. An area of
// 0.2 counts as 0.5, giving 0.5 × 0.02 = 0.01, refused. A rate of -10 counts as 0, leaving the fee
// of 5. Two instruments at 0.005 make 0.01, refused; three make 0.015, accepted. No axles count as
// one, so 0.02 is billed where zero axles would give nothing.
void TestWorkflows::amountOfOneCentIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QJsonObject>("figures");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("signage: the area floor of 0.5 at 0.02 a metre")
        << QStringLiteral("recordSignageLedFabOrder")
        << QJsonObject{{"sign_area_sq_meters", 0.2}, {"rate_per_sq_meter", 0.02}, {"led_module_and_power_bom_fee", 0}}
        << false;
    QTest::newRow("signage: a negative rate counts as 0, the fee stays")
        << QStringLiteral("recordSignageLedFabOrder")
        << QJsonObject{{"sign_area_sq_meters", 4}, {"rate_per_sq_meter", -10}, {"led_module_and_power_bom_fee", 5}}
        << true;
    QTest::newRow("calibration: 2 instruments at half a cent")
        << QStringLiteral("recordMetrologyCalibrationJob")
        << QJsonObject{{"instruments_calibrated_count", 2}, {"fee_per_instrument", 0.005}} << false;
    QTest::newRow("calibration: 3 instruments at half a cent")
        << QStringLiteral("recordMetrologyCalibrationJob")
        << QJsonObject{{"instruments_calibrated_count", 3}, {"fee_per_instrument", 0.005}} << true;
    QTest::newRow("railway: no axles counts as one, at a cent")
        << QStringLiteral("recordRailwayLocomotiveOverhaulJob")
        << QJsonObject{{"axles_overhauled", 0}, {"rate_per_axle_overhaul", 0.01}, {"ultrasonic_ndt_and_wheel_turn_fee", 0}}
        << false;
    QTest::newRow("railway: two cents")
        << QStringLiteral("recordRailwayLocomotiveOverhaulJob")
        << QJsonObject{{"axles_overhauled", 0}, {"rate_per_axle_overhaul", 0.02}, {"ultrasonic_ndt_and_wheel_turn_fee", 0}}
        << true;
}

void TestWorkflows::amountOfOneCentIsRefused()
{
    QFETCH(QString, operation);
    QFETCH(QJsonObject, figures);
    QFETCH(bool, accepted);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QJsonObject record = validRecord(entry);
    // The row's figures replace those of a valid record, so everything else still passes the gate
    // and the amount decides.
    for (auto it = figures.begin(); it != figures.end(); ++it) record.insert(it.key(), it.value());
    QString error;
    QCOMPARE(runEntry(*fresh, entry, record, true, nullptr, &error), accepted);
    QCOMPARE(storedList(*fresh, prefixOf(entry)).size(), accepted ? 1 : 0);
    QCOMPARE(documentCount(*fresh), accepted ? 1 : 0);
}

// The limit itself is allowed: 0.05 passes and 0.051 is refused.
void TestWorkflows::measuredBound_data()
{
    QTest::addColumn<double>("aflatoxin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("well below") << 0.01 << true;
    QTest::newRow("at the limit") << 0.05 << true;
    QTest::newRow("just above") << 0.051 << false;
}

// Sets the buyer, the certificate and the measured value; the rest comes from the record's
// defaults, which therefore have to pass the gate and give a billable amount. Changing those
// defaults can break this test.
void TestWorkflows::measuredBound()
{
    QFETCH(double, aflatoxin);
    QFETCH(bool, accepted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CamelMilkSprayDryLot lot;
    lot.gulf_or_specialty_dairy_buyer = QStringLiteral("Gulf Dairy Co");
    lot.kdb_dairy_export_cert_ref = QStringLiteral("KDB-9");
    lot.aflatoxin_m1_ppb = aflatoxin;
    FinancialDocument doc;
    QString error;
    QCOMPARE(fresh->recordCamelMilkSprayDryLot(kTenant, lot, true, QString(), &doc, &error), accepted);
    if (accepted) {
        QCOMPARE(doc.payment_method, QStringLiteral("Bank Transfer"));
        // The notes print the measured value with two decimals, so 0.05 appears as 0.05 ppb AFM1.
        QVERIFY2(doc.notes.contains(QString::number(aflatoxin, 'f', 2) + QStringLiteral(" ppb AFM1")),
                 qPrintable(doc.notes));
    } else {
        QVERIFY(error.startsWith(QStringLiteral("Dairy Aflatoxin M1 Lab Gate Blocked")));
        QCOMPARE(documentCount(*fresh), 0);
    }
}

void TestWorkflows::feePercentIsCappedAtTwenty_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("billed"); // 0: refused
    QTest::newRow("within the cap") << 12.5 << 125000.0;
    QTest::newRow("at the cap") << 20.0 << 200000.0;
    QTest::newRow("above the cap") << 35.0 << 200000.0;
    QTest::newRow("below zero") << -5.0 << 0.0;
}

// The billed column serves as the verdict as well: 0 means that the call must fail.
void TestWorkflows::feePercentIsCappedAtTwenty()
{
    QFETCH(double, percent);
    QFETCH(double, billed);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ArchitecturalDesignMilestone milestone;
    milestone.developer_client_name = QStringLiteral("Skyline Developers");
    milestone.milestone_fee_percent = percent;
    milestone.construction_budget_estimate = 1000000;
    milestone.nca_county_drawings_approved = true;
    milestone.boraqs_architect_stamp_ref = QStringLiteral("BORAQS-12");
    FinancialDocument doc;
    QString error;
    QCOMPARE(fresh->recordArchitecturalDesignMilestone(kTenant, milestone, true, &doc, &error), billed > 0);
    if (billed > 0) QCOMPARE(doc.grand_total, billed);
}

// The next number is the highest stored one plus 1, not the length of the list plus 1. With 0003
// and 0001 stored, counting would give 0003 again; the highest gives 0004. Four digits are a
// minimum width, so 9999 is followed by 10000.
void TestWorkflows::numbering_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("next");
    QTest::newRow("first of the tenant") << QStringList() << QStringLiteral("SGN-LED-0001");
    QTest::newRow("after a deletion, above the highest")
        << QStringList{QStringLiteral("SGN-LED-0003"), QStringLiteral("SGN-LED-0001")}
        << QStringLiteral("SGN-LED-0004");
    QTest::newRow("never repeats a number the list holds")
        << QStringList{QStringLiteral("SGN-LED-0004"), QStringLiteral("SGN-LED-0003"),
                       QStringLiteral("SGN-LED-0002")}
        << QStringLiteral("SGN-LED-0005");
    QTest::newRow("9999 to 10000") << QStringList{QStringLiteral("SGN-LED-9999")} << QStringLiteral("SGN-LED-10000");
}

// Writes the earlier orders straight into storage, since recording them would number them in
// sequence and could not leave gaps. Then it records one new order and reads back its number.
void TestWorkflows::numbering()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, next);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QJsonArray list;
    for (const QString &reference : stored) {
        SignageLedFabOrder old = signageJob();
        // Each old order needs its own id, because the vault identifies records by id and refuses
        // one that is already there.
        old.id = VaultCore::newUuid();
        old.tenant_id = kTenant;
        old.sign_order_number = reference;
        list.append(old.toJson());
    }
    // Nothing is written for the first row, so that case starts from an absent list and not from a
    // stored empty one.
    if (!list.isEmpty())
        QVERIFY(fresh->writeSecureValue(QStringLiteral("signage_led_fab_orders_") + kTenant,
                                        QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))));
    SignageLedFabOrder job = signageJob();
    QString error;
    QVERIFY2(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, &error), qPrintable(error));
    QCOMPARE(job.sign_order_number, next);
    const auto all = fresh->loadSignageLedFabOrders(kTenant);
    QCOMPARE(int(all.size()), int(stored.size()) + 1);
    QCOMPARE(all.front().sign_order_number, next);

    // A reference the caller typed stays as it is.
    SignageLedFabOrder typed = signageJob();
    typed.sign_order_number = QStringLiteral("SGN-LED-CUSTOM");
    QVERIFY(fresh->recordSignageLedFabOrder(kTenant, typed, true, QString(), nullptr, &error));
    QCOMPARE(typed.sign_order_number, QStringLiteral("SGN-LED-CUSTOM"));
}

// The record's own currency comes first, then the tenant's base currency, then KES.
void TestWorkflows::currencyFallbacks_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the tenant's base currency") << QStringLiteral("UGX") << QString() << QStringLiteral("UGX");
    QTest::newRow("no base currency") << QString() << QString() << QStringLiteral("KES");
    QTest::newRow("the record's own") << QStringLiteral("UGX") << QStringLiteral("USD") << QStringLiteral("USD");
}

// The chosen currency has to reach the record, the document and the audit line alike. The figure
// stays 26160 in each case: the currency labels the amount and converts nothing.
void TestWorkflows::currencyFallbacks()
{
    QFETCH(QString, base);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    TenantProfile profile = fresh->loadTenantProfile();
    profile.base_currency = base;
    fresh->saveTenantProfile(profile);
    SignageLedFabOrder job = signageJob();
    job.currency = given;
    FinancialDocument doc;
    QString error;
    QVERIFY2(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), &doc, &error), qPrintable(error));
    QCOMPARE(job.currency, expected);
    QCOMPARE(doc.currency, expected);
    QVERIFY(newestAudit(*fresh).summary.contains(expected + QStringLiteral(" 26160")));
}

// The stored text is cut off before its closing brackets. Treating it as an empty list would
// overwrite the earlier orders with a list of one, so the job must be refused and the text kept as
// it was, character for character.
void TestWorkflows::unreadableListIsRefusedAndKept()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QString key = QStringLiteral("signage_led_fab_orders_") + kTenant;
    const QString damaged = QStringLiteral("[{\"id\":\"a\",\"sign_order_number\":\"SGN-LED-0001\"");
    QVERIFY(fresh->writeSecureValue(key, damaged));
    SignageLedFabOrder job = signageJob();
    QString error;
    QVERIFY(!fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
    QCOMPARE(fresh->readSecureValue(key), damaged);
    QCOMPARE(documentCount(*fresh), 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("signage_led_order_billed")), 0);
}

// Submits a stored order again under the same id. Billing it twice would charge the client twice,
// so the second call must add no record, document or audit event.
void TestWorkflows::sameRecordTwiceIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SignageLedFabOrder job = signageJob();
    QString error;
    QVERIFY(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, &error));
    SignageLedFabOrder again = job;
    // Clearing the link makes the copy look unbilled, so the refusal has to come from the id,
    // which the message then names.
    again.receipt_doc_number.clear();
    QVERIFY(!fresh->recordSignageLedFabOrder(kTenant, again, true, QString(), nullptr, &error));
    QVERIFY2(error.contains(job.id), qPrintable(error));
    QCOMPARE(int(fresh->loadSignageLedFabOrders(kTenant).size()), 1);
    QCOMPARE(documentCount(*fresh), 1);
    QCOMPARE(auditCount(*fresh, QStringLiteral("signage_led_order_billed")), 1);
}

// The rows are the three tables that one action writes to. An empty message means that the test
// asks for some error text but does not pin its wording.
void TestWorkflows::faultLeavesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("the document write") << QStringLiteral("documents")
                                        << QStringLiteral("Failed to issue signage turnkey receipt.");
    QTest::newRow("the audit row") << QStringLiteral("security_audit_log") << QString();
    QTest::newRow("the list write") << QStringLiteral("secure_kv") << QString();
}

// Records one order, makes a write fail during the second, and checks that the vault looks as it
// did in between. The first order matters: it gives the rollback an existing list to restore and
// the comparison something to lose.
void TestWorkflows::faultLeavesNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SignageLedFabOrder first = signageJob();
    QString error;
    QVERIFY(fresh->recordSignageLedFabOrder(kTenant, first, true, QString(), nullptr, &error));
    const QString key = QStringLiteral("signage_led_fab_orders_") + kTenant;
    const QString listBefore = fresh->readSecureValue(key);
    // Counts events of all types, so a stray entry of another kind would show as well.
    const int auditsBefore = int(fresh->listSecurityAuditEvents(kTenant, 1000).size());

    QVERIFY(fresh->failWritesTo(table.toUtf8().constData()));
    SignageLedFabOrder job = signageJob();
    FinancialDocument doc;
    QVERIFY(!fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), &doc, &error));
    QVERIFY(!error.isEmpty());
    if (!message.isEmpty()) QCOMPARE(error, message);
    // The caller's record and document must not keep a document number that was rolled back, or
    // the desk would show a receipt that does not exist.
    QVERIFY(job.receipt_doc_number.isEmpty());
    QVERIFY(doc.doc_number.isEmpty());
    // The triggers would fail the retry below as well, so they have to go first.
    QVERIFY(execSql(fresh->connection(), "DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));

    QCOMPARE(documentCount(*fresh), 1);
    QCOMPARE(int(fresh->listSecurityAuditEvents(kTenant, 1000).size()), auditsBefore);
    QCOMPARE(fresh->readSecureValue(key), listBefore);
    // The retry with the same record goes through whole.
    QVERIFY2(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), &doc, &error), qPrintable(error));
    // The failed attempt uses up no number: the retry gets 0002, directly after the first order.
    QCOMPARE(job.sign_order_number, QStringLiteral("SGN-LED-0002"));
    QCOMPARE(documentCount(*fresh), 2);
}

// One recorded job touches several tables, yet listeners should refresh once, after the whole
// action. A refused job changes nothing and so must not signal.
void TestWorkflows::oneChangeSignalPerAction()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The spy is attached after the vault is open, so signals from opening do not enter the count.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    SignageLedFabOrder job = signageJob();
    QVERIFY(fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, nullptr));
    QCOMPARE(changed.count(), 1);
    // A new order, so that the refusal comes from the unsigned gate flag and not from an id
    // already stored.
    job = signageJob();
    job.structural_wind_and_elec_signed = false;
    QVERIFY(!fresh->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, nullptr));
    QCOMPARE(changed.count(), 1);
}

// The same tenant, purpose and content give the same 64-character seal each time, and changing one
// of the three changes it. A seal issued for one business or purpose therefore does not match in
// another.
void TestWorkflows::businessSealsAreKeyedPerBusiness()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QString seal = fresh->businessSeal(kTenant, QStringLiteral("meter_token"), QStringLiteral("12345"));
    QCOMPARE(seal.size(), 64);
    QCOMPARE(fresh->businessSeal(kTenant, QStringLiteral("meter_token"), QStringLiteral("12345")), seal);
    QVERIFY(fresh->businessSeal(kTenant, QStringLiteral("meter_token"), QStringLiteral("12346")) != seal);
    QVERIFY(fresh->businessSeal(kTenant, QStringLiteral("voucher"), QStringLiteral("12345")) != seal);
    QVERIFY(fresh->businessSeal(QStringLiteral("another-business"), QStringLiteral("meter_token"),
                                QStringLiteral("12345")) != seal);

    // The key is kept sealed, never in clear, and survives a reopening.
    {
        // The raw statement uses the vault's own connection, so the vault's lock is held
        // meanwhile. Declared after the lock, the statement is destroyed before it is released,
        // and the block ends both before the vault is closed and rebuilt below. Bound parameters
        // count from 1, result columns from 0.
        QMutexLocker lock(&fresh->mutex());
        SqlStatement stmt(fresh->connection(), "SELECT v_enc FROM secure_kv WHERE k = ?;");
        stmt.bind(1, QStringLiteral("business_seal_key_") + kTenant);
        QVERIFY(stmt.next());
        QVERIFY(stmt.text(0).startsWith(QStringLiteral("ENC1:")));
    }
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Equal seals after reopening show that the key was read back from storage; a key made anew
    // for each session would invalidate seals already issued.
    QCOMPARE(fresh->businessSeal(kTenant, QStringLiteral("meter_token"), QStringLiteral("12345")), seal);
}

// The fee has to be above 0.01, so 0.02 passes and 0.01 does not. The range needs a maximum above
// its minimum, which rules out 5.0 to 5.0 as well as a reversed pair.
void TestWorkflows::labSpecimenRegistration_data()
{
    QTest::addColumn<QString>("patient");
    QTest::addColumn<double>("rangeMin");
    QTest::addColumn<double>("rangeMax");
    QTest::addColumn<double>("fee");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("valid") << QStringLiteral("Jane Wanjiru") << 3.9 << 6.1 << 1800.0 << true;
    QTest::newRow("just above a cent") << QStringLiteral("Jane Wanjiru") << 3.9 << 6.1 << 0.02 << true;
    QTest::newRow("fee of a cent") << QStringLiteral("Jane Wanjiru") << 3.9 << 6.1 << 0.01 << false;
    QTest::newRow("empty range") << QStringLiteral("Jane Wanjiru") << 5.0 << 5.0 << 1800.0 << false;
    QTest::newRow("range upside down") << QStringLiteral("Jane Wanjiru") << 6.1 << 3.9 << 1800.0 << false;
    QTest::newRow("patient of spaces") << QStringLiteral("   ") << 3.9 << 6.1 << 1800.0 << false;
}

// Sets no test panel, so the panel named in the notes and the audit line is the record's default.
void TestWorkflows::labSpecimenRegistration()
{
    QFETCH(QString, patient);
    QFETCH(double, rangeMin);
    QFETCH(double, rangeMax);
    QFETCH(double, fee);
    QFETCH(bool, accepted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DiagnosticLabSpecimen specimen;
    specimen.patient_name = patient;
    specimen.ref_range_min = rangeMin;
    specimen.ref_range_max = rangeMax;
    specimen.panel_fee = fee;
    FinancialDocument doc;
    QString error;
    QCOMPARE(fresh->registerDiagnosticLabSpecimen(kTenant, specimen, QString(), &doc, &error), accepted);
    if (!accepted) {
        QCOMPARE(error,
                 QStringLiteral("Enter patient name, test panel, valid reference range (max > min), and panel fee."));
        // Unlike a toll milling run refused for its fee, a refused specimen is returned without an
        // id.
        QVERIFY(specimen.id.isEmpty());
        QCOMPARE(documentCount(*fresh), 0);
        return;
    }
    QCOMPARE(specimen.specimen_barcode, QStringLiteral("LAB-SPC-0001"));
    QCOMPARE(specimen.status, QStringLiteral("collected_paid"));
    QCOMPARE(specimen.receipt_doc_number, doc.doc_number);
    QCOMPARE(doc.doc_type, QStringLiteral("receipt"));
    QCOMPARE(doc.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(doc.grand_total, fee);
    QCOMPARE(doc.notes, QStringLiteral("Diagnostic Lab Specimen LAB-SPC-0001 — Fasting Blood Glucose (mmol/L)"));
    QCOMPARE(doc.line_items.front().unit, QStringLiteral("panel"));
    QCOMPARE(doc.line_items.front().tax_rate, 0.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Registered LAB-SPC-0001 (Jane Wanjiru · Fasting Blood Glucose (mmol/L))"));
    QCOMPARE(int(fresh->loadDiagnosticLabSpecimens(kTenant).size()), 1);
}

// Both ends of the range count as normal: 3.9 and 6.1 are NORMAL, 3.89 is LOW and 6.11 is HIGH.
// The range is not set in the test, so these rows depend on the default range of the record.
void TestWorkflows::labReportRelease_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("flag");
    QTest::newRow("at the minimum") << 3.9 << QStringLiteral("NORMAL");
    QTest::newRow("at the maximum") << 6.1 << QStringLiteral("NORMAL");
    QTest::newRow("just below") << 3.89 << QStringLiteral("LOW (L)");
    QTest::newRow("just above") << 6.11 << QStringLiteral("HIGH / CRITICAL (H)");
}

// Registers and pays for a specimen, then releases its result. The release must update the stored
// specimen without billing again, so the document count is taken in between.
void TestWorkflows::labReportRelease()
{
    QFETCH(double, value);
    QFETCH(QString, flag);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DiagnosticLabSpecimen specimen;
    specimen.patient_name = QStringLiteral("Jane Wanjiru");
    QString error;
    QVERIFY(fresh->registerDiagnosticLabSpecimen(kTenant, specimen, QStringLiteral("Cash"), nullptr, &error));
    const int documents = documentCount(*fresh);
    QVERIFY2(fresh->releaseDiagnosticLabReport(kTenant, specimen.id, value, QStringLiteral("  Dr. Otieno "), &error),
             qPrintable(error));
    const DiagnosticLabSpecimen released = fresh->loadDiagnosticLabSpecimens(kTenant).front();
    QCOMPARE(released.status, QStringLiteral("released_signed"));
    QCOMPARE(released.measured_result_value, value);
    // The signer's name is stored trimmed, without the spaces passed around it.
    QCOMPARE(released.pathologist_signed_by, QStringLiteral("Dr. Otieno"));
    QCOMPARE(released.receipt_doc_number, specimen.receipt_doc_number);
    QCOMPARE(newestAudit(*fresh).event_type, QStringLiteral("lab_report_signed_released"));
    // The flag is checked through the audit text, the one place in this test where it appears.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Released LAB-SPC-0001 (%1 · Dr. Otieno)").arg(flag));
    QCOMPARE(documentCount(*fresh), documents);
}

// Takes the refusals in the order in which the service checks them: first the signer, then the
// specimen. With an unknown id and a blank signer the message is about the sign-off.
void TestWorkflows::labReleaseNeedsSignerFirst()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // A blank signer is refused before the specimen is looked up.
    QVERIFY(!fresh->releaseDiagnosticLabReport(kTenant, QStringLiteral("no-such-id"), 5.0, QStringLiteral("  "),
                                               &error));
    QCOMPARE(error, QStringLiteral("Lab Report Release Blocked: Licensed Pathologist / Lab Technologist sign-off "
                                   "is required before releasing results."));
    QVERIFY(!fresh->releaseDiagnosticLabReport(kTenant, QStringLiteral("no-such-id"), 5.0,
                                               QStringLiteral("Dr. Otieno"), &error));
    QCOMPARE(error, QStringLiteral("Lab specimen not found."));
    DiagnosticLabSpecimen specimen;
    specimen.patient_name = QStringLiteral("Jane Wanjiru");
    QVERIFY(fresh->registerDiagnosticLabSpecimen(kTenant, specimen, QString(), nullptr, &error));
    // A trailing space makes it a different id: the lookup is exact and does not trim, although
    // the signer's name is trimmed.
    QVERIFY(!fresh->releaseDiagnosticLabReport(kTenant, specimen.id + QStringLiteral(" "), 5.0,
                                               QStringLiteral("Dr. Otieno"), &error));
    QCOMPARE(error, QStringLiteral("Lab specimen not found."));
    // After the refused releases the specimen is still waiting for its report.
    QCOMPARE(fresh->loadDiagnosticLabSpecimens(kTenant).front().status, QStringLiteral("collected_paid"));
}

// A QCoreApplication is enough here, since QSignalSpy and the vault need no windows.
QTEST_GUILESS_MAIN(TestWorkflows)
#include "tst_workflows.moc"
