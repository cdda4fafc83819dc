// The staff page driven as a manager would: its tables and figures, reloading
// only what moved, clock-in of the member picked, roles that cannot grant
// more than their editor holds, the required check-in, cash counts, a salary
// payment from its dialog (and one the vault refuses), and the PDFs read back
// with pdftotext.
#include "StaffPageFixture.h"
#include "SqliteProbe.h"

#include "data/staff/SalaryPayments.h"
#include "pages/staff/ShiftCheckInDialog.h"
#include "records/Documents.h"
#include "services/cards/CredentialSeal.h"
#include "records/FinanceModules.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "uikit/Navigation.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Returns the text of a PDF as pdftotext prints it to standard output, which the last argument "-"
// asks for. -layout keeps what stands on one line together, so a label and its amount can be
// searched as one string. A missing tool or a timeout gives a marker text, which the failing check
// then prints.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the count from pdfinfo's "Pages:" line: the six characters of the label are cut off and
// the rest trimmed, so "Pages:   2" gives 2. A missing tool, a timeout or no such line gives -1,
// which matches no expected count.
int pdfPageCount(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(20000)) return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// Each member's card as stored: serial, version and dates.
QStringList cardsOf(const std::vector<StaffMember> &staff)
{
    QStringList out;
    // One string per member, in the order the vault lists them, so a single comparison of two
    // lists shows whether an export touched a serial, a version or a date.
    for (const StaffMember &m : staff)
        out << QStringList{m.id, m.card_serial, QString::number(m.card_version), m.join_date, m.card_expiry_date}.join(
                   QLatin1Char('|'));
    return out;
}

// Finds a button by its exact caption, leading spaces included, and "&&" where the screen shows
// one ampersand. The first match wins; null means there is none.
QPushButton *buttonIn(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// A manager who may edit roles and staff but has no access to payroll. The three levels are set
// outright so that the tests below don't depend on the role's defaults for them.
PermissionMap managerMap()
{
    PermissionMap map = defaultPermissionsForRole(QStringLiteral("manager"));
    setPermissionLevel(map, QStringLiteral("staff.roles"), FullAccess, true);
    setPermissionLevel(map, QStringLiteral("staff.directory"), FullAccess, true);
    setPermissionLevel(map, QStringLiteral("staff.payroll"), Locked, true);
    return map;
}

} // namespace

// Dialogs are driven through the fixture's questions.dialogs callback. It has to be set before the
// click that opens the dialog, because the results are read right after that click returns. What
// must be seen inside a dialog, such as its own toasts, is copied out within the callback.
class TestStaffPage : public QObject {
    Q_OBJECT

private slots:
    void directoryAndFigures();
    void onlyMovedTablesReload();
    void hiddenPageCatchesUpWhenShown();
    void clockInRecordsThePickedMember();
    void previewingTheOwnerNeverRaisesAManager();
    void managerCannotUnlockAllOrTakeTheOwnerRole();
    void rolesEditorFitsItsWidth_data();
    void rolesEditorFitsItsWidth();
    void requiredCheckIn();
    void cashCountStatus_data();
    void cashCountStatus();
    void cashCountLiveFollowsTheDrawer();
    void salaryFromTheDialog();
    void refusedSalaryStoresNothing();
    void pdfsReadBack();
    void shortPinIsRefusedInTheEditor();
    void welfarePoolRefusesWhatItCannotCover();
    void welfareMemberIsTypedNotTheExample();
    void welfarePostingFollowsPayrollRights();
    void remittanceStudioShowsTheDueItPosts();
    void teamPrintSheet_data();
    void teamPrintSheet();
    void segmentShownLaterFollowsTheRights_data();
    void segmentShownLaterFollowsTheRights();
};

void TestStaffPage::directoryAndFigures()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    // Two opposite rows: this member has a role, position, commission, PIN and employee number,
    // while the second leaves these unset here, which shows what the table falls back to.
    StaffMember chef = teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"));
    chef.role_name = QStringLiteral("Manager");
    chef.position = QStringLiteral("Head Chef");
    chef.commission_rate = 2.5;
    chef.login_password = QStringLiteral("2468");
    chef.employee_id = QStringLiteral("EMP-0001");
    StaffMember plain = teamMember(QStringLiteral("m-2"), QStringLiteral("Brian Kip"), 30000);
    plain.status = QStringLiteral("suspended");
    QVERIFY(f.save(chef));
    QVERIFY(f.save(plain));
    PayrollPayment p;
    p.id = QStringLiteral("p-1");
    p.tenant_id = kTillTenant;
    p.staff_member_id = chef.id;
    p.staff_name = chef.name;
    p.pay_period = QStringLiteral("2026-02");
    // The odd 40 cents tell the two formats apart: the figure card rounds to whole shillings, KES
    // 1,234, while the payroll table keeps the cents, KES 1,234.40.
    p.net_pay = 1234.4;
    QVERIFY(f.vault()->savePayrollPayment(p, false));
    QVERIFY(f.openPage());
    QCOMPARE(f.cell(StaffPage::Directory, 0, 0), QStringLiteral("EMP-0001"));
    QCOMPARE(f.cell(StaffPage::Directory, 0, 2), QStringLiteral("Manager · Head Chef  [PIN Login]"));
    QCOMPARE(f.cell(StaffPage::Directory, 0, 4), QStringLiteral("KES 45,000.00 (+2.5% Comm)"));
    QCOMPARE(f.cell(StaffPage::Directory, 1, 0), QStringLiteral("—"));
    QCOMPARE(f.cell(StaffPage::Directory, 1, 2), QStringLiteral("Staff"));
    QCOMPARE(f.cell(StaffPage::Directory, 1, 5), QStringLiteral("Suspended"));
    // The headcount is 2, so the suspended member is counted as well.
    QCOMPARE(f.page()->kpiValue(0)->text(), QStringLiteral("2"));
    QCOMPARE(f.page()->kpiValue(3)->text(), QStringLiteral("KES 1,234"));
    // A segment's table is filled when it is shown.
    QCOMPARE(f.page()->model(StaffPage::Payroll)->rowCount(), 0);
    // Showing the segment is what fills its table. The row count of 0 just before proves that the
    // payment wasn't loaded with the page, although the figure card already included it.
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Payroll);
    QCOMPARE(f.cell(StaffPage::Payroll, 0, 5), QStringLiteral("KES 1,234.40"));
}

