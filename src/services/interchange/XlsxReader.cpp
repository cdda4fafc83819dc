// XLSX workbooks: the package is opened with libzip, which reads entries whose
// sizes sit in data descriptors, ZIP64 packages and checks each entry's CRC;
// the sheets, shared strings and sheet names are read with a streaming XML
// reader. A package is outside input, so every part is read in small steps
// under caps instead of trusting the sizes its headers claim.
#include "services/interchange/AccountingImportReaders.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace solvanta {

namespace {

constexpr qint64 kPartLimit = 64LL * 1024 * 1024;     // one part, inflated
constexpr qint64 kPackageLimit = 256LL * 1024 * 1024; // all parts read, inflated
constexpr qint64 kRatioLimit = 200;                   // inflated bytes per stored byte
// Below this a part cannot hurt, however well it compresses (a sheet of one
// repeated cell easily passes 1:200 at a few kilobytes).
constexpr qint64 kRatioFloor = 1024 * 1024;
constexpr int kMaxCells = 64;

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

class Package {
public:
    Package(const QByteArray &bytes, const QString &fileName, QStringList &errors)
        : m_fileName(fileName), m_errors(errors)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source) {
            m_zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
            if (!m_zip) zip_source_free(source);
        }
        zip_error_fini(&error);
        if (!m_zip) return;
        const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(m_zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (name) m_names.insert(QString::fromUtf8(name), i);
        }
    }

    bool isOpen() const { return m_zip && !m_names.isEmpty(); }
    const QMap<QString, zip_int64_t> &names() const { return m_names; }

    // The first entry whose name equals `wanted` ignoring letter case.
    QString find(const QString &wanted) const
    {
        for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it)
            if (it.key().compare(wanted, Qt::CaseInsensitive) == 0) return it.key();
        return QString();
    }

    // Passes the entry's inflated bytes to `sink` chunk by chunk, so a large
    // part never has to sit in memory whole; false (with a message in the
    // bundle's errors) when a cap is passed or the entry is damaged, in which
    // case whatever the sink saw must be thrown away.
    template <typename Sink>
    bool stream(const QString &name, Sink &&sink)
    {
        const zip_int64_t index = m_names.value(name, -1);
        if (index < 0) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        const bool haveStat = zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) == 0;
        const qint64 stored = haveStat && (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : -1;
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0));
        if (!file) return fail(name, QStringLiteral("cannot be opened (%1)").arg(QString::fromUtf8(zip_strerror(m_zip.get()))));
        char chunk[65536];
        qint64 partSize = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
            if (got < 0)
                return fail(name, QStringLiteral("is damaged (%1)").arg(QString::fromUtf8(zip_file_strerror(file.get()))));
            if (got == 0) break;
            if (partSize + got > kPartLimit) return fail(name, QStringLiteral("inflates past 64 MiB"));
            if (m_total + got > kPackageLimit) return fail(name, QStringLiteral("takes the package past 256 MiB"));
            partSize += got;
            m_total += got;
            if (partSize > kRatioFloor && stored >= 0 && partSize > kRatioLimit * std::max<qint64>(stored, 1))
                return fail(name, QStringLiteral("inflates more than 200 times its stored size"));
            sink(QByteArrayView(chunk, qsizetype(got)));
        }
        // A header that misstates the size is a damaged or forged package.
        if (haveStat && (st.valid & ZIP_STAT_SIZE) && qint64(st.size) != partSize)
            return fail(name, QStringLiteral("does not have the size its header gives"));
        return true;
    }

    // The entry's bytes whole, for the small parts (workbook, styles).
    bool read(const QString &name, QByteArray *out)
    {
        out->clear();
        if (stream(name, [out](QByteArrayView chunk) { out->append(chunk); })) return true;
        out->clear();
        return false;
    }

private:
    bool fail(const QString &part, const QString &problem)
    {
        m_errors.append(QStringLiteral("%1: the part %2 %3; it was not read.").arg(m_fileName, part, problem));
        return false;
    }

    QString m_fileName;
    QStringList &m_errors;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QMap<QString, zip_int64_t> m_names;
    qint64 m_total = 0;
};

