// Contracts billed by invoice: annual maintenance contracts (enrolment with
// the annual invoice, preventive visits with their audit line) and project
// contracts billed by interim certificates and one retention release. Each
// invoice commits with the contract or neither does.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/SalesSideModules.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The tenant that every vault call in these tests uses, taken from the vault's own default id.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// An annual contract with valid client and equipment fields. The fee defaults to 0, so a test that
// passes only the visits gets a contract for which no invoice is issued, even when one is asked
// for.
AmcServiceContract amc(int visits, double fee = 0)
{
    AmcServiceContract c;
    c.client_name = QStringLiteral("Baraka Clinic");
    c.client_phone = QStringLiteral("0722000000");
    c.covered_equipment = QStringLiteral("X-ray unit");
    c.preventive_visits_per_year = visits;
    c.annual_fee = fee;
    return c;
}

// A project contract that has not been saved yet, so it has no number. With the default empty
// customerId, billing has to find or add a customer by the client name; a given id is used as it
// stands.
ProjectContract project(double value, double retention, const QString &customerId = QString())
{
    ProjectContract p;
    p.client_name = QStringLiteral("County Works");
    p.project_title = QStringLiteral("Office Block");
    p.contract_value = value;
    p.retention_percent = retention;
    p.customer_id = customerId;
    return p;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// starts on an empty vault and numbering starts again at 0001. A slot named x_data() supplies the
// rows for x().
class TestContracts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void amcEnrolment_data();
    void amcEnrolment();
    void amcInvoice();
    void amcNoInvoice_data();
    void amcNoInvoice();
    void amcRefused_data();
    void amcRefused();
    void amcFailedInvoiceStoresNoContract();
    void amcTwoContractsNumbered();
    void amcVisitDueDate_data();
    void amcVisitDueDate();
    void amcVisitsUsedUp();
    void amcVisitAuditNotes_data();
    void amcVisitAuditNotes();
    void amcFailedAuditCountsNoVisit();

    void projectSave_data();
    void projectSave();
    void projectRefused_data();
    void projectRefused();
    void ipc_data();
    void ipc();
    void ipcTolerance_data();
    void ipcTolerance();
    void ipcRefusals();
    void ipcFailedInvoiceChangesNothing();
    void retentionRelease();
    void retentionReleaseRefused_data();
    void retentionReleaseRefused();
    void retentionFailedInvoiceLeavesItHeld();
    void completion();
    void editKeepsBillingFigures();
    void projectNumbersNeverRepeat();

private:
    // The first star follows the pointer, the second is FreshVault's own operator that yields the
    // database. Usable only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    // The file behind the open vault, so that RawVaultFile can reach the same data outside
    // VaultDatabase.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Pins the vault's clock at 09:00 UTC on the given day, which makes due dates and end dates
    // exact. A test may call it again to move time forward between two steps.
    void today(const QDate &day) { v().setFixedNow(QDateTime(day, QTime(9, 0), Qt::UTC)); }
    void failInserts(const char *table);
    int count(const QString &sql);
    // Owned by the fixture: created in init(), deleted in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

// Opens a new vault and pins the date. A failed assertion here keeps the test function from
// running on a vault that did not open.
void TestContracts::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The enrolment dates expected below are counted from this day: 91 days later is 2026-05-31
    // and one year later is 2027-03-01. Changing it means recalculating them.
    today(QDate(2026, 3, 1));
}

// Runs after a failed test too, so the vault is released whichever assertion stopped the test.
void TestContracts::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Makes each later insert into the table fail inside SQLite, to show what the vault does when a
// write breaks halfway. ABORT undoes only the failing statement and leaves the transaction open,
// so earlier writes disappear only if the vault rolls back. The trigger lasts as long as this
// test's database. Call it after any setup that must insert into that table.
void TestContracts::failInserts(const char *table)
{
    RawVaultFile raw(dbPath());
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
    // carries on. The table name fills both places marked %1, the trigger's name and its target.
    QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                         .arg(QLatin1String(table))));
}

