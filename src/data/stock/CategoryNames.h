// The categories an imported file names: by their names, as the catalogue's
// export writes them. A name finds the business's stored category of exactly
// that name (its letter case and edge blanks count: "drinks" is not "Drinks"),
// else one made for it once under that name, which the import writes with its
// products.
#pragma once

#include "records/CatalogueRecords.h"

#include <QHash>
#include <QString>

#include <vector>

namespace solvanta {

class CategoryNames {
public:
    CategoryNames(const std::vector<InventoryCategory> &stored, const QString &tenantId);
    // The id of the category of this name; empty for a blank name.
    QString idFor(const QString &name);
    // The categories made for names no stored one had, in the order met.
    const std::vector<InventoryCategory> &made() const { return m_made; }

private:
    QString m_tenant;
    QHash<QString, QString> m_ids; // by the exact name
    std::vector<InventoryCategory> m_made;
};

} // namespace solvanta
