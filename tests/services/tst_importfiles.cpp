// What an import says of a file it cannot take as it is, and what a round
// trip keeps: an encoding other than UTF-8 or marked UTF-16 is refused naming
// it, a semicolon-separated list is read by its semicolons, a product code
// given twice is refused naming both rows, a formula without a stored value
// is the row's error, and stock below 0 comes back as counted.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/AccountingImport.h"
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Passed with the code "1010" to the parser for every file read here, so the tests differ in their
// files and not in the settings.
const QString kCurrency = QStringLiteral("KES");

// Prefers the system's interpreter by its full path; a bare "python3" is looked up in PATH. The
// two workbook tests need openpyxl in whichever one is found.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                            : QStringLiteral("python3");
}

} // namespace

// The tests share one temporary directory, deleted with the object. Some write the same file name
// again, which replaces the earlier content, so a file holds good just for the test row that wrote
// it.
class TestImportFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Gives back the full path, or an empty string when the file cannot be opened. The QFile
    // closes as the function returns, so the bytes are on disk before the parser opens the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return path;
    }
    // Parses one file alone, so the errors and records in the bundle come from that file.
    AccountingImportBundle read(const QString &path)
    {
        return parseAccountingImportFiles({path}, kCurrency, QStringLiteral("1010"));
    }

