#include "Accounting.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(ExpenseBill)
SOLVANTA_RECORD_JSON(JournalLine)
SOLVANTA_RECORD_JSON(JournalEntry)

} // namespace solvanta
