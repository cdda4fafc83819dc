/*
 * Resolves category paths to ids: the constructor indexes the stored categories by path and by
 * unshared name, and idFor looks there before it makes what is missing. A category made joins the
 * same path index, so a later row with that path gets the same id and no second category.
 */
#include "data/stock/CategoryNames.h"

#include "records/CategoryPaths.h"
#include "vault/VaultCore.h"

namespace solvanta {

CategoryNames::CategoryNames(const std::vector<InventoryCategory> &stored, const QString &tenantId)
    : m_tenant(tenantId)
{
    const QHash<QString, QString> paths = categoryPathsById(stored);
    QSet<QString> sharedNames;
    for (const InventoryCategory &c : stored) {
        if (c.name.trimmed().isEmpty()) continue;
        const QString path = paths.value(c.id);
        // Where two stored categories have the same path, the first in `stored` keeps it.
        if (!m_ids.contains(path)) m_ids.insert(path, c.id);
        if (m_byName.contains(c.name)) sharedNames.insert(c.name);
        else m_byName.insert(c.name, c.id);
    }
    // Removed only after the loop: dropped at its second meeting, a name would be let in again by
    // a third category.
    for (const QString &name : sharedNames) m_byName.remove(name);
}

QString CategoryNames::make(const QString &name, const QString &parentId, const QString &path)
{
    InventoryCategory made;
    made.id = VaultCore::newUuid();
    made.tenant_id = m_tenant;
    made.name = name;
    made.parent_id = parentId;
    m_made.push_back(made);
    m_ids.insert(path, made.id);
    return made.id;
}

QString CategoryNames::idFor(const QString &path)
{
    if (path.trimmed().isEmpty()) return {};
    if (const auto found = m_ids.constFind(path); found != m_ids.constEnd()) return *found;
    const QStringList levels = categoryPathLevels(path);
    if (levels.size() == 1) {
        if (const auto named = m_byName.constFind(path); named != m_byName.constEnd()) return *named;
        return make(path, QString(), path);
    }
    // A level without a name would make a category no one can name: such a
    // text is the name of one category, as it stands.
    for (const QString &level : levels)
        if (level.trimmed().isEmpty()) return make(path, QString(), path);
    QString parentId, prefix;
    // With only "A" stored, "A › B › C" finds A, makes B under it, then C under B.
    for (const QString &level : levels) {
        prefix = prefix.isEmpty() ? level : prefix + kCategoryPathSeparator + level;
        const auto found = m_ids.constFind(prefix);
        parentId = found != m_ids.constEnd() ? *found : make(level, parentId, prefix);
    }
    return parentId;
}

} // namespace solvanta
