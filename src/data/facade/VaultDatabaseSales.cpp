// The facade's forwarders to the domains of the till.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "vault/VersionLook.h"

namespace solvanta {

// The gate is asked first, with the till guard and the tenant. On refusal the method returns false
// and the cash drawer domain is not reached, so nothing is recorded. The same error pointer goes
// to the gate and then to the domain, and false alone does not tell which of them refused. The
// gated writes below keep this order; moving the forward call ahead of the check would let the
// write happen before the refusal.
bool VaultDatabase::recordCashDrawerMovement(const QString &tenantId, CashDrawerMovement &movement,
                                             QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->cashDrawer.recordCashDrawerMovement(tenantId, movement, error);
}

// The record is a non-const reference, so the domain can change the caller's copy; after a refusal
// by the gate the domain has not seen it.
bool VaultDatabase::recordContainerDeposit(const QString &tenantId, ReturnableContainer &record,
                                           QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->cashDrawer.recordContainerDeposit(tenantId, record, error);
}

// The quantity is not range-checked here, and the refund flag travels separately from it, so a
// return of containers and a payout are two distinct inputs to the domain.
bool VaultDatabase::refundContainerDeposit(const QString &tenantId, const QString &recordId, int qtyReturned,
                                           bool refund, const QString &paymentMethod, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->cashDrawer.refundContainerDeposit(tenantId, recordId, qtyReturned, refund,
                                                        paymentMethod, error);
}

// The facade adds no drawer movement of its own when deductFromDrawer is set. The flag reaches the
// domain in the same call as the slip.
bool VaultDatabase::recordBankDepositSlip(const QString &tenantId, BankDepositSlipRecord &slip,
                                          bool deductFromDrawer, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->cashDrawer.recordBankDepositSlip(tenantId, slip, deductFromDrawer, error);
}

// A read, so the gate is not asked; the load and compute methods in this file work the same way.
double VaultDatabase::expectedDrawerCash(const QString &tenantId)
{
    return m_domains->cashDrawer.expectedDrawerCash(tenantId);
}

bool VaultDatabase::recordShiftCashCount(const QString &tenantId, ShiftCashCount &count, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->cashDrawer.recordShiftCashCount(tenantId, count, error);
}

// Called on the CashDrawer class and not on the instance in m_domains, so it needs no tenant and
// passes no gate. The count to be summed is the one given as argument.
double VaultDatabase::countedCash(const ShiftCashCount &count)
{
    return CashDrawer::countedCash(count);
}

// Drafts take no tenant id and ask no gate, so a user refused by the till guard is not stopped
// here from keeping a draft. There is no error text either; the bool is the whole answer. Parked
// carts differ on all three points.
bool VaultDatabase::savePosCartDraft(const std::vector<CartLine> &lines, const QString &customerName,
                                     const QString &customerPhone, const QString &paymentMethod)
{
    return m_domains->drafts.savePosCartDraft(lines, customerName, customerPhone, paymentMethod);
}

// The result comes back in two ways: the lines as the return value, the customer's name, phone and
// payment method through the three pointers.
std::vector<CartLine> VaultDatabase::loadPosCartDraft(QString *customerName, QString *customerPhone,
                                                      QString *paymentMethod)
{
    return m_domains->drafts.loadPosCartDraft(customerName, customerPhone, paymentMethod);
}

bool VaultDatabase::clearPosCartDraft()
{
    return m_domains->drafts.clearPosCartDraft();
}

bool VaultDatabase::saveDocEditorDraft(const QJsonObject &draft)
{
    return m_domains->drafts.saveDocEditorDraft(draft);
}

QJsonObject VaultDatabase::loadDocEditorDraft()
{
    return m_domains->drafts.loadDocEditorDraft();
}

bool VaultDatabase::clearDocEditorDraft()
{
    return m_domains->drafts.clearDocEditorDraft();
}

// Takes the same four inputs as savePosCartDraft but returns them as a JSON object. It goes
// through the Drafts class itself, without the held instance.
QJsonObject VaultDatabase::posCartDraftObject(const std::vector<CartLine> &lines, const QString &customerName,
                                              const QString &customerPhone, const QString &paymentMethod)
{
    return Drafts::posCartDraftObject(lines, customerName, customerPhone, paymentMethod);
}

// Works on the product list the caller passes in, so the lines can only be as current as that
// list. A caller should load the products shortly before calling.
std::vector<CartLine> VaultDatabase::posCartLinesOf(const QJsonArray &items,
                                                    const std::vector<InventoryItem> &products)
{
    return Drafts::posCartLinesOf(items, products);
}

std::vector<HospitalityTab> VaultDatabase::loadHospitalityTabs(const QString &tenantId)
{
    return m_domains->hospitalityTabs.loadHospitalityTabs(tenantId);
}

bool VaultDatabase::saveHospitalityTab(const QString &tenantId, const HospitalityTab &tab, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->hospitalityTabs.saveHospitalityTab(tenantId, tab, error);
}

// Releasing and removing a tab are separate domain operations with identical signatures. Swapping
// this with removeHospitalityTab would still compile.
bool VaultDatabase::releaseHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->hospitalityTabs.releaseHospitalityTab(tenantId, tabId, error);
}

