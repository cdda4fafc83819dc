// How one row of an imported file changes the product it meets.
#pragma once

#include "data/tables/CatalogueSnapshot.h"

namespace solvanta {

class CategoryNames;

// Gives `p` the fields `row` carries: a text only when the file's is not
// empty, a category by its exact name (made when none has it), the file's
// variants matched by code (else name) and the others kept, stock and
// price only for a product without variants.
void applyImportRow(InventoryItem &p, const CatalogueImportRow &row, CategoryNames &categories);

} // namespace solvanta
