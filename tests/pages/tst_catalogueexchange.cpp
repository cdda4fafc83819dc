// The catalogue in and out of the inventory page through its tools menu, as a
// person would: the file dialogs answered by the test, the files read back by
// independent tools (Python's csv module, openpyxl) and imported again by the
// page, every product field by field; QuickBooks and TSV lists, a file with
// one bad row, hostile names and old exponent figures.
#include "InventoryPageFixture.h"
#include "ShotFolder.h"
#include "ProgressCancel.h"

#include "pages/inventory/CatalogueCsv.h"
#include "services/interchange/DelimitedText.h"
#include "uikit/BackgroundTask.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <tuple>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A name a spreadsheet would run, holding every character a CSV field must
// quote: a comma, a quote, a carriage return.
const QString kHostileName = QStringLiteral("=HYPERLINK(\"x\"), big\rsale");

// Takes the system interpreter by its full path when it exists; otherwise the bare name is left
// for QProcess to look up on the PATH.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs the script through "-c", so the first of args is sys.argv[1]. Any failure, a raised assert
// in the script included, puts Python's error output in the test log and returns empty bytes.
// Callers need no check of their own: empty bytes parse to an empty JSON array, and their row
// count then fails.
QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    // waitForFinished() is also false when the interpreter could not be started, so a machine
    // without Python ends here too. The limit is 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

