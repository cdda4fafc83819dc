#include "data/sales/ParkedCarts.h"

#include <algorithm>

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
    ParkedCart copy = cart;
    if (copy.id.isEmpty()) copy.id = VaultCore::newUuid();
    return m_store.editCollection(
        kParkedCarts, tenantId,
        [&](std::vector<ParkedCart> &carts, const ScopedCollection &loaded, QString *) {
            carts = parkedCartsOf(loaded);
            if (copy.created_at.isEmpty()) copy.created_at = m_core.nowIso();
            const auto same = std::find_if(carts.begin(), carts.end(),
                                           [&](const ParkedCart &c) { return c.id == copy.id; });
            if (same != carts.end())
                *same = copy;
            else
                carts.insert(carts.begin(), copy);
            return true;
        },
        error);
}

bool ParkedCarts::removeParkedCart(const QString &tenantId, const QString &cartId, QString *error)
{
    return m_store.editCollection(
        kParkedCarts, tenantId,
        [&](std::vector<ParkedCart> &carts, const ScopedCollection &loaded, QString *) {
            carts = parkedCartsOf(loaded);
            std::erase_if(carts, [&](const ParkedCart &c) { return c.id == cartId; });
            return true;
        },
        error);
}

} // namespace solvanta
