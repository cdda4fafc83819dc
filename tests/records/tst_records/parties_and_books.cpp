// Customers, suppliers, expense bills and journal entries.
#include "CoreRecords.h"

#include "records/Accounting.h"
#include "records/Parties.h"

namespace solvanta::corerecords {

QList<testkit::RecordChecks> partyAndBookChecks()
{
    return testkit::checksFor<Customer, Vendor, ExpenseBill, JournalLine, JournalEntry>();
}

} // namespace solvanta::corerecords
