// The names of a business's active products, one list for every product
// combo of every desk, over the catalogue's shared copy. It follows the copy
// (an import, a pull, a restore, an edit) in place, row by row.
#pragma once

#include "desks/engine/DeskNameList.h"

#include <memory>

namespace solvanta {

struct CatalogueSnapshot;

class DeskProductNames : public DeskNameList {
    Q_OBJECT
public:
    // The list of `tenantId`'s products for `vault`, made on first use and
    // kept with the vault; brought up to its copy of the catalogue first.
    static DeskProductNames *of(VaultDatabase *vault, const QString &tenantId);

    // Takes in the catalogue's copy as it stands now.
    void follow() override;

private:
    using DeskNameList::DeskNameList;

    std::shared_ptr<const CatalogueSnapshot> m_copy; // the copy the entries were taken from
};

} // namespace solvanta
