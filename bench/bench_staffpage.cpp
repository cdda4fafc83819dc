// The staff page at reference-shop scale plus a team of 200 members with
// 50,000 shifts, 10,000 tasks and 5,000 payroll payments, built offscreen with
// its real widgets: opening the page, the refresh after a task is saved, the
// check-in dialog over an open shift of the last week (its sales summed over
// 200,000 documents), a cash-count change and a matrix change redrawn, and
// opening the quota dialog.
#include "ReferenceShop.h"

#include "pages/staff/ShiftCheckInDialog.h"
#include "pages/staff/StaffModels.h"
#include "pages/staff/StaffPage.h"
#include "records/P9TaxCard.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Navigation.h"
#include "vault/SqlHelpers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

#include <cstdio>
#include <functional>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Fills a working copy of the reference shop with a synthetic team, then times the vault's staff
// queries and the staff page's widgets over it. main clears and reseeds the rows, shows one
// long-lived page and runs the benchmarks while the two global pointers below are set. Benchmarks
// that edit or open dialogs share that page, so each selects the segment it needs. Dialogs reach
// g_questions, which answers without waiting for a person. Everything runs on the GUI thread, and
// repaint() is used because it paints before returning, so drawing falls inside the timing.
ReferenceShop *g_shop = nullptr;
StaffPage *g_page = nullptr;

// The seed loops deal rows out by i % kMembers, which gives each member 250 shifts, 50 tasks and
// 25 payments. The progress text in main spells these totals out by hand, so change both together.
constexpr int kMembers = 200;
constexpr int kShifts = 50000;
constexpr int kTasks = 10000;
constexpr int kPayments = 5000;

// Dialogs the page runs are handed to `drive` (when set) and closed.
class DrivenQuestions : public FlowQuestions {
public:
    // Called inside runDialog with the dialog already shown. It may capture a benchmark's locals,
    // so it has to be emptied before that benchmark returns.
    std::function<void(QDialog *)> drive;
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    // Starts no modal loop, which would wait for input that never comes in an offscreen run. The
    // page always sees a cancelled dialog. With drive empty the dialog is not even shown, so a
    // benchmark then times building it and not painting it.
    int runDialog(QDialog *dialog) override
    {
        if (drive) {
            dialog->show();
            QApplication::processEvents();
            drive(dialog);
            dialog->hide();
        }
        return QDialog::Rejected;
    }
};
DrivenQuestions g_questions;

