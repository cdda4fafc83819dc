/*
 * Packs archived documents into small fixed rows plus one searchable byte buffer, and builds the
 * entry again on demand. An id goes through the pool, whose number is the row's key; add then
 * files the hay under that key and fill settles what the row must hold itself. A text goes to the
 * side buffer only where the hay or the six-byte moment could not give it back. A search text is
 * first turned into byte patterns and a set of kinds, since the hays name table kinds by a mark. A
 * changed row leaves its old hay and texts behind; only the hays are ever packed again.
 */
#include "pages/documents/DocumentRows.h"

#include "pages/documents/DocumentKinds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace solvanta {

// --- IdPool

quint32 IdPool::hashOf(const char *bytes, qsizetype length)
{
    // FNV-1a: ids are short, and this is all a lookup costs besides one compare.
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < length; ++i) {
        h ^= quint8(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

// Linear probing: starts at the hash's low bits and walks on, wrapping at the end, until the id
// matches or an empty bucket proves it absent. The walk ends only because the table always keeps
// empty buckets, and the mask works only because its length is a power of two.
int IdPool::findBytes(const QByteArray &utf8, quint32 hash) const
{
    if (m_buckets.empty()) return -1;
    const std::size_t mask = m_buckets.size() - 1;
    for (std::size_t b = hash & mask;; b = (b + 1) & mask) {
        const qint32 n = m_buckets[b];
        if (n < 0) return -1;
        // With ids of 36 bytes, number 2 spans from m_ends[1] = 72 to m_ends[2] = 108.
        const quint32 from = n ? m_ends[std::size_t(n) - 1] : 0;
        const quint32 length = m_ends[std::size_t(n)] - from;
        if (length == quint32(utf8.size()) && std::memcmp(m_bytes.constData() + from, utf8.constData(), length) == 0)
            return n;
    }
}

int IdPool::find(QStringView id) const
{
    const QByteArray utf8 = id.toUtf8();
    return findBytes(utf8, hashOf(utf8.constData(), utf8.size()));
}

int IdPool::intern(QStringView id)
{
    const QByteArray utf8 = id.toUtf8();
    const quint32 hash = hashOf(utf8.constData(), utf8.size());
    const int found = findBytes(utf8, hash);
    if (found >= 0) return found;
    // Grows before the id is stored, counting it in: with 64 buckets the 33rd id gives 66 > 64 and
    // doubles them. An empty pool has no buckets and starts with 64.
    if ((m_ends.size() + 1) * 2 > m_buckets.size()) rehash(std::max<std::size_t>(64, m_buckets.size() * 2));
    const int n = int(m_ends.size());
    m_bytes += utf8;
    m_ends.push_back(quint32(m_bytes.size()));
    // The mask is taken only now, as the growth above may have changed the table's length.
    const std::size_t mask = m_buckets.size() - 1;
    std::size_t b = hash & mask;
    while (m_buckets[b] >= 0)
        b = (b + 1) & mask;
    m_buckets[b] = n;
    return n;
}

// The number must be one that intern gave out; it is not checked.
QString IdPool::at(int number) const
{
    const quint32 from = number ? m_ends[std::size_t(number) - 1] : 0;
    return QString::fromUtf8(m_bytes.constData() + from, qsizetype(m_ends[std::size_t(number)] - from));
}

// Places every number anew; the numbers themselves do not change, so keys held elsewhere stay
// good. No texts are compared, as each id is in the pool once. The length must be a power of two
// above the count of ids, or the probing would not end.
void IdPool::rehash(std::size_t buckets)
{
    m_buckets.assign(buckets, -1);
    const std::size_t mask = buckets - 1;
    for (std::size_t n = 0; n < m_ends.size(); ++n) {
        const quint32 from = n ? m_ends[n - 1] : 0;
        std::size_t b = hashOf(m_bytes.constData() + from, qsizetype(m_ends[n] - from)) & mask;
        while (m_buckets[b] >= 0)
            b = (b + 1) & mask;
        m_buckets[b] = qint32(n);
    }
}

void IdPool::reserve(int ids)
{
    if (ids <= 0) return;
    m_ends.reserve(std::size_t(ids));
    // A document id is a UUID: 36 characters.
    m_bytes.reserve(qsizetype(ids) * 36);
    std::size_t buckets = 64;
    // Keeps to the half-full rule for the whole count: 1000 ids give 2048 buckets. A table that is
    // already as large stays as it is.
    while (buckets < std::size_t(ids) * 2)
        buckets *= 2;
    if (buckets > m_buckets.size()) rehash(buckets);
}

// Numbering starts again at 0, so a number given out before may name another id afterwards.
void IdPool::clear()
{
    m_bytes.clear();
    m_ends.clear();
    m_buckets.clear();
}

// --- DocumentRows

namespace {

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, which puts the
// leap day last and lets one formula give the day of the year. 1970-01-01 counts as month 10 of
// 1969: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 = 0.
qint64 daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// The inverse of daysFromCivil, with the same years from March and eras of 146097 days (400
// years). Day 0 becomes 719468: era 4, day 135080 in it, year 369, day 306, hence month 10 from
// March, which is January of 1970.
void civilFromDays(qint64 z, int *y, unsigned *m, unsigned *d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yoe) + int(era) * 400 + (*m <= 2);
}

// "2026-12-01T21:37:05.000Z" (or without ".000") from a moment.
QString stampText(qint64 ms, bool withMs)
{
    // Rounds down before the epoch too, so the rest is never negative: -1 ms is day -1 with
    // 86399999 ms left, 23:59:59.999 on 1969-12-31. Plain division would give day 0 and a negative
    // time.
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    qint64 rest = ms - days * 86400000;
    int y = 0;
    unsigned mo = 0, d = 0;
    civilFromDays(days, &y, &mo, &d);
    const int parts[] = {y, int(mo), int(d), int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60),
                         int(rest % 1000)};
    // Just the 24 characters of the longer form and the closing zero, which suits years of four
    // digits.
    char text[25];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts[0], parts[1], parts[2], parts[3],
                  parts[4], parts[5], parts[6]);
    if (!withMs) {
        // The '.' stands at index 19; writing over it ends the text after the seconds.
        text[19] = 'Z';
        text[20] = '\0';
    }
    return QString::fromLatin1(text);
}

