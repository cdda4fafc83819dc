// Work booked for customers: service appointments with their double-booking
// guard and outwork orders sent to outside workshops, received back once
// with the vendor's bill in the same transaction.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "data/modules/ServiceAppointments.h"
#include "records/CartLine.h"
#include "records/LedgerAccounts.h"
#include "records/SalesModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The vault calls below that take a tenant are given this one, and storedShortBooking also appends
// it to the key under which appointments are stored.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Leaves id, appointment number, staff_id and status unset: saveServiceAppointment fills in the id
// and number on the object it is given, and tests that match by id set staff_id themselves. The
// duration is passed on unchecked, so a 0 or a 5 gets through to the code under test.
ServiceAppointment booking(const QString &staff, const QString &start, int minutes,
                           const QString &date = QStringLiteral("2026-05-01"))
{
    ServiceAppointment a;
    a.customer_name = QStringLiteral("Njeri");
    a.service_title = QStringLiteral("Braids");
    a.staff_name = staff;
    a.appointment_date = date;
    a.start_time = start;
    a.duration_minutes = minutes;
    return a;
}

// Only the vendor's cost varies, since that decides whether a bill is raised on return. No
// expected return date is set, so a save has to supply one.
ExternalOutworkOrder outwork(double cost)
{
    ExternalOutworkOrder o;
    o.customer_name = QStringLiteral("Kamau");
    o.specialist_vendor_name = QStringLiteral("Optica Lab");
    o.item_or_work_description = QStringLiteral("Glaze varifocal lenses");
    o.vendor_cost = cost;
    o.customer_charge = 2500;
    return o;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so each starts on
// an empty vault. That is why literal numbers such as APT-0001 and OUT-0001 can be expected, and
// why no test may lean on what another stored.
class TestBookings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slotMinutes_data();
    void slotMinutes();
    void clash_data();
    void clash();
    void storedShortBooking();
    void anySpecialistNeverClashes();
    void resaveDoesNotClashWithItself();
    void clashMessage_data();
    void clashMessage();
    void defaultsTestedForClash();
    void appointmentRefused();
    void statusChange();
    void depositHeldThenDrawn_data();
    void depositHeldThenDrawn();

    void outworkSaved();
    void outworkRefused();
    void receive_data();
    void receive();
    void receivedOnce();
    void editKeepsTheReturn();
    void failedBillReceivesNothing();

private:
    // The first dereference gives the FreshVault, the second the VaultDatabase it holds. Valid
    // only between init and cleanup, as m_fresh is null outside them.
    VaultDatabase &v() { return **m_fresh; }
    // Path of the file behind the open vault, for failedBillReceivesNothing, which changes the
    // schema from outside the VaultDatabase.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Owned here: made in init, deleted in cleanup.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestBookings::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The clock stands still at 10 April 2026, and the expected dates are counted from it: 13
    // April for an outwork return (three days on), 24 April for a bill's due date (fourteen days
    // on), and 10 April for an appointment saved without a date.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestBookings::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// ---- appointments ----

// A deposit taken at booking is the client's money, held, until the till
// sells the service: then it pays its part and the till the balance, and the
// service is revenue once, at its fee.
void TestBookings::depositHeldThenDrawn_data()
{
    // `taken` says whether the save is accepted, and `paidInto` is the code of the ledger account
    // the deposit must land in. The bare literals in the rows fit the QString columns because Qt
    // Test turns a const char* into a QString.
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("paidInto");
    QTest::newRow("no deposit") << 1500.0 << 0.0 << true << "Cash" << "1000";
    QTest::newRow("part of the fee in cash") << 1500.0 << 400.0 << true << "Cash" << "1000";
    QTest::newRow("part of the fee by M-Pesa") << 1500.0 << 400.0 << true << "M-Pesa" << "1020";
    // Here the balance due is 1500 - 1500 = 0, so the till sells the line at no price and the
    // whole revenue has to come from the held deposit.
    QTest::newRow("the whole fee by card") << 1500.0 << 1500.0 << true << "Card" << "1010";
    // A tender of blanks is treated as none: the money goes to 1000 and the receipt reads "Cash".
    QTest::newRow("no tender named is cash") << 1500.0 << 400.0 << true << "  " << "1000";
    QTest::newRow("above the fee") << 1500.0 << 1600.0 << false << "Cash" << "1000";
    // A negative deposit is turned away with the same message as one above the fee, so both
    // refused rows share one check.
    QTest::newRow("below nothing") << 1500.0 << -100.0 << false << "Cash" << "1000";
}

// Follows the ledger through booking and sale. With a fee of 1500 and 400 paid into 1020, the
// booking leaves 1020 and 2400 at 400 and 4000 at 0. The sale then brings 1100 into 1000, empties
// 2400 and puts the full 1500 in 4000, while 1020 stays at 400.
void TestBookings::depositHeldThenDrawn()
{
    QFETCH(double, fee);
    QFETCH(double, deposit);
    QFETCH(bool, taken);
    QFETCH(QString, tender);
    QFETCH(QString, paidInto);
    v().ensureDefaultChartOfAccounts(kTenant);
    // Works the balances out afresh on each call, so the same lambda serves before and after the
    // sale. A code that is not in the list reads as 0.0.
    const auto balance = [this](const char *code) {
        for (const LedgerAccount &a : v().computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    ServiceAppointment a = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    a.service_price = fee;
    a.deposit_paid = deposit;
    a.deposit_method = tender;
    QString error;
    // The save writes the new id into `a`, and the till line further down needs it to name the
    // appointment.
    QCOMPARE(v().saveServiceAppointment(kTenant, a, &error), taken);
    // A refusal has to leave neither the appointment nor a document behind, so both lists are
    // checked, not just the return value.
    if (!taken) {
        QCOMPARE(error, QStringLiteral("The deposit cannot be more than the fee."));
        QVERIFY(v().loadServiceAppointments(kTenant).empty());
        QVERIFY(v().listDocuments(kTenant, QString()).empty());
        return;
    }
    // The deposit is in the money it came by, held for the client.
    const QByteArray money = paidInto.toLatin1();
    // The lambda takes a const char*, so the bytes sit in the named array `money`; a pointer into
    // a temporary would not outlive its statement.
    QCOMPARE(balance(money.constData()), deposit);
    // Skipped when the deposit itself came in cash, as 1000 then rightly holds it.
    if (paidInto != QLatin1String("1000")) QCOMPARE(balance("1000"), 0.0);
    QCOMPARE(balance("2400"), deposit);
    QCOMPARE(balance("4000"), 0.0);
    // A receipt number goes with a deposit only: a booking with 0 paid keeps it empty.
    QCOMPARE(v().loadServiceAppointments(kTenant).front().deposit_receipt_number.isEmpty(), deposit == 0);
    if (deposit > 0) {
        const auto receipts = v().listDocuments(kTenant, QStringLiteral("receipt"));
        QCOMPARE(receipts.front().payment_method, tender.trimmed().isEmpty() ? QStringLiteral("Cash") : tender);
    }

    // The till takes what the desk hands it: the balance due.
    CartLine line;
    // handoff_kind and handoff_id tie this line to the booking; through them the sale marks the
    // appointment completed and draws the held deposit.
    line.item.id = QStringLiteral("apt_") + a.id;
    line.item.tenant_id = kTenant;
    line.item.name = a.service_title;
    line.item.unit = QStringLiteral("service");
    // The line carries only what is still owed, 1500 - 400 = 1100 in the part-paid rows, yet
    // revenue must come out at the full fee.
    line.item.unit_price = fee - deposit;
    // Not taxable, so the fee can be compared with the account balances without a tax share.
    line.item.is_taxable = false;
    line.qty = 1;
    line.handoff_kind = QStringLiteral("appointment");
    line.handoff_id = a.id;
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY2(v().postTillSale(sale, {line}, &error), qPrintable(error));
    QCOMPARE(v().loadServiceAppointments(kTenant).front().status, QStringLiteral("completed"));
    // The balance came in cash at the till; the deposit stays where it came.
    QCOMPARE(balance("1000"), paidInto == QLatin1String("1000") ? fee : fee - deposit);
    if (paidInto != QLatin1String("1000")) QCOMPARE(balance(money.constData()), deposit);
    // The deposit is no longer owed to the client once the service is sold: 400 leaves 2400 and
    // joins the 1100 from the till to make 1500 in 4000.
    QCOMPARE(balance("2400"), 0.0);
    QCOMPARE(balance("4000"), fee);
}

void TestBookings::slotMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    // Minutes since midnight: 10 * 60 + 30 = 630.
    QTest::newRow("10:30") << "10:30" << 630;
    QTest::newRow("no colon") << "9" << 540;
    // An empty time means 09:00, 9 * 60 = 540, not midnight; text that is present but not a number
    // gives 0 in the next row.
    QTest::newRow("empty") << "" << 540;
    QTest::newRow("not numbers") << "ab:cd" << 0;
    // Held to the last minute of the day, 23 * 60 + 59 = 1439.
    QTest::newRow("past the clock") << "25:75" << 1439;
    QTest::newRow("seconds ignored") << "10:30:45" << 630;
    // The hour is raised to 0 by itself and the 15 minutes survive. Limiting the sum instead, -120
    // + 15 = -105, would give 0.
    QTest::newRow("negative hour") << "-2:15" << 15;
    // An hour that does not fit an int counts as 0, not as 23, which leaves just the 10 minutes.
    QTest::newRow("too large for an int") << "99999999999:10" << 10;
    QTest::newRow("blanks around") << "  08:05 " << 485;
}

void TestBookings::slotMinutes()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QCOMPARE(parseSlotMinutes(text), minutes);
}

void TestBookings::clash_data()
{
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("staffId");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<bool>("clashes");
    // Stored: Wanjiku (id s1), 2026-05-01 10:00 for 45 minutes.
    QTest::newRow("inside") << "Wanjiku"
                            << ""
                            << "2026-05-01"
                            << "10:30" << 45 << "booked" << true;
    // The stored slot runs from minute 600 to 645 with the end left out, so a start at 645 is
    // free.
    QTest::newRow("starts as it ends") << "Wanjiku"
                                       << ""
                                       << "2026-05-01"
                                       << "10:45" << 30 << "booked" << false;
    // The same at the other side: 570 + 30 = 600 only touches the stored start.
    QTest::newRow("ends as it starts") << "Wanjiku"
                                       << ""
                                       << "2026-05-01"
                                       << "09:30" << 30 << "booked" << false;
    // 570 + 31 = 601 reaches one minute into the slot, the smallest overlap that counts.
    QTest::newRow("a minute over") << "Wanjiku"
                                   << ""
                                   << "2026-05-01"
                                   << "09:30" << 31 << "booked" << true;
    QTest::newRow("another date") << "Wanjiku"
                                  << ""
                                  << "2026-05-02"
                                  << "10:00" << 45 << "booked" << false;
    // Dates are matched as written, so another spelling of the same day is not seen as that day.
    QTest::newRow("the date written otherwise") << "Wanjiku"
                                                << ""
                                                << "2026-5-1"
                                                << "10:00" << 45 << "booked" << false;
    QTest::newRow("cancelled frees it") << "Wanjiku"
                                        << ""
                                        << "2026-05-01"
                                        << "10:00" << 45 << "cancelled" << false;
    QTest::newRow("completed frees it") << "Wanjiku"
                                        << ""
                                        << "2026-05-01"
                                        << "10:00" << 45 << "completed" << false;
    // The status is matched with its case: only the lower-case word frees the slot.
    QTest::newRow("Completed does not") << "Wanjiku"
                                        << ""
                                        << "2026-05-01"
                                        << "10:00" << 45 << "Completed" << true;
    // Names, unlike statuses, match whatever their case. The candidate has no id here, so the name
    // alone decides.
    QTest::newRow("name in other case") << "WANJIKU"
                                        << ""
                                        << "2026-05-01"
                                        << "10:15" << 45 << "booked" << true;
    // A shared id is enough for a clash even when the names differ.
    QTest::newRow("same id, other name") << "Someone"
                                         << "s1"
                                         << "2026-05-01"
                                         << "10:15" << 45 << "booked" << true;
    QTest::newRow("another specialist") << "Akinyi"
                                        << "s2"
                                        << "2026-05-01"
                                        << "10:00" << 45 << "booked" << false;
}

// Puts each candidate to the guard twice, through hasAppointmentClash and through the save, which
// must agree. The count of stored bookings then shows that a refused one was not added.
void TestBookings::clash()
{
    QFETCH(QString, staff);
    QFETCH(QString, staffId);
    QFETCH(QString, date);
    QFETCH(QString, start);
    QFETCH(int, minutes);
    QFETCH(QString, storedStatus);
    QFETCH(bool, clashes);
    ServiceAppointment first = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    first.staff_id = QStringLiteral("s1");
    first.status = storedStatus;
    QVERIFY(v().saveServiceAppointment(kTenant, first));
    ServiceAppointment candidate = booking(staff, start, minutes, date);
    candidate.staff_id = staffId;
    QCOMPARE(v().hasAppointmentClash(kTenant, candidate), clashes);
    QString error;
    QCOMPARE(v().saveServiceAppointment(kTenant, candidate, &error), !clashes);
    QCOMPARE(int(v().loadServiceAppointments(kTenant).size()), clashes ? 1 : 2);
}

void TestBookings::storedShortBooking()
{
    // Stored with a duration of 0: read as 10 minutes.
    ServiceAppointment stored = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 0);
    // Id and number are set by hand because this record goes straight into the stored JSON list,
    // past saveServiceAppointment, which would otherwise supply them. That way the duration of 0
    // is what the loader meets.
    stored.id = QStringLiteral("a1");
    stored.appointment_number = QStringLiteral("APT-0001");
    v().writeSecureValue(
        QStringLiteral("service_appointments_") + kTenant,
        QString::fromUtf8(QJsonDocument(QJsonArray{writeRecord(stored)}).toJson(QJsonDocument::Compact)));
    QCOMPARE(v().loadServiceAppointments(kTenant).front().duration_minutes, 10);
    // Read as 10 minutes, the booking runs from 600 to 610: a start at 10:09 falls inside it, and
    // one at 10:10 is free. The last check turns this round: 09:51 plus 10 minutes ends at 10:01
    // and clashes, where 5 minutes would have ended at 09:56.
    QVERIFY(
        v().hasAppointmentClash(kTenant, booking(QStringLiteral("Wanjiku"), QStringLiteral("10:09"), 45)));
    QVERIFY(
        !v().hasAppointmentClash(kTenant, booking(QStringLiteral("Wanjiku"), QStringLiteral("10:10"), 45)));
    // A candidate of 5 minutes is tested as 10.
    QVERIFY(v().hasAppointmentClash(kTenant, booking(QStringLiteral("Wanjiku"), QStringLiteral("09:51"), 5)));
}

