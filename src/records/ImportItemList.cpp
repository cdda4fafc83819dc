#include "records/ImportItemList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace solvanta {

namespace {

std::size_t hashText(std::string_view utf8) { return std::hash<std::string_view>{}(utf8); }

// The index holds each slot as two entries: the text's reference, and its
// hash as far as 32 bits go (enough to place it in any index a reference can
// fill). A probe reads the text only where the hashes agree, and the index
// grows without reading the texts again.
constexpr std::size_t kSlotWidth = 2;
std::uint32_t slotHash(std::size_t hash) { return std::uint32_t(hash); }

bool isZero(double v) { return std::bit_cast<std::uint64_t>(v) == 0; }

} // namespace

ImportTextPool::Ref ImportTextPool::intern(const QString &text)
{
    if (text.isNull()) return kNull;
    // Most texts of a shop's lists are ASCII: those are narrowed in a reused
    // buffer rather than encoded into a new array each.
    m_scratch.resize(std::size_t(text.size()));
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (in[i].unicode() >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            return intern(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        }
        m_scratch[std::size_t(i)] = char(in[i].unicode());
    }
    return intern(std::string_view(m_scratch));
}

ImportTextPool::Ref ImportTextPool::intern(std::string_view utf8)
{
    const std::size_t hash = hashText(utf8);
    if (!m_index.empty()) {
        const std::size_t mask = m_index.size() / kSlotWidth - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Ref held = m_index[slot * kSlotWidth];
            if (held == kNull) break;
            if (m_index[slot * kSlotWidth + 1] == slotHash(hash) && view(held) == utf8) return held;
        }
    }
    const Ref ref = store(utf8);
    // At most half full: probing runs stay short.
    if ((m_count + 1) * 2 > m_index.size() / kSlotWidth) growIndex();
    index(ref, hash);
    ++m_count;
    return ref;
}

