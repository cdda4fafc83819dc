/*
 * Paints one report page on a themed desk as a bordered sheet over two offset shadows, with
 * sheetRect giving the place and renderReportPage the content.
 */
#include "pages/reports/engine/ReportPaperCanvas.h"

#include "pages/reports/engine/ReportRenderer.h"
#include "uikit/Theme.h"

#include <QPainter>

#include <algorithm>

namespace solvanta {

ReportPaperCanvas::ReportPaperCanvas(QWidget *parent) : QWidget(parent) {}

ReportPaperCanvas::~ReportPaperCanvas() = default;

QSize ReportPaperCanvas::sizeForZoom(double zoom)
{
    // The extra 28 and 44 pixels leave 14 at each side, 20 above and 24 below the sheet; they must
    // agree with the offsets in sheetRect.
    return {qRound(794 * zoom) + 28, qRound(1123 * zoom) + 44};
}

QRectF ReportPaperCanvas::sheetRect() const
{
    const double w = 794 * zoom, h = 1123 * zoom;
    return {std::max(14.0, (width() - w) / 2.0), 20.0, w, h};
}

void ReportPaperCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = isDarkTheme();
    p.fillRect(rect(), QColor(dark ? "#0B1120" : "#E2E8F0"));
    const QRectF sheet = sheetRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, dark ? 110 : 34));
    p.drawRoundedRect(QRectF(sheet.x(), sheet.y() + 8, sheet.width() + 4, sheet.height() + 4), 3, 3);
    p.setBrush(QColor(15, 23, 42, dark ? 70 : 18));
    p.drawRoundedRect(QRectF(sheet.x() - 2, sheet.y() + 3, sheet.width() + 2, sheet.height() - 3), 3, 3);
    renderReportPage(&p, sheet, document, pageIndex);
    // The outline is drawn last so that the page's own content cannot cover it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(148, 163, 184, 90), 1));
    p.drawRect(sheet);
}

} // namespace solvanta
