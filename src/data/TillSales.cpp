/*
 * Turns a cart into one stored document and moves the stock, serials and points that go with it.
 * postTillSale works in three stages: it checks the figures and finds the customer without
 * writing, then does its vault writes under one lock and one transaction, and after the commit
 * saves the customer and sends the notifications. The document passed in is filled along the way,
 * and later steps read what earlier ones put there: the id feeds the encryption contexts, the type
 * feeds the number, and the metadata is final only once the points are known. The customer found
 * by loyaltyCustomer stays a copy in memory until that last stage.
 */
#include "data/TillSales.h"

#include "data/MoneyInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

#include <cmath>

namespace solvanta {

namespace {

// A missing key, a null or a number written as text gives 0, so the text "5" counts as no amount
// at all.
double metaNumber(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

// An empty object becomes an empty string rather than "{}", so a sale without metadata stores
// none.
QString compact(const QJsonObject &o)
{
    return o.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// The stock and variants come as arguments because the item is the cart's copy, whose own
// stock_qty does not show this sale. An empty category is sent as JSON null, not as an empty text.
QJsonObject TillSales::soldProductPayload(const InventoryItem &item, double newStock, const QJsonArray &variants)
{
    return QJsonObject{
        {QStringLiteral("category_id"), item.category_id.isEmpty() ? QJsonValue() : QJsonValue(item.category_id)},
        {QStringLiteral("sku"), item.sku},
        {QStringLiteral("barcode"), item.barcode},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("unit"), item.unit},
        {QStringLiteral("stock_qty"), newStock},
        {QStringLiteral("low_stock_threshold"), item.low_stock_threshold},
        {QStringLiteral("unit_price"), item.unit_price},
        {QStringLiteral("wholesale_price"), item.wholesale_price},
        {QStringLiteral("wholesale_min_qty"), item.wholesale_min_qty},
        {QStringLiteral("variants"), variants},
        {QStringLiteral("cost_price"), item.cost_price},
        {QStringLiteral("currency"), item.currency},
        {QStringLiteral("is_taxable"), item.is_taxable},
        {QStringLiteral("tax_rate"), item.tax_rate},
        {QStringLiteral("is_active"), item.is_active},
        {QStringLiteral("track_inventory"), item.track_inventory},
        {QStringLiteral("image_data"), item.image_data},
    };
}

// A return of false can leave the document partly filled, since its fields are set before the
// commit. Calling again with the same document keeps its id and number, which are made only when
// empty, and builds the lines afresh.
bool TillSales::postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error)
{
    if (cart.empty()) {
        if (error) *error = QStringLiteral("The cart is empty.");
        return false;
    }
    // The whole text must match, in any letter case: "credit" is a credit sale, "Credit Card" is
    // not. The answer decides the type and status, the amount that earns points, and whether an
    // unnamed customer may be created.
    const bool onCredit = doc.payment_method.compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0
                          || doc.payment_method.compare(QLatin1String("On Credit"), Qt::CaseInsensitive) == 0;
    // Text that is not a JSON object gives an empty one, so the three amounts below read as 0.
    // Keys this method does not touch stay in the object and go back into the document's metadata.
    QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    const double loyaltyAmt = metaNumber(meta, "loyalty_discount_amt");
    const double amountPaid = metaNumber(meta, "amount_paid");
    const double promoAmt = metaNumber(meta, "promo_discount_amt");
    {
        // Every figure is checked before anything is read or written.
        MoneyInput check;
        // This sum serves only the check of its size; the stored totals are worked out again from
        // the document lines. Two units at 10 with 10 percent off and 5 percent tax add 2 * 10 *
        // 0.9 * 1.05 = 18.9.
        double saleTotal = 0;
        for (const CartLine &line : cart) {
            const QString name = line.displayName();
            const double price = line.effectiveUnitPrice();
            const double taxRate = line.item.is_taxable ? line.item.tax_rate : 0.0;
            check.quantity(line.qty, QStringLiteral("The quantity of %1").arg(name))
                .amount(price, QStringLiteral("The price of %1").arg(name))
                .percent(line.discount_percent, QStringLiteral("The discount on %1").arg(name))
                .amount(taxRate, QStringLiteral("The tax rate of %1").arg(name));
            if (check.ok())
                saleTotal +=
                    line.qty * price * (1.0 - line.discount_percent / 100.0) * (1.0 + taxRate / 100.0);
        }
        // A negative amount paid or discount counts as none, as below; what is
        // left must still be a sane number.
        check.amount(saleTotal, QStringLiteral("The sale total"))
            .amount(std::max(amountPaid, 0.0), QStringLiteral("The amount paid"))
            .amount(std::max(loyaltyAmt, 0.0), QStringLiteral("The loyalty discount"))
            .amount(std::max(promoAmt, 0.0), QStringLiteral("The promotion discount"));
        // Leaving here changes nothing in the document, since its first field is set inside the
        // transaction.
        if (check.refused(error)) return false;
    }
    bool numeric = false;
    // The setting is text, with 100 when none is stored. Text that is not a finite number becomes
    // 0 here, and the minimum of 1 applied before the division keeps that from dividing by zero.
    double spendPerPoint = readSecureValue(QStringLiteral("loyalty_spend_per_point"), QStringLiteral("100")).toDouble(&numeric);
    if (!numeric || !std::isfinite(spendPerPoint)) spendPerPoint = 0;
    // Read once, so the document number and every warranty date of the sale use the same day even
    // when midnight passes meanwhile.
    const QDate today = this->today();
    const QString tenant = doc.tenant_id;
    // Found before the transaction (the lookups use their caches), so the
    // document is written once with its final metadata.
    Customer customer;
    const bool credited = loyaltyCustomer(doc, meta, onCredit, &customer);

    {
        // Held to the end of this block, so the stock read for a line and the stock written back
        // belong together. The customer save and the notifications come after the block and run
        // without this hold on the mutex.
        QMutexLocker lock(&mutex());
        sqlite3 *db = connection();
        if (!db) {
            if (error) *error = QStringLiteral("The vault is not open.");
            return false;
        }
        SqlTransaction tx(db);
        if (!tx.began()) {
            if (error) *error = QStringLiteral("The vault is busy; the sale was not saved.");
            return false;
        }
        // Lets a step report and leave in one statement. Each use returns before tx.commit() is
        // reached.
        auto failed = [&](const QString &why) {
            if (error) *error = why;
            return false;
        };

        // The id must exist before the lines are handled, because the serial rows store it and the
        // document's encryption context is built from it.
        if (doc.id.isEmpty()) doc.id = newUuid();
        const double paid = std::max(amountPaid, 0.0);
        if (doc.local_uuid.isEmpty()) doc.local_uuid = doc.id;
        if (onCredit) {
            doc.doc_type = QStringLiteral("invoice");
            // Exactly 0.01 still counts as unpaid, while 0.02 makes the invoice partial. A sale
            // not on credit is marked paid without looking at the amount.
            doc.status = paid > 0.01 ? QStringLiteral("partial") : QStringLiteral("unpaid");
        } else {
            doc.doc_type = QStringLiteral("receipt");
            doc.status = QStringLiteral("paid");
        }
        // The type has to be set first, because the number is asked for by type. A number the
        // caller already gave is kept.
        if (doc.doc_number.isEmpty()) doc.doc_number = nextDocumentNumber(tenant, doc.doc_type, today);
        const QString now = nowIso();
        doc.created_at = now;
        doc.updated_at = now;
        // Lines left from the caller or an earlier failed attempt would otherwise be stored beside
        // the new ones.
        doc.line_items.clear();

        // One prepared statement per kind of row, reused for every line.
        SqlStatement serialLookup(db, "SELECT id, warranty_months FROM product_serials "
                                      "WHERE tenant_id = ? AND serial_number = ? LIMIT 1;");
        // For a serial already stored, the update leaves the id, product, variant, item name and
        // received_at as they were and replaces only the sale and warranty details. A serial not
        // seen before gets a new row, received and sold at the same moment.
        SqlStatement serialUpsert(
            db, "INSERT INTO product_serials(id, tenant_id, item_id, variant_id, item_name, serial_number, status, "
                "warranty_months, sold_doc_id, sold_doc_number, customer_name_enc, customer_phone_enc, received_at, "
                "sold_at, warranty_expires_at) VALUES(?, ?, ?, ?, ?, ?, 'sold', ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(tenant_id, serial_number) DO UPDATE SET status = 'sold', "
                "warranty_months = excluded.warranty_months, sold_doc_id = excluded.sold_doc_id, "
                "sold_doc_number = excluded.sold_doc_number, customer_name_enc = excluded.customer_name_enc, "
                "customer_phone_enc = excluded.customer_phone_enc, sold_at = excluded.sold_at, "
                "warranty_expires_at = excluded.warranty_expires_at;");
        // A null variants_json reads as "[]", the same text the code below takes to mean a product
        // without variants.
        SqlStatement itemRead(db, "SELECT stock_qty, track_inventory, COALESCE(variants_json, '[]') "
                                  "FROM inventory_items WHERE id = ? AND tenant_id = ?;");
        SqlStatement componentWrite(db, "UPDATE inventory_items SET stock_qty = ?, updated_at = ? "
                                        "WHERE id = ? AND tenant_id = ?;");
        SqlStatement itemWrite(db, "UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at = ? "
                                   "WHERE id = ? AND tenant_id = ?;");

        // The subtotal is gathered after line discounts and before tax. All three sums stay
        // unrounded until the last line is in, so rounding errors do not build up from line to
        // line.
        double subtotal = 0;
        double tax = 0;
        double lineDiscounts = 0;
        for (const CartLine &line : cart) {
            const InventoryItem &item = line.item;
            DocumentLineItem dl;
            dl.item_id = item.id;
            dl.variant_id = line.variant_id;
            dl.name = line.documentLineText(today);
            dl.unit = item.unit;
            dl.qty = line.qty;
            dl.unit_price = line.effectiveUnitPrice();
            dl.discount_percent = line.discount_percent;
            dl.tax_rate = item.is_taxable ? item.tax_rate : 0.0;
            dl.serial_numbers = line.serial_numbers;
            dl.warranty_months = item.warranty_months;
            // With no warranty months the expiry date is left unset. When the target month lacks
            // the day, addMonths gives that month's last day.
            if (item.warranty_months > 0)
                dl.warranty_expires_at =
                    today.addMonths(item.warranty_months).toString(QStringLiteral("yyyy-MM-dd"));
            doc.line_items.append(dl);

            // Blank entries are skipped, and the trimmed serial is used for both the lookup and
            // the write, so spaces around a scanned number do not make a second row.
            for (const QString &rawSerial : line.serial_numbers) {
                const QString serial = rawSerial.trimmed();
                if (serial.isEmpty()) continue;
                QString rowId;
                int months = item.warranty_months;
                serialLookup.reset();
                serialLookup.bind(1, tenant).bind(2, serial);
                // The stored row's id is needed because the names are encrypted with a context
                // made from it. The upsert keeps the old id on conflict, so a context made from a
                // fresh id would not match the row.
                if (serialLookup.next()) {
                    rowId = serialLookup.text(0);
                    // The product's own warranty wins; the months kept with the serial count only
                    // when the product has none.
                    if (months < 1) months = serialLookup.integer(1);
                }
                if (rowId.isEmpty()) rowId = newUuid();
                const QString expires =
                    months > 0 ? today.addMonths(months).toString(QStringLiteral("yyyy-MM-dd")) : QString();
                bool sealedName = false, sealedPhone = false;
                const QString context = QStringLiteral("serial:") + rowId;
                const QString nameEnc = encryptField(doc.customer_name, context, &sealedName);
                const QString phoneEnc = encryptField(doc.customer_phone, context, &sealedPhone);
                if (!sealedName || !sealedPhone) return failed(QStringLiteral("A serial could not be encrypted."));
                serialUpsert.reset();
                serialUpsert.bind(1, rowId).bind(2, tenant).bind(3, item.id).bind(4, line.variant_id);
                serialUpsert.bind(5, line.displayName()).bind(6, serial).bind(7, months).bind(8, doc.id);
                serialUpsert.bind(9, doc.doc_number).bind(10, nameEnc).bind(11, phoneEnc).bind(12, now);
                serialUpsert.bind(13, now).bind(14, expires);
                if (!serialUpsert.exec())
                    return failed(QStringLiteral("Serial %1 could not be marked sold.").arg(serial));
            }

            for (const BomComponent &c : item.bom) {
                const QString cid = c.component_item_id.trimmed();
                // Written as a negated test so that a quantity that is not a number is skipped
                // too, which a test for zero or less would let through.
                if (cid.isEmpty() || !(c.qty_per_unit > 0)) continue;
                itemRead.reset();
                itemRead.bind(1, cid).bind(2, tenant);
                const int readRc = itemRead.step();
                if (readRc != SQLITE_ROW && readRc != SQLITE_DONE)
                    return failed(QStringLiteral("The stock of a recipe component could not be read."));
                // A component that is not stored, or whose stock is not tracked, is passed over
                // without failing the sale.
                if (readRc == SQLITE_DONE || itemRead.integer(1) == 0) continue;
                // Stock stops at zero: three units needing 0.25 each from a stock of 0.5 leave 0,
                // not -0.25.
                const double stock = std::max(0.0, itemRead.real(0) - c.qty_per_unit * line.qty);
                componentWrite.reset();
                componentWrite.bind(1, stock).bind(2, now).bind(3, cid).bind(4, tenant);
                if (!componentWrite.exec())
                    return failed(QStringLiteral("The stock of a recipe component could not be updated."));
            }

            if (item.track_inventory) {
                double stock = item.stock_qty;
                QString variantsText = QStringLiteral("[]");
                // The same statement served the components above, so it is reset before new values
                // are bound. Reading inside the transaction also lets a second line for the same
                // product see the first one's write: from 10, lines of 3 and 4 leave 7 and then 3.
                itemRead.reset();
                itemRead.bind(1, item.id).bind(2, tenant);
                // The stored stock, never the cart's copy of it, unless the
                // product is not stored at all; a failed read fails the sale.
                const int readRc = itemRead.step();
                if (readRc == SQLITE_ROW) {
                    stock = itemRead.real(0);
                    variantsText = itemRead.text(2);
                } else if (readRc != SQLITE_DONE) {
                    return failed(QStringLiteral("The stock of %1 could not be read.").arg(item.name));
                }
                // This plain subtraction stands unless the line names a variant and the stored
                // product has some.
                double newStock = std::max(0.0, stock - line.qty);
                QJsonArray variants;
                const bool hasVariants = variantsText.trimmed() != QLatin1String("[]");
                if (hasVariants) variants = QJsonDocument::fromJson(variantsText.toUtf8()).array();
                // For a sold variant, the product's stock becomes the sum of its variants instead
                // of its old figure less the quantity. With variants at 5 and 3, selling two of
                // the first gives 3 + 3 = 6, whatever stock_qty held. In the other cases the
                // variants text is written back as it was read.
                if (!line.variant_id.trimmed().isEmpty() && hasVariants) {
                    QJsonArray rebuilt;
                    double sum = 0;
                    for (const QJsonValue &v : std::as_const(variants)) {
                        ProductVariant pv = ProductVariant::fromJson(v.toObject());
                        if (pv.id == line.variant_id) pv.stock_qty = std::max(0.0, pv.stock_qty - line.qty);
                        // A variant stored with negative stock adds nothing, so it cannot hide
                        // stock of the others.
                        sum += std::max(0.0, pv.stock_qty);
                        rebuilt.append(ProductVariant::toJson(pv));
                    }
                    variants = rebuilt;
                    variantsText = QString::fromUtf8(QJsonDocument(variants).toJson(QJsonDocument::Compact));
                    newStock = sum;
                }
                itemWrite.reset();
                itemWrite.bind(1, newStock).bind(2, variantsText).bind(3, now).bind(4, item.id).bind(5, tenant);
                if (!itemWrite.exec()) return failed(QStringLiteral("The stock of %1 could not be updated.").arg(item.name));
                // A sync row that cannot be queued does not cost the sale.
                enqueueOutbox(tenant, QStringLiteral("inventory_item"), item.id, item.id, QStringLiteral("upsert"),
                              soldProductPayload(item, newStock, variants));
            }

            // Three units at 10 with 10 percent off give a gross of 30, a net of 27 and a line
            // discount of 3. Tax is taken on the net, so 5 percent adds 1.35.
            const double gross = dl.qty * dl.unit_price;
            const double net = gross * (1.0 - dl.discount_percent / 100.0);
            subtotal += net;
            tax += net * dl.tax_rate / 100.0;
            lineDiscounts += gross - net;
        }

        double loyalty = std::max(loyaltyAmt, 0.0);
        // At least 1, so a zero, negative or unreadable setting can neither divide by zero nor
        // give negative points.
        const double spend = std::max(spendPerPoint, 1.0);
        double promo = std::max(promoAmt, 0.0);
        const double total = subtotal + tax;
        // The promotion comes off the total with tax first, and loyalty can take only what is
        // left. For a total of 20 with a promotion of 15 and loyalty of 10, loyalty is cut to 5
        // and the grand total is 0. The tax figure itself is not lowered by either.
        promo = std::min(promo, total);
        const double after = std::max(0.0, total - promo);
        loyalty = std::min(loyalty, after);
        // Stored in the currency's minor unit.
        doc.subtotal = roundToMinorUnit(subtotal, doc.currency);
        doc.tax_total = roundToMinorUnit(tax, doc.currency);
        doc.grand_total = roundToMinorUnit(std::max(0.0, after - loyalty), doc.currency);
        // Holds the promotion and loyalty as limited above plus the line discounts. The line
        // discounts are already out of the subtotal, so subtracting this figure from subtotal plus
        // tax would count them twice.
        doc.discount_amt = roundToMinorUnit(promo + lineDiscounts + loyalty, doc.currency);
        // A credit sale earns only on what is paid now, at most the grand total. At 100 per point,
        // a cash sale of 250 earns trunc(2.5) = 2 points, and the same sale on credit with 120
        // paid earns 1.
        const double basis = onCredit ? std::min(paid, doc.grand_total) : doc.grand_total;
        const qint64 points = qint64(std::trunc(basis / spend));
        if (points > 0) meta.insert(QStringLiteral("points_earned"), points);
        if (credited) {
            // A value that is missing, negative or not a whole number redeems nothing.
            const int redeemed = std::max(0, meta.value(QLatin1String("points_redeemed")).toInt());
            // A balance of 50 with 30 redeemed and 2 earned becomes 22, and it never drops below
            // zero. Only the copy in memory changes here; the customer is saved after the commit.
            customer.loyalty_points = std::max(0, customer.loyalty_points - redeemed + int(points));
            // Fills in a missing phone only; a phone the customer already has is not replaced by
            // the one on the sale.
            if (customer.phone.trimmed().isEmpty()) customer.phone = doc.customer_phone.trimmed();
            meta.insert(QStringLiteral("customer_id"), customer.id);
            meta.insert(QStringLiteral("customer_points_balance"), customer.loyalty_points);
        }
        // Must follow the points and balance above and come before the encryption below, or the
        // stored document would lack them.
        doc.metadata = compact(meta);

        const QString context = QStringLiteral("doc:") + doc.id;
        QJsonArray lines;
        for (const DocumentLineItem &l : std::as_const(doc.line_items)) lines.append(DocumentLineItem::toJson(l));
        bool sealed = true;
        // Remembers any failure in sealed, so all six texts can be encrypted in a row and checked
        // once before the insert.
        auto seal = [&](const QString &text) {
            bool ok = true;
            const QString out = encryptField(text, context, &ok);
            sealed = sealed && ok;
            return out;
        };
        const QString nameEnc = seal(doc.customer_name);
        const QString phoneEnc = seal(doc.customer_phone);
        const QString emailEnc = seal(doc.customer_email);
        const QString notesEnc = seal(doc.notes);
        const QString linesEnc = seal(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)));
        const QString metaEnc = seal(doc.metadata);
        if (!sealed) return failed(QStringLiteral("The sale could not be encrypted."));
        SqlStatement insert(db, "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, "
                                "subtotal, tax_total, discount_amt, grand_total, customer_name_enc, customer_phone_enc, "
                                "customer_email_enc, payment_method, notes_enc, line_items_enc, created_at, updated_at, "
                                "is_synced, local_uuid, metadata_enc) "
                                "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?);");
        insert.bind(1, doc.id).bind(2, tenant).bind(3, doc.doc_type).bind(4, doc.doc_number).bind(5, doc.status);
        insert.bind(6, doc.currency).bind(7, doc.subtotal).bind(8, doc.tax_total).bind(9, doc.discount_amt);
        insert.bind(10, doc.grand_total).bind(11, nameEnc).bind(12, phoneEnc).bind(13, emailEnc);
        insert.bind(14, doc.payment_method).bind(15, notesEnc).bind(16, linesEnc).bind(17, now).bind(18, now);
        insert.bind(19, doc.local_uuid).bind(20, metaEnc);
        if (!insert.exec()) return failed(QStringLiteral("The sale could not be saved: %1").arg(insert.errorText()));

