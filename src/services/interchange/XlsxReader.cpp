// XLSX workbooks: the package is opened with libzip, which reads entries whose
// sizes sit in data descriptors, ZIP64 packages and checks each entry's CRC;
// the sheets, shared strings and sheet names are read with a streaming XML
// reader. A package is outside input, so every part is read in small steps
// under caps instead of trusting the sizes its headers claim.
#include "services/BoundedHandOff.h"
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/ImportRules.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

// The library is built with DTD support (it expands internal entities); its
// header declares the calls that bound that expansion only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace solvanta {

namespace {

// A sheet or the shared strings are streamed through the parser, never held
// whole; what bounds a hostile package is its entries' count, their sizes as
// the headers declare them, how far each inflates over what it stores (told
// from the headers before the first megabyte is inflated), the total the
// reading may inflate, and what the reading keeps (below).
constexpr zip_int64_t kEntryLimit = 10000;             // parts in one package
constexpr qint64 kPackageLimit = 1024LL * 1024 * 1024; // all parts read, inflated
constexpr qint64 kRatioLimit = 200;                    // inflated bytes per stored byte
constexpr qint64 kDeflateMostRatio = 1100;             // past any deflate stream's reach
// Below this a part cannot hurt, however well it compresses (a sheet of one
// repeated cell easily passes 1:200 at a few kilobytes).
constexpr qint64 kRatioFloor = 1024 * 1024;
constexpr int kMaxCells = 64;
// What a reading holds is bounded as well as what it inflates: no cell longer
// than a spreadsheet lets a cell be (32,767 characters, at most four UTF-8
// bytes each), no more shared-string text than this, and no more rows than
// one worksheet can have, across the whole workbook.
constexpr int kCellCharacters = kImportCellCharacters;
// As the part writes it: each character may be written as an escape
// ("_x0041_", seven bytes), more than any character takes in UTF-8; what the
// cell holds is counted once it is read.
constexpr std::size_t kCellBytes = std::size_t(kCellCharacters) * 7;
constexpr qint64 kSharedTextLimit = 256LL * 1024 * 1024;
constexpr qint64 kRowLimit = 1048576;
constexpr qint64 kHeldPartLimit = 16LL * 1024 * 1024; // the workbook and its styles, read whole

QString partRefusal(const QString &fileName, const QString &part, const QString &why)
{
    return QStringLiteral("%1: the part %2 %3; it was not read.").arg(fileName, part, why);
}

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
        if (count > kEntryLimit) {
            m_errors.append(QStringLiteral("%1: the package holds %2 parts, more than the %3 a workbook may have; "
                                           "it was not read.")
                                .arg(fileName)
                                .arg(count)
                                .arg(kEntryLimit));
            m_refused = true;
            m_zip.reset();
            return;
        }
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(m_zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (name) m_names.insert(QString::fromUtf8(name), i);
        }
    }

    bool isOpen() const { return m_zip && !m_names.isEmpty(); }
    // The messages the reading gave so far, and back to that many.
    qsizetype messageCount() const { return m_errors.size(); }
    void dropMessagesFrom(qsizetype count) { m_errors.resize(std::min(count, m_errors.size())); }
    // What the reading inflated so far, of all parts; a second reader of the
    // same bytes goes on from what the first reached.
    qint64 inflated() const { return m_total; }
    void goOnFrom(qint64 inflated) { m_total = inflated; }
    // Whether the parts together, at the sizes their headers declare, stay
    // within what a reading may inflate: then no part's reading can pass it,
    // in whatever order they are read (a part inflating past its declared
    // size is refused before that counts).
    bool declaredWithinLimit() const
    {
        qint64 total = 0;
        for (const zip_int64_t index : m_names) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
            total += qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(kPackageLimit) + 1));
            if (total > kPackageLimit) return false;
        }
        return true;
    }
    // Opened, but refused for what its directory declares (a message said why).
    bool refused() const { return m_refused; }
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
    // case whatever the sink saw must be thrown away. A sink returning bool
    // stops the reading by returning false (its own message says why).
    template <typename Sink>
    bool stream(const QString &name, Sink &&sink)
    {
        const zip_int64_t index = m_names.value(name, -1);
        if (index < 0) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        const bool haveStat = zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) == 0;
        const qint64 stored = haveStat && (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : -1;
        const qint64 declared = haveStat && (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        // What the headers declare is checked before a byte is inflated: a
        // part is never read to 600 MB to learn that it is a bomb. (A size
        // misstated to pass these is caught below, at the declared size.)
        if (declared > kRatioFloor && stored >= 0 && declared > kRatioLimit * std::max<qint64>(stored, 1)) {
            // Deflate cannot make more than about 1032 bytes of one: a size
            // past that is no bomb but a header that lies.
            if (declared > kDeflateMostRatio * std::max<qint64>(stored, 1))
                return fail(name, QStringLiteral("does not have the size its header gives"));
            return fail(name, QStringLiteral("inflates more than 200 times its stored size"));
        }
        if (declared >= 0 && m_total + declared > kPackageLimit)
            return fail(name, QStringLiteral("takes the package past 1 GiB"));
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0));
        if (!file) return fail(name, QStringLiteral("cannot be opened (%1)").arg(QString::fromUtf8(zip_strerror(m_zip.get()))));
        // Large steps: each one costs a call into the inflater and the parser.
        if (m_chunk.empty()) m_chunk.resize(256 * 1024);
        char *chunk = m_chunk.data();
        qint64 partSize = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk, zip_uint64_t(m_chunk.size()));
            if (got < 0)
                return fail(name, QStringLiteral("is damaged (%1)").arg(QString::fromUtf8(zip_file_strerror(file.get()))));
            if (got == 0) break;
            // Inflating past the declared size is a forged header: stopped
            // there, not at the end of whatever the entry would give.
            if (declared >= 0 && partSize + got > declared)
                return fail(name, QStringLiteral("does not have the size its header gives"));
            if (m_total + got > kPackageLimit) return fail(name, QStringLiteral("takes the package past 1 GiB"));
            partSize += got;
            m_total += got;
            if (partSize > kRatioFloor && stored >= 0 && partSize > kRatioLimit * std::max<qint64>(stored, 1))
                return fail(name, QStringLiteral("inflates more than 200 times its stored size"));
            if constexpr (std::is_same_v<decltype(sink(QByteArrayView())), bool>) {
                if (!sink(QByteArrayView(chunk, qsizetype(got)))) return false;
            } else {
                sink(QByteArrayView(chunk, qsizetype(got)));
            }
        }
        // A header that misstates the size is a damaged or forged package.
        if (declared >= 0 && declared != partSize)
            return fail(name, QStringLiteral("does not have the size its header gives"));
        return true;
    }

    // The entry's bytes whole, for the small parts (workbook, styles), which
    // are held: one larger than any such part is refused.
    bool read(const QString &name, QByteArray *out)
    {
        out->clear();
        bool tooLarge = false;
        const bool read = stream(name, [out, &tooLarge](QByteArrayView chunk) {
            tooLarge = out->size() + chunk.size() > kHeldPartLimit;
            if (!tooLarge) out->append(chunk);
            return !tooLarge;
        });
        if (tooLarge) fail(name, QStringLiteral("is larger than %1 MiB").arg(kHeldPartLimit >> 20));
        if (read && !tooLarge) return true;
        out->clear();
        return false;
    }

private:
    bool fail(const QString &part, const QString &problem)
    {
        m_errors.append(partRefusal(m_fileName, part, problem));
        return false;
    }

    QString m_fileName;
    QStringList &m_errors;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QMap<QString, zip_int64_t> m_names;
    qint64 m_total = 0;
    bool m_refused = false;
    std::vector<char> m_chunk;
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

// The element and text events of one part, as a sheet scanner takes them:
// names without their namespace prefix, text in UTF-8 with entities resolved.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    virtual void start(std::string_view name, const char **attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view text) = 0;
    // Why the part may not be read on (it would hold more than it may);
    // empty while it may.
    virtual QString refusal() const { return {}; }
};

