// The fleet log (every entry a paid expense) and the utility sub-meter
// readings (every reading an invoice): carried readings, the figures booked,
// and the entry and its posting committed together.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The calls in these tests pass this one tenant, so what a test stores is found again by its loads
// and by its snapshots of the books.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Sets the five figures the tests vary and leaves the other fields as the record gives them. Tests
// that set no payment_method therefore expect the M-Pesa posting, and a prevKm of 0 stands for
// "not entered", which recordFleetVehicleLog may replace with a stored odometer.
FleetVehicleLog fleetLog(const QString &plate, double prevKm, double km, double litres, double cost)
{
    FleetVehicleLog l;
    l.plate_number = plate;
    l.prev_odometer_km = prevKm;
    l.odometer_km = km;
    l.fuel_litres = litres;
    l.cost_amount = cost;
    return l;
}

// The default tariff and standing charge keep a reading billable when a test is not about the
// price: 10 units give 10 × 28.5 + 500 = 785. A previous of 0 stands for "not entered" and may be
// replaced by a stored reading.
UtilitySubMeter reading(const QString &stall, const QString &type, double previous, double current,
                        double tariff = 28.5, double standing = 500)
{
    UtilitySubMeter r;
    r.sub_tenant_or_stall = stall;
    r.utility_type = type;
    r.previous_reading = previous;
    r.current_reading = current;
    r.tariff_per_unit = tariff;
    r.standing_service_charge = standing;
    return r;
}

} // namespace

// Drives the two calls that store a metered entry and its posting together: recordFleetVehicleLog
// with an expense, billUtilitySubMeterReading with an invoice. Each pairs table-driven rows for
// accepted and refused input with a test that makes the posting's insert fail. The calls write
// their results back into the record passed in, so tests check that record, the returned bill or
// invoice, and then what is loaded from the vault. Every data row runs on its own vault, made by
// init and dropped by cleanup.
class TestMeteredCosts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fleetEntry_data();
    void fleetEntry();
    void fleetRefused_data();
    void fleetRefused();
    void fleetSameIdStoredTwice();
    void fleetPaidFromItsTender_data();
    void fleetPaidFromItsTender();
    void fleetFailedExpenseStoresNothing();

    void meterBill_data();
    void meterBill();
    void meterRefused_data();
    void meterRefused();
    void meterFailedInvoiceStoresNothing();

private:
    // The first star follows the pointer, the second unwraps FreshVault to the database. Usable
    // only between init and cleanup, as m_fresh is null outside them.
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Makes every later insert into the table fail inside SQLite, so a posting can break after its
    // input was accepted. ABORT undoes only the failing statement and leaves an open transaction
    // open, so undoing the rest is up to the code under test. The table name goes in by text
    // because SQL cannot bind an identifier. The trigger name is fixed, so one vault takes one
    // call.
    void failInserts(const char *table)
    {
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                             .arg(QLatin1String(table))));
    }
    // Owned by this class: allocated in init, deleted and nulled in cleanup.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

// Qt Test runs this before each data row, not just each test, so numbering starts again at 0001 in
// every row. The clock is fixed after opening, because it is set on the opened database, and keeps
// results independent of the day the tests run.
void TestMeteredCosts::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC));
}

