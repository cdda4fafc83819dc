#include "PurchasingModules.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(SupplierRfqBid)
SOLVANTA_RECORD_JSON(SupplierRfq)
SOLVANTA_RECORD_JSON(LandedCostLine)
SOLVANTA_RECORD_JSON(LandedCostShipment)
SOLVANTA_RECORD_JSON(ProductKitComponent)
SOLVANTA_RECORD_JSON(ProductKitBundle)
SOLVANTA_RECORD_JSON(SupplierQcLot)
SOLVANTA_RECORD_JSON(ProductionBatch)
SOLVANTA_RECORD_JSON(OutgrowerProduceDelivery)
SOLVANTA_RECORD_JSON(FleetVehicleLog)

} // namespace solvanta
