#include "services/interchange/ImportRules.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <initializer_list>

namespace solvanta {

namespace {

struct KeywordGroup {
    const char *code;
    std::initializer_list<const char *> keywords;
};

// Tried in order; within a group, the first keyword contained decides. Rent
// comes before the bank group so "bank rent" is rent.
const std::array<KeywordGroup, 7> kExpenseGroups{{
    {"6000", {"rent", "lease"}},
    {"6100", {"power", "kplc", "electric", "water", "internet", "wifi", "utility", "utilities", "safaricom",
              "airtime"}},
    {"6200", {"salary", "salaries", "wage", "payroll"}},
    {"6300", {"fuel", "transport", "delivery", "fare", "vehicle", "logistics"}},
    {"6400", {"office", "stationery", "print", "market", "advert"}},
    {"6500", {"bank", "charge", "fee", "commission"}},
    {"5000", {"cogs", "cost of goods", "purchase", "inventory", "stock", "supplier"}},
}};

struct CodeName {
    const char *code;
    const char *name;
};
const std::array<CodeName, 7> kExpenseNames{{
    {"5000", "Cost of Goods Sold (Purchases)"},
    {"6000", "Rent & Lease"},
    {"6100", "Utilities, Power & Internet"},
    {"6200", "Staff Salaries & Wages"},
    {"6300", "Transport, Delivery & Fuel"},
    {"6400", "Office Supplies & Marketing"},
    {"6500", "Bank & Mobile Money Charges"},
}};

// Account names that name a balance-sheet or income account outright; tried
// in order after the expense keywords, each a containment test ignoring case.
const std::array<CodeName, 9> kJournalAccountWords{{
    {"1010", "Bank"},
    {"1010", "Check"},
    {"1000", "Cash"},
    {"1100", "Receivable"},
    {"2000", "Payable"},
    {"4000", "Sales"},
    {"4000", "Income"},
    {"3000", "Equity"},
    {"3000", "Capital"},
}};

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.contains(QLatin1String(w))) return true;
    return false;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QDate dateWithCentury(int year, int month, int day)
{
    if (year < 100) year += 2000;
    return QDate(year, month, day);
}

} // namespace

QString classifyExpenseAccount(const QString &text)
{
    const QString t = text.toLower();
    for (const KeywordGroup &g : kExpenseGroups)
        if (containsAny(t, g.keywords)) return QLatin1String(g.code);
    return QStringLiteral("6600");
}

QString expenseAccountName(const QString &code)
{
    for (const CodeName &n : kExpenseNames)
        if (code == QLatin1String(n.code)) return QLatin1String(n.name);
    return QStringLiteral("Repairs, Maintenance & Misc");
}

LedgerAccountClass classifyAccountType(const QString &typeText, const QString &nameText)
{
    const QString t = typeText.trimmed().toUpper();
    const QString n = nameText.trimmed().toLower();
    auto is = [&](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (t == QLatin1String(w)) return true;
        return false;
    };
    if (is({"BANK"}) || containsAny(t, {"BANK", "CASH"}) || containsAny(n, {"cash", "checking"})) {
        if (containsAny(n, {"mobile", "mpesa", "m-pesa"})) return {"Asset", "MobileMoney", "102"};
        if (containsAny(n, {"cash", "petty"})) return {"Asset", "Cash", "100"};
        return {"Asset", "Bank", "101"};
    }
    if (is({"AR"}) || t.contains(QLatin1String("RECEIVABLE"))) return {"Asset", "AccountsReceivable", "110"};
    if (is({"OCASSET", "FIXASSET", "OASSET"}) || t.contains(QLatin1String("ASSET"))) {
        if (containsAny(n, {"inventory", "stock"})) return {"Asset", "Inventory", "120"};
        return {"Asset", "CurrentAsset", "130"};
    }
    if (is({"AP"}) || t.contains(QLatin1String("PAYABLE"))) return {"Liability", "AccountsPayable", "200"};
    if (is({"OCLIAB", "LTLIAB", "CCARD"}) || containsAny(t, {"LIAB", "CREDIT CARD"})) {
        if (containsAny(n, {"tax", "vat", "kra"})) return {"Liability", "TaxPayable", "210"};
        return {"Liability", "CurrentLiability", "230"};
    }
    if (is({"EQUITY"}) || containsAny(t, {"EQUITY", "CAPITAL", "RETAINED"})) return {"Equity", "Equity", "300"};
    if (is({"INC", "EXINC"}) || containsAny(t, {"INCOME", "REVENUE"})) return {"Income", "Sales", "400"};
    if (is({"COGS"}) || containsAny(t, {"COST OF GOODS", "COST OF SALES"}))
        return {"COGS", "CostOfGoodsSold", "500"};
    return {"Expense", "OperatingExpense", "600"};
}