// The moment of a stamp in the program's own form; false for any other text
// (it is then kept as it is). Only a stamp that reads back as the same text
// counts, so an impossible date ("2026-02-30") stays text.
bool stampMoment(const QString &t, qint64 *ms, bool *withMs)
{
    const qsizetype n = t.size();
    // Settled first, as the fixed positions below are read without a bounds check.
    if (n != 24 && n != 20) return false;
    *withMs = n == 24;
    if (t.at(n - 1) != QLatin1Char('Z') || (*withMs && t.at(19) != QLatin1Char('.'))) return false;
    // Takes only the digits '0' to '9', so a sign, a blank or a digit of another script makes the
    // text fail.
    const auto digits = [&t](int from, int count, int *value) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        *value = v;
        return true;
    };
    int y, mo, d, h, mi, sec, milli = 0;
    if (t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') || t.at(10) != QLatin1Char('T') ||
        t.at(13) != QLatin1Char(':') || t.at(16) != QLatin1Char(':'))
        return false;
    if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d) || !digits(11, 2, &h) || !digits(14, 2, &mi) ||
        !digits(17, 2, &sec) || (*withMs && !digits(20, 3, &milli)))
        return false;
    // Days are held only to 31 here; whether the month has that day shows in the reading back:
    // "2026-02-30" comes back as 2026-03-02 and differs.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return false;
    *ms = ((daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60000 + sec * 1000 + milli;
    return stampText(*ms, *withMs) == t;
}

} // namespace

