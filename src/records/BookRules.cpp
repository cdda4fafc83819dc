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

double bookSalesPart(const QString &docType, const QString &status, bool deferred, bool walletDeposit,
                     double grandTotal, double depositPart)
{
    if (walletDeposit) return 0;
    switch (bookRole(docType, status, deferred)) {
    case BookRole::Sale:
        return grandTotal - depositPart;
    case BookRole::CreditNote:
        return -(grandTotal - depositPart);
    case BookRole::None:
        break;
    }
    return 0;
}

bool isSettledSale(const QString &docType, const QString &status)
{
    return docType == QLatin1String("receipt") || status == QLatin1String("paid");
}

namespace {

double positiveAmount(const QJsonValue &value)
{
    const double part = value.isDouble() ? value.toDouble() : 0.0;
    return std::isfinite(part) && part > 0.005 ? part : 0.0;
}

QString methodText(const QJsonValue &value, const QString &fallback)
{
    const QString m = value.isString() ? value.toString().trimmed() : QString();
    return m.isEmpty() ? fallback : m;
}

} // namespace

std::vector<TenderLeg> mixedTenderLegs(const QJsonObject &meta)
{
    std::vector<TenderLeg> legs;
    const QJsonArray split = meta.value(QLatin1String("split_tenders")).toArray();
    for (const QJsonValue &v : split) {
        const QJsonObject o = v.toObject();
        const double part = positiveAmount(o.value(QLatin1String("amount")));
        if (part > 0) legs.push_back({methodText(o.value(QLatin1String("method")), QStringLiteral("Cash")), part});
    }
    std::vector<TenderLeg> later;
    double recorded = 0;
    for (const QJsonValue &v : meta.value(QLatin1String("payment_history")).toArray()) {
        const QJsonObject o = v.toObject();
        const double part = positiveAmount(o.value(QLatin1String("amount")));
        if (!(part > 0)) continue;
        later.push_back({methodText(o.value(QLatin1String("method")), QString()), part});
        recorded += part;
    }
    if (split.isEmpty()) {
        if (later.empty()) return {};
        // What was paid before the first payment on record came in by the
        // method the document was made with; a document written before that
        // method was kept took it as the latest payment's.
        const double early = positiveAmount(meta.value(QLatin1String("amount_paid"))) - recorded;
        if (early > 0.005)
            legs.push_back({methodText(meta.value(QLatin1String(kIssuedPaymentMethodKey)), later.back().method),
                            early});
        legs.insert(legs.end(), later.begin(), later.end());
        bool oneMethod = true;
        for (const TenderLeg &leg : legs)
            oneMethod = oneMethod && leg.method.compare(legs.front().method, Qt::CaseInsensitive) == 0;
        if (oneMethod) return {};
        return legs;
    }
    legs.insert(legs.end(), later.begin(), later.end());
    return legs;
}

std::vector<TenderLeg> paymentLegs(const QString &paymentMethod, double paid, const QJsonObject &meta)
{
    std::vector<TenderLeg> legs = mixedTenderLegs(meta);
    if (legs.empty()) legs.push_back({paymentMethod, paid});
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

bool isTradeInTender(const QString &method)
{
    return method.trimmed().compare(QLatin1String(kTradeInTender), Qt::CaseInsensitive) == 0;
}

QString nonMoneyTenderAccount(const QString &method)
{
    if (drawsHeldMoney(method)) return QString::fromLatin1(kHeldForCustomersAccountCode);
    if (isTradeInTender(method)) return QString::fromLatin1(kInventoryAccountCode);
    return QString();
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
