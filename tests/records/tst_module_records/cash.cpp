// Cash, staff money and assets.
#include "ModuleRecordTests.h"

#include "records/CashModules.h"

namespace solvanta::modulerecords {

QList<RecordReader> cashReaders()
{
    return readersFor<CashDrawerMovement, PettyCashVoucher, BankDepositSlipRecord, PostDatedCheque,
                      StaffAdvance, StaffExpenseClaim, StatutoryPayrollBreakdown, FixedAsset>();
}

void assetLifeFloorAppliesOnlyOnRead()
{
    FixedAsset asset;
    asset.useful_life_months = 0;
    QCOMPARE(FixedAsset::fromJson(asset.toJson()).useful_life_months, 1);
}

void drawerEffect()
{
    QFETCH(QString, type);
    QFETCH(double, effect);
    CashDrawerMovement m;
    m.movement_type = type;
    m.amount = 500;
    QCOMPARE(m.drawerEffect(), effect);
    // Without a type a movement is a safe drop and takes from the drawer.
    QVERIFY(CashDrawerMovement::fromJson(parse(R"({"amount":80})")).drawerEffect() < 0);
}

void bankDepositMetaType()
{
    QCOMPARE(QByteArray(QMetaType::fromType<BankDepositSlipRecord>().name()),
             QByteArray("solvanta::BankDepositSlipRecord"));
}

} // namespace solvanta::modulerecords
