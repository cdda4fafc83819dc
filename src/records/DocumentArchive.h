// What the documents archive reads of a business's documents without opening
// their sealed columns, and the figures its cards show; apart from the table
// owner so that the pages' headers stay light.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace solvanta {

struct FinancialDocument;

// Fills the document's subtotal, tax total and grand total from its lines
// (tax-exclusive prices, each line's discount off its gross), rounded to the
// document currency's minor unit.
void fillDocumentTotals(FinancialDocument &doc);

// One document as the archive lists, filters and sorts it: plain columns only.
struct DocumentArchiveEntry {
    QString id;
    QString doc_type;
    QString doc_number;
    QString status;
    QString currency;
    QString created_at;
    QString updated_at;
    double grand_total = 0;
    double amount_paid = 0; // as FinancialDocument::amountPaid counts it
    double balance_due = 0; // as FinancialDocument::balanceDue counts it
    bool signed_fiscally = false; // its metadata holds a fiscal control code (kept plain)
};

// The sealed texts the archive searches, opened for one document.
struct DocumentArchiveText {
    QString id;
    QString party; // customer_name
    QString notes;
    bool signedFiscally = false; // its metadata holds a fiscal control code
};

// The archive's cards. Amounts are added as stored, whatever each
// document's currency.
struct DocumentArchiveFigures {
    double paidTotal = 0;     // paid documents and receipts, and what partial ones took
    double openTotal = 0;     // what unpaid and partial documents still owe
    double lpoQuoteTotal = 0; // purchase orders and quotations not void
    int count = 0;            // every document, void ones and statements included
};

// A change stamp of the documents table: equal stamps mean no row moved.
struct DocumentArchiveStamp {
    quint64 generation = 0;
    qint64 dataVersion = 0;
    qint64 changes = 0;
    qint64 deletes = 0;
    bool valid = false;

    bool operator==(const DocumentArchiveStamp &o) const
    {
        return valid && o.valid && generation == o.generation && dataVersion == o.dataVersion &&
               changes == o.changes;
    }
    // No row can have left the table since `earlier`.
    bool nothingDeletedSince(const DocumentArchiveStamp &earlier) const
    {
        return valid && earlier.valid && generation == earlier.generation &&
               dataVersion == earlier.dataVersion && deletes == earlier.deletes;
    }
};

// A financial statement as it is archived: its kind key ("trial_balance",
// "balance_sheet", …), the report's title and period label, and the period
// the statement covers, which viewing it later rebuilds.
struct StatementSnapshot {
    QString kind;
    QString title;
    QString periodLabel;
    QDate periodFrom;
    QDate periodTo;
};

} // namespace solvanta
