#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <vector>

class QPainter;

namespace solvanta {

// A finished QR symbol. size is modules per side (21 for version 1 … 97 for
// version 20); modules holds size × size entries row by row, 1 = dark.
// size 0 with no modules means "no symbol" (the data did not fit).
struct QrMatrix {
    qint32 size = 0;
    std::vector<quint8> modules;

    bool isConsistent() const
    {
        return size > 0 && modules.size() == static_cast<size_t>(size) * static_cast<size_t>(size);
    }
    bool isDark(int column, int row) const { return modules[static_cast<size_t>(row) * size + column] != 0; }
};

// Error-correction levels accepted by encodeQr.
enum QrLevel : int { QrLevelL = 0, QrLevelM = 1, QrLevelQ = 2 };

// Byte-mode symbol of versions 1 … 20 at level 0 (L), 1 (M) or 2 (Q). Data too
// long for the level falls back to level L; data too long even for version 20
// at level L (and any other level value) gives the empty matrix.
QrMatrix encodeQr(const QByteArray &data, int level);

// encodeQr of the text's UTF-8 bytes, untrimmed.
QrMatrix encodeQrText(const QString &text, int level);

// Draws the symbol as a centred square inside rect, the quiet zone inside the
// square; the background (when not fully transparent) fills the whole rect.
void paintQr(QPainter *painter, const QRectF &rect, const QrMatrix &matrix, const QColor &foreground,
             const QColor &background, int quietZoneModules);

// A transparent sizePx × sizePx image (premultiplied ARGB) with the symbol
// painted over all of it, antialiasing off.
QImage renderQrImage(const QrMatrix &matrix, int sizePx, const QColor &foreground, const QColor &background,
                     int quietZoneModules);

} // namespace solvanta
