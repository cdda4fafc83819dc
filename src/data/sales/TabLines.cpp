/*
 * Turns cart lines into tab order lines and back, and takes sold goods off a tab by quantity. The
 * two directions are tied by a JSON key: cartLineFromTab writes it into handoff_line, and
 * tabSpaceLabel and takeTabLines read it back through lineObject. The functions keep no state
 * between calls. Only takeTabLines changes a tab, and it does so in the caller's object, leaving
 * storage to the caller. The floor figures are sums over the per-tab helpers.
 */
#include "data/sales/TabLines.h"

#include "data/sales/CartHandoffs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace solvanta {

namespace {

// Serves as the tolerance for unit prices as well as quantities: a quantity at or below it counts
// as nothing left, and prices closer than it count as equal.
constexpr double kQtyEpsilon = 0.005;

// The words that send a line to the bar when the station is left to the till.
constexpr const char *kBarWords[] = {"soda",   "juice",  "water",     "beer",     "wine",
                                     "whisky", "gin",    "vodka",     "cocktail", "drink",
                                     "tea",    "coffee", "milkshake", "cider",    "tusker"};

QJsonObject lineObject(const CartLine &line)
{
    // Text that is empty or not a JSON object yields an empty object, so later lookups give an
    // empty string, zero or false.
    return QJsonDocument::fromJson(line.handoff_line.toUtf8()).object();
}

// Whether a stored tab line is the one a cart line was loaded from. Printing
// a ticket after the bill was loaded does not make it another line.
bool sameLine(const KitchenOrderLine &stored, const QJsonObject &wanted)
{
    return stored.item_id == wanted.value(QLatin1String("item_id")).toString() &&
           stored.name == wanted.value(QLatin1String("name")).toString() &&
           stored.notes == wanted.value(QLatin1String("notes")).toString() &&
           std::abs(stored.unit_price - wanted.value(QLatin1String("unit_price")).toDouble()) < kQtyEpsilon;
}

} // namespace

QString tabStationFor(const QString &productName, const QString &choice)
{
    if (choice == QLatin1String("kitchen") || choice == QLatin1String("bar")) return choice;
    const QString name = productName.toLower();
    for (const char *word : kBarWords)
        if (name.contains(QLatin1String(word))) return QStringLiteral("bar");
    return QStringLiteral("kitchen");
}

KitchenOrderLine tabLineFromCart(const CartLine &line, const QString &stationChoice, const QString &notes)
{
    KitchenOrderLine out;
    out.item_id = line.item.id;
    out.name = line.displayName();
    out.unit = line.item.unit.isEmpty() ? QStringLiteral("pcs") : line.item.unit;
    out.qty = line.qty;
    // The discount is folded into the price, as no percentage is passed on to the order line: 200
    // less 10 percent is stored as 180.
    out.unit_price = line.effectiveUnitPrice() * (1.0 - line.discount_percent / 100.0);
    out.tax_rate = line.item.is_taxable ? line.item.tax_rate : 0.0;
    out.station = tabStationFor(line.item.name, stationChoice);
    out.kot_printed = false;
    out.notes = notes.trimmed();
    return out;
}

CartLine cartLineFromTab(const HospitalityTab &tab, const KitchenOrderLine &line, double qty,
                         const InventoryItem *stored, bool split)
{
    CartLine out;
    if (stored) {
        out.item = *stored;
    } else {
        out.item.id = line.item_id;
        out.item.tenant_id = tab.tenant_id;
        out.item.name = line.name;
        out.item.unit = line.unit;
        out.item.track_inventory = false;
    }
    // Written over a copied product too, so the line carries the price and tax it had on the tab,
    // not those the product has now.
    out.item.unit_price = line.unit_price;
    out.item.wholesale_min_qty = 0;
    out.item.tax_rate = line.tax_rate;
    out.item.is_taxable = line.tax_rate > 0.001;
    out.qty = qty;
    out.handoff_kind = QString::fromLatin1(kHandoffTab);
    out.handoff_id = tab.id;
    // sameLine compares the first four values with the stored tab line, so a key renamed or
    // dropped here would stop takeTabLines from finding that line; space and split only serve the
    // label.
    QJsonObject key{{QStringLiteral("item_id"), line.item_id},
                    {QStringLiteral("name"), line.name},
                    {QStringLiteral("notes"), line.notes},
                    {QStringLiteral("unit_price"), line.unit_price},
                    {QStringLiteral("space"), tab.space_name}};
    if (split) key.insert(QStringLiteral("split"), true);
    out.handoff_line = QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
    return out;
}

