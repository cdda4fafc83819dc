// What a till sale settles besides its own lines: work another desk handed to
// the cart (a booking, an outwork order) is marked done by the sale that is
// paid for it, inside the sale's write scope, so an abandoned cart leaves the
// work as it was and a failed sale changes nothing.
#pragma once

#include "records/CartLine.h"

#include <QString>

#include <vector>

namespace solvanta {

class WriteScope;

class CartHandoffPort {
public:
    virtual ~CartHandoffPort() = default;
    // Settles every handed-off line of `cart` in `scope`; false (with why)
    // when one is no longer open, which refuses the whole sale.
    virtual bool settleCartHandoffs(WriteScope &scope, const QString &tenantId,
                                    const std::vector<CartLine> &cart, QString *error) = 0;
};

} // namespace solvanta
