// The backup document's deflater: blocks deflated on several threads make one
// zlib stream at the best level, which Python's zlib and the backup's own
// reader inflate to the text written, as small as one thread makes it, and
// the same bytes whatever the threads and however the text was handed in.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/backup/BackupDeflate.h"
#include "services/backup/BackupFormat.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

using namespace solvanta;
using namespace solvanta::backup;
using namespace solvanta::test;

namespace {

constexpr qsizetype kBlock = DocumentDeflater::kBlockBytes;

// Rows of a shop's documents as the backup writes them: much alike, never the same.
QByteArray documentRows(qsizetype size)
{
    QByteArray text("{\"documents\":[");
    for (int i = 0; text.size() < size; ++i)
        text +=
            QStringLiteral("{\"id\":\"doc-%1\",\"doc_number\":\"RCP-%2\",\"customer_name\":\"Customer %3\","
                           "\"grand_total\":%4,\"line_items\":[{\"name\":\"Item %5\",\"qty\":%6}]},")
                .arg(i)
                .arg(i + 1, 6, 10, QLatin1Char('0'))
                .arg(i % 977)
                .arg(100 + (i * 37) % 9000)
                .arg(i % 311)
                .arg(1 + i % 5)
                .toUtf8();
    text.truncate(size);
    return text;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// A phrase that first comes just before a cut and comes again just after it.
QByteArray repeatedAcrossACut()
{
    QByteArray text = randomBytes(kBlock - 2000);
    const QByteArray phrase = randomBytes(1500);
    text += phrase;
    text += randomBytes(700);
    text += phrase;
    text += randomBytes(3000);
    return text;
}

QByteArray deflated(const QByteArray &text, int threads, qsizetype piece)
{
    DocumentDeflater deflater(9, threads);
    for (qsizetype at = 0; at < text.size(); at += piece)
        if (!deflater.write(text.constData() + at, std::min(piece, text.size() - at))) return {};
    QByteArray out;
    return deflater.finish(&out) ? out : QByteArray();
}

// One zlib stream of the whole text at level 9 on one thread.
qsizetype oneStreamSize(const QByteArray &text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), 9) != Z_OK)
        return -1;
    return qsizetype(size);
}

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

class TestBackupDeflate : public QObject {
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("compressible");
        QTest::addRow("one byte") << QByteArray("{") << false;
        QTest::addRow("a small document") << documentRows(5000) << true;
        QTest::addRow("one byte short of a block") << documentRows(kBlock - 1) << true;
        QTest::addRow("exactly one block") << documentRows(kBlock) << true;
        QTest::addRow("a block and a byte") << documentRows(kBlock + 1) << true;
        QTest::addRow("many blocks of rows") << documentRows(9 * kBlock + 12345) << true;
        QTest::addRow("random bytes over three blocks") << randomBytes(3 * kBlock - 17) << false;
        QTest::addRow("a phrase repeated across a cut") << repeatedAcrossACut() << false;
    }
    void texts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, compressible);
        const QByteArray compressed = deflated(text, 4, 64 * 1024 + 7);
        QVERIFY(!compressed.isEmpty());
        QCOMPARE(qFromBigEndian<quint32>(compressed.constData()), quint32(text.size()));

        // The same bytes on one thread, and with the text written whole or a byte at a time.
        QCOMPARE(deflated(text, 1, text.size()), compressed);
        if (text.size() < 2 * kBlock) QCOMPARE(deflated(text, 3, 1), compressed);

        // Qt's reader and the backup's own read it back.
        QCOMPARE(qUncompress(compressed), text);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QByteArray sealed = sealCompressed(compressed, QString(), *fresh);
        QVERIFY(!sealed.isEmpty());
        QByteArray opened;
        QString error;
        QVERIFY2(openDocument(sealed, QString(), *fresh, &opened, &error), qPrintable(error));
        QCOMPARE(opened, text);

        // As small as one stream at the best level, near enough: the blocks
        // only cost their cuts.
        const qsizetype one = oneStreamSize(text);
        QVERIFY(one > 0);
        const qsizetype stream = compressed.size() - 4;
        const qsizetype cuts = 16 * (text.size() / kBlock + 1);
        if (compressible)
            QVERIFY2(stream <= one + one / 200 + cuts,
                     qPrintable(QStringLiteral("%1 against %2").arg(stream).arg(one)));
        else
            QVERIFY2(stream <= text.size() + text.size() / 500 + cuts + 64,
                     qPrintable(QString::number(stream)));
        if (QTest::currentDataTag() == QByteArray("a phrase repeated across a cut"))
            QVERIFY2(stream < text.size() - 1000,
                     qPrintable(QString::number(stream))); // the second phrase is a match

        // Python's zlib reads one whole stream that says it was made at the best level.
        const QString interpreter = python();
        if (interpreter.isEmpty()) QSKIP("python3 is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.z"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(compressed.mid(4));
        file.close();
        QProcess py;
        py.start(interpreter,
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib, sys, zlib\n"
                                 "data = open(sys.argv[1], 'rb').read()\n"
                                 "d = zlib.decompressobj()\n"
                                 "text = d.decompress(data) + d.flush()\n"
                                 "assert d.eof and not d.unused_data, 'not one whole stream'\n"
                                 "print(data[1] >> 6, len(text), hashlib.sha256(text).hexdigest())\n"),
                  path});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QCOMPARE(py.readAllStandardOutput().trimmed(),
                 QByteArray("3 ") + QByteArray::number(text.size()) + ' ' +
                     QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    }

    // A text past what a restore takes is refused as it is written, and
    // nothing is finished from it.
    void tooLargeIsRefused()
    {
        DocumentDeflater deflater(9, 2);
        QVERIFY(deflater.write(QByteArray(1000, 'a')));
        QVERIFY(!deflater.write(nullptr, kMaxDocumentBytes));
        QVERIFY(deflater.tooLarge());
        QVERIFY(!deflater.write(QByteArray("b")));
        QByteArray out("kept");
        QVERIFY(!deflater.finish(&out));
        QCOMPARE(out, QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestBackupDeflate)
#include "tst_backupdeflate.moc"
