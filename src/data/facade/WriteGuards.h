// The right each write of the facade needs, checked against the acting
// operator before the write reaches its domain: the permission key that the
// page guarding the action tests (at Full Access) and the message the page
// shows when it refuses. The pages keep their own checks for what they show;
// these hold for every caller (the pages, the LAN server, sync).
#pragma once

namespace solvanta {

// A guard pairs what is tested with what is said. Neither member is unique: documents and
// creditNotes share a key, as do campaigns and feedback, and several guards share the read-only
// message. Tell guards apart by name, not by comparing members.
struct WriteGuard {
    // Has to match the key used in role permissions letter for letter; it is a plain string, so a
    // misspelt key still compiles.
    const char *key;     // permission key, checked at Full Access
    // The guards below point both members at string literals, which live as long as the program,
    // so a guard can be copied or its message kept without owning anything.
    const char *message; // the refusal, as the page words it
};

namespace guards {
// Reaches well beyond checkout: returns, parked carts, hospitality tabs, vouchers, drawer
// movements, layaway, appointments, job cards and deliveries also ask for pos.checkout. Refused
// operations return false, except markKitchenLinesPrinted, which returns 0. The guards are inline
// constexpr so that the files including this header share one definition of each.
inline constexpr WriteGuard till{"pos.checkout", "Your current role is not permitted to complete sales."};
// For the product records: saving, deactivating and importing items, and kit bundles.
// setItemBinLocation asks for this right, but setItemBinLocations, its plural, asks for stock, so
// the two can give different answers for one operator.
inline constexpr WriteGuard catalogue{"inventory.catalog",
                                      "Your current role can view products, but cannot add or edit catalog items."};
// Has its own key, so a role can be allowed to edit products without being able to change the
// categories, or the other way round.
inline constexpr WriteGuard categories{"inventory.categories",
                                       "Your current role has read-only access to this section"};
// Covers more than counts: transfers, wastage, supplier returns, production batches, consignments,
// equipment rentals and trade-ins ask for it as well. registerProductSerial and
// createSmartReorderPurchaseOrders return 0 when refused, the others false.
inline constexpr WriteGuard stock{"inventory.stock_adjust",
                                  "Your current role cannot perform physical stock-take adjustments."};
// Not for invoices alone: receiveGoods and convertLpoToBill ask for this key too, and so do
// recurring schedules and project contracts. A refused runDueRecurringSchedules returns 0, where
// the other operations under this guard return false.
inline constexpr WriteGuard documents{
    "documents.invoices", "Your current role can view documents and print PDFs, but cannot create new documents."};
// Used by applyDocumentPayment alone. Taking a payment is thus a separate right from writing the
// document: a role whose Full Access covers only documents.invoices is refused here.
inline constexpr WriteGuard payments{"documents.payments", "Your current role has read-only access to this section"};
// A credit note to a customer (goods back, a price reduced): the right of the
// documents it is one of, refused as the customers page's register words it.
inline constexpr WriteGuard creditNotes{"documents.invoices",
                                        "Your current role can view credit notes, but cannot issue them."};
// Every field of a customer account, its opening debt, loyalty points and
// credit limit as much as its name: the right the account editor asks, and
// the one the till's operator needs to approve credit past the limit.
inline constexpr WriteGuard customers{"customers.directory",
                                      "Your current role can view customer accounts, but cannot add or edit records."};
// Used for savePromotionCampaign. Changing this key without that of feedback below would split a
// right that the two now share.
inline constexpr WriteGuard campaigns{"customers.campaigns", "Your role cannot send promotional broadcasts."};
// Same key as campaigns with other words, so that a refusal fits what the operator was doing.
// fileInboundFeedback returns 0 when refused, saveCustomerFeedback false.
inline constexpr WriteGuard feedback{"customers.campaigns",
                                     "Your current role can read customer feedback, but cannot log or answer it."};
// For bills and their payment, petty cash, foreign vendor bills, fleet logs, post-dated cheques
// and referral payouts. Staff expense claims are not among them: submitting and reimbursing those
// is held to payroll.
inline constexpr WriteGuard expenses{"accounting.expenses", "Your current role has read-only access to this section"};
// For vendor records and supplier RFQs, including the award. Foreign vendor bills go by the
// expenses guard, so vendor access alone does not let an operator save or settle one.
inline constexpr WriteGuard vendors{"accounting.vendors", "Your current role has read-only access to this section"};
// Accounts, journal entries, fixed assets, depreciation and budgets share this right.
// postMonthlyDepreciation returns -1 when refused, so a caller has to test for a negative number;
// a test for zero would miss the refusal.
inline constexpr WriteGuard ledger{"accounting.coa", "Your current role has read-only access to this section"};
// A separate key from ledger, which makes reconciling an account and posting to it two different
// rights. reconcileLedgerAccount is the one operation in the table that uses it.
inline constexpr WriteGuard reconcile{"accounting.reconcile", "Your current role has read-only access to this section"};
// For members, departments and positions. In saveStaffMember this right is only the first step, as
// the role being given is checked afterwards in mayGiveMemberRole.
inline constexpr WriteGuard staff{"staff.directory", "Your current role has read-only access to this section"};
// Needed to save or delete a role. Saving also puts the role's own permissions to
// mayGrantPermissions, so holding this key does not settle the matter alone.
inline constexpr WriteGuard roles{"staff.roles", "Your current role has read-only access to this section"};
// Asked by saveAttendance. The facade's clockInShift and clockOutShift do not test it, so a change
// here leaves those two calls as they are.
inline constexpr WriteGuard attendance{"staff.attendance", "Your current role has read-only access to this section"};
// One key for both saveStaffTask and saveLeaveRequest; a role that should handle leave but not
// tasks would need a guard of its own.
inline constexpr WriteGuard tasks{"staff.tasks", "Your current role has read-only access to this section"};
// Covers other staff money as well as salaries: advances, expense claims, sales quotas and
// statutory remittances. applyStaffAdvanceRecovery returns -1 when refused, the others false.
inline constexpr WriteGuard payroll{"staff.payroll", "Your current role has read-only access to this section"};
// For saveZReport. It is apart from the till guard, so a role may complete sales all day and still
// be unable to issue the report that ends it.
inline constexpr WriteGuard zClose{"reports.z_close", "Your role cannot issue End-of-Day Z-Reports."};
// For saveFxRate. The plural saveFxRates is the sync's write and does not ask this guard, so rates
// that come with the sync do not depend on the operator's role.
inline constexpr WriteGuard fxRates{"analytics.fx",
                                    "Your current role can convert currencies, but cannot update saved exchange rates."};
// For resetTenantData, which hands the gate the same tenant it then resets, so the right is tested
// for the business whose data is about to go.
inline constexpr WriteGuard business{"settings.business", "Your current role has read-only access to this section"};
} // namespace guards

// Every guarded write: X(operation, guard, what the operation returns when refused).
// clang-format off
#define SOLVANTA_GUARDED_WRITES(X)                                   \
    /* the till */                                                   \
    X(postTillSale, till, false)                                     \
    X(completeTillSale, till, false)                                 \
    X(recordPosReturn, till, false)                                  \
    X(sellKitBundle, till, false)                                    \
    X(saveParkedCart, till, false)                                   \
    X(removeParkedCart, till, false)                                 \
    X(saveHospitalityTab, till, false)                               \
    X(releaseHospitalityTab, till, false)                            \
    X(markTabLinesSent, till, false)                                 \
    X(removeHospitalityTab, till, false)                             \
    X(mergeHospitalityTabs, till, false)                             \
    X(markKitchenLinesPrinted, till, 0)                              \
    X(applyPromoVoucherCode, till, false)                            \
    X(savePromoVoucherRule, till, false)                             \
    X(deletePromoVoucherRule, till, false)                           \
    X(recordCashDrawerMovement, till, false)                         \
    X(recordContainerDeposit, till, false)                           \
    X(refundContainerDeposit, till, false)                           \
    X(recordBankDepositSlip, till, false)                            \
    X(recordShiftCashCount, till, false)                             \
    X(drawDownCustomerWallet, till, false)                           \
    X(createLayawayPlan, till, false)                                \
    X(payLayawayInstallment, till, false)                            \
    X(cancelLayawayPlan, till, false)                                \
    X(saveServiceAppointment, till, false)                           \
    X(setServiceAppointmentStatus, till, false)                      \
    X(cancelServiceAppointment, till, false)                         \
    X(saveExternalOutworkOrder, till, false)                         \
    X(receiveExternalOutworkOrder, till, false)                      \
    X(saveServiceJobCard, till, false)                               \
    X(collectServiceJobCard, till, false)                            \
    X(enrollAmcServiceContract, till, false)                         \
    X(recordAmcPreventiveVisit, till, false)                         \
    X(saveDeliveryDispatch, till, false)                             \
    X(settleDeliveryDispatch, till, false)                           \
    X(setOpeningFloat, till, false)                                  \
    /* documents */                                                  \
    X(saveDocument, documents, false)                                \
    X(updateDocumentMetadata, documents, false)                      \
    X(receiveGoods, documents, false)                                \
    X(convertQuoteToInvoice, documents, false)                       \
    X(convertLpoToBill, documents, false)                            \
    X(archiveFinancialStatement, documents, false)                   \
    X(saveRecurringSchedule, documents, false)                       \
    X(deleteRecurringSchedule, documents, false)                     \
    X(runDueRecurringSchedules, documents, 0)                        \
    X(saveProjectContract, documents, false)                         \
    X(billProjectContractIpc, documents, false)                      \
    X(releaseProjectContractRetention, documents, false)             \
    X(billUtilitySubMeterReading, documents, false)                  \
    X(applyDocumentPayment, payments, false)                         \
    X(cancelLandPlotSale, documents, false)                          \
    /* customers */                                                  \
    X(saveCustomer, customers, false)                                \
    X(deleteCustomer, customers, false)                              \
    X(recordDebtPayment, customers, false)                           \
    X(issueCustomerCreditNote, creditNotes, false)                   \
    X(topUpCustomerWallet, customers, false)                         \
    X(issueMembershipPass, customers, false)                         \
    X(checkInMembershipVisit, customers, false)                      \
    X(enrollAcademyTrainee, customers, false)                        \
    X(collectAcademyFeeInstallment, customers, false)                \
    X(bookBanquetEventOrder, customers, false)                       \
    X(settleBanquetEventOrder, customers, false)                     \
    X(settleInsuranceSplitClaim, customers, false)                   \
    X(saveCustomerFeedback, feedback, false)                         \
    X(fileInboundFeedback, feedback, 0)                              \
    X(savePromotionCampaign, campaigns, false)                       \
    /* products and stock */                                         \
    X(saveInventoryItem, catalogue, false)                           \
    X(deactivateInventoryItem, catalogue, false)                     \
    X(saveInventoryItemKeepingStock, catalogue, false)               \
    X(importInventoryItems, catalogue, false)                        \
    X(registerProductSerial, stock, 0)                               \
    X(saveProductKitBundle, catalogue, false)                        \
    X(setItemBinLocation, catalogue, false)                          \
    X(setItemBinLocations, stock, false)                             \
    X(saveInventoryCategory, categories, false)                      \
    X(deleteInventoryCategory, categories, false)                    \
    X(adjustItemStock, stock, false)                                 \
    X(recordStockWastage, stock, false)                              \
    X(recordSupplierPurchaseReturn, stock, false)                    \
    X(recordColdChainTempLog, stock, false)                          \
    X(recordBulkTankDipLog, stock, false)                            \
    X(postStockTakeVariances, stock, false)                          \
    X(convertBreakBulk, stock, false)                                \
    X(recordStockTransfer, stock, false)                             \
    X(createSmartReorderPurchaseOrders, stock, 0)                    \
    X(executeProductionBatch, stock, false)                          \
    X(dispatchConsignmentLoadout, stock, false)                      \
    X(reconcileConsignmentLoadout, stock, false)                     \
    X(saveWarehouseLocation, stock, false)                           \
    X(setWarehouseLocationStock, stock, false)                       \
    X(transferStockBetweenLocations, stock, false)                   \
    X(quarantineSupplierQcLot, stock, false)                         \
    X(inspectSupplierQcLot, stock, false)                            \
    X(receiveLandedCostShipment, stock, false)                       \
    X(checkOutEquipmentRental, stock, false)                         \
    X(returnEquipmentRental, stock, false)                           \
    X(completeCustomerTradeIn, stock, false)                         \
    /* the ledger */                                                 \
    X(saveExpenseBill, expenses, false)                              \
    X(saveExpenseBillWithJournal, expenses, false)                   \
    X(applyBillPayment, expenses, false)                             \
    X(setPettyCashCeiling, expenses, false)                          \
    X(issuePettyCashVoucher, expenses, false)                        \
    X(replenishPettyCashImprest, expenses, false)                    \
    X(saveForeignVendorBill, expenses, false)                        \
    X(settleForeignVendorBill, expenses, false)                      \
    X(recordFleetVehicleLog, expenses, false)                        \
    X(savePostDatedCheque, expenses, false)                          \
    X(clearPostDatedCheque, expenses, false)                         \
    X(bouncePostDatedCheque, expenses, false)                        \
    X(saveExternalReferralPayout, expenses, false)                   \
    X(payExternalReferralPayout, expenses, false)                    \
    X(saveVendor, vendors, false)                                    \
    X(saveSupplierRfq, vendors, false)                               \
    X(awardSupplierRfq, vendors, false)                              \
    X(saveLedgerAccount, ledger, false)                              \
    X(postJournalEntry, ledger, false)                               \
    X(saveFixedAsset, ledger, false)                                 \
    X(deleteFixedAsset, ledger, false)                               \
    X(postMonthlyDepreciation, ledger, -1)                           \
    X(saveMonthlyBudget, ledger, false)                              \
    X(reconcileLedgerAccount, reconcile, false)                      \
    X(saveFxRate, fxRates, false)                                    \
    /* staff */                                                      \
    X(saveStaffMember, staff, false)                                 \
    X(deleteStaffMember, staff, false)                               \
    X(saveDepartment, staff, false)                                  \
    X(saveStaffPosition, staff, false)                               \
    X(saveRole, roles, false)                                        \
    X(deleteRole, roles, false)                                      \
    X(saveAttendance, attendance, false)                             \
    X(saveStaffTask, tasks, false)                                   \
    X(saveLeaveRequest, tasks, false)                                \
    X(savePayrollPayment, payroll, false)                            \
    X(recordSalaryPayment, payroll, false)                           \
    X(recordStaffAdvance, payroll, false)                            \
    X(reimburseStaffExpenseClaim, payroll, false)                    \
    X(submitStaffExpenseClaim, payroll, false)                       \
    X(applyStaffAdvanceRecovery, payroll, -1)                        \
    X(saveStaffSalesQuota, payroll, false)                           \
    X(savePayrollStatutoryMeta, payroll, false)                      \
    X(recordStatutoryRemittance, payroll, false)                     \
    /* reports and the business */                                   \
    X(saveZReport, zClose, false)                                    \
    X(resetTenantData, business, false)
// clang-format on

} // namespace solvanta
