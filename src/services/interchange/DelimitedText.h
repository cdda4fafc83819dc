// The one way this program writes a field of a CSV or TSV file (and a text of
// an IIF file), and reads back what it wrote. Such files are opened in
// spreadsheets, which run a cell beginning with "=", "+", "-", "@", a tab or a
// carriage return as a formula: every text that would begin so (after any
// leading blanks) leaves with an apostrophe before it, which a spreadsheet
// shows as nothing and our own readers take off again. Figures are no texts:
// a plain number keeps its minus.
#pragma once

#include <QChar>
#include <QString>

namespace solvanta {

// Whether a text is a plain figure a spreadsheet reads as a number and never
// runs: an optional minus, digits (thousands grouped by commas or not), an
// optional fraction ("-1250.50", "12,500", "-0.125").
bool isPlainFigure(const QString &text);

// The text with an apostrophe before it when a spreadsheet would run it; a
// text already beginning with apostrophes before such a start gets one more,
// so that spreadsheetTextAsWritten gives every text back exactly.
QString spreadsheetSafeText(const QString &text);
// The text as it was before spreadsheetSafeText: one leading apostrophe taken
// off where that function put one; any other text unchanged.
QString spreadsheetTextAsWritten(const QString &text);

enum class CsvQuoting {
    WhenNeeded, // only a field that could not be read back otherwise
    Always,     // every text field between quotes (files whose layout says so)
};

// One text field of a delimited file: made spreadsheet-safe, quotes doubled,
// and enclosed in quotes when it holds a carriage return, a line feed, the
// separator, a quote, or a blank at either end (or always, when asked).
QString csvField(const QString &text, QChar separator = QLatin1Char(','),
                 CsvQuoting quoting = CsvQuoting::WhenNeeded);

// An amount or a quantity as written to a delimited file: the shortest text
// that reads back to the same value, in plain notation (never an exponent),
// a full stop for the decimal point, no grouping; -0 is "0".
QString csvNumber(double value);

} // namespace solvanta
