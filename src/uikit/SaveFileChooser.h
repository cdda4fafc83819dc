#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace solvanta {

// Asks the user where to save a file (the platform's save dialog); empty when
// cancelled. Tests put a chooser of their own in place of the dialog.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                              const QString &filter)>;

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
void setSaveFileChooserForTests(SaveFileChooser chooser);

// Asks the user for an existing file to open (the platform's open dialog);
// empty when cancelled. Tests answer in its place the same way.
using OpenFileChooser = SaveFileChooser; // the second text is the start folder
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
void setOpenFileChooserForTests(OpenFileChooser chooser);

// Asks the user for a folder (the platform's folder dialog, folders only,
// starting in `folder`); empty when cancelled.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder);

} // namespace solvanta
