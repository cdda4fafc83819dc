// Held sales of the till: parked under "pos_parked_carts_" + tenant id, most
// recently parked first, until the till resumes or discards them.
#pragma once

#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/TillHolds.h"

#include <vector>

namespace solvanta {

class ParkedCarts {
public:
    explicit ParkedCarts(const DataContext &ctx);
    // Stored order; entries without an id or a cart are left out.
    std::vector<ParkedCart> loadParkedCarts(const QString &tenantId);
    // Replaces the cart with the same id in place, or puts a new one first.
    // The caller's record is not changed.
    bool saveParkedCart(const QString &tenantId, const ParkedCart &cart, QString *error = nullptr);
    // Drops every cart with that id (an unknown id rewrites the same list).
    bool removeParkedCart(const QString &tenantId, const QString &cartId, QString *error = nullptr);

private:
    std::vector<ParkedCart> parkedCartsOf(const StoredCollection &loaded) const;

private:
    VaultCore &m_core;
    CollectionStore &m_store;
};

} // namespace solvanta
