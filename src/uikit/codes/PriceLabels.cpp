/*
 * Turns inventory items into price labels and lays them out on an image, a printer or a PDF. The
 * texts are worked out first, then painted into a rectangle with sizes relative to it, so the
 * preview and the printed sheet share one painting routine. For a sheet, the jobs are expanded
 * into placements in page order, and the printing loop starts a new page whenever the page index
 * changes. The PDF export runs that same loop on a PDF writer and commits the file only after it
 * succeeds.
 */
#include "uikit/codes/PriceLabels.h"

#include "uikit/codes/Barcodes.h"

#include "records/LineFigures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace solvanta {

namespace {

const QColor kHeaderColor(0x47, 0x55, 0x69);     // #475569
const QColor kInkColor(0x0F, 0x17, 0x2A);        // #0F172A
const QColor kShelfPriceColor(0x04, 0x78, 0x57); // #047857
const QColor kWholesaleColor(0xB4, 0x53, 0x09);  // #B45309
const QColor kFooterColor(0x1E, 0x29, 0x3B);     // #1E293B
const QColor kCutColor(0xCB, 0xD5, 0xE1);        // #CBD5E1

// Prices read the same on every till, whatever the system language.
const QLocale &priceLocale()
{
    // Built once on first use; it gives comma grouping and a decimal point, as in 1,250.00.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QFont labelFont(int weight, int pixelSize)
{
    // Sized in pixels, not points, so text scales with the label rectangle whatever the device's
    // resolution. The size must be above 0, which callers ensure with a lower bound.
    QFont font(QStringLiteral("Inter"));
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(pixelSize);
    return font;
}

struct GridShape {
    int columns;
    int rows;
};

GridShape gridShape(int layout)
{
    switch (layout) {
    case LabelLayoutA4_4x10:
        return {4, 10};
    case LabelLayoutShelfTags3x6:
        return {3, 6};
    // Also reached for the thermal layout, whose placements ignore the grid. The counts must stay
    // positive because the sheet layout divides by them.
    default:
        return {3, 8};
    }
}

qint64 labelCount(const QList<LabelPrintJob> &jobs)
{
    qint64 count = 0;
    // Negative copies count as zero, so they cannot cancel out the labels of another job. This
    // matches the placement loop, which runs no pass for them.
    for (const LabelPrintJob &job : jobs)
        count += std::max(0, job.copies);
    return count;
}

} // namespace

double tillUnitPrice(const InventoryItem &item, double price)
{
    // An untaxed item, or one with a zero or negative rate, is priced at rate 0, so only rounding
    // can change its price.
    const double rate = item.is_taxable && item.tax_rate > 0 ? item.tax_rate : 0.0;
    return roundToMinorUnit(lineFigures(1, price, 0, rate).total,
                            item.currency.isEmpty() ? QStringLiteral("KES") : item.currency);
}

PriceLabelContent priceLabelContent(const InventoryItem &item, const QString &headerText, bool shelfTag)
{
    PriceLabelContent content;
    // Upper-casing comes before the cut because it can lengthen text ("ß" becomes "SS"); the
    // 28-character limit then holds for what is printed.
    content.header = headerText.isEmpty() ? QStringLiteral("SOLVANTA DESK") : headerText.toUpper().left(28);

    content.codeText = item.barcode.trimmed();
    if (content.codeText.isEmpty()) content.codeText = item.sku.trimmed();
    if (content.codeText.isEmpty()) content.codeText = item.id.left(10).toUpper();

    content.currency = item.currency.isEmpty() ? QStringLiteral("KES") : item.currency;
    // The price the till rings up: tax included where the till adds it.
    content.priceText = content.currency + u' ' + priceLocale().toString(tillUnitPrice(item, item.unit_price), 'f', 2);

    // Both prices are compared before tax. With a unit price of 100 and a minimum of 12, a
    // wholesale price of 80 is shown, while one of 100 is not.
    if (shelfTag && item.wholesale_price > 0.001 && item.wholesale_min_qty > 1 &&
        item.wholesale_price < item.unit_price) {
        // All four values go into a single arg call, which fills the places in one pass, so a
        // percent sign in the unit is not taken for a placeholder.
        content.wholesaleText =
            QStringLiteral("Wholesale (%1+ %2): %3 %4")
                .arg(QString::number(item.wholesale_min_qty, 'f', 0), item.unit, content.currency,
                     priceLocale().toString(tillUnitPrice(item, item.wholesale_price), 'f', 2));
        // The wholesale line takes 0.50 to 0.63 of the content height, so the bars move down to
        // start where it ends.
        content.barsTop = 0.63;
    }

    content.footerText = content.codeText;
    const QString expiry = item.expiry_date.trimmed();
    // Ten characters keep just the date of a longer timestamp: "2030-01-31T08:00" prints as
    // 2030-01-31.
    if (!expiry.isEmpty()) content.footerText += QStringLiteral("  \u00B7  EXP ") + expiry.left(10);
    return content;
}

void paintPriceLabel(QPainter *painter, const QRectF &rect, const InventoryItem &item,
                     const QString &headerText, bool shelfTag, bool cutBorder)
{
    const qreal W = rect.width(), H = rect.height();
    if (!painter || W < 20 || H < 20) return;
    // Saved only after the early return above, so each save is paired with the restore at the end.
    painter->save();

    const PriceLabelContent content = priceLabelContent(item, headerText, shelfTag);
    painter->fillRect(rect, Qt::white);

    if (cutBorder) {
        QPen pen(kCutColor, std::max<qreal>(1, 0.004 * W), Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), 0.05 * H, 0.05 * H, Qt::AbsoluteSize);
    }