void TestStaffPage::onlyMovedTablesReload()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"))));
    QVERIFY(f.openPage());
    // The tasks segment has to be on show, as a table is filled when its segment is shown and a
    // reload of it is what gets counted here.
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Tasks);
    // A first write lets every table's change counter settle.
    StaffTask t;
    t.id = QStringLiteral("t-0");
    t.tenant_id = kTillTenant;
    t.staff_member_id = QStringLiteral("m-1");
    t.staff_name = QStringLiteral("Amina Otieno");
    t.title = QStringLiteral("Warm up");
    t.due_date = QStringLiteral("2026-03-11T09:00:00Z");
    QVERIFY(f.vault()->saveStaffTask(t, false));
    // The spies start after the first write, so the counts below belong to the second one alone.
    QSignalSpy members(f.page()->model(StaffPage::Directory), &QAbstractItemModel::modelReset);
    QSignalSpy shifts(f.page()->model(StaffPage::Shifts), &QAbstractItemModel::modelReset);
    QSignalSpy tasks(f.page()->model(StaffPage::Tasks), &QAbstractItemModel::modelReset);
    QSignalSpy payroll(f.page()->model(StaffPage::Payroll), &QAbstractItemModel::modelReset);
    t.id = QStringLiteral("t-1");
    t.title = QStringLiteral("Restock the shelves");
    QVERIFY(f.vault()->saveStaffTask(t, false));
    // Exactly one reset: none would leave the list stale, and two would mean that one write
    // reloads the table twice. The count is read straight after the save, with no wait, so the
    // reload must happen within that call.
    QCOMPARE(tasks.count(), 1);
    QCOMPARE(members.count(), 0);
    QCOMPARE(shifts.count(), 0);
    QCOMPARE(payroll.count(), 0);
    // Both t-0 and t-1 are open, so the task figure also moved although the other tables stayed as
    // they were.
    QCOMPARE(f.page()->kpiValue(2)->text(), QStringLiteral("2"));
    QCOMPARE(f.page()->segmentBar()->segmentCount(), 6);
}

void TestStaffPage::hiddenPageCatchesUpWhenShown()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    f.page()->hide();
    // Writes made while the page is hidden must cost no refresh. The counter is taken after hide()
    // so that hiding itself can't blur the comparison.
    const int before = f.page()->refreshCount();
    QVERIFY(f.save(teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"))));
    QCOMPARE(f.page()->refreshCount(), before);
    QCOMPARE(f.page()->model(StaffPage::Directory)->rowCount(), 0);
    // Showing the page again has to bring in the missed member without a further write or click.
    f.page()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page()));
    QCOMPARE(f.page()->model(StaffPage::Directory)->rowCount(), 1);
    QCOMPARE(f.page()->kpiValue(0)->text(), QStringLiteral("1"));
}

void TestStaffPage::clockInRecordsThePickedMember()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    // Both members bear the same name on purpose: a shift looked up by name could land on m-a, so
    // only the ID carried by the entry picks the right person.
    QVERIFY(f.save(teamMember(QStringLiteral("m-a"), QStringLiteral("John Mwangi"))));
    StaffMember second = teamMember(QStringLiteral("m-b"), QStringLiteral("John Mwangi"));
    second.employee_id = QStringLiteral("EMP-0009");
    QVERIFY(f.save(second));
    QVERIFY(f.openPage());
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Shifts);
    f.questions.dialogs = [](QDialog *d) {
        // The entry is chosen by member ID and Accepted is returned as the dialog's answer; no
        // button inside it is pressed.
        auto *box = d->findChild<QComboBox *>(QStringLiteral("ClockInMember"));
        const int i = box->findData(QStringLiteral("m-b"));
        box->setCurrentIndex(i);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Clock In Team Member")), Qt::LeftButton);
    const auto shifts = f.vault()->listAttendances(kTillTenant);
    QCOMPARE(int(shifts.size()), 1);
    QCOMPARE(shifts.front().staff_member_id, QStringLiteral("m-b"));
    // The time comes from the fixture's fixed clock, which stands at 09:00 UTC on 10 March 2026,
    // so the stamp can be compared as exact text.
    QCOMPARE(shifts.front().check_in, QStringLiteral("2026-03-10T09:00:00Z"));
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Clocked in"));
    // The second figure counts open shifts: 1 after the clock-in, and back to 0 once the row's
    // button has set a check-out time.
    QCOMPARE(f.page()->kpiValue(1)->text(), QStringLiteral("1"));
    // The row's own Clock Out closes that shift.
    f.pressRowButton(StaffPage::Shifts, 0, 4);
    QVERIFY(!f.vault()->listAttendances(kTillTenant).front().check_out.isEmpty());
    QCOMPARE(f.page()->kpiValue(1)->text(), QStringLiteral("0"));
}

void TestStaffPage::previewingTheOwnerNeverRaisesAManager()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    // An empty role ID would mean that the change of operator failed, and the checks below would
    // then be judging the owner's rights.
    QVERIFY(!f.becomeMemberOf(QStringLiteral("Branch Manager"), managerMap()).isEmpty());
    QVERIFY(f.openPage());
    SegmentedBar *bar = f.page()->segmentBar();
    QVERIFY(!bar->isSegmentVisible(StaffPage::Payroll));
    QVERIFY(!f.page()->kpiCard(3)->isVisible());
    QComboBox *preview = f.page()->previewBox();
    const int owner = preview->findData(f.role(QStringLiteral("owner"))->id);
    // Entry 0 of the preview list stands for no preview, as choosing it at the end clears the
    // override. The owner role must therefore be found further down.
    QVERIFY(owner > 0);
    preview->setCurrentIndex(owner);
    // The preview itself is accepted and recorded. What it may not do is add rights: the level for
    // payroll stays 0, as the manager's own role has it.
    QCOMPARE(f.vault()->activeRoleOverride(), f.role(QStringLiteral("owner"))->id);
    // Still the manager's own rights: payroll stays hidden, nothing is raised.
    QVERIFY(!bar->isSegmentVisible(StaffPage::Payroll));
    QCOMPARE(permissionLevel(f.vault()->currentPermissions(), QStringLiteral("staff.payroll")), 0);
    QVERIFY(!f.page()->kpiCard(3)->isVisible());
    preview->setCurrentIndex(0);
    QVERIFY(f.vault()->activeRoleOverride().isEmpty());
}

