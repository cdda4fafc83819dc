#include "data/sales/PromoVouchers.h"

#include "data/desks/DeskStoredLists.h"
#include "records/SalesModules.h"
#include "records/ValueBounds.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

PromoVouchers::PromoVouchers(const DataContext &ctx) : m_core(ctx.core), m_store(ctx.collections) {}

namespace {

constexpr char kLabel[] = "promotions and vouchers";
constexpr double kCounts = 0.005;

bool isVoucher(const QString &type)
{
    return type == QLatin1String("voucher") || type == QLatin1String("gift_voucher");
}

bool isAutomatic(const QString &type)
{
    return type == QLatin1String("happy_hour") || type == QLatin1String("bogo");
}

double percentOf(double value, double amount)
{
    return std::clamp(value, 0.0, 100.0) / 100.0 * amount;
}

bool inHourWindow(int hour, int start, int end)
{
    if (start <= end) return start <= hour && hour <= end;
    return hour >= start || hour <= end; // a window across midnight
}

} // namespace

QString VoucherPort::normalizedPromoCode(const QString &code)
{
    return code.trimmed().toUpper();
}

bool PromoVouchers::isLiveRule(const PromoVoucherRule &rule) const
{
    if (!rule.is_active) return false;
    const QDate expiry = QDate::fromString(rule.expires_at.trimmed().left(10), Qt::ISODate);
    // Still live on its expiry date; a date that does not parse never expires.
    return !expiry.isValid() || expiry >= m_core.today();
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<PromoVoucherRule>(kPromoVoucherRulesPrefix, kLabel));

std::vector<PromoVoucherRule> PromoVouchers::loadPromoVoucherRules(const QString &tenantId)
{
    return CollectionStore::recordsOf<PromoVoucherRule>(
        m_store.readCollectionList(kPromoVoucherRulesPrefix, tenantId, kLabel));
}

bool PromoVouchers::savePromoVoucherRule(const QString &tenantId, PromoVoucherRule &rule, QString *error)
{
    const QString code = normalizedPromoCode(rule.code);
    if (code.isEmpty() && !isAutomatic(rule.rule_type)) {
        if (error) *error = QStringLiteral("Enter the code the cashier types for this promotion.");
        return false;
    }
    PromoVoucherRule filled = rule;
    filled.code = code;
    if (filled.id.isEmpty()) filled.id = VaultCore::newUuid();
    if (filled.created_at.isEmpty()) filled.created_at = m_core.nowIso();
    if (isVoucher(filled.rule_type) && filled.remaining_balance <= 0 && filled.value > 0)
        filled.remaining_balance = filled.value;
    // A face value, an amount or a percentage off is 0 or more within the
    // bound (a percentage past 100 takes the whole due, no more).
    QString refusal = valueRefusal(QStringLiteral("Value"), filled.value, ValueRange::NonNegative);
    if (refusal.isEmpty())
        refusal = valueRefusal(QStringLiteral("Remaining balance"), filled.remaining_balance, ValueRange::NonNegative);
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }

    // The code check reads the rules inside the write, so two tills cannot
    // both give the same code to different rules.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the promotion was not saved."))) return false;
    const auto write = [&](QString *why) {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kPromoVoucherRulesPrefix, tenantId, kLabel);
        if (!loaded.readable) {
            if (why) *why = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<PromoVoucherRule> rules = CollectionStore::recordsOf<PromoVoucherRule>(loaded);
        filled.tenant_id = loaded.tenantId;
        if (!code.isEmpty()) {
            for (const PromoVoucherRule &r : rules) {
                if (r.id != filled.id && normalizedPromoCode(r.code) == code) {
                    if (why) *why = QStringLiteral("Code %1 is already used by another promotion.").arg(code);
                    return false;
                }
            }
        }
        const auto same = std::find_if(rules.begin(), rules.end(),
                                       [&](const PromoVoucherRule &r) { return r.id == filled.id; });
        if (same != rules.end())
            *same = filled;
        else
            rules.insert(rules.begin(), filled);
        return m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(rules), why);
    };
    if (!write(error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The promotion could not be saved to the vault."))) return false;
    rule = filled;
    return true;
}

bool PromoVouchers::deletePromoVoucherRule(const QString &tenantId, const QString &ruleId, QString *error)
{
    const QString failure =
        QStringLiteral("The %1 could not be saved to the vault.").arg(QLatin1String(kLabel));
    WriteScope scope(m_core);
    if (!scope.began(error, failure)) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kPromoVoucherRulesPrefix, tenantId, kLabel);
    std::vector<PromoVoucherRule> rules = CollectionStore::recordsOf<PromoVoucherRule>(loaded);
    const auto kept =
        std::remove_if(rules.begin(), rules.end(), [&](const PromoVoucherRule &r) { return r.id == ruleId; });
    if (kept == rules.end()) {
        if (error) *error = QStringLiteral("The promotion was not found.");
        return false;
    }
    rules.erase(kept, rules.end());
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(rules), error)) return false;
    scope.dataChanged();
    return scope.commit(error, failure);
}

