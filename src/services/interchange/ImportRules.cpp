#include "services/interchange/ImportRules.h"
#include "services/interchange/AccountingImportReaders.h"

#include "records/ValueBounds.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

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

// The days an imported date may fall on.
const QDate kFirstImportDate(1900, 1, 1);
const QDate kLastImportDate(2100, 12, 31);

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

namespace {

bool isSign(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212); }

// Whether the character at `i` of `t` may stand before or after the digits of
// an amount, which end at `last`: currency codes and symbols ("KES", "$"),
// blanks, and a full stop that ends an abbreviation ("Ksh.") or the number
// itself ("5.").
bool isAmountDecoration(const QString &t, int i, int last)
{
    const QChar c = t.at(i);
    if (c == QLatin1Char('.')) return i == last + 1 || (i > 0 && t.at(i - 1).isLetter());
    return c.isLetter() || c.category() == QChar::Symbol_Currency || c.isSpace();
}

// The whole-number part of an amount: plain digits, or groups of three after
// a first group of one to three digits (not starting with 0), all parted by
// the same separator, a comma or a blank. The digits go to `digits`.
bool readWholePart(QStringView part, QString &digits)
{
    QChar separator;
    int group = 0;
    bool firstGroup = true;
    for (const QChar c : part) {
        if (isAsciiDigit(c)) {
            digits.append(c);
            ++group;
            continue;
        }
        const QChar kind = c.isSpace() ? QChar(QLatin1Char(' ')) : c;
        if (kind != QLatin1Char(',') && kind != QLatin1Char(' ')) return false;
        if (!separator.isNull() && kind != separator) return false;
        if (group == 0) return false;
        if (firstGroup ? group > 3 || part.at(0) == QLatin1Char('0') : group != 3) return false;
        separator = kind;
        firstGroup = false;
        group = 0;
    }
    return separator.isNull() || group == 3;
}

// The value of plain digits with at most one full stop, as QString::toDouble
// reads it. A short text, which can neither overflow nor underflow, is read
// straight from its characters: both readings round correctly, so they give
// the same double; anything else goes to QString::toDouble.
double digitsValue(const QString &digits, bool *parsed)
{
    constexpr qsizetype kShort = 17;
    if (digits.size() <= kShort) {
        char ascii[kShort];
        for (qsizetype i = 0; i < digits.size(); ++i) ascii[i] = char(digits.at(i).unicode());
        double value = 0;
        const auto [end, error] = std::from_chars(ascii, ascii + digits.size(), value);
        if (error == std::errc() && end == ascii + digits.size()) {
            *parsed = true;
            return value;
        }
    }
    return digits.toDouble(parsed);
}

} // namespace

namespace {

// Plain digits, with a minus before them or a full stop between them, and
// short enough for digitsValue to read them straight: the most part of the
// figures of a catalogue, read as the full reading below reads them without
// its copies. False for anything else, which that reading takes.
bool plainAmount(QStringView t, double bound, double *value)
{
    constexpr qsizetype kShort = 17;
    const bool negative = !t.isEmpty() && t.front() == QLatin1Char('-');
    if (negative) t = t.mid(1);
    if (t.isEmpty() || t.size() > kShort) return false;
    char ascii[kShort];
    qsizetype point = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c == u'.' && point < 0 && i > 0 && i + 1 < t.size()) point = i;
        else if (c < u'0' || c > u'9') return false;
        ascii[i] = char(c);
    }
    double v = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + t.size(), v);
    if (error != std::errc() || end != ascii + t.size()) return false;
    if (negative) v = -v;
    // A value the full reading would refuse is left to it, for its message.
    if (bound > kValueBound ? !std::isfinite(v) || std::fabs(v) > bound : !valueUsable(v)) return false;
    *value = v;
    return true;
}

