/*
 * Paints both faces of the staff ID card, the event badge and the business card, and prepares the
 * data they show. prepareCredentialArtwork comes first: it completes the member, seals the
 * credential, picks the palette, decodes the photo and encodes the QR code. paintCredentialCard
 * then maps the target rectangle onto a grid of tenths of a millimetre, paints the background and
 * calls the face painter for the kind and side. The face painters work in that grid on any device,
 * so their fixed positions depend on the sizes in credentialCardSizeMm.
 */
#include "services/cards/CredentialPainter.h"

#include "data/VaultDatabase.h"
#include "uikit/DataUrlImage.h"
#include "uikit/MakerContacts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cmath>

namespace solvanta {

namespace {

QColor hex(const char *code)
{
    return QColor(QLatin1String(code));
}

// Pixel sizes count in the card's grid, since the painter is scaled: 10 is one millimetre on the
// card. Qt rejects pixel sizes below 1, hence the floor. Spacing is set only when asked for, which
// lets text() skip its correction for ordinary fonts.
QFont interFont(int pixelSize, int weight, qreal spacing = 0.0)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(qMax(1, pixelSize));
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

QFont monoFont(int pixelSize, qreal spacing)
{
    QFont f(QStringLiteral("Monospace"));
    // The hint and the fixed pitch steer Qt to another monospaced font when the named family isn't
    // installed; the two machine-readable lines need equal widths to align.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Sets font and pen on the painter and leaves them set. Text isn't fitted to the box: without
// wrapping, a long value is cut off at the edges of r, so callers choose boxes and sizes to suit.
void text(QPainter *p, const QRectF &r, const QString &s, const QFont &font, const QColor &color,
          int align = Qt::AlignCenter, bool wrap = false)
{
    // Qt scales absolute letter spacing by the device's resolution, unlike
    // pixel sizes: a printer at 1200 dpi would space letters twelve times
    // wider than the card lays them out.
    const QPaintDevice *device = p->device();
    // At 1200 dpi a spacing of 1.8 is set as 1.8 × 96 / 1200 = 0.144, which Qt then scales back up
    // to 1.8. At 96 dpi there is nothing to correct. The caller's font isn't changed.
    if (font.letterSpacing() != 0.0 && device && device->logicalDpiY() > 0 && device->logicalDpiY() != 96) {
        QFont spaced = font;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * 96.0 / device->logicalDpiY());
        p->setFont(spaced);
    } else {
        p->setFont(font);
    }
    p->setPen(color);
    p->drawText(r, align | (wrap ? int(Qt::TextWordWrap) : 0), s);
}

const int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Leaves its pen and brush on the painter. Code that strokes or fills a path afterwards has to set
// its own first; fillRect and text() don't depend on them.
void roundBox(QPainter *p, const QRectF &r, qreal radius, const QBrush &fill, const QPen &pen)
{
    p->setPen(pen);
    p->setBrush(fill);
    p->drawRoundedRect(r, radius, radius);
}

// The neutral greys a face uses, switched by the palette's dark flag.
struct Neutrals {
    // pillAlpha and iconAlpha are opacities from 0 to 255 that are laid over the accent colour for
    // the department pill and the contact icons.
    QColor guilloche, watermark, panel, divider, zoneFill, zoneText, pillText;
    int pillAlpha, iconAlpha;
};

// The values are given in the order the fields are declared, so a new field must be added at the
// same place in both lists. Dark faces use a stronger tint, 55 of 255 against 26, and a fixed
// light pill text; light faces write the pill in the accent colour itself.
Neutrals neutralsOf(const CredentialPalette &pal)
{
    if (pal.dark)
        return {QColor(148, 163, 184, 24), QColor(255, 255, 255, 11), hex("#1E293B"), hex("#334155"), hex("#020617"),
                hex("#94A3B8"), hex("#E0E7FF"), 55, 65};
    return {QColor(79, 70, 229, 20), QColor(30, 27, 75, 11), hex("#F8FAFC"), hex("#E2E8F0"), hex("#F1F5F9"),
            hex("#334155"), pal.accent, 26, 26};
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The texts every face shows, from the member with its card defaults.
struct FaceTexts {
    QString title, department, staffId, business, initials, fingerprint;
};

// Takes the first letters of the first two words, or two letters of a single word: "Blue-Sky
// Traders" gives BS and "Zenith" gives ZE. Only A to Z and digits count as part of a word. A name
// in another script leaves no words and falls back to its own first two characters.
QString businessInitials(const QString &business)
{
    const QString upper = business.toUpper();
    const QStringList parts = upper.split(QRegularExpression(QStringLiteral("[^A-Z0-9]+")), Qt::SkipEmptyParts);
    if (parts.size() >= 2) return parts.at(0).left(1) + parts.at(1).left(1);
    if (parts.size() == 1) return parts.at(0).left(2);
    return upper.left(2);
}

FaceTexts textsOf(const CredentialArtwork &art)
{
    FaceTexts t;
    const StaffMember &m = art.member;
    t.title = credentialTitle(m);
    t.department = m.department.trimmed().isEmpty() ? QStringLiteral("General Operations") : m.department.trimmed();
    t.staffId = m.employee_id.trimmed().isEmpty() ? QStringLiteral("EMP-0001") : m.employee_id.trimmed();
    t.business = art.tenant.name.trimmed().isEmpty() ? QStringLiteral("Solvanta Desk Business") : art.tenant.name.trimmed();
    t.initials = businessInitials(t.business);
    t.fingerprint = art.sealed.fingerprint;
    return t;
}

void drawQrBox(QPainter *p, const CredentialArtwork &art, const QRectF &box, qreal radius, const QPen &outline,
               qreal inset, int quiet)
{
    // The box is white and the modules dark in each design, dark ones included, to keep the
    // contrast a scanner needs. Without a usable code the empty box remains, and the layout around
    // it doesn't change.
    roundBox(p, box, radius, Qt::white, outline);
    if (art.qr.isConsistent())
        paintQr(p, box.adjusted(inset, inset, -inset, -inset), art.qr, hex("#0F172A"), Qt::white, quiet);
}

QString verifyHostPath()
{
    return credentialVerifyHost() + credentialVerifyPath();
}

// ---- staff ID card ----

void paintIdFront(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, const Neutrals &n, qreal W, qreal H)
{
    // Coordinates are for a grid of 540 × 856. Painting runs from back to front: head shape,
    // photo, seal, texts and footer. Each head ends between y = 200 and 264, so the photo, from
    // 108 to 332, covers its lower edge in every style.
    const CredentialPalette &pal = art.palette;
    const StaffMember &m = art.member;
    QLinearGradient grad(0, 0, W, 240);
    grad.setColorAt(0, pal.primary);
    grad.setColorAt(1, pal.secondary);
    // Filled polygons would otherwise be outlined with whatever pen was set last.
    p->setPen(Qt::NoPen);
    switch (pal.style) {
    case Split: {
        p->setBrush(grad);
        p->drawPolygon(QPolygonF({{0, 0}, {W, 0}, {W, 200}, {0, 256}}));
        p->setBrush(pal.highlight);
        // The band starts 8 units above the head's slanted lower edge, so no strip of background
        // shows between the two.
        p->drawPolygon(QPolygonF({{0, 248}, {W, 192}, {W, 208}, {0, 264}}));
        break;
    }
    case Minimal:
        p->fillRect(QRectF(0, 0, W, 196), grad);
        p->fillRect(QRectF(0, 196, W, 10), pal.highlight);
        p->fillRect(QRectF(0, 206, W, 4), pal.accent);
        break;
    case Crest: {
        p->setBrush(grad);
        p->drawPolygon(QPolygonF({{0, 0}, {W, 0}, {W, 222}, {W / 2, 256}, {0, 222}}));
        // The lines are 4 units thick and run 2 units above the point of the shield, which covers
        // its edge. The thin frame that follows needs NoBrush, or it would fill the whole card
        // with the gradient.
        p->setPen(QPen(pal.highlight, 4));
        p->drawLine(QPointF(0, 220), QPointF(W / 2, 254));
        p->drawLine(QPointF(W / 2, 254), QPointF(W, 220));
        p->setPen(QPen(pal.highlight, 1.8));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(12, 12, W - 24, H - 24), 20, 20);
        break;
    }
    case TriBand:
        // This style has fixed band colours and leaves the palette's primary and secondary out of
        // the head. The bands follow one another from 208 to 244 without gaps.
        p->fillRect(QRectF(0, 0, W, 208), hex("#111827"));
        p->fillRect(QRectF(0, 208, W, 6), Qt::white);
        p->fillRect(QRectF(0, 214, W, 12), hex("#DC2626"));
        p->fillRect(QRectF(0, 226, W, 6), Qt::white);
        p->fillRect(QRectF(0, 232, W, 12), hex("#059669"));
        break;
    // Curved, and also any style value without a case of its own. At the middle the head's curve
    // reaches (225 + 268) / 2 = 246.5 and the ribbon runs from 240.5 to 252.5, so the ribbon
    // covers the edge along the curve.
    default: {
        QPainterPath head;
        head.moveTo(0, 0);
        head.lineTo(W, 0);
        head.lineTo(W, 225);
        head.quadTo(W / 2, 268, 0, 225);
        head.closeSubpath();
        p->fillPath(head, grad);
        QPainterPath ribbon;
        ribbon.moveTo(0, 219);
        ribbon.quadTo(W / 2, 262, W, 219);
        ribbon.lineTo(W, 231);
        ribbon.quadTo(W / 2, 274, 0, 231);
        ribbon.closeSubpath();
        p->fillPath(ribbon, pal.highlight);
        break;
    }
    }
    text(p, QRectF(28, 28, W - 56, 36), t.business.toUpper(), interFont(25, 900), Qt::white);
    text(p, QRectF(28, 66, W - 56, 22), QStringLiteral("OFFICIAL STAFF CREDENTIAL"), interFont(14, 600, 1.8),
         QColor(255, 255, 255, 210));
    const QRectF photo((W - 196) / 2, 108, 196, 224);
    paintCredentialPhoto(p, photo, art, pal.accent, 24);
    // Drawn after the photo because it overlaps the lower right corner: the photo ends at x = 368,
    // and the seal is centred at 374.
    drawHoloSeal(p, QPointF(photo.right() + 6, photo.bottom() - 18), QStringLiteral("GENUINE"), 38);
    text(p, QRectF(24, 352, W - 48, 40), m.name, interFont(31, 900), pal.ink);
    text(p, QRectF(24, 394, W - 48, 28), t.title, interFont(19, 700), pal.accent);

    const QFont pillFont = interFont(15, 700);
    const QString dept = t.department.toUpper();
    // The pill grows with its text plus 22 units on either side, up to W − 80 = 460. A text 120
    // wide gives a pill of 164 starting at x = 188. A longer department name is cut at the pill's
    // edge.
    const qreal pillW = qMin(QFontMetricsF(pillFont).horizontalAdvance(dept) + 44, W - 80);
    const QRectF pill((W - pillW) / 2, 428, pillW, 30);
    roundBox(p, pill, 15, withAlpha(pal.accent, n.pillAlpha), Qt::NoPen);
    text(p, pill, dept, pillFont, n.pillText);

    // Without a branch the tenant's country code stands in, so KE prints as "KE HQ".
    const QString branch = m.branch_location.isEmpty() ? art.tenant.country_code + QStringLiteral(" HQ") : m.branch_location;
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("STAFF ID NO."), t.staffId},
        {QStringLiteral("BRANCH / OFFICE"), branch},
        {QStringLiteral("VALID UNTIL"), m.card_expiry_date},
        {QStringLiteral("SERIAL NO."), m.card_serial + QStringLiteral(" • V") + QString::number(m.card_version)},
    };
    // Four rows, 56 apart, start at 484 and end at 693, well above the footer at 798. The values
    // stop at x = 314, short of the QR box at 332; a wider column would run under it.
    qreal y = 484;
    for (const auto &[label, value] : rows) {
        text(p, QRectF(34, y, 270, 16), label, interFont(12, 700, 0.8), pal.mutedInk, kLeft);
        text(p, QRectF(34, y + 17, 280, 24), value, interFont(18, 800), pal.ink, kLeft);
        y += 56;
    }
    const QRectF qr(W - 208, 490, 174, 174);
    drawQrBox(p, art, qr, 14, QPen(QColor(79, 70, 229, 70), 1.5), 6, 1);
    text(p, QRectF(qr.x() - 10, qr.bottom() + 4, qr.width() + 20, 18), QStringLiteral("SCAN TO VERIFY"),
         interFont(11, 700), pal.mutedInk);
    // Painted late and from edge to edge; the clip set by paintCredentialCard rounds its lower
    // corners.
    p->fillRect(QRectF(0, H - 58, W, 58), pal.primary);
    drawMicrotextLine(p, QRectF(12, H - 56, W - 24, 12), t.business.toUpper() + QStringLiteral(" • ") + m.card_serial,
                      QColor(255, 255, 255, 95));
    text(p, QRectF(24, H - 38, W - 48, 28), QStringLiteral("SEC-SIG: ") + t.fingerprint, interFont(14, 700, 1.1),
         hex("#A7F3D0"));
}

