// Lays a report out on A4 pages and paints one page with a QPainter. The same
// painting serves the preview, page images, printing and PDF files; only the
// target rectangle and the paint device differ.
#pragma once

#include "pages/reports/engine/ReportDocument.h"

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace solvanta {

enum ReportBlockKind : int { Header = 0, SectionTitle = 1, TableHeader = 2, Row = 3, TableRule = 4, Closing = 5 };

struct ReportPageBlock {
    int blockKind = ReportBlockKind::Header;
    int sectionIndex = -1;
    int rowIndex = -1;
    bool continued = false;
    double y = 0;
    double height = 0;
};

using ReportPageLayout = std::vector<std::vector<ReportPageBlock>>;

// Page units: 2100 x 2970 per A4 sheet (ten per millimetre).
inline constexpr double kReportPageWidth = 2100.0;
inline constexpr double kReportPageHeight = 2970.0;

// The pages of the document with their placed blocks; always at least one.
ReportPageLayout layoutReportPages(const ReportDocument &doc);

// Draws page `pageIndex` (0-based) into `target`; nothing for a missing
// painter, a target of 4 units or less, or a page outside the layout.
void renderReportPage(QPainter *painter, const QRectF &target, const ReportDocument &doc, int pageIndex);

// The installed font families the pages use, resolved once per process.
QString reportSerifFamily();
QString reportSansFamily();
QString reportMonoFamily();

} // namespace solvanta
