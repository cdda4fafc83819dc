// The facade's forwarders to the domains of customers and their accounts.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

// Passes calls about customers, their balances, wallets, feedback, job cards, schedules, layaways
// and settlements to the domain objects in `m_domains`. Reads go straight through. A write first
// asks `gate` for a right, and a refusal returns false, or 0 where a count is due, before the
// domain is reached. The right follows the work and not the domain, so two writes to one domain
// may ask for different ones. The few calls made on a class instead of `m_domains` are plain
// calculations on their arguments.
std::vector<StatementLine> VaultDatabase::buildCustomerStatement(const QString &tenantId,
                                                                 const Customer &customer,
                                                                 double *totalDebits, double *totalCredits,
                                                                 double *closingBalance)
{
    return m_domains->customerAccounts.buildCustomerStatement(tenantId, customer, totalDebits, totalCredits,
                                                              closingBalance);
}

// Takes a customer the caller has already loaded; the overload below serves callers that hold only
// the id. Both end in the same domain, so a change to how a balance is reckoned belongs there and
// not in either forwarder.
double VaultDatabase::customerBalanceDue(const QString &tenantId, const Customer &customer)
{
    return m_domains->customerAccounts.customerBalanceDue(tenantId, customer);
}

double VaultDatabase::customerBalanceDue(const QString &tenantId, const QString &customerId)
{
    return m_domains->customerAccounts.customerBalanceDue(tenantId, customerId);
}

// Only answers the question: nothing here blocks a sale. The caller has to read the returned check
// and act on it before it posts `saleAmount`.
CreditLimitCheck VaultDatabase::checkCreditLimit(const QString &tenantId, const QString &customerId,
                                                 double saleAmount)
{
    return m_domains->customerAccounts.checkCreditLimit(tenantId, customerId, saleAmount);
}

// Many customers in one call, in place of a `customerBalanceDue` for each. The figures come back
// as bare numbers without customer ids, so keep `customers` in the order it was passed for as long
// as the result is used.
std::vector<double> VaultDatabase::customerBalancesDue(const QString &tenantId,
                                                       const std::vector<Customer> &customers)
{
    return m_domains->customerAccounts.customerBalancesDue(tenantId, customers);
}

bool VaultDatabase::readBalancesAhead(const QString &tenantId)
{
    return m_domains->customerAccounts.readBalancesAhead(tenantId);
}

// Works on balances already in hand, such as those from `customerBalancesDue`, and so touches
// neither the vault nor a tenant. Called on the class because it needs no domain object.
double VaultDatabase::totalOwed(const std::vector<double> &balances, int *owingCount)
{
    return CustomerAccounts::totalOwed(balances, owingCount);
}

// Money against a customer's debt asks for the customers' right, whereas `applyDocumentPayment`,
// which pays one document, asks for the payments' right. A role that may do one may therefore be
// refused the other.
bool VaultDatabase::recordDebtPayment(const QString &tenantId, const Customer &customer,
                                      const QString &paymentMethod, const QString &paymentReference,
                                      double amount, QString *error)
{
    // The gate gets the caller's `error`, so the reason for a refusal can reach the page the same
    // way as a failure in the domain. Returning here means no part of the payment has been tried.
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->customerAccounts.recordDebtPayment(tenantId, customer, paymentMethod, paymentReference,
                                                         amount, error);
}

// Credit notes have a right of their own, apart from the customers' right that the debt payment
// above asks for. `note` is passed by reference and not const, so the caller must allow for it
// being changed by the call.
bool VaultDatabase::issueCustomerCreditNote(const QString &tenantId, CustomerCreditNote &note, QString *error)
{
    if (!m_domains->gate.allows(guards::creditNotes, tenantId, error)) return false;
    return m_domains->customerAccounts.issueCustomerCreditNote(tenantId, note, error);
}

// There is no tenant parameter here, so the gate is asked for the right alone; the same holds for
// the other writes in this file that take just a record or a list.
bool VaultDatabase::saveCustomerFeedback(const CustomerFeedback &feedback, QString *error)
{
    if (!m_domains->gate.allows(guards::feedback, error)) return false;
    return m_domains->customerMessages.saveCustomerFeedback(feedback, error);
}

