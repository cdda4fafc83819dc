// The crash guard in a real process: a child opens a vault, commits a value,
// installs the guard and is signalled. A termination signal is logged, the
// write-ahead log is checkpointed into the database file and the child ends by
// that same signal; a fatal signal is logged and leaves the write-ahead log for
// the next open, which still finds the committed value.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "shell/CrashGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

struct Child {
    pid_t pid = -1;
    int output = -1;
};

// Starts the child with its standard output on a pipe. The sanitizer's own
// handlers are switched off in the child so the guard's handlers are the ones
// that run, as in the program.
Child spawnChild(const QString &folder)
{
    Child child;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);

    QList<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("ASAN_OPTIONS=")) env.append(entry);
    }
    env.append(QByteArray("ASAN_OPTIONS=") + qgetenv("ASAN_OPTIONS") +
               ":handle_segv=0:handle_abort=0:handle_sigbus=0:detect_leaks=0");
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray program(CRASH_GUARD_CHILD);
    const QByteArray folderArg = QFile::encodeName(folder);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(folderArg.constData()),
                    nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return child;
    }
    child.pid = pid;
    child.output = fds[0];
    return child;
}

bool waitForReady(const Child &child, int timeoutMs)
{
    QByteArray seen;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p{child.output, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0) continue;
        char buffer[64];
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, n);
        if (seen.contains("ready\n")) return true;
    }
    return false;
}

// The child's wait status, or -1 when it did not end in time (it is then killed).
int waitForEnd(pid_t pid, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int status = 0;
    while (!deadline.hasExpired()) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

} // namespace

class TestCrashGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fatal signal must not leave core files behind.
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    void signalEndsTheProcessAsWithoutTheGuard_data();
    void signalEndsTheProcessAsWithoutTheGuard();
    void logIsCreatedPrivateAndAppended();
};

void TestCrashGuard::signalEndsTheProcessAsWithoutTheGuard_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("checkpointed");
    const QString termination = QLatin1String(kCrashGuardTerminationMessage);
    const QString fatal = QLatin1String(kCrashGuardFatalMessage);
    QTest::addRow("SIGTERM checkpoints") << int(SIGTERM) << termination << true;
    QTest::addRow("SIGINT checkpoints") << int(SIGINT) << termination << true;
    QTest::addRow("SIGHUP checkpoints") << int(SIGHUP) << termination << true;
    QTest::addRow("SIGSEGV keeps the log") << int(SIGSEGV) << fatal << false;
    QTest::addRow("SIGABRT keeps the log") << int(SIGABRT) << fatal << false;
}

void TestCrashGuard::signalEndsTheProcessAsWithoutTheGuard()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, logLine);
    QFETCH(bool, checkpointed);

    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.isValid());
    const Child child = spawnChild(fresh.folder());
    QVERIFY2(child.pid > 0, "the child did not start");
    const bool ready = waitForReady(child, 60000);
    if (!ready) ::kill(child.pid, SIGKILL);
    QVERIFY2(ready, "the child never became ready");
    const QString wal = fresh.path(QStringLiteral("solvanta_vault.db-wal"));
    QVERIFY2(QFileInfo(wal).size() > 0, "the committed value should still be in the write-ahead log");

    QCOMPARE(::kill(child.pid, signalNumber), 0);
    const int status = waitForEnd(child.pid, 30000);
    ::close(child.output);
    QVERIFY2(status != -1, "the child did not end");
    QVERIFY2(WIFSIGNALED(status),
             qPrintable(QStringLiteral("ended with exit code %1").arg(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), signalNumber);

    QFile log(fresh.path(QLatin1String(kCrashGuardLogName)));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), logLine + QLatin1Char('\n'));

    if (checkpointed)
        QCOMPARE(QFileInfo(wal).size(), qint64(0));
    else
        QVERIFY2(QFileInfo(wal).size() > 0, "a fatal signal must leave the write-ahead log untouched");

    // Either way the next open finds what was committed.
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("crash_guard_probe")),
             QStringLiteral("committed before the signal"));
}

void TestCrashGuard::logIsCreatedPrivateAndAppended()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("not/yet/there"));
    const mode_t oldMask = ::umask(0);
    const bool installed = installCrashGuard(folder, {});
    QVERIFY(installed);
    appendCrashGuardLog(kCrashGuardTerminationMessage);
    appendCrashGuardLog(kCrashGuardFatalMessage);
    ::umask(oldMask);

    const QString path = QDir(folder).filePath(QLatin1String(kCrashGuardLogName));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(),
             QByteArray(kCrashGuardTerminationMessage) + '\n' + kCrashGuardFatalMessage + '\n');

    // Back to the default actions, so this test process is not guarded.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGSEGV})
        ::signal(s, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestCrashGuard)
#include "tst_crashguard.moc"