void TestStaffPage::managerCannotUnlockAllOrTakeTheOwnerRole()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    StaffRole night;
    night.id = QStringLiteral("r-night");
    night.tenant_id = kTillTenant;
    night.name = QStringLiteral("Night Shift");
    // The exact JSON is kept in this variable, so that the stored role can later be compared with
    // it character for character.
    night.permissions_json = permissionMapToJson(defaultPermissionsForRole(QStringLiteral("staff")));
    QVERIFY(f.vault()->saveRole(night, false));
    const QString managerRole = f.becomeMemberOf(QStringLiteral("Branch Manager"), managerMap());
    QVERIFY(f.openPage());
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Roles);
    QListWidget *list = f.page()->roleList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == night.id) list->setCurrentRow(i);
    // Makes sure that the loop really selected the role; otherwise the buttons below would act on
    // another one.
    QCOMPARE(f.page()->selectedRole().id, night.id);
    QTest::mouseClick(f.page()->findButton(QStringLiteral("Unlock All")), Qt::LeftButton);
    // Unlock All changes the matrix on screen and is allowed to. The limit is enforced when the
    // manager saves, where a level above their own refuses the whole change.
    QCOMPARE(permissionLevel(f.page()->matrix()->map(), QStringLiteral("accounting.coa")), FullAccess);
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Save Role Permissions")), Qt::LeftButton);
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Permissions not saved"));
    QVERIFY(toastOf(f.page()).value(1).startsWith(QStringLiteral("You cannot grant more access than your own role holds")));
    for (const StaffRole &r : f.vault()->listRoles(kTillTenant))
        if (r.id == night.id) QCOMPARE(r.permissions_json, night.permissions_json);

    // Nor may the manager give themselves the owner role in the editor.
    dropToasts(f.page());
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Directory);
    // Finds the manager's own row by the role they were just given. The position in members() is
    // then used as the row of the directory table.
    int self = -1;
    for (int i = 0; i < int(f.page()->members().size()); ++i)
        if (f.page()->members()[std::size_t(i)].role_id == managerRole) self = i;
    QVERIFY(self >= 0);
    QStringList toasts;
    f.questions.dialogs = [&](QDialog *d) {
        const auto boxes = d->findChildren<QComboBox *>();
        // The owner role is set in whichever box offers it. A box without that ID answers -1 and
        // is left as it is, so the search needs no widget name.
        for (QComboBox *box : boxes) {
            const int i = box->findData(f.role(QStringLiteral("owner"))->id);
            if (i >= 0) box->setCurrentIndex(i);
        }
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        // Read before the callback returns, as the refusal appears on the dialog and not on the
        // page.
        toasts = toastOf(d);
        return d->result();
    };
    f.pressRowButton(StaffPage::Directory, self, 6, 1); // " Edit", behind " ID & Cards"
    QCOMPARE(toasts.value(0), QStringLiteral("Role not allowed"));
    // The lookup goes by role ID, so the check is that whoever still holds the manager's role also
    // still shows its name.
    for (const StaffMember &m : f.vault()->listStaffMembers(kTillTenant))
        if (m.role_id == managerRole) QCOMPARE(m.role_name, QStringLiteral("Branch Manager"));
}

// The role's fields and its buttons share a line only where the page is
// wide enough for both: on a laptop's page the buttons stand under the fields,
// nothing overlaps and each button shows its whole caption. The matrix shows
// the longest level on one line and its description caption whole.
void TestStaffPage::rolesEditorFitsItsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneLine");
    // The width is that of the page, not the screen: 1028 of the laptop's 1280 pixels. It is too
    // narrow for fields and buttons side by side, while 1900 has room for both.
    QTest::newRow("1280 x 720 laptop") << 1028 << false;
    QTest::newRow("wide screen") << 1900 << true;
}

void TestStaffPage::rolesEditorFitsItsWidth()
{
    QFETCH(int, width);
    QFETCH(bool, oneLine);
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    f.page()->resize(width, 900);
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Roles);
    // Gives the event loop time to lay out the segment just shown; sizes read at once could be
    // those from before the switch.
    QTest::qWait(50);
    // The segment asks no more width than the page has.
    QCOMPARE(f.page()->width(), width);
    QList<QWidget *> controls;
    QLineEdit *name = nullptr;
    // The name field is known by the start of its placeholder. Its parent then leads to the other
    // fields of the same form, since the page holds line edits elsewhere too.
    for (QLineEdit *e : f.page()->findChildren<QLineEdit *>())
        if (e->isVisible() && e->placeholderText().startsWith(QLatin1String("Role Name"))) name = e;
    QVERIFY(name);
    for (QLineEdit *e : f.page()->findChildren<QLineEdit *>())
        if (e->isVisible() && e->parentWidget() == name->parentWidget()) controls << e;
    for (const char *text : {"All View-Only", "Unlock All", "  Save Role Permissions"}) {
        QPushButton *b = f.page()->findButton(QString::fromLatin1(text));
        QVERIFY2(b && b->isVisible(), text);
        // The size hint is the width at which a button shows its whole caption, so a narrower
        // button would have cut it off.
        QVERIFY2(b->width() >= b->sizeHint().width(), text);
        controls << b;
    }
    // Two fields and three buttons. The save button was added last, and the check of its line
    // below relies on that order.
    QCOMPARE(controls.size(), 5);
    // Positions are mapped into the page's coordinates, because the controls may sit in different
    // parent widgets and their own positions could not be compared.
    const auto placed = [&f](QWidget *w) { return QRect(w->mapTo(f.page(), QPoint(0, 0)), w->size()); };
    // Starting j at i + 1 compares each pair once: ten pairs for the five controls.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!placed(controls[i]).intersects(placed(controls[j])),
                     qPrintable(controls[i]->objectName() + QLatin1Char('/') + controls[j]->objectName()));
    const QRect save = placed(controls.last());
    // The save button counts as being on the fields' line when its middle lies between the top and
    // bottom of the name field. That must be true on the wide page and false on the laptop's.
    QCOMPARE(save.center().y() >= placed(name).top() && save.center().y() <= placed(name).bottom(), oneLine);

    QTableView *matrix = f.page()->matrixView();
    QHeaderView *header = matrix->horizontalHeader();
    QVERIFY(header->sectionSize(1) >= header->sectionSizeHint(1));
    QCOMPARE(f.page()->matrix()->index(0, 2).data().toString(), permissionLevelText(FullAccess));
    const QRect cell = matrix->visualRect(f.page()->matrix()->index(0, 2));
    // The cell must hold the text of the full-access level plus 12 pixels, so that the text
    // doesn't touch or lose its ends.
    QVERIFY2(cell.width() >= matrix->fontMetrics().horizontalAdvance(permissionLevelText(FullAccess)) + 12,
             qPrintable(QString::number(cell.width())));
}

