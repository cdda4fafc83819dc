// A workbook of a shop's books from elsewhere of 1,000,000 rows (customers,
// products and invoices), read and written into a fresh vault as the import
// window does, by this program started again as a child whose address space
// is limited (the child sets the limit on itself, so the test runner is not
// limited): under 1.5 GiB the books are stored whole or refused by name, and
// with the limit brought down to what the child holds once the file is read,
// the import is refused by name. Either way the child comes back alive and a
// refused import leaves the vault as it was. (Under the sanitizers, which map
// their whole heap up front, no limit can be set: the child stores a fifth as
// many rows whole, and the short-memory case does not run.)
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/interchange/AccountingImportReaders.h"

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

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr rlim_t kAddressSpace = rlim_t(1536) * 1024 * 1024;
#ifdef __SANITIZE_ADDRESS__
constexpr int kRows = 200000;
constexpr bool kLimitable = false;
#else
constexpr int kRows = 1000000;
constexpr bool kLimitable = true;
#endif
// Room left under the lowered limit, past what the child holds once it has
// read the file: far less than the import's keys of a million rows.
constexpr qint64 kShortRoom = 48LL * 1024 * 1024;

// The rows of each sheet, as make_accounting_workbook.py shares them.
struct Shares {
    int customers, products, invoices;
};
Shares sharesOf(int rows)
{
    const int customers = rows / 5;
    const int products = (rows - customers) / 2;
    return {customers, products, rows - customers - products};
}

