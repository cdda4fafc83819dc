// The running totals kept by a writer that sets their triggers aside
// (RunningTotalsAsWritten): every document of a shop of every kind is
// written over, one by one, taken out of the totals before and put in after,
// (or first written afresh into a business that holds none, then over),
// and the totals it leaves must be those the documents make from
// scratch (the totals' own fill from the documents table), and move as the
// triggers would have moved them. A scope that rolls back leaves the totals
// and their triggers as they were.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "vault/RunningTotals.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QStringLiteral("shop-totals");

const QStringList kKinds{QStringLiteral("invoice"),         QStringLiteral("receipt"),
                         QStringLiteral("proforma_invoice"), QStringLiteral("payment_voucher"),
                         QStringLiteral("quote"),            QStringLiteral("credit_note"),
                         QStringLiteral("debit_note"),       QStringLiteral("purchase_order"),
                         QStringLiteral("delivery_note"),    QStringLiteral("grn"),
                         QStringLiteral("financial_statement")};
const QStringList kStatuses{QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("unpaid"),
                            QStringLiteral("void")};

FinancialDocument documentOf(int n)
{
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-%1").arg(n, 3, 10, QLatin1Char('0'));
    doc.tenant_id = kTenant;
    doc.doc_type = kKinds.at(n % kKinds.size());
    doc.status = kStatuses.at((n / kKinds.size() + n) % kStatuses.size());
    doc.doc_number = QStringLiteral("%1-%2").arg(doc.doc_type.left(3).toUpper()).arg(100 + n);
    doc.payment_method = n % 3 == 0 ? QStringLiteral("Credit") : n % 3 == 1 ? QStringLiteral("Cash") : QString();
    doc.created_at = QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(n) * 437).toString(Qt::ISODate);
    doc.subtotal = 100 + 7.25 * n;
    doc.tax_total = n % 2 ? 0 : doc.subtotal * 0.16;
    doc.grand_total = doc.subtotal + doc.tax_total;
    QJsonObject meta;
    if (doc.status == QLatin1String("partial")) meta.insert(QStringLiteral("amount_paid"), doc.grand_total / 3);
    if (n % 9 == 2) meta.insert(QStringLiteral("deferred_schedule_id"), QStringLiteral("plan-%1").arg(n));
    if (n % 13 == 3) meta.insert(QStringLiteral("wallet_deposit"), 20);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return doc;
}

constexpr int kDocuments = 88; // every kind under every status twice

// Every row of the three totals, and the triggers that keep them.
QStringList totalsOf(sqlite3 *db)
{
    QStringList out;
    for (const char *sql : {"SELECT * FROM document_totals ORDER BY 1, 2, 3, 4, 5;",
                            "SELECT * FROM taxed_document_totals ORDER BY 1, 2, 3, 4, 5;",
                            "SELECT * FROM sales_quarters ORDER BY 1, 2;",
                            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND (name LIKE "
                            "'%document_totals%' OR name LIKE 'sales_quarters%') ORDER BY name;"}) {
        SqlStatement q(db, sql);
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(q.handle()); ++c) row.append(q.text(c));
            out.append(row.join(QLatin1Char('|')));
        }
        out.append(QStringLiteral("--"));
    }
    return out;
}

} // namespace

