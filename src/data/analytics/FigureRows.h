// What the figures read of a document without opening it: its plain columns,
// and whether a schedule carries its revenue (kept by the documents' owner
// beside the sealed metadata).
#pragma once

#include <QString>

namespace solvanta {

struct DocumentFigureRow {
    QString id;
    QString doc_type;
    QString status;
    QString created_at;
    double tax_total = 0;
    double grand_total = 0;
    bool deferred = false; // the metadata names a "deferred_schedule_id"
    bool walletDeposit = false; // money paid into a customer's wallet
    bool accountPayment = false; // a payment on the customer's account (isAccountPayment)
};

// A sale for the takings: a receipt, or an invoice or debit note once paid;
// never a void document, never one whose revenue a schedule carries, and
// never a wallet deposit (its revenue comes when the wallet pays for goods)
// nor a payment on the customer's account (it collects what was sold before).
bool countsAsTakings(const DocumentFigureRow &row);

} // namespace solvanta