double parseAmountWithin(const QString &text, double bound, bool *ok, QString *problem)
{
    if (double plain = 0; plainAmount(QStringView(text).trimmed(), bound, &plain)) {
        if (ok) *ok = true;
        if (problem) problem->clear();
        return plain;
    }
    const QString written = text.trimmed();
    if (ok) *ok = true;
    if (problem) problem->clear();
    auto refuse = [&](const QString &why) {
        if (ok) *ok = false;
        if (problem) *problem = why;
        return 0.0;
    };
    auto notANumber = [&]() { return refuse(QStringLiteral("the amount \"%1\" is not a number").arg(written)); };
    auto misplacedComma = [&]() {
        return refuse(QStringLiteral("the amount \"%1\" has a comma that does not separate thousands (a "
                                     "decimal comma is not read)")
                          .arg(written));
    };
    QString t = written;
    if (t.isEmpty()) return 0.0;

    int signs = 0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        ++signs;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // "5,000/=" and "5,000/-" close a shilling amount; the dash is no sign.
    if (t.endsWith(QLatin1String("/=")) || t.endsWith(QLatin1String("/-"))) t = t.chopped(2).trimmed();
    if (t.endsWith(QLatin1String("CR"), Qt::CaseInsensitive) || t.endsWith(QLatin1String("DR"), Qt::CaseInsensitive))
        t = t.chopped(2).trimmed();

    int first = -1;
    int last = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (!isAsciiDigit(t.at(i))) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return notANumber(); // "NaN", "inf", "n/a"
    // A full stop right before the first digit is the decimal point of
    // ".50", unless it ends an abbreviation ("Ksh.500").
    if (first > 0 && t.at(first - 1) == QLatin1Char('.') && (first == 1 || !t.at(first - 2).isLetter())) --first;

    for (int i = 0; i < first; ++i) {
        const QChar c = t.at(i);
        if (isSign(c)) {
            ++signs;
            if (c != QLatin1Char('+')) negative = true;
        } else if (!isAmountDecoration(t, i, last)) {
            return notANumber();
        }
    }
    for (int i = last + 1; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isSign(c)) return refuse(QStringLiteral("the amount \"%1\" has a sign after the number").arg(written));
        if (!isAmountDecoration(t, i, last)) return notANumber();
    }
    if (signs > 1) return refuse(QStringLiteral("the amount \"%1\" has more than one sign").arg(written));

    const QStringView core = QStringView(t).mid(first, last - first + 1);
    const qsizetype point = core.indexOf(QLatin1Char('.'));
    if (point >= 0 && core.indexOf(QLatin1Char('.'), point + 1) >= 0) return notANumber(); // two full stops
    const QStringView whole = point >= 0 ? core.left(point) : core;
    const QStringView fraction = point >= 0 ? core.mid(point + 1) : QStringView();
    QString digits;
    if (!readWholePart(whole, digits)) return whole.contains(QLatin1Char(',')) ? misplacedComma() : notANumber();
    for (const QChar c : fraction) {
        if (c == QLatin1Char(',')) return misplacedComma(); // "1.234,56"
        if (!isAsciiDigit(c)) return notANumber();
    }
    if (point >= 0) digits += QLatin1Char('.') + fraction.toString();

    bool parsed = false;
    double value = digitsValue(digits, &parsed);
    // Only digits are left, so a failed reading is a number too large for
    // a double: beyond the bound all the same.
    if (!parsed) value = std::numeric_limits<double>::max();
    if (negative) value = -value;
    if (bound > kValueBound) {
        if (!std::isfinite(value) || std::fabs(value) > bound)
            return refuse(QStringLiteral("the balance \"%1\" is beyond %2").arg(written, QLocale(QLocale::English).toString(bound, 'f', 2)));
        return value;
    }
    if (valueUsable(value)) return value; // the message is made only for an amount refused
    QString beyond = valueRefusal(QStringLiteral("the amount \"%1\"").arg(written), value);
    if (!beyond.isEmpty()) {
        if (beyond.endsWith(QLatin1Char('.'))) beyond.chop(1);
        return refuse(beyond);
    }
    return value;
}

} // namespace

double parseImportAmount(const QString &text, bool *ok, QString *problem)
{
    return parseAmountWithin(text, kValueBound, ok, problem);
}

double parseImportBalance(const QString &text, bool *ok, QString *problem)
{
    return parseAmountWithin(text, kBalanceBound, ok, problem);
}