void TestStaffPage::requiredCheckIn()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    StaffMember cashier = teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"));
    cashier.login_password = QStringLiteral("4821");
    cashier.role_name = QStringLiteral("Cashier");
    QVERIFY(f.save(cashier));
    // A sale rung up during the shift that is about to start.
    FinancialDocument sale;
    sale.id = QStringLiteral("d-1");
    sale.tenant_id = kTillTenant;
    sale.doc_type = QStringLiteral("receipt");
    sale.doc_number = QStringLiteral("RCP-1");
    sale.status = QStringLiteral("paid");
    sale.grand_total = 1250.5;
    // Half past nine lies between the check-in at 09:00 and the second look at 11:05, so the sale
    // has to be counted as part of that shift.
    sale.created_at = QStringLiteral("2026-03-10T09:30:00.000Z");
    QVERIFY(f.vault()->saveDocument(sale, false));
    QWidget host;
    host.resize(900, 700);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // With true as its third argument the dialog insists on a check-in, and the ways around it
    // tried below are turned down.
    ShiftCheckInDialog dialog(f.vault(), {}, true, &host);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Escape and the close button are refused.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(toastOf(&dialog).value(1),
             QStringLiteral("Please click 'Clock In & Start Day' to begin your shift, or click 'Sign Out'."));
    dropToasts(&dialog);
    // close() answers false when the widget refuses to close, so this checks the refusal itself as
    // well as the dialog staying on screen.
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(toastOf(&dialog).value(1), QStringLiteral("Please clock in to start your workday first."));

    // Handing the till to the cashier asks her PIN; a wrong one keeps the dialog open.
    QComboBox *who = dialog.operatorBox();
    QVERIFY(who);
    // Entry 1 is the cashier, the one saved member. Choosing her is what brings up the PIN row.
    who->setCurrentIndex(1);
    QVERIFY(dialog.pinRow()->isVisibleTo(&dialog));
    QTest::keyClicks(dialog.pinField(), QStringLiteral("1111"));
    QTest::mouseClick(buttonIn(&dialog, QStringLiteral("  Clock In && Start Day")), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(toastOf(&dialog).value(0), QStringLiteral("Staff PIN Required"));
    // A wrong PIN must leave nothing half done: no shift is opened and the till keeps its
    // operator.
    QVERIFY(f.vault()->listAttendances(kTillTenant).empty());
    QVERIFY(f.vault()->activeOperatorStaffId().isEmpty());

    // Typed keys are added to what the field holds; without clearing it, the second attempt would
    // read 11114821.
    dialog.pinField()->clear();
    QTest::keyClicks(dialog.pinField(), QStringLiteral("4821"));
    QTest::mouseClick(buttonIn(&dialog, QStringLiteral("  Clock In && Start Day")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.vault()->activeOperatorStaffId(), QStringLiteral("m-1"));
    const auto shifts = f.vault()->listAttendances(kTillTenant);
    QCOMPARE(int(shifts.size()), 1);
    QCOMPARE(shifts.front().staff_member_id, QStringLiteral("m-1"));

    // Opened again, the dialog shows the open shift and its sales.
    f.vault()->setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(11, 5), Qt::UTC));
    // The dialog is built after the clock moved to 11:05 and is not shown: its labels are ready on
    // construction. From 09:00 that is 2h 5m, and the one receipt of 1250.5 reads KES 1,250.50.
    ShiftCheckInDialog open(f.vault(), {}, true, &host);
    QVERIFY(open.shiftActive());
    QCOMPARE(open.salesLabel()->text(), QStringLiteral("KES 1,250.50 (1 sales)"));
    QCOMPARE(open.timeOnShiftLabel()->text(), QStringLiteral("2h 5m"));
    // Only whole minutes count: the 59 seconds from 11:04:01 to 11:05:00 give 0h 0m.
    QCOMPARE(ShiftCheckInDialog::timeOnShift(QStringLiteral("2026-03-10T11:04:01Z"),
                                             QDateTime(QDate(2026, 3, 10), QTime(11, 5), Qt::UTC)),
             QStringLiteral("0h 0m"));
}

// The difference is the cash counted less the opening float, as no sales are stored. One note of
// 100 against a float of 100.5 gives -0.50. Half a shilling already counts as short or over, while
// 0.49 either way still balances and shows its small difference.
void TestStaffPage::cashCountStatus_data()
{
    QTest::addColumn<double>("openingFloat");
    QTest::addColumn<int>("hundreds");
    QTest::addColumn<QString>("status");
    QTest::addRow("exactly 0.5 short") << 100.5 << 1 << "SHORT (KES -0.50)";
    QTest::addRow("exactly 0.5 over") << 99.5 << 1 << "OVER (KES 0.50)";
    QTest::addRow("0.49 short balances") << 100.49 << 1 << "BALANCED (KES -0.49)";
    QTest::addRow("0.49 over balances") << 99.51 << 1 << "BALANCED (KES 0.49)";
}

void TestStaffPage::cashCountStatus()
{
    QFETCH(double, openingFloat);
    QFETCH(int, hundreds);
    QFETCH(QString, status);
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.vault()->setOpeningFloat(openingFloat));
    QVERIFY(f.openPage());
    QString live, saved;
    std::vector<ShiftCashCount> counts;
    f.questions.dialogs = [&](QDialog *d) {
        auto *box = d->findChild<QSpinBox *>(QStringLiteral("Count100"));
        box->setValue(hundreds);
        // The live line is read before the count is recorded, so it reflects the note just entered
        // and not the result of saving.
        live = d->findChild<QLabel *>(QStringLiteral("CashCountLive"))->text();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Record Shift Cash Count (CSH-CNT)")), Qt::LeftButton);
        saved = toastOf(d).join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Shift Cash-Count Sheet (CSH-CNT)")), Qt::LeftButton);
    QVERIFY2(live.endsWith(status), qPrintable(live));
    // The toast repeats the first word of the status after the sheet's number, so "SHORT (KES
    // -0.50)" is looked for as SHORT. The number is 0001 because the vault holds no earlier count.
    QVERIFY2(saved.startsWith(QStringLiteral("Shift Cash Count Saved — CSH-CNT-0001|") + status.section(u' ', 0, 0)),
             qPrintable(saved));
    counts = f.vault()->loadShiftCashCounts(kTillTenant);
    QCOMPARE(int(counts.size()), 1);
    // The number of notes is stored as it was entered, not merely the total.
    QCOMPARE(counts.front().n100, hundreds);
}

// Cash taken while the drawer is counted shows in the live line at the next
// change of a count.
void TestStaffPage::cashCountLiveFollowsTheDrawer()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.vault()->setOpeningFloat(100));
    QVERIFY(f.openPage());
    QStringList lines;
    // Takes the line three times: as the dialog opens, after one note of 100, which meets the
    // float exactly, and after a second note with the float raised meanwhile.
    f.questions.dialogs = [&](QDialog *d) {
        auto *box = d->findChild<QSpinBox *>(QStringLiteral("Count100"));
        auto *live = d->findChild<QLabel *>(QStringLiteral("CashCountLive"));
        lines << live->text();
        box->setFocus();
        // A real key press steps the box up by one and goes through the same path as a person's
        // input.
        QTest::keyClick(box, Qt::Key_Up);
        lines << live->text();
        // Raises the expected cash behind the open dialog's back. The next step reaches 200
        // counted against 300 expected, so the line must say 100 short; an expectation kept from
        // opening would say 100 over.
        f.vault()->setOpeningFloat(300);
        QTest::keyClick(box, Qt::Key_Up);
        lines << live->text();
        // Rejected, since what matters here is the live line; no count is recorded.
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Shift Cash-Count Sheet (CSH-CNT)")), Qt::LeftButton);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("System Expected Drawer Cash: KES 100.00")), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral("BALANCED (KES 0.00)")), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(QStringLiteral("Physical Counted: KES 200.00   |   System Expected Drawer Cash: KES "
                                              "300.00   |   SHORT (KES -100.00)")),
             qPrintable(lines[2]));
}

