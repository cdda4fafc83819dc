#pragma once

#include <QObject>

class QDialog;
class QWidget;

namespace solvanta {

// Makes a dialog fit the screen it opens on: never larger than the screen's
// free area (the task bar left clear) with its window frame, placed inside
// it, and, when its form is taller or wider than that area, the form scrolls
// while the dialog's row of buttons stays in view under it. Nothing changes
// for a dialog that fits.
void fitDialogToScreen(QDialog *dialog);

// The height kept above a dialog for the title bar the window manager draws:
// the frame it reports is known only once the window is mapped, and some
// systems report none at all.
int titleBarAllowance(const QWidget *window);

// The dialog's form (everything above its trailing row of buttons) put in a
// scroll area that takes its place, once; for a dialog shown inside a window
// whose room is too low for its form. False when it cannot be (or already is).
bool scrollDialogForm(QDialog *dialog);

// Installed once on the application: every dialog is fitted as it is shown.
class DialogScreenFit : public QObject {
    Q_OBJECT
public:
    explicit DialogScreenFit(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void installDialogScreenFit(QObject *object);

} // namespace solvanta
