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

} // namespace solvanta