// Expat reports a namespaced name as "uri\1local".
constexpr char kNamespaceSeparator = '\x01';

std::string_view localName(const char *name)
{
    // One pass for the length; the local part, short, is then found from the end.
    const std::string_view whole(name);
    const std::size_t cut = whole.rfind(kNamespaceSeparator);
    return cut == std::string_view::npos ? whole : whole.substr(cut + 1);
}
// The value of an attribute in expat's name/value list; empty when absent.
std::string_view attribute(const char **attributes, const char *wanted)
{
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], wanted) == 0) return attributes[i + 1]; // unprefixed, as the cell grammar writes them
    return {};
}

struct ExpatFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// One streaming XML parser over one part, fed a piece at a time, handing
// every event to `events`. An XML fault stops the parsing, yet the feeding
// goes on (the rest of the part is still inflated so the caps and the
// checksum are checked as for any part); what `events` says to refuse the
// part stops it.
class XmlPartParser {
public:
    // Without `namespaces` names reach `events` as written, prefix and all.
    explicit XmlPartParser(XmlEvents &events, bool namespaces = true) : m_events(events)
    {
        m_parser.reset(namespaces ? XML_ParserCreateNS(nullptr, kNamespaceSeparator) : XML_ParserCreate(nullptr));
        if (!m_parser) return;
        XML_Parser p = m_parser.get();
        // Entities may not multiply the text: past a small start, a document
        // whose expansions grow it more than tenfold is refused as damaged.
        XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1024 * 1024);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 10.0f);
        XML_SetUserData(p, &events);
        XML_SetElementHandler(
            p,
            [](void *data, const XML_Char *name, const XML_Char **attributes) {
                static_cast<XmlEvents *>(data)->start(localName(name), attributes);
            },
            [](void *data, const XML_Char *name) { static_cast<XmlEvents *>(data)->end(localName(name)); });
        XML_SetCharacterDataHandler(p, [](void *data, const XML_Char *text, int length) {
            static_cast<XmlEvents *>(data)->text(std::string_view(text, std::size_t(length)));
        });
    }
    bool valid() const { return bool(m_parser); }

    // False once the part is refused.
    bool feed(std::string_view bytes)
    {
        if (!m_failed && (!m_parser || XML_Parse(m_parser.get(), bytes.data(), int(bytes.size()), XML_FALSE) !=
                                           XML_STATUS_OK))
            m_failed = true;
        m_refused = m_events.refusal();
        return m_refused.isEmpty();
    }
    // The part ended: one cut short before its document does (an empty one
    // too) is told so on this last call.
    void finish()
    {
        if (!m_failed && (!m_parser || XML_Parse(m_parser.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK)) m_failed = true;
    }
    bool failed() const { return m_failed; }
    const QString &refused() const { return m_refused; }
    // Where the fault was met; `linesBefore` counts the lines of the part
    // that came before what this parser was fed of it.
    QString fault(const QString &fileName, const QString &part, qint64 linesBefore = 0) const
    {
        if (!m_parser) return QStringLiteral("%1: the part %2 could not be read (out of memory).").arg(fileName, part);
        return QStringLiteral("%1: the part %2 is damaged at line %3 (%4); what came before was read.")
            .arg(fileName, part)
            .arg(qulonglong(XML_GetCurrentLineNumber(m_parser.get())) + qulonglong(linesBefore))
            .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser.get()))));
    }

private:
    XmlEvents &m_events;
    std::unique_ptr<XML_ParserStruct, ExpatFree> m_parser;
    QString m_refused;
    bool m_failed = false;
};

// Inflates the part on a thread of its own a few chunks ahead of `take`,
// which gets each chunk here, in buffers that go back and forth between the
// two. Once `take` returns false the inflating stops at its next chunk, and
// what it said of the chunks past that one is dropped: those chunks were
// never wanted. The package's verdict on the part (false when refused).
template <typename Take>
bool inflateAhead(Package &package, const QString &part, Take &&take)
{
    constexpr std::size_t kChunksAhead = 4;
    BoundedHandOff<std::vector<char>> inflatedChunks(kChunksAhead);
    BoundedHandOff<std::vector<char>> emptyChunks(kChunksAhead);
    for (std::size_t i = 0; i < kChunksAhead; ++i) emptyChunks.put({});
    std::atomic<bool> stop = false;
    bool read = false;
    // Memory that ran out on either side stops both, and is thrown again on
    // this thread once the inflater is joined, for the reader's caller.
    bool outOfMemory = false;
    bool takerOutOfMemory = false;
    std::thread inflater([&] {
        try {
            read = package.stream(part, [&](QByteArrayView chunk) {
                std::vector<char> buffer;
                if (stop.load(std::memory_order_relaxed) || !emptyChunks.take(&buffer)) return false;
                buffer.assign(chunk.begin(), chunk.end());
                inflatedChunks.put(std::move(buffer));
                return true;
            });
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        inflatedChunks.close();
    });
    std::vector<char> chunk;
    while (inflatedChunks.take(&chunk)) {
        if (!stop.load(std::memory_order_relaxed)) {
            try {
                if (!take(std::string_view(chunk.data(), chunk.size())))
                    stop.store(true, std::memory_order_relaxed);
            } catch (const std::bad_alloc &) {
                takerOutOfMemory = true;
                stop.store(true, std::memory_order_relaxed);
            }
        }
        emptyChunks.put(std::move(chunk));
    }
    inflater.join();
    if (outOfMemory || takerOutOfMemory) throw std::bad_alloc();
    return read;
}

// Feeds one part through the inflater into one streaming XML parser, a chunk
// at a time, and hands every event to `events`; neither the inflated part nor
// its text is ever held whole. False when the package refused the part (a
// cap, a damaged entry): what `events` gathered must then be dropped.
bool readXmlPart(Package &package, const QString &part, const QString &fileName, QStringList &errors,
                 XmlEvents &events)
{
    XmlPartParser parse(events);
    if (!parse.valid()) {
        errors.append(QStringLiteral("%1: the part %2 could not be read (out of memory).").arg(fileName, part));
        return false;
    }
    const qsizetype messagesAt = package.messageCount();
    const bool read = inflateAhead(package, part, [&](std::string_view chunk) { return parse.feed(chunk); });
    if (!parse.refused().isEmpty()) {
        package.dropMessagesFrom(messagesAt);
        errors.append(partRefusal(fileName, part, parse.refused()));
        return false;
    }
    if (!read) return false;
    parse.finish();
    if (parse.failed()) errors.append(parse.fault(fileName, part));
    return true;
}

// A number cell's value or a shared-string index as it is read: trimmed of
// the white space QString::trimmed() takes, which reaches beyond ASCII. A
// text (a shared string, an inline string) keeps its blanks at either end: a
// name written with them reads back with them.
std::string_view trimmedUtf8(std::string_view text, std::string &scratch)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty() || (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    const QByteArray trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUtf8();
    scratch.assign(trimmed.constData(), std::size_t(trimmed.size()));
    return scratch;
}

// A text of the workbook as a person sees it: characters XML cannot carry
// (a carriage return, control characters) are written "_xHHHH_" (UTF-16 code
// units in hex), and a literal "_x" before such a form as "_x005F_x".
// *lone (when given) is set to the first half of a UTF-16 pair the escapes
// left without its other half, 0 when there is none.
std::string_view unescapedXstring(std::string_view text, std::string &scratch, char16_t *lone = nullptr)
{
    if (lone) *lone = 0;
    if (text.find("_x") == std::string_view::npos) return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    bool replaced = false;
    const QString out = replaceEachMatch(
        QString::fromUtf8(text.data(), qsizetype(text.size())), escape,
        [](const QRegularExpressionMatch &m) { return QString(QChar(char16_t(m.captured(1).toUShort(nullptr, 16)))); },
        &replaced);
    if (!replaced) return text;
    if (const qsizetype half = loneSurrogateAt(out); half >= 0 && lone) *lone = out.at(half).unicode();
    const QByteArray utf8 = out.toUtf8();
    scratch.assign(utf8.constData(), std::size_t(utf8.size()));
    return scratch;
}

// How many characters (UTF-16 units, as a spreadsheet counts a cell) a
// UTF-8 text holds.
std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        units += (b & 0xC0) != 0x80; // a character's first byte
        units += b >= 0xF0;          // past the first plane: two units
    }
    return units;
}

