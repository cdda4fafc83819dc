// Stock modules.
#include "ModuleRecordTests.h"

#include "records/StockModules.h"

namespace solvanta::modulerecords {

QList<RecordReader> stockReaders()
{
    return readersFor<StockWastageEntry, SupplierPurchaseReturn, WarehouseLocation, ConsignmentLoadout>();
}

void purchaseReturnMetaType()
{
    QCOMPARE(QByteArray(QMetaType::fromType<SupplierPurchaseReturn>().name()),
             QByteArray("solvanta::SupplierPurchaseReturn"));
    // Queued connections find the type by that name once it is in use.
    QMetaType::fromType<SupplierPurchaseReturn>().id();
    QVERIFY(QMetaType::fromName("solvanta::SupplierPurchaseReturn").isValid());
    SupplierPurchaseReturn r;
    r.return_number = QStringLiteral("DN-0001");
    const QVariant v = QVariant::fromValue(r);
    QCOMPARE(v.value<SupplierPurchaseReturn>().return_number, QStringLiteral("DN-0001"));
}

} // namespace solvanta::modulerecords
