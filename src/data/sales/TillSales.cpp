#include "data/sales/TillSales.h"
#include "data/documents/InvoiceStock.h"
#include "records/DecimalAmount.h"
#include "records/ProductSale.h"

#include "data/store/MoneyInput.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "data/tables/JsonText.h"
#include "records/BookRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

TillSales::TillSales(const DataContext &ctx, CustomerPort &customerPort, ShiftPort &shiftPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_customerPort(customerPort), m_shiftPort(shiftPort)
{
}

namespace {

double metaNumber(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

QString compact(const QJsonObject &o)
{
    return o.isEmpty() ? QString() : JsonText::compactText(o);
}

} // namespace

QJsonObject TillSales::soldProductPayload(const InventoryItem &item, double newStock, const QJsonArray &variants)
{
    InventoryItem sold = item;
    sold.stock_qty = newStock;
    sold.variants.clear();
    for (const QJsonValue &v : variants)
        sold.variants.append(ProductVariant::fromJson(v.toObject()));
    return InventoryTable::soldPayload(sold);
}

bool TillSales::postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (cart.empty()) return fail(QStringLiteral("The cart is empty."));
    SaleTerms terms = saleTerms(doc);
    if (!checkFigures(cart, terms, error)) return false;
    // The sale is filed under the shift of the member who makes it: the one
    // working the till, even with the owner clocked in as well.
    const TillOperatorShift seller = m_shiftPort.currentOperatorShift();
    terms.meta.remove(QLatin1String(kSaleShiftIdKey));
    if (!seller.shiftId.isEmpty()) terms.meta.insert(QLatin1String(kSaleShiftIdKey), seller.shiftId);
    terms.meta.insert(QLatin1String(kSaleCashierIdKey), seller.memberId);
    terms.meta.insert(QLatin1String(kSaleCashierNameKey), seller.name);
    // A customer found by phone or name is found before the scope through the
    // lookups' caches and read again inside it; one the till names by id is
    // read once, inside the scope, by the statement that moves its points.
    Customer customer;
    const QString namedId = namedCustomerId(terms);
    bool credited = namedId.isEmpty() && loyaltyCustomer(doc, terms, &customer);

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the sale was not saved."))) return false;
    // Every row the sale writes is stamped with this one moment.
    const VaultClock::Hold oneMoment(m_core.clock());
    const QDate today = m_core.today();
    stampSale(doc, terms, today);
    doc.line_items.reserve(qsizetype(cart.size()));
    bool tookGoods = false;
    for (const CartLine &line : cart) {
        doc.line_items.append(saleLine(line, today));
        if (!markSerialsSold(scope, doc, line, today))
            return fail(QStringLiteral("The serials of %1 could not be marked sold.").arg(line.item.name));
        if (!takeOffStock(scope, doc.tenant_id, line))
            return fail(QStringLiteral("The stock of %1 could not be updated.").arg(line.item.name));
        tookGoods = tookGoods || line.item.track_inventory || !line.item.bom.isEmpty();
    }
    // A sale on credit is an invoice: marked as having taken its goods, so
    // that voiding it puts them back, as an invoice issued from the documents does.
    terms.meta.remove(QLatin1String(kInvoiceStockTakenKey));
    if (terms.onCredit && tookGoods) terms.meta.insert(QLatin1String(kInvoiceStockTakenKey), true);
    priceSale(doc, terms);
    bool pointsMoved = false;
    if (!namedId.isEmpty()) {
        bool found = false;
        if (!m_customerPort.creditPointsById(scope, doc.tenant_id, namedId, pointsDelta(terms), &customer, &found))
            return fail(QStringLiteral("The customer's points could not be saved."));
        // An id no customer of the business has: found by phone or name, as
        // a sale that names none.
        pointsMoved = found;
        credited = found || loyaltyCustomer(doc, terms, &customer);
    }
    // Points go to a named customer's purchase only: a walk-in sale earns none.
    if (!credited) {
        terms.pointsEarned = 0;
        terms.meta.remove(QLatin1String("points_earned"));
    }
    if (credited && !creditLoyalty(scope, doc, terms, customer, pointsMoved, error)) return false;
    doc.metadata = compact(terms.meta);
    if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("create"),
                                  error, DocumentsTable::Payload::Sale, terms.meta))
        return false;
    // The work handed over with the lines is settled by this sale or not at
    // all; after the sale is written, so a document it issues (a deposit
    // drawn) is numbered after the sale's.
    if (m_handoffs && !m_handoffs->settleCartHandoffs(scope, doc.tenant_id, cart, error)) return false;
    scope.deleteSetting(QStringLiteral("pos_cart_draft"));
    scope.dataChanged();
    scope.committed(QStringLiteral("Sale ") + doc.doc_number + QStringLiteral(" saved"));
    return scope.commit(error, QStringLiteral("The sale could not be saved to the vault."));
}

