// What the catalogue models of the till and the inventory page share: their
// rows are the snapshot's active products in catalogue order, each row
// pointing into the snapshot it was built from (`item`, `at`), and the model
// lists the rows its filter accepts (`visible`, indexes into the rows).
//
// A new snapshot after a sale usually holds the same products in the same
// order: the model then keeps its rows, refreshes those whose product moved
// and tells the view about those rows alone; anything else rebuilds the rows.
#pragma once

#include "data/tables/CatalogueSnapshot.h"

#include <QAbstractItemModel>

#include <cstddef>
#include <vector>

namespace solvanta::catalogue_rows {

// Indexes of the snapshot's active products, in catalogue order.
inline std::vector<std::size_t> activeRows(const CatalogueSnapshot &snapshot)
{
    std::vector<std::size_t> active;
    active.reserve(snapshot.rows.size());
    for (std::size_t i = 0; i < snapshot.rows.size(); ++i)
        if (snapshot.rows[i].is_active) active.push_back(i);
    return active;
}

// Whether `active` names the same products in the same order as `rows`.
template <class Row>
bool sameProducts(const CatalogueSnapshot &next, const std::vector<std::size_t> &active,
                  const std::vector<Row> &rows)
{
    if (active.size() != rows.size()) return false;
    for (std::size_t i = 0; i < active.size(); ++i)
        if (next.rows[active[i]].id != rows[i].item->id) return false;
    return true;
}

// The rows the filter accepts, in row order.
template <class Row, class Accept> std::vector<int> listedRows(const std::vector<Row> &rows, Accept &&accepts)
{
    std::vector<int> listed;
    listed.reserve(rows.size());
    for (int i = 0; i < int(rows.size()); ++i)
        if (accepts(rows[std::size_t(i)])) listed.push_back(i);
    return listed;
}

// The product on listed row `shown`, or null past the list.
template <class Row>
const CatalogueItem *listedProduct(const std::vector<Row> &rows, const std::vector<int> &visible, int shown)
{
    if (shown < 0 || shown >= int(visible.size())) return nullptr;
    return rows[std::size_t(visible[std::size_t(shown)])].item;
}

// Tells the view that the rows `changed` (indexes into the rows) changed in
// every column; rows the filter does not list are skipped.
inline void announceChangedRows(QAbstractItemModel &model, std::size_t rowCount,
                                const std::vector<int> &visible, const std::vector<int> &changed, int columns)
{
    if (changed.empty()) return;
    std::vector<int> position(rowCount, -1);
    for (std::size_t v = 0; v < visible.size(); ++v)
        position[std::size_t(visible[v])] = int(v);
    for (const int r : changed) {
        const int shown = position[std::size_t(r)];
        if (shown >= 0) emit model.dataChanged(model.index(shown, 0), model.index(shown, columns - 1));
    }
}

} // namespace solvanta::catalogue_rows
