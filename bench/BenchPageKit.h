// What a page benchmark shares: answers to the page's questions that decline
// everything, a key typed as a person types it, and the clean-up that keeps
// the cached reference shop at reference scale after a run.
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

// Removes what the run wrote since `runStart` (documents, outbox and audit rows).
inline void dropRunWrites(ReferenceShop &shop, const QString &runStart)
{
    QMutexLocker lock(&shop.vault->mutex());
    SqlStatement docs(shop.vault->connection(), "DELETE FROM documents WHERE tenant_id = ? AND created_at >= ?;");
    docs.bind(1, shop.tenant).bind(2, runStart);
    docs.exec();
    SqlStatement outbox(shop.vault->connection(), "DELETE FROM sync_outbox WHERE created_at >= ?;");
    outbox.bind(1, runStart);
    outbox.exec();
    SqlStatement audit(shop.vault->connection(), "DELETE FROM security_audit_log WHERE created_at >= ?;");
    audit.bind(1, runStart);
    audit.exec();
}

} // namespace solvanta::bench
