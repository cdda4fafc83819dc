/*
 * Turns a document's kind, status and metadata into the amounts the books count: its sale, its
 * cost, and the tenders that paid it. For sales, the metadata readers give the unsold part, and
 * bookSalesPart takes it off the grand total once bookRole has picked the sign. For takings,
 * paymentLegs lists the tenders, tenderMoney classes each by its method text, and splitByTender
 * shares the amount among cash, other money and no money. Results depend on the arguments alone,
 * and amounts of 0.005 or less mostly count as nothing, which absorbs floating-point residue.
 */
#include "BookRules.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace solvanta {

double depositPart(const QJsonObject &meta)
{
    const QJsonValue held = meta.value(QLatin1String(kDepositHeldKey));
    const QJsonValue returned = meta.value(QLatin1String(kDepositReturnedKey));
    // Only a JSON number counts, so a boolean or text reads as 0. A numeric held mark wins even
    // when it is 0 or negative; the returned mark is read only when held is no number.
    const double part = held.isDouble() ? held.toDouble() : returned.isDouble() ? returned.toDouble() : 0.0;
    return std::isfinite(part) && part > 0 ? part : 0.0;
}

double othersMoneyPart(const QJsonObject &meta)
{
    const QJsonValue part = meta.value(QLatin1String(kOthersMoneyKey));
    const double v = part.isDouble() ? part.toDouble() : 0.0;
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

double unsoldPart(const QJsonObject &meta)
{
    return depositPart(meta) + othersMoneyPart(meta);
}

double soldUnitCost(const InventoryItem &product, const QString &variantId)
{
    // This test comes before any cost is read, so a service costs 0 even when its record carries a
    // cost price.
    if (!product.track_inventory && product.bom.isEmpty()) return 0;
    // A variant that is not found, or whose own cost is 0, falls through to the product's cost.
    if (!variantId.isEmpty())
        for (const ProductVariant &v : product.variants)
            if (v.id == variantId && v.cost_price > 0) return v.cost_price;
    return product.cost_price > 0 ? product.cost_price : 0.0;
}

double soldLineCost(const DocumentLineItem &line, const InventoryItem *product)
{
    const double qty = std::max(line.qty, 0.0);
    // The recorded cost comes first, so a later change of the product's cost leaves this line's
    // figure alone, and it works with a null product. 3 units recorded at 40 cost 120.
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
    // Tested before the kinds below, so a void credit note or a deferred invoice has no role
    // instead of moving sales.
    if (deferred || status == QLatin1String("void") || isPaperOnlyDocument(docType)) return BookRole::None;
    if (docType == QLatin1String("credit_note")) return BookRole::CreditNote;
    // Money paid out on a voucher is no sale, whatever its status.
    if (docType == QLatin1String("payment_voucher")) return BookRole::None;
    // The paid status admits any kind not already returned above, so the exclusions have to stay
    // ahead of this test.
    if (docType == QLatin1String("receipt") || docType == QLatin1String("invoice") ||
        docType == QLatin1String("debit_note") || status == QLatin1String("paid"))
        return BookRole::Sale;
    return BookRole::None;
}

bool paysSupplierAccount(const QString &chargedAccountCode)
{
    return chargedAccountCode.trimmed() == QLatin1String(kPayablesAccountCode);
}

bool isAccountPayment(const QString &docType, bool marked)
{
    return marked && docType == QLatin1String("receipt");
}

bool sellsNothing(const QString &docType, const QJsonObject &meta)
{
    // Only a JSON true sets either mark; the number 1 or the text "true" does not. The wallet mark
    // works on any kind of document, the account payment mark on a receipt alone.
    return meta.value(QLatin1String("wallet_deposit")) == QJsonValue(true) ||
           isAccountPayment(docType, meta.value(QLatin1String(kAccountPaymentKey)) == QJsonValue(true));
}

double bookSalesPart(const QString &docType, const QString &status, bool deferred, bool noSale,
                     double grandTotal, double unsold)
{
    if (noSale) return 0;
    switch (bookRole(docType, status, deferred)) {
    case BookRole::Sale:
        return grandTotal - unsold;
    case BookRole::CreditNote:
        // A credit note of 500 that hands back a deposit of 200 gives -300: only the 300 of sales
        // is reversed.
        return -(grandTotal - unsold);
    case BookRole::None:
        break;
    }
    return 0;
}

// The result keeps the order and length of `lines`, so callers can match them by index. With a
// deposit of 60 and nets of 100 (names a product), 50 and 30, no line holds 60 whole: the 30 drops
// to 0, the 50 to 20, and the result is 100, 20, 0.
std::vector<double> soldLineAmounts(const std::vector<LineAmount> &lines, double depositPart)
{
    std::vector<double> left;
    left.reserve(lines.size());
    for (const LineAmount &l : lines)
        left.push_back(l.net);
    double deposit = std::max(depositPart, 0.0);
    if (deposit > 0.005) {
        // A line matching the whole deposit is cleared first; otherwise the backward pass could
        // eat into a later unnamed line that is a real charge.
        const auto holdsIt = std::find_if(lines.begin(), lines.end(), [deposit](const LineAmount &l) {
            return !l.namesProduct && std::abs(l.net - deposit) < 0.005;
        });
        if (holdsIt != lines.end()) {
            left[std::size_t(holdsIt - lines.begin())] = 0;
            deposit = 0;
        }
        // The index is tested before it is decremented, so the unsigned counter stops at 0 without
        // wrapping, and an empty list is never entered.
        for (std::size_t i = lines.size(); i-- > 0 && deposit > 0.005;) {
            if (lines[i].namesProduct || !(left[i] > 0)) continue;
            const double taken = std::min(left[i], deposit);
            left[i] -= taken;
            deposit -= taken;
        }
    }
    return left;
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

std::vector<std::pair<QString, double>> markedCreditOffsets(const QString &billNotes)
{
    std::vector<std::pair<QString, double>> offsets;
    if (!billNotes.contains(QLatin1String("[Credit Offset "))) return offsets;
    // The minus sign lies outside the second group, so amounts come back positive: "[Credit Offset
    // R-7: -120.50]" gives R-7 with 120.5. A number repeated in the notes gives a pair each time.
    static const QRegularExpression mark(
        QStringLiteral("\\[Credit Offset ([^:\\]]+): -([0-9]+(?:\\.[0-9]+)?)\\]"));
    auto it = mark.globalMatch(billNotes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        offsets.emplace_back(m.captured(1), m.captured(2).toDouble());
    }
    return offsets;
}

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
        // A payment with no method keeps an empty one here, while a split leg with none becomes
        // "Cash".
        later.push_back({methodText(o.value(QLatin1String("method")), QString()), part});
        recorded += part;
    }
    // Tests the stored array, not the legs kept from it: a split whose legs were all too small
    // still skips the reckoning of an early payment.
    if (split.isEmpty()) {
        if (later.empty()) return {};
        // What was paid before the first payment on record came in by the
        // method the document was made with; a document written before that
        // method was kept took it as the latest payment's.
        const double early = positiveAmount(meta.value(QLatin1String("amount_paid"))) - recorded;
        // With 100 paid in all and 40 on record by card, 60 came in earlier and goes first, by the
        // issued method.
        if (early > 0.005)
            legs.push_back({methodText(meta.value(QLatin1String(kIssuedPaymentMethodKey)), later.back().method),
                            early});
        legs.insert(legs.end(), later.begin(), later.end());
        // Methods are compared without case, so "cash" and "Cash" are one. An empty result then
        // makes paymentLegs fall back to a single leg of the document's own method.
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
    // Matches words anywhere in the text, unlike the tender tests above, which need the whole
    // trimmed name.
    const QString m = method.trimmed().toLower();
    return FinancialDocument::isCreditMethod(method) || m.contains(QLatin1String("account")) ||
           m.contains(QLatin1String("deni"));
}

bool refundsToWallet(const QString &method)
{
    const QString m = method.trimmed().toLower();
    return m.contains(QLatin1String("wallet")) || m.contains(QLatin1String("store credit"));
}

TenderMoney tenderMoney(const QString &method)
{
    // Tenders that bring no money are ruled out before the word search, whose last resort is Cash;
    // a wallet or trade-in would otherwise count as cash.
    if (!nonMoneyTenderAccount(method).isEmpty() || FinancialDocument::isCreditMethod(method) ||
        method.trimmed().compare(QLatin1String(kCreditNoteSetOffTender), Qt::CaseInsensitive) == 0)
        return TenderMoney::NoMoney;
    const QString m = method.trimmed().toLower();
    const auto has = [&m](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (m.contains(QLatin1String(w))) return true;
        return false;
    };
    // The first group that matches wins, so "Mobile bank transfer" is mobile money, not bank.
    if (has({"mpesa", "m-pesa", "mobile"})) return TenderMoney::MobileMoney;
    if (has({"card", "visa", "master"})) return TenderMoney::Card;
    if (has({"bank", "transfer", "eft", "cheque"})) return TenderMoney::Bank;
    return TenderMoney::Cash;
}

namespace {

void addTender(TenderSplit &split, const QString &method, double amount)
{
    switch (tenderMoney(method)) {
    case TenderMoney::Cash:
        split.cash += amount;
        break;
    case TenderMoney::NoMoney:
        split.noMoney += amount;
        break;
    default:
        split.otherMoney += amount;
        break;
    }
}

} // namespace

void splitByTender(TenderSplit &split, double part, double paid, const QString &method,
                   const std::vector<TenderLeg> &legs)
{
    // Negative parts must leave here, since std::clamp below needs an upper bound of at least 0. A
    // refund with no method counts as no money, whereas a sale with none counts as cash.
    if (part < 0) {
        if (method.trimmed().isEmpty() || refundsToAccount(method) || refundsToWallet(method))
            split.noMoney += part;
        else
            addTender(split, method, part);
        return;
    }
    // Whatever the legs say, the three figures together grow by `part`. For a part of 100 with 80
    // paid, legs of M-Pesa 50 and cash 20, and the method Card: 20 is no money, 50 other money, 20
    // cash, and the last 10 goes to other money by card.
    double left = std::clamp(paid, 0.0, part);
    split.noMoney += part - left;
    for (const TenderLeg &leg : legs) {
        const double taken = std::min(leg.amount, left);
        if (!(taken > 0)) continue;
        addTender(split, leg.method, taken);
        left -= taken;
    }
    if (left > 0) addTender(split, method, left);
}

QString documentTenderText(const FinancialDocument &doc)
{
    const QString method = doc.payment_method.trimmed();
    const bool owes = doc.doc_type == QLatin1String("invoice") || doc.doc_type == QLatin1String("debit_note");
    // An unpaid invoice reads "On Account" even if it names cash, because nothing has come in by
    // that method yet.
    if (owes && doc.status != QLatin1String("paid") &&
        (doc.amountPaid() <= 0.005 || method.isEmpty() || FinancialDocument::isCreditMethod(method)))
        return QStringLiteral("On Account");
    return method.isEmpty() ? QStringLiteral("Cash") : method;
}

QString paymentStateText(const FinancialDocument &doc)
{
    // Void is tested first, or a cancelled receipt would show as "Paid".
    if (doc.status == QLatin1String("void")) return QStringLiteral("Cancelled");
    if (isSettledSale(doc.doc_type, doc.status)) return QStringLiteral("Paid");
    return doc.amountPaid() > 0.005 || doc.status == QLatin1String("partial") ? QStringLiteral("Part-paid")
                                                                              : QStringLiteral("Unpaid");
}

} // namespace solvanta
