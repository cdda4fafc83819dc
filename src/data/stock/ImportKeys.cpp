/*
 * Finds an import's products by code key or name key, through two open-addressed hash tables whose
 * 8-byte cells point into large append-only blocks. A key's record begins with the place of its
 * product's record, which holds flags and the id, so both keys of a product lead to the same
 * flags. addStored and addAdded fill the tables, bySku and byName look up, and met and changed
 * mark a product by the place a lookup gave. Records do not move once written, so places stay good
 * while the tables grow.
 */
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
constexpr int kBlockBits = 20;
constexpr std::size_t kBlockBytes = std::size_t(1) << kBlockBits;
// A record's place: its block (counted from 1) and the place in that block;
// a product's in its key's record in this many bytes.
constexpr std::size_t kRefBytes = 5;
// 16 bits of block number and 20 of offset make 36: what a cell's kRefBits hold, and within the 40
// bits of kRefBytes.
constexpr quint64 kMostBlocks = (quint64(1) << 16) - 1;

// kUuid: the id is a UUID as the vault writes them (lower-case, with its
// dashes), held as its 16 bytes.
enum : unsigned char { kAdded = 1, kMet = 2, kChanged = 4, kUuid = 8 };
constexpr std::size_t kUuidBytes = 16;
constexpr qsizetype kUuidLength = 36;

bool dashAt(qsizetype i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Capitals fail here, so an id with them is kept as text and comes back letter for letter;
// readUuid could give back only lower case.
bool isUuid(const QString &id)
{
    if (id.size() != kUuidLength) return false;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        if (dashAt(i) ? id[i] != QLatin1Char('-') : hexValue(id[i]) < 0) return false;
    }
    return true;
}

// The id must have passed isUuid, since a -1 from hexValue is not looked for. The first digit of a
// pair sets the byte and the second is or-ed in: "3f" gives 0x30, then 0x3f.
void writeUuid(unsigned char *p, const QString &id)
{
    int half = 0;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        if (dashAt(i)) continue;
        const int v = hexValue(id[i]);
        if (half % 2 == 0)
            p[half / 2] = (unsigned char)(v << 4);
        else
            p[half / 2] |= (unsigned char)v;
        ++half;
    }
}

QString readUuid(const unsigned char *p)
{
    static const char digits[] = "0123456789abcdef";
    QString id(kUuidLength, Qt::Uninitialized);
    int half = 0;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        if (dashAt(i)) {
            id[i] = QLatin1Char('-');
            continue;
        }
        const unsigned char byte = p[half / 2];
        id[i] = QLatin1Char(digits[half % 2 == 0 ? byte >> 4 : byte & 0xf]);
        ++half;
    }
    return id;
}

bool wideText(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff) return true;
    return false;
}

// Must count as writeText writes, seven bits to a byte, because the record's room is taken by this
// figure. A narrow text of 63 characters has header 126 and needs one byte; one of 64 has 128 and
// needs two.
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

// `wide` must be the value textBytes was given, and true if a character is above 0xff: a narrow
// write keeps just the low byte. Returns the place after the text.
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
    for (const QChar c : text)
        *p++ = (unsigned char)c.unicode();
    return p;
}

struct HeldText {
    const unsigned char *chars = nullptr;
    qsizetype length = 0;
    bool wide = false;
    // As the hash takes it (a narrow text widened).
    QString view() const;
};

// Copies nothing: `chars` points into the record, so the result is good only as long as its block.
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
    // Compared as bytes because the characters follow a header of varying length and may lie at an
    // odd address.
    if (held.wide) return std::memcmp(held.chars, key.utf16(), std::size_t(key.size()) * 2) == 0;
    return QLatin1StringView(reinterpret_cast<const char *>(held.chars), held.length) == key;
}

QString toString(const HeldText &held);

QString HeldText::view() const
{
    return toString(*this);
}

QString toString(const HeldText &held)
{
    if (!held.wide) return QString::fromLatin1(reinterpret_cast<const char *>(held.chars), held.length);
    QString text(held.length, Qt::Uninitialized);
    std::memcpy(text.data(), held.chars, std::size_t(held.length) * 2);
    return text;
}

} // namespace

// The seed is fixed so that a key hashes alike when it is inserted, looked up and moved by grow.
quint64 ImportKeys::defaultHash(QStringView key)
{
    return quint64(qHash(key, std::size_t(0x9e3779b97f4a7c15ull)));
}

ImportKeys::ImportKeys(Hash hash) : m_hash(hash) {}

