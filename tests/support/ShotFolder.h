#pragma once
// Where a test saves the pictures it takes of a screen, to be looked at: the
// folder named by SOLVANTA_SHOTS_DIR, or "screenshots" beside the test program.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace solvanta::test {

inline QString shotFolder()
{
    const QString named = qEnvironmentVariable("SOLVANTA_SHOTS_DIR");
    if (!named.isEmpty()) return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
}

} // namespace solvanta::test
