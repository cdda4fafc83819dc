#pragma once

// What a document's row in a QuickBooks file cannot say by itself: the kind
// of document it was, its status and the moment it was made. A paid invoice
// goes out as a cash sale, an unpaid one as an invoice, and the files carry
// a day without its time. So the exports add these to the row's memo, a
// field every reader of the file keeps as text, in a bracket at its end:
//
//     Changed mind [Solvanta Desk: invoice, unpaid, 2027-01-03T06:00:00.000Z]
//
// and our import takes the bracket off again and gives the document back
// its kind, status and time.

#include <QString>

namespace solvanta {

struct FinancialDocument;

// The memo of the split that holds a sale's refundable deposit, as our
// export writes it: money held for the customer that is no wallet top-up, so
// a receipt of a deposit alone stays a sale of nothing, not a top-up.
inline constexpr char kDepositHeldMemo[] = "Refundable deposit held";

// The memo of the split that holds a receipt's money paid ahead (a prepaid
// pass, a retainer): owed to the customer in work until it is earned, which
// the receipt's own journal posts and the document itself does not.
inline constexpr char kPaidAheadMemo[] = "Paid ahead, held until earned";
// The memo of the split of a deposit handed back.
inline constexpr char kDepositReturnedMemo[] = "Refundable deposit returned";
// The memo of an invoice's split of what a customer credit note paid on it
// (still owed until the note's own transaction takes it off), followed by
// ": " and the note's number.
inline constexpr char kSetOffByCreditNoteMemo[] = "Set off by credit note";

// Such a memo may go on with ": " and the name of the document's line that
// holds the money ("Refundable deposit held: Security Deposit (RNT-0001)"),
// so the line comes back under its own name.
QString heldMemo(const char *memo, const QString &lineName);
// Whether `text` is that memo (with a line's name or without), and the
// line's name it gives (empty when none).
bool isHeldMemo(const QString &text, const char *memo, QString *lineName = nullptr);

struct DocumentMark {
    QString docType;
    QString status;
    QString createdAt; // as stored: ISO 8601, UTC
};

// `memo` with the document's mark after it (one space between).
QString withDocumentMark(const QString &memo, const FinancialDocument &doc);

// Takes a mark off the end of `memo` into `mark`; false, with `memo` as it
// was, when the memo ends in none that reads whole (a known kind and status,
// a moment that parses).
bool takeDocumentMark(QString *memo, DocumentMark *mark);

// The same for a bill or expense, which the files write as a bill while it
// is owed and as a cheque once paid: its kind, status and due day.
//
//     [Solvanta Desk: bill, partial, 2027-02-02]
struct ExpenseBill;
struct BillMark {
    QString recordType;
    QString status;
    QString dueDate; // yyyy-MM-dd
};
QString withBillMark(const QString &memo, const ExpenseBill &bill);
bool takeBillMark(QString *memo, BillMark *mark);

} // namespace solvanta
