// Branch stock transfers: the "stock_transfers_" collection (newest first)
// and the recording of a transfer, which moves the stock of the products it
// names in the same transaction as the stored record.
#pragma once

#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

class StockTransfers {
public:
    explicit StockTransfers(const DataContext &ctx);
    // In stored order; empty when nothing (readable) is stored.
    std::vector<StockTransfer> loadStockTransfers(const QString &tenantId);
    // Completes the transfer in place (id, tenant, TRF number one above the
    // highest used, time), moves the stock of its lines (inbound raises,
    // anything else lowers and stops at 0) and stores it first in the list,
    // all in one transaction. Refused, with nothing changed, for a transfer
    // without lines, a line for a product whose stock is kept per variant, or
    // a stored list that cannot be read. Emits dataChanged.
    bool recordStockTransfer(const QString &tenantId, StockTransfer &transfer, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
};

} // namespace solvanta
