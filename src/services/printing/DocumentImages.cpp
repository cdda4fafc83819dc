#include "services/printing/DocumentImages.h"

#include "data/VaultDatabase.h"
#include "uikit/codes/QrEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

namespace solvanta {

namespace {

const QString kPngPrefix = QStringLiteral("data:image/png;base64,");

QString pngDataUri(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QString();
    return kPngPrefix + QString::fromLatin1(bytes.toBase64());
}

// Strict Base64: text that is not Base64 is not an image.
QImage decodeImage(const QString &base64, const char *format)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return QImage();
    return QImage::fromData(decoded.decoded, format);
}

QString initialsOf(const QString &name)
{
    QString initials;
    const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        initials += word.at(0).toUpper();
        if (initials.size() >= 2) break;
    }
    return initials.isEmpty() ? QStringLiteral("SD") : initials;
}

QString initialsBadge(const QString &name)
{
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 92, 92), 20, 20);
    painter.fillPath(path, QColor(QStringLiteral("#1E3A8A")));
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(34);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    painter.drawText(image.rect(), Qt::AlignCenter, initialsOf(name));
    painter.end();
    return pngDataUri(image);
}

} // namespace

QString sanitizedImageDataUri(const QString &dataUri)
{
    static const char *const kTypes[] = {"png", "jpeg", "gif", "webp"};
    for (const char *type : kTypes) {
        const QString prefix = QStringLiteral("data:image/%1;base64,").arg(QLatin1String(type));
        if (!dataUri.startsWith(prefix)) continue;
        const QImage image = decodeImage(dataUri.mid(prefix.size()), type);
        return image.isNull() ? QString() : pngDataUri(image);
    }
    return QString();
}

QString businessLogoDataUri(const TenantProfile &profile)
{
    const QString stored = profile.business_logo_base64.trimmed();
    if (!stored.isEmpty()) {
        // Checking and re-encoding the stored picture is the costly part of a
        // page; the last answer is kept for the same stored text, which is
        // the same on every receipt of a shop.
        static QMutex mutex;
        static QString lastStored;
        static QString lastLogo;
        QMutexLocker lock(&mutex);
        if (stored != lastStored) {
            // A stored logo that is not a picture is dropped, as if there were none.
            if (stored.startsWith(QLatin1String("data:image/"))) {
                lastLogo = sanitizedImageDataUri(stored);
            } else {
                const QImage image = decodeImage(stored, nullptr);
                lastLogo = image.isNull() ? QString() : pngDataUri(image);
            }
            lastStored = stored;
        }
        if (!lastLogo.isEmpty()) return lastLogo;
    }
    QFile icon(QStringLiteral(":/icons/solvanta-128.png"));
    if (icon.open(QIODevice::ReadOnly)) return kPngPrefix + QString::fromLatin1(icon.readAll().toBase64());
    return initialsBadge(profile.name);
}

QString qrImageDataUri(const QString &text)
{
    if (text.trimmed().isEmpty()) return QString();
    const QrMatrix matrix = encodeQrText(text, QrLevelM);
    if (!matrix.isConsistent()) return QString();
    const QColor dark(QStringLiteral("#0F172A"));
    const QColor light(QStringLiteral("#FFFFFF"));
    // The symbol has two colours only; as a two-colour image the PNG is a
    // fraction of the size and quick to write.
    const QImage symbol = renderQrImage(matrix, 180, dark, light, 2)
                              .convertToFormat(QImage::Format_Indexed8, {dark.rgb(), light.rgb()},
                                               Qt::ThresholdDither | Qt::AvoidDither);
    return pngDataUri(symbol);
}

bool showPoweredByFooter(VaultDatabase *vault)
{
    if (!vault || !vault->isOpen()) return true;
    return vault->readSecureValue(QStringLiteral("hide_orvaneworks_footer"), QStringLiteral("false")) !=
           QLatin1String("true");
}

} // namespace solvanta
