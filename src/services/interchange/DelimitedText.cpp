#include "services/interchange/DelimitedText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace solvanta {

namespace {

bool runsAsFormula(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Blanks a spreadsheet passes over before it looks at a cell's first sign
// (the tab and the carriage return are signs themselves), and apostrophes,
// so that a text already so guarded is guarded once more.
bool passedOver(QChar c)
{
    return c == u'\'' || (c.isSpace() && c != u'\t' && c != u'\r');
}

// Whether the text, past its blanks and apostrophes, begins as a formula.
bool startsAsFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && passedOver(text.at(i)))
        ++i;
    return i < text.size() && runsAsFormula(text.at(i));
}

} // namespace

bool isPlainFigure(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("^-?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?$"));
    return figure.match(text).hasMatch();
}

QString spreadsheetSafeText(const QString &text)
{
    if (!startsAsFormula(text) || isPlainFigure(text)) return text;
    return QLatin1Char('\'') + text;
}

QString spreadsheetTextAsWritten(const QString &text)
{
    if (text.startsWith(QLatin1Char('\'')) && startsAsFormula(QStringView(text).mid(1))) return text.mid(1);
    return text;
}

QString csvField(const QString &text, QChar separator, CsvQuoting quoting)
{
    QString out = spreadsheetSafeText(text);
    const bool quote = quoting == CsvQuoting::Always || out.contains(u'\r') || out.contains(u'\n') ||
                       out.contains(separator) || out.contains(u'"') ||
                       (!out.isEmpty() && (out.front().isSpace() || out.back().isSpace()));
    if (!quote) return out;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvNumber(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

} // namespace solvanta
