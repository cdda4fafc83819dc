/*
 * Prices workshop job cards, words delivery dispatches for the till and counts the open ones of
 * both. jobCardPartTotal() feeds jobCardTotal(), whose sum goes into the QR payload, so a pricing
 * change also changes what newly made codes carry. serviceJobCounts() works apart from these on
 * the stored JSON, with its own status tests.
 */
#include "data/desks/ServiceJobFigures.h"

#include "data/accounts/ServiceDesks.h"
#include "data/sales/TillRegisters.h"
#include "data/store/CollectionStore.h"
#include "records/Plans.h"
#include "records/SalesModules.h"

#include <QJsonObject>
#include <QLocale>

namespace solvanta {

double jobCardPartTotal(const DocumentLineItem &line)
{
    // The discount comes off first and tax is charged on what is left: 2 at 500 less 10% with 16%
    // tax is 900 × 1.16 = 1044. Nothing is rounded here.
    return line.qty * line.unit_price * (1.0 - line.discount_percent / 100.0) * (1.0 + line.tax_rate / 100.0);
}

double jobCardTotal(const ServiceJobCard &card)
{
    double total = card.labour_charge;
    for (const DocumentLineItem &line : card.parts_used)
        total += jobCardPartTotal(line);
    return total;
}

QString jobCardQrPayload(const ServiceJobCard &card)
{
    // One arg() call fills all four places together, so a % sign in a customer's name is not taken
    // for a placeholder. QString::number() ignores the locale, which keeps 1200.00 free of a
    // comma.
    return QStringLiteral("SOLVANTA-JOB|%1|%2|%3|%4")
        .arg(card.job_number, card.customer_name, card.serial_or_plate,
             QString::number(jobCardTotal(card), 'f', 2));
}

QString jobCardPlateText(const ServiceJobCard &card)
{
    return card.serial_or_plate.isEmpty() ? QString() : QStringLiteral(" [") + card.serial_or_plate + QLatin1Char(']');
}

QString dispatchRiderText(const DeliveryDispatch &dispatch)
{
    QString text = dispatch.rider_name.isEmpty() ? QStringLiteral("Unassigned") : dispatch.rider_name;
    if (!dispatch.vehicle_or_plate.isEmpty()) text += QStringLiteral(" [") + dispatch.vehicle_or_plate + QLatin1Char(']');
    return text;
}

bool dispatchOpen(const DeliveryDispatch &dispatch)
{
    return dispatch.status != QLatin1String("delivered") && dispatch.status != QLatin1String("cancelled");
}

QString dispatchCodeText(const DeliveryDispatch &dispatch)
{
    return dispatch.recipient_otp.isEmpty() ? QStringLiteral("None") : QStringLiteral("Issued");
}

QString dispatchCodText(const DeliveryDispatch &dispatch)
{
    // A tiny remainder left by arithmetic, up to half a cent, reads as nothing to collect.
    if (dispatch.cod_amount <= 0.005) return QStringLiteral("Prepaid");
    const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    QString text = dispatch.currency + QLatin1Char(' ') + english.toString(dispatch.cod_amount, 'f', 2);
    if (dispatch.cod_collected) text += QStringLiteral(" (PAID)");
    return text;
}

ServiceJobCounts serviceJobCounts(CollectionStore &store, const QString &tenantId)
{
    ServiceJobCounts counts;
    const QString status = QStringLiteral("status");
    const StoredCollection cards = store.readCollectionList(kServiceJobCardsPrefix, tenantId, "desk counts");
    // A card stored without a status reads as received and so counts as open; the comparison adds
    // 1 or 0.
    for (const QJsonValue &item : cards.items)
        counts.openJobCards +=
            item.toObject().value(status).toString(QStringLiteral("received")) != QLatin1String("collected");
    const StoredCollection dispatches =
        store.readCollectionList(kDeliveryDispatchesPrefix, tenantId, "desk counts");
    for (const QJsonValue &item : dispatches.items) {
        const QString s = item.toObject().value(status).toString(QStringLiteral("pending"));
        counts.openDispatches += s == QLatin1String("pending") || s == QLatin1String("dispatched");
    }
    return counts;
}

} // namespace solvanta