// Why a text read from the workbook (its escapes undone) may not be kept:
// longer than a cell, holding a control character no stored text may, or
// half of a UTF-16 pair (`lone`, from unescapedXstring); empty when it may.
// `written` is the text as the part holds it: XML carries DEL as it is, the
// C0 controls only as escapes.
QString xstringProblem(std::string_view text, std::string_view written, char16_t lone)
{
    if (utf16Length(text) > std::size_t(kCellCharacters))
        return QStringLiteral("more than 32,767 characters, more than a spreadsheet cell holds");
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (!isForbiddenImportControl(b)) continue;
        if (written.find(ch) != std::string_view::npos)
            return QStringLiteral("the control character %1, which no stored text may hold").arg(importCharacterName(b));
        return QStringLiteral("the control character %1 (written _x%2_), which no stored text may hold")
            .arg(importCharacterName(b))
            .arg(uint(b), 4, 16, QLatin1Char('0'));
    }
    if (lone)
        return QStringLiteral("%1 (written _x%2_), half of a UTF-16 character without its other half, which is no text")
            .arg(importCharacterName(lone))
            .arg(uint(lone), 4, 16, QLatin1Char('0'));
    return {};
}

// The shared strings, read once into a pool of their own: every cell that
// points at one reads it from there, on whichever thread takes the cell.
class SharedStringsHandler : public XmlEvents {
public:
    explicit SharedStringsHandler(ImportTextPool &pool) : m_pool(pool) {}

    void start(std::string_view name, const char **) override
    {
        if (name == "si") {
            m_buffer.clear();
            m_inItem = true;
        } else if (name == "t" && m_inItem) {
            m_collect = true;
        }
    }
    void text(std::string_view text) override
    {
        if (!m_inItem || !m_collect || !m_refusal.isEmpty()) return;
        if (m_buffer.size() + text.size() > kCellBytes) {
            m_refusal = overlong();
            return;
        }
        m_buffer.append(text);
    }
    void end(std::string_view name) override
    {
        if (name == "t") {
            m_collect = false;
        } else if (name == "si" && m_refusal.isEmpty()) {
            m_textBytes += qint64(m_buffer.size());
            if (m_textBytes > kSharedTextLimit) {
                m_refusal = QStringLiteral("holds more than %1 MiB of text").arg(kSharedTextLimit >> 20);
                return;
            }
            char16_t lone = 0;
            const std::string_view value = unescapedXstring(m_buffer, m_unescaped, &lone);
            if (utf16Length(value) > std::size_t(kCellCharacters)) {
                m_refusal = overlong();
                return;
            }
            if (const QString problem = xstringProblem(value, m_buffer, lone); !problem.isEmpty()) {
                m_refusal = QStringLiteral("holds in shared string %1 %2").arg(strings.size()).arg(problem);
                return;
            }
            strings.push_back(m_pool.intern(value));
            m_inItem = false;
        }
    }
    QString refusal() const override { return m_refusal; }
    std::vector<ImportTextPool::Ref> strings;

private:
    QString overlong() const
    {
        return QStringLiteral("holds a text longer than 32,767 characters, more than a spreadsheet cell holds, in "
                              "shared string %1")
            .arg(strings.size());
    }

    ImportTextPool &m_pool;
    std::string m_buffer;
    std::string m_scratch;
    std::string m_unescaped;
    QString m_refusal;
    qint64 m_textBytes = 0;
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

int columnOfReference(std::string_view reference)
{
    qint64 number = 0;
    int letters = 0;
    for (const char c : reference) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (!upper && !(c >= 'a' && c <= 'z')) break;
        number = number * 26 + ((upper ? c : c - 'a' + 'A') - 'A' + 1);
        ++letters;
        if (number > 1 << 20) return -1; // no sheet is this wide
    }
    return letters == 0 ? -1 : int(number - 1);
}

// A cell's whole number (a style's or a shared string's index); false when
// the text is none.
bool wholeNumber(std::string_view text, qlonglong *out)
{
    if (text.empty()) return false;
    // Plain digits, as a row's number or a style is written, are read here;
    // anything else as QByteArray reads a number.
    if (text.size() <= 18) {
        qlonglong value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
        if (i == text.size()) {
            *out = value;
            return true;
        }
    }
    bool ok = false;
    *out = QByteArrayView(text.data(), qsizetype(text.size())).toLongLong(&ok);
    return ok;
}

// The shared strings as far as they could be read: a cell pointing past them
// is told why its text is missing. Only read once the sheets start, so every
// sheet reads them side by side.
struct SharedStrings {
    ImportTextPool pool;
    std::vector<ImportTextPool::Ref> strings;
    bool present = false; // the package has the part
    bool damaged = false; // the part could not be read to its end
};

// Rows as a sheet's scanner leaves them, a batch at a time: every cell's
// text one after another in one buffer, so a batch costs a few allocations
// however many cells it holds. A shared-string cell carries its reference
// in the shared strings' pool instead of a text, read where the row is taken.
struct ScannedBatch {
    enum class Cell : std::uint8_t { Null, Text, Shared };
    struct CellAt {
        std::uint32_t end = 0; // where its text ends in `text` (a Text cell)
        ImportTextPool::Ref shared = ImportTextPool::kNull;
        Cell kind = Cell::Null;
    };
    struct Row {
        int number = 0;
        std::uint32_t cellsEnd = 0; // where its cells end in `cells`
    };
    std::string text;
    std::vector<CellAt> cells;
    std::vector<Row> rows;

    bool full() const { return rows.size() >= 4096 || text.size() >= 256 * 1024 || cells.size() >= 32768; }
};

// The rows of one sheet on their way from the scanning thread to the
// mapping one, with a bounded number of batches waiting: what the reading
// holds stays bounded however long the sheet. A sheet scanned ahead of its
// turn may fill that many before its scanner waits.
class ScannedRows {
public:
    ScannedRows() = default;
    // Rows kept in `kept`, batch by batch, instead of being handed on: a
    // piece of a sheet read ahead of where its rows are wanted.
    explicit ScannedRows(std::vector<ScannedBatch> *kept) : m_kept(kept) {}

    ScannedBatch &batch() { return m_batch; }
    // A batch of complete rows, read elsewhere, is handed on as it is.
    void put(ScannedBatch &&batch) { m_batches.put(std::move(batch)); }
    // The row whose cells were just added is complete.
    void endRow(int number)
    {
        m_batch.rows.push_back({number, std::uint32_t(m_batch.cells.size())});
        if (m_batch.full()) handOver();
    }
    // No more rows: the last batch goes, and the taker stops when it is taken.
    void close()
    {
        if (!m_batch.rows.empty()) handOver();
        m_batches.close();
    }
    // The next batch; false once the scanner closed and all were taken.
    bool take(ScannedBatch *batch) { return m_batches.take(batch); }

private:
    static constexpr std::size_t kBatchesWaiting = 96;

    void handOver()
    {
        if (m_kept) m_kept->push_back(std::move(m_batch));
        else m_batches.put(std::move(m_batch));
        m_batch = {};
    }

    std::vector<ScannedBatch> *m_kept = nullptr;
    ScannedBatch m_batch;
    BoundedHandOff<ScannedBatch> m_batches{kBatchesWaiting};
};

// How many rows the sheets before this one held, as far as the scanner can
// know while they may still be scanned beside it: a bound from below until
// the sheet's turn comes, exact from then on.
using RowsBefore = std::atomic<qint64>;

// What one sheet's reading says besides its rows: each row's message with
// the row's place among the sheet's rows (whether it counts depends on how
// many rows the workbook held before the sheet), then what the part's
// reading itself says.
struct SheetMessages {
    std::vector<std::pair<qint64, QString>> rows;
    QStringList part;
};

QString rowLimitRefusal()
{
    return QStringLiteral("takes the workbook past %L1 rows, more than a worksheet can have").arg(kRowLimit);
}