// A booking with no specialist named takes up nobody's time. It clashes neither with another such
// booking nor with a named one at the same hour, and a name of blanks counts as none.
void TestBookings::anySpecialistNeverClashes()
{
    ServiceAppointment any = booking(QString(), QStringLiteral("10:00"), 45);
    QVERIFY(v().saveServiceAppointment(kTenant, any));
    ServiceAppointment again = booking(QStringLiteral("  "), QStringLiteral("10:00"), 45);
    QVERIFY(v().saveServiceAppointment(kTenant, again));
    ServiceAppointment named = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    QVERIFY(v().saveServiceAppointment(kTenant, named));
    QCOMPARE(int(v().loadServiceAppointments(kTenant).size()), 3);
}

// Works because the first save left its id in `a`: the second finds the stored booking by that id,
// leaves it out of the clash test and replaces it instead of adding another.
void TestBookings::resaveDoesNotClashWithItself()
{
    ServiceAppointment a = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    QVERIFY(v().saveServiceAppointment(kTenant, a));
    a.notes = QStringLiteral("Bring own extensions");
    QString error;
    QVERIFY2(v().saveServiceAppointment(kTenant, a, &error), qPrintable(error));
    QCOMPARE(int(v().loadServiceAppointments(kTenant).size()), 1);
    QCOMPARE(v().loadServiceAppointments(kTenant).front().notes, QStringLiteral("Bring own extensions"));
}

