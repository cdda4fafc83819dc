// Promotion and voucher rules of a business ("promo_voucher_rules_" + tenant,
// newest first): codes the cashier types (percentage, fixed amount, vouchers
// and gift vouchers with a running balance) and automatic promotions (happy
// hour, buy-some-get-some-free) that apply to the cart by themselves.
//
// A code belongs to one rule only: codes are kept trimmed and upper-case and
// compared ignoring letter case and surrounding blanks, and saving a rule with
// a code that another rule already has is refused, so a new rule never takes
// over another voucher's balance.
#pragma once

#include "data/ports/VoucherPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/CartLine.h"

#include <vector>

namespace solvanta {

inline constexpr char kPromoVoucherRulesPrefix[] = "promo_voucher_rules_";

class PromoVouchers : public VoucherPort {
public:
    explicit PromoVouchers(const DataContext &ctx);
    std::vector<PromoVoucherRule> loadPromoVoucherRules(const QString &tenantId);
    // Fills id, tenant, code (trimmed, upper-case), created_at and a new
    // voucher's balance in place, then replaces the stored rule with the same
    // id or puts the new one first. Refuses a code rule without a code and a
    // code another rule already uses.
    bool savePromoVoucherRule(const QString &tenantId, PromoVoucherRule &rule, QString *error = nullptr);
    bool deletePromoVoucherRule(const QString &tenantId, const QString &ruleId, QString *error = nullptr);

    // The discount a typed code gives on `due`, from the first live rule with
    // that code; with `redeem` a voucher's balance goes down by it (read and
    // written in one transaction). True when the discount is above 0.005.
    bool applyPromoVoucherCode(const QString &tenantId, const QString &code, double *discount,
                               PromoVoucherRule *matched, bool redeem, double due, QString *error = nullptr);
    // The automatic promotions on the cart; labels joined with " + ". Not
    // capped: the till caps promotions and code together at the cart total.
    double computePromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                    QString *label = nullptr);

    // The till's promotion figure for a cart whose total is `cartTotal`: the
    // automatic promotions, then the typed code on what they leave to pay,
    // together never more than the total. The label names each part.
    double cartPromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                 double cartTotal, const QString &appliedCode, QString *label = nullptr);

private:
    bool isLiveRule(const PromoVoucherRule &rule) const;

private:
    VaultCore &m_core;
    CollectionStore &m_store;
};

} // namespace solvanta