void TestStaffPage::salaryFromTheDialog()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(teamMember(QStringLiteral("m-1"), QStringLiteral("Field Officer One"), 50000)));
    QVERIFY(f.openPage());
    f.page()->segmentBar()->setCurrentIndex(StaffPage::Payroll);
    QString label;
    double deductions = 0;
    f.questions.dialogs = [&](QDialog *d) {
        label = d->findChild<QLabel *>(QStringLiteral("SalaryBreakdown"))->text();
        // The deductions are the dialog's second decimal box, found by position. A new box placed
        // before it would shift this index.
        deductions = d->findChildren<QDoubleSpinBox *>().at(1)->value();
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        return d->result();
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Record Salary Payment")), Qt::LeftButton);
    // The parts add up to 3,000 + 1,375 + 750 + 5,845.85 = 10,970.85, and 50,000 less that leaves
    // 39,029.15. PAYE is rounded for display to 5,846, but the net pay is worked out from the
    // cents.
    QCOMPARE(label, QStringLiteral("NSSF: 3,000 · SHIF: 1,375 · Housing: 750 · PAYE: 5,846  →  Net Pay: KES 39,029.15"));
    QCOMPARE(deductions, 10970.85);
    const auto payments = f.vault()->listPayrollPayments(kTillTenant);
    QCOMPARE(int(payments.size()), 1);
    QCOMPARE(payments.front().net_pay, 39029.15);
    // The pay period is not typed: the dialog offers the month of the vault's fixed clock, March
    // 2026.
    QCOMPARE(payments.front().pay_period, QStringLiteral("2026-03"));
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Salary & Statutory Payslip Recorded"));
    QCOMPARE(f.page()->model(StaffPage::Payroll)->rowCount(), 1);
    QCOMPARE(f.cell(StaffPage::Payroll, 0, 5), QStringLiteral("KES 39,029.15"));
}

void TestStaffPage::refusedSalaryStoresNothing()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"), 50000)));
    {
        // The probe is a second connection to the same database. The inner block ends its life
        // before the page starts to use the vault.
        SqliteProbe probe(f.vault()->databasePath());
        // The trigger refuses the payroll_statutory_meta_ entry and leaves the payments table
        // alone. Recording a salary touches both, so a payment still found afterwards would mean
        // that the two are not stored as one unit.
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON secure_kv WHEN NEW.key LIKE "
                                          "'payroll_statutory_meta_%' BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    }
    QVERIFY(f.openPage());
    QStringList toasts;
    // Begins at -1, which is no dialog result, so a callback that never ran can't pass for a
    // rejected dialog.
    int result = -1;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        toasts = toastOf(d);
        result = d->result();
        return d->result();
    };
    f.page()->openSalaryPaymentDialog();
    QCOMPARE(toasts.value(0), QStringLiteral("Salary Not Recorded"));
    // A dialog's result stays Rejected until it is accepted, so this shows that the failed save
    // did not close it as done.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(f.vault()->listPayrollPayments(kTillTenant).empty());
    QCOMPARE(f.page()->kpiValue(3)->text(), QStringLiteral("KES 0"));
}

void TestStaffPage::pdfsReadBack()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    StaffMember officer = teamMember(QStringLiteral("m-1"), QStringLiteral("Field Officer One"), 50000);
    officer.employee_id = QStringLiteral("EMP-0042");
    officer.department = QStringLiteral("Field Sales");
    QVERIFY(f.save(officer));
    PayrollPayment p;
    p.staff_member_id = officer.id;
    p.staff_name = officer.name;
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 50000;
    p.deductions = 10970.85;
    // Goes through the vault's own recording step rather than a plain save, as the payslip needs
    // the statutory breakdown as well as the payment.
    QVERIFY(f.vault()->recordSalaryPayment(kTillTenant, p, QStringLiteral("KE_STATUTORY")));
    QVERIFY(f.vault()->setOpeningFloat(1000));
    QVERIFY(f.openPage());
    QTemporaryDir dir;
    QStringList proposed;
    // Stands in for the file dialog: it notes the name proposed and sends the file to the
    // temporary folder. The names pile up in order, payslip, P9 card, count sheet, so the indexes
    // 0, 1 and 2 below depend on the order of the exports.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed << name;
        return dir.filePath(name);
    });

    f.page()->segmentBar()->setCurrentIndex(StaffPage::Payroll);
    f.pressRowButton(StaffPage::Payroll, 0, 6);
    // The name is built from the member and the period, with spaces turned into underscores.
    QCOMPARE(proposed.value(0), QStringLiteral("Payslip_Field_Officer_One_2026-03.pdf"));
    const QString slip = pdfText(dir.filePath(proposed.value(0)));
    QVERIFY2(slip.contains(QStringLiteral("OFFICIAL EMPLOYEE PAYSLIP")), qPrintable(slip));
    QVERIFY(slip.contains(QStringLiteral("EMP-0042")));
    QVERIFY(slip.contains(QStringLiteral("- 5,845.85")));
    QVERIFY(slip.contains(QStringLiteral("KES 39,029.15")));
    // The employer matches NSSF and the housing levy: 3,000 + 750 = 3,750.
    QVERIFY(slip.contains(QStringLiteral("Employer NSSF/AHL Match: KES 3,750.00")));

    f.questions.dialogs = [&](QDialog *d) {
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Export Annual P9 Card PDF")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    f.page()->openStatutoryRemittanceDialog();
    // The card covers a year, so its name carries just the 2026 of the period 2026-03. With a
    // single month paid, the totals equal that month's figures.
    QCOMPARE(proposed.value(1), QStringLiteral("P9_TaxCard_Field_Officer_One_2026.pdf"));
    const QString p9 = pdfText(dir.filePath(proposed.value(1)));
    QVERIFY2(p9.contains(QStringLiteral("ANNUAL TAX DEDUCTION CARD (P9A)")), qPrintable(p9));
    QVERIFY(p9.contains(QStringLiteral("2026-03")));
    QVERIFY(p9.contains(QStringLiteral("ANNUAL TOTALS")));
    QVERIFY(p9.contains(QStringLiteral("50,000.00")));
    QVERIFY(p9.contains(QStringLiteral("5,845.85")));

    f.questions.dialogs = [&](QDialog *d) {
        // One note of 1,000 and two coins of 5 make 1,010, against a float of 1,000: 10 over, as
        // the sheet must state.
        d->findChild<QSpinBox *>(QStringLiteral("Count1000"))->setValue(1);
        d->findChild<QSpinBox *>(QStringLiteral("Count5"))->setValue(2);
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Record Shift Cash Count (CSH-CNT)")), Qt::LeftButton);
        // Printed after recording, within the same dialog, so that the sheet carries the number
        // the count has just been given.
        QTest::mouseClick(buttonIn(d, QStringLiteral(" PDF")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    f.page()->openShiftCashCountDialog();
    QCOMPARE(proposed.value(2), QStringLiteral("CSH-CNT-0001_HandoverCount.pdf"));
    const QString sheet = pdfText(dir.filePath(proposed.value(2)));
    QVERIFY2(sheet.contains(QStringLiteral("SHIFT HANDOVER CASH DENOMINATION")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("CSH-CNT-0001")));
    QVERIFY(sheet.contains(QStringLiteral("0+coins")));
    QVERIFY(sheet.contains(QStringLiteral("1,010.00")));
    QVERIFY(sheet.contains(QStringLiteral("VARIANCE (OVER)")));
}

void TestStaffPage::shortPinIsRefusedInTheEditor()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QStringList toasts;
    f.questions.dialogs = [&](QDialog *d) {
        // The name is the editor's first line edit, found by position, while the PIN field has an
        // object name of its own.
        QTest::keyClicks(d->findChildren<QLineEdit *>().at(0), QStringLiteral("Grace Njeri"));
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MemberPin")), QStringLiteral("123"));
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        toasts = toastOf(d);
        return d->result();
    };
    QTest::mouseClick(f.page()->headerButton(2), Qt::LeftButton);
    QCOMPARE(toasts.value(0), QStringLiteral("PIN too short"));
    // The refusal covers the whole form: the new member isn't stored without the PIN either.
    QVERIFY(f.vault()->listStaffMembers(kTillTenant).empty());
}

namespace {

// Types one passbook entry into the open passbook and posts it.
void postChamaEntry(QDialog *d, const QString &member, const QString &type, double amount, double fee = 250)
{
    auto *name = d->findChild<QComboBox *>(QStringLiteral("ChamaMember"));
    // The passbook stays open between entries, so the name from the last post is selected first
    // and typing replaces it.
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), member);
    auto *types = d->findChild<QComboBox *>(QStringLiteral("ChamaType"));
    // The type is found by its exact caption. A caption that no longer matches gives -1 and clears
    // the box, so the two constants below must follow the wording of the list.
    types->setCurrentIndex(types->findText(type));
    d->findChild<QDoubleSpinBox *>(QStringLiteral("ChamaAmount"))->setValue(amount);
    d->findChild<QDoubleSpinBox *>(QStringLiteral("ChamaFee"))->setValue(fee);
    QTest::mouseClick(buttonIn(d, QStringLiteral("  Post Chama Entry (CHM)")), Qt::LeftButton);
}

const QString kShare = QStringLiteral("Monthly Share Contribution (+Savings)");
const QString kAdvance = QStringLiteral("Table-Banking Revolving Advance");

} // namespace

