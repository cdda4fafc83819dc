// Buy-back and part exchange ("customer_trade_ins_" + tenant id): the traded
// asset enters the catalogue as a product with one unit (its serial
// registered), the new purchase is receipted (paid by the trade-in and the
// customer's top-up), what the item is worth beyond the purchase is paid out
// to the customer on a payment voucher in the tender chosen (booked against
// stock; a cash payout leaves the drawer), and the trade-in is kept with its
// audit line, all in one transaction.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/ports/DrawerPort.h"
#include "data/store/DataContext.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kCustomerTradeInsPrefix[] = "customer_trade_ins_";

class CustomerTradeIns {
public:
    CustomerTradeIns(const DataContext &ctx, ModuleStore &moduleStore, DrawerPort &drawerPort);
    std::vector<CustomerTradeIn> loadCustomerTradeIns(const QString &tenantId);
    // Stores a new trade-in (TRD-nnnn) with its product, the receipt of the
    // new purchase when there is one, and the payout of the credit beyond it.
    bool completeCustomerTradeIn(const QString &tenantId, CustomerTradeIn &tradeIn,
                                 const QString &purchaseLabel, FinancialDocument *receipt = nullptr,
                                 QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
    DrawerPort &m_drawerPort;
};

} // namespace solvanta
