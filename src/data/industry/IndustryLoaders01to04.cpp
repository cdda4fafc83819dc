// The loaders of the industry families of groups 01 to 04.
#include "data/industry/IndustryCollections.h"

#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"
#include "records/industry/IndustryGroup03.h"
#include "records/industry/IndustryGroup04.h"

namespace solvanta {

SOLVANTA_INDUSTRY_GROUP_01(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_02(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_03(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_04(SOLVANTA_DEFINE_INDUSTRY_LOADER)

} // namespace solvanta
