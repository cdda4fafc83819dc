// The key-figure breakdown dialog driven as a person would: each kind's tiles
// and rows, the filter, Mark Paid recording a payment, the CSV field rule byte
// for byte, and the CSV and PDF exports read back by python3 and pdftotext.
#include "OverviewFixture.h"

#include "pages/dashboard/KpiBreakdownModel.h"
#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/dashboard/KpiExport.h"
#include "services/interchange/DelimitedText.h"
#include "uikit/SaveFileChooser.h"

#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Runs a program to its end and returns its standard output as text. Neither the exit code nor the
// error output is looked at: when the program cannot be started, or prints nothing, the result is
// empty and the caller's comparison fails on that. The wait is bounded at 30 seconds, after which
// whatever was printed so far is returned.
QString run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    // Gives the program end-of-file on its input. One that reads standard input to the end would
    // otherwise sit there until the 30-second wait ran out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each one once per row of its
// _data partner. Every test that needs a vault builds its own InventoryPageFixture, so a payment
// or a changed role in one test is not seen by the next. Two things do outlive a test, the
// replaced file chooser and the application font, and the tests that change them put them back.
class TestKpiBreakdownDialog : public QObject {
    Q_OBJECT

private slots:
    void csvFieldRule_data();
    void csvFieldRule();
    void fileName_data();
    void fileName();
    void kindsAndTiles_data();
    void kindsAndTiles();
    void rowsAddUpToTheTotal_data();
    void rowsAddUpToTheTotal();
    void filterKeepsTheTiles();
    void datesFollowTheirRows_data();
    void datesFollowTheirRows();
    void markPaidRecordsAPayment();
    void markPaidNeedsTheRight();
    void exportsWriteWhatTheTableShows();
    void emptyTableRefusesCsv();
    void rowsFitTheirContent_data();
    void rowsFitTheirContent();

private:
    // The documents and stock that the expected figures in kindsAndTiles_data are worked out from,
    // so changing an amount here means recalculating those rows. Two live receipts and two live
    // invoices fall today, one paid invoice is from 2024, and a voided receipt and a voided
    // invoice must count nowhere. A failing QVERIFY in here returns from seed alone: the test is
    // already marked failed, but its later checks still run.
    void seed(InventoryPageFixture &f)
    {
        // The clock is held at midday so that stamps a few minutes earlier land on the same day.
        // With the real clock, a run just after midnight would push them into yesterday and out of
        // today's figures.
        f.vault()->setFixedNow(middayToday());
        // The comma in the customer's name matters: the CSV export has to quote this field, and
        // exportsWriteWhatTheTableShows reads it back as a single column.
        QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", stampMinutesBeforeMidday(5), 1160, 160, QStringLiteral("Amina, Otieno")), false));
        QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", stampMinutesBeforeMidday(4), 500, 0, QString(), QStringLiteral("M-Pesa")), false));
        QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "void", stampMinutesBeforeMidday(3), 900, 124), false));
        // Too old for today's sales, yet it still counts in the paid and the tax breakdowns, which
        // therefore show amounts that the one for today does not: 160 + 275.86 = 435.86 of tax.
        QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "paid", QStringLiteral("2024-01-10T08:00:00.000Z"), 2000, 275.86, QStringLiteral("Juma")), false));
        FinancialDocument partial = saleDoc("invoice", "partial", stampMinutesBeforeMidday(2), 1000, 0, QStringLiteral("Wanjiru"));
        // Of the 1,000 invoiced, 400 has been paid, so 600 is still owed. Today's sales count the
        // whole 1,000, the cash figure takes the 400, and the unpaid breakdown takes the 600.
        partial.metadata = QStringLiteral("{\"amount_paid\":400}");
        QVERIFY(f.vault()->saveDocument(partial, false));
        // The same customer as on the invoice above, but with blanks around the name and a small
        // first letter. The unpaid breakdown must still report one client, so names have to be
        // compared trimmed and without regard to case.
        QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "sent", stampMinutesBeforeMidday(1), 250, 0, QStringLiteral(" wanjiru ")), false));
        QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "void", stampMinutesBeforeMidday(1), 777), false));
        InventoryItem sugar = stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 100, 3);
        QVERIFY(f.save(sugar));
        // Stock below zero: it counts as low stock, but must add nothing to the valuation.
        // Counting -2 at 40 each would bring the retail value down from 9,300 to 9,220.
        InventoryItem salt = stockItem(QStringLiteral("p-2"), QStringLiteral("Salt 500g"), 40, -2);
        salt.cost_price = 25;
        QVERIFY(f.save(salt));
        InventoryItem flour = stockItem(QStringLiteral("p-3"), QStringLiteral("Flour 2kg"), 180, 50);
        flour.cost_price = 120;
        QVERIFY(f.save(flour));
    }
};

