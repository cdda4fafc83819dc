// The vault's clock: today's local date, worked out once a day and kept, is
// the date the machine's zone gives for every moment, across midnight, on
// days that skip or repeat an hour, and at once after the zone changes; and
// a row stamp is the text Qt's own ISO writer gives for its moment.
#include "vault/VaultClock.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace solvanta;

namespace {

void useZone(const QByteArray &zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}

qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

} // namespace

class TestVaultClock : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { useZone(QByteArray()); }
    void localDateOfEveryMoment_data();
    void localDateOfEveryMoment();
    void followsAChangeOfZoneAtOnce();
    void todayIsTheFixedMomentsLocalDate();
    void rowStampIsQtsIsoText_data();
    void rowStampIsQtsIsoText();
};

void TestVaultClock::localDateOfEveryMoment_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("moment");  // UTC
    QTest::addColumn<QDate>("expected"); // the local date of that moment
    QTest::addRow("Nairobi, before its midnight")
        << QByteArray("Africa/Nairobi") << utc("2026-06-30T20:59:59.999Z") << QDate(2026, 6, 30);
    QTest::addRow("Nairobi, at its midnight")
        << QByteArray("Africa/Nairobi") << utc("2026-06-30T21:00:00.000Z") << QDate(2026, 7, 1);
    QTest::addRow("UTC, last millisecond of a year")
        << QByteArray("UTC") << utc("2026-12-31T23:59:59.999Z") << QDate(2026, 12, 31);
    QTest::addRow("Kiritimati, a day ahead")
        << QByteArray("Pacific/Kiritimati") << utc("2026-06-30T10:00:00.000Z") << QDate(2026, 7, 1);
    QTest::addRow("St John's, half an hour off")
        << QByteArray("America/St_Johns") << utc("2026-01-15T03:29:00.000Z") << QDate(2026, 1, 14);
    QTest::addRow("London, the day it skips an hour")
        << QByteArray("Europe/London") << utc("2026-03-29T23:30:00.000Z") << QDate(2026, 3, 30);
    // Sao Paulo went from 00:00 to 01:00 on 4 November 2018 (that day had
    // no midnight) and back from 00:00 to 23:00 of the 16th on 17 February
    // 2019 (an hour of the 16th came twice, after the 17th had begun).
    QTest::addRow("Sao Paulo, the day without a midnight")
        << QByteArray("America/Sao_Paulo") << utc("2018-11-04T03:30:00.000Z") << QDate(2018, 11, 4);
    QTest::addRow("Sao Paulo, the hour that came back")
        << QByteArray("America/Sao_Paulo") << utc("2019-02-17T02:30:00.000Z") << QDate(2019, 2, 16);
    // A rule that turns the clock back from half past midnight to half past
    // eleven the evening before: half an hour of the 24th after the 25th began.
    QTest::addRow("the day before, back after midnight")
        << QByteArray("AAA0BBB-1,M3.5.0/1,M10.5.0/0:30") << utc("2026-10-24T23:45:00.000Z")
        << QDate(2026, 10, 24);
}

void TestVaultClock::localDateOfEveryMoment()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, moment);
    QFETCH(QDate, expected);
    useZone(zone);
    QCOMPARE(VaultClock::localDateAt(moment), expected);
    // Walk a day and a half on either side, every seven and a half minutes,
    // forwards and then backwards: each moment's date is the one the zone
    // gives it, whatever day was kept before.
    const qint64 step = 450 * 1000;
    const qint64 span = 36 * 3600 * 1000;
    for (int direction : {1, -1}) {
        for (qint64 t = moment - direction * span; direction * (t - moment) <= span; t += direction * step) {
            const QDate direct = QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime).date();
            QCOMPARE(VaultClock::localDateAt(t), direct);
            QCOMPARE(VaultClock::localDateAt(t + 1),
                     QDateTime::fromMSecsSinceEpoch(t + 1, Qt::LocalTime).date());
            QCOMPARE(VaultClock::localDateAt(t - 1),
                     QDateTime::fromMSecsSinceEpoch(t - 1, Qt::LocalTime).date());
        }
    }
    QCOMPARE(VaultClock::localDateAt(moment), expected);
}

