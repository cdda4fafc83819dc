// Staff PIN hashes as older builds made them ("s1$" + salt + "$" + hex of 4097 rounds of SHA-256
// over the build's pepper), written out here independently of the program, so tests can store
// what an older vault holds and check that it still verifies and is then replaced.
#pragma once

#include <QCryptographicHash>
#include <QString>

#ifndef SOLVANTA_STAFF_PIN_PEPPER
#error "the test target must define SOLVANTA_STAFF_PIN_PEPPER"
#endif

namespace solvanta::test {

inline QString olderStaffPinHash(const QString &pin, const QString &salt = QStringLiteral("3f2a9c1e-7b4d-4a"))
{
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray digest = QCryptographicHash::hash(
        QByteArray(SOLVANTA_STAFF_PIN_PEPPER) + saltBytes + ':' + pin.toUtf8(), QCryptographicHash::Sha256);
    for (int round = 0; round < 4096; ++round)
        digest = QCryptographicHash::hash(digest + saltBytes, QCryptographicHash::Sha256);
    return QStringLiteral("s1$") + salt + QLatin1Char('$') + QString::fromLatin1(digest.toHex());
}

} // namespace solvanta::test
