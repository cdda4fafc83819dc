// The roles and permissions segment of the staff page: the role list, the
// matrix over the working map, the bulk buttons and the workspace preview.
// What an operator may grant is checked again by the vault when it saves.
#include "pages/staff/StaffPage.h"
#include "uikit/WhenShown.h"

#include "data/VaultDatabase.h"
#include "pages/staff/StaffModels.h"
#include "records/access/RoleTemplates.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/ResizeWatch.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// The level column as wide as its caption and its longest level need, and no
// wider; the description column takes the rest, never less than its caption
// (the matrix then scrolls sideways).
void fitPermissionColumns(QTableView *view)
{
    // Needs a model on the view, because both the measured cell and the caption sizes come from
    // it. attachMatrix sets the model first, and the resize callback checks for one.
    QHeaderView *header = view->horizontalHeader();
    // A cell of the first row, measured by the column's delegate, with its
    // text swapped for the longest of the levels any row may show.
    const QModelIndex first = view->model()->index(0, 2);
    // The delegate is asked for its size outside of painting, so the option it normally gets from
    // the view is built by hand: state, palette, font and icon size. When the view has no icon
    // size of its own, the style's small icon size stands in.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.widget = view;
    option.font = view->font();
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
    const QFontMetrics fm(view->font());
    int longest = 0;
    for (int level = 0; level <= 2; ++level) longest = std::max(longest, fm.horizontalAdvance(permissionLevelText(level)));
    // Taking away the width of the text in the cell leaves the delegate's own padding and extras.
    // If the hint is 120, the text in the cell 60 and the longest level 80 wide, the cell needs
    // 120 - 60 + 80 = 140. The column therefore keeps its width when a level changes.
    const int cell = view->itemDelegateForIndex(first)->sizeHint(option, first).width() -
                     fm.horizontalAdvance(first.data(Qt::DisplayRole).toString()) + longest;
    const int level = std::max(header->sectionSizeHint(2), cell);
    // This runs again on later resizes, so the section is touched only when the width really
    // differs.
    if (header->sectionSize(2) != level) header->resizeSection(2, level);
    // The header's own measure of a caption holds the font and padding the
    // style sheet draws it in.
    const int description = header->sectionSizeHint(1);
    // A header has a single minimum for its sections. It matters here for the stretched
    // description column, which would otherwise shrink below its caption in a narrow view.
    if (header->minimumSectionSize() != description) header->setMinimumSectionSize(description);
}

} // namespace