// Members and payments go through the vault's own save calls, while shifts and tasks are inserted
// by SQL for speed. The ids are fixed, so removeTeam has to run first.
void addTeam(ReferenceShop &shop)
{
    BenchVault &v = *shop.vault;
    for (int i = 0; i < kMembers; ++i) {
        StaffMember m;
        m.id = QStringLiteral("bench-staff-%1").arg(i);
        m.tenant_id = shop.tenant;
        m.name = QStringLiteral("Team Member %1").arg(i, 3, 10, QLatin1Char('0'));
        m.employee_id = QStringLiteral("EMP-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        m.salary = 30000 + 250 * i;
        // Every fourth member (0, 4, 8, ...) earns commission, 50 of the 200.
        m.commission_rate = i % 4 ? 0 : 2.5;
        v.saveStaffMember(m, false);
    }
    {
        QMutexLocker lock(&v.mutex());
        sqlite3 *db = v.connection();
        // One transaction for all 60,000 rows; without it SQLite would commit after each insert.
        // The statements below are declared after the lock and so are destroyed before it is
        // released.
        exec(db, "BEGIN;");
        const QDateTime start = v.clock().currentUtc().addDays(-365);
        SqlStatement shift(db, "INSERT INTO attendances(id, tenant_id, staff_member_id, staff_name, check_in, "
                               "check_out, status, approval_status) VALUES(?, ?, ?, ?, ?, ?, 'present', 'approved');");
        for (int i = 0; i < kShifts; ++i) {
            // Steps of 630 s spread 50,000 shifts over about 364.6 days. The last begins 49,999 *
            // 630 = 31,499,370 s after the start and ends eight hours later, still before now, so
            // each of these shifts is closed and in the past.
            const QDateTime in = start.addSecs(qint64(i) * 630);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before the binds in each round.
            shift.reset();
            shift.bind(1, QStringLiteral("bench-shift-%1").arg(i)).bind(2, shop.tenant);
            shift.bind(3, QStringLiteral("bench-staff-%1").arg(i % kMembers));
            shift.bind(4, QStringLiteral("Team Member %1").arg(i % kMembers, 3, 10, QLatin1Char('0')));
            shift.bind(5, in.toString(Qt::ISODate)).bind(6, in.addSecs(8 * 3600).toString(Qt::ISODate));
            shift.exec();
        }
        SqlStatement task(db, "INSERT INTO tasks(id, tenant_id, staff_member_id, staff_name, title, due_date, "
                              "priority, status, sla_hours, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 24, ?);");
        for (int i = 0; i < kTasks; ++i) {
            // Five times the shift step for a fifth of the rows, so tasks cover the same year. Due
            // dates fall a day after creation, which puts the newest ones slightly in the future.
            const QDateTime made = start.addSecs(qint64(i) * 3150);
            task.reset();
            task.bind(1, QStringLiteral("bench-task-%1").arg(i)).bind(2, shop.tenant);
            task.bind(3, QStringLiteral("bench-staff-%1").arg(i % kMembers));
            task.bind(4, QStringLiteral("Team Member %1").arg(i % kMembers, 3, 10, QLatin1Char('0')));
            task.bind(5, QStringLiteral("Restock aisle %1").arg(i % 40));
            task.bind(6, made.addDays(1).toString(Qt::ISODate));
            task.bind(7, i % 3 ? QStringLiteral("medium") : QStringLiteral("high"));
            // One task in five is pending, 2,000 in all. As 200 is a multiple of 5, they all land
            // on members whose number divides by 5: member 5 has 50 pending tasks, member 6 none.
            task.bind(8, i % 5 ? QStringLiteral("completed") : QStringLiteral("pending"));
            task.bind(9, made.toString(Qt::ISODate));
            task.exec();
        }
        exec(db, "COMMIT;");
    }
    for (int i = 0; i < kPayments; ++i) {
        PayrollPayment p;
        p.id = QStringLiteral("bench-pay-%1").arg(i);
        p.tenant_id = shop.tenant;
        p.staff_member_id = QStringLiteral("bench-staff-%1").arg(i % kMembers);
        p.staff_name = QStringLiteral("Team Member %1").arg(i % kMembers, 3, 10, QLatin1Char('0'));
        // Each run of 200 payments is one month, one payment per member, and 2,400 make a year. i
        // = 0 gives 2024-01, i = 2,399 gives 2024-12, i = 2,400 gives 2025-01, and the last 200
        // fall in 2026-01.
        p.pay_period = QStringLiteral("20%1-%2").arg(24 + i / 2400).arg(1 + (i / kMembers) % 12, 2, 10, QLatin1Char('0'));
        p.basic_salary = 40000;
        p.deductions = 9000;
        p.net_pay = 31000;
        p.status = QStringLiteral("paid");
        v.savePayrollPayment(p, false);
    }
    // An open shift of the signed-in account that began a week ago: the
    // check-in dialog finds it (the account's own) and sums its sales.
    const UserProfile account = v.loadUserProfile();
    AttendanceRecord open;
    open.id = QStringLiteral("bench-shift-open");
    open.tenant_id = shop.tenant;
    open.staff_member_id = account.id.trimmed();
    open.staff_name = account.name.trimmed().isEmpty() && account.id.trimmed().isEmpty()
                          ? QStringLiteral("Store Operator")
                          : account.name.trimmed();
    // The same seven days as in BM_ShiftSalesSinceWeekAgo, so that benchmark sums nearly the same
    // span as the dialog. Keep the two in step.
    open.check_in = v.clock().currentUtc().addDays(-7).toString(Qt::ISODateWithMs);
    v.saveAttendance(open, false);
    v.writeSecureValue(QStringLiteral("active_shift_attendance_id"), open.id);
}

// Matches by id prefix, so the shop's other rows stay. The shift pattern also covers
// bench-shift-open, and the task pattern covers bench-task-run- rows left by an interrupted
// refresh benchmark.
void removeTeam(ReferenceShop &shop)
{
    QMutexLocker lock(&shop.vault->mutex());
    sqlite3 *db = shop.vault->connection();
    exec(db, "DELETE FROM attendances WHERE id LIKE 'bench-shift-%';");
    exec(db, "DELETE FROM tasks WHERE id LIKE 'bench-task-%';");
    exec(db, "DELETE FROM payroll_payments WHERE id LIKE 'bench-pay-%';");
    exec(db, "DELETE FROM staff_members WHERE id LIKE 'bench-staff-%';");
    // Released by hand because the locker would otherwise hold the mutex until the function
    // returns, across the settings call below.
    lock.unlock();
    // Through the settings store, so that no kept reading of it outlives the rows.
    shop.vault->deleteSecureValue(QStringLiteral("active_shift_attendance_id"));
}

// The page is local to the loop body, so its destruction is timed along with its opening.
void BM_StaffPageOpen(benchmark::State &state)
{
    for (auto _ : state) {
        StaffPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        page.table(StaffPage::Directory)->viewport()->repaint();
        benchmark::DoNotOptimize(page.model(StaffPage::Directory)->rowCount());
    }
}

void BM_StaffPageRefreshAfterTaskSaved(benchmark::State &state)
{
    StaffTask t;
    t.tenant_id = g_shop->tenant;
    t.staff_member_id = QStringLiteral("bench-staff-3");
    t.staff_name = QStringLiteral("Team Member 003");
    t.title = QStringLiteral("Count the till");
    t.due_date = QStringLiteral("2027-01-01T09:00:00Z");
    // Selecting the segment and draining events before the loop keeps the switch out of the first
    // timed round.
    g_page->segmentBar()->setCurrentIndex(StaffPage::Tasks);
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // A new id each round makes every save add a row instead of updating one. The rows are
        // deleted after the loop, outside the timing.
        t.id = QStringLiteral("bench-task-run-%1").arg(n++);
        // The save's dataChanged runs the page's refresh before it returns.
        g_shop->vault->saveStaffTask(t, false);
        g_page->table(StaffPage::Tasks)->viewport()->repaint();
    }
    QMutexLocker lock(&g_shop->vault->mutex());
    exec(g_shop->vault->connection(), "DELETE FROM tasks WHERE id LIKE 'bench-task-run-%';");
}

