// Wastage, purchase returns, warehouse locations and consignment loadouts.
#include "ModuleTables.h"

#include "records/StockModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> stockChecks()
{
    return testkit::checksFor<StockWastageEntry, SupplierPurchaseReturn, WarehouseLocation,
                              ConsignmentLoadout>();
}

} // namespace solvanta::moduletables