void TestMeteredCosts::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// prevKm is the previous odometer expected after the call, not one passed in. Values must follow
// the order of the columns, as the stream operator matches them by position and type.
void TestMeteredCosts::fleetEntry_data()
{
    QTest::addColumn<QList<double>>("storedKm"); // earlier entries of "abc 123", oldest first
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("litres");
    QTest::addColumn<double>("prevKm");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("notesEnd");

    // Blanks around the plate go and letters are raised, so the same vehicle typed differently
    // gets one vendor name.
    QTest::newRow("plate trimmed and upper case") << QList<double>{} << "  abc 123 "
                                                  << "" << 0.0 << 0.0 << 0.0 << "Fleet — ABC 123"
                                                  << "[FUEL] ABC 123";
    // The model shows in the vendor name only; the notes still end with the plate.
    QTest::newRow("model in brackets") << QList<double>{} << "abc 123"
                                       << "Isuzu NQR" << 0.0 << 0.0 << 0.0 << "Fleet — ABC 123 (Isuzu NQR)"
                                       << "[FUEL] ABC 123";
    // 10000 is carried from the stored entry although the plates differ in case: (10500 − 10000) /
    // 40 = 12.5.
    QTest::newRow("carried reading, 12.5 km/L") << QList<double>{10000} << "ABC 123"
                                                << "" << 10500.0 << 40.0 << 10000.0 << "Fleet — ABC 123"
                                                << "ABC 123 · 12.5 km/L";
    // With nothing stored the previous stays 0, and the distance is the whole odometer: 500 / 40 =
    // 12.5.
    QTest::newRow("first entry measured from 0") << QList<double>{} << "ABC 123"
                                                 << "" << 500.0 << 40.0 << 0.0 << "Fleet — ABC 123"
                                                 << "ABC 123 · 12.5 km/L";
    // The reading is still carried, but without litres there is nothing to divide by, so the notes
    // stop at the plate.
    QTest::newRow("no litres, no economy") << QList<double>{10000} << "ABC 123"
                                           << "" << 10500.0 << 0.0 << 10000.0 << "Fleet — ABC 123"
                                           << "[FUEL] ABC 123";
    // A lower odometer is accepted, not refused: 9000 against a carried 10000 is stored, and the
    // negative distance only drops the economy figure.
    QTest::newRow("odometer not above previous") << QList<double>{10000} << "ABC 123"
                                                 << "" << 9000.0 << 40.0 << 10000.0 << "Fleet — ABC 123"
                                                 << "[FUEL] ABC 123";
    // The newest entry has no odometer, so the one before it is carried: (9400 − 9000) / 40 =
    // 10.0.
    QTest::newRow("stored 0 passed over") << QList<double>{9000, 0} << "ABC 123"
                                          << "" << 9400.0 << 40.0 << 9000.0 << "Fleet — ABC 123"
                                          << "ABC 123 · 10.0 km/L";
}

// Stores the earlier entries oldest first, then records the entry under test with a previous
// reading of 0 and compares what the call filled in with the row.
void TestMeteredCosts::fleetEntry()
{
    QFETCH(QList<double>, storedKm);
    QFETCH(QString, plate);
    QFETCH(QString, model);
    QFETCH(double, km);
    QFETCH(double, litres);
    QFETCH(double, prevKm);
    QFETCH(QString, vendor);
    QFETCH(QString, notesEnd);
    for (double earlier : storedKm) {
        // The previous reading of 1 is a given one, so the stored entries do not themselves depend
        // on carrying.
        FleetVehicleLog e = fleetLog(QStringLiteral("abc 123"), 1, earlier, 0, 100);
        QVERIFY(v().recordFleetVehicleLog(kTenant, e));
    }
    FleetVehicleLog l = fleetLog(plate, 0, km, litres, 6500);
    l.vehicle_model = model;
    ExpenseBill bill;
    QString error;
    QVERIFY2(v().recordFleetVehicleLog(kTenant, l, &bill, &error), qPrintable(error));
    QCOMPARE(l.plate_number, QStringLiteral("ABC 123"));
    QCOMPARE(l.prev_odometer_km, prevKm);
    // Numbers run on from the entries already stored, padded to four digits: one earlier entry
    // makes this FLT-0002.
    QCOMPARE(l.log_number, QStringLiteral("FLT-%1").arg(storedKm.size() + 1, 4, 10, QLatin1Char('0')));
    QCOMPARE(bill.vendor_name, vendor);
    QCOMPARE(bill.total_amount, 6500.0);
    QCOMPARE(bill.expense_account_code, QStringLiteral("6300"));
    QCOMPARE(bill.payment_method, QStringLiteral("M-Pesa"));
    // Shown as the failure text, since the row gives only the end of the notes. The next check
    // fixes their start, for example "FLT-0002 [FUEL] ".
    QVERIFY2(bill.notes.endsWith(notesEnd), qPrintable(bill.notes));
    QVERIFY(bill.notes.startsWith(l.log_number + QStringLiteral(" [FUEL] ")));
    QCOMPARE(l.expense_ref_number, bill.ref_number);
    // Comparing the written form covers every field writeRecord writes, so a value filled in for
    // the caller but not stored would show. The entry just recorded must come first in the list.
    QCOMPARE(writeRecord(v().loadFleetVehicleLogs(kTenant).front()), writeRecord(l));
}

