// The X-reading and the Z-report as printed, read back from their PDF with
// pdftotext: every block adds up as printed. A cash sale, an M-Pesa sale and
// a cash refund: the tax line shows the refund's tax beside it, the drawer
// block its refund row (the live figures' own rows, and a sealed closure's
// one row for what float and cash sales leave), and the grand totaliser only
// the terms it adds.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "pages/reports/engine/ReportOutput.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/SalesSideModules.h"
#include "records/ZReport.h"
#include "vault/VaultCore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The text in its layout (a table row on one line), or in reading order.
QString pdfText(const QString &path, bool layout = true)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), layout ? QStringList{QStringLiteral("-layout"), path, QStringLiteral("-")}
                                                : QStringList{path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The amount of the table row whose label is `label`, as printed ("1,160.00",
// "(116.00)" for a negative): the last amount on the label's line or, where
// a wrapped cell makes the row taller, on the next line whose label column
// is empty; NaN when no row has it.
double amountAfter(const QString &text, const QString &label)
{
    static const QRegularExpression amount(QStringLiteral("(\\()?([0-9][0-9,]*\\.[0-9]{2})\\)?"));
    const auto lastAmount = [](const QString &part) {
        double last = std::nan("");
        auto it = amount.globalMatch(part);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const double v = QString(m.captured(2)).remove(QLatin1Char(',')).toDouble();
            last = m.captured(1).isEmpty() ? v : -v;
        }
        return last;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype at = lines[i].indexOf(label);
        if (at < 0) continue;
        double found = lastAmount(lines[i].mid(at + label.size()));
        const qsizetype labelColumn = at + label.size();
        for (qsizetype j = i + 1; std::isnan(found) && j < lines.size() && j <= i + 4; ++j) {
            if (!lines[j].left(labelColumn).trimmed().isEmpty()) break; // the next row
            found = lastAmount(lines[j]);
        }
        return found;
    }
    return std::nan("");
}

} // namespace

class TestRegisterReadingBlocks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_fresh.reset(); }
    void taxLineShowsTheRefundsTax_data();
    void taxLineShowsTheRefundsTax();
    void drawerBlockAddsUp_data();
    void drawerBlockAddsUp();
    void grandTotaliserShowsOnlyWhatItAdds();
    void cashCollectedForOthersStandsApart();
    void cashSalesLineCountsCashSales_data();
    void cashSalesLineCountsCashSales();
    void headerShowsTheWholeWindow_data();
    void headerShowsTheWholeWindow();
    void profitBarSharesAreTheTablesShares();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    QString printed(int kind, const QString &zReportId = QString(), bool layout = true);
    // The open period sealed as a closure; its id.
    QString sealedClosure();
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    QTemporaryDir m_dir;
};