// Laid out from top to bottom on the same 540 × 856 grid: title bar, panel of details, QR code
// with its explanation, signature box, return notice and machine-readable zone. Nothing moves to
// make room, so a longer block has to fit the space it has.
void paintIdBack(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, const Neutrals &n, qreal W, qreal H)
{
    const CredentialPalette &pal = art.palette;
    const StaffMember &m = art.member;
    p->fillRect(QRectF(0, 0, W, 86), pal.primary);
    text(p, QRectF(24, 18, W - 48, 28), QStringLiteral("SECURITY & VERIFICATION"), interFont(18, 900, 1.3), Qt::white);
    text(p, QRectF(24, 48, W - 48, 22), t.business, interFont(12, 600, 0.5), QColor(255, 255, 255, 190));
    drawMicrotextLine(p, QRectF(16, 92, W - 32, 12), QStringLiteral("DO NOT DUPLICATE • CRYPTOGRAPHICALLY SIGNED CREDENTIAL"),
                      pal.dark ? QColor(148, 163, 184, 140) : QColor(79, 70, 229, 120));
    roundBox(p, QRectF(32, 118, W - 64, 162), 16, n.panel, QPen(pal.dark ? hex("#334155") : hex("#CBD5E1"), 1.4));
    text(p, QRectF(50, 132, W - 100, 20), QStringLiteral("EMERGENCY & SAFETY DETAILS"), interFont(13, 700), pal.accent, kLeft);
    // The member's own contact wins, then the tenant's phone, then a fixed text, so the line is
    // never blank.
    const QString emergency = !m.emergency_contact.isEmpty() ? m.emergency_contact
                              : !art.tenant.phone.isEmpty() ? art.tenant.phone
                                                            : QStringLiteral("Contact HR Office");
    const QString lines[] = {
        QStringLiteral("Blood Group:  ") + (m.blood_group.isEmpty() ? QStringLiteral("Not Specified") : m.blood_group),
        QStringLiteral("Emergency:   ") + emergency,
        QStringLiteral("Issued Date:  ") + m.join_date + QStringLiteral("   •   Exp: ") + m.card_expiry_date,
        QStringLiteral("Card Serial:   ") + m.card_serial + QStringLiteral(" (Rev ") + QString::number(m.card_version) +
            QLatin1Char(')'),
    };
    // Four lines at a step of 28 end at 268, and the panel ends at 280. A fifth would need a
    // taller panel, and the QR box starts at 306.
    qreal y = 160;
    for (const QString &line : lines) {
        text(p, QRectF(50, y, W - 100, 24), line, interFont(15, 600), pal.ink, kLeft);
        y += 28;
    }
    drawQrBox(p, art, QRectF(34, 306, 186, 186), 14, QPen(pal.accent, 1.5), 8, 1);
    text(p, QRectF(236, 312, W - 266, 26), QStringLiteral("Instant QR Verification"), interFont(16, 800), pal.ink, kLeft);
    text(p, QRectF(236, 340, W - 266, 115),
         QStringLiteral("Scan with any phone camera to verify live cryptographic authenticity at %1.\n\nSecurity Seal:\n%2")
             .arg(verifyHostPath(), t.fingerprint),
         interFont(13, 500), pal.mutedInk, Qt::AlignLeft | Qt::AlignTop, true);
    drawHoloSeal(p, QPointF(W - 74, 468), QStringLiteral("SEALED"), 38);
    QPen dashed(hex("#CBD5E1"), 1.2, Qt::DashLine);
    // White in dark designs as well, which is why the signature and the line below it use fixed
    // dark colours instead of the palette's ink.
    roundBox(p, QRectF(32, 520, W - 64, 72), 10, Qt::white, dashed);
    QFont sig(QStringLiteral("Serif"));
    sig.setItalic(true);
    sig.setPixelSize(22);
    sig.setWeight(QFont::Bold);
    // Only the first 24 characters are used, so that a long business name still leaves room for
    // the ending in the signature's large type.
    text(p, QRectF(50, 526, W - 100, 44), t.business.left(24) + QStringLiteral(" HR"), sig, hex("#1E1B4B"), kLeft);
    text(p, QRectF(50, 564, W - 100, 24),
         QStringLiteral("AUTHORIZED ISSUING SIGNATURE  •  PROPERTY OF ") + t.business.toUpper(), interFont(11, 700),
         hex("#64748B"), kLeft);
    const QString phone = art.tenant.phone.isEmpty() ? QString::fromUtf8(maker::kSupportPhone) : art.tenant.phone;
    const QString mail = art.tenant.email.isEmpty() ? QString() : QStringLiteral("or ") + art.tenant.email;
    // Passing the three values in one arg() call replaces all the markers in a single pass. With
    // chained calls, a business name containing "%2" would be taken for a marker.
    text(p, QRectF(32, 606, W - 64, 54),
         QStringLiteral("This credential remains the property of %1. If found, please contact %2 %3.")
             .arg(t.business, phone, mail),
         interFont(12, 500), pal.mutedInk, Qt::AlignCenter, true);
    // With 14 units taken off each side, the inner box is 464 wide. Each of the two lines can have
    // 36 characters, so font size and letter spacing have to be changed together with the zone.
    const QRectF zone(24, H - 148, W - 48, 118);
    roundBox(p, zone, 12, n.zoneFill, Qt::NoPen);
    text(p, zone.adjusted(14, 14, -14, -14), credentialMrzLines(t.staffId, m.name, m.card_serial, t.fingerprint),
         monoFont(16, 1.4), n.zoneText);
}

