/*
 * Takes goods back against a sale by issuing a credit note, putting the stock back and freeing the
 * serial numbers. The sale's lines are summed per product key, and earlier credit notes for the
 * same sale are subtracted, which gives what can still come back. The note is built and totalled
 * first. Its number, the stock updates, the document and the audit entry are then made inside one
 * inOneTransaction call, and listeners hear of it after that succeeds. The note's metadata links
 * it to the sale, and the next return depends on that link.
 */
#include "data/TillReturns.h"

#include "data/MoneyInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <cmath>

namespace solvanta {

// Sold lines, earlier returns and requested lines meet through this key, so all three must build
// it here. Lines without an item id fall back to the name, where " Sugar " and "sugar" are the
// same product.
QString TillReturns::returnKey(const QString &itemId, const QString &variantId, const QString &name)
{
    return itemId.isEmpty() ? QStringLiteral("name:") + name.trimmed().toLower()
                            : itemId + QLatin1Char('|') + variantId;
}

// Sums quantities per returnKey over the tenant's credit notes for one sale. Voided notes are left
// out, so voiding a note makes its goods returnable again. Without a connection the result is
// empty.
QHash<QString, double> TillReturns::returnedQuantities(const QString &tenantId, const QString &saleId)
{
    QHash<QString, double> returned;
    QMutexLocker lock(&mutex());
    if (!connection()) return returned;
    SqlStatement q(connection(), "SELECT id, metadata_enc, line_items_enc FROM documents "
                                 "WHERE tenant_id = ? AND doc_type = 'credit_note' AND status <> 'void';");
    q.bind(1, tenantId);
    while (q.next()) {
        const QString context = QStringLiteral("doc:") + q.text(0);
        const QJsonObject meta = QJsonDocument::fromJson(decryptField(q.text(1), context).toUtf8()).object();
        // The link to the sale sits inside an encrypted column, so SQL cannot filter on it; each
        // note is decrypted and compared here.
        if (meta.value(QLatin1String("original_doc_id")).toString() != saleId) continue;
        const QJsonArray lines = QJsonDocument::fromJson(decryptField(q.text(2), context).toUtf8()).array();
        for (const QJsonValue &v : lines) {
            const DocumentLineItem l = DocumentLineItem::fromJson(v.toObject());
            // A key seen for the first time starts at 0, so partial returns spread over several
            // notes add up.
            returned[returnKey(l.item_id, l.variant_id, l.name)] += l.qty;
        }
    }
    return returned;
}

bool TillReturns::recordPosReturn(const QString &tenantId, const FinancialDocument &sale,
                                  const std::vector<PosReturnLine> &lines, const QString &refundMethod,
                                  const QString &reason, FinancialDocument *creditNote, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (lines.empty()) return refuse(QStringLiteral("Choose at least one line to return."));
    {
        // A line returned with 0 is a line not chosen; anything else must be a sane quantity.
        MoneyInput check;
        for (const PosReturnLine &r : lines)
            check.amount(r.qty, QStringLiteral("The returned quantity of %1").arg(r.name));
        if (check.refused(error)) return false;
    }
    const QString tenant = tenantId.isEmpty() ? currentTenantId() : tenantId;

    // What was sold on each line, at the net price paid, and what is still returnable.
    struct Sold {
        double qty = 0;
        double netPrice = 0;
        double taxRate = 0;
        QStringList serials;
    };
    QHash<QString, Sold> sold;
    for (const DocumentLineItem &l : sale.line_items) {
        Sold &s = sold[returnKey(l.item_id, l.variant_id, l.name)];
        // A product sold on several lines is pooled: lines of 2 and 3 allow 5 to come back.
        s.qty += l.qty;
        // The refund follows the discounted price: 200 with 10 percent off is credited at 180.
        s.netPrice = l.unit_price * (1.0 - l.discount_percent / 100.0);
        s.taxRate = l.tax_rate;
        if (s.serials.isEmpty()) s.serials = l.serial_numbers;
    }
    // A working copy that also grows with the lines of this request.
    QHash<QString, double> already = returnedQuantities(tenant, sale.id);

    FinancialDocument cn;
    cn.id = newUuid();
    cn.local_uuid = cn.id;
    cn.tenant_id = tenant;
    cn.doc_type = QStringLiteral("credit_note");
    cn.status = QStringLiteral("paid");
    cn.currency = sale.currency;
    // Takes the sale's currency, then the business's base currency, then KES, so that rounding
    // below has a currency to work with.
    if (cn.currency.isEmpty()) cn.currency = loadTenantProfile().base_currency;
    if (cn.currency.isEmpty()) cn.currency = QStringLiteral("KES");
    cn.customer_name = sale.customer_name;
    cn.customer_phone = sale.customer_phone;
    cn.customer_email = sale.customer_email;
    cn.payment_method = refundMethod.trimmed().isEmpty() ? QStringLiteral("Cash") : refundMethod.trimmed();
    const QString why = reason.trimmed();
    cn.notes = why.isEmpty() ? QStringLiteral("POS Return against %1").arg(sale.doc_number)
                             : QStringLiteral("POS Return against %1 — %2").arg(sale.doc_number, why);
    cn.created_at = nowIso();
    cn.updated_at = cn.created_at;
    for (const PosReturnLine &r : lines) {
        // Unchosen lines are skipped here, and if nothing else remains the check after the loop
        // refuses the return.
        if (!(r.qty > 0.0001)) continue;
        const QString key = returnKey(r.item_id, r.variant_id, r.name);
        const auto s = sold.constFind(key);
        if (s == sold.constEnd())
            return refuse(QStringLiteral("%1 was not sold on %2.").arg(r.name, sale.doc_number));
        const double left = s->qty - already.value(key);
        // The small allowance absorbs floating-point error. With 0.3 sold and 0.1 already
        // returned, the remainder computes to slightly under 0.2, and a return of 0.2 must still
        // pass.
        if (r.qty > left + 0.000001)
            return refuse(QStringLiteral("Only %1 of %2 can still be returned against %3 (%4 already returned).")
                              .arg(QString::number(std::max(0.0, left), 'g', 10), r.name, sale.doc_number,
                                   QString::number(already.value(key), 'g', 10)));
        // Makes repeated lines share one allowance. With 5 sold and 2 returned earlier, a first
        // line of 2 passes and a second line of 2 is refused, as only 1 is left.
        already[key] += r.qty;
        DocumentLineItem l;
        l.item_id = r.item_id;
        l.variant_id = r.variant_id;
        l.name = r.name;
        l.unit = r.unit.isEmpty() ? QStringLiteral("pcs") : r.unit;
        l.qty = r.qty;
        l.unit_price = s->netPrice;
        l.tax_rate = s->taxRate;
        l.serial_numbers = r.serial_numbers;
        if (l.serial_numbers.isEmpty() && !s->serials.isEmpty()) {
            // Keeps the count between 1 and the number of serials sold, so a quantity of 0.4 takes
            // one serial and mid stays within the list. The check above guarantees an upper bound
            // of at least 1, which clamp needs.
            const int n = std::clamp(int(std::lround(r.qty)), 1, int(s->serials.size()));
            l.serial_numbers = s->serials.mid(0, n);
        }
        const double net = l.qty * l.unit_price;
        cn.subtotal += net;
        cn.tax_total += net * l.tax_rate / 100.0;
        cn.line_items.append(l);
    }
    if (cn.line_items.isEmpty()) return refuse(QStringLiteral("Choose at least one line to return."));
    // Must come before the two lines below, which overwrite the exact sums. With two decimals,
    // 10.004 plus 1.004 rounds to 11.01, whereas the rounded parts would add up to 11.00.
    cn.grand_total = roundToMinorUnit(cn.subtotal + cn.tax_total, cn.currency);
    cn.subtotal = roundToMinorUnit(cn.subtotal, cn.currency);
    cn.tax_total = roundToMinorUnit(cn.tax_total, cn.currency);
    // returnedQuantities looks for original_doc_id; without it this note would not reduce what can
    // be returned next time.
    QJsonObject meta{{QStringLiteral("original_doc_id"), sale.id},
                     {QStringLiteral("original_doc_number"), sale.doc_number},
                     {QStringLiteral("refund_method"), cn.payment_method},
                     {QStringLiteral("return_reason"), why}};
    const QString customerId =
        QJsonDocument::fromJson(sale.metadata.toUtf8()).object().value(QLatin1String("customer_id")).toString();
    if (!customerId.isEmpty()) meta.insert(QStringLiteral("customer_id"), customerId);
    cn.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));

    std::vector<InventoryItem> products = listInventoryItems(tenant, false);
    const bool done = inOneTransaction(error, [&] {
        // The number is drawn inside the transaction, together with the document that uses it.
        cn.doc_number = nextDocumentNumber(tenant, cn.doc_type, today());
        SqlStatement write(connection(), "UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at = ? "
                                         "WHERE id = ? AND tenant_id = ?;");
        // Undoes the serial's sale: it is in stock again, with the sale, customer and warranty
        // fields blanked.
        SqlStatement serial(connection(), "UPDATE product_serials SET status = 'in_stock', sold_doc_id = '', "
                                          "sold_doc_number = '', customer_name_enc = '', customer_phone_enc = '', "
                                          "sold_at = '', warranty_expires_at = '' "
                                          "WHERE tenant_id = ? AND serial_number = ?;");
        for (const DocumentLineItem &l : std::as_const(cn.line_items)) {
            auto it = std::find_if(products.begin(), products.end(), [&](const InventoryItem &p) {
                // A line without an item id is matched to a product by name, ignoring case, in
                // step with returnKey.
                return l.item_id.isEmpty() ? p.name.compare(l.name, Qt::CaseInsensitive) == 0 : p.id == l.item_id;
            });
            // Products that are gone or do not track stock skip the update, but the line stays on
            // the note and its serials are still handled below.
            if (it != products.end() && it->track_inventory) {
                InventoryItem &p = *it;
                double stock = p.stock_qty + l.qty;
                if (!l.variant_id.isEmpty() && !p.variants.isEmpty()) {
                    stock = 0;
                    for (ProductVariant &pv : p.variants) {
                        if (pv.id == l.variant_id) pv.stock_qty += l.qty;
                        // The product's stock is the sum of its variants, with negative ones
                        // counted as 0. Variants at -2 and 5 with 1 returned to the first become
                        // -1 and 5, for a total of 5.
                        stock += std::max(0.0, pv.stock_qty);
                    }
                }
                // Stored back into the loaded list so that a later line of the same product builds
                // on it: stock 4 with returned lines of 1 and 2 goes to 5, then 7.
                p.stock_qty = stock;
                QJsonArray variants;
                for (const ProductVariant &pv : std::as_const(p.variants)) variants.append(ProductVariant::toJson(pv));
                // One prepared statement serves all lines and has to be reset before it is bound
                // again.
                write.reset();
                write.bind(1, stock)
                    .bind(2, QString::fromUtf8(QJsonDocument(variants).toJson(QJsonDocument::Compact)))
                    .bind(3, cn.created_at)
                    .bind(4, p.id)
                    .bind(5, tenant);
                if (!write.exec()) {
                    if (error) *error = QStringLiteral("The stock of %1 could not be updated.").arg(p.name);
                    return false;
                }
                enqueueOutbox(tenant, QStringLiteral("inventory_item"), p.id, p.id, QStringLiteral("update"),
                              QJsonObject{{"id", p.id}, {"stock_qty", stock}, {"variants", variants},
                                          {"name", p.name}, {"unit_price", p.unit_price}});
            }
            for (const QString &s : l.serial_numbers) {
                if (s.trimmed().isEmpty()) continue;
                serial.reset();
                serial.bind(1, tenant).bind(2, s.trimmed());
                serial.exec();
            }
        }
        if (!writeDocumentInTransaction(cn, true, error)) return false;
        const QString summary = QStringLiteral("Issued Credit Note %1 (%2 %3) against %4 — Reason: %5")
                                    .arg(cn.doc_number, cn.currency, QString::number(cn.grand_total, 'f', 2),
                                         sale.doc_number, why.isEmpty() ? QStringLiteral("POS Return") : why);
        // A return that cannot be audited is refused like any other failed step, so this belongs
        // inside the transaction.
        if (!appendSecurityAuditEventInTransaction(tenant, QStringLiteral("pos_return"), QStringLiteral("warning"),
                                                   summary, QString())) {
            if (error) *error = QStringLiteral("The return could not be added to the audit log.");
            return false;
        }
        return true;
    });
    if (!done) return false;
    notifyDataChanged();
    notifyVaultCommitted(QStringLiteral("Saved ") + cn.doc_number);
    // Filled in on success only; after a refusal the caller's document is unchanged.
    if (creditNote) *creditNote = cn;
    return true;
}

} // namespace solvanta
