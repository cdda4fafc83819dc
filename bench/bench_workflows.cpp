// What one industry workflow action costs on a family that already holds
// 5,000 records: the list read and decrypted, the record filled and numbered,
// the document, audit row and whole list written, and the commit. The list
// grows by one record per iteration. The rent roll bills 2,000 units a month.
#include "WorkflowBenchKit.h"
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/FinanceModules.h"
#include "records/industry/AdvertisingSpotCampaign.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "records/industry/DiagnosticLabSpecimen.h"
#include "records/industry/FisheryCatchLanding.h"
#include "records/industry/PrepaidSubmeterVend.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "records/industry/SignageLedFabOrder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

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
    // A report is released once: each iteration releases the next one not
    // released yet, from the middle of the family on (a run of the bench
    // releases far fewer than half of them).
    std::vector<QString> ids;
    for (const DiagnosticLabSpecimen &specimen : g_vault->loadDiagnosticLabSpecimens(kTenant))
        if (specimen.status != QLatin1String("released_signed")) ids.push_back(specimen.id);
    std::size_t next = ids.size() / 2;
    for (auto _ : state) {
        if (next >= ids.size()) {
            state.SkipWithError("every report of the family is released");
            break;
        }
        QString error;
        if (!g_vault->releaseDiagnosticLabReport(kTenant, ids[next++], 5.4, QStringLiteral("Dr. Otieno"), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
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

// An instalment of one loan among 5,000: the interest and principal worked
// out, the principal journal and the interest expense posted, the list
// written, all in one commit.
void BM_LoanInstalmentOnFamilyOf5000(benchmark::State &state)
{
    // A loan is repaid in a few instalments: each iteration repays the next loan of the family.
    std::vector<QString> ids;
    for (const auto &loan : g_vault->loadBusinessLoanFacilities(kTenant))
        ids.push_back(loan.id);
    std::size_t next = 0;
    for (auto _ : state) {
        QString error;
        if (!g_vault->repayBusinessLoanInstallment(kTenant, ids[next++ % ids.size()], QStringLiteral("M-Pesa"), nullptr,
                                                   nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A passbook entry after 5,000 others: the whole passbook replayed for the
// pool and the member's balances before the entry is stored.
void BM_ChamaEntryOnPassbookOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        ChamaWelfareLedgerEntry entry;
        entry.member_name = QStringLiteral("Akinyi");
        entry.amount = 500;
        QString error;
        if (!g_vault->recordChamaWelfareLedgerEntry(kTenant, entry, &error)) state.SkipWithError(qPrintable(error));
    }
}

// The month's rent roll over 2,000 units: 2,000 invoices and the list in one
// scope, one change signal. Each iteration bills the next month.
void BM_RentRollOver2000Units(benchmark::State &state)
{
    int month = 0;
    for (auto _ : state) {
        const QString label = QDate(2030, 1, 1).addMonths(month++).toString(QStringLiteral("yyyy-MM"));
        int invoices = 0;
        QString error;
        if (!g_vault->billPropertyRentRoll(kTenant, label, &invoices, nullptr, &error) || invoices != 2000)
            state.SkipWithError(error.isEmpty() ? "not every unit was billed" : qPrintable(error));
    }
}

// A catch landing after 5,000 others: the fisherman's payout expense and a
// new fillet product (into the inventory's cache, no catalogue reload), the
// record and the whole list, in one commit.
void BM_FishLandingOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        FisheryCatchLanding landing;
        landing.boat_or_fisherman_name = QStringLiteral("MV Baraka");
        QString error;
        if (!g_vault->recordFisheryCatchLanding(kTenant, landing, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A campaign billed among 5,000 (each iteration bills the next one): found,
// gated, invoiced and the list written back in place.
void BM_CampaignBillingOnFamilyOf5000(benchmark::State &state)
{
    std::vector<QString> ids;
    for (const auto &c : g_vault->loadAdvertisingSpotCampaigns(kTenant))
        ids.push_back(c.id);
    std::size_t next = 0;
    for (auto _ : state) {
        QString error;
        if (!g_vault->billAdvertisingSpotCampaign(kTenant, ids[next++ % ids.size()], 20, 0, true, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// A prepaid vend after 5,000 others: the keyed token, the receipt and the list.
void BM_MeterVendOnFamilyOf5000(benchmark::State &state)
{
    for (auto _ : state) {
        PrepaidSubmeterVend vend;
        vend.meter_serial_number = QStringLiteral("STS-3728-9901");
        vend.tenant_or_unit_name = QStringLiteral("Unit B4");
        QString error;
        if (!g_vault->recordPrepaidSubmeterVend(kTenant, vend, QStringLiteral("M-Pesa"), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}

BENCHMARK(BM_ListReadOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWriteOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedJobOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabReleaseOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoanInstalmentOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChamaEntryOnPassbookOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishLandingOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CampaignBillingOnFamilyOf5000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_MeterVendOnFamilyOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RentRollOver2000Units)->Unit(benchmark::kMillisecond)->Iterations(3);

template <class T> bool storeFamily(VaultDatabase &vault, const char *prefix, T sample, QString T::*reference,
                                    const char *format, int size = kFamilySize)
{
    return bench::storeWorkflowFamily(vault, kTenant, prefix, sample, reference, format, size);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    VaultDatabase vault;
    QString error;
    if (!folder.isValid() || !bench::openWorkflowVault(vault, folder.filePath(QStringLiteral("vault")), kTenant, &error)) {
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
    // Loans of fifty years (each iteration repays the next one), a passbook
    // with money in the pool, and the rent roll's units.
    BusinessLoanFacility loan;
    loan.lender_name = QStringLiteral("Equity Bank");
    loan.principal_amount = 900000000;
    loan.annual_interest_rate_percent = 14;
    loan.tenor_months = 600;
    ChamaWelfareLedgerEntry saving;
    saving.member_name = QStringLiteral("Member");
    saving.amount = 1000;
    PropertyLeaseUnit unit;
    unit.unit_label = QStringLiteral("Shop");
    unit.lessee_tenant_name = QStringLiteral("Lessee Ltd");
    unit.monthly_base_rent = 25000;
    unit.monthly_cam_service_charge = 3500;
    if (!storeFamily(vault, "business_loan_facilities_", loan, &BusinessLoanFacility::loan_number, "FIN-LOAN-%1") ||
        !storeFamily(vault, "chama_welfare_ledger_", saving, &ChamaWelfareLedgerEntry::entry_number, "CHM-SAV-%1") ||
        !storeFamily(vault, "property_lease_units_", unit, &PropertyLeaseUnit::unit_code, "PRP-RNT-%1", 2000)) {
        std::fprintf(stderr, "could not store the money families\n");
        return 1;
    }
    // Landings, campaigns booked and not yet billed, and vends.
    FisheryCatchLanding landing;
    landing.boat_or_fisherman_name = QStringLiteral("MV Baraka");
    AdvertisingSpotCampaign campaign;
    campaign.advertiser_agency_name = QStringLiteral("Scanad");
    PrepaidSubmeterVend vend;
    vend.meter_serial_number = QStringLiteral("STS-3728-9901");
    vend.tenant_or_unit_name = QStringLiteral("Unit B4");
    if (!storeFamily(vault, "fishery_catch_landings_", landing, &FisheryCatchLanding::landing_number, "FSH-LND-%1") ||
        !storeFamily(vault, "advertising_spot_campaigns_", campaign, &AdvertisingSpotCampaign::campaign_number,
                     "ADV-SPT-%1") ||
        !storeFamily(vault, "prepaid_submeter_vends_", vend, &PrepaidSubmeterVend::vend_number, "KWH-VND-%1")) {
        std::fprintf(stderr, "could not store the contract and intake families\n");
        return 1;
    }
    g_vault = &vault;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_vault = nullptr;
    vault.close();
    return 0;
}
