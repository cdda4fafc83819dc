#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

class VaultCore;

// One industry desk that a business type adds to the menus and the quick launcher.
struct BusinessModule {
    QString id; // module key, unique across the catalogue; the shell opens desks by it
    QString title;
    QString description;
    int iconCodePoint = 0;
    QString pageKey; // permission menu key of the hosting page: "pos", "inventory", "documents"
};

// A business type (module pack) that the workspace can switch on.
struct BusinessType {
    QString id; // the value kept in "active_business_modules"
    QString title;
    QString shortTitle;
    QString badge;
    QString description;
    QString accentColor; // "#RRGGBB"
    int iconCodePoint = 0;
    bool recommended = false;
    std::vector<BusinessModule> modules;
};

// The ten business types in display order, "general" first; built once, never changed.
const std::vector<BusinessType> &businessTypeCatalog();

// The catalogue entry with exactly this id (case-sensitive, untrimmed), or null.
const BusinessType *findBusinessType(const QString &typeId);

// Settings of the workspace. Every function accepts a null or closed vault: getters then
// give their defaults and setters do nothing. Nothing is cached; each call reads the vault.
// A setter returns false when nothing was stored (no open vault, an unknown type id, or the
// vault refused the write), so the screen that called it can say so.
bool enterpriseVerticalsEnabled(VaultCore *vault);
bool setEnterpriseVerticalsEnabled(VaultCore *vault, bool enabled);
QStringList activeBusinessModules(VaultCore *vault);
bool setActiveBusinessModules(VaultCore *vault, const QStringList &typeIds);
bool setBusinessModuleActive(VaultCore *vault, const QString &typeId, bool active);
bool isBusinessModuleActive(VaultCore *vault, const QString &typeId);
QString activeBusinessModulesLabel(VaultCore *vault);
std::vector<BusinessModule> activePackModules(VaultCore *vault);

} // namespace solvanta
