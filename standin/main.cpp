// solvanta-standin: a local peer that answers, on 127.0.0.1 only, for every
// outside party the desk talks to, so the desk works offline and its tests
// have a real HTTP server to call. Nothing it "sends" leaves this machine:
// messages land in its mailbox.
#include "Parties.h"
#include "Server.h"
#include "Store.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// The usage text spells this number out as a literal, so a new default has to be changed there as
// well.
constexpr int kDefaultPort = 8977;

void usage()
{
    std::fprintf(stderr, "usage: solvanta-standin [--port N] [--data DIR]\n"
                         "  --port N    TCP port on 127.0.0.1 (default 8977; 0 picks a free one)\n"
                         "  --data DIR  folder for the stand-in's state (default: the user's data folder)\n");
}

// An unset XDG_DATA_HOME and an empty one both read as empty, so both fall back to ~/.local/share.
// With XDG_DATA_HOME=/srv/state the result is /srv/state/solvanta-standin.
QString defaultDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("solvanta-standin"));
}

// Needs the port that was really bound, not the requested one: with --port 0 only the bound number
// gives addresses a client can use.
void banner(int port, const QString &data)
{
    using standin::Store;
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The two-argument arg() fills both places in one pass, so a data path that itself contains %1
    // or %2 prints unchanged; chained arg() calls would substitute inside it.
    Store::say(QStringLiteral("Solvanta stand-in listening on %1 (data in %2)").arg(root, data));
    Store::say(QStringLiteral("  cloud            %1%2").arg(root, QLatin1String(standin::kCloudPrefix)));
    Store::say(QStringLiteral("  maker web        %1").arg(root));
    Store::say(QStringLiteral("  MSpace           %1%2").arg(root, QLatin1String(standin::kMspacePrefix)));
    Store::say(QStringLiteral("  WhatsApp         %1%2").arg(root, QLatin1String(standin::kWhatsAppPrefix)));
    Store::say(QStringLiteral("  Paystack         %1%2").arg(root, QLatin1String(standin::kPaystackPrefix)));
    Store::say(
        QStringLiteral("  Daraja sandbox   %1%2").arg(root, QLatin1String(standin::kDarajaSandboxPrefix)));
    Store::say(
        QStringLiteral("  Daraja live      %1%2").arg(root, QLatin1String(standin::kDarajaLivePrefix)));
    Store::say(QStringLiteral("  fiscal           %1%2").arg(root, QLatin1String(standin::kFiscalPrefix)));
    Store::say(QStringLiteral("  releases         %1%2 and %1%3")
                   .arg(root, QLatin1String(standin::kReleaseApiPrefix),
                        QLatin1String(standin::kReleaseDownloadPrefix)));
    Store::say(
        QStringLiteral("  mailbox          %1%2/mailbox").arg(root, QLatin1String(standin::kControlPrefix)));
    using namespace standin::credentials;
    Store::say(QStringLiteral("Test credentials (also at %1%2/credentials):")
                   .arg(root, QLatin1String(standin::kControlPrefix)));
    Store::say(QStringLiteral("  MSpace    username %1, API key %2")
                   .arg(QLatin1String(kMspaceUser), QLatin1String(kMspaceApiKey)));
    Store::say(QStringLiteral("  WhatsApp  phone number id %1, access token %2")
                   .arg(QLatin1String(kWhatsAppPhoneId), QLatin1String(kWhatsAppToken)));
    Store::say(QStringLiteral("  Paystack  %1 / %2")
                   .arg(QLatin1String(kPaystackPublic), QLatin1String(kPaystackSecret)));
    Store::say(QStringLiteral("  Daraja    key %1, secret %2, shortcode %3, passkey %4")
                   .arg(QLatin1String(kDarajaKey), QLatin1String(kDarajaSecret),
                        QLatin1String(kDarajaShortcode), QLatin1String(kDarajaPasskey)));
    Store::say(
        QStringLiteral("  M-Pesa phones ending 0000 cancel, 1111 never settle, 2222 refuse; others pay on "
                       "the second check"));
    Store::say(QStringLiteral("Messages are never delivered: they appear here and in the mailbox."));
}

} // namespace

// Exit status 2 means a bad command line and 1 a store that would not open or a port that would
// not bind. --help and a finished run give 0, including a run that ended because the listening
// socket failed.
int main(int argc, char *argv[])
{
    int port = kDefaultPort;
    QString data;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // An option standing last has no value, fails the i + 1 test and ends in the usage branch
        // with status 2. A repeated option keeps its last value.
        if ((arg == QLatin1String("--port") || arg == QLatin1String("--data")) && i + 1 < argc) {
            // The next word is consumed whatever it looks like, so "--data --help" picks a folder
            // named --help.
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == QLatin1String("--data")) {
                data = value;
                continue;
            }
            bool ok = false;
            // toInt() gives 0 for text that is no number, and 0 is a valid request for a free
            // port, so only ok tells the two apart.
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                std::fprintf(stderr, "solvanta-standin: --port needs a number from 0 to 65535\n");
                return 2;
            }
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (data.isEmpty()) data = defaultDataFolder();

    // Termination is taken by one thread with sigwait, before any other
    // thread exists, so every thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // A stop signal that arrives while the store opens or the routes are added stays pending, and
    // sigwait in the stopper thread collects it later.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; with SIGPIPE
    // ignored the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the server so that it is destroyed after it: the server and the routes are
    // handed this same store.
    standin::Store store;
    QString error;
    if (!store.open(data, &error)) {
        std::fprintf(stderr, "solvanta-standin: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    standin::Server server(store);
    // Routes are added before bind(), so no connection can be accepted while the table is still
    // being filled.
    standin::addAccountRoutes(server.routes(), store);
    standin::addSyncRoutes(server.routes(), store);
    standin::addCloudServiceRoutes(server.routes(), store);
    standin::addMakerWebRoutes(server.routes(), store);
    standin::addGatewayRoutes(server.routes(), store);
    standin::addFiscalRoutes(server.routes(), store);
    standin::addReleaseRoutes(server.routes(), store);
    standin::addControlRoutes(server.routes(), store, server.faults());

    // The result is the actual port, and zero or less means failure. The error below prints the
    // requested port, since there is no bound one.
    const int bound = server.bind(port);
    if (bound <= 0) {
        std::fprintf(
            stderr, "solvanta-standin: cannot listen on 127.0.0.1:%d (is another stand-in running?)\n", port);
        return 1;
    }
    banner(bound, store.folder());

    // The server is captured by reference, which holds because main joins this thread before the
    // server goes out of scope. The signal set is copied.
    std::thread stopper([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    server.run();
    // run() also ends when the listening socket fails; wake the stopper then.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The thread handle stays valid until this join, so the wake-up signal has to come first. If
    // the stopper had already taken a signal, the extra SIGTERM is blocked in that thread and has
    // no effect.
    stopper.join();
    standin::Store::say(QStringLiteral("Solvanta stand-in stopped."));
    return 0;
}
