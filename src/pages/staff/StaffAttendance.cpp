// The staff page's own actions on shifts, tasks and departments: each checks
// the operator's level when it runs, builds one record, saves it with its
// outbox row and says what happened only when the vault stored it.
#include "pages/staff/StaffPage.h"

#include "data/VaultDatabase.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Times the page writes itself: UTC to the whole second.
QString isoNowSeconds(const QDateTime &utc)
{
    // Qt::ISODate drops the fraction of a second and ends a UTC value in "Z", so a time of
    // 09:30:15.900 is written as 09:30:15Z after its date. Without the conversion a local time
    // would be written with no zone mark at all.
    return utc.toUTC().toString(Qt::ISODate);
}

} // namespace

// Starts a shift in three stages: stop when there is nobody to pick, ask for the member through
// questions(), then fill a fresh AttendanceRecord. check_out is left unset here; onClockOutClicked
// fills it in on a copy of the record it is handed.
void StaffPage::onClockInClicked()
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.attendance"))) return;
    const std::vector<StaffMember> members = m_vault->listStaffMembers(tenantId());
    if (members.empty()) {
        showToast(this, QStringLiteral("Add a team member first"),
                  QStringLiteral("Create a staff profile before recording shifts."), true);
        // The member dialog opens only for an operator with full access to the directory; others
        // get just the toast. Either way the clock-in ends here and has to be started again once a
        // member exists.
        if (level(QStringLiteral("staff.directory")) == FullAccess) openTeamMemberDialog(nullptr);
        return;
    }
    // The picker lists every member; the entry picked is the member recorded,
    // also when two share a name.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Clock In"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Select team member:"), &dialog));
    auto *box = new QComboBox(&dialog);
    box->setObjectName(QStringLiteral("ClockInMember"));
    // The id travels as item data because the caption is display text: a member Ana with
    // employee_id E7 shows as "Ana (E7)", and without one as "Ana".
    for (const StaffMember &m : members)
        box->addItem(m.employee_id.isEmpty() ? m.name : QStringLiteral("%1 (%2)").arg(m.name, m.employee_id), m.id);
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The combo box is a child of this stack-allocated dialog, so its choice can still be read
    // after the dialog closes, until the function returns.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    const QString id = box->currentData().toString();
    // Id and name are both taken from the StaffMember found here, in the list read before the
    // dialog opened, so they belong together. The end check must stay ahead of the dereferences
    // below.
    const auto it = std::find_if(members.begin(), members.end(), [&](const StaffMember &m) { return m.id == id; });
    if (it == members.end()) return;
    AttendanceRecord a;
    a.id = VaultDatabase::newUuid();
    a.tenant_id = tenantId();
    a.staff_member_id = it->id;
    a.staff_name = it->name;
    // The clock is read after the dialog is answered, so the shift starts when the choice is
    // confirmed, not when the picker opened. Clock-out reads the same vault clock, which keeps
    // both stamps on one time source.
    a.check_in = isoNowSeconds(m_vault->clock().currentUtc());
    a.status = QStringLiteral("present");
    a.approval_status = QStringLiteral("approved");
    if (!m_vault->saveAttendance(a, true)) {
        showToast(this, QStringLiteral("Shift not recorded"), QStringLiteral("The vault did not store the clock-in."),
                  true);
        return;
    }
    showToast(this, QStringLiteral("Clocked in"), it->name + QStringLiteral(" is now on shift"), false);
}

void StaffPage::onClockOutClicked(const AttendanceRecord &record)
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.attendance"))) return;
    // The copy keeps the id, member and check_in of the shift being closed and changes check_out
    // alone. The caller's record stays as it was, also when the save fails.
    AttendanceRecord a = record;
    a.check_out = isoNowSeconds(m_vault->clock().currentUtc());
    if (!m_vault->saveAttendance(a, true)) {
        showToast(this, QStringLiteral("Shift not closed"), QStringLiteral("The vault did not store the clock-out."),
                  true);
        return;
    }
    showToast(this, QStringLiteral("Clocked out"), a.staff_name, false);
}

