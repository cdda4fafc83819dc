// A catalogue CSV of 1,000,000 products in the export's own layout, read and
// written into a fresh vault as the inventory page's import does, by this
// program started again as a child under `ulimit -v` 1.5 GiB (the child sets
// the limit on itself, so the test runner is not limited). The products are
// stored whole or the import is refused by name with nothing stored, and the
// child comes back alive either way. (Under the sanitizers, which map their
// whole heap up front, no limit is set: the child stores a fifth as many whole.)
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/CatalogueCsv.h"
#include "services/interchange/DelimitedText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cstdio>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr rlim_t kAddressSpace = rlim_t(1536) * 1024 * 1024;
#ifdef __SANITIZE_ADDRESS__
// The sanitizers map their heap up front, so no limit can be set, and a
// million products there take minutes and gigabytes beside the other tests:
// the child stores a fifth of them whole.
constexpr int kProducts = 200000;
#else
constexpr int kProducts = 1000000;
#endif

// Written a line at a time: the file is never held whole here.
bool writeCatalogue(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(kCatalogueCsvHeader);
    f.write("\n");
    QByteArray lines;
    for (int i = 0; i < kProducts; ++i) {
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

// The child: limits its own address space, then reads and writes the file.
int runChild(const QString &path)
{
#ifndef __SANITIZE_ADDRESS__
    rlimit as{kAddressSpace, kAddressSpace};
    if (::setrlimit(RLIMIT_AS, &as) != 0) return 3;
#endif
    FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) return 4;
    const QString tenant = fresh->currentTenantId();
    QString error;
    CatalogueImportResult result;
    {
        const CatalogueFileRead read = readCatalogueFile(path, QStringLiteral("KES"));
        if (!read.problems.isEmpty()) error = read.problems.join(QLatin1Char('\n'));
        else if (!fresh->importInventoryItems(tenant, read.rows, &result, &error) && error.isEmpty())
            error = QStringLiteral("refused without a reason");
    }
    const std::shared_ptr<const CatalogueSnapshot> snap = fresh->catalogueSnapshot(tenant);
    const QJsonObject out{{QStringLiteral("error"), error},
                          {QStringLiteral("added"), result.added},
                          {QStringLiteral("stored"), double(snap->rows.size())},
                          {QStringLiteral("has_last"), snap->byBarcode.contains(QStringLiteral("6%1").arg(kProducts - 1, 12, 10, QLatin1Char('0')))}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

class TestCatalogueImportMemory : public QObject {
    Q_OBJECT

private slots:
    void aMillionProductsStoredWholeOrRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("million.csv"));
        QVERIFY(writeCatalogue(path));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANTA_CATALOGUE_MEMORY_FILE"), path);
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
            QCOMPARE(r.value(QStringLiteral("added")).toInt(), kProducts);
            QCOMPARE(r.value(QStringLiteral("stored")).toInt(), kProducts);
            QVERIFY(r.value(QStringLiteral("has_last")).toBool());
        } else {
            // Refused by what it is, with nothing stored.
            QVERIFY2(error.contains(QStringLiteral("needs more memory than this computer has free")) ||
                         error.startsWith(QStringLiteral("Writing these %1 products needs about")
                                              .arg(QLocale(QLocale::English).toString(kProducts))),
                     qPrintable(error));
            QCOMPARE(r.value(QStringLiteral("stored")).toInt(), 0);
        }
    }
};

int main(int argc, char **argv)
{
    const QByteArray path = qgetenv("SOLVANTA_CATALOGUE_MEMORY_FILE");
    QCoreApplication app(argc, argv);
    if (!path.isEmpty()) return runChild(QString::fromUtf8(path));
    // The products take minutes under the sanitizers: the child's own
    // wait bounds the test, not Qt Test's five minutes.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    TestCatalogueImportMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_catalogueimportmemory.moc"
