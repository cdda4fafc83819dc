// Workbooks made to exhaust memory are read in a child process under a limit
// of 1 GiB on what it may map, and with its peak resident size measured: a
// bomb of a few megabytes, a cell of nearly 1 GiB of varied text stored well
// under 200:1, a part of 1 GiB of rows, and a workbook of some 60 MB holding
// 5 million rows. Each is refused with its message or read; none aborts the
// reader, and none makes it hold anything near what the file inflates to.
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                            : QStringLiteral("python3");
}

// A line of /proc/self/status in bytes ("VmHWM", "VmSize").
qint64 statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key) && line.size() > qsizetype(std::strlen(key)) && line[qsizetype(std::strlen(key))] == ':')
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

struct ChildReading {
    bool exited = false; // ended by returning, not by a signal or an abort
    int status = -1;
    QStringList errors;
    qint64 items = 0;
    qint64 peakGrowth = 0; // resident bytes above what the child had when it began
};

// Reads `path` in a forked child whose address space may grow by at most
// `limit` past what it has; the child reports the bundle's messages, how many
// products it held and how far its resident size rose.
ChildReading readInChild(const QString &path, qint64 limit, const QString &reportPath)
{
    ChildReading r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Peak resident size counted from here.
        if (const int fd = ::open("/proc/self/clear_refs", O_WRONLY); fd >= 0) {
            (void)!::write(fd, "5", 1);
            ::close(fd);
        }
        const qint64 startResident = statusBytes("VmHWM");
        rlimit as{};
        as.rlim_cur = as.rlim_max = rlim_t(statusBytes("VmSize") + limit);
#ifndef __SANITIZE_ADDRESS__
        // (The sanitizer maps its whole heap up front; its resident peak is
        // what is checked there.)
        ::setrlimit(RLIMIT_AS, &as);
#endif
        const AccountingImportBundle b = parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
        QFile out(reportPath);
        if (!out.open(QIODevice::WriteOnly)) ::_exit(3);
        out.write(QByteArray::number(qint64(b.items.size())) + '\n');
        out.write(QByteArray::number(statusBytes("VmHWM") - startResident) + '\n');
        out.write(b.errors.join(QLatin1Char('\n')).toUtf8());
        out.close();
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    QFile in(reportPath);
    if (r.exited && in.open(QIODevice::ReadOnly)) {
        r.items = in.readLine().trimmed().toLongLong();
        r.peakGrowth = in.readLine().trimmed().toLongLong();
        r.errors = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return r;
}

} // namespace

class TestWorkbookMemory : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(python(), {QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/make_hostile_workbooks.py"),
                           m_dir.path(), QStringLiteral("manyrows")});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void refusedOrReadWithinMemory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("items");
        QTest::addRow("bomb of a few megabytes")
            << "bomb" << "xl/sharedStrings.xml inflates more than 200 times its stored size" << qint64(0);
        QTest::addRow("one cell of nearly 1 GiB")
            << "onecell" << "xl/sharedStrings.xml holds a text longer than 32,767 characters" << qint64(0);
        QTest::addRow("a part of 1 GiB") << "gibrows" << "takes the package past 1 GiB" << qint64(0);
        QTest::addRow("5 million rows")
            << "manyrows" << "takes the workbook past 1,048,576 rows, more than a worksheet can have" << qint64(0);
    }
    void refusedOrReadWithinMemory()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(qint64, items);
        const QString path = m_dir.filePath(file + QStringLiteral(".xlsx"));
        QVERIFY(QFileInfo(path).size() < 100 * kMiB);
        const ChildReading r = readInChild(path, kGiB, m_dir.filePath(file + QStringLiteral(".report")));
        QVERIFY2(r.exited && r.status == 0, "the reader did not come back from the workbook");
        QVERIFY2(r.errors.join(QLatin1Char('\n')).contains(message), qPrintable(r.errors.join(QLatin1Char('\n'))));
        QCOMPARE(r.items, items);
        // Within the limit, far below what any of them inflates to (the
        // sanitizer's own bookkeeping and its quarantine of freed memory
        // included, where it runs).
        QVERIFY2(r.peakGrowth < kGiB, qPrintable(QString::number(r.peakGrowth / kMiB) + " MiB"));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookMemory)
#include "tst_workbookmemory.moc"