bool TillSales::checkFigures(const std::vector<CartLine> &cart, const SaleTerms &terms, QString *error)
{
    // Every figure is checked before anything is read or written.
    MoneyInput check;
    double saleTotal = 0;
    for (const CartLine &line : cart) {
        const double price = line.effectiveUnitPrice();
        const double taxRate = saleTaxRate(line.item);
        // The line is named only in the message of a check that fails.
        const auto of = [&line](const char *what) {
            return [&line, what] { return QString::fromLatin1(what).arg(line.displayName()); };
        };
        check.quantity(line.qty, of("The quantity of %1"))
            .amount(price, of("The price of %1"))
            .percent(line.discount_percent, of("The discount on %1"))
            .amount(taxRate, of("The tax rate of %1"));
        if (check.ok()) saleTotal += lineFigures(line.qty, price, line.discount_percent, taxRate).total;
    }
    // A negative amount paid or discount counts as none, as below; what is
    // left must still be a sane number.
    check.amount(saleTotal, QStringLiteral("The sale total"))
        .amount(terms.amountPaid, QStringLiteral("The amount paid"))
        .amount(std::max(terms.loyaltyAmt, 0.0), QStringLiteral("The loyalty discount"))
        .amount(std::max(terms.promoAmt, 0.0), QStringLiteral("The promotion discount"));
    return !check.refused(error);
}

TillSales::SaleTerms TillSales::saleTerms(const FinancialDocument &doc)
{
    SaleTerms t;
    t.onCredit = FinancialDocument::isCreditMethod(doc.payment_method);
    t.meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    t.loyaltyAmt = metaNumber(t.meta, "loyalty_discount_amt");
    t.amountPaid = std::max(metaNumber(t.meta, "amount_paid"), 0.0);
    t.promoAmt = metaNumber(t.meta, "promo_discount_amt");
    // Read on every sale and changed seldom: its text is parsed again only
    // when it differs from the one parsed last on this thread.
    struct Parsed {
        QString text;
        double value = 0;
        bool parsed = false;
    };
    thread_local Parsed last;
    const QString text =
        m_core.readCachedSecureValue(QStringLiteral("loyalty_spend_per_point"), QStringLiteral("100"));
    if (!last.parsed || text != last.text) {
        bool numeric = false;
        const double value = text.toDouble(&numeric);
        last = Parsed{text, numeric && std::isfinite(value) ? value : 0, true};
    }
    t.spendPerPoint = last.value;
    return t;
}

void TillSales::stampSale(FinancialDocument &doc, const SaleTerms &terms, const QDate &today)
{
    if (doc.id.isEmpty()) doc.id = VaultCore::newUuid();
    if (doc.local_uuid.isEmpty()) doc.local_uuid = doc.id;
    if (terms.onCredit) {
        doc.doc_type = QStringLiteral("invoice");
        doc.status = terms.amountPaid > 0.01 ? QStringLiteral("partial") : QStringLiteral("unpaid");
    } else {
        doc.doc_type = QStringLiteral("receipt");
        doc.status = QStringLiteral("paid");
    }
    // Numbered inside the scope: the highest number cannot move before the insert.
    if (doc.doc_number.isEmpty())
        doc.doc_number = m_tables.documents.nextNumber(doc.tenant_id, doc.doc_type, today);
    doc.created_at = m_core.nowIso();
    doc.updated_at = doc.created_at;
    doc.line_items.clear();
}

