/*
 * Registers serial numbers for products and looks them up again. Registration opens one write
 * scope, reads the product, inserts the serials that are new and, if asked, raises the stock by
 * the number inserted before committing. Serials are compared without regard to ASCII case, within
 * a tenant, and keep the case they were entered in. The listing and the lookup share one select
 * text and one row reader, which decrypts the customer fields.
 */
#include "data/ProductSerials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <sqlite3.h>

#include <functional>

namespace solvanta {

namespace {

// Left open after the tenant test so that callers can append further conditions; the tenant is
// therefore always parameter 1. serialFromRow reads these columns by position.
constexpr char kSerialColumns[] =
    "SELECT id, tenant_id, item_id, variant_id, item_name, serial_number, status, warranty_months, "
    "sold_doc_id, "
    "sold_doc_number, customer_name_enc, customer_phone_enc, received_at, sold_at, warranty_expires_at "
    "FROM product_serials WHERE tenant_id = ?";

// The folding of SQLite's LOWER(): ASCII letters only.
QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // The gap between the cases is 32, so A (65) becomes a (97). An accented capital stays as
        // it is, where QString's toLower would change it and the key would no longer match
        // SQLite's.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return out;
}

// Takes decryption as a function because it stands outside the class; both callers pass a lambda
// around decryptField. The context is "serial:" plus the row id, so the id has to be read first.
ProductSerial serialFromRow(const SqlStatement &q,
                            const std::function<QString(const QString &, const QString &)> &open)
{
    ProductSerial s;
    s.id = q.text(0);
    s.tenant_id = q.text(1);
    s.item_id = q.text(2);
    s.variant_id = q.text(3);
    s.item_name = q.text(4);
    s.serial_number = q.text(5);
    s.status = q.text(6);
    s.warranty_months = q.integer(7);
    s.sold_doc_id = q.text(8);
    s.sold_doc_number = q.text(9);
    const QString context = QStringLiteral("serial:") + s.id;
    s.customer_name = open(q.text(10), context);
    s.customer_phone = open(q.text(11), context);
    s.received_at = q.text(12);
    s.sold_at = q.text(13);
    s.warranty_expires_at = q.text(14);
    return s;
}

} // namespace

// A blank tenant means the current one, and a blank item or status drops that filter. Newest
// received come first, then by serial number.
std::vector<ProductSerial> ProductSerials::listProductSerials(const QString &tenantId, const QString &itemId,
                                                              const QString &status)
{
    std::vector<ProductSerial> out;
    const QString tenant = tenantId.isEmpty() ? currentTenantId() : tenantId;
    const QString item = itemId.trimmed();
    const QString state = status.trimmed();
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    QString sql = QString::fromLatin1(kSerialColumns);
    if (!item.isEmpty()) sql += QStringLiteral(" AND item_id = ?");
    if (!state.isEmpty()) sql += QStringLiteral(" AND status = ?");
    sql += QStringLiteral(" ORDER BY received_at DESC, serial_number ASC;");
    SqlStatement q(connection(), sql);
    // Counts upward because the filters are optional: with no item, the status binds at 2 instead
    // of 3. The binds must follow the order in which the conditions were added.
    int index = 1;
    q.bind(index++, tenant);
    if (!item.isEmpty()) q.bind(index++, item);
    if (!state.isEmpty()) q.bind(index++, state);
    const auto open = [this](const QString &stored, const QString &context) {
        return decryptField(stored, context);
    };
    while (q.next())
        out.push_back(serialFromRow(q, open));
    return out;
}

// Finds one serial whatever its ASCII case or surrounding spaces. A null result pointer is allowed
// and turns the call into a plain test of existence, with nothing decrypted.
bool ProductSerials::findProductSerial(const QString &tenantId, const QString &serialNumber,
                                       ProductSerial *found)
{
    const QString serial = serialNumber.trimmed();
    if (serial.isEmpty()) return false;
    const QString tenant = tenantId.isEmpty() ? currentTenantId() : tenantId;
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), QString::fromLatin1(kSerialColumns) +
                                     QStringLiteral(" AND LOWER(serial_number) = LOWER(?) LIMIT 1;"));
    q.bind(1, tenant).bind(2, serial);
    if (!q.next()) return false;
    if (found) {
        *found = serialFromRow(q, [this](const QString &stored, const QString &context) {
            return decryptField(stored, context);
        });
    }
    return true;
}

