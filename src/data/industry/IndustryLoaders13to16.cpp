// The loaders of the industry families of groups 13 to 16.
#include "data/industry/IndustryCollections.h"

#include "records/industry/IndustryGroup13.h"
#include "records/industry/IndustryGroup14.h"
#include "records/industry/IndustryGroup15.h"
#include "records/industry/IndustryGroup16.h"

namespace solvanta {

SOLVANTA_INDUSTRY_GROUP_13(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_14(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_15(SOLVANTA_DEFINE_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_16(SOLVANTA_DEFINE_INDUSTRY_LOADER)

} // namespace solvanta
