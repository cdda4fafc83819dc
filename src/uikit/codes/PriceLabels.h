#pragma once

#include "records/Products.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class QPainter;
class QPagedPaintDevice;

namespace solvanta {

// One product of a label batch and how many labels to print for it (0 or
// negative prints none).
struct LabelPrintJob {
    InventoryItem item;
    qint32 copies = 1;
};

// Sheet layouts: A4 3 × 8, A4 4 × 10, one 50 × 30 mm thermal label per page,
// A4 3 × 6 shelf edge tags. Any other value prints as A4 3 × 8.
enum LabelLayout : int {
    LabelLayoutA4_3x8 = 0,
    LabelLayoutA4_4x10 = 1,
    LabelLayoutThermal50x30 = 2,
    LabelLayoutShelfTags3x6 = 3,
};

// What a label shows, worked out once so painting and checks agree. A label
// reads id, sku, barcode, name, unit, unit_price, wholesale_price,
// wholesale_min_qty, currency (empty reads as KES) and expiry_date.
struct PriceLabelContent {
    QString header;        // upper-cased, at most 28 characters, "SOLVANTA DESK" when blank
    QString codeText;      // barcode, else SKU, else the first 10 characters of the id upper-cased
    QString currency;      // "KES" when the item has none
    QString priceText;     // e.g. "KES 1,250.00": one unit as the till charges it, tax included
    QString wholesaleText; // shelf tags with a real bulk price only, else empty
    QString footerText;    // code text, then "  ·  EXP yyyy-MM-dd" when the item has an expiry
    qreal barsTop = 0.48;  // bar top as a fraction of the content height
};
PriceLabelContent priceLabelContent(const InventoryItem &item, const QString &headerText, bool shelfTag);

// One unit at the tax-exclusive `price` as the till charges it: the product's
// tax added on top when it is taxable, rounded to the currency's minor unit.
// Labels, tags and the label studio's list show this.
double tillUnitPrice(const InventoryItem &item, double price);

// Paints one label into rect (skipped when painter is null or rect is under
// 20 px either way). The painter state is left as it was.
void paintPriceLabel(QPainter *painter, const QRectF &rect, const InventoryItem &item,
                     const QString &headerText, bool shelfTag, bool cutBorder);

// The label on a white widthPx × heightPx premultiplied ARGB image, with the
// cut border, antialiased (the label studio previews 274 × 166).
QImage renderPriceLabelImage(const InventoryItem &item, const QString &headerText, bool shelfTag, int widthPx,
                             int heightPx);

// Where one label of a sheet goes: page index from 0 and the rectangle in
// painter coordinates of that page.
struct LabelPlacement {
    InventoryItem item;
    int page = 0;
    QRectF rect;
    bool shelfTag = false;
    bool cutBorder = true;
};
// Expands the jobs (each item repeated copies times) over the pages of a
// layout whose printable area is paintArea.
QList<LabelPlacement> labelSheetPlacements(const QList<LabelPrintJob> &jobs, int layout,
                                           const QRectF &paintArea);

// Sets the device's page size and margins for the layout and paints every
// label. Nothing to print: true without touching the device. False when a
// painter cannot begin on the device, a new page cannot be started or the
// painter cannot finish.
bool printLabelSheet(QPagedPaintDevice *device, const QList<LabelPrintJob> &jobs, const QString &headerText,
                     int layout, QString *error = nullptr);

// Writes the labels as a PDF (1200 dpi) to filePath. False for a blank path, a
// batch with no label to print, or when the file cannot be written; an
// existing file at filePath is only replaced once the new one is complete.
bool exportLabelSheetPdf(const QString &filePath, const QList<LabelPrintJob> &jobs, const QString &headerText,
                         int layout, QString *error = nullptr);

} // namespace solvanta
