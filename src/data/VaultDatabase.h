// The one data-access object of the program: every domain of src/data joined over the storage core
// (VaultCore, src/vault). A domain derives from no other domain, only from owners (the table owners,
// the collection store, the registers' loaders) and from the narrow ports of src/data/ports.
#pragma once

#include "data/AccessRoles.h"
#include "data/CashDrawer.h"
#include "data/Catalogue.h"
#include "data/Journals.h"
#include "data/ChartOfAccounts.h"
#include "data/CurrentOperator.h"
#include "data/CustomerMessages.h"
#include "data/CustomerWallets.h"
#include "data/Customers.h"
#include "data/Documents.h"
#include "data/Drafts.h"
#include "data/HospitalityTabs.h"
#include "data/IndustryCollections.h"
#include "data/ParkedCarts.h"
#include "data/PromoVouchers.h"
#include "data/StaffDirectory.h"
#include "data/StaffNumbering.h"
#include "data/StaffSignIn.h"
#include "data/TenantReset.h"
#include "data/ZReports.h"
#include "data/Attendance.h"
#include "data/BankReconciliation.h"
#include "data/ExpenseBills.h"
#include "data/FxRates.h"
#include "data/Payroll.h"
#include "data/StaffTasks.h"
#include "data/Suppliers.h"
#include "data/SupplierStatements.h"
#include "data/InventoryCategories.h"
#include "data/ProductSerials.h"
#include "data/StockAdjustments.h"
#include "data/StockOperations.h"
#include "data/Reorders.h"
#include "data/ServicePlans.h"
#include "data/CustomerAccounts.h"
#include "data/ServiceDesks.h"
#include "data/Settlements.h"
#include "data/StockTransfers.h"
#include "data/GoodsReceived.h"
#include "data/DocumentPayments.h"
#include "data/StaffMoney.h"
#include "data/KitSales.h"
#include "data/TillCheckout.h"
#include "data/TillReturns.h"
#include "data/TillSales.h"
#include "data/DemoBusiness.h"
#include "data/SalesAnalytics.h"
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
