// The day's and the month's sales, read from the totals the documents'
// triggers keep per quarter of an hour: the overview's cards, its chart and
// snapshot, the breakdowns' tiles and the documents page's cards tell the
// books' amount (the register's Z figures its gross) after sales, a refund
// and the turn of the day;
// a stamp on either side of a local midnight or a quarter's edge, a stamp of
// another form and a later change of status land where a walk of every
// document would put them; and a vault made before the totals existed fills
// them once when it opens.
#include "FreshVault.h"
#include "MoneyCompare.h"

#include "data/VaultDatabase.h"
#include "records/BusinessFigures.h"
#include "records/CartLine.h"
#include "records/DocumentArchive.h"
#include "records/KpiBreakdown.h"
#include "records/Products.h"
#include "records/ReportFigures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Tuesday 3 March 2026 in Nairobi (UTC+3): the local day runs from
// 2026-03-02T21:00Z to 2026-03-03T21:00Z, the month from 2026-02-28T21:00Z.
const QDateTime kNoon = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);

int g_number = 0;

} // namespace

class TestDayTakings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void salesRefundAndTheNextDayAgreeEverywhere();
    void aStampLandsWhereItsTextSays_data();
    void aStampLandsWhereItsTextSays();
    void aLaterStatusMovesTheTakings();
    void anOlderVaultFillsItsTakingsOnce();
    void theUnpaidCardMatchesItsBreakdown_data();
    void theUnpaidCardMatchesItsBreakdown();
    void aDocumentWrittenBesideTheProgramCountsByItsKind_data();
    void aDocumentWrittenBesideTheProgramCountsByItsKind();
    void quartersTriggersOfAnotherFormAreMadeAgain();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    InventoryItem product(const QString &name, double price);
    FinancialDocument sell(const InventoryItem &item, double qty, const QString &method);
    FinancialDocument save(const QString &type, const QString &status, const QString &createdAt, double grand,
                           const QJsonObject &meta = {});
    // The overview's cards, snapshot and chart and the breakdowns' tiles.
    void cardsTell(double today, double month);
    // Those, the register's takings of its open day and the documents
    // page's collected total (every document here is a sale of this month).
    void everyScreenTells(double today, double month, double sinceLastZ);

    // Runs a Python script on the closed vault's file (its path the first
    // argument, then `arguments`): what it prints, or a failure.
    QByteArray besideTheProgram(const QString &script, const QStringList &arguments = {});

    std::unique_ptr<Vault> m_fresh;
};

void TestDayTakings::initTestCase()
{
    qputenv("TZ", "Africa/Nairobi");
    tzset();
}

void TestDayTakings::init()
{
    m_fresh = std::make_unique<Vault>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNoon);
}

void TestDayTakings::cleanup()
{
    m_fresh.reset();
}

