// QBO / OFX bank statements, and the tables Excel users save as .xls or .xml
// without them being binary workbooks: Excel 2003 XML and HTML tables.
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/ImportRules.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gumbo.h>

#include <vector>

namespace solvanta {

namespace {

constexpr int kMaxCells = 64;

// The first character of a cell no stored text may hold, as a refusal
// naming the file and the cell's line; empty when there is none. The file's
// text has passed that check, so such a character came from a character
// reference ("&#127;") the markup decoded.
QString referenceControlRefusal(const QString &cell, const QString &fileName, int line)
{
    const qsizetype at = forbiddenControlAt(cell);
    if (at < 0) return {};
    return QStringLiteral("%1, line %2: a character reference stands for the control character %3, which no stored "
                          "text may hold; the file was not read.")
        .arg(fileName)
        .arg(line)
        .arg(importCharacterName(cell.at(at).unicode()));
}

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
                // XML lets DEL through as a reference ("&#127;"), which the
                // file's own text was not found holding.
                if (const QString refusal = referenceControlRefusal(row.last(), fileName, int(xml.lineNumber()));
                    !refusal.isEmpty()) {
                    before.rollBack(bundle);
                    bundle.errors.append(refusal);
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

// The text of every node below `root`, in document order, as a browser's
// textContent: comments are no text. Walked with a stack of its own, so
// markup nested however deep costs memory, never the thread's stack.
QByteArray htmlTextOf(const GumboNode *root)
{
    QByteArray out;
    std::vector<const GumboNode *> pending{root};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            out.append(node->v.text.text);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
        case GUMBO_NODE_DOCUMENT: {
            const GumboVector &children =
                node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
            // Last child first on the stack, so the first is taken next.
            for (unsigned i = children.length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// A table cell's inner HTML as the text a browser shows of it: its markup
// dropped and every character reference (named, decimal or hexadecimal)
// decoded once, by the HTML parser's own rules and table, so "&amp;lt;" is
// the text "&lt;". A cell with no markup and no reference is its own text.
// The parser has its own rules for what a browser would mend: a reference to
// a surrogate or past U+10FFFF is U+FFFD, one to 128-159 the Windows-1252
// character, a name without its semicolon the legacy few it knows.
QString htmlCellText(const QString &inner)
{
    if (!inner.contains(QLatin1Char('&')) && !inner.contains(QLatin1Char('<'))) return inner;
    const QByteArray html = inner.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_TD;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0; // errors are not reported here; recording them only costs
    GumboOutput *output = gumbo_parse_with_options(&options, html.constData(), std::size_t(html.size()));
    if (!output) return QString();
    const QByteArray text = htmlTextOf(output->root);
    gumbo_destroy_output(&options, output);
    // A no-break space is a blank in a name, as the table's own spaces are.
    return QString::fromUtf8(text).replace(QChar(0x00A0), QLatin1Char(' '));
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
    ImportTable rows;
    auto rowMatches = rowPattern.globalMatch(text);
    while (rowMatches.hasNext()) {
        const QRegularExpressionMatch rowMatch = rowMatches.next();
        const QString inner = rowMatch.captured(1);
        QStringList cells;
        auto cellMatches = cellPattern.globalMatch(inner);
        while (cellMatches.hasNext()) {
            const QRegularExpressionMatch cellMatch = cellMatches.next();
            cells.append(htmlCellText(cellMatch.captured(1)).trimmed());
            const auto line = [&] { return importLineAt(text, rowMatch.capturedStart(1) + cellMatch.capturedStart(1)); };
            // A cell longer than a spreadsheet's refuses the file; no row of
            // it was handed on yet.
            if (cells.last().size() > kImportCellCharacters) {
                bundle.errors.append(overlongCellRefusal(fileName, line()));
                return;
            }
            if (const QString refusal = referenceControlRefusal(cells.last(), fileName, line()); !refusal.isEmpty()) {
                bundle.errors.append(refusal);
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