void TestStaffPage::welfarePoolRefusesWhatItCannotCover()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(teamMember(QStringLiteral("m-1"), QStringLiteral("Akinyi Wambui"))));
    QVERIFY(f.openPage());
    QStringList refusal, accepted;
    QString totals;
    int rowsAfterRefusal = -1;
    f.questions.dialogs = [&](QDialog *d) {
        // Two contributions of 3,000 and 2,000 fill the pool to 5,000. The second name is typed
        // with stray spaces and mixed case and belongs to nobody on the team, which must not stop
        // the entry.
        postChamaEntry(d, QStringLiteral("Akinyi Wambui"), kShare, 3000);
        postChamaEntry(d, QStringLiteral("  baraka MWANGI "), kShare, 2000);
        // The pool holds 5,000: an advance a cent above it is refused whole.
        postChamaEntry(d, QStringLiteral("Chebet Koech"), kAdvance, 5000.02);
        refusal = toastOf(d);
        rowsAfterRefusal = d->findChild<QTableWidget *>()->rowCount();
        // An advance of exactly what the pool holds is allowed and empties it to 0.00.
        postChamaEntry(d, QStringLiteral("Chebet Koech"), kAdvance, 5000);
        accepted = toastOf(d);
        totals = d->findChild<QLabel *>(QStringLiteral("ChamaTotals"))->text();
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Welfare && Chama Shares (CHM)")), Qt::LeftButton);
    QCOMPARE(refusal, (QStringList{QStringLiteral("Chama Transaction Blocked"),
                                   QStringLiteral("Revolving Chama / Welfare pool cash is insufficient for this advance.")}));
    QCOMPARE(rowsAfterRefusal, 2);
    // The number is 0003 although four posts were tried: the refused one used none up.
    QCOMPARE(accepted, (QStringList{QStringLiteral("Chama Passbook Updated — CHM-SAV-0003"), QStringLiteral("Chebet Koech")}));
    QCOMPARE(totals, QStringLiteral("Liquid Revolving Pool Cash: KES 0.00   |   Active Member Table-Banking Advances: KES "
                                    "5,250.00"));
    const auto ledger = f.vault()->loadChamaWelfareLedger(kTillTenant);
    QCOMPARE(int(ledger.size()), 3);
    // The ledger comes newest first, so the advance leads. The member owes 5,250, the 5,000 paid
    // out plus the fee of 250, while the entry's amount stays at 5,000.
    QCOMPARE(ledger.front().entry_type, QStringLiteral("loan_disbursement"));
    QCOMPARE(ledger.front().member_loan_balance_after, 5250.0);
    QCOMPARE(ledger.front().amount, 5000.0);
}

// With no team, the member's name starts empty with its example greyed: a
// post with nothing typed is refused, and the entry stands under the name
// typed, never under the example.
void TestStaffPage::welfareMemberIsTypedNotTheExample()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    // Starts with a text the field would not hold, so an empty result proves that the callback ran
    // and really read the box.
    QString shown = QStringLiteral("unread"), greyed;
    QStringList refusal;
    f.questions.dialogs = [&](QDialog *d) {
        auto *name = d->findChild<QComboBox *>(QStringLiteral("ChamaMember"));
        shown = name->currentText();
        greyed = name->lineEdit()->placeholderText();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Post Chama Entry (CHM)")), Qt::LeftButton);
        refusal = toastOf(d);
        postChamaEntry(d, QStringLiteral("Zawadi Achieng"), kShare, 3000);
        return int(QDialog::Accepted);
    };
    f.page()->openChamaPassbookDialog();
    QCOMPARE(shown, QString());
    QVERIFY2(greyed.contains(QStringLiteral("Group Member")), qPrintable(greyed));
    QCOMPARE(refusal.value(0), QStringLiteral("Chama Transaction Blocked"));
    const auto ledger = f.vault()->loadChamaWelfareLedger(kTillTenant);
    QCOMPARE(int(ledger.size()), 1);
    QCOMPARE(ledger.front().member_name, QStringLiteral("Zawadi Achieng"));
}

void TestStaffPage::welfarePostingFollowsPayrollRights()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    PermissionMap map = defaultPermissionsForRole(QStringLiteral("manager"));
    // Full rights to tasks open the passbook, while posting depends on the payroll right, held
    // here for viewing only. Setting the two apart shows which one decides.
    setPermissionLevel(map, QStringLiteral("staff.tasks"), FullAccess, true);
    setPermissionLevel(map, QStringLiteral("staff.payroll"), ViewOnly, true);
    QVERIFY(!f.becomeMemberOf(QStringLiteral("Shift Lead"), map).isEmpty());
    QVERIFY(f.openPage());
    // Starts as true, so the check below passes only if the callback found the button disabled.
    bool enabled = true;
    f.questions.dialogs = [&](QDialog *d) {
        QPushButton *post = buttonIn(d, QStringLiteral("  Post Chama Entry (CHM)"));
        enabled = post->isEnabled();
        post->setEnabled(true); // even a click that gets through is checked when it runs
        postChamaEntry(d, QStringLiteral("Akinyi Wambui"), kShare, 3000);
        return int(QDialog::Accepted);
    };
    f.page()->openChamaPassbookDialog();
    QVERIFY(!enabled);
    QVERIFY(f.vault()->loadChamaWelfareLedger(kTillTenant).empty());
    // This refusal shows on the page, unlike those of the passbook itself, which appear on the
    // dialog.
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
}

