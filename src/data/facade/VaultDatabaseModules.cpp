// The facade's forwarders to the domains of the business module stores.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

// Passes calls for the business modules on to one domain object each in m_domains and returns what
// it gives unchanged; amounts, states and stored records are the domain's concern. The guarded
// methods ask the gate first, and a refusal ends the call with false, or with -1 where the result
// is a number, before the domain is reached. The loaders and the lookups have no gate call.
// Records passed by non-const reference and the pointers for receipts, bills and invoices can be
// changed by the domain, so callers should read them after a success.
std::vector<ConsignmentLoadout> VaultDatabase::loadConsignmentLoadouts(const QString &tenantId)
{
    return m_domains->consignmentLoadouts.loadConsignmentLoadouts(tenantId);
}

bool VaultDatabase::dispatchConsignmentLoadout(const QString &tenantId, ConsignmentLoadout &loadout,
                                               QString *error)
{
    // The gate comes before the domain call because loadout is a non-const reference: after a
    // refusal the caller's object is still as it was.
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->consignmentLoadouts.dispatchConsignmentLoadout(tenantId, loadout, error);
}

// The two amounts are neighbouring doubles, unsold quantity first. With 4 unsold and 1500
// remitted, a swapped call would compile and report 1500 unsold.
bool VaultDatabase::reconcileConsignmentLoadout(const QString &tenantId, const ConsignmentLoadout &loadout,
                                                const QString &paymentMethod, FinancialDocument *receipt,
                                                double unsoldQty, double cashRemitted, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->consignmentLoadouts.reconcileConsignmentLoadout(
        tenantId, loadout, paymentMethod, receipt, unsoldQty, cashRemitted, error);
}

std::vector<CustomerTradeIn> VaultDatabase::loadCustomerTradeIns(const QString &tenantId)
{
    return m_domains->customerTradeIns.loadCustomerTradeIns(tenantId);
}

// Both tradeIn and receipt can be written by the domain. A refusal by the gate leaves them
// untouched, so a receipt object may still be empty when this returns false.
bool VaultDatabase::completeCustomerTradeIn(const QString &tenantId, CustomerTradeIn &tradeIn,
                                            const QString &purchaseLabel, FinancialDocument *receipt,
                                            QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->customerTradeIns.completeCustomerTradeIn(tenantId, tradeIn, purchaseLabel, receipt,
                                                               error);
}

// The recipientCode pointer lets the domain hand a code back to the caller;
// checkDeliveryRecipientCode later takes a code as plain input together with the dispatch id.
bool VaultDatabase::saveDeliveryDispatch(const QString &tenantId, DeliveryDispatch &dispatch,
                                         QString *recipientCode, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->deliveryDispatches.saveDeliveryDispatch(tenantId, dispatch, recipientCode, error);
}

// Answers with a bare bool and has no error parameter, so the caller must supply the words for a
// failed check.
bool VaultDatabase::checkDeliveryRecipientCode(const QString &tenantId, const QString &dispatchId,
                                               const QString &code)
{
    return m_domains->deliveryDispatches.checkDeliveryRecipientCode(tenantId, dispatchId, code);
}

std::vector<EquipmentRental> VaultDatabase::loadEquipmentRentals(const QString &tenantId)
{
    return m_domains->equipmentRentals.loadEquipmentRentals(tenantId);
}

// Check-out and return both go by the stock right, although both also carry a payment or refund
// method.
bool VaultDatabase::checkOutEquipmentRental(const QString &tenantId, EquipmentRental &rental,
                                            const QString &paymentMethod, FinancialDocument *receipt,
                                            QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->equipmentRentals.checkOutEquipmentRental(tenantId, rental, paymentMethod, receipt,
                                                               error);
}

// The error pointer is not last here: damageDeduction and refundMethod follow it. The rental
// itself is const, so a changed record can come back only through updated, and the caller's own
// copy stays as it was.
bool VaultDatabase::returnEquipmentRental(const QString &tenantId, const EquipmentRental &rental,
                                          const QString &returnDate, EquipmentRental *updated, QString *error,
                                          double damageDeduction, const QString &refundMethod)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->equipmentRentals.returnEquipmentRental(tenantId, rental, returnDate, updated, error,
                                                             damageDeduction, refundMethod);
}

