// What a page benchmark shares: answers to the page's questions that decline
// everything, and a key typed as a person types it.
#pragma once

#include "ReferenceShop.h"
#include "uikit/FlowQuestions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <optional>
#include <vector>

namespace solvanta::bench {

class NoQuestions : public FlowQuestions {
public:
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *) override { return 0; }
};

// The program's arguments with "-platform offscreen" after them, for a
// QApplication of real widgets without a display. `qtArgc` receives the count.
inline std::vector<char *> offscreenArguments(int argc, char **argv, int *qtArgc)
{
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    std::vector<char *> args(argv, argv + argc);
    args.push_back(platform);
    args.push_back(offscreen);
    *qtArgc = int(args.size());
    return args;
}

inline void typeKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// The `step`-th keystroke of `word` typed a letter at a time and then taken
// back a letter at a time, over and over.
inline void typeOrTakeBack(QWidget *target, const QString &word, int step)
{
    const int n = int(word.size());
    const int at = step % (2 * n);
    if (at < n)
        typeKey(target, Qt::Key_unknown, word.mid(at, 1));
    else
        typeKey(target, Qt::Key_Backspace, QString());
}

} // namespace solvanta::bench
