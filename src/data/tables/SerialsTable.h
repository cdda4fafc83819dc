// The owner of `product_serials`: the only code that writes a serial- or
// IMEI-numbered unit. Registration inserts new units; a sale marks them sold
// (registering a unit the shop never recorded); a return puts them back.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(ProductSerial, "product_serials", "serial:",
    plain(&ProductSerial::id),
    plain(&ProductSerial::tenant_id).keptOnUpdate(),
    plain(&ProductSerial::item_id),
    plain(&ProductSerial::variant_id),
    plain(&ProductSerial::item_name),
    plain(&ProductSerial::serial_number),
    plain(&ProductSerial::status),
    plain(&ProductSerial::warranty_months),
    plain(&ProductSerial::sold_doc_id),
    plain(&ProductSerial::sold_doc_number),
    sealed(&ProductSerial::customer_name),
    sealed(&ProductSerial::customer_phone),
    plain(&ProductSerial::received_at),
    plain(&ProductSerial::sold_at),
    plain(&ProductSerial::warranty_expires_at))
// clang-format on

struct FinancialDocument;

// What a sale records on the unit it sold.
struct SerialSale {
    QString tenantId;
    QString itemId;
    QString variantId;
    QString itemName;
    int warrantyMonths = 0; // the product's; a stored unit's own when this is below 1
    QString docId;
    QString docNumber;
    QString customerName;
    QString customerPhone;
    QString soldAt;
    QDate today; // the warranty runs from here

    // The sale of a product's units on a document: its business, number,
    // customer and time, the warranty running from `today`.
    static SerialSale onDocument(const FinancialDocument &doc, const QString &itemId, const QString &variantId,
                                 const QString &itemName, int warrantyMonths, const QDate &today);
};

class SerialsTable : public RecordTable<ProductSerial> {
public:
    using RecordTable::RecordTable;

    // Newest first, then by serial number; filters ignored when blank.
    std::vector<ProductSerial> list(const QString &tenantId, const QString &itemId, const QString &status);
    // By serial number, ignoring ASCII letter case.
    bool findByNumber(const QString &tenantId, const QString &serialNumber, ProductSerial *out);

    // --- writes, in the caller's scope ---
    // Inserts the new units (blank numbers and numbers the tenant already has,
    // in any ASCII letter case, are skipped); returns the number inserted.
    int insertNew(WriteScope &scope, const QString &tenantId, const InventoryItem &item,
                  const QString &variantId, const QStringList &serialNumbers, int months,
                  const QString &receivedAt);
    // Marks the unit sold (a unit not yet recorded is recorded sold).
    bool markSold(WriteScope &scope, const SerialSale &sale, const QString &serialNumber);
    // Puts the unit back in stock and forgets its sale.
    bool returnToStock(WriteScope &scope, const QString &tenantId, const QString &serialNumber);
};

} // namespace solvanta
