// What another domain may ask of the stock operations: one product's stock
// moved by hand, with its outbox and audit rows, in the caller's own write
// scope. StockOperations implements it.
#pragma once

#include <QString>
#include "vault/StockMoves.h"

namespace solvanta {

class WriteScope;

// The "stock_adjust" audit entry's text for a move of `delta` asked of the
// product `label`, which took its stock from `from` to `to` (a deduction
// stops at 0): what every stock move outside a sale or a receipt writes.
QString stockAdjustmentSummary(const QString &label, double delta, double from, double to, const QString &unit);

class StockPort {
public:
    virtual ~StockPort() = default;

    // False with the reason when the product is unknown, needs a variant, or
    // a row could not be written.
    // `why`: the reason of the stock move.
    virtual bool adjustStockIn(WriteScope &scope, const QString &tenantId, const QString &itemId,
                               const QString &variantId, double delta, const stockmoves::Reason &why,
                               QString *error) = 0;
};

} // namespace solvanta
