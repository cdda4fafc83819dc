// The team member editor: identity, staff ID, role and department, pay (as
// far as payroll rights reach), status, passport photo and sign-in PIN. The
// vault refuses a role above the operator's own and a PIN under four
// characters; the editor says so and keeps the dialog's edits.
#include "pages/staff/StaffPage.h"

#include "data/VaultDatabase.h"
#include "data/staff/EmployeeNumbering.h"
#include "data/staff/StaffDirectory.h"
#include "pages/staff/StaffFormat.h"
#include "records/access/RoleTemplates.h"
#include "services/cards/CredentialOutput.h"
#include "uikit/ComboFit.h"
#include "uikit/DataUrlImage.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

using namespace staff_format;

namespace {

// Picks the first entry whose name equals preferred, ignoring case: "cashier" finds "Cashier". A
// name missing from the list is added at the end with an empty id, so a member's old role or
// department still shows. With preferred empty, the box stays on its first entry, or on none if
// items is empty.
void reloadChoices(QComboBox *box, const QList<QPair<QString, QString>> &items, const QString &preferred)
{
    // Clearing and filling would send currentTextChanged for passing selections, and the editor's
    // handlers would rewrite the title and staff ID in response. The block lasts until the return,
    // so the final selection sends no signal either.
    const QSignalBlocker block(box);
    box->clear();
    for (const auto &[name, id] : items)
        box->addItem(name, id);
    int at = -1;
    for (int i = 0; i < box->count() && !preferred.isEmpty() && at < 0; ++i)
        if (box->itemText(i).compare(preferred, Qt::CaseInsensitive) == 0) at = i;
    if (!preferred.isEmpty() && at < 0) {
        box->addItem(preferred, QString());
        at = box->count() - 1;
    }
    if (at >= 0) box->setCurrentIndex(at);
    // Every role and department shows whole, whichever is picked.
    fitComboToEntries(box);
}

} // namespace

