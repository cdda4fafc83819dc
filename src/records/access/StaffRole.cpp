/*
 * Gives StaffRole its JSON code, following the header's field table.
 */
#include "records/access/StaffRole.h"

namespace solvanta {

SOLVANTA_RECORD_JSON(StaffRole)

} // namespace solvanta
