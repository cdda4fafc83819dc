// How the desks reach the till without knowing its page: a desk hands work
// to the cart (one line carrying what it settles), and the till opens desks
// it does not build itself through the launcher the shell gives it.
#pragma once

#include "records/CartLine.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace solvanta {

struct HospitalityTab;
class VaultDatabase;

// A payment of the cart that is one known tender, as a plan's deposit takes it.
struct TillDeposit {
    QString method; // "M-Pesa", "Cash", "Card" or "Bank Transfer"
    QString reference;
    double amount = 0;
};

// Who the handed-off work is for; empty texts leave the till's fields alone.
struct TillCustomer {
    QString name;
    QString phone;
    bool replacePhone = false; // put the phone even when empty
    QString salesRepId;        // selected when the till lists that rep
};

class TillCart {
public:
    virtual ~TillCart() = default;
    virtual const std::vector<CartLine> &tillCartLines() const = 0;
    // What the cart costs after its promotions and loyalty, never below 0.
    virtual double tillAmountDue() const = 0;
    // The customer the till has typed in.
    virtual TillCustomer tillCustomer() const = 0;
    // Adds the line and puts the customer on the sale. False, with why, when
    // the cart cannot change now or already carries the same hand-off.
    virtual bool takeHandoffLine(const CartLine &line, const TillCustomer &customer, QString *why) = 0;
    // Empties the cart after its goods went elsewhere (a layaway plan).
    virtual void emptyTillCart() = 0;
    // What the customer has paid, or may have paid, for the cart ("KES 300.00
    // by M-Pesa (REF)"); empty when nothing. A cart with a payment is not
    // moved where the payment cannot follow.
    virtual QString tillPaymentHeld() { return QString(); }
    // The cart's payment as one deposit: a tender the customer is known to
    // have paid (a single one, or the M-Pesa share of a split). False when
    // nothing is paid, a prompt has no final answer, or the payment is of
    // several tenders.
    virtual bool tillPaymentAsDeposit(TillDeposit *deposit)
    {
        Q_UNUSED(deposit)
        return false;
    }
    // Empties the cart after its goods went onto a plan that took its
    // payment as the deposit: the payment is the plan's now, not let go.
    virtual void emptyTillCartIntoPlan() { emptyTillCart(); }
    // Before the cart's goods leave for somewhere its payment does not go:
    // true when nothing is paid for it, or the cashier, told "Customer Has
    // Already Paid" and `consequence`, goes on.
    virtual bool mayTillCartLeave(const QString &consequence)
    {
        Q_UNUSED(consequence)
        return true;
    }
    // Whether the till has a messaging gateway to send through.
    virtual bool hasTillMessaging() const = 0;
    // Sends a WhatsApp message through the till's messaging gateway (its
    // click-to-chat link when no Cloud API keys are set); `done` hears the
    // gateway's answer: sent (with its reference, "Opened in WhatsApp" for
    // the link) or not (with why). False, and `done` never runs: the till
    // has no gateway.
    virtual bool sendTillWhatsApp(const QString &phone, const QString &message,
                                  std::function<void(bool sent, const QString &reference, const QString &error)> done) = 0;
    // The cart replaced by lines of a running tab (its bill, or part of it)
    // with the guest on the sale. False, with why, when the cart cannot change.
    virtual bool replaceTillCart(const std::vector<CartLine> &lines, const TillCustomer &customer,
                                 QString *why) = 0;
    // The sale started afresh after its goods went onto a tab: the cart, the
    // customer, the promotion code and the draft cleared.
    virtual void clearTillSale() = 0;
    // The Tables button's count read again.
    virtual void refreshTillTables() = 0;
    // The tab's kitchen and bar ticket: asks where to save it (proposing
    // KOT_<space>_<time>.pdf in the documents folder) and writes it. The
    // file written; empty when cancelled, no line qualifies or it failed.
    virtual QString printTillOrderTicket(const HospitalityTab &tab, QWidget *parent) = 0;
};

// The desks the shell can open from a page: `has` tells whether a desk of
// that name is built, `open` runs it through its rights check.
struct DeskLauncher {
    std::function<bool(const QString &name)> has;
    std::function<void(QWidget *owner, VaultDatabase *vault, const QString &name)> open;
};

} // namespace solvanta
