#include "Products.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(ProductVariant)
SOLVANTA_RECORD_JSON(BomComponent)
SOLVANTA_RECORD_JSON(InventoryItem)

} // namespace solvanta