std::vector<CustomerFeedback> VaultDatabase::listCustomerFeedback(const QString &tenantId)
{
    return m_domains->customerMessages.listCustomerFeedback(tenantId);
}

// Returns a count and not a success flag. A refused call gives 0 and leaves `items` unread, so a
// caller that must tell a refusal from an empty filing has to look at `error` as well.
int VaultDatabase::fileInboundFeedback(const std::vector<CustomerFeedback> &items, QString *error)
{
    if (!m_domains->gate.allows(guards::feedback, error)) return 0;
    return m_domains->customerMessages.fileInboundFeedback(items, error);
}

// Campaigns share the `customerMessages` domain with feedback but are guarded by a separate right,
// so leave to file feedback does not carry leave to save a campaign.
bool VaultDatabase::savePromotionCampaign(const PromotionCampaign &campaign, QString *error)
{
    if (!m_domains->gate.allows(guards::campaigns, error)) return false;
    return m_domains->customerMessages.savePromotionCampaign(campaign, error);
}

std::vector<PromotionCampaign> VaultDatabase::listPromotionCampaigns(const QString &tenantId)
{
    return m_domains->customerMessages.listPromotionCampaigns(tenantId);
}

double VaultDatabase::customerWalletBalance(const QString &tenantId, const QString &customerId)
{
    return m_domains->customerWallets.customerWalletBalance(tenantId, customerId);
}

// One call for a whole list of customers, where `customerWalletBalance` would be called once for
// each. Look balances up with `value()`, which gives 0 for a key that is not in the hash;
// `operator[]` on a non-const hash would add the key.
QHash<QString, double> VaultDatabase::customerWalletBalances(const QString &tenantId)
{
    return m_domains->customerWallets.customerWalletBalances(tenantId);
}

// Putting money into a wallet asks for the customers' right, while drawing it down for a sale asks
// for the till's. The `receipt` pointer stands before `amount` in the parameter list.
bool VaultDatabase::topUpCustomerWallet(const QString &tenantId, const QString &customerId,
                                        const QString &paymentMethod, const QString &notes,
                                        FinancialDocument *receipt, double amount, QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->customerWallets.topUpCustomerWallet(tenantId, customerId, paymentMethod, notes, receipt,
                                                          amount, error);
}

// Here `error` comes before `amount`, unlike in most of the writes around it, so check the order
// when adding a call.
bool VaultDatabase::drawDownCustomerWallet(const QString &tenantId, const QString &customerId,
                                           const QString &saleNumber, QString *error, double amount)
{
    // The till's right is enough, so a cashier who may sell can take payment from a wallet without
    // also holding the right to edit customers.
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->customerWallets.drawDownCustomerWallet(tenantId, customerId, saleNumber, error, amount);
}

std::vector<Customer> VaultDatabase::listCustomers(const QString &tenantId)
{
    return m_domains->customers.listCustomers(tenantId);
}

// `enqueue` is handed on as it came; this layer neither reads it nor changes it.
bool VaultDatabase::saveCustomer(const Customer &customer, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::customers, error)) return false;
    return m_domains->customers.saveCustomer(customer, enqueue, error);
}

// Deletion goes to `customerRemoval` and not to the `customers` domain that saves and lists them,
// so rules about what may be removed are to be looked for there.
bool VaultDatabase::deleteCustomer(const QString &tenantId, const QString &id, QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->customerRemoval.deleteCustomer(tenantId, id, error);
}

// This and `findCustomer` below take the same arguments but reach two different methods of the
// domain. Do not swap one for the other without comparing those methods.
bool VaultDatabase::findCustomerByPhoneOrName(const QString &tenantId, const QString &phone,
                                              const QString &name, Customer *found)
{
    return m_domains->customers.findCustomerByPhoneOrName(tenantId, phone, name, found);
}