// One sheet's rows as the scanner meets them. A cell's text is gathered in
// one reused buffer, a row's cells in another, and a complete row is copied
// into the batch under way. A row with a cell that cannot be read is not
// handed on: its message, named by `label`, the sheet's row number and the
// cell's column, goes to the sheet's messages.
class WorksheetHandler : public XmlEvents {
public:
    WorksheetHandler(const SharedStrings &shared, const std::vector<bool> &dateStyles, ScannedRows &rows,
                     const QString &label, SheetMessages &messages, const RowsBefore &rowsBefore)
        : m_shared(shared), m_dateStyles(dateStyles), m_rows(rows), m_label(label), m_messages(messages),
          m_rowsBefore(rowsBefore)
    {
    }
    QString refusal() const override
    {
        if (m_rowsBefore.load(std::memory_order_relaxed) + m_rowsRead > kRowLimit) return rowLimitRefusal();
        return {};
    }
    // Every row the part held, read or refused.
    qint64 rowsRead() const { return m_rowsRead; }
    // The reading takes up the part after that many of its rows.
    void goOnAfter(qint64 rows) { m_rowsRead = rows; }

    void start(std::string_view name, const char **attributes) override
    {
        if (name == "row") {
            m_slots.clear();
            m_rowText.clear();
            m_lastColumn = -1;
            m_rowProblem.clear();
            qlonglong number = 0;
            m_rowNumber = wholeNumber(attribute(attributes, "r"), &number) && number > 0 && number <= (1 << 20)
                              ? int(number)
                              : m_rowNumber + 1;
        } else if (name == "c") {
            m_value.clear();
            m_cellTooLong = false;
            m_formula = false;
            // The cell's reference, type and style, in one pass over its
            // attributes (all unprefixed, as the cell grammar writes them).
            std::string_view type, styleText, reference;
            for (int i = 0; attributes[i]; i += 2) {
                const char *key = attributes[i];
                if (key[0] == '\0' || key[1] != '\0') continue;
                if (key[0] == 't' && type.data() == nullptr) type = attributes[i + 1];
                else if (key[0] == 's' && styleText.data() == nullptr) styleText = attributes[i + 1];
                else if (key[0] == 'r' && reference.data() == nullptr) reference = attributes[i + 1];
            }
            m_textResult = type == "str";
            m_sharedCell = type == "s";
            m_numberCell = type.empty() || type == "n";
            qlonglong style = -1;
            const bool styled = wholeNumber(styleText, &style);
            m_dated = styled && style >= 0 && std::size_t(style) < m_dateStyles.size() &&
                      m_dateStyles[std::size_t(style)];
            const int at = columnOfReference(reference);
            m_column = at < 0 ? m_lastColumn + 1 : at;
            m_lastColumn = m_column;
            m_inCell = true;
        } else if (m_inCell && (name == "v" || name == "t")) {
            m_inValue = true;
        } else if (m_inCell && name == "f") {
            m_formula = true;
        }
    }
    void text(std::string_view text) override
    {
        if (!m_inCell || !m_inValue) return;
        if (m_value.size() + text.size() > kCellBytes) {
            m_cellTooLong = true;
            return;
        }
        m_value.append(text);
    }
    void end(std::string_view name) override
    {
        if (name == "v" || name == "t") {
            m_inValue = false;
        } else if (name == "c") {
            if (m_column < kMaxCells) {
                if (m_slots.size() <= std::size_t(m_column)) m_slots.resize(std::size_t(m_column) + 1);
                m_slots[std::size_t(m_column)] = cellSlot();
            }
            m_inCell = false;
        } else if (name == "row") {
            // Past the rows a workbook may hold the sheet is refused whole.
            const qint64 place = m_rowsRead++;
            if (m_rowsBefore.load(std::memory_order_relaxed) + place > kRowLimit) return;
            if (!m_rowProblem.isEmpty()) {
                m_messages.rows.emplace_back(place, QStringLiteral("%1, row %2: %3; the row was not imported.")
                                                        .arg(m_label)
                                                        .arg(m_rowNumber)
                                                        .arg(m_rowProblem));
                return;
            }
            // Whether a shared text leaves the row empty is told where it is read.
            bool filled = false;
            for (std::size_t i = 0; i < m_slots.size() && !filled; ++i)
                filled = m_slots[i].kind == ScannedBatch::Cell::Shared ||
                         (m_slots[i].kind == ScannedBatch::Cell::Text && m_slots[i].size > 0);
            if (!filled) return;
            ScannedBatch &batch = m_rows.batch();
            for (const Slot &slot : m_slots) {
                if (slot.kind == ScannedBatch::Cell::Text) batch.text.append(m_rowText, slot.at, slot.size);
                batch.cells.push_back({std::uint32_t(batch.text.size()), slot.shared, slot.kind});
            }
            m_rows.endRow(m_rowNumber);
        }
    }

private:
    // A cell of the row under way: its text's place in the row's buffer.
    struct Slot {
        std::size_t at = 0, size = 0;
        ImportTextPool::Ref shared = ImportTextPool::kNull;
        ScannedBatch::Cell kind = ScannedBatch::Cell::Null;
    };

    Slot textSlot(std::string_view text)
    {
        Slot slot;
        slot.kind = ScannedBatch::Cell::Text;
        slot.at = m_rowText.size();
        slot.size = text.size();
        m_rowText.append(text);
        return slot;
    }

