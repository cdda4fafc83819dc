#pragma once

// A document that sells nothing whatever its kind (sellsNothing in
// records/BookRules.h): money paid into a wallet, or a payment on the
// customer's account.
#define SOLVANTA_SELLS_NOTHING(row)                                                                          \
    "(" row ".wallet_deposit <> 0 OR (" row ".doc_type = 'receipt' AND " row ".debt_repayment <> 0))"
// What a document adds to the sales of its period as the books post it
// (bookSalesPart in records/BookRules.h, word for word), over a documents
// row's plain columns (`row` is "NEW", "OLD", "documents" or an alias): its
// role (1 a sale, -1 a credit note, 0 neither), the part of its grand total
// that is sales (less its deposit and another party's money), and its tax (a
// deposit and another party's money carry none). A restore's writer works
// the same out in C++ (RunningTotalsAsWritten::addBound): a change here is
// made there too.
#define SOLVANTA_BOOK_SALES_ROLE_OF(row, sellsNoKind, sellingKind)                                             \
    "(CASE WHEN " row ".status = 'void' OR COALESCE(" row ".deferred_schedule_id, '') <> '' OR "             \
    SOLVANTA_SELLS_NOTHING(row) " OR " sellsNoKind " THEN 0 WHEN " row ".doc_type = 'credit_note' THEN -1 "    \
    "WHEN " sellingKind " OR " row ".status = 'paid' THEN 1 ELSE 0 END)"
#define SOLVANTA_BOOK_SALES_ROLE(row)                                                                        \
    SOLVANTA_BOOK_SALES_ROLE_OF(row,                                                                         \
                                row ".doc_type IN ('quote', 'delivery_note', 'purchase_order', "             \
                                    "'proforma_invoice', 'financial_statement', 'grn', 'payment_voucher')", \
                                row ".doc_type IN ('receipt', 'invoice', 'debit_note')")
// The same role for a trigger, which evaluates it over one row a firing: the
// kinds compared one by one, as a list of constants is made into a lookup
// table at each firing (the same result, NULL included).
#define SOLVANTA_BOOK_SALES_ROLE_OF_ONE_ROW(row)                                                             \
    SOLVANTA_BOOK_SALES_ROLE_OF(row,                                                                         \
                                "(" row ".doc_type = 'quote' OR " row ".doc_type = 'delivery_note' OR " row  \
                                ".doc_type = 'purchase_order' OR " row ".doc_type = 'proforma_invoice' OR "  \
                                row ".doc_type = 'financial_statement' OR " row ".doc_type = 'grn' OR " row  \
                                ".doc_type = 'payment_voucher')",                                            \
                                "(" row ".doc_type = 'receipt' OR " row ".doc_type = 'invoice' OR " row      \
                                ".doc_type = 'debit_note')")
#define SOLVANTA_BOOK_SALES_PART_OF(role, row)                                                                \
    "(" role " * (" row ".grand_total - " row ".deposit_part - " row ".others_part))"
#define SOLVANTA_BOOK_SALES_PART(row) SOLVANTA_BOOK_SALES_PART_OF(SOLVANTA_BOOK_SALES_ROLE(row), row)
#define SOLVANTA_BOOK_SALES_PART_OF_ONE_ROW(row) SOLVANTA_BOOK_SALES_PART_OF(SOLVANTA_BOOK_SALES_ROLE_OF_ONE_ROW(row), row)
#define SOLVANTA_BOOK_SALES_TAX(row) "(" SOLVANTA_BOOK_SALES_ROLE(row) " * " row ".tax_total)"
// The part of a documents row's grand total that no sales figure counts
// (unsoldPart in records/BookRules.h): all of a document that sells nothing
// (a wallet top-up, a payment on account); else the refundable deposit and
// another party's money.
#define SOLVANTA_UNSOLD_PART(row)                                                                             \
    "(CASE WHEN " SOLVANTA_SELLS_NOTHING(row) " THEN " row ".grand_total ELSE " row ".deposit_part + " row    \
    ".others_part END)"
// The columns the rules above read beside a document's kind, status,
// deferral and figures: a change of any of them moves it into or out of the
// sales, so every running total's update trigger names them.
#define SOLVANTA_SALES_RULE_COLUMNS "wallet_deposit, debt_repayment, deposit_part, others_part"