// ---- event badge ----

void badgePill(QPainter *p, qreal W)
{
    // Centred and placed by W alone, so it falls on the same spot on both faces when the badge is
    // turned over.
    roundBox(p, QRectF(W / 2 - 85, 28, 170, 26), 13, QColor(15, 23, 42, 130), QPen(QColor(255, 255, 255, 130), 2));
}

// Works on a grid of 960 × 1360. The access tier's colour takes over the part the palette's accent
// plays on the other cards: photo frame, title, QR outline and bottom band. A badge thus shows its
// level from afar in whatever design is chosen.
void paintBadgeFront(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, const Neutrals &n, qreal W, qreal H)
{
    const CredentialPalette &pal = art.palette;
    const StaffMember &m = art.member;
    const QColor tier = accessTierColor(art.options.accessTier);
    QLinearGradient grad(0, 0, W, 310);
    grad.setColorAt(0, pal.primary);
    grad.setColorAt(1, tier.darker(125));
    p->fillRect(QRectF(0, 0, W, 305), grad);
    badgePill(p, W);
    // Without an event name the business heads the badge, so the header isn't left empty.
    const QString event = art.options.eventName.isEmpty() ? t.business : art.options.eventName;
    text(p, QRectF(44, 82, W - 88, 96), event, interFont(36, 900), Qt::white, Qt::AlignCenter, true);
    text(p, QRectF(44, 194, W - 88, 34), art.options.eventVenue, interFont(21, 600), hex("#E2E8F0"));
    // The photo starts at y = 248 and the header ends at 305, so it straddles the edge and has to
    // be painted after the header. The seal goes on its lower right corner next.
    paintCredentialPhoto(p, QRectF(64, 248, 250, 286), art, tier, 28);
    drawHoloSeal(p, QPointF(306, 522), QStringLiteral("VERIFIED"), 54);
    text(p, QRectF(348, 332, W - 392, 30), QStringLiteral("ORGANIZATION"), interFont(20, 700, 1.4), tier, kLeft);
    text(p, QRectF(348, 366, W - 392, 88), t.business, interFont(34, 900), pal.ink, kLeft, true);
    text(p, QRectF(348, 468, W - 392, 32), t.department + QStringLiteral("  •  ") + t.staffId, interFont(21, 700),
         pal.mutedInk, kLeft);
    text(p, QRectF(64, 574, W - 128, 72), m.name, interFont(56, 900), pal.ink, kLeft);
    text(p, QRectF(64, 650, W - 128, 42), t.title, interFont(30, 700), tier, kLeft);
    p->setPen(QPen(n.divider, 2));
    p->drawLine(QPointF(64, 720), QPointF(W - 64, 720));
    drawQrBox(p, art, QRectF(W - 356, 750, 292, 292), 20, QPen(tier, 2.5), 10, 3);
    // The left column runs from 64 to 574 and the QR box starts at 604. Both figures depend on W,
    // so the gap of 30 holds only while they are changed together.
    const qreal colW = W - 450;
    text(p, QRectF(64, 764, colW, 28), QStringLiteral("CREDENTIAL SERIAL"), interFont(20, 700), pal.mutedInk, kLeft);
    text(p, QRectF(64, 794, colW, 38), m.card_serial, interFont(28, 900), pal.ink, kLeft);
    text(p, QRectF(64, 858, colW, 28), QStringLiteral("CRYPTOGRAPHIC SEAL"), interFont(20, 700), pal.mutedInk, kLeft);
    text(p, QRectF(64, 888, colW, 36), t.fingerprint, interFont(26, 900), tier, kLeft);
    text(p, QRectF(64, 950, colW, 80), QStringLiteral("Scan QR at entry gates to verify live HMAC-SHA256 pass signature."),
         interFont(19, 500), pal.mutedInk, kLeft, true);
    p->fillRect(QRectF(0, H - 190, W, 190), tier);
    drawMicrotextLine(p, QRectF(24, H - 184, W - 48, 16),
                      QStringLiteral("OFFICIAL EXPO CREDENTIAL • ") + t.business.toUpper() + QStringLiteral(" • ") +
                          m.card_serial,
                      QColor(255, 255, 255, 125));
    // A blank tier prints as STAFF. The text is trimmed and uppercased as accessTierColor does
    // with it, so " vip" prints VIP and gets the VIP colour.
    const QString tierText = art.options.accessTier.trimmed().isEmpty() ? QStringLiteral("STAFF")
                                                                        : art.options.accessTier.trimmed().toUpper();
    text(p, QRectF(32, H - 160, W - 64, 130), tierText, interFont(74, 900, 6), Qt::white);
}

