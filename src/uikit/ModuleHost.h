#pragma once

#include <functional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;
class QWidget;

namespace solvanta {

// The main window arms the host just before it runs a module launcher; the
// next dialog passed to execModuleDialog is then embedded in the module page
// instead of opening as its own window. The arming is consumed by that dialog.
void armModuleDialogHost(QWidget *hostWidget, QBoxLayout *hostLayout, std::function<void(QDialog *)> onShow,
                         std::function<void()> onClose, bool viewOnly);
void disarmModuleDialogHost();
bool isModuleDialogHostArmed();

// Runs a module dialog embedded (when armed) or modally; returns its result code.
int execModuleDialog(QDialog *dialog);

// What a module dialog's button does, set where the button is created. The
// host decides view-only access and which buttons to hide by this role, never
// by the caption: captions are translated, so a word test would disable
// "Chapisha" while it lets "Print" through.
enum class ModuleActionRole {
    Write,   // changes records; every button without a role counts as one
    Read,    // only looks: viewing, searching, previewing, printing, exporting
    Dismiss, // only closes the dialog; hidden when embedded (the page has its own way back)
};
void setModuleActionRole(QPushButton *button, ModuleActionRole role);
// The role set on the button; the older boolean property "sd_read_only" also marks a read action.
ModuleActionRole moduleActionRole(const QPushButton *button);

// The view-only rule for one button: true only for actions marked as changing
// nothing (a read or dismiss role).
bool isReadOnlyModuleAction(const QPushButton *button);

// Keeps a dialog's write actions disabled, including buttons, tables and
// cell editors added or rebuilt after the call, and refuses their clicks.
void enforceViewOnly(QDialog *dialog);

inline constexpr const char *kViewOnlyBannerText =
    "View-Only Access — Your role can inspect, search, and print records in this module, but creating, editing, "
    "or deleting records is restricted by your Administrator.";
inline constexpr const char *kViewOnlyTooltip = "Restricted by RBAC: View-Only permission";

} // namespace solvanta
