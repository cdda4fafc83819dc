// The catalogue as the inventory owner shares it with readers; apart from the
// owner so that the domains' headers stay light.
#pragma once

#include "data/tables/CatalogueRowIndex.h"
#include "records/ImportItemList.h"
#include "records/Products.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace solvanta {

// A list read like a vector and held in chunks shared between the copies
// made of it: a copy costs a pointer per chunk, and a change to one row
// copies only that row's chunk (a copy that shares it keeps it unchanged).
// So a snapshot a reader still holds costs the next one a chunk, not the
// whole catalogue. Changed only through mut(), push_back() and assignment.
template <class T> class SharedRows {
public:
    static constexpr std::size_t kChunkRows = 256;
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const SharedRows *rows, std::size_t at) : m_rows(rows), m_at(at) {}
        reference operator*() const { return (*m_rows)[m_at]; }
        pointer operator->() const { return &(*m_rows)[m_at]; }
        reference operator[](difference_type n) const { return (*m_rows)[std::size_t(difference_type(m_at) + n)]; }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator &operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator &operator+=(difference_type n) { m_at = std::size_t(difference_type(m_at) + n); return *this; }
        const_iterator &operator-=(difference_type n) { m_at = std::size_t(difference_type(m_at) - n); return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return difference_type(a.m_at) - difference_type(b.m_at);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_at <=> b.m_at; }

    private:
        const SharedRows *m_rows = nullptr;
        std::size_t m_at = 0;
    };
    using iterator = const_iterator;

    SharedRows() = default;
    SharedRows(std::vector<T> &&all) { assign(std::move(all)); }
    SharedRows &operator=(std::vector<T> &&all)
    {
        assign(std::move(all));
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](std::size_t i) const { return (*m_chunks[i / kChunkRows])[i % kChunkRows]; }
    const T &at(std::size_t i) const { return (*this)[i]; }
    const T &front() const { return (*this)[0]; }
    const T &back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Row `i` to change: its chunk is copied first when another copy shares it.
    T &mut(std::size_t i) { return own(i / kChunkRows)[i % kChunkRows]; }
    void push_back(T value)
    {
        if (m_size % kChunkRows == 0) {
            auto chunk = std::make_shared<std::vector<T>>();
            chunk->reserve(kChunkRows);
            m_chunks.push_back(std::move(chunk));
        }
        own(m_chunks.size() - 1).push_back(std::move(value));
        ++m_size;
    }
    void reserve(std::size_t rows) { m_chunks.reserve((rows + kChunkRows - 1) / kChunkRows); }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    // Every row, moved out when no other copy shares its chunk.
    std::vector<T> takeAll()
    {
        std::vector<T> all;
        all.reserve(m_size);
        for (std::size_t c = 0; c < m_chunks.size(); ++c) {
            std::vector<T> &rows = own(c);
            std::move(rows.begin(), rows.end(), std::back_inserter(all));
        }
        clear();
        return all;
    }

    friend bool operator==(const SharedRows &a, const SharedRows &b)
    {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    std::vector<T> &own(std::size_t chunk)
    {
        std::shared_ptr<std::vector<T>> &held = m_chunks[chunk];
        if (held.use_count() > 1) {
            auto copy = std::make_shared<std::vector<T>>();
            copy->reserve(kChunkRows);
            *copy = *held;
            held = std::move(copy);
        }
        return *held;
    }
    void assign(std::vector<T> &&all)
    {
        clear();
        m_chunks.reserve((all.size() + kChunkRows - 1) / kChunkRows);
        for (std::size_t from = 0; from < all.size(); from += kChunkRows) {
            auto chunk = std::make_shared<std::vector<T>>();
            const std::size_t to = std::min(all.size(), from + kChunkRows);
            chunk->reserve(kChunkRows);
            std::move(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(to), std::back_inserter(*chunk));
            m_chunks.push_back(std::move(chunk));
        }
        m_size = all.size();
    }

    std::vector<std::shared_ptr<std::vector<T>>> m_chunks;
    std::size_t m_size = 0;
};

// A product as the shared copy keeps it: what the till's grid and search, the
// stock list and the desks' lists show and filter on, under the product's own
// field names. The rest (its image, recipe, business, time of change, bin
// location) stays in the vault and is read by id when a product is opened,
// sold or edited, so the copy of a large catalogue holds a row per product,
// not the product whole.
struct CatalogueItem {
    QString id;
    QString category_id;
    QString sku;
    QString barcode;
    QString name;
    QString unit;
    QString currency;
    QString batch_number;
    QString expiry_date;
    double stock_qty = 0;
    double low_stock_threshold = 10;
    double unit_price = 0;
    double wholesale_price = 0;
    double wholesale_min_qty = 0;
    double cost_price = 0;
    double tax_rate = 16;
    // Kept whole: the till scans and searches the variants' own codes and
    // names, and a product without variants holds an empty list.
    QList<ProductVariant> variants;
    int warranty_months = 0;
    int bom_count = 0; // components of its recipe or kit
    bool is_taxable = true;
    bool track_inventory = true;
    bool is_active = true;
    bool track_serials = false;
    bool has_image = false;

    // As InventoryItem reads its expiry date.
    bool hasValidExpiry() const;
    int daysUntilExpiry(const QDate &today) const;
    friend bool operator==(const CatalogueItem &, const CatalogueItem &) = default;
};

// The copy's row of a product.
CatalogueItem catalogueItemOf(const InventoryItem &item);
// A product with the copy's fields only (no picture, recipe, business or
// time of change): for what only shows them, as a printed label does.
InventoryItem shownProductOf(const CatalogueItem &row);

