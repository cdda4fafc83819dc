// The one data-access object of the program: the storage core (VaultCore,
// src/vault) with every business operation of src/data on top of it.
//
// A facade: the domains (src/data/<area>/) are members built once per vault,
// each on the context and the few peers its constructor names, and every
// operation here is a one-line forwarder to the domain that owns it. The
// record types of src/records are only named here (their field tables are
// heavy to compile): a file includes the records it reads.
#pragma once

#include "records/DocumentArchive.h"
#include "records/DocumentQuery.h"
#include "records/access/Permissions.h"
#include "records/industry/IndustryFamilyList.h"
#include "data/workflows/WorkflowList.h"
#include "vault/VaultCore.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace solvanta {

struct AmcServiceContract;
struct AccountingImportBundle;
struct AccountingImportOptions;
struct AccountingImportSummary;
struct AccountingFigures;
struct AttendanceRecord;
struct BankDepositSlipRecord;
struct BudgetVarianceLine;
struct CartLine;
struct CashDrawerMovement;
class CatalogueSnapshot;
struct CatalogueImportJob;
struct CatalogueImportResult;
struct CatalogueImportRow;
struct CatalogueSummary;
struct CategoryMarginReport;
struct CheckoutApproval;
struct CheckoutDraws;
class CollectionStore;
class ReadConnection;
struct BusinessRows;
struct SalesStudioFigures;
struct SalesStudioInputs;
struct SalesStudioMoment;
struct ConsignmentLoadout;
struct CreditLimitCheck;
struct Customer;
struct CustomerCreditNote;
struct CustomerFeedback;
struct CustomerMembership;
struct CustomerTradeIn;
struct CustomerWalletLedgerEntry;
struct CurrencyConversion;
struct DashboardSnapshot;
struct DataDomains;
struct DebtReminder;
struct DeliveryDispatch;
struct Department;
struct EmployeeNumberConfig;
struct EquipmentRental;
struct ExpenseBill;
struct ExternalOutworkOrder;
struct ExternalReferralPayout;
struct FinancialDocument;
struct FixedAsset;
struct FleetVehicleLog;
struct ForeignVendorBill;
struct FxRate;
struct GoodsReceiptLine;
struct HospitalityTab;
struct InsuranceSplitClaim;
struct InventoryCategory;
struct InventoryItem;
struct JournalEntry;
struct KpiBreakdownFigures;
struct KpiCardTotals;
struct LandedCostShipment;
struct LayawayPlan;
struct LeaveRequest;
struct LedgerAccount;
struct ParkedCart;
struct PayrollPayment;
struct PettyCashVoucher;
struct PickListLine;
struct PosReturnLine;
struct PostDatedCheque;
struct ProductKitBundle;
struct ProductSalesPerformance;
struct ProductSerial;
struct ProductionBatch;
struct SalesAndStockTotals;
struct RecipeCostLine;
struct RecipeCosting;
struct ProjectContract;
struct PromoVoucherRule;
struct PromotionCampaign;
struct RecurringSchedule;
struct ReorderForecastRow;
struct ReturnableContainer;
struct ScaleBarcode;
struct ServiceAppointment;
struct ServiceJobCard;
struct ShiftCashCount;
struct SalaryPreview;
struct ShiftSalesTally;
struct StaffAdvance;
struct StaffBoardCounts;
struct StaffBoardStamps;
struct StaffExpenseClaim;
struct StaffMember;
struct StaffPosition;
struct StaffQuotaProgress;
struct StaffRole;
struct StaffSalesRank;
struct StaffTask;
struct SyncPullOutcome;
struct StatementLine;
struct StatutoryPayrollBreakdown;
struct StatutoryRemittance;
struct StatutoryRemittanceSummary;
struct P9TaxCard;
struct StockCountLine;
struct StockTransfer;
struct StockWastageEntry;
struct SupplierPurchaseReturn;
struct SupplierQcLot;
struct SupplierRfq;
struct UtilitySubMeter;
struct Vendor;
struct WarehouseBalanceSheet;
struct WarehouseLocation;
struct ZReport;
struct ZFigures;
struct RegisterStaffSales;
struct PayablesAging;
struct ReceivablesAging;
struct LedgerPosition;
struct SalesJournal;
struct ProfitAndLoss;
struct ShiftSales;
struct StockValuation;
struct StaffRegister;

#define SOLVANTA_DECLARE_INDUSTRY_RECORD(T, load) struct T;
SOLVANTA_INDUSTRY_FAMILIES(SOLVANTA_DECLARE_INDUSTRY_RECORD)
#undef SOLVANTA_DECLARE_INDUSTRY_RECORD

class VaultDatabase : public VaultCore {
    Q_OBJECT
public:
    explicit VaultDatabase(QObject *parent = nullptr);
    ~VaultDatabase() override;

    // Who works the till: the active operator staff member, else the
    // signed-in user.
    QString currentOperatorName() override;

    // Every write that changes business records first checks the acting
    // operator's right to it (data/facade/WriteGuards.h) and refuses with the
    // page's message. The acting operator is whoever works this computer,
    // unless a caller that acts for someone else (a LAN request, a sync run)
    // names that operator's rights until it is done.
    void actAs(const PermissionMap &permissions);
    void actAsSignedInOperator();

    // The collection store of this vault: the generic operations on a
    // module's stored list, for code that keeps a collection of its own.
    CollectionStore &collectionStore();

    // Reads through `reader` (a connection of this vault's, begun), on the
    // calling thread and without the vault's lock, so sales go on meanwhile;
    // each sees the business as the reader's read transaction does. False
    // when the reader is not this vault's or has not begun. A list that meets
    // a failed read comes back short: the caller compares
    // failedSqlStepsOnThisThread() before and after.
    // Every row of the business's own tables but the documents, as the
    // vault's own lists give them.
    bool readBusinessRows(ReadConnection &reader, const QString &tenantId, BusinessRows *out);
    // Of those only what the books for other programs are written from: the
    // products, customers, vendors and expenses (the rest stays empty).
    bool readBooksRows(ReadConnection &reader, const QString &tenantId, BusinessRows *out);
    // The documents in listDocuments' order (newest first), handed to
    // `visit` one at a time; `visit` returning false stops. Without
    // `withLines` their line items stay unread (empty).
    bool forEachDocument(ReadConnection &reader, const QString &tenantId,
                         const std::function<bool(FinancialDocument &&)> &visit, bool withLines = true);
    // The same with each document's sealed columns left as stored (one
    // text per column, empty for a plain one), for a reader that opens them
    // on threads beside its own with openDocumentSeals().
    bool forEachStoredDocument(ReadConnection &reader, const QString &tenantId,
                               const std::function<bool(FinancialDocument &&, std::vector<QByteArray> &&)> &visit,
                               bool withLines = true);
    // Opens into `doc` the sealed columns forEachStoredDocument() left; on any thread.
    void openDocumentSeals(FinancialDocument &doc, const std::vector<QByteArray> &stored) const;
    // The executive studio's margins, leaderboard and dead stock, read off
    // the vault's thread: the inputs here on the vault's thread, then the
    // sales through `reader`, with the same figures as the three analyses.
    // False when `goOn` said stop (asked between batches) or a read failed.
    SalesStudioInputs salesStudioInputs(const QString &tenantId, int minIdleDays);
    bool readSalesStudio(ReadConnection &reader, const SalesStudioInputs &inputs, SalesStudioFigures *out,
                         const std::function<bool()> &goOn = {});
    // Whether figures read at `moment` still hold: same business, idle
    // window and day, and none of the tables they came from changed since.
    bool salesStudioCurrent(const QString &tenantId, int minIdleDays, const SalesStudioMoment &moment);

