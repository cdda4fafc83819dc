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

#include <functional>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// This id is pasted straight into quoted SQL where the held rows are set apart, so it must stay
// free of single quotes.
const QString kTenant = QStringLiteral("shop-totals");

// documentOf picks from this list by index modulo its length, so adding or reordering a kind
// changes which figures, payment methods and stamps go with it.
const QStringList kKinds{QStringLiteral("invoice"),         QStringLiteral("receipt"),
                         QStringLiteral("proforma_invoice"), QStringLiteral("payment_voucher"),
                         QStringLiteral("quote"),            QStringLiteral("credit_note"),
                         QStringLiteral("debit_note"),       QStringLiteral("purchase_order"),
                         QStringLiteral("delivery_note"),    QStringLiteral("grn"),
                         QStringLiteral("financial_statement")};
const QStringList kStatuses{QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("unpaid"),
                            QStringLiteral("void")};

// Everything about the document follows from `n` alone, with no clock or random source, so a
// failing row fails the same way again. For n = 2 the subtotal is 114.5, the tax 18.32 and the
// grand total 132.82.
FinancialDocument documentOf(int n)
{
    FinancialDocument doc;
    // Padded to three digits, so that ids sorted as text are also in the order of `n`.
    doc.id = QStringLiteral("doc-%1").arg(n, 3, 10, QLatin1Char('0'));
    doc.tenant_id = kTenant;
    doc.doc_type = kKinds.at(n % kKinds.size());
    doc.status = kStatuses.at((n / kKinds.size() + n) % kStatuses.size());
    doc.doc_number = QStringLiteral("%1-%2").arg(doc.doc_type.left(3).toUpper()).arg(100 + n);
    // Goes round by threes: Credit, Cash, then a null string for a document that names no method.
    doc.payment_method = n % 3 == 0 ? QStringLiteral("Credit") : n % 3 == 1 ? QStringLiteral("Cash") : QString();
    // Steps of 7 min 17 s from 08:00 UTC: documents 0 to 2 fall before 08:15 and number 3 at
    // 08:21:51. The stamps thus spread over many quarters of an hour, some shared by several
    // documents, and the last of them (n = 87) at 18:33:39 is still on the same day.
    doc.created_at = QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(n) * 437).toString(Qt::ISODate);
    doc.subtotal = 100 + 7.25 * n;
    // Odd numbers carry no tax at all, so taxed and untaxed documents stand side by side in the
    // totals.
    doc.tax_total = n % 2 ? 0 : doc.subtotal * 0.16;
    doc.grand_total = doc.subtotal + doc.tax_total;
    QJsonObject meta;
    // Only a partial document states what was paid, as a third of its total; the others leave the
    // key out altogether.
    if (doc.status == QLatin1String("partial")) meta.insert(QStringLiteral("amount_paid"), doc.grand_total / 3);
    // The two remainders run on cycles of 9 and 13, apart from the cycle of kinds, so the marks
    // fall on differing kinds. They can also meet: n = 29 is both deferred and a wallet deposit.
    if (n % 9 == 2) meta.insert(QStringLiteral("deferred_schedule_id"), QStringLiteral("plan-%1").arg(n));
    if (n % 13 == 3) meta.insert(QStringLiteral("wallet_deposit"), 20);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return doc;
}

constexpr int kDocuments = 88; // every kind under every status twice

// Every row of the three totals, and the triggers that keep them.
QStringList totalsOf(sqlite3 *db)
{
    // The result is one flat list, so two states of the database can be compared with a single
    // QCOMPARE that points at the first row that differs.
    QStringList out;
    // The ORDER BY makes the list independent of the order rows were written in, which differs
    // between the triggers, the writer and a rebuild. The triggers' own SQL is read as well, so a
    // trigger left dropped or put back altered counts as a difference just as a wrong figure does.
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
        // Closes each query's part, empty ones too, so a row that turned up in the wrong table
        // could not pass for the same list.
        out.append(QStringLiteral("--"));
    }
    return out;
}


