// The readers of files from other bookkeeping software: formats, rows to
// records, amounts and dates, IIF transactions, statements, and workbooks
// written by an independent writer (openpyxl), damaged ones included.
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/ImportRules.h"
#include "records/ValueBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Feeds small invented files, as text or from disk, to the import readers and checks the bundle
// they fill: its records, kinds of source and row errors. Most cases go through readText, which
// parses a string under a chosen file name, while workbook cases open packages that a Python
// script writes into one temporary directory before the first test. That script also leaves
// expected.json, against which the rows of a sheet are compared. Tests with a _data partner run
// once for each row declared there. One test goes further and commits bundles to a fresh vault, to
// show that a bundle with errors changes nothing and a corrected one goes in.
const QString kCurrency = QStringLiteral("KES");

// The file name is an input as much as the text is: its extension takes part in choosing the
// reader, its words can decide what kind of list a table is, and error messages begin with it. The
// bank code is the account a statement's money moves through. Passing 1020 in place of the default
// 1010 turns the payment method into M-Pesa.
AccountingImportBundle readText(const QString &text, const QString &name, const QString &bank = QStringLiteral("1010"))
{
    AccountingImportBundle b;
    parseAccountingImportText(text, name, kCurrency, bank, b);
    return b;
}

// Lines carry no escaping, so a cell must hold neither a tab nor a line break. The closing line
// break lets two results be put end to end, as aBadFileImportsNothing does, and makes the n-th
// list the n-th line of the file, which the expected line numbers in error messages rely on.
QString tsv(const QList<QStringList> &lines)
{
    QStringList out;
    for (const QStringList &l : lines) out.append(l.join(QLatin1Char('\t')));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Cells of a TRNS row are matched to these columns by position. The row TRNS, CASH SALE,
// 03/01/2024, Undeposited Funds, Walk-in, 116, CS-1 thus has 116 as AMOUNT and CS-1 as DOCNUM.
// Moving a column here means moving the cell in each TRNS row of the tests that use this header.
const QStringList kTrnsHeader{"!TRNS", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"};
// A split row has no DOCNUM, so its MEMO stands seventh, where a TRNS row has its document number.
// The last three columns, item, quantity and price, are left empty for tax, stock and cost legs.
const QStringList kSplHeader{"!SPL", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "MEMO", "INVITEM", "QNTY", "PRICE"};

// The fixed path comes first because another python3 found earlier on the search path may lack the
// openpyxl module. Where that path does not exist, the plain name is left to the search path.
QString python()
{
    // Debian's interpreter, where python3-openpyxl is installed.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// A workbook of three sheets of 800,000, 300,000 and a few rows, with
// formulas without a stored value in rows 11 (the first sheet), 1001 and
// 290001 (the second): a column of numbers, or (`products`) a product list
// whose price is that column.
bool writeRowLimitWorkbook(const QString &path, bool products)
{
    // The script builds each sheet with a generator and writes it into the zip entry piece by
    // piece, so the text of 800,000 rows is not held as one string. A product sheet spends row 1
    // on its header and starts its data at row 2, which is why the first product is P2.
    QProcess write;
    // The script gets two arguments: the path of the package and 1 or 0 for products. A product's
    // price is its row number modulo 700, so row 800000 has the price 600. The third sheet has 3
    // rows with products and 2 without, which leaves it two rows of data either way.
    write.start(python(),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, zipfile\n"
                     "products = sys.argv[2] == '1'\n"
                     "def sheet(rows, bad):\n"
                     "    yield '<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>'\n"
                     "    if products:\n"
                     "        yield ('<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item Name</t></is></c><c r=\"B1\" '\n"
                     "               't=\"inlineStr\"><is><t>SKU</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Sales Price'\n"
                     "               '</t></is></c></row>')\n"
                     "    for r in range(2 if products else 1, rows + 1):\n"
                     "        value = '<f>1+1</f>' if r in bad else '<v>%d</v>' % (r % 700 if products else r)\n"
                     "        if products:\n"
                     "            yield ('<row r=\"%d\"><c r=\"A%d\" t=\"inlineStr\"><is><t>P%d</t></is></c><c r=\"B%d\" '\n"
                     "                   't=\"inlineStr\"><is><t>S%d</t></is></c><c r=\"C%d\">%s</c></row>' % (r, r, r, r, r, r, value))\n"
                     "        else:\n"
                     "            yield '<row r=\"%d\"><c r=\"A%d\">%s</c></row>' % (r, r, value)\n"
                     "    yield '</sheetData></worksheet>'\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "    z.writestr('xl/workbook.xml', '<workbook xmlns=\"http://schemas.openxmlformats.org/"
                     "spreadsheetml/2006/main\"><sheets><sheet name=\"One\"/><sheet name=\"Two\"/>"
                     "<sheet name=\"Three\"/></sheets></workbook>')\n"
                     "    for n, rows, bad in ((1, 800000, {11}), (2, 300000, {1001, 290001}), (3, 3 if products else 2, set())):\n"
                     "        with z.open('xl/worksheets/sheet%d.xml' % n, 'w') as out:\n"
                     "            for part in sheet(rows, bad): out.write(part.encode())\n"),
                 path, QString::number(int(products))});
    // The exit code means something only once the process has ended, so the wait is tested first.
    // A process that could not start, or that runs past five minutes, fails here too. Python's own
    // error text goes to the test log, because the caller sees no more than false.
    if (!write.waitForFinished(300000) || write.exitCode() != 0) {
        qWarning("%s", write.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The row is taken by value, so the caller's copy keeps its length. Only empty cells at the end
// go: a, empty, b, empty, empty becomes a, empty, b, since a gap in the middle holds a column's
// place. A row of nothing but empty cells becomes an empty list.
QStringList trimmedRow(QStringList row)
{
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    return row;
}

// The sheets our reader gave are those `expected` lists (as the test's
// Python reads them): names, then rows with trailing empty cells dropped.
void compareSheets(const QList<QPair<QString, ImportTable>> &sheets, const QJsonArray &expected)
{
    // A failing QCOMPARE returns from this helper alone, not from the test that called it. A
    // caller with more to do afterwards must therefore ask QTest::currentTestFailed. The sizes are
    // compared before the loops because the loops index both sides with the same number.
    QCOMPARE(sheets.size(), expected.size());
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonArray sheet = expected.at(s).toArray();
        // Each expected sheet is an array of two: its name at 0 and its rows at 1, each row being
        // an array of strings.
        QCOMPARE(sheets[s].first, sheet.at(0).toString());
        const QJsonArray rows = sheet.at(1).toArray();
        QCOMPARE(sheets[s].second.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            QStringList want;
            for (const QJsonValue &v : rows.at(r).toArray()) want.append(v.toString());
            // Only our row is trimmed here. The expected row has to come from the script without
            // trailing empty cells, or equal rows would be told apart.
            QCOMPARE(trimmedRow(sheets[s].second[r]), want);
        }
    }
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and takes a slot ending
// in _data as the table of its namesake. The temporary directory lives as long as the object, so
// workbooks made at the start serve the later tests, and files written by a test need names that
// do not clash with them.
class AccountingImportTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Filled once in initTestCase and only read afterwards. A key is a workbook's name without its
    // extension and holds that workbook's sheets. The same name followed by .errors holds the
    // messages wanted for it.
    QJsonObject m_expected;

private slots:
    // Qt Test calls this once before the tests and runs none of them if a check here fails, so
    // later tests may count on the workbooks being there. The script comes from the source tree,
    // through a path compiled in, and writes into the temporary directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(python(), {QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/make_workbooks.py"), m_dir.path()});
        // The wait comes before the exit code is looked at, since a running process has none yet.
        // Two minutes is the most the script may take. Its error output becomes the failure text
        // in the next check.
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile json(m_dir.filePath(QStringLiteral("expected.json")));
        QVERIFY(json.open(QIODevice::ReadOnly));
        // JSON that does not parse gives an empty object here and no failure. It would show later,
        // when a workbook's sheets are compared with an expected list of none.
        m_expected = QJsonDocument::fromJson(json.readAll()).object();
    }

    // The name column tells which delimiter was taken. Splitting the second line, Amani,x then a
    // tab then y, at the comma gives Amani, and splitting it at the tab gives Amani,x. The counts
    // in the row titles cover both lines: with 5 of each the comma wins, so the tab needs strictly
    // more.
    void delimiterFromTheFirst2000Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // The two headings and their tabs take 15 characters, and 2,000 more follow, so the eight
        // commas begin at character 2,016. Within the first 2,000 there are two tabs and no comma.
        // Over the whole text there are 9 commas against 3 tabs, so counting everything would
        // choose the other delimiter.
        const QString filler = QString(2000, QLatin1Char('x'));
        QTest::addRow("5 tabs, 5 commas: comma") << "Customer,a\tb,c\td,e\tf,g\th\nAmani,x\ty\n" << "Amani";
        QTest::addRow("6 tabs, 5 commas: tab") << "Customer\ta,b\tc,d\te,f\tg,h\tk\nAmani,x\ty\n" << "Amani,x";
        QTest::addRow("commas after 2000 characters do not count")
            << QStringLiteral("Customer\tPhone\t") + filler + QStringLiteral(",,,,,,,,\nAmani,x\ty\n") << "Amani,x";
    }
    // The name ends in .csv for each row, so the tab cases also show that the extension does not
    // force the comma.
    void delimiterFromTheFirst2000Characters()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        const AccountingImportBundle b = readText(text, QStringLiteral("list.csv"));
        QCOMPARE(b.customers.size(), std::size_t(1));
        QCOMPARE(b.customers[0].name, name);
    }

    void quotedCells()
    {
        // Three lines go in and two rows come out, because a line of nothing but empty cells is
        // dropped. A doubled quote inside a quoted cell stands for one quote, and a comma between
        // quotes does not split.
        const QString text = QStringLiteral("bare,\"with, comma\",\"say \"\"hi\"\"\"\n,,\n  left  ,  right  \n");
        const ImportTable rows = splitDelimitedText(text, QLatin1Char(','));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (QStringList{"bare", "with, comma", "say \"hi\""}));
        QCOMPARE(rows[1], (QStringList{"left", "right"}));
        // A line break between quotes belongs to the cell and keeps its two characters, while the
        // one outside ends the row. The last row has no line break after it and still counts.
        const ImportTable multiline = splitDelimitedText(QStringLiteral("a,\"two\r\nlines\"\r\nb,c"), QLatin1Char(','));
        QCOMPARE(multiline.size(), 2);
        QCOMPARE(multiline[0][1], QStringLiteral("two\r\nlines"));
        // Blanks inside quotes are the cell's own; those outside, the file's.
        const ImportTable kept =
            splitDelimitedText(QStringLiteral("\" Bolt M8 \",  \"  Amani  \"  ,\"'  =1\", plain \n"), QLatin1Char(','));
        QCOMPARE(kept.size(), 1);
        // The blanks around the second cell's quotes go, but the two on each side within them
        // stay. In the third cell the apostrophe before the blanks is dropped, and the blanks it
        // stood in front of are kept.
        QCOMPARE(kept[0], (QStringList{" Bolt M8 ", "  Amani  ", "  =1", "plain"}));
    }

    // A balance brought forward is a sum of amounts, so it may pass what one
    // amount holds: it is read up to the sum's own bound, and a customer's
    // open balance comes in as invoices each within one document's bound,
    // together to the cent what the file gives.
    void balancesPastOneValue_data()
    {
        // The text is given as the file would write it, and cents is the same sum as a whole
        // number, which can be compared exactly. The number of invoices is the sum divided by
        // 999,999,999,999.99 and rounded up: 2,500,000,000,000.05 makes 2.5 and so 3 invoices.
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<int>("invoices");
        QTest::addRow("within one amount") << "999,999,999,999.99" << true << 99999999999999LL << 1;
        QTest::addRow("one cent past it") << "1000000000000.00" << true << 100000000000000LL << 2;
        QTest::addRow("many invoices' worth") << "2,500,000,000,000.05" << true << 250000000000005LL << 3;
        // This is one cent below 2 to the power 46. Doubles just under that power lie less than a
        // cent apart, so the last cent can still be told. Divided by the largest single amount it
        // gives about 70.4, hence 71 invoices.
        QTest::addRow("the sum's own bound") << "70,368,744,177,663.99" << true << 7036874417766399LL << 71;
        // From 2 to the power 46 on, neighbouring doubles lie more than a cent apart. The whole
        // amount is refused with a message naming the bound, and the zeros in the other columns
        // are not looked at, because the test returns after checking that message.
        QTest::addRow("past the sum's bound") << "70368744177664" << false << 0LL << 0;
    }
    void balancesPastOneValue()
    {
        QFETCH(QString, balance);
        QFETCH(bool, read);
        QFETCH(qint64, cents);
        QFETCH(int, invoices);
        // The balance stands between quotes in the row because some of the values contain
        // thousands commas, which would otherwise split the cell.
        const AccountingImportBundle b =
            readText(QStringLiteral("Customer,Phone,Open Balance\nBig Buyer,0711,\"%1\"\n").arg(balance),
                     QStringLiteral("customers.csv"));
        QCOMPARE(b.errors.isEmpty(), read);
        if (!read) {
            QVERIFY2(b.errors.first().contains(QLatin1String("beyond 70,368,744,177,663.99")), qPrintable(b.errors.first()));
            return;
        }
        QCOMPARE(int(b.documents.size()), invoices);
        qint64 total = 0;
        for (const FinancialDocument &d : b.documents) {
            QVERIFY(d.grand_total <= kValueBound);
            QCOMPARE(d.customer_name, QStringLiteral("Big Buyer"));
            // Each total is rounded to whole cents before it is added. Adding the doubles
            // themselves could collect small errors over 71 invoices, while the sum in whole
            // numbers is exact and can be compared with cents directly.
            total += std::llround(d.grand_total * 100);
        }
        QCOMPARE(total, cents);
        // An amount that is no balance keeps the single value's bound.
        bool ok = true;
        // The same text is read once more, now as a plain amount. The flag starts as true, so a
        // refusal has to be set by the call itself.
        parseImportAmount(balance, &ok);
        // Of the balances that reach this line, only the first, 999,999,999,999.99, is also a
        // valid single amount. The three larger ones must be refused here although they were read
        // as balances above.
        QCOMPARE(ok, cents <= 99999999999999LL);
    }

    // The quote before Baraka opens a cell that runs to the end of the text and takes the Chama
    // line with it. What was swallowed still makes one row, so there are two customers and not
    // three, and the single error is what tells the reader that the second is not to be relied on.
    void unterminatedQuoteIsReported()
    {
        const AccountingImportBundle b =
            readText(QStringLiteral("Customer,Phone\nAmani,0711\n\"Baraka,0722\nChama,0733\n"), QStringLiteral("c.csv"));
        QCOMPARE(b.customers.size(), std::size_t(2));
        QCOMPARE(b.errors.size(), 1);
        QVERIFY2(b.errors.first().contains(QLatin1String("never closed")), qPrintable(b.errors.first()));
    }

    // The value column holds 0 for a refused text, since the parser must return 0 along with the
    // refusal. An empty text is also 0 but is accepted. Only the flag tells a blank cell from one
    // that could not be read.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // Brackets make the amount negative, so (1,250.50) is -1250.5.
        QTest::addRow("brackets and thousands comma") << "(1,250.50)" << true << -1250.5;
        // CR and DR after the number are dropped and leave the sign as it is: 1,000.00 CR is 1000
        // and 75.10dr is 75.1, both positive.
        QTest::addRow("trailing CR") << "1,000.00 CR" << true << 1000.0;
        QTest::addRow("trailing dr, lower case") << "75.10dr" << true << 75.1;
        QTest::addRow("currency code before") << "KES 12,400" << true << 12400.0;
        QTest::addRow("a sign after the number is refused") << "250-" << false << 0.0;
        QTest::addRow("blanks between thousands") << "1 250 000" << true << 1250000.0;
        QTest::addRow("leading decimal point") << ".50" << true << 0.5;
        QTest::addRow("empty") << "" << true << 0.0;
        QTest::addRow("two full stops") << "1.250.50" << false << 0.0;
        QTest::addRow("decimal comma") << "1.234,56" << false << 0.0;
        QTest::addRow("letters between digits") << "12O0" << false << 0.0;
        QTest::addRow("no digits") << "n/a" << false << 0.0;
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The flag starts as the opposite of what is wanted, so a parser that never wrote to it
        // would fail in each row.
        bool read = !ok;
        QCOMPARE(parseImportAmount(text, &read), value);
        QCOMPARE(read, ok);
    }

    // An empty expected date means the text must be refused. Accepted texts come back as year,
    // month and day with dashes, whatever their form in the file was, and a time or zone after the
    // date is passed over.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addRow("yyyyMMdd") << "20240105" << "2024-01-05";
        QTest::addRow("OFX stamp") << "20240105120000.000[-5:EST]" << "2024-01-05";
        QTest::addRow("ISO with a blank and time") << "2024-01-05 10:15" << "2024-01-05";
        QTest::addRow("ISO with T") << "2024-01-05T10:15:00" << "2024-01-05";
        // With slashes the first number is the month unless it cannot be one. In 13/04/2024 it is
        // 13, so the date is read day first, as 13 April, while 03/04/2024 in the next row becomes
        // 4 March.
        QTest::addRow("day above 12 reads day first") << "13/04/2024" << "2024-04-13";
        QTest::addRow("ambiguous reads month first") << "03/04/2024" << "2024-03-04";
        QTest::addRow("two-digit year") << "1/5/24" << "2024-01-05";
        QTest::addRow("dashes") << "12-31-2023" << "2023-12-31";
        QTest::addRow("month name") << "05 Jan 2024" << "2024-01-05";
        QTest::addRow("month name first") << "Jan 5, 2024" << "2024-01-05";
        // Eight digits are read as year, month and day. 20241305 would need a month 13, so it is
        // refused and not read in some other order.
        QTest::addRow("eight digits that are no date") << "20241305" << "";
        QTest::addRow("no date") << "next Friday" << "";
        QTest::addRow("empty") << "" << "";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        bool ok = false;
        QCOMPARE(parseImportDate(text, &ok), date);
        // An empty text gives no date and a false flag. That differs from parseImportAmount, which
        // accepts an empty text as 0.
        QCOMPARE(ok, !date.isEmpty());
    }

    // The expected text is the account type, the sub-type and the code prefix, put together with
    // blanks. The account's name can refine what its type says: a BANK account named M-Pesa
    // becomes MobileMoney with prefix 102, and an OCASSET account named Petty Cash becomes Cash
    // with prefix 100.
    void accountClasses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addRow("bank named m-pesa") << "BANK" << "M-Pesa Till 55012" << "Asset MobileMoney 102";
        QTest::addRow("other asset named petty cash") << "OCASSET" << "Petty Cash" << "Asset Cash 100";
        // A fixed asset comes out as a current asset with prefix 130. The row records this
        // mapping, so a change to it would move imported accounts to other codes.
        QTest::addRow("fixed asset") << "FIXASSET" << "Delivery Van" << "Asset CurrentAsset 130";
        QTest::addRow("asset named stock") << "OCASSET" << "Stock on hand" << "Asset Inventory 120";
        QTest::addRow("receivable") << "AR" << "Debtors" << "Asset AccountsReceivable 110";
        QTest::addRow("payable") << "Accounts Payable (A/P)" << "Creditors" << "Liability AccountsPayable 200";
        QTest::addRow("tax liability") << "OCLIAB" << "KRA VAT" << "Liability TaxPayable 210";
        QTest::addRow("credit card") << "CCARD" << "Visa" << "Liability CurrentLiability 230";
        QTest::addRow("equity") << "Equity" << "Owner" << "Equity Equity 300";
        QTest::addRow("income") << "INC" << "Sales" << "Income Sales 400";
        QTest::addRow("cost of sales") << "Cost of Goods Sold" << "Purchases" << "COGS CostOfGoodsSold 500";
        QTest::addRow("expense") << "EXP" << "Rent" << "Expense OperatingExpense 600";
    }
    void accountClasses()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const LedgerAccountClass c = classifyAccountType(type, name);
        // The prefix has three digits, and an account listed without a number gets a code that
        // begins with it. An example is 1022 for the mobile money till in iifListsAndLineEnds.
        QCOMPARE(QStringList({c.accountType, c.subType, c.codePrefix}).join(QLatin1Char(' ')), expected);
    }

    // The match is on pieces of text, not on whole words, and the order in which the keywords are
    // tried matters. Bank of Kigali rent holds words for both 6500 and 6000 and must land on rent.
    // Text without a known word, or no text, falls to 6600.
    void expenseKeywords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addRow("kplc token") << "KPLC prepaid token" << "6100" << "Utilities, Power & Internet";
        QTest::addRow("bank rent: rent first") << "Bank of Kigali rent" << "6000" << "Rent & Lease";
        QTest::addRow("inside a longer word") << "Customer feedback cards" << "6500" << "Bank & Mobile Money Charges";
        QTest::addRow("supplier purchase") << "Stock purchase" << "5000" << "Cost of Goods Sold (Purchases)";
        QTest::addRow("nothing known") << "Plumber" << "6600" << "Repairs, Maintenance & Misc";
        QTest::addRow("empty") << "" << "6600" << "Repairs, Maintenance & Misc";
    }
    void expenseKeywords()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(classifyExpenseAccount(text), code);
        // The name is looked up from the code the text gave, so this line ties the two functions
        // together: a code that the classifier returns must be one the name function knows.
        QCOMPARE(expenseAccountName(classifyExpenseAccount(text)), name);
    }

    // Both the file's name and its content take part in the choice. An IIF header is recognised in
    // a .txt file, and a table in HTML is recognised under .xml. The extension .IIF works in
    // capitals as well.
    void formatDispatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addRow(".IIF in capitals") << "LISTS.IIF" << "!CUST\tNAME\nCUST\tAmani\n" << "QuickBooks Desktop (.IIF)";
        QTest::addRow("IIF header in a .txt") << "lists.txt" << "!ACCNT\tNAME\tACCNTTYPE\nACCNT\tBank\tBANK\n"
                                              << "QuickBooks Desktop (.IIF)";
        // Only the upper-case header is taken as a sign of IIF when the name does not say so.
        // Under a name ending in .iif, lower-case headers are read, as iifListsAndLineEnds shows.
        QTest::addRow("lower-case IIF header is delimited text")
            << "lists.csv" << "!cust,name\nCUST,Amani\n" << "QuickBooks Online / Desktop (.CSV)";
        QTest::addRow("statement tag in lower case") << "feed.txt" << "<stmttrn><trnamt>-5</stmttrn>"
                                                     << "QuickBooks Web Connect (.QBO / .OFX)";
        QTest::addRow(".xml holding an HTML table") << "report.xml"
                                                    << "<table><tr><th>Customer</th><th>Phone</th></tr>"
                                                       "<tr><td>Amani</td><td>0711</td></tr></table>"
                                                    << "Microsoft Excel (.XLS)";
        QTest::addRow(".csv holding Excel XML")
            << "list.csv"
            << "<Workbook><Worksheet ss:Name=\"Customers\" xmlns:ss=\"x\"><Table><Row><Cell><Data>Customer</Data></Cell>"
               "<Cell><Data>Phone</Data></Cell></Row><Row><Cell><Data>Amani</Data></Cell></Row></Table></Worksheet></Workbook>"
            << "Microsoft Excel (.XLS / XML)";
        // An array that holds no records still names its kind of source, so the kind says how the
        // text was read and not that anything came of it.
        QTest::addRow("JSON array") << "export.json" << "[1,2]" << "QuickBooks Online (.JSON)";
    }
    void formatDispatch()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, kind);
        // The whole list is compared, so a text that two readers both claimed would fail.
        QCOMPARE(readText(text, name).sourceKinds, QStringList{kind});
    }

    void quickBooksOnlineJson()
    {
        // The lists sit under QueryResponse, each under the name of its kind. The phone number
        // lies one object deeper than the customer's other fields.
        const QString json = QStringLiteral(
            "{\"QueryResponse\":{\"Account\":[{\"Name\":\"Equity Bank\",\"AccountType\":\"Bank\"}],"
            "\"Item\":[{\"Name\":\"Bamburi Cement 50kg Grey Bag\",\"Sku\":42,\"UnitPrice\":850,\"QtyOnHand\":12}],"
            "\"Customer\":[{\"DisplayName\":\"Amani\",\"PrimaryPhone\":{\"FreeFormNumber\":\"0711\"}}]}}");
        const AccountingImportBundle b = readText(json, QStringLiteral("qbo.json"));
        QCOMPARE(b.accounts.size(), std::size_t(1));
        QCOMPARE(b.accounts[0].code, QStringLiteral("1011"));
        QCOMPARE(b.items.size(), std::size_t(1));
        // The Sku in the text is the number 42 and not a string, and it is not taken. The code is
        // then made from the first 16 characters of the item's name, which is how Bamburi Cement
        // 50kg ends after the 5.
        QCOMPARE(b.items[0].sku, QStringLiteral("Bamburi Cement 5"));
        QCOMPARE(b.customers.at(0).phone, QStringLiteral("0711"));
        // Text that does not parse as JSON must not add a kind of source, unlike the valid but
        // empty array in formatDispatch.
        QVERIFY(readText(QStringLiteral("{broken"), QStringLiteral("x.json")).sourceKinds.isEmpty());
    }

    // Header detection and the kind of list a table is, from what a shop's
    // exports look like.
    void tableKinds_data()
    {
        // The label is the file's name and counts as evidence. In the supplier row the headings
        // are only Name and Phone, which would fit customers as well, and the word vendor in the
        // label settles it.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("counts"); // accounts customers vendors items documents bills journals
        // Two title lines and a blank one stand above the real headings and must be skipped.
        // Baraka with a balance of 0 gives no invoice and Chama with 1,500 gives one, so there are
        // two customers and one document. The TOTAL line becomes neither.
        QTest::addRow("report title above the header")
            << "customers.csv" << "Amani Hardware\nCustomer Contact List\n\nCustomer,Phone,Email,Open Balance\n"
                                  "Baraka,0711,b@x.example,0\nChama,0722,,1500\nTOTAL,,,1500\n"
            << "0 2 0 0 1 0 0";
        // Each statement row goes by the column its money is in: 500 paid in makes a journal, and
        // 1,200 withdrawn makes an expense record in the list of bills.
        QTest::addRow("M-Pesa statement") << "mpesa.csv"
                                          << "Receipt No.,Completion Time,Details,Paid In,Withdrawn\n"
                                             "QK1,2024-03-01 10:00,Customer payment,500,\n"
                                             "QK2,2024-03-01 11:00,KPLC token,,1200\n"
                                          << "0 0 0 0 0 1 1";
        QTest::addRow("product list") << "stock.csv" << "Item Name,SKU,Sales Price,Qty On Hand\nCement,CEM,850,12\n"
                                      << "0 0 0 1 0 0 0";
        QTest::addRow("chart of accounts") << "coa.csv" << "Account,Type,Detail Type,Balance\nBank,Bank,Checking,100\n"
                                           << "1 0 0 0 0 0 0";
        QTest::addRow("suppliers by label") << "vendor list.csv" << "Name,Phone\nRift,0733\n" << "0 0 1 0 0 0 0";
        // The invoice becomes a document and the bill a bill. The payment row adds no record and
        // no error, so the three rows give two records.
        QTest::addRow("transactions") << "sales.csv"
                                      << "Date,Transaction Type,Num,Name,Memo,Amount\n"
                                         "01/03/2024,Invoice,1001,Amani,Cement,1000\n"
                                         "01/03/2024,Payment,,Amani,,1000\n01/04/2024,Bill,B-9,Rift,Stock,500\n"
                                      << "0 0 0 0 1 1 0";
    }
    void tableKinds()
    {
        QFETCH(QString, label);
        QFETCH(QString, csv);
        QFETCH(QString, counts);
        const AccountingImportBundle b = readText(csv, label);
        // The seven counts are joined into one text so that a failure shows all of them at once,
        // and a record that landed in the wrong list can be seen from the numbers.
        const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                .arg(b.accounts.size())
                                .arg(b.customers.size())
                                .arg(b.vendors.size())
                                .arg(b.items.size())
                                .arg(b.documents.size())
                                .arg(b.bills.size())
                                .arg(b.journals.size());
        QCOMPARE(got, counts);
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
    }

    // One row can move money both ways. The 120 withdrawn becomes an expense and the 300 paid in
    // becomes a journal, and they must not be netted to 180. The bank code 1020 passed here gives
    // both the payment method and the account name on the journal's first line.
    void statementRowWithMoneyInAndOutKeepsBoth()
    {
        const AccountingImportBundle b = readText(
            QStringLiteral("Date,Description,Reference,Paid In,Withdrawn\n2024-03-01,Till swap,R77,300,120\n"),
            QStringLiteral("bank.csv"), QStringLiteral("1020"));
        QCOMPARE(b.bills.size(), std::size_t(1));
        QCOMPARE(b.journals.size(), std::size_t(1));
        QCOMPARE(b.bills[0].total_amount, 120.0);
        QCOMPARE(b.bills[0].payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(b.journals[0].total_debit, 300.0);
        QCOMPARE(b.journals[0].lines[0].account_name, QStringLiteral("M-Pesa / Mobile Money Till"));
    }

    // A number or date that cannot be read is that row's error: the row is
    // neither imported as 0 nor dated today.
    void unreadableCellsAreRowErrors_data()
    {
        // Each table has one bad row followed by a good one, so the test can see that reading goes
        // on after an error. Rows are counted with the header as row 1, which makes the first row
        // of data row 2 in the message.
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("message");
        QTest::addRow("decimal comma in a price") << "Item Name,Sales Price\nCement,\"1.234,56\"\nPaint,900\n"
                                                  << "sheet.csv, row 2: the amount \"1.234,56\" has a comma";
        QTest::addRow("date of no format") << "Date,Paid In,Details\n31 Febtember,500,x\n2024-01-02,20,y\n"
                                           << "sheet.csv, row 2: the date \"31 Febtember\" is not a date";
        QTest::addRow("statement row without a date") << "Date,Paid In,Details\n,500,x\n2024-01-02,20,y\n"
                                                      << "sheet.csv, row 2: it has no date";
    }
    void unreadableCellsAreRowErrors()
    {
        QFETCH(QString, csv);
        QFETCH(QString, message);
        const AccountingImportBundle b = readText(csv, QStringLiteral("sheet.csv"));
        QCOMPARE(b.errors.size(), 1);
        QVERIFY2(b.errors.first().startsWith(message), qPrintable(b.errors.first()));
        // The product table yields an item and the statement tables yield a journal. Adding the
        // two counts lets one check serve them all.
        QCOMPARE(int(b.items.size() + b.journals.size()), 1); // the good row only
    }

    // Read from disk as the studio reads: the bytes are decoded once, a
    // byte-order mark passed over, and the rows mapped as they are split.
    void csvFilesFromDisk_data()
    {
        // The bytes are given as such, and not as decoded text, because decoding is part of what
        // is tested.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("errors");
        // The two bytes after Wanjik are the UTF-8 form of one letter, U+0169. If the bytes were
        // decoded with another encoding, or the mark at the start were left in the first heading,
        // the names or columns below would no longer match.
        const QByteArray plain = "Date,Transaction Type,Num,Name,Amount\r\n2024-05-02,Invoice,D-1,Amani,1000\r\n"
                                 "2024-05-03,Sales Receipt,D-2,Wanjik\xC5\xA9,250.50\r\n";
        const QStringList both{QStringLiteral("Amani"), QStringLiteral("Wanjik\u0169")};
        QTest::addRow("plain") << plain << both << QStringList();
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + plain << both << QStringList();
        // A bad row before the unclosed quote: the quote is still said first,
        // as it is what spoils the rest of the file.
        QTest::addRow("bad row, then an unclosed quote")
            << QByteArray(plain + "1 Febtember,Invoice,D-3,Baraka,5\n2024-05-04,Invoice,D-4,\"Chama,9\n")
            << both
            << QStringList{QStringLiteral("books.csv: a quoted cell is never closed"),
                           QStringLiteral("books.csv, row 4: the date \"1 Febtember\" is not a date")};
    }
    void csvFilesFromDisk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, errors);
        const QString path = m_dir.filePath(QStringLiteral("books.csv"));
        // Each data row writes to the same path, so Truncate is needed to clear what the row
        // before it left there.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing writes out what is still buffered. The parser opens the path by itself and would
        // otherwise see a short file.
        f.close();
        const AccountingImportBundle b = parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
        // The bundle keeps the bare file name, and error messages use the same form, so the
        // temporary directory does not appear in either.
        QCOMPARE(b.sourceFiles, QStringList{QStringLiteral("books.csv")});
        QStringList got;
        for (const FinancialDocument &d : b.documents) got.append(d.customer_name);
        // Only the first two rows give documents in any of the cases. Neither the row with the
        // unreadable date nor the one whose quote stays open adds a customer to this list.
        QCOMPARE(got, names);
        QCOMPARE(b.documents[1].grand_total, 250.5);
        // The counts are compared first because the loop below uses one index for both lists.
        QCOMPARE(b.errors.size(), errors.size());
        for (qsizetype i = 0; i < errors.size(); ++i)
            QVERIFY2(b.errors[i].startsWith(errors[i]), qPrintable(b.errors[i]));
    }

    void transactionStatusFromOpenBalance_data()
    {
        // The invoice is for 1,000 in each row, and the status follows from how much of it is
        // still open.
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("metadata");
        // With 400 of 1,000 still open, 600 has been paid. The paid part is kept in the metadata,
        // as the status alone does not say how much it was.
        QTest::addRow("partly paid") << "400" << "partial" << "{\"amount_paid\":600}";
        // Only 0.005 would have been paid here, which is less than a cent. The invoice counts as
        // wholly owed and gets no paid amount.
        QTest::addRow("within a cent of owed") << "999.995" << "sent" << "";
        QTest::addRow("nothing open") << "0" << "paid" << "";
    }
    void transactionStatusFromOpenBalance()
    {
        QFETCH(QString, open);
        QFETCH(QString, status);
        QFETCH(QString, metadata);
        const AccountingImportBundle b =
            readText(QStringLiteral("Date,Transaction Type,Num,Name,Amount,Open Balance\n2024-05-02,Invoice,,Amani,1000,%1\n")
                         .arg(open),
                     QStringLiteral("t.csv"));
        QCOMPARE(b.documents.size(), std::size_t(1));
        QCOMPARE(b.documents[0].status, status);
        QCOMPARE(b.documents[0].metadata, metadata);
        // The Num cell is empty, so the reader makes up a number that starts at 1001. The next
        // check shows that the document's id is noted among those with made-up numbers, which
        // keeps them apart from numbers the file gave.
        QCOMPARE(b.documents[0].doc_number, QStringLiteral("QBO-INV-1001"));
        QVERIFY(b.madeUpNumbers.contains(b.documents[0].id));
    }

    void iifGroups()
    {
        const QString text = tsv({
            kTrnsHeader,
            kSplHeader,
            {"!ENDTRNS"},
            {"TRNS", "CASH SALE", "03/01/2024", "Undeposited Funds", "Walk-in", "116", "CS-1", ""},
            {"SPL", "CASH SALE", "03/01/2024", "Sales Income", "", "-100", "Cement", "CEM", "-2", "50"},
            {"SPL", "CASH SALE", "03/01/2024", "VAT Payable", "", "-16", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "INVOICE", "03/02/2024", "Accounts Receivable", "Amani", "50", "", "Delivery fee"},
            {"ENDTRNS"},
            {"TRNS", "BILL", "01/31/2024", "Accounts Payable", "Rift", "-500", "B-1", ""},
            {"SPL", "BILL", "01/31/2024", "Rent Expense", "", "500", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "GENERAL JOURNAL", "02/01/2024", "Checking", "", "100.00", "", "Balanced"},
            {"SPL", "GENERAL JOURNAL", "02/01/2024", "Owner Capital", "", "-100", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "GENERAL JOURNAL", "02/01/2024", "Checking", "", "100.004", "", "Off by 0.004"},
            {"SPL", "GENERAL JOURNAL", "02/01/2024", "Owner Capital", "", "-100", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "GENERAL JOURNAL", "02/01/2024", "Checking", "", "100.01", "", "Off by 0.01"},
            {"SPL", "GENERAL JOURNAL", "02/01/2024", "Owner Capital", "", "-100", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "GENERAL JOURNAL", "02/01/2024", "Checking", "", "100.06", "", "Off by 0.06"},
            {"SPL", "GENERAL JOURNAL", "02/01/2024", "Owner Capital", "", "-100", "", "", "", ""},
            {"ENDTRNS"},
        });
        const AccountingImportBundle b = readText(text, QStringLiteral("books.iif"));
        QCOMPARE(b.documents.size(), std::size_t(2));
        const FinancialDocument &sale = b.documents[0];
        QCOMPARE(sale.doc_type, QStringLiteral("receipt"));
        QCOMPARE(sale.status, QStringLiteral("paid"));
        // Two splits give one line item, because the split on the VAT account goes to the tax
        // total. The item's split has a quantity of -2 and an amount of -100, and on the document
        // both are positive: 2 at 50 makes 100, and with 16 of tax the total is 116.
        QCOMPARE(sale.line_items.size(), 1);
        QCOMPARE(sale.line_items[0].qty, 2.0);
        QCOMPARE(sale.line_items[0].unit_price, 50.0);
        QCOMPARE(sale.subtotal, 100.0);
        QCOMPARE(sale.tax_total, 16.0);
        QCOMPARE(sale.grand_total, 116.0);
        // This transaction has no split at all and is still accepted. Its one line item takes the
        // name from the memo and the amount from the TRNS row. With no DOCNUM it gets the number
        // 1002, being the second document, although the first one carried a number of its own.
        const FinancialDocument &invoice = b.documents[1];
        QCOMPARE(invoice.line_items.size(), 1);
        QCOMPARE(invoice.line_items[0].name, QStringLiteral("Delivery fee"));
        QCOMPARE(invoice.grand_total, 50.0);
        QCOMPARE(invoice.doc_number, QStringLiteral("QB-INV-1002"));

        QCOMPARE(b.bills.size(), std::size_t(1));
        QCOMPARE(b.bills[0].due_date, QStringLiteral("2024-03-01")); // 30 days across a leap February
        QCOMPARE(b.bills[0].status, QStringLiteral("unpaid"));
        QCOMPARE(b.bills[0].amount_paid, 0.0);
        // The expense code comes from the account on the split, Rent Expense, and not from the
        // payable account on the TRNS row.
        QCOMPARE(b.bills[0].expense_account_code, QStringLiteral("6000"));

        // A transaction balances within half a cent; off by a cent or more it
        // is refused, its line named.
        QCOMPARE(b.journals.size(), std::size_t(2));
        QCOMPARE(b.journals[0].entry_number, QStringLiteral("QB-JRN-0001"));
        // No ACCNT row defines these accounts, so the codes must come from the names alone:
        // Checking goes to 1010 and Owner Capital to 3000.
        QCOMPARE(b.journals[0].lines[0].account_code, QStringLiteral("1010"));
        QCOMPARE(b.journals[0].lines[1].account_code, QStringLiteral("3000"));
        // This entry is 0.004 out and is kept, being inside the half cent. Checking the memo makes
        // sure that it is this entry that came through and not one of the two beyond it.
        QCOMPARE(b.journals[1].memo, QStringLiteral("Off by 0.004"));
        QCOMPARE(b.errors, (QStringList{
                               "books.iif, line 19: the transaction does not balance: debits 100.01, credits 100.00.",
                               "books.iif, line 22: the transaction does not balance: debits 100.06, credits 100.00."}));
    }

    // Every kind of transaction our own export writes is read: each sale's
    // money on the tender of its account (leg by leg), a credit memo with
    // where its refund went, a deposit held or handed back, and the cost of
    // goods moved between cost and stock as a journal beside the document.
    void iifSalesAsTheExportWritesThem_data()
    {
        // Each row gives the transaction only. The test body puts the account list and headers in
        // front of it and the ENDTRNS behind it.
        QTest::addColumn<QList<QStringList>>("lines"); // ACCNT (name, type, number) rows, then the transaction
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("grand");
        QTest::addColumn<double>("tax");
        QTest::addColumn<QString>("meta"); // key=value of the metadata the books read, "," between
        QTest::addColumn<double>("cost");  // the cost journal's debit, 0: none
        const QStringList cash{"Cash Drawer & Petty Cash"}, mpesa{"M-Pesa / Mobile Money Till"};
        // The type on a split is the letter X, which is no transaction type. The cases pass all
        // the same, so the kind must be taken from the TRNS row.
        const auto spl = [](const char *account, const char *amount) {
            return QStringList{"SPL", "X", "03/01/2024", account, "", amount, "", "", "", ""};
        };
        const auto trns = [](const char *type, const char *account, const char *amount) {
            return QStringList{"TRNS", type, "03/01/2024", account, "Amani", amount, "D-1", ""};
        };
        // The debits 464 and 240 meet the credits 400, 64 and 240. The two cost legs cancel each
        // other and must stay out of the sale's total, which is 464, and they form the separate
        // cost journal of 240.
        QTest::newRow("cash sale with its cost")
            << QList<QStringList>{trns("CASH SALE", "Cash Drawer & Petty Cash", "464"),
                                  spl("Product & Retail Sales Revenue", "-400"), spl("VAT / Sales Tax Payable", "-64"),
                                  spl("Cost of Goods Sold (Purchases)", "240"), spl("Merchandise Inventory Asset", "-240")}
            << "receipt" << "Cash" << "paid" << 464.0 << 64.0 << "" << 240.0;
        // The first tender stands on the TRNS row and the second on a split. Together 200 and 380
        // make the total of 580, and the metadata keeps both legs.
        QTest::newRow("split cash and M-Pesa")
            << QList<QStringList>{trns("CASH SALE", "Cash Drawer & Petty Cash", "200"),
                                  spl("M-Pesa / Mobile Money Till", "380"), spl("Product & Retail Sales Revenue", "-500"),
                                  spl("VAT / Sales Tax Payable", "-80")}
            << "receipt" << "Split" << "paid" << 580.0 << 80.0 << "split_tenders=2" << 0.0;
        // The receivable row carries only what is still owed, so its 280 is not the invoice's
        // total. The 300 on the till is the paid part, and the two make 580, which is 500 and 80
        // of tax.
        QTest::newRow("invoice part-paid by M-Pesa")
            << QList<QStringList>{trns("INVOICE", "Accounts Receivable (Customers)", "280"),
                                  spl("M-Pesa / Mobile Money Till", "300"), spl("Product & Retail Sales Revenue", "-500"),
                                  spl("VAT / Sales Tax Payable", "-80")}
            << "invoice" << "M-Pesa" << "partial" << 580.0 << 80.0 << "amount_paid=300" << 0.0;
        // The deposit is counted in the total: 1,000 for the sale, 160 of tax and 5,000 held make
        // 6,160. The metadata says how much of it is held, so that this part can be told from
        // revenue.
        QTest::newRow("a deposit held")
            << QList<QStringList>{trns("CASH SALE", "M-Pesa / Mobile Money Till", "6160"),
                                  spl("Product & Retail Sales Revenue", "-1000"), spl("VAT / Sales Tax Payable", "-160"),
                                  spl("Unearned Revenue & Retainers", "-5000")}
            << "receipt" << "M-Pesa" << "paid" << 6160.0 << 160.0 << "deposit_held=5000" << 0.0;
        // The stock account stands for what was taken in payment here: 12,000 in goods and 13,000
        // by phone make 25,000. There is no leg on the cost account, so no cost journal may come
        // of it, unlike in the first case.
        QTest::newRow("a phone traded in, the rest by M-Pesa")
            << QList<QStringList>{trns("CASH SALE", "Merchandise Inventory Asset", "12000"),
                                  spl("M-Pesa / Mobile Money Till", "13000"),
                                  spl("Product & Retail Sales Revenue", "-25000")}
            << "receipt" << "Split" << "paid" << 25000.0 << 0.0 << "split_tenders=2" << 0.0;
        // The signs of a credit memo run the other way: -232 against 200 and 32, and -120 against
        // 120 for goods returned to stock. The document's own amounts still come out positive.
        QTest::newRow("credit memo refunded in cash, goods back")
            << QList<QStringList>{trns("CREDIT MEMO", "Cash Drawer & Petty Cash", "-232"),
                                  spl("Product & Retail Sales Revenue", "200"), spl("VAT / Sales Tax Payable", "32"),
                                  spl("Cost of Goods Sold (Purchases)", "-120"), spl("Merchandise Inventory Asset", "120")}
            << "credit_note" << "Cash" << "issued" << 232.0 << 32.0 << "refund_method=Cash" << 120.0;
        // No money account is touched, so the refund method is Credit Account. The payment method
        // field still has a value, Bank Transfer, which means the refund method is the one that
        // tells where the credit went.
        QTest::newRow("credit memo to the customer's account")
            << QList<QStringList>{trns("CREDIT MEMO", "Accounts Receivable (Customers)", "-116"),
                                  spl("Product & Retail Sales Revenue", "100"), spl("VAT / Sales Tax Payable", "16")}
            << "credit_note" << "Bank Transfer" << "issued" << 116.0 << 16.0 << "refund_method=Credit Account"
            << 0.0;
        QTest::newRow("a deposit handed back by M-Pesa")
            << QList<QStringList>{trns("CREDIT MEMO", "M-Pesa / Mobile Money Till", "-5000"),
                                  spl("Unearned Revenue & Retainers", "5000")}
            << "credit_note" << "M-Pesa" << "issued" << 5000.0 << 0.0 << "deposit_returned=5000,refund_method=M-Pesa"
            << 0.0;
        Q_UNUSED(cash);
        Q_UNUSED(mpesa);
    }
    void iifSalesAsTheExportWritesThem()
    {
        QFETCH(QList<QStringList>, lines);
        QFETCH(QString, type);
        QFETCH(QString, method);
        QFETCH(QString, status);
        QFETCH(double, grand);
        QFETCH(double, tax);
        QFETCH(QString, meta);
        QFETCH(double, cost);
        // The list gives each account its own number, and the cost journal below must use those
        // numbers, 1200 and 5000, instead of codes worked out from the names.
        QList<QStringList> file{{"!ACCNT", "NAME", "ACCNTTYPE", "ACCNUM", "OBAMOUNT"},
                                {"ACCNT", "Cash Drawer & Petty Cash", "BANK", "1000", "0"},
                                {"ACCNT", "M-Pesa / Mobile Money Till", "BANK", "1020", "0"},
                                {"ACCNT", "Accounts Receivable (Customers)", "AR", "1100", "0"},
                                {"ACCNT", "Merchandise Inventory Asset", "OCASSET", "1200", "0"},
                                {"ACCNT", "VAT / Sales Tax Payable", "OCLIAB", "2100", "0"},
                                {"ACCNT", "Unearned Revenue & Retainers", "OCLIAB", "2400", "0"},
                                {"ACCNT", "Product & Retail Sales Revenue", "INC", "4000", "0"},
                                {"ACCNT", "Cost of Goods Sold (Purchases)", "COGS", "5000", "0"},
                                kTrnsHeader,
                                kSplHeader,
                                {"!ENDTRNS"}};
        file += lines;
        file.append({"ENDTRNS"});
        const AccountingImportBundle b = readText(tsv(file), QStringLiteral("books.iif"));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.documents.size(), std::size_t(1));
        const FinancialDocument &d = b.documents[0];
        QCOMPARE(d.doc_type, type);
        QCOMPARE(d.doc_number, QStringLiteral("D-1"));
        QCOMPARE(d.payment_method, method);
        QCOMPARE(d.status, status);
        QCOMPARE(d.grand_total, grand);
        QCOMPARE(d.tax_total, tax);
        const QJsonObject m = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
        // An empty text gives no pairs, so rows without metadata of interest check nothing here.
        for (const QString &pair : meta.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const QString want = pair.section(QLatin1Char('='), 1);
            // How a value is compared depends on its JSON type. An array is compared by its
            // length, so split_tenders=2 means two legs. A key that is absent reads as an empty
            // string and fails against the wanted value.
            const QJsonValue got = m.value(key);
            if (got.isArray())
                QCOMPARE(QString::number(got.toArray().size()), want);
            else if (got.isDouble())
                QCOMPARE(got.toDouble(), want.toDouble());
            else
                QCOMPARE(got.toString(), want);
        }
        if (cost > 0) {
            QCOMPARE(b.journals.size(), std::size_t(1));
            const JournalEntry &j = b.journals[0];
            QCOMPARE(j.entry_number, QStringLiteral("D-1-COST"));
            QCOMPARE(j.total_debit, cost);
            QCOMPARE(j.total_credit, cost);
            QStringList codes;
            for (const JournalLine &l : j.lines) codes << l.account_code;
            // The codes are sorted so that the order of the journal's lines does not matter. On a
            // sale the cost is debited and on a return it is credited.
            codes.sort();
            QCOMPARE(codes, (QStringList{"1200", "5000"}));
        } else {
            // Where the row gives a cost of 0, the bundle must hold no journal at all, so a stray
            // entry made from a stock leg would be found.
            QVERIFY(b.journals.empty());
        }
    }

    // A transaction of a kind the import cannot read is refused with its
    // line named: nothing of the file is left out without a word.
    // What our own export adds at the end of a document's memo: its kind,
    // status and moment, taken where they agree with the transaction's type
    // and the row's; a bracket that does not agree or does not read stays
    // part of the memo, and the type's own reading holds.
    void documentMarks_data()
    {
        // Each row sets the mark's claim against the transaction's type. Where the two agree, the
        // mark gives the type, status and moment and is cut from the notes. Where they do not, the
        // notes must hold the memo unchanged.
        QTest::addColumn<QString>("file");   // "iif" or "csv"
        QTest::addColumn<QString>("type");   // TRNSTYPE, or the list's transaction type
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("notes");
        // This moment differs from the one below in hour, second and fraction, so the created_at
        // check shows by itself whether the mark was taken.
        const QString at = QStringLiteral("2024-03-01T07:15:42.120Z");
        // This is what a document dated 2024-03-01 gets when no mark is taken: the day from the
        // file at 10:00 UTC.
        const QString noon = QStringLiteral("2024-03-01T10:00:00Z");
        // A paid invoice fits a cash sale, since both mean that the money came in at once, so the
        // mark may change the type from receipt to invoice. The blank before the bracket goes with
        // it, which leaves Thanks.
        QTest::newRow("a paid invoice, a cash sale in the file")
            << "iif" << "CASH SALE" << "Thanks [Solvanta Desk: invoice, paid, " + at + "]" << "invoice" << "paid" << at
            << "Thanks";
        QTest::newRow("an unpaid debit note") << "iif" << "INVOICE" << "[Solvanta Desk: debit_note, unpaid, " + at + "]"
                                              << "debit_note" << "unpaid" << at << "";
        QTest::newRow("a paid credit note") << "iif" << "CREDIT MEMO" << "back [Solvanta Desk: credit_note, paid, " + at + "]"
                                            << "credit_note" << "paid" << at << "back";
        // A cash sale has been paid, so a mark calling it unpaid contradicts it. The whole mark is
        // then passed over, its moment included, and not only the status.
        QTest::newRow("a cash sale marked unpaid stays a cash sale")
            << "iif" << "CASH SALE" << "x [Solvanta Desk: invoice, unpaid, " + at + "]" << "receipt" << "paid" << noon
            << "x [Solvanta Desk: invoice, unpaid, " + at + "]";
        QTest::newRow("an invoice marked a receipt stays an invoice")
            << "iif" << "INVOICE" << "[Solvanta Desk: receipt, paid, " + at + "]" << "invoice" << "sent" << noon
            << "[Solvanta Desk: receipt, paid, " + at + "]";
        // Kind and status would agree here, but the moment does not read, and one part that fails
        // discards the mark as a whole.
        QTest::newRow("a moment that does not read")
            << "iif" << "CASH SALE" << "[Solvanta Desk: receipt, paid, yesterday]" << "receipt" << "paid" << noon
            << "[Solvanta Desk: receipt, paid, yesterday]";
        // The bracket is well formed but text follows it. A mark counts only at the very end of
        // the memo.
        QTest::newRow("a bracket inside the memo") << "iif" << "CASH SALE"
                                                  << "[Solvanta Desk: receipt, paid, " + at + "] and more"
                                                  << "receipt" << "paid" << noon
                                                  << "[Solvanta Desk: receipt, paid, " + at + "] and more";
        QTest::newRow("an unpaid invoice in a list") << "csv" << "Invoice" << "n [Solvanta Desk: invoice, unpaid, " + at + "]"
                                                     << "invoice" << "unpaid" << at << "n";
        QTest::newRow("a credit memo in a list") << "csv" << "Credit Memo" << "[Solvanta Desk: credit_note, paid, " + at + "]"
                                                 << "credit_note" << "paid" << at << "";
        // The kind layby_receipt has no transaction type of its own in a list, so it arrives as a
        // sales receipt, and only the mark brings it back.
        QTest::newRow("a kind without a type of its own, as a sales receipt")
            << "csv" << "Sales Receipt" << "[Solvanta Desk: layby_receipt, paid, " + at + "]" << "layby_receipt" << "paid"
            << at << "";
        QTest::newRow("a list's receipt marked an invoice stays a receipt")
            << "csv" << "Sales Receipt" << "[Solvanta Desk: invoice, unpaid, " + at + "]" << "receipt" << "paid" << noon
            << "[Solvanta Desk: invoice, unpaid, " + at + "]";
    }
    void documentMarks()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QFETCH(QString, memo);
        QFETCH(QString, docType);
        QFETCH(QString, status);
        QFETCH(QString, createdAt);
        QFETCH(QString, notes);
        AccountingImportBundle b;
        if (file == QLatin1String("iif")) {
            // In a sale the first row is 116 and the splits are -100 and -16. A credit memo turns
            // all three round, and these two prefixes do that while the transaction stays
            // balanced.
            const QString sign = type == QLatin1String("CREDIT MEMO") ? "-" : "";
            const QString back = type == QLatin1String("CREDIT MEMO") ? "" : "-";
            b = readText(tsv({kTrnsHeader,
                              kSplHeader,
                              {"!ENDTRNS"},
                              {"TRNS", type, "03/01/2024", "Accounts Receivable (Customers)", "Amani", sign + "116", "D-1", memo},
                              {"SPL", type, "03/01/2024", "Product & Retail Sales Revenue", "Amani", back + "100", "", "", "", ""},
                              {"SPL", type, "03/01/2024", "VAT / Sales Tax Payable", "Amani", back + "16", "", "", "", ""},
                              {"ENDTRNS"}}),
                         QStringLiteral("books.iif"));
        } else {
            // A quote inside a quoted CSV cell has to be doubled, or the cell would end at it.
            QString cell = memo;
            cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            // The open balance equals the amount, as for something wholly owed. The sales receipts
            // in the table must come out as paid all the same, so for them the type or the mark
            // outweighs this column.
            b = readText(QStringLiteral("Transaction Type,Date,Num,Name,Account,Memo/Description,Amount,Open Balance\n"
                                        "%1,2024-03-01,D-1,Amani,Sales,\"%2\",116,116\n")
                             .arg(type, cell),
                         QStringLiteral("t.csv"));
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.documents.size(), std::size_t(1));
        const FinancialDocument &d = b.documents[0];
        QCOMPARE(d.doc_type, docType);
        QCOMPARE(d.status, status);
        QCOMPARE(d.created_at, createdAt);
        QCOMPARE(d.notes, notes);
    }

    // A bill's or expense's mark: a paid bill written as a cheque comes back
    // a bill, a bill part paid keeps its status, each with its due day; a
    // mark that does not fit its type stays part of the memo.
    void billMarks_data()
    {
        // A bill's mark ends in its due day, where a document's mark ends in a moment. All
        // transactions are dated 1 March 2024, so a due date other than the mark's can be traced
        // to the type's own rule.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("recordType");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("notes");
        // A cheque is money already paid, which fits a paid bill. The mark turns the expense back
        // into a bill and brings back its due day.
        QTest::newRow("a paid bill, a cheque in the file")
            << "CHECK" << "rice [Solvanta Desk: bill, paid, 2024-03-31]" << "bill" << "paid" << "2024-03-31" << "rice";
        QTest::newRow("a bill part paid") << "BILL" << "[Solvanta Desk: bill, partial, 2024-03-15]" << "bill" << "partial"
                                          << "2024-03-15" << "";
        // A BILL row is an amount still owed, so a mark saying paid does not fit. The bill stays
        // unpaid and falls due 30 days after its date, on 31 March, and the mark's 15 March is not
        // used.
        QTest::newRow("a bill marked paid stays owed")
            << "BILL" << "[Solvanta Desk: bill, paid, 2024-03-15]" << "bill" << "unpaid" << "2024-03-31"
            << "[Solvanta Desk: bill, paid, 2024-03-15]";
        // Without a usable mark a cheque is a paid expense, and its due date is the day of the
        // transaction itself.
        QTest::newRow("a cheque marked an unpaid bill stays an expense")
            << "CHECK" << "[Solvanta Desk: bill, unpaid, 2024-03-15]" << "expense" << "paid" << "2024-03-01"
            << "[Solvanta Desk: bill, unpaid, 2024-03-15]";
        // The kind and status would fit, but a moment stands where the due day should be, so the
        // mark is not taken as a bill's.
        QTest::newRow("a document's mark on a bill") << "BILL" << "[Solvanta Desk: bill, unpaid, 2024-03-15T10:00:00Z]"
                                                     << "bill" << "unpaid" << "2024-03-31"
                                                     << "[Solvanta Desk: bill, unpaid, 2024-03-15T10:00:00Z]";
    }
    void billMarks()
    {
        QFETCH(QString, type);
        QFETCH(QString, memo);
        QFETCH(QString, recordType);
        QFETCH(QString, status);
        QFETCH(QString, due);
        QFETCH(QString, notes);
        // A bill is set against the payable account and a cheque against the bank account. The
        // amounts are the same in both: -116 against 100 and 16.
        const QString account = type == QLatin1String("BILL") ? "Accounts Payable (Suppliers)" : "Business Bank Account";
        const AccountingImportBundle b =
            readText(tsv({kTrnsHeader,
                          kSplHeader,
                          {"!ENDTRNS"},
                          {"TRNS", type, "03/01/2024", account, "Acme Millers", "-116", "ACM-1", memo},
                          {"SPL", type, "03/01/2024", "Utilities", "Acme Millers", "100", "", "", "", ""},
                          {"SPL", type, "03/01/2024", "VAT / Sales Tax Payable", "Acme Millers", "16", "", "", "", ""},
                          {"ENDTRNS"}}),
                     QStringLiteral("books.iif"));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.bills.size(), std::size_t(1));
        QCOMPARE(b.bills[0].record_type, recordType);
        QCOMPARE(b.bills[0].status, status);
        QCOMPARE(b.bills[0].due_date, due);
        QCOMPARE(b.bills[0].notes, notes);
    }

    void iifUnreadableTypeIsRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        QTest::newRow("a payment") << "PAYMENT"
                                   << "books.iif, transaction at line 4: transactions of type PAYMENT cannot be "
                                      "imported; the transaction was not imported.";
        QTest::newRow("no type") << ""
                                 << "books.iif, transaction at line 4: it names no transaction type (TRNSTYPE); the "
                                    "transaction was not imported.";
    }
    void iifUnreadableTypeIsRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, error);
        const QString text = tsv({kTrnsHeader,
                                  kSplHeader,
                                  {"!ENDTRNS"},
                                  {"TRNS", type, "03/01/2024", "Checking", "Amani", "100", "P-1", ""},
                                  {"SPL", type, "03/01/2024", "Accounts Receivable", "", "-100", "", "", "", ""},
                                  {"ENDTRNS"}});
        const AccountingImportBundle b = readText(text, QStringLiteral("books.iif"));
        // The whole list is compared, so the refused transaction must give exactly one message and
        // not a further one for each of its splits.
        QCOMPARE(b.errors, QStringList{error});
        QCOMPARE(b.transactionCount(), 0);
    }

    // A file with a transaction that does not balance, or that is never
    // closed by ENDTRNS, or a CSV row that cannot be read, is refused whole:
    // the reading names the line, the commit refuses with it, and nothing of
    // the file reaches the books (not its good transactions, not its lists).
    void aBadFileImportsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // These twelve lines hold one customer, one sale of 580 and one journal of 2,000, all
        // sound. The faulty transaction of each IIF case is added after them, so a partial import
        // would be seen.
        const QList<QStringList> head{
            {"!CUST", "NAME", "PHONE1"},
            {"CUST", "Wanjiru Traders", "0712000111"},
            kTrnsHeader,
            kSplHeader,
            {"!ENDTRNS"},
            {"TRNS", "CASH SALE", "03/01/2024", "Cash Drawer & Petty Cash", "Walk-in", "580", "GOOD-1", ""},
            {"SPL", "CASH SALE", "03/01/2024", "Product & Retail Sales Revenue", "", "-500", "Cement", "", "", ""},
            {"SPL", "CASH SALE", "03/01/2024", "VAT / Sales Tax Payable", "", "-80", "", "", "", ""},
            {"ENDTRNS"},
            {"TRNS", "GENERAL JOURNAL", "03/01/2024", "Owner's Drawings", "", "2000", "JRN-1", ""},
            {"SPL", "GENERAL JOURNAL", "03/01/2024", "Business Bank Account", "", "-2000", "", "", "", ""},
            {"ENDTRNS"},
        };
        // A blank line counts: line 14 is the one an editor shows.
        const QString good = tsv(head) + QLatin1Char('\n');
        // A positive amount is a debit and a negative one a credit. The payable of -1,160
        // therefore gives the credits in the message, and the split of 900 the debits.
        QTest::addRow("TRNS 1,160 against SPL -900")
            << "books.iif"
            << good + tsv({{"TRNS", "BILL", "03/02/2024", "Accounts Payable", "Kenya Power", "-1,160", "B-1", ""},
                           {"SPL", "BILL", "03/02/2024", "Utilities", "", "900", "", "", "", ""},
                           {"ENDTRNS"}})
            << "books.iif, line 14: the transaction does not balance: debits 900.00, credits 1160.00.";
        QTest::addRow("sale of 1,160 against -900")
            << "books.iif"
            << good + tsv({{"TRNS", "CASH SALE", "03/02/2024", "Cash", "Walk-in", "1,160", "S-2", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "Sales", "", "-900", "", "", "", ""},
                           {"ENDTRNS"}})
            << "books.iif, line 14: the transaction does not balance: debits 1160.00, credits 900.00.";
        // The rows balance, 580 against 500 and 80, so the missing ENDTRNS is the only thing wrong
        // and must be enough to refuse the transaction.
        QTest::addRow("last transaction without ENDTRNS")
            << "books.iif"
            << good + tsv({{"TRNS", "CASH SALE", "03/02/2024", "Cash", "Walk-in", "580", "S-3", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "Sales", "", "-500", "", "", "", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "VAT Payable", "", "-80", "", "", "", ""}})
            << "books.iif, line 14: the transaction starting here has no ENDTRNS.";
        QTest::addRow("a transaction left open before the next")
            << "books.iif"
            << good + tsv({{"TRNS", "CASH SALE", "03/02/2024", "Cash", "Walk-in", "580", "S-4", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "Sales", "", "-580", "", "", "", ""},
                           {"TRNS", "CASH SALE", "03/02/2024", "Cash", "Walk-in", "100", "S-5", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "Sales", "", "-100", "", "", "", ""},
                           {"ENDTRNS"}})
            << "books.iif, line 14: the transaction starting here has no ENDTRNS.";
        QTest::addRow("CSV row that cannot be read")
            << "products.csv" << "Item Name,Sales Price\nCement,850\nPaint,\"1.234,56\"\nNails,90\n"
            << "products.csv, row 3: the amount \"1.234,56\" has a comma";
        // A decimal comma is never read as a thousands comma, nor a date
        // outside the books' years taken: the file is refused whole.
        QTest::addRow("tab-separated price with a decimal comma")
            << "products.tsv" << "Item Name\tSales Price\nCement\t850\nPaint\t1234,56\nNails\t90\n"
            << "products.tsv, row 3: the amount \"1234,56\" has a comma that does not separate thousands";
        QTest::addRow("invoice dated in the year 100")
            << "books.csv"
            << "Date,Transaction Type,Num,Name,Amount\n2024-05-02,Invoice,D-1,Amani,1000\n0100-01-01,Invoice,D-2,Baraka,50\n"
            << "books.csv, row 3: the date \"0100-01-01\" is outside 1900-01-01 to 2100-12-31, in column A \"Date\"";
        // The fault is on the split's line, 15, while the transaction it spoils begins on 14. The
        // message gives both, so that the cell can be found.
        QTest::addRow("IIF split amount with two signs")
            << "books.iif"
            << good + tsv({{"TRNS", "CASH SALE", "03/02/2024", "Cash", "Walk-in", "5", "S-6", ""},
                           {"SPL", "CASH SALE", "03/02/2024", "Sales", "", "--5", "", "", "", ""},
                           {"ENDTRNS"}})
            << "books.iif, line 15: the amount \"--5\" has more than one sign, in column AMOUNT; the transaction at "
               "line 14 was not imported.";
    }
    void aBadFileImportsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const AccountingImportBundle bundle = readText(text, name);
        QVERIFY2(!bundle.errors.isEmpty(), "the reading found nothing wrong");
        QVERIFY2(bundle.errors.first().startsWith(message), qPrintable(bundle.errors.first()));

        // Each data row opens a vault of its own, so nothing an earlier row committed can be in
        // the counts.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        // The lists are read from the vault again at each call, so calling this before and after
        // the commit compares what is stored at the two moments.
        const auto counts = [&] {
            return QList<qsizetype>{qsizetype(fresh->listDocuments(tenant, QString()).size()),
                                    qsizetype(fresh->listJournalEntries(tenant).size()),
                                    qsizetype(fresh->listExpenseBills(tenant, QString()).size()),
                                    qsizetype(fresh->listCustomers(tenant).size()),
                                    qsizetype(fresh->listInventoryItems(tenant, false).size()),
                                    qsizetype(fresh->listLedgerAccounts(tenant, false).size())};
        };
        // The counts from before are kept and not taken to be zero, since a new vault may already
        // hold records such as ledger accounts.
        const QList<qsizetype> before = counts();
        AccountingImportSummary summary;
        QString error;
        QVERIFY(!fresh->commitAccountingImport(bundle, AccountingImportOptions{}, &summary, &error));
        // The refusal must carry the first reading error and end by saying that nothing went in.
        // The person importing then gets the line to correct from the commit as well.
        QVERIFY2(error.startsWith(message) && error.endsWith(QLatin1String("Nothing was imported.")),
                 qPrintable(error));
        QCOMPARE(summary.total(), 0);
        QCOMPARE(counts(), before);

        // The same file put right goes in whole.
        if (name.endsWith(QLatin1String(".iif"))) {
            const AccountingImportBundle good = readText(text.section(QLatin1Char('\n'), 0, 12) + QLatin1Char('\n'), name);
            QVERIFY2(good.errors.isEmpty(), qPrintable(good.errors.join(QLatin1Char('\n'))));
            QVERIFY2(fresh->commitAccountingImport(good, AccountingImportOptions{}, &summary, &error), qPrintable(error));
            // The three counts match what the first twelve lines hold: the sale GOOD-1, the
            // journal JRN-1 and the one customer.
            QCOMPARE(summary.documents, 1);
            QCOMPARE(summary.journals, 1);
            QCOMPARE(summary.customers, 1);
        }
    }

    void iifListsAndLineEnds()
    {
        // Headers and row tags come in both cases, and the second account row stops after four
        // cells. Columns past the end of a short row must read as empty.
        const QString lf = tsv({{"!accnt", "name", "accnttype", "desc", "obamount", "balance"},
                                {"accnt", "Equity Bank", "BANK", "", "", "900"},
                                {"ACCNT", "Till 5501", "BANK", "M-Pesa till"},
                                {"!CUST", "NAME", "COMPANYNAME"},
                                {"CUST", "Jo", ""},
                                {"!INVITEM", "NAME", "INVITEMTYPE", "PRICE", "QNTY", "REORDERPT"},
                                {"INVITEM", "VAT16", "STAX", "0", "0", "0"},
                                {"INVITEM", "Delivery", "SERVICE", "-300", "0", "0"}});
        QString crlf = lf;
        // Each line end becomes two, with carriage returns, so a blank line follows each row. Both
        // texts must give the same records.
        crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n\r\n"));
        for (const QString &text : {lf, crlf}) {
            const AccountingImportBundle b = readText(text, QStringLiteral("lists.iif"));
            QCOMPARE(b.accounts.size(), std::size_t(2));
            QCOMPARE(b.accounts[0].opening_balance, 0.0); // an empty OBAMOUNT present is 0
            // This row ends before the OBAMOUNT column, and that reads as 0 too. In neither
            // account may the BALANCE column, 900 in the first, stand in for it.
            QCOMPARE(b.accounts[1].opening_balance, 0.0);
            QCOMPARE(b.accounts[0].code, QStringLiteral("1011"));
            QCOMPARE(b.accounts[1].code, QStringLiteral("1022"));
            QCOMPARE(b.customers.at(0).name, QStringLiteral("Jo"));
            // Two item rows go in and one comes out, because the sales tax item, STAX, is no
            // product.
            QCOMPARE(b.items.size(), std::size_t(1));
            // The price is -300 in the list and 300 on the item, so the sign is dropped.
            QCOMPARE(b.items[0].unit_price, 300.0);
            QCOMPARE(b.items[0].track_inventory, false);
            // A reorder point of 0 is not kept as it stands, and the item gets the threshold 10 in
            // its place.
            QCOMPARE(b.items[0].low_stock_threshold, 10.0);
        }
    }

    // Both texts carry the same two transactions, so a single set of checks shows that the two
    // forms are read alike. In the SGML form the fields have no closing tags, and the first
    // transaction ends only where the next one starts.
    void ofxForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("SGML") << "OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>kes\n<BANKTRANLIST>\n"
                                 "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240105120000\n<TRNAMT>-250.00\n"
                                 "<FITID>202401050000123456\n<NAME>KPLC PREPAID\n<MEMO>Token\n"
                                 "<STMTTRN>\n<TRNTYPE>CREDIT\n<DTPOSTED>20240106\n<TRNAMT>1,200.00\n"
                                 "<FITID>99\n<NAME>\n<MEMO>Till deposit\n</BANKTRANLIST></STMTRS></OFX>\n";
        QTest::addRow("XML") << "<?xml version=\"1.0\"?><OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>kes</CURDEF>"
                                "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240105120000</DTPOSTED>"
                                "<TRNAMT>-250.00</TRNAMT><FITID>202401050000123456</FITID><NAME>KPLC PREPAID</NAME>"
                                "<MEMO>Token</MEMO></STMTTRN><STMTTRN><TRNTYPE>CREDIT</TRNTYPE>"
                                "<DTPOSTED>20240106</DTPOSTED><TRNAMT>1,200.00</TRNAMT><FITID>99</FITID><NAME></NAME>"
                                "<MEMO>Till deposit</MEMO></STMTTRN></BANKTRANLIST></STMTRS></OFX>";
    }
    void ofxForms()
    {
        QFETCH(QString, text);
        const AccountingImportBundle b = readText(text, QStringLiteral("feed.qbo"), QStringLiteral("1020"));
        QCOMPARE(b.bills.size(), std::size_t(1));
        // The reference keeps the last eight characters of the bank's id: 202401050000123456 gives
        // 00123456. A shorter id such as 99 is kept whole, as the journal's number below shows.
        QCOMPARE(b.bills[0].ref_number, QStringLiteral("QBO-00123456"));
        QCOMPARE(b.bills[0].total_amount, 250.0);
        // The currency is written in lower case in both texts and must come out in capitals.
        QCOMPARE(b.bills[0].currency, QStringLiteral("KES"));
        QCOMPARE(b.bills[0].expense_date, QStringLiteral("2024-01-05"));
        QCOMPARE(b.bills[0].expense_account_code, QStringLiteral("6100"));
        QCOMPARE(b.bills[0].payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(b.journals.size(), std::size_t(1));
        QCOMPARE(b.journals[0].entry_number, QStringLiteral("QBO-99"));
        // The credit has an empty name, so the memo text stands in for it and appears on both
        // sides of the dash.
        QCOMPARE(b.journals[0].memo, QStringLiteral("Till deposit \u2014 Till deposit"));
        QCOMPARE(b.journals[0].total_debit, 1200.0);
    }

    void htmlAndSpreadsheetMl()
    {
        // The name ends in .xls but the content is an HTML table, and the content decides. Tags
        // inside a cell go, their text stays, and the entity for the ampersand is decoded.
        const AccountingImportBundle html = readText(
            QStringLiteral("<table><tr><th>Vendor</th><th>Phone</th></tr><tr><td><b>Simba</b> &amp; Sons</td>"
                           "<td>0733</td></tr></table>"),
            QStringLiteral("vendors.xls"));
        QCOMPARE(html.vendors.size(), std::size_t(1));
        QCOMPARE(html.vendors[0].name, QStringLiteral("Simba & Sons"));

        // A cell with an index of 4 sits in the fourth column, and the two between are empty.
        // Heading and price both make that jump. If it were ignored in only one of the two rows,
        // the price would no longer stand under its heading.
        const AccountingImportBundle xml = readText(
            QStringLiteral("<?xml version=\"1.0\"?><Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                           "<Worksheet ss:Name=\"Stock\"><Table><Row><Cell><Data>Item Name</Data></Cell>"
                           "<Cell ss:Index=\"4\"><Data>Sales Price</Data></Cell></Row><Row><Cell><Data>Cement</Data>"
                           "</Cell><Cell ss:Index=\"4\"><Data>850</Data></Cell></Row></Table></Worksheet></Workbook>"),
            QStringLiteral("stock.xml"));
        QCOMPARE(xml.items.size(), std::size_t(1));
        QCOMPARE(xml.items[0].unit_price, 850.0);
    }

    // The rows our reader takes from workbooks written by openpyxl (shared
    // and inline strings, a rich-text item, sheet10 after sheet2, a gap in
    // the columns, numbers and dates, entries sized in data descriptors) are
    // the rows openpyxl reads back.
    void workbookRowsMatchAnIndependentReader_data()
    {
        // The value is both the file's name without its extension and the key under which its rows
        // stand in m_expected.
        QTest::addColumn<QString>("file");
        QTest::addRow("written by openpyxl") << "plain";
        QTest::addRow("shared strings, rich text, data descriptors") << "books";
        QTest::addRow("a sheet many inflate steps long") << "long";
        QTest::addRow("the same in shared strings") << "longshared";
        QTest::addRow("white space beyond ASCII around cells") << "spaced";
        // The blank at the end of this title makes it differ from the earlier one with the same
        // words, and the titles further down add more blanks for the same reason. A row can then
        // be picked by its title.
        QTest::addRow("the same in shared strings ") << "spacedshared";
        QTest::addRow("a shared string on many rows, one with blanks at its ends") << "repeatedshared";
        QTest::addRow("elements under a namespace prefix") << "prefixed";
        QTest::addRow("a row of 1.2 million characters") << "longrow";
        QTest::addRow("the same in shared strings  ") << "longrowshared";
        QTest::addRow("more sheets than are read at once") << "manysheets";
        QTest::addRow("the same in shared strings   ") << "manysheetsshared";
    }
    void workbookRowsMatchAnIndependentReader()
    {
        QFETCH(QString, file);
        QFile f(m_dir.filePath(file + QStringLiteral(".xlsx")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList errors;
        bool opened = false;
        const auto sheets = readXlsxSheets(f.readAll(), file, errors, &opened);
        // The opened flag is checked on its own, because a package that could not be opened and a
        // workbook without sheets could both give an empty result.
        QVERIFY(opened);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        compareSheets(sheets, m_expected.value(file).toArray());
    }

    // A sheet long enough to be parsed in several pieces at once reads as one
    // parser reading it from its start would: rows cut anywhere among the
    // pieces, rows that do not name their number, line breaks of every kind,
    // a row start inside a comment, a fault far into the part (its line as
    // Python's expat counts it, the rows before it kept), a row refused far in
    // under its own number, and a cell far in under a namespace prefix, bound
    // (read as any cell) or not (a fault).
    void longSheetsReadAsOneParserWould_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addRow("rows across pieces") << "pieces";
        QTest::addRow("a row start inside a comment") << "piecescomment";
        QTest::addRow("damaged far into the sheet") << "piecesdamaged";
        QTest::addRow("a row refused far into the sheet") << "piecesformula";
        QTest::addRow("a cell under a bound prefix far in") << "piecesprefixed";
        QTest::addRow("a cell under an unbound prefix far in") << "piecesunbound";
    }
    void longSheetsReadAsOneParserWould()
    {
        QFETCH(QString, file);
        QFile f(m_dir.filePath(file + QStringLiteral(".xlsx")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QStringList wantErrors;
        // A workbook without an .errors entry gives an empty array here, which means that no
        // message is wanted for it.
        for (const QJsonValue &v : m_expected.value(file + QStringLiteral(".errors")).toArray())
            wantErrors.append(v.toString());
        const QJsonArray expected = m_expected.value(file).toArray();
        // A mistyped or absent key would give an empty array as well, so the expected sheets are
        // first checked to be there.
        QVERIFY(!expected.isEmpty());
        // Read more than once: the pieces are parsed side by side, so each
        // reading meets them finishing in another order.
        for (int reading = 0; reading < 3; ++reading) {
            QStringList errors;
            bool opened = false;
            const auto sheets = readXlsxSheets(bytes, file, errors, &opened);
            QVERIFY(opened);
            // The whole list is compared in order, so messages from pieces that finish early must
            // still come out in the order of the sheet.
            QCOMPARE(errors, wantErrors);
            compareSheets(sheets, expected);
            // Without this the loop would go on after a difference and report it again for each
            // further reading.
            if (QTest::currentTestFailed()) return;
        }
    }

    // A product list long enough to be read in pieces, after a short one:
    // the long one is mapped to records while the short one's are, and the
    // two give the records and messages of their rows mapped as tables one
    // after the other. A code met again 30,000 rows after its first and a
    // price that is no number far in are refused by row, after the short
    // list's own refused row.
    void productSheetInPiecesMapsAsOneTable()
    {
        const QString path = m_dir.filePath(QStringLiteral("piecesproducts.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList readErrors;
        const auto sheets = readXlsxSheets(f.readAll(), QStringLiteral("piecesproducts.xlsx"), readErrors);
        QVERIFY2(readErrors.isEmpty(), qPrintable(readErrors.join(QLatin1Char('\n'))));
        // The raw rows are compared first. The records wanted below are built from these same
        // rows, so a mistake in the reading would otherwise be on both sides and go unseen.
        compareSheets(sheets, m_expected.value(QStringLiteral("piecesproducts")).toArray());
        if (QTest::currentTestFailed()) return;
        AccountingImportBundle want;
        // The sheets are mapped one after another into a single bundle, so what the first one
        // leaves there is known while the second is mapped. This plain sequence is the standard
        // that the side-by-side reading has to match.
        for (const auto &[title, rows] : sheets)
            importSpreadsheetRows(rows, title + QStringLiteral(" piecesproducts.xlsx"), kCurrency,
                                  QStringLiteral("1010"), want, QStringLiteral("Microsoft Excel (.XLSX)"));
        const QString wantErrors = want.errors.join(QLatin1Char('\n'));
        // These checks keep the comparison from being empty: they show that the file does contain
        // the three refused rows, and that the message of the short list comes first.
        QVERIFY2(wantErrors.startsWith(QStringLiteral("Counter piecesproducts.xlsx, row 9: the SKU \"W-000003\"")) &&
                     wantErrors.contains(QStringLiteral("Pieces piecesproducts.xlsx, row 30001: the SKU \"W-000005\" "
                                                        "is already on row 5")) &&
                     wantErrors.contains(QStringLiteral("Pieces piecesproducts.xlsx, row 35001:")),
                 qPrintable(wantErrors));
        for (int reading = 0; reading < 3; ++reading) {
            const AccountingImportBundle got = parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
            QCOMPARE(got.errors, want.errors);
            QCOMPARE(got.sourceKinds, want.sourceKinds);
            QCOMPARE(got.itemColumns.size(), want.itemColumns.size());
            for (std::size_t i = 0; i < want.itemColumns.size(); ++i) {
                QCOMPARE(got.itemColumns[i].header, want.itemColumns[i].header);
                QCOMPARE(got.itemColumns[i].field, want.itemColumns[i].field);
            }
            QCOMPARE(got.items.size(), want.items.size());
            for (std::size_t i = 0; i < want.items.size(); ++i) {
                InventoryItem a = got.items[i];
                const InventoryItem b = want.items[i];
                // Ids are not expected to agree between two readings, so one is copied over before
                // the records are compared as a whole.
                a.id = b.id;
                // Which fields a row really carried is held by the list and not by the item, so it
                // is compared beside the item's own equality.
                if (!(a == b) || got.items.carried(i) != want.items.carried(i))
                    QFAIL(qPrintable(QStringLiteral("item %1 (%2) differs").arg(i).arg(b.name)));
            }
        }
    }

    void workbookToRecords()
    {
        const AccountingImportBundle b =
            parseAccountingImportFiles({m_dir.filePath(QStringLiteral("books.xlsx"))}, kCurrency, QStringLiteral("1010"));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        // The workbook yields customers, products and vendors, but its kind is listed once.
        QCOMPARE(b.sourceKinds, QStringList{QStringLiteral("Microsoft Excel (.XLSX)")});
        QCOMPARE(b.customers.size(), std::size_t(2));
        QCOMPARE(b.customers[0].name, QStringLiteral("Amani Hardware Ltd"));
        QCOMPARE(b.documents.size(), std::size_t(1)); // Amani's open balance
        QCOMPARE(b.documents[0].grand_total, 1250.5);
        QCOMPARE(b.items.size(), std::size_t(2));
        QCOMPARE(b.items[0].cost_price, 720.25);
        QCOMPARE(b.vendors.size(), std::size_t(1));
        QCOMPARE(b.vendors[0].payment_terms, QStringLiteral("Net 15"));
    }

    // Products whose texts sit in the workbook's shared strings (kept once,
    // for the sheet and the list alike) come out as those read from inline
    // strings, field by field; a workbook without products keeps none of its
    // texts for them.
    void workbookProductsFromSharedStrings()
    {
        // The two workbooks hold the same 6,000 products, one with its texts in the cells and one
        // in the shared table. The first serves as the standard for the second.
        const AccountingImportBundle inlined =
            parseAccountingImportFiles({m_dir.filePath(QStringLiteral("long.xlsx"))}, kCurrency, QStringLiteral("1010"));
        const AccountingImportBundle shared = parseAccountingImportFiles(
            {m_dir.filePath(QStringLiteral("longshared.xlsx"))}, kCurrency, QStringLiteral("1010"));
        QVERIFY2(shared.errors.isEmpty(), qPrintable(shared.errors.join(QLatin1Char('\n'))));
        QCOMPARE(shared.items.size(), std::size_t(6000));
        QCOMPARE(shared.items.size(), inlined.items.size());
        QSet<QString> ids;
        for (std::size_t i = 0; i < shared.items.size(); ++i) {
            InventoryItem a = shared.items[i];
            InventoryItem b = inlined.items[i];
            // The id is collected before the next line overwrites it with the other bundle's. The
            // set's size at the end then shows that no two of the 6,000 products share an id.
            ids.insert(a.id);
            a.id = b.id;
            QCOMPARE(a, b);
        }
        QCOMPARE(ids.size(), 6000);
        // This name holds a fraction, a dash, an accented letter and a numero sign, so it would
        // show a text that lost its encoding on the way through the shared table.
        QCOMPARE(shared.items[42].name, QStringLiteral("Unga wa ngano \u00BD kg \u2014 caf\u00E9 \u211642"));
        QCOMPARE(shared.items[42].sku, QStringLiteral("SKU-00042"));

        const AccountingImportBundle clients = parseAccountingImportFiles(
            {m_dir.filePath(QStringLiteral("customersshared.xlsx"))}, kCurrency, QStringLiteral("1010"));
        QCOMPARE(clients.customers.size(), std::size_t(2));
        QCOMPARE(clients.customers[1].name, QStringLiteral("Baraka Stores"));
        QVERIFY(clients.items.empty());
        // The item list has a store of texts of its own. A workbook with customers only must leave
        // it empty, or the bundle would hold on to strings that no product uses.
        QCOMPARE(clients.items.texts().textCount(), std::size_t(0));
    }

    // Damaged or hostile packages end as messages, never as a crash (the
    // tests run under the sanitizers) nor as memory reserved on a header's word.
    void damagedPackages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // An empty message is contained in any text, so for this row the test asks only that there
        // is some error.
        QTest::addRow("truncated") << "truncated" << "";
        QTest::addRow("a part claiming 4 GB") << "claims4gb" << "does not have the size its header gives";
        QTest::addRow("high-ratio bomb") << "bomb" << "200 times";
        QTest::addRow("XML cut mid-row") << "cutxml" << "damaged at line";
        QTest::addRow("entities expanding a billion times") << "entities" << "damaged at line";
    }
    void damagedPackages()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const AccountingImportBundle b = parseAccountingImportFiles(
            {m_dir.filePath(file + QStringLiteral(".xlsx"))}, kCurrency, QStringLiteral("1010"));
        QVERIFY(!b.errors.isEmpty());
        QVERIFY2(b.errors.join(QLatin1Char('\n')).contains(message), qPrintable(b.errors.join(QLatin1Char('\n'))));
        if (file == QLatin1String("cutxml")) {
            // The cut falls inside a sheet. The row read before it is kept, and so are the records
            // of the customer sheet, while the error still stands in the bundle.
            QCOMPARE(b.items.size(), std::size_t(1)); // the row before the cut
            QCOMPARE(b.customers.size(), std::size_t(2));
        }
        if (file == QLatin1String("claims4gb")) {
            // The customers sheet's fault shows only once it is read to its
            // end, after its rows went to the mapping: none of them may stay
            // (nor the open-balance invoice made from one), the other sheets' do.
            QCOMPARE(b.customers.size(), std::size_t(0));
            QCOMPARE(b.documents.size(), std::size_t(0));
            QCOMPARE(b.items.size(), std::size_t(2));
            QCOMPARE(b.vendors.size(), std::size_t(1));
            for (const QString &id : b.madeUpNumbers) {
                // Invoices made from open balances are listed in madeUpNumbers by id. No document
                // is left here, so each id still listed must belong to a bill or a journal. One
                // left over from a dropped invoice would point at nothing.
                const bool held = std::any_of(b.bills.begin(), b.bills.end(), [&](const ExpenseBill &e) { return e.id == id; }) ||
                                  std::any_of(b.journals.begin(), b.journals.end(), [&](const JournalEntry &j) { return j.id == id; });
                QVERIFY2(held, qPrintable(id));
            }
        }
    }

    // A workbook of one sheet of some 10 MB, whose sheet inflates past 64
    // MiB of XML, is read whole through the streaming reader; a package of
    // more parts than a workbook may have is refused, naming why.
    void largeSheetReadAndTooManyPartsRefused()
    {
        // The script gets the directory and the number of rows, and prints a size that is read
        // from its output below.
        QProcess p;
        p.start(python(), {QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/make_large_sheet.py"), m_dir.path(),
                           QStringLiteral("260000")});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QString large = m_dir.filePath(QStringLiteral("large.xlsx"));
        // The two size checks make sure that the case is what it is meant to be. With better
        // compression or shorter rows the file could fall below these sizes, and the test would
        // pass without having tried a large sheet.
        QVERIFY(QFileInfo(large).size() > 10'000'000);
        QVERIFY(p.readAllStandardOutput().trimmed().toLongLong() > 64LL * 1024 * 1024);
        const AccountingImportBundle b = parseAccountingImportFiles({large}, kCurrency, QStringLiteral("1010"));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.items.size(), std::size_t(260000));
        const InventoryItem last = b.items[259999];
        QCOMPARE(last.sku, QStringLiteral("SKU-0259999"));
        // The last index is 259999. Its remainder by 997 is 779, so the price is 879.99, and its
        // remainder by 500 is 499, which is the stock.
        QCOMPARE(last.unit_price, 100 + 259999 % 997 + 0.99);
        QCOMPARE(last.stock_qty, double(259999 % 500));
        QVERIFY(last.name.endsWith(QStringLiteral(" 259999")));

        const AccountingImportBundle many = parseAccountingImportFiles(
            {m_dir.filePath(QStringLiteral("manyparts.xlsx"))}, kCurrency, QStringLiteral("1010"));
        // The whole list is compared, so the refusal must be the only message, and the bundle must
        // hold nothing read from the package before the parts were counted.
        QCOMPARE(many.errors, QStringList{QStringLiteral("manyparts.xlsx: the package holds 10002 parts, more than the "
                                                         "10000 a workbook may have; it was not read.")});
        QVERIFY(many.isEmpty());
    }

    // Sheets read side by side count their rows as one after another would:
    // the sheet that takes the workbook past the rows a worksheet can have is
    // refused, and every sheet after it, though neither could know the rows
    // before it while it was read; of the refused sheet's rows only those
    // within the limit say what was wrong with them.
    void rowLimitCountsTheSheetsBefore()
    {
        const QString path = m_dir.filePath(QStringLiteral("rowlimit.xlsx"));
        QVERIFY(writeRowLimitWorkbook(path, false));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList errors;
        const auto sheets = readXlsxSheets(f.readAll(), QStringLiteral("rowlimit.xlsx"), errors);
        // The first placeholder takes the sheet's name and the second its row. Rows are numbered
        // within their own sheet and do not run on through the workbook.
        const QString formula = QStringLiteral(
            "%1 rowlimit.xlsx, row %2: the cell holds a formula without a stored value, in column A; the row was not "
            "imported.");
        const QString refused = QStringLiteral("rowlimit.xlsx: the part xl/worksheets/sheet%1.xml takes the workbook "
                                               "past 1,048,576 rows, more than a worksheet can have; it was not read.");
        // The first sheet leaves room for 248,576 rows, fewer than the 300,000 of the second. Its
        // row 1001 lies within that room and is reported, while row 290001 lies beyond it and is
        // not. The third sheet has only two rows and is refused all the same, because it comes
        // after the limit was passed.
        QCOMPARE(errors, (QStringList{formula.arg(QStringLiteral("One")).arg(11),
                                      formula.arg(QStringLiteral("Two")).arg(1001), refused.arg(2), refused.arg(3)}));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first().first, QStringLiteral("One"));
        // Of 800,000 rows one is left out, row 11 with its formula. The last row still holds
        // 800000, so the gap is at row 11 and not at the end.
        QCOMPARE(sheets.first().second.size(), 799999);
        QCOMPARE(sheets.first().second.last(), QStringList{QStringLiteral("800000")});
    }

    // The same for product lists, whose records are mapped and appended while
    // their rows are still read: the sheet found past the limit far into its
    // rows leaves none of its records behind, nor does any sheet after it.
    void rowLimitDropsTheProductsOfTheSheetPastIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("rowlimitproducts.xlsx"));
        QVERIFY(writeRowLimitWorkbook(path, true));
        const AccountingImportBundle b = parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
        const QString formula = QStringLiteral(
            "%1 rowlimitproducts.xlsx, row %2: the cell holds a formula without a stored value, in column C; the row "
            "was not imported.");
        const QString refused = QStringLiteral("rowlimitproducts.xlsx: the part xl/worksheets/sheet%1.xml takes the "
                                               "workbook past 1,048,576 rows, more than a worksheet can have; it was "
                                               "not read.");
        // The messages come in the same order and number as for plain rows, though the products
        // are mapped while the sheets are still being read. The formula is in column C here, under
        // the price.
        QCOMPARE(b.errors, (QStringList{formula.arg(QStringLiteral("One")).arg(11),
                                        formula.arg(QStringLiteral("Two")).arg(1001), refused.arg(2), refused.arg(3)}));
        // The first sheet has 800,000 rows. The header and the refused row 11 are not products,
        // which leaves 799,998, and the first of them is P2 from row 2.
        QCOMPARE(b.items.size(), std::size_t(799998));
        QCOMPARE(b.items[0].name, QStringLiteral("P2"));
        QCOMPARE(b.items[799997].name, QStringLiteral("P800000"));
        QCOMPARE(b.items[799997].unit_price, double(800000 % 700));
        // The three columns are those of the first sheet. The refused sheets have the same three
        // headings and must not add theirs.
        QCOMPARE(b.itemColumns.size(), std::size_t(3));
    }

    void filesThatCannotBeRead()
    {
        const QString tooBig = m_dir.filePath(QStringLiteral("huge.csv"));
        QFile big(tooBig);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The file is made one byte larger than the limit by setting its length, so no data has to
        // be written to reach it.
        QVERIFY(big.resize(kImportFileLimit + 1));
        big.close();
        const QString fine = m_dir.filePath(QStringLiteral("fine.csv"));
        QFile ok(fine);
        QVERIFY(ok.open(QIODevice::WriteOnly));
        ok.write("Customer,Phone\nAmani,0711\n");
        ok.close();
        // The sound file is given last, so it is read only if the two failures before it do not
        // stop the run.
        const AccountingImportBundle b = parseAccountingImportFiles(
            {m_dir.filePath(QStringLiteral("missing.iif")), tooBig, fine}, kCurrency, QStringLiteral("1010"));
        QCOMPARE(b.errors, (QStringList{QStringLiteral("Could not open file: missing.iif"),
                                        QStringLiteral("File too large to import (over 100 MB): huge.csv")}));
        // Only files that were really read are listed as sources, and the other two appear in the
        // errors alone, in the order in which they were given.
        QCOMPARE(b.sourceFiles, QStringList{QStringLiteral("fine.csv")});
        QCOMPARE(b.customers.size(), std::size_t(1));
    }
};

// This main function creates a core application without a graphical interface, so the tests need
// no display. The include after it brings in the meta-object code of the test class, which is
// needed here because the class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(AccountingImportTest)
#include "tst_accountingimport.moc"
