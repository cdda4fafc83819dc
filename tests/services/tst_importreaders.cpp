// What the import readers make of files cut or damaged as downloads and
// other programs leave them: a file that ends inside a quote, text in UTF-16
// without its mark or in Windows-1252, a UTF-8 file with a line in another
// encoding, NUL, DEL and the other control characters (as they are or as
// escapes), half of a UTF-16 pair, HTML character references, a cell longer
// than a spreadsheet's, in every reader. Each is read (its characters
// decoded once) or refused naming the file (and its line); a refused file
// leaves nothing of itself in the bundle.
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;

namespace {

// Given to the parser for every file, together with the code "1010" in `read`.
const QString kCurrency = QStringLiteral("KES");

// A workbook package of one sheet "Stock" whose rows are `rows` (the XML of
// its <row> elements), with the shared strings `shared` (the XML of its <si>
// elements) when given, zipped by Python's zipfile: a package our own
// writer would never make, with the escapes written as they stand.
QByteArray workbook(const QString &dir, const QString &rows, const QString &shared = QString())
{
    // The namespace shared by the workbook, sheet and shared strings parts, put into each of them
    // by its `%1`.
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    // Maps a part's name in the package to its XML. The package has no relationship parts, so the
    // reader has to find the sheet and the shared strings by their usual names. The rows go in
    // through the two-argument `arg`, which fills both places at once, so a "%1" inside the rows
    // would stay text.
    QJsonObject parts{
        {QStringLiteral("[Content_Types].xml"),
         QStringLiteral("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "content-types\"/>")},
        {QStringLiteral("xl/workbook.xml"), QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"%1\"><sheets>"
                                                           "<sheet name=\"Stock\" sheetId=\"1\"/></sheets></workbook>")
                                                .arg(main)},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         QStringLiteral("<?xml version=\"1.0\"?><worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
             .arg(main, rows)}};
    // The part is left out altogether when no shared strings are given, so the workbooks with
    // inline strings also cover a package without it.
    if (!shared.isEmpty())
        parts.insert(QStringLiteral("xl/sharedStrings.xml"),
                     QStringLiteral("<?xml version=\"1.0\"?><sst xmlns=\"%1\">%2</sst>").arg(main, shared));
    // Every call writes the same file over again. That works because the bytes are read back
    // before the function returns, and `read` later stores them under the name the test wants.
    const QString path = dir + QStringLiteral("/made.xlsx");
    QProcess p;
    // Python gets the parts on its standard input and not as an argument: a row can be hundreds of
    // thousands of characters long, more than a command line may carry.
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, zipfile\n"
                            "parts = json.load(sys.stdin)\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                            "    for name, text in parts.items():\n"
                            "        z.writestr(name, text.encode('utf-8'))\n"),
             path});
    p.write(QJsonDocument(parts).toJson(QJsonDocument::Compact));
    // json.load reads up to the end of its input. Without closing the channel Python would go on
    // waiting and the call would run into its time limit.
    p.closeWriteChannel();
    // A failure gives empty bytes, because a helper called while the rows are built cannot end the
    // test. The slots that use workbooks check for empty bytes first.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An inline-string cell, and a row of them.
QString inlineCell(const QString &ref, const QString &text)
{
    // The text goes into the XML as it stands, without escaping. That lets a test place `_x0000_`
    // or a raw DEL in a cell, and it means a caller must escape `<` and `&` itself.
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
}
// Takes row 1 of the sheet, so the rows that tests add begin at `r="2"`, with the name in column A
// and the price in column B.
QString headerRow()
{
    return QStringLiteral("<row r=\"1\">") + inlineCell(QStringLiteral("A1"), QStringLiteral("Item Name")) +
           inlineCell(QStringLiteral("B1"), QStringLiteral("Sales Price")) + QStringLiteral("</row>");
}

// Every text the bundle would store of its records.
QStringList storedTexts(const AccountingImportBundle &b)
{
    // The checks for control characters, half pairs and length see just what is listed here. A new
    // text field filled by a reader has to be added, or those checks pass over it.
    QStringList texts;
    for (const LedgerAccount &a : b.accounts) texts << a.name << a.code;
    for (const Customer &c : b.customers) texts << c.name << c.phone << c.email;
    for (const Vendor &v : b.vendors) texts << v.name << v.phone << v.email;
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        const InventoryItem item = b.items[i];
        texts << item.name << item.sku << item.barcode << item.unit;
    }
    for (std::size_t i = 0; i < b.documents.size(); ++i) {
        const FinancialDocument d = b.documents[i];
        texts << d.customer_name << d.notes << d.doc_number;
        for (const DocumentLineItem &l : d.line_items) texts << l.name;
    }
    for (std::size_t i = 0; i < b.bills.size(); ++i) {
        const ExpenseBill e = b.bills[i];
        texts << e.vendor_name << e.notes << e.ref_number;
    }
    for (const JournalEntry &j : b.journals) texts << j.memo << j.entry_number;
    return texts;
}

// Counts in UTF-16 units, as QString does, which is also the unit of the cap: a character past the
// first plane counts as two. Gives 0 for a bundle without texts.
qsizetype longestText(const AccountingImportBundle &b)
{
    qsizetype longest = 0;
    for (const QString &t : storedTexts(b)) longest = std::max(longest, t.size());
    return longest;
}

// forbiddenControlAt gives the position of the first such character and a negative number when
// there is none, so position 0 counts as a find.
bool holdsControl(const AccountingImportBundle &b)
{
    for (const QString &t : storedTexts(b))
        if (forbiddenControlAt(t) >= 0) return true;
    return false;
}

} // namespace

// The tests share one temporary directory for the files to import and for the workbooks made on
// the way. They run one after another, so a file name can be used again.
class TestImportReaders : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Truncates, so a short file written over a longer one of the same name keeps no tail of the
    // old content.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(bytes);
        return path;
    }
    // The name matters as much as the bytes: the expected refusals begin with it or hold it, and
    // its ending is what several tests go by to know the format.
    AccountingImportBundle read(const QString &name, const QByteArray &bytes)
    {
        return parseAccountingImportFiles({write(name, bytes)}, kCurrency, QStringLiteral("1010"));
    }

