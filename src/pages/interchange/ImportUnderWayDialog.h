// The window's side of an import written beside it: a progress dialog
// reading "N of M rows" with a Cancel that asks the import to stop, and a
// wait, the window answering meanwhile, until the import has ended.
#pragma once

#include "data/interchange/ImportUnderWay.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace solvanta {

struct ImportUnderWayLook {
    QString objectName; // the dialog's
    QString title;
    QString what;        // "the products of catalog.csv", in "Importing the products of catalog.csv..."
    bool modal = false;  // blocks its own window (one the import's bundle belongs to) while it runs
};

// Shows the dialog over `parent`, calls `start` with what to call once the
// import has ended (on this thread), and returns once it has, or once
// `vault` is gone. False, with nothing shown any longer, when `start` did
// not start the import.
bool waitForImportUnderWay(QWidget *parent, QObject *vault, const std::shared_ptr<ImportUnderWay> &job,
                           const ImportUnderWayLook &look, const std::function<bool(std::function<void()> ended)> &start);

} // namespace solvanta
