// The registers of the till's cash and staff money and of the modules the
// sales operations read: drawer movements, returnable containers, staff
// advances and claims, bank deposit slips, shift counts, credit notes, the
// wallet ledger, deliveries, kits, stock write-offs and purchase returns, and
// the monthly budget and sales-quota maps. Loaders only; the operations that
// write these registers live with their own domains.
//
// Operations that must commit a register change together with table rows
// write it in their own scope.
#pragma once

#include "data/ports/ZPeriodPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"

#include <QDateTime>
#include <QMap>
#include <QMutexLocker>

#include <vector>

namespace solvanta {

// The registers' records are only named here: their field tables are heavy to
// compile, so a file includes the records/*Modules.h it reads.
struct BankDepositSlipRecord;
struct CashDrawerMovement;
struct CustomerCreditNote;
struct CustomerWalletLedgerEntry;
struct DeliveryDispatch;
struct ProductKitBundle;
struct ReturnableContainer;
struct ShiftCashCount;
struct StaffAdvance;
struct StaffExpenseClaim;
struct StockWastageEntry;
struct SupplierPurchaseReturn;

// Prefixes of the registers (each key is the prefix followed by the tenant id).
inline constexpr char kCashDrawerMovementsPrefix[] = "cash_drawer_movements_";
inline constexpr char kReturnableContainersPrefix[] = "returnable_containers_";
inline constexpr char kStaffAdvancesPrefix[] = "staff_advances_";
inline constexpr char kStaffExpenseClaimsPrefix[] = "staff_expense_claims_";
inline constexpr char kBankDepositSlipsPrefix[] = "bank_deposit_slips_";
inline constexpr char kShiftCashCountsPrefix[] = "shift_cash_counts_";
inline constexpr char kCustomerCreditNotesPrefix[] = "customer_credit_notes_";
inline constexpr char kCustomerWalletsPrefix[] = "customer_wallets_";
inline constexpr char kCustomerWalletLedgerPrefix[] = "customer_wallet_ledger_";
inline constexpr char kDeliveryDispatchesPrefix[] = "delivery_dispatches_";
inline constexpr char kProductKitBundlesPrefix[] = "product_kit_bundles_";
inline constexpr char kStockWastagePrefix[] = "stock_wastage_";
inline constexpr char kSupplierPurchaseReturnsPrefix[] = "supplier_purchase_returns_";
// Maps: sales quotas by "yyyy-MM:staff id"; budgets by account code, the
// month's under the tenant id followed by '_' and the month.
inline constexpr char kSalesQuotasPrefix[] = "staff_sales_quotas_";
inline constexpr char kMonthlyBudgetsPrefix[] = "monthly_budgets_";
inline constexpr char kDefaultBudgetsPrefix[] = "monthly_budgets_default_";

class TillRegisters {
public:
    TillRegisters(const DataContext &ctx, ZPeriodPort &zPeriodPort);
    std::vector<CashDrawerMovement> loadCashDrawerMovements(const QString &tenantId);
    std::vector<ReturnableContainer> loadReturnableContainers(const QString &tenantId);
    std::vector<StaffAdvance> loadStaffAdvances(const QString &tenantId);
    std::vector<StaffExpenseClaim> loadStaffExpenseClaims(const QString &tenantId);
    std::vector<BankDepositSlipRecord> loadBankDepositSlips(const QString &tenantId);
    std::vector<ShiftCashCount> loadShiftCashCounts(const QString &tenantId);
    std::vector<CustomerCreditNote> loadCustomerCreditNotes(const QString &tenantId);
    // Every entry of the business when the trimmed customer id is empty, else
    // only that customer's entries; stored order (newest first).
    std::vector<CustomerWalletLedgerEntry> loadCustomerWalletLedger(const QString &tenantId,
                                                                    const QString &customerId);
    std::vector<DeliveryDispatch> loadDeliveryDispatches(const QString &tenantId);
    std::vector<ProductKitBundle> loadProductKitBundles(const QString &tenantId);
    // The same, read inside the scope of a write that uses the kits.
    std::vector<ProductKitBundle> loadProductKitBundles(WriteScope &scope, const QString &tenantId);
    std::vector<StockWastageEntry> loadStockWastage(const QString &tenantId);
    std::vector<SupplierPurchaseReturn> loadSupplierPurchaseReturns(const QString &tenantId);

    // Cash moved into the drawer outside sales since the open register period
    // began ("cash_in" adds, every other type takes out); may be negative.
    double netCashDrawerMovementsSinceLastZ(const QString &tenantId);

    // Budget per account code for a month ("yyyy-MM"; a longer text is cut to
    // seven characters, an empty one is the current month): the defaults,
    // overlaid by the month's own amounts.
    QMap<QString, double> loadMonthlyBudgets(const QString &tenantId, const QString &month);
    // A staff member's revenue target for a month; the accelerator bonus
    // percentage goes to *bonusPct (0 when no quota is set).
    double loadStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                               double *bonusPct = nullptr);
    double staffSalesQuotaTarget(const QString &tenantId, const QString &staffId, const QString &month,
                                 double *bonusPct = nullptr)
    {
        return loadStaffSalesQuota(tenantId, staffId, month, bonusPct);
    }

public:
    // The tenant's period start parsed; invalid when it does not parse.
    QDateTime zPeriodStartTime(const QString &tenantId);

    // Puts `record` first in the register `loaded` read and writes it back in
    // the caller's scope.
    template <class T>
    bool prependToCollection(WriteScope &scope, const ScopedCollection &loaded, const T &record,
                             QString *error)
    {
        QJsonArray items = loaded.items;
        items.prepend(writeRecord(record));
        return m_store.writeCollectionList(scope, loaded, items, error);
    }

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ZPeriodPort &m_zPeriodPort;
};

} // namespace solvanta
