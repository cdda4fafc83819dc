// Reading back what a PDF holds: its text through pdftotext, its page size
// and image count through pdfinfo and pdfimages (poppler-utils).
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace solvanta::test {

inline QString runPoppler(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &path)
{
    return runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// Page size in millimetres, from pdfinfo's points.
inline QSizeF pdfPageSizeMm(const QString &path)
{
    const QString info = runPoppler(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    if (!m.hasMatch()) return QSizeF();
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72.0, m.captured(2).toDouble() * 25.4 / 72.0);
}

inline int pdfImageCount(const QString &path)
{
    const QStringList lines = runPoppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return qMax(0, int(lines.size()) - 2); // two header lines
}

// The QR codes on one page, as an independent reader (ZBar) reads them off
// the page rendered at the given resolution (small symbols want a fine one).
inline QStringList pdfQrCodes(const QString &path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    runPoppler(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), path, prefix});
    return runPoppler(QStringLiteral("zbarimg"),
                      {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                       QStringLiteral("-Sqrcode.enable"), prefix + QStringLiteral(".png")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The QR codes on the first page at 200 dpi.
inline QStringList pdfQrCodes(const QString &path)
{
    return pdfQrCodes(path, 1, 200);
}

} // namespace solvanta::test
