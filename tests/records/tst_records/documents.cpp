// Document lines and documents. (Cut-to-size orders are an industry family,
// checked with the others in tst_industryrecords.)
#include "CoreRecords.h"

#include "records/Documents.h"

namespace solvanta::corerecords {

QList<testkit::RecordChecks> documentChecks()
{
    return testkit::checksFor<DocumentLineItem, FinancialDocument>();
}

} // namespace solvanta::corerecords
