// The two picture modes: "--capture-help-shots DIR" takes the help manual's
// raw pictures, "--verify-ui-screenshots DIR" walks windows, dialogs and states
// for visual review. Both run the real interface over a throw-away vault with
// no sign-in, no network and no single-instance server, and write only
// pictures into DIR. A step whose page or dialog is not built is left out.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace solvanta {

class ApiClient;
class MainWindow;
class VaultDatabase;

// Where the picture modes' cloud client points: a port of this computer that
// nothing serves.
inline constexpr char kPictureCloudAddress[] = "http://127.0.0.1:9";

// Runs a local event loop for the time, so pending paints, timers and queued
// calls run before a picture.
void waitWithEvents(int milliseconds);

// Renders the widget with its children and saves it as folder + name (a PNG
// by the name's suffix). False when it could not be written.
bool saveWidgetShot(QWidget *widget, const QString &folder, const QString &name);

struct ScreenshotStep {
    QString file;        // begins with "/"
    int waitMs = 0;
    QStringList pages;   // page keys the step needs; a missing one leaves the step out
    // Prepares the step and returns the widget to grab (the window when null).
    std::function<QWidget *(MainWindow *window, VaultDatabase *vault)> prepare;
    // Undoes what the step left on screen, after the picture.
    std::function<void(MainWindow *window, VaultDatabase *vault)> after;
    // Opens a modal dialog (and returns when it is closed): the picture is of
    // that dialog, waitMs after it opened, and the dialog is then closed
    // unanswered. The window is taken instead when no dialog opens.
    std::function<void(MainWindow *window, VaultDatabase *vault)> openModal;
    // Run in the modal dialog just before its picture (a tender typed in).
    std::function<void(QWidget *modal)> inModal;
    // Makes the picture itself instead of a grab of the widget (a grab with
    // an open list painted in, a report page drawn on paper); null: a grab.
    std::function<QImage(MainWindow *window, VaultDatabase *vault, QWidget *shown)> picture;
};

// The verification walk, in order: every step in the light and the dark
// theme, at the walk's own window size and at a 1366 x 768 laptop's.
std::vector<ScreenshotStep> verificationSteps();

// Where a step's picture of `file` goes in a theme and at a size: "_dark"
// takes the place of a trailing "_light" or follows the name, and a laptop's
// "_1366x768" comes before the theme.
QString screenshotVariantName(const QString &file, bool dark, bool laptop);

// What the walk needs in a fresh vault: the demo business with its owner
// signed in on a shift, the first-launch questions answered, the light theme,
// and the LAN host and its beacon switched off.
void seedScreenshotWorkspace(VaultDatabase *vault);

// The cloud client of a picture mode's window (its top bar then shows the
// sync controls of a signed-in desk), pointing at kPictureCloudAddress.
std::unique_ptr<ApiClient> pictureCloudClient(VaultDatabase *vault);

// What the help pictures add to the walk's workspace: Paystack verified with
// demo keys as the M-Pesa prompt's provider, every till tender switched on,
// and a sale in progress paid by M-Pesa (two of the first product, one of the
// second).
void seedHelpPictureWorkspace(VaultDatabase *vault, ApiClient *api);

// What a caller sees of each step just before its picture: the step and the
// widget about to be grabbed (the window, a dialog, a page).
using ScreenshotInspector = std::function<void(const ScreenshotStep &step, QWidget *shown)>;

// Runs the steps on the window; returns the files written.
QStringList runScreenshotWalk(MainWindow *window, VaultDatabase *vault, const QString &folder,
                              const std::vector<ScreenshotStep> &steps, const ScreenshotInspector &inspect = {});

// The modes as the program runs them; the exit code. The help mode shows
// `inspect` each picture's window just before it is taken (the step names its
// file, with a leading "/").
int runVerifyScreenshotsMode(const QString &folder);
int runHelpShotsMode(const QString &folder, const ScreenshotInspector &inspect = {});

// Runs the mode the command line names ("--setup-wizard", "--capture-help-shots",
// "--verify-ui-screenshots"); false when it names none, and the normal start goes on.
bool runCommandLineMode(const QStringList &arguments, int *exitCode);

} // namespace solvanta
