// The front door of an import: reading the files, deciding each one's format,
// the delimited-text splitter and the QuickBooks Online JSON lists.
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/DelimitedText.h"
#include "services/interchange/ImportRules.h"

#include "records/ValueBounds.h"
#include "vault/VaultCore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace solvanta {

namespace {

QString textMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

bool isJsonText(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).isString(); }

// A text file's bytes as text: UTF-16 or UTF-32 when a byte-order mark says
// so (Excel's "Unicode text" is UTF-16), else UTF-8, with or without its
// mark. Bytes that are no text in the encoding, or NUL characters (a UTF-16
// file without its mark, a binary file), leave *problem saying so.
QString decodeImportText(const QByteArray &bytes, QString *problem)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    const QStringConverter::Encoding encoding = marked.value_or(QStringConverter::Utf8);
    QStringDecoder decode(encoding); // passes over the byte-order mark
    QString text = decode(bytes);
    if (marked && encoding != QStringConverter::Utf8) {
        // A file cut inside a character is not whole, whatever the decoder
        // makes of its last bytes.
        const bool wide = encoding == QStringConverter::Utf32 || encoding == QStringConverter::Utf32LE ||
                          encoding == QStringConverter::Utf32BE;
        if (decode.hasError() || bytes.size() % (wide ? 4 : 2) != 0)
            *problem = QStringLiteral("the file is marked as %1 but is not valid %1")
                           .arg(QString::fromLatin1(QStringConverter::nameForEncoding(encoding)));
        return text;
    }
    if (bytes.contains('\0')) {
        *problem = QStringLiteral("the file holds NUL bytes, so it is no UTF-8 text (a UTF-16 file must begin with "
                                  "its byte-order mark)");
    } else if (decode.hasError()) {
        // Read as UTF-8, a byte that is none would become a replacement
        // character in a stored name: the file is refused, naming what it
        // most likely is.
        *problem = QStringLiteral("the file is not UTF-8 text (it looks like Windows-1252 or another one-byte "
                                  "encoding); save it as UTF-8, or as UTF-16 with its byte-order mark");
    }
    return text;
}

// A number member as the file writes it: a JSON number, or a text that
// parseImportAmount reads; missing or null is 0. Anything else, or a value
// beyond the books' bound, leaves *problem naming the member.
double amountMember(const QJsonObject &o, const char *key, QString *problem)
{
    const QJsonValue v = o.value(QLatin1String(key));
    QString why;
    double value = 0.0;
    if (v.isDouble()) {
        value = v.toDouble();
        why = valueRefusal(QStringLiteral("the amount %1").arg(QString::number(value, 'g', 17)), value);
        if (why.endsWith(QLatin1Char('.'))) why.chop(1);
    } else if (v.isString()) {
        bool ok = true;
        value = parseImportAmount(v.toString(), &ok, &why);
    } else if (!v.isUndefined() && !v.isNull()) {
        why = QStringLiteral("the amount is neither a number nor a text");
    }
    if (why.isEmpty()) return value;
    if (problem->isEmpty()) *problem = QStringLiteral("%1, in member %2").arg(why, QLatin1String(key));
    return 0.0;
}

