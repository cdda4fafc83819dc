// Every declared desk over a copy of the reference shop (20,000 products,
// 5,000 customers), each with a family of 5,000 records: the desk opened to
// its table painted, and a keystroke in its search to the table repainted.
// One case per desk, then the slowest desks of the run listed together.
//
// A desk's records are made by the desk itself: its form filled and saved
// once, the stored list that grew found, and that record written 5,000 times
// over (its id, reference and typed name numbered). A desk whose records live
// in a table of their own is saved again and again for a few seconds instead.
// The run works on a copy, so the cached shop stays as it is.
// SOLVANTA_BENCH_DESKS (a pattern of desk names) runs only the desks it
// matches, SOLVANTA_BENCH_DESK_SECONDS sets how long each case runs (0.3 s).
#include "BenchPageKit.h"
#include "DeskBenchKit.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskProductPicker.h"
#include "desks/engine/DeskTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kRecords = 5000;
// How long a desk whose records are not a stored list is saved again and again.
constexpr qint64 kRepeatSaveMs = 4000;
const QString kTag = QStringLiteral("Bench");

BenchVault *g_vault = nullptr;
QWidget *g_owner = nullptr;
NoQuestions g_questions;
QString g_productName;

// A desk's own form dialog is taken, a yes-or-no question answered yes.
class SeedQuestions : public NoQuestions {
public:
    bool askYesNo(QWidget *, const QString &, const QString &) override { return true; }
    int runDialog(QDialog *dialog) override
    {
        return dialog->objectName() == QLatin1String("DeskFormDialog") ? QDialog::Accepted : QDialog::Rejected;
    }
};

struct DeskCase {
    const DeskSpec *spec = nullptr;
    int rows = 0;
    QString how; // how its records were made
    double openMs = 0;
    double keystrokeMs = 0;
};
std::vector<DeskCase> g_cases;

void fillForm(DeskDialog &desk, const QString &tag)
{
    for (const DeskInput &input : desk.spec().inputs) {
        if (!input.required) continue;
        QWidget *widget = desk.input(input.name);
        const QString text = tag + QLatin1Char(' ') + input.name;
        if (auto *picker = qobject_cast<DeskProductPicker *>(widget)) {
            picker->setText(g_productName);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->isEditable()) {
            combo->lineEdit()->setText(text);
        } else if (auto *amount = qobject_cast<QDoubleSpinBox *>(widget)) {
            amount->setValue(qBound(amount->minimum() + 1, 1000.0, amount->maximum()));
        }
    }
    // A quote matrix saves nothing without its first bid.
    auto *vendor = qobject_cast<QComboBox *>(desk.input(QStringLiteral("vendor1")));
    auto *cost = qobject_cast<QDoubleSpinBox *>(desk.input(QStringLiteral("cost1")));
    if (vendor && cost && vendor->isEditable()) {
        vendor->lineEdit()->setText(tag + QStringLiteral(" vendor1"));
        cost->setValue(qBound(cost->minimum() + 1, 1000.0, cost->maximum()));
    }
}

std::map<QString, QByteArray> storedMarks(BenchVault &vault, const QString &tenant)
{
    std::map<QString, QByteArray> marks;
    for (const QString &key : vault.secureKeysEndingWith(tenant)) {
        bool found = false;
        QByteArray mark;
        if (vault.readSettingMark(key, &found, &mark) && found) marks[key] = mark;
    }
    return marks;
}