InventoryItem TestDayTakings::product(const QString &name, double price)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = tenant();
    item.name = name;
    item.unit_price = price;
    item.cost_price = price / 2;
    item.stock_qty = 100;
    item.is_taxable = false;
    QString error;
    if (!vault()->saveInventoryItem(item, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return item;
}

FinancialDocument TestDayTakings::sell(const InventoryItem &item, double qty, const QString &method)
{
    FinancialDocument doc;
    doc.tenant_id = tenant();
    doc.currency = QStringLiteral("KES");
    doc.payment_method = method;
    CartLine line;
    line.item = item;
    line.qty = qty;
    QString error;
    if (!vault()->postTillSale(doc, {line}, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return doc;
}

FinancialDocument TestDayTakings::save(const QString &type, const QString &status, const QString &createdAt,
                                       double grand, const QJsonObject &meta)
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = tenant();
    d.doc_type = type;
    d.doc_number = QStringLiteral("T-%1").arg(++g_number);
    d.status = status;
    d.grand_total = grand;
    d.subtotal = grand;
    d.created_at = createdAt;
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    QString error;
    if (!vault()->saveDocument(d, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return d;
}

void TestDayTakings::cardsTell(double today, double month)
{
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    COMPARE_MONEY(cards.todaySales, today);
    COMPARE_MONEY(cards.monthSales, month);
    COMPARE_MONEY(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTodaySales).total, today);
    COMPARE_MONEY(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kMonthSales).total, month);
    const DashboardSnapshot snapshot = vault()->dashboardSnapshot(tenant());
    COMPARE_MONEY(snapshot.today_revenue, today);
    COMPARE_MONEY(snapshot.month_revenue, month);
    COMPARE_MONEY(snapshot.revenue_last_7_days.back().revenue, today);
    const DashboardSnapshot lists = vault()->dashboardLists(tenant());
    for (std::size_t i = 0; i < 7; ++i)
        COMPARE_MONEY(lists.revenue_last_7_days[i].revenue, snapshot.revenue_last_7_days[i].revenue);
}

void TestDayTakings::everyScreenTells(double today, double month, double sinceLastZ)
{
    cardsTell(today, month);
    if (QTest::currentTestFailed()) return;
    const ZFigures z = vault()->computeZFigures(QStringLiteral("Amina"), QString(), -1);
    COMPARE_MONEY(z.report.gross_sales, sinceLastZ);
    COMPARE_MONEY(vault()->archiveFigures(tenant()).paidTotal, month);
}

void TestDayTakings::salesRefundAndTheNextDayAgreeEverywhere()
{
    const InventoryItem rice = product(QStringLiteral("Rice"), 200);
    const InventoryItem soap = product(QStringLiteral("Soap"), 75);
    sell(rice, 2, QStringLiteral("Cash"));                        // 400
    const FinancialDocument s2 = sell(soap, 3, QStringLiteral("M-Pesa")); // 225
    everyScreenTells(625, 625, 625);

    // A refund is a credit note: the day's sales are net of it; the sale it
    // returns stays in the register's gross.
    PosReturnLine back;
    back.item_id = soap.id;
    back.name = s2.line_items.front().name;
    back.qty = 1;
    back.unit_price = 75;
    QString error;
    QVERIFY2(vault()->recordPosReturn(tenant(), s2, {back}, QStringLiteral("Cash"), QStringLiteral("Torn"), nullptr,
                                      &error),
             qPrintable(error));
    everyScreenTells(550, 550, 625);

    // The last second of the day, and the register closed.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 3), QTime(20, 59, 59, 999), Qt::UTC));
    sell(rice, 1, QStringLiteral("Card")); // 200
    everyScreenTells(750, 750, 825);
    ZReport closing = vault()->computeZReport(QStringLiteral("Amina"), QString(), -1);
    QVERIFY2(vault()->saveZReport(closing, false, &error), qPrintable(error));

    // The first moment of the next day: yesterday's sales are the chart's
    // previous day and the month's, not today's.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 3), QTime(21, 0), Qt::UTC));
    sell(soap, 1, QStringLiteral("Cash")); // 75
    everyScreenTells(75, 825, 75);
    const DashboardSnapshot lists = vault()->dashboardLists(tenant());
    COMPARE_MONEY(lists.revenue_last_7_days[5].revenue, 750.0);
    COMPARE_MONEY(lists.revenue_last_7_days[6].revenue, 75.0);
}

void TestDayTakings::aStampLandsWhereItsTextSays_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("month");

    QTest::addRow("last instant of yesterday") << "2026-03-02T20:59:59.999Z" << false << true;
    QTest::addRow("first instant of today") << "2026-03-02T21:00:00.000Z" << true << true;
    QTest::addRow("first second of today, no milliseconds") << "2026-03-02T21:00:00Z" << true << true;
    QTest::addRow("end of today's first quarter") << "2026-03-02T21:14:59.999Z" << true << true;
    QTest::addRow("a quarter's first instant") << "2026-03-03T06:45:00.000Z" << true << true;
    QTest::addRow("today's last quarter") << "2026-03-03T20:59:59Z" << true << true;
    QTest::addRow("first instant of tomorrow") << "2026-03-03T21:00:00.000Z" << false << true;
    QTest::addRow("next month") << "2026-04-10T08:00:00.000Z" << false << true;
    QTest::addRow("last instant of last month") << "2026-02-28T20:59:59.999Z" << false << false;
    QTest::addRow("first instant of the month") << "2026-02-28T21:00:00.000Z" << false << true;
    // Other forms go by their text, as the cards always read them.
    QTest::addRow("local time without an offset") << "2026-03-03T01:00:00" << true << true;
    QTest::addRow("an offset, compared as text") << "2026-03-02T20:30:00+01:00" << false << true;
    QTest::addRow("a bare date of today") << "2026-03-03" << true << true;
}

void TestDayTakings::aStampLandsWhereItsTextSays()
{
    QFETCH(QString, createdAt);
    QFETCH(bool, today);
    QFETCH(bool, month);
    // Beside a sale of the same day in each quarter that holds a boundary.
    save(QStringLiteral("receipt"), QStringLiteral("paid"), QStringLiteral("2026-03-02T21:07:00.000Z"), 1);
    save(QStringLiteral("receipt"), QStringLiteral("paid"), QStringLiteral("2026-03-03T20:50:00.000Z"), 2);
    save(QStringLiteral("receipt"), QStringLiteral("paid"), createdAt, 100);
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    COMPARE_MONEY(cards.todaySales, 3 + (today ? 100.0 : 0.0));
    COMPARE_MONEY(cards.monthSales, 3 + (month ? 100.0 : 0.0));
    COMPARE_MONEY(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTodaySales).total, cards.todaySales);
    COMPARE_MONEY(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kMonthSales).total, cards.monthSales);
}

