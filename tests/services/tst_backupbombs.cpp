// Backups built to exhaust memory: a zlib stream of zeros that inflates to a
// gigabyte or more from a few megabytes, a declared length that lies, a file
// far larger than any backup. Each is refused with its message, changes
// nothing, and the restore takes no memory near the size it was offered. The
// bombs are made here a megabyte at a time, so the test never holds one
// inflated either.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;

// The highest resident size the process has had so far, in bytes.
qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// The plaintext of a backup whose zlib stream inflates to `zeros` zero
// bytes, behind a length prefix that says `declared`.
QByteArray zeroBomb(qint64 zeros, quint32 declared)
{
    QByteArray plain(4, '\0');
    qToBigEndian<quint32>(declared, plain.data());
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return {};
    const QByteArray piece(kMiB, '\0');
    char out[64 * 1024];
    for (qint64 left = zeros; left > 0 || stream.avail_in > 0;) {
        int flush = Z_NO_FLUSH;
        if (stream.avail_in == 0) {
            const qint64 take = std::min<qint64>(left, piece.size());
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
            stream.avail_in = uInt(take);
            left -= take;
        }
        if (left == 0) flush = Z_FINISH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            status = deflate(&stream, flush);
            plain.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return plain;
}

// The container around a plaintext, sealed with this vault's key.
QByteArray sealed(const VaultDatabase &vault, const QByteArray &plain)
{
    const QByteArray magic(backup::kMagic, backup::kMagicBytes);
    return magic + backup::kVaultKeyMode + vault.encryptWithVaultKey(plain, magic);
}

} // namespace

class TestBackupBombs : public QObject {
    Q_OBJECT

private slots:
    void bombsAreRefusedInBoundedMemory_data()
    {
        QTest::addColumn<qint64>("zeros");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QString::fromLatin1(backup::kDocumentTooLarge);
        const QString damaged = QString::fromLatin1(backup::kInflateFailed);
        QTest::addRow("1 GiB, declared as such") << kGiB << kGiB << tooLarge;
        QTest::addRow("3 GiB, declared as such") << 3 * kGiB << 3 * kGiB << tooLarge;
        QTest::addRow("3 GiB declared as 1 MiB") << 3 * kGiB << kMiB << damaged;
        QTest::addRow("2 MiB declared as one byte past the bound")
            << 2 * kMiB << backup::kMaxDocumentBytes + 1 << tooLarge;
        QTest::addRow("2 MiB declared as 1 MiB") << 2 * kMiB << kMiB << damaged;
        QTest::addRow("1 MiB declared as 2 MiB") << kMiB << 2 * kMiB << damaged;
    }

    void bombsAreRefusedInBoundedMemory()
    {
        QFETCH(qint64, zeros);
        QFETCH(qint64, declared);
        QFETCH(QString, message);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QByteArray bytes = sealed(*fresh, zeroBomb(zeros, quint32(declared)));
        QVERIFY(bytes.size() > 1000);
        QVERIFY(bytes.size() < 8 * kMiB);

        const qint64 before = peakResidentBytes();
        const backup::RestoreOutcome outcome = backup::importBackup(*fresh, bytes, QString());
        const qint64 grown = peakResidentBytes() - before;
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, message);
        // Never the size offered, nor the bound: no more than the declared
        // length and the file's own copies.
        QVERIFY2(grown < std::min<qint64>(declared, 64 * kMiB) + 32 * kMiB,
                 qPrintable(QStringLiteral("the restore grew by %1 MiB").arg(grown / kMiB)));
    }

    void aFileLargerThanAnyBackupIsNotRead()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.bkp"));
        {
            // Sparse: the disk holds its first bytes only.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("SDBKP01V"), qint64(8));
            QVERIFY(file.resize(backup::kMaxBackupBytes + 1));
        }
        const qint64 before = peakResidentBytes();
        const backup::RestoreOutcome outcome = backup::restoreBackupFile(*fresh, path, QString());
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, QString::fromLatin1(backup::kFileTooLarge));
        QVERIFY(peakResidentBytes() - before < 32 * kMiB);
    }
};

QTEST_GUILESS_MAIN(TestBackupBombs)
#include "tst_backupbombs.moc"
