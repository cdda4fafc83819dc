// One instance per user and data folder: a second start hands its launch
// argument to the running one; the running one raises its window for "--raise"
// and passes any other text on. The socket is this user's alone: another
// account's socket never takes a launch, and another data folder has its own.
#include "shell/SingleInstance.h"
#include "shell/SolvantaApplication.h"

#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;

namespace {

// The running instance's window, as far as the socket can see it.
class RunningWindow : public QWidget {
    Q_OBJECT
public:
    // Texts in order of arrival, unchanged, so blanks and capitals can be compared.
    QStringList received;
    // Q_INVOKABLE makes it callable by name. No code in the test calls it directly, so keep the
    // name and the QString parameter as they are.
    Q_INVOKABLE void handleLaunchArgument(const QString &text) { received << text; }
};

// Binds without listening and returns the descriptor, which the caller has to close, or -1. The
// bind creates the socket file and fails if the path already exists, so the callers remove an old
// one first.
int bindUnixSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Copies no terminating zero; the {} above has zeroed the whole address. The path must
    // therefore be shorter than sun_path.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The running instance is played inside the test process by startRunningInstance(); the second
// start is a direct call to handOverToRunningInstance(), or in the last test the real program.
// cleanup() runs after every test and data row, so each begins with no server and no window.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void socketIsThisUsersAlone();
    void socketIsTheDataFoldersAlone_data();
    void socketIsTheDataFoldersAlone();
    void anotherDataFolderRunsItsOwn();
    void handoverCarriesTheText_data();
    void handoverCarriesTheText();
    void raiseBringsTheWindowBack();
    void textWithoutAWindowIsDropped();
    void severalLaunchesAtOnce();
    void nobodyRunningNoHandover();
    void staleSocketIsReplaced();
    void anotherUsersSocketTakesNothing();
    void fileOpenEvents();
    void theProgramHandsItsArgumentOver_data();
    void theProgramHandsItsArgumentOver();
    void cleanup();

private:
    // Lives for the whole run: the environment set in initTestCase() points to it.
    QTemporaryDir m_runtime;
    QLocalServer *m_server = nullptr;
    RunningWindow *m_window = nullptr;
    // Read anew for each connection, through the lambda that looks up the window.
    bool m_withWindow = true;

    // Call it once per test, as a second call would overwrite the pointers cleanup() deletes.
    // Connections are handled by this thread's event loop, so a text may arrive only after the
    // handover has returned; that is why the tests wait with QTRY_COMPARE.
    void startRunningInstance(const QString &dataFolder = defaultDataFolder())
    {
        m_server = listenForOtherInstances(dataFolder);
        m_window = new RunningWindow;
        QObject::connect(m_server, &QLocalServer::newConnection, qApp, [this] {
            onSingleInstanceConnection(m_server, qApp,
                                       [this]() -> QWidget * { return m_withWindow ? m_window : nullptr; });
        });
    }
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Owner-only access, which is what a runtime folder is required to have.
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Both variables must be set before a test asks for a socket name. Programs started from here
    // inherit them as well.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // The sockets' private folder goes under the temporary folder: this test's own.
    qputenv("TMPDIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::cleanup()
{
    // The server goes first, because its connection handler gives out m_window. Resetting the
    // pointers to null lets this run after tests that never started an instance, since deleting
    // null does nothing.
    delete m_server;
    m_server = nullptr;
    delete m_window;
    m_window = nullptr;
    m_withWindow = true;
}

void TestSingleInstance::socketIsThisUsersAlone()
{
    const QString name = singleInstanceSocketName();
    // For user id 1000 the folder is solvanta-desk-1000 in the temporary folder, and the file name
    // starts with "com.solvanta.desk.desktop.ipc-1000-".
    QCOMPARE(QFileInfo(name).absolutePath(),
             QDir(m_runtime.path()).filePath(QStringLiteral("solvanta-desk-%1").arg(::geteuid())));
    QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("com.solvanta.desk.desktop.ipc-%1-").arg(::geteuid())));

    // The socket file is there to be examined only once the server listens.
    startRunningInstance();
    QVERIFY(m_server->isListening());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    // 077 selects the rights of group and others: mode 0600 leaves 0 and passes, 0644 leaves 044
    // and fails.
    QCOMPARE(int(info.st_mode & 077), 0);
    // The folder gets the same check, since its rights also decide who can reach the socket.
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(int(info.st_mode & 077), 0);
}

