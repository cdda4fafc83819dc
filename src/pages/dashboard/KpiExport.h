// What the breakdown's exports write: the CSV field rule, the proposed file
// name, and the report's HTML.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

// Doubles every double quote, then encloses the text in double quotes when it
// holds a comma, a double quote or a line feed. Its own name: the accounting
// CSV pack's csvField (which also guards against formulas) is another rule,
// and one name for both let the running program pick either.
QString breakdownCsvField(const QString &text);
// The lower-cased title with every run of other characters than a-z and 0-9
// made one "_", then "_", the date as yyyyMMdd and the extension (".csv").
QString breakdownFileName(const QString &title, const QDate &day, const QString &extension);

struct BreakdownTile {
    QString eyebrow, value, caption;
};
// The header line and the rows as CSV text (cells trimmed, headers as they are).
QString breakdownCsv(const QStringList &headers, const std::vector<QStringList> &rows);
// The one-document report of the breakdown, every value HTML-escaped.
QString breakdownReportHtml(const QString &businessName, const QString &title, const QString &subtitle,
                            const QString &generated, const std::vector<BreakdownTile> &tiles,
                            const QStringList &headers, const std::vector<QStringList> &rows);

} // namespace solvanta
