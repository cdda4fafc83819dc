// A desk opened as the owner opens it in the window the program builds: from
// the industry hub's launcher. The desk runs modal, so what the test does in
// it runs once it shows, and the desk is closed after.
#pragma once

#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "ShotFolder.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"
#include "pages/hub/IndustryHubPage.h"
#include "platform/business/BusinessTypes.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace solvanta::test {

// A fresh business of its own with the industry desks on; what went wrong, or empty.
inline QString startHubBusiness(FreshVault<VaultDatabase> &fresh)
{
    if (!fresh.open().isEmpty()) return QStringLiteral("the vault did not open: ") + fresh.lastError;
    seedBusiness(fresh.get());
    setEnterpriseVerticalsEnabled(fresh.get(), true);
    return QString();
}

// The window the program builds over `vault`, as large as a laptop's screen,
// shown and active; null when it did not open.
inline std::unique_ptr<MainWindow> showHubWindow(VaultDatabase *vault, ProcessCloud &cloud)
{
    std::unique_ptr<MainWindow> window = openSessionWindow(vault, cloud);
    if (!window) return window;
    window->resize(1366, 768);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) window.reset();
    return window;
}

// A desk combo's entries as "name=id", in order.
inline QStringList entriesOf(const QComboBox *combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return entries;
}

// The desk as it stands, light and dark, saved as <name>-light.png and
// <name>-dark.png in the shots folder, to be looked at.
inline void shootDesk(DeskDialog *desk, const QString &name)
{
    QDir().mkpath(shotFolder());
    for (const bool dark : {false, true}) {
        applyTheme(qobject_cast<QApplication *>(qApp), dark);
        QApplication::processEvents();
        desk->grab().save(shotFolder() + QLatin1Char('/') + name +
                          (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    applyTheme(qobject_cast<QApplication *>(qApp), false);
}

inline const DeskSpec *deskNamed(const QString &name)
{
    for (const DeskSpec *spec : declaredDesks())
        if (spec->name == name) return spec;
    return nullptr;
}

// Runs `drive` on the desk `spec` once it shows, opened from the hub of
// `window`; what `drive` gives back (empty: nothing went wrong), or why the
// desk did not open.
inline QString driveDeskFromHub(MainWindow *window, const DeskSpec &spec,
                                const std::function<QString(DeskDialog *)> &drive)
{
    auto *hub = qobject_cast<IndustryHubPage *>(window->page(QStringLiteral("modules")));
    if (!hub) return QStringLiteral("the window has no hub");
    window->navigateTo(QStringLiteral("modules"));
    hub->refresh();
    QString failure = QStringLiteral("the desk did not open in the window");
    QTimer::singleShot(0, window, [&] {
        DeskDialog *open = nullptr;
        QTest::qWaitFor([&] {
            open = window->findChild<DeskDialog *>();
            return open && open->isVisible();
        });
        if (!open) return;
        failure = drive(open);
        open->reject();
    });
    if (!hub->launchModuleByKey(spec.hubKey)) return QStringLiteral("the hub did not launch the desk");
    return failure;
}

} // namespace solvanta::test