int sheetNumber(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("sheet([0-9]+)\\.xml"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(path);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : 0;
}

bool sheetPathLess(const QString &a, const QString &b)
{
    const int na = sheetNumber(a);
    const int nb = sheetNumber(b);
    if (na != nb) return na < nb;
    return a < b;
}

void noteXmlError(const QXmlStreamReader &xml, const QString &fileName, const QString &part, QStringList &errors)
{
    if (!xml.hasError()) return;
    errors.append(QStringLiteral("%1: the part %2 is damaged at line %3 (%4); what came before was read.")
                             .arg(fileName, part)
                             .arg(xml.lineNumber())
                             .arg(xml.errorString()));
}

// Feeds one part through the inflater into one XML reader, a chunk at a
// time, and hands every token to `handle`; neither the inflated part nor its
// decoded text is ever held whole. False when the package refused the part
// (a cap, a damaged entry): what `handle` gathered must then be dropped. An
// XML fault stops the reading of tokens, yet the rest of the part is still
// inflated so the caps and the checksum are checked as for any part.
template <typename Handler>
bool readXmlPart(Package &package, const QString &part, const QString &fileName, QStringList &errors, Handler &&handle)
{
    QXmlStreamReader xml;
    const bool read = package.stream(part, [&](QByteArrayView chunk) {
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) return;
        xml.addData(chunk.toByteArray());
        while (!xml.atEnd()) handle(xml, xml.readNext());
    });
    if (!read) return false;
    // A part that ends before its document does is cut short; the reader
    // tells so (for an empty part too) on its last read.
    if (!xml.hasError()) {
        while (!xml.atEnd()) handle(xml, xml.readNext());
    }
    noteXmlError(xml, fileName, part, errors);
    return true;
}

// The shared strings, read once: every cell that points at one shares its text.
class SharedStringsHandler {
public:
    void operator()(const QXmlStreamReader &xml, QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("si")) {
                m_buffer.resize(0);
                m_inItem = true;
            } else if (xml.name() == QLatin1String("t") && m_inItem) {
                m_collect = true;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (m_inItem && m_collect) m_buffer.append(xml.text());
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("t")) {
                m_collect = false;
            } else if (xml.name() == QLatin1String("si")) {
                // Kept trimmed, as every cell is, and at its exact size: each
                // cell that points here then shares this text, copying nothing.
                strings.append(QStringView(m_buffer).trimmed().toString());
                m_inItem = false;
            }
        }
    }
    QStringList strings;

private:
    QString m_buffer;
    bool m_inItem = false;
    bool m_collect = false;
};

QStringList readSheetNames(const QByteArray &bytes)
{
    QStringList names;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            if (!name.isEmpty()) names.append(name);
        }
    }
    return names;
}

// Whether a number format shows a date: the built-in date formats, or a
// format code with a day or year field outside quotes and brackets.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty()) return false;
    static const QRegularExpression quotedOrBracketed(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
    const QString bare = QString(code).remove(quotedOrBracketed).toLower();
    return bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('y'));
}

// For every cell style (the cellXfs list, in order): whether it shows a date.
std::vector<bool> readDateStyles(const QByteArray &bytes)
{
    QHash<int, QString> codes;
    std::vector<bool> dated;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                dated.push_back(isDateFormat(id, codes.value(id)));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return dated;
}

// A date cell holds days since 1899-12-30 (Excel's 1900 system); it reaches
// the mapping as "yyyy-MM-dd", as a person sees it in the sheet.
QString excelSerialDate(const QString &value)
{
    bool ok = false;
    const double serial = value.trimmed().toDouble(&ok);
    if (!ok || serial < 1 || serial > 2958465) return value;
    return QDate(1899, 12, 30).addDays(qint64(serial)).toString(QStringLiteral("yyyy-MM-dd"));
}

int columnOfReference(QStringView reference)
{
    qint64 number = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (!c.isLetter()) break;
        number = number * 26 + (c.toUpper().unicode() - 'A' + 1);
        ++letters;
        if (number > 1 << 20) return -1; // no sheet is this wide
    }
    return letters == 0 ? -1 : int(number - 1);
}

