#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace solvanta {

// Levels are carried as plain ints in maps and JSON; the enumerators name them.
enum AccessLevel : int { Locked = 0, ViewOnly = 1, FullAccess = 2 };

struct PermissionDefinition {
    QString key;
    QString parentKey; // menu key of a submenu; empty for a menu
    QString title;
    QString description;
    bool isMenu = false;
};

// Permission key -> level. A key the map does not hold reads Full Access.
using PermissionMap = QMap<QString, int>;

QString accessLevelName(int level);

// The fixed catalogue: each menu directly followed by its submenus.
const QList<PermissionDefinition> &permissionCatalog();
// Definition of a catalogue key, or null for a key outside the catalogue.
const PermissionDefinition *findPermissionDefinition(const QString &key);
QList<PermissionDefinition> submenuDefinitions(const QString &menuKey);

int permissionLevel(const PermissionMap &map, const QString &key);
void setPermissionLevel(PermissionMap &map, const QString &key, int level, bool cascade);
void setAllPermissionLevels(PermissionMap &map, int level);
PermissionMap uniformPermissionMap(int level);
PermissionMap fullAccessPermissionMap();

} // namespace solvanta
