// The catalogue import of the inventory page with the files a shop writes,
// through its tools menu as a person would: the headings shops use (in CSV,
// TSV and a workbook written with openpyxl) put every price, cost, stock,
// reorder level, VAT rate and category where it belongs; a category comes
// back by its name; a column that reads like a figure but has no place is
// asked about before anything is imported; quoted names keep their blanks;
// a UTF-16 file without a header stores the names it holds.
#include "InventoryPageFixture.h"
#include "ShotFolder.h"

#include "pages/inventory/CatalogueColumnQuestions.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Matched letter for letter against the menu entry's text by toolsEntry, so the dots at the end
// count and a reworded entry has to be reworded here too.
const QString kImport = QStringLiteral("Import Excel (.XLSX) / CSV...");

// Walks the actions of the Tools button's menu and hands back the first whose text equals `text`,
// or null when none does. The two blanks before "Tools" are part of the button text searched for.
QAction *toolsEntry(InventoryPageFixture &f, const QString &text)
{
    for (QAction *a : f.button(QStringLiteral("  Tools"))->menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The system interpreter comes first when it exists; otherwise the bare name leaves QProcess to
// search PATH.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// The rows written as a file: CSV, TSV, or a workbook by openpyxl, where a
// cell that reads as a number is written as one.
bool writeTable(const QString &path, const QList<QStringList> &rows)
{
    // Cells travel to Python joined by the unit separator (0x1F) and rows by a newline, so commas
    // and outer blanks need no quoting, but a cell may hold neither of those two characters. "450"
    // passes float() and becomes a number, while "HW-1" and an empty cell raise ValueError and
    // stay text.
    if (path.endsWith(QLatin1String(".xlsx"))) {
        QStringList lines;
        for (const QStringList &r : rows)
            lines << r.join(QLatin1Char('\x1f'));
        QProcess p;
        p.start(python(),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys\nfrom openpyxl import Workbook\nwb=Workbook()\nws=wb.active\n"
                                "def cell(t):\n"
                                "    try: return float(t)\n"
                                "    except ValueError: return t\n"
                                "for line in sys.stdin.read().split('\\n'):\n"
                                "    ws.append([cell(t) for t in line.split('\\x1f')])\n"
                                "wb.save(sys.argv[1])\n"),
                 path});
        // No newline follows the last row: split('\n') would turn it into one more, empty row.
        p.write(lines.join(QLatin1Char('\n')).toUtf8());
        // The script reads stdin to its end, so without this close it would wait for more rows
        // until the 60 seconds below run out.
        p.closeWriteChannel();
        // False covers a Python that did not start or finish in time as well as one that failed,
        // as when openpyxl cannot be imported; the calling test then stops at its QVERIFY, before
        // the page is opened.
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    const QChar separator = path.endsWith(QLatin1String(".tsv")) ? QLatin1Char('\t') : QLatin1Char(',');
    QByteArray bytes;
    for (const QStringList &r : rows) {
        QStringList cells;
        // Quotes go round a cell that holds the separator or has blanks at either end: `Nut ` is
        // written as `"Nut "`, while 450 stays bare. A quote inside a cell is not doubled, so the
        // rows given here hold none.
        for (const QString &c : r)
            cells << (c.contains(separator) || c != c.trimmed() ? QLatin1Char('"') + c + QLatin1Char('"')
                                                                : c);
        bytes += cells.join(separator).toUtf8() + '\n';
    }
    // The file closes as `f` goes out of scope, which puts the buffered bytes on disk before the
    // caller has the page read them.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The pointer is into the caller's vector and holds as long as that vector lives unchanged; null
// means that no product has this SKU.
const InventoryItem *findSku(const std::vector<InventoryItem> &items, const QString &sku)
{
    for (const InventoryItem &p : items)
        if (p.sku == sku) return &p;
    return nullptr;
}

// Reads the categories afresh from the vault at each call, so ones made by the import are seen. An
// id that matches none gives an empty string, which then fails the comparison with the expected
// name.
QString categoryName(VaultDatabase *vault, const QString &id)
{
    for (const InventoryCategory &c : vault->listInventoryCategories(kTillTenant))
        if (c.id == id) return c.name;
    return {};
}

// The file imported through the tools menu, Yes answered to the preview.
void importThroughTheMenu(InventoryPageFixture &f, const QString &path)
{
    // The chooser is replaced before the entry is triggered, so no real file dialog opens. The
    // path is captured by value because the function stays set after this call returns, until
    // cleanup().
    setOpenFileChooserForTests(
        [path](QWidget *, const QString &, const QString &, const QString &) { return path; });
    f.questions.yesNo = {true};
    // The tests read the vault as soon as this returns, so they count on the import having run to
    // its end inside trigger().
    toolsEntry(f, kImport)->trigger();
}

} // namespace

// The import tests share one path: write the file into a temporary folder, open the page on a
// fixture of their own, import through the menu, then compare what the vault holds rather than
// what the page shows. No products carry over from one data row to the next.
class TestCatalogueHeadings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, failed ones included, so a later row is not handed a
    // path into a temporary folder already removed.
    void cleanup() { setOpenFileChooserForTests({}); }

    // The headings shops head the columns with, in each format.
    void shopHeadingsLand_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("header");
        // The three header lists name the same nine fields in the same order, so one set of
        // product rows serves them all. With three formats that makes nine data rows.
        const QStringList hardware{"Name",          "SKU",   "Category",      "Barcode", "Cost Price",
                                   "Selling Price", "Stock", "Reorder Level", "VAT"};
        const QStringList other{"Item Name",    "Code",        "category",  "EAN",     "Buying Price",
                                "Retail Price", "Qty on Hand", "Low Stock", "Tax Rate"};
        const QStringList plain{"name",  "sku",      "CATEGORY",  "barcode", "cost",
                                "price", "quantity", "low_stock", "tax"};
        for (const QString &ext : {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("xlsx")}) {
            QTest::addRow("hardware headings, %s", qPrintable(ext)) << "shop." + ext << hardware;
            QTest::addRow("other headings, %s", qPrintable(ext)) << "shop." + ext << other;
            QTest::addRow("plain headings, %s", qPrintable(ext)) << "shop." + ext << plain;
        }
    }
    void shopHeadingsLand()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, header);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // The rows hold the edge cases: a price with a fraction (310.5), an empty barcode, a
        // stock, reorder level and VAT of 0, and two categories that differ by letter case. In the
        // workbook the barcode is written as a number and still has to come back as its plain
        // thirteen digits.
        QVERIFY(writeTable(
            path, {header,
                   {"Claw Hammer", "HW-1", "Hand Tools", "6161000000011", "450", "650", "12", "3", "16"},
                   {"Wood Glue 1L", "HW-2", "Adhesives", "6161000000028", "310.5", "420", "0", "5", "8"},
                   {"Sandpaper", "HW-3", "hand tools", "", "20", "35", "200", "0", "0"}}));
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        importThroughTheMenu(f, path);
        // The whole list of questions is compared, so a column question asked before the preview
        // would fail here too: all nine headings must be placed without help.
        QCOMPARE(f.questions.asked, QStringList{QStringLiteral("Import Products")});
        QVERIFY2(!f.questions.lastText.contains(QStringLiteral("Ignored columns")),
                 qPrintable(f.questions.lastText));

        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), std::size_t(3));
        const InventoryItem *hammer = findSku(back, QStringLiteral("HW-1"));
        const InventoryItem *glue = findSku(back, QStringLiteral("HW-2"));
        const InventoryItem *paper = findSku(back, QStringLiteral("HW-3"));
        // Checked before the fields are read: a SKU that did not arrive is a plain failure here
        // instead of a null pointer followed below.
        QVERIFY(hammer && glue && paper);
        QCOMPARE(hammer->name, QStringLiteral("Claw Hammer"));
        QCOMPARE(hammer->barcode, QStringLiteral("6161000000011"));
        QCOMPARE(hammer->cost_price, 450.0);
        QCOMPARE(hammer->unit_price, 650.0);
        QCOMPARE(hammer->stock_qty, 12.0);
        QCOMPARE(hammer->low_stock_threshold, 3.0);
        QCOMPARE(hammer->tax_rate, 16.0);
        QCOMPARE(glue->cost_price, 310.5);
        QCOMPARE(glue->unit_price, 420.0);
        QCOMPARE(glue->low_stock_threshold, 5.0);
        QCOMPARE(glue->tax_rate, 8.0);
        // A 0 written in the file is a figure, not an empty cell. QCOMPARE's tolerance for doubles
        // is relative, so against 0.0 nothing but zero passes.
        QCOMPARE(paper->low_stock_threshold, 0.0);
        QCOMPARE(paper->tax_rate, 0.0);
        // A category by its exact name, else made once: "hand tools" is not
        // "Hand Tools".
        QCOMPARE(categoryName(f.vault(), hammer->category_id), QStringLiteral("Hand Tools"));
        QCOMPARE(categoryName(f.vault(), paper->category_id), QStringLiteral("hand tools"));
        QVERIFY(paper->category_id != hammer->category_id);
        QCOMPARE(categoryName(f.vault(), glue->category_id), QStringLiteral("Adhesives"));
        // Hand Tools, Adhesives and hand tools: the total also shows that no category was made
        // twice.
        QCOMPARE(f.vault()->listInventoryCategories(kTillTenant).size(), std::size_t(3));
    }

    // An existing category is found by its name, not made again; a name that
    // differs from it only by letter case is another category.
    void aStoredCategoryIsFoundByName()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryCategory paint;
        paint.id = QStringLiteral("cat-paint");
        paint.tenant_id = kTillTenant;
        paint.name = QStringLiteral("Paint");
        QString error;
        // Stored before the page opens and the file is imported, under an id chosen here so that
        // it can be recognised afterwards.
        QVERIFY2(f.vault()->saveInventoryCategory(paint, false, &error), qPrintable(error));
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paint.csv"));
        QVERIFY(writeTable(
            path, {{"Name", "SKU", "Category", "Price"},
                   {"Crown Emulsion 4L", "PNT-4", "Paint", "2450"},
                   {"Crown Gloss 4L", "PNT-5", "paint", "2600"}}));
        importThroughTheMenu(f, path);
        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), std::size_t(2));
        const InventoryItem *emulsion = findSku(back, QStringLiteral("PNT-4"));
        const InventoryItem *gloss = findSku(back, QStringLiteral("PNT-5"));
        QVERIFY(emulsion && gloss);
        // Compared by id, not by name: a second category also called "Paint" would pass a
        // comparison of names.
        QCOMPARE(emulsion->category_id, QStringLiteral("cat-paint"));
        QCOMPARE(categoryName(f.vault(), gloss->category_id), QStringLiteral("paint"));
        QCOMPARE(f.vault()->listInventoryCategories(kTillTenant).size(), std::size_t(2));
    }

    // A column that reads like a price or a quantity but that no field
    // takes: asked about first, Import off until it is answered; nothing is
    // imported when the question is cancelled.
    void anUnplacedFigureIsAsked_data()
    {
        QTest::addColumn<QString>("fileName");
        // Used as the number of Down presses in the choice box: 2 reaches the cost price, so the
        // 380 of the file becomes the cost, and 6 leaves the column out, so the cost stays 0.
        QTest::addColumn<int>("answer"); // the place chosen; -1 cancels
        QTest::addColumn<int>("products");
        QTest::addColumn<double>("cost");
        QTest::addRow("cancelled") << "wholesale.csv" << -1 << 0 << 0.0;
        QTest::addRow("placed as the cost price") << "wholesale.csv" << 2 << 1 << 380.0;
        QTest::addRow("left out") << "wholesale.csv" << 6 << 1 << 0.0;
        QTest::addRow("a workbook's, placed as the cost price") << "wholesale.xlsx" << 2 << 1 << 380.0;
    }
    void anUnplacedFigureIsAsked()
    {
        QFETCH(QString, fileName);
        QFETCH(int, answer);
        QFETCH(int, products);
        QFETCH(double, cost);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(writeTable(
            path, {{"Name", "SKU", "Selling Price", "Wholesale Price"}, {"Padlock", "PL-1", "520", "380"}}));
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        // Starts false, so the check after the import also fails when the question never opened.
        bool importWasOff = false;
        // Answers the dialogs the import opens, returning the code each is to end with. The locals
        // are captured by reference, which holds because the import runs while this test function
        // is still active.
        f.questions.dialogs = [&](QDialog *dialog) {
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QPushButton *import = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            // The question is known by its first choice box and by an Ok button that reads
            // "Import"; a dialog without these is rejected.
            auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("ColumnChoice0"));
            if (!import || !choice || import->text() != QLatin1String("Import"))
                return int(QDialog::Rejected);
            // Read before any key is pressed, since choosing a place is what turns the button on.
            importWasOff = !import->isEnabled();
            if (answer < 0) return int(QDialog::Rejected);
            // Real key presses, as a person would make them, each moving the choice one place
            // down.
            choice->setFocus();
            for (int i = 0; i < answer; ++i)
                QTest::keyClick(choice, Qt::Key_Down);
            // If Import is still off after the answer, the dialog is rejected; no product is
            // stored and the count below fails.
            if (!import->isEnabled()) return int(QDialog::Rejected);
            QTest::mouseClick(import, Qt::LeftButton);
            // The click has closed the dialog by now, so its own result is passed on instead of an
            // assumed acceptance.
            return dialog->result();
        };
        importThroughTheMenu(f, path);
        QVERIFY(f.questions.asked.contains(QStringLiteral("Place the Columns")));
        QVERIFY(importWasOff);
        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(int(back.size()), products);
        // The column question comes before the preview, so cancelling it means that the preview is
        // never asked. The early return also keeps back[0] below from reading an empty list.
        if (products == 0) {
            QVERIFY(!f.questions.asked.contains(QStringLiteral("Import Products")));
            return;
        }
        QCOMPARE(back[0].unit_price, 520.0);
        QCOMPARE(back[0].cost_price, cost);
    }

    // Names keep the blanks their quotes (or the workbook's text) give them.
    void quotedBlanksStay_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addRow("CSV") << "blanks.csv";
        QTest::addRow("workbook") << "blanks.xlsx";
    }
    void quotedBlanksStay()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // One name has blanks on both sides, the other at its end. writeTable quotes them in the
        // CSV; in the workbook they are text cells as they stand.
        QVERIFY(writeTable(
            path, {{"sku", "name", "unit_price"}, {"B-1", "  Bolt M8 ", "12"}, {"B-2", "Nut ", "3"}}));
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        importThroughTheMenu(f, path);
        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), std::size_t(2));
        QCOMPARE(findSku(back, QStringLiteral("B-1"))->name, QStringLiteral("  Bolt M8 "));
        QCOMPARE(findSku(back, QStringLiteral("B-2"))->name, QStringLiteral("Nut "));
    }

    // A headerless catalogue file saved as Excel's Unicode text: its names
    // as written, never a NUL among them, and its figures read.
    void utf16WithoutAHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unicode.csv"));
        // The encoder writes no byte order mark by default, so FF FE is put in front by hand
        // below.
        QStringEncoder le(QStringConverter::Utf16LE);
        // In UTF-16LE each plain letter carries a zero byte ("A" is 41 00), which would end up as
        // NULs in the names if the file were read a byte at a time. The rows differ in length: the
        // seventh cell is the price (450), and the second row goes on with a cost of 60 and a VAT
        // rate of 8.
        const QByteArray bytes =
            QByteArray("\xFF\xFE") +
            QByteArray(le(QStringLiteral("\"A-1\",\"\",\"Caf\u00e9 Blend\",\"pcs\",5,2,450\n"
                                         "\"A-2\",\"\",\"Chai\",\"pcs\",1,1,80,60,8\n")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the import so that the buffered bytes are on disk when the page reads the
        // file.
        file.close();
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        importThroughTheMenu(f, path);
        const std::vector<InventoryItem> back = f.vault()->listInventoryItems(kTillTenant, false);
        QCOMPARE(back.size(), std::size_t(2));
        const InventoryItem *cafe = findSku(back, QStringLiteral("A-1"));
        const InventoryItem *chai = findSku(back, QStringLiteral("A-2"));
        QVERIFY(cafe && chai);
        QCOMPARE(cafe->name, QStringLiteral("Caf\u00e9 Blend"));
        QCOMPARE(cafe->unit_price, 450.0);
        QCOMPARE(chai->cost_price, 60.0);
        QCOMPARE(chai->tax_rate, 8.0);
        for (const InventoryItem &p : back)
            QVERIFY(!p.name.contains(QChar(0)) && !p.sku.contains(QChar(0)));
    }

    // The question over the inventory page, light and dark, as a laptop shows it.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        // Set before the fixture is built, so the page and the dialog are made under the theme
        // being pictured.
        applyTheme(qApp, dark);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        f.page()->resize(1366, 768);
        // Its parent is the page, yet it lives on the stack: declared after `f`, it is destroyed
        // first and leaves the page's children before the page goes. Moved above `f`, that order
        // would be reversed.
        CatalogueColumnQuestions ask({QStringLiteral("Wholesale Price"), QStringLiteral("Qty Reserved")},
                                     f.page());
        // Shown, not run with exec(), so the test goes on while the dialog is open. The wait below
        // lets it be laid out before widths are measured.
        ask.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ask));
        auto *choice = ask.findChild<QComboBox *>(QStringLiteral("ColumnChoice0"));
        QVERIFY(choice);
        // One column answered and the other left as it opened, so the picture shows both states.
        choice->setCurrentIndex(2);
        // Every label and choice shown whole.
        for (QWidget *w : ask.findChildren<QWidget *>())
            if (auto *box = qobject_cast<QComboBox *>(w))
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->currentText()));
        const QString folder = shotFolder();
        // QPixmap::save does not create folders, so the folder has to be there first.
        QDir().mkpath(folder);
        const QString variant = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(
            f.page()->grab().save(QStringLiteral("%1/catalogue-columns-page-%2.png").arg(folder, variant)));
        // Grabbed on its own because the dialog is a separate window, which a grab of the page
        // does not include.
        QVERIFY(ask.grab().save(QStringLiteral("%1/catalogue-columns-%2.png").arg(folder, variant)));
        ask.hide();
        // The light theme is put back for whatever runs next in this process.
        applyTheme(qApp, false);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestCatalogueHeadings)
#include "tst_catalogueheadings.moc"
