// The domains of one vault, built once on its core and owned by the facade
// (VaultDatabase). Each gets by constructor the context and the peers it
// calls; a peer named through a port is the domain that implements the port.
// Only the facade's own files include this header.
#pragma once

#include "data/accounts/CustomerAccounts.h"
#include "data/accounts/CustomerMessages.h"
#include "data/accounts/CustomerRemoval.h"
#include "data/accounts/CustomerWallets.h"
#include "data/accounts/HeldMoney.h"
#include "data/accounts/Customers.h"
#include "data/accounts/ServiceDesks.h"
#include "data/accounts/ServicePlans.h"
#include "data/accounts/Settlements.h"
#include "data/analytics/BusinessFigures.h"
#include "data/analytics/DemoBusiness.h"
#include "data/analytics/KpiBreakdowns.h"
#include "data/analytics/ReportFigures.h"
#include "data/analytics/SalesAnalytics.h"
#include "data/documents/DocumentArchive.h"
#include "data/documents/DocumentPayments.h"
#include "data/documents/Documents.h"
#include "data/documents/GoodsReceived.h"
#include "data/industry/IndustryCollections.h"
#include "data/interchange/AccountingImport.h"
#include "data/ledger/BankReconciliation.h"
#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/FxRates.h"
#include "data/ledger/Journals.h"
#include "data/ledger/SupplierStatements.h"
#include "data/ledger/Suppliers.h"
#include "data/modules/ConsignmentLoadouts.h"
#include "data/modules/CustomerTradeIns.h"
#include "data/modules/DeliveryDispatches.h"
#include "data/modules/EquipmentRentals.h"
#include "data/modules/FixedAssets.h"
#include "data/modules/ForeignVendorBills.h"
#include "data/modules/KitBundles.h"
#include "data/modules/LandPlotCancellations.h"
#include "data/modules/LandedCostShipments.h"
#include "data/modules/MaintenanceContracts.h"
#include "data/modules/Memberships.h"
#include "data/modules/MeteredCosts.h"
#include "data/modules/ModuleStore.h"
#include "data/modules/OutworkOrders.h"
#include "data/modules/PettyCash.h"
#include "data/modules/PostDatedCheques.h"
#include "data/modules/ProductionBatches.h"
#include "data/modules/ProjectContracts.h"
#include "data/modules/ReferralPayouts.h"
#include "data/modules/ServiceAppointments.h"
#include "data/modules/StaffPlans.h"
#include "data/modules/StatutoryRemittances.h"
#include "data/modules/SupplierQcLots.h"
#include "data/modules/SupplierRfqs.h"
#include "data/modules/WarehouseLocations.h"
#include "data/sales/CashDrawer.h"
#include "data/sales/Drafts.h"
#include "data/sales/HospitalityTabs.h"
#include "data/sales/KitSales.h"
#include "data/sales/ParkedCarts.h"
#include "data/sales/PromoVouchers.h"
#include "data/sales/TillCheckout.h"
#include "data/sales/TillRegisters.h"
#include "data/sales/TillReturns.h"
#include "data/sales/CartHandoffs.h"
#include "data/sales/TillSales.h"
#include "data/sales/ZReports.h"
#include "data/staff/AccessRoles.h"
#include "data/staff/Attendance.h"
#include "data/staff/CurrentOperator.h"
#include "data/staff/OperatorGate.h"
#include "data/staff/Payroll.h"
#include "data/staff/StaffDirectory.h"
#include "data/staff/StaffMoney.h"
#include "data/staff/StaffNumbering.h"
#include "data/staff/ManagerApprovals.h"
#include "data/staff/StaffSignIn.h"
#include "data/staff/StaffTasks.h"
#include "data/staff/StaffBoard.h"
#include "data/staff/SalaryPayments.h"
#include "data/stock/Catalogue.h"
#include "data/stock/InventoryCategories.h"
#include "data/stock/ProductSerials.h"
#include "data/stock/Reorders.h"
#include "data/stock/StockAdjustments.h"
#include "data/stock/StockOperations.h"
#include "data/stock/StockTransfers.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/store/TenantReset.h"
#include "data/sync/SyncApply.h"
#include "data/tables/DataTables.h"
#include "data/workflows/Workflows.h"