class TestRunningTotalsAsWritten : public QObject {
    Q_OBJECT

private slots:
    void totalsAsWrittenAreTheDocuments_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("afresh");
        QTest::newRow("written over as held") << QStringLiteral("status = status") << 1 << false << false;
        QTest::newRow("paid ones voided") << QStringLiteral("status = CASE WHEN status = 'paid' THEN 'void' ELSE 'paid' END")
                                          << 1 << true << false;
        QTest::newRow("every kind a credit note") << QStringLiteral("doc_type = 'credit_note'") << 1 << true << false;
        QTest::newRow("figures changed")
            << QStringLiteral("grand_total = grand_total * 2 + 0.0005, tax_total = tax_total + 1.25, "
                              "amount_paid = amount_paid / 3, cost_total = cost_total + 4, subtotal = subtotal + 1")
            << 1 << true << false;
        QTest::newRow("tax taken away") << QStringLiteral("tax_total = 0") << 1 << true << false;
        QTest::newRow("deferred, stamped in another form")
            << QStringLiteral("deferred_schedule_id = 'plan', created_at = '2026-06-01 10:00:00'") << 1 << true << false;
        QTest::newRow("wallet top-ups with another party's money")
            << QStringLiteral("wallet_deposit = 1, others_part = 3, deposit_part = 2") << 1 << true << false;
        QTest::newRow("moved to another method and quarter")
            << QStringLiteral("payment_method = NULL, created_at = '2026-06-02T23:59:59.999Z'") << 1 << true << false;
        QTest::newRow("written afresh, then over as held") << QStringLiteral("status = status") << 1 << false << true;
        QTest::newRow("written afresh, then voided")
            << QStringLiteral("status = CASE WHEN status = 'paid' THEN 'void' ELSE 'paid' END") << 1 << true << true;
        QTest::newRow("written over twice") << QStringLiteral("grand_total = grand_total + 1, status = 'paid'") << 2
                                            << true << false;
    }
    void totalsAsWrittenAreTheDocuments()
    {
        QFETCH(QString, change);
        QFETCH(int, passes);
        QFETCH(bool, moves);
        QFETCH(bool, afresh);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QString error;
        for (int n = 0; n < kDocuments; ++n)
            QVERIFY2(fresh->saveDocument(documentOf(n), false, &error), qPrintable(error));
        const QStringList before = totalsOf(fresh->connection());
        {
            WriteScope scope(*fresh);
            QVERIFY(scope.began());
            sqlite3 *db = scope.connection();
            QStringList ids;
            {
                SqlStatement q(db, "SELECT id FROM documents WHERE tenant_id = ?1 ORDER BY id;");
                q.bind(1, kTenant);
                while (q.next()) ids.append(q.text(0));
            }
            QCOMPARE(ids.size(), kDocuments);
            if (afresh) {
                // The business's documents set apart and taken out (their
                // triggers still on), to be written back as new rows.
                QVERIFY2(execSql(db, QStringLiteral("CREATE TEMP TABLE held_documents AS SELECT * FROM documents "
                                                    "WHERE tenant_id = '%1'; DELETE FROM documents WHERE tenant_id = '%1';")
                                         .arg(kTenant)
                                         .toUtf8()
                                         .constData(),
                                 &error),
                         qPrintable(error));
            }
            RunningTotalsAsWritten totals(db, kTenant);
            QVERIFY2(totals.begin(&error), qPrintable(error));
            // Each of the business's documents written by `q` (bound its id),
            // taken out of the totals before and put in after.
            const auto writeEach = [&](SqlStatement &q) {
                QVERIFY2(q.isValid(), qPrintable(q.errorText()));
                for (const QString &id : std::as_const(ids)) {
                    QVERIFY2(totals.takingOut(id, &error), qPrintable(error));
                    q.reset();
                    q.bind(1, id);
                    QCOMPARE(q.step(), SQLITE_DONE);
                    QVERIFY2(totals.puttingIn(id, sqlite3_last_insert_rowid(db), &error), qPrintable(error));
                }
                q.reset();
            };
            if (afresh) {
                SqlStatement copy(db, "INSERT INTO documents SELECT * FROM temp.held_documents WHERE id = ?1;");
                writeEach(copy);
                if (QTest::currentTestFailed()) return;
            }
            SqlStatement write(db, QStringLiteral("UPDATE documents SET %1 WHERE id = ?1;").arg(change));
            for (int pass = 0; pass < passes && !QTest::currentTestFailed(); ++pass)
                writeEach(write);
            if (QTest::currentTestFailed()) return;
            QVERIFY2(totals.finish(&error), qPrintable(error));
            const QStringList kept = totalsOf(db);
            QCOMPARE(kept != before, moves);
            // The same documents' totals made from scratch.
            QVERIFY2(rebuildRunningTotals(db, kTenant, &error), qPrintable(error));
            QCOMPARE(kept, totalsOf(db));
            // Left uncommitted: the scope rolls back.
        }
        QCOMPARE(totalsOf(fresh->connection()), before);
    }
};

QTEST_GUILESS_MAIN(TestRunningTotalsAsWritten)
#include "tst_runningtotalsaswritten.moc"
