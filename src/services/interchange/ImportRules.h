// The fixed rules by which the texts of other bookkeeping programs, banks and
// mobile-money statements become this system's values: expense and account
// classes of the default chart, journal lines, amounts, dates and OFX tag
// values. Pure functions; the keyword and synonym tables live in the .cpp,
// one place each.
#pragma once

#include "records/Accounting.h"
#include "records/ValueBounds.h"

#include <QRegularExpression>
#include <QString>

#include <functional>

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

// A money text to a number, read as written or not at all. Brackets or one
// leading sign (a minus, a plus) give the sign; a trailing CR or DR, currency
// codes and symbols, blanks round the number and a closing "/=" or "/-" are
// dropped. Between the digits only these may stand: one full stop, the
// decimal point; and thousands separators, all commas or all blanks, each
// followed by exactly three digits ("1,234,567.89", "1 250 000"). Anything
// else is refused and reads as not ok with 0: a comma that cannot separate
// thousands ("1234,56", "0,5", "1.234,56": a decimal comma is never taken
// for a thousands comma), two full stops, two signs or a sign after the
// number ("--5", "+-5", "5-"), letters between digits ("1e5"), no digits at
// all ("NaN", "inf"), or a value beyond kValueBound. An empty text is 0 and
// ok. *problem, when given, says why a text was refused, as a phrase naming
// it ("the amount \"0,5\" has a comma ...").
double parseImportAmount(const QString &text, bool *ok = nullptr, QString *problem = nullptr);
// parseImportAmount for a balance brought forward (an account's, a
// customer's): the same reading, refused only beyond kBalanceBound.
double parseImportBalance(const QString &text, bool *ok = nullptr, QString *problem = nullptr);
// A date text to "yyyy-MM-dd": eight leading digits as yyyyMMdd (OFX stamps),
// else the first of the known patterns (month first before day first), else
// ISO 8601, else a text with a month name. A year is taken as written; only
// a two-digit year is put in 2000 to 2099. The date must be a real one from
// 1900-01-01 to 2100-12-31. Empty result (and *ok false) otherwise, with
// *problem saying why: the caller reports the row instead of dating it today.
QString parseImportDate(const QString &text, bool *ok = nullptr, QString *problem = nullptr);
// The letters a spreadsheet shows over a column: 0 is "A", 26 is "AA".
QString importColumnName(int column);
// `text` with every match of `pattern` replaced by what `with` gives for it,
// in one pass (a replacement is never matched again); *replaced (when given)
// says whether anything matched.
QString replaceEachMatch(const QString &text, const QRegularExpression &pattern,
                         const std::function<QString(const QRegularExpressionMatch &)> &with,
                         bool *replaced = nullptr);
// The value of the first <TAG> in an OFX text that carries one, trimmed; it
// ends at the next "<" or line break (SGML and XML forms alike), its
// entities and numeric references decoded once.
QString ofxTagValue(const QString &text, const QString &tag);

} // namespace solvanta