void BM_CheckInDialogOpen(benchmark::State &state)
{
    for (auto _ : state) {
        ShiftCheckInDialog dialog(g_shop->vault.get(), {}, false);
        if (!dialog.salesLabel()) {
            // A missing sales line means the seeded open shift was not found, and the timing would
            // describe a lighter dialog. SkipWithError does not leave the loop by itself, hence
            // the break.
            state.SkipWithError("the dialog opened without the open shift (no sales line)");
            break;
        }
        benchmark::DoNotOptimize(dialog.salesLabel()->text());
    }
}

// The parts of the check-in dialog's opening.
void BM_ShiftSalesSinceWeekAgo(benchmark::State &state)
{
    const QString since = g_shop->vault->clock().currentUtc().addDays(-7).toString(Qt::ISODateWithMs);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->shiftSalesSince(g_shop->tenant, since).count);
}

void BM_FindActiveShift(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->findActiveShift());
}

void BM_StaffBoardCounts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->staffBoardCounts(g_shop->tenant).members);
}

void BM_ListPayroll(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->listPayrollPayments(g_shop->tenant).size());
}

void BM_ListTasks(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->listStaffTasks(g_shop->tenant).size());
}

void BM_CurrentPermissions(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->currentPermissions().size());
}

void BM_CashCountChangeRedrawn(benchmark::State &state)
{
    // The timing loop runs inside the dialog's lifetime: openShiftCashCountDialog calls runDialog,
    // which calls this lambda with the shown dialog. Capturing state by reference works because
    // all of that finishes before the open call returns.
    g_questions.drive = [&state](QDialog *d) {
        auto *box = d->findChild<QSpinBox *>(QStringLiteral("Count100"));
        auto *live = d->findChild<QLabel *>(QStringLiteral("CashCountLive"));
        int n = 0;
        for (auto _ : state) {
            // Counting up gives a different value each round (1, 2, 3, ...); QSpinBox emits no
            // change signal when set to the value it already holds.
            box->setValue(++n % 500);
            live->repaint();
        }
    };
    g_page->openShiftCashCountDialog();
    // The lambda refers to this call's state, so it must not stay behind for the next dialog.
    g_questions.drive = {};
}