namespace {

// The mark a kind of the kind table stands for in a hay: 0xFF never begins
// nor continues a character in UTF-8, and the byte after it is one that only
// continues one, so no search text (valid UTF-8) holds either byte there.
constexpr std::size_t kMarkedKinds = 64;

// The kind must be below 64, which keeps the second byte within 0x80 to 0xBF: kind 3 is FF 83.
QByteArray kindMark(std::size_t kind)
{
    return QByteArray("\xFF", 1) + char(0x80 + kind);
}

// What the mark stands for: the kind's key and title, lowered, as UTF-8.
const std::vector<QByteArray> &markedKindWords()
{
    // Built once, on the first call, and only read after that. The list follows the table's order,
    // so a place in it is also the index that kindIndex gives and the bit in HaySearch::kinds.
    static const std::vector<QByteArray> words = [] {
        std::vector<QByteArray> list;
        for (const DocumentKindEntry &k : documentKinds()) {
            if (list.size() == kMarkedKinds) break;
            const QString key = QString::fromLatin1(k.key);
            list.push_back((key + QLatin1Char(' ') + documentKindTitle(key)).toLower().toUtf8());
        }
        return list;
    }();
    return words;
}

// The table's size stands for a kind outside it; hayOf then writes that kind's words out in full.
int kindIndex(const QString &docType)
{
    const auto &kinds = documentKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (docType == QLatin1String(kinds[k].key)) return int(k);
    return int(kinds.size());
}

// What a row can read back of its number from its hay (six bits); a
// longer one is kept among its own texts.
constexpr qsizetype kLongestNumberInHay = 63;

// Unlike ==, this tells -0.0 from 0.0 and finds a NaN equal to itself, so a balance that passes is
// given back bit for bit.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The hay holds the number lowered at its start: how it reads back from
// there (-1: it does not, it is kept apart). `length` is its length there.
int numberForm(const QString &number, const QByteArray &hay, int *length)
{
    // Most numbers are ASCII ("INV-202611-0001"): compared as they are.
    bool ascii = true, lower = true, upper = true;
    const qsizetype n = number.size();
    // The blank that hayOf puts after the number must stand right where the number ends; otherwise
    // lowering changed its length and the slower way below decides.
    if (n < hay.size() && hay.at(n) == ' ') {
        for (qsizetype i = 0; i < n && ascii; ++i) {
            const char16_t c = number.at(i).unicode();
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            const char h = hay.at(i);
            // "INV-1" against "inv-1" keeps `upper` and drops `lower`; in "Inv-1" the small
            // letters drop `upper` as well, so the number is kept apart.
            if (c >= u'A' && c <= u'Z') {
                lower = false;
                upper = upper && h == char(c + 32);
            } else {
                if (h != char(c)) lower = upper = false;
                if (c >= u'a' && c <= u'z') upper = false;
            }
        }
    } else {
        ascii = false;
    }
    if (ascii) {
        if (n > kLongestNumberInHay) return -1;
        *length = int(n);
        // A number without letters, such as "2026-0001", passes both tests and reads back as it
        // stands.
        return lower ? 0 : upper ? 1 : -1;
    }
    const QByteArray lowered = number.toLower().toUtf8();
    if (lowered.size() > kLongestNumberInHay || !hay.startsWith(lowered) ||
        hay.size() <= lowered.size() || hay.at(lowered.size()) != ' ')
        return -1;
    *length = int(lowered.size());
    // Beyond ASCII, changing case need not be reversible ("ß" in upper case is "SS"), so the
    // reading back is tried here exactly as number() will do it.
    const QString back = QString::fromUtf8(lowered);
    return back == number ? 0 : back.toUpper() == number ? 1 : -1;
}

void appendOwn(QByteArray &own, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // One past 64K bytes is cut.
    if (utf8.size() > std::numeric_limits<quint16>::max()) utf8.truncate(std::numeric_limits<quint16>::max());
    // Two bytes of length, the low one first, then the text: 300 bytes are written as 44, 1.
    // ownText relies on this layout.
    const quint16 length = quint16(utf8.size());
    own.append(char(length & 0xFF)).append(char(length >> 8));
    own += utf8;
}

} // namespace