void TestSingleInstance::socketIsTheDataFoldersAlone_data()
{
    // How the runtime folder is set must not matter: a desktop start has one,
    // a terminal or a service often has none.
    QTest::addColumn<QByteArray>("runtimeFolder");
    QTest::addColumn<bool>("unset");
    // An empty folder with unset false keeps the variable as initTestCase() set it, which makes
    // this the plain case.
    QTest::addRow("runtime folder set") << QByteArray() << false;
    QTest::addRow("runtime folder unset") << QByteArray() << true;
    QTest::addRow("runtime folder open to all") << QByteArray("/tmp") << false;
    QTest::addRow("runtime folder missing") << QByteArray("/nonexistent/run") << false;
}

void TestSingleInstance::socketIsTheDataFoldersAlone()
{
    QFETCH(QByteArray, runtimeFolder);
    QFETCH(bool, unset);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString vaultFolder = data.filePath(QStringLiteral("SolvantaDesk/Solvanta Desk"));
    // Taken under the normal runtime folder, as the name to compare with. The vault folder does
    // not exist yet, so a name must be available before the first start creates it.
    const QString asSet = singleInstanceSocketName(vaultFolder);
    const QString other = singleInstanceSocketName(data.filePath(QStringLiteral("Other")));

    if (unset) qunsetenv("XDG_RUNTIME_DIR");
    else if (!runtimeFolder.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtimeFolder);
    const QString name = singleInstanceSocketName(vaultFolder);
    // The same folder written with ".." and a closing slash. It is still not on disk, so the
    // spelling has to be resolved from the text alone.
    const QString spelledOtherwise =
        singleInstanceSocketName(data.filePath(QStringLiteral("SolvantaDesk/../SolvantaDesk/Solvanta Desk/")));
    QDir(data.path()).mkpath(QStringLiteral("SolvantaDesk/Solvanta Desk"));
    // The link points back to the data folder, so link/SolvantaDesk/Solvanta Desk is the vault
    // folder by another path. This needs the folders to exist, hence the mkpath before it.
    QVERIFY(QFile::link(data.path(), data.filePath(QStringLiteral("link"))));
    const QString throughALink = singleInstanceSocketName(data.filePath(QStringLiteral("link/SolvantaDesk/Solvanta Desk")));
    // Put back before the comparisons: a failed one returns at once, and later tests would run
    // with the changed variable.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));

    QVERIFY(!name.isEmpty());
    QCOMPARE(name, asSet);
    QCOMPARE(spelledOtherwise, name);
    QCOMPARE(throughALink, name);
    // Guards against a name that ignores the folder, which would pass the three comparisons above.
    QVERIFY(other != name);
}

void TestSingleInstance::anotherDataFolderRunsItsOwn()
{
    QTemporaryDir data;
    const QString first = data.filePath(QStringLiteral("first"));
    const QString second = data.filePath(QStringLiteral("second"));
    startRunningInstance(first);
    QVERIFY(m_server->isListening());
    // Another data folder finds nobody, and listens beside the first.
    QVERIFY(!handOverToRunningInstance(QStringLiteral("--pos"), second));
    std::unique_ptr<QLocalServer> secondServer(listenForOtherInstances(second));
    QVERIFY(secondServer->isListening());
    // Checked again after the second server started, to show that it did not take the first one's
    // place.
    QVERIFY(m_server->isListening());
    QVERIFY(handOverToRunningInstance(QStringLiteral("--inventory"), first));
    // Comparing the whole list also proves that the "--pos" meant for the second folder never
    // arrived here.
    QTRY_COMPARE(m_window->received, QStringList{QStringLiteral("--inventory")});
}

void TestSingleInstance::handoverCarriesTheText_data()
{
    // An empty passedOn means that the window must receive no text. The reserved word is matched
    // exactly: "--RAISE" and "--raise " with a blank go through as ordinary text.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("passedOn");
    QTest::addRow("no argument raises") << QString() << QString();
    QTest::addRow("--pos") << "--pos"
                           << "--pos";
    QTest::addRow("reserved text in capitals") << "--RAISE"
                                               << "--RAISE";
    QTest::addRow("reserved text with a blank") << "--raise "
                                                << "--raise ";
    QTest::addRow("link with unicode") << "solvanta://pos?q=Café"
                                       << "solvanta://pos?q=Café";
}

void TestSingleInstance::handoverCarriesTheText()
{
    QFETCH(QString, argument);
    QFETCH(QString, passedOn);
    startRunningInstance();
    QVERIFY(handOverToRunningInstance(argument));
    if (passedOn.isEmpty()) {
        // There is no event to wait for when nothing should arrive, so events run for 100 ms
        // before the list is checked.
        QTest::qWait(100);
        QVERIFY(m_window->received.isEmpty());
    } else {
        QTRY_COMPARE(m_window->received, QStringList{passedOn});
    }
}