    // ---- accounts ----
    // CustomerAccounts
    std::vector<StatementLine> buildCustomerStatement(const QString &tenantId, const Customer &customer,
                                                      double *totalDebits = nullptr,
                                                      double *totalCredits = nullptr,
                                                      double *closingBalance = nullptr);
    double customerBalanceDue(const QString &tenantId, const Customer &customer);
    double customerBalanceDue(const QString &tenantId, const QString &customerId);
    CreditLimitCheck checkCreditLimit(const QString &tenantId, const QString &customerId, double saleAmount);
    std::vector<double> customerBalancesDue(const QString &tenantId, const std::vector<Customer> &customers);
    static double totalOwed(const std::vector<double> &balances, int *owingCount = nullptr);
    bool recordDebtPayment(const QString &tenantId, const Customer &customer, const QString &paymentMethod,
                           const QString &paymentReference, double amount, QString *error = nullptr);
    bool issueCustomerCreditNote(const QString &tenantId, CustomerCreditNote &note, QString *error = nullptr);
    // CustomerMessages
    bool saveCustomerFeedback(const CustomerFeedback &feedback, QString *error = nullptr);
    std::vector<CustomerFeedback> listCustomerFeedback(const QString &tenantId);
    // Customers' replies pulled from the cloud, in one write; how many were filed.
    int fileInboundFeedback(const std::vector<CustomerFeedback> &items, QString *error = nullptr);
    bool savePromotionCampaign(const PromotionCampaign &campaign, QString *error = nullptr);
    std::vector<PromotionCampaign> listPromotionCampaigns(const QString &tenantId);
    // CustomerWallets
    double customerWalletBalance(const QString &tenantId, const QString &customerId);
    QHash<QString, double> customerWalletBalances(const QString &tenantId);
    bool topUpCustomerWallet(const QString &tenantId, const QString &customerId, const QString &paymentMethod,
                             const QString &notes, FinancialDocument *receipt, double amount,
                             QString *error = nullptr);
    bool drawDownCustomerWallet(const QString &tenantId, const QString &customerId, const QString &saleNumber,
                                QString *error, double amount);
    // Customers
    std::vector<Customer> listCustomers(const QString &tenantId);
    bool saveCustomer(const Customer &customer, bool enqueue, QString *error = nullptr);
    bool deleteCustomer(const QString &tenantId, const QString &id, QString *error = nullptr);
    bool findCustomerByPhoneOrName(const QString &tenantId, const QString &phone, const QString &name,
                                   Customer *found = nullptr);
    bool findCustomer(const QString &tenantId, const QString &phone, const QString &name,
                      Customer *found = nullptr);
    static double customerTierPrice(const InventoryItem &item, const Customer &customer,
                                    bool *tierApplied = nullptr, double qty = 1.0);
    bool findCustomerById(const QString &tenantId, const QString &id, Customer *found = nullptr);
    // ServiceDesks
    std::vector<ServiceJobCard> loadServiceJobCards(const QString &tenantId);
    bool saveServiceJobCard(const QString &tenantId, ServiceJobCard &card, bool takePartsFromStock,
                            QString *error = nullptr);
    bool collectServiceJobCard(const QString &tenantId, const QString &cardId, const QString &paymentMethod,
                               FinancialDocument *document, QString *error = nullptr);
    std::vector<RecurringSchedule> loadRecurringSchedules(const QString &tenantId);
    bool saveRecurringSchedule(const QString &tenantId, RecurringSchedule &schedule,
                               QString *error = nullptr);
    bool deleteRecurringSchedule(const QString &tenantId, const QString &scheduleId,
                                 QString *error = nullptr);
    int runDueRecurringSchedules(const QString &tenantId, const QDate &asOf, QStringList *numbers = nullptr,
                                 QString *error = nullptr);
    static QDate nextRunDate(const QDate &from, const QString &frequency);
    // ServicePlans
    std::vector<LayawayPlan> loadLayawayPlans(const QString &tenantId);
    bool createLayawayPlan(const QString &tenantId, LayawayPlan &plan, const QString &depositMethod,
                           const QString &depositReference, double depositAmount, QString *error = nullptr);
    bool payLayawayInstallment(const QString &tenantId, const QString &planId, const QString &method,
                               const QString &reference, FinancialDocument *receipt, double amount,
                               QString *error = nullptr);
    // Cancelling what holds a customer's money asks what becomes of it:
    // `heldMoney` is "refund" (handed back by the tender it came by, on a
    // credit note copied to *refund) or "forfeit" (kept as income).
    bool cancelLayawayPlan(const QString &tenantId, const QString &planId, const QString &heldMoney,
                           FinancialDocument *refund = nullptr, QString *error = nullptr);
    std::vector<DebtReminder> buildDebtReminders(const QString &tenantId);
    // Settlements
    std::vector<InsuranceSplitClaim> loadInsuranceSplitClaims(const QString &tenantId);
    bool settleDeliveryDispatch(const QString &tenantId, const QString &dispatchId,
                                const QString &recipientCode, const QString &paymentMethod,
                                const QString &paymentReference, FinancialDocument *document,
                                QString *error = nullptr);
    bool settleInsuranceSplitClaim(const QString &tenantId, const QString &claimId,
                                   const QString &paymentMethod, const QString &settlementRef,
                                   QString *error = nullptr);
    bool enrollAcademyTrainee(const QString &tenantId, AcademyFeeEnrollment &enrollment,
                              const QString &paymentMethod, FinancialDocument *invoice = nullptr,
                              QString *error = nullptr);
    bool collectAcademyFeeInstallment(const QString &tenantId, const QString &enrollmentId,
                                      const QString &paymentMethod, const QString &paymentReference,
                                      QString *error, double amount, bool *examCleared = nullptr);
    bool bookBanquetEventOrder(const QString &tenantId, BanquetEventOrder &order,
                               const QString &paymentMethod, FinancialDocument *invoice = nullptr,
                               QString *error = nullptr);
    bool settleBanquetEventOrder(const QString &tenantId, const QString &orderId,
                                 const QString &paymentMethod, QString *error = nullptr);
    static double netTuition(const AcademyFeeEnrollment &e);
    static double banquetTotal(const BanquetEventOrder &o);
    // ---- analytics ----
    // BusinessFigures
    DashboardSnapshot dashboardSnapshot(const QString &tenantId);
    DashboardSnapshot dashboardLists(const QString &tenantId);
    // KpiBreakdowns
    KpiCardTotals kpiCardTotals(const QString &tenantId);
    KpiBreakdownFigures kpiBreakdownFigures(const QString &tenantId, int kind);
    std::vector<FinancialDocument> kpiBreakdownDocuments(const QString &tenantId, int kind, const QString &filter,
                                                         int offset, int limit);
    std::vector<InventoryItem> kpiBreakdownItems(const QString &tenantId, int kind, const QString &filter,
                                                 int offset, int limit);
    SalesAndStockTotals salesAndStockTotals(const QString &tenantId);
    std::vector<LedgerAccount> computeAccountBalances(const QString &tenantId);
    // The stock on hand at cost that no recorded movement brought in: what
    // the shop started with, which the balances carry as opening equity.
    double openingStockValue(const QString &tenantId);
    // The other sides of the stock moves no record posts, by account code,
    // with any stock difference under Stock Differences.
    std::vector<std::pair<QString, double>> stockCounterparts(const QString &tenantId);
    // The stock on hand at cost that neither the records nor the stock moves
    // explain (booked to Stock Differences; there should be none).
    double stockDifferenceValue(const QString &tenantId);
    // The balance of Stock Differences: that, and the counts, revaluations
    // and batches' value the records booked there (0 without the account).
    double stockDifferencesBalance(const QString &tenantId);
    static QString postingCodeForPaymentMethod(const QString &paymentMethod,
                                               const std::vector<LedgerAccount> &accounts);
    std::vector<BudgetVarianceLine> computeBudgetVariance(const QString &tenantId, const QString &month);
    // DemoBusiness
    bool seedDemoBusiness(const QString &role, QString *error = nullptr);
    QString demoManagerPin();
    QString demoCashierPin();
    // SalesAnalytics
    std::vector<CategoryMarginReport> computeGrossMarginByCategory(const QString &tenantId);
    std::vector<StaffSalesRank> rankStaffSales(const QString &tenantId);
    double computeStaffCommission(const QString &tenantId, const StaffMember &member, const QString &period,
                                  int *outCount = nullptr, double *outTotal = nullptr);
    std::vector<StaffQuotaProgress> computeStaffQuotaProgress(const QString &tenantId, const QString &month);
    std::vector<ProductSalesPerformance> computeProductSalesPerformance(const QString &tenantId,
                                                                        int minIdleDays);
    static std::vector<PickListLine> sortPickListByBin(const std::vector<PickListLine> &lines);
    // ReportFigures
    ZFigures computeZFigures(const QString &closedBy, const QString &notes, double countedCash);
    ZReport computeZReport(const QString &closedBy, const QString &notes, double countedCash);
    ZFigures computeSealedZFigures(const ZReport &sealed);
    std::vector<RegisterStaffSales> computeSealedZStaffSales(const ZReport &sealed);
    PayablesAging computePayablesAging(const QString &tenantId, const QDate &today);
    ReceivablesAging computeReceivablesAging(const QString &tenantId, const QDate &today);
    LedgerPosition computeLedgerPosition(const QString &tenantId);
    SalesJournal computeSalesJournal(const QString &tenantId, const QDate &start, const QDate &end);
    ProfitAndLoss computeProfitAndLoss(const QString &tenantId, const QDate &start, const QDate &end);
    ShiftSales computeShiftSales(const QString &tenantId, const QDateTime &from, const QDateTime &to);
    StockValuation computeStockValuation(const QString &tenantId);
    QString reportSourcesFingerprint(int kind);
    StaffRegister computeStaffRegister(const QString &tenantId, const QDate &start, const QDate &end,
                                       const QDateTime &now);
    // ---- documents ----
    // DocumentPayments
    std::vector<FinancialDocument> listDocuments(const QString &tenantId, const QString &docType);
    std::vector<FinancialDocument> listDocuments(const QString &tenantId, const DocumentQuery &query);
    DocumentTotals documentTotals(const QString &tenantId, const DocumentQuery &query);
    bool findDocument(const QString &tenantId, const QString &key, FinancialDocument *out);
    bool findDocumentByPaymentReference(const QString &tenantId, const QString &reference,
                                        FinancialDocument *out = nullptr);
    bool applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                              const QString &paymentMethod, const QString &paymentReference, double amount,
                              QString *error = nullptr);
    // Documents
    static QString documentNumberPrefix(const QString &docType);
    QString nextDocumentNumber(const QString &tenantId, const QString &docType);
    QString nextDocumentNumber(const QString &tenantId, const QString &docType, const QDate &localDate);
    bool saveDocument(const FinancialDocument &doc, bool enqueue, QString *error = nullptr);
    // Whether the acting operator may write documents (the right saveDocument
    // asks); false with the refusal in *error.
    bool mayWriteDocuments(QString *error = nullptr);
    bool updateDocumentMetadata(const QString &key, const QString &metadataJson);
    // Adds keys to a stored document's metadata (re-read in the same scope);
    // allowed to an operator who may complete sales or edit documents.
    bool mergeDocumentMetadata(const QString &key, const QJsonObject &additions, QString *error = nullptr);
    // GoodsReceived
    bool receiveGoods(const QString &tenantId, const FinancialDocument &order,
                      const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                      const QString &supplierReference, FinancialDocument *note = nullptr,
                      ExpenseBill *bill = nullptr, QString *error = nullptr);
    std::vector<double> receivedQuantities(const QString &tenantId, const QString &orderKey);
    // DocumentArchive
    std::vector<DocumentArchiveEntry> archiveEntries(const QString &tenantId,
                                                     const QString &changedSince = QString(), int limit = 0,
                                                     const QString &createdUntil = QString(),
                                                     const QString &createdFrom = QString());
    std::vector<DocumentArchiveText> archiveTexts(const QString &tenantId, int offset, int limit);
    std::vector<DocumentArchiveText> archiveTexts(const QString &tenantId, const QStringList &ids);
    std::vector<FinancialDocument> documentsByIds(const QString &tenantId, const QStringList &ids);
    DocumentArchiveFigures archiveFigures(const QString &tenantId);
    DocumentArchiveStamp documentsStamp();
    bool convertQuoteToInvoice(const QString &tenantId, const QString &quoteKey, FinancialDocument *invoice,
                               QString *error = nullptr);
    bool convertLpoToBill(const QString &tenantId, const QString &lpoKey, ExpenseBill *bill,
                          QString *error = nullptr);
    bool archiveFinancialStatement(const QString &tenantId, const StatementSnapshot &snapshot,
                                   FinancialDocument *archived, QString *error = nullptr);
    double statementHeadlineTotal(const QString &tenantId, const QString &kind);
    double statementVariance(const QString &tenantId, const QString &kind);
    // ---- ledger ----
    // AccountingBooks
    AccountingFigures accountingFigures(const QString &tenantId);
    // Starts reading the business's bills and the lines of its journal on
    // worker threads, each with a read connection of its own, so that the
    // accounting page's first list of bills and first balances find them
    // read: each reading is taken while nothing it read moved since, and the
    // rows are read afresh otherwise. False, and nothing started, when
    // neither was started (both kept already, a reading under way or a write
    // open). `whenRead` is called on a worker once every reading started has
    // ended.
    bool readBooksAhead(const QString &tenantId, std::function<void()> whenRead = {});
    std::vector<double> supplierPayables(const QString &tenantId, const std::vector<Vendor> &suppliers);
    bool addLedgerAccount(LedgerAccount &account, QString *error = nullptr);
    bool saveSupplier(Vendor &supplier, QString *error = nullptr);
    std::vector<JournalEntry> listJournalEntriesPage(const QString &tenantId, int limit, int offset);
    int countJournalEntries(const QString &tenantId);
    // 0 bills, 1 suppliers, 2 journal, 3 balances and figures.
    QString accountingSourcesStamp(int list);
    // Every line's budget for the month (and as the default budgets) in one
    // transaction and one change notice; all or nothing.
    bool saveMonthlyBudgets(const QString &tenantId, const QString &month,
                            const QList<QPair<QString, double>> &amounts, QString *error = nullptr);
    // BankReconciliation
    bool reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                const QString &statementDate, const QStringList &expenseBillIds,
                                const QStringList &journalEntryIds, double statementEndingBalance,
                                QString *error = nullptr);
    // ChartOfAccounts
    std::vector<LedgerAccount> listLedgerAccounts(const QString &tenantId, bool activeOnly);
    bool saveLedgerAccount(const LedgerAccount &account, bool enqueue);
    void ensureDefaultChartOfAccounts(const QString &tenantId);
    // False (with the reason) when the account is not there and could not be
    // made: a business other than the one signed in, a save that failed.
    bool ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                             const QString &accountType, const QString &subType, const QString &currency,
                             QString *error = nullptr);
    // ExpenseBills
    std::vector<ExpenseBill> listExpenseBills(const QString &tenantId, const QString &recordType);
    bool saveExpenseBill(const ExpenseBill &record, bool enqueue, QString *error = nullptr);
    bool saveExpenseBillWithJournal(const ExpenseBill &record, const JournalEntry &journal, bool enqueue,
                                    QString *error = nullptr);
    bool applyBillPayment(const QString &tenantId, const QString &recordId, const QString &paymentMethod,
                          const QString &payingAccountCode, double amount, QString *error = nullptr,
                          const JournalEntry *journal = nullptr);
    bool deleteExpenseBill(const QString &tenantId, const QString &id, QString *error = nullptr);
    // FxRates
    bool saveFxRate(const FxRate &rate);
    std::vector<FxRate> listFxRates(const QString &baseCurrency);
    double convertCurrency(const QString &from, const QString &to, double amount);
    CurrencyConversion findCurrencyConversion(const QString &from, const QString &to, double amount);
    // Journals
    bool postJournalEntry(const JournalEntry &entry, bool enqueue, QString *error = nullptr);
    std::vector<JournalEntry> listJournalEntries(const QString &tenantId);
    bool deleteJournalEntry(const QString &tenantId, const QString &id);
    QString nextLedgerReference(const QString &tenantId, const QString &prefix);
    // SupplierStatements
    std::vector<StatementLine> buildSupplierStatement(const QString &tenantId, const Vendor &supplier,
                                                      double *totalBilled = nullptr,
                                                      double *totalPaid = nullptr,
                                                      double *closingBalance = nullptr);
    double supplierBalanceDue(const QString &tenantId, const Vendor &supplier);
    // Suppliers
    std::vector<Vendor> listVendors(const QString &tenantId);
    bool saveVendor(const Vendor &vendor, bool enqueue, QString *error = nullptr);
    bool deleteVendor(const QString &tenantId, const QString &id);
    // ---- modules ----
    // ConsignmentLoadouts
    std::vector<ConsignmentLoadout> loadConsignmentLoadouts(const QString &tenantId);
    bool dispatchConsignmentLoadout(const QString &tenantId, ConsignmentLoadout &loadout,
                                    QString *error = nullptr);
    bool reconcileConsignmentLoadout(const QString &tenantId, const ConsignmentLoadout &loadout,
                                     const QString &paymentMethod, FinancialDocument *receipt,
                                     double unsoldQty, double cashRemitted, QString *error = nullptr);
    static double consignmentExpectedAmount(const ConsignmentLoadout &loadout, double unsoldQty);
    // CustomerTradeIns
    std::vector<CustomerTradeIn> loadCustomerTradeIns(const QString &tenantId);
    bool completeCustomerTradeIn(const QString &tenantId, CustomerTradeIn &tradeIn,
                                 const QString &purchaseLabel, FinancialDocument *receipt = nullptr,
                                 QString *error = nullptr);
    // DeliveryDispatches
    bool saveDeliveryDispatch(const QString &tenantId, DeliveryDispatch &dispatch,
                              QString *recipientCode = nullptr, QString *error = nullptr);
    bool checkDeliveryRecipientCode(const QString &tenantId, const QString &dispatchId, const QString &code);
    // EquipmentRentals
    std::vector<EquipmentRental> loadEquipmentRentals(const QString &tenantId);
    bool checkOutEquipmentRental(const QString &tenantId, EquipmentRental &rental,
                                 const QString &paymentMethod, FinancialDocument *receipt = nullptr,
                                 QString *error = nullptr);
    // `refundMethod`: the tender the deposit goes back by; empty: the one it came by.
    bool returnEquipmentRental(const QString &tenantId, const EquipmentRental &rental,
                               const QString &returnDate, EquipmentRental *updated = nullptr,
                               QString *error = nullptr, double damageDeduction = 0,
                               const QString &refundMethod = QString());
    // FixedAssets
    std::vector<FixedAsset> loadFixedAssets(const QString &tenantId);
    bool saveFixedAsset(const QString &tenantId, FixedAsset &asset, QString *error = nullptr);
    bool deleteFixedAsset(const QString &tenantId, const QString &assetId, QString *error = nullptr);
    int postMonthlyDepreciation(const QString &tenantId, const QString &period, double *total = nullptr,
                                JournalEntry *entry = nullptr, QString *error = nullptr);
    // ForeignVendorBills
    std::vector<ForeignVendorBill> loadForeignVendorBills(const QString &tenantId);
    bool saveForeignVendorBill(const QString &tenantId, ForeignVendorBill &bill, QString *error = nullptr);
    bool settleForeignVendorBill(const QString &tenantId, const QString &billId, double spotRate,
                                 ForeignVendorBill *settled = nullptr, QString *error = nullptr);
    // KitBundles
    bool saveProductKitBundle(const QString &tenantId, ProductKitBundle &kit, QString *error = nullptr);
    // LandedCostShipments
    std::vector<LandedCostShipment> loadLandedCostShipments(const QString &tenantId);
    bool receiveLandedCostShipment(const QString &tenantId, LandedCostShipment &shipment,
                                   QString *error = nullptr);
    // MaintenanceContracts
    std::vector<AmcServiceContract> loadAmcServiceContracts(const QString &tenantId);
    bool enrollAmcServiceContract(const QString &tenantId, AmcServiceContract &contract, bool issueInvoice,
                                  FinancialDocument *invoice = nullptr, QString *error = nullptr);
    bool recordAmcPreventiveVisit(const QString &tenantId, const QString &contractId, const QString &notes,
                                  AmcServiceContract *updated = nullptr, QString *error = nullptr);
    // Memberships
    std::vector<CustomerMembership> loadCustomerMemberships(const QString &tenantId);
    bool findActiveMembership(const QString &tenantId, const QString &customerId,
                              CustomerMembership *pass = nullptr);
    bool issueMembershipPass(const QString &tenantId, CustomerMembership &pass, const QString &paymentMethod,
                             FinancialDocument *receipt = nullptr, QString *error = nullptr);
    bool checkInMembershipVisit(const QString &tenantId, const QString &passId, QString *error = nullptr);
    // MeteredCosts
    std::vector<FleetVehicleLog> loadFleetVehicleLogs(const QString &tenantId);
    bool recordFleetVehicleLog(const QString &tenantId, FleetVehicleLog &log, ExpenseBill *expense = nullptr,
                               QString *error = nullptr);
    std::vector<UtilitySubMeter> loadUtilitySubMeters(const QString &tenantId);
    bool billUtilitySubMeterReading(const QString &tenantId, UtilitySubMeter &reading,
                                    FinancialDocument *invoice = nullptr, QString *error = nullptr);
    // OutworkOrders
    std::vector<ExternalOutworkOrder> loadExternalOutworkOrders(const QString &tenantId);
    bool saveExternalOutworkOrder(const QString &tenantId, ExternalOutworkOrder &order,
                                  QString *error = nullptr);
    bool receiveExternalOutworkOrder(const QString &tenantId, const QString &orderId,
                                     ExpenseBill *bill = nullptr, QString *error = nullptr);
    // PettyCash
    double pettyCashCeiling(const QString &tenantId);
    bool setPettyCashCeiling(const QString &tenantId, double amount, QString *error = nullptr);
    double pettyCashBalance(const QString &tenantId);
    std::vector<PettyCashVoucher> loadPettyCashVouchers(const QString &tenantId);
    bool issuePettyCashVoucher(const QString &tenantId, PettyCashVoucher &voucher,
                               ExpenseBill *bill = nullptr, QString *error = nullptr);
    bool replenishPettyCashImprest(const QString &tenantId, const QString &fundingAccountCode,
                                   PettyCashVoucher *voucher = nullptr, QString *error = nullptr);
    // PostDatedCheques
    std::vector<PostDatedCheque> loadPostDatedCheques(const QString &tenantId);
    bool savePostDatedCheque(const QString &tenantId, PostDatedCheque &cheque, QString *error = nullptr);
    bool clearPostDatedCheque(const QString &tenantId, const QString &chequeId,
                              FinancialDocument *receipt = nullptr, QString *error = nullptr);
    bool bouncePostDatedCheque(const QString &tenantId, const QString &chequeId, double bankFee,
                               FinancialDocument *invoice = nullptr, QString *error = nullptr);
    // ProductionBatches
    std::vector<ProductionBatch> loadProductionBatches(const QString &tenantId);
    bool executeProductionBatch(const QString &tenantId, ProductionBatch &batch, QString *error = nullptr,
                                bool saveRecipe = false, double newRetailPrice = -1,
                                double newWholesalePrice = -1);
    static RecipeCosting costRecipe(const std::vector<RecipeCostLine> &lines, double overhead, double output);
    static double productionDefaultCost(const InventoryItem &item);
    // ProjectContracts
    std::vector<ProjectContract> loadProjectContracts(const QString &tenantId);
    bool saveProjectContract(const QString &tenantId, ProjectContract &contract, QString *error = nullptr);
    bool billProjectContractIpc(const QString &tenantId, const QString &contractId, const QString &milestone,
                                double grossValuation, FinancialDocument *invoice = nullptr,
                                QString *error = nullptr);
    bool releaseProjectContractRetention(const QString &tenantId, const QString &contractId,
                                         FinancialDocument *invoice = nullptr, QString *error = nullptr);
    // ReferralPayouts
    std::vector<ExternalReferralPayout> loadExternalReferralPayouts(const QString &tenantId);
    bool saveExternalReferralPayout(const QString &tenantId, ExternalReferralPayout &referral,
                                    QString *error = nullptr);
    bool payExternalReferralPayout(const QString &tenantId, const QString &referralId,
                                   const QString &paymentMethod, ExpenseBill *bill = nullptr,
                                   QString *error = nullptr);
    // ServiceAppointments
    std::vector<ServiceAppointment> loadServiceAppointments(const QString &tenantId);
    bool saveServiceAppointment(const QString &tenantId, ServiceAppointment &appointment,
                                QString *error = nullptr);
    bool hasAppointmentClash(const QString &tenantId, const ServiceAppointment &candidate,
                             QString *message = nullptr);
    bool setServiceAppointmentStatus(const QString &tenantId, const QString &appointmentId,
                                     const QString &status, QString *error = nullptr);
    bool cancelServiceAppointment(const QString &tenantId, const QString &appointmentId,
                                  const QString &heldMoney, FinancialDocument *refund = nullptr,
                                  QString *error = nullptr);
    // LandPlotCancellations
    bool cancelLandPlotSale(const QString &tenantId, const QString &saleId, const QString &heldMoney,
                            FinancialDocument *refund = nullptr, QString *error = nullptr);
    // StaffPlans
    double computeStaffAdvanceDeduction(const QString &tenantId, const QString &staffId);
    double applyStaffAdvanceRecovery(const QString &tenantId, const QString &staffId, double amount,
                                     QString *error = nullptr);
    bool submitStaffExpenseClaim(const QString &tenantId, StaffExpenseClaim &claim, QString *error = nullptr);
    bool saveStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                             double targetRevenue, double acceleratorBonusPct, QString *error = nullptr);
    bool saveMonthlyBudget(const QString &tenantId, const QString &month, const QString &accountCode,
                           bool asDefault, double amount, QString *error = nullptr);
    // StatutoryRemittances
    bool savePayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                  const StatutoryPayrollBreakdown &breakdown, QString *error = nullptr);
    bool loadPayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                  StatutoryPayrollBreakdown *breakdown = nullptr);
    StatutoryRemittanceSummary computeStatutoryRemittanceSummary(const QString &tenantId,
                                                                 const QString &month);
    P9TaxCard computeP9TaxCard(const QString &tenantId, const QString &staffMemberId, const QString &year);
    std::vector<StatutoryRemittance> loadStatutoryRemittances(const QString &tenantId);
    bool recordStatutoryRemittance(const QString &tenantId, StatutoryRemittance &remittance,
                                   ExpenseBill *employerBill = nullptr, QString *error = nullptr);
    // SupplierQcLots
    std::vector<SupplierQcLot> loadSupplierQcLots(const QString &tenantId);
    bool quarantineSupplierQcLot(const QString &tenantId, SupplierQcLot &lot, QString *error = nullptr);
    bool inspectSupplierQcLot(const QString &tenantId, const QString &lotId, double passedQty,
                              double rejectedQty, const QString &defectNotes,
                              SupplierQcLot *inspected = nullptr, QString *error = nullptr);
    // SupplierRfqs
    std::vector<SupplierRfq> loadSupplierRfqs(const QString &tenantId);
    bool saveSupplierRfq(const QString &tenantId, SupplierRfq &rfq, QString *error = nullptr);
    bool awardSupplierRfq(const QString &tenantId, const QString &rfqId, int bidIndex,
                          FinancialDocument *purchaseOrder = nullptr, QString *error = nullptr);
    // WarehouseLocations
    std::vector<WarehouseLocation> loadWarehouseLocations(const QString &tenantId);
    bool ensureDefaultWarehouseLocations(const QString &tenantId, QString *error = nullptr);
    bool saveWarehouseLocation(const QString &tenantId, WarehouseLocation &location,
                               QString *error = nullptr);
    double warehouseLocationStock(const QString &tenantId, const QString &locationId,
                                  const QString &productId);
    WarehouseBalanceSheet warehouseLocationBalances(const QString &tenantId);
    bool setWarehouseLocationStock(const QString &tenantId, const QString &locationId,
                                   const QString &productId, double quantity, QString *error = nullptr);
    bool transferStockBetweenLocations(const QString &tenantId, const QString &fromLocationId,
                                       const QString &toLocationId, const QString &productId, double quantity,
                                       const QString &reason, StockTransfer *transfer = nullptr,
                                       QString *error = nullptr);
    std::vector<StockTransfer> loadWarehouseLocationTransfers(const QString &tenantId);
    bool setItemBinLocation(const QString &tenantId, const QString &productId, const QString &label,
                            QString *error = nullptr);
    bool setItemBinLocations(const QString &tenantId, const QHash<QString, QString> &labels,
                             QString *error = nullptr);
    // ---- sales ----
    // CashDrawer
    bool recordCashDrawerMovement(const QString &tenantId, CashDrawerMovement &movement,
                                  QString *error = nullptr);
    bool recordContainerDeposit(const QString &tenantId, ReturnableContainer &record,
                                QString *error = nullptr);
    bool refundContainerDeposit(const QString &tenantId, const QString &recordId, int qtyReturned,
                                bool refund, const QString &paymentMethod, QString *error = nullptr);
    bool recordBankDepositSlip(const QString &tenantId, BankDepositSlipRecord &slip, bool deductFromDrawer,
                               QString *error = nullptr);
    double expectedDrawerCash(const QString &tenantId);
    bool recordShiftCashCount(const QString &tenantId, ShiftCashCount &count, QString *error = nullptr);
    static double countedCash(const ShiftCashCount &count);
    // Drafts
    bool savePosCartDraft(const std::vector<CartLine> &lines, const QString &customerName,
                          const QString &customerPhone, const QString &paymentMethod);
    std::vector<CartLine> loadPosCartDraft(QString *customerName = nullptr, QString *customerPhone = nullptr,
                                           QString *paymentMethod = nullptr);
    bool clearPosCartDraft();
    bool saveDocEditorDraft(const QJsonObject &draft);
    QJsonObject loadDocEditorDraft();
    bool clearDocEditorDraft();
    static QJsonObject posCartDraftObject(const std::vector<CartLine> &lines, const QString &customerName,
                                          const QString &customerPhone, const QString &paymentMethod);
    static std::vector<CartLine> posCartLinesOf(const QJsonArray &items,
                                                const std::vector<InventoryItem> &products);
    // HospitalityTabs
    std::vector<HospitalityTab> loadHospitalityTabs(const QString &tenantId);
    bool saveHospitalityTab(const QString &tenantId, const HospitalityTab &tab, QString *error = nullptr);
    bool releaseHospitalityTab(const QString &tenantId, const QString &tabId, QString *error = nullptr);
    bool markTabLinesSent(const QString &tenantId, const QString &tabId, const QString &station,
                          QString *error = nullptr);
    bool removeHospitalityTab(const QString &tenantId, const QString &tabId, QString *error = nullptr);
    bool mergeHospitalityTabs(const QString &tenantId, const QString &sourceTabId, const QString &targetTabId,
                              QString *error = nullptr);
    int markKitchenLinesPrinted(const QString &tenantId, const QString &tabId, const QString &station,
                                QString *error = nullptr);
    static std::vector<HospitalityTab> defaultHospitalitySpaces(const QString &tenantId);
    // KitSales
    bool sellKitBundle(const QString &tenantId, const QString &kitId, const QString &paymentMethod,
                       const QString &customerName, FinancialDocument *receipt, double quantity,
                       QString *error = nullptr);
    bool resolveScaleBarcode(const QString &tenantId, const QString &code, CartLine *line);
    bool resolveScaleLabel(const QString &tenantId, const QString &code, CartLine *line);
    // ParkedCarts
    std::vector<ParkedCart> loadParkedCarts(const QString &tenantId);
    bool saveParkedCart(const QString &tenantId, const ParkedCart &cart, QString *error = nullptr);
    bool removeParkedCart(const QString &tenantId, const QString &cartId, QString *error = nullptr);
    // PromoVouchers
    std::vector<PromoVoucherRule> loadPromoVoucherRules(const QString &tenantId);
    bool savePromoVoucherRule(const QString &tenantId, PromoVoucherRule &rule, QString *error = nullptr);
    bool deletePromoVoucherRule(const QString &tenantId, const QString &ruleId, QString *error = nullptr);
    bool applyPromoVoucherCode(const QString &tenantId, const QString &code, double *discount,
                               PromoVoucherRule *matched, bool redeem, double due, QString *error = nullptr);
    double computePromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                    QString *label = nullptr);
    double cartPromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                 double cartTotal, const QString &appliedCode, QString *label = nullptr);
    // TillCheckout
    bool completeTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                          const CheckoutDraws &draws, QString *error = nullptr);
    bool findDocumentByNumber(const QString &tenantId, const QString &number,
                              FinancialDocument *out = nullptr);
    // ManagerApprovals: the approvals a payment waiting with its cart relies
    // on, kept so they come back with the cart (a hold, a restart), or given up.
    bool keepCheckoutApprovals(const std::vector<CheckoutApproval> &approvals, QString *error = nullptr);
    void withdrawCheckoutApprovals(const std::vector<CheckoutApproval> &approvals);
    // TillRegisters
    std::vector<CashDrawerMovement> loadCashDrawerMovements(const QString &tenantId);
    std::vector<ReturnableContainer> loadReturnableContainers(const QString &tenantId);
    std::vector<StaffAdvance> loadStaffAdvances(const QString &tenantId);
    std::vector<StaffExpenseClaim> loadStaffExpenseClaims(const QString &tenantId);
    std::vector<BankDepositSlipRecord> loadBankDepositSlips(const QString &tenantId);
    std::vector<ShiftCashCount> loadShiftCashCounts(const QString &tenantId);
    std::vector<CustomerCreditNote> loadCustomerCreditNotes(const QString &tenantId);
    std::vector<CustomerWalletLedgerEntry> loadCustomerWalletLedger(const QString &tenantId,
                                                                    const QString &customerId);
    std::vector<DeliveryDispatch> loadDeliveryDispatches(const QString &tenantId);
    std::vector<ProductKitBundle> loadProductKitBundles(const QString &tenantId);
    std::vector<StockWastageEntry> loadStockWastage(const QString &tenantId);
    std::vector<SupplierPurchaseReturn> loadSupplierPurchaseReturns(const QString &tenantId);
    double netCashDrawerMovementsSinceLastZ(const QString &tenantId);
    QMap<QString, double> loadMonthlyBudgets(const QString &tenantId, const QString &month);
    double loadStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                 double *bonusPct = nullptr);
    double staffSalesQuotaTarget(const QString &tenantId, const QString &staffId, const QString &month,
                                 double *bonusPct = nullptr);
    // TillReturns
    bool recordPosReturn(const QString &tenantId, const FinancialDocument &sale,
                         const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                         const QString &reason, FinancialDocument *creditNote = nullptr,
                         QString *error = nullptr);
    bool previewPosReturn(const QString &tenantId, const FinancialDocument &sale,
                          const std::vector<PosReturnLine> &lines, FinancialDocument *creditNote,
                          QString *error = nullptr);
    QHash<QString, double> returnedQuantities(const QString &tenantId, const QString &saleId);
    static QString returnKey(const QString &itemId, const QString &variantId, const QString &name);
    // TillSales
    bool postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error = nullptr);
    static QJsonObject soldProductPayload(const InventoryItem &item, double newStock,
                                          const QJsonArray &variants);
    // ZReports
    std::vector<ZReport> listZReports(const QString &tenantId);
    QString currentZPeriodStart(const QString &tenantId);
    QString currentZPeriodStart(const QString &tenantId, const QDate &localToday);
    bool saveZReport(ZReport &report, bool enqueue, QString *error = nullptr);
    double openingFloat();
    bool setOpeningFloat(double amount);
    static QJsonObject zReportPayload(const ZReport &report);
    // ---- staff ----
    // AccessRoles
    std::vector<StaffRole> listRoles(const QString &tenantId);
    bool saveRole(const StaffRole &role, bool enqueue);
    bool deleteRole(const QString &tenantId, const QString &roleId);
    std::vector<Department> listDepartments(const QString &tenantId);
    bool saveDepartment(const Department &department, bool enqueue);
    bool deleteDepartment(const QString &tenantId, const QString &id);
    std::vector<StaffPosition> listStaffPositions(const QString &tenantId);
    bool saveStaffPosition(const StaffPosition &position, bool enqueue);
    // False (with the reason) for a business other than the one signed in, or
    // a role or department that could not be saved.
    bool ensureBuiltInRoles(const QString &tenantId, QString *error = nullptr);
    // Attendance
    std::vector<AttendanceRecord> listAttendances(const QString &tenantId);
    bool saveAttendance(const AttendanceRecord &record, bool enqueue);
    bool findActiveShift(AttendanceRecord *shift = nullptr);
    bool hasShiftCheckInToday();
    AttendanceRecord clockInShift(const QString &staffMemberId, const QString &staffName,
                                  double openingFloat);
    bool clockOutShift(const QString &attendanceId = QString());
    // CurrentOperator
    PermissionMap currentPermissions();
    QString currentRoleSlug();
    QString currentRoleLabel();
    QString currentOperatorSubtitle();
    PermissionMap staffMemberPermissions(const QString &tenantId, const QString &memberId);
    QString staffMemberRoleSlug(const QString &tenantId, const QString &memberId);
    // Payroll
    std::vector<PayrollPayment> listPayrollPayments(const QString &tenantId);
    bool savePayrollPayment(const PayrollPayment &payment, bool enqueue, QString *error = nullptr);
    // StaffDirectory
    std::vector<StaffMember> listStaffMembers(const QString &tenantId);
    // False with the refusal in *error for a commission rate that is not a
    // finite number from 0 to 100, or a PIN too short.
    bool saveStaffMember(const StaffMember &member, bool enqueue, QString *error = nullptr);
    bool deleteStaffMember(const QString &tenantId, const QString &id);
    static QString hashStaffPin(const QString &pin);
    static bool verifyStaffPin(const QString &pin, const QString &storedHash);
    bool isOwnerOrAdminUser();
    // StaffMoney
    bool recordStaffAdvance(const QString &tenantId, StaffAdvance &advance, QString *error = nullptr);
    bool reimburseStaffExpenseClaim(const QString &tenantId, const QString &claimId,
                                    const QString &paymentMethod, ExpenseBill *expense = nullptr,
                                    QString *error = nullptr);
    // StaffNumbering
    QString nextEmployeeNumber(const QString &department, const QString &role, const QDate &joinDate,
                               const EmployeeNumberConfig *configOverride = nullptr,
                               QString *error = nullptr);
    void commitEmployeeNumber(const QString &assignedId);
    // StaffSignIn
    bool authenticateStaffLogin(const QString &identifier, const QString &pin,
                                StaffMember *outMember = nullptr, QString *outTenantId = nullptr,
                                QString *error = nullptr);
    bool verifyOperatorSwitchPin(const QString &tenantId, const QString &memberId, const QString &pin,
                                 QString *error = nullptr);
    bool verifyManagerApproval(const QString &tenantId, const QString &memberId, const QString &pin,
                               const QString &permissionKey, const QString &what, QString *error = nullptr,
                               CheckoutApproval *approval = nullptr);
    bool approveAsOperator(const QString &tenantId, const QString &permissionKey, const QString &what,
                           CheckoutApproval *approval, QString *error = nullptr);
    QDateTime staffSignInLockedUntil(const QString &tenantId, const QString &memberId);
    bool unlockStaffSignIn(const QString &tenantId, const QString &memberId, QString *error = nullptr);
    // StaffTasks
    std::vector<StaffTask> listStaffTasks(const QString &tenantId);
    bool saveStaffTask(const StaffTask &task, bool enqueue);
    std::vector<LeaveRequest> listLeaveRequests(const QString &tenantId);
    bool saveLeaveRequest(const LeaveRequest &request, bool enqueue);
    // StaffBoard (data/staff/StaffBoard.h)
    StaffBoardCounts staffBoardCounts(const QString &tenantId);
    StaffBoardStamps staffBoardStamps();
    std::vector<AttendanceRecord> listRecentAttendances(const QString &tenantId, int limit, int offset = 0);
    ShiftSalesTally shiftSalesSince(const QString &tenantId, const QString &sinceIso);
    // SalaryPayments (data/staff/SalaryPayments.h)
    SalaryPreview previewSalaryPayment(const QString &tenantId, const QString &staffId, const QString &regime,
                                       double basicSalary, double allowances, double typedDeductions);
    bool recordSalaryPayment(const QString &tenantId, PayrollPayment &payment, const QString &regime,
                             StatutoryPayrollBreakdown *breakdown = nullptr, double *recovered = nullptr,
                             QString *error = nullptr);
    // Whether the acting operator may give a member this record's role, or
    // save a role with these rights (data/staff/OperatorGate.h).
    bool mayGrantPermissions(const PermissionMap &wanted, QString *error = nullptr);
    PermissionMap permissionsOfMemberRecord(const QString &tenantId, const StaffMember &member);
    // A member may keep the role stored with them; a new role, or a new
    // member, takes one no higher than the acting operator's own.
    bool mayGiveMemberRole(const StaffMember &member, QString *error = nullptr);
    // ---- accounting import (data/interchange/AccountingImport.h) ----
    // Writes a bundle read from other bookkeeping software in one transaction.
    // Accounts, customers, suppliers and transactions need Full Access on
    // "accounting.quickbooks"; Full Access on "inventory.categories" alone
    // imports products only.
    bool commitAccountingImport(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
                                AccountingImportSummary *summary = nullptr, QString *error = nullptr);
    // ---- stock ----
    // Catalogue
    std::vector<InventoryItem> listInventoryItems(const QString &tenantId, bool activeOnly);
    std::vector<InventoryItem> listLowStockItems(const QString &tenantId);
    // The shared copy of the catalogue keeps each product's shown fields
    // only; these read products whole (variants, recipe, image, bin
    // location) by id, for one opened, sold or edited: in the order of
    // `ids` (an id not stored left out); false when the product is not
    // stored. A variant stored without an id is handed out without one.
    std::vector<InventoryItem> inventoryItemsByIds(const QString &tenantId, const QStringList &ids);
    bool inventoryItemById(const QString &tenantId, const QString &id, InventoryItem *out);
    std::shared_ptr<const CatalogueSnapshot> catalogueSnapshot(const QString &tenantId);
    // Starts reading the business's catalogue on a worker thread with a read
    // connection of its own, so the first page to show it finds it read:
    // catalogueSnapshot() takes it when nothing it read changed since, and reads
    // afresh otherwise. False, and nothing started, when the kept catalogue is
    // current, a reading is under way or a write is open. `whenRead` is called
    // once the reading has ended.
    bool readCatalogueAhead(const QString &tenantId, std::function<void()> whenRead = {});
    // The same for the grouped figures of the business's customers' balances,
    // which customerBalancesDue() takes while the documents are as they were read.
    bool readBalancesAhead(const QString &tenantId);
    QHash<QString, QString> itemBinLocations(const QString &tenantId);
    static ScaleBarcode parseScaleBarcode(const QString &text);
    std::vector<InventoryItem> searchInventoryItems(const QString &tenantId, const QString &text,
                                                    bool activeOnly, int limit = 0);
    bool findInventoryItemByBarcode(const QString &tenantId, const QString &barcode, InventoryItem *found,
                                    QString *variantId = nullptr);
    bool saveInventoryItem(const InventoryItem &item, bool enqueue, QString *error = nullptr);
    CatalogueSummary catalogueSummary(const QString &tenantId);
    bool saveInventoryItemKeepingStock(const InventoryItem &item, bool enqueue, QString *error = nullptr);
    bool importInventoryItems(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                              CatalogueImportResult *result = nullptr, QString *error = nullptr);
    // A file's rows written from its batches on a worker beside the till, in
    // one transaction, the till held meanwhile (data/stock/CatalogueImportJob.h).
    // Later: returns at once (false, and `done` never called, when another
    // long write is under way); `done` runs on this thread once the import
    // has committed or rolled back. The other waits for it.
    bool importInventoryStreamLater(std::shared_ptr<CatalogueImportJob> job, std::function<void()> done);
    bool importInventoryStream(CatalogueImportJob &job);
    bool deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error = nullptr);
    static QJsonObject inventoryItemOutboxPayload(const InventoryItem &item);
    static void rollUpVariants(InventoryItem &item);
    // InventoryCategories
    bool saveInventoryCategory(const InventoryCategory &category, bool enqueue, QString *error = nullptr);
    // Refused, with the reason in *error, for another business, or for a
    // category the business does not hold.
    bool deleteInventoryCategory(const QString &tenantId, const QString &categoryId, bool enqueue,
                                 QString *error = nullptr);
    std::vector<InventoryCategory> listInventoryCategories(const QString &tenantId);
    static bool categoryMatchesFilter(const QString &productCategoryId, const QString &filterCategoryId,
                                      const std::vector<InventoryCategory> &categories);
    static QString categoryPathLabel(const InventoryCategory &category,
                                     const std::vector<InventoryCategory> &categories);
    // ProductSerials
    std::vector<ProductSerial> listProductSerials(const QString &tenantId, const QString &itemId,
                                                  const QString &status);
    bool findProductSerial(const QString &tenantId, const QString &serialNumber,
                           ProductSerial *found = nullptr);
    int registerProductSerial(const QString &tenantId, const QString &itemId, const QString &variantId,
                              const QStringList &serialNumbers, int warrantyMonths, bool addToStock,
                              QString *error = nullptr);
    // Reorders
    std::vector<ReorderForecastRow> buildStockOutForecast(const QString &tenantId, int lookbackDays,
                                                          int coverDays);
    int createSmartReorderPurchaseOrders(const QString &tenantId, const std::vector<ReorderForecastRow> &rows,
                                         const QString &defaultSupplierName, QStringList *numbers = nullptr,
                                         bool raiseAgain = false, QStringList *alreadyRaised = nullptr);
    // StockAdjustments
    bool postStockTakeVariances(const QString &tenantId, const std::vector<StockCountLine> &lines,
                                const QString &memo, JournalEntry *posted = nullptr,
                                QString *error = nullptr);
    static double stockTakeUnitCost(const InventoryItem &item, const QString &variantId = QString());
    bool convertBreakBulk(const QString &tenantId, const QString &sourceItemId, const QString &targetItemId,
                          double quantity, double unitsPerSource, QString *message = nullptr,
                          QString *error = nullptr);
    // StockOperations
    bool adjustItemStock(const QString &tenantId, const QString &itemId, double delta,
                         const QString &variantId = QString(), QString *error = nullptr);
    bool recordStockWastage(const QString &tenantId, StockWastageEntry &entry, QString *error = nullptr,
                            const QString &variantId = QString());
    bool recordSupplierPurchaseReturn(const QString &tenantId, SupplierPurchaseReturn &ret,
                                      QString *error = nullptr, const QString &variantId = QString());
    bool recordColdChainTempLog(const QString &tenantId, ColdChainTempLog &log, QString *error = nullptr);
    bool recordBulkTankDipLog(const QString &tenantId, BulkTankDipLog &log, QString *error = nullptr);
    // StockTransfers
    std::vector<StockTransfer> loadStockTransfers(const QString &tenantId);
    bool recordStockTransfer(const QString &tenantId, StockTransfer &transfer, QString *error = nullptr);
    // ---- store ----
    // TenantReset
    bool resetTenantData(const QString &tenantId, const QString &scope, QString *error = nullptr);
    bool wipeTenantTables(const QString &tenantId);
    // SyncApply: what the cloud sync writes (see data/sync/SyncApply.h)
    bool applyPulledChanges(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                            SyncPullOutcome *outcome = nullptr, QString *error = nullptr);
    bool flushPulledTables(const QString &tenantId, QString *error = nullptr);
    bool mergeDocumentMetadata(const QString &tenantId, const QString &key, const QJsonObject &serverMetadata);
    bool markOutboxRowsSynced(const std::vector<qint64> &rowIds);
    bool saveFxRates(const std::vector<FxRate> &rates);
    bool resyncPending(const QString &tenantId);
    bool queueResyncPage(const QString &tenantId, int rows, int *queued = nullptr, QString *error = nullptr);

    // ---- industry records ----
    // One loader per family, named after its collection (see
    // data/industry/IndustryCollections.h).
