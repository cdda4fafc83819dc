// What the workflow benchmarks share: a vault working in the bench's
// business, and a family's stored list of `size` records written at once,
// numbered as the desks number them, newest first.
#pragma once

#include "data/VaultDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

namespace solvanta::bench {

// Opens the vault at `path` with `tenant` as its signed-in business: the
// vault writes the rows and settings of that business only.
inline bool openWorkflowVault(VaultDatabase &vault, const QString &path, const QString &tenant, QString *error)
{
    if (!vault.open(path, error)) return false;
    TenantProfile profile = vault.loadTenantProfile();
    profile.id = tenant;
    vault.saveTenantProfile(profile);
    if (vault.currentTenantId() == tenant) return true;
    *error = QStringLiteral("the vault would not work in the business %1").arg(tenant);
    return false;
}

template <class T>
bool storeWorkflowFamily(VaultDatabase &vault, const QString &tenant, const char *prefix, T sample,
                         QString T::*reference, const char *format, int size)
{
    QJsonArray list;
    for (int i = size; i >= 1; --i) {
        sample.id = VaultDatabase::newUuid();
        sample.tenant_id = tenant;
        sample.*reference = QString::fromLatin1(format).arg(i, 4, 10, QLatin1Char('0'));
        sample.created_at = QStringLiteral("2026-01-01T08:00:00.000Z");
        list.append(sample.toJson());
    }
    return vault.writeSecureValue(QString::fromLatin1(prefix) + tenant,
                                  QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

// The benchmarks' main: a vault in a temporary folder working in `tenant`,
// its families stored by `store`, `current` pointing at it while the
// benchmarks run.
template <class Store>
int runWorkflowBenchmarks(int argc, char **argv, const QString &tenant, VaultDatabase *&current, Store store)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    VaultDatabase vault;
    QString error;
    if (!folder.isValid() || !openWorkflowVault(vault, folder.filePath(QStringLiteral("vault")), tenant, &error)) {
        std::fprintf(stderr, "could not open a vault: %s\n", qPrintable(error));
        return 1;
    }
    if (!store(vault)) {
        std::fprintf(stderr, "could not store the families\n");
        return 1;
    }
    current = &vault;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    vault.close();
    return 0;
}

} // namespace solvanta::bench
