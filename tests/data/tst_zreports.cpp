/*
 * Exercises the vault's fiscal closures against a real database: what a save fills in, what it
 * stores and what it queues for syncing. Except for the closed-vault case, each test opens a
 * FreshVault of its own, so numbers and grand totals start from nothing each time. A report is
 * built by closing(), completed in place by saveZReport and read back through listZReports.
 * RawVaultFile opens the same database file beside the vault, to look at a stored row or to damage
 * it. The second argument of saveZReport decides whether an outbox entry is written with the
 * report.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/ZReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Leaves tenant_id, z_number and period_end unset for the save to fill in. The two grand totals
// are deliberately absurd: after closing(5000) on an empty vault they must read 0 and 5000, not
// 123456 and 654321.
ZReport closing(double gross)
{
    ZReport r;
    r.z_seq = 0; // let the vault number it
    r.period_start = QStringLiteral("2026-03-01T05:00:00Z");
    r.closed_by = QStringLiteral("Amina");
    r.gross_sales = gross;
    r.cash_sales = gross / 2;
    r.tx_count = 12;
    r.first_doc_no = QStringLiteral("RCP-202603-0001");
    r.last_doc_no = QStringLiteral("RCP-202603-0012");
    r.prev_grand_total = 123456; // ignored: the chain decides
    r.new_grand_total = 654321;
    return r;
}

} // namespace

class TestZReports : public QObject {
    Q_OBJECT

private slots:
    void firstClosure();
    void chainContinues();
    void callerNumberKeptButNeverRepeated();
    void periodStart();
    void openingFloat_data();
    void openingFloat();
    void unreadablePayloadListsZeroFigures();
    void closedVault();
};

void TestZReports::firstClosure()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Both spies are attached after the vault is open, so signals sent while opening can't be
    // counted as the save's.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    ZReport r = closing(5000);
    QVERIFY(fresh->saveZReport(r, true));
    QCOMPARE(r.z_seq, 1);
    QCOMPARE(r.z_number, QStringLiteral("Z-0001"));
    QCOMPARE(r.tenant_id, kTenant);
    QCOMPARE(r.prev_grand_total, 0.0);
    QCOMPARE(r.new_grand_total, 5000.0);
    // closing() gives no end of period, so the save takes the moment of creation for it.
    QCOMPARE(r.period_end, r.created_at);
    // The report and its outbox entry are two writes but are announced as one change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(committed.at(0).at(0).toString(), QStringLiteral("Fiscal Z-0001 closed & sealed"));

    const std::vector<ZReport> list = fresh->listZReports(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0], r);

    const std::vector<SyncOutboxEntry> outbox = fresh->listOutbox(kTenant, true);
    QCOMPARE(outbox.size(), std::size_t(1));
    QCOMPARE(outbox[0].entity_type, QStringLiteral("z_report"));
    QCOMPARE(outbox[0].operation, QStringLiteral("create"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox[0].payload.toUtf8()).object();
    // The closure as synced, key by key (no id).
    const QStringList keys = {
        "bank_sales",    "card_sales",     "cash_sales",    "closed_by",        "counted_cash",
        "currency",      "discount_total", "expected_cash", "first_doc_no",     "gross_sales",
        "last_doc_no",   "mpesa_sales",    "net_sales",     "new_grand_total",  "notes",
        "opening_float", "period_end",     "period_start",  "prev_grand_total", "refunds_total",
        "tax_total",     "tx_count",       "variance_cash", "z_number",         "z_seq"};
    // QJsonObject returns its keys sorted, so a field added to the synced closure belongs at its
    // alphabetical place in the list. The tenant and the creation time aren't part of the payload
    // either.
    QCOMPARE(payload.keys(), keys);
    QVERIFY(!payload.contains(QLatin1String("id")));
    QCOMPARE(payload.value(QLatin1String("z_number")).toString(), QStringLiteral("Z-0001"));
    QCOMPARE(payload.value(QLatin1String("new_grand_total")).toDouble(), 5000.0);

    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QVERIFY(raw.value(QStringLiteral("SELECT payload_enc FROM z_reports;")).startsWith(QLatin1String("ENC1:")));

    // Reports are inserted once.
    QVERIFY(!fresh->saveZReport(r, false));
    // r still carries number 1 from the first save, so saving it again is a repeat, not a new
    // closure.
    QCOMPARE(fresh->listZReports(kTenant).size(), std::size_t(1));
}

void TestZReports::chainContinues()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Each pass builds a new report with z_seq 0. The totals run 300, 500, 900, so the fourth
    // closure of 250 starts at 900 and ends at 1150.
    for (double gross : {300.0, 200.0, 400.0}) {
        ZReport r = closing(gross);
        QVERIFY(fresh->saveZReport(r, false));
    }
    QCOMPARE(fresh->listZReports(kTenant).at(0).new_grand_total, 900.0);
    ZReport fourth = closing(250);
    QVERIFY(fresh->saveZReport(fourth, false));
    QCOMPARE(fourth.z_number, QStringLiteral("Z-0004"));
    QCOMPARE(fourth.prev_grand_total, 900.0);
    QCOMPARE(fourth.new_grand_total, 1150.0);
    const std::vector<ZReport> list = fresh->listZReports(kTenant);
    QCOMPARE(list.size(), std::size_t(4));
    QCOMPARE(list[0].z_seq, 4); // highest first
    QCOMPARE(list[3].z_seq, 1);
    QVERIFY(fresh->listZReports(QString()).empty());
}

void TestZReports::callerNumberKeptButNeverRepeated()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    ZReport given = closing(100);
    // A number other than 0 is kept, and the numbering goes on from it: the next report is 13, not
    // 2. The grand total chain runs across the gap as well, from 100.
    given.z_seq = 12;
    given.z_number = QStringLiteral("Z-0012");
    QVERIFY(fresh->saveZReport(given, false));
    QCOMPARE(given.z_seq, 12);
    QCOMPARE(given.z_number, QStringLiteral("Z-0012"));

    ZReport next = closing(50);
    QVERIFY(fresh->saveZReport(next, false));
    QCOMPARE(next.z_number, QStringLiteral("Z-0013"));
    QCOMPARE(next.prev_grand_total, 100.0);

    // Attached after the two good saves, so a count of 0 speaks for the refused one alone.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    ZReport repeat = closing(10);
    repeat.z_seq = 12;
    repeat.z_number = QStringLiteral("Z-0012");
    QString error;
    QVERIFY(!fresh->saveZReport(repeat, true, &error));
    QCOMPARE(error, QStringLiteral("Z-0012 is already sealed; a Z report is stored only once."));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fresh->listZReports(kTenant).size(), std::size_t(2));
    // The two good saves passed false, so a pending entry here could come only from the refused
    // save, which asked for one.
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
}

void TestZReports::periodStart()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QDate today(2026, 3, 2);
    // Midnight is local time turned to UTC, worked out on the machine running the test so that it
    // holds in any zone. Three hours east of UTC it is 2026-03-01T21:00:00Z.
    const QString midnight = QDateTime(today, QTime(0, 0)).toUTC().toString(Qt::ISODate);
    QCOMPARE(fresh->currentZPeriodStart(kTenant, today), midnight);
    // Without a date the call takes the day from the vault's own clock, so 15:30 must still lead
    // back to that day's midnight.
    fresh->setFixedNow(QDateTime(today, QTime(15, 30)));
    QCOMPARE(fresh->currentZPeriodStart(kTenant), midnight);
    QVERIFY(midnight.endsWith(QLatin1Char('Z')));
    QVERIFY(!midnight.contains(QLatin1Char('.')));

    ZReport r = closing(10);
    // An end of period given by the caller is kept to the millisecond and becomes the start of the
    // next period. Another tenant still starts at midnight.
    r.period_end = QStringLiteral("2026-03-02T18:30:00.250Z");
    QVERIFY(fresh->saveZReport(r, false));
    QCOMPARE(fresh->currentZPeriodStart(kTenant, today), QStringLiteral("2026-03-02T18:30:00.250Z"));
    QCOMPARE(fresh->currentZPeriodStart(QStringLiteral("other-shop"), today), midnight);
}

void TestZReports::openingFloat_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<double>("readBack");
    QTest::addRow("whole amount") << 1500.0 << "1500.00" << 1500.0;
    QTest::addRow("rounded to cents") << 1234.567 << "1234.57" << 1234.57;
    QTest::addRow("zero") << 0.0 << "0.00" << 0.0;
    // A negative, NaN or infinite float is refused and stores nothing
    // (tst_openingfloatbounds).
}

void TestZReports::openingFloat()
{
    QFETCH(double, amount);
    QFETCH(QString, storedText);
    QFETCH(double, readBack);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // A float that was never set reads as 0.
    QCOMPARE(fresh->openingFloat(), 0.0);
    QVERIFY(fresh->setOpeningFloat(amount));
    // The amount is kept as text with two decimals under a key ending in the tenant, so 1234.567
    // is rounded on the way in and reads back as 1234.57.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("register_opening_float_") + kTenant), storedText);
    QCOMPARE(fresh->openingFloat(), readBack);
}

void TestZReports::unreadablePayloadListsZeroFigures()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    ZReport r = closing(700);
    QVERIFY(fresh->saveZReport(r, false));
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    // Keeps the ENC1: prefix of a real row but puts nothing readable behind it. Number and cashier
    // still list afterwards, so they don't depend on the payload; the figures do and fall to 0.
    QVERIFY(raw.exec(QStringLiteral("UPDATE z_reports SET payload_enc = 'ENC1:AAAA';")));
    const std::vector<ZReport> list = fresh->listZReports(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].z_number, QStringLiteral("Z-0001"));
    QCOMPARE(list[0].closed_by, QStringLiteral("Amina"));
    QCOMPARE(list[0].gross_sales, 0.0);
    QCOMPARE(list[0].tx_count, 0);
}

void TestZReports::closedVault()
{
    // No open() on purpose.
    VaultDatabase closed;
    ZReport r = closing(1);
    const ZReport before = r;
    QVERIFY(!closed.saveZReport(r, true));
    // A refused save must leave the caller's report untouched, with z_seq still 0, so the same
    // object can be saved later.
    QCOMPARE(r, before);
    QVERIFY(closed.listZReports(kTenant).empty());
    QCOMPARE(closed.openingFloat(), 0.0);
}

QTEST_GUILESS_MAIN(TestZReports)
#include "tst_zreports.moc"
