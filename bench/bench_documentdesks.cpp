// The documents page's billing desks over the reference shop (200,000
// documents) with 5,000 records in each desk's family, built offscreen with
// their real widgets: the page's refresh after a desk issued an invoice (only
// the new document read), a desk's intake to its table and the archive
// back, a desk's second step the same way, and opening a desk.
#include "DeskBenchKit.h"
#include "BenchPageKit.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"
#include "records/Documents.h"
#include "records/industry/CitBagManifest.h"
#include "records/industry/EwasteItadManifest.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kRecords = 5000;
ReferenceShop *g_shop = nullptr;
DocumentsPage *g_page = nullptr;
NoQuestions g_questions;

// Each family once, newest first, as the desks would have stored them.
bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    std::vector<EwasteItadManifest> manifests;
    std::vector<CitBagManifest> bags;
    for (int i = kRecords; i >= 1; --i) {
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        EwasteItadManifest m;
        m.id = QStringLiteral("ew-%1").arg(i);
        m.tenant_id = tenant;
        m.manifest_number = QStringLiteral("EWS-ITD-") + number;
        m.corporate_client_name = QStringLiteral("Corporate Client %1").arg(i);
        m.nist_data_wipe_cert_ref = QStringLiteral("NIST-800-88-WIPE-2026");
        m.nema_ewaste_permit_cleared = true;
        m.invoice_doc_number = QStringLiteral("INV-EW-%1").arg(i);
        manifests.push_back(m);
        CitBagManifest b;
        b.id = QStringLiteral("cit-%1").arg(i);
        b.tenant_id = tenant;
        b.manifest_number = QStringLiteral("CIT-BAG-") + number;
        b.client_branch_name = QStringLiteral("Branch %1").arg(i);
        b.tamper_seal_serial = QStringLiteral("SEAL-%1").arg(i);
        // A quarter already verified; the rest wait at the vault.
        if (i % 4 == 0) {
            b.status = QStringLiteral("vault_verified_billed");
            b.invoice_doc_number = QStringLiteral("INV-CIT-%1").arg(i);
        }
        bags.push_back(b);
    }
    return storeDeskFamily(vault, "ewaste_itad_manifests_", manifests) && storeDeskFamily(vault, "cit_bag_manifests_", bags);
}

std::unique_ptr<DeskDialog> shownDesk(const char *name)
{
    auto desk = std::make_unique<DeskDialog>(g_page, g_shop->vault.get(), *declaredDesk(QLatin1String(name)),
                                             &g_questions);
    desk->resize(1100, 720);
    desk->show();
    QApplication::processEvents();
    return desk;
}

// A desk's invoice written, then what the page does about it: the documents
// that moved read and put in place, the cards and the table repainted.
void BM_DocumentsRefreshAfterDeskInvoice(benchmark::State &state)
{
    const DeskSpec &spec = *declaredDesk(QStringLiteral("ewaste_itad_manifests"));
    DeskScope scope;
    scope.tenantId = g_shop->tenant;
    scope.currency = QStringLiteral("KES");
    scope.today = g_shop->vault->today();
    DeskForm form;
    // The desk's inputs in their order: client, wipe certificate, weight,
    // permit, asset lot, fee a kilogram.
    form.values = {QStringLiteral("Bench Client"), QStringLiteral("NIST-800-88-WIPE-2026"), 320.0, QStringLiteral("true"),
                   QStringLiteral("40x Retired Laptops & 6x Rack Servers"), 140.0};
    g_page->refresh();
    for (auto _ : state) {
        state.PauseTiming();
        DeskReply reply;
        {
            const QSignalBlocker quiet(g_shop->vault.get());
            reply = spec.binding->submit(*g_shop->vault, scope, form);
        }
        if (!reply.ok || reply.documentId.isEmpty()) {
            state.SkipWithError(qPrintable(reply.message));
            break;
        }
        state.ResumeTiming();
        g_page->refresh();
        g_page->table()->viewport()->repaint();
    }
    state.counters["documents"] = double(g_shop->vault->archiveFigures(g_shop->tenant).count);
}

// The whole intake as the operator sees it: the workflow's write, the desk's
// table read again and painted, the archive brought up to date.
void BM_DeskIntakeToArchive(benchmark::State &state)
{
    const auto desk = shownDesk("ewaste_itad_manifests");
    auto *client = qobject_cast<QLineEdit *>(desk->input(QStringLiteral("client")));
    // What the desk's gate asks before it certifies: the wipe certificate
    // typed in and the e-waste permit marked cleared.
    auto *cert = qobject_cast<QLineEdit *>(desk->input(QStringLiteral("cert")));
    auto *gate = qobject_cast<QComboBox *>(desk->input(QStringLiteral("gate")));
    const int cleared = gate ? gate->findData(QStringLiteral("true")) : -1;
    if (!client || !cert || cleared < 0) {
        state.SkipWithError("the intake desk has no client, certificate or cleared permit to fill in");
        return;
    }
    cert->setText(QStringLiteral("NIST-800-88-WIPE-2026"));
    gate->setCurrentIndex(cleared);
    int i = 0;
    for (auto _ : state) {
        client->setText(QStringLiteral("Bench Intake %1").arg(++i));
        const DeskReply reply = desk->submit();
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        desk->table()->viewport()->repaint();
        g_page->table()->viewport()->repaint();
    }
}

// A row's second step (the vault count passed as asked), to the desk's
// table and the archive back.
void BM_DeskSecondStepToArchive(benchmark::State &state)
{
    const auto desk = shownDesk("cash_in_transit_manifests");
    const DeskSpec &spec = desk->spec();
    int row = 0;
    for (auto _ : state) {
        const DeskRows *rows = desk->model()->rows();
        while (row < rows->count && !(rows->actionMask[size_t(row)] & 1u))
            ++row;
        if (row >= rows->count) {
            state.SkipWithError("no bag left to verify");
            break;
        }
        DeskForm answers;
        const auto &bag = static_cast<const DeskRowsOf<CitBagManifest> &>(*rows).records[size_t(row)];
        answers.values = {bag.declared_cash_amount, QStringLiteral("Vault Officer W. Mutua")};
        const DeskReply reply = spec.binding->act(*g_shop->vault, desk->scope(), *rows, row, 0, answers);
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        desk->reload();
        g_page->refresh();
        desk->table()->viewport()->repaint();
        g_page->table()->viewport()->repaint();
    }
}

void BM_DocumentDeskOpen(benchmark::State &state)
{
    const DeskSpec &spec = *declaredDesk(QStringLiteral("ewaste_itad_manifests"));
    for (auto _ : state) {
        DeskDialog desk(g_page, g_shop->vault.get(), spec, &g_questions);
        desk.resize(1100, 720);
        desk.show();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
    }
}

} // namespace

BENCHMARK(BM_DocumentsRefreshAfterDeskInvoice)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeskIntakeToArchive)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeskSecondStepToArchive)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DocumentDeskOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-documentdesks"));
    g_shop = &shop;
    if (!seed(*shop.vault)) {
        std::fprintf(stderr, "the desk families could not be seeded\n");
        return 1;
    }
    {
        DocumentsPage page(shop.vault.get(), nullptr);
        page.setQuestions(&g_questions);
        page.resize(1500, 900);
        page.show();
        page.refresh();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
