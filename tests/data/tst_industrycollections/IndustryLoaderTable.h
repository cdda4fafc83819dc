// Every industry family's loader, with what it returns written back to JSON,
// so one test can run every loader alike. The table is built in a few units
// (one per four groups) to keep each of them light to compile.
#pragma once

#include "data/VaultDatabase.h"

#include <QJsonObject>
#include <QList>

#include <span>

namespace solvanta::test {

struct IndustryLoader {
    const char *family;
    const char *prefix;
    QList<QJsonObject> (*load)(VaultDatabase &vault, const QString &tenantId);
};

std::span<const IndustryLoader> industryLoaders01to04();
std::span<const IndustryLoader> industryLoaders05to08();
std::span<const IndustryLoader> industryLoaders09to12();
std::span<const IndustryLoader> industryLoaders13to16();

#define SOLVANTA_TEST_INDUSTRY_LOADER(T, loadName)                                                           \
    IndustryLoader{#T, industryCollection<T>.prefix, [](VaultDatabase &vault, const QString &tenantId) {     \
                       QList<QJsonObject> out;                                                               \
                       for (const T &record : vault.loadName(tenantId))                                      \
                           out << record.toJson();                                                           \
                       return out;                                                                           \
                   }},

} // namespace solvanta::test
