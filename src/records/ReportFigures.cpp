#include "records/ReportFigures.h"

#include <cmath>

namespace solvanta {

std::vector<DrawerCashLine> ZFigures::drawerCashLines() const
{
    std::vector<DrawerCashLine> lines;
    lines.push_back({QStringLiteral("Opening Till Float"), QStringLiteral("Start of Shift"), report.opening_float});
    lines.push_back({QStringLiteral("Add: Cash Sales Rung Up"),
                     cashSalesCount == 1 ? QStringLiteral("1 cash sale")
                                         : QStringLiteral("%1 cash sales").arg(cashSalesCount),
                     report.cash_sales});
    lines.push_back(
        {QStringLiteral("Add / (Less): Drawer Movements"), QStringLiteral("Float, Drops & Pay-outs"), drawerMovements});
    // Deposits and wallet top-ups taken in cash are in the drawer but are no
    // sale: the customer's money, held until spent or returned.
    if (std::abs(heldCash) > 0.005)
        lines.push_back({QStringLiteral("Add / (Less): Cash Held for Customers"),
                         QStringLiteral("Deposits & Wallet Top-Ups, less Returned"), heldCash});
    // Levies and disbursements taken in cash are owed on, not sales.
    if (std::abs(othersCash) > 0.005)
        lines.push_back({QStringLiteral("Add: Cash Collected for Others"), QStringLiteral("Levies & Disbursements Owed On"),
                         othersCash});
    lines.push_back(
        {QStringLiteral("Add: Cash Payments on Invoices"), QStringLiteral("Cash Receipts on Account"), otherDrawerCash});
    lines.push_back({QStringLiteral("Less: Cash Refunds"), QStringLiteral("Credit Notes Paid in Cash"), -cashRefunds});
    return lines;
}

} // namespace solvanta