void TestSingleInstance::raiseBringsTheWindowBack()
{
    startRunningInstance();
    // Minimized first, so that being raised leaves a change of state that can be seen.
    m_window->showMinimized();
    QVERIFY(handOverToRunningInstance(QString()));
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMinimized));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->received.isEmpty());
}

void TestSingleInstance::textWithoutAWindowIsDropped()
{
    m_withWindow = false;
    startRunningInstance();
    // The handover still succeeds: the running instance took the launch, even though it has no
    // window to give the text to.
    QVERIFY(handOverToRunningInstance(QStringLiteral("--pos")));
    QTest::qWait(100);
    QVERIFY(m_window->received.isEmpty());
}

void TestSingleInstance::severalLaunchesAtOnce()
{
    startRunningInstance();
    QVERIFY(handOverToRunningInstance(QStringLiteral("--pos")));
    QVERIFY(handOverToRunningInstance(QStringLiteral("--inventory")));
    QVERIFY(handOverToRunningInstance(QStringLiteral("--reports")));
    QTRY_COMPARE(m_window->received.size(), 3);
    QStringList got = m_window->received;
    // Sorted because the order in which the three connections are served is not part of the check.
    got.sort();
    QCOMPARE(got, (QStringList{"--inventory", "--pos", "--reports"}));
}

void TestSingleInstance::nobodyRunningNoHandover()
{
    // Clears a socket file an earlier test may have left, so that really nobody is there.
    QLocalServer::removeServer(singleInstanceSocketName());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!handOverToRunningInstance(QStringLiteral("--pos")));
    // A first start goes through this attempt too, so finding nobody must not hold it up for long.
    QVERIFY(timer.elapsed() < 2000);
}

void TestSingleInstance::staleSocketIsReplaced()
{
    const QString name = singleInstanceSocketName();
    QLocalServer::removeServer(name);
    // Closing the descriptor does not remove the file, which the next check confirms. Connecting
    // to it is refused, because nobody listens.
    const int fd = bindUnixSocket(name); // bound, never listening: what a killed instance leaves
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QFile::exists(name));
    QVERIFY(!handOverToRunningInstance(QStringLiteral("--pos")));
    startRunningInstance();
    QVERIFY(m_server->isListening());
    // Shows that the new server is reachable under the old name, not merely listening.
    QVERIFY(handOverToRunningInstance(QStringLiteral("--pos")));
    QTRY_COMPARE(m_window->received, QStringList{QStringLiteral("--pos")});
}

