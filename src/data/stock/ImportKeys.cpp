#include "data/stock/ImportKeys.h"

#include <QHashFunctions>
#include <QLatin1StringView>

#include <algorithm>
#include <cstring>
#include <new>

namespace solvanta {

namespace {

// A text as a record holds it: a length (with whether it is held two bytes a
// character) in as few bytes as it needs, then its characters, one byte each
// when every one fits in one.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// A product's place in a key's record: its block (counted from 1) and the
// place in that block.
constexpr std::size_t kRefBytes = 6;
constexpr quint64 kMostBlocks = (quint64(1) << 16) - 1;

enum : unsigned char { kAdded = 1, kMet = 2, kChanged = 4 };

bool wideText(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff) return true;
    return false;
}

std::size_t headerBytes(quint64 value)
{
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

std::size_t textBytes(QStringView text, bool wide)
{
    const quint64 length = quint64(text.size());
    return headerBytes((length << 1) | (wide ? 1 : 0)) + std::size_t(length) * (wide ? 2 : 1);
}

unsigned char *writeText(unsigned char *p, QStringView text, bool wide)
{
    quint64 header = (quint64(text.size()) << 1) | (wide ? 1 : 0);
    while (header >= 0x80) {
        *p++ = (unsigned char)(header | 0x80);
        header >>= 7;
    }
    *p++ = (unsigned char)header;
    if (wide) {
        std::memcpy(p, text.utf16(), std::size_t(text.size()) * 2);
        return p + text.size() * 2;
    }
    for (const QChar c : text) *p++ = (unsigned char)c.unicode();
    return p;
}

struct HeldText {
    const unsigned char *chars = nullptr;
    qsizetype length = 0;
    bool wide = false;
};

HeldText readText(const unsigned char *p)
{
    quint64 header = 0;
    int shift = 0;
    while (*p & 0x80) {
        header |= quint64(*p++ & 0x7f) << shift;
        shift += 7;
    }
    header |= quint64(*p++) << shift;
    return {p, qsizetype(header >> 1), (header & 1) != 0};
}

bool sameText(const HeldText &held, QStringView key)
{
    if (held.length != key.size()) return false;
    if (held.wide) return std::memcmp(held.chars, key.utf16(), std::size_t(key.size()) * 2) == 0;
    return QLatin1StringView(reinterpret_cast<const char *>(held.chars), held.length) == key;
}

QString toString(const HeldText &held)
{
    if (!held.wide) return QString::fromLatin1(reinterpret_cast<const char *>(held.chars), held.length);
    QString text(held.length, Qt::Uninitialized);
    std::memcpy(text.data(), held.chars, std::size_t(held.length) * 2);
    return text;
}

} // namespace

quint64 ImportKeys::defaultHash(QStringView key)
{
    return quint64(qHash(key, std::size_t(0x9e3779b97f4a7c15ull)));
}

ImportKeys::ImportKeys(Hash hash) : m_hash(hash) {}

std::size_t ImportKeys::cellsFor(std::size_t keys)
{
    std::size_t cells = 16;
    while (keys > cells / 4 * 3) cells *= 2;
    return cells;
}

void ImportKeys::reserve(std::size_t products)
{
    grow(m_bySku, products);
    grow(m_byName, products);
}

qint64 ImportKeys::bytesFor(qint64 products)
{
    // Per product: its id (36 characters) and its code's and name's records,
    // the texts about 48 characters between them.
    constexpr qint64 kRecordBytes = 2 + 36 + 2 * (qint64(kRefBytes) + 2) + 48;
    const qint64 cells = qint64(cellsFor(std::size_t(std::max<qint64>(0, products))));
    return 2 * cells * qint64(sizeof(Slot)) + products * kRecordBytes + qint64(kBlockBytes);
}

quint64 ImportKeys::place(std::size_t bytes, unsigned char **out)
{
    if (m_blocks.empty() || m_blockUsed + bytes > m_blockSizes.back()) {
        if (quint64(m_blocks.size()) >= kMostBlocks) throw std::bad_alloc();
        const std::size_t size = std::max(kBlockBytes, bytes);
        m_blocks.push_back(std::make_unique<unsigned char[]>(size));
        m_blockSizes.push_back(size);
        m_blockUsed = 0;
        m_blockBytes += qint64(size);
    }
    *out = m_blocks.back().get() + m_blockUsed;
    const quint64 ref = (quint64(m_blocks.size()) << 32) | quint64(m_blockUsed);
    m_blockUsed += bytes;
    return ref;
}

unsigned char *ImportKeys::at(quint64 ref) const
{
    return m_blocks[std::size_t(ref >> 32) - 1].get() + std::size_t(ref & 0xffffffffu);
}

quint64 ImportKeys::productRecord(const QString &id, bool added)
{
    const bool wide = wideText(id);
    unsigned char *p = nullptr;
    const quint64 ref = place(1 + textBytes(id, wide), &p);
    *p++ = added ? kAdded : 0;
    writeText(p, id, wide);
    return ref;
}

quint64 ImportKeys::keyRecord(QStringView key, quint64 product)
{
    const bool wide = wideText(key);
    unsigned char *p = nullptr;
    const quint64 ref = place(kRefBytes + textBytes(key, wide), &p);
    for (std::size_t i = 0; i < kRefBytes; ++i) p[i] = (unsigned char)(product >> (8 * i));
    writeText(p + kRefBytes, key, wide);
    return ref;
}

ImportKeys::Slot *ImportKeys::find(const Table &table, QStringView key, quint64 hash) const
{
    if (table.cells.empty()) return nullptr;
    const std::size_t mask = table.cells.size() - 1;
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot &slot = table.cells[i];
        if (slot.key == 0) return nullptr;
        if (slot.hash == hash && sameText(readText(at(slot.key) + kRefBytes), key)) return const_cast<Slot *>(&slot);
    }
}