std::vector<FixedAsset> VaultDatabase::loadFixedAssets(const QString &tenantId)
{
    return m_domains->fixedAssets.loadFixedAssets(tenantId);
}

// Saving an asset, deleting one and posting depreciation all go by the ledger right, the same one
// that postJournalEntry asks for.
bool VaultDatabase::saveFixedAsset(const QString &tenantId, FixedAsset &asset, QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, tenantId, error)) return false;
    return m_domains->fixedAssets.saveFixedAsset(tenantId, asset, error);
}

bool VaultDatabase::deleteFixedAsset(const QString &tenantId, const QString &assetId, QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, tenantId, error)) return false;
    return m_domains->fixedAssets.deleteFixedAsset(tenantId, assetId, error);
}

int VaultDatabase::postMonthlyDepreciation(const QString &tenantId, const QString &period, double *total,
                                           JournalEntry *entry, QString *error)
{
    // The result is an int, so a refusal is -1; returning false would convert to 0 and hide the
    // refusal in an ordinary number. Compare the result with 0 instead of testing it as a truth
    // value, because -1 counts as true.
    if (!m_domains->gate.allows(guards::ledger, tenantId, error)) return -1;
    return m_domains->fixedAssets.postMonthlyDepreciation(tenantId, period, total, entry, error);
}

std::vector<ForeignVendorBill> VaultDatabase::loadForeignVendorBills(const QString &tenantId)
{
    return m_domains->foreignVendorBills.loadForeignVendorBills(tenantId);
}

// Foreign bills are written under the expenses right, as local ones are in saveExpenseBill, but
// here the bill is a non-const reference that the domain can change.
bool VaultDatabase::saveForeignVendorBill(const QString &tenantId, ForeignVendorBill &bill, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->foreignVendorBills.saveForeignVendorBill(tenantId, bill, error);
}

// Settling takes the bill's id and not the record, so unsaved edits in a caller's
// ForeignVendorBill do not reach the domain. The settled bill can come back through the pointer.
bool VaultDatabase::settleForeignVendorBill(const QString &tenantId, const QString &billId, double spotRate,
                                            ForeignVendorBill *settled, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->foreignVendorBills.settleForeignVendorBill(tenantId, billId, spotRate, settled, error);
}

// Kits go by the catalogue right, while production batches go by the stock right, so the gate
// decides the two separately.
bool VaultDatabase::saveProductKitBundle(const QString &tenantId, ProductKitBundle &kit, QString *error)
{
    if (!m_domains->gate.allows(guards::catalogue, tenantId, error)) return false;
    return m_domains->kitBundles.saveProductKitBundle(tenantId, kit, error);
}

std::vector<LandedCostShipment> VaultDatabase::loadLandedCostShipments(const QString &tenantId)
{
    return m_domains->landedCostShipments.loadLandedCostShipments(tenantId);
}

// The stock right is the one asked for before the shipment reaches the domain, which can then
// change the caller's record.
bool VaultDatabase::receiveLandedCostShipment(const QString &tenantId, LandedCostShipment &shipment,
                                              QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->landedCostShipments.receiveLandedCostShipment(tenantId, shipment, error);
}

std::vector<AmcServiceContract> VaultDatabase::loadAmcServiceContracts(const QString &tenantId)
{
    return m_domains->maintenanceContracts.loadAmcServiceContracts(tenantId);
}

// The invoice pointer is passed on even when issueInvoice is false. The flag carries the caller's
// choice, so do not replace it with a test for a null pointer.
bool VaultDatabase::enrollAmcServiceContract(const QString &tenantId, AmcServiceContract &contract,
                                             bool issueInvoice, FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->maintenanceContracts.enrollAmcServiceContract(tenantId, contract, issueInvoice, invoice,
                                                                    error);
}