void TestKpiBreakdownDialog::csvFieldRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addRow("plain") << "Sugar 1kg" << "Sugar 1kg";
    QTest::addRow("comma") << "Amina, Otieno" << "\"Amina, Otieno\"";
    QTest::addRow("money") << "KES 12,500.00" << "\"KES 12,500.00\"";
    QTest::addRow("quote") << "6\" nails" << "\"6\"\" nails\"";
    QTest::addRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::addRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::addRow("semicolon") << "a;b" << "a;b";
    // Blanks at the edges are enough to get a field quoted, even with no comma, quote or line
    // break in it.
    QTest::addRow("spaces") << "  x  " << "\"  x  \"";
    QTest::addRow("empty") << "" << "";
    // Two rules meet here. The apostrophe goes in front of the text first, so that a spreadsheet
    // takes it as text and not as a formula; then the whole is quoted because it holds quote
    // marks, which are doubled. The apostrophe therefore ends up inside the quotes.
    QTest::addRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    // Blanks before the @ do not hide a formula. Once the apostrophe stands first, the field no
    // longer begins with a blank, so unlike the row with spaces it needs no quotes.
    QTest::addRow("formula after blanks") << "  @cmd" << "'  @cmd";
    // A leading minus alone does not make a formula: a text that reads as a number, thousands
    // commas included, stays a number and is quoted only for its comma. The next row starts the
    // same way but is a sum, so it gets the apostrophe.
    QTest::addRow("negative figure keeps its minus") << "-1,250.50" << "\"-1,250.50\"";
    QTest::addRow("negative sum is text") << "-2+3" << "'-2+3";
}

void TestKpiBreakdownDialog::csvFieldRule()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestKpiBreakdownDialog::fileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // The title is put in small letters and each run of other characters becomes a single
    // underscore, so the apostrophe gives one, and in the next row the blank, ampersand and blank
    // together also give just one.
    QTest::addRow("today") << "Today's Sales Breakdown" << "today_s_sales_breakdown_20250305.csv";
    QTest::addRow("ampersand") << "VAT & Tax Collected Breakdown" << "vat_tax_collected_breakdown_20250305.csv";
    // No letter here is kept, so the whole word shrinks to one underscore. The second is the one
    // that goes before the date, and the name is still usable.
    QTest::addRow("not latin") << "Маузо" << "__20250305.csv";
}

void TestKpiBreakdownDialog::fileName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(breakdownFileName(title, QDate(2025, 3, 5), QStringLiteral(".csv")), name);
}