// A null existing means a new member. Otherwise the record is copied at once and the pointer is
// not read again, so the edits touch the caller's record at no point. The widgets are filled from
// that copy, and save builds the record to store from the copy and the widgets.
void StaffPage::openTeamMemberDialog(const StaffMember *existing)
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.directory"))) return;
    const bool editing = existing != nullptr;
    const QString tenant = tenantId();
    // Read once and used twice: it decides how the pay fields are shown, and in save whether their
    // values are taken over.
    const int payroll = level(QStringLiteral("staff.payroll"));
    StaffMember member = editing ? *existing : StaffMember{};
    if (!editing) {
        member.card_version = 1;
        member.salary_currency = QStringLiteral("KES");
        member.status = QStringLiteral("active");
    }
    QDialog dialog(this);
    dialog.setWindowTitle(editing ? QStringLiteral("Edit Team Member — ") + member.name
                                  : QStringLiteral("Add Team Member"));
    dialog.setMinimumWidth(780);
    auto *outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(26, 22, 26, 20);
    outer->setSpacing(16);
    auto *top = new QHBoxLayout;
    top->setSpacing(22);

    // The working photo is separate from member, so uploading or removing one changes nothing
    // stored until save copies it over; Cancel simply drops it.
    QString photo = member.photo_b64;
    auto *photoColumn = new QVBoxLayout;
    photoColumn->setSpacing(10);
    auto *photoBox = new QLabel(&dialog);
    photoBox->setFixedSize(148, 182);
    photoBox->setAlignment(Qt::AlignCenter);
    photoBox->setStyleSheet(QStringLiteral("background-color: rgba(99, 102, 241, 0.08); border: 2px dashed rgba(99, 102, "
                                           "241, 0.45); border-radius: 16px;"));
    // An empty photo and one that cannot be decoded both end as a null image and show the caption
    // instead.
    const auto renderPhoto = [&] {
        const QImage image = photo.isEmpty() ? QImage() : imageFromDataUrl(photo);
        if (image.isNull()) {
            photoBox->setPixmap(QPixmap());
            photoBox->setText(QStringLiteral("Passport Photo\n(For ID & Badges)"));
        } else {
            // The size is the 148 by 182 box less its 2-pixel border on each side. Expanding fills
            // that area and lets the surplus be cut off: a square picture becomes 178 by 178, and
            // the centred label hides 17 pixels on the left and on the right.
            photoBox->setPixmap(QPixmap::fromImage(
                image.scaled(144, 178, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        }
    };
    renderPhoto();
    auto *upload = new QPushButton(QStringLiteral("  Upload Photo..."), &dialog);
    upload->setIcon(glyphIcon(0xF030, QColor(QStringLiteral("#6366F1")), 13));
    auto *removePhoto = new QPushButton(QStringLiteral("  Remove Photo"), &dialog);
    removePhoto->setObjectName(QStringLiteral("TableActionBtn"));
    const EmployeeNumberConfig numbering = loadEmployeeNumberConfig(m_vault);
    const bool manual = numbering.scheme == QLatin1String("manual");
    // The manual scheme is looked at first, so allow_manual_override matters only for the
    // automatic schemes.
    auto *rule = new QLabel(manual ? QStringLiteral("Staff ID: Manual Entry\n(Configure in Settings)")
                                   : numbering.allow_manual_override
                                         ? QStringLiteral("Staff ID: Auto-generated\n(Manual edit allowed)")
                                         : QStringLiteral("Staff ID: Strictly Auto\n(Locked by Settings)"),
                            &dialog);
    rule->setObjectName(QStringLiteral("Caption"));
    rule->setAlignment(Qt::AlignCenter);
    rule->setWordWrap(true);
    auto *numberingRules = new QPushButton(QStringLiteral("ID Numbering Rules..."), &dialog);
    numberingRules->setObjectName(QStringLiteral("TableActionBtn"));
    photoColumn->addWidget(photoBox, 0, Qt::AlignHCenter);
    photoColumn->addWidget(upload);
    photoColumn->addWidget(removePhoto);
    photoColumn->addSpacing(8);
    photoColumn->addWidget(rule);
    photoColumn->addWidget(numberingRules);
    photoColumn->addStretch();
    top->addLayout(photoColumn);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(11);
    // The label goes into col and the widget into the column beside it, so a row has room for two
    // pairs, at 0 and 2. A span of 3 lets a widget run from column 1 to the right edge, as the
    // emergency contact does.
    const auto field = [&](int row, int col, const QString &label, QWidget *w, int span = 1) {
        grid->addWidget(new QLabel(label, &dialog), row, col);
        grid->addWidget(w, row, col + 1, 1, span);
    };
    auto *name = new QLineEdit(member.name, &dialog);
    name->setPlaceholderText(QStringLiteral("e.g. Jane Wanjiku"));
    addLineEditGlyph(name, 0xF007, QColor(QStringLiteral("#64748B")));
    auto *staffIdRow = new QWidget(&dialog);
    auto *staffIdLayout = new QHBoxLayout(staffIdRow);
    staffIdLayout->setContentsMargins(0, 0, 0, 0);
    auto *staffId = new QLineEdit(member.employee_id, staffIdRow);
    staffId->setPlaceholderText(QStringLiteral("e.g. EMP-0001"));
    addLineEditGlyph(staffId, 0xF2C1, QColor(QStringLiteral("#64748B")));
    auto *generate = new QPushButton(staffIdRow);
    generate->setFixedSize(36, 36);
    generate->setIcon(glyphIcon(0xF021, QColor(QStringLiteral("#6366F1")), 13));
    generate->setToolTip(QStringLiteral("Generate next automatic Staff ID"));
    staffIdLayout->addWidget(staffId, 1);
    staffIdLayout->addWidget(generate);
    // Read-only stops typing but not setText, so previewId can still fill the field.
    if (!editing && !manual && !numbering.allow_manual_override) staffId->setReadOnly(true);

    auto *roleBox = new QComboBox(&dialog);
    auto *departmentBox = new QComboBox(&dialog);
    // Queries the vault on each call, so the same lambda fills the box at the start and again
    // after a role has been added.
    const auto roleItems = [&] {
        QList<QPair<QString, QString>> items;
        for (const StaffRole &r : m_vault->listRoles(tenant))
            items.append({r.name, r.id});
        return items;
    };
    const auto departmentItems = [&] {
        QList<QPair<QString, QString>> items;
        for (const Department &d : m_vault->listDepartments(tenant))
            items.append({d.name, d.id});
        return items;
    };
    // For an existing member the role name comes first and the job title stands in when it is
    // blank. A new member starts on Cashier, which reloadChoices adds without an id if the vault
    // has no such role.
    reloadChoices(roleBox, roleItems(),
                  editing ? (member.role_name.isEmpty() ? member.position : member.role_name) : QStringLiteral("Cashier"));
    reloadChoices(departmentBox, departmentItems(),
                  editing ? member.department : QStringLiteral("Sales & Point of Sale"));
    // Adding the box to the holder's layout also moves it under the holder, so only the holder
    // goes into the grid. The button comes back with it because its click handler is connected
    // further down.
    const auto withPlus = [&](QComboBox *box, const QString &tip) {
        auto *holder = new QWidget(&dialog);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(box, 1);
        auto *plus = new QPushButton(holder);
        plus->setFixedSize(36, 36);
        plus->setIcon(glyphIcon(0xF067, QColor(QStringLiteral("#6366F1")), 12));
        plus->setToolTip(tip);
        h->addWidget(plus);
        return std::pair{holder, plus};
    };
    auto [roleRow, newRole] = withPlus(roleBox, QStringLiteral("Create a new Role"));
    auto [departmentRow, newDepartment] = withPlus(departmentBox, QStringLiteral("Create a new Department"));
    // The role box must be filled by now, since a new member's title starts as the selected role's
    // name.
    auto *title = new QLineEdit(editing ? member.position : roleBox->currentText(), &dialog);
    title->setPlaceholderText(QStringLiteral("Printed card title (e.g. Senior Cashier)"));
    const QString branchDefault = m_vault->loadUserProfile().branch_name.trimmed();
    // The member's own branch wins, then the branch in the user's profile, then the fixed text.
    auto *branch = new QLineEdit(!member.branch_location.isEmpty() ? member.branch_location
                                 : !branchDefault.isEmpty()       ? branchDefault
                                                                  : QStringLiteral("Main Branch"),
                                 &dialog);
    auto *phone = new QLineEdit(member.phone, &dialog);
    phone->setPlaceholderText(QStringLiteral("+254 700 000 000"));
    addLineEditGlyph(phone, 0xF095, QColor(QStringLiteral("#64748B")));
    auto *email = new QLineEdit(member.email, &dialog);
    email->setPlaceholderText(QStringLiteral("jane@yourbusiness.co.ke"));
    addLineEditGlyph(email, 0xF0E0, QColor(QStringLiteral("#64748B")));
    auto *nationalId = new QLineEdit(member.national_id, &dialog);
    nationalId->setPlaceholderText(QStringLiteral("National ID / Passport No."));
    auto *blood = new QComboBox(&dialog);
    blood->addItems({QStringLiteral("Not Specified"), QStringLiteral("O+"), QStringLiteral("O-"), QStringLiteral("A+"),
                     QStringLiteral("A-"), QStringLiteral("B+"), QStringLiteral("B-"), QStringLiteral("AB+"),
                     QStringLiteral("AB-")});
    if (!member.blood_group.isEmpty() && blood->findText(member.blood_group) >= 0)
        blood->setCurrentIndex(blood->findText(member.blood_group));
    auto *emergency = new QLineEdit(member.emergency_contact, &dialog);
    emergency->setPlaceholderText(QStringLiteral("Next of kin & phone (for Job ID back)"));
    const QDate today = m_vault->today();
    auto *joined = new QDateEdit(&dialog);
    joined->setCalendarPopup(true);
    joined->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    const QDate storedJoin = QDate::fromString(member.join_date, QStringLiteral("yyyy-MM-dd"));
    joined->setDate(storedJoin.isValid() ? storedJoin : today);
    auto *expiry = new QDateEdit(&dialog);
    expiry->setCalendarPopup(true);
    expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    const QDate storedExpiry = QDate::fromString(member.card_expiry_date, QStringLiteral("yyyy-MM-dd"));
    // A missing or unreadable expiry date becomes two years from the vault's today: 2025-03-10
    // gives 2027-03-10.
    expiry->setDate(storedExpiry.isValid() ? storedExpiry : today.addYears(2));
    auto *salary = new QDoubleSpinBox(&dialog);
    salary->setRange(0, 100000000);
    salary->setDecimals(2);
    salary->setGroupSeparatorShown(true);
    salary->setValue(member.salary);
    auto *commission = new QDoubleSpinBox(&dialog);
    commission->setRange(0, 100);
    commission->setDecimals(2);
    commission->setSuffix(QStringLiteral(" %"));
    commission->setValue(member.commission_rate);
    commission->setToolTip(QStringLiteral("Sales / Workshop Commission % earned on POS sales & completed repair job cards"));
    auto *status = new QComboBox(&dialog);
    status->addItems({QStringLiteral("active"), QStringLiteral("on_leave"), QStringLiteral("suspended"),
                      QStringLiteral("inactive")});
    if (status->findText(member.status) >= 0) status->setCurrentIndex(status->findText(member.status));
    auto *pin = new QLineEdit(&dialog);
    pin->setObjectName(QStringLiteral("MemberPin"));
    pin->setEchoMode(QLineEdit::Password);
    // The field itself starts empty in either case; the stored hash decides just the hint, which
    // tells whether a blank field keeps a PIN or leaves the member without one.
    pin->setPlaceholderText(!member.login_pin_hash.trimmed().isEmpty()
                                ? QStringLiteral("Login PIN active — leave blank to keep, or enter new 4+ digit PIN/password")
                                : QStringLiteral("Set 4+ digit PIN or password so this staff member can sign in (e.g. 4821)"));
    addLineEditGlyph(pin, 0xF084, QColor(QStringLiteral("#64748B")));

    field(0, 0, QStringLiteral("Full Name *:"), name);
    field(0, 2, QStringLiteral("Staff ID:"), staffIdRow);
    field(1, 0, QStringLiteral("Access Role *:"), roleRow);
    field(1, 2, QStringLiteral("Department *:"), departmentRow);
    field(2, 0, QStringLiteral("Job Title (Card):"), title);
    field(2, 2, QStringLiteral("Branch / Office:"), branch);
    field(3, 0, QStringLiteral("Phone Number:"), phone);
    field(3, 2, QStringLiteral("Work Email:"), email);
    field(4, 0, QStringLiteral("National ID / Passport:"), nationalId);
    field(4, 2, QStringLiteral("Blood Group:"), blood);
    field(5, 0, QStringLiteral("Emergency Contact:"), emergency, 3);
    field(6, 0, QStringLiteral("Join Date:"), joined);
    field(6, 2, QStringLiteral("Card Valid Until:"), expiry);
    // Pay follows payroll rights: hidden when Locked, read-only below Full Access.
    if (payroll > Locked) {
        field(7, 0, QStringLiteral("Monthly Salary:"), salary);
        field(7, 2, QStringLiteral("Sales Commission:"), commission);
        salary->setReadOnly(payroll < FullAccess);
        commission->setReadOnly(payroll < FullAccess);
    } else {
        // Both spin boxes already belong to the dialog, so when they are left out of the grid they
        // must be hidden or they would show in its top left corner.
        salary->hide();
        commission->hide();
    }
    field(8, 0, QStringLiteral("Status:"), status);
    field(9, 0, QStringLiteral("App Login PIN:"), pin, 3);
    top->addLayout(grid, 1);
    outer->addLayout(top);

    auto *bottom = new QHBoxLayout;
    // Stays null for a new member, and the connection below tests for that.
    QPushButton *remove = nullptr;
    if (editing) {
        remove = new QPushButton(QStringLiteral("  Delete Member"), &dialog);
        remove->setObjectName(QStringLiteral("DangerBtn"));
        remove->setIcon(glyphIcon(0xF2ED, QColor(QStringLiteral("#EF4444")), 13));
        bottom->addWidget(remove);
    }
    auto *studio = new QPushButton(QStringLiteral("  Save && Open ID / Business Card Studio"), &dialog);
    studio->setObjectName(QStringLiteral("AccentBtn"));
    studio->setIcon(glyphIcon(0xF2C2, QColor(QStringLiteral("#FFFFFF")), 13));
    bottom->addWidget(studio);
    bottom->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    bottom->addWidget(buttons);
    outer->addLayout(bottom);

    // An ID that is already there counts as touched, so changing role, department or join date
    // does not renumber the member.
    bool idTouched = !member.employee_id.isEmpty();
    // An existing title is treated as edited and does not follow the role; a new member's title
    // follows until someone types in it.
    bool titleEdited = editing;
    // Without force it gives way to a typed ID and to the manual scheme; with force it writes a
    // number regardless. The settings are loaded afresh on each call, not taken from numbering
    // above.
    const auto previewId = [&](bool force) {
        if (!force && (idTouched || loadEmployeeNumberConfig(m_vault).scheme == QLatin1String("manual"))) return;
        EmployeeNumberConfig config = loadEmployeeNumberConfig(m_vault);
        // Reached under the manual scheme only with force, from the generate button. The switch to
        // prefix_seq is made in this local copy, so the saved setting stays manual.
        if (config.scheme == QLatin1String("manual")) config.scheme = QStringLiteral("prefix_seq");
        const QSignalBlocker block(staffId);
        staffId->setText(m_vault->nextEmployeeNumber(departmentBox->currentText(), roleBox->currentText(),
                                                     joined->date(), &config));
    };
    connect(generate, &QPushButton::clicked, &dialog, [&] {
        // Asking for a number gives the field back to the automatic scheme: later changes of role,
        // department or join date may refresh it again, until the next keystroke in it.
        idTouched = false;
        previewId(true);
    });
    // textEdited follows typing and not setText, so a number written by previewId does not count
    // as the operator's own. The title's connection below depends on the same difference.
    connect(staffId, &QLineEdit::textEdited, &dialog, [&] { idTouched = true; });
    connect(title, &QLineEdit::textEdited, &dialog, [&] { titleEdited = true; });
    connect(departmentBox, &QComboBox::currentTextChanged, &dialog, [&] { previewId(false); });
    connect(joined, &QDateEdit::dateChanged, &dialog, [&] { previewId(false); });
    connect(roleBox, &QComboBox::currentTextChanged, &dialog, [&](const QString &role) {
        if (!titleEdited) title->setText(role);
        previewId(false);
    });
    // Runs after the role, department and date widgets have their starting values, because the
    // number is worked out from all three.
    if (!editing && !manual) previewId(true);
    connect(upload, &QPushButton::clicked, &dialog, [&] {
        const QString file = chooseOpenFile(&dialog, QStringLiteral("Choose Staff Passport Photo"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
        if (file.isEmpty()) return;
        // The card photo's own limits: a huge file or picture is refused unread.
        const QImage image = loadPassportPhoto(file);
        // A cancelled choice or a refused picture leaves the present photo in place.
        if (image.isNull()) return;
        photo = passportPhotoJpegBase64(image);
        renderPhoto();
    });
    connect(removePhoto, &QPushButton::clicked, &dialog, [&] {
        photo.clear();
        renderPhoto();
    });
    connect(numberingRules, &QPushButton::clicked, &dialog, [&] {
        // The editor closes first, and unsaved edits go with it; the rejected result also keeps
        // the card studio from opening. Then the page's signal asks for the numbering settings.
        dialog.reject();
        emit openNumberingSettingsRequested();
    });
    connect(newRole, &QPushButton::clicked, &dialog, [&] {
        // Creating a role needs its own right, apart from the directory right that opened the
        // editor.
        if (!mayWrite(QStringLiteral("staff.roles"))) return;
        const std::optional<QString> roleName = questions().askText(
            &dialog, QStringLiteral("New Role"), QStringLiteral("Role name (configure permissions in Roles tab):"), QString());
        // A cancelled question gives no value and a blank answer gives spaces or nothing; both end
        // here without a role.
        if (!roleName || roleName->trimmed().isEmpty()) return;
        StaffRole role;
        role.id = VaultDatabase::newUuid();
        role.tenant_id = tenant;
        role.name = roleName->trimmed();
        role.slug = roleSlug(role.name);
        role.description = QStringLiteral("Custom team role");
        // A new role starts with the default permissions of "staff", whatever name was typed.
        role.permissions_json = permissionMapToJson(defaultPermissionsForRole(QStringLiteral("staff")));
        if (!m_vault->saveRole(role, true)) {
            showToast(&dialog, QStringLiteral("Role not created"), QStringLiteral("The vault did not store the role."), true);
            return;
        }
        // The list is read again from the vault, so the new entry carries its real id, and the
        // role is then selected by name. The page's own role list is reloaded as well.
        reloadChoices(roleBox, roleItems(), role.name);
        reloadRoles(role.id);
    });
    connect(newDepartment, &QPushButton::clicked, &dialog, [&] {
        const std::optional<QString> departmentName =
            questions().askText(&dialog, QStringLiteral("New Department"), QStringLiteral("Department name:"), QString());
        if (!departmentName || departmentName->trimmed().isEmpty()) return;
        Department d;
        d.id = VaultDatabase::newUuid();
        d.tenant_id = tenant;
        d.name = departmentName->trimmed();
        if (!m_vault->saveDepartment(d, true)) return;
        // Reading the departments back from the vault gives the new one its place and id in the
        // box, and its name makes it the selection.
        reloadChoices(departmentBox, departmentItems(), d.name);
    });
    if (remove) {
        connect(remove, &QPushButton::clicked, &dialog, [&] {
            // Confirmation comes first, then the right, then the deletion. If the vault refuses,
            // the editor stays open with its edits; otherwise it closes as rejected, which keeps
            // the studio from opening for a removed member.
            if (!questions().askYesNo(&dialog, QStringLiteral("Remove Team Member"),
                                      QStringLiteral("Remove ") + member.name + QStringLiteral(" from your team directory?")))
                return;
            if (!mayWrite(QStringLiteral("staff.directory"))) return;
            if (!m_vault->deleteStaffMember(tenant, member.id)) {
                showToast(&dialog, QStringLiteral("Member not removed"), QStringLiteral("The vault kept the member."), true);
                return;
            }
            dialog.reject();
        });
    }
    // Save closes the editor only when the vault stored the member; the
    // studio button saves the same way and then opens the card studio on it.
    bool openStudio = false;
    // Its id stays empty until the vault has stored a member, which the last test of this method
    // uses.
    StaffMember saved;
    // The checks run from the form outwards: name and PIN, then rights, then the role, then the
    // vault itself. Each failure returns before accept, and since the values are gathered in a
    // local record, a failed attempt leaves member as it was for the next one.
    const auto save = [&] {
        const QString fullName = name->text().trimmed();
        if (fullName.isEmpty()) {
            showToast(&dialog, QStringLiteral("Name is required"), QStringLiteral("Please enter the team member's full name."),
                      true);
            return;
        }
        const QString typedPin = pin->text().trimmed();
        // A blank field passes, as it means no change of PIN; "482" is refused with its three
        // characters. The length is taken after trimming, so spaces around it do not help to reach
        // the minimum.
        if (!typedPin.isEmpty() && typedPin.size() < kMinimumStaffPinLength) {
            showToast(&dialog, QStringLiteral("PIN too short"),
                      QStringLiteral("A sign-in PIN needs at least 4 digits or characters."), true);
            pin->setFocus();
            return;
        }
        if (!mayWrite(QStringLiteral("staff.directory"))) return;
        // Starting from member carries along whatever the dialog does not show, such as the card
        // version. An existing id is kept, so an edit is stored under the same member; a new id is
        // made only where there is none.
        StaffMember m = member;
        if (m.id.isEmpty()) m.id = VaultDatabase::newUuid();
        m.tenant_id = tenant;
        m.name = fullName;
        m.employee_id = staffId->text().trimmed();
        m.role_id = roleBox->currentData().toString();
        m.role_name = roleBox->currentText().trimmed();
        m.department = departmentBox->currentText().trimmed();
        // A blank title falls back on the role name, so the position is empty only if the role is
        // too.
        m.position = title->text().trimmed().isEmpty() ? m.role_name : title->text().trimmed();
        m.branch_location = branch->text().trimmed();
        m.phone = phone->text().trimmed();
        m.email = email->text().trimmed();
        m.national_id = nationalId->text().trimmed();
        // The first entry, "Not Specified", is stored as an empty string and not as its text.
        m.blood_group = blood->currentIndex() == 0 ? QString() : blood->currentText();
        m.emergency_contact = emergency->text().trimmed();
        m.join_date = joined->date().toString(QStringLiteral("yyyy-MM-dd"));
        m.card_expiry_date = expiry->date().toString(QStringLiteral("yyyy-MM-dd"));
        // Below full payroll rights the two boxes are ignored, and m keeps the pay it was copied
        // with.
        if (payroll == FullAccess) {
            m.salary = salary->value();
            m.commission_rate = commission->value();
        }
        m.status = status->currentText();
        m.photo_b64 = photo;
        // The business's base currency at the time of saving replaces the one on the record; a
        // blank one becomes KES.
        m.salary_currency = currencyOr(m_vault->loadTenantProfile().base_currency);
        // With nothing typed, the hash copied from member stays in m, which is how a blank field
        // keeps the present PIN.
        if (!typedPin.isEmpty()) {
            m.login_pin_hash = VaultDatabase::hashStaffPin(typedPin);
            m.login_password = typedPin;
        }
        // Comes after the dialog's values are in m and before the save, so whatever it changes in
        // m is stored with them.
        m.ensureCredentialDefaults(today);
        QString refusal;
        // Needs m complete with its role, so it cannot move up to the early checks.
        if (!m_vault->mayGiveMemberRole(m, &refusal)) {
            showToast(&dialog, QStringLiteral("Role not allowed"), refusal, true);
            return;
        }
        if (!m_vault->saveStaffMember(m, true)) {
            showToast(&dialog, QStringLiteral("Team member not saved"), QStringLiteral("The vault did not store the profile."),
                      true);
            return;
        }
        // The number is committed only after the member is stored, so a refused save uses none up.
        // Edits skip this step, as does a member without an ID.
        if (!editing && !m.employee_id.isEmpty()) m_vault->commitEmployeeNumber(m.employee_id);
        showToast(this, editing ? QStringLiteral("Profile updated") : QStringLiteral("Team member added"),
                  m.name + (m.employee_id.isEmpty() ? QString() : QStringLiteral(" · ") + m.employee_id), false);
        // Set before accept, because the code after runDialog reads saved as soon as the dialog
        // has ended.
        saved = m;
        dialog.accept();
    };
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Both buttons set the flag on each press. Otherwise a failed attempt with the studio
        // button, followed by a plain Save, would still open the studio.
        openStudio = false;
        save();
    });
    connect(studio, &QPushButton::clicked, &dialog, [&] {
        openStudio = true;
        save();
    });
    // The studio opens after the editor has closed and works on the record as saved, including the
    // id and staff ID a new member has just received.
    if (questions().runDialog(&dialog) == QDialog::Accepted && openStudio && !saved.id.isEmpty())
        openCredentialStudio(saved, 0);
}

} // namespace solvanta
