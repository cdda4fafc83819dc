// Products, their variants and recipe components.
#include "CoreRecords.h"

#include "records/Products.h"

namespace solvanta::corerecords {

QList<testkit::RecordChecks> productChecks()
{
    return testkit::checksFor<ProductVariant, BomComponent, InventoryItem>();
}

} // namespace solvanta::corerecords
