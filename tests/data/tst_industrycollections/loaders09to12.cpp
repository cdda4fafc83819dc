/*
 * Supplies the loader rows for groups 09 to 12, each pairing a family's name and prefix with a
 * function that loads its records as JSON.
 */
#include "IndustryLoaderTable.h"

#include "records/industry/IndustryGroup09.h"
#include "records/industry/IndustryGroup10.h"
#include "records/industry/IndustryGroup11.h"
#include "records/industry/IndustryGroup12.h"

namespace solvanta::test {

// Rows keep the order of the group lines, and later calls return a view of the same static array,
// not a new table.
std::span<const IndustryLoader> industryLoaders09to12()
{
    // clang-format off
    static const IndustryLoader loaders[] = {
        SOLVANTA_INDUSTRY_GROUP_09(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_10(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_11(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_12(SOLVANTA_TEST_INDUSTRY_LOADER)
    };
    // clang-format on
    return loaders;
}

} // namespace solvanta::test
