// What one industry workflow action costs on a family that already holds
// 5,000 records: the list read and decrypted, the record filled and numbered,
// the document, audit row and whole list written, and the commit. The list
// grows by one record per iteration.
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/industry/DiagnosticLabSpecimen.h"
#include "records/industry/SignageLedFabOrder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace solvanta;

namespace {

constexpr int kFamilySize = 5000;
VaultDatabase *g_vault = nullptr;
const QString kTenant = QStringLiteral("bench-tenant");

SignageLedFabOrder signageJob()
{
    SignageLedFabOrder job;
    job.brand_or_client_name = QStringLiteral("Acme Signs");
    job.sign_type_and_location = QStringLiteral("Rooftop sign");
    job.structural_wind_and_elec_signed = true;
    job.engineer_cert_ref = QStringLiteral("ENG-77");
    return job;
}

void BM_GatedJobOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        SignageLedFabOrder job = signageJob();
        QString error;
        if (!g_vault->recordSignageLedFabOrder(kTenant, job, true, QString(), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_LabReleaseOnFamilyOf5000(benchmark::State &state)
{
    const QString id = g_vault->loadDiagnosticLabSpecimens(kTenant).at(kFamilySize / 2).id;
    for (auto _ : state) {
        QString error;
        if (!g_vault->releaseDiagnosticLabReport(kTenant, id, 5.4, QStringLiteral("Dr. Otieno"), &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The floor under every action: the family's stored list read (decrypted and
// parsed) and written back whole (serialised, sealed and committed), with no
// workflow around it.
void BM_ListReadOf5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_vault->loadDiagnosticLabSpecimens(kTenant).size());
}

void BM_ListWriteOf5000(benchmark::State &state)
{
    const QString key = QStringLiteral("diagnostic_lab_specimens_") + kTenant;
    const QString text = g_vault->readSecureValue(key);
    for (auto _ : state)
        if (!g_vault->writeSecureValue(key, text)) state.SkipWithError("the list was not written");
}

BENCHMARK(BM_ListReadOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWriteOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedJobOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabReleaseOnFamilyOf5000)->Unit(benchmark::kMillisecond);

template <class T> bool storeFamily(VaultDatabase &vault, const char *prefix, T sample, QString T::*reference,
                                    const char *format)
{
    QJsonArray list;
    for (int i = kFamilySize; i >= 1; --i) {
        sample.id = VaultDatabase::newUuid();
        sample.tenant_id = kTenant;
        sample.*reference = QString::fromLatin1(format).arg(i, 4, 10, QLatin1Char('0'));
        sample.created_at = QStringLiteral("2026-01-01T08:00:00.000Z");
        list.append(sample.toJson());
    }
    return vault.writeSecureValue(QString::fromLatin1(prefix) + kTenant,
                                  QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

} // namespace

int main(int argc, char **argv)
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
    DiagnosticLabSpecimen specimen;
    specimen.patient_name = QStringLiteral("Jane Wanjiru");
    if (!storeFamily(vault, "signage_led_fab_orders_", signageJob(), &SignageLedFabOrder::sign_order_number,
                     "SGN-LED-%1") ||
        !storeFamily(vault, "diagnostic_lab_specimens_", specimen, &DiagnosticLabSpecimen::specimen_barcode,
                     "LAB-SPC-%1")) {
        std::fprintf(stderr, "could not store the families\n");
        return 1;
    }
    g_vault = &vault;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_vault = nullptr;
    vault.close();
    return 0;
}