namespace solvanta {

// Members are built in the order they are declared here and destroyed in reverse; the order of the
// constructor's initializer list has no effect on that. A new domain therefore goes below the
// peers whose methods its initializer calls or its own constructor uses. A peer declared further
// down can only be handed over as a reference, as happens for cashDrawer and moduleStore.
struct DataDomains {
    explicit DataDomains(VaultCore &core);
    // Deleting the copy operations also leaves the struct without implicit moves, so its members
    // keep their addresses for life. The lambda given to documentArchive captures this, and
    // tillSales is handed the address of cartHandoffs; both rely on it.
    DataDomains(const DataDomains &) = delete;
    DataDomains &operator=(const DataDomains &) = delete;

    // Comes first because the temporary context for collections and the lasting one below both
    // refer to it.
    DataTables tables;
    // Receives a context that names collections itself, which is still under construction at that
    // moment, so its constructor may keep that reference but not call through it. The context
    // passed in is a temporary that ends with this initializer, so it has to be copied if it is
    // needed later.
    CollectionStore collections;
    // Bundles the core, tables and collections for the domains below, so it is built before the
    // first of them and outlives them all. booksMemory and managerApprovals take the bare core
    // instead.
    DataContext context;

    AccessRoles accessRoles;
    StaffDirectory staffDirectory;
    ZReports zReports;
    // Serves as the one source of the seller: tillSales gets it by constructor, and the documents
    // table gets it as its seller port in the constructor body.
    Attendance attendance;
    BankReconciliation bankReconciliation;
    Catalogue catalogue;
    ChartOfAccounts chartOfAccounts;
    DocumentPayments documentPayments;
    Payroll payroll;
    TillRegisters tillRegisters;
    // Shared by businessFigures and reportFigures, so both work on the same memory. It stands
    // above both to be built before them and destroyed after them.
    BusinessFigures::Memory booksMemory;
    BusinessFigures businessFigures;
    Journals journals;
    // Takes moduleStore, which is declared further down and not yet built at this point, so the
    // constructor of CashDrawer must not call it.
    CashDrawer cashDrawer;
    ExpenseBills expenseBills;
    // Its parties() is called while documentArchive, kitSales, servicePlans, serviceDesks and
    // settlements are being initialized, so it has to stay above all five.
    Documents documents;
    // Sits in the middle of the graph: it needs documents and journals from above and
    // stockOperations from below, while many later domains take it as a peer. Its constructor must
    // not call stockOperations, which does not exist yet.
    ModuleStore moduleStore;
    ConsignmentLoadouts consignmentLoadouts;
    CurrentOperator currentOperator;
    OperatorGate gate;
    // The customer cache lives inside this object, so the accounts, wallets, till sales, demo data
    // and imports that are given it all share one cache.
    Customers customers;
    // Built after moduleStore although moduleStore refers to it; its own peers, such as
    // expenseBills and tillRegisters, are complete by now.
    StockOperations stockOperations;
    // Needs customers and stockOperations finished, hence its place below them. It carries its own
    // summary of the tenant's documents, which tillCheckout and customerRemoval share by being
    // given this same object.
    CustomerAccounts customerAccounts;
    CustomerMessages customerMessages;
    // Takes cashDrawer besides moduleStore; both are complete here, unlike when cashDrawer itself
    // was built.
    CustomerTradeIns customerTradeIns;
    CustomerWallets customerWallets;
    DeliveryDispatches deliveryDispatches;
    FxRates fxRates;
    InventoryCategories inventoryCategories;
    Suppliers suppliers;
    // Takes peers from across the vault, down to suppliers just above, which fixes how early it
    // can be declared.
    DemoBusiness demoBusiness;
    Drafts drafts;
    EquipmentRentals equipmentRentals;
    FixedAssets fixedAssets;
    ForeignVendorBills foreignVendorBills;
    GoodsReceived goodsReceived;
    // Reaches the account balances through a lambda that calls
    // businessFigures.computeAccountBalances, so it depends on that one function and not on the
    // class. The lambda goes through this, and businessFigures outlives it because it is declared
    // earlier.
    DocumentArchive documentArchive;
    HospitalityTabs hospitalityTabs;
    IndustryCollections industryCollections;
    KitBundles kitBundles;
    KitSales kitSales;
    KpiBreakdowns kpiBreakdowns;
    // Has to precede landPlotCancellations, serviceAppointments and servicePlans, which are all
    // given it as a peer.
    HeldMoney heldMoney;
    LandPlotCancellations landPlotCancellations;
    LandedCostShipments landedCostShipments;
    MaintenanceContracts maintenanceContracts;
    ManagerApprovals managerApprovals; // issued by staffSignIn, spent by tillCheckout
    Memberships memberships;
    MeteredCosts meteredCosts;
    OutworkOrders outworkOrders;
    ParkedCarts parkedCarts;
    PettyCash pettyCash;
    PostDatedCheques postDatedCheques;
    ProductSerials productSerials;
    ProductionBatches productionBatches;
    ProjectContracts projectContracts;
    PromoVouchers promoVouchers;
    ReferralPayouts referralPayouts;
    Reorders reorders;
    SalesAnalytics salesAnalytics;
    // Gets the same booksMemory as businessFigures, and also cashDrawer, expenseBills, attendance
    // and the staff directory, which businessFigures is not given.
    ReportFigures reportFigures;
    ServiceAppointments serviceAppointments;
    ServicePlans servicePlans;
    // Builds on servicePlans, so the two have to keep this order.
    ServiceDesks serviceDesks;
    Settlements settlements;
    StaffMoney staffMoney;
    StaffNumbering staffNumbering;
    StaffPlans staffPlans;
    // Shares managerApprovals with tillCheckout: both must be given the same object, or an
    // approval issued here could not be spent there.
    StaffSignIn staffSignIn;
    StaffTasks staffTasks;
    StatutoryRemittances statutoryRemittances;
    StockAdjustments stockAdjustments;
    StockTransfers stockTransfers;
    SupplierQcLots supplierQcLots;
    SupplierRfqs supplierRfqs;
    SupplierStatements supplierStatements;
    TenantReset tenantReset;
    // Its handoff port is not a constructor argument, because cartHandoffs is built last; the
    // constructor body sets it.
    TillSales tillSales;
    // Brings together the sale, vouchers, wallets, customer balances and approvals, so it stands
    // below all five of those members.
    TillCheckout tillCheckout;
    TillReturns tillReturns;
    WarehouseLocations warehouseLocations;
    Workflows workflows;
    StaffBoard staffBoard;
    // Depends on payroll, statutoryRemittances and staffPlans, which is why it is declared apart
    // from the other staff domains.
    SalaryPayments salaryPayments;
    // Works across accounts, wallets and memberships, and so comes after each of them.
    CustomerRemoval customerRemoval;
    SyncApply syncApply;
    AccountingImports accountingImports;
    // Declared last, so it is destroyed first, while tillSales still holds its address; the
    // destructors of the other domains must not use the handoff port.
    CartHandoffs cartHandoffs;
};

// Binds each domain to its peers in the initializer list and leaves to the body only the links
// that point from an earlier member to a later one through a setter. When a member moves in the
// struct, the list should follow, so that the written order keeps matching the real one.
inline DataDomains::DataDomains(VaultCore &core)
    : tables(core), collections(DataContext{core, tables, collections}), context{core, tables, collections},
      accessRoles(context), staffDirectory(context), zReports(context),
      attendance(context, staffDirectory, zReports), bankReconciliation(context), catalogue(context),
      chartOfAccounts(context), documentPayments(context), payroll(context), tillRegisters(context, zReports),
      booksMemory(core), businessFigures(context, booksMemory, catalogue, chartOfAccounts, documentPayments, payroll, tillRegisters),
      journals(context), cashDrawer(context, chartOfAccounts, journals, tillRegisters, zReports, moduleStore),
      expenseBills(context, journals), documents(context), moduleStore(context, documents, journals, stockOperations),
      consignmentLoadouts(context, chartOfAccounts, expenseBills, moduleStore),
      currentOperator(context, accessRoles, staffDirectory), gate(context, currentOperator), customers(context, journals),
      stockOperations(context, chartOfAccounts, expenseBills, journals, tillRegisters),
      customerAccounts(context, chartOfAccounts, customers, journals, documentPayments, stockOperations,
                       tillRegisters),
      customerMessages(context), customerTradeIns(context, moduleStore, cashDrawer),
      customerWallets(context, customers, documents), deliveryDispatches(context, tillRegisters),
      fxRates(context), inventoryCategories(context), suppliers(context),
      demoBusiness(context, accessRoles, businessFigures, catalogue, chartOfAccounts, customerMessages,
                   customers, expenseBills, fxRates, inventoryCategories, staffDirectory, suppliers),
      drafts(context, catalogue), equipmentRentals(context, moduleStore),
      fixedAssets(context, chartOfAccounts, journals),
      foreignVendorBills(context, chartOfAccounts, moduleStore),
      goodsReceived(context, chartOfAccounts, documents, expenseBills, journals, suppliers),
      documentArchive(
          context, expenseBills, journals, documents.parties(),
          [this](const QString &tenantId) { return businessFigures.computeAccountBalances(tenantId); }),
      hospitalityTabs(context), industryCollections(context), kitBundles(context),
      kitSales(context, catalogue, tillRegisters, documents.parties()), kpiBreakdowns(context, catalogue),
      heldMoney(context, moduleStore, chartOfAccounts), landPlotCancellations(context, moduleStore, heldMoney),
      landedCostShipments(context, chartOfAccounts, moduleStore),
      maintenanceContracts(context, moduleStore), managerApprovals(core), memberships(context, documents),
      meteredCosts(context, documents, expenseBills), outworkOrders(context, expenseBills, moduleStore),
      parkedCarts(context), pettyCash(context, chartOfAccounts, expenseBills, moduleStore),
      postDatedCheques(context, documents, expenseBills), productSerials(context),
      productionBatches(context, moduleStore, chartOfAccounts), projectContracts(context, moduleStore), promoVouchers(context),
      referralPayouts(context, chartOfAccounts, expenseBills, journals), reorders(context, catalogue, documents, suppliers),
      salesAnalytics(context, catalogue, inventoryCategories, staffDirectory, tillRegisters),
      reportFigures(context, booksMemory, catalogue, chartOfAccounts, documentPayments, payroll, tillRegisters, zReports, cashDrawer,
                    expenseBills, suppliers, attendance, staffDirectory),
      serviceAppointments(context, moduleStore, heldMoney),
      servicePlans(context, documents.parties(), moduleStore, chartOfAccounts, heldMoney),
      serviceDesks(context, servicePlans, documents.parties()),
      settlements(context, documentPayments, tillRegisters, documents.parties()),
      staffMoney(context, cashDrawer, expenseBills, staffDirectory, tillRegisters, chartOfAccounts, moduleStore), staffNumbering(context),
      staffPlans(context), staffSignIn(context, currentOperator, staffDirectory, managerApprovals), staffTasks(context),
      statutoryRemittances(context, chartOfAccounts, expenseBills, moduleStore, payroll),
      stockAdjustments(context, chartOfAccounts, journals), stockTransfers(context, chartOfAccounts),
      supplierQcLots(context, chartOfAccounts, moduleStore), supplierRfqs(context, moduleStore),
      supplierStatements(context, expenseBills), tenantReset(context), tillSales(context, customers, attendance),
      tillCheckout(context, tillSales, promoVouchers, customerWallets, customerAccounts, managerApprovals), tillReturns(context),
      warehouseLocations(context, moduleStore), workflows(context, moduleStore, chartOfAccounts, expenseBills),
      staffBoard(context, payroll), salaryPayments(context, payroll, statutoryRemittances, staffPlans, moduleStore, chartOfAccounts),
      customerRemoval(context, customerAccounts, customerWallets, memberships),
      syncApply(context, accessRoles, staffDirectory, attendance, staffTasks, payroll, chartOfAccounts, suppliers,
                expenseBills, journals, inventoryCategories),
      accountingImports(context, chartOfAccounts, customers, suppliers, catalogue, documents, expenseBills, journals),
      cartHandoffs(context, moduleStore)
{
    // Runs once all members exist, so the port points at a finished object. Until this line
    // tillSales has no handoff port from here, so no constructor above may start a sale that needs
    // it.
    tillSales.setHandoffPort(&cartHandoffs);
    // Every sale written for the session is filed under the seller the till
    // files its own under.
    tables.documents.setSellerPort(&attendance);
}

} // namespace solvanta
