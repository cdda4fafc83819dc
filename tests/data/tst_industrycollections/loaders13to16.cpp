/*
 * Expands groups 13 to 16 into the same kind of loader rows, kept in static storage and handed out
 * as a read-only view.
 */
#include "IndustryLoaderTable.h"

#include "records/industry/IndustryGroup13.h"
#include "records/industry/IndustryGroup14.h"
#include "records/industry/IndustryGroup15.h"
#include "records/industry/IndustryGroup16.h"

namespace solvanta::test {

// Each row's lambda captures nothing, which lets it convert to the plain function pointer in the
// row; vault and tenant come in with each call.
std::span<const IndustryLoader> industryLoaders13to16()
{
    // clang-format off
    static const IndustryLoader loaders[] = {
        SOLVANTA_INDUSTRY_GROUP_13(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_14(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_15(SOLVANTA_TEST_INDUSTRY_LOADER)
        SOLVANTA_INDUSTRY_GROUP_16(SOLVANTA_TEST_INDUSTRY_LOADER)
    };
    // clang-format on
    return loaders;
}

} // namespace solvanta::test
