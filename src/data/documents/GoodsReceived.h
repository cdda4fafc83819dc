// Receiving goods from a supplier against a purchase order (or without one):
// stock and moving-average cost of each product, serials, the goods received
// note, the order's received status, the supplier and the supplier's bill,
// all committed in one transaction or not at all.
#pragma once

#include "data/ports/ChartPort.h"
#include "data/ports/DocumentPort.h"
#include "data/ports/ExpensePort.h"
#include "data/ports/JournalPort.h"
#include "data/ports/VendorPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

class GoodsReceived {
public:
    GoodsReceived(const DataContext &ctx, ChartPort &chartPort, DocumentPort &documentPort,
                  ExpensePort &expensePort, JournalPort &journalPort, VendorPort &vendorPort);
    // Tenant empty: the current one. `order` is the purchase order (an empty
    // document for a direct delivery). Lines received as 0.0001 or less are
    // left off the note but still count against the order being complete. A
    // line for a product whose stock is kept per variant must name one of its
    // variants. Copies of the note and the bill go to the pointers given.
    // Emits dataChanged and vaultCommitted ("Saved " + the note's number).
    bool receiveGoods(const QString &tenantId, const FinancialDocument &order,
                      const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                      const QString &supplierReference, FinancialDocument *note = nullptr,
                      ExpenseBill *bill = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    ChartPort &m_chartPort;
    DocumentPort &m_documentPort;
    ExpensePort &m_expensePort;
    JournalPort &m_journalPort;
    VendorPort &m_vendorPort;
};

} // namespace solvanta