void TestDayTakings::aLaterStatusMovesTheTakings()
{
    const QString morning = QStringLiteral("2026-03-03T06:00:00.000Z");
    const FinancialDocument invoice = save(QStringLiteral("invoice"), QStringLiteral("sent"), morning, 300);
    FinancialDocument receipt = save(QStringLiteral("receipt"), QStringLiteral("paid"),
                                     QStringLiteral("2026-03-02T08:00:00.000Z"), 50);
    save(QStringLiteral("receipt"), QStringLiteral("paid"), morning, 20, {{"deferred_schedule_id", "sched-1"}});
    // A sale on account is a sale of the day it was raised, as the books
    // post it; paying it moves nothing.
    cardsTell(300, 350);
    QString error;
    QVERIFY2(vault()->applyDocumentPayment(tenant(), invoice.id, QStringLiteral("Bank Transfer"), QString(), 300,
                                           &error),
             qPrintable(error));
    cardsTell(300, 350);
    // Marked a quote, it is no sale at all; back to an invoice, it is again.
    FinancialDocument paper = invoice;
    QVERIFY(vault()->findDocument(tenant(), invoice.id, &paper));
    paper.doc_type = QStringLiteral("quote");
    QVERIFY2(vault()->saveDocument(paper, false, &error), qPrintable(error));
    cardsTell(0, 50);
    paper.doc_type = QStringLiteral("invoice");
    QVERIFY2(vault()->saveDocument(paper, false, &error), qPrintable(error));
    cardsTell(300, 350);

    // Voided, yesterday's receipt leaves the month and the chart.
    receipt.status = QStringLiteral("void");
    QVERIFY2(vault()->saveDocument(receipt, false, &error), qPrintable(error));
    cardsTell(300, 300);
    COMPARE_MONEY(vault()->dashboardLists(tenant()).revenue_last_7_days[5].revenue, 0.0);
}

void TestDayTakings::anOlderVaultFillsItsTakingsOnce()
{
    const InventoryItem rice = product(QStringLiteral("Rice"), 200);
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    sell(rice, 1, QStringLiteral("Cash"));
    vault()->setFixedNow(kNoon);
    sell(rice, 3, QStringLiteral("M-Pesa"));
    vault()->close();

    // The file as an older build left it: no sales kept, but the takings of
    // settled sales under a table and a trigger of their own, which go.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "db.execute('DROP TABLE sales_quarters')\n"
                                 "for t in ('insert', 'delete', 'update_old', 'update_new'):\n"
                                 "    db.execute('DROP TRIGGER sales_quarters_' + t)\n"
                                 "db.execute('CREATE TABLE takings_quarters (tenant_id TEXT NOT NULL, quarter TEXT "
                                 "NOT NULL, doc_count INTEGER, grand_total INTEGER, wallet_total INTEGER, "
                                 "PRIMARY KEY (tenant_id, quarter)) WITHOUT ROWID')\n"
                                 "db.execute(\"INSERT INTO takings_quarters VALUES ('t', 'x', 1, 99000, 0)\")\n"
                                 "db.execute('CREATE TRIGGER takings_quarters_insert AFTER INSERT ON documents BEGIN "
                                 "UPDATE takings_quarters SET doc_count = doc_count + 1; END')\n"
                                 "db.commit()\n"),
                  m_fresh->path(QStringLiteral("solvanta_vault.db"))});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNoon);
    everyScreenTells(600, 800, 600);
    QProcess former;
    former.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "print(db.execute(\"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE "
                                 "'takings_quarters%'\").fetchone()[0])\n"),
                  m_fresh->path(QStringLiteral("solvanta_vault.db"))});
    QVERIFY(former.waitForFinished(30000));
    QCOMPARE(former.readAllStandardOutput().trimmed(), QByteArray("0"));
    // The triggers are back: a new sale is counted once.
    sell(rice, 1, QStringLiteral("Cash"));
    everyScreenTells(800, 1000, 800);
}

