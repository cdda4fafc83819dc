// A document number printed on a receipt is never given out again: not after
// a restore from an older snapshot, not when a stored number lies outside the
// series; and a number that cannot be recorded is not committed.
#include "FreshVault.h"
#include "NumberedSeries.h"
#include "SqliteProbe.h"
#include "VaultFileKit.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CartLine.h"
#include "records/LedgerAccounts.h"
#include "records/Plans.h"
#include "records/CashModules.h"
#include "records/Products.h"
#include "records/ZReport.h"
#include "records/Documents.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;
using solvanta::test::issueNumbered;
using solvanta::test::removeNumbered;

namespace {

const QString kTenant = QStringLiteral("t-numbers");

InventoryItem bread()
{
    InventoryItem item;
    item.id = QStringLiteral("bread");
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Bread 400g");
    item.unit_price = 65;
    item.stock_qty = 1000;
    return item;
}

QString sell(VaultDatabase &v, QString *error = nullptr)
{
    CartLine line;
    line.item = bread();
    line.qty = 1;
    FinancialDocument doc;
    doc.tenant_id = kTenant;
    doc.payment_method = QStringLiteral("Cash");
    return v.postTillSale(doc, {line}, error) ? doc.doc_number : QString();
}

} // namespace

class TestIssuedNumbers : public QObject {
    Q_OBJECT

private slots:
    void restoredVaultNumbersAboveWhatWasPrinted();
    void numbersOutsideTheSeriesArePassedOver_data();
    void numbersOutsideTheSeriesArePassedOver();
    void numberingGrowsADigitAcrossAReopen();
    void saleWhoseNumberCannotBeRecordedIsNotSaved();
    void numbersAreReservedInBlocks();
    void deletingTheNewestNeverBringsItsNumberBack_data();
    void deletingTheNewestNeverBringsItsNumberBack();
    void theDatabaseMarksEveryNumberItCommits_data();
    void theDatabaseMarksEveryNumberItCommits();
};

void TestIssuedNumbers::restoredVaultNumbersAboveWhatWasPrinted()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    QVERIFY(fresh->saveInventoryItem(bread(), false));
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-0001"));
    QVERIFY(fresh->createRecoverySnapshot());
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-0002"));
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-0003"));
    fresh->close();
    // The snapshot the close took is lost too: the newest left is the older one.
    const QString newest = fresh.path(QStringLiteral("snapshots/vault_snapshot_1.db"));
    for (const QString &suffix : {QString(), QStringLiteral(".sha256"), QStringLiteral(".stamp")})
        QFile::remove(newest + suffix);
    QCOMPARE(QFileInfo(fresh.path(QStringLiteral("solvanta_vault.numbers"))).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);

    // The last two receipts now live only in the damaged copy.
    solvanta::test::damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), false);
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 16), QTime(10, 0), Qt::UTC));
    QVERIFY(fresh->takeRecoveryReport().recovered);
    const auto docs = fresh->listDocuments(kTenant, QString());
    QCOMPARE(docs.size(), std::size_t(1));
    QCOMPARE(docs.front().doc_number, QStringLiteral("RCP-202601-0001"));
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-0004"));
    QCOMPARE(fresh->nextDocumentNumber(kTenant, QStringLiteral("receipt")),
             QStringLiteral("RCP-202601-0005"));
}

void TestIssuedNumbers::numbersOutsideTheSeriesArePassedOver_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A series grows a digit when it needs one; only a number too long to
    // count is passed over.
    QTest::addRow("fifteen nines") << "RCP-202601-999999999999999"
                                   << "RCP-202601-1000000000000000"
                                   << "RCP-202601-1000000000000001";
    QTest::addRow("ten digits") << "RCP-202601-1000000000"
                                << "RCP-202601-1000000001"
                                << "RCP-202601-1000000002";
    QTest::addRow("too long for an integer") << "RCP-202601-123456789012345678901234567890"
                                             << "RCP-202601-0008"
                                             << "RCP-202601-0009";
    QTest::addRow("the last nine-digit number") << "RCP-202601-999999998"
                                                << "RCP-202601-999999999"
                                                << "RCP-202601-1000000000";
}

// One stored number that does not fit the series (typed in, imported) made
// every later sale fail on the unique number.
void TestIssuedNumbers::numbersOutsideTheSeriesArePassedOver()
{
    QFETCH(QString, stored);
    QFETCH(QString, first);
    QFETCH(QString, second);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    QVERIFY(fresh->saveInventoryItem(bread(), false));
    {
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(
            probe.exec(QStringLiteral("INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, "
                                      "created_at, updated_at) VALUES ('old-7', 't-numbers', 'receipt', "
                                      "'RCP-202601-0007', 'paid', '2026-01-01', '2026-01-01');")));
        QVERIFY(
            probe.exec(QStringLiteral("INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, "
                                      "created_at, updated_at) VALUES ('odd', 't-numbers', 'receipt', '%1', "
                                      "'paid', '2026-01-01', '2026-01-01');")
                           .arg(stored)));
    }
    QString error;
    QCOMPARE(sell(*fresh, &error), first);
    QCOMPARE(error, QString());
    QCOMPARE(sell(*fresh, &error), second);
    QCOMPARE(error, QString());
}