void readQuickBooksOnlineJson(const QString &text, const QString &fileName, const QString &currency,
                              AccountingImportBundle &bundle)
{
    // An element with an amount that cannot be taken as written is refused,
    // named by its list and place in it (the first is 1).
    auto refuse = [&](const char *list, qsizetype at, const QString &name, const QString &problem) {
        bundle.errors.append(QStringLiteral("%1, %2 %3%4: %5; it was not imported.")
                                 .arg(fileName, QLatin1String(list))
                                 .arg(at + 1)
                                 .arg(name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(name), problem));
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.isNull()) return;
    bundle.addSourceKind(QStringLiteral("QuickBooks Online (.JSON)"));
    QJsonObject root = doc.isArray() ? QJsonObject{{QStringLiteral("items"), doc.array()}} : doc.object();
    if (root.contains(QLatin1String("QueryResponse")))
        root = root.value(QLatin1String("QueryResponse")).toObject();

    const QJsonArray accounts = root.value(QLatin1String("Account")).toArray();
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        const QJsonObject o = accounts.at(i).toObject();
        LedgerAccount a;
        a.name = isJsonText(o, "Name") ? textMember(o, "Name") : textMember(o, "FullyQualifiedName");
        if (a.name.isEmpty()) continue;
        QString problem;
        a.opening_balance = amountMember(o, "CurrentBalance", &problem);
        if (!problem.isEmpty()) {
            refuse("Account", i, a.name, problem);
            continue;
        }
        const LedgerAccountClass cls = classifyAccountType(textMember(o, "AccountType"), textMember(o, "AccountSubType"));
        a.account_type = cls.accountType;
        a.sub_type = cls.subType;
        a.code = isJsonText(o, "AcctNum") ? textMember(o, "AcctNum")
                                          : cls.codePrefix + QString::number(bundle.accounts.size() + 1);
        a.id = VaultCore::newUuid();
        a.currency = currency;
        a.is_active = true;
        a.is_system = false;
        bundle.accounts.push_back(a);
    }
    auto partyName = [](const QJsonObject &o) {
        return isJsonText(o, "DisplayName") ? textMember(o, "DisplayName") : textMember(o, "CompanyName");
    };
    for (const QJsonValue &v : root.value(QLatin1String("Customer")).toArray()) {
        const QJsonObject o = v.toObject();
        Customer c;
        c.name = partyName(o);
        if (c.name.isEmpty()) continue;
        c.id = VaultCore::newUuid();
        c.phone = textMember(o.value(QLatin1String("PrimaryPhone")).toObject(), "FreeFormNumber");
        c.email = textMember(o.value(QLatin1String("PrimaryEmailAddr")).toObject(), "Address");
        bundle.customers.push_back(c);
    }
    const QJsonArray vendors = root.value(QLatin1String("Vendor")).toArray();
    for (qsizetype i = 0; i < vendors.size(); ++i) {
        const QJsonObject o = vendors.at(i).toObject();
        Vendor s;
        s.name = partyName(o);
        if (s.name.isEmpty()) continue;
        QString problem;
        s.opening_balance = amountMember(o, "Balance", &problem);
        if (!problem.isEmpty()) {
            refuse("Vendor", i, s.name, problem);
            continue;
        }
        s.id = VaultCore::newUuid();
        s.phone = textMember(o.value(QLatin1String("PrimaryPhone")).toObject(), "FreeFormNumber");
        s.email = textMember(o.value(QLatin1String("PrimaryEmailAddr")).toObject(), "Address");
        s.tax_id = textMember(o, "TaxIdentifier");
        bundle.vendors.push_back(s);
    }
    const QJsonArray items = root.value(QLatin1String("Item")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject o = items.at(i).toObject();
        InventoryItem p;
        p.name = textMember(o, "Name");
        if (p.name.isEmpty()) continue;
        QString problem;
        p.unit_price = amountMember(o, "UnitPrice", &problem);
        p.cost_price = amountMember(o, "PurchaseCost", &problem);
        p.stock_qty = amountMember(o, "QtyOnHand", &problem);
        if (!problem.isEmpty()) {
            refuse("Item", i, p.name, problem);
            continue;
        }
        p.id = VaultCore::newUuid();
        p.sku = isJsonText(o, "Sku") ? textMember(o, "Sku") : p.name.left(16);
        unsigned carried = ImportItemField::Name | ImportItemField::Price | ImportItemField::Cost |
                           ImportItemField::Stock;
        if (isJsonText(o, "Sku")) carried |= ImportItemField::Sku;
        p.unit = QStringLiteral("pcs");
        p.low_stock_threshold = 10;
        p.tax_rate = 16;
        p.is_taxable = p.track_inventory = p.is_active = true;
        p.currency = currency;
        bundle.items.push_back(p, carried);
    }
}

bool startsWithAny(QStringView text, std::initializer_list<const char *> heads)
{
    for (const char *h : heads)
        if (text.startsWith(QLatin1String(h))) return true;
    return false;
}

} // namespace

AccountingImportBundle parseAccountingImportFiles(const QStringList &paths, const QString &currency,
                                                  const QString &bankAccountCode)
{
    AccountingImportBundle bundle;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            bundle.errors.append(QStringLiteral("Could not open file: ") + name);
            continue;
        }
        // A file this large is no export of a shop's books; reading it whole
        // would only put the program's memory at risk.
        if (file.size() > kImportFileLimit) {
            bundle.errors.append(QStringLiteral("File too large to import (over 100 MB): ") + name);
            continue;
        }
        // Read in steps rather than asking for the limit at once, which would
        // reserve 100 MB for every file, however small.
        QByteArray bytes;
        bytes.reserve(qsizetype(std::min(file.size(), kImportFileLimit)));
        char chunk[1 << 16];
        for (qint64 got; bytes.size() <= kImportFileLimit && (got = file.read(chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, qsizetype(got));
        file.close();
        if (bytes.size() > kImportFileLimit) {
            bundle.errors.append(QStringLiteral("File too large to import (over 100 MB): ") + name);
            continue;
        }
        bundle.sourceFiles.append(name);
        if (bytes.size() > 3 && bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
            readXlsxWorkbook(bytes, name, currency, bankAccountCode, bundle);
        } else {
            // The bytes go once decoded, and a byte-order mark is passed over
            // here, so the text is the one whole copy of the file held.
            QString problem;
            const QString text = decodeImportText(bytes, &problem);
            bytes = QByteArray();
            if (!problem.isEmpty()) {
                bundle.errors.append(QStringLiteral("%1: %2; it was not read.").arg(name, problem));
                continue;
            }
            parseAccountingImportText(text, name, currency, bankAccountCode, bundle);
        }
    }
    return bundle;
}

