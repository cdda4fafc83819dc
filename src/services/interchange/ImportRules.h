// The fixed rules by which the texts of other bookkeeping programs, banks and
// mobile-money statements become this system's values: expense and account
// classes of the default chart, journal lines, amounts, dates and OFX tag
// values. Pure functions; the keyword and synonym tables live in the .cpp,
// one place each.
#pragma once

#include "records/Accounting.h"

#include <QString>

namespace solvanta {

struct LedgerAccountClass {
    QString accountType; // "Asset", "Liability", "Equity", "Income", "COGS" or "Expense"
    QString subType;
    QString codePrefix; // three digits an importer appends a running number to
};

// A free text (supplier, memo, account name) to an expense code of the
// default chart: the first keyword group it contains, else "6600".
QString classifyExpenseAccount(const QString &text);
// The default chart's name of an expense code ("6600" for any other).
QString expenseAccountName(const QString &code);
// An imported account type and name to the vault's type, sub-type and prefix.
LedgerAccountClass classifyAccountType(const QString &typeText, const QString &nameText);
// Adds one debit (positive amount) or credit line; amounts under 0.005 in
// size add nothing.
void addIifJournalLine(JournalEntry &entry, double amount, const QString &accountName, const QString &memo);

// The till or bank account a statement is booked against, by its code:
// "M-Pesa / Mobile Money Till" for 1020, else "Business Bank Account"; and the
// way an expense paid from it was paid ("M-Pesa" or "Bank Transfer").
QString bankAccountName(const QString &code);
QString bankPaymentMethod(const QString &code);
// A deposit on a bank or mobile-money statement: the account debited, product
// sales credited, both lines with `lineMemo`; source "bank_feed". The caller
// gives the id, number, date and memo.
JournalEntry bankDepositEntry(const QString &bankCode, double amount, const QString &lineMemo);

// A money text to a number. Brackets or a minus sign make it negative; a
// trailing CR or DR, currency codes and symbols, blanks and thousands commas
// are dropped. Anything else is not a clean number and reads as not ok: two
// full stops, a comma after the last full stop ("1.234,56", a decimal comma
// the reader cannot tell from a thousands comma), letters between digits, or
// no digits at all. An empty text is 0 and ok.
double parseImportAmount(const QString &text, bool *ok = nullptr);
// A date text to "yyyy-MM-dd": eight leading digits as yyyyMMdd (OFX stamps),
// else the first of the known patterns (month first before day first), else
// ISO 8601, else a text with a month name. Empty result (and *ok false) when
// nothing matches: the caller reports the row instead of dating it today.
QString parseImportDate(const QString &text, bool *ok = nullptr);
// The value of the first <TAG> in an OFX text that carries one, trimmed; it
// ends at the next "<" or line break (SGML and XML forms alike).
QString ofxTagValue(const QString &text, const QString &tag);

} // namespace solvanta
