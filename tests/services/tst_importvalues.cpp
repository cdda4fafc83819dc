// What the importers take from a file is what the file says, or the row is
// refused with its file, row and column: amounts in any separator
// convention, signs, the bound of the books, dates within the years the books
// keep, shared strings of workbooks (written by openpyxl, then damaged), and
// text files in UTF-16.
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "records/CatalogueRecords.h"
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/ImportRules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The messages and figures expected below do not depend on which code this is, but both entry
// points must be given the same one, or a reading of text and a reading of files could not be
// compared.
const QString kCurrency = QStringLiteral("KES");

// Feeds text straight to the parser without touching the disk. The name matters as much as the
// text: it is repeated at the head of each refusal, so the expected messages are built around it.
AccountingImportBundle readText(const QString &text, const QString &name)
{
    // The parser fills this bundle in place, errors as well as records, so a fresh one for each
    // call keeps one row's refusals out of the next.
    AccountingImportBundle b;
    parseAccountingImportText(text, name, kCurrency, QStringLiteral("1010"), b);
    return b;
}

// Adds up the seven kinds of record a reader can produce. A row of test data can then state how
// many good records remain without saying whether its format makes items, journals or documents; a
// half-read row kept under another kind would still raise the total.
qsizetype recordCount(const AccountingImportBundle &b)
{
    // The sum is cast to qsizetype because QCOMARE needs both sides to have the same type, and the
    // lists are std containers that count in size_t.
    return qsizetype(b.accounts.size() + b.customers.size() + b.vendors.size() + b.items.size() +
                     b.documents.size() + b.bills.size() + b.journals.size());
}

// The script that writes the invoice workbooks (at the end of this file,
// where the text of its Python stays out of moc's way).
QString invoiceBooksScript();

} // namespace

// Each slot with a _data twin runs once per row its twin adds. The workbooks and m_books are made
// once in initTestCase, which Qt Test calls before any test slot or _data function, so
// sharedStringsThatCannotBeFound_data can already read them. The files live in m_dir, which
// QTemporaryDir removes when the object is destroyed.
class ImportValuesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The content of expected.json: "amina" is the index of the customer's name in the shared
    // strings, "cell" the cell that points at it, "count" the number of strings. Filled in
    // initTestCase and read after that.
    QJsonObject m_books;

    // Returns the full path of the written file, or an empty string when it cannot be opened. The
    // file is closed as f goes out of scope on return, so a reader that opens the path afterwards
    // finds the bytes flushed.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // Truncation matters because textEncodings writes books.txt again for each row: after the
        // long UTF-32 form, the shorter UTF-16 form must not keep a tail of the old bytes.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
        f.write(bytes);
        return path;
    }