void ImportKeys::grow(Table &table, std::size_t keys)
{
    const std::size_t cells = cellsFor(keys);
    if (cells <= table.cells.size()) return;
    std::vector<Slot> moved(cells);
    const std::size_t mask = cells - 1;
    for (const Slot &slot : table.cells) {
        if (slot.key == 0) continue;
        std::size_t i = std::size_t(slot.hash) & mask;
        while (moved[i].key != 0) i = (i + 1) & mask;
        moved[i] = slot;
    }
    table.cells = std::move(moved);
}

void ImportKeys::insert(Table &table, quint64 hash, QStringView key, quint64 product)
{
    grow(table, table.used + 1);
    const std::size_t mask = table.cells.size() - 1;
    std::size_t i = std::size_t(hash) & mask;
    while (table.cells[i].key != 0) i = (i + 1) & mask;
    table.cells[i] = Slot{hash, keyRecord(key, product)};
    ++table.used;
}

void ImportKeys::addStored(const QString &id, QStringView skuKey, QStringView nameKey)
{
    // The product's record only once one of its keys is new.
    quint64 product = 0;
    const auto keep = [&](Table &table, QStringView key) {
        if (key.isEmpty()) return;
        const quint64 hash = m_hash(key);
        if (find(table, key, hash)) return;
        if (product == 0) product = productRecord(id, false);
        insert(table, hash, key, product);
    };
    keep(m_bySku, skuKey);
    keep(m_byName, nameKey);
}

void ImportKeys::addAdded(const QString &id, QStringView skuKey, QStringView nameKey)
{
    const quint64 product = productRecord(id, true);
    const auto lead = [&](Table &table, QStringView key) {
        if (key.isEmpty()) return;
        const quint64 hash = m_hash(key);
        if (Slot *there = find(table, key, hash)) {
            unsigned char *p = at(there->key);
            for (std::size_t i = 0; i < kRefBytes; ++i) p[i] = (unsigned char)(product >> (8 * i));
            return;
        }
        insert(table, hash, key, product);
    };
    lead(m_bySku, skuKey);
    lead(m_byName, nameKey);
}

std::optional<ImportKeys::Found> ImportKeys::lookUp(const Table &table, QStringView key) const
{
    const Slot *slot = find(table, key, m_hash(key));
    if (!slot) return std::nullopt;
    const unsigned char *k = at(slot->key);
    quint64 product = 0;
    for (std::size_t i = 0; i < kRefBytes; ++i) product |= quint64(k[i]) << (8 * i);
    const unsigned char *p = at(product);
    return Found{toString(readText(p + 1)), (*p & kAdded) != 0, product};
}

std::optional<ImportKeys::Found> ImportKeys::bySku(QStringView key) const
{
    return lookUp(m_bySku, key);
}

std::optional<ImportKeys::Found> ImportKeys::byName(QStringView key) const
{
    return lookUp(m_byName, key);
}

bool ImportKeys::mark(quint64 product, unsigned char bit)
{
    unsigned char *p = at(product);
    if (*p & bit) return false;
    *p |= bit;
    return true;
}

bool ImportKeys::met(quint64 product)
{
    return mark(product, kMet);
}

bool ImportKeys::changed(quint64 product)
{
    return mark(product, kChanged);
}

qint64 ImportKeys::bytesHeld() const
{
    return qint64((m_bySku.cells.capacity() + m_byName.cells.capacity()) * sizeof(Slot)) + m_blockBytes +
           qint64(m_blocks.capacity() * (sizeof(void *) + sizeof(std::size_t)));
}

} // namespace solvanta