// Runs a query with a single numeric result on the file itself rather than through the vault's
// API, so it checks what was really written.
int TestContracts::count(const QString &sql)
{
    RawVaultFile raw(dbPath());
    return raw.value(sql.toUtf8().constData()).toInt();
}

// ---- maintenance contracts ----

void TestContracts::amcEnrolment_data()
{
    // The gap between visits fits 365 / visits in whole days, with a floor of 30: 365 / 4 gives 91
    // and 365 / 12 gives 30, while 365 / 24 would give 15 and is raised to 30. Zero visits is
    // stored as 1, which puts the first visit a full 365 days out.
    QTest::addColumn<int>("visits");
    QTest::addColumn<int>("storedVisits");
    QTest::addColumn<QString>("due");
    QTest::newRow("0 visits counts as 1") << 0 << 1 << "2027-03-01";
    QTest::newRow("4 visits: every 91 days") << 4 << 4 << "2026-05-31";
    QTest::newRow("12 visits: every 30 days") << 12 << 12 << "2026-03-31";
    QTest::newRow("24 visits: never under 30 days") << 24 << 24 << "2026-03-31";
    QTest::newRow("52 visits: never under 30 days") << 52 << 52 << "2026-03-31";
}

// Enrolment takes the contract by reference and fills it in, so the test checks the caller's copy
// first and then that the stored record equals it.
void TestContracts::amcEnrolment()
{
    QFETCH(int, visits);
    QFETCH(int, storedVisits);
    QFETCH(QString, due);
    AmcServiceContract c = amc(visits);
    // Both values are deliberately unusable: enrolment has to raise the response time to 1 hour
    // and start the contract as active, whatever status it was handed.
    c.sla_response_hours = 0;
    c.status = QStringLiteral("lapsed");
    QString error;
    QVERIFY2(v().enrollAmcServiceContract(kTenant, c, true, nullptr, &error), qPrintable(error));
    QCOMPARE(c.contract_number, QStringLiteral("AMC-0001"));
    QCOMPARE(c.preventive_visits_per_year, storedVisits);
    QCOMPARE(c.sla_response_hours, 1);
    QCOMPARE(c.next_service_due_date, due);
    QCOMPARE(c.contract_end_date, QStringLiteral("2027-03-01"));
    QCOMPARE(c.status, QStringLiteral("active"));
    QCOMPARE(c.currency, QStringLiteral("KES"));
    QCOMPARE(c.tenant_id, kTenant);
    const auto stored = v().loadAmcServiceContracts(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // Comparing the written form of both records covers all the fields that writeRecord() writes,
    // so a value corrected only in memory or only in storage shows up here.
    QCOMPARE(writeRecord(stored.front()), writeRecord(c));
}

// Follows one paid enrolment from the contract to its invoice: the texts built from the contract's
// fields, the amounts, the number written back to the contract and the rows in the database.
void TestContracts::amcInvoice()
{
    AmcServiceContract c = amc(4, 48000);
    c.sla_response_hours = 6;
    FinancialDocument invoice;
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, true, &invoice));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    QCOMPARE(invoice.customer_name, QStringLiteral("Baraka Clinic"));
    QCOMPARE(invoice.customer_phone, QStringLiteral("0722000000"));
    // The contract number appears in the text, so it must be assigned before the invoice is built.
    // The hours and visits come from the 6 and the 4 set above.
    QCOMPARE(invoice.notes,
             QStringLiteral("Annual SLA Maintenance Contract AMC-0001 (6h SLA · 4 Preventive Visits/Yr)"));
    QCOMPARE(invoice.line_items.size(), 1);
    QCOMPARE(invoice.line_items.front().name, QStringLiteral("AMC Preventive Maintenance — X-ray unit"));
    QCOMPARE(invoice.line_items.front().unit, QStringLiteral("yr"));
    // The totals carry no tax, so neither does the line.
    QCOMPARE(invoice.line_items.front().tax_rate, 0.0);
    QCOMPARE(invoice.line_items.front().lineTotal(), 48000.0);
    QCOMPARE(invoice.grand_total, 48000.0);
    // The contract keeps the number of its invoice, which is the link between the two records.
    QCOMPARE(c.invoice_doc_number, invoice.doc_number);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE doc_number = '%1';")
                       .arg(invoice.doc_number)),
             1);
    // Checks only that something was queued for sync, not how many entries an enrolment makes.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox;")) > 0, true);
}

