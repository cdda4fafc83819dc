// The goods an invoice sells leave the shelf when it is issued, as a till
// sale's do: once per invoice, with their variants, recipes and serials; a
// void puts them back. The invoice carries a mark that it took them, so a
// later save neither takes them twice nor puts back what it never took.
#pragma once

#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "vault/VaultCore.h"

#include <QString>

namespace solvanta {

// Whether a document, as it is to be saved, sells its goods now: an invoice
// that is issued (neither a draft nor void).
bool invoiceTakesStock(const FinancialDocument &doc);

// Called in the writer's scope before `doc` is written over `stored` (null:
// a new document). Takes the goods of an invoice being issued off stock
// (unless it is an issued invoice already, whose goods were settled when it
// was issued), puts back those of a marked invoice or of the till's credit
// sale being voided, and sets or clears the mark on `doc`. False with the reason when a product's stock
// could not be moved; the caller then rolls back.
bool settleInvoiceStock(WriteScope &scope, DataTables &tables, const QDate &today, FinancialDocument &doc,
                        const FinancialDocument *stored, QString *error);

} // namespace solvanta