ImportTextPool::Ref ImportTextPool::store(std::string_view utf8)
{
    // Past the blocks a reference can name, a text is kept on its own too.
    if (utf8.size() > kLongText || m_blocks.size() >= (kLongBit >> kOffsetBits)) {
        m_long.emplace_back(utf8);
        return kLongBit | Ref(m_long.size() - 1);
    }
    char head[5];
    std::size_t headSize = 0;
    for (std::size_t n = utf8.size();; n >>= 7) {
        head[headSize++] = char((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        if (n <= 0x7F) break;
    }
    const std::size_t need = headSize + utf8.size();
    // Blocks start small and double up to the largest, so a pool of a few
    // texts costs little and a large one grows without copying what it holds.
    auto capacityOf = [](std::size_t block) { return std::min(kMaxBlock, std::size_t(4096) << std::min<std::size_t>(block, 8)); };
    if (m_blocks.empty() || m_blocks.back().size() + need > capacityOf(m_blocks.size() - 1)) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(capacityOf(m_blocks.size() - 1));
    }
    std::vector<char> &block = m_blocks.back();
    const Ref ref = Ref((m_blocks.size() - 1) << kOffsetBits) | Ref(block.size());
    block.insert(block.end(), head, head + headSize);
    block.insert(block.end(), utf8.begin(), utf8.end());
    return ref;
}

std::string_view ImportTextPool::view(Ref ref) const
{
    if (ref == kNull) return {};
    if (ref & kLongBit) return m_long[ref & ~kLongBit];
    const std::vector<char> &block = m_blocks[ref >> kOffsetBits];
    std::size_t at = ref & (kMaxBlock - 1);
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(block[at++]);
        length |= std::size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    return std::string_view(block.data() + at, length);
}

QString ImportTextPool::text(Ref ref) const
{
    if (ref == kNull) return QString();
    const std::string_view v = view(ref);
    if (v.empty()) return QStringLiteral("");
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

void ImportTextPool::index(Ref ref, std::size_t hash)
{
    const std::size_t mask = m_index.size() / kSlotWidth - 1;
    std::size_t slot = hash & mask;
    while (m_index[slot * kSlotWidth] != kNull) slot = (slot + 1) & mask;
    m_index[slot * kSlotWidth] = ref;
    m_index[slot * kSlotWidth + 1] = slotHash(hash);
}

void ImportTextPool::growIndex()
{
    std::vector<Ref> old = std::move(m_index);
    m_index.assign(std::max<std::size_t>(64, old.size() / kSlotWidth * 2) * kSlotWidth, kNull);
    for (std::size_t at = 0; at < old.size(); at += kSlotWidth)
        if (old[at] != kNull) index(old[at], old[at + 1]);
}

ImportTextPool::Mark ImportTextPool::mark() const
{
    return {m_blocks.size(), m_blocks.empty() ? 0 : m_blocks.back().size(), m_long.size(), m_count};
}

void ImportTextPool::rollBack(const Mark &mark)
{
    if (mark.count == m_count) return;
    m_blocks.resize(mark.blocks);
    if (!m_blocks.empty()) m_blocks.back().resize(mark.lastBlockSize);
    m_long.resize(mark.longTexts);
    m_count = mark.count;
    // The index is laid out anew from what is left: probing chains must not
    // run through the slots of dropped texts.
    std::vector<Ref> old = std::move(m_index);
    m_index.assign(old.size(), kNull);
    auto kept = [this](Ref ref) {
        if (ref & kLongBit) return (ref & ~kLongBit) < m_long.size();
        const std::size_t block = ref >> kOffsetBits;
        if (block + 1 < m_blocks.size()) return true;
        return block + 1 == m_blocks.size() && (ref & (kMaxBlock - 1)) < m_blocks.back().size();
    };
    for (std::size_t at = 0; at < old.size(); at += kSlotWidth) {
        if (old[at] == kNull || !kept(old[at])) continue;
        index(old[at], old[at + 1]);
    }
}

void ImportItemList::clear() { *this = ImportItemList(); }

bool ImportItemList::fitsRow(const InventoryItem &p) const
{
    return p.id.isNull() && p.tenant_id.isNull() && p.image_data.isNull() &&
           p.batch_number.isNull() && p.expiry_date.isNull() && p.updated_at.isNull() && p.bin_location.isNull() &&
           isZero(p.wholesale_price) && isZero(p.wholesale_min_qty) && p.variants.isEmpty() && p.bom.isEmpty() &&
           !p.track_serials && p.warranty_months == 0;
}

void ImportItemList::push_back(const InventoryItem &item, unsigned carried)
{
    if (m_idBase.isNull()) m_idBase = QUuid::createUuid();
    std::uint32_t at = kWhole;
    if (fitsRow(item))
        at = profileIndexOf({m_texts.intern(item.unit), m_texts.intern(item.currency), item.tax_rate,
                             item.low_stock_threshold, item.is_taxable, item.track_inventory, item.is_active});
    if (at != kWhole) {
        m_rows.push_back({m_texts.intern(item.name), m_texts.intern(item.sku), m_texts.intern(item.category_id),
                          m_texts.intern(item.barcode), at, item.stock_qty, item.unit_price, item.cost_price,
                          std::uint16_t(carried)});
        return;
    }
    m_rows.push_back({Ref(m_whole.size()), 0, 0, 0, kWhole, 0, 0, 0, std::uint16_t(carried)});
    m_whole.push_back(item);
    if (item.id.isEmpty()) m_whole.back().id = madeUpId(m_rows.size() - 1);
}

std::uint32_t ImportItemList::profileIndexOf(const Profile &profile)
{
    std::uint32_t at = kWhole;
    // Rows of one file mostly share the profile of the row before.
    if (m_lastProfile < m_profiles.size() && m_profiles[m_lastProfile] == profile) {
        at = m_lastProfile;
    } else if (const auto found = m_profileIndex.constFind(profile); found != m_profileIndex.constEnd()) {
        at = *found;
    } else if (m_profiles.size() < kMaxProfiles) {
        at = std::uint32_t(m_profiles.size());
        m_profiles.push_back(profile);
        m_profileIndex.insert(profile, at);
    }
    if (at != kWhole) m_lastProfile = at;
    return at;
}

void ImportItemList::append(const ImportItemList &other)
{
    if (other.empty()) return;
    if (m_idBase.isNull()) m_idBase = QUuid::createUuid();
    const auto moved = [&](Ref ref) { return ref == ImportTextPool::kNull ? ref : m_texts.intern(other.m_texts.view(ref)); };
    // The other list's profiles, each looked up here once, when first met.
    std::vector<std::uint32_t> profiles(other.m_profiles.size(), kWhole - 1);
    for (std::size_t i = 0; i < other.m_rows.size(); ++i) {
        const Row &row = other.m_rows[i];
        std::uint32_t at = kWhole;
        if (row.profile != kWhole) {
            std::uint32_t &mine = profiles[row.profile];
            if (mine == kWhole - 1) {
                const Profile &p = other.m_profiles[row.profile];
                mine = profileIndexOf({moved(p.unit), moved(p.currency), p.taxRate, p.lowStock, p.taxable, p.tracked,
                                       p.active});
            }
            at = mine;
        }
        if (at == kWhole) {
            // Kept whole there, or past this list's bound of profiles: given
            // again as a record, its made-up id left behind.
            InventoryItem item = other[i];
            item.id = QString();
            push_back(item, row.carried);
            continue;
        }
        m_lastProfile = at;
        m_rows.push_back({moved(row.name), moved(row.sku), moved(row.category), moved(row.barcode), at, row.stock,
                          row.price, row.cost, row.carried});
    }
}

InventoryItem ImportItemList::operator[](std::size_t at) const
{
    const Row &row = m_rows[at];
    if (row.profile == kWhole) return m_whole[row.name];
    const Profile &profile = m_profiles[row.profile];
    InventoryItem p;
    p.id = madeUpId(at);
    p.name = m_texts.text(row.name);
    p.sku = m_texts.text(row.sku);
    p.category_id = m_texts.text(row.category);
    p.barcode = m_texts.text(row.barcode);
    p.unit = m_texts.text(profile.unit);
    p.currency = m_texts.text(profile.currency);
    p.tax_rate = profile.taxRate;
    p.low_stock_threshold = profile.lowStock;
    p.is_taxable = profile.taxable;
    p.track_inventory = profile.tracked;
    p.is_active = profile.active;
    p.stock_qty = row.stock;
    p.unit_price = row.price;
    p.cost_price = row.cost;
    return p;
}

QString ImportItemList::madeUpId(std::size_t at) const
{
    // The list's own random id with the row's number folded into its last
    // six bytes: distinct for every row, the version and variant bits untouched.
    QUuid id = m_idBase;
    for (int i = 0; i < 6; ++i) id.data4[7 - i] ^= static_cast<uchar>((std::uint64_t(at) >> (8 * i)) & 0xFF);
    return id.toString(QUuid::WithoutBraces);
}

void ImportItemList::truncate(std::size_t count)
{
    if (count >= m_rows.size()) return;
    std::size_t wholeKept = m_whole.size();
    for (std::size_t i = count; i < m_rows.size(); ++i)
        if (m_rows[i].profile == kWhole) wholeKept = std::min<std::size_t>(wholeKept, m_rows[i].name);
    m_rows.resize(count);
    m_whole.resize(wholeKept);
}

} // namespace solvanta
