// How credential cards look: the design catalogue and palettes, the
// anti-copy primitives (guilloche, seal rosette, microtext) and the faces of
// the three kinds. Every face is laid out once in card units (0.1 mm on the
// card's physical size) and stretched to whatever rectangle it is painted
// into, so preview, PDF, printer and PNG show the same card.
#pragma once

#include "services/cards/CredentialSeal.h"
#include "uikit/codes/QrEncoder.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace solvanta {

struct CredentialDesign {
    int id = 0;
    QString name;
    QColor swatchPrimary;
    QColor swatchAccent;
};

enum CredentialLayoutStyle : int { Curved = 0, Split = 1, Minimal = 2, Crest = 3, TriBand = 4 };

struct CredentialPalette {
    QColor primary;
    QColor secondary;
    QColor background;
    QColor accent;
    QColor highlight;
    QColor ink;
    QColor mutedInk;
    bool dark = false;
    int style = Curved;
};

// The designs in the order the studio offers them (not the order of the ids).
std::vector<CredentialDesign> credentialDesignCatalog();
// The palette of a design id; unknown ids get design 0's.
CredentialPalette credentialPalette(int designId);
QColor accessTierColor(const QString &tier);

void drawGuilloche(QPainter *painter, const QRectF &rect, const QColor &color, int waveCount);
void drawHoloSeal(QPainter *painter, const QPointF &centre, const QString &text, qreal radius);
void drawMicrotextLine(QPainter *painter, const QRectF &rect, const QString &phrase, const QColor &color);

// Width × height in millimetres.
QSizeF credentialCardSizeMm(int kind);
QString mrzField(const QString &text);
QString credentialMrzLines(const QString &staffId, const QString &holderName, const QString &serial,
                           const QString &fingerprint);
// The contact a business card's QR code can carry, vCard 3.0 with every
// value escaped.
QString credentialVcard(const StaffMember &member, const TenantProfile &tenant, const CredentialCardOptions &options);

// Everything a card's faces are painted from, worked out once: the member
// with its card defaults, the seal and link, the QR symbol, palette and photo.
struct CredentialArtwork {
    StaffMember member;
    TenantProfile tenant;
    CredentialCardOptions options;
    SealedCredential sealed;
    QrMatrix qr;
    CredentialPalette palette;
    QImage photo;
    QString qrText;
};

CredentialArtwork prepareCredentialArtwork(VaultDatabase *vault, const StaffMember &member,
                                           const TenantProfile &tenant, const CredentialCardOptions &options);

// Paints the front (back = false) or back of the card into target.
void paintCredentialCard(QPainter *painter, const QRectF &target, const CredentialArtwork &art, bool back);
void paintCredentialPhoto(QPainter *painter, const QRectF &rect, const CredentialArtwork &art, const QColor &frame,
                          qreal radius);

} // namespace solvanta
