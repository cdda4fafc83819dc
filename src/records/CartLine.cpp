/*
 * Prices a cart line and writes its text from the product copy the line holds. Callers take
 * effectiveUnitPrice, or a tier price instead, and pass it to figures, which the net, tax and
 * total methods all go through, so the three agree for the same price.
 */
#include "CartLine.h"

#include "ProductSale.h"

namespace solvanta {

namespace {

constexpr double kVariantPriceFloor = 0.0001;

} // namespace

double CartLine::effectiveUnitPrice() const
{
    if (!variant_id.trimmed().isEmpty() && !item.variants.isEmpty()) {
        for (const ProductVariant &v : item.variants) {
            if (v.id != variant_id) continue;
            // A variant with its own wholesale rule is settled here, and the product's rule and
            // price are not consulted.
            if (hasWholesaleRule(v.wholesale_price, v.wholesale_min_qty))
                return meetsWholesaleRule(v.wholesale_price, v.wholesale_min_qty, qty) ? v.wholesale_price
                                                                                       : v.unit_price;
            if (v.unit_price > kVariantPriceFloor) {
                // The product's wholesale price applies only when it is lower: a variant at 90
                // sells at 80 if that is the product's met wholesale price, but stays at 90 if it
                // is 95.
                if (meetsWholesaleRule(item.wholesale_price, item.wholesale_min_qty, qty) &&
                    item.wholesale_price < v.unit_price)
                    return item.wholesale_price;
                return v.unit_price;
            }
            break; // a variant without a price of its own sells at the product's
        }
    }
    if (meetsWholesaleRule(item.wholesale_price, item.wholesale_min_qty, qty)) return item.wholesale_price;
    return item.unit_price;
}

QString CartLine::displayName() const
{
    const QString variant = variant_name.trimmed();
    if (variant.isEmpty() || item.name.contains(variant_name, Qt::CaseInsensitive)) return item.name;
    return item.name + QStringLiteral(" (") + variant + QLatin1Char(')');
}

QString CartLine::documentLineText(const QDate &today) const
{
    QStringList parts;
    if (!serial_numbers.isEmpty()) parts.append(QStringLiteral("SN/IMEI: ") + serial_numbers.join(QStringLiteral(", ")));
    // QDate::addMonths falls back to the month's last day: one month from 31 January expires at
    // the end of February.
    if (item.warranty_months > 0)
        parts.append(QStringLiteral("%1m Warranty exp %2")
                         .arg(item.warranty_months)
                         .arg(today.addMonths(item.warranty_months).toString(QStringLiteral("yyyy-MM-dd"))));
    const QString name = displayName();
    if (parts.isEmpty()) return name;
    return name + QStringLiteral(" [") + parts.join(QStringLiteral(" • ")) + QLatin1Char(']');
}

LineFigures CartLine::figures(double unitPrice) const
{
    return lineFigures(qty, unitPrice, discount_percent, saleTaxRate(item));
}

double CartLine::lineNet(double unitPrice) const
{
    return figures(unitPrice).net;
}

double CartLine::lineTax(double unitPrice) const
{
    return figures(unitPrice).tax;
}

double CartLine::lineTotal(double unitPrice) const
{
    return figures(unitPrice).total;
}

} // namespace solvanta