void BM_MatrixChangeRedrawn(benchmark::State &state)
{
    // A custom role to edit; the matrix is a model, so a change repaints cells only.
    g_page->segmentBar()->setCurrentIndex(StaffPage::Roles);
    QApplication::processEvents();
    PermissionMatrixModel *matrix = g_page->matrix();
    matrix->setMap(fullAccessPermissionMap(), true);
    // Taken after setMap, since a QModelIndex is only good until its model changes shape.
    const QModelIndex pos = matrix->index(matrix->rowOf(QStringLiteral("pos")), 2);
    int n = 0;
    for (auto _ : state) {
        // Cycles 0, 1, 2, so no two successive rounds write the same value.
        matrix->setData(pos, n++ % 3, Qt::EditRole);
        g_page->matrixView()->viewport()->repaint();
    }
}

void BM_QuotaDialogOpen(benchmark::State &state)
{
    g_questions.drive = {};
    for (auto _ : state)
        g_page->openSalesQuotasDialog();
}

// The studio reads the month's summary over every payment and the vouchers.
void BM_RemittanceStudioOpen(benchmark::State &state)
{
    g_questions.drive = {};
    for (auto _ : state)
        g_page->openStatutoryRemittanceDialog();
}

// Member 7 has twelve payments in 2024, at i = 7, 207, ... 2,207, so the card covers a full year.
void BM_P9TaxCardOfAYear(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            g_shop->vault->computeP9TaxCard(g_shop->tenant, QStringLiteral("bench-staff-7"), QStringLiteral("2024")));
}

} // namespace

// Registration happens before main, while g_shop and g_page are still null; the functions run only
// from RunSpecifiedBenchmarks. The fixed iteration counts bound the slow cases and the rows that
// the refresh benchmark adds.
BENCHMARK(BM_StaffPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StaffPageRefreshAfterTaskSaved)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CheckInDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ShiftSalesSinceWeekAgo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindActiveShift)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StaffBoardCounts)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ListPayroll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListTasks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CurrentPermissions)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CashCountChangeRedrawn)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_MatrixChangeRedrawn)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_QuotaDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemittanceStudioOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_P9TaxCardOfAYear)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // Qt gets its own argument list with the platform option added, and argv stays as it was for
    // benchmark::Initialize. QApplication keeps references to qtArgc and the array, so both must
    // outlive app.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-staffpage"));
    g_shop = &shop;
    // Clearing comes before seeding so the fixed ids go in once, whatever the copy already holds.
    // Nothing is removed after the run.
    removeTeam(shop);
    std::fprintf(stderr, "Adding the team (200 members, 50,000 shifts, 10,000 tasks, 5,000 payments)...\n");
    addTeam(shop);
    {
        // The inner scope destroys the page before the shop whose vault it uses, and g_page is
        // cleared while the page still exists.
        StaffPage page(shop.vault.get());
        page.setQuestions(&g_questions);
        page.resize(1440, 900);
        page.show();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