bool VaultDatabase::markTabLinesSent(const QString &tenantId, const QString &tabId, const QString &station,
                                     QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->hospitalityTabs.markTabLinesSent(tenantId, tabId, station, error);
}

bool VaultDatabase::removeHospitalityTab(const QString &tenantId, const QString &tabId, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->hospitalityTabs.removeHospitalityTab(tenantId, tabId, error);
}

// The source id comes before the target id. Both are QString, so the compiler does not notice when
// they are exchanged.
bool VaultDatabase::mergeHospitalityTabs(const QString &tenantId, const QString &sourceTabId,
                                         const QString &targetTabId, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->hospitalityTabs.mergeHospitalityTabs(tenantId, sourceTabId, targetTabId, error);
}

// Returns an int where the neighbouring tab methods return bool, so a refusal by the gate is given
// as 0. A caller that sees 0 cannot conclude from it alone that there were no lines to mark.
int VaultDatabase::markKitchenLinesPrinted(const QString &tenantId, const QString &tabId,
                                           const QString &station, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return 0;
    return m_domains->hospitalityTabs.markKitchenLinesPrinted(tenantId, tabId, station, error);
}

// Asks the HospitalityTabs class for the default spaces of a tenant, while loadHospitalityTabs
// goes through the held instance.
std::vector<HospitalityTab> VaultDatabase::defaultHospitalitySpaces(const QString &tenantId)
{
    return HospitalityTabs::defaultHospitalitySpaces(tenantId);
}

// The receipt is an output and sits before the quantity and the error pointer. When the gate
// refuses, the receipt is never handed to the domain and keeps what the caller put in it. The
// quantity is a double, so fractions such as 0.5 reach the domain unrounded.
bool VaultDatabase::sellKitBundle(const QString &tenantId, const QString &kitId, const QString &paymentMethod,
                                  const QString &customerName, FinancialDocument *receipt, double quantity,
                                  QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->kitSales.sellKitBundle(tenantId, kitId, paymentMethod, customerName, receipt, quantity,
                                             error);
}

// Forwards to a different kitSales method than resolveScaleBarcode further down, although both
// have the same signature. Neither asks the gate, as they fill a cart line and not a sale.
bool VaultDatabase::resolveScaleLabel(const QString &tenantId, const QString &code, CartLine *line)
{
    return m_domains->kitSales.resolveScaleLabel(tenantId, code, line);
}

std::vector<ParkedCart> VaultDatabase::loadParkedCarts(const QString &tenantId)
{
    return m_domains->parkedCarts.loadParkedCarts(tenantId);
}

bool VaultDatabase::saveParkedCart(const QString &tenantId, const ParkedCart &cart, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->parkedCarts.saveParkedCart(tenantId, cart, error);
}

bool VaultDatabase::removeParkedCart(const QString &tenantId, const QString &cartId, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->parkedCarts.removeParkedCart(tenantId, cartId, error);
}

std::vector<PromoVoucherRule> VaultDatabase::loadPromoVoucherRules(const QString &tenantId)
{
    return m_domains->promoVouchers.loadPromoVoucherRules(tenantId);
}

bool VaultDatabase::savePromoVoucherRule(const QString &tenantId, PromoVoucherRule &rule, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->promoVouchers.savePromoVoucherRule(tenantId, rule, error);
}

bool VaultDatabase::deletePromoVoucherRule(const QString &tenantId, const QString &ruleId, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->promoVouchers.deletePromoVoucherRule(tenantId, ruleId, error);
}

// The gate is asked whatever redeem says, so even a call with redeem set to false needs the till
// right. After a refusal, discount and matched hold whatever the caller left there; read them only
// when the result is true.
bool VaultDatabase::applyPromoVoucherCode(const QString &tenantId, const QString &code, double *discount,
                                          PromoVoucherRule *matched, bool redeem, double due, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->promoVouchers.applyPromoVoucherCode(tenantId, code, discount, matched, redeem, due,
                                                          error);
}

double VaultDatabase::computePromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                               QString *label)
{
    return m_domains->promoVouchers.computePromotionDiscount(tenantId, lines, label);
}