void TestKpiBreakdownDialog::kindsAndTiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("values"); // the four tile values
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("count");
    // Cash is the money that came in cash: the receipt and what was paid of
    // the part-paid invoice; what the invoices still owe came by no tender.
    QTest::addRow("today, voids left out")
        << 0 << QStringList{"KES 2,910.00", "4 sales", "KES 1,560 Cash", "KES 160.00"}
        << QStringList{"Sales less refunds, incl. VAT", "Avg KES 727.50",
                       "KES 500 M-Pesa / Card / Bank · KES 850 unpaid / in kind", "Net ex-tax: KES 2,750.00"}
        << "Showing 4 of 4 documents";
    QTest::addRow("low stock")
        << 2 << QStringList{"2 items", "1 item", "29 units", "KES 1,205.00"}
        << QStringList{"At or below reorder alert", "Immediate restock advised", "To restore comfortable buffer", "Valued at buying cost"}
        << "Showing 2 of 2 items";
    QTest::addRow("unpaid is a balance due")
        << 3 << QStringList{"KES 850.00", "2 invoices", "1 sent · 1 draft", "1 client"}
        << QStringList{"Awaiting customer settlement", "Unsettled billing documents", "Invoice dispatch status", "Distinct customer accounts"}
        << "Showing 2 of 2 documents";
    QTest::addRow("all paid")
        << 4 << QStringList{"KES 3,660.00", "3 sales", "KES 3,160 Cash", "KES 435.86"}
        << QStringList{"Paid sales & settled invoices", "Avg KES 1,220.00", "KES 500 M-Pesa / Card / Bank", "Net ex-tax: KES 3,224.14"}
        << "Showing 3 of 3 documents";
    // Only documents that carry tax count, so the 500 receipt stays out: 1,160 + 2,000 = 3,160
    // gross, and less 435.86 of tax that is 2,724.14.
    QTest::addRow("tax")
        << 5 << QStringList{"KES 435.86", "KES 2,724.14", "KES 3,160.00", "2 docs"}
        << QStringList{"Collected across taxed sales", "Taxable base value", "Subtotal + VAT combined", "Receipts & settled invoices"}
        << "Showing 2 of 2 documents";
    // Retail is 3 x 100 + 50 x 180 = 9,300. The cost of 6,000 is the flour alone, 50 x 120; the
    // sugar is given no cost price in seed and adds nothing to it. The margin is 3,300 / 9,300,
    // which rounds to 35.5%.
    QTest::addRow("valuation")
        << 6 << QStringList{"3 products", "KES 6,000.00", "KES 9,300.00", "KES 3,300.00"}
        << QStringList{"Tracked in current workspace", "Capital tied in stock", "Projected gross retail value", "Estimated 35.5% gross margin"}
        << "Showing 3 of 3 products";
    // One past the last kind. The dialog must still open: it takes the captions of the paid sales
    // with every figure at zero, lists no rows, and has no navigation button.
    QTest::addRow("no such kind")
        << 7 << QStringList{"KES 0.00", "0 sales", "KES 0 Cash", "KES 0.00"}
        << QStringList{"Paid sales & settled invoices", "No paid sales in period", "KES 0 M-Pesa / Card / Bank", "Net ex-tax: KES 0.00"}
        << "Showing 0 of 0 documents";
}

void TestKpiBreakdownDialog::kindsAndTiles()
{
    QFETCH(int, kind);
    QFETCH(QStringList, values);
    QFETCH(QStringList, captions);
    QFETCH(QString, count);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    KpiDetailDialog dialog(kind, f.vault());
    QStringList gotValues, gotCaptions;
    for (int t = 0; t < 4; ++t) {
        gotValues << dialog.tileValue(t)->text();
        gotCaptions << dialog.tileCaption(t)->text();
    }
    QCOMPARE(gotValues, values);
    QCOMPARE(gotCaptions, captions);
    QCOMPARE(dialog.countLabel()->text(), count);
    // The button is there for each real kind and is a null pointer for the unknown one, so a
    // caller has to test it before use.
    QCOMPARE(dialog.navigationButton() != nullptr, kind != 7);
    if (kind == 3) {
        // Amount Due is what is still owed.
        QStringList due;
        for (int r = 0; r < dialog.model()->rowCount(); ++r)
            due << dialog.model()->cellText(r, 6);
        // Sorted because only the amounts matter here, not the order of the rows: 600 is the 1,000
        // invoice less the 400 already paid.
        due.sort();
        QCOMPARE(due, QStringList({"KES 250.00", "KES 600.00"}));
    }
}

// A deposit held is no sale and a credit note counts against the sales:
// each row shows the part of it the total counts, so the rows add up to it.
void TestKpiBreakdownDialog::rowsAddUpToTheTotal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tile"); // the tile of the rows' total
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("rows"); // the Tax and Total cells, newest first
    // A charter of 87,000 with the park's 18,000 levy; the hire 1,160 with a 5,000 deposit; a stay of
    // 6,000 its deposit paid; the hire's VAT handed back. The wallet top-up is no sale, and no row.
    QTest::addRow("today") << 0 << 0 << "KES 94,044.00"
                           << QStringList{"0.00", "87000.00", "-16.00", "-116.00", "0.00", "6000.00", "160.00",
                                          "1160.00", "0.00", "0.00"};
    QTest::addRow("this month") << 1 << 0 << "KES 94,044.00"
                                << QStringList{"0.00", "87000.00", "-16.00", "-116.00", "0.00", "6000.00", "160.00",
                                               "1160.00", "0.00", "0.00"};
    // The credit note is no paid sale, so it has no row here, and the total is higher by its 116:
    // 94,044 + 116 = 94,160.
    QTest::addRow("all paid") << 4 << 0 << "KES 94,160.00"
                              << QStringList{"0.00", "87000.00", "0.00", "6000.00", "160.00", "1160.00", "0.00",
                                             "0.00"};
    // The taxed sales: the hire, its deposit left out.
    QTest::addRow("tax collected") << 5 << 2 << "KES 1,160.00" << QStringList{"160.00", "1160.00"};
}

