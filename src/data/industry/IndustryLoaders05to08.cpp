// The loaders of the industry families of groups 05 to 08.
#include "data/industry/IndustryCollections.h"

#include "records/industry/IndustryGroup05.h"
#include "records/industry/IndustryGroup06.h"
#include "records/industry/IndustryGroup07.h"
#include "records/industry/IndustryGroup08.h"

namespace solvanta {

SOLVANTA_INDUSTRY_GROUP_05(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_06(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_07(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_08(SOLVANTA_DEFINE_INDUSTRY_LOADER)

} // namespace solvanta