// One sheet's rows as the reader meets them. A cell's text is gathered in one
// reused buffer and kept at its exact size; a shared-string cell keeps the
// table's own text instead of a copy; a row is built in a reused vector.
class WorksheetHandler {
public:
    WorksheetHandler(const QStringList &shared, const std::vector<bool> &dateStyles, const ImportRowFeed &feed)
        : m_shared(shared), m_dateStyles(dateStyles), m_feed(feed)
    {
    }

    void operator()(const QXmlStreamReader &xml, QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                m_row.clear();
                m_lastColumn = -1;
            } else if (name == QLatin1String("c")) {
                m_value.resize(0);
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView type = attributes.value(QLatin1String("t"));
                m_sharedCell = type == QLatin1String("s");
                m_numberCell = type.isEmpty() || type == QLatin1String("n");
                bool styled = false;
                const int style = attributes.value(QLatin1String("s")).toInt(&styled);
                m_dated = styled && style >= 0 && std::size_t(style) < m_dateStyles.size() &&
                          m_dateStyles[std::size_t(style)];
                const int at = columnOfReference(attributes.value(QLatin1String("r")));
                m_column = at < 0 ? m_lastColumn + 1 : at;
                m_lastColumn = m_column;
                m_inCell = true;
            } else if (m_inCell && (name == QLatin1String("v") || name == QLatin1String("t"))) {
                m_inValue = true;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (m_inCell && m_inValue) m_value.append(xml.text());
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("v") || name == QLatin1String("t")) {
                m_inValue = false;
            } else if (name == QLatin1String("c")) {
                if (m_column < kMaxCells) {
                    if (m_row.size() <= std::size_t(m_column)) m_row.resize(std::size_t(m_column) + 1);
                    m_row[std::size_t(m_column)] = cellText();
                }
                m_inCell = false;
            } else if (name == QLatin1String("row")) {
                for (const QString &c : m_row) {
                    if (!c.isEmpty()) {
                        m_feed(QStringList(std::make_move_iterator(m_row.begin()),
                                           std::make_move_iterator(m_row.end())));
                        break;
                    }
                }
            }
        }
    }

private:
    QString cellText() const
    {
        if (m_sharedCell) {
            bool ok = false;
            const qlonglong index = QStringView(m_value).trimmed().toLongLong(&ok);
            const qlonglong at = ok ? index : 0;
            if (at >= 0 && at < m_shared.size()) return m_shared.at(qsizetype(at));
        } else if (m_dated && m_numberCell) {
            return excelSerialDate(m_value).trimmed();
        }
        return QStringView(m_value).trimmed().toString();
    }

    const QStringList &m_shared;
    const std::vector<bool> &m_dateStyles;
    const ImportRowFeed &m_feed;
    std::vector<QString> m_row;
    QString m_value;
    int m_lastColumn = -1;
    int m_column = 0;
    bool m_sharedCell = false;
    bool m_numberCell = true;
    bool m_dated = false;
    bool m_inCell = false;
    bool m_inValue = false;
};