void TestBookings::clashMessage_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("message");
    QTest::newRow("named") << "Wanjiku"
                           << "Wanjiku is already booked with Njeri at 10:00 (APT-0001)";
    // The message takes the name from the stored booking, not from the one being saved. The
    // candidate is named here, but the stored name is empty, so the general wording stands in; the
    // clash itself is found through the shared id s1.
    QTest::newRow("by id only") << ""
                                << "Selected specialist is already booked with Njeri at 10:00 (APT-0001)";
}

void TestBookings::clashMessage()
{
    QFETCH(QString, storedName);
    QFETCH(QString, message);
    ServiceAppointment first = booking(storedName, QStringLiteral("10:00"), 45);
    first.staff_id = QStringLiteral("s1");
    QVERIFY(v().saveServiceAppointment(kTenant, first));
    ServiceAppointment second = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:15"), 45);
    second.staff_id = QStringLiteral("s1");
    // Set up after the first save so that it counts only signals from the refused one, which must
    // announce no change.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().saveServiceAppointment(kTenant, second, &error));
    QCOMPARE(error, message);
    QCOMPARE(changed.count(), 0);
}

void TestBookings::defaultsTestedForClash()
{
    ServiceAppointment first =
        booking(QStringLiteral("Wanjiku"), QStringLiteral("09:00"), 45, QStringLiteral("2026-04-10"));
    QVERIFY(v().saveServiceAppointment(kTenant, first));
    ServiceAppointment blank = booking(QStringLiteral("Wanjiku"), QString(), 45, QString());
    // The blank date and start are filled in before the clash test, so this booking lands on the
    // slot taken above. The defaults stay on the caller's object even though the save is refused.
    QVERIFY(!v().saveServiceAppointment(kTenant, blank));
    QCOMPARE(blank.appointment_date, QStringLiteral("2026-04-10"));
    QCOMPARE(blank.start_time, QStringLiteral("09:00"));
}

