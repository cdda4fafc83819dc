// The industry module registry: every industry desk the hub can list, by the
// page that owns it, declared once as a table. What the hub shows of a module
// (its page text, accent colour and search text) is worked out from the table.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

namespace solvanta {

// One registry entry as the hub lists it.
struct IndustryModule {
    QString key;  // page prefix, '_', and the name of the page's desk builder
    QString code;
    QString title;
    QString sector;
    QString page; // "POS", "Inventory" or "Documents"
    QString accentColor;
    QString searchText; // code, title, sector, page and builder name, joined by spaces
    std::function<void()> launcher;
};

// One row of the table.
struct IndustryModuleRow {
    int position; // from 1, registry order
    const char *code;
    const char *key;
    const char *title;
    int sector; // index into industrySectorList()
};

// The 213 rows, in registry order.
std::span<const IndustryModuleRow> industryModuleTable();
// The eight sectors, in the hub's order.
const QStringList &industrySectorList();
QString industrySectorAccent(const QString &sector);
// "POS", "Inventory" or "Documents" for a key's prefix ("pos_", …); empty otherwise.
QString industryPageText(const QString &key);
// The permission menu key of the page that owns a module ("pos", "inventory", "documents").
QString industryPageKey(const QString &key);
// The key without its page prefix: the builder's name.
QString industryBuilderName(const QString &key);
// The entry of a row, without a launcher.
IndustryModule industryModuleOf(const IndustryModuleRow &row);

} // namespace solvanta
