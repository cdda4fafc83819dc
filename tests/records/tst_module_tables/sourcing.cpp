// Requests for quotation and their bids, landed costs and kit components.
#include "ModuleTables.h"

#include "records/PurchasingModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> sourcingChecks()
{
    return testkit::checksFor<SupplierRfqBid, SupplierRfq, LandedCostLine, LandedCostShipment,
                              ProductKitComponent>();
}

} // namespace solvanta::moduletables