void TestBookings::appointmentRefused()
{
    ServiceAppointment a = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    a.customer_name = QStringLiteral(" ");
    QVERIFY(!v().saveServiceAppointment(kTenant, a));
    // Built anew so that the empty title is the only thing wrong; with the blank customer name
    // left in, the refusal would prove nothing about the title.
    a = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    a.service_title.clear();
    QVERIFY(!v().saveServiceAppointment(kTenant, a));
    QVERIFY(v().loadServiceAppointments(kTenant).empty());
}

void TestBookings::statusChange()
{
    ServiceAppointment a = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    QVERIFY(v().saveServiceAppointment(kTenant, a));
    QCOMPARE(a.appointment_number, QStringLiteral("APT-0001"));
    QVERIFY(v().setServiceAppointmentStatus(kTenant, a.id, QStringLiteral("completed")));
    QCOMPARE(v().loadServiceAppointments(kTenant).front().status, QStringLiteral("completed"));
    // The slot is free again.
    ServiceAppointment b = booking(QStringLiteral("Wanjiku"), QStringLiteral("10:00"), 45);
    // Same specialist, date and time as the completed booking, which no longer holds the slot. The
    // completed one still counts for numbering, so this becomes APT-0002.
    QVERIFY(v().saveServiceAppointment(kTenant, b));
    QCOMPARE(b.appointment_number, QStringLiteral("APT-0002"));
    // An id that matches no booking makes the call return false.
    QVERIFY(!v().setServiceAppointmentStatus(kTenant, QStringLiteral("nope"), QStringLiteral("cancelled")));
}

