// The crash guard in a real process: a child opens a vault, commits a value,
// installs the guard and is signalled. A termination signal is logged and ends
// the child as its Quit command would: the event loop ends, the vault is
// closed (the write-ahead log folded into the database file) and the exit code
// is 0; a fatal signal is logged and leaves the write-ahead log for the next
// open, which still finds the committed value.
//
// A child working a day at the till shows what that means for the numbers:
// stopped by a termination signal, or killed outright, the next start goes on
// from the last number committed, with no gap; and a vault recovered from an
// older snapshot after a kill gives no printed number again.
#include "FreshVault.h"

#include "VaultFileKit.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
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
Child spawnChild(const QString &folder, const QStringList &extra = {})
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

    QList<QByteArray> args{QByteArray(CRASH_GUARD_CHILD), QFile::encodeName(folder)};
    for (const QString &a : extra)
        args.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args.front().constData(), &actions, nullptr, argv.data(), envp.data());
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

// Reads the child's lines until `count` of them have come (or it ends).
QStringList readLines(const Child &child, int count, int timeoutMs, QByteArray *pending)
{
    QStringList lines;
    QDeadlineTimer deadline(timeoutMs);
    while (lines.size() < count && !deadline.hasExpired()) {
        qsizetype end;
        while (lines.size() < count && (end = pending->indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(pending->left(end));
            pending->remove(0, end + 1);
        }
        if (lines.size() >= count) break;
        pollfd p{child.output, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n <= 0) break;
        pending->append(buffer, n);
    }
    return lines;
}

// What is left of the child's output once it has ended.
QStringList readRest(const Child &child, QByteArray *pending)
{
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(child.output, buffer, sizeof buffer)) > 0)
        pending->append(buffer, n);
    QStringList lines;
    for (const QByteArray &line : pending->split('\n'))
        if (!line.isEmpty()) lines << QString::fromUtf8(line);
    pending->clear();
    return lines;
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
    void terminationEndsCleanlyAndFatalSignalKeepsTheLog_data();
    void terminationEndsCleanlyAndFatalSignalKeepsTheLog();
    void numbersGoOnWithoutAGapAfterTheTillIsStopped_data();
    void numbersGoOnWithoutAGapAfterTheTillIsStopped();
    void snapshotRecoveryAfterAKillGivesNoPrintedNumberAgain();
    void logIsCreatedPrivateAndAppended();
};

void TestCrashGuard::terminationEndsCleanlyAndFatalSignalKeepsTheLog_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("checkpointed");
    const QString termination = QLatin1String(kCrashGuardTerminationMessage);
    const QString fatal = QLatin1String(kCrashGuardFatalMessage);
    QTest::addRow("SIGTERM ends cleanly") << int(SIGTERM) << termination << true;
    QTest::addRow("SIGINT ends cleanly") << int(SIGINT) << termination << true;
    QTest::addRow("SIGHUP ends cleanly") << int(SIGHUP) << termination << true;
    QTest::addRow("SIGSEGV keeps the log") << int(SIGSEGV) << fatal << false;
    QTest::addRow("SIGABRT keeps the log") << int(SIGABRT) << fatal << false;
}

void TestCrashGuard::terminationEndsCleanlyAndFatalSignalKeepsTheLog()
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
    if (checkpointed) {
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    } else {
        QVERIFY2(WIFSIGNALED(status),
                 qPrintable(QStringLiteral("ended with exit code %1").arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), signalNumber);
    }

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

namespace {

const QString kProduct = QStringLiteral("bulb");

// A vault with one product in stock, closed, for the child to sell from.
bool stockTheShop(FreshVault<VaultDatabase> &fresh)
{
    if (!fresh.open().isEmpty()) return false;
    InventoryItem bulb;
    bulb.id = kProduct;
    bulb.tenant_id = fresh->currentTenantId();
    bulb.name = QStringLiteral("LED bulb 9W");
    bulb.unit_price = 150;
    bulb.stock_qty = 100000;
    const bool saved = fresh->saveInventoryItem(bulb, false);
    fresh->close();
    return saved;
}

// The highest sequence of each series among the numbers, by prefix.
QHash<QString, int> highestBySeries(const QStringList &numbers)
{
    QHash<QString, int> highest;
    for (const QString &n : numbers) {
        const QString series = n.section(QLatin1Char('-'), 0, 0);
        highest[series] = qMax(highest.value(series), n.section(QLatin1Char('-'), -1).toInt());
    }
    return highest;
}

QStringList storedNumbers(VaultDatabase &v)
{
    QStringList numbers;
    for (const FinancialDocument &d : v.listDocuments(v.currentTenantId(), QString()))
        numbers << d.doc_number;
    return numbers;
}

} // namespace