    Slot cellSlot()
    {
        // A formula is read by the value the spreadsheet stored for it; one
        // stored without a value (an empty one, unless its result is a text)
        // cannot be read here and is not taken for an empty cell.
        if (m_formula && m_value.empty() && !m_textResult) {
            cellProblem(QStringLiteral("the cell holds a formula without a stored value"));
            return {};
        }
        if (m_cellTooLong) {
            cellProblem(QStringLiteral("the cell holds more than 32,767 characters, more than a spreadsheet cell "
                                       "holds"));
            return {};
        }
        const std::string_view value = trimmedUtf8(m_value, m_scratch);
        if (m_sharedCell) {
            // The value is an index into the shared strings, never a text of
            // its own: one that cannot be followed is the row's error.
            if (value.empty()) return {};
            qlonglong index = 0;
            if (!wholeNumber(value, &index) || index < 0) {
                cellProblem(QStringLiteral("the shared-string index \"%1\" is not one")
                                .arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
                return {};
            }
            if (std::size_t(index) < m_shared.strings.size()) {
                Slot slot;
                slot.kind = ScannedBatch::Cell::Shared;
                slot.shared = m_shared.strings[std::size_t(index)];
                return slot;
            }
            const QString why = !m_shared.present ? QStringLiteral("the workbook has no shared strings")
                                : m_shared.damaged
                                    ? QStringLiteral("the shared strings are damaged after the first %1")
                                          .arg(m_shared.strings.size())
                                    : QStringLiteral("the workbook has only %1").arg(m_shared.strings.size());
            cellProblem(QStringLiteral("shared string %1 cannot be found, as %2").arg(index).arg(why));
            return {};
        }
        if (m_dated && m_numberCell) {
            const QByteArray date =
                excelSerialDate(QString::fromUtf8(value.data(), qsizetype(value.size()))).trimmed().toUtf8();
            return textSlot(std::string_view(date.constData(), std::size_t(date.size())));
        }
        char16_t lone = 0;
        const std::string_view text = m_numberCell ? value : unescapedXstring(m_value, m_unescaped, &lone);
        if (const QString problem = xstringProblem(text, m_numberCell ? value : std::string_view(m_value), lone);
            !problem.isEmpty()) {
            cellProblem(QStringLiteral("the cell holds ") + problem);
            return {};
        }
        return textSlot(text);
    }

    void cellProblem(const QString &problem)
    {
        if (m_rowProblem.isEmpty())
            m_rowProblem = QStringLiteral("%1, in column %2").arg(problem, importColumnName(m_column));
    }

    const SharedStrings &m_shared;
    const std::vector<bool> &m_dateStyles;
    ScannedRows &m_rows;
    QString m_label;
    SheetMessages &m_messages;
    const RowsBefore &m_rowsBefore;
    qint64 m_rowsRead = 0;
    std::vector<Slot> m_slots;
    std::string m_rowText;
    std::string m_value;
    std::string m_scratch;
    std::string m_unescaped;
    QString m_rowProblem;
    int m_rowNumber = 0;
    int m_lastColumn = -1;
    int m_column = 0;
    bool m_sharedCell = false;
    bool m_numberCell = true;
    bool m_dated = false;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_cellTooLong = false;
    bool m_formula = false;
    bool m_textResult = false;
};

// A long sheet is parsed in pieces side by side. Its rows are cut into
// pieces where a row naming its own number starts, each parsed by a parser
// of its own behind the part's opening (what comes before the first row:
// the declaration, the elements the rows sit in and their namespaces), and
// closed again by the end tags of those elements. A piece is taken only if
// it parsed whole without leaving those elements; from the first that did
// not, the rest of the sheet is parsed in order behind the opening, as one
// parser reading the part from its start would have met it, so every row,
// message and line number stays as that reading gives them.
struct SheetOpening {
    std::string bytes;
    std::string closing; // the end tags of the elements left open
};

// Whether the opening can stand before any piece: it parses alone, names no
// document type (whose entities a piece could use) and leaves elements open.
bool openingStandsAlone(SheetOpening &opening)
{
    struct Scan {
        std::vector<std::string> open;
        bool typed = false;
    } scan;
    std::unique_ptr<XML_ParserStruct, ExpatFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return false;
    XML_Parser p = parser.get();
    XML_SetUserData(p, &scan);
    XML_SetElementHandler(
        p, [](void *data, const XML_Char *name, const XML_Char **) { static_cast<Scan *>(data)->open.emplace_back(name); },
        [](void *data, const XML_Char *) { static_cast<Scan *>(data)->open.pop_back(); });
    XML_SetStartDoctypeDeclHandler(p, [](void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
        static_cast<Scan *>(data)->typed = true;
    });
    if (XML_Parse(p, opening.bytes.data(), int(opening.bytes.size()), XML_FALSE) != XML_STATUS_OK || scan.typed ||
        scan.open.empty())
        return false;
    opening.closing.clear();
    for (auto it = scan.open.rbegin(); it != scan.open.rend(); ++it) opening.closing.append("</").append(*it).append(">");
    return true;
}

// Where the next row that names its number (as a piece may begin) starts,
// from `from` on; npos when none does yet, with `*resume` where to look again
// once more bytes came.
std::size_t nextNumberedRow(std::string_view bytes, std::size_t from, std::size_t *resume)
{
    static constexpr std::string_view kStart = "<row r=\"";
    for (std::size_t at = from;; ++at) {
        at = bytes.find(kStart, at);
        if (at == std::string_view::npos) {
            *resume = std::max(from, bytes.size() >= kStart.size() ? bytes.size() - kStart.size() + 1 : 0);
            return at;
        }
        std::size_t i = at + kStart.size();
        qint64 number = 0;
        for (; i < bytes.size() && i - at - kStart.size() < 8 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            number = number * 10 + (bytes[i] - '0');
        if (i == bytes.size()) {
            *resume = at;
            return std::string_view::npos;
        }
        const std::size_t digits = i - at - kStart.size();
        if (digits >= 1 && digits <= 7 && bytes[i] == '"' && number >= 1 && number <= (1 << 20)) return at;
    }
}

// The lines a piece of the part holds, as the parser counts them (a line
// ends at LF, CR LF or a lone CR).
qint64 lineBreaks(std::string_view bytes)
{
    qint64 count = std::count(bytes.begin(), bytes.end(), '\n');
    for (std::size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1))
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n') ++count;
    return count;
}

// Whether an element of the rows, its name and attributes as written, reads
// the same to a parser that resolves namespaces: no prefix but the one that
// is always bound (xml:), no namespace declared.
bool plainlyNamed(std::string_view name, const char **attributes)
{
    if (name.find(':') != std::string_view::npos) return false;
    for (int i = 0; attributes[i]; i += 2) {
        const std::string_view key = attributes[i];
        if (key.starts_with("xmlns")) return false;
        if (const std::size_t colon = key.find(':'); colon != std::string_view::npos && key.substr(0, colon + 1) != "xml:")
            return false;
    }
    return true;
}

// A piece's events on their way to the sheet's handler, passed on from where
// the rows begin (from the start for the first piece), with whether the piece
// stayed within the elements its rows sit in. A piece after the first is
// parsed without resolving namespaces (which costs the parser a copy of the
// namespace in every name): its rows must then be named plainly, or it is
// not taken.
class PieceEvents : public XmlEvents {
public:
    PieceEvents(XmlEvents &handler, bool fromStart, bool checkNames = false)
        : m_handler(handler), m_passing(fromStart), m_checkNames(checkNames)
    {
    }
    void rowsBegin()
    {
        m_rowsDepth = m_depth;
        m_passing = true;
        m_inRows = true;
    }
    bool stayedIn() const { return !m_left && m_depth == m_rowsDepth; }
    bool namedPlainly() const { return m_plain; }

    void start(std::string_view name, const char **attributes) override
    {
        ++m_depth;
        if (m_checkNames && m_inRows && m_plain) m_plain = plainlyNamed(name, attributes);
        if (m_passing) m_handler.start(name, attributes);
    }
    void end(std::string_view name) override
    {
        if (--m_depth < m_rowsDepth) m_left = true;
        if (m_passing) m_handler.end(name);
    }
    void text(std::string_view text) override
    {
        if (m_passing) m_handler.text(text);
    }
    QString refusal() const override { return m_handler.refusal(); }

private:
    XmlEvents &m_handler;
    int m_depth = 0;
    int m_rowsDepth = 0;
    bool m_passing;
    bool m_checkNames;
    bool m_inRows = false;
    bool m_left = false;
    bool m_plain = true;
};

// What a piece's parser left: its rows, their messages by their place among
// the piece's rows, how many rows and lines it held, and whether it parsed
// whole within the sheet's rows (otherwise nothing of it is taken).
struct PieceRows {
    std::vector<ScannedBatch> batches;
    SheetMessages messages;
    qint64 rows = 0;
    qint64 lines = 0;
    bool whole = false;
};

// What a sheet's pieces need to know of the workbook.
struct SheetContext {
    const SharedStrings &shared;
    const std::vector<bool> &dateStyles;
    QString label;
};

PieceRows readPiece(const SheetContext &sheet, const SheetOpening &opening, const std::string &body, bool first,
                    bool last)
{
    PieceRows out;
    ScannedRows kept(&out.batches);
    const RowsBefore none{0}; // its place in the sheet is counted where the pieces join
    WorksheetHandler handler(sheet.shared, sheet.dateStyles, kept, sheet.label, out.messages, none);
    // The first piece, which holds the opening's own events, resolves them.
    PieceEvents events(handler, first, !first);
    XmlPartParser parse(events, first);
    if (!parse.valid()) return out;
    parse.feed(opening.bytes);
    events.rowsBegin();
    parse.feed(body);
    if (!last) {
        if (!events.stayedIn()) return out;
        parse.feed(opening.closing);
    }
    parse.finish();
    if (parse.failed() || !parse.refused().isEmpty() || !events.namedPlainly()) return out;
    kept.close();
    out.rows = handler.rowsRead();
    out.lines = lineBreaks(body);
    out.whole = true;
    return out;
}

// One sheet's part read into its rows, in pieces where it is long and the
// machine has the threads for them, otherwise in order.
class SheetReading {
public:
    SheetReading(const SheetContext &sheet, ScannedRows &rows, SheetMessages &messages, const RowsBefore &rowsBefore,
                 std::size_t piecesAhead)
        : m_sheet(sheet), m_rows(rows), m_messages(messages), m_rowsBefore(rowsBefore), m_piecesAhead(piecesAhead)
    {
    }

