// Conditions the schema keeps an index of exactly the rows of: a read that
// gives one word for word reads those rows alone.
//
// Which products are low on stock, as SQL over the products' plain columns:
// active, tracking stock, and at or below their alert level.
#pragma once

#define SOLVANTA_LOW_STOCK_SQL                                                                                 \
    "CAST(is_active AS INTEGER) <> 0 AND CAST(track_inventory AS INTEGER) <> 0 AND "                          \
    "low_stock_threshold >= stock_qty"

// The open invoices left owing more than a tenth of a cent but no more than
// half a cent: the documents' running totals count what they owe, the unpaid
// figure does not.
#define SOLVANTA_OWED_RESIDUE_SQL                                                                              \
    "doc_type = 'invoice' AND status NOT IN ('void', 'paid') AND "                                            \
    "(grand_total - MIN(amount_paid, grand_total)) > 0.001 AND "                                              \
    "(grand_total - MIN(amount_paid, grand_total)) <= 0.005"

// The shifts still open: no check-out written yet.
#define SOLVANTA_OPEN_SHIFT_SQL "(check_out IS NULL OR trim(check_out) = '')"