// One document as a restore's writer binds it: the figures of the record
// as reals, the columns kept beside it as the texts they are bound as.
struct BoundDocument {
    // `created` is bound to both created_at and updated_at.
    QString docType, status, method, created;
    double subtotal = 0, tax = 0, grand = 0;
    // Kept as texts so that a test row can choose the exact digits, which a double would lose.
    // `deferred` alone starts out empty and not "0", as it holds a plan's id and not a figure.
    QString paid = QStringLiteral("0"), deposit = QStringLiteral("0"), others = QStringLiteral("0"),
            cost = QStringLiteral("0"), wallet = QStringLiteral("0"), repayment = QStringLiteral("0"), deferred;
};

// Inserts `doc` under `id` into the business, bound as the restore binds it;
// with `totals`, puts its part in from what was bound.
void insertBound(sqlite3 *db, const BoundDocument &doc, const QString &id, RunningTotalsAsWritten *totals)
{
    // 18 columns but 17 parameters, since ?10 fills two of them. A change to the numbering has to
    // be followed in `textAt` and in the three reals bound below.
    static const char kInsert[] =
        "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, subtotal, tax_total, grand_total, "
        "payment_method, created_at, updated_at, amount_paid, deferred_schedule_id, debt_repayment, wallet_deposit, "
        "deposit_part, others_part, cost_total) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11, ?12, ?13, "
        "?14, ?15, ?16, ?17);";
    SqlStatement q(db, kInsert);
    // A failed check here returns from this helper and not from the test, so callers must ask
    // currentTestFailed() after the call.
    QVERIFY2(q.isValid(), qPrintable(q.errorText()));
    // One list feeds both the statement and the figures given to puttingIn, so the two cannot
    // differ by a byte. It must outlive the puttingIn call, because the figures hold views into
    // these arrays and no copies.
    const QList<QByteArray> texts{id.toUtf8(),          kTenant.toUtf8(),     doc.docType.toUtf8(),
                                  ("N-" + id).toUtf8(), doc.status.toUtf8(),  doc.method.toUtf8(),
                                  doc.created.toUtf8(), doc.paid.toUtf8(),    doc.deferred.toUtf8(),
                                  doc.repayment.toUtf8(), doc.wallet.toUtf8(), doc.deposit.toUtf8(),
                                  doc.others.toUtf8(),  doc.cost.toUtf8()};
    // The parameter for the text at the same index of `texts`; the gap from 5 to 9 is where the
    // reals 6, 7 and 8 go.
    const int textAt[] = {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int i = 0; i < int(texts.size()); ++i)
        q.bindUtf8(textAt[i], texts.at(i));
    q.bind(6, doc.subtotal).bind(7, doc.tax).bind(8, doc.grand);
    QString error;
    // Has to come before the insert is stepped, while the table still shows what the id held
    // before the write. Without `totals` nothing is called, and the triggers do the work.
    if (totals) QVERIFY2(totals->takingOut(id, &error), qPrintable(error));
    QCOMPARE(q.step(), SQLITE_DONE);
    if (!totals) return;
    using Value = BoundDocumentFigures::Value;
    // Refers to the caller's bytes without owning them, and leaves `kind` at its default.
    const auto text = [](const QByteArray &bytes) {
        Value v;
        v.text = QByteArrayView(bytes);
        return v;
    };
    const auto real = [](double d) {
        Value v;
        v.kind = Value::Real;
        v.real = d;
        return v;
    };
    // Indices 0 and 3 of `texts` are not used here: the id goes to puttingIn as its own argument,
    // and the document number takes no part in the figures.
    BoundDocumentFigures f;
    f.tenantId = text(texts.at(1));
    f.docType = text(texts.at(2));
    f.status = text(texts.at(4));
    f.paymentMethod = text(texts.at(5));
    f.createdAt = text(texts.at(6));
    f.amountPaid = text(texts.at(7));
    f.deferredScheduleId = text(texts.at(8));
    f.debtRepayment = text(texts.at(9));
    f.walletDeposit = text(texts.at(10));
    f.depositPart = text(texts.at(11));
    f.othersPart = text(texts.at(12));
    f.costTotal = text(texts.at(13));
    // The very doubles bound above, with no trip through text that might change their last bit.
    f.subtotal = real(doc.subtotal);
    f.taxTotal = real(doc.tax);
    f.grandTotal = real(doc.grand);
    // The row id is read straight after the insert, before another insert on this connection can
    // replace it.
    QVERIFY2(totals->puttingIn(id, sqlite3_last_insert_rowid(db), f, &error), qPrintable(error));
}

} // namespace

