#include "CatalogueRecords.h"

namespace solvanta {

int ProductSerial::warrantyDaysRemaining(const ProductSerial &serial, const QDate &today)
{
    // A full timestamp counts by its date part.
    const QString text = serial.warranty_expires_at.trimmed().left(10);
    const QDate last = QDate::fromString(text, Qt::ISODate);
    if (!last.isValid()) return -999999;
    return int(today.daysTo(last));
}

} // namespace solvanta
