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
#include <new>
#include <optional>

namespace solvanta {

namespace {

QString textMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

bool isJsonText(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).isString(); }

// Windows-1252 for the bytes 0x80-0x9F (0 where the code page has no
// character); every other byte is the Latin-1 character of its value.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<QString> windows1252Text(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const char16_t c = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b);
        if (c == 0 && b != 0) return std::nullopt;
        *out++ = QChar(c);
    }
    return text;
}

// Which half of each 16-bit unit a text without a byte-order mark keeps at
// zero: a file of mostly Latin letters in UTF-16 has one zero byte in every
// pair, always on the same side. Utf8 when the bytes show neither.
QStringConverter::Encoding unmarkedUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return QStringConverter::Utf8;
    qsizetype evenZeros = 0, oddZeros = 0;
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 4096);
    for (qsizetype i = 0; i < pairs; ++i) {
        evenZeros += bytes.at(2 * i) == '\0';
        oddZeros += bytes.at(2 * i + 1) == '\0';
    }
    // At least a third of the units are Latin, and the other side is hardly ever zero.
    if (oddZeros * 3 >= pairs && evenZeros * 20 <= pairs) return QStringConverter::Utf16LE;
    if (evenZeros * 3 >= pairs && oddZeros * 20 <= pairs) return QStringConverter::Utf16BE;
    return QStringConverter::Utf8;
}

// Where the bytes first break UTF-8 (-1: nowhere), and whether they hold any
// valid sequence of more than one byte: the mark of a UTF-8 file, which no
// text in Windows-1252 shows but by a rare chance.
struct Utf8Scan {
    qsizetype firstBad = -1;
    bool multiByte = false;
};

Utf8Scan scanUtf8(const QByteArray &bytes)
{
    Utf8Scan scan;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n && (scan.firstBad < 0 || !scan.multiByte);) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lengths and second bytes of RFC 3629: no overlong form, no
        // surrogate, nothing past U+10FFFF.
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        bool valid = length > 0 && i + length <= n && b[i + 1] >= low && b[i + 1] <= high;
        for (int k = 2; valid && k < length; ++k) valid = b[i + k] >= 0x80 && b[i + k] <= 0xBF;
        if (valid) {
            scan.multiByte = true;
            i += length;
        } else {
            if (scan.firstBad < 0) scan.firstBad = i;
            ++i;
        }
    }
    return scan;
}

// The line (from 1) byte `at` stands on.
int byteLineAt(const QByteArray &bytes, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at; ++i)
        if (bytes.at(i) == '\n' || (bytes.at(i) == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n'))) ++line;
    return line;
}

} // namespace

qsizetype forbiddenControlAt(QStringView text)
{
    const QChar *chars = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if ((chars[i].unicode() < 0x20 || chars[i].unicode() == 0x7F) && isForbiddenImportControl(chars[i].unicode()))
            return i;
    return -1;
}