// Goes beyond computePromotionDiscount by also passing the cart total and the code already
// applied. The two are separate domain methods, so a caller should not assume that they give the
// same amount for the same lines.
double VaultDatabase::cartPromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                            double cartTotal, const QString &appliedCode, QString *label)
{
    return m_domains->promoVouchers.cartPromotionDiscount(tenantId, lines, cartTotal, appliedCode, label);
}

// Uses the gate's form without a tenant id, since the signature has no separate tenant argument.
// The document is a non-const reference that the checkout domain may change, so the caller should
// go on with doc as it stands after the call.
bool VaultDatabase::completeTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                                     const CheckoutDraws &draws, QString *error)
{
    if (!m_domains->gate.allows(guards::till, error)) return false;
    return m_domains->tillCheckout.completeTillSale(doc, cart, draws, error);
}

// Counterpart of withdrawCheckoutApprovals, which takes the same list. Keeping approvals needs the
// till right.
bool VaultDatabase::keepCheckoutApprovals(const std::vector<CheckoutApproval> &approvals, QString *error)
{
    if (!m_domains->gate.allows(guards::till, error)) return false;
    return m_domains->managerApprovals.keep(approvals, error);
}

// Asks no gate and returns nothing, so approvals can be withdrawn even when the till guard would
// now refuse, and the caller gets no word on the outcome.
void VaultDatabase::withdrawCheckoutApprovals(const std::vector<CheckoutApproval> &approvals)
{
    m_domains->managerApprovals.withdraw(approvals);
}

// The bool and the out pointer belong together: the document is delivered through out, and the
// return value is what a caller has to test first.
bool VaultDatabase::findDocumentByNumber(const QString &tenantId, const QString &number,
                                         FinancialDocument *out)
{
    return m_domains->tillCheckout.findDocumentByNumber(tenantId, number, out);
}

std::vector<CashDrawerMovement> VaultDatabase::loadCashDrawerMovements(const QString &tenantId)
{
    return m_domains->tillRegisters.loadCashDrawerMovements(tenantId);
}

std::vector<ReturnableContainer> VaultDatabase::loadReturnableContainers(const QString &tenantId)
{
    return m_domains->tillRegisters.loadReturnableContainers(tenantId);
}

std::vector<StaffAdvance> VaultDatabase::loadStaffAdvances(const QString &tenantId)
{
    return m_domains->tillRegisters.loadStaffAdvances(tenantId);
}

std::vector<StaffExpenseClaim> VaultDatabase::loadStaffExpenseClaims(const QString &tenantId)
{
    return m_domains->tillRegisters.loadStaffExpenseClaims(tenantId);
}

std::vector<BankDepositSlipRecord> VaultDatabase::loadBankDepositSlips(const QString &tenantId)
{
    return m_domains->tillRegisters.loadBankDepositSlips(tenantId);
}

std::vector<ShiftCashCount> VaultDatabase::loadShiftCashCounts(const QString &tenantId)
{
    return m_domains->tillRegisters.loadShiftCashCounts(tenantId);
}

std::vector<CustomerCreditNote> VaultDatabase::loadCustomerCreditNotes(const QString &tenantId)
{
    return m_domains->tillRegisters.loadCustomerCreditNotes(tenantId);
}

std::vector<CustomerWalletLedgerEntry> VaultDatabase::loadCustomerWalletLedger(const QString &tenantId,
                                                                               const QString &customerId)
{
    return m_domains->tillRegisters.loadCustomerWalletLedger(tenantId, customerId);
}

std::vector<DeliveryDispatch> VaultDatabase::loadDeliveryDispatches(const QString &tenantId)
{
    return m_domains->tillRegisters.loadDeliveryDispatches(tenantId);
}

std::vector<ProductKitBundle> VaultDatabase::loadProductKitBundles(const QString &tenantId)
{
    return m_domains->tillRegisters.loadProductKitBundles(tenantId);
}

std::vector<StockWastageEntry> VaultDatabase::loadStockWastage(const QString &tenantId)
{
    return m_domains->tillRegisters.loadStockWastage(tenantId);
}

std::vector<SupplierPurchaseReturn> VaultDatabase::loadSupplierPurchaseReturns(const QString &tenantId)
{
    return m_domains->tillRegisters.loadSupplierPurchaseReturns(tenantId);
}

// Answered by the till registers domain, not by the cash drawer domain that gives
// expectedDrawerCash.
double VaultDatabase::netCashDrawerMovementsSinceLastZ(const QString &tenantId)
{
    return m_domains->tillRegisters.netCashDrawerMovementsSinceLastZ(tenantId);
}