void parseAccountingImportText(const QString &text, const QString &fileName, const QString &currency,
                               const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1); // a byte-order mark Excel puts before CSV
    // A view: trimming the text itself would copy all of it.
    const QStringView trimmed = QStringView(body).trimmed();
    if (trimmed.isEmpty()) return;
    const QString name = fileName.toLower();
    auto has = [&](const char *needle) { return trimmed.contains(QLatin1String(needle), Qt::CaseInsensitive); };

    if (name.endsWith(QLatin1String(".iif")) ||
        startsWithAny(trimmed, {"!ACCNT", "!CUST", "!VEND", "!INVITEM", "!TRNS", "!HDR"})) {
        readIifText(body, currency, bundle, fileName);
        return;
    }
    if (name.endsWith(QLatin1String(".qbo")) || name.endsWith(QLatin1String(".ofx")) || has("<OFX>") ||
        has("<STMTTRN>")) {
        readOfxStatement(body, currency, bankAccountCode, bundle, fileName);
        return;
    }
    if ((name.endsWith(QLatin1String(".xls")) || name.endsWith(QLatin1String(".xml"))) &&
        (has("<Worksheet") || has("<table"))) {
        readSpreadsheetXmlOrHtml(body, fileName, currency, bankAccountCode, bundle);
        return;
    }
    if (has("<Worksheet") && has("<Row")) {
        readSpreadsheetXmlOrHtml(body, fileName, currency, bankAccountCode, bundle);
        return;
    }
    if (name.endsWith(QLatin1String(".json")) || trimmed.startsWith(QLatin1Char('{')) ||
        trimmed.startsWith(QLatin1Char('['))) {
        readQuickBooksOnlineJson(body, fileName, currency, bundle);
        return;
    }

    // The separator most used in the first lines: a comma, a tab, or the
    // semicolon spreadsheets write where the comma is the decimal sign.
    const QString head = body.left(2000);
    const qsizetype commas = head.count(QLatin1Char(',')), tabs = head.count(QLatin1Char('\t')),
                    semicolons = head.count(QLatin1Char(';'));
    const QChar delimiter = semicolons > commas && semicolons > tabs ? QLatin1Char(';')
                            : commas < tabs                          ? QLatin1Char('\t')
                                                                     : QLatin1Char(',');
    // Rows are mapped as the splitter finds them: a large file is never held
    // as a table of cells beside its text.
    bool unterminated = false;
    const qsizetype errorsBefore = bundle.errors.size();
    importSpreadsheetRowStream(
        [&](const ImportRowFeed &feed) { splitDelimitedRows(body, delimiter, feed, &unterminated); }, fileName,
        currency, bankAccountCode, bundle, QStringLiteral("QuickBooks Online / Desktop (.CSV)"));
    // Said before what the rows' mapping found, as it is the first thing wrong.
    if (unterminated)
        bundle.errors.insert(errorsBefore,
                             QStringLiteral("%1: a quoted cell is never closed; the rest of the file was read as "
                                            "one cell.")
                                 .arg(fileName));
}

ImportTable splitDelimitedText(const QString &text, QChar delimiter, bool *unterminated)
{
    ImportTable rows;
    splitDelimitedRows(text, delimiter, [&rows](const QStringList &row, int) { rows.append(row); }, unterminated);
    return rows;
}

void splitDelimitedRows(QStringView text, QChar delimiter, const ImportRowFeed &feed, bool *unterminated)
{
    QStringList row;
    QString field;
    bool inQuotes = false;
    // The line the current record starts on, and the line reached: a quoted
    // cell may hold line breaks, and blank lines count, as an editor shows.
    int line = 1;
    int rowLine = 1;
    // Where the quoted part of the cell begins and ends in `field` (-1: the
    // cell has none). Blanks outside quotes are the file's layout and go;
    // blanks inside them are the cell's own and stay.
    qsizetype quotedFrom = -1;
    qsizetype quotedTo = -1;
    // A cell our own writers made spreadsheet-safe reads as it was written.
    auto cellOf = [&]() {
        QString cell;
        if (quotedFrom < 0) {
            cell = field.trimmed();
        } else {
            qsizetype from = 0;
            while (from < quotedFrom && field.at(from).isSpace()) ++from;
            qsizetype to = field.size();
            while (to > quotedTo && field.at(to - 1).isSpace()) --to;
            cell = field.mid(from, to - from);
        }
        field.clear();
        quotedFrom = quotedTo = -1;
        return spreadsheetTextAsWritten(cell);
    };
    auto endRow = [&]() {
        row.append(cellOf());
        for (const QString &cell : row) {
            if (!cell.isEmpty()) {
                feed(row, rowLine);
                break;
            }
        }
        row.clear();
        rowLine = line + 1;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                    quotedTo = field.size();
                }
            } else {
                // CR LF, a lone CR and a lone LF each end one line.
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= n || text.at(i + 1) != QLatin1Char('\n'))))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            if (quotedFrom < 0) quotedFrom = field.size();
        } else if (c == delimiter) {
            row.append(cellOf());
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endRow();
            ++line;
        } else if (c == QLatin1Char('\n')) {
            endRow();
            ++line;
        } else {
            field.append(c);
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) endRow();
    if (unterminated) *unterminated = inQuotes;
}

} // namespace solvanta
