// Shifts belong to who works the till: with the owner and a cashier both
// clocked in, each sale is filed under the shift of the member who made it,
// the open shift found is the operator's own, a clock-out without an id
// closes only that one, and the register readings list every member who sold.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "vault/SqlHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QDateTime kOpening = QDateTime(QDate(2026, 3, 10), QTime(6, 0), Qt::UTC);

const QString kOwnerId = QStringLiteral("u-owner");
const QString kOwnerName = QStringLiteral("Grace Wanjiku");
const QString kCashierId = QStringLiteral("m-brian");
const QString kCashierName = QStringLiteral("Brian Otieno");
const QString kOtherId = QStringLiteral("m-faith");
const QString kOtherName = QStringLiteral("Faith Njeri");

QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

const RegisterStaffSales *sellerNamed(const std::vector<RegisterStaffSales> &list, const QString &name)
{
    for (const RegisterStaffSales &s : list)
        if (s.staffName == name) return &s;
    return nullptr;
}

QStringList sellerNames(const std::vector<RegisterStaffSales> &list)
{
    QStringList names;
    for (const RegisterStaffSales &s : list) names << s.staffName;
    return names;
}

} // namespace

class TestShiftOwner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saleLandsUnderTheSellersShift_data();
    void saleLandsUnderTheSellersShift();
    void ownersSaleStaysOnTheOwnersShift();
    void sellerWithoutAShiftFilesNoShift();
    void callerCannotFileAnotherShift();
    void staffSignInFindsOnlyTheirShift();
    void clockOutWithoutIdClosesOnlyTheOperatorsShift();
    void registerListsEveryMemberWhoSold();
    void sealedClosureListsItsOwnSellers();
    void nextSaleSeesWhatChangedSinceTheLast_data();
    void nextSaleSeesWhatChangedSinceTheLast();

private:
    VaultDatabase &v() { return **m_fresh; }
    QString tenant() { return v().currentTenantId(); }
    void addMember(const QString &id, const QString &name, const QString &role = QStringLiteral("cashier"));
    // The owner's shift and the cashier's, opened in the given order; the
    // one opened last is the one the active-shift key names.
    void clockInBoth(bool ownerLast, QString *ownerShift, QString *cashierShift);
    FinancialDocument sell(double price, const QString &metadata = QString());
    void advance(int minutes) { v().setFixedNow(v().clock().currentUtc().addSecs(minutes * 60)); }
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    int m_sales = 0;
};

void TestShiftOwner::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(kOpening);
    UserProfile owner;
    owner.id = kOwnerId;
    owner.tenant_id = tenant();
    owner.name = kOwnerName;
    owner.email = QStringLiteral("grace@acme.test");
    owner.role = QStringLiteral("owner");
    owner.permissions = QStringList{QStringLiteral("*")};
    v().saveUserProfile(owner);
    v().ensureBuiltInRoles(tenant());
    addMember(kCashierId, kCashierName);
    addMember(kOtherId, kOtherName);
    InventoryItem soda;
    soda.id = QStringLiteral("soda");
    soda.tenant_id = tenant();
    soda.name = QStringLiteral("Soda 500ml");
    soda.unit_price = 100;
    soda.stock_qty = 1000;
    soda.is_taxable = false;
    soda.tax_rate = 0;
    QVERIFY(v().saveInventoryItem(soda, false));
    m_sales = 0;
}

void TestShiftOwner::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestShiftOwner::addMember(const QString &id, const QString &name, const QString &role)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = tenant();
    m.name = name;
    m.role_id = role;
    m.role_name = role.left(1).toUpper() + role.mid(1);
    m.position = m.role_name;
    m.status = QStringLiteral("active");
    QVERIFY(v().saveStaffMember(m, false));
}