QString tabSpaceLabel(const CartLine &line)
{
    if (line.handoff_kind != QLatin1String(kHandoffTab)) return {};
    const QJsonObject key = lineObject(line);
    const QString space = key.value(QLatin1String("space")).toString();
    if (space.isEmpty() || !key.value(QLatin1String("split")).toBool()) return space;
    return space + QStringLiteral(" (Split)");
}

double tabRunningBill(const HospitalityTab &tab)
{
    double bill = 0;
    // Tax comes on top of the price: 2 at 100 with 16 percent tax add 232.
    for (const KitchenOrderLine &l : tab.items)
        bill += l.qty * l.unit_price * (1.0 + l.tax_rate / 100.0);
    return bill;
}

int tabPendingLines(const HospitalityTab &tab)
{
    int pending = 0;
    for (const KitchenOrderLine &l : tab.items)
        if (!l.kot_printed) ++pending;
    return pending;
}

bool tabOccupied(const HospitalityTab &tab)
{
    return !tab.items.isEmpty() || tab.status == QLatin1String("occupied");
}

HospitalityFloorFigures hospitalityFloorFigures(const std::vector<HospitalityTab> &tabs)
{
    HospitalityFloorFigures f;
    f.spaces = int(tabs.size());
    for (const HospitalityTab &t : tabs) {
        if (tabOccupied(t)) ++f.occupied;
        f.openValue += tabRunningBill(t);
        f.unprinted += tabPendingLines(t);
    }
    return f;
}

bool takeTabLines(HospitalityTab &tab, const std::vector<const CartLine *> &lines, const QString &now,
                  QString *why)
{
    // Quantities are taken from a copy, so the early return below leaves the tab as it was even
    // when earlier cart lines were already matched.
    QList<KitchenOrderLine> items = tab.items;
    for (const CartLine *line : lines) {
        const QJsonObject wanted = lineObject(*line);
        double left = line->qty;
        for (KitchenOrderLine &stored : items) {
            if (left <= kQtyEpsilon) break;
            if (stored.qty <= kQtyEpsilon || !sameLine(stored, wanted)) continue;
            // A wanted 3 against two matching lines of 2 takes 2, then 1, and leaves 1 on the
            // second; another cart line with the same key then starts from that 1.
            const double taken = std::min(left, stored.qty);
            stored.qty -= taken;
            left -= taken;
        }
        if (left > kQtyEpsilon) {
            if (why)
                *why = QStringLiteral("%1 is no longer on %2's bill; load the bill again.")
                           .arg(wanted.value(QLatin1String("name")).toString(), tab.space_name);
            return false;
        }
    }
    QList<KitchenOrderLine> kept;
    for (const KitchenOrderLine &l : std::as_const(items))
        if (l.qty > kQtyEpsilon) kept.append(l);
    tab.items = kept;
    tab.updated_at = now;
    // The status must be reset as well, since tabOccupied counts an empty tab with status
    // "occupied" as taken.
    if (tab.items.isEmpty()) {
        tab.guest_name.clear();
        tab.guest_phone.clear();
        tab.waiter_name.clear();
        tab.status = QStringLiteral("available");
    }
    return true;
}

} // namespace solvanta
