#include "Parties.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(Customer)
SOLVANTA_RECORD_JSON(Vendor)

} // namespace solvanta
