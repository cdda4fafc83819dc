// Document lines, documents and dimensional cut orders.
#include "CoreRecords.h"

#include "records/DimensionalCutOrder.h"
#include "records/Documents.h"

namespace solvanta::corerecords {

QList<testkit::RecordChecks> documentChecks()
{
    return testkit::checksFor<DocumentLineItem, FinancialDocument, DimensionalCutOrder>();
}

} // namespace solvanta::corerecords
