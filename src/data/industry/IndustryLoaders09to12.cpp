// The loaders of the industry families of groups 09 to 12.
#include "data/industry/IndustryCollections.h"

#include "records/industry/IndustryGroup09.h"
#include "records/industry/IndustryGroup10.h"
#include "records/industry/IndustryGroup11.h"
#include "records/industry/IndustryGroup12.h"

namespace solvanta {

SOLVANTA_INDUSTRY_GROUP_09(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_10(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_11(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_12(SOLVANTA_DEFINE_INDUSTRY_LOADER)

} // namespace solvanta