QMap<QString, double> VaultDatabase::loadMonthlyBudgets(const QString &tenantId, const QString &month)
{
    return m_domains->tillRegisters.loadMonthlyBudgets(tenantId, month);
}

// The target is the return value and the bonus percentage comes through the pointer.
// loadStaffSalesQuota has the same parameters but forwards to another method of the same domain,
// so the two are not interchangeable.
double VaultDatabase::staffSalesQuotaTarget(const QString &tenantId, const QString &staffId,
                                            const QString &month, double *bonusPct)
{
    return m_domains->tillRegisters.staffSalesQuotaTarget(tenantId, staffId, month, bonusPct);
}

// Needs the till right, unlike previewPosReturn. The refund method and the reason are asked only
// here; the preview takes neither.
bool VaultDatabase::recordPosReturn(const QString &tenantId, const FinancialDocument &sale,
                                    const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                                    const QString &reason, FinancialDocument *creditNote, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->tillReturns.recordPosReturn(tenantId, sale, lines, refundMethod, reason, creditNote,
                                                  error);
}

// Passes no gate, so a credit note can be previewed by a user whom recordPosReturn would refuse. A
// successful preview therefore does not promise that the return can be recorded.
bool VaultDatabase::previewPosReturn(const QString &tenantId, const FinancialDocument &sale,
                                     const std::vector<PosReturnLine> &lines, FinancialDocument *creditNote,
                                     QString *error)
{
    return m_domains->tillReturns.previewPosReturn(tenantId, sale, lines, creditNote, error);
}

QHash<QString, double> VaultDatabase::returnedQuantities(const QString &tenantId, const QString &saleId)
{
    return m_domains->tillReturns.returnedQuantities(tenantId, saleId);
}

// Builds the key through the TillReturns class from item, variant and name. Callers should use it
// instead of joining the parts themselves, so that their keys follow the same rule.
QString VaultDatabase::returnKey(const QString &itemId, const QString &variantId, const QString &name)
{
    return TillReturns::returnKey(itemId, variantId, name);
}

bool VaultDatabase::postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error)
{
    // The rights, the operator's shift and the settings the sale asks before
    // it begins are judged by one look at the file's version.
    const VersionLook look;
    // The look must be a named local declared ahead of this check. It then lives until the method
    // returns and spans both the gate and the posting; an unnamed temporary would end at its own
    // semicolon.
    if (!m_domains->gate.allows(guards::till, error)) return false;
    return m_domains->tillSales.postTillSale(doc, cart, error);
}

QJsonObject VaultDatabase::soldProductPayload(const InventoryItem &item, double newStock,
                                              const QJsonArray &variants)
{
    return TillSales::soldProductPayload(item, newStock, variants);
}

std::vector<ZReport> VaultDatabase::listZReports(const QString &tenantId)
{
    return m_domains->zReports.listZReports(tenantId);
}

QString VaultDatabase::currentZPeriodStart(const QString &tenantId)
{
    return m_domains->zReports.currentZPeriodStart(tenantId);
}

// This overload takes the local day from the caller, while the other one passes only the tenant.
// Each forwards to the matching overload of the domain.
QString VaultDatabase::currentZPeriodStart(const QString &tenantId, const QDate &localToday)
{
    return m_domains->zReports.currentZPeriodStart(tenantId, localToday);
}

// Asks for guards::zClose and not the till guard used by the other gated methods in this file, so
// the right to sell is judged separately from the right to close. The enqueue flag is passed on
// unchanged.
bool VaultDatabase::saveZReport(ZReport &report, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::zClose, error)) return false;
    return m_domains->zReports.saveZReport(report, enqueue, error);
}

double VaultDatabase::openingFloat()
{
    return m_domains->zReports.openingFloat();
}

// The signature has no error pointer, so the gate gets nullptr and false is all the caller learns,
// whether the gate or the domain returned it.
bool VaultDatabase::setOpeningFloat(double amount)
{
    if (!m_domains->gate.allows(guards::till, nullptr)) return false;
    return m_domains->zReports.setOpeningFloat(amount);
}

QJsonObject VaultDatabase::zReportPayload(const ZReport &report)
{
    return ZReports::zReportPayload(report);
}

bool VaultDatabase::resolveScaleBarcode(const QString &tenantId, const QString &code, CartLine *line)
{
    return m_domains->kitSales.resolveScaleBarcode(tenantId, code, line);
}

double VaultDatabase::loadStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                          double *bonusPct)
{
    return m_domains->tillRegisters.loadStaffSalesQuota(tenantId, staffId, month, bonusPct);
}

} // namespace solvanta
