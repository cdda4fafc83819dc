// While one lives on a thread, the costing of a document's sold lines reads
// each product of its vault once instead of once per line. For a restore,
// which writes its documents after all of its products and changes no
// product's cost, recipe or variants between them; the stock a document
// moves is no part of a line's cost.
#pragma once

#include "records/Products.h"

#include <QHash>
#include <QString>

#include <optional>

namespace solvanta {

class VaultCore;

class ProductCostsReadOnce {
public:
    explicit ProductCostsReadOnce(const VaultCore &core) : m_core(core), m_previous(current()) { current() = this; }
    ~ProductCostsReadOnce() { current() = m_previous; }
    ProductCostsReadOnce(const ProductCostsReadOnce &) = delete;
    ProductCostsReadOnce &operator=(const ProductCostsReadOnce &) = delete;

    // The one held on this thread for `core`, or null.
    static ProductCostsReadOnce *onThisThread(const VaultCore &core)
    {
        ProductCostsReadOnce *held = current();
        return held && &held->m_core == &core ? held : nullptr;
    }

    // What was read of the product before; null when it was not read yet.
    const std::optional<InventoryItem> *find(const QString &tenantId, const QString &itemId) const
    {
        const auto it = m_products.constFind(key(tenantId, itemId));
        return it == m_products.constEnd() ? nullptr : &it.value();
    }
    void keep(const QString &tenantId, const QString &itemId, const std::optional<InventoryItem> &product)
    {
        m_products.insert(key(tenantId, itemId), product);
    }

private:
    static ProductCostsReadOnce *&current()
    {
        static thread_local ProductCostsReadOnce *held = nullptr;
        return held;
    }
    static QString key(const QString &tenantId, const QString &itemId)
    {
        return tenantId + QLatin1Char('\n') + itemId;
    }

    const VaultCore &m_core;
    ProductCostsReadOnce *m_previous;
    QHash<QString, std::optional<InventoryItem>> m_products; // what was read, by business and product
};

} // namespace solvanta