// Texts many products share (a unit, a currency, a category, an expiry
// date), held once for a whole copy rather than once per product.
class SharedTexts {
public:
    QString take(const QString &text)
    {
        if (text.isEmpty()) return QString();
        const auto held = m_held.constFind(text);
        if (held != m_held.constEnd()) return *held;
        m_held.insert(text);
        return text;
    }
    void share(CatalogueItem &row)
    {
        row.category_id = take(row.category_id);
        row.unit = take(row.unit);
        row.currency = take(row.currency);
        row.expiry_date = take(row.expiry_date);
    }

private:
    QSet<QString> m_held;
};

// A barcode found: the product's row, and the variant it names.
struct CatalogueBarcodeHit {
    std::size_t row = 0;
    QString variantId; // empty: the product's own barcode
    friend bool operator==(const CatalogueBarcodeHit &, const CatalogueBarcodeHit &) = default;
};

// How the copy's two lookups read their keys from its rows.
struct CatalogueIdKeys {
    using Rows = SharedRows<CatalogueItem>;
    struct Slot {
        quint32 row = 0xFFFFFFFFu;
        quint32 hash = 0;
    };
    using Value = std::size_t;
    static QStringView key(const Rows &rows, const Slot &s) { return rows[s.row].id; }
    static Value value(const Rows &, const Slot &s) { return s.row; }
    static void setSub(Slot &, quint32) {}
};
struct CatalogueBarcodeKeys {
    using Rows = SharedRows<CatalogueItem>;
    struct Slot {
        quint32 row = 0xFFFFFFFFu;
        quint32 hash = 0;
        quint32 sub = 0; // 0: the product's own barcode; v + 1: its variant v's
    };
    using Value = CatalogueBarcodeHit;
    static QStringView key(const Rows &rows, const Slot &s)
    {
        const CatalogueItem &row = rows[s.row];
        return QStringView(s.sub == 0 ? row.barcode : row.variants[qsizetype(s.sub - 1)].barcode).trimmed();
    }
    static Value value(const Rows &rows, const Slot &s)
    {
        return {s.row, s.sub == 0 ? QString() : rows[s.row].variants[qsizetype(s.sub - 1)].id};
    }
    static void setSub(Slot &s, quint32 sub) { s.sub = sub; }
};

// The products of one business as last read, shared read-only with every
// reader (a copy is never made for a read).
struct CatalogueSnapshot {
    using BarcodeHit = CatalogueBarcodeHit;
    QString tenantId;
    // Copied whole for every change a sale makes while a reader holds the
    // one before: the rows and their texts in shared chunks, the indexes
    // shared until a product is added, renamed or its barcodes change.
    SharedRows<CatalogueItem> rows;             // by name (byte order)
    RowIndex<CatalogueIdKeys> byId;             // row index by product id
    RowIndex<CatalogueBarcodeKeys> byBarcode;   // by trimmed barcode: products first, then variants
    SharedRows<FoldedText> searchText;          // per row: lower-cased name, SKU and barcode
    SharedTexts texts;                          // the rows' shared texts

    // The lookups read their keys from this copy's own rows.
    CatalogueSnapshot() { bindIndexes(); }
    CatalogueSnapshot(const CatalogueSnapshot &other)
        : tenantId(other.tenantId), rows(other.rows), byId(other.byId), byBarcode(other.byBarcode),
          searchText(other.searchText), texts(other.texts)
    {
        bindIndexes();
    }
    CatalogueSnapshot(CatalogueSnapshot &&other) noexcept
        : tenantId(std::move(other.tenantId)), rows(std::move(other.rows)), byId(std::move(other.byId)),
          byBarcode(std::move(other.byBarcode)), searchText(std::move(other.searchText)),
          texts(std::move(other.texts))
    {
        bindIndexes();
    }
    CatalogueSnapshot &operator=(const CatalogueSnapshot &other)
    {
        if (this != &other) *this = CatalogueSnapshot(other);
        return *this;
    }
    CatalogueSnapshot &operator=(CatalogueSnapshot &&other) noexcept
    {
        tenantId = std::move(other.tenantId);
        rows = std::move(other.rows);
        byId = std::move(other.byId);
        byBarcode = std::move(other.byBarcode);
        searchText = std::move(other.searchText);
        texts = std::move(other.texts);
        bindIndexes();
        return *this;
    }
    ~CatalogueSnapshot() = default;

private:
    void bindIndexes()
    {
        byId.bind(&rows);
        byBarcode.bind(&rows);
    }
};

// The figures of the inventory page's cards, over the active products.
struct CatalogueSummary {
    int products = 0;
    // Stock at selling price: a product without variants counts stock ×
    // price (a negative stock lowers it); a product with variants counts each
    // variant's positive stock at its price, or the product's when it has none.
    double stockValue = 0;
    int lowStock = 0; // tracked products at or below their alert level
    int expiring = 0; // products expired or expiring within 30 days
};

// What only the catalogue's own files carry, beside the `ImportItemField`
// bits the readers share: whether the product is taxed at all (its rate
// aside), and its variants, each on a row of its own below it.
namespace CatalogueField {
enum : unsigned {
    Taxable = 1u << 16,
    Variants = 1u << 17,
};
} // namespace CatalogueField

// One product row of an imported catalogue file and which of its fields the
// file carries (`ImportItemField` and `CatalogueField` bits); a matched
// product takes only those. With Variants, item.variants are the file's.
struct CatalogueImportRow {
    InventoryItem item;
    unsigned fields = 0;
};

struct CatalogueImportResult {
    int added = 0;
    int updated = 0;
    int unchanged = 0; // matched products the file gave nothing new
    int skipped = 0;   // rows without a name that matched nothing
};

} // namespace solvanta