// ---- outwork ----

void TestBookings::outworkSaved()
{
    ExternalOutworkOrder o = outwork(1200);
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    QCOMPARE(o.outwork_number, QStringLiteral("OUT-0001"));
    // Three days after the fixed 10 April; the second order shows that a date given by the caller
    // is kept.
    QCOMPARE(o.expected_return_date, QStringLiteral("2026-04-13"));
    QCOMPARE(o.status, QStringLiteral("sent_out"));
    ExternalOutworkOrder dated = outwork(0);
    dated.expected_return_date = QStringLiteral("2026-04-20");
    QVERIFY(v().saveExternalOutworkOrder(kTenant, dated));
    QCOMPARE(dated.expected_return_date, QStringLiteral("2026-04-20"));
    const auto all = v().loadExternalOutworkOrders(kTenant);
    QCOMPARE(int(all.size()), 2);
    // The list comes newest first, so the first order saved is at the back. Comparing the written
    // records covers every field they carry, including those the save filled in on `o`.
    QCOMPARE(writeRecord(all.back()), writeRecord(o));
}

// Vendor and description are both required, and a vendor of blanks counts as missing. Each is
// tried on a fresh order so that one fault is tested at a time.
void TestBookings::outworkRefused()
{
    ExternalOutworkOrder o = outwork(100);
    o.specialist_vendor_name = QStringLiteral("  ");
    QVERIFY(!v().saveExternalOutworkOrder(kTenant, o));
    o = outwork(100);
    o.item_or_work_description.clear();
    QVERIFY(!v().saveExternalOutworkOrder(kTenant, o));
    QVERIFY(v().loadExternalOutworkOrders(kTenant).empty());
}

void TestBookings::receive_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<bool>("billed");
    QTest::newRow("1200 billed") << 1200.0 << true;
    QTest::newRow("no cost") << 0.0 << false;
    // Above zero, yet too small to bill: the order is still received, but no bill is raised.
    QTest::newRow("half a cent") << 0.005 << false;
}

