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
    // The count of one table's rows of the tenant; shifts also count the open
    // ones, tasks only the open ones.
    int memberCount(const QString &tenantId);
    void shiftCounts(const QString &tenantId, int *open, int *all);
    int openTaskCount(const QString &tenantId);
    int paymentCount(const QString &tenantId);
    int roleCount(const QString &tenantId);
    ShiftSalesTally settledSalesSince(const QString &tenantId, const QString &sinceIso);
};

} // namespace solvanta