// After RCP-...-999999999 the series goes on with ten digits, and keeps
// going after the vault is closed and opened again (the record of issued
// numbers holds the longer number too).
void TestIssuedNumbers::numberingGrowsADigitAcrossAReopen()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    QVERIFY(fresh->saveInventoryItem(bread(), false));
    {
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(probe.exec(QStringLiteral(
            "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, created_at, updated_at) "
            "VALUES ('top', 't-numbers', 'receipt', 'RCP-202601-999999999', 'paid', '2026-01-01', "
            "'2026-01-01');")));
    }
    QString error;
    QCOMPARE(sell(*fresh, &error), QStringLiteral("RCP-202601-1000000000"));
    QCOMPARE(error, QString());
    fresh->close();
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 16), QTime(10, 0), Qt::UTC));
    QCOMPARE(sell(*fresh, &error), QStringLiteral("RCP-202601-1000000001"));
    QCOMPARE(error, QString());
    // The record alone carries the series on when the newest sales are gone.
    {
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM documents WHERE doc_number LIKE 'RCP-202601-1%';")));
    }
    fresh->close();
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 16), QTime(10, 0), Qt::UTC));
    QCOMPARE(sell(*fresh, &error), QStringLiteral("RCP-202601-1000000002"));
    QCOMPARE(error, QString());
}

// The record of numbers is written before the sale commits; a record that
// cannot be written (here a folder stands in its place) keeps the sale out of
// the vault, so a printed number is always on record.
void TestIssuedNumbers::saleWhoseNumberCannotBeRecordedIsNotSaved()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(bread(), false));
    QVERIFY(QDir().mkpath(fresh.path(QStringLiteral("solvanta_vault.numbers/blocker"))));
    QString error;
    QCOMPARE(sell(*fresh, &error), QString());
    QCOMPARE(error, QStringLiteral("The sale could not be saved to the vault."));
    QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(0));
    {
        SqliteProbe probe(fresh->databasePath());
        QCOMPARE(probe.value(QStringLiteral("SELECT stock_qty FROM inventory_items WHERE id = 'bread';")),
                 QStringLiteral("1000.0"));
    }
    QVERIFY(QDir(fresh.path(QStringLiteral("solvanta_vault.numbers"))).removeRecursively());
    QVERIFY(!sell(*fresh).isEmpty());
    QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(1));
}

namespace {

// The newest readable slot of the number record: {tenant: {series: top}}.
QJsonObject numberRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    qint64 newest = 0;
    QJsonObject record;
    for (int slot = 0; slot < 2; ++slot) {
        file.seek(slot * 64 * 1024);
        const QByteArray bytes = file.read(64 * 1024);
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) continue;
        const QList<QByteArray> header = bytes.left(end).split(' ');
        if (header.size() != 4 || header[1].toLongLong() <= newest) continue;
        newest = header[1].toLongLong();
        record = QJsonDocument::fromJson(bytes.mid(end + 1, header[2].toLongLong())).object();
    }
    return record;
}

qint64 recordedTop(const QString &path)
{
    return qint64(numberRecord(path).value(kTenant).toObject().value(QStringLiteral("RCP")).toDouble());
}

} // namespace

// One flushed write of the record reserves a block of numbers: the sales
// inside it leave the record alone, the first sale past it records the next
// block (and fails when that cannot be recorded), and a clean close lowers the
// record to the last number sold, so the next start goes on without a gap.
void TestIssuedNumbers::numbersAreReservedInBlocks()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    QVERIFY(fresh->saveInventoryItem(bread(), false));
    const QString record = fresh.path(QStringLiteral("solvanta_vault.numbers"));
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-0001"));
    const qint64 top = recordedTop(record);
    QVERIFY2(top > 2, qPrintable(QString::number(top)));
    QFile before(record);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray written = before.readAll();
    before.close();
    for (qint64 n = 2; n <= top; ++n)
        QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-%1").arg(n, 4, 10, QLatin1Char('0')));
    QFile after(record);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), written); // no write inside the block
    after.close();

    // The first number past the block needs the record: without it, no sale.
    QVERIFY(QFile::remove(record));
    QVERIFY(QDir().mkpath(record + QStringLiteral("/blocker")));
    QString error;
    QCOMPARE(sell(*fresh, &error), QString());
    QCOMPARE(error, QStringLiteral("The sale could not be saved to the vault."));
    QVERIFY(QDir(record).removeRecursively());
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-%1").arg(top + 1, 4, 10, QLatin1Char('0')));
    QVERIFY(recordedTop(record) > top + 1);

    fresh->close();
    QCOMPARE(recordedTop(record), top + 1);
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC));
    QCOMPARE(sell(*fresh), QStringLiteral("RCP-202601-%1").arg(top + 2, 4, 10, QLatin1Char('0')));
}

