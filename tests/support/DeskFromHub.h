// A desk opened as the owner opens it in the window the program builds: from
// the industry hub's launcher. The desk runs modal, so what the test does in
// it runs once it shows, and the desk is closed after.
#pragma once

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"
#include "pages/hub/IndustryHubPage.h"
#include "shell/mainwindow/MainWindow.h"

#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

namespace solvanta::test {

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
