// Credential cards on paper and in files: 600 dpi images, exact-size pages
// for card printers, A4 sheets at 1:1 scale with trim marks, and the stored
// passport photo. Every face is painted by paintCredentialCard straight at
// the device's resolution.
#pragma once

#include "services/cards/CredentialPainter.h"

#include <QImage>
#include <QString>

#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace solvanta {

// Refused before decoding: bigger files or pictures are not passport photos.
inline constexpr qint64 kMaxPhotoFileBytes = 20LL * 1024 * 1024;
inline constexpr qint64 kMaxPhotoPixels = 50LL * 1000 * 1000;

// The file's image, or a null image when it is too big (bytes or pixels, read
// from its header) or does not decode.
QImage loadPassportPhoto(const QString &path);
// A centre crop to 4:5, fitted into 400 × 500, as bare base64 of a JPEG.
QString passportPhotoJpegBase64(const QImage &image);

QImage renderCredentialImage(const CredentialArtwork &art, bool back, int dpi);

// "JobID", "ExpoPass" or "BusinessCard".
QString credentialKindTag(int kind);
// The member's name with white space runs made single "_".
QString credentialFileStem(const QString &name);

void paintExactCardPages(QPrinter *printer, const std::vector<CredentialArtwork> &cards);
void paintCredentialSheet(QPrinter *printer, const std::vector<CredentialArtwork> &cards);
void drawTrimMarks(QPainter *painter, const QRectF &card, qreal length, qreal gap);

// Set a printer up for the exact card page or for the A4 sheet of the kind.
void setUpExactCardPage(QPrinter *printer, int kind);
void setUpSheetPage(QPrinter *printer, int kind);

// PDFs written whole or not at all; false (with the reason) otherwise.
bool exportExactCardPdf(const QString &path, const CredentialArtwork &card, QString *error = nullptr);
bool exportCredentialSheetPdf(const QString &path, const std::vector<CredentialArtwork> &cards,
                              QString *error = nullptr);
// Front and back at 600 dpi beside `base` ("<base>_Front_600dpi.png" …);
// false when either file could not be written.
bool exportCredentialPngs(const QString &base, const CredentialArtwork &card, QString *error = nullptr);
// Shows the print dialog and prints, on the session's print worker when there
// is one (true once handed to it); false when cancelled, empty or failed.
bool printCredentials(QWidget *parent, const std::vector<CredentialArtwork> &cards, bool exactSize);

} // namespace solvanta
