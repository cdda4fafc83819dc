// The figures behind one key figure of the overview and analytics pages: the
// four summary tiles of its breakdown, and the business-wide totals of the
// analytics page's cards. Plain values; the pages format them.
#pragma once

#include <QString>

namespace solvanta {

// The key figures a breakdown is opened for.
namespace kpi_kind {
inline constexpr int kTodaySales = 0;    // today's sales as the books post them (bookSalesPart)
inline constexpr int kMonthSales = 1;    // this calendar month's sales, likewise
inline constexpr int kLowStock = 2;      // tracked products at or below their alert level
inline constexpr int kUnpaidInvoices = 3; // invoices with a balance due
inline constexpr int kPaidSales = 4;     // every taking
inline constexpr int kTaxCollected = 5;  // takings that carry tax
inline constexpr int kStockValuation = 6; // active products, valued
} // namespace kpi_kind

// What a breakdown's tiles show, over every record the figure counts (a row
// filter never changes them). Only the members of the breakdown's kind are set.
struct KpiBreakdownFigures {
    int matching = 0; // records the figure counts

    // Sales kinds (0, 1, 4, 5 and any other): summed grand totals, tax and
    // subtotals, split by the money they came in by (splitByTender): cash,
    // other money (M-Pesa, card, bank), and what no money paid (owed still,
    // or paid by a kept deposit, a wallet or goods traded in).
    double total = 0;
    double tax = 0;
    double subtotal = 0;
    double cash = 0;
    double other = 0;
    double unsettled = 0;

    // Unpaid invoices: what they still owe, sent against every other status,
    // and the distinct customers (name trimmed, letter case ignored; no name
    // counts as one walk-in customer).
    double balanceDue = 0;
    int sent = 0;
    int draft = 0;
    int customers = 0;

    // Low stock: out of stock (at or below 0), units to order back to a
    // comfortable buffer and what they cost at buying price (0.65 of the
    // selling price when no cost is kept).
    int outOfStock = 0;
    double suggestedReorder = 0;
    double restockCost = 0;

    // Valuation: stock below 0 counts as none.
    double costValue = 0;
    double retailValue = 0;
    double profit = 0;
    double marginPercent = 0;
};

// The analytics page's cards: all-time takings and their tax, and the active
// stock at selling and at buying price (a negative stock lowers them).
struct SalesAndStockTotals {
    double paidSales = 0;
    double taxCollected = 0;
    double stockValue = 0;
    double stockCost = 0;
    double potentialProfit = 0; // stockValue - stockCost; negative when the stock is priced below its cost
};

// The overview page's money cards, each read by the condition of its
// breakdown (today's sales, this month's, the unpaid invoices' balance) so a
// card and the total of its breakdown agree.
struct KpiCardTotals {
    double todaySales = 0;
    double monthSales = 0;
    double unpaidBalance = 0;
};

// A conversion over the saved rates, and whether a rate made it.
struct CurrencyConversion {
    bool found = false; // same currency, or a saved rate in either direction
    double amount = 0;  // the converted amount; the given one when not found
};

} // namespace solvanta