// Makes and wires the widgets but loads no data: reloadRoles fills the role list and the preview
// box, selectRole the two fields, and fillMatrix the matrix. Code that touches these members has
// to wait until this has run, which is why reloadRoles returns early while the segment is still
// owed.
QWidget *StaffPage::buildRolesSegment()
{
    auto *page = new QWidget(m_segmentHolders[Roles]);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *strip = new QHBoxLayout(panel);
    strip->setContentsMargins(14, 8, 14, 8);
    strip->setSpacing(10);
    strip->addWidget(createInlineGlyphIcon(0xF505, QStringLiteral("#7C3AED"), 15, panel));
    auto *hint = new QLabel(QStringLiteral("Configure menu locks, submenu locks, and View-Only vs Read & Write "
                                           "permissions per role."),
                            panel);
    hint->setObjectName(QStringLiteral("Muted"));
    hint->setStyleSheet(QStringLiteral("background: transparent;"));
    hint->setWordWrap(true);
    strip->addWidget(hint, 1);
    strip->addWidget(new QLabel(QStringLiteral("Test Workspace As:"), panel));
    m_previewBox = new QComboBox(panel);
    m_previewBox->setMinimumWidth(210);
    strip->addWidget(m_previewBox);
    layout->addWidget(panel);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    auto *left = new QVBoxLayout;
    auto *leftButtons = new QHBoxLayout;
    // No parent is passed for the buttons here. They get one when the layouts holding them become
    // part of the page's layout.
    m_newRole = makeButton(QStringLiteral(" + New Role"), 0, QString(), 12, QStringLiteral("PrimaryBtn"));
    m_copyRole = makeButton(QStringLiteral(" Copy"), 0xF0C5, QStringLiteral("#6366F1"), 12);
    m_deleteRole = makeButton(QString(), 0xF2ED, QStringLiteral("#EF4444"), 12, QStringLiteral("DangerBtn"));
    m_deleteRole->setToolTip(QStringLiteral("Delete selected custom role"));
    leftButtons->addWidget(m_newRole, 1);
    leftButtons->addWidget(m_copyRole);
    leftButtons->addWidget(m_deleteRole);
    left->addLayout(leftButtons);
    m_roleList = new QListWidget(page);
    m_roleList->setFixedWidth(250);
    m_roleList->setSpacing(3);
    left->addWidget(m_roleList, 1);
    body->addLayout(left);

    auto *right = new QVBoxLayout;
    // The role's fields and its buttons share a line where the matrix is
    // wide; where it is not, the buttons stand on a line of their own under
    // the fields, at the right, each with its whole caption.
    auto *editRow = new QBoxLayout(QBoxLayout::TopToBottom);
    auto *fields = new QHBoxLayout;
    auto *roleLabel = new QLabel(QStringLiteral("Role:"), page);
    fields->addWidget(roleLabel);
    m_roleName = new QLineEdit(page);
    m_roleName->setPlaceholderText(QStringLiteral("Role Name (e.g. Branch Supervisor)"));
    m_roleName->setMinimumWidth(200);
    fields->addWidget(m_roleName, 1);
    m_roleDescription = new QLineEdit(page);
    m_roleDescription->setPlaceholderText(QStringLiteral("Short description of responsibilities..."));
    fields->addWidget(m_roleDescription, 2);
    m_allViewOnly = makeButton(QStringLiteral("All View-Only"), 0, QString(), 12, QStringLiteral("TableActionBtn"));
    m_unlockAll = makeButton(QStringLiteral("Unlock All"), 0, QString(), 12, QStringLiteral("TableActionBtn"));
    m_saveRole = makeButton(QStringLiteral("  Save Role Permissions"), 0xF00C, QStringLiteral("#FFFFFF"), 13,
                            QStringLiteral("PrimaryBtn"));
    auto *roleActions = new QHBoxLayout;
    roleActions->addWidget(m_allViewOnly);
    roleActions->addWidget(m_unlockAll);
    roleActions->addWidget(m_saveRole);
    editRow->addLayout(fields, 1);
    editRow->addLayout(roleActions);
    editRow->setAlignment(roleActions, Qt::AlignRight);
    right->addLayout(editRow);
    m_matrixView = new QTableView(page);
    // The matrix joins its view when the roles segment is first shown
    // (attachMatrix): a view with rows measures every one of them as soon as
    // it is laid out, shown or not.
    m_matrix = new PermissionMatrixModel(m_matrixView);
    // From here until attachMatrix the view has no model, so it has no columns either. Settings
    // for single header sections belong in attachMatrix, not here.
    styleDataTable(m_matrixView, 46);
    m_matrixView->verticalHeader()->hide();
    // A view does not take ownership of a column delegate, so the view is also passed as its
    // parent and deletes it.
    m_matrixView->setItemDelegateForColumn(2, new PermissionLevelDelegate(m_matrixView));
    // With every trigger on, moving onto a cell is enough to open its editor. Whether a cell can
    // be edited at all is the model's decision, based on the flag given to setMap.
    m_matrixView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // A few rows of the matrix stay in view; on a short screen the segment
    // scrolls instead.
    m_matrixView->setMinimumHeight(m_matrixView->horizontalHeader()->minimumHeight() +
                                   2 * m_matrixView->verticalHeader()->minimumSectionSize() +
                                   2 * m_matrixView->frameWidth());
    right->addWidget(m_matrixView, 1);
    new ResizeWatch(m_matrixView, [this, editRow, fields, roleActions, roleLabel] {
        // The fields want room for their whole hints beside the buttons.
        const auto hintWidth = [](QLineEdit *edit) {
            // A line edit's size hint is 17 letters x wide plus its margins and frame, so taking
            // the letters away leaves the frame. With an x of 7 and a hint of 137 the frame is 137
            // - 119 = 18, and a placeholder 210 wide asks for 228.
            const QFontMetrics fm(edit->font());
            const int frame = edit->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
            return fm.horizontalAdvance(edit->placeholderText()) + frame;
        };
        // Three items in the fields layout have two gaps between them, and editRow adds one more
        // before the buttons.
        const int oneLine = roleLabel->sizeHint().width() + hintWidth(m_roleName) + hintWidth(m_roleDescription) +
                            2 * fields->spacing() + editRow->spacing() + roleActions->sizeHint().width();
        // The matrix lies in the same column as the edit row, so its width is the room that row
        // has. When the hints no longer fit on one line, the buttons go below.
        const auto direction = m_matrixView->width() >= oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (editRow->direction() != direction) editRow->setDirection(direction);
        // The watch can fire before the segment is first shown, when the view still has no model
        // to measure.
        if (m_matrixView->model()) fitPermissionColumns(m_matrixView);
    });
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    // Connected last, so nothing done to the widgets above reaches a slot while the page is half
    // built.
    connect(m_roleList, &QListWidget::currentRowChanged, this, &StaffPage::selectRole);
    connect(m_previewBox, &QComboBox::currentIndexChanged, this, &StaffPage::previewAsRole);
    connect(m_newRole, &QPushButton::clicked, this, &StaffPage::onNewRoleClicked);
    connect(m_copyRole, &QPushButton::clicked, this, &StaffPage::onDuplicateRoleClicked);
    connect(m_deleteRole, &QPushButton::clicked, this, &StaffPage::onDeleteRoleClicked);
    connect(m_saveRole, &QPushButton::clicked, this, &StaffPage::onSaveRolePermissionsClicked);
    connect(m_allViewOnly, &QPushButton::clicked, this, &StaffPage::onAllViewOnlyClicked);
    connect(m_unlockAll, &QPushButton::clicked, this, &StaffPage::onUnlockAllClicked);
    // Made under the segment's holder, which takes it as it is: moved in from
    // the page, the styled area would be styled again.
    return scrollWhenShort(page, m_segmentHolders[Roles]);
}

