#pragma once

// Expenses, supplier bills and general-journal entries.

#include "RecordFields.h"

namespace solvanta {

// One row of expenses_bills: a paid expense, or a supplier bill when
// record_type is "bill". By default it posts to 6000 and is paid from 1000.
struct ExpenseBill {
    SOLVANTA_RECORD(ExpenseBill)

    QString id;
    QString tenant_id;
    QString record_type = QStringLiteral("expense");
    QString ref_number;
    QString vendor_id;
    QString vendor_name;
    QString expense_account_code = QStringLiteral("6000");
    QString expense_account_name = QStringLiteral("Rent & Lease");
    QString paid_from_account_code = QStringLiteral("1000");
    QString payment_method = QStringLiteral("Cash");
    QString status = QStringLiteral("paid"); // also "partial", "unpaid", "void"
    QString currency = QStringLiteral("KES");
    double subtotal = 0;
    double tax_amount = 0;
    double total_amount = 0;
    double amount_paid = 0;
    QString expense_date;
    QString due_date;
    QString notes;
    bool is_reconciled = false;
    QString updated_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ExpenseBill,
    field("id", &ExpenseBill::id),
    field("tenant_id", &ExpenseBill::tenant_id),
    field("record_type", &ExpenseBill::record_type),
    field("ref_number", &ExpenseBill::ref_number),
    field("vendor_id", &ExpenseBill::vendor_id),
    field("vendor_name", &ExpenseBill::vendor_name),
    field("expense_account_code", &ExpenseBill::expense_account_code),
    field("expense_account_name", &ExpenseBill::expense_account_name),
    field("paid_from_account_code", &ExpenseBill::paid_from_account_code),
    field("payment_method", &ExpenseBill::payment_method),
    field("status", &ExpenseBill::status),
    field("currency", &ExpenseBill::currency),
    field("subtotal", &ExpenseBill::subtotal),
    field("tax_amount", &ExpenseBill::tax_amount),
    field("total_amount", &ExpenseBill::total_amount),
    field("amount_paid", &ExpenseBill::amount_paid),
    field("expense_date", &ExpenseBill::expense_date),
    field("due_date", &ExpenseBill::due_date),
    field("notes", &ExpenseBill::notes),
    field("is_reconciled", &ExpenseBill::is_reconciled),
    field("updated_at", &ExpenseBill::updated_at))
// clang-format on

// One debit or credit line of a journal entry.
struct JournalLine {
    SOLVANTA_RECORD(JournalLine)

    QString account_code;
    QString account_name;
    double debit = 0;
    double credit = 0;
    QString memo;
};

// clang-format off
SOLVANTA_RECORD_TABLE(JournalLine,
    field("account_code", &JournalLine::account_code),
    field("account_name", &JournalLine::account_name),
    field("debit", &JournalLine::debit),
    field("credit", &JournalLine::credit),
    field("memo", &JournalLine::memo))
// clang-format on

// One row of journal_entries. source names what produced it: "manual",
// "stock_take", "asset_depreciation", …
struct JournalEntry {
    SOLVANTA_RECORD(JournalEntry)

    QString id;
    QString tenant_id;
    QString entry_number;
    QString entry_date; // "yyyy-MM-dd"
    QString memo;
    QString source = QStringLiteral("manual");
    QList<JournalLine> lines;
    double total_debit = 0;
    double total_credit = 0;
    bool is_reconciled = false;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(JournalEntry,
    field("id", &JournalEntry::id),
    field("tenant_id", &JournalEntry::tenant_id),
    field("entry_number", &JournalEntry::entry_number),
    field("entry_date", &JournalEntry::entry_date),
    field("memo", &JournalEntry::memo),
    field("source", &JournalEntry::source),
    field("lines", &JournalEntry::lines),
    field("total_debit", &JournalEntry::total_debit),
    field("total_credit", &JournalEntry::total_credit),
    field("is_reconciled", &JournalEntry::is_reconciled),
    field("created_at", &JournalEntry::created_at))
// clang-format on

struct FxRate {
    SOLVANTA_RECORD(FxRate)

    QString base_currency;
    QString target_currency;
    double rate = 0; // units of the target per unit of the base
    QString cached_at;
};

SOLVANTA_RECORD_FIELDS(FxRate, field("base_currency", &FxRate::base_currency),
                       field("target_currency", &FxRate::target_currency), field("rate", &FxRate::rate),
                       field("cached_at", &FxRate::cached_at))

} // namespace solvanta