// The record `copy` of `model`: its id, reference and typed texts numbered.
QJsonObject numberedCopy(const QString &modelText, const QString &id, const QString &reference, int copy)
{
    static const QStringList names = {QStringLiteral("Wanjiru"), QStringLiteral("Baraka"),
                                      QStringLiteral("Otieno"), QStringLiteral("Amina")};
    QString text = modelText;
    if (!id.isEmpty()) text.replace(QLatin1Char('"') + id + QLatin1Char('"'), QStringLiteral("\"%1-%2\"").arg(id).arg(copy));
    if (!reference.isEmpty())
        text.replace(reference, reference.section(QLatin1Char('-'), 0, -2) + QLatin1Char('-') +
                                    QString::number(copy).rightJustified(4, QLatin1Char('0')));
    text.replace(kTag + QLatin1Char(' '), QStringLiteral("%1 %2 %3 ").arg(kTag, names[copy % names.size()]).arg(copy));
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Fills the list stored under `key` to kRecords with numbered copies of the
// record the desk just saved. False: the list holds no such record.
bool fillList(BenchVault &vault, const QString &tenant, const QString &key, const QString &reference)
{
    const QByteArray prefix = key.left(key.size() - tenant.size()).toUtf8();
    const StoredCollection stored = vault.collectionStore().readCollectionList(prefix.constData(), tenant, "bench");
    QJsonObject model;
    for (const QJsonValue &item : stored.items) {
        const QString text = QString::fromUtf8(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact));
        if (text.contains(kTag + QLatin1Char(' '))) {
            model = item.toObject();
            break;
        }
    }
    if (model.isEmpty()) return false;
    QJsonArray items = stored.items;
    const QString modelText = QString::fromUtf8(QJsonDocument(model).toJson(QJsonDocument::Compact));
    const QString id = model.value(QLatin1String("id")).toString();
    for (int copy = int(items.size()) + 1; items.size() < kRecords; ++copy)
        items.append(numberedCopy(modelText, id, reference, copy));
    return storeDeskList(vault, prefix.constData(), items);
}

// Makes the desk's records; says how, and leaves the count in `c.rows`.
void seedDesk(DeskCase &c)
{
    const QString tenant = g_vault->currentTenantId();
    SeedQuestions answers;
    DeskDialog desk(g_owner, g_vault, *c.spec, &answers);
    const std::map<QString, QByteArray> before = storedMarks(*g_vault, tenant);
    fillForm(desk, kTag);
    const DeskReply first = desk.submit();
    if (!first.ok) {
        c.how = QStringLiteral("not saved: ") + first.message;
        c.rows = desk.model()->rowCount();
        return;
    }
    const QString reference = desk.model()->rowCount() > 0
                                  ? desk.model()->index(0, 0).data().toString().section(QLatin1Char('\n'), 0, 0)
                                  : QString();
    for (const auto &[key, mark] : storedMarks(*g_vault, tenant)) {
        const auto was = before.find(key);
        if (was != before.end() && was->second == mark) continue;
        if (fillList(*g_vault, tenant, key, reference)) {
            c.how = QStringLiteral("list ") + key.left(key.size() - tenant.size());
            break;
        }
    }
    if (c.how.isEmpty()) {
        QElapsedTimer clock;
        clock.start();
        int saved = 1;
        while (clock.elapsed() < kRepeatSaveMs && saved < kRecords) {
            fillForm(desk, kTag + QStringLiteral(" %1").arg(saved));
            if (!desk.submit().ok) break;
            ++saved;
        }
        c.how = QStringLiteral("saved %1 times").arg(saved);
    }
    desk.reload();
    c.rows = desk.model()->rowCount();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_EveryDeskOpen(benchmark::State &state, DeskCase *c)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DeskDialog desk(g_owner, g_vault, *c->spec, &g_questions);
        desk.resize(1240, 760);
        desk.show();
        QApplication::processEvents();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
        total += msSince(start);
    }
    c->openMs = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = c->rows;
    state.SetLabel(c->how.toStdString());
}

// A name typed a letter at a time, then taken back a letter at a time.
void BM_EveryDeskKeystroke(benchmark::State &state, DeskCase *c)
{
    DeskDialog desk(g_owner, g_vault, *c->spec, &g_questions);
    desk.resize(1240, 760);
    desk.show();
    QApplication::processEvents();
    QLineEdit *field = desk.searchField();
    QWidget *view = desk.table()->viewport();
    const QString word = QStringLiteral("baraka 12");
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        typeOrTakeBack(field, word, step++);
        view->repaint();
        total += msSince(start);
    }
    c->keystrokeMs = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = c->rows;
}

