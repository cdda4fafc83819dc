// The products an import found, held compactly until the commit: a workbook
// of a shop's catalogue easily has a few hundred thousand rows, and as full
// records (a dozen heap strings each) they would take tens of times the
// file's size while the owner reviews them.
#pragma once

#include "records/Products.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace solvanta {

// Texts kept once each as UTF-8 in large blocks, each named by a 32-bit
// reference: a name or code met a thousand times costs its bytes once, and
// a reader may put a workbook's shared strings here so the records it maps
// point at them instead of copying.
class ImportTextPool {
public:
    using Ref = std::uint32_t;
    static constexpr Ref kNull = 0xFFFFFFFFu; // stands for a null QString

    // The reference of an equal text, stored first when none is.
    Ref intern(std::string_view utf8);
    Ref intern(const QString &text);
    std::string_view view(Ref ref) const;
    QString text(Ref ref) const;
    std::size_t textCount() const { return m_count; }

    // How far the pool reached, and back to it: the texts stored since are
    // dropped (no reference to them may remain).
    struct Mark {
        std::size_t blocks = 0, lastBlockSize = 0, longTexts = 0, count = 0;
    };
    Mark mark() const;
    void rollBack(const Mark &mark);

private:
    static constexpr int kOffsetBits = 20;
    static constexpr std::size_t kMaxBlock = std::size_t(1) << kOffsetBits;
    static constexpr Ref kLongBit = 0x80000000u;
    // Above this a text gets a string of its own rather than block room.
    static constexpr std::size_t kLongText = kMaxBlock / 16;

    Ref store(std::string_view utf8);
    void index(Ref ref, std::size_t hash);
    void growIndex();

    std::vector<std::vector<char>> m_blocks; // each holds [length varint][bytes]...
    std::vector<std::string> m_long;
    std::vector<Ref> m_index; // open addressing, kNull where free
    std::size_t m_count = 0;
    std::string m_scratch;
};

// Walks a list whose records are made on reading, by position.
template <typename List, typename Value>
class ImportListIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    ImportListIterator() = default;
    ImportListIterator(const List *list, std::size_t at) : m_list(list), m_at(at) {}
    Value operator*() const { return (*m_list)[m_at]; }
    Value operator[](difference_type n) const { return (*m_list)[std::size_t(difference_type(m_at) + n)]; }
    ImportListIterator &operator++() { ++m_at; return *this; }
    ImportListIterator operator++(int) { ImportListIterator was = *this; ++m_at; return was; }
    ImportListIterator &operator--() { --m_at; return *this; }
    ImportListIterator operator--(int) { ImportListIterator was = *this; --m_at; return was; }
    ImportListIterator &operator+=(difference_type n) { m_at = std::size_t(difference_type(m_at) + n); return *this; }
    ImportListIterator &operator-=(difference_type n) { return *this += -n; }
    friend ImportListIterator operator+(ImportListIterator i, difference_type n) { return i += n; }
    friend ImportListIterator operator+(difference_type n, ImportListIterator i) { return i += n; }
    friend ImportListIterator operator-(ImportListIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const ImportListIterator &a, const ImportListIterator &b)
    {
        return difference_type(a.m_at) - difference_type(b.m_at);
    }
    friend bool operator==(const ImportListIterator &a, const ImportListIterator &b) { return a.m_at == b.m_at; }
    friend auto operator<=>(const ImportListIterator &a, const ImportListIterator &b) { return a.m_at <=> b.m_at; }

private:
    const List *m_list = nullptr;
    std::size_t m_at = 0;
};

// Which fields of a product the file it came from carries (a column for
// each): a stored product it matches takes only those.
namespace ImportItemField {
enum : unsigned {
    Sku = 1u << 0,
    Barcode = 1u << 1,
    Name = 1u << 2,
    Unit = 1u << 3,
    Stock = 1u << 4,
    LowStock = 1u << 5,
    Price = 1u << 6,
    Cost = 1u << 7,
    Tax = 1u << 8,
    Category = 1u << 9,
    Type = 1u << 10,
    All = (1u << 11) - 1,
};
} // namespace ImportItemField

class ImportItemList {
public:
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void clear();
    // Rows come in one at a time; storage grows in small blocks, so there is
    // nothing to reserve.
    void reserve(std::size_t) {}
    // An item given without an id is named by the list, the same each time
    // it is read.
    void push_back(const InventoryItem &item, unsigned carried = ImportItemField::All);
    InventoryItem operator[](std::size_t at) const;
    // Every item of `other` after this list's, as if each were read and
    // given again without its id: this list names them. Texts go over as
    // the bytes they are, never through a record.
    void append(const ImportItemList &other);
    // The ImportItemField bits of the item at `at`.
    unsigned carried(std::size_t at) const { return m_rows[at].carried; }
    InventoryItem at(std::size_t i) const { return (*this)[i]; }
    // Keeps the first `count` items.
    void truncate(std::size_t count);

    ImportTextPool &texts() { return m_texts; }
    const ImportTextPool &texts() const { return m_texts; }

    using const_iterator = ImportListIterator<ImportItemList, InventoryItem>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

private:
    using Ref = ImportTextPool::Ref;
    // What most rows of one file share: unit, currency, tax, reorder level
    // and flags.
    struct Profile {
        Ref unit, currency;
        double taxRate, lowStock;
        bool taxable, tracked, active;
        friend bool operator==(const Profile &, const Profile &) = default;
        friend std::size_t qHash(const Profile &p, std::size_t seed = 0)
        {
            const int flags = int(p.taxable) | int(p.tracked) << 1 | int(p.active) << 2;
            return qHashMulti(seed, p.unit, p.currency, p.taxRate, p.lowStock, flags);
        }
    };
    // A row whose profile is kWhole is kept as given, in m_whole at `name`.
    static constexpr std::uint32_t kWhole = 0xFFFFFFFFu;
    // Past this many distinct profiles (no real list has them) rows are kept whole.
    static constexpr std::size_t kMaxProfiles = std::size_t(1) << 20;
    struct Row {
        Ref name, sku, category, barcode;
        std::uint32_t profile;
        double stock, price, cost;
        std::uint16_t carried;
    };

    bool fitsRow(const InventoryItem &item) const;
    // The index of an equal profile, added when none is; kWhole past the bound.
    std::uint32_t profileIndexOf(const Profile &profile);
    QString madeUpId(std::size_t at) const;

    ImportTextPool m_texts;
    std::deque<Row> m_rows;
    std::vector<Profile> m_profiles;
    QHash<Profile, std::uint32_t> m_profileIndex;
    std::uint32_t m_lastProfile = 0;
    std::vector<InventoryItem> m_whole;
    QUuid m_idBase;
};

} // namespace solvanta
