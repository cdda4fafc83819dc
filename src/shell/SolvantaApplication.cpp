#include "shell/SolvantaApplication.h"

#include <QFileOpenEvent>

namespace solvanta {

SolvantaApplication::SolvantaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

SolvantaApplication::~SolvantaApplication()
{
    // The handler refers to objects of the start; it goes before the base class.
    fileOpenHandler = nullptr;
}

bool SolvantaApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        auto *open = static_cast<QFileOpenEvent *>(event);
        QString text = open->file();
        if (text.isEmpty()) text = open->url().toString();
        if (fileOpenHandler && !text.isEmpty()) {
            fileOpenHandler(text);
            return true;
        }
    }
    return QApplication::event(event);
}

} // namespace solvanta
