/*
 * Keeps the serial-numbered units of a business through registration, sale and return.
 * Registration goes through the base class's upsertRow, while a sale and a return run their own
 * cached SQL and therefore set the change stamp themselves. Customer details are sealed under a
 * context made from the row id, so a sale must settle that id before it seals anything. Serial
 * numbers are trimmed on every path before they are compared or stored.
 */
#include "data/tables/SerialsTable.h"

#include "records/Documents.h"
#include "vault/ChangeStamps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

namespace solvanta {

namespace {

// The folding of SQLite's LOWER(): ASCII letters only.
QString asciiLower(const QString &text)
{
    // Must fold exactly as the SQL does, because insertNew looks these keys up among values that
    // SQLite lowered. "SN-É1" becomes "sn-É1" in both; QString::toLower() would also change the É
    // and the lookup would miss.
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return out;
}

} // namespace

std::vector<ProductSerial> SerialsTable::list(const QString &tenantId, const QString &itemId,
                                              const QString &status)
{
    std::vector<ProductSerial> out;
    const QString item = itemId.trimmed();
    const QString state = status.trimmed();
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    // Conditions are appended and later bound in the same order, with index counting only those
    // present. With a blank item and the status "sold", the status is the second placeholder and
    // binds at 2.
    QString sql = selectSql() + QStringLiteral("WHERE tenant_id = ?");
    if (!item.isEmpty()) sql += QStringLiteral(" AND item_id = ?");
    if (!state.isEmpty()) sql += QStringLiteral(" AND status = ?");
    sql += QStringLiteral(" ORDER BY received_at DESC, serial_number ASC;");
    SqlStatement q(connection(), sql);
    int index = 1;
    q.bind(index++, tenantId);
    if (!item.isEmpty()) q.bind(index++, item);
    if (!state.isEmpty()) q.bind(index++, state);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

bool SerialsTable::findByNumber(const QString &tenantId, const QString &serialNumber, ProductSerial *out)
{
    const QString serial = serialNumber.trimmed();
    if (serial.isEmpty()) return false;
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    // Both sides are lowered, so "sn-7" finds a unit stored as "SN-7".
    SqlStatement q(connection(),
                   selectSql() + QStringLiteral("WHERE tenant_id = ? AND LOWER(serial_number) = "
                                                "LOWER(?) LIMIT 1;"));
    q.bind(1, tenantId).bind(2, serial);
    if (!q.next()) return false;
    if (out) *out = readRow(q);
    return true;
}

int SerialsTable::insertNew(WriteScope &scope, const QString &tenantId, const InventoryItem &item,
                            const QString &variantId, const QStringList &serialNumbers, int months,
                            const QString &receivedAt)
{
    const QString variant = variantId.trimmed();
    QString itemName = item.name;
    if (!variant.isEmpty()) {
        for (const ProductVariant &v : item.variants) {
            if (v.id == variantId) {
                // Item "Phone" with variant "Black" is stored as "Phone (Black)"; when no variant
                // matches, the plain item name stays.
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
    // Nothing but blank numbers means no query at all.
    if (wanted.isEmpty()) return 0;

    // The serials the tenant already has among these, read once for the batch.
    QSet<QString> taken;
    {
        // The whole batch travels as one JSON array in a single parameter, which json_each unpacks
        // into rows, so the statement text stays the same for any batch size.
        SqlStatement existing(scope.connection(),
                              "SELECT LOWER(serial_number) FROM product_serials WHERE tenant_id = ? AND "
                              "LOWER(serial_number) IN (SELECT LOWER(value) FROM json_each(?));");
        existing.bind(1, tenantId)
            .bind(2, QString::fromUtf8(
                         QJsonDocument(QJsonArray::fromStringList(wanted)).toJson(QJsonDocument::Compact)));
        while (existing.next())
            taken.insert(existing.text(0));
    }
    int inserted = 0;
    for (const QString &serial : wanted) {
        const QString key = asciiLower(serial);
        if (taken.contains(key)) continue; // also a repeat within the batch
        // Recorded before the write, so of "A1" and "a1" in one batch only the first is tried,
        // even if its write fails.
        taken.insert(key);
        ProductSerial row;
        row.id = VaultCore::newUuid();
        row.tenant_id = tenantId;
        row.item_id = item.id;
        row.variant_id = variant;
        row.item_name = itemName;
        row.serial_number = serial;
        row.status = QStringLiteral("in_stock");
        // A negative warranty is stored as 0, meaning none.
        row.warranty_months = std::max(months, 0);
        row.received_at = receivedAt;
        // Only rows really written are counted, so the result can be lower than the number of
        // serials given.
        if (upsertRow(scope, row, nullptr, true) == UpsertResult::Written) ++inserted;
    }
    return inserted;
}

// Carries no serial number: markSold takes that separately, so one SerialSale can serve several
// units of the same product. The customer's name and phone are still plain text here and are
// sealed in markSold.
SerialSale SerialSale::onDocument(const FinancialDocument &doc, const QString &itemId, const QString &variantId,
                                  const QString &itemName, int warrantyMonths, const QDate &today)
{
    SerialSale sale;
    sale.tenantId = doc.tenant_id;
    sale.itemId = itemId;
    sale.variantId = variantId;
    sale.itemName = itemName;
    sale.warrantyMonths = warrantyMonths;
    sale.docId = doc.id;
    sale.docNumber = doc.doc_number;
    sale.customerName = doc.customer_name;
    sale.customerPhone = doc.customer_phone;
    sale.soldAt = doc.created_at;
    sale.today = today;
    return sale;
}

bool SerialsTable::markSold(WriteScope &scope, const SerialSale &sale, const QString &serialNumber)
{
    const QString serial = serialNumber.trimmed();
    // A blank serial has nothing to mark and counts as success, so it does not fail the caller's
    // sale.
    if (serial.isEmpty()) return true;
    QString rowId;
    int months = sale.warrantyMonths;
    {
        // Looks up by the same pair as the ON CONFLICT target below, so the id found belongs to
        // the row that the upsert will change.
        CachedStatement lookup =
            prepared(QStringLiteral("SELECT id, warranty_months FROM product_serials WHERE tenant_id = ? AND "
                                    "serial_number = ? LIMIT 1;"));
        lookup->bind(1, sale.tenantId).bind(2, serial);
        if (lookup->next()) {
            rowId = lookup->text(0);
            // The product's warranty wins when it is at least 1. With 0 on the sale and 12 on the
            // unit, 12 is used; with 24 on the sale, 24 is used and replaces the stored 12.
            if (months < 1) months = lookup->integer(1);
        }
    }
    // An unrecorded unit gets its id now, because the seal context below needs it. For a recorded
    // unit the stored id must be used: the update never changes the id, and values sealed under
    // another one would not match their row.
    if (rowId.isEmpty()) rowId = VaultCore::newUuid();
    // Without a warranty the expiry is empty rather than the day of the sale.
    const QString expires =
        months > 0 ? sale.today.addMonths(months).toString(QStringLiteral("yyyy-MM-dd")) : QString();
    bool sealedName = false, sealedPhone = false;
    const QString context = sealContext(rowId);
    const QString nameEnc = seal(sale.customerName, context, &sealedName);
    const QString phoneEnc = seal(sale.customerPhone, context, &sealedPhone);
    // Checked before the upsert, so a failed seal leaves the unit as it was.
    if (!sealedName || !sealedPhone) return false;
    // On a unit already recorded only its sale changes; what it is and when
    // it came in stay.
    CachedStatement upsert = prepared(QStringLiteral(
        "INSERT INTO product_serials(id, tenant_id, item_id, variant_id, item_name, serial_number, status, "
        "warranty_months, sold_doc_id, sold_doc_number, customer_name_enc, customer_phone_enc, received_at, "
        "sold_at, warranty_expires_at, change_stamp) VALUES(?, ?, ?, ?, ?, ?, 'sold', ?, ?, ?, ?, ?, ?, ?, "
        "?, " SOLVANTA_NEW_STAMP_SQL ") "
        "ON CONFLICT(tenant_id, serial_number) DO UPDATE SET status = 'sold', "
        "warranty_months = excluded.warranty_months, sold_doc_id = excluded.sold_doc_id, "
        "sold_doc_number = excluded.sold_doc_number, customer_name_enc = excluded.customer_name_enc, "
        "customer_phone_enc = excluded.customer_phone_enc, sold_at = excluded.sold_at, "
        "warranty_expires_at = excluded.warranty_expires_at, change_stamp = excluded.change_stamp;"));
    // The status is a literal and the stamp comes from SQL, so neither takes a number: 7 is the
    // warranty, although it is the eighth column.
    upsert->bind(1, rowId).bind(2, sale.tenantId).bind(3, sale.itemId).bind(4, sale.variantId);
    upsert->bind(5, sale.itemName).bind(6, serial).bind(7, months).bind(8, sale.docId);
    upsert->bind(9, sale.docNumber).bind(10, nameEnc).bind(11, phoneEnc).bind(12, sale.soldAt);
    // The sale time is bound twice, as received_at at 12 and sold_at at 13. Only an insert uses
    // the first, so a unit first seen at its sale counts as received then.
    upsert->bind(13, sale.soldAt).bind(14, expires);
    return upsert->exec();
}

bool SerialsTable::returnToStock(WriteScope &scope, const QString &tenantId, const QString &serialNumber)
{
    Q_UNUSED(scope);
    const QString serial = serialNumber.trimmed();
    if (serial.isEmpty()) return true;
    // warranty_months, the item and received_at are not cleared, so a later sale without a product
    // warranty can still fall back on the unit's own months.
    CachedStatement q = prepared(QStringLiteral(
        "UPDATE product_serials SET status = 'in_stock', sold_doc_id = '', sold_doc_number = '', "
        "customer_name_enc = '', customer_phone_enc = '', sold_at = '', warranty_expires_at = '', "
        "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE tenant_id = ? AND serial_number = ?;"));
    q->bind(1, tenantId).bind(2, serial);
    return q->exec();
}

} // namespace solvanta
