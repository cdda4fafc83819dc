// The start the writer programs that tests kill mid-write share: their
// arguments counted and the vault of the folder named first opened.
#pragma once

#include "data/VaultDatabase.h"

#include <QString>

#include <cstdio>

namespace solvanta {

// 0 once `vault` is open on argv[1]; otherwise the program's exit code, its
// reason said on stderr: 2 for fewer than `arguments` arguments (with
// `usage`), 1 for a vault that did not open.
inline int openWriterVault(int argc, char **argv, int arguments, const char *usage, VaultDatabase &vault)
{
    if (argc < arguments + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    QString error;
    if (!vault.open(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace solvanta