// Tells whether the selected role may be changed: one is selected, it is not built in, and the
// operator has full access to roles. It reads m_selectedRole, so that has to be set before asking.
// It drives the enabled state of Delete and Save and the editing of the matrix.
bool StaffPage::rolesEditable() const
{
    return !m_selectedRole.id.isEmpty() && !m_selectedRole.is_system &&
           level(QStringLiteral("staff.roles")) == FullAccess;
}

// Reads the roles again and selects the one with selectId. An empty or unknown id leaves row 0
// selected. The selected role is loaded afresh, so unsaved text in the fields and unsaved levels
// in the matrix are replaced.
void StaffPage::reloadRoles(const QString &selectId)
{
    // The roles segment's build reads the roles itself.
    if (!m_vault || !m_vault->isOpen() || m_widgets->owed() || m_segmentWidgets[Roles]->owed()) return;
    const QString tenant = tenantId();
    // Comes before the listing, so that built-in roles added by this call are in the list just
    // read.
    m_vault->ensureBuiltInRoles(tenant);
    m_roles = m_vault->listRoles(tenant);
    // Filling the widgets moves their current row and index. Without the blockers, the first entry
    // added to the empty preview box would call previewAsRole(0), whose empty id would end a
    // running preview.
    const QSignalBlocker listBlock(m_roleList);
    const QSignalBlocker previewBlock(m_previewBox);
    m_roleList->clear();
    m_previewBox->clear();
    m_previewBox->addItem(QStringLiteral("My Account Default"), QString());
    const QString previewed = m_vault->activeRoleOverride();
    int selectRow = 0, previewIndex = 0;
    for (int i = 0; i < int(m_roles.size()); ++i) {
        const StaffRole &r = m_roles[std::size_t(i)];
        auto *item = new QListWidgetItem(
            r.is_system ? glyphIcon(0xF521, QColor(QStringLiteral("#F59E0B")), 14)
                        : glyphIcon(0xF505, QColor(QStringLiteral("#6366F1")), 14),
            r.name, m_roleList);
        item->setData(Qt::UserRole, r.id);
        m_previewBox->addItem(r.name, r.id);
        if (r.id == selectId) selectRow = i;
        // The preview box has one entry ahead of the roles, so the role at i = 2 stands at index
        // 3. Index 0 stays for the account's own rights.
        if (!previewed.isEmpty() && r.id == previewed) previewIndex = i + 1;
    }
    m_previewBox->setCurrentIndex(previewIndex);
    if (!m_roles.empty()) {
        m_roleList->setCurrentRow(selectRow);
        // The blocked list sends no signal, so the selection is passed on by hand.
        selectRole(selectRow);
    }
}

// Takes a copy of the role, so m_selectedRole stays whole when reloadRoles replaces m_roles. Rows
// outside the list, such as the -1 a list widget reports when it has no current row, are ignored
// and the earlier selection stays.
void StaffPage::selectRole(int row)
{
    if (row < 0 || row >= int(m_roles.size())) return;
    m_selectedRole = m_roles[std::size_t(row)];
    m_roleName->setText(m_selectedRole.name);
    m_roleDescription->setText(m_selectedRole.description);
    m_roleName->setReadOnly(m_selectedRole.is_system);
    m_roleDescription->setReadOnly(m_selectedRole.is_system);
    // rolesEditable looks at the role assigned above, so these two lines must stay below that
    // assignment.
    m_deleteRole->setEnabled(rolesEditable());
    m_saveRole->setEnabled(rolesEditable());
    // Measuring the matrix's rows costs more than the rest of the page's
    // opening: it is filled when the roles segment is in view.
    m_matrixOwed = true;
    // In any other segment the matrix keeps the previous role's map for now. Whoever needs the new
    // one calls fillMatrix first.
    if (m_bar->currentIndex() == Roles) fillMatrix();
}

