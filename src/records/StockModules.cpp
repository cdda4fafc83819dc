#include "StockModules.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(StockWastageEntry)
SOLVANTA_RECORD_JSON(SupplierPurchaseReturn)
SOLVANTA_RECORD_JSON(WarehouseLocation)
SOLVANTA_RECORD_JSON(ConsignmentLoadout)

} // namespace solvanta
