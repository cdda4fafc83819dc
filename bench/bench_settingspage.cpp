// The settings page over the reference shop, built offscreen with its real
// widgets and services: building the page, switching sections, a keystroke in
// the module search and in the fiscal PIN (the payload preview), the save
// pass (one write, one dataChanged), and the page still painting while the
// stand-in on 127.0.0.1 holds a gateway check, a messaging test or the shop
// reset for 5 s.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "FreshVault.h"
#include "StandinGateway.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "pages/settings/SettingsPage.h"
#include "services/cloud/ApiClient.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Navigation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// How the GUI thread fared while one request waited: the worst wait between
// two turns of a 0 ms timer (the click's own time counts), how long the
// click itself ran (the save the messaging tests make first is in it), and
// how long the request was held.
struct TurnGaps {
    double worstMs = 0;
    double clickMs = 0;
    double heldMs = 0;
};

// Runs `act` and turns the event loop until `done` holds or `limitMs` passes.
TurnGaps timerGaps(const std::function<void()> &act, const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    act();
    TurnGaps gaps;
    gaps.clickMs = double(clock.nsecsElapsed()) / 1e6;
    while (!done() && clock.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents(); // the turn after the answer, which may have been the long one
    tick.stop();
    gaps.heldMs = double(clock.nsecsElapsed()) / 1e6;
    gaps.worstMs = double(worst) / 1e6;
    return gaps;
}

// The worst of a case's rounds, each round's worst gap as its time.
struct GapRecord {
    TurnGaps worst{0, 0, 1e9};
    void note(benchmark::State &state, const TurnGaps &round)
    {
        worst.worstMs = std::max(worst.worstMs, round.worstMs);
        worst.clickMs = std::max(worst.clickMs, round.clickMs);
        worst.heldMs = std::min(worst.heldMs, round.heldMs);
        state.SetIterationTime(round.worstMs / 1000.0);
    }
    void report(benchmark::State &state) const
    {
        state.counters["worst_gap_ms"] = worst.worstMs;
        state.counters["worst_click_ms"] = worst.clickMs;
        state.counters["held_ms"] = worst.heldMs;
        // A case whose request was not held measured nothing worth reading.
        if (worst.heldMs < 4000) state.SkipWithError("the stand-in did not hold the request");
    }
};

QPushButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// A stand-in on 127.0.0.1 whose cloud knows a verified owner, a scratch vault
// signed in as that owner with every party's test keys stored, and every
// answer of the parties and the cloud held 5 s.
struct HeldStandin {
    test::StandinProcess standin;
    test::FreshVault<VaultDatabase> scratch;
    test::StandinOwner owner;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<IntegrationGateway> gateway;

    QString start()
    {
        if (!standin.start()) return standin.lastError;
        if (!scratch.open().isEmpty()) return QStringLiteral("no scratch vault");
        standin.seedVault(scratch.get());
        owner = test::signUpStandinOwner(standin, QStringLiteral("bench.settings@shop.example"));
        if (owner.token.isEmpty()) return QStringLiteral("the stand-in owner did not sign up");
        test::signInToStandinBusiness(scratch.get(), owner, owner.token);
        api = std::make_unique<ApiClient>(scratch.get());
        gateway = std::make_unique<IntegrationGateway>(scratch.get(), api.get());
        test::useStandinKeys(*gateway, credentials());
        if (!standin.addFault(QStringLiteral("/*"), QStringLiteral("delay"), 5000))
            return QStringLiteral("the stand-in took no fault");
        return QString();
    }
    QJsonObject credentials() const { return standin.call("GET", QStringLiteral("/_standin/credentials")).json; }
    std::unique_ptr<SettingsPage> page(FlowQuestions *questions) const
    {
        auto page = std::make_unique<SettingsPage>(scratch.get(), api.get(), nullptr, gateway.get(), nullptr);
        page->setQuestions(questions);
        page->resize(1440, 900);
        page->show();
        QApplication::processEvents();
        return page;
    }
};

// With the stand-in holding Paystack's answer for 5 s, the page keeps
// turning while "Verify" waits.
void BM_PagePaintsWhileGatewayWaits(benchmark::State &state)
{
    HeldStandin held;
    if (const QString error = held.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::unique_ptr<SettingsPage> page = held.page(&g_questions);
    page->showPaymentsSection();
    QApplication::processEvents();
    const QJsonObject keys = held.credentials();
    fieldByPlaceholder(page.get(), QStringLiteral("pk_live_"))->setText(test::standinKey(keys, "paystack", "public_key"));
    fieldByPlaceholder(page.get(), QStringLiteral("sk_live_"))->setText(test::standinKey(keys, "paystack", "secret_key"));
    QPushButton *verify = nullptr;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->objectName() == QLatin1String("PrimaryBtn") && b->text().contains(QLatin1String("Verify"))) verify = b;
    GapRecord record;
    for (auto _ : state)
        record.note(state, timerGaps([verify] { verify->click(); },
                                     [&page] { return !page->isMpesaVerificationRunning(); }, 15000));
    record.report(state);
}
BENCHMARK(BM_PagePaintsWhileGatewayWaits)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Answers the test sends' recipient questions as the owner would.
class RecipientAnswers : public NoQuestions {
public:
    std::optional<QString> askText(QWidget *, const QString &, const QString &label, const QString &) override
    {
        return label.contains(QLatin1String("Email")) ? QStringLiteral("owner@duka.example")
                                                      : QStringLiteral("0712345678");
    }
};

// The messaging tests and the SMS balance check while their party holds the
// answer for 5 s: the worst gap between two turns of a 0 ms timer.
void BM_PagePaintsWhileMessagingWaits(benchmark::State &state)
{
    static const char *const buttons[] = {"  Check SMS Balance", "  Send Test SMS", "  Send Test WhatsApp",
                                          "  Send Test Email"};
    const QString button = QString::fromLatin1(buttons[state.range(0)]);
    state.SetLabel(button.trimmed().toStdString());
    HeldStandin held;
    if (const QString error = held.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    RecipientAnswers answers;
    GapRecord record;
    for (auto _ : state) {
        // A page of its own each round, so that its answer is this round's.
        std::unique_ptr<SettingsPage> page = held.page(&answers);
        page->showPaymentsSection();
        QApplication::processEvents();
        QPushButton *send = buttonByText(page.get(), button);
        record.note(state, timerGaps([send] { send->click(); },
                                     [&page] { return !page->lastMessagingResult().isEmpty(); }, 15000));
        if (page->lastMessagingResult().isEmpty()) {
            state.SkipWithError("the test send never answered");
            return;
        }
    }
    record.report(state);
}
BENCHMARK(BM_PagePaintsWhileMessagingWaits)
    ->ArgName("button")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Fills the shop reset dialog as the owner and presses reset, measuring the
// timer's turns until the dialog closes or shows why it could not.
class HeldReset : public NoQuestions {
public:
    QString password;
    TurnGaps gaps;
    bool accepted = false;
    int runDialog(QDialog *dialog) override
    {
        dialog->show();
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        fields.at(0)->setText(password);
        fields.at(1)->setText(QStringLiteral("RESET"));
        QPushButton *go = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->objectName() == QLatin1String("DangerBtn")) go = b;
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("DangerBanner"));
        gaps = timerGaps([go] { go->click(); },
                         [dialog, error] { return !dialog->isVisible() || error->isVisible(); }, 15000);
        accepted = dialog->result() == QDialog::Accepted;
        if (dialog->isVisible()) dialog->reject();
        return dialog->result();
    }
};

// The shop reset while the cloud holds its answer for 5 s.
void BM_PagePaintsWhileShopResetWaits(benchmark::State &state)
{
    HeldStandin held;
    if (const QString error = held.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    HeldReset reset;
    reset.password = held.owner.password;
    std::unique_ptr<SettingsPage> page = held.page(&reset);
    page->showSecuritySection();
    QApplication::processEvents();
    GapRecord record;
    for (auto _ : state) {
        page->openResetShopDialog();
        record.note(state, reset.gaps);
        if (!reset.accepted) {
            state.SkipWithError("the reset did not complete");
            return;
        }
    }
    record.report(state);
}
BENCHMARK(BM_PagePaintsWhileShopResetWaits)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-settingspage"));
    g_shop = &shop;
    g_services = std::make_unique<Services>(shop.vault.get());
    benchmark::RunSpecifiedBenchmarks();
    g_services.reset();
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
