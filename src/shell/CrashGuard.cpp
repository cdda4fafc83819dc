#include "shell/CrashGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace solvanta {

namespace {

// Process-wide state the handlers read. The path is a fixed buffer so that a
// handler never allocates to find it.
char g_logPath[4096] = {0};
int g_pipe[2] = {-1, -1};
std::function<void()> *g_endCleanly = nullptr;
bool g_ending = false;
QSocketNotifier *g_notifier = nullptr;

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV};

size_t textLength(const char *text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

void writeAll(int fd, const char *bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        length -= size_t(written);
    }
}

void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_pipe[1] >= 0) {
        // Non-blocking: with the pipe full a request is already waiting.
        [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void onFatalSignal(int signalNumber)
{
    appendCrashGuardLog(kCrashGuardFatalMessage);
    // SA_RESETHAND has put the default action back; raising again ends the
    // process by this signal, with its core dump and exit status.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

bool isTerminationSignal(int signalNumber)
{
    for (int s : kTerminationSignals)
        if (s == signalNumber) return true;
    return false;
}

[[noreturn]] void endBySignal(int signalNumber)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signalNumber);
    // Only reached when the signal could not end the process.
    ::_exit(128 + signalNumber);
}

// Runs in the event loop: every request waiting in the pipe gets its line; the
// first starts the clean end, one that comes after it ends the process.
void handlePendingTermination()
{
    int first = 0;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (!isTerminationSignal(buffer[i])) continue;
            appendCrashGuardLog(kCrashGuardTerminationMessage);
            if (first == 0) first = buffer[i];
        }
    }
    if (first == 0) return;
    if (g_ending || !g_endCleanly || !*g_endCleanly) endBySignal(first);
    g_ending = true;
    try {
        (*g_endCleanly)();
    } catch (...) {
        endBySignal(first);
    }
}

bool installHandler(int signalNumber, void (*handler)(int), int extraFlags)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | extraFlags;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

void appendCrashGuardLog(const char *message)
{
    if (g_logPath[0] == '\0' || message == nullptr) return;
    const int fd = ::open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeAll(fd, message, textLength(message));
    writeAll(fd, "\n", 1);
    ::close(fd);
}

bool installCrashGuard(const QString &dataFolder, std::function<void()> endCleanly)
{
    QDir folder(dataFolder);
    if (!folder.exists()) folder.mkpath(QStringLiteral("."));

    const QByteArray path = QFile::encodeName(folder.filePath(QLatin1String(kCrashGuardLogName)));
    if (size_t(path.size()) < sizeof g_logPath) {
        std::memcpy(g_logPath, path.constData(), size_t(path.size()));
        g_logPath[path.size()] = '\0';
    } else {
        g_logPath[0] = '\0';
    }

    if (!g_endCleanly) g_endCleanly = new std::function<void()>();
    *g_endCleanly = std::move(endCleanly);
    g_ending = false;

    if (g_pipe[0] < 0) {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return false;
        }
    }
    if (!g_notifier && QCoreApplication::instance()) {
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier,
                         [] { handlePendingTermination(); });
    }

    bool ok = g_notifier != nullptr;
    for (int s : kTerminationSignals)
        ok = installHandler(s, onTerminationSignal, 0) && ok;
    for (int s : kFatalSignals)
        ok = installHandler(s, onFatalSignal, SA_RESETHAND) && ok;
    return ok;
}

} // namespace solvanta
