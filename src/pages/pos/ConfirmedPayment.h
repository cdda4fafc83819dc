// A payment the customer made for a cart whose sale is not stored yet (the
// storing failed, or the cart was held or handed over first). It stays with
// the cart, so that completing the sale stores it with this payment instead
// of asking the customer again. The till keeps it in the cart's draft and in
// a held cart's JSON under "confirmed_payment"; an empty reference means none.
// It remembers the goods it paid for: the sale is stored with it only when
// the cart holds those goods, or the cashier chose to apply it to the cart.
#pragma once

#include "records/RecordFields.h"

namespace solvanta {

struct ConfirmedPayment {
    SOLVANTA_RECORD(ConfirmedPayment)

    QString method;      // the tender it settles: "M-Pesa", "M-Pesa Manual", "Split"
    QString reference;   // the M-Pesa reference (a split's M-Pesa leg's)
    QString mpesa_mode;  // "stk" or "manual"
    QString mpesa_phone; // international form
    bool typed_code = false; // the cashier typed the code from the customer's SMS
    double amount = 0;       // the amount due it paid
    QString currency;
    QJsonArray split_tenders;
    double cash_tendered = 0;
    double change_due = 0;
    // The goods it paid for, as the cart held them then: [{"key", "qty"}]
    // with each line's identity (product, variant, serials, handed-over
    // work) and the quantity of it.
    QJsonArray paid_lines;

    bool isEmpty() const { return reference.trimmed().isEmpty(); }
};

SOLVANTA_RECORD_FIELDS(ConfirmedPayment,
    field("method", &ConfirmedPayment::method),
    field("reference", &ConfirmedPayment::reference),
    field("mpesa_mode", &ConfirmedPayment::mpesa_mode),
    field("mpesa_phone", &ConfirmedPayment::mpesa_phone),
    field("typed_code", &ConfirmedPayment::typed_code),
    field("amount", &ConfirmedPayment::amount),
    field("currency", &ConfirmedPayment::currency),
    field("split_tenders", &ConfirmedPayment::split_tenders),
    field("cash_tendered", &ConfirmedPayment::cash_tendered),
    field("change_due", &ConfirmedPayment::change_due),
    field("paid_lines", &ConfirmedPayment::paid_lines))

} // namespace solvanta