#define SOLVANTA_DECLARE_INDUSTRY_LOADER(T, load) std::vector<T> load(const QString &tenantId = QString());
    SOLVANTA_INDUSTRY_FAMILIES(SOLVANTA_DECLARE_INDUSTRY_LOADER)
#undef SOLVANTA_DECLARE_INDUSTRY_LOADER
    void chamaWelfareTotals(const QString &tenantId, double *poolCash, double *outstandingAdvances);
    // The three families kept beside the business modules (see
    // data/workflows/WorkflowFamilies.h), read the same way.
    std::vector<DeferredRevenueSchedule> loadDeferredRevenueSchedules(const QString &tenantId = QString());
    std::vector<BusinessLoanFacility> loadBusinessLoanFacilities(const QString &tenantId = QString());
    std::vector<OutgrowerProduceDelivery> loadOutgrowerProduceDeliveries(const QString &tenantId = QString());

    // ---- industry workflows ----
    // One operation per row of the tables in data/workflows/ (see
    // data/workflows/WorkflowEngine.h): each records one business event of a
    // family with its document and audit row in one transaction, and returns
    // false with the row's message when it refuses or cannot store it all.
    SOLVANTA_WORKFLOWS(SOLVANTA_DECLARE_WORKFLOW)

signals:
    void dataChanged();
    void permissionsChanged();
    void vaultCommitted(QString summary);

protected:
    void notifyDataChanged() override;
    void notifyPermissionsChanged() override;
    void notifyVaultCommitted(const QString &summary) override;
    void seedTenantAfterOpen(const QString &tenantId) override;

private:
    // Starts the journal of stock moves of books kept before it: one
    // carried-over move per product as its stock stands, and what opening
    // equity held for the stock, once.
    void carryStockJournalOver(const QString &tenantId);
    // The businesses the vault keeps a chart of accounts for.
    QStringList businessesWithBooks();
    std::unique_ptr<DataDomains> m_domains;
};

} // namespace solvanta
