// The loaders of the sales and stock registers, apart from the cash registers
// of TillRegisters.cpp so that each file compiles only the record tables it reads.
#include "data/sales/TillRegisters.h"

#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"

namespace solvanta {

namespace {

template <class T>
std::vector<T> loadList(CollectionStore &store, const char *prefix, const QString &tenantId,
                        const char *label)
{
    return CollectionStore::recordsOf<T>(store.readCollectionList(prefix, tenantId, label));
}

} // namespace

std::vector<ReturnableContainer> TillRegisters::loadReturnableContainers(const QString &tenantId)
{
    return loadList<ReturnableContainer>(m_store, kReturnableContainersPrefix, tenantId,
                                         "returnable containers");
}

std::vector<CustomerCreditNote> TillRegisters::loadCustomerCreditNotes(const QString &tenantId)
{
    return loadList<CustomerCreditNote>(m_store, kCustomerCreditNotesPrefix, tenantId,
                                        "customer credit notes");
}

std::vector<CustomerWalletLedgerEntry> TillRegisters::loadCustomerWalletLedger(const QString &tenantId,
                                                                               const QString &customerId)
{
    std::vector<CustomerWalletLedgerEntry> all =
        loadList<CustomerWalletLedgerEntry>(m_store, kCustomerWalletLedgerPrefix, tenantId, "wallet ledger");
    const QString wanted = customerId.trimmed();
    if (wanted.isEmpty()) return all;
    std::vector<CustomerWalletLedgerEntry> mine;
    for (CustomerWalletLedgerEntry &e : all) {
        if (e.customer_id == wanted) mine.push_back(std::move(e));
    }
    return mine;
}

std::vector<DeliveryDispatch> TillRegisters::loadDeliveryDispatches(const QString &tenantId)
{
    return loadList<DeliveryDispatch>(m_store, kDeliveryDispatchesPrefix, tenantId, "delivery dispatches");
}

std::vector<ProductKitBundle> TillRegisters::loadProductKitBundles(const QString &tenantId)
{
    return loadList<ProductKitBundle>(m_store, kProductKitBundlesPrefix, tenantId, "product kits");
}

std::vector<StockWastageEntry> TillRegisters::loadStockWastage(const QString &tenantId)
{
    return loadList<StockWastageEntry>(m_store, kStockWastagePrefix, tenantId, "stock write-offs");
}

std::vector<SupplierPurchaseReturn> TillRegisters::loadSupplierPurchaseReturns(const QString &tenantId)
{
    return loadList<SupplierPurchaseReturn>(m_store, kSupplierPurchaseReturnsPrefix, tenantId,
                                            "supplier purchase returns");
}

} // namespace solvanta
