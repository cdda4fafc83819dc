/*
 * Makes card serials and fills in the card fields a staff member lacks, leaving those already set
 * as they are.
 */
#include "records/StaffRecords.h"

#include <QDate>
#include <QRandomGenerator>

namespace solvanta {

SOLVANTA_RECORD_JSON(StaffMember)
SOLVANTA_RECORD_JSON(Department)
SOLVANTA_RECORD_JSON(StaffPosition)

QString newCredentialSerial(const QDate &today)
{
    QRandomGenerator *rng = QRandomGenerator::system();
    const quint32 high = rng->bounded(0x10000u);
    const quint32 low = rng->bounded(0x100u);
    // A year ending in 07 with high 0xa3f and low 0x5 gives SDN-07-0A3F05; the zero padding keeps
    // the length fixed.
    return QStringLiteral("SDN-%1-%2%3")
        .arg(today.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(high, 4, 16, QLatin1Char('0'))
        .arg(low, 2, 16, QLatin1Char('0'))
        .toUpper();
}

void StaffMember::ensureCredentialDefaults(const QDate &today)
{
    if (card_serial.trimmed().isEmpty()) card_serial = newCredentialSerial(today);
    if (card_version <= 0) card_version = 1;
    if (join_date.trimmed().isEmpty()) join_date = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Counted from `today`, even when join_date was already set to another day.
    if (card_expiry_date.trimmed().isEmpty())
        card_expiry_date = today.addYears(2).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace solvanta
