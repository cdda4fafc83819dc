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
    // document for a direct delivery); a stored order is read again inside
    // the receipt's scope, and one already received in full, billed or void
    // is refused. Lines received as 0.0001 or less are left off the note. The
    // order is received in full when each of its lines has, over all the
    // notes stored against it and this one, reached its ordered quantity. A
    // line for a product whose stock is kept per variant must name one of its
    // variants. Copies of the note and the bill go to the pointers given.
    // Emits dataChanged and vaultCommitted ("Saved " + the note's number).
    bool receiveGoods(const QString &tenantId, const FinancialDocument &order,
                      const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                      const QString &supplierReference, FinancialDocument *note = nullptr,
                      ExpenseBill *bill = nullptr, QString *error = nullptr);

    // What the notes stored against the purchase order brought in, one sum
    // per line of the order in its line order. A note's line counts against
    // the order's line for the same product and variant (by name when the
    // line names no product), filling the first such line before the next.
    std::vector<double> receivedQuantities(const QString &tenantId, const QString &orderKey);

private:
    std::vector<double> receivedAgainst(const QString &tenantId, const FinancialDocument &order);
    VaultCore &m_core;
    DataTables &m_tables;
    ChartPort &m_chartPort;
    DocumentPort &m_documentPort;
    ExpensePort &m_expensePort;
    JournalPort &m_journalPort;
    VendorPort &m_vendorPort;
};

} // namespace solvanta
