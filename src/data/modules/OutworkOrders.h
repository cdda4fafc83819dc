// Jobs sent out to a specialist lab or workshop ("external_outwork_orders_"
// + tenant id). Receiving the work back marks it ready for collection and
// posts the vendor's cost as an unpaid supplier bill in the same transaction,
// once.
#pragma once

#include "data/ledger/ExpenseBills.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/SalesModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kExternalOutworkOrdersPrefix[] = "external_outwork_orders_";

class OutworkOrders {
public:
    OutworkOrders(const DataContext &ctx, ExpenseBills &expenseBills, ModuleStore &moduleStore);
    std::vector<ExternalOutworkOrder> loadExternalOutworkOrders(const QString &tenantId);
    // Upsert (OUT-nnnn; due back in 3 days unless given). The return belongs
    // to the receive action: an edit keeps the stored return time and bill,
    // and cannot send a received order out again.
    bool saveExternalOutworkOrder(const QString &tenantId, ExternalOutworkOrder &order,
                                  QString *error = nullptr);
    // Receives a "sent_out" order back and bills the vendor's cost.
    bool receiveExternalOutworkOrder(const QString &tenantId, const QString &orderId,
                                     ExpenseBill *bill = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ExpenseBills &m_expenseBills;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
