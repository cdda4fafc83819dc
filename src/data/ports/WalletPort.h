// What another domain may ask of the customer wallets: a draw for a sale,
// inside the caller's write scope (it nests). CustomerWallets implements it.
#pragma once

#include <QString>

namespace solvanta {

class WalletPort {
public:
    virtual ~WalletPort() = default;
    virtual bool drawDownCustomerWallet(const QString &tenantId, const QString &customerId,
                                        const QString &saleNumber, QString *error, double amount) = 0;
};

} // namespace solvanta