// Works from the contract id and can return the changed contract through updated. A copy that the
// caller already holds is not refreshed here.
bool VaultDatabase::recordAmcPreventiveVisit(const QString &tenantId, const QString &contractId,
                                             const QString &notes, AmcServiceContract *updated,
                                             QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->maintenanceContracts.recordAmcPreventiveVisit(tenantId, contractId, notes, updated,
                                                                    error);
}

std::vector<CustomerMembership> VaultDatabase::loadCustomerMemberships(const QString &tenantId)
{
    return m_domains->memberships.loadCustomerMemberships(tenantId);
}

// Looks a pass up by customer, while checkInMembershipVisit wants the id of the pass. A caller
// that knows just the customer needs this lookup before it can check a visit in.
bool VaultDatabase::findActiveMembership(const QString &tenantId, const QString &customerId,
                                         CustomerMembership *pass)
{
    return m_domains->memberships.findActiveMembership(tenantId, customerId, pass);
}

// Issuing a pass and checking a visit in go by the same customers right, so a role that may do one
// may do the other. The payment taken here brings in no further guard.
bool VaultDatabase::issueMembershipPass(const QString &tenantId, CustomerMembership &pass,
                                        const QString &paymentMethod, FinancialDocument *receipt,
                                        QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->memberships.issueMembershipPass(tenantId, pass, paymentMethod, receipt, error);
}

bool VaultDatabase::checkInMembershipVisit(const QString &tenantId, const QString &passId, QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->memberships.checkInMembershipVisit(tenantId, passId, error);
}

std::vector<FleetVehicleLog> VaultDatabase::loadFleetVehicleLogs(const QString &tenantId)
{
    return m_domains->meteredCosts.loadFleetVehicleLogs(tenantId);
}

// The meteredCosts domain serves two kinds of record under different rights: vehicle logs need the
// expenses right, sub-meter billing the documents right. The guard therefore follows the operation
// and cannot be read off the domain.
bool VaultDatabase::recordFleetVehicleLog(const QString &tenantId, FleetVehicleLog &log, ExpenseBill *expense,
                                          QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->meteredCosts.recordFleetVehicleLog(tenantId, log, expense, error);
}

std::vector<UtilitySubMeter> VaultDatabase::loadUtilitySubMeters(const QString &tenantId)
{
    return m_domains->meteredCosts.loadUtilitySubMeters(tenantId);
}

// Its by-product is a FinancialDocument, where recordFleetVehicleLog has an ExpenseBill, and the
// two guards differ along the same line.
bool VaultDatabase::billUtilitySubMeterReading(const QString &tenantId, UtilitySubMeter &reading,
                                               FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->meteredCosts.billUtilitySubMeterReading(tenantId, reading, invoice, error);
}

std::vector<ExternalOutworkOrder> VaultDatabase::loadExternalOutworkOrders(const QString &tenantId)
{
    return m_domains->outworkOrders.loadExternalOutworkOrders(tenantId);
}

bool VaultDatabase::saveExternalOutworkOrder(const QString &tenantId, ExternalOutworkOrder &order,
                                             QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->outworkOrders.saveExternalOutworkOrder(tenantId, order, error);
}

// Receiving goes by the till right, as saving the order does, even though an ExpenseBill can come
// back. It takes the order's id, so changes to an order have to be saved before they can count
// here.
bool VaultDatabase::receiveExternalOutworkOrder(const QString &tenantId, const QString &orderId,
                                                ExpenseBill *bill, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->outworkOrders.receiveExternalOutworkOrder(tenantId, orderId, bill, error);
}

double VaultDatabase::pettyCashCeiling(const QString &tenantId)
{
    return m_domains->pettyCash.pettyCashCeiling(tenantId);
}

// Changing the ceiling is guarded and reading it is not, so a role without the expenses right can
// be shown the limit but cannot move it through this method.
bool VaultDatabase::setPettyCashCeiling(const QString &tenantId, double amount, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->pettyCash.setPettyCashCeiling(tenantId, amount, error);
}

