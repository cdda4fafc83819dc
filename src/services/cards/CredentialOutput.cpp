/*
 * Turns prepared credential artwork into images, PDF files and print jobs, and loads and crops
 * passport photos. A page is set up first and painted second: the set-up functions fix paper,
 * orientation and margins, and the paint functions read their geometry back from the printer's
 * page layout. PDF export and printing use the same pairs of functions, so a layout change reaches
 * both. The first card's kind decides page and layout for the whole list, which therefore has to
 * hold cards of one kind.
 */
#include "services/cards/CredentialOutput.h"

#include "services/printing/PrintAnswer.h"
#include "services/printing/WholePdfFile.h"
#include "uikit/LabelPrintDialog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWidget>

#include <cmath>

namespace solvanta {

namespace {

QPageSize exactPageSize(int kind)
{
    return QPageSize(credentialCardSizeMm(kind), QPageSize::Millimeter, QStringLiteral("SolvantaCredentialCard"));
}

// Sized in points, which Qt converts by the printer's resolution, so sheet captions keep their
// physical size on every device. The card faces use pixel sizes under a scaled painter instead.
QFont sheetFont(int points, int weight)
{
    QFont f(QStringLiteral("Inter"));
    f.setPointSize(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Millimetres on the sheet's paint rectangle, in device pixels.
struct SheetGeometry {
    // sx and sy are device pixels per millimetre and stay 0 until the sheet painter has measured
    // the page, so mm() is of use only after that. The origin is the corner of the printable area,
    // not of the paper: with the 8 mm margins, x = 10 lies 18 mm from the paper's edge.
    qreal widthMm = 0, heightMm = 0, sx = 0, sy = 0;
    QRectF mm(qreal x, qreal y, qreal w, qreal h) const { return QRectF(x * sx, y * sy, w * sx, h * sy); }
};

// Takes up the top 12.5 mm of a page. The first row's FRONT and BACK labels start at 16.5 mm, so a
// taller header means moving the rows down too.
void drawSheetHeader(QPainter *p, const SheetGeometry &g, const QString &business)
{
    p->setFont(sheetFont(9, 700));
    p->setPen(QColor(QStringLiteral("#334155")));
    p->drawText(g.mm(10, 4, g.widthMm - 20, 7), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("%1  •  Official Credential Print Sheet (1:1 Physical Scale — Print at 100% / Actual Size)")
                    .arg(business));
    p->setPen(QColor(QStringLiteral("#94A3B8")));
    p->drawLine(QPointF(10 * g.sx, 12.5 * g.sy), QPointF((g.widthMm - 10) * g.sx, 12.5 * g.sy));
}

bool savePng(const QImage &image, const QString &path)
{
    // Written beside the target and put in place whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed encode has to cancel the write; otherwise a partial image could be committed over
    // an older file. After cancelling, whatever stood at the path stays as it was.
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QImage loadPassportPhoto(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxPhotoFileBytes) return QImage();
    QImageReader reader(path);
    // Applies the orientation stored in the file, so phone pictures come out upright. size() may
    // still report the unrotated width and height, which doesn't matter for the pixel count below.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Widening to 64 bits comes before the multiplication: 60000 × 60000 is 3.6 billion and would
    // overflow an int. A format whose size can't be told before decoding is refused as well.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPhotoPixels) return QImage();
    return reader.read();
}

QString passportPhotoJpegBase64(const QImage &image)
{
    if (image.isNull()) return QString();
    const int w = image.width(), h = image.height();
    // a is the height that 4:5 asks for at full width. A 1000 × 1000 picture gives a = 1250, more
    // than it has, so the full height stays and the width is cut to 800, starting at x = 100. A
    // 600 × 1000 picture gives a = 750 and loses 125 rows at the top and 125 at the bottom.
    const int a = 5 * w / 4;
    QRect crop;
    if (h < a) {
        const int b = 4 * h / 5;
        crop = QRect((w - b) / 2, 0, b, h);
    } else {
        crop = QRect(0, (h - a) / 2, w, a);
    }
    // Smaller pictures are enlarged too. Whole-number division can leave the crop slightly off
    // 4:5, and the aspect ratio is kept, so one side may fall short: a crop of 102 × 127 becomes
    // 400 × 498.
    const QImage fitted = image.copy(crop).scaled(400, 500, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!fitted.save(&buffer, "JPEG", 88)) return QString();
    return QString::fromLatin1(bytes.toBase64());
}

QImage renderCredentialImage(const CredentialArtwork &art, bool back, int dpi)
{
    const QSizeF mm = credentialCardSizeMm(art.options.kind);
    // Inches times dpi, rounded: a business card at 600 dpi is 85 / 25.4 × 600 = 2007.9, so 2008
    // pixels wide, and 1299 high. The floor of 120 keeps a very low dpi from giving an image too
    // small to paint.
    const int width = qMax(120, int(std::lround(mm.width() / 25.4 * dpi)));
    const int height = qMax(120, int(std::lround(mm.height() / 25.4 * dpi)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The card has rounded corners, and what lies outside
    // them must stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCredentialCard(&painter, QRectF(0, 0, width, height), art, back);
    return image;
}

QString credentialKindTag(int kind)
{
    if (kind == StaffIdCard) return QStringLiteral("JobID");
    if (kind == EventBadge) return QStringLiteral("ExpoPass");
    return QStringLiteral("BusinessCard");
}

QString credentialFileStem(const QString &name)
{
    return name.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
}

void setUpExactCardPage(QPrinter *printer, int kind)
{
    // Full-page mode comes before the margins, because outside it Qt can refuse margins below the
    // printer's minimum. Portrait leaves width and height as credentialCardSizeMm gives them;
    // landscape would swap the sides of a business card, which is already wider than high.
    printer->setFullPage(true);
    printer->setPageSize(exactPageSize(kind));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void setUpSheetPage(QPrinter *printer, int kind)
{
    printer->setFullPage(false);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Two badges and their gap need 2 × 96 + 6 = 198 mm across. Portrait A4 has 210 − 16 = 194 mm
    // between the margins, landscape 281 mm.
    printer->setPageOrientation(kind == EventBadge ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
}

void paintExactCardPages(QPrinter *printer, const std::vector<CredentialArtwork> &cards)
{
    if (cards.empty()) return;
    QPainter painter(printer);
    // Only the size of this rectangle is used below, since the painter's origin already is the
    // page corner. Each face is stretched to fill the page that was set up.
    const QRectF target = printer->pageLayout().paintRectPixels(printer->resolution());
    for (size_t i = 0; i < cards.size(); ++i) {
        paintCredentialCard(&painter, QRectF(QPointF(0, 0), target.size()), cards[i], false);
        printer->newPage();
        paintCredentialCard(&painter, QRectF(QPointF(0, 0), target.size()), cards[i], true);
        // No page break follows the last back, which would eject a blank page. Three cards take
        // six pages and five breaks.
        if (i + 1 < cards.size()) printer->newPage();
    }
}

// Draws two lines at each corner, in line with the card's edges but starting G outside them, so
// that no ink is left on the card after cutting. All measures are in the painter's current units.
// The callers pass 1.2 mm and 3.5 mm, so a mark reaches 4.7 mm out and stays clear of a neighbour
// 6 mm away.
void drawTrimMarks(QPainter *p, const QRectF &c, qreal L, qreal G)
{
    p->save();
    p->setPen(QPen(QColor(QStringLiteral("#64748B")), 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const qreal x = c.x(), y = c.y(), right = c.x() + c.width(), bottom = c.y() + c.height();
    p->drawLine(QPointF(x - G - L, y), QPointF(x - G, y));
    p->drawLine(QPointF(x, y - G - L), QPointF(x, y - G));
    p->drawLine(QPointF(right + G, y), QPointF(right + G + L, y));
    p->drawLine(QPointF(right, y - G - L), QPointF(right, y - G));
    p->drawLine(QPointF(x - G - L, bottom), QPointF(x - G, bottom));
    p->drawLine(QPointF(x, bottom + G), QPointF(x, bottom + G + L));
    p->drawLine(QPointF(right + G, bottom), QPointF(right + G + L, bottom));
    p->drawLine(QPointF(right, bottom + G), QPointF(right, bottom + G + L));
    p->restore();
}

void paintCredentialSheet(QPrinter *printer, const std::vector<CredentialArtwork> &cards)
{
    if (cards.empty()) return;
    const QRectF px = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRectF mmRect = printer->pageLayout().paintRect(QPageLayout::Millimeter);
    SheetGeometry g{mmRect.width(), mmRect.height(), 0, 0};
    // Guards the divisions below. The painter is created only after this check, so an unusable
    // layout returns before any drawing starts on the printer.
    if (g.widthMm <= 0 || g.heightMm <= 0) return;
    g.sx = px.width() / g.widthMm;
    g.sy = px.height() / g.heightMm;
    const int kind = cards.front().options.kind;
    const QSizeF card = credentialCardSizeMm(kind);
    const qreal cw = card.width(), ch = card.height();
    // A badge row ends at 22 + 136 = 158 mm of the 194 mm a landscape page offers, so a second
    // can't fit. Two rows of staff cards end at 215.2 mm of 281; a third would end at 322.8.
    const int rowsPerPage = kind == EventBadge ? 1 : 2;
    QPainter painter(printer);
    const QString business = cards.front().tenant.name;

    if (kind == BusinessCard && cards.front().options.printEightPerSheet && cards.size() == 1) {
        const CredentialArtwork &art = cards.front();
        for (int page = 0; page < 2; ++page) {
            if (page == 1) printer->newPage();
            const QString side = page == 0 ? QStringLiteral("FRONT SIDE") : QStringLiteral("BACK SIDE — Flip Paper on Long Edge");
            const QRectF captionBox = g.mm(12, 5, g.widthMm - 24, 8);
            const QString caption = QStringLiteral("%1 — %2 (%3 • 1:1 Scale 85×55mm with Trim Marks)")
                                        .arg(business, art.member.name, side);
            // A long business or member name shrinks the caption rather than
            // running it off the paper.
            QFont font = sheetFont(9, 700);
            // Measured against the printer, so the widths come in the same pixels as captionBox.
            // The size falls from 9 points in half-point steps and stops at 5, even if the caption
            // is still too wide.
            while (font.pointSizeF() > 5 && QFontMetricsF(font, printer).horizontalAdvance(caption) > captionBox.width())
                font.setPointSizeF(font.pointSizeF() - 0.5);
            painter.setFont(font);
            painter.setPen(QColor(QStringLiteral("#475569")));
            painter.drawText(captionBox, Qt::AlignCenter, caption);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 2; ++c) {
                    // The back page's columns are swapped, so that each back
                    // lies behind its front once the paper is flipped.
                    const int k = page == 0 ? c : 1 - c;
                    // 178 is two 85 mm cards and the 8 mm between them, centred: 194 mm of width
                    // puts the columns at 8 and 101 mm. Rows start every 61 mm from 18, the last
                    // one ending at 256.
                    const QRectF cell = g.mm((g.widthMm - 178) / 2 + 93 * k, 18 + 61 * r, 85, 55);
                    paintCredentialCard(&painter, cell, art, page == 1);
                    drawTrimMarks(&painter, cell, 3.5 * g.sx, 1.2 * g.sx);
                }
            }
        }
        return;
    }

    drawSheetHeader(&painter, g, business);
    int row = 0;
    const qreal gap = kind == EventBadge ? 6 : 10;
    const qreal x0 = qMax<qreal>(6, (g.widthMm - (2 * cw + gap)) / 2);
    for (const CredentialArtwork &art : cards) {
        // Breaking before a row is painted, not after the page has filled, keeps a full last page
        // from being followed by an empty one.
        if (row == rowsPerPage) {
            printer->newPage();
            drawSheetHeader(&painter, g, business);
            row = 0;
        }
        const qreal y = (ch + 22) * row + 22;
        painter.setFont(sheetFont(8, 600));
        painter.setPen(QColor(QStringLiteral("#64748B")));
        painter.drawText(g.mm(x0, y - 5.5, cw, 5), Qt::AlignCenter, QStringLiteral("FRONT"));
        painter.drawText(g.mm(x0 + cw + gap, y - 5.5, cw, 5), Qt::AlignCenter, QStringLiteral("BACK"));
        const QRectF front = g.mm(x0, y, cw, ch);
        const QRectF back = g.mm(x0 + cw + gap, y, cw, ch);
        paintCredentialCard(&painter, front, art, false);
        paintCredentialCard(&painter, back, art, true);
        drawTrimMarks(&painter, front, 3.5 * g.sx, 1.2 * g.sx);
        drawTrimMarks(&painter, back, 3.5 * g.sx, 1.2 * g.sx);
        ++row;
    }
}

bool exportExactCardPdf(const QString &path, const CredentialArtwork &card, QString *error)
{
    return writeWholePdf(
        path, QPrinter::HighResolution,
        [&](QPrinter &printer) {
            setUpExactCardPage(&printer, card.options.kind);
            paintExactCardPages(&printer, {card});
        },
        error);
}

bool exportCredentialSheetPdf(const QString &path, const std::vector<CredentialArtwork> &cards, QString *error)
{
    // Has to come before the page set-up, which reads cards.front(); that is undefined for an
    // empty list.
    if (cards.empty()) {
        if (error) *error = QStringLiteral("There is no card to print.");
        return false;
    }
    return writeWholePdf(
        path, QPrinter::HighResolution,
        [&](QPrinter &printer) {
            setUpSheetPage(&printer, cards.front().options.kind);
            paintCredentialSheet(&printer, cards);
        },
        error);
}

bool exportCredentialPngs(const QString &base, const CredentialArtwork &card, QString *error)
{
    const QString front = base + QStringLiteral("_Front_600dpi.png");
    const QString back = base + QStringLiteral("_Back_600dpi.png");
    // Evaluated left to right: when the front fails, the back is neither rendered nor written.
    // When only the back fails, the front image is already in place and stays there.
    if (!savePng(renderCredentialImage(card, false, 600), front) || !savePng(renderCredentialImage(card, true, 600), back)) {
        if (error) *error = QStringLiteral("The card images could not be written to %1.").arg(QFileInfo(front).absolutePath());
        return false;
    }
    return true;
}

bool printCredentials(QWidget *parent, const std::vector<CredentialArtwork> &cards, bool exactSize)
{
    if (cards.empty()) return false;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const int kind = cards.front().options.kind;
    // Set before the dialog opens, so that it starts from the card's own paper and orientation.
    exactSize ? setUpExactCardPage(printer.get(), kind) : setUpSheetPage(printer.get(), kind);
    if (!execPrintDialog(printer.get(), parent, QStringLiteral("Print Official Credentials"))) return false;
    // A printer chosen in the dialog brings its own default paper; the cards keep theirs.
    exactSize ? setUpExactCardPage(printer.get(), kind) : setUpSheetPage(printer.get(), kind);
    // The cards are painted and handed to the printer on the print worker.
    printOnChosenPrinter(parent, exactSize ? QStringLiteral("Card") : QStringLiteral("Card sheet"), printer,
                         [printer, cards, exactSize]() {
                             // The job holds its own copy of the cards and a share of the printer,
                             // so both outlive this function if the work runs later. Painting must
                             // follow the second set-up above, as the paint functions take their
                             // sizes from it.
                             exactSize ? paintExactCardPages(printer.get(), cards)
                                       : paintCredentialSheet(printer.get(), cards);
                             return printer->printerState() == QPrinter::Error
                                        ? QStringLiteral("The printer %1 did not take the cards.")
                                              .arg(printer->printerName())
                                        : QString();
                         });
    return true;
}

} // namespace solvanta