    // The content box is centred: margins of 0.065 above and below leave 0.87 of the height, and
    // 0.055 on each side leave 0.89 of the width.
    const qreal h = 0.87 * H, y0 = rect.top() + 0.065 * H;
    const qreal w = 0.89 * W, x0 = rect.left() + 0.055 * W;
    auto drawLine = [&](QFont font, const QColor &color, qreal top, qreal height, int align,
                        const QString &text) {
        // A line wider than the label (a long price, a code with its expiry
        // date) is set smaller rather than cut at the edges or printed onto
        // the next label: every digit of a price or code has to stay legible.
        const qreal width = QFontMetricsF(font, painter->device()).horizontalAdvance(text);
        // Rounding down keeps the scaled text from growing past the box: a 20 px font whose text
        // is 300 wide in a 240 box becomes 16 px. The font is a copy, so the caller's stays
        // unchanged.
        if (width > w) font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * w / width))));
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(QRectF(x0, top, w, height), align, text);
    };
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter;

    const int smallPx = std::max(8, int(std::floor(0.095 * h)));
    drawLine(labelFont(700, smallPx), kHeaderColor, y0, 0.13 * h, centred, content.header);

    const QFont nameFont = labelFont(800, std::max(9, int(std::floor((shelfTag ? 0.13 : 0.125) * h))));
    // The name is the one line shortened with an ellipsis. It is cut to the box width beforehand,
    // so it normally keeps its full font size instead of shrinking like the others.
    const QString name =
        QFontMetricsF(nameFont, painter->device()).elidedText(item.name, Qt::ElideRight, std::floor(w));
    drawLine(nameFont, kInkColor, y0 + 0.13 * h, 0.16 * h, centred, name);

    drawLine(labelFont(900, std::max(11, int(std::floor((shelfTag ? 0.21 : 0.165) * h)))),
             shelfTag ? kShelfPriceColor : kInkColor, y0 + 0.29 * h, (shelfTag ? 0.22 : 0.18) * h, centred,
             content.priceText);

    if (!content.wholesaleText.isEmpty())
        drawLine(labelFont(700, std::max(8, int(std::floor(0.105 * h)))), kWholesaleColor, y0 + 0.5 * h,
                 0.13 * h, centred, content.wholesaleText);

    const QByteArray modules = encodeCode128(content.codeText);
    if (!modules.isEmpty()) {
        // The quiet zones are part of the modules, so the whole pattern spans the content width
        // and longer codes get thinner bars. A 13-character code has 11 × 13 + 55 = 198 modules.
        const qreal m = w / modules.size();
        const qreal barTop = y0 + content.barsTop * h;
        // The bars end at 0.86 of the content height for either start, just above the footer box
        // at 0.87, unless the 10 px minimum takes over.
        const qreal barHeight = std::max<qreal>(10, (1 - content.barsTop - 0.14) * h);
        for (qsizetype i = 0; i < modules.size();) {
            if (!modules[i]) {
                ++i;
                continue;
            }
            // Neighbouring dark modules are drawn as one rectangle; separate ones could show faint
            // antialiased seams inside a bar at fractional positions.
            qsizetype run = 1;
            while (i + run < modules.size() && modules[i + run])
                ++run;
            painter->fillRect(QRectF(x0 + i * m, barTop, run * m, barHeight), Qt::black);
            i += run;
        }
    }

    QFont footerFont(QStringLiteral("Monospace"));
    footerFont.setStyleHint(QFont::Monospace);
    footerFont.setWeight(QFont::Bold);
    footerFont.setPixelSize(smallPx);
    drawLine(footerFont, kFooterColor, y0 + h - 0.13 * h, 0.13 * h, Qt::AlignHCenter | Qt::AlignBottom,
             content.footerText);

    painter->restore();
}