// Each row removes one condition for an invoice. The first two ask for one but the fee is too
// small, 0.005 itself still counting as nothing; the third has a real fee but issue is false.
void TestContracts::amcNoInvoice_data()
{
    QTest::addColumn<double>("fee");
    QTest::addColumn<bool>("issue");
    QTest::newRow("no fee") << 0.0 << true;
    QTest::newRow("fee within half a cent") << 0.005 << true;
    QTest::newRow("invoice not asked for") << 48000.0 << false;
}

// A missing invoice is not an error here: the call succeeds, the contract is stored, and both the
// returned document and the contract are left without a document number.
void TestContracts::amcNoInvoice()
{
    QFETCH(double, fee);
    QFETCH(bool, issue);
    AmcServiceContract c = amc(4, fee);
    FinancialDocument invoice;
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, issue, &invoice));
    QVERIFY(invoice.doc_number.isEmpty());
    QVERIFY(c.invoice_doc_number.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 0);
    QCOMPARE(int(v().loadAmcServiceContracts(kTenant).size()), 1);
}

// One field is wrong in each row. Two spaces count as blank just as an empty string does.
void TestContracts::amcRefused_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("equipment");
    QTest::newRow("blank client") << "  "
                                  << "X-ray unit";
    QTest::newRow("blank equipment") << "Baraka Clinic"
                                     << "";
}

// The fee and the issue flag would lead to an invoice, so the blank field is the only reason for
// refusal. A refused call must also stay silent: dataChanged tells listeners that there is
// something new to load.
void TestContracts::amcRefused()
{
    QFETCH(QString, client);
    QFETCH(QString, equipment);
    AmcServiceContract c = amc(4, 1000);
    c.client_name = client;
    c.covered_equipment = equipment;
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QVERIFY(!v().enrollAmcServiceContract(kTenant, c, true));
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadAmcServiceContracts(kTenant).empty());
}

// The invoice insert is made to fail, and the contract has to go with it. No change is signalled,
// since nothing was committed.
void TestContracts::amcFailedInvoiceStoresNoContract()
{
    failInserts("documents");
    AmcServiceContract c = amc(4, 48000);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().enrollAmcServiceContract(kTenant, c, true, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    // The caller's copy must not keep a number that was rolled back, or it would show a contract
    // number that no stored record has.
    QVERIFY(c.contract_number.isEmpty());
    QVERIFY(v().loadAmcServiceContracts(kTenant).empty());
}

// Numbers run on within the tenant. Reusing the first contract's id must not overwrite it, which
// is why two records are expected.
void TestContracts::amcTwoContractsNumbered()
{
    AmcServiceContract a = amc(4);
    AmcServiceContract b = amc(4);
    QVERIFY(v().enrollAmcServiceContract(kTenant, a, false));
    b.id = a.id; // enrolment always adds, even with a known id
    QVERIFY(v().enrollAmcServiceContract(kTenant, b, false));
    const auto stored = v().loadAmcServiceContracts(kTenant);
    QCOMPARE(int(stored.size()), 2);
    // The list puts the later contract first. Other tests with two contracts rely on front() in a
    // similar way for projects.
    QCOMPARE(stored[0].contract_number, QStringLiteral("AMC-0002"));
    QCOMPARE(stored[1].contract_number, QStringLiteral("AMC-0001"));
}

// The next date is 91 days after the later of the old due date and today. An early visit on 21 May
// still counts from 31 May and gives 30 August, so the client loses no days; a late one on 10 June
// counts from that day and gives 9 September.
void TestContracts::amcVisitDueDate_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QDate>("visitOn");
    QTest::addColumn<QString>("next");
    // Four visits a year: 91 days apart.
    QTest::newRow("10 days early: from the old due date")
        << "2026-05-31" << QDate(2026, 5, 21) << "2026-08-30";
    QTest::newRow("on the due date: from today") << "2026-05-31" << QDate(2026, 5, 31) << "2026-08-30";
    QTest::newRow("10 days late: from today") << "2026-05-31" << QDate(2026, 6, 10) << "2026-09-09";
    QTest::newRow("no valid due date: from today") << "someday" << QDate(2026, 6, 10) << "2026-09-09";
    // The time part is ignored when the date is read, and the new due date is written without one.
    QTest::newRow("a due date with a time") << "2026-05-31T08:00:00" << QDate(2026, 5, 1) << "2026-08-30";
}

