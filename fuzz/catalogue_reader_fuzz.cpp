// The inventory page's catalogue import: any bytes read as a product file,
// through the readers and the catalogue's own columns. What it offers to
// import holds no NUL, and a refused file offers nothing.
#include "FuzzChecks.h"
#include "pages/inventory/CatalogueCsv.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CatalogueFileRead read =
        readCatalogueBytes(fuzz::bytesOf(data, size), QStringLiteral("products.csv"), QStringLiteral("KES"));
    for (const CatalogueImportRow &row : read.rows) {
        fuzz::noNul(row.item.name);
        fuzz::noNul(row.item.sku);
        fuzz::noNul(row.item.barcode);
        fuzz::noNul(row.item.unit);
    }
    if (!read.problems.isEmpty() && !read.rows.empty()) std::abort();
    return 0;
}
