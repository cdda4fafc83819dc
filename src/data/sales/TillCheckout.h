// Completing a till sale as one action: the posting, the wallet draw of a
// wallet-paid sale, the redemption of the voucher the sale was priced with and
// the audit lines of the approvals it needed all commit together, or nothing
// does. A wallet that cannot pay, or a voucher that can no longer give what
// the sale took off, refuses the sale with the reason.
//
// The money rules of the till hold here, inside the sale's write scope,
// whoever calls: a payment reference (an M-Pesa code) already on an earlier
// document, or twice on this sale, and credit beyond the customer's limit,
// each post only with a one-time approval the vault issued for that code or
// customer and amount (ManagerApprovals), spent with the sale and audited.
//
// Also the reads the checkout and the return wizard make: the sale a payment
// reference was used on (among single tenders and split legs, through the
// reference index) and a sale by number. What a customer owes on credit is
// the account's balance due (CustomerAccounts).
#pragma once

#include "data/accounts/CustomerAccounts.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/SalePort.h"
#include "data/ports/VoucherPort.h"
#include "data/ports/WalletPort.h"
#include "data/staff/ManagerApprovals.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CartLine.h"
#include "records/Documents.h"

#include <vector>

namespace solvanta {

class TillCheckout {
public:
    TillCheckout(const DataContext &ctx, SalePort &salePort, VoucherPort &voucherPort, WalletPort &walletPort,
                 CustomerAccounts &accounts, ManagerApprovals &approvals);
    // Posts `doc` with `cart` (postTillSale) and carries out `draws` in the
    // same transaction. True when everything committed; `doc` is then the
    // posted sale.
    bool completeTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                          const CheckoutDraws &draws, QString *error = nullptr);

    // The tenant's document numbered `number` (typed in any letter case).
    bool findDocumentByNumber(const QString &tenantId, const QString &number,
                              FinancialDocument *out = nullptr);

private:
    // One payment reference of the sale that was used before.
    struct Reuse {
        QString reference;
        QString earlier; // the document it is on, or empty: twice on this sale
        int leg = -1;    // its split leg, or -1: the single tender
    };
    std::vector<Reuse> reusedReferences(const QString &tenantId, const QJsonObject &meta);
    bool approveReuses(SpentApprovals &spent, WriteScope &scope, const FinancialDocument &posted,
                       const std::vector<Reuse> &reuses, const CheckoutDraws &draws, QString *error);
    bool approveCredit(SpentApprovals &spent, WriteScope &scope, const FinancialDocument &posted,
                       const CheckoutDraws &draws, QString *error);

    VaultCore &m_core;
    DataTables &m_tables;
    SalePort &m_salePort;
    VoucherPort &m_voucherPort;
    WalletPort &m_walletPort;
    CustomerAccounts &m_accounts;
    ManagerApprovals &m_approvals;
};

} // namespace solvanta