    // As readXmlPart, with whether any of the part was fed to a parser.
    bool read(Package &package, const QString &fileName, const QString &part, QStringList &errors, bool *fed)
    {
        if (m_piecesAhead < 2) inOrder(true, {});
        const qsizetype messagesAt = package.messageCount();
        const bool read = inflateAhead(package, part, [&](std::string_view chunk) {
            *fed = true;
            return take(chunk);
        });
        if (m_refused.isEmpty() && read) {
            if (m_mode == Mode::Opening) {
                inOrder(true, {});
                feedInOrder(std::exchange(m_piece, {}));
            } else if (m_mode == Mode::Pieces) {
                cut(m_piece.size(), true);
                while (!m_pending.empty() && m_mode == Mode::Pieces && joinFront()) {}
            }
        }
        if (!m_refused.isEmpty()) {
            package.dropMessagesFrom(messagesAt);
            errors.append(partRefusal(fileName, part, m_refused));
            return false;
        }
        if (!read) return false;
        if (m_mode == Mode::InOrder) {
            m_parse->finish();
            if (m_parse->failed()) errors.append(m_parse->fault(fileName, part, m_lines));
        }
        return true;
    }
    qint64 rowsRead() const { return m_mode == Mode::InOrder ? m_handler->rowsRead() : m_rowsJoined; }

private:
    static constexpr std::size_t kPiece = 1024 * 1024;
    static constexpr std::size_t kOpeningMost = 1024 * 1024;
    static constexpr std::size_t kPieceMost = 16 * 1024 * 1024;

    enum class Mode { Opening, Pieces, InOrder };
    struct Pending {
        std::shared_ptr<const std::string> body;
        std::future<PieceRows> rows;
        bool first = false;
    };

    bool take(std::string_view chunk)
    {
        if (m_mode == Mode::InOrder) return feedInOrder(chunk);
        m_piece.append(chunk);
        if (m_mode == Mode::Opening) {
            std::size_t resume = 0;
            const std::size_t at = nextNumberedRow(m_piece, m_searched, &resume);
            if (at == std::string_view::npos) {
                m_searched = resume;
                if (m_piece.size() <= kOpeningMost) return true;
                inOrder(true, {});
                return feedInOrder(std::exchange(m_piece, {}));
            }
            m_opening.bytes = m_piece.substr(0, at);
            m_piece.erase(0, at);
            m_searched = 0;
            if (!openingStandsAlone(m_opening)) {
                inOrder(true, {});
                return feedInOrder(m_opening.bytes) && feedInOrder(std::exchange(m_piece, {}));
            }
            m_mode = Mode::Pieces;
            m_firstPiece = true;
        }
        while (m_mode == Mode::Pieces && m_piece.size() > kPiece) {
            std::size_t resume = 0;
            const std::size_t at = nextNumberedRow(m_piece, std::max(kPiece, m_searched), &resume);
            if (at == std::string_view::npos) {
                m_searched = resume;
                if (m_piece.size() <= kPieceMost) break;
                // No row to cut at for this long: the rest goes in order.
                while (!m_pending.empty() && m_mode == Mode::Pieces)
                    if (!joinFront()) return false;
                if (m_mode == Mode::Pieces) inOrder(m_firstPiece, m_opening.bytes);
                break;
            }
            while (m_pending.size() >= m_piecesAhead && m_mode == Mode::Pieces)
                if (!joinFront()) return false;
            if (m_mode != Mode::Pieces) break;
            cut(at, false);
            m_searched = 0;
        }
        // Rows already parsed go on at once.
        while (m_mode == Mode::Pieces && !m_pending.empty() &&
               m_pending.front().rows.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            if (!joinFront()) return false;
        if (m_mode == Mode::InOrder) return feedInOrder(std::exchange(m_piece, {}));
        return true;
    }

    void cut(std::size_t at, bool last)
    {
        auto body = std::make_shared<const std::string>(m_piece.substr(0, at));
        m_piece.erase(0, at);
        const bool first = std::exchange(m_firstPiece, false);
        auto parse = [this, body, first, last] { return readPiece(m_sheet, m_opening, *body, first, last); };
        std::future<PieceRows> rows;
        try {
            rows = std::async(std::launch::async, parse);
        } catch (const std::system_error &) {
            // No thread to be had: the piece is parsed here when its turn comes.
            rows = std::async(std::launch::deferred, parse);
        }
        m_pending.push_back({std::move(body), std::move(rows), first});
    }

    // The oldest piece joins the sheet's rows; false when the part is refused.
    bool joinFront()
    {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        PieceRows piece = pending.rows.get();
        if (!piece.whole) {
            // From this piece on, in order: the pieces after it are dropped
            // unread, their bytes fed after it.
            std::vector<std::shared_ptr<const std::string>> rest{pending.body};
            for (Pending &later : m_pending) {
                later.rows.wait();
                rest.push_back(std::move(later.body));
            }
            m_pending.clear();
            inOrder(pending.first, m_opening.bytes);
            for (const auto &body : rest)
                if (!feedInOrder(*body)) return false;
            return true;
        }
        const qint64 before = m_rowsBefore.load(std::memory_order_relaxed);
        const bool past = before + m_rowsJoined + piece.rows > kRowLimit;
        for (auto &[place, message] : piece.messages.rows)
            if (!past || before + m_rowsJoined + place <= kRowLimit)
                m_messages.rows.emplace_back(m_rowsJoined + place, std::move(message));
        m_rowsJoined += piece.rows;
        if (past) {
            m_refused = rowLimitRefusal();
            return false;
        }
        for (ScannedBatch &batch : piece.batches) m_rows.put(std::move(batch));
        m_lines += piece.lines;
        return true;
    }

    // The rest of the part is parsed here in order, behind the opening
    // (whose events reach the sheet's handler only where it is the start).
    void inOrder(bool fromStart, std::string_view opening)
    {
        m_handler = std::make_unique<WorksheetHandler>(m_sheet.shared, m_sheet.dateStyles, m_rows, m_sheet.label,
                                                       m_messages, m_rowsBefore);
        m_handler->goOnAfter(m_rowsJoined);
        m_events = std::make_unique<PieceEvents>(*m_handler, fromStart);
        m_parse = std::make_unique<XmlPartParser>(*m_events);
        m_mode = Mode::InOrder;
        if (!opening.empty()) m_parse->feed(opening);
        m_events->rowsBegin();
    }
    bool feedInOrder(std::string_view bytes)
    {
        if (bytes.empty() || m_parse->feed(bytes)) return true;
        m_refused = m_parse->refused();
        return false;
    }

    const SheetContext &m_sheet;
    ScannedRows &m_rows;
    SheetMessages &m_messages;
    const RowsBefore &m_rowsBefore;
    const std::size_t m_piecesAhead;
    Mode m_mode = Mode::Opening;
    SheetOpening m_opening;
    std::string m_piece; // bytes not yet cut into a piece
    std::size_t m_searched = 0;
    bool m_firstPiece = true;
    std::deque<Pending> m_pending;
    qint64 m_rowsJoined = 0;
    qint64 m_lines = 0;
    QString m_refused;
    std::unique_ptr<WorksheetHandler> m_handler;
    std::unique_ptr<PieceEvents> m_events;
    std::unique_ptr<XmlPartParser> m_parse;
};

// Hands every row of the batch with a text to `feed`, in order.
void feedBatch(const ScannedBatch &batch, const ImportTextPool &shared, const ImportRowFeed &feed)
{
    QStringList cells;
    // The shared string each column gave last, as text: a column that says
    // the same on row after row (a category, a unit) has it decoded once, and
    // what is kept stays one text a column.
    std::vector<std::pair<ImportTextPool::Ref, QString>> lastShared;
    std::uint32_t cell = 0;
    std::uint32_t textAt = 0;
    for (const ScannedBatch::Row &row : batch.rows) {
        cells.clear();
        cells.reserve(qsizetype(row.cellsEnd - cell));
        bool filled = false;
        for (std::size_t column = 0; cell < row.cellsEnd; ++cell, ++column) {
            const ScannedBatch::CellAt &at = batch.cells[cell];
            QString text;
            if (at.kind == ScannedBatch::Cell::Text) {
                text = QString::fromUtf8(batch.text.data() + textAt, qsizetype(at.end - textAt));
                textAt = at.end;
            } else if (at.kind == ScannedBatch::Cell::Shared) {
                if (column >= lastShared.size()) lastShared.resize(column + 1, {ImportTextPool::kNull, QString()});
                auto &last = lastShared[column];
                if (last.first != at.shared) last = {at.shared, shared.text(at.shared)};
                text = last.second;
            }
            filled = filled || !text.isEmpty();
            cells.append(std::move(text));
        }
        if (filled) feed(cells, row.number);
    }
}

// How a sheet of products is mapped to records on a thread of its own, while
// the records of the rows mapped before are appended to the bundle and while
// the sheets before it are still being mapped: its records depend on its own
// rows alone, so they are appended in order, a few thousand at a time.
struct AheadMapping {
    QString currency, bankAccountCode, sourceKind;
    QHash<QString, unsigned> placed; // the owner's placing of product headings for the reader's bundle
};

// One sheet's reading: its part inflated and scanned on a thread of its own,
// the rows handed to whoever maps them, the messages kept until the sheet's
// turn, when how many rows the workbook held before it is known. A sheet of
// products is mapped on a thread of its own besides, when told how.
struct SheetScan {
    SheetScan(const QByteArray &bytes, const QString &fileName, const QString &path, QString sheetTitle,
              const SharedStrings &shared, const std::vector<bool> &dateStyles, qint64 rowsKnownBefore,
              qint64 inflatedBefore, std::size_t piecesAhead, const AheadMapping *mapping)
        : title(std::move(sheetTitle)), rowsBefore(rowsKnownBefore), inflated(inflatedBefore), partName(path),
          label(fileName), sharedTexts(shared.pool)
    {
        scanner = std::thread([this, &bytes, fileName, path, &shared, &dateStyles, piecesAhead] {
            try {
                Package package(bytes, fileName, messages.part);
                package.goOnFrom(inflated);
                const SheetContext sheet{shared, dateStyles, title + QLatin1Char(' ') + fileName};
                SheetReading reading(sheet, rows, messages, rowsBefore, piecesAhead);
                read = package.isOpen() && reading.read(package, fileName, path, messages.part, &fed);
                rowsRead = reading.rowsRead();
                inflated = package.inflated();
            } catch (const std::bad_alloc &) {
                read = false;
                outOfMemory = true;
            }
            rows.close();
        });
        if (!mapping) return;
        try {
            mapper = std::thread([this, how = *mapping] {
                try {
                    mapAhead(how);
                } catch (const std::bad_alloc &) {
                    // Told as mapped, and the rows still coming taken, so
                    // neither the scanner nor the reader waits on this one.
                    {
                        const std::lock_guard lock(m_chunksLock);
                        if (m_kind == Kind::Telling) m_kind = Kind::Records;
                        m_mapped = true;
                        outOfMemory = true;
                    }
                    m_chunkReady.notify_all();
                    ScannedBatch dropped;
                    while (rows.take(&dropped))
                        dropped = ScannedBatch();
                }
            });
        } catch (const std::system_error &) {
            // No thread to be had: the rows are mapped at the sheet's turn.
        }
    }
    ~SheetScan()
    {
        if (scanner.joinable()) feedTo({}, {}, nullptr);
    }