double VaultDatabase::pettyCashBalance(const QString &tenantId)
{
    return m_domains->pettyCash.pettyCashBalance(tenantId);
}

std::vector<PettyCashVoucher> VaultDatabase::loadPettyCashVouchers(const QString &tenantId)
{
    return m_domains->pettyCash.loadPettyCashVouchers(tenantId);
}

// The facade checks the right and nothing else: the voucher is not compared with the balance or
// the ceiling at this point, so a rule on amounts belongs in the pettyCash domain.
bool VaultDatabase::issuePettyCashVoucher(const QString &tenantId, PettyCashVoucher &voucher,
                                          ExpenseBill *bill, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->pettyCash.issuePettyCashVoucher(tenantId, voucher, bill, error);
}

// There is no amount parameter. The caller names the funding account, and the sum is for the
// domain to settle; the voucher pointer lets it be reported back.
bool VaultDatabase::replenishPettyCashImprest(const QString &tenantId, const QString &fundingAccountCode,
                                              PettyCashVoucher *voucher, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->pettyCash.replenishPettyCashImprest(tenantId, fundingAccountCode, voucher, error);
}

std::vector<PostDatedCheque> VaultDatabase::loadPostDatedCheques(const QString &tenantId)
{
    return m_domains->postDatedCheques.loadPostDatedCheques(tenantId);
}

// Saving, clearing and bouncing a cheque share the expenses right, so a change of guard on one of
// them would split the cheque's life between roles.
bool VaultDatabase::savePostDatedCheque(const QString &tenantId, PostDatedCheque &cheque, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->postDatedCheques.savePostDatedCheque(tenantId, cheque, error);
}

// Clearing works from the cheque's id and can give back a receipt; bouncePostDatedCheque has the
// same shape, but its document is an invoice and it takes a fee as well.
bool VaultDatabase::clearPostDatedCheque(const QString &tenantId, const QString &chequeId,
                                         FinancialDocument *receipt, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->postDatedCheques.clearPostDatedCheque(tenantId, chequeId, receipt, error);
}

// The bank fee goes on exactly as given, zero and negative values included, so the range is not
// checked at this level.
bool VaultDatabase::bouncePostDatedCheque(const QString &tenantId, const QString &chequeId, double bankFee,
                                          FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->postDatedCheques.bouncePostDatedCheque(tenantId, chequeId, bankFee, invoice, error);
}

std::vector<ProductionBatch> VaultDatabase::loadProductionBatches(const QString &tenantId)
{
    return m_domains->productionBatches.loadProductionBatches(tenantId);
}

// The error pointer stands in the middle, with saveRecipe and the two prices after it. The prices
// are neighbouring doubles, retail first: 120 retail and 100 wholesale passed the wrong way round
// would compile and arrive as retail 100 and wholesale 120.
bool VaultDatabase::executeProductionBatch(const QString &tenantId, ProductionBatch &batch, QString *error,
                                           bool saveRecipe, double newRetailPrice, double newWholesalePrice)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->productionBatches.executeProductionBatch(tenantId, batch, error, saveRecipe,
                                                               newRetailPrice, newWholesalePrice);
}

std::vector<ProjectContract> VaultDatabase::loadProjectContracts(const QString &tenantId)
{
    return m_domains->projectContracts.loadProjectContracts(tenantId);
}

// Contracts, their interim bills and the release of retention go by the documents right, not by
// the till or ledger rights.
bool VaultDatabase::saveProjectContract(const QString &tenantId, ProjectContract &contract, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->projectContracts.saveProjectContract(tenantId, contract, error);
}

// Nothing is deducted here: grossValuation must be the gross figure, because the facade passes it
// on unchanged and any retention is worked out behind it.
bool VaultDatabase::billProjectContractIpc(const QString &tenantId, const QString &contractId,
                                           const QString &milestone, double grossValuation,
                                           FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->projectContracts.billProjectContractIpc(tenantId, contractId, milestone, grossValuation,
                                                              invoice, error);
}