// Lets Qt Test carry a BoundDocument in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(BoundDocument)

class TestRunningTotalsAsWritten : public QObject {
    Q_OBJECT

private slots:
    void totalsAsWrittenAreTheDocuments_data()
    {
        // `change` is the SET part of an UPDATE run on each document, `passes` how often that is
        // done over the whole set, `moves` whether the totals should end up different from the
        // start, and `afresh` whether the rows are first deleted and inserted again.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("afresh");
        QTest::newRow("written over as held") << QStringLiteral("status = status") << 1 << false << false;
        // Swaps both ways: paid documents become void, and those of any other status, void ones
        // included, become paid.
        QTest::newRow("paid ones voided") << QStringLiteral("status = CASE WHEN status = 'paid' THEN 'void' ELSE 'paid' END")
                                          << 1 << true << false;
        // Folds all the kinds into one, so the rows of the former kinds must give up their share.
        QTest::newRow("every kind a credit note") << QStringLiteral("doc_type = 'credit_note'") << 1 << true << false;
        // SQL works out the right-hand sides from the old row, so the order of the assignments
        // does not matter. The 0.0005 puts figures on half a thousandth: a grand total of 121.75
        // becomes 243.5005.
        QTest::newRow("figures changed")
            << QStringLiteral("grand_total = grand_total * 2 + 0.0005, tax_total = tax_total + 1.25, "
                              "amount_paid = amount_paid / 3, cost_total = cost_total + 4, subtotal = subtotal + 1")
            << 1 << true << false;
        QTest::newRow("tax taken away") << QStringLiteral("tax_total = 0") << 1 << true << false;
        // The stamp has a space for the T and no zone, unlike the stamps documentOf makes.
        QTest::newRow("deferred, stamped in another form")
            << QStringLiteral("deferred_schedule_id = 'plan', created_at = '2026-06-01 10:00:00'") << 1 << true << false;
        QTest::newRow("wallet top-ups with another party's money")
            << QStringLiteral("wallet_deposit = 1, others_part = 3, deposit_part = 2") << 1 << true << false;
        // The method becomes a real SQL NULL, and all documents move to the last millisecond of
        // the following day, away from the quarters they were in.
        QTest::newRow("moved to another method and quarter")
            << QStringLiteral("payment_method = NULL, created_at = '2026-06-02T23:59:59.999Z'") << 1 << true << false;
        QTest::newRow("written afresh, then over as held") << QStringLiteral("status = status") << 1 << false << true;
        QTest::newRow("written afresh, then voided")
            << QStringLiteral("status = CASE WHEN status = 'paid' THEN 'void' ELSE 'paid' END") << 1 << true << true;
        // The first pass adds 1 to the grand total and the second adds 1 again. The second must
        // take out what the first put in, not what the documents held at the start, or the sums
        // would count a document twice.
        QTest::newRow("written over twice") << QStringLiteral("grand_total = grand_total + 1, status = 'paid'") << 2
                                            << true << false;
    }
    void totalsAsWrittenAreTheDocuments()
    {
        // The documents are saved with the triggers on, which gives `before`. They are then
        // rewritten with the triggers set aside, and the outcome is compared with `before`, with a
        // rebuild from the documents, and after the rollback with `before` again.
        QFETCH(QString, change);
        QFETCH(int, passes);
        QFETCH(bool, moves);
        QFETCH(bool, afresh);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QString error;
        for (int n = 0; n < kDocuments; ++n)
            QVERIFY2(fresh->saveDocument(documentOf(n), false, &error), qPrintable(error));
        // Taken outside the write scope, as the state to which the rollback must return.
        const QStringList before = totalsOf(fresh->connection());
        {
            WriteScope scope(*fresh);
            QVERIFY(scope.began());
            sqlite3 *db = scope.connection();
            QStringList ids;
            {
                // The ids are gathered first, as the loops below write to the same table and, when
                // `afresh`, the rows are gone by then. The inner braces end the reading statement
                // before the writing starts.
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
            // Made and begun only after the delete above, which relies on the triggers to empty
            // the totals.
            RunningTotalsAsWritten totals(db, kTenant);
            QVERIFY2(totals.begin(&error), qPrintable(error));
            // Each of the business's documents written by `q` (bound its id),
            // taken out of the totals before and put in after.
            const auto writeEach = [&](SqlStatement &q) {
                QVERIFY2(q.isValid(), qPrintable(q.errorText()));
                // Taking out, writing and putting in stay together for one id before the next is
                // touched, so the totals are in step with the table between documents.
                for (const QString &id : std::as_const(ids)) {
                    QVERIFY2(totals.takingOut(id, &error), qPrintable(error));
                    // SQLite refuses to bind a statement that has been stepped and not reset.
                    q.reset();
                    q.bind(1, id);
                    QCOMPARE(q.step(), SQLITE_DONE);
                    QVERIFY2(totals.puttingIn(id, sqlite3_last_insert_rowid(db), &error), qPrintable(error));
                }
                q.reset();
            };
            if (afresh) {
                // Matches columns by position, which holds because the held table was itself made
                // by SELECT * from `documents`.
                SqlStatement copy(db, "INSERT INTO documents SELECT * FROM temp.held_documents WHERE id = ?1;");
                writeEach(copy);
                // The checks inside `writeEach` return from the lambda alone, so the test has to
                // stop by itself.
                if (QTest::currentTestFailed()) return;
            }
            // The clause is put in as SQL text because a parameter can stand for a value but not
            // for assignments; the id remains a bound parameter.
            SqlStatement write(db, QStringLiteral("UPDATE documents SET %1 WHERE id = ?1;").arg(change));
            for (int pass = 0; pass < passes && !QTest::currentTestFailed(); ++pass)
                writeEach(write);
            if (QTest::currentTestFailed()) return;
            QVERIFY2(totals.finish(&error), qPrintable(error));
            // Read before the rebuild below, which overwrites the very tables being judged.
            const QStringList kept = totalsOf(db);
            // Guards both ways. A change expected to move the totals must not pass by doing
            // nothing, and one that changes nothing must give back the same rows and the same
            // trigger definitions.
            QCOMPARE(kept != before, moves);
            // The same documents' totals made from scratch.
            QVERIFY2(rebuildRunningTotals(db, kTenant, &error), qPrintable(error));
            QCOMPARE(kept, totalsOf(db));
            // Left uncommitted: the scope rolls back.
        }
        // The braces above end the scope first, so this reads the database after the rollback:
        // totals, and triggers too, as on the way in.
        QCOMPARE(totalsOf(fresh->connection()), before);
    }

    void totalsSummedFromTheBoundValuesAreTheTriggers_data()
    {
        QTest::addColumn<BoundDocument>("doc");
        QTest::addColumn<bool>("held");   // the business holds documents already
        QTest::addColumn<bool>("summed"); // summed from what was bound, not read back
        // A plain cash document stamped 10:37:05, paid in full whatever its status says, with a
        // third of the total as its cost. Rows below change just the field they are about.
        const auto doc = [](const char *type, const char *status, double grand, double tax = 0) {
            BoundDocument d;
            d.docType = QString::fromLatin1(type);
            d.status = QString::fromLatin1(status);
            d.method = QStringLiteral("Cash");
            d.created = QStringLiteral("2026-06-01T10:37:05Z");
            d.grand = grand;
            d.tax = tax;
            d.subtotal = grand - tax;
            // 17 significant digits are enough to give back the same double: for a total of 116,
            // paid is "116" and the cost "38.666666666666664".
            d.paid = QString::number(grand, 'g', 17);
            d.cost = QString::number(grand / 3, 'g', 17);
            return d;
        };
        const auto with = [](BoundDocument d, const std::function<void(BoundDocument &)> &change) {
            change(d);
            return d;
        };
        const BoundDocument sale = doc("receipt", "paid", 116, 16);
        QTest::newRow("a taxed sale") << sale << false << true;
        QTest::newRow("a taxed sale, beside others") << sale << true << true;
        // 10.0005 is 10000.5 thousandths, midway between two whole ones, and is not exact in
        // binary. A sum that rounds in another way than the triggers' SQL would show here.
        QTest::newRow("halves of a thousandth up")
            << with(doc("receipt", "paid", 10.0005, 1.0005), [](BoundDocument &d) {
                   d.paid = QStringLiteral("10.0005");
                   d.cost = QStringLiteral("4.0005");
                   d.deposit = QStringLiteral("2.0005");
                   d.others = QStringLiteral("0.0005");
               }) << false << true;
        // The same midpoints with a minus sign, where rounding away from zero and rounding upwards
        // part ways.
        QTest::newRow("halves of a thousandth below zero")
            << with(doc("credit_note", "paid", -3.0005, -0.0005), [](BoundDocument &d) {
                   d.paid = QStringLiteral("-3.0005");
                   d.cost = QStringLiteral("-1.0005");
                   d.deposit = QStringLiteral("-0.0005");
               }) << true << true;
        QTest::newRow("a credit note on the half") << doc("credit_note", "paid", 2.0005, 0.5005) << false << true;
        // 0.1 + 0.2 gives 0.30000000000000004, and taking 0.3 away leaves about 5.55e-17 as the
        // tax. That tiny figure is written out in plain decimals below, since a text with an
        // exponent is expected to be read back from the row.
        QTest::newRow("a sum that is not its decimal")
            << with(doc("invoice", "partial", 0.1 + 0.2, 0.1 + 0.2 - 0.3), [](BoundDocument &d) {
                   d.paid = QStringLiteral("0.30000000000000004");
                   d.others = QStringLiteral("0.000000000000000055511151231257827");
               }) << false << true;
        // The grand total and the paid text have the same digits, but the compiler reads one and
        // the other is read at run time. If the two readings differ in the last bit, both ways of
        // keeping the totals must still treat it alike.
        QTest::newRow("texts read otherwise than their nearest double")
            << with(doc("receipt", "paid", 2571.5806876399702, 434.14539124209267), [](BoundDocument &d) {
                   d.paid = QStringLiteral("2571.5806876399702");
                   d.cost = QStringLiteral("2967.7295787465218");
                   d.deposit = QStringLiteral("726.77269614459226");
                   d.others = QStringLiteral("960.5529063715511");
               }) << true << true;
        // The grand total is 4503599627370496.5 thousandths, just above 2^52, where doubles are a
        // whole unit apart and the half cannot be held. The tax, one thousandth less, lies just
        // below, where it still can.
        QTest::newRow("thousandths about 2^52")
            << with(doc("receipt", "paid", 4503599627370.4965, 4503599627370.4955), [](BoundDocument &d) {
                   d.paid = QStringLiteral("4503599627370.4965");
               }) << false << true;
        // About 10^18 thousandths: past the point where a double holds each whole number, yet
        // still within a signed 64-bit integer.
        QTest::newRow("thousandths past 2^52") << doc("invoice", "paid", 999999999999999.5, 7000000000000.25) << false
                                               << true;
        // 200 paid against a total of 116, so the total less what was paid is 84 below zero.
        QTest::newRow("paid past the total") << with(sale, [](BoundDocument &d) { d.paid = QStringLiteral("200"); })
                                             << false << true;
        // Both sides sit on 0.001 at once: that much is paid, and 0.002 less 0.001 leaves that
        // much owed.
        QTest::newRow("paid on the threshold")
            << with(doc("invoice", "partial", 0.002), [](BoundDocument &d) { d.paid = QStringLiteral("0.001"); })
            << false << true;
        // The paid text is the next double above 0.001, the smallest step that can cross the
        // threshold.
        QTest::newRow("paid just past the threshold")
            << with(doc("invoice", "partial", 0.0011), [](BoundDocument &d) { d.paid = QStringLiteral("0.0010000000000000002"); })
            << true << true;
        // 4.999 is not exact in binary, so 5 less 4.999 comes out a hair away from 0.001. The
        // outcome depends on doing the subtraction in the same way as the triggers.
        QTest::newRow("owed on the threshold")
            << with(doc("invoice", "partial", 5), [](BoundDocument &d) { d.paid = QStringLiteral("4.999"); }) << false
            << true;
        QTest::newRow("nothing paid") << with(doc("invoice", "unpaid", 5), [](BoundDocument &d) { d.paid = QStringLiteral("0"); })
                                      << true << true;
        QTest::newRow("void") << doc("invoice", "void", 88.88, 8.88) << false << true;
        QTest::newRow("no tax") << doc("receipt", "paid", 50, 0) << false << true;
        QTest::newRow("tax on its threshold") << doc("receipt", "paid", 50, 0.0001) << false << true;
        // The next double above 0.0001, so this row and the one before differ by the least amount
        // possible.
        QTest::newRow("tax just past its threshold") << doc("receipt", "paid", 50, 0.00010000000000000002) << true << true;
        QTest::newRow("deferred")
            << with(sale, [](BoundDocument &d) { d.deferred = QStringLiteral("plan-1"); }) << false << true;
        QTest::newRow("a wallet top-up")
            << with(sale, [](BoundDocument &d) { d.wallet = QStringLiteral("1"); }) << false << true;
        QTest::newRow("a receipt repaying debt")
            << with(sale, [](BoundDocument &d) { d.repayment = QStringLiteral("1"); }) << true << true;
        // The same mark as on the receipt above, on another kind, to show whether the kind is
        // looked at together with the mark.
        QTest::newRow("an invoice marked as repaying debt")
            << with(doc("invoice", "unpaid", 70, 7), [](BoundDocument &d) { d.repayment = QStringLiteral("1"); })
            << false << true;
        // The kinds of `kKinds` apart from receipt, which the rows above use. Their status is
        // unpaid while the paid text still holds the full amount, so status and figure disagree on
        // purpose of the helper's defaults.
        for (const char *kind : {"quote", "delivery_note", "purchase_order", "proforma_invoice", "financial_statement",
                                 "grn", "payment_voucher", "debit_note", "invoice", "credit_note"})
            QTest::newRow(kind) << doc(kind, "unpaid", 230.5, 30.5) << false << true;
        // A kind that is not in `kKinds`, for the branch that takes whatever is not recognised.
        QTest::newRow("another kind, paid") << doc("statement", "paid", 12.5) << false << true;
        QTest::newRow("another kind, unpaid") << doc("statement", "unpaid", 12.5) << false << true;
        QTest::newRow("no payment method") << with(sale, [](BoundDocument &d) { d.method.clear(); }) << false << true;
        // One millisecond before 11:00, so rounding the seconds up would push it into the next
        // quarter.
        QTest::newRow("stamped with milliseconds")
            << with(sale, [](BoundDocument &d) { d.created = QStringLiteral("2026-06-01T10:59:59.999Z"); }) << false
            << true;
        // Exactly on a boundary between two quarters, where an off-by-one in the comparison would
        // show.
        QTest::newRow("stamped on the quarter")
            << with(sale, [](BoundDocument &d) { d.created = QStringLiteral("2026-06-01T10:45:00Z"); }) << true << true;
        // Stamps that stray from the usual form: a space for the T, an offset, two digits of
        // fraction, no zone, a month of one digit, and nothing at all. They are still expected to
        // be summed from the bound values.
        for (const char *stamp : {"2026-06-01 10:00:00", "2026-06-01T10:00:00+03:00", "2026-06-01T10:00:00.12Z",
                                  "2026-06-01T10:00:00", "2026-6-01T10:00:00Z", ""})
            QTest::newRow(qPrintable(QStringLiteral("stamped \"%1\"").arg(QLatin1String(stamp))))
                << with(sale, [stamp](BoundDocument &d) { d.created = QString::fromLatin1(stamp); }) << false << true;
        // Texts in a form not followed: the row is read back.
        QTest::newRow("paid written with an exponent")
            << with(doc("invoice", "partial", 0.5), [](BoundDocument &d) { d.paid = QStringLiteral("1.0000000000000001e-05"); })
            << false << false;
        QTest::newRow("a cost not a number")
            << with(sale, [](BoundDocument &d) { d.cost = QStringLiteral("n/a"); }) << true << false;
        // The longest texts that are summed above have 17 significant digits; this one has 19.
        QTest::newRow("a cost of 19 digits")
            << with(sale, [](BoundDocument &d) { d.cost = QStringLiteral("12.34567890123456789"); }) << false << false;
        QTest::newRow("a wallet flag that is a word")
            << with(sale, [](BoundDocument &d) { d.wallet = QStringLiteral("yes"); }) << false << false;
    }
    void totalsSummedFromTheBoundValuesAreTheTriggers()
    {
        // The same three inserts are run twice from the same starting state, first with the
        // triggers on and then with the writer, and the two sets of totals are compared as text.
        QFETCH(BoundDocument, doc);
        QFETCH(bool, held);
        QFETCH(bool, summed);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QString error;
        // Twelve documents give each kind in `kKinds` a row and the first kind a second one, so
        // the bound documents join existing totals and do not just start new ones.
        if (held)
            for (int n = 0; n < 12; ++n)
                QVERIFY2(fresh->saveDocument(documentOf(n), false, &error), qPrintable(error));
        // The same document twice, and a sibling of another quarter.
        BoundDocument sibling = doc;
        sibling.created = QStringLiteral("2026-06-01T11:07:00Z");
        // The repeated document makes the second insert add to a row the first has made, where a
        // slip in adding up would show.
        const QList<std::pair<QString, BoundDocument>> written{
            {QStringLiteral("bound-1"), doc}, {QStringLiteral("bound-2"), doc}, {QStringLiteral("bound-3"), sibling}};
        // As the triggers move the totals.
        QStringList byTriggers;
        {
            // This scope must roll back before the next one starts; otherwise the second run would
            // meet the first run's documents under the same ids.
            WriteScope scope(*fresh);
            QVERIFY(scope.began());
            for (const auto &[id, d] : written) {
                insertBound(scope.connection(), d, id, nullptr);
                if (QTest::currentTestFailed()) return;
            }
            byTriggers = totalsOf(scope.connection());
        }
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        sqlite3 *db = scope.connection();
        RunningTotalsAsWritten totals(db, kTenant);
        QVERIFY2(totals.begin(&error), qPrintable(error));
        for (const auto &[id, d] : written) {
            insertBound(db, d, id, &totals);
            if (QTest::currentTestFailed()) return;
        }
        // Equal totals cannot tell which way they were reached, so the count is checked too: 3
        // when the bound values were used, 0 when the rows were read back.
        QCOMPARE(totals.summedFromBound(), summed ? int(written.size()) : 0);
        QVERIFY2(totals.finish(&error), qPrintable(error));
        const QStringList kept = totalsOf(db);
        // The triggers' definitions are part of both lists, so this also requires finish() to have
        // put them back as they were.
        QCOMPARE(kept, byTriggers);
        // A second judge that depends on neither the triggers nor the writer. It overwrites the
        // tables, so `kept` had to be read first.
        QVERIFY2(rebuildRunningTotals(db, kTenant, &error), qPrintable(error));
        QCOMPARE(totalsOf(db), kept);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file must be included after the
// class because its Q_OBJECT stands in a .cpp.
QTEST_GUILESS_MAIN(TestRunningTotalsAsWritten)
#include "tst_runningtotalsaswritten.moc"
