/*
 * Builds the loader table for industry groups 01 to 04, one row per family, by handing the row
 * macro to each group's list macro.
 */
#include "IndustryLoaderTable.h"

#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"
#include "records/industry/IndustryGroup03.h"
#include "records/industry/IndustryGroup04.h"

namespace solvanta::test {

// The array is static because the returned span only points at it; a plain local would be gone by
// the time the caller reads a row.
std::span<const IndustryLoader> industryLoaders01to04()
{
    // clang-format off
    static const IndustryLoader loaders[] = {
        SOLVANTA_INDUSTRY_GROUP_01(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_02(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_03(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_04(SOLVANTA_TEST_INDUSTRY_LOADER)
    };
    // clang-format on
    return loaders;
}

} // namespace solvanta::test