// With no amount parameter, a caller cannot ask for part of the retention; the contract id is all
// that the domain gets to work from.
bool VaultDatabase::releaseProjectContractRetention(const QString &tenantId, const QString &contractId,
                                                    FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->projectContracts.releaseProjectContractRetention(tenantId, contractId, invoice, error);
}

std::vector<ExternalReferralPayout> VaultDatabase::loadExternalReferralPayouts(const QString &tenantId)
{
    return m_domains->referralPayouts.loadExternalReferralPayouts(tenantId);
}

// Takes the whole record, while payExternalReferralPayout takes its id. A corrected figure has to
// be saved through this method before paying, since the payment call has no record to carry it.
bool VaultDatabase::saveExternalReferralPayout(const QString &tenantId, ExternalReferralPayout &referral,
                                               QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->referralPayouts.saveExternalReferralPayout(tenantId, referral, error);
}

// The paid commission can come back as an ExpenseBill, which matches the expenses right asked for
// here and on saving.
bool VaultDatabase::payExternalReferralPayout(const QString &tenantId, const QString &referralId,
                                              const QString &paymentMethod, ExpenseBill *bill, QString *error)
{
    if (!m_domains->gate.allows(guards::expenses, tenantId, error)) return false;
    return m_domains->referralPayouts.payExternalReferralPayout(tenantId, referralId, paymentMethod, bill,
                                                                error);
}

std::vector<ServiceAppointment> VaultDatabase::loadServiceAppointments(const QString &tenantId)
{
    return m_domains->serviceAppointments.loadServiceAppointments(tenantId);
}

bool VaultDatabase::saveServiceAppointment(const QString &tenantId, ServiceAppointment &appointment,
                                           QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    // The facade does not look for clashes on the way; a caller that wants to show the clash
    // message calls hasAppointmentClash itself beforehand.
    return m_domains->serviceAppointments.saveServiceAppointment(tenantId, appointment, error);
}

// True is the bad answer here, meaning that the candidate clashes, whereas for the saves true
// means success. Take care not to invert the test when chaining the two.
bool VaultDatabase::hasAppointmentClash(const QString &tenantId, const ServiceAppointment &candidate,
                                        QString *message)
{
    return m_domains->serviceAppointments.hasAppointmentClash(tenantId, candidate, message);
}

// The status is free text at this level. A misspelt value compiles and travels as far as the
// domain.
bool VaultDatabase::setServiceAppointmentStatus(const QString &tenantId, const QString &appointmentId,
                                                const QString &status, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->serviceAppointments.setServiceAppointmentStatus(tenantId, appointmentId, status, error);
}

// Carries heldMoney and can return a refund document, neither of which setServiceAppointmentStatus
// has a parameter for. Use this method when a cancelled booking has money to deal with.
bool VaultDatabase::cancelServiceAppointment(const QString &tenantId, const QString &appointmentId,
                                             const QString &heldMoney, FinancialDocument *refund, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->serviceAppointments.cancelServiceAppointment(tenantId, appointmentId, heldMoney, refund,
                                                                   error);
}

// The parameters have the same types and order as in cancelServiceAppointment, so passing an
// appointment's id here would compile. The right differs too: documents here, till there.
bool VaultDatabase::cancelLandPlotSale(const QString &tenantId, const QString &saleId, const QString &heldMoney,
                                       FinancialDocument *refund, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->landPlotCancellations.cancelLandPlotSale(tenantId, saleId, heldMoney, refund, error);
}

double VaultDatabase::computeStaffAdvanceDeduction(const QString &tenantId, const QString &staffId)
{
    return m_domains->staffPlans.computeStaffAdvanceDeduction(tenantId, staffId);
}

double VaultDatabase::applyStaffAdvanceRecovery(const QString &tenantId, const QString &staffId,
                                                double amount, QString *error)
{
    // The result is a double, so -1 marks the refusal. Check it before doing sums: added unchecked
    // to deductions of 500, it would give 499.
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return -1;
    return m_domains->staffPlans.applyStaffAdvanceRecovery(tenantId, staffId, amount, error);
}