void TestContracts::amcVisitDueDate()
{
    QFETCH(QString, due);
    QFETCH(QDate, visitOn);
    QFETCH(QString, next);
    AmcServiceContract c = amc(4);
    c.next_service_due_date = due;
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, false));
    // The clock moves only after enrolment, so the contract starts on 1 March and the visit falls
    // on the row's day.
    today(visitOn);
    AmcServiceContract updated;
    QVERIFY(v().recordAmcPreventiveVisit(kTenant, c.id, QString(), &updated));
    QCOMPARE(updated.visits_completed, 1);
    QCOMPARE(updated.next_service_due_date, next);
    // The copy handed back must be the record as stored, not a version computed beside it.
    QCOMPARE(writeRecord(v().loadAmcServiceContracts(kTenant).front()), writeRecord(updated));
}

// The yearly visit count is a hard limit. The loop uses up all 4 visits from amc(4), so the two
// numbers must change together.
void TestContracts::amcVisitsUsedUp()
{
    AmcServiceContract c = amc(4);
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, false));
    for (int i = 0; i < 4; ++i)
        QVERIFY(v().recordAmcPreventiveVisit(kTenant, c.id, QString()));
    // Taken after the four accepted visits, so that the refused fifth can be shown to add no audit
    // line. The limit of 100 leaves room for an extra event to be seen.
    const int audits = int(v().listSecurityAuditEvents(kTenant, 100).size());
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().recordAmcPreventiveVisit(kTenant, c.id, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(int(v().listSecurityAuditEvents(kTenant, 100).size()), audits);
    QCOMPARE(v().loadAmcServiceContracts(kTenant).front().visits_completed, 4);
    // An unknown contract id is refused as well, rather than creating or touching a record.
    QVERIFY(!v().recordAmcPreventiveVisit(kTenant, QStringLiteral("unknown"), QString(), nullptr, &error));
}

// Notes are trimmed and joined on with a dash. Notes of spaces only leave out the dash too, so the
// summary does not end in a loose separator. In 1/4, the visit just made comes before the yearly
// number.
void TestContracts::amcVisitAuditNotes_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("summary");
    QTest::newRow("with notes")
        << "  Filters replaced "
        << "Completed AMC Preventive Visit 1/4 on AMC-0001 (Baraka Clinic) — Filters replaced";
    QTest::newRow("blank notes") << "   "
                                 << "Completed AMC Preventive Visit 1/4 on AMC-0001 (Baraka Clinic)";
}

void TestContracts::amcVisitAuditNotes()
{
    QFETCH(QString, notes);
    QFETCH(QString, summary);
    AmcServiceContract c = amc(4);
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, false));
    QVERIFY(v().recordAmcPreventiveVisit(kTenant, c.id, notes));
    const auto events = v().listSecurityAuditEvents(kTenant, 10);
    // Looks the event up by type instead of taking the first one, so the test does not depend on
    // what else was audited or in which order.
    const auto it = std::find_if(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("amc_preventive_visit");
    });
    QVERIFY(it != events.end());
    QCOMPARE(it->severity, QStringLiteral("info"));
    QCOMPARE(it->summary, summary);
}