namespace {

// A fresh vault on 15 January 2026 with its chart of accounts (the journals
// and bills post to it); an error text when it does not open.
QString openForSeries(FreshVault<VaultDatabase> &fresh)
{
    // The business the sales of these tests are rung in.
    const QString error = fresh.openFor(kTenant);
    if (!error.isEmpty()) return error;
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    fresh->ensureDefaultChartOfAccounts(fresh->currentTenantId());
    return QString();
}

} // namespace

void TestIssuedNumbers::deletingTheNewestNeverBringsItsNumberBack_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QStringList>("numbers"); // first, second, and the one after the second is deleted
    QTest::addRow("fixed assets") << "fixed asset" << QStringList{"AST-0001", "AST-0002", "AST-0003"};
    QTest::addRow("journals") << "journal" << QStringList{"JRN-0001", "JRN-0002", "JRN-0003"};
    QTest::addRow("bills") << "bill"
                           << QStringList{"BILL-202601-0001", "BILL-202601-0002", "BILL-202601-0003"};
    QTest::addRow("Z reports") << "z report" << QStringList{"Z-0001", "Z-0002", "Z-0003"};
    QTest::addRow("a register numbered from its list") << "schedule"
                                                        << QStringList{"REC-SCH-0001", "REC-SCH-0002",
                                                                       "REC-SCH-0003"};
}

// Every series has a high-water mark kept with the vault and raised with the
// number it issues: deleting the newest record never gives its number again,
// not even after the vault is closed and opened.
void TestIssuedNumbers::deletingTheNewestNeverBringsItsNumberBack()
{
    QFETCH(QString, series);
    QFETCH(QStringList, numbers);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(openForSeries(fresh).isEmpty(), qPrintable(fresh.lastError));
    const auto first = issueNumbered(*fresh, series);
    QCOMPARE(first.first, numbers.at(0));
    const auto second = issueNumbered(*fresh, series);
    QCOMPARE(second.first, numbers.at(1));
    QVERIFY(removeNumbered(*fresh, series, second.second));
    fresh->close();
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 16), QTime(10, 0), Qt::UTC));
    QCOMPARE(issueNumbered(*fresh, series).first, numbers.at(2));
}

void TestIssuedNumbers::theDatabaseMarksEveryNumberItCommits_data()
{
    deletingTheNewestNeverBringsItsNumberBack_data();
}

// Whichever way a series is numbered (a document's number seen by the
// database's own trigger, a register's worked out from its list), the
// database's mark of the series stands at the number just committed, so an
// unclean end goes on above it.
void TestIssuedNumbers::theDatabaseMarksEveryNumberItCommits()
{
    QFETCH(QString, series);
    QFETCH(QStringList, numbers);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(openForSeries(fresh).isEmpty(), qPrintable(fresh.lastError));
    const QString tenant = fresh->currentTenantId();
    const auto markOf = [&](const QString &number) {
        // The series' key ends with the number's stem (its text before the digits).
        QString stem = number;
        while (!stem.isEmpty() && stem.back().isDigit())
            stem.chop(1);
        while (stem.endsWith(QLatin1Char('-')))
            stem.chop(1);
        SqliteProbe probe(fresh->databasePath());
        return probe.column(QStringLiteral("SELECT top FROM issued_number_marks WHERE tenant_id = ? AND "
                                           "(series = ? OR series LIKE ?);"),
                            {tenant, stem, QStringLiteral("%:") + stem})
            .join(QLatin1Char(','));
    };
    QCOMPARE(issueNumbered(*fresh, series).first, numbers.at(0));
    QCOMPARE(markOf(numbers.at(0)), QStringLiteral("1"));
    QCOMPARE(issueNumbered(*fresh, series).first, numbers.at(1));
    QCOMPARE(markOf(numbers.at(1)), QStringLiteral("2"));
    const QString receipt = sell(*fresh);
    QVERIFY(!receipt.isEmpty());
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.column(QStringLiteral("SELECT top FROM issued_number_marks WHERE tenant_id = ? AND series = 'RCP';"),
                          {kTenant}),
             QStringList{QString::number(receipt.section(QLatin1Char('-'), -1).toLongLong())});
}

QTEST_GUILESS_MAIN(TestIssuedNumbers)
#include "tst_issuednumbers.moc"