// Goes through the same stages as onClockInClicked, with a form in place of the single picker.
// Nothing is built or stored until the form is accepted with a usable title.
void StaffPage::openAssignTaskDialog()
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.tasks"))) return;
    const std::vector<StaffMember> members = m_vault->listStaffMembers(tenantId());
    if (members.empty()) {
        showToast(this, QStringLiteral("Add a team member first"),
                  QStringLiteral("Create a staff profile before assigning tasks."), true);
        if (level(QStringLiteral("staff.directory")) == FullAccess) openTeamMemberDialog(nullptr);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Assign Task"));
    dialog.setMinimumWidth(410);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    auto *form = new QFormLayout;
    form->setSpacing(10);
    auto *who = new QComboBox(&dialog);
    for (const StaffMember &m : members)
        who->addItem(m.name, m.id);
    auto *what = new QLineEdit(&dialog);
    what->setPlaceholderText(QStringLiteral("e.g. Count evening stock & restock shelves"));
    auto *priority = new QComboBox(&dialog);
    priority->addItems({QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low")});
    // Index 1 is "medium", the value stored when the box is left untouched. Reordering the list
    // above would silently change that default.
    priority->setCurrentIndex(1);
    form->addRow(QStringLiteral("Assign To:"), who);
    form->addRow(QStringLiteral("Task Description *:"), what);
    form->addRow(QStringLiteral("Priority:"), priority);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    const QString title = what->text().trimmed();
    // A title of spaces trims to nothing and ends here, with no task and no toast.
    if (title.isEmpty()) return;
    // One reading of the clock serves both stamps, so due_date falls exactly one day after
    // created_at, in step with the 24 in sla_hours. Two readings could differ by a second.
    const QDateTime now = m_vault->clock().currentUtc();
    StaffTask t;
    t.id = VaultDatabase::newUuid();
    t.tenant_id = tenantId();
    // Both values come from the current row, so the id and the name describe the same member even
    // when names repeat.
    t.staff_member_id = who->currentData().toString();
    t.staff_name = who->currentText();
    t.title = title;
    t.due_date = isoNowSeconds(now.addDays(1));
    // The visible caption is itself the stored value, so rewording or translating the box entries
    // would change the data.
    t.priority = priority->currentText();
    t.status = QStringLiteral("pending");
    t.sla_hours = 24;
    t.created_at = isoNowSeconds(now);
    if (!m_vault->saveStaffTask(t, true)) {
        showToast(this, QStringLiteral("Task not saved"), QStringLiteral("The vault did not store the task."), true);
        return;
    }
    showToast(this, QStringLiteral("Task assigned"), t.staff_name, false);
}

void StaffPage::onMarkDoneClicked(const StaffTask &task)
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.tasks"))) return;
    // Works on a copy, as clock-out does: id, title and due date carry over, and the caller's task
    // is untouched if the vault refuses.
    StaffTask t = task;
    t.status = QStringLiteral("completed");
    t.completed_at = isoNowSeconds(m_vault->clock().currentUtc());
    if (!m_vault->saveStaffTask(t, true)) {
        showToast(this, QStringLiteral("Task not saved"), QStringLiteral("The vault did not store the change."), true);
        return;
    }
    showToast(this, QStringLiteral("Task completed"), t.title, false);
}

void StaffPage::createDepartment()
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.directory"))) return;
    const std::optional<QString> name =
        questions().askText(this, QStringLiteral("New Department"), QStringLiteral("Department name:"), QString());
    // An empty optional means no answer was given; an answer of blanks is treated alike, so a
    // department never gets an empty name.
    if (!name || name->trimmed().isEmpty()) return;
    Department d;
    d.id = VaultDatabase::newUuid();
    d.tenant_id = tenantId();
    d.name = name->trimmed();
    if (!m_vault->saveDepartment(d, true)) {
        showToast(this, QStringLiteral("Department not saved"), QStringLiteral("The vault did not store it."), true);
        return;
    }
    showToast(this, QStringLiteral("Department created"), d.name, false);
}

} // namespace solvanta