// A visit and its audit line stand or fall together: when the audit insert fails, the visit count
// must still be 0.
void TestContracts::amcFailedAuditCountsNoVisit()
{
    AmcServiceContract c = amc(4);
    QVERIFY(v().enrollAmcServiceContract(kTenant, c, false));
    {
        // The trigger is set after enrolment, so it cannot disturb the setup. The audit table's
        // name is read from SQLite's own schema table, and the block ends the raw file's life
        // before the vault writes again.
        RawVaultFile raw(dbPath());
        const QString table =
            raw.value("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%audit%';");
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_audit BEFORE INSERT ON %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                             .arg(table)));
    }
    QString error;
    QVERIFY(!v().recordAmcPreventiveVisit(kTenant, c.id, QString(), nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(v().loadAmcServiceContracts(kTenant).front().visits_completed, 0);
}

// ---- project contracts ----

void TestContracts::projectSave_data()
{
    // Retention is kept between 0 and 30 percent. NaN needs its own row because each ordered
    // comparison with it is false, so a plain range check could let it through and spoil all later
    // sums.
    QTest::addColumn<double>("retention");
    QTest::addColumn<double>("stored");
    QTest::newRow("10%") << 10.0 << 10.0;
    QTest::newRow("45% clamped to 30%") << 45.0 << 30.0;
    QTest::newRow("-5% clamped to 0%") << -5.0 << 0.0;
    QTest::newRow("not a number as 0%") << std::nan("") << 0.0;
}

// Out-of-range retention is corrected rather than refused. The save writes the number, status and
// corrected percentage back into p, which must then match the stored record.
void TestContracts::projectSave()
{
    QFETCH(double, retention);
    QFETCH(double, stored);
    ProjectContract p = project(1000000, retention);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QCOMPARE(p.project_number, QStringLiteral("PRJ-0001"));
    QCOMPARE(p.retention_percent, stored);
    QCOMPARE(p.status, QStringLiteral("active"));
    const auto all = v().loadProjectContracts(kTenant);
    QCOMPARE(int(all.size()), 1);
    QCOMPARE(writeRecord(all.front()), writeRecord(p));
}

// Unlike retention, these fields have no usable substitute, so the save is refused. Each row has
// one wrong field and leaves the other two valid.
void TestContracts::projectRefused_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("value");
    QTest::newRow("blank client") << " "
                                  << "Office Block" << 1000.0;
    QTest::newRow("blank title") << "County Works"
                                 << "" << 1000.0;
    QTest::newRow("zero value") << "County Works"
                                << "Office Block" << 0.0;
}

// The refused contract must not be stored in any form.
void TestContracts::projectRefused()
{
    QFETCH(QString, client);
    QFETCH(QString, title);
    QFETCH(double, value);
    ProjectContract p = project(value, 10);
    p.client_name = client;
    p.project_title = title;
    QVERIFY(!v().saveProjectContract(kTenant, p));
    QVERIFY(v().loadProjectContracts(kTenant).empty());
}

void TestContracts::ipc_data()
{
    // Each row bills 400000 gross. At 10% the retention is 40000 and the net 360000; at 5% it is
    // 20000 and 380000. An empty label has two different defaults, one for the notes and one for
    // the line. The metadata names the project only in the row where the contract has its own
    // customer id.
    QTest::addColumn<double>("retention");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("metadata");
    QTest::newRow("10%, no label, no customer") << 10.0 << ""
                                                << "" << 360000.0
                                                << "PRJ-0001 — Interim Payment Certificate (IPC) (Gross KES "
                                                   "400000.00 less 10.0% Retention KES 40000.00)"
                                                << "Office Block — Progress Valuation (Net Payable IPC)"
                                                << "{\"customer_id\":\"%2\"}";
    QTest::newRow("labelled, with a customer")
        << 5.0 << " Slab poured "
        << "cust-9" << 380000.0
        << "PRJ-0001 — Slab poured (Gross KES 400000.00 less 5.0% Retention KES 20000.00)"
        << "Office Block — Slab poured (Net Payable IPC)"
        << "{\"customer_id\":\"cust-9\",\"project_id\":\"%1\"}";
    QTest::newRow("no retention")
        << 0.0 << ""
        << "" << 400000.0
        << "PRJ-0001 — Interim Payment Certificate (IPC) (Gross KES 400000.00 less 0.0% "
           "Retention KES 0.00)"
        << "Office Block — Progress Valuation (Net Payable IPC)"
        << "{\"customer_id\":\"%2\"}";
}