    // Hands every row to `feed` (none when empty) in order, then the
    // messages to `errors`; false when the part was refused, whose rows must
    // be dropped. A sheet mapped ahead hands over no rows but its records,
    // in order, to `records`.
    bool feedTo(const ImportRowFeed &feed, const std::function<void(const AccountingImportBundle &)> &records,
                QStringList *errors)
    {
        if (mapper.joinable()) {
            std::unique_lock lock(m_chunksLock);
            m_chunkReady.wait(lock, [this] { return m_kind != Kind::Telling; });
            while (m_kind == Kind::Records) {
                m_chunkReady.wait(lock, [this] { return !m_chunks.empty() || m_mapped; });
                if (m_chunks.empty()) break;
                const std::unique_ptr<AccountingImportBundle> chunk = std::move(m_chunks.front());
                m_chunks.pop_front();
                lock.unlock();
                if (records) records(*chunk);
                lock.lock();
            }
            lock.unlock();
            mapper.join();
        }
        if (feed)
            for (const ScannedBatch &batch : early) feedBatch(batch, sharedTexts, feed);
        early.clear();
        ScannedBatch batch;
        while (rows.take(&batch))
            if (feed) feedBatch(batch, sharedTexts, feed);
        scanner.join();
        // Memory ran out on a thread of the sheet's: thrown again here, on
        // the reader's, where the import refuses the file (not from the
        // destructor's call, which only lets the threads end).
        if (outOfMemory && errors) throw std::bad_alloc();
        // Where the workbook held more rows before this sheet than its
        // scanner could know, the sheet is refused as it would have been
        // had it been read after them: its rows past the limit say nothing.
        const bool pastLimit = fed && rowsBefore.load(std::memory_order_relaxed) + rowsRead > kRowLimit;
        if (errors) {
            const qint64 before = rowsBefore.load(std::memory_order_relaxed);
            for (const auto &[place, message] : messages.rows)
                if (before + place <= kRowLimit) errors->append(message);
            if (pastLimit)
                errors->append(partRefusal(label, partName, rowLimitRefusal()));
            else
                errors->append(messages.part);
        }
        return read && !pastLimit;
    }

    // The sheet's first rows tell whether it holds products; if so its rows
    // are mapped here as they come, their records handed on a few thousand
    // at a time, else they are kept for the sheet's turn.
    void mapAhead(const AheadMapping &how)
    {
        const QString sheetLabel = title + QLatin1Char(' ') + label;
        ImportTable head;
        ScannedBatch batch;
        while (head.size() < kImportHeaderSearchRows && rows.take(&batch)) {
            feedBatch(batch, sharedTexts, [&head](const QStringList &row, int) {
                if (head.size() < kImportHeaderSearchRows) head.append(row);
            });
            early.push_back(std::move(batch));
        }
        const bool products = importRowsAreProducts(head, sheetLabel);
        {
            const std::lock_guard lock(m_chunksLock);
            m_kind = products ? Kind::Records : Kind::Rows;
        }
        m_chunkReady.notify_all();
        if (!products) return;
        // The mapping keeps its hold on `own`; what it holds so far goes on.
        // The owner's placing of headings holds for it as for the reader's bundle.
        AccountingImportBundle own;
        const ImportColumnPlacing placing(own, how.placed);
        auto handOn = [&] {
            auto chunk = std::make_unique<AccountingImportBundle>(std::move(own));
            own = AccountingImportBundle();
            {
                const std::lock_guard lock(m_chunksLock);
                m_chunks.push_back(std::move(chunk));
            }
            m_chunkReady.notify_all();
        };
        constexpr std::size_t kChunkRecords = 4096;
        importSpreadsheetRowStream(
            [&](const ImportRowFeed &feed) {
                for (const ScannedBatch &held : early) feedBatch(held, sharedTexts, feed);
                early.clear();
                while (rows.take(&batch)) {
                    feedBatch(batch, sharedTexts, feed);
                    if (own.items.size() + std::size_t(own.errors.size()) >= kChunkRecords) handOn();
                }
            },
            sheetLabel, how.currency, how.bankAccountCode, own, how.sourceKind);
        handOn();
        {
            const std::lock_guard lock(m_chunksLock);
            m_mapped = true;
        }
        m_chunkReady.notify_all();
    }