// Finds a menu entry by its exact text, and the button by its text with the two leading blanks.
// Null means no such entry; entriesAskAsTheShopExpects checks for that, while the later tests call
// trigger() on the result at once.
QAction *toolsEntry(InventoryPageFixture &f, const QString &text)
{
    for (QAction *a : f.button(QStringLiteral("  Tools"))->menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Both texts are lookup keys for toolsEntry(), compared character for character, so a reworded
// menu entry must be reworded here as well.
const QString kExport = QStringLiteral("Export Excel (.XLSX) / CSV...");
const QString kImport = QStringLiteral("Import Excel (.XLSX) / CSV...");

// Opened without QIODevice::Text, so the bytes reach the disk as given, line ends included. A
// failed check in here returns from this helper only: the failure is recorded, but the calling
// test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The shop's products, awkward on purpose.
std::vector<InventoryItem> shopProducts()
{
    // The price has nine significant digits, so an export that wrote figures with the usual six
    // would give 1.23457e+06 and lose the 7.89. The cost of 0.3 set below has no exact binary form
    // and would show up as a long fraction if written carelessly.
    InventoryItem hostile = stockItem(QStringLiteral("p-hostile"), kHostileName, 1234567.89, 12.5);
    hostile.sku = QStringLiteral("-SKU-1");
    hostile.barcode = QStringLiteral("6161111111116");
    hostile.unit = QStringLiteral("kg");
    hostile.cost_price = 0.3;
    hostile.tax_rate = 8;
    hostile.low_stock_threshold = 2.25;
    // 0.1 + 0.2 is 0.30000000000000004 in a double, and a stock of 1000000 is the first whole
    // number that six-digit formatting turns into an exponent (1e+06).
    InventoryItem plain = stockItem(QStringLiteral("p-plain"), QStringLiteral("Sugar 1kg"), 0.1 + 0.2, 1000000);
    plain.sku = QStringLiteral("SUG-1");
    plain.cost_price = 120.05;
    // The name needs a guard quote in front for its "@" and has single quotes of its own further
    // in. The import must take off the first and leave the others.
    InventoryItem atSign = stockItem(QStringLiteral("p-at"), QStringLiteral("@home 'special'"), 45, 0);
    atSign.sku = QStringLiteral("+AT");
    atSign.low_stock_threshold = 0; // no alert
    // The order matters to the callers: workbookRoundTrip puts its category on the first product,
    // and workbookNeedsTheBooksRight saves only the first.
    return {hostile, plain, atSign};
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with
// "_data" exists. The tests answer the file dialogs and the yes/no question beforehand, trigger a
// menu entry, then look at the toast, the file and the vault. Each InventoryPageFixture is a shop
// of its own, so two in one test are the shop a file came from and the one it goes to.
class TestCatalogueExchange : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, failed ones too. The choosers
    // installed by the tests hold references to locals of the test, which are gone by now, so they
    // must not stay installed for the next one.
    void cleanup()
    {
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
    }

    // The entries, their dialogs' titles, proposed name and filters.
    void entriesAskAsTheShopExpects()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        // Both choosers append to this one list, so the single comparison below checks the texts
        // and also that each dialog was asked for once, export first.
        QStringList asked;
        setSaveFileChooserForTests([&](QWidget *, const QString &caption, const QString &proposed, const QString &filter) {
            asked << caption << proposed << filter;
            // An empty name is what a cancelled file dialog gives back, so both entries can be
            // triggered here without writing or reading anything.
            return QString();
        });
        setOpenFileChooserForTests([&](QWidget *, const QString &caption, const QString &, const QString &filter) {
            asked << caption << filter;
            return QString();
        });
        // Checked before the triggers, because toolsEntry() gives null for an entry that is not
        // there.
        QVERIFY(toolsEntry(f, kExport));
        QVERIFY(toolsEntry(f, kImport));
        toolsEntry(f, kExport)->trigger();
        toolsEntry(f, kImport)->trigger();
        QCOMPARE(asked, (QStringList{QStringLiteral("Export Products to Excel (.XLSX) or CSV"),
                                     QStringLiteral("products_catalog.xlsx"),
                                     QStringLiteral("Microsoft Excel Workbook (*.xlsx);;CSV Files (*.csv)"),
                                     QStringLiteral("Import Products from Excel (.XLSX / .XLS) or CSV"),
                                     QStringLiteral("Excel & CSV Files (*.xlsx *.XLSX *.xls *.XLS *.csv *.CSV *.tsv "
                                                    "*.iif);;All Files (*)")}));
        QVERIFY(toastOf(f.page()).isEmpty()); // cancelled: nothing said
    }

    // CSV out, read by Python's csv module: no cell would run as a formula,
    // figures are exact and keep their minus; the same file imported into an
    // empty shop gives back every product field by field.
    void csvRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.csv"));
        const std::vector<InventoryItem> products = shopProducts();
        {
            // The inner block closes the first shop before the second is opened, so the file on
            // disk is all that passes from one to the other.
            InventoryPageFixture f;
            QVERIFY(f.opened);
            for (const InventoryItem &p : products) QVERIFY(f.save(p));
            QVERIFY(f.openPage());
            setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            // The work must be over when trigger() returns: the toast is compared on the next line
            // and the file is read right after it.
            toolsEntry(f, kExport)->trigger();
            QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Catalog exported"), path}));
        }
        // Cells 0 to 3 and from 9 on are texts and must not begin like a formula, even behind
        // blanks. Cells 4 to 8 are figures, where a leading minus is allowed, but float() must
        // accept them, so a guard quote there would raise. Either failure makes runPython() return
        // nothing and the row count below fail. newline='' keeps Python from altering the carriage
        // return inside the name.
        const QJsonArray rows = QJsonDocument::fromJson(
            runPython(QStringLiteral("import csv,json,sys\n"
                                     "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                     "for r in rows[1:]:\n"
                                     "    for c in r[:4]+r[9:]:\n"
                                     "        assert not c.lstrip(' ').startswith(('=','+','-','@','\\t','\\r')), c\n"
                                     "    [float(c) for c in r[4:9]]\n"
                                     "print(json.dumps(rows))"),
                      {path}))
                                      .array();
        // The header and three products. A carriage return taken for a line end would make it
        // more.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("sku"));
        // The row is found by its code, not by its position, so the export's order is free. The
        // flag keeps the loop from passing when the row was never met.
        bool sawHostile = false;
        for (const QJsonValue &v : rows) {
            const QJsonArray r = v.toArray();
            // In the CSV the code "-SKU-1" carries a guard quote, because it begins with a minus
            // that a spreadsheet would act on.
            if (r.at(0).toString() != QLatin1String("'-SKU-1")) continue;
            sawHostile = true;
            QCOMPARE(r.at(2).toString(), QLatin1Char('\'') + kHostileName); // one field, the CR inside it
            // Compared as text on purpose: "1.23457e+06" or "1234567.8899999999" would be nearly
            // the same number but a different cell.
            QCOMPARE(r.at(6).toString(), QStringLiteral("1234567.89"));
            QCOMPARE(r.at(7).toString(), QStringLiteral("0.3"));
        }
        QVERIFY(sawHostile);

        InventoryPageFixture g;
        QVERIFY(g.opened);
        QVERIFY(g.openPage());
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // One answer is prepared for the one question expected. The title list compared below
        // shows that the import asked that question and no other.
        g.questions.yesNo = {true};
        toolsEntry(g, kImport)->trigger();
        QCOMPARE(g.questions.asked, QStringList{QStringLiteral("Import Products")});
        QVERIFY2(!g.questions.lastText.contains(QStringLiteral("Ignored columns")), qPrintable(g.questions.lastText));
        QCOMPARE(toastOf(g.page()), (QStringList{QStringLiteral("Products imported from Excel / CSV"),
                                                 QStringLiteral("Added or updated 3 products in your catalog.")}));
        const std::vector<InventoryItem> back = g.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), products.size());
        for (const InventoryItem &want : products) {
            // Paired by code, so the order in which the vault lists the products does not matter.
            const auto got = std::find_if(back.begin(), back.end(), [&](const InventoryItem &p) { return p.sku == want.sku; });
            QVERIFY2(got != back.end(), qPrintable(want.sku));
            QCOMPARE(got->name, want.name);
            QCOMPARE(got->barcode, want.barcode);
            QCOMPARE(got->unit, want.unit);
            // QCOMPARE allows doubles a relative difference of about one part in 10^12. A price
            // cut to six digits, 1234570 for 1234567.89, fails; a difference in the last bit does
            // not.
            QCOMPARE(got->stock_qty, want.stock_qty);
            QCOMPARE(got->low_stock_threshold, want.low_stock_threshold);
            QCOMPARE(got->unit_price, want.unit_price);
            QCOMPARE(got->cost_price, want.cost_price);
            QCOMPARE(got->tax_rate, want.tax_rate);
        }
    }

    // The workbook out (the books' own, the name's suffix in capitals), read
    // by openpyxl; imported again under another name, the products sheet's
    // products come back and the columns the catalogue takes nothing from
    // are named.
    void workbookRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.XLSX"));
        std::vector<InventoryItem> products = shopProducts();
        products[0].category_id = QStringLiteral("cat-hw"); // written by its name, found by it again
        {
            InventoryPageFixture f;
            QVERIFY(f.opened);
            // The category is saved before the products, so the id that the first product carries
            // already stands for a category when that product is saved.
            InventoryCategory hardware;
            hardware.id = QStringLiteral("cat-hw");
            hardware.tenant_id = kTillTenant;
            hardware.name = QStringLiteral("Hardware");
            QString error;
            QVERIFY2(f.vault()->saveInventoryCategory(hardware, false, &error), qPrintable(error));
            for (const InventoryItem &p : products) QVERIFY(f.save(p));
            QVERIFY(f.openPage());
            setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            toolsEntry(f, kExport)->trigger();
            QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Excel workbook exported"), path}));
        }
        // The number test comes before "c or ''", so a stock of 0 stays the figure 0 while an
        // empty cell, None in openpyxl, becomes an empty text. Were the order turned round, zeros
        // would vanish from the rows.
        const QJsonArray rows = QJsonDocument::fromJson(
            // openpyxl leaves the workbook's "_xHHHH_" character escapes (a
            // carriage return is "_x000D_") as written; Excel shows the character.
            runPython(QStringLiteral("import json,re,sys\nfrom openpyxl import load_workbook\n"
                                     "ws=load_workbook(sys.argv[1])['Products and Stock']\n"
                                     "shown=lambda s: re.sub('_x([0-9A-Fa-f]{4})_',lambda m: chr(int(m.group(1),16)),s)\n"
                                     "print(json.dumps([[c if isinstance(c,(int,float)) else shown(str(c or '')) for c in r]"
                                     " for r in ws.iter_rows(values_only=True)]))"),
                      {path}))
                                      .array();
        QCOMPARE(rows.size(), 4);
        bool sawHostile = false;
        for (const QJsonValue &v : rows) {
            const QJsonArray r = v.toArray();
            // No guard quote here, unlike in the CSV. The workbook marks the cell itself as text,
            // so the code stands as written. The columns are in another order as well: name, code,
            // then price, cost and stock at 4, 5 and 6.
            if (r.at(1).toString() != QLatin1String("-SKU-1")) continue;
            sawHostile = true;
            QCOMPARE(r.at(0).toString(), kHostileName); // a text cell, never a formula
            QCOMPARE(r.at(4).toDouble(), 1234567.89);
            QCOMPARE(r.at(5).toDouble(), 0.3);
            QCOMPARE(r.at(6).toDouble(), 12.5);
        }
        QVERIFY(sawHostile);

        // Read by its content: the name says nothing of the format.
        const QString renamed = dir.filePath(QStringLiteral("catalog.dat"));
        QVERIFY(QFile::copy(path, renamed));
        InventoryPageFixture g;
        QVERIFY(g.opened);
        QVERIFY(g.openPage());
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return renamed; });
        g.questions.yesNo = {true};
        toolsEntry(g, kImport)->trigger();
        // Its own Category and Type columns are read back too.
        QVERIFY2(!g.questions.lastText.contains(QStringLiteral("Ignored columns")),
                 qPrintable(g.questions.lastText));
        // The question names the format that was found, which for a file called catalog.dat can
        // only have come from its bytes.
        QVERIFY(g.questions.lastText.contains(QStringLiteral("Microsoft Excel (.XLSX)")));
        const std::vector<InventoryItem> back = g.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), products.size());
        for (const InventoryItem &want : products) {
            const auto got = std::find_if(back.begin(), back.end(), [&](const InventoryItem &p) { return p.sku == want.sku; });
            QVERIFY2(got != back.end(), qPrintable(want.sku));
            QCOMPARE(got->name, want.name);
            QCOMPARE(got->stock_qty, want.stock_qty);
            QCOMPARE(got->low_stock_threshold, want.low_stock_threshold);
            QCOMPARE(got->unit_price, want.unit_price);
            QCOMPARE(got->cost_price, want.cost_price);
            QString category;
            for (const InventoryCategory &c : g.vault()->listInventoryCategories(kTillTenant))
                if (c.id == got->category_id) category = c.name;
            // Compared by name, looked up through the id that this shop gave. The first product
            // must come back under "Hardware", and the other two, which had no category, must
            // still have none.
            QCOMPARE(category, want.category_id.isEmpty() ? QString() : QStringLiteral("Hardware"));
        }
    }

    // Our own export (CSV, TSV, the workbook) carries all the import reads:
    // read by Python's csv and openpyxl it holds each variant on a row of its
    // own and each category by its exact name; imported into a fresh shop it
    // gives the same catalogue field by field, categories whose names differ
    // only by case or edge blanks apart; imported into the shop it came from
    // it changes nothing.
    void ownExportComesBackWhole_data()
    {
        // The suffix alone sets the format: the chooser hands the page nothing but a path, and the
        // test picks its own reader by the same suffix.
        QTest::addColumn<QString>("fileName");
        QTest::addRow("CSV") << "catalog.csv";
        QTest::addRow("TSV") << "catalog.tsv";
        QTest::addRow("workbook") << "catalog.xlsx";
    }
    void ownExportComesBackWhole()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        const bool workbook = fileName.endsWith(QLatin1String(".xlsx"));
        const QHash<QString, QString> categories{{QStringLiteral("cat-drinks"), QStringLiteral("Drinks")},
                                                 {QStringLiteral("cat-drinks-lower"), QStringLiteral("drinks")},
                                                 {QStringLiteral("cat-edge"), QStringLiteral(" Edge Blank ")}};
        InventoryItem cola = stockItem(QStringLiteral("p-cola"), QStringLiteral("Cola 500ml"), 80, 24);
        cola.sku = QStringLiteral("COLA-1");
        cola.barcode = QStringLiteral("6001234500017");
        cola.unit = QStringLiteral("btl");
        cola.cost_price = 55.5;
        cola.low_stock_threshold = 6;
        cola.category_id = QStringLiteral("cat-drinks");
        InventoryItem juice = stockItem(QStringLiteral("p-juice"), QStringLiteral("Juice 1L"), 120, 10);
        juice.sku = QStringLiteral("JUI-1");
        juice.is_taxable = false; // exempt, its rate kept apart
        juice.tax_rate = 16;
        juice.category_id = QStringLiteral("cat-drinks-lower");
        InventoryItem delivery = stockItem(QStringLiteral("p-delivery"), QStringLiteral("Delivery"), 250, 0);
        delivery.sku = QStringLiteral("SRV-DEL");
        delivery.track_inventory = false;
        delivery.tax_rate = 8;
        delivery.low_stock_threshold = 0;
        // The shirt itself has price 0 and stock 0; its figures sit on its variants. A file that
        // kept only product rows would lose all of them.
        InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), kHostileName, 0, 0);
        shirt.sku = QStringLiteral("-TS");
        shirt.barcode = QStringLiteral("6001234500024");
        shirt.category_id = QStringLiteral("cat-edge");
        shirt.cost_price = 300.25;
        shirt.low_stock_threshold = 2;
        for (const auto &[name, price, stock] : {std::tuple{"Small", 500.0, 3.0}, std::tuple{"Medium", 550.0, 4.0},
                                                 std::tuple{"Large", 600.0, 5.0}}) {
            ProductVariant v = variantOf(QStringLiteral("v-") + QLatin1String(name), QLatin1String(name), price, stock);
            v.sku = QStringLiteral("TS-") + QLatin1String(name).left(1);
            // The price is padded to five digits behind an eight-digit start, which gives
            // thirteen: 500 becomes 6001234500500 and 550 becomes 6001234500550. Each variant so
            // has a barcode of its own.
            v.barcode = QStringLiteral("60012345%1").arg(int(price), 5, 10, QLatin1Char('0'));
            v.cost_price = price / 2;
            shirt.variants << v;
        }
        InventoryPageFixture f;
        QVERIFY(f.opened);
        // A QHash hands out its entries in no fixed order. That does no harm here, since none of
        // these categories has a parent that would have to be saved first.
        for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
            InventoryCategory c;
            c.id = it.key();
            c.tenant_id = kTillTenant;
            c.name = it.value();
            QString error;
            QVERIFY2(f.vault()->saveInventoryCategory(c, false, &error), qPrintable(error));
        }
        for (const InventoryItem &p : {cola, juice, delivery, shirt}) QVERIFY(f.save(p));
        // The wanted values are read back from the vault and not taken from the locals above, so
        // that anything saving fills in is part of the comparison when the file returns to this
        // shop.
        const std::vector<InventoryItem> products = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(products.size(), std::size_t(4));
        QVERIFY(f.openPage());
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        toolsEntry(f, kExport)->trigger();
        // Only the second text is compared: the title differs between a catalogue file and a
        // workbook, the path does not.
        QCOMPARE(toastOf(f.page()).value(1), path);

        // Read by independent tools: each row's cells by the header's names.
        const QString script =
            workbook ? QStringLiteral("import json,re,sys\nfrom openpyxl import load_workbook\n"
                                      "ws=load_workbook(sys.argv[1])['Products and Stock']\n"
                                      "shown=lambda s: re.sub('_x([0-9A-Fa-f]{4})_',lambda m: chr(int(m.group(1),16)),s)\n"
                                      "rows=[[c if isinstance(c,(int,float)) else shown(str(c or '')) for c in r]"
                                      " for r in ws.iter_rows(values_only=True)]\n"
                                      "print(json.dumps(rows))")
                     : QStringLiteral("import csv,json,sys\n"
                                      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                                      "delimiter=sys.argv[2]))\n"
                                      "print(json.dumps(rows))");
        // The delimiter is passed for each format; only the CSV and TSV script reads it as
        // sys.argv[2], and the workbook's script leaves it alone.
        const QJsonArray rows =
            QJsonDocument::fromJson(runPython(script, {path, fileName.endsWith(QLatin1String(".tsv")) ? QStringLiteral("\t")
                                                                                                      : QStringLiteral(",")}))
                .array();
        QCOMPARE(rows.size(), 1 + 4 + 3); // the header, the products, the shirt's variants
        QStringList header;
        for (const QJsonValue &h : rows.at(0).toArray()) header << h.toString();
        // Reads a cell by its column's heading, since the two formats name and order their columns
        // differently. A heading that is missing gives index -1, which QJsonArray answers with an
        // undefined value and so an empty text, and the comparison fails without a crash. Figures
        // become text through QString::number, so 500.0 reads "500".
        const auto cellOf = [&](qsizetype row, const QString &csvName, const QString &bookName) {
            const QJsonValue v = rows.at(row).toArray().at(header.indexOf(workbook ? bookName : csvName));
            return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
        };
        qsizetype shirtRow = -1;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QString sku = cellOf(r, QStringLiteral("sku"), QStringLiteral("SKU"));
            // The code begins with a minus, so it has a guard quote in the CSV and TSV and none in
            // the workbook.
            if (sku == (workbook ? QStringLiteral("-TS") : QStringLiteral("'-TS"))) shirtRow = r;
            if (sku == QLatin1String("JUI-1")) {
                QCOMPARE(cellOf(r, QStringLiteral("category"), QStringLiteral("Category")), QStringLiteral("drinks"));
                QCOMPARE(cellOf(r, QStringLiteral("taxable"), QStringLiteral("Taxable")).toLower(), QStringLiteral("no"));
            }
        }
        // Makes the loop below stay inside the eight rows: the shirt must have been found, and
        // three more rows must follow it.
        QVERIFY(shirtRow > 0 && shirtRow + 3 < rows.size());
        QCOMPARE(cellOf(shirtRow, QStringLiteral("category"), QStringLiteral("Category")), QStringLiteral(" Edge Blank "));
        QStringList variants;
        // The variants must stand directly below their product and in their saved order, as
        // nothing else in their rows ties them to it. Each is put on one line as name/code/price,
        // such as "Small/TS-S/500".
        for (qsizetype r = shirtRow + 1; r <= shirtRow + 3; ++r)
            variants << cellOf(r, QStringLiteral("variant"), QStringLiteral("Variant")) + QLatin1Char('/') +
                            cellOf(r, QStringLiteral("sku"), QStringLiteral("SKU")) + QLatin1Char('/') +
                            cellOf(r, QStringLiteral("unit_price"), QStringLiteral("Sales Price/Rate"));
        QCOMPARE(variants, (QStringList{QStringLiteral("Small/TS-S/500"), QStringLiteral("Medium/TS-M/550"),
                                        QStringLiteral("Large/TS-L/600")}));

        if (workbook) {
            // The books' own import of the workbook takes the variants' rows
            // for no products of their own.
            const AccountingImportBundle books =
                parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
            QVERIFY2(books.errors.isEmpty(), qPrintable(books.errors.join(QLatin1Char('\n'))));
            // Seven rows lie below the header, but three of them are the shirt's variants, which
            // leaves four items.
            QCOMPARE(books.items.size(), std::size_t(4));
        }

        // Ids may differ from shop to shop, so categories are compared by name. An id that is
        // empty or not in the vault gives an empty name, so "no category" on both sides counts as
        // equal.
        const auto categoryName = [](VaultDatabase *vault, const QString &id) {
            for (const InventoryCategory &c : vault->listInventoryCategories(kTillTenant))
                if (c.id == id) return c.name;
            return QString();
        };
        // Also used on the shop that made the export. Its question list must hold one title there
        // as well, which shows that exporting had asked nothing. The question counts products:
        // four, not the seven rows that include the variants.
        const auto importInto = [&](InventoryPageFixture &into) {
            setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            into.questions.yesNo = {true};
            toolsEntry(into, kImport)->trigger();
            QCOMPARE(into.questions.asked, QStringList{QStringLiteral("Import Products")});
            QVERIFY2(!into.questions.lastText.contains(QStringLiteral("Ignored columns")),
                     qPrintable(into.questions.lastText));
            QVERIFY2(into.questions.lastText.startsWith(QStringLiteral("Import 4 product rows")),
                     qPrintable(into.questions.lastText));
        };

        // A fresh shop: the same catalogue, field by field.
        {
            // The first shop stays open meanwhile: its category names are needed for the
            // comparison, and the same file goes back into it afterwards.
            InventoryPageFixture g;
            QVERIFY(g.opened);
            QVERIFY(g.openPage());
            importInto(g);
            QCOMPARE(toastOf(g.page()).value(1), QStringLiteral("Added or updated 4 products in your catalog."));
            QStringList names;
            for (const InventoryCategory &c : g.vault()->listInventoryCategories(kTillTenant)) names << c.name;
            // Sorted by character code: the blank (0x20) comes before "D" (0x44), and that before
            // "d" (0x64). This fixes the order of the expected list.
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral(" Edge Blank "), QStringLiteral("Drinks"),
                                         QStringLiteral("drinks")}));
            const std::vector<InventoryItem> back = g.vault()->listInventoryItems(kTillTenant, false);
            QCOMPARE(back.size(), products.size());
            for (const InventoryItem &want : products) {
                const auto got =
                    std::find_if(back.begin(), back.end(), [&](const InventoryItem &p) { return p.sku == want.sku; });
                QVERIFY2(got != back.end(), qPrintable(want.sku));
                QCOMPARE(got->name, want.name);
                QCOMPARE(got->barcode, want.barcode);
                QCOMPARE(got->unit, want.unit);
                QCOMPARE(got->stock_qty, want.stock_qty);
                QCOMPARE(got->low_stock_threshold, want.low_stock_threshold);
                QCOMPARE(got->unit_price, want.unit_price);
                QCOMPARE(got->cost_price, want.cost_price);
                QCOMPARE(got->tax_rate, want.tax_rate);
                QCOMPARE(got->is_taxable, want.is_taxable);
                QCOMPARE(got->track_inventory, want.track_inventory);
                QCOMPARE(categoryName(g.vault(), got->category_id), categoryName(f.vault(), want.category_id));
                // Must come before the loop, which indexes both lists by the same position.
                QCOMPARE(got->variants.size(), want.variants.size());
                for (qsizetype v = 0; v < want.variants.size(); ++v) {
                    // A copy, so that the id can be set to the wanted one and the rest of the
                    // variant compared in one go. A field added to the comparison of
                    // ProductVariant is then covered here without a change.
                    ProductVariant mine = got->variants.at(v);
                    mine.id = want.variants.at(v).id; // each shop gives its own
                    QVERIFY2(mine == want.variants.at(v), qPrintable(want.variants.at(v).name));
                }
            }
        }

        // The shop it came from: nothing changes, not even a product's time.
        importInto(f);
        QCOMPARE(toastOf(f.page()).value(1),
                 QStringLiteral("Added or updated 0 products in your catalog. 4 products were already as the file "
                                "has them."));
        // Compares the two lists element by element, so a changed order or an extra product fails
        // as well as a changed field.
        QVERIFY(f.vault()->listInventoryItems(kTillTenant, false) == products);
        // Still three: the import found "Drinks", "drinks" and " Edge Blank " by their exact names
        // and neither merged nor doubled them.
        QCOMPARE(int(f.vault()->listInventoryCategories(kTillTenant).size()), 3);
    }

    // Our export read back is our export again, in every format: two
    // subcategories of one name under different parents stay apart (by
    // their paths) in the shop they came from and in a fresh one, texts a
    // spreadsheet would run ("=" codes) come back as written with their own
    // figures, and a category of blanks alone is never saved to be lost. The
    // second export is the first, byte for byte (the workbook's products
    // sheet as openpyxl reads it).
    void exportReadsBackWhole_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addRow("CSV") << "catalog.csv";
        QTest::addRow("TSV") << "catalog.tsv";
        QTest::addRow("workbook") << "catalog.xlsx";
    }
    void exportReadsBackWhole()
    {
        QFETCH(QString, fileName);
        const bool workbook = fileName.endsWith(QLatin1String(".xlsx"));
        QTemporaryDir dir;
        // An empty parent makes a top-level category; otherwise parent is the id of the category
        // above.
        const auto category = [](const char *id, const char *name, const char *parent) {
            InventoryCategory c;
            c.id = QLatin1String(id);
            c.tenant_id = kTillTenant;
            c.name = QString::fromUtf8(name);
            c.parent_id = QLatin1String(parent);
            return c;
        };
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QString error;
        // The vault itself must refuse the name. If a tab alone could be saved as a category, the
        // export would hold a cell that reads back as no category at all.
        QVERIFY(!f.vault()->saveInventoryCategory(category("cat-tab", "\t", ""), false, &error));
        QCOMPARE(error, QStringLiteral("A category needs a name that is more than blanks; it was not saved."));
        // The parents come first in the list, so each child is saved under a category that is
        // already there. The two called "Small" differ only in their id and parent.
        for (const InventoryCategory &c : {category("cat-shirts", "Shirts", ""), category("cat-shoes", "Shoes", ""),
                                           category("cat-shirts-small", "Small", "cat-shirts"),
                                           category("cat-shoes-small", "Small", "cat-shoes")})
            QVERIFY2(f.vault()->saveInventoryCategory(c, false, &error), qPrintable(error));
        QCOMPARE(int(f.vault()->listInventoryCategories(kTillTenant).size()), 4);
        const auto product = [](const char *id, const char *name, const char *sku, double price, double stock,
                                const char *categoryId) {
            InventoryItem p = stockItem(QLatin1String(id), QLatin1String(name), price, stock);
            p.sku = QLatin1String(sku);
            p.category_id = QLatin1String(categoryId);
            return p;
        };
        // The codes begin with the characters a spreadsheet acts on. The name "'=Sock" already has
        // a quote of its own before the equals sign, so an import that took off any leading quote
        // would bring it back as "=Sock". Stocks and prices all differ, so figures that land on
        // the wrong product show.
        for (const InventoryItem &p :
             {product("p-tee", "Tee small", "=SUM(A1:A2)", 500, 7, "cat-shirts-small"),
              product("p-sandal", "Sandal small", "=1+1", 900, 3, "cat-shoes-small"),
              product("p-boot", "Boot", "+254-BOOT", 2500, 11, "cat-shoes"),
              product("p-sock", "'=Sock", "@SOCK", 120, 40, "cat-shirts")})
            QVERIFY(f.save(p));
        // Variants whose codes a spreadsheet would run, each with its own stock.
        InventoryItem polo = product("p-polo", "Polo", "=POLO", 0, 0, "cat-shirts-small");
        for (const auto &[name, code, stock] : {std::tuple{"Red", "=POLO-R", 4.0}, std::tuple{"Blue", "-POLO-B", 9.0},
                                                std::tuple{"Green", "=2", 13.0}}) {
            ProductVariant v = variantOf(QStringLiteral("v-") + QLatin1String(name), QLatin1String(name), 650, stock);
            v.sku = QLatin1String(code);
            polo.variants << v;
        }
        QVERIFY(f.save(polo));

        const auto exportFrom = [&](InventoryPageFixture &from, const QString &name) {
            const QString path = dir.filePath(name);
            // The chooser refers to a local of this call, so the dialog must be answered before
            // trigger() returns. Each call installs its own chooser, and none may rely on the one
            // left by an earlier call.
            setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            toolsEntry(from, kExport)->trigger();
            return path;
        };
        const auto importInto = [&](InventoryPageFixture &into, const QString &path) {
            setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            into.questions.yesNo = {true};
            toolsEntry(into, kImport)->trigger();
        };
        // What a file holds: the bytes of a CSV or TSV, the products sheet of
        // the workbook as openpyxl reads its cells.
        const auto contents = [&](const QString &path) {
            if (!workbook) {
                QFile file(path);
                // An unreadable file gives empty bytes. The first contents are checked not to be
                // empty, so an export that was never written cannot pass as equal to another.
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }
            // The cells are taken raw, without undoing character escapes as the other tests do,
            // because both sides of the comparison are read the same way. Workbooks are not
            // compared as bytes: they are zip archives, whose entries carry times.
            return runPython(QStringLiteral("import json,sys\nfrom openpyxl import load_workbook\n"
                                            "ws=load_workbook(sys.argv[1])['Products and Stock']\n"
                                            "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)]))"),
                             {path});
        };
        const auto pathsOf = [](VaultDatabase *vault) {
            QStringList paths;
            const std::vector<InventoryCategory> all = vault->listInventoryCategories(kTillTenant);
            // The label needs the whole list to find the parents. The paths stay in a list and not
            // a set, so a category added twice by an import would appear twice.
            for (const InventoryCategory &c : all) paths << VaultDatabase::categoryPathLabel(c, all);
            paths.sort();
            return paths;
        };
        const QStringList wantPaths{QStringLiteral("Shirts"), QStringLiteral("Shirts \u203A Small"),
                                    QStringLiteral("Shoes"), QStringLiteral("Shoes \u203A Small")};
        QCOMPARE(pathsOf(f.vault()), wantPaths);
        QVERIFY(f.openPage());
        const QString first = exportFrom(f, QStringLiteral("first-") + fileName);
        const QByteArray firstContents = contents(first);
        QVERIFY(!firstContents.isEmpty());
        if (workbook) {
            // The cells hold the codes as written and the paths, by openpyxl.
            const QJsonArray rows = QJsonDocument::fromJson(firstContents).array();
            QStringList header;
            for (const QJsonValue &h : rows.at(0).toArray()) header << h.toString();
            // Keyed by code, which works since no two products or variants here share one. The
            // variants' rows land in it too.
            QHash<QString, QString> categoryOfCode;
            for (qsizetype r = 1; r < rows.size(); ++r) {
                const QJsonArray row = rows.at(r).toArray();
                QString code = row.at(header.indexOf(QStringLiteral("SKU"))).toString();
                categoryOfCode.insert(code, row.at(header.indexOf(QStringLiteral("Category"))).toString());
            }
            QCOMPARE(categoryOfCode.value(QStringLiteral("=SUM(A1:A2)")), QStringLiteral("Shirts \u203A Small"));
            QCOMPARE(categoryOfCode.value(QStringLiteral("=1+1")), QStringLiteral("Shoes \u203A Small"));
        }
        // Read after the first export and before any import, as the state that importing the file
        // must leave untouched.
        const std::vector<InventoryItem> products = f.vault()->listInventoryItems(kTillTenant, false);

        // The shop it came from: nothing changes, no category is added.
        importInto(f, first);
        // Five products: the four from the loop and the polo. Its three variants are not counted.
        QCOMPARE(toastOf(f.page()).value(1),
                 QStringLiteral("Added or updated 0 products in your catalog. 5 products were already as the file "
                                "has them."));
        QVERIFY(f.vault()->listInventoryItems(kTillTenant, false) == products);
        QCOMPARE(pathsOf(f.vault()), wantPaths);
        // The export after the import must equal the one before it, so a change that the vault
        // comparison above did not show would still be found in the file.
        QCOMPARE(contents(exportFrom(f, QStringLiteral("again-") + fileName)), firstContents);

        // A fresh shop: the same categories under the same parents, each
        // product with its own figures, and the same export.
        InventoryPageFixture g;
        QVERIFY(g.opened);
        QVERIFY(g.openPage());
        importInto(g, first);
        QCOMPARE(toastOf(g.page()).value(1), QStringLiteral("Added or updated 5 products in your catalog."));
        QCOMPARE(pathsOf(g.vault()), wantPaths);
        const std::vector<InventoryItem> back = g.vault()->listInventoryItems(kTillTenant, false);
        const std::vector<InventoryCategory> theirs = g.vault()->listInventoryCategories(kTillTenant);
        const std::vector<InventoryCategory> ours = f.vault()->listInventoryCategories(kTillTenant);
        // Each product as one line: its code, name, figures and category path.
        const auto described = [](const std::vector<InventoryItem> &items, const std::vector<InventoryCategory> &all) {
            QStringList lines;
            for (const InventoryItem &p : items) {
                QString path;
                for (const InventoryCategory &c : all)
                    if (c.id == p.category_id) path = VaultDatabase::categoryPathLabel(c, all);
                // Code and name go in through one arg() call, so a percent sign with a digit in
                // either would not be taken for a place to fill. The first product gives
                // "=SUM(A1:A2)|Tee small|7|500|" and then its path.
                lines << QStringLiteral("%1|%2|%3|%4|%5").arg(p.sku, p.name).arg(p.stock_qty).arg(p.unit_price).arg(path);
                for (const ProductVariant &v : p.variants)
                    lines << QStringLiteral("%1|%2|%3|%4 of %5").arg(v.sku, v.name).arg(v.stock_qty).arg(v.unit_price).arg(p.sku);
            }
            lines.sort();
            return lines;
        };
        QCOMPARE(described(back, theirs), described(products, ours));
        QCOMPARE(contents(exportFrom(g, QStringLiteral("second-") + fileName)), firstContents);
    }

    // The workbook carries the books: without the QuickBooks right it is
    // refused and no file is left; the CSV needs only the catalogue's.
    void workbookNeedsTheBooksRight()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(shopProducts().front()));
        // The role is changed after the product is saved and before the page opens, so the page is
        // built under the reduced rights. The export entry must still be in the menu: the refusal
        // comes when it is used.
        f.becomeRole(QStringLiteral("r-stock"), {{QStringLiteral("accounting.quickbooks"), 0}});
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("books.xlsx"));
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        toolsEntry(f, kExport)->trigger();
        QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Export failed"),
                                                QStringLiteral("Your current role has no access to QuickBooks Import & "
                                                               "Export")}));
        // The folder must be quite empty, so neither the workbook nor a half-written or temporary
        // file beside it may remain.
        QVERIFY(QDir(dir.path()).isEmpty());
        // The chooser holds path by reference, so giving it a new value is enough to answer the
        // next dialog with the CSV name.
        path = dir.filePath(QStringLiteral("catalog.csv"));
        toolsEntry(f, kExport)->trigger();
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Catalog exported"));
    }

    // Lists from other programs: a QuickBooks Desktop item list (named as a
    // text file: read by its content), a tab-separated list with columns the
    // catalogue does not take, and an old export whose figures are in
    // exponent form.
    void listsFromOtherPrograms_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("ignored");
        // The line that begins with "!" names the columns. NAME becomes the code, DESC the
        // product's name, and QNTY the stock, so the first item reads as CEM-50 at 850 with 120 in
        // stock. The STAX line must be dropped, or two products would be found.
        QTest::addRow("QuickBooks IIF item list")
            << "qb_items.txt"
            << QByteArray("!INVITEM\tNAME\tINVITEMTYPE\tDESC\tACCNT\tPRICE\tCOST\tQNTY\tTAXABLE\r\n"
                          "INVITEM\tCEM-50\tINVENTORY\tBamburi Cement 50kg\tSales\t850.00\t720.25\t120\tY\r\n"
                          "INVITEM\tVAT16\tSTAX\tVAT\t\t0\t0\t0\tN\r\n")
            << "CEM-50"
            << "Bamburi Cement 50kg" << 850.0 << 120.0 << "ACCNT";
        // The comma in "2,450.50" separates thousands, so the price is 2450.5. The lower-case
        // "category" heading is taken, which leaves "supplier" as the column reported.
        QTest::addRow("TSV with columns the catalogue does not take")
            << "stock.tsv"
            << QByteArray("Item Name\tSKU\tSales Price\tQty On Hand\tcategory\tsupplier\n"
                          "Crown Paint 4L\tPNT-4\t2,450.50\t36\tPaint\tCrown Ltd\n")
            << "PNT-4"
            << "Crown Paint 4L" << 2450.5 << 36.0 << "supplier";
        // The header has nine columns, without those our export now adds, and must still be read.
        // 1.23457e+06 gives 1234570: the digits such a file had already dropped cannot come back.
        QTest::addRow("an older export's exponent figures")
            << "old.csv"
            << QByteArray("sku,barcode,name,unit,stock_qty,low_stock_threshold,unit_price,cost_price,tax_rate\n"
                          "\"BIG-1\",\"\",\"Tractor\",\"pcs\",1,5,1.23457e+06,9.5e-05,16\n")
            << "BIG-1" << "Tractor" << 1234570.0 << 1.0 << "";
    }
    void listsFromOtherPrograms()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sku);
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(double, stock);
        QFETCH(QString, ignored);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        writeFile(path, bytes);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.questions.yesNo = {true};
        toolsEntry(f, kImport)->trigger();
        QCOMPARE(f.questions.asked, QStringList{QStringLiteral("Import Products")});
        // An empty text means that no column may be reported. Otherwise the named column must come
        // first after the colon, as the whole phrase is searched for.
        if (ignored.isEmpty())
            QVERIFY2(!f.questions.lastText.contains(QStringLiteral("Ignored columns")), qPrintable(f.questions.lastText));
        else
            QVERIFY2(f.questions.lastText.contains(QStringLiteral("Ignored columns: ") + ignored),
                     qPrintable(f.questions.lastText));
        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), std::size_t(1)); // a sales-tax item is no product
        QCOMPARE(back[0].sku, sku);
        QCOMPARE(back[0].name, name);
        QCOMPARE(back[0].unit_price, price);
        QCOMPARE(back[0].stock_qty, stock);
    }

    // One bad row: nothing is imported, the row is named, and nothing is asked.
    void aBadRowImportsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        // Rows are counted with the header as row 1, so the ink is on row 3. The rows before and
        // after it are good, which shows that nothing is kept from either side of the bad one.
        // "12,5" is refused, where "2,450.50" in the test above is a valid price.
        QTest::addRow("a decimal comma")
            << QByteArray("sku,name,unit_price\nA-1,Pen,10\nB-2,Ink,\"12,5\"\nC-3,Pad,30\n") << "row 3";
        // Separated by tabs although the test saves it as list.csv, so the separator has to be
        // found from the content.
        QTest::addRow("a word for a price")
            << QByteArray("Item Name\tSKU\tSales Price\nPen\tA-1\t10\nPad\tC-3\tten\n") << "row 3";
        // A row with its last column filled is a variant and needs a product above it. This one
        // comes first, so it is refused even though a good product follows.
        QTest::addRow("our export's variant below no product")
            << (QByteArray(kCatalogueCsvHeader) + "\n\"S-1\",\"\",\"\",,1,,10,5,,,,,\"Large\"\n\"A-1\",\"\",\"Pen\",\"pcs\",1,2,"
                                                  "10,5,16,\"yes\",\"\",\"Inventory\",\"\"\n")
            << "line 2: the variant \"Large\" is below no product";
    }
    void aBadRowImportsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path, bytes);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        // The shop already has a Pen at 5, and each list holds a Pen at another price. A partial
        // import would either change that price or add a second product, and the last two checks
        // would catch both.
        QVERIFY(f.save(stockItem(QStringLiteral("p-pen"), QStringLiteral("Pen"), 5, 1)));
        QVERIFY(f.openPage());
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.questions.yesNo = {true};
        toolsEntry(f, kImport)->trigger();
        // The answer "yes" was ready but must never be used: the file is refused before the owner
        // is asked.
        QVERIFY(f.questions.asked.isEmpty());
        const QStringList toast = toastOf(f.page());
        QCOMPARE(toast.value(0), QStringLiteral("Import Blocked"));
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Nothing was imported. list.csv, ") + where),
                 qPrintable(toast.value(1)));
        const std::vector<InventoryItem> after = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(after.size(), std::size_t(1));
        QCOMPARE(after[0].unit_price, 5.0);
    }

    // The catalogue's own routes take no character the readers refuse: DEL
    // as it is or as an escape, half of a UTF-16 pair, an HTML reference
    // to a control; an HTML reference to a letter is decoded once.
    void charactersNoTextHolds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem"); // empty: read, the first product named "Caf\u00e9 &lt;1&gt;"
        const QByteArray own = QByteArray(kCatalogueCsvHeader) + "\n";
        const QString raw = QStringLiteral("%1: line %2 holds the control character U+007F, which no stored text may "
                                           "hold; it was not read.");
        // A hex escape in C++ takes in every hex digit that follows, so the character after \x7F
        // must not be 0 to 9 or a to f. Here it is "n", and in the next row a comma.
        QTest::addRow("our CSV, DEL") << "catalog.csv"
                                      << own + "\"A-1\",\"\",\"Pe\x7Fn\",\"pcs\",1,2,10,5,16,\"yes\",\"\",\"Inventory\",\"\"\n"
                                      << raw.arg("catalog.csv").arg(2);
        QTest::addRow("another CSV, DEL") << "list.csv" << QByteArray("sku,name,unit_price\nA-1,Pen\x7F,10\n")
                                          << raw.arg("list.csv").arg(2);
        // The doubled backslash puts the six characters of the JSON escape into the file, not the
        // control character itself.
        QTest::addRow("JSON, \\u007F") << "items.json" << QByteArray("{\"Item\":[{\"Name\":\"Pen\\u007F\"}]}")
                                       << "items.json, line 1: the escape \\u007F stands for the control character "
                                          "U+007F, which no stored text may hold; the file was not read.";
        // Little-endian UTF-16 by hand: the mark FF FE, then each ASCII character followed by a
        // zero byte, so "Z" is 5A 00.
        QByteArray utf16("\xFF\xFE");
        for (const char c : QByteArray("sku,name,unit_price\nA-1,Zoe")) utf16.append(c).append('\0');
        // The bytes 3D D8 are the unit U+D83D, the first half of a pair. The comma that follows is
        // not a second half, so it stands alone.
        utf16.append("\x3D\xD8", 2);
        for (const char c : QByteArray(",10\n")) utf16.append(c).append('\0');
        QTest::addRow("UTF-16, half a pair")
            << "list.csv" << utf16
            << "list.csv: line 2 holds U+D83D, half of a UTF-16 character without its other half, which is no text; it "
               "was not read.";
        // An HTML table under an .xls name, which is read as HTML by its content. &#127; is DEL
        // written as a decimal reference.
        QTest::addRow("HTML, a reference to DEL")
            << "stock.xls" << QByteArray("<table><tr><th>Item Name</th><th>Sales Price</th></tr><tr><td>Pen&#127;</td>"
                                         "<td>10</td></tr></table>")
            << "stock.xls, line 1: a character reference stands for the control character U+007F, which no stored text "
               "may hold; the file was not read.";
        // "&amp;lt;1&amp;gt;" must become "&lt;1&gt;" and stop there. Decoding a second time would
        // give "<1>", which is a different name.
        QTest::addRow("HTML, references to letters")
            << "stock.xls" << QByteArray("<table><tr><th>Item Name</th><th>Sales Price</th></tr><tr><td>Caf&eacute; "
                                         "&amp;lt;1&amp;gt;</td><td>10</td></tr></table>")
            << "";
    }
    void charactersNoTextHolds()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        // Goes to the reader directly, without page, dialog or vault, so the exact wording of each
        // problem can be compared.
        const CatalogueFileRead read = readCatalogueBytes(bytes, fileName, QStringLiteral("KES"));
        if (problem.isEmpty()) {
            QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(QLatin1Char('\n'))));
            QVERIFY(!read.rows.empty());
            QCOMPARE(read.rows.front().item.name, QStringLiteral("Caf\u00e9 &lt;1&gt;"));
            return;
        }
        QVERIFY(read.rows.empty());
        QCOMPARE(read.problems.value(0), problem);
    }

    // The count the owner confirms (and the import's memory check and
    // progress go by) is of the products the file holds: a quoted name with
    // line breaks in it is one row, a variant row belongs to the product
    // above it, blank lines and short headerless lines are none. The count
    // matches the rows the import then reads, whatever ends the lines.
    void theCountIsOfTheProducts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("products");
        QTest::addColumn<QStringList>("names"); // the products' names, in the file's order
        const QByteArray own = QByteArray(kCatalogueCsvHeader) + "\n";
        const QByteArray pen = "\"P-1\",\"\",\"Pen\",\"pcs\",1,2,10,5,16,\"yes\",\"\",\"Inventory\",\"\"\n";
        const QByteArray note = "\"P-2\",\"\",\"Note\nbook\",\"pcs\",1,2,10,5,16,\"yes\",\"\",\"Inventory\",\"\"\n";
        // A variant row has no name, while its last column, "Red", is filled. This is what keeps
        // it out of the count of products.
        const QByteArray red = "\"P-1R\",\"\",\"Pen\",\"\",3,,11,6,,,,,\"Red\"\n";
        // Holds a CR LF and doubled quotes inside one quoted field. It must read as Ink, the line
        // break, then "blue" in single pairs of quotes.
        const QByteArray ink = "\"P-3\",\"\",\"Ink\r\n\"\"blue\"\"\",\"pcs\",1,2,10,5,16,\"yes\",\"\",\"Inventory\",\"\"\n";
        const QStringList three = {QStringLiteral("Pen"), QStringLiteral("Note\nbook"), QStringLiteral("Ink\r\n\"blue\"")};
        QTest::addRow("line feeds, a break inside quotes") << own + pen + note + ink << 3 << three;
        // Turns only the row ends into CR LF: each product row ends in a quote and a line feed,
        // and the header ends in "variant". The breaks inside the names follow an "e" or a
        // carriage return, so they stay, and the expected names are the same as in the row above.
        QByteArray crlf = own + pen + note + ink;
        crlf.replace("\"\n", "\"\r\n");
        crlf.replace("variant\n", "variant\r\n");
        QTest::addRow("CR LF") << crlf << 3 << three;
        // chopped(1) takes off the final line feed, so the last product ends with the file and
        // must still be counted.
        QTest::addRow("variants below their product, blank lines")
            << own + pen + red + red + "\n\r\n" + note + "\n" + ink.chopped(1) << 3 << three;
        // The middle line has three fields and is passed over without a problem. The two others,
        // with seven and eight fields, are products even though no header names their columns.
        QTest::addRow("headerless, a short line")
            << QByteArray("\"A-1\",\"\",\"Pen\",\"pcs\",1,2,10\nB-2,,Cup\n\"C-3\",\"\",\"Mug\nlarge\",\"pcs\",1,2,9,4\n")
            << 2 << QStringList{QStringLiteral("Pen"), QStringLiteral("Mug\nlarge")};
        // A file with nothing below its header is no error: it gives zero products and no problem.
        QTest::addRow("the header alone") << own << 0 << QStringList();
    }
    void theCountIsOfTheProducts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, products);
        QFETCH(QStringList, names);
        // Opening only counts. The rows stay empty until the file is read in full by
        // readCatalogueBytes() below, and both must arrive at the same number.
        const CatalogueFileRead opened = openCatalogueBytes(bytes, QStringLiteral("catalog.csv"), QStringLiteral("KES"));
        QVERIFY2(opened.problems.isEmpty(), qPrintable(opened.problems.join(QLatin1Char('\n'))));
        QCOMPARE(opened.rowCount, qint64(products));
        QVERIFY(opened.rows.empty());
        const CatalogueFileRead read = readCatalogueBytes(bytes, QStringLiteral("catalog.csv"), QStringLiteral("KES"));
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(QLatin1Char('\n'))));
        QStringList got;
        for (const CatalogueImportRow &row : read.rows)
            got << row.item.name;
        QCOMPARE(got, names);
        QCOMPARE(read.rowCount, qint64(products));
    }

    // A variant row above every product is refused by the count already,
    // before the owner is asked anything, and names its line.
    void aVariantBelowNoProductIsRefusedAtTheCount()
    {
        const QByteArray bytes = QByteArray(kCatalogueCsvHeader) + "\n\"P-1\",\"\",\"Pen\nblue\",\"pcs\",1,2,10,5,16,"
                                                                  "\"\",\"\",\"\",\"Red\"\n";
        const CatalogueFileRead opened = openCatalogueBytes(bytes, QStringLiteral("catalog.csv"), QStringLiteral("KES"));
        QCOMPARE(opened.problems,
                 QStringList{QStringLiteral("catalog.csv, line 2: the variant \"Red\" is below no product; nothing was "
                                            "imported.")});
        QCOMPARE(opened.rowCount, qint64(0));
        // With no batches there is nothing that could go on to read rows from the refused file.
        QVERIFY(!opened.batches);
    }

    // A workbook bomb is refused with its reason, and nothing imported.
    void aZipBombIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
        // 80<<20 is 83886080 blanks, which deflate packs at roughly a thousand to one, far above
        // the limit of 200. The script prints "ok" because runPython() gives empty bytes for
        // failure, so a script without output could not be told from a failed one.
        QVERIFY(!runPython(QStringLiteral("import sys,zipfile\n"
                                          "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                          "z.writestr('xl/worksheets/sheet1.xml','<worksheet><sheetData>'+' '*(80<<20)+"
                                          "'</sheetData></worksheet>')\nz.close()\nprint('ok')"),
                           {path})
                     .isEmpty());
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        toolsEntry(f, kImport)->trigger();
        const QStringList toast = toastOf(f.page());
        QCOMPARE(toast.value(0), QStringLiteral("Import Blocked"));
        QVERIFY2(toast.value(1).contains(QStringLiteral("inflates more than 200 times its stored size")),
                 qPrintable(toast.value(1)));
        QVERIFY(f.vault()->listInventoryItems(kTillTenant, false).empty());
    }

    // The file is read and written on a worker behind a progress dialog;
    // its Cancel leaves no file and no product, and asks nothing.
    void cancelLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.csv"));
        InventoryPageFixture f;
        QVERIFY(f.opened);
        for (const InventoryItem &p : shopProducts()) QVERIFY(f.save(p));
        QVERIFY(f.openPage());
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // Set up before trigger(), which does not return until the task is over. The dialog's
        // object name and the stage's text must match those the page uses, or nothing is
        // cancelled.
        cancelAtStage(f.page(), QStringLiteral("CatalogueExportProgress"), QStringLiteral("Writing the catalog..."));
        toolsEntry(f, kExport)->trigger();
        // cleanup() resets the file choosers but not this hook, so it is taken off here, before
        // the next step and the next test.
        setTaskStageHookForTests({});
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(toastOf(f.page()).isEmpty());

        // Written only after the folder was found empty, since that check would fail with this
        // file in it. The same path now serves as the import's source.
        writeFile(path, "sku,name,unit_price\nNEW-1,Paper,10\n");
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.questions.yesNo = {true};
        cancelAtStage(f.page(), QStringLiteral("CatalogueImportProgress"), QStringLiteral("Reading the file..."));
        toolsEntry(f, kImport)->trigger();
        setTaskStageHookForTests({});
        QVERIFY(f.questions.asked.isEmpty());
        // The three saved products are still the only ones: the new one from the file was not
        // added, although "yes" stood ready.
        QCOMPARE(f.vault()->listInventoryItems(kTillTenant, false).size(), shopProducts().size());
    }

    // The tools menu with its entries, light and dark, on a laptop screen.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        // The theme is set before the page is built, so its widgets are created under it.
        applyTheme(qApp, dark);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        for (const InventoryItem &p : shopProducts()) QVERIFY(f.save(p));
        QVERIFY(f.openPage());
        f.page()->resize(1366, 768);
        QMenu *menu = f.button(QStringLiteral("  Tools"))->menu();
        // popup() returns at once, where exec() would wait for a choice and block the test. The
        // menu must then be exposed before it is grabbed.
        menu->popup(f.page()->mapToGlobal(QPoint(900, 60)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Shows the import entry highlighted in the picture, as when the pointer is on it.
        menu->setActiveAction(toolsEntry(f, kImport));
        // Runs the event loop for a moment, so that the highlight and the new page size are
        // painted before the pictures are taken.
        QTest::qWait(100);
        const QString folder = shotFolder();
        QDir().mkpath(folder);
        const QString variant = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(f.page()->grab().save(QStringLiteral("%1/inventory-%2.png").arg(folder, variant)));
        QVERIFY(menu->grab().save(QStringLiteral("%1/tools-menu-%2.png").arg(folder, variant)));
        menu->hide();
        // The application object is shared by all tests of this program, so the light theme is put
        // back for whatever runs next.
        applyTheme(qApp, false);
    }
};

// Supplies main() and runs the slots of the class. Q_OBJECT is used in a .cpp file, so the
// generated .moc must be included below the class for its meta-object code to be built.
QTEST_MAIN(TestCatalogueExchange)
#include "tst_catalogueexchange.moc"
