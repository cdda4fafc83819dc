// Stock moved by hand outside a sale, a return or a goods receipt: the manual
// adjustment, the write-off of spoiled or lost stock with its ledger posting,
// and the compliance registers of the inventory desks (cold-chain readings
// and tank dips). Each operation commits its stock move, journal, audit row
// and register entry together or not at all.
#pragma once

#include "data/ports/ChartPort.h"
#include "vault/StockMoves.h"
#include "data/ports/ExpensePort.h"
#include "data/ports/JournalPort.h"
#include "data/ports/StockPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/industry/BulkTankDipLog.h"
#include "records/industry/ColdChainTempLog.h"

#include <vector>

namespace solvanta {

inline constexpr char kColdChainTempLogsPrefix[] = "cold_chain_temp_logs_";
inline constexpr char kBulkTankDipLogsPrefix[] = "bulk_tank_dip_logs_";

class StockOperations : public StockPort {
public:
    StockOperations(const DataContext &ctx, ChartPort &chartPort, ExpensePort &expensePort,
                    JournalPort &journalPort, TillRegisters &tillRegisters);
    // Moves the stock of one product (the tenant id is used unchanged) by a
    // signed delta, never below 0, queues the product for sync and audits the
    // move as "stock_adjust". A product that keeps its stock per variant moves
    // only the named variant and refuses a move that names none.
    bool adjustItemStock(const QString &tenantId, const QString &itemId, double delta,
                         const QString &variantId = QString(), QString *error = nullptr);

    // Takes the quantity out of stock, prices it (given cost, else cost price,
    // else 0.65 × the selling price), posts the loss (6600 Dr / 1200 Cr) when
    // it is above 0.005, audits it and stores the entry (completed in place).
    bool recordStockWastage(const QString &tenantId, StockWastageEntry &entry, QString *error = nullptr,
                            const QString &variantId = QString());

    // Sends goods back to their supplier (the return is completed in place):
    // takes them out of stock, offsets the value against the supplier's open
    // bills (newest first) or records a cash refund, posts the journal
    // (2000 or 1010 Dr / 1200 Cr), audits it and stores the return; all
    // together or nothing. More than the stock on hand is refused.
    bool recordSupplierPurchaseReturn(const QString &tenantId, SupplierPurchaseReturn &ret,
                                      QString *error = nullptr, const QString &variantId = QString());

    // Stores a reading (completed in place) and audits it as "COMPLIANT" or
    // "EXCURSION ALERT" against its band.
    bool recordColdChainTempLog(const QString &tenantId, ColdChainTempLog &log, QString *error = nullptr);
    // Stores a dip (completed in place) and audits its variance against the
    // expected volume; a loss beyond the tolerance warns.
    bool recordBulkTankDipLog(const QString &tenantId, BulkTankDipLog &log, QString *error = nullptr);

protected:
    // The stock move, its outbox row and its audit row, in the caller's
    // scope. False with the reason when the product is unknown, needs a
    // variant, or a row could not be written.
    bool adjustStockIn(WriteScope &scope, const QString &tenantId, const QString &itemId,
                       const QString &variantId, double delta, const stockmoves::Reason &why,
                       QString *error) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartPort &m_chartPort;
    ExpensePort &m_expensePort;
    JournalPort &m_journalPort;
    TillRegisters &m_tillRegisters;
};

} // namespace solvanta
