#include "uikit/SaveFileChooser.h"

#include <QFileDialog>

namespace solvanta {

namespace {

SaveFileChooser &overrideChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (overrideChooser())
        return overrideChooser()(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void setSaveFileChooserForTests(SaveFileChooser chooser) { overrideChooser() = std::move(chooser); }

namespace {

OpenFileChooser &overrideOpenChooser()
{
    static OpenFileChooser chooser;
    return chooser;
}

} // namespace

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    if (overrideOpenChooser()) return overrideOpenChooser()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void setOpenFileChooserForTests(OpenFileChooser chooser) { overrideOpenChooser() = std::move(chooser); }

QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
}

} // namespace solvanta
