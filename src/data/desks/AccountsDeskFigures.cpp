/*
 * Works out amounts and display texts for accounts records such as recurring schedules, supplier
 * quotes, sub-meter readings and contracts. Each function reads one record and changes nothing, so
 * calls need no order. The texts about quotes rest on rfqBestBid, which picks the winning bid by
 * index, and the last-billed texts share one template that takes a layout and a fallback.
 */
#include "data/desks/AccountsDeskFigures.h"

#include "records/LineFigures.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/FranchiseRoyaltyContract.h"
#include "records/industry/IspFiberSubscriber.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "records/industry/SecurityGuardPostContract.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"

#include <algorithm>

#include <QStringList>

namespace solvanta {

namespace {

const QLocale &english()
{
    // Fixed to English so figures don't follow the machine's settings: 1234.5 with two decimals
    // reads "1,234.50" everywhere. Built once, on first use.
    static const QLocale locale(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return locale;
}

} // namespace

// Sums the line totals lineFigures gives, with discount and tax rate passed in; a schedule without
// items comes to 0.
double recurringScheduleAmount(const RecurringSchedule &schedule)
{
    double amount = 0;
    for (const DocumentLineItem &item : schedule.items)
        amount += lineFigures(item.qty, item.unit_price, item.discount_percent, item.tax_rate).total;
    return amount;
}

QString recurringContractText(const RecurringSchedule &schedule)
{
    // Notes of nothing but spaces count as none, so the first item's name stands in for them.
    const QString notes = schedule.notes.trimmed();
    if (!notes.isEmpty()) return notes;
    return schedule.items.isEmpty() ? QStringLiteral("Recurring Retainer") : schedule.items.first().name;
}

QString recurringNextRunText(const RecurringSchedule &schedule)
{
    return schedule.next_run_date + (schedule.is_active ? QString() : QStringLiteral(" (PAUSED)"));
}

// Gives an index into rfq.bids, or -1 when no bid qualifies, so callers must test it before
// indexing. Quotes of 0, 95, 120 and 95 give 1.
int rfqBestBid(const SupplierRfq &rfq)
{
    int best = -1;
    double cost = 1e18;
    for (int i = 0; i < rfq.bids.size(); ++i) {
        // A quote left at zero is no offer; without the lower bound it would win as the cheapest.
        const double quoted = rfq.bids[i].quoted_unit_cost;
        // Strictly lower: of equal quotes the earlier supplier keeps the award.
        if (quoted > 0.0005 && quoted < cost) {
            cost = quoted;
            best = i;
        }
    }
    return best;
}

bool rfqHasBestBid(const SupplierRfq &rfq) { return rfqBestBid(rfq) >= 0; }

// Lists every bid in stored order, including zero quotes that rfqBestBid passes over.
QString rfqQuotesText(const SupplierRfq &rfq)
{
    QStringList quotes;
    for (const SupplierRfqBid &bid : rfq.bids)
        quotes << QStringLiteral("%1: %2 %3 (%4d)")
                      .arg(bid.vendor_name, rfq.currency, english().toString(bid.quoted_unit_cost, 'f', 2))
                      .arg(bid.delivery_days);
    return quotes.join(QStringLiteral(" · "));
}

QString rfqBestText(const SupplierRfq &rfq)
{
    const int best = rfqBestBid(rfq);
    if (best < 0) return QStringLiteral("—");
    const SupplierRfqBid &bid = rfq.bids[best];
    // The unit quote times the requested quantity: 95 for 20 units shows "1,900.00 total".
    return QStringLiteral("%1\n%2 %3 total")
        .arg(bid.vendor_name, rfq.currency, english().toString(bid.quoted_unit_cost * rfq.requested_qty, 'f', 2));
}

bool rfqAwarded(const SupplierRfq &rfq) { return rfq.status == QLatin1String("awarded"); }

QString rfqStatusText(const SupplierRfq &rfq)
{
    if (rfqAwarded(rfq)) return QStringLiteral("AWARDED · ") + rfq.awarded_lpo_number;
    return QStringLiteral("OPEN FOR AWARD");
}

QString rfqItemText(const SupplierRfq &rfq)
{
    return rfq.item_name + QLatin1Char('\n') + QString::number(rfq.requested_qty, 'f', 1) + QLatin1Char(' ') +
           rfq.unit;
}

double utilitySubMeterAmount(const UtilitySubMeter &reading)
{
    // A reading below the previous one counts as no use, but the standing charge stays due. From
    // 120 to 150 at 20 a unit plus 100 gives 700; from 120 to 110 gives 100.
    return std::max(0.0, reading.current_reading - reading.previous_reading) * reading.tariff_per_unit +
           reading.standing_service_charge;
}

namespace {

// "month (INV-…)" or "month · INV-…" once billed, else `never`.
template <class Record> QString lastBilled(const Record &r, bool bracketed, const QString &never)
{
    // The month alone decides whether the record counts as billed; the invoice number isn't
    // checked.
    if (r.last_billed_year_month.isEmpty()) return never;
    return bracketed ? r.last_billed_year_month + QStringLiteral(" (") + r.last_invoice_doc_number + QLatin1Char(')')
                     : r.last_billed_year_month + QStringLiteral(" · ") + r.last_invoice_doc_number;
}

} // namespace

QString rentLastBilledText(const PropertyLeaseUnit &unit)
{
    return lastBilled(unit, true, QStringLiteral("Not Billed"));
}

QString guardLastBilledText(const SecurityGuardPostContract &post)
{
    return lastBilled(post, true, QStringLiteral("Not Billed"));
}

QString franchiseLastBilledText(const FranchiseRoyaltyContract &contract)
{
    return lastBilled(contract, false, QStringLiteral("Pending"));
}

QString fibreLastBilledText(const IspFiberSubscriber &subscriber)
{
    // Before the first billing the deposit receipt's number is shown, which leaves the text empty
    // if there is none.
    return lastBilled(subscriber, false, subscriber.initial_deposit_receipt_doc);
}

QString fibreLinkText(const IspFiberSubscriber &subscriber)
{
    // Any status but "active_online", an empty one included, reads as suspended.
    return subscriber.status == QLatin1String("active_online") ? QStringLiteral("✓ ONLINE")
                                                                : QStringLiteral("⛔ SUSPENDED");
}

QString fiscalStatusText(const StatutoryFiscalQueueEntry &entry)
{
    // Likewise, every status except "transmitted_verified" shows as still queued.
    return entry.status == QLatin1String("transmitted_verified") ? QStringLiteral("✓ Transmitted & Verified")
                                                                  : QStringLiteral("⏳ Offline Queued");
}

} // namespace solvanta