// 1000 keys get 1251 cells. The free cells left over are what ends the walks in find, insert and
// grow.
std::size_t ImportKeys::cellsFor(std::size_t keys)
{
    // At most four keys in five cells.
    return std::max<std::size_t>(16, keys + keys / 4 + 1);
}

void ImportKeys::reserve(std::size_t products)
{
    grow(m_bySku, products);
    grow(m_byName, products);
}

// An estimate made before anything is stored. For 1000 products: 2 * 1251 cells of 8 bytes
// (20016), 100 bytes of records each (100000) and one block (1048576), 1168592 in all.
qint64 ImportKeys::bytesFor(qint64 products)
{
    // Per product: its id (36 characters, as text should it be no UUID) and
    // its code's and name's records, the texts about 48 characters between them.
    constexpr qint64 kRecordBytes = 2 + 36 + 2 * (qint64(kRefBytes) + 2) + 48;
    const qint64 cells = qint64(cellsFor(std::size_t(std::max<qint64>(0, products))));
    return 2 * cells * qint64(sizeof(quint64)) + products * kRecordBytes + qint64(kBlockBytes);
}

// Takes `bytes` from the end of the last block and returns their place, with the address in *out.
// Blocks count from 1, so the first record is at 1 << 20 and 0 is left to mean "none" in cells and
// in addStored.
quint64 ImportKeys::place(std::size_t bytes, unsigned char **out)
{
    // A record never straddles two blocks: one larger than a block has one
    // of its own, filled by it.
    if (m_blocks.empty() || m_blockUsed + bytes > m_blockSizes.back()) {
        if (quint64(m_blocks.size()) >= kMostBlocks) throw std::bad_alloc();
        const std::size_t size = std::max(kBlockBytes, bytes);
        m_blocks.push_back(std::make_unique<unsigned char[]>(size));
        m_blockSizes.push_back(size);
        m_blockUsed = 0;
        m_blockBytes += qint64(size);
    }
    *out = m_blocks.back().get() + m_blockUsed;
    const quint64 ref = (quint64(m_blocks.size()) << kBlockBits) | quint64(m_blockUsed);
    m_blockUsed += bytes;
    return ref;
}

// Undoes place: the high bits less one pick the block, the low 20 the offset. A ref of 0 has no
// block and must not come here.
unsigned char *ImportKeys::at(quint64 ref) const
{
    return m_blocks[std::size_t(ref >> kBlockBits) - 1].get() + std::size_t(ref & (kBlockBytes - 1));
}

// A flag byte, then the id. A UUID takes 17 bytes this way, against 38 as text; kUuid tells lookUp
// which form to read.
quint64 ImportKeys::productRecord(const QString &id, bool added)
{
    unsigned char *p = nullptr;
    const unsigned char flags = added ? kAdded : 0;
    if (isUuid(id)) {
        const quint64 ref = place(1 + kUuidBytes, &p);
        *p = flags | kUuid;
        writeUuid(p + 1, id);
        return ref;
    }
    const bool wide = wideText(id);
    const quint64 ref = place(1 + textBytes(id, wide), &p);
    *p++ = flags;
    writeText(p, id, wide);
    return ref;
}

// The product's place comes first and has a fixed width, so addAdded can point the key at another
// product without touching its text.
quint64 ImportKeys::keyRecord(QStringView key, quint64 product)
{
    const bool wide = wideText(key);
    unsigned char *p = nullptr;
    const quint64 ref = place(kRefBytes + textBytes(key, wide), &p);
    writeProduct(p, product);
    writeText(p + kRefBytes, key, wide);
    return ref;
}

// Low byte first, as productOf reads it.
void ImportKeys::writeProduct(unsigned char *keyRecord, quint64 product)
{
    for (std::size_t i = 0; i < kRefBytes; ++i)
        keyRecord[i] = (unsigned char)(product >> (8 * i));
}

quint64 ImportKeys::productOf(const unsigned char *keyRecord)
{
    quint64 product = 0;
    for (std::size_t i = 0; i < kRefBytes; ++i)
        product |= quint64(keyRecord[i]) << (8 * i);
    return product;
}

// A cell: the record of its key in the low bits, the hash's low bits above
// them; 0 is a free cell (no record is at 0). Where a key's cells start
// follows the hash's high bits.
namespace {
constexpr int kRefBits = 36;
constexpr quint64 kRefMask = (quint64(1) << kRefBits) - 1;
// The low 28 bits of the hash, moved above the ref. As startOf goes by the high bits, keys that
// crowd the same cells still tend to differ here.
quint64 tagOf(quint64 hash)
{
    return hash << kRefBits;
}
// Scales the hash to 0..cells-1 by the high half of a 128-bit product: a hash of 1 << 63 in 16
// cells starts at 8.
std::size_t startOf(quint64 hash, std::size_t cells)
{
    return std::size_t((unsigned __int128)hash * cells >> 64);
}
} // namespace

