#include "data/sales/ParkedCarts.h"

namespace solvanta {

ParkedCarts::ParkedCarts(const DataContext &ctx) : m_core(ctx.core), m_store(ctx.collections) {}

namespace {

constexpr CollectionRules<ParkedCart> kParkedCarts{.prefix = "pos_parked_carts_",
                                                   .label = "parked carts",
                                                   .createdAt = &ParkedCart::created_at,
                                                   .notify = false};

} // namespace

std::vector<ParkedCart> ParkedCarts::parkedCartsOf(const StoredCollection &loaded) const
{
    std::vector<ParkedCart> carts;
    carts.reserve(std::size_t(loaded.items.size()));
    for (const QJsonValue &v : loaded.items) {
        ParkedCart cart = readRecord<ParkedCart>(v.toObject());
        if (cart.id.isEmpty() || cart.cart_json.isEmpty()) continue;
        carts.push_back(std::move(cart));
    }
    return carts;
}

std::vector<ParkedCart> ParkedCarts::loadParkedCarts(const QString &tenantId)
{
    return parkedCartsOf(m_store.readCollectionList(kParkedCarts.prefix, tenantId, kParkedCarts.label));
}

bool ParkedCarts::saveParkedCart(const QString &tenantId, const ParkedCart &cart, QString *error)
{
    if (cart.cart_json.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("The cart to park is empty.");
        return false;
    }
    const StoredCollection loaded =
        m_store.readCollectionList(kParkedCarts.prefix, tenantId, kParkedCarts.label);
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    std::vector<ParkedCart> carts = parkedCartsOf(loaded);
    ParkedCart copy = cart;
    if (copy.id.isEmpty()) copy.id = VaultCore::newUuid();
    if (copy.created_at.isEmpty()) copy.created_at = m_core.nowIso();
    bool replaced = false;
    for (ParkedCart &c : carts) {
        if (c.id == copy.id) {
            c = copy;
            replaced = true;
            break;
        }
    }
    if (!replaced) carts.insert(carts.begin(), copy);
    return m_store.storeCollection(kParkedCarts, loaded, carts, error);
}

bool ParkedCarts::removeParkedCart(const QString &tenantId, const QString &cartId, QString *error)
{
    const StoredCollection loaded =
        m_store.readCollectionList(kParkedCarts.prefix, tenantId, kParkedCarts.label);
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    std::vector<ParkedCart> carts = parkedCartsOf(loaded);
    std::erase_if(carts, [&](const ParkedCart &c) { return c.id == cartId; });
    return m_store.storeCollection(kParkedCarts, loaded, carts, error);
}

} // namespace solvanta