void TestRegisterReadingBlocks::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(6, 0), Qt::UTC));
    const QString tenant = vault()->currentTenantId();
    InventoryItem rice;
    rice.id = QStringLiteral("rice");
    rice.tenant_id = tenant;
    rice.name = QStringLiteral("Rice 5kg");
    rice.unit_price = 1000;
    rice.cost_price = 400;
    rice.stock_qty = 100;
    rice.is_taxable = true;
    rice.tax_rate = 16;
    QVERIFY(vault()->saveInventoryItem(rice, false));
    QString error;
    const auto sell = [&](const QString &method, double qty) {
        CartLine line;
        line.item = rice;
        line.qty = qty;
        FinancialDocument doc;
        doc.tenant_id = tenant;
        doc.payment_method = method;
        if (!vault()->postTillSale(doc, {line}, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        vault()->setFixedNow(vault()->clock().currentUtc().addSecs(60));
        return doc;
    };
    const FinancialDocument cash = sell(QStringLiteral("Cash"), 1); // 1,160, tax 160
    sell(QStringLiteral("M-Pesa"), 0.5);                            // 580, tax 80
    // A tenth of the cash sale back, in cash: 116, tax 16.
    PosReturnLine back;
    back.item_id = rice.id;
    back.name = cash.line_items.front().name;
    back.qty = 0.1;
    back.unit_price = 1000;
    back.tax_rate = 16;
    QVERIFY2(vault()->recordPosReturn(tenant, cash, {back}, QStringLiteral("Cash"), QStringLiteral("Spilt"), nullptr,
                                      &error),
             qPrintable(error));
    QVERIFY(m_dir.isValid());
}

QString TestRegisterReadingBlocks::sealedClosure()
{
    ZReport z = vault()->computeZReport(QStringLiteral("Amina"), QString(), -1);
    QString error;
    if (!vault()->saveZReport(z, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return z.id;
}

QString TestRegisterReadingBlocks::printed(int kind, const QString &zReportId, bool layout)
{
    ReportRequest request;
    request.kind = kind;
    request.zReportId = zReportId;
    request.closedBy = QStringLiteral("Amina");
    const ReportDocument doc = buildReportDocument(vault(), request);
    const QString path = m_dir.filePath(QStringLiteral("reading-%1.pdf").arg(kind));
    QString error;
    if (!exportReportDocumentPdf(path, doc, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return pdfText(path, layout);
}

void TestRegisterReadingBlocks::taxLineShowsTheRefundsTax_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sealed");
    QTest::addRow("X-reading") << 0 << false;
    QTest::addRow("Z preview") << 2 << false;
    QTest::addRow("sealed Z reprint") << 2 << true;
}

void TestRegisterReadingBlocks::taxLineShowsTheRefundsTax()
{
    QFETCH(int, kind);
    QFETCH(bool, sealed);
    const QString id = sealed ? sealedClosure() : QString();
    // The tax of the settled sales, and the refund's beside it, with what
    // the period keeps: on the sealed closure too.
    // The tiles print their labels in one row and their figures in the
    // next, in the same order.
    const QString text = printed(kind, id, false).simplified();
    QVERIFY2(text.contains(QStringLiteral("OUTPUT TAX / VAT EXPECTED DRAWER CASH KES 1,740.00 KES 1,500.00 "
                                          "KES 240.00 KES 1,044.00")),
             qPrintable(text.left(1200)));
    QVERIFY2(text.contains(QStringLiteral("Refunds' VAT (16.00) · net 224.00")), qPrintable(text.left(1200)));
}

void TestRegisterReadingBlocks::drawerBlockAddsUp_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::addRow("Z preview") << false;
    QTest::addRow("sealed Z reprint") << true;
}

void TestRegisterReadingBlocks::drawerBlockAddsUp()
{
    QFETCH(bool, sealed);
    const QString id = sealed ? sealedClosure() : QString();
    const QString text = printed(2, id);
    const double expected = amountAfter(text, QStringLiteral("Expected Cash in Drawer"));
    QCOMPARE(expected, 1160.0 - 116.0);
    double rows = amountAfter(text, QStringLiteral("Opening Till Float")) +
                  amountAfter(text, QStringLiteral("Add: Cash Sales Rung Up"));
    if (sealed) {
        rows += amountAfter(text, QStringLiteral("Add / (Less): Movements, Cash on Invoices, Cash Refunds"));
    } else {
        QCOMPARE(amountAfter(text, QStringLiteral("Less: Cash Refunds")), -116.0);
        rows += amountAfter(text, QStringLiteral("Add / (Less): Drawer Movements")) +
                amountAfter(text, QStringLiteral("Add: Cash Payments on Invoices")) +
                amountAfter(text, QStringLiteral("Less: Cash Refunds"));
    }
    QVERIFY2(std::abs(rows - expected) < 0.005, qPrintable(QStringLiteral("rows %1, expected %2\n").arg(rows).arg(expected) +
                                                           text));
}

void TestRegisterReadingBlocks::grandTotaliserShowsOnlyWhatItAdds()
{
    const QString text = printed(2);
    const double opening = amountAfter(text, QStringLiteral("Opening Cumulative Grand Total"));
    const double added = amountAfter(text, QStringLiteral("Add: Period Gross Sales"));
    const double closing = amountAfter(text, QStringLiteral("Closing Cumulative Grand Totalizer (GT)"));
    QCOMPARE(opening, 0.0);
    QCOMPARE(added, 1160.0 + 580.0);
    QCOMPARE(opening + added, closing);
    // The reversals stand apart, as a memo outside the sum.
    QVERIFY(!text.contains(QStringLiteral("Less: Credit Notes")));
    QVERIFY(text.contains(QStringLiteral("Period Reversals (Memo, Not in the GT)")));
    QCOMPARE(amountAfter(text, QStringLiteral("Credit Notes / Voided Reversals")), 116.0);
}

// A charter receipted in cash with the park's levy on it: the levy is no
// sale and no tax, but its cash is in the drawer, on its own row, and the
// drawer block still adds up.
void TestRegisterReadingBlocks::cashCollectedForOthersStandsApart()
{
    const QString tenant = vault()->currentTenantId();
    FinancialDocument charter;
    charter.id = VaultCore::newUuid();
    charter.tenant_id = tenant;
    charter.doc_type = QStringLiteral("receipt");
    charter.status = QStringLiteral("paid");
    charter.doc_number = vault()->nextDocumentNumber(tenant, charter.doc_type);
    charter.payment_method = QStringLiteral("Cash");
    DocumentLineItem seats;
    seats.name = QStringLiteral("Charter seats");
    seats.qty = 2;
    seats.unit_price = 1000;
    seats.tax_rate = 0;
    DocumentLineItem levy;
    levy.name = QStringLiteral("Park entry levy");
    levy.qty = 1;
    levy.unit_price = 500;
    levy.tax_rate = 0;
    charter.line_items = {seats, levy};
    charter.subtotal = charter.grand_total = 2500;
    charter.metadata = QStringLiteral("{\"others_money\":500}");
    QString error;
    QVERIFY2(vault()->saveDocument(charter, false, &error), qPrintable(error));
    const QString text = printed(2);
    QCOMPARE(amountAfter(text, QStringLiteral("Add: Cash Collected for Others")), 500.0);
    QCOMPARE(amountAfter(text, QStringLiteral("Add: Cash Sales Rung Up")), 1160.0 + 2000.0);
    QCOMPARE(amountAfter(text, QStringLiteral("Add: Period Gross Sales")), 1160.0 + 580.0 + 2000.0);
    const double expected = amountAfter(text, QStringLiteral("Expected Cash in Drawer"));
    QCOMPARE(expected, 1160.0 + 2500.0 - 116.0);
    const double rows = amountAfter(text, QStringLiteral("Opening Till Float")) +
                        amountAfter(text, QStringLiteral("Add: Cash Sales Rung Up")) +
                        amountAfter(text, QStringLiteral("Add / (Less): Drawer Movements")) +
                        amountAfter(text, QStringLiteral("Add: Cash Collected for Others")) +
                        amountAfter(text, QStringLiteral("Add: Cash Payments on Invoices")) +
                        amountAfter(text, QStringLiteral("Less: Cash Refunds"));
    QVERIFY2(std::abs(rows - expected) < 0.005, qPrintable(text));
}

void TestRegisterReadingBlocks::cashSalesLineCountsCashSales_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sealed");
    QTest::addRow("X-reading") << 0 << false;
    QTest::addRow("Z preview") << 2 << false;
    QTest::addRow("sealed Z reprint") << 2 << true;
}

// The cash sales line counts the sales paid in cash (one), not every sale of
// the period (the M-Pesa one too); the tile still counts them all.
void TestRegisterReadingBlocks::cashSalesLineCountsCashSales()
{
    QFETCH(int, kind);
    QFETCH(bool, sealed);
    const QString id = sealed ? sealedClosure() : QString();
    const QString layout = printed(kind, id);
    const QString text = layout.simplified();
    QVERIFY2(text.contains(QStringLiteral("Add: Cash Sales Rung Up 1 cash sale ")),
             qPrintable(text.mid(text.indexOf(QStringLiteral("Cash Sales Rung")) - 200, 400)));
    QCOMPARE(amountAfter(layout, QStringLiteral("Add: Cash Sales Rung Up")), 1160.0);
    QVERIFY2(text.contains(QStringLiteral("2 settled receipts/invoices")), qPrintable(text));
}

void TestRegisterReadingBlocks::headerShowsTheWholeWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("window");
    const QString day = QStringLiteral("\\d\\d [A-Z][a-z]{2} \\d{4}");
    QTest::addRow("X-reading") << 0 << day + QStringLiteral(", \\d\\d:\\d\\d → ") + day + QStringLiteral(", \\d\\d:\\d\\d");
    QTest::addRow("Z preview") << 2 << day + QStringLiteral(", \\d\\d:\\d\\d → ") + day + QStringLiteral(", \\d\\d:\\d\\d");
    QTest::addRow("profit and loss") << 4 << QStringLiteral("For the Period ") + day + QStringLiteral(" through ") + day;
}

// The document control box shows the reporting window whole: both ends, to
// the minute on a register reading.
void TestRegisterReadingBlocks::headerShowsTheWholeWindow()
{
    QFETCH(int, kind);
    QFETCH(QString, window);
    const QString text = printed(kind, QString(), false).simplified();
    const QRegularExpression whole(QStringLiteral("REPORTING WINDOW: ") + window + QStringLiteral(" GENERATED"));
    QVERIFY2(whole.match(text).hasMatch(), qPrintable(text.left(900)));
}

// The P&L's bar names each part of the revenue with the share its own row
// shows under "% Rev": one figure, not two.
void TestRegisterReadingBlocks::profitBarSharesAreTheTablesShares()
{
    // In its layout: a table row, and the bar's legend, each on its line.
    const QString text = printed(4, QString(), true);
    const auto shareIn = [&text](const QString &pattern) {
        return QRegularExpression(pattern).match(text).captured(1);
    };
    const QString cogsRow = shareIn(QStringLiteral("Cost of Merchandise & Stock Sold \\(POS / Invoices\\)\\s+([0-9.]+%)"));
    const QString cogsBar = shareIn(QStringLiteral("Cost of Goods Sold \\(([0-9.]+%)\\)"));
    const QString profitRow = shareIn(QStringLiteral("Net Profit / \\(Loss\\) for the Period\\s+([0-9.]+%)"));
    const QString profitBar = shareIn(QStringLiteral("Net Profit \\(([0-9.]+%)\\)"));
    QVERIFY2(!cogsRow.isEmpty() && !profitRow.isEmpty(), qPrintable(text));
    QCOMPARE(cogsBar, cogsRow);
    QCOMPARE(profitBar, profitRow);
}

QTEST_MAIN(TestRegisterReadingBlocks)
#include "tst_registerreadingblocks.moc"
