// The program's application object: a QApplication that hands the files and
// links the desktop opens with the program to whoever installed the handler.
#pragma once

#include <QApplication>

#include <functional>

namespace solvanta {

class SolvantaApplication : public QApplication {
    Q_OBJECT
public:
    SolvantaApplication(int &argc, char **argv);
    ~SolvantaApplication() override;

    // Empty until the normal start installs it.
    std::function<void(const QString &)> fileOpenHandler;

protected:
    bool event(QEvent *event) override;
};

} // namespace solvanta