// "INV-7" with a total of 1250.5 gives "inv-7 ", the two mark bytes and " 1250.50". The number has
// to come first and be followed by a blank, as numberForm and number() read it from there. Status,
// currency and dates are not part of it.
QByteArray DocumentRows::hayOf(const DocumentArchiveEntry &e)
{
    QByteArray hay = (e.doc_number + QLatin1Char(' ')).toLower().toUtf8();
    const std::size_t kind = std::size_t(kindIndex(e.doc_type));
    if (kind < markedKindWords().size())
        hay += kindMark(kind);
    else
        hay += (e.doc_type + QLatin1Char(' ') + documentKindTitle(e.doc_type)).toLower().toUtf8();
    hay += ' ';
    hay += QByteArray::number(e.grand_total, 'f', 2);
    return hay;
}

// Turns the needle into what would be found had the kinds' words been written out. A pattern with
// a mark in it can only hit rows of that one kind.
DocumentRows::HaySearch DocumentRows::haySearch(const QByteArray &needle)
{
    HaySearch search;
    // With neither patterns nor kinds, an empty needle finds no row.
    if (needle.isEmpty()) return search;
    // Where the needle lies apart from the kind's words, it is in the hay as
    // it is; where it runs into them, into the mark instead: it holds the
    // whole words (the mark then), or begins before them and ends in them,
    // or begins in them and ends after.
    search.patterns.push_back(needle);
    const auto &words = markedKindWords();
    const qsizetype n = needle.size();
    for (std::size_t k = 0; k < words.size(); ++k) {
        const QByteArray &w = words[k];
        const QByteArray mark = kindMark(k);
        // The needle lies wholly within the words, so every row of this kind matches, whatever its
        // number or amount.
        if (w.contains(needle)) search.kinds |= quint64(1) << k;
        // A needle equal to the words is covered by the bit above, so only a longer one needs a
        // pattern.
        for (qsizetype at = needle.indexOf(w); at >= 0; at = needle.indexOf(w, at + 1))
            if (n > w.size()) search.patterns.push_back(needle.left(at) + mark + needle.mid(at + w.size()));
        // Tries each cut of the needle. If a kind's words were "abc xyz", the needle "7 abc" cut
        // at 2 gives "7 " and the mark, and "xyz 12" cut at 3 gives the mark and " 12". Both tests
        // ask for less than the whole words, as whole ones are dealt with above.
        for (qsizetype j = 1; j < n; ++j) {
            if (n - j < w.size() && w.startsWith(QByteArrayView(needle).sliced(j)))
                search.patterns.push_back(needle.left(j) + mark);
            if (j < w.size() && w.endsWith(QByteArrayView(needle).first(j)))
                search.patterns.push_back(mark + needle.mid(j));
        }
    }
    return search;
}

bool DocumentRows::hayHolds(int key, const HaySearch &search) const
{
    const Row &row = m_rows[std::size_t(key)];
    const int kind = m_looks[row.look].kind;
    // The bound comes first: shifting by 64 or more would be undefined, and a kind without a mark
    // has no bit anyway.
    if (kind < int(kMarkedKinds) && (search.kinds >> kind & 1)) return true;
    const QByteArrayView h = hay(key);
    for (const QByteArray &pattern : search.patterns)
        if (memmem(h.data(), std::size_t(h.size()), pattern.constData(), std::size_t(pattern.size()))) return true;
    return false;
}

// The view points into the shared buffer, so it must not be held across a call that files or packs
// hays.
QByteArrayView DocumentRows::hay(int key) const
{
    const int h = m_hayOfKey[std::size_t(key)];
    const quint32 from = m_hayStart[std::size_t(h)];
    // Without its '\n'.
    return QByteArrayView(m_haystack.constData() + from, qsizetype(m_hayStart[std::size_t(h) + 1] - from - 1));
}