        // Built from the finished document, so it carries the final number, totals and metadata.
        // The email is taken out of what is queued, though it is kept encrypted in the documents
        // row.
        QJsonObject payload = documentOutboxPayload(doc);
        payload.remove(QStringLiteral("customer_email"));
        payload.insert(QStringLiteral("payment_method"), doc.payment_method);
        enqueueOutbox(tenant, QStringLiteral("document"), doc.id, doc.local_uuid, QStringLiteral("create"), payload);
        // Deleted within the transaction, so the draft cart is still there when the commit fails.
        // The result is not looked at: a draft that stays behind does not undo the sale.
        SqlStatement dropDraft(db, "DELETE FROM secure_kv WHERE k = 'pos_cart_draft';");
        dropDraft.exec();
        // A failed commit ends here, before the customer is saved or a listener is told of the
        // sale.
        if (!tx.commit()) return failed(QStringLiteral("The sale could not be saved to the vault."));
    }

    // The points cannot cost the sale: a failed customer save is ignored.
    if (credited) saveCustomer(customer, true);
    notifyDataChanged();
    notifyVaultCommitted(QStringLiteral("Sale ") + doc.doc_number + QStringLiteral(" saved"));
    return true;
}

// Returns false when the vault is closed or the tenant has no such customer, and in both cases
// leaves the output as it was. The caller can then go on to search by phone or name.
bool TillSales::readCustomerById(const QString &tenantId, const QString &id, Customer *out)
{
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return false;
        SqlStatement q(connection(), "SELECT name_enc, phone_enc, email_enc, tax_id_enc, bank_account_enc, vehicle_no, "
                                     "lpo_no, COALESCE(credit_limit, 0), COALESCE(loyalty_points, 0), "
                                     "COALESCE(opening_debt, 0) FROM customers WHERE id = ? AND tenant_id = ?;");
        q.bind(1, id).bind(2, tenantId);
        if (!q.next()) return false;
        // Each encrypted field is opened with the context made from the customer's id; a different
        // prefix or id would not match the one used here.
        const QString context = QStringLiteral("cust:") + id;
        out->id = id;
        out->tenant_id = tenantId;
        out->name = decryptField(q.text(0), context);
        out->phone = decryptField(q.text(1), context);
        out->email = decryptField(q.text(2), context);
        out->tax_id = decryptField(q.text(3), context);
        out->bank_account = decryptField(q.text(4), context);
        out->vehicle_no = q.text(5);
        out->lpo_no = q.text(6);
        out->credit_limit = q.real(7);
        out->loyalty_points = q.integer(8);
        out->opening_debt = q.real(9);
    }
    // The tier travels with the save, so it is read as well.
    const StoredCollection tiers = readCollectionMap("customer_price_tiers_", tenantId, "customer price tiers");
    // A customer without an entry gives an empty object. The two type tests below then leave the
    // tier and discount as they stand in the output.
    const QJsonObject entry = tiers.map.value(id).toObject();
    if (entry.value(QLatin1String("price_tier")).isString())
        out->price_tier = entry.value(QLatin1String("price_tier")).toString();
    if (entry.value(QLatin1String("discount_pct")).isDouble())
        out->discount_pct = entry.value(QLatin1String("discount_pct")).toDouble();
    return true;
}