private slots:
    // Builds the workbooks through Python before anything else runs. A failed check here ends the
    // whole run, as the shared-string tests would have nothing to read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        // Debian's interpreter, where python3-openpyxl is installed.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        // With -c, Python puts "-c" in sys.argv[0], so the folder given here arrives as
        // sys.argv[1], where the script looks for it.
        p.start(python, {QStringLiteral("-c"), invoiceBooksScript(), m_dir.path()});
        // Also false when the interpreter could not be started at all, so a missing Python fails
        // here and not later on a missing file.
        QVERIFY(p.waitForFinished(120000));
        // A failed import of openpyxl, a failed assert or a search for a string that is not there
        // ends the script with a non-zero code, and its traceback becomes the failure text.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile json(m_dir.filePath(QStringLiteral("expected.json")));
        QVERIFY(json.open(QIODevice::ReadOnly));
        m_books = QJsonDocument::fromJson(json.readAll()).object();
        // toInt gives 0 for a missing member or an unreadable file, so this catches an empty
        // m_books. A true index cannot be 0, because the title in A1 takes that place in the
        // table.
        QVERIFY(m_books.value(QLatin1String("amina")).toInt() > 0);
    }

    // One reading of a money text for every reader: as written, or refused
    // with the reason; a misplaced separator is never taken for thousands.
    void amountsAsWrittenOrRefused_data()
    {
        // A refused text is expected to return exactly 0.0, so those rows carry 0.0 as their value
        // and the reason in the third column.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("refusal"); // empty when the text reads
        // Shared by the rows where the comma is at fault. It is matched as a part of the reason,
        // so the fuller wording the readers print, with its note on decimal commas, still fits.
        const QString comma = QStringLiteral("has a comma that does not separate thousands");
        QTest::addRow("thousands comma and decimal point") << "1,234.56" << 1234.56 << "";
        QTest::addRow("decimal point alone") << "1234.56" << 1234.56 << "";
        QTest::addRow("millions") << "12,345,678.90" << 12345678.9 << "";
        QTest::addRow("blank-grouped thousands") << "1 234 567" << 1234567.0 << "";
        QTest::addRow("no-break space grouping") << "1\u00A0234.50" << 1234.5 << "";
        QTest::addRow("the largest amount the books carry") << "999,999,999,999.99" << 999999999999.99 << "";
        QTest::addRow("one leading minus") << "-5" << -5.0 << "";
        QTest::addRow("minus sign character") << "\u2212" "12.50" << -12.5 << "";
        QTest::addRow("one leading plus") << "+5" << 5.0 << "";
        QTest::addRow("sign after a currency code") << "KES -1,200" << -1200.0 << "";
        // The full stop belongs to the abbreviation and not to the number: the text reads as 500,
        // not as 0.5. Compare "-.75" below, where a full stop with no letters before it is the
        // decimal point.
        QTest::addRow("abbreviated currency with a full stop") << "Ksh.500" << 500.0 << "";
        QTest::addRow("shilling mark /=") << "5,000/=" << 5000.0 << "";
        QTest::addRow("leading decimal point after a sign") << "-.75" << -0.75 << "";
        // The hyphen here is part of the mark after the figure, not a sign. Without the stroke,
        // "5-" is refused further down as a trailing sign.
        QTest::addRow("shilling mark /-") << "Ksh 250/-" << 250.0 << "";
        QTest::addRow("plain digits with leading noughts") << "007" << 7.0 << "";
        QTest::addRow("plain digits ending in a full stop") << "5." << 5.0 << "";
        QTest::addRow("plain digits between blanks") << " 42\u00A0" << 42.0 << "";
        QTest::addRow("plain negative fraction") << "-0.5" << -0.5 << "";
        QTest::addRow("seventeen plain characters") << "1234567.123456789" << 1234567.123456789 << "";

        // From here on the texts are refused. "1234,56" must not turn into 123456, a hundred times
        // too much, which is what simply dropping commas would give.
        QTest::addRow("decimal comma, two decimals") << "1234,56" << 0.0 << comma;
        QTest::addRow("blanks and a decimal comma") << "1 234,56" << 0.0 << comma;
        QTest::addRow("decimal comma, one decimal") << "12,5" << 0.0 << comma;
        QTest::addRow("nought comma five") << "0,5" << 0.0 << comma;
        // Three digits do follow the comma, as in a thousands group, but a lone nought cannot lead
        // one: reading it as 500 would be a thousand times the 0.5 that may be meant.
        QTest::addRow("nought comma five hundred") << "0,500" << 0.0 << comma;
        QTest::addRow("full stops for thousands, comma for decimals") << "1.234,56" << 0.0 << comma;
        QTest::addRow("group of four after a comma") << "1,2345" << 0.0 << comma;
        QTest::addRow("groups of two") << "1,23,456" << 0.0 << comma;
        // A blank is held to groups of three like a comma, but the reason differs: "12 5" is
        // reported as no number, whereas a text with a comma in the wrong place gets the comma's
        // own reason.
        QTest::addRow("blank before a lone digit") << "12 5" << 0.0 << "is not a number";
        QTest::addRow("commas and blanks mixed") << "1,234 567" << 0.0 << comma;
        QTest::addRow("two minus signs") << "--5" << 0.0 << "has more than one sign";
        QTest::addRow("plus and minus") << "+-5" << 0.0 << "has more than one sign";
        // Brackets already mean a negative amount, so a minus inside them is a second sign. The
        // bracketed figure below shows the same notation with a value past the bound.
        QTest::addRow("minus inside brackets") << "(-5)" << 0.0 << "has more than one sign";
        QTest::addRow("trailing minus") << "5-" << 0.0 << "has a sign after the number";
        QTest::addRow("a cent above the bound") << "1,000,000,000,000.00" << 0.0 << "is beyond 999,999,999,999.99";
        // 400 nines are far past the largest double, about 1.8e308, so a conversion would
        // overflow. The reason must still be the bound, not that the text is no number.
        QTest::addRow("digits beyond a double") << QString(400, QLatin1Char('9')) << 0.0
                                                << "is beyond 999,999,999,999.99";
        QTest::addRow("a negative beyond the bound") << "(1000000000000)" << 0.0 << "is beyond 999,999,999,999.99";
        QTest::addRow("plain digits beyond the bound") << "1000000000000" << 0.0 << "is beyond 999,999,999,999.99";
        QTest::addRow("plain negative beyond the bound") << "-1000000000000" << 0.0 << "is beyond 999,999,999,999.99";
        QTest::addRow("two full stops among plain digits") << "12.3.4" << 0.0 << "is not a number";
        // General conversions such as strtod accept nan, inf and 1e5, so the reading has to rule
        // these out itself; a NaN let through would also pass a plain "greater than the bound"
        // check, since comparisons with NaN are false.
        QTest::addRow("NaN") << "NaN" << 0.0 << "is not a number";
        QTest::addRow("inf") << "inf" << 0.0 << "is not a number";
        QTest::addRow("minus infinity") << "-Infinity" << 0.0 << "is not a number";
        QTest::addRow("exponent") << "1e5" << 0.0 << "is not a number";
        QTest::addRow("two full stops before the digits") << "..5" << 0.0 << "is not a number";
        QTest::addRow("two numbers") << "5 - 3" << 0.0 << "is not a number";
    }
    void amountsAsWrittenOrRefused()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        bool ok = !refusal.isEmpty(); // set the other way round, so the reading must set it
        // Filled beforehand so that a reading that succeeds has to clear it: the check for an
        // empty reason below would fail on text left from an earlier call.
        QString problem = QStringLiteral("left from before");
        // QCOMPARE allows doubles a relative difference of about one part in 10^12, so at
        // 999,999,999,999.99 it cannot tell one cent from the next; amountsReadToTheNearestDouble
        // compares that same figure bit for bit. Against 0.0 there is no such leeway, so a refused
        // text must return exactly nought.
        QCOMPARE(parseImportAmount(text, &ok, &problem), value);
        QCOMPARE(ok, refusal.isEmpty());
        if (refusal.isEmpty()) {
            QVERIFY(problem.isEmpty());
        } else {
            // The reason names the text as written.
            QVERIFY2(problem.startsWith(QStringLiteral("the amount \"%1\" ").arg(text)) && problem.contains(refusal),
                     qPrintable(problem));
        }
    }

    // Every amount reads as the nearest double to what is written, as
    // Python's own reading of the digits gives it: short ones and long ones,
    // halfway cases, more digits than a double holds, and thousands groups.
    void amountsReadToTheNearestDouble()
    {
        // The digits of 12345678.12345678, taken as one whole number, lie below 2^53 (about
        // 9.0e15), and those of 1234567.1234567891 lie above it. The list thus has figures on both
        // sides of the point up to which a double holds whole numbers exactly, where a shortcut
        // through integers would start to round twice.
        QStringList written{QStringLiteral("0.1"), QStringLiteral("2.675"), QStringLiteral("1,234.56"),
                            QStringLiteral(".5"), QStringLiteral("5."), QStringLiteral("0.30000000000000004"),
                            QStringLiteral("999999999999.99"), QStringLiteral("12345678.12345678"),
                            QStringLiteral("1234567.1234567891"), QStringLiteral("123456789012.3456789"),
                            QStringLiteral("0.000000000000000000000000001"), QStringLiteral("(12.345678901234567)"),
                            QStringLiteral("KES 7 654 321.0987654321")};
        // And a spread of figures of every length a catalogue may hold.
        quint64 seed = 88172645463325252ull;
        // A xorshift generator with a fixed, non-zero seed: the same 400 texts come up on each
        // run, so a failure can be repeated. A seed of nought would stay nought for ever.
        for (int i = 0; i < 400; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            // Different bits of the same seed choose the lengths: 1 to 12 digits before the point,
            // which keeps to the size of the bound, and 0 to 8 after it.
            const int wholeDigits = 1 + int(seed % 12);
            const int fractionDigits = int((seed >> 8) % 9);
            // The number is below 10^12, so it has at most 12 digits; right() returns the whole
            // string when it is shorter than asked, so wholeDigits is an upper limit.
            QString t = QString::number((seed >> 16) % 1000000000000ull).right(wholeDigits);
            // Cutting from the right can leave a nought in front: 50123 cut to four digits is
            // "0123", which becomes "7123". A single "0" stays, so amounts below one occur too.
            if (t.size() > 1 && t.startsWith(QLatin1Char('0'))) t[0] = QLatin1Char('7');
            // Adding 10^9 guarantees at least ten digits, so right() always finds enough and keeps
            // noughts after the point: a value of 5 with three decimals gives 1000000005, then
            // "005", and the text ends in ".005".
            if (fractionDigits > 0)
                t += QLatin1Char('.') + QString::number((seed >> 24) + 1000000000ull).right(fractionDigits);
            written.append(t);
        }
        // Python is given the bare figure only: signs, brackets, commas, blanks and letters go, so
        // "KES 7 654 321.0987654321" becomes "7654321.0987654321". The sign lost here is why the
        // value is compared by its size further down.
        QStringList digits;
        for (const QString &t : written) {
            QString d;
            for (const QChar c : t)
                if (c.isDigit() || c == QLatin1Char('.')) d += c;
            digits.append(d);
        }
        // The reference comes from another implementation, so an error in the conversion used by
        // the reader cannot also hide in the expected values.
        QProcess p;
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        p.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import sys\nfor d in sys.stdin.read().split():\n    print(float(d).hex())\n")});
        QVERIFY(p.waitForStarted());
        p.write(digits.join(QLatin1Char('\n')).toUtf8());
        // The script reads its input to the end before it prints, so without closing the channel
        // it would wait for more and waitForFinished would time out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Results are matched to texts by position alone. Each text yields one word without blanks
        // and each word one printed line, so 413 texts must give 413 lines.
        QCOMPARE(expected.size(), written.size());
        for (int i = 0; i < written.size(); ++i) {
            bool ok = false;
            // abs because the digits sent to Python carry no sign: "(12.345678901234567)" reads as
            // a negative amount, while its expected value is positive.
            const double value = std::abs(parseImportAmount(written.at(i), &ok));
            QVERIFY2(ok, qPrintable(written.at(i)));
            // Python writes the double exactly, in hexadecimal.
            const double wanted = std::strtod(expected.at(i).toLatin1().constData(), nullptr);
            char hex[64];
            // Used only for the failure text. Printed in hexadecimal, two doubles that differ in
            // their last bit look different, where a short decimal form would show them alike.
            std::snprintf(hex, sizeof hex, "%a", value);
            // Compares the bytes and not the values through QCOMPARE, whose tolerance would pass a
            // result several steps away from the nearest double.
            QVERIFY2(std::memcmp(&value, &wanted, sizeof value) == 0,
                     qPrintable(written.at(i) + QStringLiteral(": ") + QString::fromLatin1(hex) +
                                QStringLiteral(" against ") + expected.at(i)));
        }
    }

    void datesRealAndInRange_data()
    {
        // The date column serves twice: it holds the expected ISO text, and when empty it says
        // that the text is refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");    // empty when refused
        QTest::addColumn<QString>("refusal"); // part of the reason
        const QString range = QStringLiteral("is outside 1900-01-01 to 2100-12-31");
        QTest::addRow("first day kept") << "1900-01-01" << "1900-01-01" << "";
        QTest::addRow("last day kept") << "2100-12-31" << "2100-12-31" << "";
        // With slashes the month comes first when it can: 1/5/24 is 5 January. "29/02/0024" and
        // "13/04/3000" below are read day first, as 29 and 13 are no months.
        QTest::addRow("two-digit year in this century") << "1/5/24" << "2024-01-05" << "";
        // A year below 100 is this century's, however many digits it has.
        QTest::addRow("four-digit year 24") << "0024-03-01" << "2024-03-01" << "";
        QTest::addRow("four-digit year 24, month first") << "03/01/0024" << "2024-03-01" << "";
        QTest::addRow("four-digit year 24, a month name") << "05 Jan 0024" << "2024-01-05" << "";
        QTest::addRow("year 1") << "0001-01-01" << "2001-01-01" << "";
        QTest::addRow("year 0") << "0000-06-01" << "2000-06-01" << "";
        QTest::addRow("year 99 written with four digits") << "0099-06-01" << "2099-06-01" << "";
        // The shift to this century comes into the leap-year check as well: the date returned is
        // 29 February 2024, a day that exists.
        QTest::addRow("29 February of the year 24") << "29/02/0024" << "2024-02-29" << "";
        // The first year that is not moved: 99 becomes 2099, but 100 is taken as it stands and
        // falls outside the range.
        QTest::addRow("year 100") << "0100-01-01" << "" << range;
        QTest::addRow("no date at all") << "n/a" << "" << "is not a date";
        QTest::addRow("year 9999") << "9999-12-31" << "" << range;
        QTest::addRow("a day before the first") << "1899-12-31" << "" << range;
        QTest::addRow("a day after the last") << "2101-01-01" << "" << range;
        QTest::addRow("eight digits in the year 1") << "00010101" << "2001-01-01" << "";
        QTest::addRow("day first, year 3000") << "13/04/3000" << "" << range;
        // With a month name the minus is read as part of the year, so the reason is the range. An
        // ISO text that opens with a minus, two rows below, does not have the form of a date and
        // is refused as none.
        QTest::addRow("a negative year with a month name") << "05 Jan -2024" << "" << range;
        QTest::addRow("a negative year, month name first") << "Jan 5, -2024" << "" << range;
        QTest::addRow("a negative ISO year") << "-2024-01-05" << "" << "is not a date";
        QTest::addRow("30 February") << "2024-02-30" << "" << "is not a date";
        QTest::addRow("29 February of a common year") << "29/02/2023" << "" << "is not a date";
    }
    void datesRealAndInRange()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        bool ok = date.isEmpty(); // set the other way round, so the reading must set it
        QString problem;
        // A refused date returns an empty string, which is what the date column holds for those
        // rows, so one comparison covers both outcomes.
        QCOMPARE(parseImportDate(text, &ok, &problem), date);
        QCOMPARE(ok, !date.isEmpty());
        // The reason is filled exactly when the reading fails; a caller may test either.
        QCOMPARE(problem.isEmpty(), ok);
        if (!ok) QVERIFY2(problem.startsWith(QStringLiteral("the date \"%1\" ").arg(text)), qPrintable(problem));
        if (!refusal.isEmpty()) QVERIFY2(problem.contains(refusal), qPrintable(problem));
    }

    // Every reader refuses a value it cannot take as written with one
    // message naming the file, the row or line and the column, and keeps
    // nothing of that row; the good rows around it are read.
    void everyReaderRefusesTheSame_data()
    {
        // goodRecords counts what must remain beside the refused row. Several texts therefore hold
        // one good row, placed before or after the bad one, to show that reading goes on.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("goodRecords");
        // The blank line counts: header 1, Cement 2, blank 3, Paint 4. The quotation marks keep
        // "0,5" in one field, else its comma would split it in two.
        QTest::addRow("CSV, a blank line above the row")
            << "prices.csv" << "Item Name,Sales Price\nCement,850\n\nPaint,\"0,5\"\n"
            << "prices.csv, row 4: the amount \"0,5\" has a comma that does not separate thousands (a decimal comma "
               "is not read), in column B \"Sales Price\"; the row was not imported."
            << 1;
        // The bad row comes before the good one here, and the extra SKU field moves the price to
        // the third column, so the message must say C.
        QTest::addRow("tab-separated")
            << "prices.txt" << "Item Name\tSKU\tSales Price\nCement\tCEM\t1 234,56\nNails\tNL\t90\n"
            << "prices.txt, row 2: the amount \"1 234,56\" has a comma that does not separate thousands (a decimal "
               "comma is not read), in column C \"Sales Price\"; the row was not imported."
            << 1;
        QTest::addRow("CSV statement dated in the year 9999")
            << "bank.csv" << "Date,Details,Paid In\n2024-01-02,Till,500\n9999-12-31,Till,20\n"
            << "bank.csv, row 3: the date \"9999-12-31\" is outside 1900-01-01 to 2100-12-31, in column A \"Date\"; "
               "the row was not imported."
            << 1;
        QTest::addRow("IIF item price")
            << "items.iif" << "!INVITEM\tNAME\tINVITEMTYPE\tPRICE\nINVITEM\tCement\tINVENTORY\t850\n"
                              "INVITEM\tPaint\tINVENTORY\t+-5\n"
            << "items.iif, line 3: the amount \"+-5\" has more than one sign, in column PRICE; the line was not "
               "imported."
            << 1;
        QTest::addRow("IIF transaction dated before 1900")
            << "books.iif"
            << "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\n!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\n"
               "TRNS\tINVOICE\t12/31/1899\tAccounts Receivable\tAmani\t50\nSPL\tINVOICE\t12/31/1899\tSales\t\t-50\n"
               "ENDTRNS\n"
            << "books.iif, transaction at line 3: the date \"12/31/1899\" is outside 1900-01-01 to 2100-12-31, in "
               "column DATE; the transaction was not imported."
            << 0;
        QTest::addRow("IIF split quantity")
            << "books.iif"
            << "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\n!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tQNTY\n"
               "TRNS\tCASH SALE\t03/01/2024\tCash\tWalk-in\t100\nSPL\tCASH SALE\t03/01/2024\tSales\t\t-100\t12,5\n"
               "ENDTRNS\n"
            << "books.iif, line 4: the amount \"12,5\" has a comma that does not separate thousands (a decimal comma "
               "is not read), in column QNTY; the transaction at line 3 was not imported."
            << 0;
        // This format has no rows to count, so the transaction is named by its FITID. Elements
        // such as TRNAMT have no closing tag; the value ends where the next tag opens.
        QTest::addRow("OFX amount beyond the bound")
            << "feed.ofx"
            << "<OFX><STMTTRN><DTPOSTED>20240105<TRNAMT>-250.00<FITID>A1<NAME>KPLC</STMTTRN>"
               "<STMTTRN><DTPOSTED>20240106<TRNAMT>1000000000000.00<FITID>A2<NAME>Till</STMTTRN></OFX>"
            << "feed.ofx, transaction A2: the amount \"1000000000000.00\" is beyond 999,999,999,999.99, in element "
               "TRNAMT; it was not imported."
            << 1;
        QTest::addRow("OFX posted on a negative year")
            << "feed.ofx" << "<OFX><STMTTRN><DTPOSTED>-2024-01-05<TRNAMT>-250.00<FITID>A3<NAME>KPLC</STMTTRN></OFX>"
            << "feed.ofx, transaction A3: the date \"-2024-01-05\" is not a date, in element DTPOSTED; it was not "
               "imported."
            << 0;
        // A workbook can hold several sheets, so the name of the sheet stands before the file
        // name, as it also does in the shared-string messages below.
        QTest::addRow("Excel 2003 XML")
            << "stock.xml"
            << "<?xml version=\"1.0\"?><Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
               "<Worksheet ss:Name=\"Stock\"><Table><Row><Cell><Data>Item Name</Data></Cell><Cell><Data>Sales Price"
               "</Data></Cell></Row><Row><Cell><Data>Cement</Data></Cell><Cell><Data>850</Data></Cell></Row><Row>"
               "<Cell><Data>Paint</Data></Cell><Cell><Data>5-</Data></Cell></Row></Table></Worksheet></Workbook>"
            << "Stock stock.xml, row 3: the amount \"5-\" has a sign after the number, in column B \"Sales Price\"; the row was "
               "not imported."
            << 1;
        // The name ends in .xls but the content is an HTML table. The heading row counts as row 1,
        // so Cement is row 2, and the message has no sheet name in front.
        QTest::addRow("HTML table")
            << "stock.xls"
            << "<table><tr><th>Item Name</th><th>Sales Price</th></tr><tr><td>Cement</td><td>NaN</td></tr>"
               "<tr><td>Nails</td><td>90</td></tr></table>"
            << "stock.xls, row 2: the amount \"NaN\" is not a number, in column B \"Sales Price\"; the row was not "
               "imported."
            << 1;
        // 1e15 is a JSON number, not text, so the message writes it out in full and without
        // quotation marks. The third item is refused too, for its decimal comma, which leaves
        // Cement as the one good record.
        QTest::addRow("QuickBooks Online JSON")
            << "items.json"
            << "{\"QueryResponse\":{\"Item\":[{\"Name\":\"Cement\",\"UnitPrice\":850},"
               "{\"Name\":\"Paint\",\"UnitPrice\":1e15},{\"Name\":\"Nails\",\"UnitPrice\":\"1234,56\"}]}}"
            << "items.json, Item 2 (\"Paint\"): the amount 1000000000000000 is beyond 999,999,999,999.99, in member "
               "UnitPrice; it was not imported."
            << 1;
    }
    void everyReaderRefusesTheSame()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, goodRecords);
        const AccountingImportBundle b = readText(text, name);
        QVERIFY2(!b.errors.isEmpty(), "nothing was refused");
        // Only the first refusal is compared word for word, since a text may hold more than one
        // bad value, as the JSON row does.
        QCOMPARE(b.errors.first(), message);
        QCOMPARE(recordCount(b), qsizetype(goodRecords));
    }

    // A workbook as written reads its invoice whole; damaged so that a
    // cell's shared string cannot be found, the cell is an error naming the
    // sheet, its row in the sheet and its column, the index never stands in
    // for the text, and the commit takes nothing of the file.
    void sharedStringsThatCannotBeFound_data()
    {
        // Each row names a workbook that initTestCase had written, without its extension, and the
        // wording the damage must produce.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem"); // empty for the good workbook
        // Taken from expected.json and not written out here, so the messages follow the table the
        // script really built. With the present strings it is 18.
        const int amina = m_books.value(QLatin1String("amina")).toInt();
        QTest::addRow("as written") << "good" << "";
        // One call of arg() replaces both %1 marks. The stray < stands in string 18 itself, so
        // strings 0 to 17 are still readable: the index that fails and the number of good strings
        // are the same figure.
        QTest::addRow("a stray < in the shared strings")
            << "stray" << QStringLiteral("shared string %1 cannot be found, as the shared strings are damaged after "
                                         "the first %1")
                              .arg(amina);
        QTest::addRow("an index past the table")
            << "pastend" << QStringLiteral("shared string 999 cannot be found, as the workbook has only %1")
                                .arg(m_books.value(QLatin1String("count")).toInt());
        QTest::addRow("an index that is no number")
            << "noindex" << QStringLiteral("the shared-string index \"x%1\" is not one").arg(amina);
        // Index 0 is the title in A1, the first cell that needs the table.
        QTest::addRow("no shared-string table")
            << "notable" << QStringLiteral("shared string 0 cannot be found, as the workbook has no shared strings");
    }
    void sharedStringsThatCannotBeFound()
    {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        const QString path = m_dir.filePath(file + QStringLiteral(".xlsx"));
        const AccountingImportBundle b = parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
        // Returns a pointer into b.documents, or null when no document has that number. The bundle
        // is const and outlives the lambda, so the pointers stay valid throughout the test.
        const auto invoice = [&](const QString &number) -> const FinancialDocument * {
            for (const FinancialDocument &d : b.documents)
                if (d.doc_number == number) return &d;
            return nullptr;
        };
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList sheetErrors;
        // The same bytes go through the sheet reader directly as well, so the test shows that the
        // refusal is already made at that level and reaches the bundle unchanged.
        const auto sheets = readXlsxSheets(f.readAll(), file + QStringLiteral(".xlsx"), sheetErrors);

        if (problem.isEmpty()) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            QCOMPARE(b.documents.size(), std::size_t(5));
            // Must come before the two comparisons that follow: QVERIFY leaves the function on
            // failure, so a missing invoice is reported and not dereferenced as null.
            QVERIFY(invoice(QStringLiteral("INV-77")));
            QCOMPARE(invoice(QStringLiteral("INV-77"))->customer_name, QStringLiteral("Amina Traders"));
            // The amount of INV-77 is a text cell, "2,500.00", unlike the numeric cells of the
            // other invoices, so this also takes the thousands comma through the workbook path.
            QCOMPARE(invoice(QStringLiteral("INV-77"))->grand_total, 2500.0);
            return;
        }
        // The row of INV-77 is named as the sheet shows it (row 7, under a
        // title and a blank row), with the column of its customer cell.
        const QString cell = m_books.value(QLatin1String("cell")).toString();
        // Ties the fixed "row 7" and "column D" below to the script: the header is on row 3,
        // INV-77 is the fourth invoice under it, and the name is the fourth column. Moving rows in
        // the script breaks this check first.
        QCOMPARE(cell, QStringLiteral("D7"));
        const QString wanted = QStringLiteral("Invoices %1.xlsx, row 7: %2, in column D; the row was not imported.")
                                   .arg(file, problem);
        // Without the table the title on row 1 is the first cell refused.
        const QString notTable = QStringLiteral("Invoices %1.xlsx, row 1: %2, in column A; the row was not imported.")
                                     .arg(file, problem);
        // contains() and not an exact list, because one kind of damage can refuse several rows:
        // after the stray <, row 8 also points at strings past the break.
        QVERIFY2(b.errors.contains(file == QLatin1String("notable") ? notTable : wanted),
                 qPrintable(b.errors.join(QLatin1Char('\n'))));
        QVERIFY2(sheetErrors.contains(file == QLatin1String("notable") ? notTable : wanted),
                 qPrintable(sheetErrors.join(QLatin1Char('\n'))));
        // The invoice number itself is shared string 17 and can still be read in the stray
        // workbook; the row must go all the same, as its customer is not known.
        QVERIFY(!invoice(QStringLiteral("INV-77")));
        // No cell ever reads as a bare index: every customer is a name.
        for (const FinancialDocument &d : b.documents) {
            // toInt sets the flag when the whole text is a number, as "18" would be if the index
            // had been taken for the name.
            bool number = false;
            d.customer_name.toInt(&number);
            QVERIFY2(!number, qPrintable(d.customer_name));
        }
        // The sheet reader too must leave out the refused row entirely, not hand it on with an
        // empty cell that a later step could take for a missing customer.
        for (const auto &sheet : sheets)
            for (const QStringList &row : sheet.second)
                QVERIFY2(!row.contains(QLatin1String("INV-77")), qPrintable(row.join(QLatin1Char('|'))));

        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        AccountingImportSummary summary;
        QString error;
        // In the pastend workbook a single cell is damaged and the other rows are intact, yet the
        // commit must refuse the bundle as a whole: an error in it outweighs the good records
        // beside it.
        QVERIFY(!fresh->commitAccountingImport(b, AccountingImportOptions{}, &summary, &error));
        QVERIFY2(error.endsWith(QLatin1String("Nothing was imported.")), qPrintable(error));
        // Looks in the vault itself, since a failed return value alone would not show that records
        // written before the failure were taken back.
        QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(0));
        QCOMPARE(fresh->listCustomers(tenant).size(), std::size_t(0));
    }

    // A text file in UTF-16 (with its byte-order mark or without) or UTF-32
    // with its mark reads as the same file in UTF-8; one cut inside a
    // character is refused, never read as nothing.
    void textEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty when the file reads
        // The name holds characters outside Latin-1 (U+0169 and U+2014), so a wrong guess of the
        // encoding shows up as a wrong name, even where the plain letters happen to come out
        // right.
        const QString text = QStringLiteral("Date\tTransaction Type\tNum\tName\tAmount\r\n"
                                            "2024-05-02\tInvoice\tD-1\tWanjik\u0169 \u2014 Duka\t1,000.50\r\n"
                                            "2024-05-03\tSales Receipt\tD-2\tBaraka\t250\r\n");
        // The call on the encoder returns a light object that refers to both encoder and text.
        // Making the QByteArray here does the conversion while the encoder still exists.
        const auto encoded = [&text](QStringConverter::Encoding e, bool bom) {
            QStringEncoder encode(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            return QByteArray(encode(text));
        };
        QTest::addRow("UTF-8") << encoded(QStringConverter::Utf8, false) << "";
        QTest::addRow("UTF-8 with its mark") << encoded(QStringConverter::Utf8, true) << "";
        QTest::addRow("UTF-16 LE with its mark (Excel's Unicode text)") << encoded(QStringConverter::Utf16LE, true) << "";
        QTest::addRow("UTF-16 BE with its mark") << encoded(QStringConverter::Utf16BE, true) << "";
        QTest::addRow("UTF-32 LE with its mark") << encoded(QStringConverter::Utf32LE, true) << "";
        // After the two bytes of the mark, UTF-16 needs an even number of bytes; the one added
        // leaves half a code unit at the end.
        QTest::addRow("UTF-16 LE cut inside a character")
            << encoded(QStringConverter::Utf16LE, true) + QByteArray(1, 'x')
            << "books.txt: the file is marked as UTF-16LE but is not valid UTF-16LE; it was not read.";
        // Without a mark the byte order can be told only from the content: the first letter, D, is
        // 44 00 in little-endian order and 00 44 in big-endian.
        QTest::addRow("UTF-16 LE without a mark") << encoded(QStringConverter::Utf16LE, false) << "";
        QTest::addRow("UTF-16 BE without a mark") << encoded(QStringConverter::Utf16BE, false) << "";
    }
    void textEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = writeFile(QStringLiteral("books.txt"), bytes);
        QVERIFY(!path.isEmpty());
        const AccountingImportBundle b = parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
        if (!error.isEmpty()) {
            // The whole list is compared, so the refusal must be the single error: no further
            // complaints about rows of a file that was not read.
            QCOMPARE(b.errors, QStringList{error});
            QCOMPARE(recordCount(b), qsizetype(0));
            return;
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.documents.size(), std::size_t(2));
        // Compared in full, so each character must survive the decoding, not just the record
        // count.
        QCOMPARE(b.documents[0].customer_name, QStringLiteral("Wanjik\u0169 \u2014 Duka"));
        QCOMPARE(b.documents[0].grand_total, 1000.5);
        QCOMPARE(b.documents[1].doc_number, QStringLiteral("D-2"));
    }

    // A product list's categories are written by name: a stored category is
    // found by its exact name only (another case is another category), a new
    // name makes one category (once), and a product without one is left
    // without.
    void categoriesByName()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        // Stored before the import under an id of its own, so that the products which found it can
        // be told from those given a new category.
        InventoryCategory paint;
        paint.id = QStringLiteral("cat-paint");
        paint.tenant_id = tenant;
        paint.name = QStringLiteral("Paint");
        QString error;
        QVERIFY2(fresh->saveInventoryCategory(paint, false, &error), qPrintable(error));
        // Six products with four different category names and one blank: "Hand Tools" comes twice,
        // "hand tools" and "PAINT" differ from other names by case alone, and "Paint" is the
        // stored one.
        const AccountingImportBundle b = parseAccountingImportFiles(
            {writeFile(QStringLiteral("stock.csv"),
                       "Name,SKU,Category,Price\nHammer,H-1,Hand Tools,10\nChisel,C-1,Hand Tools,15\n"
                       "Saw,S-1,hand tools,20\nEmulsion,E-1,PAINT,30\nBrush,B-1,Paint,12\nGlue,G-1,,5\n")},
            kCurrency, QStringLiteral("1010"));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        AccountingImportSummary summary;
        QVERIFY2(fresh->commitAccountingImport(b, AccountingImportOptions{}, &summary, &error),
                 qPrintable(error));
        // From SKU to category id, as the vault lists the products after the commit. Ids of new
        // categories are not known in advance, so the checks below mostly compare them with each
        // other.
        QHash<QString, QString> categoryOf;
        for (const InventoryItem &p : fresh->listInventoryItems(tenant, false))
            categoryOf.insert(p.sku, p.category_id);
        QCOMPARE(categoryOf.value(QStringLiteral("B-1")), QStringLiteral("cat-paint"));
        QVERIFY(categoryOf.value(QStringLiteral("E-1")) != QStringLiteral("cat-paint"));
        // Two rows that bring the same new name must share the category made for the first of
        // them.
        QCOMPARE(categoryOf.value(QStringLiteral("C-1")), categoryOf.value(QStringLiteral("H-1")));
        QVERIFY(categoryOf.value(QStringLiteral("S-1")) != categoryOf.value(QStringLiteral("H-1")));
        QStringList names;
        for (const InventoryCategory &c : fresh->listInventoryCategories(tenant)) {
            names << c.name;
            // Glue has no category in the file, so its id must match no stored category.
            QVERIFY(c.id != categoryOf.value(QStringLiteral("G-1")));
        }
        // The sort goes by character code, capitals before small letters, which puts "PAINT"
        // before "Paint" and "hand tools" last.
        names.sort();
        // Four names in all, the stored one and three new ones. A category made twice would show
        // as a repeated name. The brackets round the list keep the commas inside its braces from
        // being taken for macro arguments.
        QCOMPARE(names, (QStringList{QStringLiteral("Hand Tools"), QStringLiteral("PAINT"), QStringLiteral("Paint"),
                                     QStringLiteral("hand tools")}));
    }
};

