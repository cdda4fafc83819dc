// What a staff PIN costs to check: one verification of a hash at the cost new hashes are made with,
// and whole sign-in attempts against a small vault with a known staff ID and a wrong PIN beside
// an unknown ID, which must cost the same.
#include "data/staff/StaffPinHash.h"
#include "data/VaultDatabase.h"
#include "data/staff/StaffSignIn.h"
#include "records/StaffRecords.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace solvanta;

namespace {

VaultDatabase *g_vault = nullptr;

void BM_StaffPinVerify(benchmark::State &state)
{
    const QString hash = makeStaffPinHash(QStringLiteral("2468"));
    for (auto _ : state)
        benchmark::DoNotOptimize(checkStaffPin(QStringLiteral("2468"), hash));
}

void BM_StaffPinHash(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makeStaffPinHash(QStringLiteral("2468")));
}

// One sign-in attempt with a wrong PIN; the lock is lifted between attempts, outside the timing.
void signInAttempts(benchmark::State &state, const QString &identifier)
{
    int attempt = 0;
    for (auto _ : state) {
        QString message;
        if (g_vault->authenticateStaffLogin(identifier, QStringLiteral("0000"), nullptr, nullptr, &message))
            state.SkipWithError("a wrong PIN signed in");
        if (++attempt % (kStaffSignInMaxFailures - 1) == 0) {
            state.PauseTiming();
            g_vault->unlockStaffSignIn(g_vault->currentTenantId(), QStringLiteral("m-bench"));
            state.ResumeTiming();
        }
    }
}

void BM_StaffSignIn_KnownIdWrongPin(benchmark::State &state)
{
    signInAttempts(state, QStringLiteral("EMP-0002"));
}

void BM_StaffSignIn_UnknownId(benchmark::State &state)
{
    signInAttempts(state, QStringLiteral("EMP-7777"));
}

BENCHMARK(BM_StaffPinVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaffPinHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaffSignIn_KnownIdWrongPin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaffSignIn_UnknownId)->Unit(benchmark::kMillisecond);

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
    StaffMember m;
    m.id = QStringLiteral("m-bench");
    m.tenant_id = vault.currentTenantId();
    m.name = QStringLiteral("Amina Otieno");
    m.employee_id = QStringLiteral("EMP-0002");
    m.login_password = QStringLiteral("2468");
    if (!vault.saveStaffMember(m, false)) {
        std::fprintf(stderr, "could not save the member\n");
        return 1;
    }
    g_vault = &vault;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_vault = nullptr;
    vault.close();
    return 0;
}