// Walks from the key's first cell, wrapping at the end, until the key or a free cell. Stopping at
// a free cell is right because keys are not taken out again. The tag spares most text comparisons,
// but the text decides.
quint64 *ImportKeys::find(const Table &table, QStringView key, quint64 hash) const
{
    const std::size_t n = table.cells.size();
    if (n == 0) return nullptr;
    const quint64 tag = tagOf(hash);
    for (std::size_t i = startOf(hash, n);; i = i + 1 == n ? 0 : i + 1) {
        const quint64 cell = table.cells[i];
        if (cell == 0) return nullptr;
        if ((cell & ~kRefMask) == tag && sameText(readText(at(cell & kRefMask) + kRefBytes), key))
            return const_cast<quint64 *>(&table.cells[i]);
    }
}

// Keeps at most four cells in five used, roughly doubling when more are needed. 16 cells hold 12
// keys (60 <= 64); the 13th (65 > 64) asks for max(13, 24) keys, which is 31 cells.
void ImportKeys::grow(Table &table, std::size_t keys)
{
    if (!table.cells.empty() && keys * 5 <= table.cells.size() * 4) return;
    const std::size_t n = cellsFor(std::max(keys, table.cells.size() * 2 / 5 * 4));
    if (n <= table.cells.size()) return;
    // Each key's cell found again from its text: a cell keeps only part of the hash.
    std::vector<quint64> moved(n);
    for (const quint64 cell : table.cells) {
        if (cell == 0) continue;
        const quint64 hash = m_hash(readText(at(cell & kRefMask) + kRefBytes).view());
        std::size_t i = startOf(hash, n);
        // No comparison of texts is needed: the keys in the old table already differ from one
        // another.
        while (moved[i] != 0)
            i = i + 1 == n ? 0 : i + 1;
        moved[i] = cell;
    }
    table.cells = std::move(moved);
}

// The key must not be in the table yet, or it would be held twice.
void ImportKeys::insert(Table &table, quint64 hash, QStringView key, quint64 product)
{
    // Grown before the start is worked out, since that depends on the number of cells.
    grow(table, table.used + 1);
    const std::size_t n = table.cells.size();
    std::size_t i = startOf(hash, n);
    while (table.cells[i] != 0)
        i = i + 1 == n ? 0 : i + 1;
    table.cells[i] = tagOf(hash) | keyRecord(key, product);
    ++table.used;
}

// A key already held stays with the product that had it first, and an empty key is not kept. If
// neither key is new, nothing is written for this product.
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

// Unlike addStored, takes a key over from the product that held it; that product can still be
// found by its other key, if it kept one. The record is written even when both keys are empty.
void ImportKeys::addAdded(const QString &id, QStringView skuKey, QStringView nameKey)
{
    const quint64 product = productRecord(id, true);
    const auto lead = [&](Table &table, QStringView key) {
        if (key.isEmpty()) return;
        const quint64 hash = m_hash(key);
        if (const quint64 *there = find(table, key, hash)) {
            writeProduct(at(*there & kRefMask), product);
            return;
        }
        insert(table, hash, key, product);
    };
    lead(m_bySku, skuKey);
    lead(m_byName, nameKey);
}

// The id is copied out, and the product's place goes with it for met and changed. An empty key
// finds nothing, as none is ever inserted.
std::optional<ImportKeys::Found> ImportKeys::lookUp(const Table &table, QStringView key) const
{
    const quint64 *cell = find(table, key, m_hash(key));
    if (!cell) return std::nullopt;
    const quint64 product = productOf(at(*cell & kRefMask));
    const unsigned char *p = at(product);
    return Found{(*p & kUuid) ? readUuid(p + 1) : toString(readText(p + 1)), (*p & kAdded) != 0, product};
}

std::optional<ImportKeys::Found> ImportKeys::bySku(QStringView key) const
{
    return lookUp(m_bySku, key);
}

std::optional<ImportKeys::Found> ImportKeys::byName(QStringView key) const
{
    return lookUp(m_byName, key);
}

// True the first time a bit is set for a product and false after, whichever of its keys led there.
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

// Counts room taken, not room filled: the free end of a block and spare vector capacity are
// included.
qint64 ImportKeys::bytesHeld() const
{
    return qint64((m_bySku.cells.capacity() + m_byName.cells.capacity()) * sizeof(quint64)) + m_blockBytes +
           qint64(m_blocks.capacity() * (sizeof(void *) + sizeof(std::size_t)));
}

} // namespace solvanta