bool VaultDatabase::findCustomer(const QString &tenantId, const QString &phone, const QString &name,
                                 Customer *found)
{
    return m_domains->customers.findCustomer(tenantId, phone, name, found);
}

// Reckoned from the item, the customer and the quantity passed in, without a vault read from here.
// `tierApplied` is a pointer for a second answer beside the price, and it stands before `qty`.
double VaultDatabase::customerTierPrice(const InventoryItem &item, const Customer &customer,
                                        bool *tierApplied, double qty)
{
    return Customers::customerTierPrice(item, customer, tierApplied, qty);
}

bool VaultDatabase::findCustomerById(const QString &tenantId, const QString &id, Customer *found)
{
    return m_domains->customers.findCustomerById(tenantId, id, found);
}

std::vector<ServiceJobCard> VaultDatabase::loadServiceJobCards(const QString &tenantId)
{
    return m_domains->serviceDesks.loadServiceJobCards(tenantId);
}

// `card` is not const, so the caller should go on with the card as it stands after the call.
// `takePartsFromStock` is the caller's decision and is passed through unchanged.
bool VaultDatabase::saveServiceJobCard(const QString &tenantId, ServiceJobCard &card, bool takePartsFromStock,
                                       QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->serviceDesks.saveServiceJobCard(tenantId, card, takePartsFromStock, error);
}

// Collecting asks for the same till right as saving the card, so whoever can book a job in can
// also hand it back against payment.
bool VaultDatabase::collectServiceJobCard(const QString &tenantId, const QString &cardId,
                                          const QString &paymentMethod, FinancialDocument *document,
                                          QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->serviceDesks.collectServiceJobCard(tenantId, cardId, paymentMethod, document, error);
}

std::vector<RecurringSchedule> VaultDatabase::loadRecurringSchedules(const QString &tenantId)
{
    return m_domains->serviceDesks.loadRecurringSchedules(tenantId);
}

// Schedules live in the same domain as job cards, yet saving, deleting and running them ask for
// the documents' right and not the till's.
bool VaultDatabase::saveRecurringSchedule(const QString &tenantId, RecurringSchedule &schedule,
                                          QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->serviceDesks.saveRecurringSchedule(tenantId, schedule, error);
}

bool VaultDatabase::deleteRecurringSchedule(const QString &tenantId, const QString &scheduleId,
                                            QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->serviceDesks.deleteRecurringSchedule(tenantId, scheduleId, error);
}

// The day is the caller's to give: `asOf` is passed on, and this layer never reads the clock. The
// result is a count, with `numbers` as a second way out for the caller.
int VaultDatabase::runDueRecurringSchedules(const QString &tenantId, const QDate &asOf, QStringList *numbers,
                                            QString *error)
{
    // A refusal gives 0, the same figure as a run that found nothing due, and leaves `numbers` as
    // the caller passed it. Only `error` can tell the two apart.
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return 0;
    return m_domains->serviceDesks.runDueRecurringSchedules(tenantId, asOf, numbers, error);
}

// Counts from the `from` it is given and not from today, so a caller moving a schedule on must
// pass the date it wants the step taken from.
QDate VaultDatabase::nextRunDate(const QDate &from, const QString &frequency)
{
    return ServiceDesks::nextRunDate(from, frequency);
}

std::vector<LayawayPlan> VaultDatabase::loadLayawayPlans(const QString &tenantId)
{
    return m_domains->servicePlans.loadLayawayPlans(tenantId);
}

// Opening a plan, paying an instalment and cancelling all ask for the till's right, so one role
// can carry a layaway from its deposit to its end. Change the right in all three together, or a
// plan could be opened by someone who cannot then take its payments.
bool VaultDatabase::createLayawayPlan(const QString &tenantId, LayawayPlan &plan,
                                      const QString &depositMethod, const QString &depositReference,
                                      double depositAmount, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->servicePlans.createLayawayPlan(tenantId, plan, depositMethod, depositReference,
                                                     depositAmount, error);
}

bool VaultDatabase::payLayawayInstallment(const QString &tenantId, const QString &planId,
                                          const QString &method, const QString &reference,
                                          FinancialDocument *receipt, double amount, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->servicePlans.payLayawayInstallment(tenantId, planId, method, reference, receipt, amount,
                                                         error);
}

