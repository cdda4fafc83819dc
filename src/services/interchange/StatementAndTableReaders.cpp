// QBO / OFX bank statements, and the tables Excel users save as .xls or .xml
// without them being binary workbooks: Excel 2003 XML and HTML tables.
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/ImportRules.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace solvanta {

namespace {

constexpr int kMaxCells = 64;

void readSpreadsheetMl(const QString &text, const QString &fileName, const QString &currency,
                       const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    QXmlStreamReader xml(text);
    const ImportBundleMark before(bundle);
    QString title = fileName;
    ImportTable rows;
    QStringList row;
    QString buffer;
    bool inData = false;
    auto is = [](QStringView name, const char *want) {
        return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
    };
    auto attribute = [](const QXmlStreamAttributes &attrs, const char *name) {
        for (const QXmlStreamAttribute &a : attrs)
            if (a.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return a.value().toString();
        return QString();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (is(name, "Worksheet")) {
                rows.clear();
                const QString sheetName = attribute(xml.attributes(), "Name");
                if (!sheetName.isEmpty()) title = sheetName;
            } else if (is(name, "Row")) {
                row.clear();
            } else if (is(name, "Cell")) {
                const QString index = attribute(xml.attributes(), "Index");
                if (!index.isEmpty()) {
                    const int at = index.toInt();
                    while (row.size() + 1 < at && row.size() < kMaxCells) row.append(QString());
                }
            } else if (is(name, "Data")) {
                buffer.clear();
                inData = true;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (inData) buffer.append(xml.text());
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (is(name, "Data")) {
                row.append(buffer.trimmed());
                inData = false;
                // A cell longer than a spreadsheet's refuses the file whole,
                // the worksheets before it included.
                if (row.last().size() > kImportCellCharacters) {
                    before.rollBack(bundle);
                    bundle.errors.append(overlongCellRefusal(fileName, int(xml.lineNumber())));
                    return;
                }
            } else if (is(name, "Row")) {
                for (const QString &c : row) {
                    if (!c.isEmpty()) {
                        rows.append(row);
                        break;
                    }
                }
            } else if (is(name, "Worksheet")) {
                importSpreadsheetRows(rows, title, currency, bankAccountCode, bundle,
                                      QStringLiteral("Microsoft Excel (.XLS / XML)"),
                                      title == fileName ? fileName : title + QLatin1Char(' ') + fileName);
            }
        }
    }
    if (xml.hasError())
        bundle.errors.append(QStringLiteral("%1: the Excel XML is damaged at line %2 (%3); what came before was read.")
                                 .arg(fileName)
                                 .arg(xml.lineNumber())
                                 .arg(xml.errorString()));
}

void readHtmlTables(const QString &text, const QString &fileName, const QString &currency,
                    const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    if (!text.contains(QLatin1String("<tr"), Qt::CaseInsensitive) ||
        !(text.contains(QLatin1String("<td"), Qt::CaseInsensitive) ||
          text.contains(QLatin1String("<th"), Qt::CaseInsensitive)))
        return;
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    const QRegularExpression rowPattern(QStringLiteral("<tr[^>]*>(.*?)</tr>"), options);
    const QRegularExpression cellPattern(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"), options);
    const QRegularExpression tagPattern(QStringLiteral("<[^>]+>"));
    ImportTable rows;
    auto rowMatches = rowPattern.globalMatch(text);
    while (rowMatches.hasNext()) {
        const QRegularExpressionMatch rowMatch = rowMatches.next();
        const QString inner = rowMatch.captured(1);
        QStringList cells;
        auto cellMatches = cellPattern.globalMatch(inner);
        while (cellMatches.hasNext()) {
            const QRegularExpressionMatch cellMatch = cellMatches.next();
            QString c = cellMatch.captured(1);
            c.remove(tagPattern);
            c.replace(QLatin1String("&amp;"), QLatin1String("&"));
            c.replace(QLatin1String("&lt;"), QLatin1String("<"));
            c.replace(QLatin1String("&gt;"), QLatin1String(">"));
            c.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
            cells.append(c.trimmed());
            // A cell longer than a spreadsheet's refuses the file; no row of
            // it was handed on yet.
            if (cells.last().size() > kImportCellCharacters) {
                bundle.errors.append(overlongCellRefusal(
                    fileName, importLineAt(text, rowMatch.capturedStart(1) + cellMatch.capturedStart(1))));
                return;
            }
        }
        if (!cells.isEmpty()) rows.append(cells);
    }
    importSpreadsheetRows(rows, fileName, currency, bankAccountCode, bundle, QStringLiteral("Microsoft Excel (.XLS)"));
}

} // namespace

void readOfxStatement(const QString &text, const QString &currency, const QString &bankAccountCode,
                      AccountingImportBundle &bundle, const QString &fileName)
{
    bundle.addSourceKind(QStringLiteral("QuickBooks Web Connect (.QBO / .OFX)"));
    const QString fileCurrency = ofxTagValue(text, QStringLiteral("CURDEF")).toUpper();
    const QString statementCurrency = fileCurrency.isEmpty() ? currency : fileCurrency;
    const QRegularExpression whole(QStringLiteral("<STMTTRN>(.*?)</STMTTRN>"),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    auto matches = whole.globalMatch(text);
    bool any = false;
    while (matches.hasNext()) {
        any = true;
        importBankFeedTransaction(matches.next().captured(1), bundle, bankAccountCode, statementCurrency, fileName);
    }
    if (any) return;
    // SGML statements close no aggregate: each piece runs to the next opening tag.
    const QStringList pieces =
        text.split(QRegularExpression(QStringLiteral("<STMTTRN>"), QRegularExpression::CaseInsensitiveOption));
    for (int i = 1; i < pieces.size(); ++i)
        importBankFeedTransaction(pieces.at(i), bundle, bankAccountCode, statementCurrency, fileName);
}

void readSpreadsheetXmlOrHtml(const QString &text, const QString &fileName, const QString &currency,
                              const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    if (text.contains(QLatin1String("<Worksheet"), Qt::CaseInsensitive) &&
        text.contains(QLatin1String("<Row"), Qt::CaseInsensitive)) {
        readSpreadsheetMl(text, fileName, currency, bankAccountCode, bundle);
    } else {
        readHtmlTables(text, fileName, currency, bankAccountCode, bundle);
    }
}

} // namespace solvanta
