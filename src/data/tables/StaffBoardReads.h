// Count and sum queries over the staff register's tables and the documents'
// date index, for the staff page's figures: no row is opened.
#pragma once

#include "records/StaffBoard.h"
#include "vault/TableAccess.h"

#include <QString>

namespace solvanta {

class StaffBoardReads : public TableAccess {
public:
    using TableAccess::TableAccess;
    // Everything but the payroll total, which lives in sealed payloads.
    StaffBoardCounts counts(const QString &tenantId);
    ShiftSalesTally settledSalesSince(const QString &tenantId, const QString &sinceIso);
};

} // namespace solvanta