void TestShiftOwner::clockInBoth(bool ownerLast, QString *ownerShift, QString *cashierShift)
{
    // The owner clocks in under their own name, as the check-in's owner
    // entry does; the cashier under their member id.
    if (ownerLast) {
        *cashierShift = v().clockInShift(kCashierId, kCashierName, 2000).id;
        advance(5);
        *ownerShift = v().clockInShift(QString(), kOwnerName, -1).id;
    } else {
        *ownerShift = v().clockInShift(QString(), kOwnerName, 2000).id;
        advance(5);
        *cashierShift = v().clockInShift(kCashierId, kCashierName, -1).id;
    }
    advance(5);
}

FinancialDocument TestShiftOwner::sell(double price, const QString &metadata)
{
    InventoryItem soda;
    for (const InventoryItem &i : v().listInventoryItems(tenant(), false))
        if (i.id == QLatin1String("soda")) soda = i;
    soda.unit_price = price;
    CartLine line;
    line.item = soda;
    line.qty = 1;
    FinancialDocument doc;
    doc.tenant_id = tenant();
    doc.payment_method = QStringLiteral("Cash");
    doc.metadata = metadata;
    QString error;
    if (!v().postTillSale(doc, {line}, &error)) qWarning("sale refused: %s", qPrintable(error));
    ++m_sales;
    advance(1);
    return doc;
}

void TestShiftOwner::saleLandsUnderTheSellersShift_data()
{
    QTest::addColumn<bool>("ownerLast");
    QTest::addRow("owner clocked in first") << false;
    QTest::addRow("owner clocked in last") << true;
}

void TestShiftOwner::saleLandsUnderTheSellersShift()
{
    QFETCH(bool, ownerLast);
    QString ownerShift, cashierShift;
    clockInBoth(ownerLast, &ownerShift, &cashierShift);
    QVERIFY(ownerShift != cashierShift);

    // The owner hands the till to the cashier.
    v().setActiveOperatorStaffId(kCashierId);
    AttendanceRecord active;
    QVERIFY(v().findActiveShift(&active));
    QCOMPARE(active.id, cashierShift);
    QCOMPARE(active.staff_name, kCashierName);

    const FinancialDocument doc = sell(250);
    QVERIFY(!doc.doc_number.isEmpty());
    QCOMPARE(metaOf(doc).value("shift_id").toString(), cashierShift);
    QCOMPARE(metaOf(doc).value("cashier_id").toString(), kCashierId);
    QCOMPARE(metaOf(doc).value("cashier_name").toString(), kCashierName);
    // As stored, not only as returned.
    FinancialDocument stored;
    for (const FinancialDocument &d : v().listDocuments(tenant(), QString()))
        if (d.id == doc.id) stored = d;
    QCOMPARE(metaOf(stored).value("shift_id").toString(), cashierShift);
    QCOMPARE(metaOf(stored).value("cashier_name").toString(), kCashierName);
}

void TestShiftOwner::ownersSaleStaysOnTheOwnersShift()
{
    // The cashier's clock-in names the newest shift here; the owner, back at
    // the till, still sells under their own.
    QString ownerShift, cashierShift;
    clockInBoth(false, &ownerShift, &cashierShift);
    v().setActiveOperatorStaffId(QString());
    AttendanceRecord active;
    QVERIFY(v().findActiveShift(&active));
    QCOMPARE(active.id, ownerShift);
    QCOMPARE(active.staff_name, kOwnerName);

    const FinancialDocument doc = sell(300);
    QCOMPARE(metaOf(doc).value("shift_id").toString(), ownerShift);
    QCOMPARE(metaOf(doc).value("cashier_id").toString(), kOwnerId);
    QCOMPARE(metaOf(doc).value("cashier_name").toString(), kOwnerName);
}

void TestShiftOwner::sellerWithoutAShiftFilesNoShift()
{
    // Only the owner is clocked in; Faith sells without a shift of her own,
    // so the sale names her and no shift at all.
    const QString ownerShift = v().clockInShift(QString(), kOwnerName, 0).id;
    advance(5);
    v().setActiveOperatorStaffId(kOtherId);
    QVERIFY(!v().findActiveShift());
    const FinancialDocument doc = sell(120);
    QVERIFY(!metaOf(doc).contains("shift_id"));
    QCOMPARE(metaOf(doc).value("cashier_id").toString(), kOtherId);
    QCOMPARE(metaOf(doc).value("cashier_name").toString(), kOtherName);
    // The owner's shift is still open and still theirs.
    v().setActiveOperatorStaffId(QString());
    AttendanceRecord active;
    QVERIFY(v().findActiveShift(&active));
    QCOMPARE(active.id, ownerShift);
}

