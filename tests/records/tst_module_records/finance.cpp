// Finance modules.
#include "ModuleRecordTests.h"

#include "records/FinanceModules.h"

namespace solvanta::modulerecords {

QList<RecordReader> financeReaders()
{
    return readersFor<StatutoryRemittance, ShiftCashCount, ForeignVendorBill, DeferredRevenueSchedule,
                      InsuranceSplitClaim, BusinessLoanFacility>();
}

void insurerIsReaderOnly()
{
    QCOMPARE(InsuranceSplitClaim().insurer_panel_name, QString());
    // A new claim written and read back keeps its empty insurer: the key is there.
    QCOMPARE(InsuranceSplitClaim::fromJson(InsuranceSplitClaim().toJson()).insurer_panel_name, QString());
}

void shiftCount()
{
    QFETCH(QString, json);
    QFETCH(double, counted);
    QFETCH(double, variance);
    const ShiftCashCount count = ShiftCashCount::fromJson(parse(json));
    QCOMPARE(count.countedCash(), counted);
    QCOMPARE(count.variance(), variance);
}

} // namespace solvanta::modulerecords
