// The rules that move goods between the till's cart and a running tab: a
// cart line becoming an order line routed to the kitchen or the bar, a tab
// line coming back to the cart (carrying which line it is, so the sale that
// pays for it takes exactly that off the tab), the floor's figures, and the
// take itself.
#pragma once

#include "records/CartLine.h"
#include "records/TillHolds.h"

#include <QString>

#include <vector>

namespace solvanta {

// "kitchen" or "bar" for every line of a send, or "auto": a drink's name
// (soda, juice, beer, tea...) goes to the bar, anything else to the kitchen.
QString tabStationFor(const QString &productName, const QString &choice);

// The order line a cart line becomes: its price after the line discount,
// without tax tiers or promotions; tax 0 for an untaxed product.
KitchenOrderLine tabLineFromCart(const CartLine &line, const QString &stationChoice, const QString &notes);

// The cart line a tab line becomes, `qty` of it: a copy of `stored` (the
// product of that id, when there is one) priced as the tab line, else a
// product of the line's own without stock tracking. It carries the tab's id
// and the line, so the sale settles it; `split` marks a part bill.
CartLine cartLineFromTab(const HospitalityTab &tab, const KitchenOrderLine &line, double qty,
                         const InventoryItem *stored, bool split);

// The space a cart line was loaded from ("Table 4", "Table 4 (Split)");
// empty for a line of no tab.
QString tabSpaceLabel(const CartLine &line);

double tabRunningBill(const HospitalityTab &tab);
int tabPendingLines(const HospitalityTab &tab);
bool tabOccupied(const HospitalityTab &tab);

struct HospitalityFloorFigures {
    int spaces = 0;
    int occupied = 0;
    double openValue = 0;
    int unprinted = 0;
};
HospitalityFloorFigures hospitalityFloorFigures(const std::vector<HospitalityTab> &tabs);

// Takes the cart's lines of this tab off it: each wanted quantity from the
// tab's lines of the same item, name, notes and price (whether printed or
// not), in order; a line left with 0.005 or less goes. A tab left without
// lines is released (guest, phone and waiter cleared). False, with why and
// the tab unchanged, when less is on the tab than the cart sells (another
// till took it, or it moved): selling it again would bill it twice.
bool takeTabLines(HospitalityTab &tab, const std::vector<const CartLine *> &lines, const QString &now,
                  QString *why);

} // namespace solvanta