void TestStaffPage::remittanceStudioShowsTheDueItPosts()
{
    StaffPageFixture f;
    QVERIFY(f.opened);
    for (const QString &id : {QStringLiteral("m-1"), QStringLiteral("m-2")}) {
        QVERIFY(f.save(teamMember(id, QStringLiteral("Officer ") + id, 50000)));
        PayrollPayment p;
        p.staff_member_id = id;
        p.staff_name = QStringLiteral("Officer ") + id;
        p.pay_period = QStringLiteral("2026-03");
        // No deductions are given here, so the figures in the summary are those the vault works
        // out for KE_STATUTORY.
        p.basic_salary = 50000;
        QVERIFY(f.vault()->recordSalaryPayment(kTillTenant, p, QStringLiteral("KE_STATUTORY")));
    }
    QVERIFY(f.openPage());
    QString summary;
    QStringList posted;
    f.questions.dialogs = [&](QDialog *d) {
        summary = d->findChild<QLabel *>(QStringLiteral("RemittanceSummary"))->text();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Record Statutory Remittance (PAY-REM)")), Qt::LeftButton);
        posted = toastOf(d);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.page()->findButton(QStringLiteral("  Statutory Remittance && P9 Cards (PAY-REM)")),
                      Qt::LeftButton);
    // Twice one officer's figures: PAYE 2 × 5,845.85 = 11,691.70 and SHIF 2 × 1,375 = 2,750. NSSF
    // and housing also count the employer's equal share, 4 × 3,000 and 4 × 750. Together they make
    // 29,441.70.
    QCOMPARE(summary, QStringLiteral("2026-03 (2 staff) — Gross: KES 100,000.00  |  PAYE: 11,691.70  |  NSSF (Emp+Er): "
                                     "12,000.00  |  SHIF: 2,750.00  |  Housing Levy (Emp+Er): 3,000.00  |  TOTAL "
                                     "REMITTANCE DUE: KES 29,441.70"));
    QCOMPARE(posted.value(0), QStringLiteral("Statutory Remittance Posted — PAY-REM-0001"));
    // The posted amount must be the one the summary showed, so what the owner reads and what goes
    // to the books can't drift apart.
    QVERIFY2(posted.value(1).startsWith(QStringLiteral("KES 29,441.70 · GL ")), qPrintable(posted.value(1)));
}

// The macro needs the class declaration alone, so the bodies of the remaining tests may follow it.
QTEST_MAIN(TestStaffPage)
void TestStaffPage::teamPrintSheet_data()
{
    QTest::addColumn<int>("cardsLevel"); // -1: the owner, no operator signed in
    QTest::addColumn<int>("members");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("pages"); // 0: no file written

    const QString ids = QStringLiteral("  Batch Export Team Job IDs (A4 PDF)");
    const QString biz = QStringLiteral("  Batch Export Business Cards (A4 PDF)");
    // Two cards (front and back side by side) fit one A4 page.
    QTest::newRow("owner, three job IDs") << -1 << 3 << ids << QStringLiteral("Team_Job_ID_Cards_A4.pdf")
                                          << QStringLiteral("Exported Team Print Sheet") << 2;
    // Five cards at two to a page fill two pages and half of a third, hence 3; the three job IDs
    // above need 2.
    QTest::newRow("owner, five business cards")
        << -1 << 5 << biz << QStringLiteral("Team_Business_Cards_A4.pdf") << QStringLiteral("Exported Team Print Sheet")
        << 3;
    // There are two members in this row, so the refusal can come only from the right and not from
    // an empty team.
    QTest::newRow("view only makes no card") << int(ViewOnly) << 2 << ids << QString()
                                             << QStringLiteral("View-only access") << 0;
    QTest::newRow("empty team") << -1 << 0 << biz << QString() << QStringLiteral("No team members yet") << 0;
}

void TestStaffPage::teamPrintSheet()
{
    QFETCH(int, cardsLevel);
    QFETCH(int, members);
    QFETCH(QString, button);
    QFETCH(QString, proposed);
    QFETCH(QString, toast);
    QFETCH(int, pages);

    StaffPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < members; ++i) {
        StaffMember m = teamMember(QStringLiteral("m-%1").arg(i), QStringLiteral("Member %1").arg(i));
        // Those who left still get their card printed with the rest.
        if (i == 1) m.status = QStringLiteral("suspended");
        QVERIFY(f.save(m));
    }
    // The level 0 is a real one, Locked, so the owner's rows use -1 to skip the change of
    // operator.
    if (cardsLevel >= 0) {
        PermissionMap map = defaultPermissionsForRole(QStringLiteral("manager"));
        setPermissionLevel(map, QStringLiteral("staff.cards"), cardsLevel, true);
        QVERIFY(!f.becomeMemberOf(QStringLiteral("Card Viewer"), map).isEmpty());
    }
    QVERIFY(f.openPage());
    QTemporaryDir dir;
    QStringList asked;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        asked << name;
        return dir.filePath(name);
    });

    f.page()->segmentBar()->setCurrentIndex(StaffPage::Cards);
    QPushButton *b = buttonIn(f.page(), button);
    // The button is there in the refused cases too. Pressing it has to explain the refusal with a
    // toast instead of doing nothing.
    QVERIFY(b && b->isVisible());
    // Taken before the click, so that a refused export can be shown to have left the stored cards
    // as they were.
    const QStringList before = cardsOf(f.vault()->listStaffMembers(kTillTenant));
    QTest::mouseClick(b, Qt::LeftButton);

    const QStringList shown = toastOf(f.page());
    QCOMPARE(shown.value(0), toast);
    const std::vector<StaffMember> after = f.vault()->listStaffMembers(kTillTenant);
    if (!pages) {
        // A refusal comes before the file name is asked for: no chooser, no file, and no new
        // serial or version on a card.
        QVERIFY(asked.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(cardsOf(after), before);
        return;
    }
    QCOMPARE(asked, QStringList{proposed});
    QCOMPARE(shown.value(1), QStringLiteral("%1 cards saved to %2").arg(members).arg(proposed));
    QCOMPARE(pdfPageCount(dir.filePath(proposed)), pages);
    // Every card printed carries the serial the vault now holds, so a scan
    // of it reads as the member's current card.
    QCOMPARE(int(after.size()), members);
    for (const StaffMember &m : after) {
        QVERIFY2(!m.card_serial.isEmpty(), qPrintable(m.name));
        const CredentialVerification v = verifyCredential(m.card_serial, f.vault());
        // Read as a condition: an active member's card must verify, while the suspended one is
        // exempt and needs just a serial.
        QVERIFY2(m.status != QLatin1String("active") || v.verdict == Verified, qPrintable(v.headline));
    }
}