void TestShiftOwner::callerCannotFileAnotherShift()
{
    QString ownerShift, cashierShift;
    clockInBoth(true, &ownerShift, &cashierShift);
    v().setActiveOperatorStaffId(kCashierId);
    // What the till sends does not decide whose sale it is.
    const QJsonObject claimed{{"shift_id", ownerShift}, {"cashier_id", kOwnerId}, {"cashier_name", kOwnerName},
                              {"salesperson_id", kOtherId}};
    const FinancialDocument doc = sell(80, QString::fromUtf8(QJsonDocument(claimed).toJson(QJsonDocument::Compact)));
    QCOMPARE(metaOf(doc).value("shift_id").toString(), cashierShift);
    QCOMPARE(metaOf(doc).value("cashier_id").toString(), kCashierId);
    QCOMPARE(metaOf(doc).value("cashier_name").toString(), kCashierName);
    // The sales rep is another matter and stays as given.
    QCOMPARE(metaOf(doc).value("salesperson_id").toString(), kOtherId);

    // Without a shift of the seller's own, a claimed shift id is dropped.
    v().setActiveOperatorStaffId(kOtherId);
    const FinancialDocument other = sell(80, QString::fromUtf8(QJsonDocument(claimed).toJson(QJsonDocument::Compact)));
    QVERIFY(!metaOf(other).contains("shift_id"));
    QCOMPARE(metaOf(other).value("cashier_id").toString(), kOtherId);
}

void TestShiftOwner::staffSignInFindsOnlyTheirShift()
{
    // The cashier signs in with a staff account of their own, the owner's
    // shift from this morning still open (and the newest one here).
    QString ownerShift, cashierShift;
    clockInBoth(true, &ownerShift, &cashierShift);
    UserProfile staff;
    staff.id = QStringLiteral("staff:") + kCashierId;
    staff.tenant_id = tenant();
    staff.name = kCashierName;
    staff.role = QStringLiteral("cashier");
    v().saveUserProfile(staff);
    AttendanceRecord active;
    QVERIFY(v().findActiveShift(&active));
    QCOMPARE(active.id, cashierShift);
    QCOMPARE(metaOf(sell(90)).value("shift_id").toString(), cashierShift);

    // Faith signs in the same way with no shift: the owner's is not offered.
    staff.id = QStringLiteral("staff:") + kOtherId;
    staff.name = kOtherName;
    v().saveUserProfile(staff);
    QVERIFY(!v().findActiveShift(&active));
}

void TestShiftOwner::clockOutWithoutIdClosesOnlyTheOperatorsShift()
{
    QString ownerShift, cashierShift;
    clockInBoth(true, &ownerShift, &cashierShift);
    auto isOpen = [this](const QString &id) {
        for (const AttendanceRecord &a : v().listAttendances(tenant()))
            if (a.id == id) return a.check_out.isEmpty();
        return false;
    };
    // Faith works the till with no shift: nothing of anyone else's closes.
    v().setActiveOperatorStaffId(kOtherId);
    QVERIFY(!v().clockOutShift());
    QVERIFY(isOpen(ownerShift));
    QVERIFY(isOpen(cashierShift));

    v().setActiveOperatorStaffId(kCashierId);
    QVERIFY(v().clockOutShift());
    QVERIFY(!isOpen(cashierShift));
    QVERIFY(isOpen(ownerShift));
    // The owner's shift still names the active-shift key and is still theirs.
    v().setActiveOperatorStaffId(QString());
    AttendanceRecord active;
    QVERIFY(v().findActiveShift(&active));
    QCOMPARE(active.id, ownerShift);
}

