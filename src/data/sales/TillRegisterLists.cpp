// The loaders of the sales and stock registers, apart from the cash registers
// of TillRegisters.cpp so that each file compiles only the record tables it reads.
#include "data/sales/TillRegisters.h"

#include "data/desks/DeskStoredLists.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"

namespace solvanta {

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ReturnableContainer>(kReturnableContainersPrefix,
                                                storedListOf<ReturnableContainer>.label));

// Takes its label from storedListOf, the same source the static_assert above checks, so a prefix
// or label that no longer agrees with the desks' list stops the build instead of giving two
// readings of one register.
std::vector<ReturnableContainer> TillRegisters::loadReturnableContainers(const QString &tenantId)
{
    return m_store.loadCollection<ReturnableContainer>(kReturnableContainersPrefix, tenantId,
                                                       storedListOf<ReturnableContainer>.label);
}

std::vector<CustomerCreditNote> TillRegisters::loadCustomerCreditNotes(const QString &tenantId)
{
    return m_store.loadCollection<CustomerCreditNote>(kCustomerCreditNotesPrefix, tenantId,
                                                      "customer credit notes");
}

// Loads the tenant's whole ledger and filters it in memory, so the cost follows the size of the
// ledger and not the number of entries the customer has.
std::vector<CustomerWalletLedgerEntry> TillRegisters::loadCustomerWalletLedger(const QString &tenantId,
                                                                               const QString &customerId)
{
    std::vector<CustomerWalletLedgerEntry> all = m_store.loadCollection<CustomerWalletLedgerEntry>(
        kCustomerWalletLedgerPrefix, tenantId, "wallet ledger");
    const QString wanted = customerId.trimmed();
    // An id of only spaces counts as empty too and returns the entries of all customers, so a
    // caller that wants one customer must make sure it has an id.
    if (wanted.isEmpty()) return all;
    std::vector<CustomerWalletLedgerEntry> mine;
    for (CustomerWalletLedgerEntry &e : all) {
        // The id must match exactly, and only the argument is trimmed: " c1 " finds entries stored
        // under "c1". Entries can be moved out because the full list is dropped on return, and
        // pushing them in turn keeps the stored order.
        if (e.customer_id == wanted) mine.push_back(std::move(e));
    }
    return mine;
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<DeliveryDispatch>(kDeliveryDispatchesPrefix,
                                             storedListOf<DeliveryDispatch>.label));

std::vector<DeliveryDispatch> TillRegisters::loadDeliveryDispatches(const QString &tenantId)
{
    return m_store.loadCollection<DeliveryDispatch>(kDeliveryDispatchesPrefix, tenantId,
                                                    storedListOf<DeliveryDispatch>.label);
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ProductKitBundle>(kProductKitBundlesPrefix, storedListOf<ProductKitBundle>.label));

std::vector<ProductKitBundle> TillRegisters::loadProductKitBundles(const QString &tenantId)
{
    return m_store.loadCollection<ProductKitBundle>(kProductKitBundlesPrefix, tenantId,
                                                    storedListOf<ProductKitBundle>.label);
}

// Reads the list through the caller's scope and then converts it with recordsOf, where the
// overload above takes no scope. A write that depends on the kits should use this one, so that the
// read belongs to the same scope as the write.
std::vector<ProductKitBundle> TillRegisters::loadProductKitBundles(WriteScope &scope, const QString &tenantId)
{
    return CollectionStore::recordsOf<ProductKitBundle>(
        m_store.readCollectionList(scope, kProductKitBundlesPrefix, tenantId, "product kits"));
}

std::vector<StockWastageEntry> TillRegisters::loadStockWastage(const QString &tenantId)
{
    return m_store.loadCollection<StockWastageEntry>(kStockWastagePrefix, tenantId, "stock write-offs");
}

std::vector<SupplierPurchaseReturn> TillRegisters::loadSupplierPurchaseReturns(const QString &tenantId)
{
    return m_store.loadCollection<SupplierPurchaseReturn>(kSupplierPurchaseReturnsPrefix, tenantId,
                                                          "supplier purchase returns");
}

} // namespace solvanta
