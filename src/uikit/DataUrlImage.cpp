/*
 * Turns image text into a QImage whose format is found from the decoded bytes, not from the URL's
 * media type.
 */
#include "uikit/DataUrlImage.h"

#include <QByteArray>

namespace solvanta {

QImage imageFromDataUrl(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return QImage();
    if (t.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = t.indexOf(QLatin1Char(','));
        if (comma >= 0) t = t.mid(comma + 1);
    }
    // Strict decoding: one foreign character, even a line break inside, gives a null image.
    const auto decoded = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return QImage();
    return QImage::fromData(*decoded);
}

} // namespace solvanta