// Claims from staff go by the payroll right, not the expenses right that guards supplier bills,
// and the domain can change the claim passed in.
bool VaultDatabase::submitStaffExpenseClaim(const QString &tenantId, StaffExpenseClaim &claim, QString *error)
{
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->staffPlans.submitStaffExpenseClaim(tenantId, claim, error);
}

// The target and the bonus percentage are neighbouring doubles. A target of 200000 with a bonus of
// 5, swapped by mistake, would compile and arrive as a target of 5 with a bonus of 200000.
bool VaultDatabase::saveStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                        double targetRevenue, double acceleratorBonusPct, QString *error)
{
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->staffPlans.saveStaffSalesQuota(tenantId, staffId, month, targetRevenue,
                                                     acceleratorBonusPct, error);
}

// Budgets are kept by staffPlans but go by the ledger right, unlike the advances, claims and
// quotas of the same domain, which go by payroll. Both month and asDefault are passed on, so which
// of them counts is not decided here.
bool VaultDatabase::saveMonthlyBudget(const QString &tenantId, const QString &month,
                                      const QString &accountCode, bool asDefault, double amount,
                                      QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, tenantId, error)) return false;
    return m_domains->staffPlans.saveMonthlyBudget(tenantId, month, accountCode, asDefault, amount, error);
}

// The breakdown is filed against a payment's id, and loadPayrollStatutoryMeta needs that same id
// to find it again. Save it once the payment has its final id.
bool VaultDatabase::savePayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                             const StatutoryPayrollBreakdown &breakdown, QString *error)
{
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->statutoryRemittances.savePayrollStatutoryMeta(tenantId, paymentId, breakdown, error);
}

// A false comes without a reason, because there is no error parameter. The breakdown should be
// used after true and not before.
bool VaultDatabase::loadPayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                             StatutoryPayrollBreakdown *breakdown)
{
    return m_domains->statutoryRemittances.loadPayrollStatutoryMeta(tenantId, paymentId, breakdown);
}

// The month goes on as text with no check of its form, so it has to be written in the way that the
// domain expects.
StatutoryRemittanceSummary VaultDatabase::computeStatutoryRemittanceSummary(const QString &tenantId,
                                                                            const QString &month)
{
    return m_domains->statutoryRemittances.computeStatutoryRemittanceSummary(tenantId, month);
}

// Takes a year where the remittance summary takes a month. Both are QString, so passing one for
// the other compiles.
P9TaxCard VaultDatabase::computeP9TaxCard(const QString &tenantId, const QString &staffMemberId, const QString &year)
{
    return m_domains->statutoryRemittances.computeP9TaxCard(tenantId, staffMemberId, year);
}

std::vector<StatutoryRemittance> VaultDatabase::loadStatutoryRemittances(const QString &tenantId)
{
    return m_domains->statutoryRemittances.loadStatutoryRemittances(tenantId);
}

// Under the payroll right, the domain can change the remittance and fill the employer's bill.
// After a refusal both are as the caller left them.
bool VaultDatabase::recordStatutoryRemittance(const QString &tenantId, StatutoryRemittance &remittance,
                                              ExpenseBill *employerBill, QString *error)
{
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->statutoryRemittances.recordStatutoryRemittance(tenantId, remittance, employerBill,
                                                                     error);
}

std::vector<SupplierQcLot> VaultDatabase::loadSupplierQcLots(const QString &tenantId)
{
    return m_domains->supplierQcLots.loadSupplierQcLots(tenantId);
}

// First of two guarded steps for a lot; inspectSupplierQcLot follows with the lot's id. The order
// of the two is not enforced by the facade.
bool VaultDatabase::quarantineSupplierQcLot(const QString &tenantId, SupplierQcLot &lot, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->supplierQcLots.quarantineSupplierQcLot(tenantId, lot, error);
}

// Passed comes before rejected, and both are doubles. For a lot of 10 with 8 passed and 2
// rejected, a swap compiles and reports 2 passed. The sum is not compared with the size of the lot
// here.
bool VaultDatabase::inspectSupplierQcLot(const QString &tenantId, const QString &lotId, double passedQty,
                                         double rejectedQty, const QString &defectNotes,
                                         SupplierQcLot *inspected, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->supplierQcLots.inspectSupplierQcLot(tenantId, lotId, passedQty, rejectedQty,
                                                          defectNotes, inspected, error);
}

