// The buttons a desk puts beside its heading (an export of what it lists).
#pragma once

class QVBoxLayout;

namespace solvanta {

class DeskDialog;

// One right-aligned row of the spec's header actions, added to `root`; none
// when the desk declares none. Each runs its hook and shows its toast.
void addDeskHeaderActions(DeskDialog *dialog, QVBoxLayout *root);

} // namespace solvanta
