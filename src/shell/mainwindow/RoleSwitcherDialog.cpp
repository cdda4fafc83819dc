/*
 * Fills a list with the people who may take over, then checks the typed PIN and writes the new
 * operator into the vault. The constructor notes the account's rights, the current operator and
 * the owner's PIN hash, and trySwitch() judges by those notes, but reads the staff list afresh. A
 * switch ends in accept(), while a refusal leaves the dialog open with the PIN selected for
 * another try. Signing out ends in reject() like Cancel, so the caller has to ask signOutWanted()
 * to tell the two apart.
 */
#include "shell/mainwindow/RoleSwitcherDialog.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "shell/LockOverlay.h"
#include "shell/auth/AttemptGuard.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "vault/FieldCrypto.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

RoleSwitcherDialog::RoleSwitcherDialog(VaultDatabase *vault, QWidget *parent) : QDialog(parent), m_vault(vault)
{
    setObjectName(QStringLiteral("RoleSwitcherDialog"));
    setWindowTitle(QStringLiteral("Switch Active User / Staff Operator"));
    setMinimumWidth(470);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF0C0, QStringLiteral("#1D4ED8"), 42, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Active Session & Role Switcher"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    titles->addWidget(title);
    // Both values go into one arg() call, so a "%2" inside a name is not filled in again. The
    // plain text format below likewise shows any markup in a name as typed.
    auto *who = new QLabel(QStringLiteral("Signed in as: %1  ·  Active Role: %2")
                               .arg(vault->currentOperatorName(), vault->currentRoleLabel()),
                           this);
    who->setObjectName(QStringLiteral("Muted"));
    who->setWordWrap(true);
    who->setTextFormat(Qt::PlainText);
    titles->addWidget(who);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    const std::vector<StaffMember> staff = vault->listStaffMembers(vault->currentTenantId());
    // These must be read before the combo is filled: they decide whether the owner entry appears
    // and which staff member is left out. An empty operator id stands for the owner being at the
    // till.
    m_ownerAccount = vault->isOwnerOrAdminUser();
    m_currentOperator = vault->activeOperatorStaffId();
    m_ownerPinHash = vault->readSecureValue(QLatin1String(kVaultPinHashKey));

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("SwitchToCombo"));
    // Going back to the owner is offered only on an owner or admin account, while a staff member
    // holds the till, and when a screen-lock PIN exists to check against.
    if (m_ownerAccount && !m_currentOperator.isEmpty() && !m_ownerPinHash.isEmpty()) {
        const QString name = vault->loadUserProfile().name.trimmed();
        m_combo->addItem(QStringLiteral("%1 — Owner / Administrator (Screen Lock PIN)")
                             .arg(name.isEmpty() ? QStringLiteral("Business Owner") : name),
                         QString::fromLatin1(kOwnerOperatorEntry));
    }
    for (const StaffMember &m : staff) {
        // The status is compared without regard to case, so "Active" passes as well as "active".
        // Revoked cards and the person already at the till are left out.
        if (m.status.compare(QLatin1String("active"), Qt::CaseInsensitive) != 0 || m.card_revoked ||
            m.id == m_currentOperator)
            continue;
        const QString role = m.role_name.isEmpty() ? m.position : m.role_name;
        // For example, Sara with employee id E12 and the role Cashier reads "Sara (E12) —
        // Cashier", and without an id "Sara — Cashier".
        const QString text = m.employee_id.isEmpty() ? QStringLiteral("%1 — %2").arg(m.name, role)
                                                     : QStringLiteral("%1 (%2) — %3").arg(m.name, m.employee_id, role);
        m_combo->addItem(text, m.id);
    }
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("SwitchPinField"));
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setPlaceholderText(QStringLiteral("Enter Staff Login PIN (or Screen Lock PIN for Owner)"));
    addLineEditGlyph(m_pin, 0xF023, QColor(QStringLiteral("#64748B")));

    if (m_combo->count() == 0) {
        auto *none = new QLabel(QStringLiteral("To switch directly between counter staff on this computer, add your "
                                               "team members with a Login PIN in Team & Payroll, or click 'Sign "
                                               "Out' below to sign in with another account."),
                                this);
        none->setObjectName(QStringLiteral("Muted"));
        none->setWordWrap(true);
        layout->addWidget(none);
        // Both widgets already belong to the dialog but are in no layout here, so unhidden they
        // would be drawn over its top left corner.
        m_combo->hide();
        m_pin->hide();
    } else {
        auto *form = new QFormLayout;
        form->setSpacing(10);
        form->addRow(QStringLiteral("Switch To:"), m_combo);
        form->addRow(QStringLiteral("PIN / Password:"), m_pin);
        layout->addLayout(form);
    }

    auto *buttons = new QHBoxLayout;
    auto *signOut = new QPushButton(QStringLiteral("  Sign Out to Login Screen"), this);
    signOut->setObjectName(QStringLiteral("DangerBtn"));
    signOut->setIcon(glyphIcon(0xF2F5, QColor(QStringLiteral("#EF4444")), 13));
    signOut->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default, so Enter in the PIN field could press this one.
    // With that off on all the buttons, Enter acts only through the returnPressed connection to
    // m_switch.
    signOut->setAutoDefault(false);
    buttons->addWidget(signOut);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    if (m_combo->count() > 0) {
        m_switch = new QPushButton(QStringLiteral("  Switch User"), this);
        m_switch->setObjectName(QStringLiteral("PrimaryBtn"));
        m_switch->setIcon(glyphIcon(0xF00C, Qt::white, 13));
        m_switch->setCursor(Qt::PointingHandCursor);
        m_switch->setAutoDefault(false);
        buttons->addWidget(m_switch);
        connect(m_switch, &QPushButton::clicked, this, &RoleSwitcherDialog::trySwitch);
        connect(m_pin, &QLineEdit::returnPressed, m_switch, &QPushButton::click);
    }
    layout->addLayout(buttons);
    connect(signOut, &QPushButton::clicked, this, [this]() {
        // The flag must be set before reject(), since that may hand control back to the caller
        // that reads it.
        m_signOut = true;
        reject();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // isVisible() would still be false before the dialog is shown; isVisibleTo() tells only
    // whether the field was hidden above.
    if (m_pin->isVisibleTo(this)) m_pin->setFocus();
}

void RoleSwitcherDialog::trySwitch()
{
    const QString selected = m_combo->currentData().toString();
    const QString pin = m_pin->text().trimmed();
    auto refuse = [this](const QString &title, const QString &message) {
        showToast(this, title, message, true);
        m_pin->selectAll();
        m_pin->setFocus();
    };
    if (selected == QLatin1String(kOwnerOperatorEntry)) {
        AttemptGuard guard(m_vault, GuardedSecret::ScreenLockPin, QString());
        // The guard is asked before the PIN is checked, so even a right PIN is turned away while
        // it refuses. An empty text means the attempt may go on.
        const QString refusal = guard.refusal();
        if (!refusal.isEmpty()) {
            refuse(QStringLiteral("Invalid Owner PIN"), refusal);
            return;
        }
        if (!verifyPin(pin, m_ownerPinHash)) {
            // The failure is counted first, because its answer decides the message: the guard's
            // own text if it gives one, otherwise the hint about the PIN.
            const QString locked = guard.recordFailure();
            refuse(QStringLiteral("Invalid Owner PIN"),
                   locked.isEmpty() ? QStringLiteral("Enter your Screen Lock PIN, or use Sign Out to sign in with "
                                                     "email & password.")
                                    : locked);
            return;
        }
        guard.recordSuccess();
        m_vault->setActiveRoleOverride(QString());
        // The empty id puts the owner back at the till, as the constructor reads it.
        m_vault->setActiveOperatorStaffId(QString());
        accept();
        return;
    }

    StaffMember member;
    bool found = false;
    for (const StaffMember &m : m_vault->listStaffMembers(m_vault->currentTenantId())) {
        if (m.id == selected) {
            member = m;
            found = true;
        }
    }
    // The chosen person may have gone from the list since the dialog opened; then nothing changes
    // and the dialog stays.
    if (!found) return;
    if (!member.login_pin_hash.trimmed().isEmpty()) {
        QString error;
        if (!m_vault->verifyOperatorSwitchPin(member.tenant_id.isEmpty() ? m_vault->currentTenantId()
                                                                         : member.tenant_id,
                                              member.id, pin, &error)) {
            refuse(QStringLiteral("Incorrect Staff PIN"),
                   error.isEmpty() ? QStringLiteral("Please enter ") + member.name + QStringLiteral("'s valid Login PIN.")
                                   : error);
            return;
        }
    } else if (!(m_ownerAccount && m_currentOperator.isEmpty())) {
        // Without a Login PIN a staff member can be chosen only by the owner account while the
        // owner is at the till. From one staff member to another the switch stops here.
        showToast(this, QStringLiteral("PIN Not Configured"),
                  member.name + QStringLiteral(" does not have a Login PIN set yet. Ask the Owner to set one in Team & "
                                               "Payroll."),
                  true);
        return;
    }
    // Any role override is cleared before the new operator is set, so it does not carry over to
    // them.
    m_vault->setActiveRoleOverride(QString());
    m_vault->setActiveOperatorStaffId(member.id);
    accept();
}

} // namespace solvanta