private slots:
    // Has to pass before the rows of later tests are built, since making a workbook already writes
    // into this directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A file that ends just after an opening quote, as a cut download does:
    // the quote holds the rest of the file, the row before it is whole, and
    // the file is named as never closing its quote.
    void cutAfterAnOpeningQuote_data()
    {
        // Columns: the bytes of the cut file, the separator to split at, and the rows expected
        // from the splitter, including the row the cut fell in.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QList<QStringList>>("rows");
        // The quote opens a second cell that has no content, and the row still counts it: {"a",
        // ""}, not {"a"}.
        QTest::addRow("three bytes") << QByteArray("a,\"") << QChar(',') << QList<QStringList>{{"a", ""}};
        QTest::addRow("a phone list cut") << QByteArray("Name;Phone\nAmina;\"") << QChar(';')
                                          << QList<QStringList>{{"Name", "Phone"}, {"Amina", ""}};
        QTest::addRow("a price cut") << QByteArray("SKU,Name,Price\nS1,Soap,\"") << QChar(',')
                                     << QList<QStringList>{{"SKU", "Name", "Price"}, {"S1", "Soap", ""}};
        // Blanks after the opening quote are inside the cell and stay as they are, here two
        // spaces, a space-tab-space run in all.
        QTest::addRow("blanks after the quote")
            << QByteArray("SKU,Name,Price\nS1,Soap,\"  \t ") << QChar(',')
            << QList<QStringList>{{"SKU", "Name", "Price"}, {"S1", "Soap", "  \t "}};
        QTest::addRow("text after the quote") << QByteArray("Name\n\"Amina, and more") << QChar(',')
                                              << QList<QStringList>{{"Name"}, {"Amina, and more"}};
        // Nothing but the quote: no cell before it and no text after it, so there is no row to
        // give, yet the split must still report the quote as open.
        QTest::addRow("a quote alone") << QByteArray("\"") << QChar(',') << QList<QStringList>{};
        // Blanks between the separator and the quote do not keep it from opening a quoted cell,
        // and they are dropped. Compare the row where they follow the quote and are kept.
        QTest::addRow("blanks, then the quote")
            << QByteArray("x,  \"") << QChar(',') << QList<QStringList>{{"x", ""}};
    }
    void cutAfterAnOpeningQuote()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QChar, separator);
        QFETCH(QList<QStringList>, rows);
        DelimitedSplit split;
        // The splitter is tested on its own first, with the separator given. The import below has
        // to find the separator itself.
        QCOMPARE(splitDelimitedText(QString::fromUtf8(bytes), separator, &split), rows);
        QVERIFY(split.unterminated);

        // The same bytes through the whole import. The unclosed quote must be the first error,
        // also for cuts such as `a,"` that hold no usable header.
        const AccountingImportBundle b = read(QStringLiteral("cut.csv"), bytes);
        QVERIFY(!b.errors.isEmpty());
        QVERIFY2(b.errors.first().startsWith(QStringLiteral("cut.csv: a quoted cell is never closed")),
                 qPrintable(b.errors.join(QLatin1Char('\n'))));
    }

    // A cell up to a spreadsheet's 32,767 characters is read as it is; one
    // longer refuses the file, naming the line it is on, and nothing of the
    // file stays in the bundle (not even the rows before it).
    void cellLength_data()
    {
        // `line` is the line the refusal must name. 0 stands for a file that is read.
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("line"); // 0: read
        QTest::addRow("the most a cell holds") << 32767 << false << 0;
        QTest::addRow("quoted, the most") << 32767 << true << 0;
        QTest::addRow("one past") << 32768 << false << 3;
        QTest::addRow("quoted, one past") << 32768 << true << 3;
        QTest::addRow("70,000 characters") << 70000 << false << 3;
        QTest::addRow("quoted over two lines") << 70000 << true << 4;
    }
    void cellLength()
    {
        QFETCH(int, length);
        QFETCH(bool, quoted);
        QFETCH(int, line);
        QByteArray cell(length, 'n');
        // Compared with a QByteArray so that the characters are compared; against a plain literal
        // this would compare two pointers. The line feed replaces one character and the length
        // stays.
        if (QTest::currentDataTag() == QByteArray("quoted over two lines")) cell[20000] = '\n';
        // The quotes come on top of the length. They are not part of the cell's text, so a quoted
        // cell of 32,767 characters is still within the cap.
        if (quoted) cell = '"' + cell + '"';
        // A good row stands on either side of the long one. When the cell is allowed all three are
        // read; when it is not, neither neighbour may stay.
        const QByteArray bytes = "sku,name,unit_price\nA-1,Pen,10\nB-2," + cell + ",12\nC-3,Ink,4\n";
        const AccountingImportBundle b = read(QStringLiteral("long.csv"), bytes);
        if (line == 0) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            QCOMPARE(b.items.size(), std::size_t(3));
            // The full length shows that the name was not cut to fit.
            QCOMPARE(b.items[1].name.size(), qsizetype(length));
            return;
        }
        // Compares the whole list, so a second error about the same file would fail the test too.
        QCOMPARE(b.errors,
                 QStringList{QStringLiteral("long.csv, line %1: a cell is longer than 32,767 characters, "
                                            "more than a spreadsheet cell holds; the file was not read.")
                                 .arg(line)});
        QVERIFY(b.items.empty());
        // The columns found in the header belong to the refused file as well, and have to go with
        // its rows.
        QVERIFY(b.itemColumns.empty());
    }

    // The encoding is found from the mark, else the content: UTF-16 either
    // way round without its mark, Windows-1252 where the bytes are no UTF-8.
    // Bytes that are none of these, and NUL characters, refuse the file.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");    // the product read; empty when refused
        QTest::addColumn<QString>("refusal"); // the refusal's reason, empty when read
        // The euro sign is there to tell Windows-1252 from Latin-1: it is the byte 0x80 in the
        // first, while in the second that byte is a control character.
        const QString csv = QStringLiteral("sku,name,unit_price\nCB-1,Caf\u00e9 \u20ac Blend,450\n");
        const QString name = QStringLiteral("Caf\u00e9 \u20ac Blend");
        QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
        QTest::addRow("UTF-16 LE without its mark") << QByteArray(le(csv)) << name << "";
        QTest::addRow("UTF-16 BE without its mark") << QByteArray(be(csv)) << name << "";
        // Written byte by byte, with E9 for the accented letter and 80 for the euro sign. Neither
        // begins or continues a valid UTF-8 sequence here, so the text cannot be UTF-8.
        QTest::addRow("Windows-1252")
            << QByteArray("sku,name,unit_price\nCB-1,Caf\xE9 \x80 Blend,450\n") << name << "";
        // Differs from the row above in one byte. Windows-1252 gives 0x81 no character, so the
        // last encoding tried fails as well and the file is refused.
        QTest::addRow("Windows-1252, a byte it has no character for")
            << QByteArray("sku,name,unit_price\nCB-1,Caf\xE9 \x81 Blend,450\n") << ""
            << "the file is no text in UTF-8, UTF-16 or Windows-1252; save it as UTF-8";
        const QString nul =
            QStringLiteral("the file holds NUL characters, so it is no text file (a binary file, or "
                           "text in an encoding other than UTF-8, UTF-16 or Windows-1252)");
        // The length is given because the text holds a NUL; without it the QByteArray would end
        // there and the test would read a shorter, clean file.
        QTest::addRow("UTF-8 holding a NUL") << QByteArray("sku,name\nA-1,Pen\0cil\n", 20) << "" << nul;
        // Here the mark settles the encoding, so the NUL is a real U+0000 in the decoded text and
        // not the high byte of a Latin letter.
        QTest::addRow("UTF-16 LE with its mark holding a NUL")
            << QByteArray("\xFF\xFE") +
                   QByteArray(le(QStringLiteral("sku,name\nA-1,Pe") + QChar(0) + QStringLiteral("n\n")))
            << "" << nul;
        // Zero bytes alone do not make UTF-16: these bytes are refused for their NULs, with the
        // same words as text that holds one.
        QTest::addRow("binary bytes") << QByteArray("\x01\x00\x02\x00\xFF\x00\x00\x00sku", 11) << "" << nul;
        // Without its last byte the text has an odd length, so it is no whole number of UTF-16
        // units. Its many zero bytes then count as NUL characters.
        QTest::addRow("UTF-16 LE without its mark, cut inside a character")
            << QByteArray(le(csv)).chopped(1) << "" << nul;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const AccountingImportBundle b = read(QStringLiteral("list.csv"), bytes);
        // A refusal is checked in three parts: the file's name at the start, the reason within,
        // and the closing words. It must be the one error, with no complaint about columns after
        // it.
        if (name.isEmpty()) {
            QVERIFY(b.items.empty());
            QCOMPARE(b.errors.size(), 1);
            QVERIFY2(b.errors.first().startsWith(QStringLiteral("list.csv: ")), qPrintable(b.errors.first()));
            QVERIFY2(b.errors.first().contains(refusal), qPrintable(b.errors.first()));
            QVERIFY(b.errors.first().endsWith(QStringLiteral("; it was not read.")));
            return;
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.items.size(), std::size_t(1));
        QCOMPARE(b.items[0].name, name);
        QCOMPARE(b.items[0].unit_price, 450.0);
    }

    // No reader lets a control character into a stored text, whether the
    // file holds it as it is or writes it as an escape (JSON's \u0000, \b and
    // \f; a workbook's _x0000_): the file is refused, naming it and where the
    // character stands. Tab, line feed and carriage return stay readable,
    // and an escape that is itself escaped is plain text.
    void controlCharacters_data()
    {
        // Columns: the file name, whose ending varies with the format, the bytes, and how the
        // first error must begin.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // the first error; empty when read
        // Filled by `arg` calls in turn: the file, the line and the character. Used where the file
        // holds the character itself.
        const QString raw = QStringLiteral("%1: line %2 holds the control character %3, which no stored text may "
                                           "hold; it was not read.");
        // The character after a `\x` escape must be no hex digit, since the escape takes in every
        // hex digit that follows. "\x01N" is U+0001 and then "N"; with a "B" after it the byte
        // would be another one.
        QTest::addRow("CSV") << "list.csv" << QByteArray("sku,name,unit_price\nA-1,Pen,10\nB-2,Zoe\x01Ndege,12\n")
                             << raw.arg("list.csv").arg(3).arg("U+0001");
        QTest::addRow("TSV, a quoted cell over two lines before it")
            << "list.tsv" << QByteArray("sku\tname\tunit_price\nA-1\t\"Pen\nblue\"\t10\nB-2\tInk\x1F\t12\n")
            << raw.arg("list.tsv").arg(4).arg("U+001F");
        QTest::addRow("IIF") << "items.iif"
                             << QByteArray("!INVITEM\tNAME\tINVITEMTYPE\tPRICE\nINVITEM\tCe\x0Bment\tINVENTORY\t850\n")
                             << raw.arg("items.iif").arg(2).arg("U+000B");
        QTest::addRow("OFX") << "feed.ofx"
                             << QByteArray("<OFX>\r\n<STMTTRN><DTPOSTED>20240105<TRNAMT>-250.00<FITID>A1\r\n"
                                           "<NAME>KP\x07LC</STMTTRN></OFX>")
                             << raw.arg("feed.ofx").arg(3).arg("U+0007");
        // An HTML table under an .xls name, as some programs export it. The reader goes by the
        // content and the refusal still names the file as it is called.
        QTest::addRow("HTML table") << "stock.xls"
                                    << QByteArray("<table><tr><th>Item Name</th><th>Sales Price</th></tr>\n"
                                                  "<tr><td>Ce\x1Bment</td><td>850</td></tr></table>")
                                    << raw.arg("stock.xls").arg(2).arg("U+001B");
        QTest::addRow("JSON, as it is") << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Ce\x0Cment\"}]}")
                                        << raw.arg("items.json").arg(1).arg("U+000C");
        const QString escape = QStringLiteral("%1, line %2: the escape %3 stands for the control character %4, "
                                              "which no stored text may hold; the file was not read.");
        // The C++ literal has two backslashes, so the file holds the six characters of the escape
        // and no NUL byte. The first customer is whole, yet the file leaves nothing in the bundle.
        QTest::addRow("JSON \\u0000")
            << "customers.json"
            << QByteArray("{\"QueryResponse\":{\"Customer\":[{\"DisplayName\":\"Amina\"},\n"
                          "{\"DisplayName\":\"Zoe\\u0000Ndege\"}]}}")
            << escape.arg("customers.json").arg(2).arg("\\u0000", "U+0000");
        QTest::addRow("JSON \\u001f in a product")
            << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Ink\\u001F\"}]}")
            << escape.arg("items.json").arg(1).arg("\\u001F", "U+001F");
        QTest::addRow("JSON \\b") << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Pen\"},\n\n{\"Name\":\"Ink\\b\"}]}")
                                   << escape.arg("items.json").arg(3).arg("\\b", "U+0008");
        // Keys are checked as well as values, although a key is not a text that would be stored.
        QTest::addRow("JSON \\f in a key") << "items.json" << QByteArray("{\"It\\fem\":[]}")
                                            << escape.arg("items.json").arg(1).arg("\\f", "U+000C");
        QTest::addRow("JSON, an escaped backslash before u0000")
            << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Pen \\\\u0000\"}]}") << "";
        QTest::addRow("JSON tab and line feed") << "items.json"
                                                << QByteArray("{\"Item\":[{\"Name\":\"Pen\\tblue\\u000a\"}]}") << "";
        // XML 1.0 does not allow a reference to U+0001 at all, so the XML parser stops there and
        // the error is the one for damaged XML. The text given is just the start of that error.
        QTest::addRow("Excel 2003 XML, a character reference")
            << "stock.xml"
            << QByteArray("<?xml version=\"1.0\"?><Workbook><Worksheet Name=\"Stock\"><Table>\n"
                          "<Row><Cell><Data>Item Name</Data></Cell><Cell><Data>Sales Price</Data></Cell></Row>\n"
                          "<Row><Cell><Data>Ce&#1;ment</Data></Cell><Cell><Data>850</Data></Cell></Row>"
                          "</Table></Worksheet></Workbook>")
            << "stock.xml: the Excel XML is damaged at line 3";
        // The same kind of character standing in the file itself gets the plain message with its
        // line, not the one for damaged XML, so it is found apart from the XML parser's own
        // complaint.
        QTest::addRow("Excel 2003 XML, as it is")
            << "stock.xml"
            << QByteArray("<?xml version=\"1.0\"?><Workbook><Worksheet Name=\"Stock\"><Table>\n"
                          "<Row><Cell><Data>Ce\x02ment</Data></Cell></Row></Table></Worksheet></Workbook>")
            << raw.arg("stock.xml").arg(2).arg("U+0002");
        // DEL (U+007F) is refused as the C0 controls are, by every route.
        QTest::addRow("CSV, DEL") << "list.csv" << QByteArray("sku,name,unit_price\nA-1,Pen,10\nB-2,Zoe\x7FNdege,12\n")
                                  << raw.arg("list.csv").arg(3).arg("U+007F");
        QTest::addRow("TSV, DEL") << "list.tsv" << QByteArray("sku\tname\tunit_price\nB-2\tInk\x7F\t12\n")
                                  << raw.arg("list.tsv").arg(2).arg("U+007F");
        QTest::addRow("IIF, DEL") << "items.iif"
                                  << QByteArray("!INVITEM\tNAME\tINVITEMTYPE\tPRICE\nINVITEM\tCe\x7Fment\tINVENTORY\t850\n")
                                  << raw.arg("items.iif").arg(2).arg("U+007F");
        QTest::addRow("OFX, DEL") << "feed.ofx"
                                  << QByteArray("<OFX>\r\n<STMTTRN><TRNAMT>-250.00<NAME>KP\x7FLC</STMTTRN></OFX>")
                                  << raw.arg("feed.ofx").arg(2).arg("U+007F");
        QTest::addRow("JSON, DEL as it is") << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Ce\x7Fment\"}]}")
                                            << raw.arg("items.json").arg(1).arg("U+007F");
        QTest::addRow("JSON \\u007f") << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Ink\\u007f\"}]}")
                                      << escape.arg("items.json").arg(1).arg("\\u007f", "U+007F");
        QTest::addRow("HTML table, DEL as it is")
            << "stock.xls" << QByteArray("<table><tr><th>Item Name</th></tr>\n<tr><td>Ce\x7Fment</td></tr></table>")
            << raw.arg("stock.xls").arg(2).arg("U+007F");
        // For HTML and Excel 2003 XML, where the character is written as a numeric reference. It
        // names the code point but not how the reference was spelled.
        const QString reference = QStringLiteral("%1, line %2: a character reference stands for the control character "
                                                 "%3, which no stored text may hold; the file was not read.");
        QTest::addRow("HTML table, &#127;")
            << "stock.xls"
            << QByteArray("<table><tr><th>Item Name</th><th>Sales Price</th></tr>\n\n<tr><td>Ce&#127;ment</td>"
                          "<td>850</td></tr></table>")
            << reference.arg("stock.xls").arg(3).arg("U+007F");
        QTest::addRow("HTML table, &#x1b;")
            << "stock.xls" << QByteArray("<table><tr><td>Item Name</td></tr><tr><td>Ce&#x1b;ment</td></tr></table>")
            << reference.arg("stock.xls").arg(1).arg("U+001B");
        QTest::addRow("Excel 2003 XML, DEL as it is")
            << "stock.xml"
            << QByteArray("<?xml version=\"1.0\"?><Workbook><Worksheet Name=\"Stock\"><Table>\n"
                          "<Row><Cell><Data>Ce\x7Fment</Data></Cell></Row></Table></Worksheet></Workbook>")
            << raw.arg("stock.xml").arg(2).arg("U+007F");
        // Unlike `&#1;`, this reference is legal in XML 1.0, so the parser accepts it and the
        // check on the decoded text has to catch the DEL.
        QTest::addRow("Excel 2003 XML, &#127;")
            << "stock.xml"
            << QByteArray("<?xml version=\"1.0\"?><Workbook><Worksheet Name=\"Stock\"><Table>\n"
                          "<Row><Cell><Data>Item Name</Data></Cell><Cell><Data>Sales Price</Data></Cell></Row>\n"
                          "<Row><Cell><Data>Ce&#127;ment</Data></Cell><Cell><Data>850</Data></Cell></Row>"
                          "</Table></Worksheet></Workbook>")
            << reference.arg("stock.xml").arg(3).arg("U+007F");
        const QString dir = m_dir.path();
        // An inline string belongs to one cell, so the error names sheet, file, row and column and
        // costs that row alone. The escape is shown in small letters, `_x007f_`, although the cell
        // has `_x007F_`.
        QTest::addRow("XLSX inline string _x007F_")
            << "book.xlsx"
            << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                               .arg(inlineCell(QStringLiteral("A2"), QStringLiteral("Zoe_x007F_Ndege"))))
            << "Stock book.xlsx, row 2: the cell holds the control character U+007F (written _x007f_), which no "
               "stored text may hold, in column A; the row was not imported.";
        // XML allows a DEL in its text, so the part parses and the check on the cell's text finds
        // it. The message has no "written" part here, as no escape was used.
        QTest::addRow("XLSX inline string, DEL as it is")
            << "book.xlsx"
            << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                               .arg(inlineCell(QStringLiteral("A2"), QStringLiteral("Zoe\u007FNdege"))))
            << "Stock book.xlsx, row 2: the cell holds the control character U+007F, which no stored text may "
               "hold, in column A; the row was not imported.";
        // The cell points to shared string 1, counted from 0, which is the second `<si>`. A fault
        // in the shared strings refuses the whole workbook, because any row may refer to them.
        QTest::addRow("XLSX shared string _x007f_")
            << "book.xlsx"
            << workbook(dir,
                        headerRow() + QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>5</v>"
                                                     "</c></row>"),
                        QStringLiteral("<si><t>Pen</t></si><si><t>Zoe_x007f_Ndege</t></si>"))
            << "book.xlsx: the part xl/sharedStrings.xml holds in shared string 1 the control character U+007F "
               "(written _x007f_), which no stored text may hold; it was not read.";
        // U+0000 cannot stand in XML in any form, so the `_x0000_` escape is the one way a cell
        // can bring it in.
        QTest::addRow("XLSX inline string _x0000_")
            << "book.xlsx"
            << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                               .arg(inlineCell(QStringLiteral("A2"), QStringLiteral("Zoe_x0000_Ndege"))))
            << "Stock book.xlsx, row 2: the cell holds the control character U+0000 (written _x0000_), which no "
               "stored text may hold, in column A; the row was not imported.";
        QTest::addRow("XLSX shared string _x001B_")
            << "book.xlsx"
            << workbook(dir,
                        headerRow() + QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>5</v>"
                                                     "</c></row>"),
                        QStringLiteral("<si><t>Pen</t></si><si><t>Zoe_x001B_Ndege</t></si>"))
            << "book.xlsx: the part xl/sharedStrings.xml holds in shared string 1 the control character U+001B "
               "(written _x001b_), which no stored text may hold; it was not read.";
        // Both characters are allowed in a text, so these escapes are decoded and the row is read.
        QTest::addRow("XLSX _x0009_ and _x000D_")
            << "book.xlsx"
            << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                               .arg(inlineCell(QStringLiteral("A2"), QStringLiteral("Zoe_x0009_Ndege_x000D_"))))
            << "";
    }
    void controlCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        // Empty bytes mean that the workbook could not be made. Stopping here keeps a missing
        // Python from looking like a fault of the reader.
        QVERIFY(!bytes.isEmpty());
        const AccountingImportBundle b = read(name, bytes);
        // Checked before the two outcomes part, since it must hold for files that are read and for
        // those that are refused.
        QVERIFY(!holdsControl(b));
        if (refusal.isEmpty()) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            // A file that is read must leave something in the bundle. The .json rows are let off:
            // for them it is enough that there is no error.
            QVERIFY(!b.isEmpty() || name.endsWith(QLatin1String(".json")));
            return;
        }
        QVERIFY2(!b.errors.isEmpty(), "nothing was refused");
        // Compares the beginning only, because the error for damaged XML goes on after the part
        // given in its row.
        QVERIFY2(b.errors.first().startsWith(refusal), qPrintable(b.errors.first()));
        // A whole file refused keeps nothing of itself; a workbook keeps the
        // rows that were whole, yet its errors stop the commit.
        if (!name.endsWith(QLatin1String(".xlsx"))) QVERIFY(b.isEmpty());
    }

    // An HTML table's cells are read as a browser shows them: every
    // character reference, named or numeric, decoded once by the HTML
    // parser's own table and rules, the markup dropped.
    void htmlReferences_data()
    {
        // `cell` is the markup placed between the cell's tags, and `name` the product name that
        // must come out of it.
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("name");
        QTest::addRow("decimal") << QByteArray("Caf&#233;") << QStringLiteral("Caf\u00e9");
        // Both the `x` and the digits may be in either case.
        QTest::addRow("hexadecimal") << QByteArray("Caf&#xE9; &#X20AC;") << QStringLiteral("Caf\u00e9 \u20ac");
        QTest::addRow("named") << QByteArray("Caf&eacute; &euro; &hellip;") << QStringLiteral("Caf\u00e9 \u20ac \u2026");
        // One name can stand for two characters, here U+2242 followed by the combining U+0338, so
        // the decoder cannot assume one character for each reference.
        QTest::addRow("a name only HTML5 knows") << QByteArray("A&NotEqualTilde;B") << QStringLiteral("A\u2242\u0338B");
        QTest::addRow("quotes") << QByteArray("&quot;Big&quot; Joe&#39;s &apos;Mix&apos;")
                                << QStringLiteral("\"Big\" Joe's 'Mix'");
        // One pass turns `&amp;lt;` into `&lt;` and stops. A second pass would make it `<` and
        // change what the cell shows.
        QTest::addRow("escaped twice decodes once") << QByteArray("&amp;lt;b&amp;gt;") << QStringLiteral("&lt;b&gt;");
        // The markup has to be dropped before the references are decoded. The other way round, the
        // decoded `<b>` would be taken for a tag and lost from the name.
        QTest::addRow("an escaped tag is text") << QByteArray("&lt;b&gt;Pen&lt;/b&gt;") << QStringLiteral("<b>Pen</b>");
        QTest::addRow("markup and an ampersand") << QByteArray("<b>Pen</b> &amp; <i>Ink</i>") << QStringLiteral("Pen & Ink");
        // U+00A0 counts as a blank: those at the ends are trimmed and the one between the words
        // becomes an ordinary space.
        QTest::addRow("no-break spaces are blanks") << QByteArray("&nbsp;Pen&nbsp;blue&#160;") << QStringLiteral("Pen blue");
        // HTML accepts some old names without the semicolon. The two rows that follow show the
        // limit: a bare ampersand and an unknown name stay as written.
        QTest::addRow("a legacy name without its semicolon") << QByteArray("&copy 2024") << QStringLiteral("\u00a9 2024");
        QTest::addRow("an ampersand that starts no reference") << QByteArray("AT&T & Co") << QStringLiteral("AT&T & Co");
        QTest::addRow("an unknown name stays") << QByteArray("&madeup; tea") << QStringLiteral("&madeup; tea");
        // Under the HTML rules, numbers from 128 to 159 mean the Windows-1252 characters: 128 is
        // the euro sign and 150 the en dash, not the C1 controls with those code points.
        QTest::addRow("128 to 159 as Windows-1252") << QByteArray("&#128;5 &#150;") << QStringLiteral("\u20ac5 \u2013");
        // 0xD800 is half of a pair and 0x110000 lies past the last code point. HTML puts U+FFFD in
        // their place, so the file is read and not refused.
        QTest::addRow("a surrogate or past U+10FFFF is U+FFFD")
            << QByteArray("A&#xD800;B&#x110000;") << QStringLiteral("A\ufffdB\ufffd");
        // The comment goes without leaving a blank behind, so the two pieces join to one word.
        QTest::addRow("a comment is no text") << QByteArray("Pen<!-- old name -->cil") << QStringLiteral("Pencil");
    }
    void htmlReferences()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QString, name);
        // The cell stands under "Item Name" beside a fixed price of 5, so the row is a complete
        // product whatever the markup makes of its name.
        const AccountingImportBundle b =
            read(QStringLiteral("stock.xls"), "<table><tr><th>Item Name</th><th>Sales Price</th></tr>\n<tr><td>" + cell +
                                                  "</td><td>5</td></tr></table>");
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.items.size(), std::size_t(1));
        QCOMPARE(b.items[0].name, name);
        QCOMPARE(b.items[0].unit_price, 5.0);
    }

    // A statement's texts with their entities decoded once, in the SGML form
    // and the XML form alike; a reference to a control stays as written.
    void ofxReferences_data()
    {
        // `name` is the raw content of the NAME element and `payee` the text expected among those
        // stored.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("payee");
        // These five are the entities that XML defines itself. Other names belong to HTML and are
        // not decoded in a statement.
        QTest::addRow("the five entities") << QByteArray("A&amp;B &lt;Duka&gt; &quot;Main&quot; Joe&apos;s")
                                           << QStringLiteral("A&B <Duka> \"Main\" Joe's");
        QTest::addRow("escaped twice decodes once") << QByteArray("Tom &amp;amp; Jerry") << QStringLiteral("Tom &amp; Jerry");
        QTest::addRow("numeric references") << QByteArray("Caf&#233; &#x20AC;") << QStringLiteral("Caf\u00e9 \u20ac");
        // Where an HTML table with `&#127;` is refused, a statement keeps the reference as its
        // literal characters. No control is stored that way, and the transaction is not lost.
        QTest::addRow("a control's reference stays") << QByteArray("KPLC &#127;&#1;") << QStringLiteral("KPLC &#127;&#1;");
        // The same `&eacute;` is decoded in an HTML table but is plain text here. The ampersand in
        // "AT&T" starts no reference and stays too.
        QTest::addRow("an unknown name stays") << QByteArray("AT&T &eacute;") << QStringLiteral("AT&T &eacute;");
    }
    void ofxReferences()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, payee);
        // Every row runs in both forms. They differ in whether NAME has a closing tag: without
        // one, its text ends at the line end.
        for (const bool xml : {false, true}) {
            const QByteArray bytes = "<OFX>\n<STMTTRN><TRNTYPE>DEBIT\n<DTPOSTED>20240105\n<TRNAMT>-250.00\n<FITID>A1\n<NAME>" +
                                     name + (xml ? "</NAME></STMTTRN>" : "\n</STMTTRN>") + "\n</OFX>";
            const AccountingImportBundle b = read(QStringLiteral("feed.ofx"), bytes);
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            // Looks for a text equal to the whole payee, not one that merely holds it, so
            // leftovers of markup around the name would fail.
            QVERIFY2(storedTexts(b).contains(payee), qPrintable(storedTexts(b).join(QLatin1Char('|'))));
        }
    }

    // Half of a UTF-16 pair is no character: a UTF-16 file holding one, or
    // an escape standing for one, is refused by its line in every format,
    // never stored as "?" nor read as nothing. A whole pair reads.
    void loneSurrogates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty when read
        QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
        // UTF-16 LE with its mark: `before`, the unit `half`, `after`.
        const auto utf16 = [&](const QString &before, char16_t half, const QString &after) {
            // Puts the file together from its mark, the encoded text and one raw unit, so a half
            // pair can be placed anywhere. It captures the encoders by reference and is used while
            // the rows are built.
            QByteArray bytes = QByteArray("\xFF\xFE") + QByteArray(le(before));
            // Low byte first, as the mark FF FE says: 0xD83D is written as 3D D8.
            bytes.append(char(half & 0xFF)).append(char(half >> 8));
            return bytes + QByteArray(le(after));
        };
        // Filled with the file, the line and the code point. The same words serve every text
        // format.
        const QString lone = QStringLiteral("%1: line %2 holds %3, half of a UTF-16 character without its other "
                                            "half, which is no text; it was not read.");
        QTest::addRow("CSV") << "list.csv" << utf16("sku,name,unit_price\nA-1,Pen,10\nB-2,Zoe", 0xD83D, ",12\n")
                             << lone.arg("list.csv").arg(3).arg("U+D83D");
        // A second half with no first half before it is as wrong as a first half left alone, so
        // the check has to look in both directions.
        QTest::addRow("CSV, a low half first") << "list.csv" << utf16("sku,name\nB-2,Zoe", 0xDE00, "\n")
                                               << lone.arg("list.csv").arg(2).arg("U+DE00");
        QTest::addRow("TSV") << "list.tsv" << utf16("sku\tname\tunit_price\nB-2\tZoe", 0xD83D, "\t12\n")
                             << lone.arg("list.tsv").arg(2).arg("U+D83D");
        QTest::addRow("IIF") << "items.iif" << utf16("!INVITEM\tNAME\tINVITEMTYPE\nINVITEM\tZoe", 0xD83D, "\tINVENTORY\n")
                             << lone.arg("items.iif").arg(2).arg("U+D83D");
        QTest::addRow("OFX") << "feed.ofx" << utf16("<OFX>\n<STMTTRN><TRNAMT>-5<NAME>Zoe", 0xD83D, "</STMTTRN></OFX>")
                             << lone.arg("feed.ofx").arg(2).arg("U+D83D");
        QTest::addRow("JSON") << "customers.json" << utf16("{\"Customer\":[{\"DisplayName\":\"Zoe", 0xD83D, "\"}]}")
                              << lone.arg("customers.json").arg(1).arg("U+D83D");
        QTest::addRow("HTML table") << "stock.xls" << utf16("<table><tr><td>Item Name</td></tr>\n<tr><td>Zoe", 0xD83D,
                                                            "</td></tr></table>")
                                    << lone.arg("stock.xls").arg(2).arg("U+D83D");
        QTest::addRow("Excel 2003 XML")
            << "stock.xml"
            << utf16("<Workbook><Worksheet><Table>\n<Row><Cell><Data>Zoe", 0xD83D,
                     "</Data></Cell></Row></Table></Worksheet></Workbook>")
            << lone.arg("stock.xml").arg(2).arg("U+D83D");
        // Here the two bytes stand high byte first, D8 3D. Without a mark the encoding has to be
        // found from the content before the half pair can be noticed.
        QTest::addRow("UTF-16 BE without its mark")
            << "list.csv"
            << QByteArray(be(QStringLiteral("sku,name\nB-2,Zoe"))) + QByteArray("\xD8\x3D") +
                   QByteArray(be(QStringLiteral("\n")))
            << lone.arg("list.csv").arg(2).arg("U+D83D");
        // `after` begins with the second half, so the file holds D83D DE00, the pair for U+1F600,
        // and must be read.
        QTest::addRow("UTF-16, a whole pair")
            << "list.csv" << utf16("sku,name\nB-2,Zoe", 0xD83D, QString(QChar(0xDE00)) + QStringLiteral("\n")) << "";
        const QString escape = QStringLiteral("%1, line %2: the escape %3 stands for %4, half of a UTF-16 character "
                                              "without its other half, which is no text; the file was not read.");
        // The first half is the last thing in the string: the closing quote comes where its
        // partner should be.
        QTest::addRow("JSON \\ud83d alone")
            << "customers.json" << QByteArray("{\"Customer\":[{\"DisplayName\":\"Amina\"},\n{\"DisplayName\":\"Zoe\\ud83d\"}]}")
            << escape.arg("customers.json").arg(2).arg("\\ud83d", "U+D83D");
        // Both halves are there but in the wrong order, which makes two lone halves and no pair.
        // The first one met is named.
        QTest::addRow("JSON \\ude00 alone")
            << "customers.json" << QByteArray("{\"Customer\":[{\"DisplayName\":\"Zoe\\ude00\\ud83d\"}]}")
            << escape.arg("customers.json").arg(1).arg("\\ude00", "U+DE00");
        // The two halves come from two escapes and make one character together, so an escape
        // cannot be judged without looking at the one after it.
        QTest::addRow("JSON, an escaped pair")
            << "customers.json" << QByteArray("{\"Customer\":[{\"DisplayName\":\"Zoe\\ud83d\\ude00\"}]}") << "";
        const QString dir = m_dir.path();
        // As with control characters, an inline string costs its own row, and the message shows
        // the escape in small letters.
        QTest::addRow("XLSX _xD83D_")
            << "book.xlsx"
            << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                               .arg(inlineCell(QStringLiteral("A2"), QStringLiteral("Zoe_xD83D_"))))
            << "Stock book.xlsx, row 2: the cell holds U+D83D (written _xd83d_), half of a UTF-16 character without "
               "its other half, which is no text, in column A; the row was not imported.";
        // The same joining of two escapes in a workbook, this time by way of shared string 0.
        QTest::addRow("XLSX shared _xD83D__xDE00_, a pair")
            << "book.xlsx"
            << workbook(dir,
                        headerRow() + QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>5</v>"
                                                     "</c></row>"),
                        QStringLiteral("<si><t>Zoe_xD83D__xDE00_</t></si>"))
            << "";
    }
    void loneSurrogates()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QVERIFY(!bytes.isEmpty());
        const AccountingImportBundle b = read(name, bytes);
        // A "?" is what many converters write for a character they cannot encode. No name in these
        // rows has one, so finding one means a half pair was replaced without a word.
        for (const QString &t : storedTexts(b)) QVERIFY2(loneSurrogateAt(t) < 0 && !t.contains(u'?'), qPrintable(t));
        if (refusal.isEmpty()) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            QVERIFY(!b.isEmpty());
            const QStringList texts = storedTexts(b);
            // Both units must be stored side by side after "Zoe", which shows that the pair was
            // neither split nor replaced.
            QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("Zoe") + QChar(0xD83D) + QChar(0xDE00)),
                     qPrintable(texts.join(QLatin1Char('|'))));
            return;
        }
        QVERIFY2(!b.errors.isEmpty(), "nothing was refused");
        // The whole message is compared, so the file, the line, the escape and the code point all
        // have to be right.
        QCOMPARE(b.errors.first(), refusal);
        // In a workbook the fault costs one row, so the bundle is not required to be empty there.
        if (!name.endsWith(QLatin1String(".xlsx"))) QVERIFY(b.isEmpty());
    }

    // A file is read as Windows-1252 only when it holds no UTF-8 at all: a
    // UTF-8 file with a line in another encoding is refused in every text
    // format, naming the first line that is not UTF-8, never read whole as
    // Windows-1252.
    void mixedEncodings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line"); // the line named; 0 when read as Windows-1252
        // C3 A9 is one valid UTF-8 character, and one such character is enough to mark the file as
        // UTF-8.
        const QByteArray utf8 = "Amina Caf\xC3\xA9";
        // In Windows-1252 EB is a letter. In UTF-8 it would open a sequence of three bytes, but
        // what follows it in these files cannot continue one.
        const QByteArray western = "Zo\xEB";
        QTest::addRow("CSV, UTF-8 first") << "list.csv"
                                          << "sku,name,unit_price\nA-1," + utf8 + ",10\nB-2," + western + ",12\n" << 3;
        // The odd line comes before any UTF-8 here. The decision therefore needs the whole file:
        // judged by its first lines alone, it would pass for Windows-1252.
        QTest::addRow("CSV, Windows-1252 first")
            << "list.csv" << "sku,name,unit_price\nA-1," + western + ",10\r\nB-2," + utf8 + ",12\n" << 2;
        // C3 opens a sequence of two bytes and the file ends there. A sequence cut off at the end
        // is as invalid as a wrong byte in the middle.
        QTest::addRow("CSV, a lone lead byte at the end") << "list.csv"
                                                         << "sku,name\nA-1," + utf8 + "\nB-2,Zo\xC3" << 3;
        QTest::addRow("CSV, an overlong form beside UTF-8")
            << "list.csv" << "sku,name\nA-1," + utf8 + "\n\nB-2,\xC0\xAF\n" << 4;
        QTest::addRow("TSV") << "list.tsv" << "sku\tname\nA-1\t" + western + "\nB-2\t" + utf8 + "\n" << 2;
        QTest::addRow("IIF") << "books.iif" << "!CUST\tNAME\nCUST\t" + utf8 + "\nCUST\t" + western + "\n" << 3;
        QTest::addRow("OFX") << "feed.ofx"
                             << "<OFX>\n<STMTTRN><TRNAMT>-5<NAME>" + utf8 + "</STMTTRN>\n<STMTTRN><TRNAMT>-5<NAME>" +
                                    western + "</STMTTRN></OFX>"
                             << 3;
        QTest::addRow("JSON") << "customers.json"
                              << "{\"Customer\":[{\"DisplayName\":\"" + utf8 + "\"},\n{\"DisplayName\":\"" + western +
                                     "\"}]}"
                              << 2;
        QTest::addRow("HTML table") << "stock.xls"
                                    << "<table><tr><td>" + utf8 + "</td></tr>\n<tr><td>" + western + "</td></tr></table>"
                                    << 2;
        QTest::addRow("Excel 2003 XML")
            << "stock.xml"
            << "<Workbook><Worksheet><Table><Row><Cell><Data>" + western + "</Data></Cell></Row>\n<Row><Cell><Data>" +
                   utf8 + "</Data></Cell></Row></Table></Worksheet></Workbook>"
            << 1;
        // This file has no other UTF-8 in it, but its mark has already settled the encoding, so
        // Windows-1252 is not considered and the message is a different one.
        QTest::addRow("UTF-8 with its mark") << "list.csv"
                                             << "\xEF\xBB\xBFsku,name\nA-1,Amina\nB-2," + western + "\n" << 3;
        // E9 and 80 do not form valid UTF-8 either, so no line speaks for UTF-8 and the whole file
        // is read as Windows-1252.
        QTest::addRow("Windows-1252 throughout")
            << "list.csv" << "sku,name,unit_price\nA-1," + western + ",10\nB-2,Caf\xE9 \x80,12\n" << 0;
    }
    void mixedEncodings()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const AccountingImportBundle b = read(name, bytes);
        if (line == 0) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            // Both products are read, and their names show that EB, E9 and 80 were each taken as
            // the Windows-1252 character.
            QCOMPARE(b.items.size(), std::size_t(2));
            QCOMPARE(b.items[0].name, QStringLiteral("Zo\u00eb"));
            QCOMPARE(b.items[1].name, QStringLiteral("Caf\u00e9 \u20ac"));
            return;
        }
        QVERIFY(b.isEmpty());
        QCOMPARE(b.errors.size(), 1);
        // The expected words depend on the mark: a marked file breaks its own promise, while an
        // unmarked one was recognised by its content and gets the advice to save it again.
        const QString expected =
            bytes.startsWith("\xEF\xBB\xBF")
                ? QStringLiteral("%1: the file is marked as UTF-8 but line %2 holds bytes that are not UTF-8; it was "
                                 "not read.")
                : QStringLiteral("%1: the file is UTF-8 text, but line %2 holds bytes that are not UTF-8 (a line in "
                                 "another encoding); save the file as UTF-8 again; it was not read.");
        QCOMPARE(b.errors.first(), expected.arg(name).arg(line));
    }

    // One cap, a spreadsheet cell's 32,767 characters (UTF-16 units, as a
    // spreadsheet counts them), in every reader: a text that long is read
    // whole, one longer refuses the file by name and line (a workbook's
    // row, or its shared strings), and nothing of a refused text file stays.
    void oneCellCap_data()
    {
        // `longest` is compared with the longest text in the bundle when the file is read. A
        // refused row gives its length here too, but that value is not looked at.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("longest");     // the longest text read, when read
        QTest::addColumn<QString>("refusal"); // the first error; empty when read
        const QString cap = QStringLiteral("%1, line %2: a cell is longer than 32,767 characters, more than a "
                                           "spreadsheet cell holds; the file was not read.");
        // The cap itself, one past it, and far past it. The last shows that a much longer text
        // gets the same message as one that is just over.
        for (const int n : {32767, 32768, 100000}) {
            const QByteArray text(n, 'x');
            const bool over = n > 32767;
            QTest::addRow("HTML table, %d", n)
                << "stock.xls"
                << "<table><tr><th>Item Name</th><th>Sales Price</th></tr>\n<tr><td>Pen</td><td>5</td></tr>\n<tr>\n"
                   "<td><b>" + text + "</b></td><td>5</td></tr></table>"
                << n << (over ? cap.arg("stock.xls").arg(4) : QString());
            QTest::addRow("Excel 2003 XML, %d", n)
                << "stock.xml"
                << "<Workbook><Worksheet Name=\"Stock\"><Table><Row><Cell><Data>Item Name</Data></Cell><Cell><Data>"
                   "Sales Price</Data></Cell></Row>\n<Row><Cell><Data>" + text +
                       "</Data></Cell><Cell><Data>5</Data></Cell></Row></Table></Worksheet></Workbook>"
                << n << (over ? cap.arg("stock.xml").arg(2) : QString());
            // The long text is in DESC and not in NAME, so it has to turn up among the product's
            // stored texts for the length to match.
            QTest::addRow("IIF, %d", n)
                << "items.iif" << "!INVITEM\tNAME\tINVITEMTYPE\tDESC\tPRICE\nINVITEM\tP1\tINVENTORY\t" + text + "\t5\n"
                << n << (over ? cap.arg("items.iif").arg(2) : QString());
            QTest::addRow("JSON, %d", n)
                << "items.json" << "{\"Item\":[{\"Name\":\"Pen\"},\n{\"Name\":\"" + text + "\"}]}" << n
                << (over ? QStringLiteral("items.json, line 2: a text is longer than 32,767 characters, more than a "
                                          "spreadsheet cell holds; the file was not read.")
                         : QString());
            // A statement is judged by transaction: the error names the transaction by its FITID,
            // "A1", and the element, and says that this one was not imported.
            QTest::addRow("OFX, %d", n)
                << "feed.ofx"
                << "<OFX><STMTTRN><DTPOSTED>20240105<TRNAMT>-250.00<FITID>A1<NAME>" + text + "</STMTTRN></OFX>" << n
                << (over ? QStringLiteral("feed.ofx, transaction A1: the element NAME holds more than 32,767 "
                                          "characters, more than a spreadsheet cell holds; it was not imported.")
                         : QString());
            const QString dir = m_dir.path();
            // Over the cap, the error is about row 2 and column A, since the text belongs to that
            // one cell.
            QTest::addRow("XLSX inline string, %d", n)
                << "book.xlsx"
                << workbook(dir, headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                                   .arg(inlineCell(QStringLiteral("A2"), QString::fromLatin1(text))))
                << n
                << (over ? QStringLiteral("Stock book.xlsx, row 2: the cell holds more than 32,767 characters, more "
                                          "than a spreadsheet cell holds, in column A; the row was not imported.")
                         : QString());
            // The same text as a shared string refuses the workbook as a whole, and the error
            // gives the string's index, 1, instead of a row.
            QTest::addRow("XLSX shared string, %d", n)
                << "book.xlsx"
                << workbook(dir,
                            headerRow() + QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>5"
                                                         "</v></c></row>"),
                            QStringLiteral("<si><t>Pen</t></si><si><t>%1</t></si>").arg(QString::fromLatin1(text)))
                << n
                << (over ? QStringLiteral("book.xlsx: the part xl/sharedStrings.xml holds a text longer than 32,767 "
                                          "characters, more than a spreadsheet cell holds, in shared string 1; it was "
                                          "not read.")
                         : QString());
        }
        // Counted as read: every character written as an escape is one, and
        // a character past the first plane is two, as a spreadsheet counts.
        QString escaped;
        // Each escape is seven characters in the XML and one when decoded. The cell is 229,369
        // characters long as written and 32,767 as read, so a count made before decoding would
        // refuse it.
        for (int i = 0; i < 32767; ++i) escaped += QStringLiteral("_x0041_");
        QTest::addRow("XLSX, 32,767 characters each written as an escape")
            << "book.xlsx"
            << workbook(m_dir.path(), headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                                        .arg(inlineCell(QStringLiteral("A2"), escaped)))
            << 32767 << QString();
        QString wide;
        // U+1F600 takes two UTF-16 units, so 16,384 of them make 32,768 units, one more than the
        // cap, although there are far fewer characters.
        for (int i = 0; i < 16384; ++i) wide += QString::fromUcs4(U"\U0001F600", 1);
        QTest::addRow("XLSX, 16,384 characters past the first plane")
            << "book.xlsx"
            << workbook(m_dir.path(), headerRow() + QStringLiteral("<row r=\"2\">%1<c r=\"B2\"><v>5</v></c></row>")
                                                        .arg(inlineCell(QStringLiteral("A2"), wide)))
            << 32768
            << QStringLiteral("Stock book.xlsx, row 2: the cell holds more than 32,767 characters, more than a "
                              "spreadsheet cell holds, in column A; the row was not imported.");
    }
    void oneCellCap()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, longest);
        QFETCH(QString, refusal);
        // Guards against a workbook that could not be made, as in the tests above.
        QVERIFY(!bytes.isEmpty());
        const AccountingImportBundle b = read(name, bytes);
        if (refusal.isEmpty()) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            // An exact match: a text cut short would be smaller, and one joined with its neighbour
            // would be larger.
            QCOMPARE(longestText(b), qsizetype(longest));
            return;
        }
        QVERIFY2(!b.errors.isEmpty(), "nothing was refused");
        QCOMPARE(b.errors.first(), refusal);
        // Holds for the refused files as well. Whatever stays of a workbook or a statement, no
        // text past the cap may be in it.
        QVERIFY(longestText(b) <= kImportCellCharacters);
        // Workbooks and statements are left out because they can lose a single row or transaction;
        // the other formats are refused as a whole and must leave nothing.
        if (!name.endsWith(QLatin1String(".xlsx")) && !name.endsWith(QLatin1String(".ofx"))) QVERIFY(b.isEmpty());
    }
};

// No display is needed. Python must be there, though, since the rows with workbooks are built by
// running it, even before their test slot starts.
QTEST_GUILESS_MAIN(TestImportReaders)
#include "tst_importreaders.moc"
