// The breakdowns behind the overview and analytics pages' key figures: the
// tiles of each figure from aggregate reads over the documents' and products'
// plain columns, and its records a page at a time, so a card and its
// breakdown always agree and neither opens every document of the business.
//
// Today's and the month's sales are the books' (bookSalesPart): sales less
// credit notes, no deposit held, no purchase paper. The all-time paid sales
// and their tax are takings as countsAsTakings counts them: a receipt, or an
// invoice or debit note once paid; never a void document and never one whose
// revenue a schedule carries.
#pragma once

#include "data/store/DataContext.h"
#include "records/Documents.h"
#include "records/KpiBreakdown.h"
#include "records/Products.h"

#include <QString>

#include <vector>

namespace solvanta {

class Catalogue;
class DataTables;
class VaultCore;

class KpiBreakdowns {
public:
    KpiBreakdowns(const DataContext &ctx, Catalogue &catalogue);

    // The tiles of one figure (kpi_kind), over every record it counts.
    KpiBreakdownFigures kpiBreakdownFigures(const QString &tenantId, int kind);
    // The documents of a document figure (every kind but low stock and
    // valuation), newest first: `limit` of them after skipping `offset`
    // (limit 0: all). A filter (trimmed, letter case ignored) keeps those
    // whose number, customer name, payment method or kind contains it. The
    // rows carry only what a breakdown shows: no line items, notes or e-mail,
    // and the phone and metadata only for unpaid invoices.
    std::vector<FinancialDocument> kpiBreakdownDocuments(const QString &tenantId, int kind,
                                                         const QString &filter, int offset, int limit);
    // The products of low stock or valuation, in name order, paged and
    // filtered the same way over name, SKU and barcode.
    std::vector<InventoryItem> kpiBreakdownItems(const QString &tenantId, int kind, const QString &filter,
                                                 int offset, int limit);
    // The totals of today's sales, this month's and the unpaid balance alone:
    // two aggregate reads, none of the breakdowns' other tiles.
    KpiCardTotals kpiCardTotals(const QString &tenantId);
    // All-time takings and their tax, and the active stock's value.
    SalesAndStockTotals salesAndStockTotals(const QString &tenantId);

    // Whether a kind lists products rather than documents.
    static bool listsProducts(int kind) { return kind == kpi_kind::kLowStock || kind == kpi_kind::kStockValuation; }
    // The SQL condition (over the documents table's plain columns) that
    // holds exactly for the documents countsAsTakings counts.
    static QString takingsCondition();
    // The SQL condition that holds for the documents the books take as a
    // sale or a credit note (bookSalesPart not 0): those of a period's sales.
    static QString bookSalesCondition();

private:
    // The SQL condition of a document kind with its bound values (from ?2
    // on); empty for a kind that counts no document.
    QString documentCondition(int kind, QStringList *values) const;
    KpiBreakdownFigures lowStockFigures(const std::vector<InventoryItem> &items) const;

    VaultCore &m_core;
    DataTables &m_tables;
    Catalogue &m_catalogue;
};

} // namespace solvanta