// Bills one certificate and checks both sides of it: the invoice asks for the net amount, while
// the contract records the gross amount and the retention held back.
void TestContracts::ipc()
{
    QFETCH(double, retention);
    QFETCH(QString, label);
    QFETCH(QString, customer);
    QFETCH(double, net);
    QFETCH(QString, notes);
    QFETCH(QString, line);
    QFETCH(QString, metadata);
    ProjectContract p = project(1000000, retention, customer);
    QVERIFY(v().saveProjectContract(kTenant, p));
    FinancialDocument invoice;
    QString error;
    QVERIFY2(v().billProjectContractIpc(kTenant, p.id, label, 400000, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    QCOMPARE(invoice.customer_name, QStringLiteral("County Works"));
    QCOMPARE(invoice.notes, notes);
    QCOMPARE(invoice.grand_total, net);
    QCOMPARE(invoice.line_items.size(), 1);
    QCOMPARE(invoice.line_items.front().name, line);
    QCOMPARE(invoice.line_items.front().unit, QStringLiteral("ipc"));
    QCOMPARE(invoice.line_items.front().tax_rate, 0.0);
    QCOMPARE(invoice.line_items.front().lineTotal(), net);
    // %1: the project; %2: the customer the client's name was found or added as.
    const std::vector<Customer> customers = v().listCustomers(kTenant);
    // The markers are replaced by name because QString::arg() fills the lowest number present: in
    // a row that has only %2, the first arg() would put the project id where the customer id
    // belongs.
    QString expected = metadata;
    expected.replace(QLatin1String("%1"), p.id);
    // With none or several customers the expected id is empty, so a client who was not added, or
    // was added twice, does not match.
    expected.replace(QLatin1String("%2"), customers.size() == 1 ? customers.front().id : QString());
    // Compared as text, so the order of the keys and the lack of spaces matter.
    QCOMPARE(invoice.metadata, expected);
    const ProjectContract stored = v().loadProjectContracts(kTenant).front();
    // The gross amount counts towards the contract value. Counting the net would let the retained
    // part be billed a second time.
    QCOMPARE(stored.gross_billed_to_date, 400000.0);
    QCOMPARE(stored.retention_held_to_date, 400000.0 * retention / 100.0);
    QCOMPARE(stored.last_invoice_number, invoice.doc_number);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE doc_number = '%1';")
                       .arg(invoice.doc_number)),
             1);
}

void TestContracts::ipcTolerance_data()
{
    // After a first certificate of 400000 on 1000000, exactly 600000 is left. An excess of 4 cents
    // is accepted as rounding and 6 cents is not, so the limit lies between them.
    QTest::addColumn<double>("second");
    QTest::addColumn<bool>("ok");
    QTest::newRow("the rest exactly") << 600000.0 << true;
    QTest::newRow("4 cents over") << 600000.04 << true;
    QTest::newRow("6 cents over") << 600000.06 << false;
}

// The remainder is measured in gross terms. Measured by the 360000 net of the first certificate,
// 640000 would be left and the last row would pass.
void TestContracts::ipcTolerance()
{
    QFETCH(double, second);
    QFETCH(bool, ok);
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), 400000));
    QString error;
    QCOMPARE(v().billProjectContractIpc(kTenant, p.id, QString(), second, nullptr, &error), ok);
    if (!ok)
        QCOMPARE(error, QStringLiteral("Milestone valuation exceeds remaining unbilled contract balance."));
}

