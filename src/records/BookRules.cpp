#include "BookRules.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace solvanta {

double depositPart(const QJsonObject &meta)
{
    const QJsonValue held = meta.value(QLatin1String(kDepositHeldKey));
    const QJsonValue returned = meta.value(QLatin1String(kDepositReturnedKey));
    const double part = held.isDouble() ? held.toDouble() : returned.isDouble() ? returned.toDouble() : 0.0;
    return std::isfinite(part) && part > 0 ? part : 0.0;
}

double soldUnitCost(const InventoryItem &product, const QString &variantId)
{
    if (!product.track_inventory && product.bom.isEmpty()) return 0;
    if (!variantId.isEmpty())
        for (const ProductVariant &v : product.variants)
            if (v.id == variantId && v.cost_price > 0) return v.cost_price;
    return product.cost_price > 0 ? product.cost_price : 0.0;
}

double soldLineCost(const DocumentLineItem &line, const InventoryItem *product)
{
    const double qty = std::max(line.qty, 0.0);
    if (line.unit_cost > 0) return line.unit_cost * qty;
    if (!product || line.item_id.isEmpty()) return 0;
    return soldUnitCost(*product, line.variant_id) * qty;
}

bool isPaperOnlyDocument(const QString &docType)
{
    static const char *const kinds[] = {"quote", "delivery_note", "purchase_order", "proforma_invoice",
                                        "financial_statement", "grn"};
    for (const char *k : kinds)
        if (docType == QLatin1String(k)) return true;
    return false;
}

BookRole bookRole(const QString &docType, const QString &status, bool deferred)
{
    if (deferred || status == QLatin1String("void") || isPaperOnlyDocument(docType)) return BookRole::None;
    if (docType == QLatin1String("credit_note")) return BookRole::CreditNote;
    // Money paid out on a voucher is no sale, whatever its status.
    if (docType == QLatin1String("payment_voucher")) return BookRole::None;
    if (docType == QLatin1String("receipt") || docType == QLatin1String("invoice") ||
        docType == QLatin1String("debit_note") || status == QLatin1String("paid"))
        return BookRole::Sale;
    return BookRole::None;
}

bool isSettledSale(const QString &docType, const QString &status)
{
    return docType == QLatin1String("receipt") || status == QLatin1String("paid");
}

std::vector<TenderLeg> saleTenderLegs(const QString &paymentMethod, double amount, const QJsonObject &meta)
{
    std::vector<TenderLeg> legs;
    const QJsonArray split = meta.value(QLatin1String("split_tenders")).toArray();
    for (const QJsonValue &v : split) {
        const QJsonObject o = v.toObject();
        const QJsonValue value = o.value(QLatin1String("amount"));
        const double part = value.isDouble() ? value.toDouble() : 0.0;
        if (!(part > 0.005)) continue;
        const QJsonValue method = o.value(QLatin1String("method"));
        legs.push_back({method.isString() ? method.toString() : QStringLiteral("Cash"), part});
    }
    if (split.isEmpty()) legs.push_back({paymentMethod, amount});
    return legs;
}

bool isSplitTender(const QString &method)
{
    return method.trimmed().compare(QLatin1String("Split"), Qt::CaseInsensitive) == 0;
}

bool drawsHeldMoney(const QString &method)
{
    const QString m = method.trimmed();
    return m.compare(QLatin1String("Wallet"), Qt::CaseInsensitive) == 0 ||
           m.compare(QLatin1String(kDepositTender), Qt::CaseInsensitive) == 0;
}

bool refundsToAccount(const QString &method)
{
    const QString m = method.trimmed().toLower();
    return FinancialDocument::isCreditMethod(method) || m.contains(QLatin1String("account")) ||
           m.contains(QLatin1String("deni"));
}

bool refundsToWallet(const QString &method)
{
    const QString m = method.trimmed().toLower();
    return m.contains(QLatin1String("wallet")) || m.contains(QLatin1String("store credit"));
}

} // namespace solvanta