// Writes nothing to the vault: it fills the output from the first search that succeeds or prepares
// a new customer, and postTillSale saves the result after the commit. The id comes from the sale's
// metadata, and one that finds no customer falls through to the phone and name.
bool TillSales::loyaltyCustomer(const FinancialDocument &doc, const QJsonObject &meta, bool onCredit, Customer *out)
{
    const QString phone = doc.customer_phone.trimmed();
    const QString name = doc.customer_name.trimmed();
    const QString cid = meta.value(QLatin1String("customer_id")).toString().trimmed();
    if (phone.isEmpty() && name.isEmpty() && cid.isEmpty()) return false;
    // An indexed read by id rather than a pass over every customer.
    if (!cid.isEmpty() && readCustomerById(doc.tenant_id, cid, out)) return true;
    if (findCustomerByPhoneOrName(doc.tenant_id, doc.customer_phone, doc.customer_name, out)) return true;
    if (name.isEmpty() && !onCredit) return false; // a cash sale to an unknown phone credits nobody
    *out = Customer();
    // The id is given now because postTillSale writes it into the document's metadata before the
    // customer has a row.
    out->id = newUuid();
    out->tenant_id = doc.tenant_id;
    // A credit sale may carry a phone and no name, and the phone then serves as the name.
    out->name = name.isEmpty() ? phone : name;
    out->phone = phone;
    out->email = doc.customer_email.trimmed();
    return true;
}

} // namespace solvanta