void TestKpiBreakdownDialog::rowsAddUpToTheTotal()
{
    QFETCH(int, kind);
    QFETCH(int, tile);
    QFETCH(QString, total);
    QFETCH(QStringList, rows);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // The stamps below run from 5 to 10 minutes before this fixed midday, and the documents are
    // saved out of time order. The expected rows, newest first, thus also show that the breakdown
    // sorts by stamp and not by the order of saving.
    f.vault()->setFixedNow(middayToday());
    FinancialDocument topUp = saleDoc("receipt", "paid", stampMinutesBeforeMidday(10), 2000);
    topUp.metadata = QStringLiteral("{\"wallet_deposit\":true}");
    QVERIFY(f.vault()->saveDocument(topUp, false));
    FinancialDocument charter = saleDoc("receipt", "paid", stampMinutesBeforeMidday(5), 105000);
    charter.metadata = QStringLiteral("{\"others_money\":18000}");
    QVERIFY(f.vault()->saveDocument(charter, false));
    FinancialDocument deposit = saleDoc("receipt", "paid", stampMinutesBeforeMidday(9), 5000);
    deposit.metadata = QStringLiteral("{\"deposit_held\":5000}");
    QVERIFY(f.vault()->saveDocument(deposit, false));
    // A mixed receipt: 6,160 was taken, of which 5,000 is a deposit held. Only 6,160 - 5,000 =
    // 1,160 is a sale, while its tax of 160 counts in full.
    FinancialDocument hire = saleDoc("receipt", "paid", stampMinutesBeforeMidday(8), 6160, 160);
    hire.metadata = QStringLiteral("{\"deposit_held\":5000}");
    QVERIFY(f.vault()->saveDocument(hire, false));
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", stampMinutesBeforeMidday(7), 6000, 0, QString(),
                                            QStringLiteral("Deposit")),
                                    false));
    QVERIFY(f.vault()->saveDocument(saleDoc("credit_note", "paid", stampMinutesBeforeMidday(6), 116, 16), false));
    KpiDetailDialog dialog(kind, f.vault());
    QCOMPARE(dialog.tileValue(tile)->text(), total);
    QStringList got;
    // The export text gives bare figures such as 1160.00, where the cell text carries the currency
    // and thousands commas. Columns 5 and 6 are Tax and Total.
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        got << dialog.model()->exportText(r, 5) << dialog.model()->exportText(r, 6);
    QCOMPARE(got, rows);
}

void TestKpiBreakdownDialog::filterKeepsTheTiles()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    KpiDetailDialog dialog(kpi_kind::kPaidSales, f.vault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Typed in capitals to find the one sale paid by M-Pesa, so the match ignores case and also
    // looks inside the payment column. The row count is compared straight after the keys, which
    // means the filter has to act at once and not after a delay.
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("PESA"));
    QCOMPARE(dialog.model()->rowCount(), 1);
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("Showing 1 of 3 documents"));
    // The tile still shows 1,160 + 500 + 2,000: the filter narrows the table and the first number
    // of the count, never the totals.
    QCOMPARE(dialog.tileValue(0)->text(), QStringLiteral("KES 3,660.00"));
    dialog.filterEdit()->clear();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("nobody"));
    QCOMPARE(dialog.model()->rowCount(), 0);
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("Showing 0 of 3 documents"));
}

// Each row shows its own document's date after further pages arrive and while
// a filter hides some rows, in the local form of the figure's layout.
void TestKpiBreakdownDialog::datesFollowTheirRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addRow("sales") << int(kpi_kind::kPaidSales) << QStringLiteral("dd MMM, HH:mm");
    QTest::addRow("unpaid") << int(kpi_kind::kUnpaidInvoices) << QStringLiteral("dd MMM yyyy");
}