// Receiving succeeds with or without a cost; the cost only decides whether a bill comes with it.
// `bill` is therefore looked at only in the billed case, where it must have been filled in by the
// call.
void TestBookings::receive()
{
    QFETCH(double, cost);
    QFETCH(bool, billed);
    ExternalOutworkOrder o = outwork(cost);
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    ExpenseBill bill;
    QString error;
    QVERIFY2(v().receiveExternalOutworkOrder(kTenant, o.id, &bill, &error), qPrintable(error));
    const ExternalOutworkOrder stored = v().loadExternalOutworkOrders(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("returned_ready"));
    QVERIFY(!stored.returned_at.isEmpty());
    const auto bills = v().listExpenseBills(kTenant, QStringLiteral("bill"));
    if (billed) {
        QCOMPARE(int(bills.size()), 1);
        QCOMPARE(bill.total_amount, 1200.0);
        QCOMPARE(bill.status, QStringLiteral("unpaid"));
        QCOMPARE(bill.expense_account_code, QStringLiteral("5000"));
        QCOMPARE(bill.expense_account_name, QStringLiteral("Sub-Contracted Lab / Outwork Cost"));
        QCOMPARE(bill.vendor_name, QStringLiteral("Optica Lab"));
        // Fourteen days after the fixed 10 April.
        QCOMPARE(bill.due_date, QStringLiteral("2026-04-24"));
        QCOMPARE(bill.notes,
                 QStringLiteral("External Outwork OUT-0001 (Glaze varifocal lenses — Client: Kamau)"));
        // The order keeps the bill's reference, which is the link between the two records; without
        // a bill it stays empty.
        QCOMPARE(stored.bill_ref_number, bill.ref_number);
    } else {
        QVERIFY(bills.empty());
        QVERIFY(stored.bill_ref_number.isEmpty());
    }
}

void TestBookings::receivedOnce()
{
    ExternalOutworkOrder o = outwork(1200);
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    QVERIFY(v().receiveExternalOutworkOrder(kTenant, o.id));
    QString error;
    QVERIFY(!v().receiveExternalOutworkOrder(kTenant, o.id, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Outwork order OUT-0001 has already been received."));
    QVERIFY(!v().receiveExternalOutworkOrder(kTenant, QStringLiteral("nope")));
    // Still the single bill from the first receipt, after a repeated call and one for an unknown
    // order.
    QCOMPARE(int(v().listExpenseBills(kTenant, QStringLiteral("bill")).size()), 1);
}

// Saving an order that is already back must not lose its return, whether the copy saved is up to
// date or stale. `o` is the stale one: it was filled in by the first save and knows nothing of the
// return or the bill.
void TestBookings::editKeepsTheReturn()
{
    ExternalOutworkOrder o = outwork(1200);
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    QVERIFY(v().receiveExternalOutworkOrder(kTenant, o.id));
    const ExternalOutworkOrder received = v().loadExternalOutworkOrders(kTenant).front();

    // Billed at the till from the received copy.
    ExternalOutworkOrder billed = received;
    billed.status = QStringLiteral("billed");
    QVERIFY(v().saveExternalOutworkOrder(kTenant, billed));
    ExternalOutworkOrder stored = v().loadExternalOutworkOrders(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("billed"));
    QCOMPARE(stored.outwork_number, received.outwork_number);
    QCOMPARE(stored.returned_at, received.returned_at);
    QCOMPARE(stored.bill_ref_number, received.bill_ref_number);

    // The page's copy from before the return cannot send it out again.
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    stored = v().loadExternalOutworkOrders(kTenant).front();
    // The stale save is accepted, but the stored status and bill reference win over the copy's.
    // Were the status to fall back to sent_out, the order could be received again and billed
    // twice, which the last two checks rule out.
    QCOMPARE(stored.status, QStringLiteral("billed"));
    QCOMPARE(stored.bill_ref_number, received.bill_ref_number);
    QVERIFY(!v().receiveExternalOutworkOrder(kTenant, o.id));
    QCOMPARE(int(v().listExpenseBills(kTenant, QStringLiteral("bill")).size()), 1);
}

void TestBookings::failedBillReceivesNothing()
{
    ExternalOutworkOrder o = outwork(1200);
    QVERIFY(v().saveExternalOutworkOrder(kTenant, o));
    {
        // The trigger makes every insert into expenses_bills abort, so the receipt fails at its
        // bill. The inner block ends the raw file object's life before the vault is used again.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_bill BEFORE INSERT ON expenses_bills "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!v().receiveExternalOutworkOrder(kTenant, o.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // Order and bill go in together or not at all: with the bill refused, the order must still
    // read as sent out, so that it can be received later.
    QCOMPARE(v().loadExternalOutworkOrders(kTenant).front().status, QStringLiteral("sent_out"));
}

// Supplies a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestBookings)
#include "tst_bookings.moc"