// The model has to be set before the resize modes, since a header has no sections to set them on
// without one. The fixed last column cannot be dragged by the user, while fitPermissionColumns can
// still size it from code.
void StaffPage::attachMatrix()
{
    m_matrixView->setModel(m_matrix);
    QHeaderView *header = m_matrixView->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    fitPermissionColumns(m_matrixView);
}

// Brings the matrix in line with the selected role. Slots that read m_matrix->map() call this
// first, or they could read the map of the role selected before. Further calls change nothing
// until selectRole sets m_matrixOwed again, so levels edited but not yet saved survive them.
void StaffPage::fillMatrix()
{
    segmentBuilt(Roles);
    if (!m_matrixView->model()) attachMatrix();
    if (!m_matrixOwed) return;
    m_matrixOwed = false;
    m_matrix->setMap(permissionMapFromJson(m_selectedRole.permissions_json), rolesEditable());
}

// Gives the model its own map back with the operator's present rights, so a change of rights shows
// at once and unsaved levels are kept.
void StaffPage::renderPermissionMatrix()
{
    if (m_matrixOwed) return; // filled with the current rights when it is shown
    m_matrix->setMap(m_matrix->map(), rolesEditable());
}

void StaffPage::onAllViewOnlyClicked()
{
    fillMatrix();
    if (m_selectedRole.id.isEmpty() || m_selectedRole.is_system) return;
    // The levels are changed in a copy and handed back in one setMap call. Nothing reaches the
    // vault until the role is saved.
    PermissionMap map = m_matrix->map();
    setAllPermissionLevels(map, ViewOnly);
    m_matrix->setMap(map, rolesEditable());
}

void StaffPage::onUnlockAllClicked()
{
    fillMatrix();
    if (m_selectedRole.id.isEmpty() || m_selectedRole.is_system) return;
    // Raising the levels here grants nothing yet: onSaveRolePermissionsClicked puts the map to
    // mayGrantPermissions before storing it.
    PermissionMap map = m_matrix->map();
    setAllPermissionLevels(map, FullAccess);
    m_matrix->setMap(map, rolesEditable());
}

void StaffPage::onNewRoleClicked()
{
    if (!m_vault || !mayWrite(QStringLiteral("staff.roles"))) return;
    const std::optional<QString> name = questions().askText(
        this, QStringLiteral("Create New Role"),
        QStringLiteral("Enter role name (e.g. Shift Supervisor, Sales Executive, Branch Auditor):"), QString());
    // A cancelled question and a name of nothing but spaces end the same way, without a message.
    if (!name || name->trimmed().isEmpty()) return;
    StaffRole role;
    role.id = VaultDatabase::newUuid();
    role.tenant_id = tenantId();
    role.name = name->trimmed();
    role.slug = roleSlug(role.name);
    role.description = QStringLiteral("Custom access role — configure menu and read/write permissions below");
    role.is_system = false;
    // A new role starts from the default map for "staff", not from an empty one.
    role.permissions_json = permissionMapToJson(defaultPermissionsForRole(QStringLiteral("staff")));
    QString refusal;
    // The map is read back from the JSON, so the check judges what will be stored. A refused map
    // never gets to saveRole, and an empty refusal after a failure leads to the general message.
    if (!m_vault->mayGrantPermissions(permissionMapFromJson(role.permissions_json), &refusal) ||
        !m_vault->saveRole(role, true)) {
        showToast(this, QStringLiteral("Role not created"),
                  refusal.isEmpty() ? QStringLiteral("The vault did not store the role.") : refusal, true);
        return;
    }
    reloadRoles(role.id);
    showToast(this, QStringLiteral("Role created"),
              role.name + QStringLiteral(" — customize its access matrix on the right."), false);
}

