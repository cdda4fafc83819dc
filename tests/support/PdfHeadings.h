// The column headings of a printed table as a reader finds them in
// pdftotext's layout text.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace solvanta::test {

// The words of the headings that are not whole in the heading lines: the
// line on which most of the headings' first words stand whole and the two
// under it (a heading may go on to a second line between two words, never
// inside one, as "DESCRIPTIO N"). Empty when every word is whole there.
inline QStringList headingWordsBroken(const QString &layoutText, const QStringList &headings)
{
    const auto whole = [](const QString &word) {
        return QRegularExpression(QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(word)));
    };
    const QStringList lines = layoutText.split(QLatin1Char('\n'));
    qsizetype at = -1;
    int most = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        int found = 0;
        for (const QString &heading : headings)
            if (lines.at(i).contains(whole(heading.split(QLatin1Char(' ')).value(0)))) ++found;
        if (found > most) {
            most = found;
            at = i;
        }
    }
    if (at < 0) return headings;
    const QString block = lines.mid(at, 3).join(QLatin1Char('\n'));
    QStringList broken;
    for (const QString &heading : headings)
        for (const QString &word : heading.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!block.contains(whole(word))) broken << word;
    return broken;
}

} // namespace solvanta::test
