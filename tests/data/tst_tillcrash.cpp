// A till that dies mid-sale loses nothing and keeps nothing half-written: a
// child process posts sales in a loop and is killed with SIGKILL at random
// moments; after each kill the vault opens clean, every number the child saw
// committed is stored exactly once, every stored sale has its stock movement,
// and the stock equals the start less the units sold.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;

class TestTillCrash : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLosesNothing();
    void killedWriterNumbersNeverComeBack_data();
    void killedWriterNumbersNeverComeBack();
};

namespace {

qint64 sequenceOf(const QString &number)
{
    return number.section(QLatin1Char('-'), -1).toLongLong();
}

} // namespace

void TestTillCrash::killedWriterLosesNothing()
{
    constexpr double kStartStock = 100000;
    const QString productId = QStringLiteral("crash-product");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    InventoryItem item;
    item.id = productId;
    item.tenant_id = tenant;
    item.name = QStringLiteral("Soda 500ml");
    item.unit_price = 60;
    item.stock_qty = kStartStock;
    QVERIFY(fresh->saveInventoryItem(item, false));
    fresh->close();

    QStringList printed;
    QRandomGenerator rng(20261217); // fixed seed: the same kill moments every run
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(TILL_CRASH_WRITER), {fresh.folder(), productId});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
        // Let it commit a few sales, then kill it at a random moment.
        QVERIFY(writer.waitForReadyRead(15000));
        QTest::qWait(int(rng.bounded(20, 250)));
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(5000));
        // Only whole lines were flushed after a commit.
        const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty() && !line.endsWith('\r')) printed.append(QString::fromUtf8(line));
        }
        if (!lines.isEmpty() && !lines.last().isEmpty()) printed.removeLast(); // a cut-off last line

        fresh.recreate();
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QString detail;
        QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));

        const auto docs = fresh->listDocuments(tenant, QString());
        QHash<QString, int> stored;
        for (const FinancialDocument &d : docs) stored[d.doc_number] += 1;
        for (const QString &number : std::as_const(printed))
            QVERIFY2(stored.value(number) == 1, qPrintable(number + QStringLiteral(" is not stored exactly once")));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) QCOMPARE(it.value(), 1);

        // Every sale came with its stock row and its document row in the
        // outbox (two per sale), and the stock below matches the sales.
        QCOMPARE(fresh->pendingOutboxCount(tenant), 2 * int(docs.size()));
        double stock = -1;
        for (const InventoryItem &i : fresh->listInventoryItems(tenant, false))
            if (i.id == productId) stock = i.stock_qty;
        QCOMPARE(stock, kStartStock - double(docs.size()));
        fresh->close();
    }
    QVERIFY(printed.size() > 6);
}

void TestTillCrash::killedWriterNumbersNeverComeBack_data()
{
    QTest::addColumn<bool>("restoreOlderSnapshot");
    QTest::addRow("after the kill") << false;
    QTest::addRow("after a restore from a snapshot older than the sales") << true;
}

// Numbers are reserved in blocks, so a till killed inside a block leaves the
// record above what it sold: the next start numbers above every receipt the
// killed till printed, also when the vault comes back from a snapshot taken
// before any of them.
void TestTillCrash::killedWriterNumbersNeverComeBack()
{
    QFETCH(bool, restoreOlderSnapshot);
    const QString productId = QStringLiteral("crash-product");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    InventoryItem item;
    item.id = productId;
    item.tenant_id = tenant;
    item.name = QStringLiteral("Soda 500ml");
    item.unit_price = 60;
    item.stock_qty = 100000;
    QVERIFY(fresh->saveInventoryItem(item, false));
    QVERIFY(fresh->createRecoverySnapshot());
    fresh->close();

    QProcess writer;
    writer.start(QStringLiteral(TILL_CRASH_WRITER), {fresh.folder(), productId});
    QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
    QStringList printed;
    while (printed.size() < 3 && writer.waitForReadyRead(15000)) {
        while (writer.canReadLine()) printed << QString::fromUtf8(writer.readLine()).trimmed();
    }
    writer.kill(); // SIGKILL
    QVERIFY(writer.waitForFinished(5000));
    while (writer.canReadLine()) printed << QString::fromUtf8(writer.readLine()).trimmed();
    QVERIFY(printed.size() >= 3);
    qint64 highest = 0;
    for (const QString &number : std::as_const(printed)) highest = std::max(highest, sequenceOf(number));

    if (restoreOlderSnapshot) {
        // The database file is damaged: the next open sets it aside and goes
        // back to the snapshot, which holds none of the sales.
        QFile db(fresh.path(QStringLiteral("solvanta_vault.db")));
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.size() > 8192);
        db.seek(4096);
        db.write(QByteArray(int(db.size()) - 4096, '\xa5'));
        db.close();
    }
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(fresh->takeRecoveryReport().recovered, restoreOlderSnapshot);
    if (restoreOlderSnapshot) QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(0));

    FinancialDocument doc;
    doc.tenant_id = tenant;
    doc.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = item;
    line.qty = 1;
    QString error;
    QVERIFY2(fresh->postTillSale(doc, {line}, &error), qPrintable(error));
    QVERIFY2(sequenceOf(doc.doc_number) > highest,
             qPrintable(doc.doc_number + QStringLiteral(" after ") + printed.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestTillCrash)
#include "tst_tillcrash.moc"
