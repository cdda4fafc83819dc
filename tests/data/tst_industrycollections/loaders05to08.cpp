/*
 * Turns the family lists of groups 05 to 08 into loader rows that a test can walk without naming
 * any record type.
 */
#include "IndustryLoaderTable.h"

#include "records/industry/IndustryGroup05.h"
#include "records/industry/IndustryGroup06.h"
#include "records/industry/IndustryGroup07.h"
#include "records/industry/IndustryGroup08.h"

namespace solvanta::test {

// No commas stand between the groups because the row macro ends each row with its own; the span
// takes its length from the array.
std::span<const IndustryLoader> industryLoaders05to08()
{
    // clang-format off
    static const IndustryLoader loaders[] = {
        SOLVANTA_INDUSTRY_GROUP_05(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_06(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_07(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_08(SOLVANTA_TEST_INDUSTRY_LOADER)
    };
    // clang-format on
    return loaders;
}

} // namespace solvanta::test
