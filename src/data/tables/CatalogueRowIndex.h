// The compact parts of the catalogue's shared copy: a product's search text
// held as UTF-8 bytes in one block, and lookups by a key every row carries
// (its id, its barcodes) as open-addressed tables of row numbers whose keys
// are read from the rows themselves, so no key is held a second time.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace solvanta {

namespace folded {
// The UTF-8 form of `text`, into `out` (a lone surrogate as U+FFFD, as
// QString::toUtf8() writes it): byte for byte what toUtf8() gives.
template <class Out> void appendUtf8(QStringView text, Out &out)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            else
                c = 0xFFFD;
        }
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}
} // namespace folded

// A lower-cased search text as its UTF-8 bytes, in one block behind one
// pointer: about half what the same text costs as a QString beside its
// own header. A substring of the UTF-8 bytes is exactly a substring of the
// text, so a search over it finds what a search over the QString found.
// Null (isEmpty()) until a text is given.
class FoldedText {
public:
    FoldedText() = default;
    // `text` as it is (the caller lowers it).
    explicit FoldedText(QStringView text)
    {
        if (text.isEmpty()) return;
        QVarLengthArray<char, 256> bytes;
        folded::appendUtf8(text, bytes);
        assign(bytes.constData(), quint32(bytes.size()));
    }
    FoldedText(const FoldedText &other)
    {
        if (other.m_block) assign(other.m_block + sizeof(quint32), other.size());
    }
    FoldedText(FoldedText &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    FoldedText &operator=(const FoldedText &other)
    {
        if (this != &other) *this = FoldedText(other);
        return *this;
    }
    FoldedText &operator=(FoldedText &&other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~FoldedText() { std::free(m_block); }

    bool isEmpty() const { return !m_block; }
    QByteArrayView bytes() const
    {
        return m_block ? QByteArrayView(m_block + sizeof(quint32), qsizetype(size())) : QByteArrayView();
    }
    QString text() const { return QString::fromUtf8(bytes()); }
    // `needle` as UTF-8 (made once by the caller for a search over many rows).
    bool contains(QByteArrayView needle) const { return bytes().contains(needle); }
    bool contains(QStringView needle) const
    {
        QVarLengthArray<char, 128> bytes;
        folded::appendUtf8(needle, bytes);
        return contains(QByteArrayView(bytes.constData(), bytes.size()));
    }
    friend bool operator==(const FoldedText &a, const FoldedText &b) { return a.bytes() == b.bytes(); }

private:
    quint32 size() const
    {
        quint32 n = 0;
        std::memcpy(&n, m_block, sizeof n);
        return n;
    }
    void assign(const char *bytes, quint32 n)
    {
        m_block = static_cast<char *>(std::malloc(sizeof(quint32) + n));
        if (!m_block) throw std::bad_alloc();
        std::memcpy(m_block, &n, sizeof n);
        std::memcpy(m_block + sizeof(quint32), bytes, n);
    }

    char *m_block = nullptr; // the size, then the bytes
};

// The words of a search as the search texts hold them: lowered, as UTF-8.
inline std::vector<QByteArray> foldedWords(const QString &search)
{
    std::vector<QByteArray> words;
    for (const QString &w : search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(w.toUtf8());
    return words;
}

// Row numbers by a key each row carries, kept in one open-addressed table
// (linear probing, at most three quarters full): a slot holds the row's
// number, the key's hash and, where a row carries several keys, which one;
// the key itself is read from the row. Read like the QHash it replaces.
// The slots are shared between copies of the index until one is changed.
// `Keys` names the rows' list (`Rows`), the slot (`Slot`, with `row` and
// `hash`), what a lookup gives (`Value`), and reads a slot's key and value.
template <class Keys> class RowIndex {
public:
    using Rows = typename Keys::Rows;
    using Slot = typename Keys::Slot;
    using Value = typename Keys::Value;
    static constexpr quint32 kEmpty = 0xFFFFFFFFu;

    class const_iterator {
    public:
        struct Arrow {
            Value value;
            const Value *operator->() const { return &value; }
        };
        const_iterator() = default;
        const_iterator(const RowIndex *index, std::size_t at) : m_index(index), m_at(at) { skipEmpty(); }
        Value operator*() const { return value(); }
        Arrow operator->() const { return {value()}; }
        Value value() const { return Keys::value(*m_index->m_rows, m_index->slot(m_at)); }
        QString key() const { return Keys::key(*m_index->m_rows, m_index->slot(m_at)).toString(); }
        const_iterator &operator++()
        {
            ++m_at;
            skipEmpty();
            return *this;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }

    private:
        void skipEmpty()
        {
            while (m_at < m_index->capacity() && m_index->slot(m_at).row == kEmpty)
                ++m_at;
        }
        const RowIndex *m_index = nullptr;
        std::size_t m_at = 0;
    };
    using iterator = const_iterator;

    RowIndex() = default;
    RowIndex(const RowIndex &) = default;
    RowIndex &operator=(const RowIndex &) = default;
    RowIndex(RowIndex &&other) noexcept
        : m_rows(other.m_rows), m_slots(std::move(other.m_slots)), m_size(std::exchange(other.m_size, 0))
    {
    }
    RowIndex &operator=(RowIndex &&other) noexcept
    {
        m_rows = other.m_rows;
        m_slots = std::move(other.m_slots);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    // The rows the keys are read from; set by the list's owner.
    void bind(const Rows *rows) { m_rows = rows; }

    qsizetype size() const { return qsizetype(m_size); }
    bool isEmpty() const { return m_size == 0; }
    const_iterator cbegin() const { return {this, 0}; }
    const_iterator cend() const { return {this, capacity()}; }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }

    const_iterator constFind(QStringView key) const
    {
        const std::size_t at = find(key, hashOf(key));
        return at == kNone ? cend() : const_iterator(this, at);
    }
    const_iterator find(QStringView key) const { return constFind(key); }
    bool contains(QStringView key) const { return find(key, hashOf(key)) != kNone; }
    Value value(QStringView key, Value otherwise = Value()) const
    {
        const std::size_t at = find(key, hashOf(key));
        return at == kNone ? otherwise : Keys::value(*m_rows, slot(at));
    }
    // In byte order, whatever the table's layout.
    QStringList keys() const
    {
        QStringList all;
        all.reserve(size());
        for (auto it = cbegin(); it != cend(); ++it)
            all << it.key();
        std::sort(all.begin(), all.end());
        return all;
    }

    void clear()
    {
        m_slots.reset();
        m_size = 0;
    }
    // Room for `count` keys without growing again.
    void reserve(qsizetype count)
    {
        const std::size_t want = capacityFor(std::size_t(std::max<qsizetype>(count, 0)));
        if (want > capacity()) rehash(want);
    }
    // The key `key` of the row now at `row` (with `sub` saying which of the
    // row's keys it is), replacing the row it led to before.
    void insert(QStringView key, std::size_t row, quint32 sub = 0) { place(key, row, sub, true); }
    // The key added only when no row has it yet; false when one has.
    bool add(QStringView key, std::size_t row, quint32 sub = 0) { return place(key, row, sub, false); }
    // After the rows moved: each slot's row number through `newRowOf`.
    template <class F> void renumber(F newRowOf)
    {
        if (!m_slots) return;
        for (Slot &s : own())
            if (s.row != kEmpty) s.row = quint32(newRowOf(std::size_t(s.row)));
    }

    // The same keys leading to the same values (each read from its own rows).
    friend bool operator==(const RowIndex &a, const RowIndex &b)
    {
        if (a.m_size != b.m_size) return false;
        for (std::size_t i = 0; i < a.capacity(); ++i) {
            const Slot &s = a.slot(i);
            if (s.row == kEmpty) continue;
            const std::size_t at = b.find(Keys::key(*a.m_rows, s), s.hash);
            if (at == kNone || !(Keys::value(*b.m_rows, b.slot(at)) == Keys::value(*a.m_rows, s))) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);

    static quint32 hashOf(QStringView key) { return quint32(qHash(key, 0)); }
    // At most three keys to four slots. The table is as large as that asks,
    // in steps of 16 slots, not the next power of two: a table reserved for
    // two million products is 2.7 million slots rather than 4.2 million (30
    // MB less for the copy's two lookups), and a key's first slot is its
    // hash scaled to the table.
    static bool holds(std::size_t count, std::size_t cap) { return count <= cap / 4 * 3; }
    static std::size_t capacityFor(std::size_t count)
    {
        const std::size_t cap = (count / 3 * 4 + (count % 3 == 0 ? 0 : 4) + 15) / 16 * 16;
        return std::max<std::size_t>(cap, 16);
    }
    static std::size_t home(quint32 hash, std::size_t cap) { return std::size_t((quint64(hash) * cap) >> 32); }
    static std::size_t nextSlot(std::size_t at, std::size_t cap) { return at + 1 == cap ? 0 : at + 1; }
    std::size_t capacity() const { return m_slots ? m_slots->size() : 0; }
    const Slot &slot(std::size_t at) const { return (*m_slots)[at]; }
    std::vector<Slot> &own()
    {
        if (m_slots.use_count() > 1) m_slots = std::make_shared<std::vector<Slot>>(*m_slots);
        return *m_slots;
    }
    std::size_t find(QStringView key, quint32 hash) const
    {
        if (m_size == 0) return kNone;
        const std::size_t cap = capacity();
        for (std::size_t at = home(hash, cap);; at = nextSlot(at, cap)) {
            const Slot &s = slot(at);
            if (s.row == kEmpty) return kNone;
            if (s.hash == hash && Keys::key(*m_rows, s) == key) return at;
        }
    }
    bool place(QStringView key, std::size_t row, quint32 sub, bool replace)
    {
        const quint32 hash = hashOf(key);
        if (const std::size_t at = find(key, hash); at != kNone) {
            if (replace) {
                Slot &s = own()[at];
                s.row = quint32(row);
                Keys::setSub(s, sub);
            }
            return false;
        }
        // Grown by doubling, so that adding key after key stays cheap.
        if (!holds(m_size + 1, capacity())) rehash(std::max(capacityFor(m_size + 1), 2 * capacity()));
        std::vector<Slot> &table = own();
        const std::size_t cap = table.size();
        std::size_t at = home(hash, cap);
        while (table[at].row != kEmpty)
            at = nextSlot(at, cap);
        table[at].row = quint32(row);
        table[at].hash = hash;
        Keys::setSub(table[at], sub);
        ++m_size;
        return true;
    }
    void rehash(std::size_t cap)
    {
        auto next = std::make_shared<std::vector<Slot>>(cap);
        if (m_slots) {
            for (const Slot &s : *m_slots) {
                if (s.row == kEmpty) continue;
                std::size_t at = home(s.hash, cap);
                while ((*next)[at].row != kEmpty)
                    at = nextSlot(at, cap);
                (*next)[at] = s;
            }
        }
        m_slots = std::move(next);
    }

    const Rows *m_rows = nullptr;
    std::shared_ptr<std::vector<Slot>> m_slots;
    std::size_t m_size = 0;
};

} // namespace solvanta