void DocumentRows::fileHay(int key, const QByteArray &hay)
{
    if (std::size_t(key) >= m_hayOfKey.size()) m_hayOfKey.resize(std::size_t(key) + 1, -1);
    int &current = m_hayOfKey[std::size_t(key)];
    // The old hay stays in the buffer but no longer names a row, so searches pass over its hits.
    if (current >= 0) {
        m_hayKey[std::size_t(current)] = -1;
        ++m_deadHays;
    }
    current = int(m_hayKey.size());
    m_haystack += hay;
    m_haystack += '\n';
    // The new end is also where the next hay will begin, so m_hayStart stays one longer than
    // m_hayKey.
    m_hayStart.push_back(quint32(m_haystack.size()));
    m_hayKey.push_back(key);
    // Packing copies the whole buffer, so it waits until more than half is dead: 5000 dead of 9000
    // are packed, 5000 of 20000 are not.
    if (m_deadHays > 4096 && m_deadHays > int(m_hayKey.size()) / 2) packHays();
}

// Copies the live hays in their filing order, each with its '\n', and points every row at its
// hay's new place. Keys stay as they are.
void DocumentRows::packHays()
{
    QByteArray haystack;
    std::vector<quint32> starts{0};
    std::vector<int> keys;
    haystack.reserve(m_haystack.size());
    keys.reserve(m_rows.size());
    starts.reserve(m_rows.size() + 1);
    for (std::size_t h = 0; h < m_hayKey.size(); ++h) {
        const int key = m_hayKey[h];
        if (key < 0) continue;
        haystack.append(m_haystack.constData() + m_hayStart[h], m_hayStart[h + 1] - m_hayStart[h]);
        m_hayOfKey[std::size_t(key)] = int(keys.size());
        keys.push_back(key);
        starts.push_back(quint32(haystack.size()));
    }
    m_haystack = std::move(haystack);
    m_hayStart = std::move(starts);
    m_hayKey = std::move(keys);
    m_deadHays = 0;
}

qint64 DocumentRows::moment(const Row &row, int which)
{
    quint64 bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | row.moments[which][i];
    // Signed: the top bit of the 48 spreads up.
    return qint64(bits << 16) >> 16;
}

// Six bytes hold 2^47 ms either way, some 4459 years around 1970. A well-formed stamp of the year
// 9999 does not fit, and fill then keeps it as text.
bool DocumentRows::setMoment(Row &row, int which, qint64 ms)
{
    constexpr qint64 limit = qint64(1) << 47;
    if (ms < -limit || ms >= limit) return false;
    const quint64 bits = quint64(ms);
    for (int i = 0; i < 6; ++i)
        row.moments[which][i] = (unsigned char)(bits >> (8 * i));
    return true;
}

quint16 DocumentRows::wordOf(const QString &text)
{
    const auto it = m_wordOf.constFind(text);
    if (it != m_wordOf.cend()) return *it;
    // Numbers run from 0 in the order seen. Once they are used up, further texts share 65535,
    // which is why lookOf compares the texts themselves as well.
    const quint16 n = quint16(std::min<std::size_t>(m_wordOf.size(), std::numeric_limits<quint16>::max()));
    m_wordOf.insert(text, n);
    return n;
}

quint16 DocumentRows::lookOf(const DocumentArchiveEntry &e)
{
    // Sixteen bits for each text: kind lowest, then status, then currency.
    const quint64 words = quint64(wordOf(e.doc_type)) | quint64(wordOf(e.status)) << 16 |
                          quint64(wordOf(e.currency)) << 32;
    const auto it = m_lookOf.constFind(words);
    if (it != m_lookOf.cend() && m_looks[*it].docType == e.doc_type && m_looks[*it].status == e.status &&
        m_looks[*it].currency == e.currency)
        return *it;
    Look look{e.doc_type, e.status, e.currency, 0, 0};
    look.kind = quint8(std::min(kindIndex(e.doc_type), 255));
    // Receipts and financial statements count as paid whatever their status, so a void receipt
    // carries both flags.
    if (e.status == QLatin1String("paid") || e.doc_type == QLatin1String("receipt") ||
        e.doc_type == QLatin1String("financial_statement"))
        look.flags |= PaidLike;
    if (e.status == QLatin1String("void")) look.flags |= Void;
    // Kinds, statuses and currencies together are a handful; past the limit
    // a row still reads back (the last place holds whatever came last)
    // rather than failing.
    if (m_looks.size() >= std::numeric_limits<quint16>::max()) {
        m_looks.back() = look;
        return quint16(m_looks.size() - 1);
    }
    const quint16 n = quint16(m_looks.size());
    m_looks.push_back(look);
    m_lookOf.insert(words, n);
    return n;
}