// `heldMoney` is a string, not an amount: it is passed on for the domain to interpret, and
// `refund` points to the document the caller wants back.
bool VaultDatabase::cancelLayawayPlan(const QString &tenantId, const QString &planId, const QString &heldMoney,
                                      FinancialDocument *refund, QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->servicePlans.cancelLayawayPlan(tenantId, planId, heldMoney, refund, error);
}

std::vector<DebtReminder> VaultDatabase::buildDebtReminders(const QString &tenantId)
{
    return m_domains->servicePlans.buildDebtReminders(tenantId);
}

std::vector<InsuranceSplitClaim> VaultDatabase::loadInsuranceSplitClaims(const QString &tenantId)
{
    return m_domains->settlements.loadInsuranceSplitClaims(tenantId);
}

// The one write to `settlements` in this file that asks for the till's right; the insurance,
// academy and banquet writes below ask for the customers' right.
bool VaultDatabase::settleDeliveryDispatch(const QString &tenantId, const QString &dispatchId,
                                           const QString &recipientCode, const QString &paymentMethod,
                                           const QString &paymentReference, FinancialDocument *document,
                                           QString *error)
{
    if (!m_domains->gate.allows(guards::till, tenantId, error)) return false;
    return m_domains->settlements.settleDeliveryDispatch(tenantId, dispatchId, recipientCode, paymentMethod,
                                                         paymentReference, document, error);
}

bool VaultDatabase::settleInsuranceSplitClaim(const QString &tenantId, const QString &claimId,
                                              const QString &paymentMethod, const QString &settlementRef,
                                              QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->settlements.settleInsuranceSplitClaim(tenantId, claimId, paymentMethod, settlementRef,
                                                            error);
}

// `enrollment` is passed by reference and not const, while `invoice` is a pointer for the document
// that goes with it. Read both only after the call has returned true.
bool VaultDatabase::enrollAcademyTrainee(const QString &tenantId, AcademyFeeEnrollment &enrollment,
                                         const QString &paymentMethod, FinancialDocument *invoice,
                                         QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->settlements.enrollAcademyTrainee(tenantId, enrollment, paymentMethod, invoice, error);
}

// The order of the last parameters is `error`, `amount`, `examCleared`. The last is a pointer for
// a second answer beside success or failure, so do not read it after a refusal: the gate returns
// before the domain sees it.
bool VaultDatabase::collectAcademyFeeInstallment(const QString &tenantId, const QString &enrollmentId,
                                                 const QString &paymentMethod,
                                                 const QString &paymentReference, QString *error,
                                                 double amount, bool *examCleared)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->settlements.collectAcademyFeeInstallment(tenantId, enrollmentId, paymentMethod,
                                                               paymentReference, error, amount, examCleared);
}

// Booking and the later settling are separate calls, each checked by the gate afresh, so a right
// withdrawn between them stops the settlement even though the booking went through.
bool VaultDatabase::bookBanquetEventOrder(const QString &tenantId, BanquetEventOrder &order,
                                          const QString &paymentMethod, FinancialDocument *invoice,
                                          QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->settlements.bookBanquetEventOrder(tenantId, order, paymentMethod, invoice, error);
}

bool VaultDatabase::settleBanquetEventOrder(const QString &tenantId, const QString &orderId,
                                            const QString &paymentMethod, QString *error)
{
    if (!m_domains->gate.allows(guards::customers, tenantId, error)) return false;
    return m_domains->settlements.settleBanquetEventOrder(tenantId, orderId, paymentMethod, error);
}

// Like `banquetTotal` below, works on the record as passed, saved or not, so a form can show the
// figure before anything is written.
double VaultDatabase::netTuition(const AcademyFeeEnrollment &e)
{
    return Settlements::netTuition(e);
}

double VaultDatabase::banquetTotal(const BanquetEventOrder &o)
{
    return Settlements::banquetTotal(o);
}

} // namespace solvanta