// The QR code is larger here than on the front, 380 units against 292, and is centred. Its outline
// takes the tier colour again, while the header keeps the palette's primary.
void paintBadgeBack(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, const Neutrals &n, qreal W, qreal H)
{
    const CredentialPalette &pal = art.palette;
    const StaffMember &m = art.member;
    const QColor tier = accessTierColor(art.options.accessTier);
    p->fillRect(QRectF(0, 0, W, 175), pal.primary);
    badgePill(p, W);
    text(p, QRectF(40, 88, W - 80, 48), QStringLiteral("EVENT ACCESS & SECURITY VERIFICATION"), interFont(30, 900),
         Qt::white);
    drawQrBox(p, art, QRectF((W - 380) / 2, 240, 380, 380), 24, QPen(tier, 3), 16, 2);
    text(p, QRectF(64, 650, W - 128, 40), QStringLiteral("Scan with Any Smartphone Camera to Verify"), interFont(26, 800),
         pal.ink);
    text(p, QRectF(80, 704, W - 160, 140),
         QStringLiteral("This pass MUST be worn visibly at all times inside the venue. Passes are non-transferable and "
                        "cryptographically bound to %1.")
             .arg(m.name),
         interFont(21, 500), pal.mutedInk, Qt::AlignCenter, true);
    roundBox(p, QRectF(64, 870, W - 128, 220), 20, n.panel, QPen(hex("#CBD5E1"), 2));
    // Four lines parted by line breaks and drawn without wrapping, so a long name or company is
    // cut at the right edge rather than pushing the serial and the address out of the box.
    const QString info = QStringLiteral("Holder:  %1 (%2)\nCompany: %3\nSerial:  %4  •  Seal: %5\nVerify:  %6")
                             .arg(m.name, t.staffId, t.business, m.card_serial, t.fingerprint, verifyHostPath());
    text(p, QRectF(96, 894, W - 192, 172), info, interFont(22, 700), pal.ink, Qt::AlignLeft | Qt::AlignTop);
    const QRectF zone(64, H - 210, W - 128, 148);
    roundBox(p, zone, 16, n.zoneFill, Qt::NoPen);
    text(p, zone, credentialMrzLines(t.staffId, m.name, m.card_serial, t.fingerprint), monoFont(24, 2), n.zoneText);
}

// ---- business card ----

void contactRow(QPainter *p, const CredentialArtwork &art, const Neutrals &n, qreal W, const QString &letter,
                const QString &value, qreal y)
{
    // The value ends at x = 94 + 514 = 608 and the QR box starts at 634. The icon is a letter on a
    // tinted square, so no image file is needed.
    const QRectF icon(62, y + 2, 22, 22);
    roundBox(p, icon, 6, withAlpha(art.palette.accent, n.iconAlpha), Qt::NoPen);
    text(p, icon, letter, interFont(11, 900), n.pillText);
    text(p, QRectF(94, y, W - 336, 26), value, interFont(16, 600), art.palette.ink, kLeft);
}

// Trimmed, with the tenant's number as fallback; empty when neither is known. credentialVcard
// chooses by the same rule, so the printed number and the saved contact agree as long as both are
// kept alike.
QString cardPhone(const CredentialArtwork &art)
{
    const QString own = art.member.phone.trimmed();
    return own.isEmpty() ? art.tenant.phone.trimmed() : own;
}

QString cardEmail(const CredentialArtwork &art)
{
    const QString own = art.member.email.trimmed();
    return own.isEmpty() ? art.tenant.email.trimmed() : own;
}

