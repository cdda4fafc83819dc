// The keys a catalogue import meets stored products by, and the products it
// adds: a product's code and its name (trimmed, lower-cased), each leading
// to the product's id. Held compactly, since an import of millions of rows
// keeps one for every product of the shop and of the file: the keys' text
// and the ids (a UUID as its 16 bytes) in blocks of their own, and for each
// of code and name one open-addressed table of eight-byte cells (a key's
// record and part of its hash), every hit checked against the text it
// stands for, so that two keys of one hash never meet each other's product.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace solvanta {

class ImportKeys {
public:
    using Hash = quint64 (*)(QStringView key);
    static quint64 defaultHash(QStringView key);
    // `hash`: how a key is hashed (a test can make keys collide).
    explicit ImportKeys(Hash hash = &defaultHash);
    ImportKeys(const ImportKeys &) = delete;
    ImportKeys &operator=(const ImportKeys &) = delete;

    // Room for the keys of `products` products, made now: the tables never
    // move while they are filled up to it.
    void reserve(std::size_t products);
    // About what the keys of `products` products take, the tables made
    // ready for them and their texts of a common length.
    static qint64 bytesFor(qint64 products);

    // A product stored before the import, in the order the catalogue lists
    // them: of two with one code (or name) the first keeps it. Empty keys
    // are not kept.
    void addStored(const QString &id, QStringView skuKey, QStringView nameKey);
    // A product the import adds: its keys lead to it from now on, whatever
    // they led to before.
    void addAdded(const QString &id, QStringView skuKey, QStringView nameKey);

    struct Found {
        QString id;
        bool added = false;  // added by the import, else stored before it
        quint64 product = 0; // the product's own place here, for met() and changed()
    };
    std::optional<Found> bySku(QStringView key) const;
    std::optional<Found> byName(QStringView key) const;

    // A stored product the file meets, and one it changes: true the first
    // time each is said of the product.
    bool met(quint64 product);
    bool changed(quint64 product);

    // What the keys hold now, in bytes.
    qint64 bytesHeld() const;

private:
    struct Table {
        std::vector<quint64> cells;
        std::size_t used = 0;
    };
    quint64 productRecord(const QString &id, bool added);
    quint64 keyRecord(QStringView key, quint64 product);
    // Where a record of `bytes` goes: a place in the last block, or a block
    // of its own.
    quint64 place(std::size_t bytes, unsigned char **at);
    unsigned char *at(quint64 ref) const;
    quint64 *find(const Table &table, QStringView key, quint64 hash) const;
    static void writeProduct(unsigned char *keyRecord, quint64 product);
    static quint64 productOf(const unsigned char *keyRecord);
    // A key not in `table` yet, leading to `product`.
    void insert(Table &table, quint64 hash, QStringView key, quint64 product);
    void grow(Table &table, std::size_t keys);
    std::optional<Found> lookUp(const Table &table, QStringView key) const;
    bool mark(quint64 product, unsigned char bit);
    static std::size_t cellsFor(std::size_t keys);

    Hash m_hash;
    Table m_bySku;
    Table m_byName;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_blockUsed = 0; // of the last block
    qint64 m_blockBytes = 0;
};

} // namespace solvanta
