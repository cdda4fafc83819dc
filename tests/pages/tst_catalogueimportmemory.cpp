// A catalogue CSV of 1,000,000 products in the export's own layout, and a
// product workbook of a worksheet's most rows (1,048,575), read and written
// into a fresh vault as the inventory page's import does (the file read once
// to count its rows, then again a batch at a time as the rows are written),
// by this program started again as a child under `ulimit -v` 1.5 GiB (the
// child sets the limit on itself, so the test runner is not limited). The
// products are stored whole or the import is refused by name with nothing
// stored, and the child comes back alive either way. (Under the sanitizers,
// which map their whole heap up front, no limit is set: the child stores a
// fifth as many whole.) Imported as the page does it, beside the till under
// 2 GiB, the catalogue's copy is read again after it: the child lives on
// with every product stored, and a copy that could not be read again for
// want of memory is said so, the copy as it was serving meanwhile.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/CatalogueCsv.h"
#include "services/interchange/DelimitedText.h"
#include "vault/WorkerMemory.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr rlim_t kAddressSpace = rlim_t(1536) * 1024 * 1024;
// The page's own path, the catalogue read again after the import.
constexpr rlim_t kPageAddressSpace = rlim_t(2048) * 1024 * 1024;
#ifdef __SANITIZE_ADDRESS__
// The sanitizers map their heap up front, so no limit can be set, and a
// million products there take minutes and gigabytes beside the other tests:
// the child stores a fifth of them whole.
constexpr int kProducts = 200000;
constexpr int kWorkbookProducts = 200000;
#else
constexpr int kProducts = 1000000;
constexpr int kWorkbookProducts = 1048575;
#endif

// Written a line at a time: the file is never held whole here.
bool writeCatalogue(const QString &path, int products)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(kCatalogueCsvHeader);
    f.write("\n");
    QByteArray lines;
    for (int i = 0; i < products; ++i) {
        lines += QStringLiteral("\"S%1\",\"6%2\",\"Product %1\",\"pcs\",%3,10,%4,%5,16,\"yes\",\"Aisle %6\","
                                "\"Inventory\",\"\"\n")
                     .arg(i)
                     .arg(i, 12, 10, QLatin1Char('0'))
                     .arg(i % 500)
                     .arg(csvNumber(50.0 + i % 900))
                     .arg(csvNumber(30.0 + i % 600))
                     .arg(i % 40)
                     .toUtf8();
        if (lines.size() > (1 << 20)) {
            if (f.write(lines) != lines.size()) return false;
            lines.clear();
        }
    }
    return f.write(lines) == lines.size();
}