// Works on a grid of 850 × 550. The style decorations keep to the edges: the side bands end at x =
// 36 at most, and text starts at 62, so one set of text positions serves all styles.
void paintBusinessFront(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, const Neutrals &n, qreal W,
                        qreal H)
{
    const CredentialPalette &pal = art.palette;
    const StaffMember &m = art.member;
    p->setPen(Qt::NoPen);
    switch (pal.style) {
    case Split: {
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, pal.primary);
        g.setColorAt(1, pal.secondary);
        p->setBrush(g);
        p->drawPolygon(QPolygonF({{0, 0}, {36, 0}, {18, H}, {0, H}}));
        p->setBrush(pal.highlight);
        // The corner triangle ends at y = 32, above the photo's frame, which starts at 41.
        p->drawPolygon(QPolygonF({{W - 180, 0}, {W, 0}, {W, 32}}));
        break;
    }
    case Minimal:
        p->fillRect(QRectF(0, 0, W, 16), pal.primary);
        p->fillRect(QRectF(0, 16, W, 5), pal.highlight);
        break;
    case Crest:
        p->fillRect(QRectF(0, 0, 22, H), pal.primary);
        p->setPen(QPen(pal.highlight, 2.2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(14, 14, W - 28, H - 28), 12, 12);
        break;
    case TriBand:
        p->fillRect(QRectF(0, 0, 12, H), hex("#111827"));
        // The stripes are 2 units apart, and the card's background shows through as thin lines
        // between them.
        p->fillRect(QRectF(14, 0, 10, H), hex("#DC2626"));
        p->fillRect(QRectF(26, 0, 10, H), hex("#059669"));
        break;
    default: {
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, pal.primary);
        g.setColorAt(0.65, pal.secondary);
        g.setColorAt(1, pal.highlight);
        p->fillRect(QRectF(0, 0, 26, H), g);
        break;
    }
    }
    const QRectF logo(62, 46, 68, 68);
    roundBox(p, logo, 16, pal.primary, Qt::NoPen);
    text(p, logo, t.initials, interFont(28, 900), Qt::white);
    text(p, QRectF(146, 48, 460, 34), t.business, interFont(24, 900), pal.ink, kLeft);
    text(p, QRectF(146, 82, 460, 24), art.options.tagline.isEmpty() ? t.department : art.options.tagline,
         interFont(14, 600), pal.mutedInk, kLeft);
    // Tests the stored text, not the decoded image. A photo that is set but can't be decoded still
    // takes this branch, and paintCredentialPhoto draws initials in the frame.
    if (!m.photo_b64.isEmpty())
        paintCredentialPhoto(p, QRectF(W - 166, 44, 112, 126), art, pal.accent, 18);
    else
        drawHoloSeal(p, QPointF(W - 96, 96), QStringLiteral("VERIFIED"), 44);
    text(p, QRectF(62, 168, W - 250, 46), m.name, interFont(36, 900), pal.ink, kLeft);
    // Reads the member's own department rather than t.department, so that the default department
    // is not printed beside the title as if it had been entered.
    const QString titleLine =
        t.title + (m.department.trimmed().isEmpty() ? QString() : QStringLiteral("  •  ") + m.department.trimmed());
    text(p, QRectF(62, 214, W - 250, 28), titleLine, interFont(19, 700), pal.accent, kLeft);
    p->setPen(QPen(pal.highlight, 2.2));
    p->drawLine(QPointF(62, 260), QPointF(210, 260));
    p->setPen(QPen(n.divider, 1.2));
    p->drawLine(QPointF(216, 260), QPointF(W - 230, 260));

    // A card without a phone shows no phone row rather than someone else's number.
    std::vector<std::pair<QString, QString>> rows;
    // The phone row may be missing, but the others are always added: mail and website fall back to
    // the maker's, and location to the country code with the staff ID.
    const QString phone = cardPhone(art);
    if (!phone.isEmpty()) rows.emplace_back(QStringLiteral("T"), phone);
    const QString mail = cardEmail(art);
    rows.emplace_back(QStringLiteral("@"), mail.isEmpty() ? QString::fromUtf8(maker::kSupportEmail) : mail);
    const QString site = art.options.website.trimmed();
    rows.emplace_back(QStringLiteral("W"), site.isEmpty() ? QString::fromUtf8(maker::kWebDomain) : site);
    rows.emplace_back(QStringLiteral("L"), m.branch_location.trimmed().isEmpty()
                                               ? art.tenant.country_code + QStringLiteral("  •  ") + t.staffId
                                               : m.branch_location.trimmed());
    // Rows close up from the top, so a card without a phone starts with the mail at 286. Four rows
    // end at 426, above the serial line at 510.
    qreal y = 286;
    for (const auto &[letter, value] : rows) {
        contactRow(p, art, n, W, letter, value, y);
        y += 38;
    }
    const QRectF qr(W - 216, 256, 166, 166);
    drawQrBox(p, art, qr, 14, QPen(pal.accent, 1.5), 6, 3);
    // The caption has to match what the code holds; prepareCredentialArtwork chooses the content
    // by the same option.
    text(p, QRectF(qr.x() - 16, qr.bottom() + 4, qr.width() + 32, 18),
         art.options.offlineVcardQr ? QStringLiteral("SCAN TO SAVE CONTACT") : QStringLiteral("VERIFY & SAVE VCARD"),
         interFont(11, 700), pal.mutedInk);
    text(p, QRectF(62, H - 40, W - 280, 22),
         QStringLiteral("VERIFIED CREDENTIAL ") + m.card_serial + QStringLiteral("  •  SIG ") + t.fingerprint,
         interFont(11, 700, 0.8), pal.mutedInk, kLeft);
}

// Needs no Neutrals: the gradient covers the whole face, so light text works for light and dark
// palettes alike.
void paintBusinessBack(QPainter *p, const CredentialArtwork &art, const FaceTexts &t, qreal W, qreal H)
{
    const CredentialPalette &pal = art.palette;
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, pal.primary);
    g.setColorAt(1, pal.secondary.darker(130));
    p->fillRect(QRectF(0, 0, W, H), g);
    // Drawn again here because the gradient has just painted over the wave pattern and watermark
    // that paintCredentialCard put down.
    drawGuilloche(p, QRectF(0, 0, W, H), QColor(255, 255, 255, 22), 10);
    const QRectF logo(76, 118, 92, 92);
    roundBox(p, logo, 22, QColor(255, 255, 255, 22), QPen(QColor(255, 255, 255, 70), 2));
    text(p, logo, t.initials, interFont(38, 900), Qt::white);
    text(p, QRectF(76, 232, 430, 48), t.business, interFont(34, 900), Qt::white, kLeft);
    text(p, QRectF(76, 282, 430, 56),
         art.options.tagline.isEmpty() ? QStringLiteral("Verified Official Business Representative") : art.options.tagline,
         interFont(17, 500), hex("#CBD5E1"), kLeft, true);
    text(p, QRectF(76, 368, 450, 26), QStringLiteral("AUTHENTIC SEAL: ") + t.fingerprint, interFont(14, 700, 1),
         hex("#6EE7B7"), kLeft);
    const QRectF qr(W - 304, 96, 228, 228);
    drawQrBox(p, art, qr, 18, QPen(QColor(255, 255, 255, 90), 2), 8, 3);
    text(p, QRectF(qr.x() - 76, qr.bottom() + 12, qr.width() + 152, 24),
         QStringLiteral("SCAN FOR DIGITAL VCARD & VERIFICATION"), interFont(11, 700, 0.5), Qt::white);
    drawMicrotextLine(p, QRectF(40, H - 34, W - 80, 14),
                      t.business.toUpper() + QStringLiteral(" • VERIFIED BY SOLVANTA DESK • ") + art.member.card_serial,
                      QColor(255, 255, 255, 90));
}

