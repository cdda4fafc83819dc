/*
 * Gathers the families of the industry groups into one list and finds a family by name. The group
 * list is expanded twice, to declare each group's function and to append its families, so both
 * follow the same list.
 */
#include "records/industry/IndustryFamily.h"

#include "records/industry/IndustryFamilyList.h"

#include <vector>

namespace solvanta {

// Each group's families, defined with the group's generated readers.
#define SOLVANTA_DECLARE_INDUSTRY_GROUP(group) std::span<const IndustryFamily> industryGroup##group();
SOLVANTA_INDUSTRY_GROUPS(SOLVANTA_DECLARE_INDUSTRY_GROUP)
#undef SOLVANTA_DECLARE_INDUSTRY_GROUP

std::span<const IndustryFamily> industryFamilies()
{
    // Built on the first call only; later calls and found pointers share this one vector.
    static const std::vector<IndustryFamily> all = [] {
        std::vector<IndustryFamily> v;
#define SOLVANTA_APPEND_INDUSTRY_GROUP(group)                                                                \
    for (const IndustryFamily &f : industryGroup##group())                                                   \
        v.push_back(f);
        SOLVANTA_INDUSTRY_GROUPS(SOLVANTA_APPEND_INDUSTRY_GROUP)
#undef SOLVANTA_APPEND_INDUSTRY_GROUP
        return v;
    }();
    return all;
}

const IndustryFamily *findIndustryFamily(QStringView name)
{
    // Exact, case-sensitive match.
    for (const IndustryFamily &f : industryFamilies()) {
        if (name == QLatin1String(f.name)) return &f;
    }
    return nullptr;
}

} // namespace solvanta
