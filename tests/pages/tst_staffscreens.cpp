// Pictures of the staff page's six segments and of every staff dialog in the
// light and the dark theme, saved under the shots folder to be looked at.
#include "StaffPageFixture.h"
#include "ShotFolder.h"

#include "pages/staff/ShiftCheckInDialog.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Puts three made-up staff members and their records into a vault, opens the staff page on it, and
// saves a picture of one segment or dialog per data row. seed() has to run before openPage(), so
// that the page finds its rows when it is built. Dialogs the page opens pass through the fixture's
// dialog hook, which grabs them and answers Rejected; segments and the shift check-in dialog are
// grabbed by the test itself. All paths fill the same image, and a row passes when that image is
// not null and its PNG is written. Nothing compares pixels.
void seed(StaffPageFixture &f)
{
    // The rows differ on purpose: Brian has no position, Grace has no employee number and is on
    // leave, so the pictures also show how gaps are drawn. The ids m-1 to m-3 are used again by
    // the attendance, task and payroll records below and must stay in step with them.
    const struct {
        const char *id, *name, *role, *position, *dept, *employee;
        double salary, commission;
        const char *status;
    } people[] = {{"m-1", "Amina Otieno", "Manager", "Head Chef", "Kitchen", "EMP-0001", 85000, 2.5, "active"},
                  {"m-2", "Brian Kiprotich", "Cashier", "", "Sales & Point of Sale", "EMP-0002", 32000, 0, "active"},
                  {"m-3", "Grace Njeri", "Storekeeper", "Stores Lead", "Stores", "", 41000, 0, "on_leave"}};
    for (const auto &p : people) {
        StaffMember m = teamMember(QString::fromLatin1(p.id), QString::fromLatin1(p.name), p.salary);
        m.role_name = QString::fromLatin1(p.role);
        m.position = QString::fromLatin1(p.position);
        m.department = QString::fromLatin1(p.dept);
        m.employee_id = QString::fromLatin1(p.employee);
        m.commission_rate = p.commission;
        m.status = QString::fromLatin1(p.status);
        if (m.id == QLatin1String("m-1")) m.login_password = QStringLiteral("4821");
        f.save(m);
    }
    AttendanceRecord a;
    a.id = QStringLiteral("a-1");
    a.tenant_id = kTillTenant;
    a.staff_member_id = QStringLiteral("m-2");
    a.staff_name = QStringLiteral("Brian Kiprotich");
    a.check_in = QStringLiteral("2026-03-10T06:00:00Z");
    f.vault()->saveAttendance(a, false);
    // The record is reused, so the new id is what makes this a second row. The open shift had to
    // be saved first, because check_out is filled in from here on.
    a.id = QStringLiteral("a-2");
    a.check_in = QStringLiteral("2026-03-09T06:00:00Z");
    a.check_out = QStringLiteral("2026-03-09T15:00:00Z");
    f.vault()->saveAttendance(a, false);
    StaffTask t;
    t.id = QStringLiteral("t-1");
    t.tenant_id = kTillTenant;
    t.staff_member_id = QStringLiteral("m-3");
    t.staff_name = QStringLiteral("Grace Njeri");
    t.title = QStringLiteral("Count evening stock & restock shelves");
    t.priority = QStringLiteral("high");
    t.due_date = QStringLiteral("2026-03-11T09:00:00Z");
    f.vault()->saveStaffTask(t, false);
    // The second task keeps Grace and the due date of the first. Status is set just here, so t-1
    // is saved with whatever status a new StaffTask starts with.
    t.id = QStringLiteral("t-2");
    t.title = QStringLiteral("Clean the cold room");
    t.priority = QStringLiteral("medium");
    t.status = QStringLiteral("completed");
    f.vault()->saveStaffTask(t, false);
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = QStringLiteral("2026-02");
    p.basic_salary = 85000;
    p.deductions = 20000;
    f.vault()->recordSalaryPayment(kTillTenant, p, QStringLiteral("NONE"));
    const struct {
        const char *member, *type;
        double amount, fee;
    } passbook[] = {{"Amina Otieno", "share_contribution", 5000, 0},
                    {"Brian Kiprotich", "share_contribution", 3000, 0},
                    {"Grace Njeri", "loan_disbursement", 4000, 250}};
    // These entries carry a member's name and no staff id, so the names are spelled as in the
    // people table.
    for (const auto &e : passbook) {
        ChamaWelfareLedgerEntry entry;
        entry.member_name = QString::fromLatin1(e.member);
        entry.entry_type = QString::fromLatin1(e.type);
        entry.amount = e.amount;
        entry.interest_fee_amount = e.fee;
        f.vault()->recordChamaWelfareLedgerEntry(kTillTenant, entry);
    }
}

} // namespace

