// What another domain may ask of the promotion and voucher rules: a typed code
// applied (and redeemed) inside the caller's write scope, and the form codes
// are kept in. PromoVouchers implements it.
#pragma once

#include <QString>

namespace solvanta {

struct PromoVoucherRule;

class VoucherPort {
public:
    virtual ~VoucherPort() = default;
    virtual bool applyPromoVoucherCode(const QString &tenantId, const QString &code, double *discount,
                                       PromoVoucherRule *matched, bool redeem, double due,
                                       QString *error = nullptr) = 0;

    // The form a code is kept in, and the key codes are compared by.
    static QString normalizedPromoCode(const QString &code);
};

} // namespace solvanta
