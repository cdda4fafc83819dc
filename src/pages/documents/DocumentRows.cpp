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

int IdPool::findBytes(const QByteArray &utf8, quint32 hash) const
{
    if (m_buckets.empty()) return -1;
    const std::size_t mask = m_buckets.size() - 1;
    for (std::size_t b = hash & mask;; b = (b + 1) & mask) {
        const qint32 n = m_buckets[b];
        if (n < 0) return -1;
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
    if ((m_ends.size() + 1) * 2 > m_buckets.size()) rehash(std::max<std::size_t>(64, m_buckets.size() * 2));
    const int n = int(m_ends.size());
    m_bytes += utf8;
    m_ends.push_back(quint32(m_bytes.size()));
    const std::size_t mask = m_buckets.size() - 1;
    std::size_t b = hash & mask;
    while (m_buckets[b] >= 0)
        b = (b + 1) & mask;
    m_buckets[b] = n;
    return n;
}

QString IdPool::at(int number) const
{
    const quint32 from = number ? m_ends[std::size_t(number) - 1] : 0;
    return QString::fromUtf8(m_bytes.constData() + from, qsizetype(m_ends[std::size_t(number)] - from));
}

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
    while (buckets < std::size_t(ids) * 2)
        buckets *= 2;
    if (buckets > m_buckets.size()) rehash(buckets);
}

void IdPool::clear()
{
    m_bytes.clear();
    m_ends.clear();
    m_buckets.clear();
}

// --- DocumentRows

namespace {

qint64 daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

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
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    qint64 rest = ms - days * 86400000;
    int y = 0;
    unsigned mo = 0, d = 0;
    civilFromDays(days, &y, &mo, &d);
    const int parts[] = {y, int(mo), int(d), int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60),
                         int(rest % 1000)};
    char text[25];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts[0], parts[1], parts[2], parts[3],
                  parts[4], parts[5], parts[6]);
    if (!withMs) {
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
    if (n != 24 && n != 20) return false;
    *withMs = n == 24;
    if (t.at(n - 1) != QLatin1Char('Z') || (*withMs && t.at(19) != QLatin1Char('.'))) return false;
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
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return false;
    *ms = ((daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60000 + sec * 1000 + milli;
    return stampText(*ms, *withMs) == t;
}

} // namespace

quint16 DocumentRows::word(const QString &text)
{
    const auto it = m_wordOf.constFind(text);
    if (it != m_wordOf.cend()) return *it;
    // Kinds, statuses and currencies are a handful; past the limit a text
    // still reads back (the last place holds whatever came last) rather than
    // failing the row.
    if (m_words.size() >= std::numeric_limits<quint16>::max()) {
        m_words.back() = text;
        return quint16(m_words.size() - 1);
    }
    const quint16 n = quint16(m_words.size());
    m_words.push_back(text);
    m_wordOf.insert(text, n);
    return n;
}

void DocumentRows::fill(Row &row, const DocumentArchiveEntry &e)
{
    row.texts = quint32(m_texts.size());
    const QString *texts[TextCount] = {&e.doc_number, &e.created_at, &e.updated_at};
    for (int t = 0; t < TextCount; ++t) {
        row.length[t] = 0;
        if (t != Number) {
            bool withMs = false;
            qint64 &moment = row.moment[t - Created];
            if (stampMoment(*texts[t], &moment, &withMs)) {
                row.stampForm[t - Created] = withMs ? WithMs : WithoutMs;
                continue;
            }
            row.stampForm[t - Created] = AsText;
        }
        QByteArray utf8 = texts[t]->toUtf8();
        // A number or an odd time stamp; one past 64K characters is cut.
        if (utf8.size() > std::numeric_limits<quint16>::max()) utf8.truncate(std::numeric_limits<quint16>::max());
        row.length[t] = quint16(utf8.size());
        m_texts += utf8;
    }
    row.docType = word(e.doc_type);
    row.status = word(e.status);
    row.currency = word(e.currency);
    const auto &kinds = documentKinds();
    row.kind = quint8(std::min<std::size_t>(kinds.size(), 255));
    for (std::size_t k = 0; k < kinds.size() && k < 255; ++k)
        if (e.doc_type == QLatin1String(kinds[k].key)) row.kind = quint8(k);
    row.flags = 0;
    if (e.status == QLatin1String("paid") || e.doc_type == QLatin1String("receipt") ||
        e.doc_type == QLatin1String("financial_statement"))
        row.flags |= PaidLike;
    if (e.status == QLatin1String("void")) row.flags |= Void;
    if (e.signed_fiscally) row.flags |= SignedFiscally;
    row.grandTotal = e.grand_total;
    row.amountPaid = e.amount_paid;
    row.balanceDue = e.balance_due;
    row.listed = true;
}

int DocumentRows::add(const DocumentArchiveEntry &entry)
{
    // A document's number in the pool is its row's key. A row changed
    // leaves its texts before in the buffer unread; documents change seldom
    // next to how many are listed.
    const int key = m_ids.intern(entry.id);
    if (std::size_t(key) >= m_rows.size()) m_rows.resize(std::size_t(key) + 1);
    fill(m_rows[std::size_t(key)], entry);
    return key;
}

int DocumentRows::keyOf(QStringView id) const
{
    const int key = m_ids.find(id);
    return holds(key) ? key : -1;
}

QString DocumentRows::stamp(const Row &row, Text which) const
{
    const int at = which - Created;
    if (row.stampForm[at] != AsText) return stampText(row.moment[at], row.stampForm[at] == WithMs);
    quint32 from = row.texts;
    for (int t = 0; t < which; ++t)
        from += row.length[t];
    return QString::fromUtf8(m_texts.constData() + from, row.length[which]);
}

bool DocumentRows::sameCreated(int a, int b) const
{
    const Row &x = m_rows[std::size_t(a)];
    const Row &y = m_rows[std::size_t(b)];
    if (x.stampForm[0] != AsText && y.stampForm[0] != AsText)
        return x.stampForm[0] == y.stampForm[0] && x.moment[0] == y.moment[0];
    return stamp(x, Created) == stamp(y, Created);
}

DocumentArchiveEntry DocumentRows::entry(int key) const
{
    const Row &row = m_rows[std::size_t(key)];
    DocumentArchiveEntry e;
    e.id = m_ids.at(key);
    e.doc_type = m_words[row.docType];
    e.status = m_words[row.status];
    e.currency = m_words[row.currency];
    e.doc_number = QString::fromUtf8(m_texts.constData() + row.texts, row.length[Number]);
    e.created_at = stamp(row, Created);
    e.updated_at = stamp(row, Updated);
    e.grand_total = row.grandTotal;
    e.amount_paid = row.amountPaid;
    e.balance_due = row.balanceDue;
    e.signed_fiscally = row.flags & SignedFiscally;
    return e;
}

void DocumentRows::reserve(int rows)
{
    if (rows <= 0) return;
    m_rows.reserve(std::size_t(rows));
    m_ids.reserve(rows);
    // A number (time stamps are kept as moments).
    m_texts.reserve(qsizetype(rows) * 16);
}

void DocumentRows::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_texts.clear();
    m_texts.squeeze();
}

} // namespace solvanta