// Inserts the serials that are not blank, not yet registered for the tenant and not repeated in
// the batch, and returns how many went in. It works in the caller's write scope and leaves the
// commit to it.
int ProductSerials::insertSerials(WriteScope &scope, const QString &tenantId, const InventoryItem &item,
                                  const QString &variantId, const QStringList &serialNumbers, int months,
                                  const QString &receivedAt)
{
    const QString variant = variantId.trimmed();
    // The name is copied into each serial's row, with the variant in brackets, as in "Phone
    // (Blue)". If no variant matches, the plain product name is used.
    QString itemName = item.name;
    if (!variant.isEmpty()) {
        for (const ProductVariant &v : item.variants) {
            if (v.id == variantId) {
                itemName = item.name + QStringLiteral(" (") + v.name + QLatin1Char(')');
                break;
            }
        }
    }
    QStringList wanted;
    for (const QString &s : serialNumbers) {
        const QString trimmed = s.trimmed();
        if (!trimmed.isEmpty()) wanted.append(trimmed);
    }
    if (wanted.isEmpty()) return 0;

    // The serials the tenant already has among these, read once for the batch.
    QSet<QString> taken;
    {
        // The whole batch travels as one JSON array in a single parameter, so the statement text
        // stays the same for any number of serials.
        SqlStatement existing(scope.connection(),
                              "SELECT LOWER(serial_number) FROM product_serials WHERE tenant_id = ? AND "
                              "LOWER(serial_number) IN (SELECT LOWER(value) FROM json_each(?));");
        const QString json = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(wanted)).toJson(QJsonDocument::Compact));
        existing.bind(1, tenantId).bind(2, json);
        while (existing.next())
            taken.insert(existing.text(0));
    }

    int inserted = 0;
    for (const QString &serial : wanted) {
        // Has to fold as the query's LOWER does, or a known serial would be missed. Given "ab1"
        // and "AB1" in one batch, the first is inserted and the second skipped.
        const QString key = asciiLower(serial);
        if (taken.contains(key)) continue; // also a repeat within the batch
        taken.insert(key);
        SqlStatement insert(
            scope.connection(),
            "INSERT INTO product_serials(id, tenant_id, item_id, variant_id, item_name, serial_number, "
            "status, warranty_months, sold_doc_id, sold_doc_number, customer_name_enc, "
            "customer_phone_enc, received_at, sold_at, warranty_expires_at) "
            "VALUES(?, ?, ?, ?, ?, ?, 'in_stock', ?, '', '', '', '', ?, '', '');");
        // A new serial starts in stock with its sale fields blank, and a negative warranty is
        // stored as 0 months.
        insert.bind(1, newUuid())
            .bind(2, tenantId)
            .bind(3, item.id)
            .bind(4, variant)
            .bind(5, itemName)
            .bind(6, serial)
            .bind(7, std::max(months, 0))
            .bind(8, receivedAt);
        // Counts only rows that really went in, since the caller adds this number to the stock.
        if (insert.exec()) ++inserted;
    }
    return inserted;
}

// Returns the number of serials registered, or 0 with a message when it refuses. Without
// addToStock the product itself is not written and no variant is demanded.
int ProductSerials::registerProductSerial(const QString &tenantId, const QString &itemId,
                                          const QString &variantId, const QStringList &serialNumbers,
                                          int warrantyMonths, bool addToStock, QString *error)
{
    // Returns 0 so that a refusal can set its message and leave in one statement; a null error
    // pointer is allowed.
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return 0;
    };
    const QString tenant = tenantId.isEmpty() ? currentTenantId() : tenantId;
    if (tenant.isEmpty()) return fail(QStringLiteral("No business is selected."));
    if (itemId.trimmed().isEmpty()) return fail(QStringLiteral("Choose the product the serials belong to."));
    if (serialNumbers.isEmpty()) return fail(QStringLiteral("Enter at least one serial number."));
    const QString variant = variantId.trimmed();
    // Taken once, so the whole batch and the product's updated_at carry the same time.
    const QString receivedAt = nowIso();
    int inserted = 0;
    {
        WriteScope scope(*this);
        if (!scope.began(error, QStringLiteral("The vault is busy; no serials were registered."))) return 0;
        // Read after the write scope has begun, so the stock raised below is the figure seen
        // inside the same scope as the write.
        std::vector<InventoryItem> found = readInventoryItemsById(tenant, {itemId});
        if (found.empty()) return fail(QStringLiteral("The product was not found."));
        InventoryItem item = found.front();

        // Points into item.variants, so that list must not be replaced or resized before the
        // product is written. It stays null for a product without variants, whose stock is kept on
        // the item.
        ProductVariant *target = nullptr;
        if (addToStock && !item.variants.isEmpty()) {
            // Stock of a product with variants lives on the variants: the
            // units must go to one of them, or the roll-up would undo them.
            if (variant.isEmpty()) return fail(variantStockRefusal(item));
            for (ProductVariant &v : item.variants) {
                if (v.id == variantId) {
                    target = &v;
                    break;
                }
            }
            if (!target) return fail(missingVariantRefusal(item, variantId));
        }
        // A warranty below 1 month falls back to the product's: with 12 on the product, 0 gives 12
        // and 24 gives 24.
        const int months = warrantyMonths >= 1 ? warrantyMonths : item.warranty_months;
        inserted = insertSerials(scope, tenant, item, variantId, serialNumbers, months, receivedAt);
        if (inserted == 0)
            return fail(QStringLiteral("No new serial numbers: they are blank or already registered."));
        if (addToStock) {
            // Raises stock by the serials inserted, not by those entered: five entered with two
            // already known adds three.
            if (target)
                target->stock_qty += inserted;
            else
                item.stock_qty += inserted;
            item.track_serials = true;
            // Fills the product's warranty only when it has none. A product with 12 months keeps
            // them even if this batch is registered with 24.
            if (months > 0 && item.warranty_months < 1) item.warranty_months = months;
            item.updated_at = receivedAt;
            // Leaves before the commit below, so the serials inserted above are not committed
            // without their stock.
            if (!writeInventoryItem(scope, item, true, error)) return 0;
        }
        scope.dataChanged();
        if (addToStock) scope.committed(QStringLiteral("Inventory item saved"));
        if (!scope.commit(error, QStringLiteral("The serial numbers could not be saved."))) return 0;
    }
    return inserted;
}

} // namespace solvanta
