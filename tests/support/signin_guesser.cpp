// Test support for the two-process sign-in test: opens the vault in the given folder, waits for a
// line on standard input (so that every child starts guessing at once), then tries wrong PINs
// against the given identifiers in turn and prints each answer on its own line.
//
//     signin_guesser <vault folder> <attempts> <identifier>...
#include "data/staff/StaffPinHash.h"
#include "data/VaultDatabase.h"

#include <QCoreApplication>

#include <cstdio>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: signin_guesser <vault folder> <attempts> <identifier>...\n");
        return 2;
    }
    // The same cheap cost the test's hashes were made with.
    setStaffPinHashCost(StaffPinHashCost{10, 8, 1});
    VaultDatabase vault;
    QString error;
    // The children race on one vault on purpose, past its one-window lock.
    VaultOpenOptions anyway;
    anyway.openAnyway = true;
    if (!vault.open(QString::fromLocal8Bit(argv[1]), anyway, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const int attempts = QByteArray(argv[2]).toInt();
    QStringList identifiers;
    for (int i = 3; i < argc; ++i)
        identifiers << QString::fromLocal8Bit(argv[i]);

    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;

    const qint64 pid = QCoreApplication::applicationPid();
    for (int i = 0; i < attempts; ++i) {
        // Wrong PINs only: a right one would clear the count the test is about.
        const QString pin = QStringLiteral("9%1%2").arg(pid % 1000, 3, 10, QLatin1Char('0')).arg(i);
        QString message;
        if (vault.authenticateStaffLogin(identifiers.at(i % identifiers.size()), pin, nullptr, nullptr,
                                         &message))
            message = QStringLiteral("signed in");
        std::printf("%s\n", qPrintable(message));
        std::fflush(stdout);
    }
    return 0;
}