// A product workbook of one sheet: a header and `products` rows of name,
// SKU and price, written by Python's zipfile a block of rows at a time.
bool writeWorkbook(const QString &path, int products)
{
    const QString script = QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/make_product_workbook.py");
    QProcess python;
    python.start(QStringLiteral("python3"), {script, path, QString::number(products)});
    return python.waitForFinished(600000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The child: limits its own address space, then reads and writes the file
// as the inventory page does.
int runChild(const QString &path, bool besideTheTill)
{
#ifndef __SANITIZE_ADDRESS__
    const rlim_t limit = besideTheTill ? kPageAddressSpace : kAddressSpace;
    rlimit as{limit, limit};
    if (::setrlimit(RLIMIT_AS, &as) != 0) return 3;
#else
    Q_UNUSED(kPageAddressSpace);
#endif
    FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) return 4;
    const QString tenant = fresh->currentTenantId();
    QStringList told; // what the window would show
    listenForOutOfMemory(*fresh.get(), fresh.get(), [&told](const QString &text) { told << text; });
    auto later = std::make_shared<CatalogueImportJob>();
    CatalogueImportJob &job = *later;
    {
        CatalogueFileRead read = openCatalogueFile(path, QStringLiteral("KES"));
        if (!read.problems.isEmpty()) {
            job.error = read.problems.join(QLatin1Char('\n'));
        } else {
            job.tenantId = tenant;
            job.fileName = QFileInfo(path).fileName();
            job.rows = std::move(read.batches);
            job.total = read.rowCount;
            read = CatalogueFileRead();
            if (besideTheTill) {
                // As the page: on the worker beside the till, the catalogue's
                // copy read again there, and the page's list read after the
                // notices (once the window's thread is back in its loop).
                QEventLoop loop;
                bool ended = false;
                if (!fresh->importInventoryStreamLater(later, [&] {
                        ended = true;
                        loop.quit();
                    })) {
                    if (job.error.isEmpty()) job.error = QStringLiteral("not started");
                } else if (!ended) {
                    loop.exec();
                }
                if (job.error.isEmpty() && !job.imported)
                    job.error = QStringLiteral("refused without a reason");
            } else if (!fresh->importInventoryStream(job) && job.error.isEmpty()) {
                job.error = QStringLiteral("refused without a reason");
            }
        }
    }
    qint64 shown = -1;
    if (besideTheTill) {
        shown = qint64(fresh->catalogueSnapshot(tenant)->rows.size());
        QCoreApplication::processEvents();
    }
    // Counted in the file: the catalogue's own copy is not what is tested here.
    qint64 stored = -1;
    bool hasLast = false;
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(fresh->databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*), sum(sku = ?1) FROM inventory_items WHERE tenant_id = ?2;", -1,
                                   &q, nullptr) == SQLITE_OK) {
                const QByteArray last = QStringLiteral("S%1").arg(job.total.load() - 1).toUtf8();
                const QByteArray t = tenant.toUtf8();
                sqlite3_bind_text(q, 1, last.constData(), int(last.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(q, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(q) == SQLITE_ROW) {
                    stored = sqlite3_column_int64(q, 0);
                    hasLast = sqlite3_column_int64(q, 1) == 1;
                }
            }
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QJsonObject out{{QStringLiteral("error"), job.error},
                          {QStringLiteral("added"), job.result.added},
                          {QStringLiteral("total"), double(job.total.load())},
                          {QStringLiteral("stored"), double(stored)},
                          {QStringLiteral("has_last"), hasLast},
                          {QStringLiteral("shown"), double(shown)},
                          {QStringLiteral("told"), told.join(QLatin1Char('\n'))},
                          {QStringLiteral("peak_mib"), double(usage.ru_maxrss) / 1024.0}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

class TestCatalogueImportMemory : public QObject {
    Q_OBJECT

private slots:
    void aLargeFileStoredWholeOrRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("besideTheTill");
        QTest::addRow("catalogue CSV") << QStringLiteral("million.csv") << false;
        QTest::addRow("product workbook of a sheet's most rows") << QStringLiteral("caprows.xlsx") << false;
        QTest::addRow("catalogue CSV as the page imports it") << QStringLiteral("million.csv") << true;
    }
    void aLargeFileStoredWholeOrRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, besideTheTill);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(fileName);
        const bool workbook = fileName.endsWith(QLatin1String(".xlsx"));
        const int products = workbook ? kWorkbookProducts : kProducts;
        QVERIFY(workbook ? writeWorkbook(path, products) : writeCatalogue(path, products));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANTA_CATALOGUE_MEMORY_FILE"), path);
        if (besideTheTill)
            env.insert(QStringLiteral("SOLVANTA_CATALOGUE_MEMORY_BESIDE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForFinished(1800000), "the child did not come back from the import");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().right(4000).constData());
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        const QJsonObject r = QJsonDocument::fromJson(lines.last()).object();
        QVERIFY2(!r.isEmpty(), lines.last().constData());
        const QString error = r.value(QStringLiteral("error")).toString();
        if (error.isEmpty()) {
            QCOMPARE(r.value(QStringLiteral("total")).toInt(), products);
            QCOMPARE(r.value(QStringLiteral("added")).toInt(), products);
            QCOMPARE(r.value(QStringLiteral("stored")).toInt(), products);
            QVERIFY(r.value(QStringLiteral("has_last")).toBool());
            if (besideTheTill) {
                // The list shows every product, or memory ran out reading it
                // again: then the window is told, and the copy as it was
                // (none, in this fresh vault) serves.
                const QString told = r.value(QStringLiteral("told")).toString();
                if (told.isEmpty()) {
                    QCOMPARE(r.value(QStringLiteral("shown")).toInt(), products);
                } else {
                    QCOMPARE(told, QStringLiteral(
                                       "Reading the catalogue again needs more memory than this computer "
                                       "has free; every product is stored, but the till and the stock "
                                       "list do not show them all."));
                    QCOMPARE(r.value(QStringLiteral("shown")).toInt(), 0);
                }
                qInfo("%s as the page imports it: the list %s", qPrintable(fileName),
                      told.isEmpty() ? "read again whole" : "kept as it was (memory ran out)");
            }
        } else {
            // Refused by what it is, naming the file, with nothing stored.
            const QString count = QLocale(QLocale::English).toString(products);
            QVERIFY2(error.startsWith(QStringLiteral("%1: reading this file needs more memory").arg(fileName)) ||
                         error.startsWith(QStringLiteral("Importing the %1 products of %2 needs about")
                                              .arg(count, fileName)),
                     qPrintable(error));
            QCOMPARE(r.value(QStringLiteral("stored")).toInt(), 0);
        }
        qInfo("%s: %s, peak %.0f MiB", qPrintable(fileName),
              error.isEmpty() ? "stored whole" : qPrintable(QStringLiteral("refused (%1)").arg(error)),
              r.value(QStringLiteral("peak_mib")).toDouble());
    }
};

int main(int argc, char **argv)
{
    const QByteArray path = qgetenv("SOLVANTA_CATALOGUE_MEMORY_FILE");
    QCoreApplication app(argc, argv);
    if (!path.isEmpty())
        return runChild(QString::fromUtf8(path),
                        qEnvironmentVariableIsSet("SOLVANTA_CATALOGUE_MEMORY_BESIDE"));
    // The products take minutes under the sanitizers: the child's own
    // wait bounds the test, not Qt Test's five minutes.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    TestCatalogueImportMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_catalogueimportmemory.moc"
