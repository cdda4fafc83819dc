// What the breakdown's exports write: the proposed file name, the CSV (its
// fields written as every CSV of the program is, see DelimitedText.h), and
// the report's HTML.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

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
