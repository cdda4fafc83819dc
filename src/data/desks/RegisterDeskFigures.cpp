/*
 * Turns layaway plans, bookings, outwork orders and promotions into the texts and amounts shown
 * beside them. The functions change none of the records passed in, and where a rule depends on the
 * day the caller passes it as today. outworkStatusText() and promoStatusText() take their answer
 * from outworkSentOut() and promoRuleLive(), so a change to either test changes the wording with
 * it.
 */
#include "data/desks/RegisterDeskFigures.h"

#include "records/Plans.h"
#include "records/SalesModules.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

QString money(double value, int decimals)
{
    static const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return english.toString(value, 'f', decimals);
}

} // namespace

QString layawayItemsText(const LayawayPlan &plan)
{
    QStringList parts;
    // Quantities are printed without decimals. Both values go into a single arg() call, so a name
    // that itself contains %1 is left as typed.
    for (const DocumentLineItem &item : plan.items)
        parts << QStringLiteral("%1 × %2").arg(QString::number(item.qty, 'f', 0), item.name);
    QString text = parts.isEmpty() ? QStringLiteral("Installment Plan") : parts.join(QStringLiteral(", "));
    if (!plan.due_date.isEmpty()) text += QStringLiteral("\nDue: ") + plan.due_date;
    return text;
}

int layawayPaidPercent(const LayawayPlan &plan)
{
    if (plan.total_amount <= 0.001) return 100;
    const double percent = plan.amount_paid / plan.total_amount * 100.0;
    // Adding 0.5 before the cut to int rounds to the nearest whole: 2 of 3 paid is 66.67 and gives
    // 67, while 99.5 already shows 100. Clamping first keeps an overpaid plan at 100.
    return int(std::clamp(percent, 0.0, 100.0) + 0.5);
}

double layawayBalanceDue(const LayawayPlan &plan)
{
    return plan.balanceDue();
}

QList<DocumentLineItem> layawayCartLines(const std::vector<CartLine> &cart, const QDate &today)
{
    QList<DocumentLineItem> lines;
    for (const CartLine &c : cart) {
        DocumentLineItem line;
        line.item_id = c.item.id;
        line.variant_id = c.variant_id;
        line.name = c.documentLineText(today);
        line.unit = c.item.unit;
        line.qty = c.qty;
        line.unit_price = c.effectiveUnitPrice();
        line.discount_percent = c.discount_percent;
        // Goods marked not taxable get rate 0 even when the item still carries a rate.
        line.tax_rate = c.item.is_taxable ? c.item.tax_rate : 0.0;
        line.serial_numbers = c.serial_numbers;
        lines.append(line);
    }
    return lines;
}

// Without a product, item_id and tax_rate keep the defaults of a new DocumentLineItem; only the
// unit is filled in, as it is for a product stored without one.
DocumentLineItem layawayItemLine(const InventoryItem *product, const QString &name, double qty,
                                 double unitPrice)
{
    DocumentLineItem line;
    if (product) {
        line.item_id = product->id;
        line.unit = product->unit.isEmpty() ? QStringLiteral("pcs") : product->unit;
        line.tax_rate = product->is_taxable ? product->tax_rate : 0.0;
    } else {
        line.unit = QStringLiteral("pcs");
    }
    line.name = name.trimmed().isEmpty() ? QStringLiteral("Lipa Mdogo Mdogo Item") : name.trimmed();
    line.qty = qty;
    line.unit_price = unitPrice;
    line.discount_percent = 0;
    return line;
}

double layawayProposedDeposit(double price, double share)
{
    // Rounds to the nearest unit, halves away from zero: 999 at a share of 0.25 is 249.75 and
    // proposes 250.
    return std::round(price * share);
}

double appointmentBalanceDue(const ServiceAppointment &appointment)
{
    return std::max(appointment.service_price - appointment.deposit_paid, 0.0);
}

QString appointmentServiceText(const ServiceAppointment &appointment)
{
    if (appointment.staff_name.isEmpty()) return appointment.service_title;
    return appointment.service_title + QStringLiteral(" · ") + appointment.staff_name;
}

bool appointmentOpen(const ServiceAppointment &appointment)
{
    return appointment.status == QLatin1String("booked") || appointment.status == QLatin1String("checked_in");
}

double outworkMargin(const ExternalOutworkOrder &order)
{
    return order.customer_charge - order.vendor_cost;
}

QString outworkStatusText(const ExternalOutworkOrder &order)
{
    if (outworkSentOut(order)) return QStringLiteral("SENT OUT TO LAB");
    return QStringLiteral("RETURNED · ") +
           (order.bill_ref_number.isEmpty() ? QStringLiteral("Ready") : order.bill_ref_number);
}

bool outworkSentOut(const ExternalOutworkOrder &order)
{
    return order.status == QLatin1String("sent_out");
}

QString promoCodeText(const PromoVoucherRule &rule)
{
    return rule.code.isEmpty() ? QStringLiteral("AUTO") : rule.code;
}

QString promoValueText(const PromoVoucherRule &rule, const QString &currency)
{
    if (rule.rule_type == QLatin1String("voucher"))
        return QStringLiteral("%1 %2 left").arg(currency, money(rule.remaining_balance, 2));
    if (rule.rule_type == QLatin1String("bogo"))
        return QStringLiteral("Buy %1 Get %2 Free").arg(rule.buy_qty).arg(rule.free_qty);
    if (rule.rule_type == QLatin1String("fixed_code"))
        return QStringLiteral("-%1 %2").arg(currency, money(rule.value, 2));
    // Any other rule type, an unknown one included, is shown as a percentage with one decimal.
    return QStringLiteral("-%1%").arg(QString::number(rule.value, 'f', 1));
}

bool promoRuleLive(const PromoVoucherRule &rule, const QDate &today)
{
    if (!rule.is_active) return false;
    // Only the first ten characters are parsed, so a date followed by a time still reads. The
    // expiry day itself counts as live.
    const QDate expires = QDate::fromString(rule.expires_at.trimmed().left(10), Qt::ISODate);
    return !expires.isValid() || expires >= today;
}

QString promoStatusText(const PromoVoucherRule &rule, const QDate &today)
{
    return promoRuleLive(rule, today) ? QStringLiteral("ACTIVE") : QStringLiteral("EXHAUSTED");
}

} // namespace solvanta
