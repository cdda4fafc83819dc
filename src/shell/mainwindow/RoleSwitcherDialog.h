// Hands the till to another operator on this computer: a staff member proven
// by his Login PIN (behind the staff sign-in lockout), or back to the owner
// with the screen-lock PIN. Also the way out to the sign-in window.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace solvanta {

class VaultDatabase;

inline constexpr char kOwnerOperatorEntry[] = "__OWNER__";

class RoleSwitcherDialog : public QDialog {
    Q_OBJECT
public:
    RoleSwitcherDialog(VaultDatabase *vault, QWidget *parent);

    bool signOutWanted() const { return m_signOut; }
    QComboBox *operatorCombo() const { return m_combo; }
    QLineEdit *pinField() const { return m_pin; }
    QPushButton *switchButton() const { return m_switch; }

    // The switch check of the "Switch User" button.
    void trySwitch();

private:
    VaultDatabase *m_vault = nullptr;
    QComboBox *m_combo = nullptr;
    QLineEdit *m_pin = nullptr;
    QPushButton *m_switch = nullptr;
    bool m_ownerAccount = false;
    QString m_currentOperator;
    QString m_ownerPinHash;
    bool m_signOut = false;
};

} // namespace solvanta