QImage renderPriceLabelImage(const InventoryItem &item, const QString &headerText, bool shelfTag, int widthPx,
                             int heightPx)
{
    if (widthPx <= 0 || heightPx <= 0) return {};
    QImage image(widthPx, heightPx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Below 20 px in either direction nothing is painted and the image stays plain white.
    paintPriceLabel(&painter, QRectF(0, 0, widthPx, heightPx), item, headerText, shelfTag, true);
    painter.end();
    return image;
}

QList<LabelPlacement> labelSheetPlacements(const QList<LabelPrintJob> &jobs, int layout,
                                           const QRectF &paintArea)
{
    QList<LabelPlacement> placements;
    const bool thermal = layout == LabelLayoutThermal50x30;
    const GridShape grid = gridShape(layout);
    const int perPage = grid.columns * grid.rows;
    // Gaps lie between cells only. With three columns on a width of 1000, two gaps of 12 leave
    // cells of 976 / 3, about 325.3, and the last one ends at the right edge.
    const qreal gx = 0.012 * paintArea.width(), gy = 0.01 * paintArea.height();
    const qreal cellWidth = (paintArea.width() - (grid.columns - 1) * gx) / grid.columns;
    const qreal cellHeight = (paintArea.height() - (grid.rows - 1) * gy) / grid.rows;

    // Counts labels across all jobs, so a new job continues in the next free cell instead of
    // starting a new page.
    int k = 0;
    for (const LabelPrintJob &job : jobs) {
        for (int copy = 0; copy < job.copies; ++copy, ++k) {
            LabelPlacement placement;
            placement.item = job.item;
            if (thermal) {
                placement.page = k;
                placement.rect = paintArea;
                placement.cutBorder = false;
            } else {
                // Cells fill row by row: on a 3 × 8 sheet, label 25 goes to page 1 with j = 1, the
                // second column of the first row.
                const int j = k % perPage;
                placement.page = k / perPage;
                placement.rect =
                    QRectF(paintArea.left() + (j % grid.columns) * (cellWidth + gx),
                           paintArea.top() + (j / grid.columns) * (cellHeight + gy), cellWidth, cellHeight);
                placement.shelfTag = layout == LabelLayoutShelfTags3x6;
            }
            placements.append(placement);
        }
    }
    return placements;
}

bool printLabelSheet(QPagedPaintDevice *device, const QList<LabelPrintJob> &jobs, const QString &headerText,
                     int layout, QString *error)
{
    if (!device) {
        if (error) *error = QStringLiteral("No printer was given for the labels.");
        return false;
    }
    if (labelCount(jobs) == 0) return true;

    // Page size and margins are set before the painter begins, so they already apply to the first
    // page and to the printable area measured below.
    if (layout == LabelLayoutThermal50x30) {
        device->setPageSize(
            QPageSize(QSizeF(50, 30), QPageSize::Millimeter, QStringLiteral("Thermal 50x30mm")));
        device->setPageMargins(QMarginsF(1.5, 1.5, 1.5, 1.5), QPageLayout::Millimeter);
    } else {
        device->setPageSize(QPageSize(QPageSize::A4));
        device->setPageMargins(QMarginsF(8, 10, 8, 10), QPageLayout::Millimeter);
    }

    QPainter painter;
    if (!painter.begin(device)) {
        if (error) *error = QStringLiteral("The printer could not start the label sheet.");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // The painter's origin already sits at the top-left of the printable area.
    const QRectF paintArea(QPointF(0, 0), device->pageLayout().paintRectPixels(device->logicalDpiX()).size());
    // Beginning the painter has already opened page 0. Placements arrive in ascending page order
    // without gaps, so one new page per index change is enough.
    int page = 0;
    for (const LabelPlacement &label : labelSheetPlacements(jobs, layout, paintArea)) {
        if (label.page != page) {
            if (!device->newPage()) {
                painter.end();
                if (error) *error = QStringLiteral("The printer could not start a new page of labels.");
                return false;
            }
            page = label.page;
        }
        paintPriceLabel(&painter, label.rect, label.item, headerText, label.shelfTag, label.cutBorder);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("The printer could not finish the label sheet.");
        return false;
    }
    return true;
}

bool exportLabelSheetPdf(const QString &filePath, const QList<LabelPrintJob> &jobs, const QString &headerText,
                         int layout, QString *error)
{
    if (filePath.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Choose a file for the labels PDF.");
        return false;
    }
    // An empty batch is an error here, whereas printLabelSheet reports success for it; without
    // this check an empty file would be committed.
    if (labelCount(jobs) == 0) {
        if (error) *error = QStringLiteral("Select at least one label to print.");
        return false;
    }

    // Written beside the target and moved into place only when complete, so a
    // failed export never leaves a half-written file or destroys an older one.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Could not write the labels PDF: %1").arg(file.errorString());
        return false;
    }
    {
        // The writer lives in its own block so that it is gone before commit closes the file it
        // writes to.
        QPdfWriter writer(&file);
        // Must precede the printing call, which derives the label sizes in pixels from the
        // device's resolution.
        writer.setResolution(1200);
        if (!printLabelSheet(&writer, jobs, headerText, layout, error)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error) *error = QStringLiteral("Could not write the labels PDF: %1").arg(file.errorString());
        return false;
    }
    return true;
}

} // namespace solvanta
