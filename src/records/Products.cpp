#include "Products.h"

namespace solvanta {

namespace {
QDate expiryDateOf(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty()) return {};
    return QDate::fromString(text.left(10), Qt::ISODate);
}
} // namespace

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