DocumentLineItem TillSales::saleLine(const CartLine &line, const QDate &today)
{
    const InventoryItem &item = line.item;
    DocumentLineItem dl;
    dl.item_id = item.id;
    dl.variant_id = line.variant_id;
    dl.name = line.documentLineText(today);
    dl.unit = item.unit;
    dl.qty = line.qty;
    dl.unit_price = line.effectiveUnitPrice();
    dl.discount_percent = line.discount_percent;
    dl.tax_rate = saleTaxRate(item);
    dl.serial_numbers = line.serial_numbers;
    dl.unit_cost = soldUnitCost(item, line.variant_id);
    dl.warranty_months = item.warranty_months;
    if (item.warranty_months > 0)
        dl.warranty_expires_at = today.addMonths(item.warranty_months).toString(QStringLiteral("yyyy-MM-dd"));
    return dl;
}

bool TillSales::markSerialsSold(WriteScope &scope, const FinancialDocument &doc, const CartLine &line,
                                const QDate &today)
{
    const SerialSale sale = SerialSale::onDocument(doc, line.item.id, line.variant_id, line.displayName(),
                                                   line.item.warranty_months, today);
    for (const QString &serial : line.serial_numbers)
        if (!m_tables.serials.markSold(scope, sale, serial)) return false;
    return true;
}

bool TillSales::takeOffStock(WriteScope &scope, const QString &tenantId, const CartLine &line)
{
    InventoryTable &inventory = m_tables.inventory;
    // The sale's document posts the cost of what left.
    const stockmoves::Reason sold = stockmoves::postedByRecord(stockmoves::kind::kSale, QString());
    // The recipe's components first; they get no sync row of their own.
    for (const BomComponent &c : line.item.bom) {
        const QString cid = c.component_item_id.trimmed();
        if (cid.isEmpty() || !(c.qty_per_unit > 0)) continue;
        if (inventory.moveStock(scope, tenantId, cid, QString(), -c.qty_per_unit * line.qty,
                                InventoryTable::VariantRule::AsSold, sold) == InventoryTable::Move::Failed)
            return false;
    }
    if (!line.item.track_inventory) return true;
    InventoryTable::StockLevel level;
    switch (inventory.moveStock(scope, tenantId, line.item.id, line.variant_id, -line.qty,
                                InventoryTable::VariantRule::AsSold, sold, &level)) {
    case InventoryTable::Move::Moved: {
        // The product as the cart holds it, with the stock now stored.
        InventoryItem sold = line.item;
        sold.stock_qty = level.stock_qty;
        sold.variants = level.variants;
        return inventory.queueSoldOutbox(scope, sold);
    }
    case InventoryTable::Move::Failed:
        return false;
    default:
        return true; // a product no longer stored or not tracking stock moves nothing
    }
}

void TillSales::priceSale(FinancialDocument &doc, SaleTerms &terms)
{
    MinorUnitSum subtotal(doc.currency), tax(doc.currency), lineDiscounts(doc.currency);
    for (const DocumentLineItem &l : std::as_const(doc.line_items)) {
        const LineDecimals figures = lineDecimals(l);
        subtotal.add(figures.net);
        tax.add(figures.tax);
        lineDiscounts.add(figures.discount);
    }
    // The stored totals are in the currency's minor unit; the line figures
    // above are exact so that their sum is rounded once, and every figure
    // below is worked from the rounded ones, in decimal.
    const int digits = currencyMinorDigits(doc.currency);
    const auto exact = [&](double amount) { return DecimalAmount::fromDouble(amount).rounded(digits); };
    const auto clampTo = [](const DecimalAmount &v, const DecimalAmount &top) {
        const DecimalAmount zero;
        return v < zero ? zero : top < v ? top : v;
    };
    doc.subtotal = subtotal.rounded();
    doc.tax_total = tax.rounded();
    const DecimalAmount total = exact(doc.subtotal) + exact(doc.tax_total);
    const DecimalAmount promo = clampTo(exact(terms.promoAmt), total);
    const DecimalAmount after = total - promo;
    const DecimalAmount loyalty = clampTo(exact(terms.loyaltyAmt), after);
    doc.grand_total = (after - loyalty).toDouble();
    doc.discount_amt = (promo + lineDiscounts.exact() + loyalty).rounded(digits).toDouble();
    // Points are earned only on what is paid now, and never on a refundable
    // deposit: that is held for the customer, not bought.
    const double bought = std::max(0.0, doc.grand_total - depositPart(terms.meta));
    const double basis = terms.onCredit ? std::min(terms.amountPaid, bought) : bought;
    terms.pointsEarned = qint64(std::trunc(basis / std::max(terms.spendPerPoint, 1.0)));
    if (terms.pointsEarned > 0) terms.meta.insert(QStringLiteral("points_earned"), terms.pointsEarned);
}

