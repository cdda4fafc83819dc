// The figures of the workshop's job cards and the shop's delivery
// dispatches: a card's total and the payload its printed QR code carries,
// whether a dispatch is still on the road, and the counts on the till's
// two buttons (one read of each list, no record built).
#pragma once

#include <QString>

namespace solvanta {

class CollectionStore;
struct DeliveryDispatch;
struct DocumentLineItem;
struct ServiceJobCard;

// A part line: quantity × price after its discount and with its tax.
double jobCardPartTotal(const DocumentLineItem &line);
// Labour plus every part line's total.
double jobCardTotal(const ServiceJobCard &card);
// "SOLVANTA-JOB|number|customer|serial or plate|total", the total with two
// decimals and no group separators, the texts as stored.
QString jobCardQrPayload(const ServiceJobCard &card);
// " [plate]" after the asset when the card has one.
QString jobCardPlateText(const ServiceJobCard &card);

// Neither delivered nor cancelled.
bool dispatchOpen(const DeliveryDispatch &dispatch);
// The rider, or "Unassigned", and " [plate]" when there is one.
QString dispatchRiderText(const DeliveryDispatch &dispatch);
// Whether a recipient code is on file; the code itself is never shown again.
QString dispatchCodeText(const DeliveryDispatch &dispatch);
// COD still to collect: "KES 1,200.00", "(PAID)" once collected, else "Prepaid".
QString dispatchCodText(const DeliveryDispatch &dispatch);

struct ServiceJobCounts {
    int openJobCards = 0;   // status not exactly "collected"
    int openDispatches = 0; // "pending" or "dispatched"
};
ServiceJobCounts serviceJobCounts(CollectionStore &store, const QString &tenantId);

} // namespace solvanta