void TestCrashGuard::numbersGoOnWithoutAGapAfterTheTillIsStopped_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGHUP") << int(SIGHUP);
    QTest::addRow("SIGINT") << int(SIGINT);
    QTest::addRow("SIGKILL") << int(SIGKILL);
}

void TestCrashGuard::numbersGoOnWithoutAGapAfterTheTillIsStopped()
{
    QFETCH(int, signalNumber);
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.isValid());
    QVERIFY(stockTheShop(fresh));

    // Two working sessions: the shop is stopped twice in the middle of its day.
    QStringList printed;
    for (int session = 0; session < 2; ++session) {
        const Child child = spawnChild(fresh.folder(), {QStringLiteral("sell"), kProduct});
        QVERIFY2(child.pid > 0, "the child did not start");
        QByteArray pending;
        const QStringList first = readLines(child, 7, 60000, &pending);
        if (first.size() < 7) ::kill(child.pid, SIGKILL);
        QCOMPARE(first.size(), 7);
        QCOMPARE(::kill(child.pid, signalNumber), 0);
        const int status = waitForEnd(child.pid, 30000);
        QVERIFY2(status != -1, "the child did not end");
        if (signalNumber == SIGKILL)
            QVERIFY(WIFSIGNALED(status));
        else
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
        printed << first << readRest(child, &pending);
        ::close(child.output);
    }

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(18, 0), Qt::UTC));
    const QStringList stored = storedNumbers(*fresh);
    // Every number printed was committed; a kill may have come between a
    // commit and its line.
    for (const QString &n : printed)
        QVERIFY2(stored.contains(n), qPrintable(n));
    // Each series runs 1, 2, 3 … with no number missing, across both stops,
    // and the next number follows the last one committed.
    const QHash<QString, int> highest = highestBySeries(stored);
    QCOMPARE(highest.size(), 2);
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        int inSeries = 0;
        for (const QString &n : stored)
            inSeries += n.startsWith(it.key() + QLatin1Char('-')) ? 1 : 0;
        QCOMPARE(inSeries, it.value());
    }
    QCOMPARE(fresh->nextDocumentNumber(fresh->currentTenantId(), QStringLiteral("receipt")),
             QStringLiteral("RCP-202601-%1").arg(highest.value(QStringLiteral("RCP")) + 1, 4, 10, QLatin1Char('0')));
    QCOMPARE(fresh->nextDocumentNumber(fresh->currentTenantId(), QStringLiteral("invoice")),
             QStringLiteral("INV-202601-%1").arg(highest.value(QStringLiteral("INV")) + 1, 4, 10, QLatin1Char('0')));
}

// After a kill the numbering record still holds its reserved block; a vault
// then recovered from a snapshot taken before the day's sales starts above
// that block, so no number printed that day is given again.
void TestCrashGuard::snapshotRecoveryAfterAKillGivesNoPrintedNumberAgain()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.isValid());
    QVERIFY(stockTheShop(fresh));
    const Child child = spawnChild(fresh.folder(), {QStringLiteral("sell"), kProduct});
    QVERIFY2(child.pid > 0, "the child did not start");
    QByteArray pending;
    QStringList printed = readLines(child, 9, 60000, &pending);
    ::kill(child.pid, SIGKILL);
    QVERIFY(waitForEnd(child.pid, 30000) != -1);
    printed << readRest(child, &pending);
    ::close(child.output);
    QVERIFY(printed.size() >= 9);

    // The database is damaged and its log lost; the newest snapshot that
    // verifies holds no sale.
    for (const char *side : {"solvanta_vault.db-wal", "solvanta_vault.db-shm"})
        QFile::remove(fresh.path(QLatin1String(side)));
    solvanta::test::damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), false);
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->takeRecoveryReport().recovered);
    fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(18, 0), Qt::UTC));
    QVERIFY(storedNumbers(*fresh).isEmpty());
    const QHash<QString, int> highest = highestBySeries(printed);
    const auto sequenceOf = [](const QString &n) { return n.section(QLatin1Char('-'), -1).toInt(); };
    const QString receipt = fresh->nextDocumentNumber(fresh->currentTenantId(), QStringLiteral("receipt"));
    const QString invoice = fresh->nextDocumentNumber(fresh->currentTenantId(), QStringLiteral("invoice"));
    QVERIFY2(sequenceOf(receipt) > highest.value(QStringLiteral("RCP")), qPrintable(receipt));
    QVERIFY2(sequenceOf(invoice) > highest.value(QStringLiteral("INV")), qPrintable(invoice));

    // The next start goes on from there.
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(fresh->nextDocumentNumber(fresh->currentTenantId(), QStringLiteral("receipt")).section('-', -1),
             receipt.section(QLatin1Char('-'), -1));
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
