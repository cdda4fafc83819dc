/*
 * Turns a breakdown whose figures the caller has already formatted as strings into a file name,
 * CSV text or a complete HTML page. The functions keep no data between calls and do not call one
 * another. Each returns its result as a string, so saving or printing is left to the caller. Both
 * tables take the same headers and rows, which keeps the CSV and the report showing the same
 * cells.
 */
#include "pages/dashboard/KpiExport.h"

#include "services/interchange/DelimitedText.h"

#include <QRegularExpression>

namespace solvanta {

QString breakdownFileName(const QString &title, const QDate &day, const QString &extension)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lower-casing comes before the replacement because the pattern counts capitals as other
    // characters. "Sales by Hour" on 5 March 2025 with ".csv" gives "sales_by_hour_20250305.csv".
    QString name = title.toLower();
    name.replace(others, QStringLiteral("_"));
    return name + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd")) + extension;
}

QString breakdownCsv(const QStringList &headers, const std::vector<QStringList> &rows)
{
    QStringList header;
    for (const QString &h : headers)
        header << csvField(h);
    // The header line is written even when there are no rows. Rows are not padded to the header's
    // length, so the caller supplies one cell per header.
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << csvField(cell.trimmed());
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

QString breakdownReportHtml(const QString &businessName, const QString &title, const QString &subtitle,
                            const QString &generated, const std::vector<BreakdownTile> &tiles,
                            const QStringList &headers, const std::vector<QStringList> &rows)
{
    // Text from outside goes through this before it joins the markup, so a title such as "A & B"
    // cannot break the tags.
    const auto e = [](const QString &s) { return s.toHtmlEscaped(); };
    QString html = QStringLiteral(
        "<html><head><style>"
        "body { font-family: 'Inter', 'Segoe UI', sans-serif; color: #0F172A; font-size: 10pt; }"
        "h1 { font-size: 16pt; margin: 0 0 4px 0; color: #0F172A; }"
        ".sub { color: #475569; font-size: 9.5pt; margin-bottom: 14px; }"
        "table.summary { width: 100%; border-collapse: collapse; margin-bottom: 16px; }"
        "table.summary td { background: #F8FAFC; border: 1px solid #CBD5E1; padding: 8px 10px; width: 25%; }"
        ".eyebrow { font-size: 8pt; font-weight: bold; color: #64748B; text-transform: uppercase; }"
        ".sval { font-size: 12pt; font-weight: bold; color: #0F172A; margin-top: 2px; }"
        "table.grid { width: 100%; border-collapse: collapse; font-size: 9pt; }"
        "table.grid th { background: #F1F5F9; color: #0F172A; text-align: left; padding: 7px 6px; "
        "border-bottom: 1.5px solid #94A3B8; }"
        "table.grid td { padding: 6px; border-bottom: 1px solid #E2E8F0; }"
        "</style></head><body>");
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls a "%2" inside the business name would be taken for a place to fill.
    html += QStringLiteral("<h1>%1 — %2</h1>").arg(e(businessName), e(title));
    html += QStringLiteral("<div class='sub'>%1 · Generated %2</div>").arg(e(subtitle), e(generated));
    html += QStringLiteral("<table class='summary'><tr>");
    // The tiles share one table row, and the style gives a cell 25% of the width, so four tiles
    // fill it.
    for (const BreakdownTile &t : tiles)
        html += QStringLiteral("<td><div class='eyebrow'>%1</div><div class='sval'>%2</div>"
                               "<div style='font-size:8pt;color:#475569;'>%3</div></td>")
                    .arg(e(t.eyebrow), e(t.value), e(t.caption));
    html += QStringLiteral("</tr></table><table class='grid'><thead><tr>");
    for (const QString &h : headers)
        html += QStringLiteral("<th>") + e(h) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>") + e(cell.trimmed()) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");
    return html;
}

} // namespace solvanta