// Needs the hay made from this same entry, and m_rows already grown to hold the key, as the side
// tables take their length from it.
void DocumentRows::fill(int key, Row &row, const DocumentArchiveEntry &e, const QByteArray &hay)
{
    // Assigned, not added to: a replaced document must not keep the flags it had before.
    row.flags = Listed;
    if (e.signed_fiscally) row.flags |= SignedFiscally;
    int length = 0;
    const int form = numberForm(e.doc_number, hay, &length);
    // Six bits are enough, as numberForm turns down anything above 63 bytes. For a number kept
    // apart the length is not read.
    row.numberLength = quint8(length) & 63;
    if (form == 1) row.flags |= NumberUpper;
    bool own = form < 0;
    const QString *stamps[2] = {&e.created_at, &e.updated_at};
    Stamp forms[2] = {AsText, AsText};
    for (int t = 0; t < 2; ++t) {
        bool withMs = false;
        qint64 ms = 0;
        if (stampMoment(*stamps[t], &ms, &withMs) && setMoment(row, t, ms)) forms[t] = withMs ? WithMs : WithoutMs;
        else own = true;
    }
    // Two bits for each stamp. A listed, signed row with an upper-case number, created with
    // milliseconds and updated without, has 1 + 2 + 4 + 16 + 128 = 151.
    row.flags |= quint8(forms[0] << kCreatedShift) | quint8(forms[1] << kUpdatedShift);
    if (own) {
        // A number written in mixed case or an odd time stamp: kept as it
        // is. A row changed leaves its texts before in the buffer unread.
        if (m_ownAt.size() < m_rows.size()) m_ownAt.resize(m_rows.size(), 0);
        m_ownAt[std::size_t(key)] = quint32(m_own.size());
        // The order of writing, number, created, updated, is the one ownText steps through.
        if (form < 0) {
            row.flags |= NumberOwn;
            appendOwn(m_own, e.doc_number);
        }
        for (int t = 0; t < 2; ++t)
            if (forms[t] == AsText) appendOwn(m_own, *stamps[t]);
    }
    row.look = lookOf(e);
    row.grandTotal = e.grand_total;
    row.amountPaid = e.amount_paid;
    // Total 100 and paid 30 with 70 due needs no room of its own; with 60 due it does. The sum
    // must stay the same expression as in entry(), or the balance read back would differ.
    if (sameBits(e.balance_due, 0.0)) {
        row.balance = NoBalance;
    } else if (sameBits(e.balance_due, std::max(0.0, e.grand_total - e.amount_paid))) {
        row.balance = TotalLessPaid;
    } else {
        row.balance = OwnBalance;
        if (m_balances.size() < m_rows.size()) m_balances.resize(m_rows.size(), 0);
        m_balances[std::size_t(key)] = e.balance_due;
    }
}

int DocumentRows::add(const DocumentArchiveEntry &entry, const QByteArray &hay)
{
    static_assert(sizeof(Row) == 32, "a row is kept in thirty-two bytes");
    // A document's number in the pool is its row's key.
    const int key = m_ids.intern(entry.id);
    // The pool may hold ids that were never listed here, so a key can lie past the end; the rows
    // between stay empty, without the Listed flag.
    if (std::size_t(key) >= m_rows.size()) m_rows.resize(std::size_t(key) + 1);
    fileHay(key, hay);
    fill(key, m_rows[std::size_t(key)], entry, hay);
    return key;
}

int DocumentRows::keyOf(QStringView id) const
{
    const int key = m_ids.find(id);
    // The pool may know the id without a row being listed for it, hence the second test.
    return holds(key) ? key : -1;
}