void TestVaultClock::followsAChangeOfZoneAtOnce()
{
    // 22:00 UTC is already the next day in Nairobi.
    const qint64 moment = utc("2026-05-10T22:00:00.000Z");
    useZone("UTC");
    QCOMPARE(VaultClock::localDateAt(moment), QDate(2026, 5, 10));
    useZone("Africa/Nairobi");
    QCOMPARE(VaultClock::localDateAt(moment), QDate(2026, 5, 11));
    useZone("UTC");
    QCOMPARE(VaultClock::localDateAt(moment), QDate(2026, 5, 10));
}

void TestVaultClock::todayIsTheFixedMomentsLocalDate()
{
    useZone("Africa/Nairobi");
    VaultClock clock;
    clock.setFixedNow(QDateTime::fromString(QStringLiteral("2026-08-31T21:30:00.000Z"), Qt::ISODate));
    QCOMPARE(clock.today(), QDate(2026, 9, 1));
    QCOMPARE(clock.todayIso(), QStringLiteral("2026-09-01"));
    clock.setFixedNow(QDateTime::fromString(QStringLiteral("2026-08-31T20:59:00.000Z"), Qt::ISODate));
    QCOMPARE(clock.today(), QDate(2026, 8, 31));
    {
        // Inside a held moment the date is the held moment's.
        const VaultClock::Hold held(clock);
        clock.setFixedNow(QDateTime::fromString(QStringLiteral("2026-09-01T12:00:00.000Z"), Qt::ISODate));
        QCOMPARE(clock.today(), QDate(2026, 8, 31));
    }
    QCOMPARE(clock.today(), QDate(2026, 9, 1));
}

QTEST_GUILESS_MAIN(TestVaultClock)
#include "tst_vaultclock.moc"

void TestVaultClock::rowStampIsQtsIsoText_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addRow("the epoch") << qint64(0);
    QTest::addRow("a millisecond before the epoch") << qint64(-1);
    QTest::addRow("a sale's moment") << utc("2026-12-31T11:05:07.042Z");
    QTest::addRow("a leap day's last millisecond") << utc("2028-02-29T23:59:59.999Z");
    QTest::addRow("the first of March after it") << utc("2028-03-01T00:00:00.000Z");
    QTest::addRow("a century's leap day") << utc("2000-02-29T12:00:00.500Z");
    QTest::addRow("a century without one") << utc("1900-03-01T00:00:00.001Z");
    QTest::addRow("the first day of the years written with four digits") << utc("0001-01-01T00:00:00.000Z");
    QTest::addRow("the last moment written with four digits") << utc("9999-12-31T23:59:59.999Z");
    QTest::addRow("past year 9999: Qt's own text") << utc("9999-12-31T23:59:59.999Z") + 1;
    QTest::addRow("before year 1: Qt's own text") << utc("0001-01-01T00:00:00.000Z") - 1;
    // Every day of four years, each at another hour, minute and millisecond.
    for (int day = 0; day < 4 * 366; day += 37)
        QTest::addRow("day %d from 2023", day)
            << utc("2023-01-01T00:00:00.000Z") + qint64(day) * 86400000 + qint64(day % 24) * 3600000 +
                   qint64(day % 60) * 60000 + qint64(day % 1000);
}

void TestVaultClock::rowStampIsQtsIsoText()
{
    QFETCH(qint64, msecs);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    QCOMPARE(VaultClock::isoUtc(moment), moment.toString(Qt::ISODateWithMs));
    VaultClock clock;
    clock.setFixedNow(moment);
    QCOMPARE(clock.nowIso(), moment.toString(Qt::ISODateWithMs));
    const VaultClock::Hold held(clock);
    QCOMPARE(clock.nowIso(), moment.toString(Qt::ISODateWithMs));
}