// Escapes one vCard value. Backslash, semicolon and comma have a meaning in the format and get a
// backslash: "Lee, Ltd; East" becomes "Lee\, Ltd\; East". Use it on single values only, as
// separators between fields must stay bare.
QString vcardEscape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r')) {
            // Skips the second half of a Windows line end, so that CR LF becomes one escaped line
            // break and not two.
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n')) ++i;
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// The order is the one the list is returned in, not the order of the ids. Each id is a row number
// in credentialPalette, so a design needs an entry in both tables. The second colour is a sample
// for display: it equals the palette's highlight for design 0, for instance, and its accent for
// design 2.
std::vector<CredentialDesign> credentialDesignCatalog()
{
    struct Row {
        int id;
        const char *name, *primary, *accent;
    };
    static const Row rows[] = {
        {0, "Royal Indigo — Signature Curved", "#1E1B4B", "#10B981"},
        {3, "Emerald Prestige — Corporate Green", "#064E3B", "#10B981"},
        {5, "Oceanic Sapphire — Modern Blue", "#0C4A6E", "#38BDF8"},
        {12, "Cobalt Split — Geometric Blue", "#1E3A8A", "#60A5FA"},
        {4, "Crimson Ruby — Bold Red & Gold", "#7F1D1D", "#F59E0B"},
        {16, "Navy & Crimson — Aviation / Logistics", "#0F172A", "#EF4444"},
        {6, "Imperial Purple — Creative & VIP", "#3B0764", "#EC4899"},
        {7, "Sunset Amber — Warm Hospitality", "#7C2D12", "#FACC15"},
        {8, "Clinical Teal — Healthcare & NGO", "#134E4A", "#2DD4BF"},
        {2, "Porcelain Slate — Minimalist Clean", "#1E293B", "#4F46E5"},
        {14, "Nordic Frost — Ice Blue Minimal", "#0F172A", "#38BDF8"},
        {10, "Savannah Bronze — Executive Ivory", "#451A03", "#F59E0B"},
        {13, "Forest & Gold — Institutional Crest", "#14532D", "#EAB308"},
        {11, "Rose Burgundy — Boutique & Beauty", "#881337", "#FB7185"},
        {15, "East African Heritage — Tri-Band", "#111827", "#059669"},
        {1, "Midnight Gold — Dark Executive", "#090D16", "#F59E0B"},
        {9, "Obsidian Platinum — Monochrome Dark", "#09090B", "#E4E4E7"},
        {17, "Graphite & Lime — Tech Dark", "#111827", "#22C55E"},
    };
    std::vector<CredentialDesign> out;
    out.reserve(std::size(rows));
    // The names contain dashes outside ASCII, so they are read as UTF-8; as Latin-1 they would
    // come out garbled.
    for (const Row &r : rows) out.push_back({r.id, QString::fromUtf8(r.name), hex(r.primary), hex(r.accent)});
    return out;
}

// The row's position is the design id. Inserting or sorting rows would change the look of cards
// that already refer to an id, so new designs belong at the end.
CredentialPalette credentialPalette(int designId)
{
    struct Row {
        const char *primary, *secondary, *background, *accent, *highlight, *ink, *muted;
        bool dark;
        int style;
    };
    static const Row rows[] = {
        {"#1E1B4B", "#4338CA", "#FFFFFF", "#4F46E5", "#10B981", "#0F172A", "#475569", false, Curved},
        {"#090D16", "#1E293B", "#0F172A", "#F59E0B", "#FBBF24", "#F8FAFC", "#94A3B8", true, Crest},
        {"#1E293B", "#334155", "#FFFFFF", "#4F46E5", "#0EA5E9", "#0F172A", "#475569", false, Minimal},
        {"#064E3B", "#047857", "#FFFFFF", "#059669", "#10B981", "#0F172A", "#475569", false, Curved},
        {"#7F1D1D", "#DC2626", "#FFFFFF", "#DC2626", "#F59E0B", "#0F172A", "#475569", false, Split},
        {"#0C4A6E", "#0284C7", "#FFFFFF", "#0284C7", "#38BDF8", "#0F172A", "#475569", false, Split},
        {"#3B0764", "#7C3AED", "#FFFFFF", "#7C3AED", "#EC4899", "#0F172A", "#475569", false, Curved},
        {"#7C2D12", "#EA580C", "#FFFFFF", "#D97706", "#FACC15", "#0F172A", "#475569", false, Split},
        {"#134E4A", "#0D9488", "#F8FAFC", "#0D9488", "#2DD4BF", "#0F172A", "#475569", false, Minimal},
        {"#09090B", "#27272A", "#18181B", "#E4E4E7", "#A1A1AA", "#FAFAFA", "#A1A1AA", true, Minimal},
        {"#451A03", "#92400E", "#FFFBEB", "#B45309", "#F59E0B", "#1C1917", "#57534E", false, Crest},
        {"#881337", "#E11D48", "#FFF1F2", "#BE123C", "#FB7185", "#1F2937", "#4B5563", false, Curved},
        {"#1E3A8A", "#2563EB", "#FFFFFF", "#1D4ED8", "#60A5FA", "#0F172A", "#475569", false, Split},
        {"#14532D", "#166534", "#FFFFFF", "#15803D", "#EAB308", "#0F172A", "#475569", false, Crest},
        {"#0F172A", "#1E40AF", "#F0F9FF", "#0369A1", "#38BDF8", "#0F172A", "#475569", false, Minimal},
        {"#111827", "#991B1B", "#FFFFFF", "#059669", "#DC2626", "#0F172A", "#475569", false, TriBand},
        {"#0F172A", "#1E3A8A", "#FFFFFF", "#DC2626", "#EF4444", "#0F172A", "#475569", false, Split},
        {"#111827", "#1F2937", "#0B1120", "#22C55E", "#4ADE80", "#F8FAFC", "#94A3B8", true, Split},
    };
    // An id outside the table, such as −1 or 18, gets design 0, so an unknown value still paints a
    // complete card.
    const Row &r = rows[(designId >= 0 && designId < int(std::size(rows))) ? designId : 0];
    return {hex(r.primary), hex(r.secondary), hex(r.background), hex(r.accent), hex(r.highlight),
            hex(r.ink),     hex(r.muted),     r.dark,           r.style};
}