// Each cause has its own message, and neither refusal leaves a document. As with the annual fee,
// 0.005 counts as no amount.
void TestContracts::ipcRefusals()
{
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QString error;
    QVERIFY(!v().billProjectContractIpc(kTenant, p.id, QString(), 0.005, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter a positive gross milestone valuation."));
    QVERIFY(!v().billProjectContractIpc(kTenant, QStringLiteral("nope"), QString(), 100, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Project contract not found."));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 0);
}

// The save fills p with the stored values, so p also serves as the picture from before billing:
// after the failed invoice the stored record must still equal it in full.
void TestContracts::ipcFailedInvoiceChangesNothing()
{
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    failInserts("documents");
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().billProjectContractIpc(kTenant, p.id, QString(), 400000, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Could not generate Interim Payment Certificate invoice."));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(writeRecord(v().loadProjectContracts(kTenant).front()), writeRecord(p));
}

// Bills the whole value at 10%, which holds back 100000, then releases that sum on a second
// invoice. The rest of the test shows that it cannot be released again.
void TestContracts::retentionRelease()
{
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), 1000000));
    FinancialDocument invoice;
    QString error;
    QVERIFY2(v().releaseProjectContractRetention(kTenant, p.id, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    QCOMPARE(invoice.grand_total, 100000.0);
    QCOMPARE(invoice.notes, QStringLiteral("Final Retention Release Certificate — PRJ-0001 (Office Block)"));
    QCOMPARE(invoice.line_items.size(), 1);
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("Defects Liability Retention Release — Office Block"));
    QCOMPARE(invoice.line_items.front().unit, QStringLiteral("ret"));
    QCOMPARE(invoice.line_items.front().lineTotal(), 100000.0);
    const std::vector<Customer> customers = v().listCustomers(kTenant);
    // The certificate added the client as a customer, and the release found the same one by name
    // instead of adding another.
    QCOMPARE(int(customers.size()), 1);
    QCOMPARE(invoice.metadata, QStringLiteral("{\"customer_id\":\"%1\"}").arg(customers.front().id));
    const ProjectContract stored = v().loadProjectContracts(kTenant).front();
    QVERIFY(stored.retention_released);
    // The held total stays as a record of what was retained. The flag alone says that it has been
    // released, so code that needs the open balance must look at both.
    QCOMPARE(stored.retention_held_to_date, 100000.0);
    QCOMPARE(stored.last_invoice_number, invoice.doc_number);

    // Released once: not again, and not through an edit of a stale copy.
    QVERIFY(!v().releaseProjectContractRetention(kTenant, p.id, nullptr, &error));
    QCOMPARE(error, QStringLiteral("No unreleased retention balance available on this contract."));
    // p was last filled before the certificate and the release, so this copy knows of neither.
    // Saving it must take the new title but keep the stored flag, and hand that flag back in
    // stale.
    ProjectContract stale = p;
    stale.project_title = QStringLiteral("Office Block A");
    QVERIFY(v().saveProjectContract(kTenant, stale));
    QVERIFY(stale.retention_released);
    QVERIFY(!v().releaseProjectContractRetention(kTenant, p.id, nullptr, &error));
    // One certificate and one release: the two refused attempts added no document.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 2);
}

void TestContracts::retentionReleaseRefused_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("retention");
    QTest::newRow("nothing billed") << 0.0 << 10.0;
    QTest::newRow("0.004 held") << 0.04 << 10.0;
    QTest::newRow("no retention") << 500000.0 << 0.0;
}

void TestContracts::retentionReleaseRefused()
{
    QFETCH(double, gross);
    QFETCH(double, retention);
    ProjectContract p = project(1000000, retention);
    QVERIFY(v().saveProjectContract(kTenant, p));
    // Billing refuses an amount of zero, so the first row leaves the contract unbilled.
    if (gross > 0) QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), gross));
    // Rows start from a different number of documents, 0 or 1, so the check compares with this
    // count and not with a fixed one.
    const int documents = count(QStringLiteral("SELECT COUNT(*) FROM documents;"));
    QString error;
    QVERIFY(!v().releaseProjectContractRetention(kTenant, p.id, nullptr, &error));
    QCOMPARE(error, QStringLiteral("No unreleased retention balance available on this contract."));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents;")), documents);
    QVERIFY(!v().releaseProjectContractRetention(kTenant, QStringLiteral("nope"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Project contract not found."));
}

// When the release invoice fails, the money must remain releasable: the flag stays off and the
// last invoice number is still the certificate's.
void TestContracts::retentionFailedInvoiceLeavesItHeld()
{
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), 400000));
    const ProjectContract before = v().loadProjectContracts(kTenant).front();
    // Set only after the certificate, whose own invoice goes into the same table.
    failInserts("documents");
    QString error;
    QVERIFY(!v().releaseProjectContractRetention(kTenant, p.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    const ProjectContract after = v().loadProjectContracts(kTenant).front();
    QVERIFY(!after.retention_released);
    QCOMPARE(after.last_invoice_number, before.last_invoice_number);
}

// A project is completed once it is billed in full and its retention has been released. Either can
// come last, so both operations have to check for completion.
void TestContracts::completion()
{
    // Billing complete while retention is held: still active.
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), 1000000));
    QCOMPARE(v().loadProjectContracts(kTenant).front().status, QStringLiteral("active"));
    QVERIFY(v().releaseProjectContractRetention(kTenant, p.id));
    QCOMPARE(v().loadProjectContracts(kTenant).front().status, QStringLiteral("completed"));

    // Released before the billing completes: the completing IPC completes it.
    ProjectContract q = project(1000, 10);
    QVERIFY(v().saveProjectContract(kTenant, q));
    QVERIFY(v().billProjectContractIpc(kTenant, q.id, QString(), 500));
    QVERIFY(v().releaseProjectContractRetention(kTenant, q.id));
    // front() has to be q for this to hold, since p is already completed: the list puts the later
    // project first.
    QCOMPARE(v().loadProjectContracts(kTenant).front().status, QStringLiteral("active"));
    QVERIFY(v().billProjectContractIpc(kTenant, q.id, QString(), 500));
    QCOMPARE(v().loadProjectContracts(kTenant).front().status, QStringLiteral("completed"));
}

