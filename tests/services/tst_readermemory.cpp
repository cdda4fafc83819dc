// Files made to exhaust memory, each read by this program started again as a
// child under `ulimit -v` 1.5 GiB (the child sets the limit on itself, so the
// test runner is not limited): the restore of a 406 KB backup one of whose
// documents has a note of 400 MiB, and the import of a workbook of 1,048,576
// rows, a worksheet's most, through the accounting import and the inventory
// page's catalogue reader. Each is read whole or refused by name, the child
// comes back alive, and a refused restore writes nothing. (Under the
// sanitizers, which map their whole heap up front, no limit is set: the
// child must still come back with the same answer.)
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/CatalogueCsv.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/BackupReading.h"
#include "services/backup/VaultBackup.h"
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr rlim_t kAddressSpace = rlim_t(1536) * 1024 * 1024;
const QString kPassphrase = QStringLiteral("four hundred mebibytes");
const QByteArray kNoteMark = "NOTE-MARK-7f3a";

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// The compressed form of `head`, then `fill` bytes of a note's text, then
// `tail`, made a piece at a time behind its 4-byte length: the note is
// never held whole.
QByteArray compressedWithLongNote(const QByteArray &head, qint64 fill, const QByteArray &tail)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(head.size() + fill + tail.size()), out.data());
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return {};
    QByteArray sentence = "Delivered to the back door; call before noon. ";
    QByteArray piece;
    while (piece.size() < kMiB)
        piece += sentence;
    piece.truncate(kMiB);
    char buffer[64 * 1024];
    const auto feed = [&](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (flush == Z_FINISH ? status != Z_STREAM_END : stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (qint64 left = fill; left > 0; left -= piece.size())
        feed(piece.left(qsizetype(std::min(left, kMiB))), Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// What a child did, as one JSON line on its output.
QJsonObject report(const QJsonObject &fields)
{
    QJsonObject o = fields;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    o.insert(QStringLiteral("peak_mib"), double(usage.ru_maxrss) / 1024.0);
    return o;
}

// The child: limits its own address space, then does one reading.
int runChild(const QString &task, const QString &path)
{
#ifndef __SANITIZE_ADDRESS__
    rlimit as{kAddressSpace, kAddressSpace};
    if (::setrlimit(RLIMIT_AS, &as) != 0) return 3;
#endif
    QJsonObject out;
    if (task == QLatin1String("restore")) {
        FreshVault<VaultDatabase> fresh;
        if (!fresh.open().isEmpty()) return 4;
        const std::size_t before = fresh->listDocuments(fresh->currentTenantId(), QString()).size();
        const backup::RestoreOutcome outcome = backup::restoreBackupFile(*fresh, path, kPassphrase);
        out = report({{QStringLiteral("error"), outcome.error},
                      {QStringLiteral("restored"), outcome.restored},
                      {QStringLiteral("documents_before"), double(before)},
                      {QStringLiteral("documents_after"),
                       double(fresh->listDocuments(fresh->currentTenantId(), QString()).size())}});
    } else if (task == QLatin1String("catalogue")) {
        const CatalogueFileRead read = readCatalogueFile(path, QStringLiteral("KES"));
        out = report({{QStringLiteral("error"), read.problems.join(QLatin1Char('\n'))},
                      {QStringLiteral("rows"), double(read.rows.size())},
                      {QStringLiteral("last"), read.rows.empty() ? QString() : read.rows.back().item.sku}});
    } else {
        const AccountingImportBundle b =
            parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
        out =
            report({{QStringLiteral("error"), b.errors.join(QLatin1Char('\n'))},
                    {QStringLiteral("rows"), double(b.items.size())},
                    {QStringLiteral("last"), b.items.empty() ? QString() : b.items[b.items.size() - 1].sku}});
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

// A sealed backup of a shop with one document and one customer, whose
// document note (or customer's lpo number) is made `fill` bytes long as the
// document is compressed again.
QByteArray backupWithLongValue(bool inDocument, qint64 fill)
{
    FreshVault<VaultDatabase> source;
    if (!source.open().isEmpty()) return {};
    const QString tenant = source->currentTenantId();
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-long-note");
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("receipt");
    doc.status = QStringLiteral("paid");
    doc.doc_number = QStringLiteral("R-1");
    doc.created_at = QStringLiteral("2026-03-01T09:00:00Z");
    doc.notes = inDocument ? QString::fromLatin1(kNoteMark) : QStringLiteral("short");
    doc.grand_total = doc.subtotal = 100;
    Customer customer;
    customer.id = QStringLiteral("cust-long");
    customer.tenant_id = tenant;
    customer.name = QStringLiteral("Amina Traders");
    customer.lpo_no = inDocument ? QStringLiteral("LPO-1") : QString::fromLatin1(kNoteMark);
    QString error;
    QByteArray bytes, json;
    if (!source->saveDocument(doc, false, &error) || !source->saveCustomer(customer, false, &error) ||
        !backup::exportBackup(*source, QString(), &bytes, &error) ||
        !backup::openDocument(bytes, QString(), *source, &json, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    const qsizetype at = json.indexOf(kNoteMark);
    if (at < 0) return {};
    return backup::sealCompressed(
        compressedWithLongNote(json.left(at), fill, json.mid(at + kNoteMark.size())), kPassphrase, *source);
}

class TestReaderMemory : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QJsonObject inChild(const QString &task, const QString &path)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANTA_READER_MEMORY_TASK"), task);
        env.insert(QStringLiteral("SOLVANTA_READER_MEMORY_FILE"), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(900000)) return {};
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("the child ended with %d: %s", child.exitCode(),
                     child.readAllStandardError().right(4000).constData());
            return {};
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(python(), {QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/make_hostile_workbooks.py"),
                           m_dir.path(), QStringLiteral("--only"), QStringLiteral("caprows")});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        // A real backup of a shop, one of whose document notes is then made
        // 400 MiB long as the document is compressed again.
        const QByteArray sealed = backupWithLongValue(true, 400 * kMiB);
        QVERIFY(!sealed.isEmpty());
        QVERIFY2(sealed.size() < 2 * kMiB, qPrintable(QString::number(sealed.size())));
        QFile file(m_dir.filePath(QStringLiteral("longnote.bkp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(sealed), sealed.size());
    }

    // A row (a document, a customer) is restored up to 64 MB of text; one
    // past that refuses the backup, naming the row and its table, and
    // nothing is written.
    void oneRowsBound_data()
    {
        QTest::addColumn<bool>("inDocument");
        QTest::addColumn<qint64>("fill");
        QTest::addColumn<QString>("table"); // empty when restored
        QTest::addRow("a document's note of 8 MiB") << true << 8 * kMiB << "";
        QTest::addRow("a document's note past 64 MiB") << true << 64 * kMiB + 1 << "documents";
        QTest::addRow("a customer's value of 8 MiB") << false << 8 * kMiB << "";
        QTest::addRow("a customer's value past 64 MiB") << false << 64 * kMiB + 1 << "customers";
    }
    void oneRowsBound()
    {
        QFETCH(bool, inDocument);
        QFETCH(qint64, fill);
        QFETCH(QString, table);
        const QByteArray sealed = backupWithLongValue(inDocument, fill);
        QVERIFY(!sealed.isEmpty());
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = target->currentTenantId();
        const std::size_t customersBefore = target->listCustomers(tenant).size();
        const backup::RestoreOutcome outcome = backup::importBackup(*target, sealed, kPassphrase);
        if (table.isEmpty()) {
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            const std::vector<FinancialDocument> docs = target->listDocuments(tenant, QString());
            QCOMPARE(docs.size(), std::size_t(1));
            if (inDocument) QCOMPARE(qint64(docs[0].notes.size()), fill);
            return;
        }
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, QString::fromLatin1(backup::kRowTooLarge).arg(1).arg(table));
        QVERIFY(target->listDocuments(tenant, QString()).empty());
        QCOMPARE(target->listCustomers(tenant).size(), customersBefore);
    }

    void restoreOfA400MiBNote()
    {
        const QJsonObject r =
            inChild(QStringLiteral("restore"), m_dir.filePath(QStringLiteral("longnote.bkp")));
        QVERIFY2(!r.isEmpty(), "the child did not come back from the restore");
        QCOMPARE(r.value(QStringLiteral("error")).toString(),
                 QString::fromLatin1(backup::kRowTooLarge).arg(1).arg(QStringLiteral("documents")));
        QCOMPARE(r.value(QStringLiteral("restored")).toInt(), -1);
        QCOMPARE(r.value(QStringLiteral("documents_after")).toInt(),
                 r.value(QStringLiteral("documents_before")).toInt());
        qInfo("restore of the 400 MiB note: peak %.0f MiB", r.value(QStringLiteral("peak_mib")).toDouble());
    }

    void workbookOfTheMostRows_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addRow("accounting import") << "accounting";
        QTest::addRow("catalogue import") << "catalogue";
    }
    void workbookOfTheMostRows()
    {
        QFETCH(QString, task);
        const QJsonObject r = inChild(task, m_dir.filePath(QStringLiteral("caprows.xlsx")));
        QVERIFY2(!r.isEmpty(), "the child did not come back from the workbook");
        const QString error = r.value(QStringLiteral("error")).toString();
        if (error.isEmpty()) {
            // Read whole: the header and 1,048,575 products, the last among them.
            QCOMPARE(r.value(QStringLiteral("rows")).toInt(), 1048575);
            QCOMPARE(r.value(QStringLiteral("last")).toString(), QStringLiteral("S1048574"));
        } else {
            QVERIFY2(error.startsWith(QStringLiteral("caprows.xlsx")), qPrintable(error));
            QCOMPARE(r.value(QStringLiteral("rows")).toInt(), 0);
        }
        qInfo("%s of the workbook: peak %.0f MiB", qPrintable(task),
              r.value(QStringLiteral("peak_mib")).toDouble());
    }
};

int main(int argc, char **argv)
{
    const QByteArray task = qgetenv("SOLVANTA_READER_MEMORY_TASK");
    if (!task.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromUtf8(task), QString::fromUtf8(qgetenv("SOLVANTA_READER_MEMORY_FILE")));
    }
    QCoreApplication app(argc, argv);
    TestReaderMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_readermemory.moc"