int TillSales::pointsDelta(const SaleTerms &terms)
{
    const int redeemed = std::max(0, terms.meta.value(QLatin1String("points_redeemed")).toInt());
    return int(terms.pointsEarned) - redeemed;
}

bool TillSales::creditLoyalty(WriteScope &scope, const FinancialDocument &doc, SaleTerms &terms,
                              Customer &customer, bool pointsMoved, QString *error)
{
    const int delta = pointsDelta(terms);
    // The balance moves relative to what is stored now, inside the sale's own
    // scope: a sale at another till in between is never lost. The customer
    // found before the scope is read again by the statement that moves its
    // points, not looked up a second time.
    if (!pointsMoved) {
        bool found = false;
        if (!m_customerPort.creditPointsById(scope, doc.tenant_id, customer.id, delta, &customer, &found)) {
            if (error) *error = QStringLiteral("The customer's points could not be saved.");
            return false;
        }
        pointsMoved = found;
    }
    if (pointsMoved) {
        // A customer without a phone takes the sale's; otherwise only the
        // points changed, and the row needs no other write than the one above.
        const bool newPhone = customer.phone.trimmed().isEmpty() && !doc.customer_phone.trimmed().isEmpty();
        if (newPhone) customer.phone = doc.customer_phone.trimmed();
        if (newPhone ? !m_tables.customers.upsert(scope, customer, true, error)
                     : !m_tables.customers.queueOutbox(scope, customer)) {
            if (error && !newPhone) *error = QStringLiteral("The customer could not be queued for sync.");
            return false;
        }
    } else {
        customer.loyalty_points = std::max(0, delta);
        if (customer.phone.trimmed().isEmpty()) customer.phone = doc.customer_phone.trimmed();
        if (!m_customerPort.writeCustomer(scope, customer, true, error)) return false;
    }
    terms.meta.insert(QStringLiteral("customer_id"), customer.id);
    terms.meta.insert(QStringLiteral("customer_points_balance"), customer.loyalty_points);
    return true;
}

QString TillSales::namedCustomerId(const SaleTerms &terms)
{
    return terms.meta.value(QLatin1String("customer_id")).toString().trimmed();
}

bool TillSales::loyaltyCustomer(const FinancialDocument &doc, const SaleTerms &terms, Customer *out)
{
    const QString phone = doc.customer_phone.trimmed();
    const QString name = doc.customer_name.trimmed();
    const QString cid = namedCustomerId(terms);
    if (phone.isEmpty() && name.isEmpty() && cid.isEmpty()) return false;
    // An indexed read by id rather than a pass over every customer.
    if (!cid.isEmpty() && m_customerPort.findCustomerById(doc.tenant_id, cid, out)) return true;
    if (m_customerPort.findCustomerByPhoneOrName(doc.tenant_id, doc.customer_phone, doc.customer_name, out))
        return true;
    if (name.isEmpty() && !terms.onCredit) return false; // a cash sale to an unknown phone credits nobody
    *out = Customer();
    out->id = VaultCore::newUuid();
    out->tenant_id = doc.tenant_id;
    out->name = name.isEmpty() ? phone : name;
    out->phone = phone;
    out->email = doc.customer_email.trimmed();
    return true;
}

} // namespace solvanta
