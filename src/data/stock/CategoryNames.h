// The categories an imported file names: by their paths, as the catalogue's
// export writes them ("Shirts › Small"). A path finds the business's stored
// category of exactly that path (letter case and edge blanks count: "drinks"
// is not "Drinks"), else each level missing below the last one found is made
// once under its parent, which the import writes with its products. A file
// of an older export named a subcategory by its name alone: such a name
// finds the one stored category of that name where only one has it.
#pragma once

#include "records/CatalogueRecords.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace solvanta {

class CategoryNames {
public:
    CategoryNames(const std::vector<InventoryCategory> &stored, const QString &tenantId);
    // The id of the category of this path; empty for a blank one.
    QString idFor(const QString &path);
    // The categories made for paths no stored one had, in the order met
    // (a parent before its subcategories).
    const std::vector<InventoryCategory> &made() const { return m_made; }

private:
    QString make(const QString &name, const QString &parentId, const QString &path);

    QString m_tenant;
    QHash<QString, QString> m_ids;     // by the exact path
    QHash<QString, QString> m_byName;  // stored categories by a name only one of them has
    std::vector<InventoryCategory> m_made;
};

} // namespace solvanta
