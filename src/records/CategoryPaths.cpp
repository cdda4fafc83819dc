/*
 * Builds category paths by climbing parent_id links through a temporary id index, and splits them
 * back into levels.
 */
#include "records/CategoryPaths.h"

#include <QSet>

namespace solvanta {

namespace {

QString pathIn(const InventoryCategory &category, const QHash<QString, const InventoryCategory *> &byId)
{
    QStringList levels{category.name};
    // Starting with the category's own id ends a cycle before a name repeats: if A and B are each
    // other's parent, A's path is "B › A".
    QSet<QString> seen{category.id};
    for (QString parent = category.parent_id; !parent.trimmed().isEmpty();) {
        const InventoryCategory *up = byId.value(parent);
        if (!up || seen.contains(up->id)) break;
        seen.insert(up->id);
        levels.prepend(up->name);
        parent = up->parent_id;
    }
    return levels.join(kCategoryPathSeparator);
}

// The pointers lead into the caller's vector, which must stay alive and unchanged while the index
// is used. For duplicate ids the last entry wins.
QHash<QString, const InventoryCategory *> indexById(const std::vector<InventoryCategory> &categories)
{
    QHash<QString, const InventoryCategory *> byId;
    byId.reserve(qsizetype(categories.size()));
    for (const InventoryCategory &c : categories) byId.insert(c.id, &c);
    return byId;
}

} // namespace

QString categoryPath(const InventoryCategory &category, const std::vector<InventoryCategory> &categories)
{
    return pathIn(category, indexById(categories));
}

QHash<QString, QString> categoryPathsById(const std::vector<InventoryCategory> &categories)
{
    const QHash<QString, const InventoryCategory *> byId = indexById(categories);
    QHash<QString, QString> paths;
    paths.reserve(qsizetype(categories.size()));
    for (const InventoryCategory &c : categories) paths.insert(c.id, pathIn(c, byId));
    return paths;
}

// An empty path gives one empty name, not an empty list.
QStringList categoryPathLevels(const QString &path) { return path.split(kCategoryPathSeparator); }

} // namespace solvanta
