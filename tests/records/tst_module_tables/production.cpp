// Kit bundles, supplier QC lots, production batches, outgrower deliveries and fleet logs.
#include "ModuleTables.h"

#include "records/PurchasingModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> productionChecks()
{
    return testkit::checksFor<ProductKitBundle, SupplierQcLot, ProductionBatch, OutgrowerProduceDelivery,
                              FleetVehicleLog>();
}

} // namespace solvanta::moduletables