void printSlowest(const char *what, double DeskCase::*figure, double goal)
{
    std::vector<const DeskCase *> order;
    for (const DeskCase &c : g_cases) order.push_back(&c);
    std::sort(order.begin(), order.end(), [figure](const DeskCase *a, const DeskCase *b) { return a->*figure > b->*figure; });
    int over = 0;
    for (const DeskCase *c : order) over += c->*figure > goal ? 1 : 0;
    // The slowest first: the median and the 95th percentile counted from the fastest.
    const auto percentile = [&order, figure](double p) {
        if (order.empty()) return 0.0;
        const size_t fromFastest = std::min(order.size() - 1, size_t(p * double(order.size() - 1) + 0.5));
        return order[order.size() - 1 - fromFastest]->*figure;
    };
    std::printf("\n%s over %zu desks: median %.2f ms, 95th percentile %.2f ms, %d over %.0f ms; the slowest:\n",
                what, order.size(), percentile(0.5), percentile(0.95), over, goal);
    for (size_t i = 0; i < order.size() && i < 12; ++i)
        std::printf("  %8.2f ms  %-34s %5d rows\n", order[i]->*figure, qPrintable(order[i]->spec->name), order[i]->rows);
}

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);

    // The cached shop, made once, copied for this run.
    QString folder;
    {
        ReferenceShop shop = openReferenceShop();
        folder = shop.vault->dataFolder();
        shop.vault->close();
    }
    QTemporaryDir copy(QStringLiteral(SOLVANTA_BENCH_DATA "/everydesk-XXXXXX"));
    std::error_code failed;
    std::filesystem::copy(folder.toStdString(), copy.path().toStdString(),
                          std::filesystem::copy_options::recursive, failed);
    BenchVault vault;
    QString error;
    if (failed || !vault.open(copy.path(), &error)) {
        std::fprintf(stderr, "bench_everydesk: the shop's copy could not be opened: %s %s\n",
                     failed.message().c_str(), qPrintable(error));
        return 1;
    }
    vault.waitForBackgroundCheck();
    for (const InventoryItem &item : vault.listInventoryItems(vault.currentTenantId(), true)) {
        if (item.variants.isEmpty() && !item.track_serials) {
            g_productName = item.name;
            break;
        }
    }
    QWidget owner;
    g_vault = &vault;
    g_owner = &owner;

    const QRegularExpression only(qEnvironmentVariable("SOLVANTA_BENCH_DESKS"));
    std::vector<const DeskSpec *> desks;
    for (const DeskSpec *spec : declaredDesks())
        if (only.match(spec->name).hasMatch()) desks.push_back(spec);
    g_cases.resize(desks.size());
    std::fprintf(stderr, "bench_everydesk: making the records of %zu desks...\n", desks.size());
    for (size_t i = 0; i < desks.size(); ++i) {
        g_cases[i].spec = desks[i];
        seedDesk(g_cases[i]);
    }
    bool given = false;
    const double seconds = qEnvironmentVariable("SOLVANTA_BENCH_DESK_SECONDS").toDouble(&given);
    const double minTime = given && seconds > 0 ? seconds : 0.3;
    for (DeskCase &c : g_cases) {
        benchmark::RegisterBenchmark(("BM_EveryDeskOpen/" + c.spec->name).toStdString().c_str(), BM_EveryDeskOpen, &c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(minTime);
        benchmark::RegisterBenchmark(("BM_EveryDeskKeystroke/" + c.spec->name).toStdString().c_str(),
                                     BM_EveryDeskKeystroke, &c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(minTime);
    }
    benchmark::RunSpecifiedBenchmarks();
    printSlowest("Desk open", &DeskCase::openMs, 16);
    printSlowest("Search keystroke", &DeskCase::keystrokeMs, 16);
    std::printf("\nDesks with fewer than %d records:\n", kRecords);
    for (const DeskCase &c : g_cases)
        if (c.rows < kRecords) std::printf("  %-34s %5d rows (%s)\n", qPrintable(c.spec->name), c.rows, qPrintable(c.how));
    benchmark::Shutdown();
    g_owner = nullptr;
    g_vault = nullptr;
    vault.close();
    return 0;
}