// Compares without regard to case or outer spaces. Any other tier, a blank one included, gets the
// closing indigo.
QColor accessTierColor(const QString &tier)
{
    const QString t = tier.trimmed().toUpper();
    if (t == QLatin1String("VIP")) return hex("#D97706");
    if (t == QLatin1String("SPEAKER")) return hex("#7C3AED");
    if (t == QLatin1String("EXHIBITOR")) return hex("#0284C7");
    if (t == QLatin1String("ORGANIZER")) return hex("#DC2626");
    if (t == QLatin1String("STAFF")) return hex("#059669");
    return hex("#4F46E5");
}

void drawGuilloche(QPainter *painter, const QRectF &rect, const QColor &color, int waveCount)
{
    // At least two waves, because the spacing below divides by n − 1.
    const int n = qMax(2, waveCount);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setPen(QPen(color, 0.9));
    painter->setBrush(Qt::NoBrush);
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const qreal a1 = 0.085 * h, a2 = 0.038 * h;
    QPolygonF wave(73);
    for (int i = 0; i < n; ++i) {
        const qreal phase = 0.58 * i;
        // Spreads the middle lines evenly from 18 % to 83 % of the height; with 11 waves they are
        // 6.5 % apart. The two swings add up to at most 12.3 %, so the curves stay within the
        // rectangle. The phase shifts with each wave, which makes neighbours cross.
        const qreal base = y + h * (0.18 + 0.65 * i / (n - 1));
        // 72 steps need 73 points, the size of the polygon, so that both the left and the right
        // edge are reached. The same buffer is refilled for each wave.
        for (int j = 0; j <= 72; ++j) {
            const qreal t = j / 72.0;
            const qreal theta = 6.28318 * t;
            wave[j] = QPointF(x + t * w, base + a1 * std::sin(1.75 * theta + phase) + a2 * std::cos(3.5 * theta - 1.3 * phase));
        }
        painter->drawPolyline(wave);
    }
    painter->restore();
}

void drawHoloSeal(QPainter *painter, const QPointF &c, const QString &label, qreal r)
{
    painter->save();
    QPolygonF star;
    for (int k = 0; k < 48; ++k) {
        const qreal angle = k * 2 * M_PI / 48;
        // Even points lie on the full radius and odd ones at 87 % of it, which gives the edge 24
        // teeth.
        const qreal d = (k % 2 == 0) ? r : 0.87 * r;
        star << QPointF(c.x() + d * std::cos(angle), c.y() + d * std::sin(angle));
    }
    QRadialGradient grad(c, r);
    grad.setColorAt(0, QColor(99, 102, 241, 60));
    grad.setColorAt(0.45, QColor(16, 185, 129, 55));
    grad.setColorAt(0.8, QColor(245, 158, 11, 55));
    grad.setColorAt(1, QColor(56, 189, 248, 25));
    painter->setBrush(grad);
    painter->setPen(QPen(QColor(99, 102, 241, 165), 1.1));
    painter->drawPolygon(star);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(16, 185, 129, 180), 0.9, Qt::DashLine));
    painter->drawEllipse(c, 0.72 * r, 0.72 * r);
    painter->setPen(QPen(QColor(79, 70, 229, 190), 0.8));
    painter->drawEllipse(c, 0.54 * r, 0.54 * r);
    // The type grows with the seal but is at least 6 units: a radius of 38 gives 8 and one of 54
    // gives 12. The label is cut at the seal's width, so it has to be a short word.
    text(painter, QRectF(c.x() - r, c.y() - 0.35 * r, 2 * r, 0.7 * r), label, interFont(qMax(6, int(0.23 * r)), 900, 0.7),
         hex("#312E81"));
    painter->restore();
}

void drawMicrotextLine(QPainter *painter, const QRectF &rect, const QString &phrase, const QColor &color)
{
    QString line;
    const QString unit = phrase + QStringLiteral("  •  ");
    // Repeats the phrase until there are 260 characters, which the clip then cuts at the end of
    // the line. A phrase of 35 makes a unit of 40 and is repeated seven times. The separator
    // guarantees progress even for an empty phrase.
    do {
        line += unit;
    } while (line.size() < 260);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    // Six units are 0.6 mm on the card.
    text(painter, rect, line, interFont(6, 700, 0.3), color, kLeft);
    painter->restore();
}

// Width and height in millimetres. Ten times these figures is the grid of the face painters, and
// exact pages and sheets are laid out from them too. Changing one therefore means going through
// the face's fixed positions and the fit on the sheet.
QSizeF credentialCardSizeMm(int kind)
{
    switch (kind) {
    case EventBadge: return {96.0, 136.0};
    case BusinessCard: return {85.0, 55.0};
    default: return {54.0, 85.6};
    }
}

// Each character other than A to Z and 0 to 9 becomes one "<", so "Ann-Lee 2" turns into
// "ANN<LEE<2". Accented letters are replaced as well, not reduced to their base letter.
QString mrzField(const QString &text)
{
    QString out = text.toUpper();
    for (QChar &c : out)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            c = QLatin1Char('<');
    return out;
}

QString credentialMrzLines(const QString &staffId, const QString &holderName, const QString &serial,
                           const QString &fingerprint)
{
    const QString line1 =
        (QStringLiteral("IDSDM") + mrzField(staffId) + QStringLiteral("<<") + mrzField(serial)).leftJustified(36, QLatin1Char('<'), true);
    QString fp = fingerprint;
    // Dashes go before the 12 characters are taken, so all of them carry part of the fingerprint.
    fp.remove(QLatin1Char('-'));
    const QString line2 =
        (mrzField(holderName).left(20).leftJustified(21, QLatin1Char('<')) + fp.left(12) + QStringLiteral("<<<")).left(36);
    return line1 + QLatin1Char('\n') + line2;
}

