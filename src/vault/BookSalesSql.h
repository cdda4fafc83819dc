#pragma once

// What a document adds to the sales of its period as the books post it
// (bookSalesPart in records/BookRules.h, word for word), over a documents
// row's plain columns (`row` is "NEW", "OLD", "documents" or an alias): its
// role (1 a sale, -1 a credit note, 0 neither), the part of its grand total
// that is sales (less its deposit and another party's money), and its tax (a
// deposit and another party's money carry none).
#define SOLVANTA_BOOK_SALES_ROLE(row)                                                                        \
    "(CASE WHEN " row ".status = 'void' OR COALESCE(" row ".deferred_schedule_id, '') <> '' OR " row         \
    ".wallet_deposit <> 0 OR " row ".doc_type IN ('quote', 'delivery_note', 'purchase_order', "              \
    "'proforma_invoice', 'financial_statement', 'grn', 'payment_voucher') THEN 0 WHEN " row                  \
    ".doc_type = 'credit_note' THEN -1 WHEN " row ".doc_type IN ('receipt', 'invoice', 'debit_note') OR "     \
    row ".status = 'paid' THEN 1 ELSE 0 END)"
#define SOLVANTA_BOOK_SALES_PART(row)                                                                         \
    "(" SOLVANTA_BOOK_SALES_ROLE(row) " * (" row ".grand_total - " row ".deposit_part - " row ".others_part))"
#define SOLVANTA_BOOK_SALES_TAX(row) "(" SOLVANTA_BOOK_SALES_ROLE(row) " * " row ".tax_total)"
// The part of a documents row's grand total that no sales figure counts
// (unsoldPart in records/BookRules.h): all of money paid into a wallet; else
// the refundable deposit and another party's money.
#define SOLVANTA_UNSOLD_PART(row)                                                                             \
    "(CASE WHEN " row ".wallet_deposit <> 0 THEN " row ".grand_total ELSE " row ".deposit_part + " row           \
    ".others_part END)"