void TestSingleInstance::anotherUsersSocketTakesNothing()
{
    // Only root can switch the child process to another account.
    if (::geteuid() != 0) QSKIP("needs root to run a listener as another account");
    const QString name = singleInstanceSocketName();
    QLocalServer::removeServer(name);

    // A listener that runs as "nobody" on this user's socket name, reporting
    // how many bytes it was sent.
    int report[2];
    // The child sends two things through this pipe: one byte when it is ready, then the count of
    // bytes it received.
    QVERIFY(::pipe(report) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const int fd = bindUnixSocket(name);
        // Bound while still root, as the folder is closed to other accounts. The group is changed
        // before the user, because the right to do so is lost with root. Listening comes last, so
        // the listener runs as the other account although the socket file belongs to root.
        if (fd < 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
        char ready = 'r';
        if (::write(report[1], &ready, 1) != 1) ::_exit(1);
        long total = 0;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The child stops by itself after 1.5 seconds without a connection, so the parent's
            // waitpid cannot hang on it.
            if (::poll(&p, 1, 1500) <= 0) break;
            const int connection = ::accept(fd, nullptr, nullptr);
            if (connection < 0) break;
            char buffer[256];
            ssize_t n;
            pollfd c{connection, POLLIN, 0};
            // Reads until the other side closes or stays silent for 300 ms.
            while (::poll(&c, 1, 300) > 0 && (n = ::read(connection, buffer, sizeof buffer)) > 0)
                total += n;
            ::close(connection);
        }
        // Sent as decimal text, so "0" means that not one byte came. The child leaves with _exit,
        // which skips the cleanup of Qt objects it shares by copy with the parent.
        const QByteArray line = QByteArray::number(qlonglong(total));
        [[maybe_unused]] ssize_t ignored = ::write(report[1], line.constData(), size_t(line.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    // Waits until the child is listening. If its setup failed, the pipe closes and read returns 0,
    // which fails the test here.
    QCOMPARE(::read(report[0], &ready, 1), ssize_t(1));

    QVERIFY2(!handOverToRunningInstance(QStringLiteral("--pos")), "another account's socket took the launch");
    int status = 0;
    ::waitpid(child, &status, 0);
    // Zeroed and read one byte short, so the text always ends in a zero.
    char buffer[32] = {0};
    const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
    ::close(report[0]);
    QVERIFY(n > 0);
    // A connection may have been made; what counts is that the launch text was not sent over it.
    QCOMPARE(QByteArray(buffer), QByteArray("0"));

    // This start then runs its own instance on the name.
    startRunningInstance();
    QVERIFY(m_server->isListening());
}

void TestSingleInstance::fileOpenEvents()
{
    // Works because main() below creates this class instead of a plain QApplication.
    auto *app = qobject_cast<SolvantaApplication *>(qApp);
    QVERIFY(app);
    QStringList opened;
    QFileOpenEvent withoutHandler(QStringLiteral("/tmp/backup.bkp"));
    // With no handler set, the event has to pass without a call or a crash.
    QCoreApplication::sendEvent(app, &withoutHandler);
    QVERIFY(opened.isEmpty());

    app->fileOpenHandler = [&opened](const QString &text) { opened << text; };
    QFileOpenEvent file(QStringLiteral("/tmp/backup.bkp"));
    QVERIFY(QCoreApplication::sendEvent(app, &file));
    // A link arrives as a URL and a file as a path, and the handler gets both as plain text.
    QFileOpenEvent link(QUrl(QStringLiteral("solvanta://pos")));
    QVERIFY(QCoreApplication::sendEvent(app, &link));
    QCOMPARE(opened, (QStringList{"/tmp/backup.bkp", "solvanta://pos"}));
    // The handler refers to the local list, so it is removed before the list goes away.
    app->fileOpenHandler = nullptr;
}

void TestSingleInstance::theProgramHandsItsArgumentOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("passedOn");
    QTest::addColumn<QString>("runtimeFolder"); // "-" leaves it unset in the second start
    QTest::addRow("--pos") << QStringList{"--pos"} << QStringList{"--pos"} << QString();
    // Only the first argument travels: "--inventory" arrives and "--pos" is left behind.
    QTest::addRow("only the first argument")
        << QStringList{"--inventory", "--pos"} << QStringList{"--inventory"} << QString();
    QTest::addRow("no argument raises") << QStringList() << QStringList() << QString();
    QTest::addRow("picture option without its folder")
        << QStringList{"--capture-help-shots"} << QStringList{"--capture-help-shots"} << QString();
    QTest::addRow("second start without a runtime folder")
        << QStringList{"--pos"} << QStringList{"--pos"} << QStringLiteral("-");
    QTest::addRow("second start with another runtime folder")
        << QStringList{"--pos"} << QStringList{"--pos"} << QStringLiteral("/tmp");
}

void TestSingleInstance::theProgramHandsItsArgumentOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, passedOn);
    QFETCH(QString, runtimeFolder);
    QTemporaryDir home;
    // The running instance holds the vault folder the second start would open.
    startRunningInstance(home.filePath(QStringLiteral("data/SolvantaDesk/Solvanta Desk")));
    // Lets the case without arguments be seen, as raising is its only effect.
    m_window->showMinimized();
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (runtimeFolder == QLatin1String("-")) env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.isEmpty() ? m_runtime.path() : runtimeFolder);
    env.insert(QStringLiteral("HOME"), home.path());
    // Together with the folder given to startRunningInstance() this makes both sides name the same
    // socket: data under the temporary home is where the second start keeps its vault.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(SOLVANTA_DESK_EXE), arguments);
    QVERIFY(second.waitForStarted(10000));
    // QTRY keeps this process's events running while it waits. The running instance lives here and
    // could not serve the second start if the wait blocked.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second start says what it did.
    QVERIFY2(second.readAllStandardOutput().contains(
                 "Solvanta Desk is already running; its window was brought forward.\n"),
             "no notice on the terminal");
    if (passedOn.isEmpty()) QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMinimized));
    // For the case without arguments this compares with an empty list, after the raise has been
    // seen.
    QTRY_COMPARE(m_window->received, passedOn);
    // The second start opened no vault of its own.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data"))));
}

int main(int argc, char **argv)
{
    // Written out instead of QTEST_MAIN because fileOpenEvents() needs the program's own
    // application class.
    SolvantaApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
