// Every core record's field table: defaults, round trip, fallback on missing
// and ill-typed keys, and what the writer emits. The checks of each group of
// records are compiled in tst_records/.

#include "tst_records/CoreRecords.h"

#include <QtTest>

using namespace solvanta;

namespace {

const QList<testkit::RecordChecks> &coreRecordChecks()
{
    static const QList<testkit::RecordChecks> all = [] {
        QList<testkit::RecordChecks> checks;
        checks << corerecords::documentChecks();
        checks << corerecords::productChecks();
        checks << corerecords::partyAndBookChecks();
        checks << corerecords::planChecks();
        return checks;
    }();
    return all;
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    SOLVANTA_RECORD_CHECK_TESTS(coreRecordChecks())
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
