// The demonstration business the screenshot modes open: a small retail shop
// with its catalogue, customers, staff, rates, a week of sales, suppliers and
// bills, signed in as a demo user.
//
// It is written in one transaction, so a vault holds either the whole demo
// business or none of it, and it never queues a row for sync: the demo stays
// on this machine. The staff PINs are the demo mode's two PINs, hashed like any
// other staff PIN.
#pragma once

#include "data/accounts/CustomerMessages.h"
#include "data/accounts/Customers.h"
#include "data/analytics/BusinessFigures.h"
#include "data/ledger/FxRates.h"
#include "data/staff/AccessRoles.h"
#include "data/staff/StaffDirectory.h"
#include "data/stock/Catalogue.h"
#include "data/stock/InventoryCategories.h"
#include "data/store/DataContext.h"
#include "vault/SessionProfiles.h"

namespace solvanta {

// Every demo session's token starts with this, followed by the role.
inline constexpr char kDemoSessionTokenPrefix[] = "offline-demo-session-";
// The settings holding the demo mode's staff PINs (manager, cashier), with the
// PINs the demo mode uses when they are not set.
inline constexpr char kDemoManagerPinKey[] = "demo_staff_pin_manager";
inline constexpr char kDemoCashierPinKey[] = "demo_staff_pin_cashier";
inline constexpr char kDefaultDemoManagerPin[] = "1357";
inline constexpr char kDefaultDemoCashierPin[] = "2468";

class DemoBusiness {
public:
    DemoBusiness(const DataContext &ctx, AccessRoles &accessRoles, BusinessFigures &businessFigures,
                 Catalogue &catalogue, ChartOfAccounts &chartOfAccounts, CustomerMessages &customerMessages,
                 Customers &customers, ExpenseBills &expenseBills, FxRates &fxRates,
                 InventoryCategories &inventoryCategories, StaffDirectory &staffDirectory,
                 Suppliers &suppliers);
    // Signs a demo user with `role` ("owner", "manager" or "cashier"; any
    // other role gets the owner's name) into the demo business and, the first
    // time, fills it. A vault that already holds the demo's products only has
    // its profiles, session, roles and chart rewritten. False, with nothing
    // written, when any part of it cannot be stored.
    bool seedDemoBusiness(const QString &role, QString *error = nullptr);

    // The demo mode's two staff PINs: the manager's and the cashier's.
    QString demoManagerPin();
    QString demoCashierPin();

private:
    VaultCore &m_core;
    DataTables &m_tables;
    AccessRoles &m_accessRoles;
    BusinessFigures &m_businessFigures;
    Catalogue &m_catalogue;
    ChartOfAccounts &m_chartOfAccounts;
    CustomerMessages &m_customerMessages;
    Customers &m_customers;
    ExpenseBills &m_expenseBills;
    FxRates &m_fxRates;
    InventoryCategories &m_inventoryCategories;
    StaffDirectory &m_staffDirectory;
    Suppliers &m_suppliers;
};

} // namespace solvanta