std::vector<SupplierRfq> VaultDatabase::loadSupplierRfqs(const QString &tenantId)
{
    return m_domains->supplierRfqs.loadSupplierRfqs(tenantId);
}

// Saving a request and awarding it go by the vendors right, although an award can produce a
// purchase order.
bool VaultDatabase::saveSupplierRfq(const QString &tenantId, SupplierRfq &rfq, QString *error)
{
    if (!m_domains->gate.allows(guards::vendors, tenantId, error)) return false;
    return m_domains->supplierRfqs.saveSupplierRfq(tenantId, rfq, error);
}

// The bid is named by position and not by id, so it holds just as long as the bids keep their
// order: if the first two change places, index 1 means another supplier. The range is not checked
// here, and -1 is passed on like any other value.
bool VaultDatabase::awardSupplierRfq(const QString &tenantId, const QString &rfqId, int bidIndex,
                                     FinancialDocument *purchaseOrder, QString *error)
{
    if (!m_domains->gate.allows(guards::vendors, tenantId, error)) return false;
    return m_domains->supplierRfqs.awardSupplierRfq(tenantId, rfqId, bidIndex, purchaseOrder, error);
}

std::vector<WarehouseLocation> VaultDatabase::loadWarehouseLocations(const QString &tenantId)
{
    return m_domains->warehouseLocations.loadWarehouseLocations(tenantId);
}

// No right is asked for on this path, so a false and its text come from the warehouse domain
// itself.
bool VaultDatabase::ensureDefaultWarehouseLocations(const QString &tenantId, QString *error)
{
    return m_domains->warehouseLocations.ensureDefaultWarehouseLocations(tenantId, error);
}

bool VaultDatabase::saveWarehouseLocation(const QString &tenantId, WarehouseLocation &location,
                                          QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->warehouseLocations.saveWarehouseLocation(tenantId, location, error);
}

double VaultDatabase::warehouseLocationStock(const QString &tenantId, const QString &locationId,
                                             const QString &productId)
{
    return m_domains->warehouseLocations.warehouseLocationStock(tenantId, locationId, productId);
}

// Location comes before product, as in warehouseLocationStock, so the same pair of ids reads a
// balance and sets it. Both are QString, and a swapped pair compiles.
bool VaultDatabase::setWarehouseLocationStock(const QString &tenantId, const QString &locationId,
                                              const QString &productId, double quantity, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->warehouseLocations.setWarehouseLocationStock(tenantId, locationId, productId, quantity,
                                                                   error);
}

// Source, destination and product are neighbouring QStrings. Swapping the first two compiles and
// turns a move of 5 units round. Equal locations and quantities of zero or less are passed on as
// they come, so such rules belong in the domain.
bool VaultDatabase::transferStockBetweenLocations(const QString &tenantId, const QString &fromLocationId,
                                                  const QString &toLocationId, const QString &productId,
                                                  double quantity, const QString &reason,
                                                  StockTransfer *transfer, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->warehouseLocations.transferStockBetweenLocations(
        tenantId, fromLocationId, toLocationId, productId, quantity, reason, transfer, error);
}

std::vector<StockTransfer> VaultDatabase::loadWarehouseLocationTransfers(const QString &tenantId)
{
    return m_domains->warehouseLocations.loadWarehouseLocationTransfers(tenantId);
}

// Labels one product per call; for several at once, setItemBinLocations takes a hash of labels and
// makes a single domain call.
bool VaultDatabase::setItemBinLocation(const QString &tenantId, const QString &productId,
                                       const QString &label, QString *error)
{
    if (!m_domains->gate.allows(guards::catalogue, tenantId, error)) return false;
    return m_domains->warehouseLocations.setItemBinLocation(tenantId, productId, label, error);
}

} // namespace solvanta