void addIifJournalLine(JournalEntry &entry, double amount, const QString &accountName, const QString &memo)
{
    if (std::abs(amount) < 0.005) return;
    JournalLine line;
    line.account_name = accountName.isEmpty() ? QStringLiteral("General Ledger") : accountName;
    line.account_code = classifyExpenseAccount(line.account_name);
    for (const CodeName &w : kJournalAccountWords) {
        if (line.account_name.contains(QLatin1String(w.name), Qt::CaseInsensitive)) {
            line.account_code = QLatin1String(w.code);
            break;
        }
    }
    if (amount > 0) {
        line.debit = amount;
    } else {
        line.credit = -amount;
    }
    line.memo = memo;
    entry.lines.append(line);
    entry.total_debit += line.debit;
    entry.total_credit += line.credit;
}

QString bankAccountName(const QString &code)
{
    return code == QLatin1String("1020") ? QStringLiteral("M-Pesa / Mobile Money Till")
                                         : QStringLiteral("Business Bank Account");
}

QString bankPaymentMethod(const QString &code)
{
    return code == QLatin1String("1020") ? QStringLiteral("M-Pesa") : QStringLiteral("Bank Transfer");
}

JournalEntry bankDepositEntry(const QString &bankCode, double amount, const QString &lineMemo)
{
    JournalEntry j;
    j.source = QStringLiteral("bank_feed");
    JournalLine bank;
    bank.account_code = bankCode;
    bank.account_name = bankAccountName(bankCode);
    bank.debit = amount;
    bank.memo = lineMemo;
    JournalLine sales;
    sales.account_code = QStringLiteral("4000");
    sales.account_name = QStringLiteral("Product & Retail Sales Revenue");
    sales.credit = amount;
    sales.memo = lineMemo;
    j.lines = {bank, sales};
    j.total_debit = j.total_credit = amount;
    return j;
}

double parseImportAmount(const QString &text, bool *ok)
{
    auto fail = [ok]() {
        if (ok) *ok = false;
        return 0.0;
    };
    if (ok) *ok = true;
    QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    if (t.contains(QLatin1Char('-')) || t.contains(QChar(0x2212))) negative = true;
    if (t.endsWith(QLatin1String("CR"), Qt::CaseInsensitive) || t.endsWith(QLatin1String("DR"), Qt::CaseInsensitive))
        t.chop(2);

    int first = -1;
    int last = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (!isAsciiDigit(t.at(i))) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return fail();
    // A full stop right before the first digit is the decimal point of ".50".
    if (first > 0 && t.at(first - 1) == QLatin1Char('.')) --first;

    QString digits;
    int stops = 0;
    int lastStop = -1;
    int lastComma = -1;
    for (int i = first; i <= last; ++i) {
        const QChar c = t.at(i);
        if (isAsciiDigit(c)) {
            digits.append(c);
        } else if (c == QLatin1Char('.')) {
            ++stops;
            lastStop = i;
            digits.append(c);
        } else if (c == QLatin1Char(',')) {
            lastComma = i;
        } else if (c.isSpace()) {
            continue; // blanks grouping thousands
        } else {
            return fail(); // letters or signs between the digits
        }
    }
    if (stops > 1) return fail();
    if (lastStop >= 0 && lastComma > lastStop) return fail();
    bool parsed = false;
    const double value = digits.toDouble(&parsed);
    if (!parsed) return fail();
    return negative ? -value : value;
}

QString parseImportDate(const QString &text, bool *ok)
{
    if (ok) *ok = true;
    const QString t = text.trimmed();
    auto done = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    if (t.size() >= 8) {
        bool allDigits = true;
        for (int i = 0; i < 8; ++i) allDigits = allDigits && isAsciiDigit(t.at(i));
        if (allDigits) {
            const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
            if (d.isValid()) return done(d);
        }
    }
    if (!t.isEmpty()) {
        QString part = t.section(QLatin1Char(' '), 0, 0);
        part = part.section(QLatin1Char('T'), 0, 0);

        static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
        static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})([-/])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
        QRegularExpressionMatch m = yearFirst.match(part);
        if (m.hasMatch()) {
            const QDate d = dateWithCentury(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            if (d.isValid()) return done(d);
        }
        m = yearLast.match(part);
        if (m.hasMatch()) {
            const int a = m.captured(1).toInt();
            const int b = m.captured(3).toInt();
            const int year = m.captured(4).toInt();
            // Month first, as the American exports write it; a first number
            // above 12 can only be a day.
            QDate d = dateWithCentury(year, a, b);
            if (!d.isValid()) d = dateWithCentury(year, b, a);
            if (d.isValid()) return done(d);
        }
        const QDate iso = QDate::fromString(t, Qt::ISODate);
        if (iso.isValid()) return done(iso);
        const QDateTime isoTime = QDateTime::fromString(t, Qt::ISODate);
        if (isoTime.isValid()) return done(isoTime.date());
        // Month names, read on the whole text ("05 Jan 2024", "Jan 5, 2024").
        const QLocale c = QLocale::c();
        for (const char *format : {"dd MMM yyyy", "d MMM yyyy", "MMM d, yyyy", "MMM dd, yyyy", "d MMMM yyyy",
                                   "MMMM d, yyyy"}) {
            const QDate d = c.toDate(t, QLatin1String(format));
            if (d.isValid()) return done(d);
        }
    }
    if (ok) *ok = false;
    return QString();
}

QString ofxTagValue(const QString &text, const QString &tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<\\r\\n]+)").arg(QRegularExpression::escape(tag)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace solvanta
