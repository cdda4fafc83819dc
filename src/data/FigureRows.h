// What the figures read of a document without opening it whole: its plain
// columns and the two facts its sealed metadata holds for them (the amount
// recorded as paid and whether its revenue is deferred to a schedule).
#pragma once

#include <QString>

namespace solvanta {

struct DocumentFigureRow {
    QString id;
    QString doc_type;
    QString status;
    QString payment_method;
    QString created_at;
    double subtotal = 0;
    double tax_total = 0;
    double grand_total = 0;
    double recorded_paid = 0; // the metadata's "amount_paid", 0 or more
    bool deferred = false;    // the metadata names a "deferred_schedule_id"
};

// A sale for the takings: a receipt, or an invoice or debit note once paid;
// never a void document, and never one whose revenue a schedule carries.
bool countsAsTakings(const DocumentFigureRow &row);

// The part of the grand total counted as paid, as the document record counts
// it (a paid document or a receipt in full, a void one not at all, otherwise
// the amount recorded, at most the total).
double figureAmountPaid(const DocumentFigureRow &row);

// What is still owed on the document; never below 0.
double figureBalanceDue(const DocumentFigureRow &row);

} // namespace solvanta