// Built-in roles can be copied too, which is how an editable variant of one is made: the copy gets
// its own id and is_system is cleared. Levels come from the matrix, unsaved changes included,
// while name and description come from the selected role and not from the text fields. "Cashier"
// becomes "Cashier (Copy)".
void StaffPage::onDuplicateRoleClicked()
{
    fillMatrix();
    if (!m_vault || m_selectedRole.id.isEmpty() || !mayWrite(QStringLiteral("staff.roles"))) return;
    StaffRole copy = m_selectedRole;
    copy.id = VaultDatabase::newUuid();
    copy.name = m_selectedRole.name + QStringLiteral(" (Copy)");
    copy.slug = roleSlug(copy.name);
    copy.is_system = false;
    copy.permissions_json = permissionMapToJson(m_matrix->map());
    QString refusal;
    if (!m_vault->mayGrantPermissions(m_matrix->map(), &refusal) || !m_vault->saveRole(copy, true)) {
        showToast(this, QStringLiteral("Role not copied"),
                  refusal.isEmpty() ? QStringLiteral("The vault did not store the copy.") : refusal, true);
        return;
    }
    reloadRoles(copy.id);
    showToast(this, QStringLiteral("Role duplicated"), copy.name, false);
}

// Writes the fields and the matrix into a copy of the selected role. On a refusal it returns
// before reloadRoles, so what the operator typed is still there to correct.
void StaffPage::onSaveRolePermissionsClicked()
{
    fillMatrix();
    if (!m_vault || m_selectedRole.id.isEmpty() || m_selectedRole.is_system) return;
    if (!mayWrite(QStringLiteral("staff.roles"))) return;
    StaffRole role = m_selectedRole;
    const QString name = m_roleName->text().trimmed();
    // An emptied name field keeps the old name, whereas an emptied description is stored empty.
    // The slug below follows whichever name results.
    if (!name.isEmpty()) role.name = name;
    role.slug = roleSlug(role.name);
    role.description = m_roleDescription->text().trimmed();
    role.permissions_json = permissionMapToJson(m_matrix->map());
    role.updated_at = m_vault->clock().currentUtc().toString(Qt::ISODate);
    QString refusal;
    if (!m_vault->mayGrantPermissions(m_matrix->map(), &refusal) || !m_vault->saveRole(role, true)) {
        showToast(this, QStringLiteral("Permissions not saved"),
                  refusal.isEmpty() ? QStringLiteral("The vault did not store the role.") : refusal, true);
        return;
    }
    reloadRoles(role.id);
    showToast(this, QStringLiteral("Permissions saved"), role.name + QStringLiteral(" access rules are now active."),
              false);
}

void StaffPage::onDeleteRoleClicked()
{
    if (!m_vault || m_selectedRole.id.isEmpty() || m_selectedRole.is_system) return;
    if (!mayWrite(QStringLiteral("staff.roles"))) return;
    // The copy is needed after the deletion: reloadRoles selects row 0, and m_selectedRole then
    // holds another role than the one the toast names.
    const StaffRole role = m_selectedRole;
    if (!questions().askYesNo(this, QStringLiteral("Delete Role"),
                              QStringLiteral("Delete custom role '") + role.name + QStringLiteral("'?")))
        return;
    if (!m_vault->deleteRole(tenantId(), role.id)) {
        showToast(this, QStringLiteral("Role not deleted"), QStringLiteral("The vault did not remove the role."), true);
        return;
    }
    reloadRoles(QString());
    showToast(this, QStringLiteral("Role deleted"), role.name, false);
}

// Sets the role whose rights the workspace uses. The box's first entry carries an empty id, which
// stands for the account's own rights.
void StaffPage::previewAsRole(int index)
{
    if (!m_vault || index < 0) return;
    const QString roleId = m_previewBox->itemData(index).toString();
    // Choosing what is already in force does nothing, not even a toast.
    if (roleId == m_vault->activeRoleOverride()) return;
    // Only someone who runs the roles may try the workspace as another one;
    // going back to one's own rights is always allowed.
    if (!roleId.isEmpty() && level(QStringLiteral("staff.roles")) != FullAccess) {
        // The box already shows the refused role, so it is put back on the override in force. The
        // blocker keeps that move from entering this slot again, and an id that is not found (-1)
        // becomes index 0.
        const QSignalBlocker block(m_previewBox);
        m_previewBox->setCurrentIndex(std::max(0, m_previewBox->findData(m_vault->activeRoleOverride())));
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Only Full Access on roles can preview another role."), true);
        return;
    }
    // Read before the override changes, so the toast does not depend on what the box holds
    // afterwards.
    const QString title = m_previewBox->itemText(index);
    m_vault->setActiveRoleOverride(roleId);
    showToast(this,
              roleId.isEmpty() ? QStringLiteral("Restored account permissions") : QStringLiteral("Previewing as ") + title,
              QStringLiteral("Sidebar menus, submenus, and View-Only controls updated live."), false);
}

} // namespace solvanta