// The cost rows sit on both sides of the limit: half a cent is refused and one cent is the
// smallest cost shown to pass.
void TestMeteredCosts::fleetRefused_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<double>("cost");
    QTest::addColumn<bool>("ok");
    QTest::newRow("blank plate") << "  " << 100.0 << false;
    QTest::newRow("cost 0.005") << "KBX 1" << 0.005 << false;
    QTest::newRow("cost 0.01") << "KBX 1" << 0.01 << true;
}

// One body serves both outcomes. Entries and expenses are both counted, as a refused entry must
// leave neither and an accepted one exactly one of each.
void TestMeteredCosts::fleetRefused()
{
    QFETCH(QString, plate);
    QFETCH(double, cost);
    QFETCH(bool, ok);
    FleetVehicleLog l = fleetLog(plate, 0, 0, 0, cost);
    QString error;
    QCOMPARE(v().recordFleetVehicleLog(kTenant, l, nullptr, &error), ok);
    if (!ok)
        QCOMPARE(error,
                 QStringLiteral("Enter vehicle registration plate and positive fuel / maintenance cost."));
    QCOMPARE(int(v().loadFleetVehicleLogs(kTenant).size()), ok ? 1 : 0);
    QCOMPARE(int(v().listExpenseBills(kTenant, QStringLiteral("expense")).size()), ok ? 1 : 0);
}

// paidFrom is the account the money must leave. Fuel Card is expected to draw on 1010, apart from
// both cash and M-Pesa.
void TestMeteredCosts::fleetPaidFromItsTender_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paidFrom");
    QTest::newRow("M-Pesa") << "M-Pesa" << "1020";
    QTest::newRow("cash") << "Cash" << "1000";
    QTest::newRow("fuel card") << "Fuel Card" << "1010";
}

// A fleet log's cost is a transport expense paid out of the account of the
// tender it was paid by.
void TestMeteredCosts::fleetPaidFromItsTender()
{
    QFETCH(QString, method);
    QFETCH(QString, paidFrom);
    // The chart is set up before the first snapshot, so the difference between the two snapshots
    // comes from the fleet entry alone.
    v().ensureDefaultChartOfAccounts(kTenant);
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    FleetVehicleLog l = fleetLog(QStringLiteral("KDA 123X"), 0, 0, 0, 6300);
    l.payment_method = method;
    ExpenseBill bill;
    QString error;
    QVERIFY2(v().recordFleetVehicleLog(kTenant, l, &bill, &error), qPrintable(error));
    QCOMPARE(bill.paid_from_account_code, paidFrom);
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    // An empty list means the books hold; otherwise the faults are joined into the failure text.
    QVERIFY2(test::booksFaults(before, after).isEmpty(), qPrintable(test::booksFaults(before, after).join("; ")));
    QCOMPARE(after.balance(QStringLiteral("6300")), 6300.0);
    // Checks the other money accounts too, so a posting to the wrong one or to two is caught. For
    // Cash, 1000 must stand at −6300 while 1010 and 1020 stay at 0.
    for (const char *money : {"1000", "1010", "1020"})
        QCOMPARE(after.balance(QLatin1String(money)), paidFrom == QLatin1String(money) ? -6300.0 : 0.0);
}

void TestMeteredCosts::fleetSameIdStoredTwice()
{
    FleetVehicleLog a = fleetLog(QStringLiteral("KBX 1"), 0, 0, 0, 100);
    a.id = QStringLiteral("same");
    // Copied before a is recorded, so b shares the id but not the log number the first call writes
    // into a.
    FleetVehicleLog b = a;
    QVERIFY(v().recordFleetVehicleLog(kTenant, a));
    QVERIFY(v().recordFleetVehicleLog(kTenant, b));
    // A repeated id must not overwrite the first entry: both are kept and the second takes the
    // next number.
    QCOMPARE(int(v().loadFleetVehicleLogs(kTenant).size()), 2);
    QCOMPARE(b.log_number, QStringLiteral("FLT-0002"));
}

