// The settings page over the reference shop, built offscreen with its real
// widgets and services: building the page, switching sections, a keystroke in
// the module search and in the fiscal PIN (the payload preview), the save
// pass (one write, one dataChanged), and the page still painting while the
// stand-in on 127.0.0.1 holds a gateway check for 5 s.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "FreshVault.h"
#include "StandinGateway.h"
#include "StandinProcess.h"

#include "pages/settings/SettingsPage.h"
#include "services/cloud/ApiClient.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Navigation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
NoQuestions g_questions;

struct Services {
    explicit Services(VaultDatabase *vault)
        : api(vault), hardware(vault), gateway(vault, &api), fiscal(vault, &api, &hardware)
    {
        hardware.setDeviceRoot(root.path());
        hardware.setLanProbeTargets({}, 9);
    }
    QTemporaryDir root;
    ApiClient api;
    HardwareManager hardware;
    IntegrationGateway gateway;
    FiscalDeviceManager fiscal;
};
std::unique_ptr<Services> g_services;

std::unique_ptr<SettingsPage> makePage()
{
    auto page = std::make_unique<SettingsPage>(g_shop->vault.get(), &g_services->api, &g_services->hardware,
                                               &g_services->gateway, &g_services->fiscal);
    page->setQuestions(&g_questions);
    page->resize(1440, 900);
    return page;
}

QLineEdit *fieldByPlaceholder(QWidget *page, const QString &start)
{
    for (QLineEdit *edit : page->findChildren<QLineEdit *>())
        if (edit->placeholderText().startsWith(start)) return edit;
    return nullptr;
}

void BM_SettingsPageBuild(benchmark::State &state)
{
    for (auto _ : state) {
        auto page = makePage();
        page->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsPageBuild)->Unit(benchmark::kMillisecond);

void BM_SettingsSectionSwitch(benchmark::State &state)
{
    auto page = makePage();
    page->show();
    QApplication::processEvents();
    int section = 0;
    for (auto _ : state) {
        section = (section + 1) % SettingsPage::SectionCount;
        page->showSection(section);
        page->repaint();
    }
}
BENCHMARK(BM_SettingsSectionSwitch)->Unit(benchmark::kMillisecond);

void BM_ModuleSearchKeystroke(benchmark::State &state)
{
    auto page = makePage();
    page->show();
    page->showModulesSection();
    QApplication::processEvents();
    QLineEdit *search = fieldByPlaceholder(page.get(), QStringLiteral("Live search business modules"));
    bool add = true;
    for (auto _ : state) {
        if (add)
            typeKey(search, Qt::Key_A, QStringLiteral("a"));
        else
            typeKey(search, Qt::Key_Backspace, QString());
        add = !add;
        page->repaint();
    }
}
BENCHMARK(BM_ModuleSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_FiscalPreviewKeystroke(benchmark::State &state)
{
    auto page = makePage();
    page->show();
    page->showTaxSection();
    QApplication::processEvents();
    QLineEdit *pin = fieldByPlaceholder(page.get(), QStringLiteral("e.g. P051234567X"));
    bool add = true;
    for (auto _ : state) {
        if (add)
            typeKey(pin, Qt::Key_P, QStringLiteral("p"));
        else
            typeKey(pin, Qt::Key_Backspace, QString());
        add = !add;
    }
}
BENCHMARK(BM_FiscalPreviewKeystroke)->Unit(benchmark::kMicrosecond);

void BM_SettingsSavePass(benchmark::State &state)
{
    auto page = makePage();
    page->show();
    QApplication::processEvents();
    int changed = 0;
    const QMetaObject::Connection counting =
        QObject::connect(g_shop->vault.get(), &VaultDatabase::dataChanged, [&changed] { ++changed; });
    for (auto _ : state) page->saveButton()->click();
    QObject::disconnect(counting);
    if (!page->lastSaveSucceeded()) state.SkipWithError(qPrintable(page->lastSaveMessage()));
    state.counters["dataChanged_per_save"] = benchmark::Counter(double(changed) / double(state.iterations()));
}
BENCHMARK(BM_SettingsSavePass)->Unit(benchmark::kMillisecond);

// With the stand-in holding Paystack's answer for 5 s, a 0 ms timer started
// right after "Verify" is pressed must still fire at once.
void BM_PagePaintsWhileGatewayWaits(benchmark::State &state)
{
    test::StandinProcess standin;
    if (!standin.start()) {
        state.SkipWithError(qPrintable(standin.lastError));
        return;
    }
    test::FreshVault<VaultDatabase> scratch;
    if (!scratch.open().isEmpty()) {
        state.SkipWithError("no scratch vault");
        return;
    }
    VaultDatabase *vault = scratch.get();
    standin.seedVault(vault);
    standin.addFault(QStringLiteral("/paystack*"), QStringLiteral("delay"), 5000);
    ApiClient api(vault);
    IntegrationGateway gateway(vault, &api);
    SettingsPage page(vault, &api, nullptr, &gateway, nullptr);
    page.setQuestions(&g_questions);
    page.resize(1440, 900);
    page.show();
    page.showPaymentsSection();
    QApplication::processEvents();
    const QJsonObject keys = standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    fieldByPlaceholder(&page, QStringLiteral("pk_live_"))->setText(test::standinKey(keys, "paystack", "public_key"));
    fieldByPlaceholder(&page, QStringLiteral("sk_live_"))->setText(test::standinKey(keys, "paystack", "secret_key"));
    QPushButton *verify = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->objectName() == QLatin1String("PrimaryBtn") && b->text().contains(QLatin1String("Verify"))) verify = b;
    double worstMs = 0;
    for (auto _ : state) {
        verify->click();
        QElapsedTimer clock;
        clock.start();
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        while (!fired) QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        while (page.isMpesaVerificationRunning()) QApplication::processEvents(QEventLoop::AllEvents, 20);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_PagePaintsWhileGatewayWaits)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    g_services = std::make_unique<Services>(shop.vault.get());
    benchmark::RunSpecifiedBenchmarks();
    g_services.reset();
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
