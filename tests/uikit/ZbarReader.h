#pragma once

// Decodes images with ZBar's command-line reader, an implementation entirely
// independent of ours, so a round trip proves the symbols are standard.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace zbartest {

inline QString zbarimgPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

struct Decoded {
    bool ok = false; // zbarimg ran and found at least one symbol
    QByteArray data; // payload as zbarimg printed it
    QString problem; // why ok is false
};

// Lays the image on white (transparent pixels would read as dark) and scans it
// for the given symbology only ("qrcode", "code128", "ean13"). Payloads come
// back as the raw bytes of the symbol.
inline Decoded zbarDecode(const QImage &image, const QString &symbology)
{
    Decoded result;
    const QString exe = zbarimgPath();
    if (exe.isEmpty()) {
        result.problem = QStringLiteral("zbarimg not found (install zbar-tools)");
        return result;
    }
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbol.png"));
    if (!dir.isValid() || !flat.save(path, "PNG")) {
        result.problem = QStringLiteral("could not write the test image");
        return result;
    }
    QProcess zbar;
    zbar.start(exe, {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                     QStringLiteral("-S%1.enable").arg(symbology),
                     QStringLiteral("-S%1.binary").arg(symbology), path});
    if (!zbar.waitForFinished(60000)) {
        result.problem = QStringLiteral("zbarimg did not finish: ") + zbar.errorString();
        return result;
    }
    const QByteArray out = zbar.readAllStandardOutput();
    if (zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) {
        result.problem = QStringLiteral("zbarimg found no symbol (exit %1): %2")
                             .arg(zbar.exitCode())
                             .arg(QString::fromLocal8Bit(zbar.readAllStandardError()).trimmed());
        return result;
    }
    // zbarimg ends each symbol's payload with a newline of its own.
    result.ok = true;
    result.data = out.endsWith('\n') ? out.chopped(1) : out;
    return result;
}

} // namespace zbartest
