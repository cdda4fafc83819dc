#include "pages/documents/DocumentRows.h"

#include "pages/documents/DocumentKinds.h"

#include <algorithm>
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
        QByteArray utf8 = texts[t]->toUtf8();
        // A text is a number or a time stamp; one past 64K characters is cut.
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
}

int DocumentRows::add(const DocumentArchiveEntry &entry)
{
    // An id's number in the pool is its row's key.
    const int key = m_ids.intern(entry.id);
    if (key < int(m_rows.size())) {
        replace(key, entry);
        return key;
    }
    Row row;
    row.id = key;
    fill(row, entry);
    m_rows.push_back(row);
    return key;
}

void DocumentRows::replace(int key, const DocumentArchiveEntry &entry)
{
    // The texts before stay in the buffer unread; documents change seldom
    // next to how many are listed.
    fill(m_rows[std::size_t(key)], entry);
}

int DocumentRows::keyOf(QStringView id) const
{
    // Every id interned names a row, and its number is the row's key: rows
    // are only added, never dropped one by one (clear() forgets all).
    return m_ids.find(id);
}

QString DocumentRows::text(int key, Text which) const
{
    const Row &row = m_rows[std::size_t(key)];
    quint32 at = row.texts;
    for (int t = 0; t < which; ++t)
        at += row.length[t];
    return QString::fromUtf8(m_texts.constData() + at, row.length[which]);
}

DocumentArchiveEntry DocumentRows::entry(int key) const
{
    const Row &row = m_rows[std::size_t(key)];
    DocumentArchiveEntry e;
    e.id = m_ids.at(row.id);
    e.doc_type = m_words[row.docType];
    e.status = m_words[row.status];
    e.currency = m_words[row.currency];
    const char *texts = m_texts.constData() + row.texts;
    e.doc_number = QString::fromUtf8(texts, row.length[Number]);
    texts += row.length[Number];
    e.created_at = QString::fromUtf8(texts, row.length[Created]);
    texts += row.length[Created];
    e.updated_at = QString::fromUtf8(texts, row.length[Updated]);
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
    // A number and two time stamps.
    m_texts.reserve(qsizetype(rows) * 64);
}

void DocumentRows::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_ids.clear();
    m_texts.clear();
    m_texts.squeeze();
}

} // namespace solvanta