// Supplies main() with a QCoreApplication and no display. The .moc include has to follow the
// class, because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_GUILESS_MAIN(ImportValuesTest)
#include "tst_importvalues.moc"

namespace {

// An invoice list written by openpyxl (a title, a blank row, the header on
// row 3), its strings then moved into a shared-string table in the order
// Excel writes them; and the same workbook damaged four ways. expected.json
// names the shared string of INV-77's customer and the cell that points at it.
QString invoiceBooksScript()
{
    // The text is Python, so its indentation counts. Equal strings share one index: the title is
    // 0, the five headings 1 to 5, 'Amina Traders' 18, and there are 22 in all. The pattern
    // expects openpyxl to write inline strings; if none match, strings.index raises and
    // initTestCase fails. Each damaged book differs from the good one in a single part, and a part
    // set to None is left out of the archive. refs keeps the last cell of a repeated string, which
    // does no harm here, as 'Amina Traders' occurs once.
    return QStringLiteral(R"PY(
import json, re, sys, zipfile
from openpyxl import Workbook, load_workbook

folder = sys.argv[1]
wb = Workbook()
ws = wb.active
ws.title = 'Invoices'
ws['A1'] = 'Invoices raised in March'
rows = [['Date', 'Transaction Type', 'Num', 'Name', 'Amount'],
        ['2024-03-01', 'Invoice', 'INV-71', 'Baraka Stores', 1200],
        ['2024-03-02', 'Invoice', 'INV-72', 'Chama Wholesale', 800],
        ['2024-03-04', 'Invoice', 'INV-73', 'Duka la Mama', 450],
        ['2024-03-05', 'Invoice', 'INV-77', 'Amina Traders', '2,500.00'],
        ['2024-03-06', 'Invoice', 'INV-78', 'Baraka Stores', 300]]
for r, row in enumerate(rows, start=3):
    for c, value in enumerate(row, start=1):
        ws.cell(row=r, column=c, value=value)
wb.save(folder + '/inline.xlsx')

with zipfile.ZipFile(folder + '/inline.xlsx') as z:
    parts = {n: z.read(n) for n in z.namelist()}
strings = []
refs = {}

def to_shared(m):
    text = m.group(2)
    if text not in strings:
        strings.append(text)
    refs[text] = m.group(1)
    return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), strings.index(text))

sheet = re.sub(r'<c r="([A-Z]+[0-9]+)"[^>]*t="inlineStr"[^>]*><is><t(?: xml:space="preserve")?>([^<]*)</t></is></c>',
               to_shared, parts['xl/worksheets/sheet1.xml'].decode())
parts['xl/worksheets/sheet1.xml'] = sheet.encode()
sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
       ' count="%d" uniqueCount="%d">%s</sst>' % (len(strings), len(strings),
                                                 ''.join('<si><t>%s</t></si>' % s for s in strings)))
