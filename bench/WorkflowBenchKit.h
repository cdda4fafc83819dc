// What the workflow benchmarks share: a family's stored list of `size`
// records written at once, numbered as the desks number them, newest first.
#pragma once

#include "data/VaultDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

namespace solvanta::bench {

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

// The benchmarks' main: a vault in a temporary folder, its families stored by
// `store`, `current` pointing at it while the benchmarks run.
template <class Store> int runWorkflowBenchmarks(int argc, char **argv, VaultDatabase *&current, Store store)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    VaultDatabase vault;
    QString error;
    if (!folder.isValid() || !vault.open(folder.filePath(QStringLiteral("vault")), &error)) {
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
