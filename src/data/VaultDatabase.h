// The one data-access object of the program: every domain of src/data joined over the storage core
// (VaultCore, src/vault). A domain derives from no other domain, only from owners (the table owners,
// the collection store, the registers' loaders) and from the narrow ports of src/data/ports.
#pragma once

#include "data/staff/AccessRoles.h"
#include "data/sales/CashDrawer.h"
#include "data/stock/Catalogue.h"
#include "data/ledger/Journals.h"
#include "data/ledger/ChartOfAccounts.h"
#include "data/staff/CurrentOperator.h"
#include "data/accounts/CustomerMessages.h"
#include "data/accounts/CustomerWallets.h"
#include "data/accounts/Customers.h"
#include "data/documents/Documents.h"
#include "data/sales/Drafts.h"
#include "data/sales/HospitalityTabs.h"
#include "data/industry/IndustryCollections.h"
#include "data/sales/ParkedCarts.h"
#include "data/sales/PromoVouchers.h"
#include "data/staff/StaffDirectory.h"
#include "data/staff/StaffNumbering.h"
#include "data/staff/StaffSignIn.h"
#include "data/store/TenantReset.h"
#include "data/sales/ZReports.h"
#include "data/staff/Attendance.h"
#include "data/ledger/BankReconciliation.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/FxRates.h"
#include "data/staff/Payroll.h"
#include "data/staff/StaffTasks.h"
#include "data/ledger/Suppliers.h"
#include "data/ledger/SupplierStatements.h"
#include "data/stock/InventoryCategories.h"
#include "data/stock/ProductSerials.h"
#include "data/stock/StockAdjustments.h"
#include "data/stock/StockOperations.h"
#include "data/stock/Reorders.h"
#include "data/accounts/ServicePlans.h"
#include "data/accounts/CustomerAccounts.h"
#include "data/accounts/ServiceDesks.h"
#include "data/accounts/Settlements.h"
#include "data/stock/StockTransfers.h"
#include "data/documents/GoodsReceived.h"
#include "data/documents/DocumentPayments.h"
#include "data/staff/StaffMoney.h"
#include "data/sales/KitSales.h"
#include "data/sales/TillCheckout.h"
#include "data/sales/TillReturns.h"
#include "data/sales/TillSales.h"
#include "data/analytics/DemoBusiness.h"
#include "data/analytics/SalesAnalytics.h"
#include "data/modules/ConsignmentLoadouts.h"
#include "data/modules/CustomerTradeIns.h"
#include "data/modules/DeliveryDispatches.h"
#include "data/modules/EquipmentRentals.h"
#include "data/modules/FixedAssets.h"
#include "data/modules/KitBundles.h"
#include "data/modules/ForeignVendorBills.h"
#include "data/modules/LandedCostShipments.h"
#include "data/modules/MaintenanceContracts.h"
#include "data/modules/MeteredCosts.h"
#include "data/modules/OutworkOrders.h"
#include "data/modules/PettyCash.h"
#include "data/modules/Memberships.h"
#include "data/modules/PostDatedCheques.h"
#include "data/modules/ProductionBatches.h"
#include "data/modules/ProjectContracts.h"
#include "data/modules/ReferralPayouts.h"
#include "data/modules/ServiceAppointments.h"
#include "data/modules/StatutoryRemittances.h"
#include "data/modules/SupplierQcLots.h"
#include "data/modules/StaffPlans.h"
#include "data/modules/SupplierRfqs.h"
#include "data/modules/WarehouseLocations.h"
#include "vault/VaultCore.h"

#include <QObject>
#include <QString>

namespace solvanta {

class VaultDatabase : public QObject,
                      public virtual Journals,
                      public virtual Catalogue,
                      public virtual CashDrawer,
                      public virtual ChartOfAccounts,
                      public virtual Documents,
                      public ParkedCarts,
                      public HospitalityTabs,
                      public virtual Customers,
                      public virtual ZReports,
                      public virtual CustomerMessages,
                      public Drafts,
                      public virtual StaffDirectory, public StaffSignIn, public StaffNumbering, public virtual AccessRoles, public virtual CurrentOperator, public TenantReset,
                      public virtual ExpenseBills, public virtual Suppliers, public BankReconciliation, public SupplierStatements,
                      public Attendance, public StaffTasks, public virtual Payroll, public virtual FxRates,
                      public virtual InventoryCategories, public virtual ProductSerials, public virtual StockTransfers,
                      public virtual StockAdjustments, public virtual StockOperations, public virtual Reorders, public virtual ServicePlans, public virtual CustomerAccounts, public virtual ServiceDesks, public virtual Settlements, public virtual GoodsReceived,
                      public virtual StaffMoney, public virtual DocumentPayments, public virtual TillSales, public virtual TillReturns,
                      public virtual KitSales, public virtual SalesAnalytics, public virtual DemoBusiness,
                      public IndustryCollections, public virtual PromoVouchers, public virtual CustomerWallets,
                      public virtual TillCheckout,
                      public FixedAssets,
                      public ReferralPayouts, public PostDatedCheques, public Memberships, public MeteredCosts,
                      public MaintenanceContracts, public ForeignVendorBills, public ProjectContracts,
                      public StatutoryRemittances, public WarehouseLocations, public LandedCostShipments,
                      public SupplierQcLots, public SupplierRfqs, public ProductionBatches,
                      public ConsignmentLoadouts, public EquipmentRentals, public CustomerTradeIns,
                      public ServiceAppointments, public OutworkOrders, public StaffPlans, public KitBundles,
                      public DeliveryDispatches, public PettyCash {
    Q_OBJECT
public:
    explicit VaultDatabase(QObject *parent = nullptr);
    ~VaultDatabase() override;

signals:
    void dataChanged();
    void permissionsChanged();
    void vaultCommitted(QString summary);

protected:
    void notifyDataChanged() override;
    void notifyPermissionsChanged() override;
    void notifyVaultCommitted(const QString &summary) override;
    void seedTenantAfterOpen(const QString &tenantId) override;
};

} // namespace solvanta
