// Completing a till sale as one action: the posting, the wallet draw of a
// wallet-paid sale, the redemption of the voucher the sale was priced with and
// the audit lines of the approvals it needed all commit together, or nothing
// does. A wallet that cannot pay, or a voucher that can no longer give what
// the sale took off, refuses the sale with the reason.
//
// Also the reads the checkout and the return wizard make: the sale a payment
// reference was used on (among single tenders and split legs, through the
// reference index) and a sale by number. What a customer owes on credit is
// the account's balance due (CustomerAccounts).
#pragma once

#include "data/TableOwners.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/SalePort.h"
#include "data/ports/VoucherPort.h"
#include "data/ports/WalletPort.h"
#include "records/Documents.h"

#include <vector>

namespace solvanta {

// One approval a sale needed, written to the audit chain with the sale.
struct CheckoutApproval {
    QString eventType; // "credit_limit_override", "mpesa_duplicate_override"
    QString summary;   // %1: the sale's number
    QString actorName;
};

// What the sale draws besides its posting.
struct CheckoutDraws {
    QString walletCustomerId;   // non-empty: the grand total comes out of this wallet
    QString voucherCode;        // non-empty: the code the sale was priced with
    double voucherDiscount = 0; // what that code took off this sale
    std::vector<CheckoutApproval> approvals;
};

class TillCheckout : public virtual TableOwners,
                     public virtual CustomerPort,
                     public virtual SalePort,
                     public virtual WalletPort,
                     public virtual VoucherPort {
public:
    // Posts `doc` with `cart` (postTillSale) and carries out `draws` in the
    // same transaction. True when everything committed; `doc` is then the
    // posted sale.
    bool completeTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                          const CheckoutDraws &draws, QString *error = nullptr);

    // The tenant's document numbered `number` (typed in any letter case).
    bool findDocumentByNumber(const QString &tenantId, const QString &number,
                              FinancialDocument *out = nullptr);
};

} // namespace solvanta