// A segment first shown after the operator's rights changed (the page
// showing the directory meanwhile) shows its records and the buttons those
// rights allow, and follows the rights when they change again.
void TestStaffPage::segmentShownLaterFollowsTheRights_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("firstCell"); // empty: the roles editor

    QTest::newRow("shifts, full access") << int(StaffPage::Shifts) << QStringLiteral("staff.attendance")
                                         << int(FullAccess) << QStringLiteral("  Clock In Team Member") << true
                                         << QStringLiteral("Amina Otieno");
    QTest::newRow("shifts, view only") << int(StaffPage::Shifts) << QStringLiteral("staff.attendance") << int(ViewOnly)
                                       << QStringLiteral("  Shift Cash-Count Sheet (CSH-CNT)") << false
                                       << QStringLiteral("Amina Otieno");
    QTest::newRow("tasks, view only") << int(StaffPage::Tasks) << QStringLiteral("staff.tasks") << int(ViewOnly)
                                      << QStringLiteral("  Assign Task") << false
                                      << QStringLiteral("Restock the shelves");
    // The same right at the same level as the row above, but another button: viewing allows the
    // passbook to be opened, though not a task to be assigned.
    QTest::newRow("tasks, view only reads the welfare book")
        << int(StaffPage::Tasks) << QStringLiteral("staff.tasks") << int(ViewOnly)
        << QStringLiteral("  Welfare && Chama Shares (CHM)") << true << QStringLiteral("Restock the shelves");
    QTest::newRow("payroll, view only") << int(StaffPage::Payroll) << QStringLiteral("staff.payroll") << int(ViewOnly)
                                        << QStringLiteral("  Record Salary Payment") << false
                                        << QStringLiteral("2026-02");
    QTest::newRow("roles, view only") << int(StaffPage::Roles) << QStringLiteral("staff.roles") << int(ViewOnly)
                                      << QStringLiteral(" + New Role") << false << QString();
}

void TestStaffPage::segmentShownLaterFollowsTheRights()
{
    QFETCH(int, segment);
    QFETCH(QString, key);
    QFETCH(int, level);
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    QFETCH(QString, firstCell);

    StaffPageFixture f;
    QVERIFY(f.opened);
    const StaffMember amina = teamMember(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"));
    QVERIFY(f.save(amina));
    AttendanceRecord shift;
    shift.id = QStringLiteral("a-1");
    shift.tenant_id = kTillTenant;
    shift.staff_member_id = amina.id;
    shift.staff_name = amina.name;
    // No check-out is set, so the shift is open and its row offers the Clock Out button that is
    // examined later.
    shift.check_in = QStringLiteral("2026-03-10T07:00:00Z");
    QVERIFY(f.vault()->saveAttendance(shift, false));
    StaffTask task;
    task.id = QStringLiteral("t-1");
    task.tenant_id = kTillTenant;
    task.staff_member_id = amina.id;
    task.staff_name = amina.name;
    task.title = QStringLiteral("Restock the shelves");
    task.due_date = QStringLiteral("2026-03-11T09:00:00Z");
    QVERIFY(f.vault()->saveStaffTask(task, false));
    PayrollPayment pay;
    pay.id = QStringLiteral("p-1");
    pay.tenant_id = kTillTenant;
    pay.staff_member_id = amina.id;
    pay.staff_name = amina.name;
    pay.pay_period = QStringLiteral("2026-02");
    pay.net_pay = 30000;
    QVERIFY(f.vault()->savePayrollPayment(pay, false));

    QVERIFY(f.openPage());
    SegmentedBar *bar = f.page()->segmentBar();
    // The page must still stand on the directory when the rights change; otherwise the segment
    // would already have been shown and the case under test would not arise.
    QCOMPARE(bar->currentIndex(), int(StaffPage::Directory));
    // The owner previews a role that holds every right but this one's level.
    PermissionMap map = uniformPermissionMap(FullAccess);
    // One key is lowered in a map that grants the rest, so a disabled button can be blamed on this
    // right alone.
    setPermissionLevel(map, key, level, true);
    StaffRole role;
    role.id = QStringLiteral("r-preview");
    role.tenant_id = kTillTenant;
    role.name = QStringLiteral("Preview");
    role.permissions_json = permissionMapToJson(map);
    QVERIFY(f.vault()->saveRole(role, false));
    f.vault()->setActiveRoleOverride(role.id);
    // Confirms that the override took hold in the vault, so a failure further down points at the
    // page.
    QCOMPARE(permissionLevel(f.vault()->currentPermissions(), key), level);

    bar->setCurrentIndex(segment);
    QPushButton *b = buttonIn(f.page(), button);
    QVERIFY(b);
    // The segment appears through the event loop, so this check is retried for a while instead of
    // being made once.
    QTRY_VERIFY(b->isVisible());
    QCOMPARE(b->isEnabled(), enabled);
    // Reads the state from the model: the first button in column 4 of the first row. A cell
    // without buttons gives false, so the full-access rows also prove that the button exists.
    const auto rowButtonEnabled = [&f, segment] {
        return f.page()->model(StaffPage::Segment(segment))->cell(0, 4).buttons.value(0).toMap().value(
            QStringLiteral("enabled")).toBool();
    };
    if (firstCell.isEmpty()) {
        // The roles editor lists the roles, the preview among them.
        QListWidget *roles = f.page()->roleList();
        QVERIFY(roles->isVisible());
        QVERIFY(!roles->findItems(role.name, Qt::MatchExactly).isEmpty());
        // Viewing the roles shows the matrix but must keep its levels from being changed.
        QVERIFY(!f.page()->matrix()->editable());
    } else {
        QCOMPARE(f.page()->model(StaffPage::Segment(segment))->rowCount(), 1);
        QCOMPARE(f.cell(StaffPage::Segment(segment), 0, 0), firstCell);
        QVERIFY(f.page()->table(StaffPage::Segment(segment))->isVisible());
        // The open shift's Clock Out and the open task's Mark Done follow the rights too.
        if (segment == StaffPage::Shifts || segment == StaffPage::Tasks)
            QCOMPARE(rowButtonEnabled(), level == FullAccess);
    }

    // Back to the owner's own rights: the segment, built by now, follows them.
    f.vault()->setActiveRoleOverride(QString());
    // Checked at once, without a retry: the vault's change of rights has to reach a segment that
    // is already built before the call returns.
    QVERIFY(b->isEnabled());
    if (segment == StaffPage::Shifts || segment == StaffPage::Tasks) QVERIFY(rowButtonEnabled());
}

#include "tst_staffpage.moc"