bool writeWorkbook(const QString &path, int rows)
{
    const QString script = QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/make_accounting_workbook.py");
    QProcess python;
    python.start(QStringLiteral("python3"), {script, path, QString::number(rows)});
    return python.waitForFinished(600000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// What the vault file holds, read on a connection of its own: the rows of
// each table and whether the file's last product and invoice are there.
QJsonObject storedRows(const QString &databasePath, const QString &tenant, const Shares &shares)
{
    QJsonObject out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray t = tenant.toUtf8();
        const auto one = [&](const char *sql, const QByteArray &text = QByteArray()) {
            sqlite3_stmt *q = nullptr;
            qint64 value = -1;
            if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(q, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                if (!text.isNull())
                    sqlite3_bind_text(q, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(q) == SQLITE_ROW) value = sqlite3_column_int64(q, 0);
            }
            sqlite3_finalize(q);
            return double(value);
        };
        out.insert(QStringLiteral("customers"), one("SELECT count(*) FROM customers WHERE tenant_id = ?1;"));
        out.insert(QStringLiteral("products"),
                   one("SELECT count(*) FROM inventory_items WHERE tenant_id = ?1;"));
        out.insert(QStringLiteral("documents"), one("SELECT count(*) FROM documents WHERE tenant_id = ?1;"));
        out.insert(QStringLiteral("last_product"),
                   one("SELECT count(*) FROM inventory_items WHERE tenant_id = ?1 AND sku = ?2;",
                       QStringLiteral("SKU-%1").arg(shares.products - 1, 7, 10, QLatin1Char('0')).toUtf8()));
        out.insert(QStringLiteral("last_invoice"),
                   one("SELECT count(*) FROM documents WHERE tenant_id = ?1 AND doc_number = ?2;",
                       QStringLiteral("INV-%1").arg(shares.invoices - 1, 7, 10, QLatin1Char('0')).toUtf8()));
    }
    sqlite3_close(db);
    return out;
}

// The child: limits its own address space, reads the workbook and imports
// it as the import window does. With `short` the limit comes down, once
// the file is read, to what the child holds then and a little more.
int runChild(const QString &path, bool shortOfMemory)
{
    if (kLimitable) {
        rlimit as{kAddressSpace, kAddressSpace};
        if (::setrlimit(RLIMIT_AS, &as) != 0) return 3;
    }
    FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) return 4;
    const QString tenant = fresh->currentTenantId();
    const Shares shares = sharesOf(kRows);
    const QJsonObject before = storedRows(fresh->databasePath(), tenant, shares);
    AccountingImportSummary summary;
    QString error;
    {
        const AccountingImportBundle bundle =
            parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
        if (shortOfMemory) {
            const rlim_t lowered = rlim_t(residentBytes() + kShortRoom);
            rlimit as{lowered, kAddressSpace};
            if (::setrlimit(RLIMIT_AS, &as) != 0) return 5;
        }
        if (!fresh->commitAccountingImport(bundle, {}, &summary, &error) && error.isEmpty())
            error = QStringLiteral("refused without a reason");
    }
    if (shortOfMemory) {
        // The count of the file is read with room to read it in.
        rlimit as{kAddressSpace, kAddressSpace};
        ::setrlimit(RLIMIT_AS, &as);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    QJsonObject out{{QStringLiteral("error"), error},
                    {QStringLiteral("customers"), summary.customers},
                    {QStringLiteral("products"), summary.items},
                    {QStringLiteral("documents"), summary.documents},
                    {QStringLiteral("before"), before},
                    {QStringLiteral("stored"), storedRows(fresh->databasePath(), tenant, shares)},
                    {QStringLiteral("peak_mib"), double(usage.ru_maxrss) / 1024.0}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

class TestAccountingImportMemory : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    QJsonObject runImport(bool shortOfMemory)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANTA_ACCOUNTING_MEMORY_FILE"), m_path);
        if (shortOfMemory)
            env.insert(QStringLiteral("SOLVANTA_ACCOUNTING_MEMORY_SHORT"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(1800000)) {
            child.kill();
            child.waitForFinished();
            qWarning("the child did not come back from the import");
            return {};
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("the child ended with %d: %s", child.exitCode(),
                     child.readAllStandardError().right(4000).constData());
            return {};
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

    // Refused by what it is, naming the file, with the vault as it was.
    static void verifyRefusedByName(const QJsonObject &r, const QString &fileName)
    {
        const QString error = r.value(QStringLiteral("error")).toString();
        const QString count = QLocale(QLocale::English).toString(kRows);
        QVERIFY2(error.startsWith(QStringLiteral("%1: reading this file needs more memory").arg(fileName)) ||
                     error.startsWith(
                         QStringLiteral("Importing the %1 records of %2 needs about").arg(count, fileName)),
                 qPrintable(error));
        QCOMPARE(r.value(QStringLiteral("stored")).toObject(), r.value(QStringLiteral("before")).toObject());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("books.xlsx"));
        QVERIFY(writeWorkbook(m_path, kRows));
    }

    void aMillionRowsStoredWholeOrRefused()
    {
        const QJsonObject r = runImport(false);
        QVERIFY2(!r.isEmpty(), "the child came back with no answer");
        const Shares shares = sharesOf(kRows);
        const QString error = r.value(QStringLiteral("error")).toString();
        const QJsonObject stored = r.value(QStringLiteral("stored")).toObject();
        if (error.isEmpty()) {
            QCOMPARE(r.value(QStringLiteral("customers")).toInt(), shares.customers);
            QCOMPARE(r.value(QStringLiteral("products")).toInt(), shares.products);
            QCOMPARE(r.value(QStringLiteral("documents")).toInt(), shares.invoices);
            QCOMPARE(stored.value(QStringLiteral("customers")).toInt(), shares.customers);
            QCOMPARE(stored.value(QStringLiteral("products")).toInt(), shares.products);
            QCOMPARE(stored.value(QStringLiteral("documents")).toInt(), shares.invoices);
            QCOMPARE(stored.value(QStringLiteral("last_product")).toInt(), 1);
            QCOMPARE(stored.value(QStringLiteral("last_invoice")).toInt(), 1);
        } else {
            verifyRefusedByName(r, QFileInfo(m_path).fileName());
        }
        qInfo("%s, peak %.0f MiB",
              error.isEmpty() ? "stored whole" : qPrintable(QStringLiteral("refused (%1)").arg(error)),
              r.value(QStringLiteral("peak_mib")).toDouble());
    }

    void shortOfMemoryRefusedByName()
    {
        if (!kLimitable) QSKIP("the sanitizers' heap takes no address-space limit");
        const QJsonObject r = runImport(true);
        QVERIFY2(!r.isEmpty(), "the child came back with no answer");
        QVERIFY2(!r.value(QStringLiteral("error")).toString().isEmpty(), "stored with too little memory");
        verifyRefusedByName(r, QFileInfo(m_path).fileName());
        qInfo("refused (%s)", qPrintable(r.value(QStringLiteral("error")).toString()));
    }
};

int main(int argc, char **argv)
{
    const QByteArray path = qgetenv("SOLVANTA_ACCOUNTING_MEMORY_FILE");
    QCoreApplication app(argc, argv);
    if (!path.isEmpty())
        return runChild(QString::fromUtf8(path),
                        !qEnvironmentVariableIsEmpty("SOLVANTA_ACCOUNTING_MEMORY_SHORT"));
    // The rows take minutes under the sanitizers: the child's own wait
    // bounds the test, not Qt Test's five minutes.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    TestAccountingImportMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_accountingimportmemory.moc"
