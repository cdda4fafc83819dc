// What a stock move that may name a variant reads of the product (whole, or
// as the catalogue's shared copy lists it): the
// variant itself, whether the choice fits the product, the stock the move
// starts from, and the name, cost and price the move's record carries. A
// product that keeps its stock per variant moves only the variant named, and
// values it at that variant's own figures where it has them.
#pragma once

#include "data/tables/InventoryTable.h"
#include "records/Products.h"

#include <QString>

namespace solvanta::variant_stock {

template <class Product> const ProductVariant *find(const Product &item, const QString &variantId)
{
    const QString id = variantId.trimmed();
    if (id.isEmpty()) return nullptr;
    for (const ProductVariant &v : item.variants)
        if (v.id == id) return &v;
    return nullptr;
}

// Empty when the choice fits: a product with variants needs one of its own
// named; a product without them moves its own stock whatever is named.
inline QString refusal(const InventoryItem &item, const QString &variantId)
{
    if (item.variants.isEmpty()) return {};
    if (variantId.trimmed().isEmpty()) return InventoryTable::variantStockRefusal(item);
    if (!find(item, variantId)) return InventoryTable::missingVariantRefusal(item, variantId.trimmed());
    return {};
}

// The stock a move starts from: the named variant's when the product keeps
// its stock per variant, else the product's own.
template <class Product> double stockOf(const Product &item, const QString &variantId)
{
    if (item.variants.isEmpty()) return item.stock_qty;
    const ProductVariant *v = find(item, variantId);
    return v ? v->stock_qty : 0;
}

// "T-Shirt (Small)" for a variant, the product's name otherwise.
template <class Product> QString label(const Product &item, const QString &variantId)
{
    const ProductVariant *v = find(item, variantId);
    return v ? item.name + QStringLiteral(" (") + v->name + QLatin1Char(')') : item.name;
}

// The variant's cost when it has one, else the product's.
template <class Product> double costOf(const Product &item, const QString &variantId)
{
    const ProductVariant *v = find(item, variantId);
    return v && v->cost_price > 0.001 ? v->cost_price : item.cost_price;
}

// The variant's selling price when it has one, else the product's.
template <class Product> double priceOf(const Product &item, const QString &variantId)
{
    const ProductVariant *v = find(item, variantId);
    return v && v->unit_price > 0 ? v->unit_price : item.unit_price;
}

template <class Product> QString skuOf(const Product &item, const QString &variantId)
{
    const ProductVariant *v = find(item, variantId);
    return v && !v->sku.isEmpty() ? v->sku : item.sku;
}

} // namespace solvanta::variant_stock