void TestShiftOwner::registerListsEveryMemberWhoSold()
{
    QString ownerShift, cashierShift;
    clockInBoth(false, &ownerShift, &cashierShift);
    v().setActiveOperatorStaffId(kCashierId);
    sell(250);
    sell(150);
    v().setActiveOperatorStaffId(QString());
    sell(300);
    // Faith sold too, without a shift of her own.
    v().setActiveOperatorStaffId(kOtherId);
    sell(75);

    const ZFigures x = v().computeZFigures(QString(), QString(), -1);
    QCOMPARE(x.report.tx_count, 4);
    QCOMPARE(x.report.gross_sales, 775.0);
    QCOMPARE(sellerNames(x.staffSales), (QStringList{kCashierName, kOtherName, kOwnerName}));
    const RegisterStaffSales *brian = sellerNamed(x.staffSales, kCashierName);
    QVERIFY(brian);
    QCOMPARE(brian->staffId, kCashierId);
    QCOMPARE(brian->txCount, 2);
    QCOMPARE(brian->grossSales, 400.0);
    const RegisterStaffSales *grace = sellerNamed(x.staffSales, kOwnerName);
    QVERIFY(grace);
    QCOMPARE(grace->staffId, kOwnerId);
    QCOMPARE(grace->txCount, 1);
    QCOMPARE(grace->grossSales, 300.0);
    QCOMPARE(sellerNamed(x.staffSales, kOtherName)->grossSales, 75.0);

    // A sale the owner voids is no taking of its seller's either.
    v().setActiveOperatorStaffId(QString());
    FinancialDocument last;
    for (const FinancialDocument &d : v().listDocuments(tenant(), QString()))
        if (metaOf(d).value("cashier_id").toString() == kOtherId) last = d;
    last.status = QStringLiteral("void");
    QString error;
    QVERIFY2(v().saveDocument(last, false, &error), qPrintable(error));
    const ZFigures after = v().computeZFigures(QString(), QString(), -1);
    QCOMPARE(sellerNames(after.staffSales), (QStringList{kCashierName, kOwnerName}));
}

void TestShiftOwner::sealedClosureListsItsOwnSellers()
{
    QString ownerShift, cashierShift;
    clockInBoth(false, &ownerShift, &cashierShift);
    v().setActiveOperatorStaffId(kCashierId);
    sell(250);
    v().setActiveOperatorStaffId(QString());
    sell(300);

    ZReport z = v().computeZReport(kOwnerName, QString(), -1);
    QString error;
    QVERIFY2(v().saveZReport(z, false, &error), qPrintable(error));
    advance(10);

    // After the closure only Faith sells: the next period lists her alone,
    // the sealed one still lists the two who sold in it.
    v().setActiveOperatorStaffId(kOtherId);
    sell(60);
    const ZFigures next = v().computeZFigures(QString(), QString(), -1);
    QCOMPARE(sellerNames(next.staffSales), QStringList{kOtherName});
    QCOMPARE(next.staffSales.front().txCount, 1);

    ZReport sealed;
    for (const ZReport &r : v().listZReports(tenant()))
        if (r.id == z.id) sealed = r;
    QVERIFY(!sealed.id.isEmpty());
    const std::vector<RegisterStaffSales> sellers = v().computeSealedZStaffSales(sealed);
    QCOMPARE(sellerNames(sellers), (QStringList{kCashierName, kOwnerName}));
    QCOMPARE(sellerNamed(sellers, kCashierName)->grossSales, 250.0);
    QCOMPARE(sellerNamed(sellers, kOwnerName)->grossSales, 300.0);
}

// Each sale asks who works the till and their open shift; the answer may be
// kept between sales, so one sale follows another here with one change in
// between that must show in the second: a clock-out, a clock-in, the till
// handed over, a renamed member, a shift closed by another connection to
// the file, the day turning, the signed-in account changing.
enum class Between { ClockOut, ClockInAgain, HandOver, Renamed, ClosedElsewhere, NextDay, OtherAccount };
Q_DECLARE_METATYPE(Between)

