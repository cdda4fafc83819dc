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

// The view-only rule for one button: true only for actions known to change
// nothing (dismissing a dialog, viewing, previewing, printing or exporting).
bool isReadOnlyModuleAction(const QPushButton *button);

// Keeps a dialog's write actions disabled, including buttons, tables and
// cell editors added or rebuilt after the call, and refuses their clicks.
void enforceViewOnly(QDialog *dialog);

inline constexpr const char *kViewOnlyBannerText =
    "View-Only Access — Your role can inspect, search, and print records in this module, but creating, editing, "
    "or deleting records is restricted by your Administrator.";
inline constexpr const char *kViewOnlyTooltip = "Restricted by RBAC: View-Only permission";

} // namespace solvanta