// The input is valid, so only the expense insert can fail. The entry must then be gone as well,
// and dataChanged must stay silent, since listeners would otherwise reload for a change that never
// happened.
void TestMeteredCosts::fleetFailedExpenseStoresNothing()
{
    failInserts("expenses_bills");
    FleetVehicleLog l = fleetLog(QStringLiteral("KBX 1"), 0, 0, 0, 100);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().recordFleetVehicleLog(kTenant, l, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadFleetVehicleLogs(kTenant).empty());
}

// storedStall, storedType and storedCurrent describe the reading already in the vault;
// billedPrevious is what the new one must be measured from, and lines counts the invoice lines.
void TestMeteredCosts::meterBill_data()
{
    QTest::addColumn<QString>("storedStall"); // one earlier reading, when not empty
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<double>("storedCurrent");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("tariff");
    QTest::addColumn<double>("standing");
    QTest::addColumn<double>("billedPrevious");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("unit");

    const QString kwh = QStringLiteral("electricity_kwh");
    // 1350 − 1200 = 150 units at 28.5 make 4275, and the standing charge of 500 on its own line
    // brings 4775.
    QTest::newRow("150 kWh and the standing charge")
        << ""
        << "" << 0.0 << kwh << 1200.0 << 1350.0 << 28.5 << 500.0 << 1200.0 << 4775.0 << 2 << "kWh";
    // The previous is entered as 0 and 1200 is carried, though the stored stall name differs in
    // case and blanks, so the bill equals the row above.
    QTest::newRow("previous carried, any case and blanks")
        << " stall 7 " << kwh << 1200.0 << kwh << 0.0 << 1350.0 << 28.5 << 500.0 << 1200.0 << 4775.0 << 2
        << "kWh";
    // Carrying 1400 would make the usage negative, so the previous stays 0 and all 1350 units are
    // billed.
    QTest::newRow("stored reading above current: whole reading billed")
        << "Stall 7" << kwh << 1400.0 << kwh << 0.0 << 1350.0 << 1.0 << 0.0 << 0.0 << 1350.0 << 1 << "kWh";
    QTest::newRow("another meter type not carried")
        << "Stall 7"
        << "water_m3" << 1200.0 << kwh << 0.0 << 1350.0 << 1.0 << 0.0 << 0.0 << 1350.0 << 1 << "kWh";
    // 10 × 28.5 = 285. A standing charge of 0 adds no line.
    QTest::newRow("no standing charge")
        << ""
        << "" << 0.0 << kwh << 100.0 << 110.0 << 28.5 << 0.0 << 100.0 << 285.0 << 1 << "kWh";
    // The metered line stays on the invoice at a price of 0, so there are two lines though only
    // the 500 is charged.
    QTest::newRow("tariff 0") << ""
                              << "" << 0.0 << kwh << 100.0 << 110.0 << 0.0 << 500.0 << 100.0 << 500.0 << 2
                              << "kWh";
    QTest::newRow("water") << ""
                           << "" << 0.0 << "water_m3" << 10.0 << 20.0 << 100.0 << 0.0 << 10.0 << 1000.0 << 1
                           << "m3";
    QTest::newRow("gas") << ""
                         << "" << 0.0 << "gas_units" << 10.0 << 20.0 << 100.0 << 0.0 << 10.0 << 1000.0 << 1
                         << "units";
    // A type without a unit of its own is still billed and falls back to kWh.
    QTest::newRow("unknown type") << ""
                                  << "" << 0.0 << "steam" << 10.0 << 20.0 << 100.0 << 0.0 << 10.0 << 1000.0
                                  << 1 << "kWh";
}