void TestShiftOwner::nextSaleSeesWhatChangedSinceTheLast_data()
{
    QTest::addColumn<Between>("change");
    QTest::addColumn<bool>("onCashierShift"); // else on no shift (or the one clocked in between)
    QTest::addColumn<QString>("cashierName");
    QTest::addRow("clock-out") << Between::ClockOut << false << kOwnerName;
    QTest::addRow("clock-in again") << Between::ClockInAgain << false << kOwnerName;
    QTest::addRow("till handed to the cashier") << Between::HandOver << true << kCashierName;
    QTest::addRow("cashier renamed") << Between::Renamed << true << QStringLiteral("Brian O. Otieno");
    QTest::addRow("shift closed by another connection") << Between::ClosedElsewhere << false << kOwnerName;
    QTest::addRow("the next day") << Between::NextDay << false << kOwnerName;
    QTest::addRow("the cashier signs in") << Between::OtherAccount << true << kCashierName;
}

void TestShiftOwner::nextSaleSeesWhatChangedSinceTheLast()
{
    QFETCH(Between, change);
    QFETCH(bool, onCashierShift);
    QFETCH(QString, cashierName);
    QString ownerShift, cashierShift;
    clockInBoth(false, &ownerShift, &cashierShift);
    if (change == Between::Renamed) v().setActiveOperatorStaffId(kCashierId);
    if (change == Between::NextDay) {
        // Without the key a shift counts on the day it began only.
        v().deleteSecureValue(QStringLiteral("active_shift_attendance_id"));
    }
    const FinancialDocument before = sell(100);
    QCOMPARE(metaOf(before).value("shift_id").toString(),
             change == Between::Renamed ? cashierShift : ownerShift);

    QString expectedShift = onCashierShift ? cashierShift : QString();
    switch (change) {
    case Between::ClockOut:
        QVERIFY(v().clockOutShift(ownerShift));
        break;
    case Between::ClockInAgain:
        QVERIFY(v().clockOutShift(ownerShift));
        expectedShift = v().clockInShift(QString(), kOwnerName, -1).id;
        break;
    case Between::HandOver:
        v().setActiveOperatorStaffId(kCashierId);
        break;
    case Between::Renamed: {
        // Written to the member's row by another writer than the staff
        // page (a cashier may not edit the team), the session unchanged.
        QMutexLocker lock(&v().mutex());
        SqlStatement rename(v().connection(), "UPDATE staff_members SET name = ? WHERE id = ?;");
        rename.bind(1, cashierName).bind(2, kCashierId);
        QVERIFY(rename.exec());
        break;
    }
    case Between::ClosedElsewhere: {
        // Another program on the same file (a second window opened anyway).
        VaultDatabase other;
        VaultOpenOptions anyway;
        anyway.openAnyway = true;
        QString error;
        QVERIFY2(other.open(m_fresh->folder(), anyway, &error), qPrintable(error));
        other.setFixedNow(v().clock().currentUtc());
        QVERIFY(other.clockOutShift(ownerShift));
        other.close();
        break;
    }
    case Between::NextDay:
        v().setFixedNow(kOpening.addDays(1));
        break;
    case Between::OtherAccount: {
        UserProfile staff;
        staff.id = QStringLiteral("staff:") + kCashierId;
        staff.tenant_id = tenant();
        staff.name = kCashierName;
        staff.role = QStringLiteral("cashier");
        v().saveUserProfile(staff);
        break;
    }
    }
    const FinancialDocument after = sell(100);
    QCOMPARE(metaOf(after).value("shift_id").toString(), expectedShift);
    QCOMPARE(metaOf(after).value("cashier_name").toString(), cashierName);
    AttendanceRecord active;
    QCOMPARE(v().findActiveShift(&active), !expectedShift.isEmpty());
    if (!expectedShift.isEmpty()) QCOMPARE(active.id, expectedShift);
}

QTEST_GUILESS_MAIN(TestShiftOwner)
#include "tst_shiftowner.moc"
