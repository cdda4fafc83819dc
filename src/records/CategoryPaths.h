// A category as a file names it: its full path from the top, each level's
// name as stored, joined by " › " ("Shirts › Small"). Two subcategories of
// the same name under different parents are told apart by it, in the shop
// they came from and in a fresh one.
#pragma once

#include "records/CatalogueRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

// What separates the levels of a path.
inline const QString kCategoryPathSeparator = QStringLiteral(" \u203A ");

// The path of `category` among `categories`: up through the parents the list
// holds (a lost parent or a cycle ends the climb), top first.
QString categoryPath(const InventoryCategory &category, const std::vector<InventoryCategory> &categories);
// Every category's path, by its id.
QHash<QString, QString> categoryPathsById(const std::vector<InventoryCategory> &categories);
// A path's level names, top first.
QStringList categoryPathLevels(const QString &path);

} // namespace solvanta