QString parseImportDate(const QString &text, bool *ok, QString *problem)
{
    if (ok) *ok = true;
    if (problem) problem->clear();
    const QString t = text.trimmed();
    // The first reading that gives a real date is the date, whatever it
    // is; only then is it held against the years the books keep.
    // A year below 100 is this century's, written with two digits or with
    // four ("0024", as a spreadsheet leaves a year typed short).
    const auto fullYear = [](int year) { return year >= 0 && year < 100 ? year + 2000 : year; };
    auto read = [&t, &fullYear]() -> QDate {
        if (t.size() >= 8) {
            bool allDigits = true;
            for (int i = 0; i < 8; ++i) allDigits = allDigits && isAsciiDigit(t.at(i));
            if (allDigits) {
                const QDate d(fullYear(t.left(4).toInt()), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
                if (d.isValid()) return d;
            }
        }
        if (t.isEmpty()) return QDate();
        QString part = t.section(QLatin1Char(' '), 0, 0);
        part = part.section(QLatin1Char('T'), 0, 0);

        static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
        static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})([-/])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
        QRegularExpressionMatch m = yearFirst.match(part);
        if (m.hasMatch()) {
            const QDate d(fullYear(m.captured(1).toInt()), m.captured(2).toInt(), m.captured(3).toInt());
            if (d.isValid()) return d;
        }
        m = yearLast.match(part);
        if (m.hasMatch()) {
            const int a = m.captured(1).toInt();
            const int b = m.captured(3).toInt();
            const int year = fullYear(m.captured(4).toInt());
            // Month first, as the American exports write it; a first number
            // above 12 can only be a day.
            QDate d(year, a, b);
            if (!d.isValid()) d = QDate(year, b, a);
            if (d.isValid()) return d;
        }
        const QDate iso = QDate::fromString(t, Qt::ISODate);
        if (iso.isValid()) return iso;
        const QDateTime isoTime = QDateTime::fromString(t, Qt::ISODate);
        if (isoTime.isValid()) return isoTime.date();
        // Month names, read on the whole text ("05 Jan 2024", "Jan 5, 2024").
        const QLocale c = QLocale::c();
        for (const char *format : {"dd MMM yyyy", "d MMM yyyy", "MMM d, yyyy", "MMM dd, yyyy", "d MMMM yyyy",
                                   "MMMM d, yyyy"}) {
            const QDate d = c.toDate(t, QLatin1String(format));
            if (d.isValid()) return d.year() > 0 && d.year() < 100 ? QDate(fullYear(d.year()), d.month(), d.day()) : d;
        }
        return QDate();
    };
    const QDate d = read();
    QString why;
    if (t.isEmpty())
        why = QStringLiteral("it has no date");
    else if (!d.isValid())
        why = QStringLiteral("the date \"%1\" is not a date").arg(t);
    else if (d < kFirstImportDate || d > kLastImportDate)
        why = QStringLiteral("the date \"%1\" is outside 1900-01-01 to 2100-12-31").arg(t);
    if (why.isEmpty()) return d.toString(QStringLiteral("yyyy-MM-dd"));
    if (ok) *ok = false;
    if (problem) *problem = why;
    return QString();
}

QString importColumnName(int column)
{
    QString name;
    for (int n = column; n >= 0; n = n / 26 - 1) name.prepend(QChar(QLatin1Char('A').unicode() + n % 26));
    return name;
}

QString replaceEachMatch(const QString &text, const QRegularExpression &pattern,
                         const std::function<QString(const QRegularExpressionMatch &)> &with, bool *replaced)
{
    QString out;
    qsizetype at = 0;
    bool any = false;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!any) out.reserve(text.size());
        any = true;
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += with(m);
        at = m.capturedEnd();
    }
    if (replaced) *replaced = any;
    if (!any) return text;
    out += QStringView(text).mid(at);
    return out;
}

namespace {

// An OFX value with its entities decoded once: the five of SGML and XML
// ("&amp;lt;" is the text "&lt;") and numeric references. A reference that
// stands for no character a stored text may hold (a control, half of a
// UTF-16 pair, past U+10FFFF) stays as written; so does an unknown name.
QString ofxEntitiesDecoded(const QString &value)
{
    if (!value.contains(QLatin1Char('&'))) return value;
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|lt|gt|amp|quot|apos);"));
    return replaceEachMatch(value, reference, [](const QRegularExpressionMatch &m) {
        const QString name = m.captured(1);
        if (name == QLatin1String("lt")) return QStringLiteral("<");
        if (name == QLatin1String("gt")) return QStringLiteral(">");
        if (name == QLatin1String("amp")) return QStringLiteral("&");
        if (name == QLatin1String("quot")) return QStringLiteral("\"");
        if (name == QLatin1String("apos")) return QStringLiteral("'");
        const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
        const uint code = name.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
        if (code == 0 || code > 0x10FFFF || QChar::isSurrogate(code) || isForbiddenImportControl(code))
            return m.captured(0);
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    });
}

} // namespace

QString ofxTagValue(const QString &text, const QString &tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<\\r\\n]+)").arg(QRegularExpression::escape(tag)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? ofxEntitiesDecoded(m.captured(1).trimmed()) : QString();
}

} // namespace solvanta
