#pragma once

// The accountant's own reading of our books: an IIF file turned into a plain
// journal (tests/services/interchange/iif_to_journal.py, which knows nothing
// of this program) and read by hledger, account by account.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

namespace solvanta::test {

inline QString python3()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Every account's balance as hledger reports it from the journal at
// `journal`, debits positive, in cents, by the account's number (the journal
// names each account "<number> <name>"); empty with `problem` set when
// hledger's checks or balance failed.
inline std::map<QString, qint64> hledgerBalances(const QString &journal, QString *problem)
{
    QProcess check;
    check.start(QStringLiteral("hledger"), {QStringLiteral("-f"), journal, QStringLiteral("check")});
    if (!check.waitForFinished(120000) || check.exitCode() != 0) {
        *problem = QStringLiteral("hledger check: ") + QString::fromUtf8(check.readAllStandardError());
        return {};
    }
    QProcess bal;
    bal.start(QStringLiteral("hledger"), {QStringLiteral("-f"), journal, QStringLiteral("balance"),
                                          QStringLiteral("--flat"), QStringLiteral("--no-total"),
                                          QStringLiteral("-E"), QStringLiteral("-O"), QStringLiteral("csv")});
    if (!bal.waitForFinished(120000) || bal.exitCode() != 0) {
        *problem = QStringLiteral("hledger balance: ") + QString::fromUtf8(bal.readAllStandardError());
        return {};
    }
    std::map<QString, qint64> out;
    const QStringList rows = QString::fromUtf8(bal.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QString row = rows.at(i).trimmed();
        const qsizetype comma = row.indexOf(QStringLiteral("\",\""));
        if (comma < 0) continue;
        const QString account = row.mid(1, comma - 1);
        QString amount = row.mid(comma + 3);
        amount.chop(1);
        amount.remove(QLatin1Char(','));
        out[account.section(QLatin1Char(' '), 0, 0)] += qRound64(amount.toDouble() * 100);
    }
    return out;
}

// The IIF file at `iif` as hledger reads it, through a plain journal written
// at `journal` by the converter in `scriptFolder`.
inline std::map<QString, qint64> hledgerReadsIif(const QString &scriptFolder, const QString &iif,
                                                 const QString &journal, QString *problem)
{
    QProcess convert;
    convert.start(python3(), {scriptFolder + QStringLiteral("/interchange/iif_to_journal.py"), iif, journal});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
        *problem = QStringLiteral("iif_to_journal.py: ") + QString::fromUtf8(convert.readAllStandardError());
        return {};
    }
    return hledgerBalances(journal, problem);
}

} // namespace solvanta::test
