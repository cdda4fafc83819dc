// Texts a person reads must not carry the program's stored keys: a status or
// a mode is written as lower-case words joined by underscores
// ("ready_on_rack"), and shown or printed through its caption.
#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace solvanta::test {

// The stored keys found in a text a person reads: words of lower-case letters
// and digits joined by underscores. Addresses and file names (next to "@",
// "/" or ".") are not keys.
inline QStringList storedKeysIn(const QString &text)
{
    static const QRegularExpression key(
        QStringLiteral("(?<![\\w@/.])[a-z][a-z0-9]*(?:_[a-z0-9]+)+(?![\\w@/]|\\.\\w)"));
    QStringList found;
    for (auto it = key.globalMatch(text); it.hasNext();) found << it.next().captured(0);
    return found;
}

} // namespace solvanta::test
