// Every business-module record's field table: defaults, round trip, fallback
// on missing and ill-typed keys, and what the writer emits. The checks of each
// group of records are compiled in tst_module_tables/.

#include "tst_module_tables/ModuleTables.h"

#include <QtTest>

using namespace solvanta;

namespace {

const QList<testkit::RecordChecks> &moduleRecordChecks()
{
    static const QList<testkit::RecordChecks> all = [] {
        QList<testkit::RecordChecks> checks;
        checks << moduletables::cashMovementChecks();
        checks << moduletables::staffMoneyAndAssetChecks();
        checks << moduletables::financeChecks();
        checks << moduletables::sourcingChecks();
        checks << moduletables::productionChecks();
        checks << moduletables::salesChecks();
        checks << moduletables::salesSideChecks();
        checks << moduletables::stockChecks();
        return checks;
    }();
    return all;
}

} // namespace

class ModuleTablesTest : public QObject {
    Q_OBJECT

private slots:
    SOLVANTA_RECORD_CHECK_TESTS(moduleRecordChecks())
};

QTEST_GUILESS_MAIN(ModuleTablesTest)
#include "tst_module_tables.moc"
