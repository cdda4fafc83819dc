// The figures the inventory page's gate desks show beside a record: when a
// vessel's pressure test runs out, how far an engine ran and what it burnt,
// when its next service falls due, and the day a treated animal's milk and
// meat are safe again — read the same way whatever a stored record holds.
#include "data/desks/InventoryDeskFigures.h"

#include "records/industry/EquipmentRuntimeMeterLog.h"
#include "records/industry/SerializedCylinder.h"
#include "records/industry/VeterinaryVaccinationCard.h"

#include <QtTest>

using namespace solvanta;

namespace {

const QDate kToday(2026, 3, 2);

} // namespace

class TestInventoryDeskFigures : public QObject {
    Q_OBJECT

private slots:
    void hydroTest_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("mark");
        QTest::newRow("yesterday") << "2026-03-01" << true << " [EXPIRED]";
        QTest::newRow("today is still in date") << "2026-03-02" << false << " (0d)";
        QTest::newRow("five years on, one leap day between") << "2031-03-02" << false << " (1826d)";
        // A stored text that is no date never blocks a dispatch; it counts a year.
        QTest::newRow("not a date") << "next March" << false << " (365d)";
        QTest::newRow("empty") << "" << false << " (365d)";
        QTest::newRow("a timestamp reads by its day") << "2026-02-27T08:00:00Z" << true << " [EXPIRED]";
    }
    void hydroTest()
    {
        QFETCH(QString, due);
        QFETCH(bool, expired);
        QFETCH(QString, mark);
        SerializedCylinder vessel;
        vessel.next_hydro_test_date = due;
        QCOMPARE(hydroTestExpired(vessel, kToday), expired);
        QCOMPARE(hydroTestMark(vessel, kToday), mark);
    }

    void runtime_data()
    {
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("fuel");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("burn");
        QTest::addColumn<QString>("status");
        QTest::newRow("the form's presets, service not done") << 1000.0 << 1260.0 << 520.0 << 1250.0 << 260.0 << 2.0
                                                            << "OVERDUE SERVICE!";
        QTest::newRow("serviced at the reading") << 1000.0 << 1260.0 << 520.0 << 1510.0 << 260.0 << 2.0
                                                 << "Next @ 1,510h";
        QTest::newRow("due exactly at the reading") << 1200.0 << 1250.0 << 50.0 << 1250.0 << 50.0 << 1.0
                                                    << "OVERDUE SERVICE!";
        // A meter that did not move burns nothing per hour, rather than dividing by nothing.
        QTest::newRow("meter unmoved") << 1260.0 << 1260.0 << 40.0 << 1510.0 << 0.0 << 0.0 << "Next @ 1,510h";
        QTest::newRow("meter wound back") << 1300.0 << 1260.0 << 40.0 << 1510.0 << 0.0 << 0.0 << "Next @ 1,510h";
        QTest::newRow("no due reading set") << 0.0 << 10.0 << 5.0 << 0.0 << 10.0 << 0.5 << "Next @ 0h";
    }
    void runtime()
    {
        QFETCH(double, previous);
        QFETCH(double, current);
        QFETCH(double, fuel);
        QFETCH(double, due);
        QFETCH(double, delta);
        QFETCH(double, burn);
        QFETCH(QString, status);
        EquipmentRuntimeMeterLog log;
        log.previous_hour_meter = previous;
        log.current_hour_meter = current;
        log.fuel_liters_consumed = fuel;
        log.next_service_due_hours = due;
        QCOMPARE(runtimeDeltaHours(log), delta);
        QCOMPARE(runtimeBurnRate(log), burn);
        QCOMPARE(runtimeServiceStatus(log), status);
        QCOMPARE(runtimeServiceOverdue(log), status.startsWith(QLatin1String("OVERDUE")));
    }

    void safeDate_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("withdrawal");
        QTest::addColumn<QString>("safe");
        QTest::newRow("no withdrawal: the card's own day") << "2026-01-10T09:00:00Z" << 0 << "2026-01-10";
        QTest::newRow("fourteen days") << "2026-01-10T09:00:00Z" << 14 << "2026-01-24";
        QTest::newRow("over the month end") << "2026-02-20T23:59:00Z" << 14 << "2026-03-06";
        QTest::newRow("a negative count counts none") << "2026-01-10T09:00:00Z" << -5 << "2026-01-10";
        QTest::newRow("no readable day: from today") << "" << 7 << "2026-03-09";
    }
    void safeDate()
    {
        QFETCH(QString, createdAt);
        QFETCH(int, withdrawal);
        QFETCH(QString, safe);
        VeterinaryVaccinationCard card;
        card.created_at = createdAt;
        card.meat_milk_withdrawal_days = withdrawal;
        QCOMPARE(vaccinationSafeDate(card, kToday), safe);
    }
};

QTEST_MAIN(TestInventoryDeskFigures)
#include "tst_inventorydeskfigures.moc"
