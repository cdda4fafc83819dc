// The figures the service desks show beside a record: what is still out and
// held of a container deposit, what is left to pay on a banquet, and when a
// maintenance contract's next visit is due.
#include "data/desks/ServiceDeskFigures.h"

#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/BanquetEventOrder.h"

#include <QtTest>

using namespace solvanta;

// Each check is a pair: the _data slot fills a table, and the slot of the same name runs once per
// row. The records are built in memory and handed straight to the figure functions, so no vault is
// opened.
class TestServiceDeskFigures : public QObject {
    Q_OBJECT

private slots:
    void containers_data()
    {
        QTest::addColumn<int>("issued");
        QTest::addColumn<int>("returned");
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("refunded");
        QTest::addColumn<int>("out");
        QTest::addColumn<double>("stillHeld");
        // One of two containers is still out, and 5000 held less 2500 refunded leaves 2500.
        QTest::newRow("half back") << 2 << 1 << 5000.0 << 2500.0 << 1 << 2500.0;
        QTest::newRow("all back") << 3 << 3 << 3600.0 << 3600.0 << 0 << 0.0;
        // A record edited by hand elsewhere: never below nothing.
        QTest::newRow("more back than issued") << 2 << 5 << 1000.0 << 1500.0 << 0 << 0.0;
    }
    void containers()
    {
        QFETCH(int, issued);
        QFETCH(int, returned);
        QFETCH(double, held);
        QFETCH(double, refunded);
        ReturnableContainer r;
        r.qty_issued = issued;
        r.qty_returned = returned;
        r.total_deposit_held = held;
        r.deposit_refunded = refunded;
        // QTEST compares with the current row's column of that name, so a renamed column must be
        // renamed here too.
        QTEST(containerStillOut(r), "out");
        QTEST(containerDepositHeld(r), "stillHeld");
    }

    void banquets_data()
    {
        QTest::addColumn<int>("pax");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("addons");
        QTest::addColumn<double>("deposit");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("balance");
        // 120 plates at 2200 make 264000; add-ons of 35000 bring the total to 299000, and the
        // 100000 deposit leaves 199000.
        QTest::newRow("the desk's defaults") << 120 << 2200.0 << 35000.0 << 100000.0 << 299000.0 << 199000.0;
        QTest::newRow("no head count counts one") << 0 << 1800.0 << 0.0 << 0.0 << 1800.0 << 1800.0;
        QTest::newRow("negative add-ons count nothing") << 10 << 100.0 << -500.0 << 0.0 << 1000.0 << 1000.0;
        // 1000 less 5000 would be -4000; the balance stops at zero while the total stays 1000.
        QTest::newRow("paid above the total") << 10 << 100.0 << 0.0 << 5000.0 << 1000.0 << 0.0;
    }
    void banquets()
    {
        QFETCH(int, pax);
        QFETCH(double, rate);
        QFETCH(double, addons);
        QFETCH(double, deposit);
        BanquetEventOrder o;
        o.pax_headcount = pax;
        o.rate_per_plate_or_pax = rate;
        o.venue_av_decor_addons = addons;
        o.deposit_paid = deposit;
        QTEST(banquetGrandTotal(o), "total");
        QTEST(banquetBalanceDue(o), "balance");
    }

    void contractDue_data()
    {
        QTest::addColumn<QString>("nextDue");
        QTest::addColumn<int>("done");
        QTest::addColumn<bool>("due");
        // Today is 2026-06-01; four visits a year.
        QTest::newRow("due today") << "2026-06-01" << 0 << true;
        QTest::newRow("overdue") << "2026-05-10" << 3 << true;
        QTest::newRow("tomorrow") << "2026-06-02" << 0 << false;
        // The date part alone decides: 31 May lies before 1 June, so the visit is due.
        QTest::newRow("a stamp with a time") << "2026-05-31T08:00:00" << 1 << true;
        QTest::newRow("unreadable") << "soon" << 0 << false;
        QTest::newRow("never set") << "" << 0 << false;
        // The date is long past, but four of four visits are done, which outweighs it.
        QTest::newRow("every visit done") << "2026-01-01" << 4 << false;
    }
    void contractDue()
    {
        QFETCH(QString, nextDue);
        QFETCH(int, done);
        AmcServiceContract c;
        c.next_service_due_date = nextDue;
        c.preventive_visits_per_year = 4;
        c.visits_completed = done;
        // Today is passed in as a fixed date, so the rows hold whatever day the test runs.
        QTEST(amcServiceDue(c, QDate(2026, 6, 1)), "due");
        // Visits left depend on the count alone: the unreadable date has visits left and still is
        // not due.
        QCOMPARE(amcVisitsLeft(c), done < 4);
    }
};

QTEST_GUILESS_MAIN(TestServiceDeskFigures)
#include "tst_servicedeskfigures.moc"