parts['xl/sharedStrings.xml'] = sst.encode()
parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
    b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
    b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
parts['xl/_rels/workbook.xml.rels'] = parts['xl/_rels/workbook.xml.rels'].replace(
    b'</Relationships>', b'<Relationship Id="rIdStrings" Type="http://schemas.openxmlformats.org/officeDocument/'
    b'2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')

def write(name, changed):
    with zipfile.ZipFile(folder + '/' + name + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
        for n, data in changed.items():
            if data is not None:
                z.writestr(n, data)

amina = strings.index('Amina Traders')
cell = refs['Amina Traders']
pointer = ('<c r="%s" t="s"><v>%d</v></c>' % (cell, amina)).encode()
write('good', parts)
# The good workbook reads back in openpyxl as it was written.
back = [[v for v in row] for row in load_workbook(folder + '/good.xlsx').active.iter_rows(values_only=True)]
assert back[6][3] == 'Amina Traders' and back[6][4] == '2,500.00', back
write('stray', dict(parts, **{'xl/sharedStrings.xml': sst.replace('<t>Amina Traders</t>', '<t>Amina < Traders</t>').encode()}))
write('pastend', dict(parts, **{'xl/worksheets/sheet1.xml': parts['xl/worksheets/sheet1.xml'].replace(
    pointer, pointer.replace(b'<v>%d</v>' % amina, b'<v>999</v>'))}))
write('noindex', dict(parts, **{'xl/worksheets/sheet1.xml': parts['xl/worksheets/sheet1.xml'].replace(
    pointer, pointer.replace(b'<v>%d</v>' % amina, b'<v>x%d</v>' % amina))}))
write('notable', dict(parts, **{'xl/sharedStrings.xml': None}))
json.dump({'amina': amina, 'cell': cell, 'count': len(strings)}, open(folder + '/expected.json', 'w'))
)PY");
}

} // namespace
