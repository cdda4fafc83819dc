/*
 * Estimates how much memory the process can still take and words the refusal shown when an import
 * needs more. The estimate comes from two Linux proc files and the address-space limit, with -1
 * standing for unknown throughout. The refusal texts take that figure as `left` and drop the
 * clause about free memory when it is negative.
 */
#include "data/stock/ImportMemory.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>

#include <sys/resource.h>

#include <algorithm>

namespace solvanta {

namespace {

// Finds the first line starting with `field` and takes the number after it: "VmRSS:   2048 kB"
// gives 2048. The colon belongs in `field`, so that a longer name with the same beginning does not
// match. An unreadable file, absent field or bad number gives -1.
qint64 procKibibytes(const char *file, const QByteArray &field)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        bool ok = false;
        const qint64 kib = line.mid(field.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib : -1;
    }
    return -1;
}

QString megabytes(qint64 bytes)
{
    // Decimal megabytes, rounded down: 1,999,999 bytes reads as "1".
    return QString::number(std::max<qint64>(bytes, 0) / (1000 * 1000));
}

QString counted(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n));
}

} // namespace

qint64 memoryLeft()
{
    qint64 left = -1;
    const qint64 available = procKibibytes("/proc/meminfo", "MemAvailable:");
    if (available >= 0) left = available * 1024;
#ifdef __linux__
    rlimit limit{};
    const qint64 resident = procKibibytes("/proc/self/status", "VmRSS:");
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && resident >= 0) {
        const qint64 underLimit = qint64(limit.rlim_cur) - resident * 1024;
        // The tighter bound wins: 3,000,000,000 available but 800,000,000 under the limit gives
        // 800,000,000. An unknown `left` must not enter std::min, where -1 would win.
        left = left < 0 ? underLimit : std::min(left, underLimit);
    }
#endif
    return left;
}

QString outOfMemoryRefusal(std::size_t products, qint64 needed, qint64 left)
{
    QString text = QStringLiteral("Writing these %1 products needs about %2 MB of memory")
                       .arg(counted(qint64(products)), megabytes(needed));
    if (left >= 0) text += QStringLiteral(", and this computer has %1 MB free").arg(megabytes(left));
    return text + QStringLiteral("; nothing was imported.");
}

QString fileOutOfMemoryRefusal(const QString &fileName, qint64 products, qint64 needed, qint64 left)
{
    return importOutOfMemoryRefusal(products, QStringLiteral("products"), fileName, needed, left);
}

QString importOutOfMemoryRefusal(qint64 count, const QString &rows, const QString &source, qint64 needed,
                                 qint64 left)
{
    // One arg() call fills all four places together, so a file name containing "%4" is not itself
    // filled in.
    QString text = QStringLiteral("Importing the %1 %2 of %3 needs about %4 MB of memory")
                       .arg(counted(count), rows, source.isEmpty() ? QStringLiteral("the file") : source,
                            megabytes(needed));
    if (left >= 0) text += QStringLiteral(", and this computer has %1 MB free").arg(megabytes(left));
    return text + QStringLiteral("; nothing was imported.");
}

} // namespace solvanta
