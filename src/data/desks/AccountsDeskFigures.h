// What the documents page's accounts desks show beside each record: a
// recurring schedule's amount with tax and its contract text, and a supplier
// request's quotes side by side with the winning one. The desks, the award
// and the bid matrix read one rule from here.
#pragma once

#include <QLocale>
#include <QString>

namespace solvanta {

struct FranchiseRoyaltyContract;
struct IspFiberSubscriber;
struct PropertyLeaseUnit;
struct RecurringSchedule;
struct SecurityGuardPostContract;
struct StatutoryFiscalQueueEntry;
struct UtilitySubMeter;
struct SupplierRfq;

// The sum over the schedule's lines of net plus tax: what each run invoices.
double recurringScheduleAmount(const RecurringSchedule &schedule);
// The notes, else the first line's name, else "Recurring Retainer".
QString recurringContractText(const RecurringSchedule &schedule);
// The next run date, " (PAUSED)" after it when the schedule does not run.
QString recurringNextRunText(const RecurringSchedule &schedule);

// The first of the lowest quotes above 0.0005, or -1 when no bid has one.
int rfqBestBid(const SupplierRfq &rfq);
bool rfqHasBestBid(const SupplierRfq &rfq);
// "Pembe Ltd: KES 745.00 (3d) · …" in stored order.
QString rfqQuotesText(const SupplierRfq &rfq);
// The winner's name, a new line and its total for the quantity ("—" without one).
QString rfqBestText(const SupplierRfq &rfq);
bool rfqAwarded(const SupplierRfq &rfq);
// "AWARDED · LPO-…" or "OPEN FOR AWARD".
QString rfqStatusText(const SupplierRfq &rfq);
// The item, a new line, the quantity with one decimal (no separators) and the unit.
QString rfqItemText(const SupplierRfq &rfq);

// What a reading bills: the units used at the tariff plus the standing charge.
double utilitySubMeterAmount(const UtilitySubMeter &reading);

// The month last billed with its invoice, or what a never-billed record shows.
QString rentLastBilledText(const PropertyLeaseUnit &unit);       // "2026-03 (INV-…)", "Not Billed"
QString guardLastBilledText(const SecurityGuardPostContract &post); // "2026-03 (INV-…)", "Not Billed"
QString franchiseLastBilledText(const FranchiseRoyaltyContract &contract); // "2026-03 · INV-…", "Pending"
QString fibreLastBilledText(const IspFiberSubscriber &subscriber); // "2026-03 · INV-…", the deposit receipt
QString fibreLinkText(const IspFiberSubscriber &subscriber);     // "✓ ONLINE" or "⛔ SUSPENDED"
// "✓ Transmitted & Verified" once the service confirmed it, else "⏳ Offline Queued".
QString fiscalStatusText(const StatutoryFiscalQueueEntry &entry);

} // namespace solvanta