void TestDayTakings::theUnpaidCardMatchesItsBreakdown_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("owed"); // what the card and the breakdown show
    QTest::addRow("sent, nothing paid") << "sent" << 0.0 << 100.0;
    QTest::addRow("partly paid") << "partial" << 40.0 << 60.0;
    QTest::addRow("a cent left") << "partial" << 99.99 << 0.01;
    QTest::addRow("a fraction of a cent left") << "partial" << 99.997 << 0.0;
    QTest::addRow("paid") << "paid" << 100.0 << 0.0;
    QTest::addRow("void") << "void" << 0.0 << 0.0;
}

void TestDayTakings::theUnpaidCardMatchesItsBreakdown()
{
    QFETCH(QString, status);
    QFETCH(double, paid);
    QFETCH(double, owed);
    // Beside an invoice that owes all of its 250 throughout.
    save(QStringLiteral("invoice"), QStringLiteral("unpaid"), QStringLiteral("2026-03-01T06:00:00.000Z"), 250);
    save(QStringLiteral("invoice"), status, QStringLiteral("2026-03-03T06:00:00.000Z"), 100,
         {{"amount_paid", paid}});
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    COMPARE_MONEY(cards.unpaidBalance, 250 + owed);
    COMPARE_MONEY(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kUnpaidInvoices).balanceDue,
                  cards.unpaidBalance);
    QVERIFY2(std::abs(cards.unpaidBalance - (250 + owed)) < 0.0005,
             qPrintable(QString::number(cards.unpaidBalance, 'f', 6)));
}

QByteArray TestDayTakings::besideTheProgram(const QString &script, const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script,
                                                        m_fresh->path(QStringLiteral("solvanta_vault.db"))} +
                                                arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        QTest::qFail(python.readAllStandardError().constData(), __FILE__, __LINE__);
    return python.readAllStandardOutput().trimmed();
}

void TestDayTakings::aDocumentWrittenBesideTheProgramCountsByItsKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("deferred");
    QTest::addColumn<double>("wallet");
    QTest::addColumn<double>("repaid");
    // What the quarter's sales take of a grand total of 100 with a deposit of 10.
    QTest::addColumn<int>("sign");

    QTest::addRow("receipt") << "receipt" << "paid" << "" << 0.0 << 0.0 << 1;
    QTest::addRow("unpaid invoice") << "invoice" << "unpaid" << "" << 0.0 << 0.0 << 1;
    QTest::addRow("debit note") << "debit_note" << "draft" << "" << 0.0 << 0.0 << 1;
    QTest::addRow("credit note") << "credit_note" << "paid" << "" << 0.0 << 0.0 << -1;
    for (const char *kind : {"quote", "delivery_note", "purchase_order", "proforma_invoice", "financial_statement",
                             "grn", "payment_voucher"})
        QTest::addRow("paid %s", kind) << kind << "paid" << "" << 0.0 << 0.0 << 0;
    QTest::addRow("a kind of its own, paid") << "layaway" << "paid" << "" << 0.0 << 0.0 << 1;
    QTest::addRow("a kind of its own, open") << "layaway" << "open" << "" << 0.0 << 0.0 << 0;
    QTest::addRow("a kind's case differs") << "Receipt" << "draft" << "" << 0.0 << 0.0 << 0;
    QTest::addRow("void receipt") << "receipt" << "void" << "" << 0.0 << 0.0 << 0;
    QTest::addRow("deferred receipt") << "receipt" << "paid" << "plan-1" << 0.0 << 0.0 << 0;
    QTest::addRow("wallet top-up") << "receipt" << "paid" << "" << 5.0 << 0.0 << 0;
    QTest::addRow("payment on account") << "receipt" << "paid" << "" << 0.0 << 5.0 << 0;
    QTest::addRow("invoice that repays") << "invoice" << "unpaid" << "" << 0.0 << 5.0 << 1;
}

