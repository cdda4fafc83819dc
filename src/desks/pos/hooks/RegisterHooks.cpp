/*
 * Carries out the actions of the till's desks: loading appointments and outwork into a sale,
 * booking, confirming and receiving them, saving promotion rules and starting layaway plans. Each
 * action takes its tenant, owner and currency from the scope and answers with a DeskReply that
 * holds the outcome and the words to show. Work to be charged goes through serviceLine and then
 * handToTill, which finds the till by casting the scope's owner. Desks opened without a till get a
 * refusal there, not a crash. Changes to stored records go through the vault, whose error text is
 * preferred over the general wording here.
 */
#include "desks/pos/hooks/RegisterHooks.h"

#include "data/VaultDatabase.h"
#include "data/sales/CartHandoffs.h"
#include "desks/engine/DeskBinding.h"
#include "desks/pos/hooks/NewLayawayPlanDialog.h"
#include "records/Accounting.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TillCart.h"

#include <QDialog>
#include <QPointer>
#include <QLocale>
#include <QRandomGenerator>
#include <QWidget>

namespace solvanta {

namespace {

// Leaves ok as a new reply has it, which callers such as appointmentToCart test as not done.
DeskReply refused(const QString &title, const QString &message)
{
    DeskReply reply;
    reply.title = title;
    reply.message = message;
    return reply;
}

// One service line carrying the work it settles when the sale is paid.
CartLine serviceLine(const DeskScope &scope, const QString &kind, const QString &id, const QString &name,
                     double price, double cost)
{
    // The id gets a prefix by kind, so appointment 17 becomes apt_17 and outwork order 17 becomes
    // out_17, and the two can lie in one cart without sharing an item id. A kind other than
    // appointment gets the outwork prefix, so a third kind would need its own. handoff_id keeps
    // the bare id, which is what leads back to the stored record.
    CartLine line;
    line.item.id =
        (kind == QLatin1String(kHandoffAppointment) ? QStringLiteral("apt_") : QStringLiteral("out_")) + id;
    line.item.tenant_id = scope.tenantId;
    line.item.name = name;
    line.item.unit = QStringLiteral("service");
    line.item.unit_price = price;
    line.item.cost_price = cost;
    line.item.is_taxable = false;
    // A service has no stock to count, so the quantity of 0 below does not mean it is sold out.
    line.item.track_inventory = false;
    line.item.is_active = true;
    line.item.stock_qty = 0;
    line.qty = 1;
    line.handoff_kind = kind;
    line.handoff_id = id;
    return line;
}

// Both failures, no till behind the desk and a line the till will not take, come back under the
// title passed in, with the reason as the message. Callers therefore replace the title when ok is
// false.
DeskReply handToTill(const DeskScope &scope, const CartLine &line, const TillCustomer &customer,
                     const QString &title, const QString &message)
{
    auto *till = dynamic_cast<TillCart *>(scope.owner);
    if (!till) return refused(title, QStringLiteral("Open this desk from the till to load it into a sale."));
    QString why;
    if (!till->takeHandoffLine(line, customer, &why)) return refused(title, why);
    DeskReply reply;
    reply.ok = true;
    // Set only once the till has the line, so a refusal leaves the desk open.
    reply.closesDesk = true;
    reply.title = title;
    reply.message = message;
    return reply;
}

} // namespace

// Gives GIFT- and eight random characters. The code is not checked against stored ones here;
// savePromotionRule does that.
QString newVoucherCode()
{
    // I, L, O, 0 and 1 are left out because they are easily confused when a code is read aloud or
    // typed from paper.
    static const char alphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    // The array ends in a null character that must not be drawn: 32 bytes give 31 characters, and
    // bounded(31) returns 0 to 30.
    constexpr int size = int(sizeof(alphabet)) - 1;
    QString code = QStringLiteral("GIFT-");
    // The system generator is used because a voucher code stands for money and should not be
    // predictable. Eight draws from 31 characters give about 850 billion codes.
    for (int i = 0; i < 8; ++i)
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return code;
}

// Only an open booking can be charged; otherwise the refusal names its number and status. The line
// is priced at the balance still due, not the full price, and carries no cost.
DeskReply appointmentToCart(VaultDatabase &, const DeskScope &scope, const ServiceAppointment &booking,
                            const DeskForm &)
{
    const QString title = QStringLiteral("Appointment Loaded to POS");
    if (!appointmentOpen(booking))
        return refused(QStringLiteral("Checkout Blocked"), booking.appointment_number +
                                                               QStringLiteral(" is ") + booking.status +
                                                               QStringLiteral("."));
    const CartLine line = serviceLine(scope, QString::fromLatin1(kHandoffAppointment), booking.id,
                                      booking.service_title + QStringLiteral(" [") +
                                          booking.appointment_number + QLatin1Char(']'),
                                      appointmentBalanceDue(booking), 0);
    TillCustomer customer{booking.customer_name, booking.customer_phone, true, booking.staff_id};
    DeskReply reply = handToTill(scope, line, customer, title,
                                 booking.customer_name + QStringLiteral(" · ") + booking.service_title);
    // The title passed down speaks of success, so it is swapped when the till refused; the till's
    // reason stays as the message.
    if (!reply.ok) reply.title = QStringLiteral("Checkout Blocked");
    return reply;
}

// A number made only of spaces counts as none. The till is tested before it is asked about
// messaging, since the owner may be another kind of window.
bool appointmentWhatsAppOffered(const ServiceAppointment &booking, QWidget *owner)
{
    auto *till = dynamic_cast<TillCart *>(owner);
    return !booking.customer_phone.trimmed().isEmpty() && till && till->hasTillMessaging();
}

DeskReply bookAppointment(VaultDatabase &vault, const DeskScope &scope, ServiceAppointment &booking,
                          const DeskForm &)
{
    QString error;
    if (!vault.saveServiceAppointment(scope.tenantId, booking, &error)) {
        // Asked only after a failed save, and only to choose the title; the save itself decides
        // whether the booking stands.
        const bool clash = vault.hasAppointmentClash(scope.tenantId, booking);
        return refused(clash ? QStringLiteral("Double-Booking Conflict") : QStringLiteral("Booking Blocked"),
                       error.isEmpty() ? QStringLiteral("Unable to save appointment.") : error);
    }
    DeskReply reply;
    reply.ok = true;
    reply.title = QStringLiteral("Appointment Booked — ") + booking.appointment_number;
    reply.message = booking.appointment_date + QLatin1Char(' ') + booking.start_time;
    return reply;
}

DeskReply confirmAppointmentByWhatsApp(VaultDatabase &vault, const DeskScope &scope,
                                       const ServiceAppointment &booking, const DeskForm &)
{
    auto *till = dynamic_cast<TillCart *>(scope.owner);
    // The six values go in through a single arg call, so a percent sign in a name or service title
    // is not taken for a place mark.
    const QString message = QStringLiteral("Hello %1, your appointment (%2 — %3) with %4 is confirmed for %5 at %6.")
                                .arg(booking.customer_name, booking.appointment_number, booking.service_title,
                                     vault.loadTenantProfile().name, booking.appointment_date, booking.start_time);
    // The toast waits for the gateway's answer: it says sent only once the
    // message went (or the chat link opened), and why not when it did not.
    QPointer<QWidget> dialog(scope.dialog);
    // The answer can come after the desk or the till page is closed. These pointers turn null when
    // their widget is deleted, so the callback can test them.
    QPointer<QWidget> page(scope.owner);
    // Copied because the booking is only a reference and may be gone when the callback runs.
    const QString number = booking.appointment_number;
    const QString phone = booking.customer_phone;
    const bool asked = till && till->sendTillWhatsApp(
                                   booking.customer_phone, message,
                                   [dialog, page, number, phone](bool sent, const QString &reference,
                                                                 const QString &error) {
                                       // The toast goes to the desk while it is still on screen,
                                       // otherwise to the page behind it. With neither left, the
                                       // answer is dropped.
                                       QWidget *where = dialog && dialog->isVisible() ? dialog.data() : page.data();
                                       if (!where) return;
                                       if (!sent)
                                           showToast(where, QStringLiteral("Confirmation Not Sent — ") + number,
                                                     error, true);
                                       else if (reference == QLatin1String("Opened in WhatsApp"))
                                           showToast(where, reference, phone, false);
                                       else
                                           showToast(where, QStringLiteral("Confirmation Sent — ") + number, phone,
                                                     false);
                                   });
    if (!asked)
        return refused(QStringLiteral("WhatsApp Not Set Up"),
                       QStringLiteral("The till has no messaging gateway; nothing was sent."));
    // Handed to the gateway: nothing to say until it answers.
    DeskReply reply;
    // ok with no title or message; the callback brings the result later.
    reply.ok = true;
    return reply;
}

DeskReply outworkToCart(VaultDatabase &, const DeskScope &scope, const ExternalOutworkOrder &order,
                        const DeskForm &)
{
    // Work still with the specialist cannot be charged, so only this one status is let through.
    if (order.status != QLatin1String("returned_ready"))
        return refused(QStringLiteral("Load Blocked"),
                       order.outwork_number + QStringLiteral(" has not come back from the specialist yet."));
    // The customer's charge is the price and the vendor's charge the cost: 1,500 charged on work
    // costing 900 leaves 600 on the line.
    const CartLine line = serviceLine(scope, QString::fromLatin1(kHandoffOutwork), order.id,
                                      order.item_or_work_description + QStringLiteral(" [") +
                                          order.outwork_number + QLatin1Char(']'),
                                      order.customer_charge, order.vendor_cost);
    TillCustomer customer{order.customer_name, order.customer_phone, false, QString()};
    DeskReply reply = handToTill(scope, line, customer, QStringLiteral("Outwork Order Loaded to POS"),
                                 order.outwork_number + QStringLiteral(" · ") + order.customer_name);
    // As with appointments, the success title must not stand over a refusal.
    if (!reply.ok) reply.title = QStringLiteral("Load Blocked");
    return reply;
}

DeskReply receiveOutworkOrder(VaultDatabase &vault, const DeskScope &scope, const ExternalOutworkOrder &order,
                              const DeskForm &)
{
    ExpenseBill bill;
    QString error;
    DeskReply reply;
    reply.ok = vault.receiveExternalOutworkOrder(scope.tenantId, order.id, &bill, &error);
    if (!reply.ok)
        return refused(QStringLiteral("Receipt Blocked"),
                       error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    reply.title = QStringLiteral("Outwork Returned — ") + order.outwork_number;
    // An empty reference means there is no vendor bill to name, so the message speaks only of
    // collection.
    reply.message = bill.ref_number.isEmpty() ? QStringLiteral("Ready for customer collection")
                                              : QStringLiteral("Posted Vendor A/P ") + bill.ref_number;
    return reply;
}

// Completes the rule before storing it: a code in capitals, a title, an opening balance and, where
// none was typed, a code. The rule is changed in place, so the caller sees what was filled in.
DeskReply savePromotionRule(VaultDatabase &vault, const DeskScope &scope, PromoVoucherRule &rule,
                            const DeskForm &form)
{
    const QString kindCaption = form.label(0);
    rule.code = rule.code.toUpper();
    if (rule.title.isEmpty()) rule.title = kindCaption;
    // Only a voucher is spent down, so it starts with its full value: one worth 500 gets a balance
    // of 500, while other kinds get 0.
    rule.remaining_balance = rule.rule_type == QLatin1String("voucher") ? rule.value : 0.0;
    const bool automatic =
        rule.rule_type == QLatin1String("bogo") || rule.rule_type == QLatin1String("happy_hour");
    // An automatic rule without a code of its own takes its kind in capitals.
    const bool codeIsKind = rule.code.isEmpty() && automatic;
    // For example, happy_hour becomes HAPPY_HOUR. The flag above is worked out first, because
    // after this line the code is no longer empty and the reply could not tell it from a typed
    // one.
    if (codeIsKind) rule.code = rule.rule_type.toUpper();

    DeskReply reply;
    QString error;
    if (!rule.code.isEmpty()) {
        reply.ok = vault.savePromoVoucherRule(scope.tenantId, rule, &error);
    } else {
        // A drawn code can meet one in use: draw again rather than refuse the cashier.
        const std::vector<PromoVoucherRule> stored = vault.loadPromoVoucherRules(scope.tenantId);
        // Letter case is ignored, so a stored code in small letters also counts as in use.
        const auto taken = [&](const QString &code) {
            for (const PromoVoucherRule &r : stored)
                if (r.code.compare(code, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // The stored rules are read once before the loop; each further round costs only another
        // draw and a search through that list.
        do {
            rule.code = newVoucherCode();
        } while (taken(rule.code));
        reply.ok = vault.savePromoVoucherRule(scope.tenantId, rule, &error);
    }
    if (!reply.ok)
        return refused(QStringLiteral("Rule Blocked"),
                       error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    // The kind as the form offered it, not its stored key (nor the code made of it).
    reply.title = QStringLiteral("Rule Saved — ") + (codeIsKind ? kindCaption : rule.code);
    // A rule left without a title has the kind as its title; naming the kind again in brackets
    // would only repeat it.
    reply.message = rule.title == kindCaption ? rule.title
                                              : rule.title + QStringLiteral(" (") + kindCaption + QLatin1Char(')');
    return reply;
}

// The plan and form passed in are not used: the dialog gathers, checks and stores everything
// itself, and this only runs it and reports.
DeskReply startLayawayPlan(VaultDatabase &vault, const DeskScope &scope, LayawayPlan &, const DeskForm &)
{
    NewLayawayPlanDialog dialog(vault, scope, scope.dialog);
    DeskReply reply;
    // Runs through the scope's questions object when there is one, so whoever supplied it controls
    // how the dialog is run; otherwise it opens as an ordinary modal dialog.
    const int result = scope.questions ? scope.questions->runDialog(&dialog) : dialog.exec();
    // Closing the dialog without a plan is reported as cancelled, not refused: failed attempts
    // have already been explained by toasts inside it.
    if (result != QDialog::Accepted || !dialog.created()) {
        reply.cancelled = true;
        return reply;
    }
    // Refers to the dialog's own copy, so the texts must be taken into the reply before the dialog
    // goes out of scope.
    const LayawayPlan &plan = dialog.plan();
    reply.ok = true;
    reply.title = QStringLiteral("Lipa Mdogo Mdogo Created — ") + plan.plan_number;
    reply.message = plan.customer_name + QStringLiteral(" · Deposit ") + scope.currency + QLatin1Char(' ') +
                    deskMoney(dialog.deposit(), 2, scope.locale);
    return reply;
}

} // namespace solvanta