private slots:
    // Qt Test runs this slot first and skips the tests when it fails, so the helpers can rely on
    // the directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");    // the product read, empty when refused
        QTest::addColumn<QString>("message"); // part of the refusal, empty when read
        // The accented letter tells the encodings apart: it is the two bytes C3 A9 in UTF-8 but
        // the one byte E9 in Windows-1252. Plain ASCII text would read the same in both.
        const QString csv = QStringLiteral("sku,name,unit_price\nCB-1,Caf\u00e9 Blend,450\n");
        // These encoders write no byte order mark by default. Rows that want one put it in front
        // by hand, and the row without it uses the encoder's output as it is.
        QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
        QTest::addRow("UTF-8") << csv.toUtf8() << "Caf\u00e9 Blend" << "";
        QTest::addRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + csv.toUtf8() << "Caf\u00e9 Blend" << "";
        QTest::addRow("UTF-16 LE with its mark")
            << QByteArray("\xFF\xFE") + QByteArray(le(csv)) << "Caf\u00e9 Blend" << "";
        QTest::addRow("UTF-16 BE with its mark")
            << QByteArray("\xFE\xFF") + QByteArray(be(csv)) << "Caf\u00e9 Blend" << "";
        QTest::addRow("UTF-16 without its mark") << QByteArray(le(csv)) << "Caf\u00e9 Blend"
                                                 << "";
        // toLatin1 serves for Windows-1252 here because the two agree on every character in this
        // text; they differ in 0x80 to 0x9F.
        QTest::addRow("Windows-1252") << csv.toLatin1() << "Caf\u00e9 Blend"
                                      << "";
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const AccountingImportBundle b = read(write(QStringLiteral("list.csv"), bytes));
        if (name.isEmpty()) {
            QVERIFY(b.items.empty());
            QCOMPARE(b.errors.size(), 1);
            QVERIFY2(b.errors.first().contains(message), qPrintable(b.errors.first()));
            QVERIFY(b.errors.first().endsWith(QStringLiteral("it was not read.")));
            return;
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        // One item: the header line gives the columns and is not counted as a product. The
        // expected size is cast because QCOMPARE wants both sides of the same type.
        QCOMPARE(b.items.size(), std::size_t(1));
        QCOMPARE(b.items[0].name, name);
        QCOMPARE(b.items[0].unit_price, 450.0);
    }

    // The same two products written with different separators. The separator is not told to the
    // parser, which has to find it from the text.
    void separators_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("semicolons") << QByteArray("sku;name;unit_price\nA-1;Pen;10\nB-2;Ink;12.5\n");
        // The data lines hold commas as well as semicolons. Split at its commas, the first one
        // would give "A-1;Pen" and " blue;10", which has neither the SKU nor the price.
        QTest::addRow("semicolons, names with commas")
            << QByteArray("sku;name;unit_price\nA-1;Pen, blue;10\nB-2;Ink, red;12.5\n");
        QTest::addRow("commas") << QByteArray("sku,name,unit_price\nA-1,Pen,10\nB-2,Ink,12.5\n");
        QTest::addRow("tabs") << QByteArray("sku\tname\tunit_price\nA-1\tPen\t10\nB-2\tInk\t12.5\n");
    }
    void separators()
    {
        QFETCH(QByteArray, bytes);
        const AccountingImportBundle b = read(write(QStringLiteral("list.csv"), bytes));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.items.size(), std::size_t(2));
        QCOMPARE(b.items[0].sku, QStringLiteral("A-1"));
        // Tested by its start, since the name is "Pen" in three rows and "Pen, blue" in the other.
        QVERIFY(b.items[0].name.startsWith(QStringLiteral("Pen")));
        // The price has a decimal point in every row, and it must come out as 12.5 whichever
        // separator was found.
        QCOMPARE(b.items[1].unit_price, 12.5);
    }

    void duplicateSkuNamesBothRows()
    {
        // "a-1" and "A-1" count as the same SKU although their case differs. Rows are numbered
        // from the header as row 1, so the clash is between row 4 and row 2.
        const AccountingImportBundle b = read(write(
            QStringLiteral("dup.csv"), "sku,name,unit_price\nA-1,Pen,10\nB-2,Ink,12\na-1,Pen again,11\n"));
        QCOMPARE(b.items.size(), std::size_t(2));
        // The first row with the SKU is kept as it was read: the name stays "Pen" and the price
        // 10, not the 11 of the later row. The repeat costs just its own row, so "B-2" is still
        // there.
        QCOMPARE(b.items[0].name, QStringLiteral("Pen"));
        QCOMPARE(b.items[0].unit_price, 10.0);
        QCOMPARE(b.errors.size(), 1);
        QVERIFY2(b.errors.first().contains(QStringLiteral("row 4: the SKU \"a-1\" is already on row 2")),
                 qPrintable(b.errors.first()));
    }

    // A workbook written by openpyxl: a formula with no stored value (as
    // openpyxl saves one) is the row's error, naming the cell's column.
    void formulaWithoutStoredValue()
    {
        const QString path = m_dir.filePath(QStringLiteral("formula.xlsx"));
        QProcess p;
        // The script goes to Python as text with `-c`, and the path after it arrives as
        // `sys.argv[1]`. The header is row 1, so the formula stands in C3.
        p.start(python(), {QStringLiteral("-c"),
                           QStringLiteral("import sys\nfrom openpyxl import Workbook\nwb = Workbook()\nws = wb.active\n"
                                          "ws.append(['SKU', 'Item Name', 'Sales Price'])\n"
                                          "ws.append(['A-1', 'Pen', 10])\nws.append(['B-2', 'Ink', '=C2*2'])\n"
                                          "wb.save(sys.argv[1])\n"),
                           path});
        // False after a minute without an end, and also when Python could not be started at all.
        QVERIFY(p.waitForFinished(60000));
        // A script that fails, for example because openpyxl is missing, shows Python's own message
        // here instead of a puzzling parse error further on.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const AccountingImportBundle b = read(path);
        // The error takes out row 3 alone; row 2, whose price is a plain number, is still
        // imported.
        QCOMPARE(b.items.size(), std::size_t(1));
        QCOMPARE(b.items[0].sku, QStringLiteral("A-1"));
        QCOMPARE(b.errors.size(), 1);
        QVERIFY2(b.errors.first().contains(QStringLiteral("row 3: the cell holds a formula without a stored value, "
                                                          "in column C")),
                 qPrintable(b.errors.first()));
    }

    // A workbook of many rows on two sheets, shared texts repeated and not,
    // gaps of empty rows and cells: read here as openpyxl reads it back, row
    // by row in order, each under its sheet's name.
    void aLongWorkbookReadsAsOpenpyxlReadsIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("long.xlsx"));
        // The local processes `write` and `read` hide the helper methods of those names inside
        // this slot.
        QProcess write;
        // Two sheets of 6,000 steps each. Every step with i % 97 == 5 leaves an empty row, and
        // every thirteenth leaves the last cell empty. The item names are distinct while the group
        // names repeat, which gives both kinds of shared text.
        write.start(python(),
                    {QStringLiteral("-c"),
                     QStringLiteral(
                         "import sys\nfrom openpyxl import Workbook\nwb = Workbook()\n"
                         "for s, ws in enumerate([wb.active, wb.create_sheet('Stock two')]):\n"
                         "    if s == 0: ws.title = 'Stock one'\n"
                         "    ws.append(['Item Name', 'SKU', 'Sales Price', 'Category'])\n"
                         "    for i in range(6000):\n"
                         "        if i % 97 == 5: ws.append([]); continue\n"
                         "        ws.append(['Item %d-%d' % (s, i), 'S%d-%05d' % (s, i), 100 + i % 900,\n"
                         "                   None if i % 13 == 0 else 'Group %d' % (i % 7)])\n"
                         "wb.save(sys.argv[1])\n"),
                     path});
        QVERIFY(write.waitForFinished(120000));
        QVERIFY2(write.exitCode() == 0, write.readAllStandardError().constData());
        QProcess read;
        // Prints one line per row: the sheet's title and its cells, joined by tabs. Empty cells
        // become empty texts, those at the end are cut and rows without content are left out. The
        // lines built from our own reader below must take the same shape.
        read.start(python(),
                   {QStringLiteral("-c"),
                    QStringLiteral(
                        "import sys\nfrom openpyxl import load_workbook\n"
                        "wb = load_workbook(sys.argv[1], read_only=True)\n"
                        "for ws in wb.worksheets:\n"
                        "    for row in ws.iter_rows(values_only=True):\n"
                        "        cells = ['' if v is None else str(v) for v in row]\n"
                        "        while cells and cells[-1] == '': cells.pop()\n"
                        "        if cells: print(ws.title + '\\t' + '\\t'.join(cells))\n"),
                    path});
        QVERIFY(read.waitForFinished(120000));
        QVERIFY2(read.exitCode() == 0, read.readAllStandardError().constData());
        const QStringList expected =
            QString::fromUtf8(read.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Guards against two empty lists comparing equal. Each sheet leaves out 62 rows (i = 5,
        // 102, ... 5922), so it has 5,938 items and a header: 5,939 lines, or 11,878 for both.
        QVERIFY(expected.size() > 11000);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList errors;
        bool opened = false;
        // Calls the workbook reader below the import level, so the cells are compared as read,
        // before any of them is taken for a name or a price.
        const auto sheets = readXlsxSheets(file.readAll(), QStringLiteral("long.xlsx"), errors, &opened);
        QVERIFY(opened);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QStringList got;
        for (const auto &sheet : sheets) {
            // Copied on purpose, since the loop cuts the empty cells at the end. A row without
            // content is not skipped here: if the reader handed one back, it would add a line that
            // openpyxl's output lacks.
            for (QStringList cells : sheet.second) {
                while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
                got << sheet.first + QLatin1Char('\t') + cells.join(QLatin1Char('\t'));
            }
        }
        // Compares the order of sheets and rows as well as their text.
        QCOMPARE(got, expected);
    }

    // Stock below 0, or 0, given by the file is what the product keeps; a
    // file without a stock column leaves the stock as it was.
    void stockAsCountedOnReimport_data()
    {
        // The product starts at 3 in every row, so each expected stock other than 3 can only come
        // from the file.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("stock");
        QTest::addRow("below 0") << QByteArray("sku,name,stock_qty\nA-1,Pen,-5\n") << -5.0;
        QTest::addRow("0") << QByteArray("sku,name,stock_qty\nA-1,Pen,0\n") << 0.0;
        QTest::addRow("more") << QByteArray("sku,name,stock_qty\nA-1,Pen,12\n") << 12.0;
        // The file brings a price and no stock, so the 3 already stored must stay and must not
        // become 0.
        QTest::addRow("no stock column") << QByteArray("sku,name,unit_price\nA-1,Pen,10\n") << 3.0;
    }
    void stockAsCountedOnReimport()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, stock);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        InventoryItem pen;
        pen.id = QStringLiteral("pen");
        // The product is stored under the vault's current tenant, the same one that is listed at
        // the end.
        pen.tenant_id = fresh->currentTenantId();
        pen.name = QStringLiteral("Pen");
        // The files carry this SKU and this name, which lets the import meet the stored product
        // instead of making a second one.
        pen.sku = QStringLiteral("A-1");
        pen.unit_price = 10;
        pen.stock_qty = 3;
        QString error;
        QVERIFY2(fresh->saveInventoryItem(pen, false, &error), qPrintable(error));
        const AccountingImportBundle b = read(write(QStringLiteral("stock.csv"), file));
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        AccountingImportOptions options;
        // Switches the other kinds of record off, so the commit is about the products.
        options.importAccounts = options.importCustomers = options.importVendors = options.importTransactions = false;
        QVERIFY2(fresh->commitAccountingImport(b, options, nullptr, &error), qPrintable(error));
        const std::vector<InventoryItem> items = fresh->listInventoryItems(fresh->currentTenantId(), false);
        // One product after the import shows that the row updated "Pen" and did not add another
        // beside it.
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0].stock_qty, stock);
    }
};

// No display is needed, as the tests work on files, processes and a vault.
QTEST_GUILESS_MAIN(TestImportFiles)
#include "tst_importfiles.moc"