// Works on the model alone, with no vault or dialog. What it guards is the link between a visible
// row and its document: a date kept under the visible row number would go wrong as soon as a
// filter or a new page shifts the rows.
void TestKpiBreakdownDialog::datesFollowTheirRows()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    const auto doc = [](const char *number, const char *stamp) {
        FinancialDocument d;
        d.doc_number = QString::fromLatin1(number);
        d.doc_type = QStringLiteral("invoice");
        d.status = QStringLiteral("sent");
        d.created_at = QString::fromLatin1(stamp);
        return d;
    };
    // The expected text is worked out from the same stamp in the machine's own time zone, so the
    // test holds anywhere. 2025-11-30 23:30 UTC, for one, is already 1 December at UTC+3.
    const auto shown = [&format](const char *stamp) {
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(QDateTime::fromString(QString::fromLatin1(stamp), Qt::ISODateWithMs).toLocalTime(), format);
    };
    KpiBreakdownModel model(kind);
    std::vector<FinancialDocument> first;
    first.push_back(doc("INV-3", "2026-03-09T18:45:00.000Z"));
    first.push_back(doc("INV-2", "2025-11-30T23:30:00.000Z"));
    model.setDocuments(std::move(first));
    std::vector<FinancialDocument> more;
    more.push_back(doc("INV-1", "2024-01-10T08:00:00.000Z"));
    // A stamp that cannot be read gives an empty date cell, while the row itself stays in the
    // table.
    more.push_back(doc("XX-0", "not a date"));
    model.appendDocuments(std::move(more));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.cellText(0, 0), shown("2026-03-09T18:45:00.000Z"));
    QCOMPARE(model.cellText(2, 0), shown("2024-01-10T08:00:00.000Z"));
    QCOMPARE(model.cellText(3, 0), QString());
    // The match sits at row 2 of the unfiltered table and at row 0 now. Reading the date by
    // visible row without mapping it back would show the date of INV-3.
    model.setFilter(QStringLiteral("inv-1"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.cellText(0, 1), QStringLiteral("INV-1"));
    QCOMPARE(model.cellText(0, 0), shown("2024-01-10T08:00:00.000Z"));
    std::vector<FinancialDocument> replaced;
    // The same number with another date. If dates were remembered from the earlier list, by row or
    // by number, the old one would still show here.
    replaced.push_back(doc("INV-1", "2025-11-30T23:30:00.000Z"));
    model.setDocuments(std::move(replaced));
    QCOMPARE(model.cellText(0, 0), shown("2025-11-30T23:30:00.000Z"));
}

void TestKpiBreakdownDialog::markPaidRecordsAPayment()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    KpiDetailDialog dialog(kpi_kind::kUnpaidInvoices, f.vault());
    dialog.setQuestions(&f.questions);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    int row = -1;
    // Picks the partly paid invoice by its exact name; the other one has blanks and a small letter
    // and does not match. Its id is copied out now because the table is reloaded once the payment
    // is in.
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        if (dialog.model()->documentAt(r)->customer_name == QLatin1String("Wanjiru")) row = r;
    QVERIFY(row >= 0);
    const QString id = dialog.model()->documentAt(row)->id;
    // The answer has to be queued before the click, since the dialog asks for the tender while the
    // click is still being handled.
    f.questions.texts << QStringLiteral("M-Pesa");
    QTableView *table = dialog.table();
    const QModelIndex cell = table->model()->index(row, 7);
    // The buttons in column 7 are painted by a delegate and are not widgets, so there is nothing
    // to look up by name. The test asks the delegate where button 1, Mark Paid, lies in the cell
    // and clicks the middle of it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dialog.buttons()->buttonRect(table->visualRect(cell), 1).center());
    QCOMPARE(f.questions.asked, QStringList({"Mark Invoice Paid"}));
    FinancialDocument paid;
    QVERIFY(f.vault()->findDocument(kTillTenant, id, &paid));
    // Against 0.0 the comparison of doubles leaves no tolerance, so the payment must cover the
    // whole 600 still owed and not leave a rounding remainder.
    QCOMPARE(paid.balanceDue(), 0.0);
    QCOMPARE(paid.status, QStringLiteral("paid"));
    QCOMPARE(toastOf(&dialog).value(0), QStringLiteral("Invoice marked as paid"));
    QTRY_COMPARE(dialog.model()->rowCount(), 1);
    QCOMPARE(dialog.tileValue(0)->text(), QStringLiteral("KES 250.00"));
    // An invoice is a sale of the day it was raised: marking it paid leaves
    // today's sales as they were.
    QCOMPARE(f.vault()->kpiBreakdownFigures(kTillTenant, kpi_kind::kTodaySales).total, 1660.0 + 1000.0 + 250.0);
}