// Only for a text that the row's flags mark as its own; for another, the offset would point at
// something else.
QString DocumentRows::ownText(int key, Text which) const
{
    const Row &row = m_rows[std::size_t(key)];
    const char *at = m_own.constData() + m_ownAt[std::size_t(key)];
    const auto skip = [&at] { at += 2 + (quint8(at[0]) | quint8(at[1]) << 8); };
    // Steps over the texts stored before the wanted one. For Updated, that is the number if kept
    // apart and the created stamp if it is text too.
    if (which != Number && (row.flags & NumberOwn)) skip();
    if (which == Updated && stampForm(row, Created) == AsText) skip();
    return QString::fromUtf8(at + 2, quint8(at[0]) | quint8(at[1]) << 8);
}

QString DocumentRows::number(int key) const
{
    const Row &row = m_rows[std::size_t(key)];
    if (row.flags & NumberOwn) return ownText(key, Number);
    const QString lowered = QString::fromUtf8(hay(key).first(row.numberLength));
    return row.flags & NumberUpper ? lowered.toUpper() : lowered;
}

QString DocumentRows::stamp(int key, Text which) const
{
    const Row &row = m_rows[std::size_t(key)];
    // Created and Updated follow each other in Text, giving 0 and 1 as places in the row's
    // moments.
    const int at = which - Created;
    const Stamp form = stampForm(row, which);
    if (form != AsText) return stampText(moment(row, at), form == WithMs);
    return ownText(key, which);
}

bool DocumentRows::sameCreated(int a, int b) const
{
    const Row &x = m_rows[std::size_t(a)];
    const Row &y = m_rows[std::size_t(b)];
    const Stamp fx = stampForm(x, Created), fy = stampForm(y, Created);
    // The form counts too: "2026-12-01T21:37:05Z" and "2026-12-01T21:37:05.000Z" are one moment
    // but not alike. Comparing numbers gives the same answer as comparing the texts, without
    // building them.
    if (fx != AsText && fy != AsText) return fx == fy && moment(x, 0) == moment(y, 0);
    return stamp(a, Created) == stamp(b, Created);
}

// The key must be a listed one; nothing here checks it.
DocumentArchiveEntry DocumentRows::entry(int key) const
{
    const Row &row = m_rows[std::size_t(key)];
    const Look &look = m_looks[row.look];
    DocumentArchiveEntry e;
    e.id = m_ids.at(key);
    e.doc_type = look.docType;
    e.status = look.status;
    e.currency = look.currency;
    e.doc_number = number(key);
    e.created_at = stamp(key, Created);
    e.updated_at = stamp(key, Updated);
    e.grand_total = row.grandTotal;
    e.amount_paid = row.amountPaid;
    e.balance_due = row.balance == NoBalance       ? 0.0
                    : row.balance == TotalLessPaid ? std::max(0.0, row.grandTotal - row.amountPaid)
                                                   : m_balances[std::size_t(key)];
    e.signed_fiscally = row.flags & SignedFiscally;
    return e;
}

void DocumentRows::reserve(int rows)
{
    if (rows <= 0) return;
    m_rows.reserve(std::size_t(rows));
    m_ids.reserve(rows);
    m_hayOfKey.reserve(std::size_t(rows));
    m_hayKey.reserve(std::size_t(rows));
    m_hayStart.reserve(std::size_t(rows) + 1);
    // A number, a kind's mark and an amount.
    m_haystack.reserve(qsizetype(rows) * 32);
}

void DocumentRows::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_own.clear();
    m_own.squeeze();
    m_ownAt.clear();
    m_ownAt.shrink_to_fit();
    m_balances.clear();
    m_balances.shrink_to_fit();
    m_haystack.clear();
    // The leading 0 has to stay: it is where the first hay begins, and fileHay only adds ends.
    m_hayStart.assign(1, 0);
    m_hayKey.clear();
    m_hayOfKey.clear();
    // The looks and the numbers of their texts are kept, so rows added later use them again.
    m_deadHays = 0;
}

} // namespace solvanta