// An edit may come from a copy loaded before a certificate was issued. The save takes editable
// fields such as the cost from it but keeps the billing figures from storage; otherwise an old
// copy would reopen 400000 for billing.
void TestContracts::editKeepsBillingFigures()
{
    ProjectContract p = project(1000000, 10);
    QVERIFY(v().saveProjectContract(kTenant, p));
    QVERIFY(v().billProjectContractIpc(kTenant, p.id, QString(), 400000));
    ProjectContract edit = p; // the page's copy from before the certificate
    edit.direct_cost_incurred = 250000;
    edit.gross_billed_to_date = 0;
    QVERIFY(v().saveProjectContract(kTenant, edit));
    const ProjectContract stored = v().loadProjectContracts(kTenant).front();
    QCOMPARE(stored.direct_cost_incurred, 250000.0);
    QCOMPARE(stored.gross_billed_to_date, 400000.0);
    QCOMPARE(stored.retention_held_to_date, 40000.0);
    QVERIFY(!stored.last_invoice_number.isEmpty());
    // Saving a known id updates that project, whereas enrolling a maintenance contract adds a new
    // one each time.
    QCOMPARE(int(v().loadProjectContracts(kTenant).size()), 1);
}

// A number supplied by the caller is kept, and the next one follows the highest in use. Counting
// the stored projects instead would give PRJ-0002 here and would run into PRJ-0009 later.
void TestContracts::projectNumbersNeverRepeat()
{
    ProjectContract a = project(1000, 10);
    a.project_number = QStringLiteral("PRJ-0009");
    QVERIFY(v().saveProjectContract(kTenant, a));
    ProjectContract b = project(1000, 10);
    QVERIFY(v().saveProjectContract(kTenant, b));
    QCOMPARE(b.project_number, QStringLiteral("PRJ-0010"));
}

// Runs the tests with a core application, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestContracts)
#include "tst_contracts.moc"
