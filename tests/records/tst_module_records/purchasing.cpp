// Purchasing and production.
#include "ModuleRecordTests.h"

#include "records/PurchasingModules.h"

namespace solvanta::modulerecords {

QList<RecordReader> purchasingReaders()
{
    return readersFor<SupplierRfqBid, SupplierRfq, LandedCostLine, LandedCostShipment, ProductKitComponent,
                      ProductKitBundle, SupplierQcLot, ProductionBatch, OutgrowerProduceDelivery,
                      FleetVehicleLog>();
}

void nestedLines()
{
    QFETCH(QString, json);
    QFETCH(int, count);
    const ProductionBatch batch = ProductionBatch::fromJson(parse(json));
    QCOMPARE(batch.components.size(), count);
    // Only the row with three lines has elements to inspect; at() on an empty list would assert.
    if (count == 3) {
        // The first line's item_id and qty are accepted for component_item_id and qty_per_unit.
        QCOMPARE(batch.components.at(0).component_item_id, QStringLiteral("a"));
        QCOMPARE(batch.components.at(0).qty_per_unit, 2.0);
        QCOMPARE(batch.components.at(1).component_item_id, QStringLiteral("b"));
        // The bare 5 must equal a component read from an empty object.
        QVERIFY(batch.components.at(2) == BomComponent::fromJson(QJsonObject()));
    }
}

// These lists drop entries that aren't objects, where a batch's components keep them as default
// lines.
void collectionLinesSkipNonObjects()
{
    const SupplierRfq rfq = SupplierRfq::fromJson(
        parse(R"({"bids":[{"vendor_name":"A","quoted_unit_cost":12},"B",{"vendor_name":"C"}]})"));
    QCOMPARE(rfq.bids.size(), 2);
    // "B" is skipped, so vendor C moves up to index 1.
    QCOMPARE(rfq.bids.at(1).vendor_name, QStringLiteral("C"));
    QCOMPARE(rfq.bids.at(1).delivery_days, 1);
    const LandedCostShipment shipment =
        LandedCostShipment::fromJson(parse(R"({"lines":[1,{"item_id":"x"}]})"));
    QCOMPARE(shipment.lines.size(), 1);
    QCOMPARE(shipment.lines.at(0).weight_kg_per_unit, 1.0);
    const ProductKitBundle kit =
        ProductKitBundle::fromJson(parse(R"({"components":[{"item_id":"k"},null]})"));
    // The null is dropped too, and the remaining line takes the default quantity 1.
    QCOMPARE(kit.components.size(), 1);
    QCOMPARE(kit.components.at(0).qty_per_kit, 1.0);
}

} // namespace solvanta::modulerecords