void TestMeteredCosts::meterBill()
{
    QFETCH(QString, storedStall);
    QFETCH(QString, storedType);
    QFETCH(double, storedCurrent);
    QFETCH(QString, type);
    QFETCH(double, previous);
    QFETCH(double, current);
    QFETCH(double, tariff);
    QFETCH(double, standing);
    QFETCH(double, billedPrevious);
    QFETCH(double, total);
    QFETCH(int, lines);
    QFETCH(QString, unit);
    if (!storedStall.isEmpty()) {
        // The previous of 1 keeps this reading from being a carried one itself.
        UtilitySubMeter earlier = reading(storedStall, storedType, 1, storedCurrent);
        QVERIFY(v().billUtilitySubMeterReading(kTenant, earlier));
    }
    UtilitySubMeter r = reading(QStringLiteral("Stall 7"), type, previous, current, tariff, standing);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(v().billUtilitySubMeterReading(kTenant, r, &invoice, &error), qPrintable(error));
    QCOMPARE(r.previous_reading, billedPrevious);
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    QCOMPARE(invoice.customer_name, QStringLiteral("Stall 7"));
    QCOMPARE(invoice.grand_total, total);
    QCOMPARE(invoice.tax_total, 0.0);
    QCOMPARE(int(invoice.line_items.size()), lines);
    QCOMPARE(invoice.line_items.front().unit, unit);
    // The metered line must come first, ahead of any standing charge. Its quantity is measured
    // from the billed previous: 1350 − 1200 = 150.
    QCOMPARE(invoice.line_items.front().qty, current - billedPrevious);
    // The lines must add up to the grand total by themselves, which holds only while no line
    // carries tax.
    double linesTotal = 0;
    for (const DocumentLineItem &l : invoice.line_items) {
        QCOMPARE(l.tax_rate, 0.0);
        linesTotal += l.qty * l.unit_price;
    }
    QCOMPARE(linesTotal, total);
    // Both readings are printed with one decimal, as in "(1200.0 → 1350.0 kWh)", and the previous
    // is the one billed, not the 0 that was entered.
    QCOMPARE(invoice.notes, QStringLiteral("Sub-Meter %1 (%2 → %3 %4)")
                                .arg(r.reading_number, QString::number(billedPrevious, 'f', 1),
                                     QString::number(current, 'f', 1), unit));
    QCOMPARE(r.invoice_doc_number, invoice.doc_number);
    QCOMPARE(writeRecord(v().loadUtilitySubMeters(kTenant).front()), writeRecord(r));
}

// The first two rows share a message because stall and reading order are refused together. The
// zero bill has valid readings, 10 × 0 + 0 = 0, and so gets its own.
void TestMeteredCosts::meterRefused_data()
{
    QTest::addColumn<QString>("stall");
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("tariff");
    QTest::addColumn<double>("standing");
    QTest::addColumn<QString>("message");
    const QString readingMessage = QStringLiteral(
        "Enter sub-tenant/stall name and ensure current meter reading is >= previous reading.");
    QTest::newRow("blank stall") << " " << 0.0 << 10.0 << 28.5 << 500.0 << readingMessage;
    QTest::newRow("previous above current") << "Stall 1" << 20.0 << 10.0 << 28.5 << 500.0 << readingMessage;
    QTest::newRow("zero bill") << "Stall 1" << 0.0 << 10.0 << 0.0 << 0.0
                               << "Calculated metered utility bill must be greater than zero.";
}

void TestMeteredCosts::meterRefused()
{
    QFETCH(QString, stall);
    QFETCH(double, previous);
    QFETCH(double, current);
    QFETCH(double, tariff);
    QFETCH(double, standing);
    QFETCH(QString, message);
    UtilitySubMeter r =
        reading(stall, QStringLiteral("electricity_kwh"), previous, current, tariff, standing);
    QString error;
    QVERIFY(!v().billUtilitySubMeterReading(kTenant, r, nullptr, &error));
    QCOMPARE(error, message);
    QVERIFY(v().loadUtilitySubMeters(kTenant).empty());
    // A raw count takes in documents of any type or tenant, so an invoice filed under something
    // unexpected would still be seen.
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
}

// The counterpart of the fleet test: a billable reading whose invoice insert fails must leave no
// reading and send no dataChanged.
void TestMeteredCosts::meterFailedInvoiceStoresNothing()
{
    failInserts("documents");
    UtilitySubMeter r = reading(QStringLiteral("Stall 1"), QStringLiteral("electricity_kwh"), 0, 10);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().billUtilitySubMeterReading(kTenant, r, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadUtilitySubMeters(kTenant).empty());
}

// Runs the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestMeteredCosts)
#include "tst_meteredcosts.moc"