// Opens the package, reads its shared strings, sheet names and styles, then
// hands each sheet in order to `sheet(title, readRows)`; readRows(feed)
// streams the sheet's rows to feed and is false when the package refused the
// part, whose rows must then be dropped. False when the bytes are no package.
bool forEachSheet(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                  const std::function<void(const QString &, const std::function<bool(const ImportRowFeed &)> &)> &sheet)
{
    Package package(bytes, fileName, errors);
    if (!package.isOpen()) return false;
    QByteArray partBytes;
    QStringList shared;
    const QString sharedPart = package.find(QStringLiteral("xl/sharedStrings.xml"));
    if (!sharedPart.isEmpty()) {
        SharedStringsHandler handler;
        if (readXmlPart(package, sharedPart, fileName, errors, handler)) shared = std::move(handler.strings);
    }
    QStringList sheetNames;
    const QString workbookPart = package.find(QStringLiteral("xl/workbook.xml"));
    if (!workbookPart.isEmpty() && package.read(workbookPart, &partBytes)) sheetNames = readSheetNames(partBytes);
    std::vector<bool> dateStyles;
    const QString stylesPart = package.find(QStringLiteral("xl/styles.xml"));
    if (!stylesPart.isEmpty() && package.read(stylesPart, &partBytes)) dateStyles = readDateStyles(partBytes);

    QStringList sheets;
    for (auto it = package.names().constBegin(); it != package.names().constEnd(); ++it)
        if (it.key().startsWith(QLatin1String("xl/worksheets/sheet"), Qt::CaseInsensitive) &&
            it.key().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            sheets.append(it.key());
    std::sort(sheets.begin(), sheets.end(), sheetPathLess);

    for (int p = 0; p < sheets.size(); ++p) {
        const QString &path = sheets.at(p);
        const QString title = p < sheetNames.size() ? sheetNames.at(p)
                                                    : fileName + QLatin1Char(' ') +
                                                          path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        sheet(title, [&](const ImportRowFeed &feed) {
            WorksheetHandler handler(shared, dateStyles, feed);
            return readXmlPart(package, path, fileName, errors, handler);
        });
    }
    return true;
}

// How far each list of a bundle reached before a sheet was mapped, so a sheet
// whose part turns out damaged at its end leaves nothing behind.
struct BundleMark {
    explicit BundleMark(const AccountingImportBundle &b)
        : errors(b.errors.size()), kinds(b.sourceKinds.size()), accounts(b.accounts.size()),
          customers(b.customers.size()), vendors(b.vendors.size()), items(b.items.size()),
          documents(b.documents.size()), bills(b.bills.size()), journals(b.journals.size())
    {
    }
    void rollBack(AccountingImportBundle &b) const
    {
        for (std::size_t i = documents; i < b.documents.size(); ++i) b.madeUpNumbers.remove(b.documents[i].id);
        for (std::size_t i = bills; i < b.bills.size(); ++i) b.madeUpNumbers.remove(b.bills[i].id);
        for (std::size_t i = journals; i < b.journals.size(); ++i) b.madeUpNumbers.remove(b.journals[i].id);
        b.errors.resize(errors);
        b.sourceKinds.resize(kinds);
        b.accounts.erase(b.accounts.begin() + qsizetype(accounts), b.accounts.end());
        b.customers.erase(b.customers.begin() + qsizetype(customers), b.customers.end());
        b.vendors.erase(b.vendors.begin() + qsizetype(vendors), b.vendors.end());
        b.items.erase(b.items.begin() + qsizetype(items), b.items.end());
        b.documents.erase(b.documents.begin() + qsizetype(documents), b.documents.end());
        b.bills.erase(b.bills.begin() + qsizetype(bills), b.bills.end());
        b.journals.erase(b.journals.begin() + qsizetype(journals), b.journals.end());
    }
    qsizetype errors, kinds;
    std::size_t accounts, customers, vendors, items, documents, bills, journals;
};

} // namespace

QList<QPair<QString, ImportTable>> readXlsxSheets(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                                                  bool *opened)
{
    QList<QPair<QString, ImportTable>> sheetsOut;
    const bool isPackage = forEachSheet(bytes, fileName, errors, [&](const QString &title, const auto &readRows) {
        ImportTable rows;
        if (readRows([&rows](const QStringList &row) { rows.append(row); }) && !rows.isEmpty())
            sheetsOut.append({title, std::move(rows)});
    });
    if (opened) *opened = isPackage;
    return sheetsOut;
}

void readXlsxWorkbook(const QByteArray &bytes, const QString &fileName, const QString &currency,
                      const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    // Each sheet's rows go to the mapping as they are read, so the sheet is
    // never held as a table. What the package says of its parts is listed
    // ahead of the rows' own messages, as it is read before any row counts.
    const qsizetype packageErrorsAt = bundle.errors.size();
    QStringList packageErrors;
    const bool isPackage = forEachSheet(bytes, fileName, packageErrors, [&](const QString &title, const auto &readRows) {
        const BundleMark mark(bundle);
        bool read = true;
        importSpreadsheetRowStream([&](const ImportRowFeed &feed) { read = readRows(feed); },
                                   title + QLatin1Char(' ') + fileName, currency, bankAccountCode, bundle,
                                   QStringLiteral("Microsoft Excel (.XLSX)"));
        if (!read) mark.rollBack(bundle);
    });
    for (qsizetype i = 0; i < packageErrors.size(); ++i) bundle.errors.insert(packageErrorsAt + i, packageErrors.at(i));
    if (!isPackage) bundle.errors.append(QStringLiteral("Invalid or empty Excel .xlsx archive: ") + fileName);
}

} // namespace solvanta
