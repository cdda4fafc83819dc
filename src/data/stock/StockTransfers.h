// Branch stock transfers: the "stock_transfers_" collection (newest first)
// and the recording of a transfer, which moves the stock of the products it
// names in the same transaction as the stored record.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

class StockTransfers {
public:
    StockTransfers(const DataContext &ctx, ChartOfAccounts &chart);
    // In stored order; empty when nothing (readable) is stored.
    std::vector<StockTransfer> loadStockTransfers(const QString &tenantId);
    // Completes the transfer in place (id, tenant, TRF number one above the
    // highest used, time), moves the stock of its lines (inbound raises,
    // anything else lowers and stops at 0) and stores it first in the list,
    // all in one transaction. Refused, with nothing changed, for a transfer
    // without lines, a line for a product whose stock is kept per variant, or
    // a stored list that cannot be read. Emits dataChanged. The goods' cost
    // moves between the shelves and stock in transit (made in the chart when
    // missing): out of stock into transit as they leave, back out of transit
    // into stock as they arrive.
    bool recordStockTransfer(const QString &tenantId, StockTransfer &transfer, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartOfAccounts &m_chart;
};

} // namespace solvanta