// Builds the contact as text that a phone can store without a connection. Optional lines are left
// out when they have no value; unlike the printed front, mail and website never fall back to the
// maker's here, which would save a wrong contact.
QString credentialVcard(const StaffMember &m, const TenantProfile &tenant, const CredentialCardOptions &options)
{
    QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0"),
                      QStringLiteral("FN:") + vcardEscape(m.name.trimmed())};
    QString org = QStringLiteral("ORG:") + vcardEscape(tenant.name.trimmed());
    // The semicolon is added outside vcardEscape because here it does separate: company first,
    // then department. One inside either name is escaped and stays part of the name.
    if (!m.department.trimmed().isEmpty()) org += QLatin1Char(';') + vcardEscape(m.department.trimmed());
    lines << org;
    const QString title = m.position.trimmed().isEmpty() ? m.role_name.trimmed() : m.position.trimmed();
    lines << QStringLiteral("TITLE:") + vcardEscape(title);
    const QString phone = m.phone.trimmed().isEmpty() ? tenant.phone.trimmed() : m.phone.trimmed();
    if (!phone.isEmpty()) lines << QStringLiteral("TEL;TYPE=WORK,VOICE:") + vcardEscape(phone);
    const QString mail = m.email.trimmed().isEmpty() ? tenant.email.trimmed() : m.email.trimmed();
    if (!mail.isEmpty()) lines << QStringLiteral("EMAIL;TYPE=WORK:") + vcardEscape(mail);
    QString site = options.website.trimmed();
    if (!site.isEmpty()) {
        // A bare domain gets a scheme, since phones may not open an address without one.
        if (!site.startsWith(QLatin1String("http"))) site.prepend(QStringLiteral("https://"));
        lines << QStringLiteral("URL:") + vcardEscape(site);
    }
    if (!m.card_serial.isEmpty())
        lines << QStringLiteral("NOTE:Verified Solvanta Desk Credential ") + vcardEscape(m.card_serial);
    lines << QStringLiteral("END:VCARD");
    // The format asks for CR LF between lines, on every platform.
    return lines.join(QStringLiteral("\r\n"));
}

// The steps depend on each other: defaults are filled in before sealing, so that the seal covers
// the serial and dates that get printed, and the seal comes before the QR text, which may be its
// address. The caller's member isn't touched; the completed one is in art.member. Without a vault,
// today's date comes from the system clock.
CredentialArtwork prepareCredentialArtwork(VaultDatabase *vault, const StaffMember &member,
                                           const TenantProfile &tenant, const CredentialCardOptions &options)
{
    CredentialArtwork art;
    art.member = member;
    art.member.ensureCredentialDefaults(vault ? vault->today() : QDate::currentDate());
    art.tenant = tenant;
    art.options = options;
    art.sealed = sealCredential(vault, art.member, tenant, options);
    art.palette = credentialPalette(options.designIndex);
    art.photo = imageFromDataUrl(art.member.photo_b64);
    // Only a business card with the offline option carries the contact itself. The other cards
    // carry the address from the seal.
    art.qrText = (options.kind == BusinessCard && options.offlineVcardQr) ? credentialVcard(art.member, tenant, options)
                                                                          : art.sealed.url;
    if (!art.qrText.isEmpty()) art.qr = encodeQrText(art.qrText, 1);
    return art;
}

void paintCredentialPhoto(QPainter *p, const QRectF &r, const CredentialArtwork &art, const QColor &frame, qreal radius)
{
    p->save();
    roundBox(p, r.adjusted(-3, -3, 3, 3), radius + 2, Qt::white, QPen(frame, 2.2));
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    // Intersecting keeps the card's own rounded clip in force as well; replacing it would let the
    // photo paint outside the card.
    p->setClipPath(clip, Qt::IntersectClip);
    if (!art.photo.isNull()) {
        // Two pixels for each grid unit, about 500 dpi on the card, keeps a large photo from being
        // handed to the printer at full size.
        const QSize target(qMax(64, int(r.width() * 2)), qMax(64, int(r.height() * 2)));
        // Scaled until it covers the frame, then cut evenly on both sides, so faces aren't
        // distorted. For the staff card's 392 × 448 target, a 400 × 500 photo becomes 392 × 490
        // and loses 21 rows at the top and 21 at the bottom.
        const QImage scaled = art.photo.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect crop((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
                         target.height());
        p->drawImage(r, scaled, crop);
    } else {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, frame);
        g.setColorAt(1, frame.darker(145));
        p->fillRect(r, g);
        const QStringList words = art.member.name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Stays only when the name is blank. Otherwise two words give their first letters, and a
        // single word its first two.
        QString initials = QStringLiteral("ST");
        if (words.size() >= 2) initials = (words.at(0).left(1) + words.at(1).left(1)).toUpper();
        else if (words.size() == 1) initials = words.at(0).left(2).toUpper();
        text(p, r, initials, interFont(qMax(16, int(0.36 * r.height())), 900), Qt::white);
    }
    p->restore();
}

// The one entry point for painting a card, on an image or a printer. It leaves the painter's state
// as it found it, so callers can place several cards with one painter. A missing painter or a
// target of 2 pixels or less paints nothing.
void paintCredentialCard(QPainter *p, const QRectF &target, const CredentialArtwork &art, bool back)
{
    if (!p || target.width() <= 2 || target.height() <= 2) return;
    const QSizeF mm = credentialCardSizeMm(art.options.kind);
    const qreal W = mm.width() * 10, H = mm.height() * 10;
    p->save();
    p->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p->translate(target.topLeft());
    // From here on one unit is a tenth of a millimetre. Both axes have their own factor, so the
    // face fills the target exactly even when rounding has changed its proportions a little: 2008
    // pixels for 850 units give 2.362.
    p->scale(target.width() / W, target.height() / H);
    const FaceTexts t = textsOf(art);
    const Neutrals n = neutralsOf(art.palette);
    const qreal radius = art.options.kind == BusinessCard ? 18 : 30;
    QPainterPath face;
    face.addRoundedRect(QRectF(0, 0, W, H), radius, radius);
    // The second save is for the clip and the third for the tilted watermark. Each has its own
    // restore, and their order matters: the outline below is drawn after the clip has gone but
    // while the scale still holds.
    p->save();
    p->setClipPath(face, Qt::IntersectClip);
    p->fillRect(QRectF(0, 0, W, H), art.palette.background);
    drawGuilloche(p, QRectF(0, 0, W, H), n.guilloche, 11);
    p->save();
    // Moving before rotating makes the text turn about a point near the card's centre. Its box is
    // twice the card's width, so the slanted text isn't cut short by its own box.
    p->translate(0.5 * W, 0.54 * H);
    p->rotate(-28);
    text(p, QRectF(-W, -60, 2 * W, 120), t.initials + QStringLiteral(" • OFFICIAL"),
         interFont(art.options.kind == EventBadge ? 64 : 44, 900), n.watermark);
    p->restore();
    switch (art.options.kind) {
    case EventBadge:
        back ? paintBadgeBack(p, art, t, n, W, H) : paintBadgeFront(p, art, t, n, W, H);
        break;
    case BusinessCard:
        back ? paintBusinessBack(p, art, t, W, H) : paintBusinessFront(p, art, t, n, W, H);
        break;
    // Kinds without a case are painted as staff cards, in line with the default size in
    // credentialCardSizeMm.
    default:
        back ? paintIdBack(p, art, t, n, W, H) : paintIdFront(p, art, t, n, W, H);
        break;
    }
    p->restore();
    p->setPen(QPen(QColor(148, 163, 184, 95), 1.2));
    p->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the outer edge of the line falls on the card's edge and no
    // part of it lies outside the target.
    p->drawRoundedRect(QRectF(0.6, 0.6, W - 1.2, H - 1.2), radius, radius);
    p->restore();
}

} // namespace solvanta