qsizetype loneSurrogateAt(QStringView text)
{
    const QChar *chars = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (!chars[i].isSurrogate()) continue;
        if (chars[i].isHighSurrogate() && i + 1 < n && chars[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

QString importCharacterName(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

int importLineAt(QStringView text, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at && i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

QString decodeImportText(const QByteArray &bytes, QString *problem)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    QStringConverter::Encoding encoding = marked.value_or(QStringConverter::Utf8);
    if (!marked && bytes.contains('\0')) encoding = unmarkedUtf16(bytes);
    // Passes over the byte-order mark; a character cut at the end of the
    // bytes is an error, not left waiting for bytes that never come.
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    const auto refuse = [&](const QString &why) {
        *problem = why;
        return QString();
    };
    if (encoding != QStringConverter::Utf8) {
        // A file cut inside a character is not whole, whatever the decoder
        // makes of its last bytes.
        const bool wide = encoding == QStringConverter::Utf32 || encoding == QStringConverter::Utf32LE ||
                          encoding == QStringConverter::Utf32BE;
        const QString name = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
        if (decode.hasError() || bytes.size() % (wide ? 4 : 2) != 0)
            return refuse(marked
                              ? QStringLiteral("the file is marked as %1 but is not valid %1").arg(name)
                              : QStringLiteral("the file looks like %1 text without its byte-order mark but "
                                               "is not valid %1")
                                    .arg(name));
    } else if (decode.hasError() && !marked) {
        // A UTF-8 file with a stray byte is no Windows-1252 file: read so,
        // every character of more than one byte in it would be garbled. Its
        // first bad line is named instead.
        const Utf8Scan scan = scanUtf8(bytes);
        if (scan.multiByte)
            return refuse(QStringLiteral("the file is UTF-8 text, but line %1 holds bytes that are not UTF-8 (a "
                                         "line in another encoding); save the file as UTF-8 again")
                              .arg(byteLineAt(bytes, scan.firstBad)));
        // No UTF-8: the one-byte code page of Windows in Western Europe and
        // East Africa, when every byte is a character of it.
        std::optional<QString> western = windows1252Text(bytes);
        if (!western)
            return refuse(
                QStringLiteral("the file is no text in UTF-8, UTF-16 or Windows-1252; save it as UTF-8"));
        text = std::move(*western);
    } else if (decode.hasError()) {
        return refuse(QStringLiteral("the file is marked as UTF-8 but line %1 holds bytes that are not UTF-8")
                          .arg(byteLineAt(bytes, std::max<qsizetype>(scanUtf8(bytes).firstBad, 0))));
    }
    // A NUL would end a stored name early or hide what follows it.
    if (text.contains(QChar(0)))
        return refuse(
            QStringLiteral("the file holds NUL characters, so it is no text file (a binary file, or "
                           "text in an encoding other than UTF-8, UTF-16 or Windows-1252)"));
    if (const QString control = importControlProblem(text); !control.isEmpty()) return refuse(control);
    // UTF-16 carries a character past U+FFFF as a pair; half a pair is no
    // character, and every reader or writer after this would make it "?".
    if (const qsizetype at = loneSurrogateAt(text); at >= 0)
        return refuse(QStringLiteral("line %1 holds %2, half of a UTF-16 character without its other half, which is "
                                     "no text")
                          .arg(importLineAt(text, at))
                          .arg(importCharacterName(text.at(at).unicode())));
    return text;
}

QString importControlProblem(QStringView text)
{
    // No reader takes a control character into a name or a note: the file
    // is refused where it first holds one.
    const qsizetype at = forbiddenControlAt(text);
    if (at < 0) return {};
    return QStringLiteral("line %1 holds the control character %2, which no stored text may hold")
        .arg(importLineAt(text, at))
        .arg(importCharacterName(text.at(at).unicode()));
}

namespace {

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

// What the strings of a JSON text hold that no stored text may: an escape
// standing for a control character, or a text longer than a cell. Empty
// when neither; else the refusal, naming the line.
QString jsonTextRefusal(QStringView text, const QString &fileName)
{
    int line = 1;
    const qsizetype n = text.size();
    const auto lineEnd = [&](qsizetype i) {
        const QChar c = text.at(i);
        return c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= n || text.at(i + 1) != QLatin1Char('\n')));
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (lineEnd(i)) ++line;
        if (text.at(i) != QLatin1Char('"')) continue;
        const int startLine = line;
        qsizetype length = 0;
        for (++i; i < n && text.at(i) != QLatin1Char('"'); ++i, ++length) {
            if (lineEnd(i)) ++line;
            if (text.at(i) != QLatin1Char('\\') || i + 1 >= n) continue;
            const qsizetype from = i++;
            char32_t code = 0x20;
            const QChar e = text.at(i);
            if (e == QLatin1Char('b')) code = 0x08;
            else if (e == QLatin1Char('f')) code = 0x0C;
            else if (e == QLatin1Char('u') && i + 4 < n) {
                bool ok = false;
                const ushort value = text.mid(i + 1, 4).toUShort(&ok, 16);
                if (ok) {
                    code = value;
                    i += 4;
                }
            }
            // A character past U+FFFF is escaped as a pair, high then low;
            // half of one stands for no character.
            if (QChar::isHighSurrogate(code) && i + 6 < n && text.at(i + 1) == QLatin1Char('\\') &&
                text.at(i + 2) == QLatin1Char('u')) {
                bool ok = false;
                const ushort low = text.mid(i + 3, 4).toUShort(&ok, 16);
                if (ok && QChar::isLowSurrogate(low)) {
                    i += 6;
                    continue;
                }
            }
            if (QChar::isSurrogate(code))
                return QStringLiteral("%1, line %2: the escape %3 stands for %4, half of a UTF-16 character without "
                                      "its other half, which is no text; the file was not read.")
                    .arg(fileName)
                    .arg(line)
                    .arg(text.mid(from, i + 1 - from).toString(), importCharacterName(code));
            if (isForbiddenImportControl(code))
                return QStringLiteral("%1, line %2: the escape %3 stands for the control character %4, which no "
                                      "stored text may hold; the file was not read.")
                    .arg(fileName)
                    .arg(line)
                    .arg(text.mid(from, i + 1 - from).toString(), importCharacterName(code));
        }
        if (length > kImportCellCharacters)
            return QStringLiteral("%1, line %2: a text is longer than 32,767 characters, more than a spreadsheet "
                                  "cell holds; the file was not read.")
                .arg(fileName)
                .arg(startLine);
    }
    return {};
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
    if (const QString refusal = jsonTextRefusal(text, fileName); !refusal.isEmpty()) {
        bundle.errors.append(refusal);
        return;
    }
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

ImportBundleMark::ImportBundleMark(const AccountingImportBundle &bundle)
    : m_accounts(bundle.accounts.size()), m_customers(bundle.customers.size()),
      m_vendors(bundle.vendors.size()), m_items(bundle.items.size()),
      m_itemColumns(bundle.itemColumns.size()), m_documents(bundle.documents.size()),
      m_bills(bundle.bills.size()), m_journals(bundle.journals.size()), m_kinds(bundle.sourceKinds.size())
{
}

void ImportBundleMark::rollBack(AccountingImportBundle &bundle) const
{
    const auto keep = [](auto &list, std::size_t count) {
        if (list.size() > count) list.erase(list.begin() + std::ptrdiff_t(count), list.end());
    };
    keep(bundle.accounts, m_accounts);
    bundle.customers.truncate(m_customers);
    keep(bundle.vendors, m_vendors);
    keep(bundle.itemColumns, m_itemColumns);
    keep(bundle.journals, m_journals);
    bundle.items.truncate(m_items);
    bundle.documents.truncate(m_documents);
    bundle.bills.truncate(m_bills);
    if (bundle.sourceKinds.size() > m_kinds) bundle.sourceKinds.resize(m_kinds);
}

bool readImportFileBytes(const QString &path, QByteArray *bytes, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not open file: ") + name;
        return false;
    }
    // A file this large is no export of a shop's books; reading it whole
    // would only put the program's memory at risk.
    const QString tooLarge = QStringLiteral("File too large to import (over 100 MB): ") + name;
    if (file.size() > kImportFileLimit) {
        *error = tooLarge;
        return false;
    }
    try {
        // Read in steps rather than asking for the limit at once, which would
        // reserve 100 MB for every file, however small.
        bytes->clear();
        bytes->reserve(qsizetype(std::min(file.size(), kImportFileLimit)));
        char chunk[1 << 16];
        for (qint64 got; bytes->size() <= kImportFileLimit && (got = file.read(chunk, sizeof chunk)) > 0;)
            bytes->append(chunk, qsizetype(got));
    } catch (const std::bad_alloc &) {
        *bytes = QByteArray();
        *error = kImportOutOfMemory.arg(name);
        return false;
    }
    if (bytes->size() > kImportFileLimit) {
        *bytes = QByteArray();
        *error = tooLarge;
        return false;
    }
    return true;
}

void parseAccountingImportBytes(QByteArray bytes, const QString &fileName, const QString &currency,
                                const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    const ImportBundleMark before(bundle);
    try {
        if (bytes.size() > 3 && bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
            readXlsxWorkbook(bytes, fileName, currency, bankAccountCode, bundle);
            return;
        }
        // The bytes go once decoded (unless the caller keeps them), and a
        // byte-order mark is passed over here, so the text is the one whole
        // copy of the file held.
        QString problem;
        const QString text = decodeImportText(bytes, &problem);
        bytes = QByteArray();
        if (!problem.isEmpty()) {
            bundle.errors.append(QStringLiteral("%1: %2; it was not read.").arg(fileName, problem));
            return;
        }
        parseAccountingImportText(text, fileName, currency, bankAccountCode, bundle);
    } catch (const std::bad_alloc &) {
        // The memory ran out part way: what the file gave is dropped, and
        // the refusal stops the commit, so nothing of it is written.
        before.rollBack(bundle);
        bundle.errors.append(kImportOutOfMemory.arg(fileName));
    }
}

AccountingImportBundle parseAccountingImportFiles(const QStringList &paths, const QString &currency,
                                                  const QString &bankAccountCode)
{
    AccountingImportBundle bundle;
    for (const QString &path : paths) {
        QByteArray bytes;
        QString error;
        if (!readImportFileBytes(path, &bytes, &error)) {
            bundle.errors.append(error);
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        bundle.sourceFiles.append(name);
        parseAccountingImportBytes(std::move(bytes), name, currency, bankAccountCode, bundle);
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
    // A text handed here without passing decodeImportText is held to the
    // same rule.
    if (const QString problem = importControlProblem(body); !problem.isEmpty()) {
        bundle.errors.append(QStringLiteral("%1: %2; it was not read.").arg(fileName, problem));
        return;
    }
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
    DelimitedSplit split;
    const qsizetype errorsBefore = bundle.errors.size();
    const ImportBundleMark before(bundle);
    importSpreadsheetRowStream(
        [&](const ImportRowFeed &feed) { splitDelimitedRows(body, delimiter, feed, &split); }, fileName,
        currency, bankAccountCode, bundle, QStringLiteral("QuickBooks Online / Desktop (.CSV)"));
    if (split.overlongLine > 0) {
        // Nothing of a file read only in part is kept.
        before.rollBack(bundle);
        bundle.errors.append(overlongCellRefusal(fileName, split.overlongLine));
        return;
    }
    // Said before what the rows' mapping found, as it is the first thing wrong.
    if (split.unterminated)
        bundle.errors.insert(errorsBefore,
                             QStringLiteral("%1: a quoted cell is never closed; the rest of the file was read as "
                                            "one cell.")
                                 .arg(fileName));
}

QString overlongCellRefusal(const QString &fileName, int line)
{
    static_assert(kImportCellCharacters == 32767, "the refusal names the bound");
    return QStringLiteral(
               "%1, line %2: a cell is longer than 32,767 characters, more than a spreadsheet cell "
               "holds; the file was not read.")
        .arg(fileName)
        .arg(line);
}

ImportTable splitDelimitedText(const QString &text, QChar delimiter, DelimitedSplit *split)
{
    ImportTable rows;
    splitDelimitedRows(
        text, delimiter, [&rows](const QStringList &row, int) { rows.append(row); }, split);
    return rows;
}

void splitDelimitedRows(QStringView text, QChar delimiter, const ImportRowFeed &feed, DelimitedSplit *split)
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
            // A quote never closed holds the rest of the cell.
            const qsizetype quotedEnd = quotedTo < 0 ? field.size() : quotedTo;
            qsizetype to = field.size();
            while (to > quotedEnd && field.at(to - 1).isSpace())
                --to;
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
    // A cell longer than a spreadsheet's stops the splitting: its file is
    // refused, and what follows it is never held.
    const auto overlong = [&] {
        if (field.size() <= kImportCellCharacters) return false;
        if (split) split->overlongLine = line;
        return true;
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
                if (overlong()) return;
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
            if (overlong()) return;
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || quotedFrom >= 0) endRow();
    if (split) split->unterminated = inQuotes;
}

} // namespace solvanta