void TestKpiBreakdownDialog::markPaidNeedsTheRight()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    // Both rights are needed for the case: the viewer may open the breakdown and look at
    // documents, but may not record payments. The role is changed before the dialog is built,
    // after the seeding is done.
    f.becomeRole(QStringLiteral("viewer"), {{QStringLiteral("documents"), AccessLevel::ViewOnly},
                                            {QStringLiteral("documents.payments"), AccessLevel::ViewOnly}});
    KpiDetailDialog dialog(kpi_kind::kUnpaidInvoices, f.vault());
    dialog.setQuestions(&f.questions);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.navigationButton());
    QTableView *table = dialog.table();
    const QModelIndex cell = table->model()->index(0, 7);
    QCOMPARE(cell.data(kpi_role::kButtonsEnabled).toInt(), 1); // View only
    // Clicks exactly where Mark Paid would be. A button that only looks disabled would still ask
    // its question here, and the count below would then drop from 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dialog.buttons()->buttonRect(table->visualRect(cell), 1).center());
    QVERIFY(f.questions.asked.isEmpty());
    QCOMPARE(f.vault()->kpiBreakdownFigures(kTillTenant, kpi_kind::kUnpaidInvoices).matching, 2);
}

void TestKpiBreakdownDialog::exportsWriteWhatTheTableShows()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    TenantProfile business = f.vault()->loadTenantProfile();
    // The ampersand and the angle brackets would be altered or lost if the name were taken as
    // markup, so the PDF check further down looks for them as written.
    business.name = QStringLiteral("Mama & Sons <Ltd>");
    f.vault()->saveTenantProfile(business);
    QTemporaryDir dir;
    QStringList proposed;
    QString target;
    // Takes the place of the system's file dialog. It captures target by reference, so each export
    // writes to whatever path target holds at that moment, and target has to be set before every
    // export call.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed << name;
        return target;
    });
    KpiDetailDialog dialog(kpi_kind::kTodaySales, f.vault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("amina"));

    target = dir.filePath(QStringLiteral("today.csv"));
    dialog.exportCsv();
    QVERIFY(proposed.last().startsWith(QStringLiteral("today_s_sales_breakdown_")));
    QFile csv(target);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Exactly one line end closes the file: an additional empty line would be read as one more
    // record by some readers.
    QVERIFY(bytes.endsWith("\n") && !bytes.endsWith("\n\n"));
    // Python's csv module reads it back: the header without the button
    // column, and only the row the filter shows; its date reads with its
    // year and its amounts as numbers (Python's datetime and decimal).
    const QString parsed =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys,datetime,decimal\n"
                            "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                            "print('|'.join(rows[0]))\n"
                            "for r in rows[1:]:\n"
                            "    d = datetime.datetime.strptime(r[0], '%Y-%m-%d %H:%M')\n"
                            "    print('|'.join([str(d.date())] + r[1:5] + [str(decimal.Decimal(r[5])), "
                            "str(decimal.Decimal(r[6]))]))"),
             target});
    const QStringList lines = parsed.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Date & Time|Reference|Type|Customer|Payment|Tax|Total"));
    QVERIFY2(lines[1].startsWith(f.vault()->today().toString(Qt::ISODate) + QLatin1Char('|')),
             qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(QStringLiteral("|RECEIPT|Amina, Otieno|Cash|160.00|1160.00")),
             qPrintable(lines[1]));
    QCOMPARE(toastOf(&dialog), QStringList({"CSV exported", target}));

    // The path has no extension, and the file must appear under precisely this name: the export
    // writes where the chooser said and appends nothing.
    target = dir.filePath(QStringLiteral("today report"));
    dialog.exportPdfReport();
    QVERIFY(QFile::exists(target));
    // The dash makes pdftotext print to standard output. Runs of blanks and line breaks are then
    // folded to single blanks, so a heading that wraps on the page is still found.
    const QString text = run(QStringLiteral("pdftotext"), {target, QStringLiteral("-")}).simplified();
    QVERIFY2(text.contains(QStringLiteral("Mama & Sons <Ltd> — Today's Sales Breakdown")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("TOTAL REVENUE")));
    QVERIFY(text.contains(QStringLiteral("KES 2,910.00"))); // the tiles over every sale, not the filter
    QVERIFY(text.contains(QStringLiteral("Amina, Otieno")));
    QCOMPARE(text.count(QStringLiteral("RECEIPT")), 1); // the one row the filter shows
    QCOMPARE(toastOf(&dialog).value(0), QStringLiteral("PDF report saved"));
    // A4 across, as the breakdown's columns need.
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
            .match(run(QStringLiteral("pdfinfo"), {target}));
    QVERIFY(page.hasMatch());
    // A4 is about 595 by 842 points. A width above 840 with a height below 600 therefore fits only
    // the sheet laid on its side.
    QVERIFY2(page.captured(1).toDouble() > 840 && page.captured(2).toDouble() < 600, qPrintable(page.captured(0)));

    // A path that cannot be written is reported, not claimed.
    target = dir.filePath(QStringLiteral("missing/folder/x.csv"));
    dialog.exportCsv();
    QCOMPARE(toastOf(&dialog), QStringList({"Export failed", QStringLiteral("Could not write to ") + target}));
    // The replacement refers to local variables of this test, so it must not stay in place once
    // they are gone.
    setSaveFileChooserForTests({});
}