// A writer beside the program (plain SQLite on the file) gets the quarters
// right from the file's own triggers: an insert adds the document by its
// kind, status and parts; a change of its kind moves it; a delete takes it out.
void TestDayTakings::aDocumentWrittenBesideTheProgramCountsByItsKind()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, deferred);
    QFETCH(double, wallet);
    QFETCH(double, repaid);
    QFETCH(int, sign);
    save(QStringLiteral("receipt"), QStringLiteral("paid"), QStringLiteral("2026-03-03T09:01:00.000Z"), 7);
    const QString business = tenant();
    vault()->close();
    const QByteArray printed = besideTheProgram(
        QStringLiteral(
            "import sqlite3, sys\n"
            "db = sqlite3.connect(sys.argv[1])\n"
            "t, kind, status, deferred, wallet, repaid = sys.argv[2:8]\n"
            "def quarters():\n"
            "    return db.execute(\"SELECT COALESCE(SUM(doc_count), 0), COALESCE(SUM(sales_total), 0) FROM "
            "sales_quarters WHERE tenant_id = ? AND quarter = '2026-03-03T09:0'\", (t,)).fetchone()\n"
            "out = [quarters()]\n"
            "db.execute(\"INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, deferred_schedule_id, "
            "wallet_deposit, debt_repayment, grand_total, deposit_part, others_part, created_at, updated_at) "
            "VALUES('beside', ?, ?, 'B-1', ?, ?, ?, ?, 100, 10, 0, '2026-03-03T09:05:00.000Z', "
            "'2026-03-03T09:05:00.000Z')\", (t, kind, status, deferred, float(wallet), float(repaid)))\n"
            "out.append(quarters())\n"
            "db.execute(\"UPDATE documents SET doc_type = 'credit_note', status = 'paid', "
            "deferred_schedule_id = '', wallet_deposit = 0, debt_repayment = 0 WHERE id = 'beside'\")\n"
            "out.append(quarters())\n"
            "db.execute(\"DELETE FROM documents WHERE id = 'beside'\")\n"
            "out.append(quarters())\n"
            "db.commit()\n"
            "print(' '.join('%d:%d' % q for q in out))\n"),
        {business, type, status, deferred, QString::number(wallet), QString::number(repaid)});
    if (QTest::currentTestFailed()) return;
    // The sale beside it: one document of 7; the new one's 90 by its sign,
    // then as a credit note (-90), then gone.
    const QByteArray expected = QStringLiteral("1:7000 %1:%2 2:-83000 1:7000")
                                    .arg(sign ? 2 : 1)
                                    .arg(7000 + sign * 90000)
                                    .toLatin1();
    QCOMPARE(printed, expected);
}

// A vault whose file keeps the quarters' triggers in another form (as an
// earlier build wrote them, each kind's list a list of constants) gets this
// build's at its open, which count a sale once; an open that finds them in
// place leaves them as they are.
void TestDayTakings::quartersTriggersOfAnotherFormAreMadeAgain()
{
    const InventoryItem rice = product(QStringLiteral("Rice"), 200);
    sell(rice, 1, QStringLiteral("Cash"));
    vault()->close();
    const QString listed = QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "for name, sql in db.execute(\"SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
        "'sales_quarters_%' ORDER BY name\"):\n"
        "    print(name, sql)\n");
    const QByteArray made = besideTheProgram(listed);
    QVERIFY(!made.isEmpty());
    QVERIFY2(!made.contains(" IN ("), made.constData());
    const QByteArray older = besideTheProgram(QStringLiteral(
        "import re, sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "def listed(m):\n"
        "    row = m.group(1)\n"
        "    return row + '.doc_type IN (' + ', '.join(re.findall(r\"= ('[^']*')\", m.group(0))) + ')'\n"
        "rows = db.execute(\"SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
        "'sales_quarters_%'\").fetchall()\n"
        "for name, sql in rows:\n"
        "    db.execute('DROP TRIGGER ' + name)\n"
        "    db.execute(re.sub(r\"\\((NEW|OLD)\\.doc_type = '[^']*'(?: OR (?:NEW|OLD)\\.doc_type = '[^']*')+\\)\", "
        "listed, sql))\n"
        "db.commit()\n"
        "print(sum(sql.count(' IN (') for name, sql in db.execute(\"SELECT name, sql FROM sqlite_master WHERE "
        "type = 'trigger' AND name LIKE 'sales_quarters_%'\")))\n"));
    QCOMPARE(older, QByteArray("16"));

    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNoon);
    sell(rice, 2, QStringLiteral("Cash"));
    everyScreenTells(600, 600, 600);
    vault()->close();
    QCOMPARE(besideTheProgram(listed), made);

    // Opened again with them in place: the file is not written.
    const QByteArray version = besideTheProgram(QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "print(db.execute('PRAGMA schema_version').fetchone()[0])\n"));
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->close();
    QCOMPARE(besideTheProgram(QStringLiteral("import sqlite3, sys\n"
                                             "db = sqlite3.connect(sys.argv[1])\n"
                                             "print(db.execute('PRAGMA schema_version').fetchone()[0])\n")),
             version);
}

QTEST_GUILESS_MAIN(TestDayTakings)
#include "tst_daytakings.moc"
