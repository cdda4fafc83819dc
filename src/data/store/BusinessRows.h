// Every row of a business's own tables but the documents (read one at a
// time, there are many), read at one moment: what a backup carries of the
// tables and what the books for other programs are written from.
#pragma once

#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/CustomerMessages.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ZReport.h"
#include "records/access/StaffRole.h"

#include <vector>

namespace solvanta {

struct BusinessRows {
    std::vector<InventoryCategory> categories;
    std::vector<InventoryItem> inventory;
    std::vector<ProductSerial> serials;
    std::vector<Customer> customers;
    std::vector<StaffRole> roles;
    std::vector<StaffMember> staff;
    std::vector<LedgerAccount> ledgerAccounts;
    std::vector<Vendor> vendors;
    std::vector<ExpenseBill> expenses;
    std::vector<JournalEntry> journals;
    std::vector<Department> departments;
    std::vector<StaffPosition> positions;
    std::vector<AttendanceRecord> attendances;
    std::vector<StaffTask> tasks;
    std::vector<LeaveRequest> leaveRequests;
    std::vector<PayrollPayment> payroll;
    std::vector<ZReport> zReports;
    std::vector<PromotionCampaign> campaigns;
    std::vector<CustomerFeedback> feedback;
};

} // namespace solvanta
