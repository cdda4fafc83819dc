/*
 * Judges wholesale quantities and expiry dates, and instantiates the JSON readers and writers of
 * the product records.
 */
#include "Products.h"

namespace solvanta {

namespace {
QDate expiryDateOf(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty()) return {};
    // "2025-03-01T08:00" is cut to "2025-03-01"; text that is no ISO date gives an invalid QDate,
    // as empty text does.
    return QDate::fromString(text.left(10), Qt::ISODate);
}
} // namespace

bool hasWholesaleRule(double wholesalePrice, double minQty)
{
    return wholesalePrice > 0.001 && minQty > 1.0;
}

bool meetsWholesaleRule(double wholesalePrice, double minQty, double qty)
{
    // With a minimum of 12, 11.9999999 qualifies and 11.99 does not.
    return hasWholesaleRule(wholesalePrice, minQty) && qty >= minQty - 1e-6;
}

bool InventoryItem::hasValidExpiry() const
{
    return expiryDateOf(expiry_date).isValid();
}

int InventoryItem::daysUntilExpiry(const QDate &today) const
{
    const QDate expiry = expiryDateOf(expiry_date);
    if (!expiry.isValid()) return 999999;
    return int(today.daysTo(expiry));
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(ProductVariant)
SOLVANTA_RECORD_JSON(BomComponent)
SOLVANTA_RECORD_JSON(InventoryItem)

} // namespace solvanta
