/*
 * Holds the figures of one register closure as plain data, together with the table that ties each
 * member to its text key. Totals that follow from others are stored beside them rather than worked
 * out on reading, so whoever fills the record must keep them in agreement.
 */
#pragma once

// A sealed end-of-period register report (Z report).

#include "RecordFields.h"

namespace solvanta {

struct ZReport {
    SOLVANTA_RECORD(ZReport)

    QString id;
    QString tenant_id;
    int z_seq = 1; // running number of the tenant's closures, from 1
    // Repeats z_seq as text, so the two must be set together: 7 gives "Z-0007".
    QString z_number; // "Z-" and z_seq padded to 4 digits
    QString period_start;
    QString period_end;
    QString closed_by;
    QString currency = QStringLiteral("KES");
    double opening_float = 0;
    double cash_sales = 0;
    double mpesa_sales = 0;
    double card_sales = 0;
    double bank_sales = 0;
    double gross_sales = 0;
    double discount_total = 0;
    double tax_total = 0;
    double net_sales = 0;
    double refunds_total = 0;
    int tx_count = 0;
    double expected_cash = 0;
    double counted_cash = 0;
    // Negative when the drawer is short: 4,950 counted against 5,000 expected gives -50.
    double variance_cash = 0; // counted minus expected
    double prev_grand_total = 0;
    // Grows by gross sales, not net: 100,000 before and 25,000 gross give 125,000, whatever the
    // discounts or refunds.
    double new_grand_total = 0; // prev_grand_total + gross_sales
    QString first_doc_no;
    QString last_doc_no;
    QString notes;
    QString created_at;
};

// A member added to the struct needs its own row here to be part of the table. The key is a
// separate string, so renaming a member leaves its key unchanged, while editing the string changes
// the name the field goes by.
SOLVANTA_RECORD_FIELDS(ZReport,
    field("id", &ZReport::id),
    field("tenant_id", &ZReport::tenant_id),
    field("z_seq", &ZReport::z_seq),
    field("z_number", &ZReport::z_number),
    field("period_start", &ZReport::period_start),
    field("period_end", &ZReport::period_end),
    field("closed_by", &ZReport::closed_by),
    field("currency", &ZReport::currency),
    field("opening_float", &ZReport::opening_float),
    field("cash_sales", &ZReport::cash_sales),
    field("mpesa_sales", &ZReport::mpesa_sales),
    field("card_sales", &ZReport::card_sales),
    field("bank_sales", &ZReport::bank_sales),
    field("gross_sales", &ZReport::gross_sales),
    field("discount_total", &ZReport::discount_total),
    field("tax_total", &ZReport::tax_total),
    field("net_sales", &ZReport::net_sales),
    field("refunds_total", &ZReport::refunds_total),
    field("tx_count", &ZReport::tx_count),
    field("expected_cash", &ZReport::expected_cash),
    field("counted_cash", &ZReport::counted_cash),
    field("variance_cash", &ZReport::variance_cash),
    field("prev_grand_total", &ZReport::prev_grand_total),
    field("new_grand_total", &ZReport::new_grand_total),
    field("first_doc_no", &ZReport::first_doc_no),
    field("last_doc_no", &ZReport::last_doc_no),
    field("notes", &ZReport::notes),
    field("created_at", &ZReport::created_at))

} // namespace solvanta