bool PromoVouchers::applyPromoVoucherCode(const QString &tenantId, const QString &code, double *discount,
                                          PromoVoucherRule *matched, bool redeem, double due, QString *error)
{
    if (discount) *discount = 0;
    const QString typed = normalizedPromoCode(code);
    if (typed.isEmpty()) return false;
    // A due that is no real amount (not finite, beyond the bound, 0 or less)
    // would let a voucher give up its whole balance against nothing.
    const QString refusal = valueRefusal(QStringLiteral("Amount due"), due, ValueRange::Positive);
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    if (due <= kCounts) return false;

    double given = 0;
    PromoVoucherRule found;
    bool handled = false;
    // Finds the rule and works out its discount; with redemption the voucher's
    // new balance is written from what was read inside the same transaction.
    // Returns the rule's index in `rules` when a voucher balance was taken.
    auto evaluate = [&](std::vector<PromoVoucherRule> &rules, bool redeeming) -> std::ptrdiff_t {
        for (PromoVoucherRule &r : rules) {
            if (!isLiveRule(r) || normalizedPromoCode(r.code) != typed) continue;
            std::ptrdiff_t taken = -1;
            if (isVoucher(r.rule_type)) {
                if (r.remaining_balance <= kCounts) return -1; // exhausted: the scan stops
                given = std::min(r.remaining_balance, due);
                if (redeeming) {
                    r.remaining_balance = std::max(0.0, r.remaining_balance - given);
                    if (r.remaining_balance <= kCounts) r.is_active = false;
                    taken = &r - rules.data();
                }
            } else if (r.rule_type == QLatin1String("percent_code")) {
                given = percentOf(r.value, due);
            } else if (r.rule_type == QLatin1String("fixed_code")) {
                given = std::min(std::max(r.value, 0.0), due);
            } else {
                continue; // automatic rules give nothing through a code
            }
            found = r;
            handled = true;
            return taken;
        }
        return -1;
    };

    if (redeem) {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the voucher was not redeemed.")))
            return false;
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kPromoVoucherRulesPrefix, tenantId, kLabel);
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<PromoVoucherRule> rules = CollectionStore::recordsOf<PromoVoucherRule>(loaded);
        if (evaluate(rules, true) >= 0) {
            if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(rules), error))
                return false;
            scope.dataChanged();
        }
        if (!scope.commit(error, QStringLiteral("The voucher could not be redeemed."))) return false;
    } else {
        std::vector<PromoVoucherRule> rules = loadPromoVoucherRules(tenantId);
        evaluate(rules, false);
    }
    if (!handled) return false;
    if (discount) *discount = given;
    if (matched) *matched = found;
    return given > kCounts;
}

double PromoVouchers::computePromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                               QString *label)
{
    if (label) label->clear();
    if (lines.empty()) return 0;
    const std::vector<PromoVoucherRule> rules = loadPromoVoucherRules(tenantId);
    if (rules.empty()) return 0;

    const int hour = m_core.clock().currentUtc().toLocalTime().time().hour();
    QStringList labels;
    double total = 0;
    for (const PromoVoucherRule &rule : rules) {
        if (!isLiveRule(rule)) continue;
        if (rule.rule_type == QLatin1String("bogo")) {
            const int group = std::max(2, rule.buy_qty + rule.free_qty);
            for (const CartLine &line : lines) {
                if (!rule.target_item_id.isEmpty() && line.item.id != rule.target_item_id) continue;
                const qint64 whole = qint64(std::floor(line.qty + 0.000001));
                const qint64 groups = whole / group;
                if (groups <= 0) continue;
                const qint64 freeUnits = groups * rule.free_qty;
                total += double(freeUnits) * line.effectiveUnitPrice();
                labels.append(QStringLiteral("%1 (%2 free)")
                                  .arg(rule.title.isEmpty() ? QStringLiteral("BOGO") : rule.title)
                                  .arg(freeUnits));
            }
        } else if (rule.rule_type == QLatin1String("happy_hour")) {
            if (rule.value <= 0 || !inHourWindow(hour, rule.start_hour, rule.end_hour)) continue;
            double net = 0;
            for (const CartLine &line : lines)
                net += line.lineNet(line.effectiveUnitPrice());
            const double off = percentOf(rule.value, net);
            if (off <= kCounts) continue;
            total += off;
            labels.append(rule.title.isEmpty() ? QStringLiteral("Happy Hour -%1%").arg(rule.value, 0, 'f', 0)
                                               : rule.title);
        }
    }
    if (label) *label = labels.join(QStringLiteral(" + "));
    return total;
}

double PromoVouchers::cartPromotionDiscount(const QString &tenantId, const std::vector<CartLine> &lines,
                                            double cartTotal, const QString &appliedCode, QString *label)
{
    if (label) label->clear();
    if (lines.empty()) return 0;
    QString automaticLabel;
    const double automatic = computePromotionDiscount(tenantId, lines, &automaticLabel);
    QStringList labels;
    if (!automaticLabel.isEmpty()) labels.append(automaticLabel);
    double byCode = 0;
    if (!appliedCode.isEmpty()) {
        PromoVoucherRule rule;
        double off = 0;
        if (applyPromoVoucherCode(tenantId, appliedCode, &off, &rule, false,
                                  std::max(0.0, cartTotal - automatic))) {
            byCode = off;
            labels.append(rule.code);
        }
    }
    if (label) *label = labels.join(QStringLiteral(" + "));
    return std::min(automatic + byCode, cartTotal);
}

} // namespace solvanta
