// Requests for quotation ("supplier_rfqs_" + tenant id): suppliers' quotes
// side by side, and the award of one bid, which issues the purchase order to
// the winner in the request's transaction. A request is awarded once.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/PurchasingModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kSupplierRfqsPrefix[] = "supplier_rfqs_";

class SupplierRfqs {
public:
    SupplierRfqs(const DataContext &ctx, ModuleStore &moduleStore);
    std::vector<SupplierRfq> loadSupplierRfqs(const QString &tenantId);
    // Upsert (RFQ-nnnn). The award belongs to the award action: an edit keeps
    // the stored status, supplier and order number.
    bool saveSupplierRfq(const QString &tenantId, SupplierRfq &rfq, QString *error = nullptr);
    // A negative bid index takes the cheapest quote above 0 (the earliest of
    // equal ones).
    bool awardSupplierRfq(const QString &tenantId, const QString &rfqId, int bidIndex,
                          FinancialDocument *purchaseOrder = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