void TestKpiBreakdownDialog::emptyTableRefusesCsv()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // Nothing is seeded, so the breakdown has no rows. The flag shows that the refusal comes
    // before the file dialog: nobody is asked for a name and then told there is nothing to write.
    bool asked = false;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
        asked = true;
        return QString();
    });
    KpiDetailDialog dialog(kpi_kind::kTodaySales, f.vault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.exportCsv();
    QVERIFY(!asked);
    QCOMPARE(toastOf(&dialog), QStringList({"Nothing to export", "There are no rows in this breakdown yet."}));
    setSaveFileChooserForTests({});
}

// The rows share one height, as tall as measuring each row cell by cell
// would make them, at the usual font and at a large one.
void TestKpiBreakdownDialog::rowsFitTheirContent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pixelSize");
    for (int kind : {kpi_kind::kLowStock, kpi_kind::kUnpaidInvoices, kpi_kind::kPaidSales, kpi_kind::kStockValuation})
        for (int pixelSize : {0, 30})
            QTest::addRow("kind %d, %s", kind, pixelSize ? "large font" : "usual font") << kind << pixelSize;
}

void TestKpiBreakdownDialog::rowsFitTheirContent()
{
    QFETCH(int, kind);
    QFETCH(int, pixelSize);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seed(f);
    // Puts the table font back however the test ends, including when a failed check returns early.
    // The font belongs to the whole application, so a large one left behind would change the
    // heights in the rows that follow.
    struct FontBack {
        QFont font = QApplication::font("QTableView");
        ~FontBack() { QApplication::setFont(font, "QTableView"); }
    } back;
    // The font is changed before the dialog is built, because the row height is worked out from
    // it. A size of 0 stands for leaving it alone.
    if (pixelSize) {
        QFont large = back.font;
        large.setPixelSize(pixelSize);
        QApplication::setFont(large, "QTableView");
    }
    KpiDetailDialog dialog(kind, f.vault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *table = dialog.table();
    QVERIFY(dialog.model()->rowCount() > 1);
    QList<int> heights;
    // The dialog's own heights are noted first; switching the header to ResizeToContents below
    // overwrites them with Qt's cell-by-cell measurement, which serves as the yardstick.
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        heights << table->rowHeight(r);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
    QList<int> measured;
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        measured << table->rowHeight(r);
    QCOMPARE(heights, measured);
    // Proves that the large font really reached the table. Without this, a font setting that had
    // no effect would still give two equal lists and pass.
    if (pixelSize) QVERIFY2(heights.front() > 50, qPrintable(QString::number(heights.front())));
}

QTEST_MAIN(TestKpiBreakdownDialog)
#include "tst_kpibreakdowndialog.moc"