    QString title;
    RowsBefore rowsBefore;
    qint64 inflated;
    ScannedRows rows;
    SheetMessages messages;
    QString partName, label;
    const ImportTextPool &sharedTexts;
    qint64 rowsRead = 0;
    bool read = false;
    bool fed = false;
    std::atomic<bool> outOfMemory = false;
    std::vector<ScannedBatch> early; // rows taken to tell the sheet's kind, not mapped ahead
    // What the mapping thread told of the sheet, and the records it mapped
    // not yet taken.
    enum class Kind { Telling, Rows, Records };
    std::mutex m_chunksLock;
    std::condition_variable m_chunkReady;
    Kind m_kind = Kind::Telling;
    std::deque<std::unique_ptr<AccountingImportBundle>> m_chunks;
    bool m_mapped = false;
    std::thread scanner;
    std::thread mapper;
};

// Opens the package, reads its shared strings, sheet names and styles, then
// hands each sheet in order to `sheet(title, readRows)`; readRows(feed,
// records) streams the sheet's rows to feed and is false when the package
// refused the part, whose rows must then be dropped. With `mapping`, a sheet
// of products is mapped on threads of its own instead: readRows then streams
// no rows, but the records they map to, in order, to `records`. False when
// the bytes are no package.
using SheetRecords = std::function<void(const AccountingImportBundle &)>;
using SheetTurn =
    std::function<void(const QString &, const std::function<bool(const ImportRowFeed &, const SheetRecords &)> &)>;
bool forEachSheet(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                  const AheadMapping *mapping, const SheetTurn &sheet)
{
    Package package(bytes, fileName, errors);
    if (package.refused()) return true; // a package, refused with its reason
    if (!package.isOpen()) return false;
    QByteArray partBytes;
    SharedStrings shared;
    const QString sharedPart = package.find(QStringLiteral("xl/sharedStrings.xml"));
    if (!sharedPart.isEmpty()) {
        shared.present = true;
        SharedStringsHandler handler(shared.pool);
        const qsizetype errorsBefore = errors.size();
        if (readXmlPart(package, sharedPart, fileName, errors, handler)) shared.strings = std::move(handler.strings);
        else shared.pool = ImportTextPool();
        shared.damaged = errors.size() > errorsBefore;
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
    // Sheets are scanned a few at a time, each on a thread of its own with a
    // reader of its own over the same bytes, while the rows of the sheet
    // whose turn it is are mapped here (or, for products, their records
    // appended here). Side by side only where no part can
    // take the reading past its whole limit: otherwise one after another, so
    // that limit counts the parts in order as before.
    const std::size_t ahead =
        package.declaredWithinLimit() ? std::size_t(std::clamp<int>(int(std::thread::hardware_concurrency()) - 1, 1, 3)) : 1;
    // Each long sheet is parsed in that many pieces at once besides.
    const std::size_t piecesAhead =
        std::size_t(std::clamp<int>(int(std::thread::hardware_concurrency()) /
                                        int(std::min<qsizetype>(qsizetype(ahead), sheets.size()) + 1) -
                                    1,
                                0, 6));
    std::deque<std::unique_ptr<SheetScan>> scans;
    qsizetype launched = 0;
    qint64 rowsRead = 0;
    qint64 inflated = package.inflated();
    for (int p = 0; p < sheets.size(); ++p) {
        while (launched < sheets.size() && scans.size() < ahead) {
            const QString &path = sheets.at(launched);
            QString title = launched < sheetNames.size()
                                ? sheetNames.at(launched)
                                : fileName + QLatin1Char(' ') +
                                      path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            scans.push_back(std::make_unique<SheetScan>(bytes, fileName, path, std::move(title), shared, dateStyles,
                                                        rowsRead, inflated, piecesAhead, mapping));
            ++launched;
        }
        SheetScan &scan = *scans.front();
        // Its turn: the rows before it are known, and so is what was inflated
        // before it where the parts are read one after another.
        scan.rowsBefore.store(rowsRead, std::memory_order_relaxed);
        bool consumed = false;
        sheet(scan.title, [&](const ImportRowFeed &feed, const SheetRecords &records) {
            consumed = true;
            return scan.feedTo(feed, records, &errors);
        });
        if (!consumed) scan.feedTo({}, {}, &errors);
        rowsRead += scan.rowsRead;
        inflated = scan.inflated;
        scans.pop_front();
    }
    return true;
}

// How far each list of a bundle reached before a sheet was mapped, so a sheet
// whose part turns out damaged at its end leaves nothing behind.
struct BundleMark {
    explicit BundleMark(const AccountingImportBundle &b)
        : errors(b.errors.size()), kinds(b.sourceKinds.size()), accounts(b.accounts.size()),
          customers(b.customers.size()), vendors(b.vendors.size()), items(b.items.size()),
          documents(b.documents.size()), bills(b.bills.size()), journals(b.journals.size()),
          itemColumns(b.itemColumns.size())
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
        b.customers.truncate(customers);
        b.vendors.erase(b.vendors.begin() + qsizetype(vendors), b.vendors.end());
        b.items.truncate(items);
        b.itemColumns.resize(itemColumns);
        b.documents.truncate(documents);
        b.bills.truncate(bills);
        b.journals.erase(b.journals.begin() + qsizetype(journals), b.journals.end());
    }
    qsizetype errors, kinds;
    std::size_t accounts, customers, vendors, items, documents, bills, journals, itemColumns;
};

// Records of a product sheet, mapped apart, after the bundle's.
void appendProducts(AccountingImportBundle &bundle, const AccountingImportBundle &sheet)
{
    for (const QString &kind : sheet.sourceKinds) bundle.addSourceKind(kind);
    bundle.errors.append(sheet.errors);
    bundle.itemColumns.insert(bundle.itemColumns.end(), sheet.itemColumns.begin(), sheet.itemColumns.end());
    // Mapped items carry no id: the ones the sheet's list made up go, and
    // the bundle's list makes up its own.
    bundle.items.append(sheet.items);
}

} // namespace

QList<QPair<QString, ImportTable>> readXlsxSheets(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                                                  bool *opened)
{
    QList<QPair<QString, ImportTable>> sheetsOut;
    const bool isPackage = forEachSheet(bytes, fileName, errors, nullptr, [&](const QString &title, const auto &readRows) {
        ImportTable rows;
        if (readRows([&rows](const QStringList &row, int) { rows.append(row); }, {}) && !rows.isEmpty())
            sheetsOut.append({title, std::move(rows)});
    });
    if (opened) *opened = isPackage;
    return sheetsOut;
}

bool streamXlsxSheets(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                      const std::function<void(const QString &title, const XlsxSheetRows &rows)> &sheet)
{
    return forEachSheet(bytes, fileName, errors, nullptr, [&](const QString &title, const auto &readRows) {
        sheet(title, [&readRows](const ImportRowFeed &feed) { return readRows(feed, {}); });
    });
}

void readXlsxWorkbook(const QByteArray &bytes, const QString &fileName, const QString &currency,
                      const QString &bankAccountCode, AccountingImportBundle &bundle)
{
    // Each sheet's rows go to the mapping as they are read, so the sheet is
    // never held as a table. What the package says of its parts is listed
    // ahead of the rows' own messages, as it is read before any row counts.
    const qsizetype packageErrorsAt = bundle.errors.size();
    QStringList packageErrors;
    const std::size_t itemsBefore = bundle.items.size();
    const ImportTextPool::Mark texts = bundle.items.texts().mark();
    const AheadMapping mapping{currency, bankAccountCode, QStringLiteral("Microsoft Excel (.XLSX)"),
                               ImportColumnPlacing::of(bundle)};
    const bool isPackage = forEachSheet(bytes, fileName, packageErrors, &mapping, [&](const QString &title, const auto &readRows) {
        const BundleMark mark(bundle);
        bool read = true;
        const auto records = [&bundle](const AccountingImportBundle &mapped) { appendProducts(bundle, mapped); };
        importSpreadsheetRowStream([&](const ImportRowFeed &feed) { read = readRows(feed, records); },
                                   title + QLatin1Char(' ') + fileName, currency, bankAccountCode, bundle,
                                   mapping.sourceKind);
        if (!read) mark.rollBack(bundle);
    });
    // A workbook that added no product leaves none of its texts behind.
    if (bundle.items.size() <= itemsBefore) bundle.items.texts().rollBack(texts);
    for (qsizetype i = 0; i < packageErrors.size(); ++i) bundle.errors.insert(packageErrorsAt + i, packageErrors.at(i));
    if (!isPackage) bundle.errors.append(QStringLiteral("Invalid or empty Excel .xlsx archive: ") + fileName);
}

} // namespace solvanta