class TestStaffScreens : public QObject {
    Q_OBJECT

private slots:
    // Nineteen names in two themes make 38 rows. A new name also needs a branch in screens(): one
    // without falls through to the last else and is pictured as the check-out dialog.
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const char *name : {"directory", "cards", "shifts", "tasks", "payroll", "roles", "member", "newmember",
                                 "assign", "clockin", "cashcount", "salary", "remittance", "advances", "claims", "quotas",
                                 "welfare", "checkin", "checkout"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // The theme is set before the fixture and page exist, so the widgets are built under it.
        // Each row sets its own, which is why none is put back afterwards.
        applyTheme(qApp, dark);
        StaffPageFixture f;
        QVERIFY(f.opened);
        seed(f);
        QVERIFY(f.openPage());
        QImage shot;
        // Must be in place before a dialog is opened, since the open calls below return after the
        // hook has answered. If a dialog never comes, shot stays null and the check near the end
        // fails.
        f.questions.dialogs = [&](QDialog *d) {
            // Grows the dialog to its hints and never shrinks it: 400x300 with a hint of 520x280
            // becomes 520x300.
            d->resize(d->size().expandedTo(d->minimumSizeHint()).expandedTo(d->minimumSize()));
            QCoreApplication::processEvents();
            QTest::qWait(50);
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        // The order has to match the segment bar, because the position in this list is used as the
        // bar's index: "tasks" selects index 3.
        const QStringList segments = {"directory", "cards", "shifts", "tasks", "payroll", "roles"};
        StaffPage *page = f.page();
        if (segments.contains(screen)) {
            page->segmentBar()->setCurrentIndex(int(segments.indexOf(screen)));
            QTest::qWait(400);
            shot = page->grab().toImage();
        } else if (screen == QLatin1String("member")) {
            // A copy, kept alive in this block while the dialog uses its address. front() needs at
            // least one member, which seed() provides.
            const StaffMember m = page->members().front();
            page->openTeamMemberDialog(&m);
        } else if (screen == QLatin1String("newmember")) {
            page->openTeamMemberDialog(nullptr);
        } else if (screen == QLatin1String("assign")) {
            page->openAssignTaskDialog();
        } else if (screen == QLatin1String("clockin")) {
            page->onClockInClicked();
        } else if (screen == QLatin1String("cashcount")) {
            page->openShiftCashCountDialog();
        } else if (screen == QLatin1String("salary")) {
            page->openSalaryPaymentDialog();
        } else if (screen == QLatin1String("remittance")) {
            page->openStatutoryRemittanceDialog();
        } else if (screen == QLatin1String("advances")) {
            page->openSalaryAdvancesDialog();
        } else if (screen == QLatin1String("claims")) {
            page->openStaffExpenseClaimsDialog();
        } else if (screen == QLatin1String("quotas")) {
            page->openSalesQuotasDialog();
        } else if (screen == QLatin1String("welfare")) {
            page->openChamaPassbookDialog();
        } else {
            // Check-out gets a shift opened for m-2 with 500 first. The dialog's third argument is
            // true for "checkin" and false for "checkout".
            if (screen == QLatin1String("checkout")) f.vault()->clockInShift(QStringLiteral("m-2"), QString(), 500);
            // Built here and not by the page, so the hook never sees it and the test shows and
            // grabs it itself. It lives on the stack and is destroyed at the end of this block,
            // before its parent page could delete it.
            ShiftCheckInDialog dialog(f.vault(), {}, screen == QLatin1String("checkin"), page);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(50);
            shot = dialog.grab().toImage();
            dialog.hide();
        }
        QVERIFY(!shot.isNull());
        QDir().mkpath(shotFolder());
        // "payroll" in the dark theme becomes payroll-dark.png, and a later run overwrites it. The
        // result of mkpath() is not looked at, as a folder that could not be made shows up here as
        // a failed save.
        QVERIFY(shot.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(screen, dark ? "dark" : "light")));
    }
};

QTEST_MAIN(TestStaffScreens)
#include "tst_staffscreens.moc"
