// What another domain may ask of the till's sale posting: a sale posted inside
// the caller's write scope (it nests). TillSales implements it.
#pragma once

#include "records/CartLine.h"
#include "records/Documents.h"

#include <QString>

#include <vector>

namespace solvanta {

class SalePort {
public:
    virtual ~SalePort() = default;
    virtual bool postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                              QString *error = nullptr) = 0;
};

} // namespace solvanta
