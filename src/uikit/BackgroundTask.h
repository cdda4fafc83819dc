// Long work (sealing a backup, writing the books for another program) runs
// on a thread of its own while the window keeps painting: a window-modal
// progress dialog shows the stage and a count, and its Cancel asks the work to
// stop at its next step. The vault stays with the GUI thread: the caller reads
// what the work needs before it starts and applies what it brings back after.
#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace solvanta {

// What the work sees of its dialog. Safe to call from the work's thread.
class TaskProgress {
public:
    // Shows `stage` (with "done of total" when total > 0) and answers whether
    // the work should go on: false once Cancel was pressed.
    bool step(const QString &stage, qint64 done = -1, qint64 total = -1);
    bool cancelled() const { return m_cancelled.load(); }
    void cancel() { m_cancelled.store(true); }

    // The shape the services take for "go on?" at each of their stages.
    std::function<bool(const QString &stage)> checkpoints();

private:
    friend bool runWithProgress(QWidget *, const QString &, const QString &,
                                const std::function<void(TaskProgress &)> &);
    std::atomic_bool m_cancelled{false};
    std::function<void(const QString &, qint64, qint64)> m_show;
};

// Runs `work` on a worker thread and returns once it has finished; the
// dialog (object name `objectName`, first text `label`) shows meanwhile.
// False when the person pressed Cancel (the work then stopped at a step and
// is expected to have left nothing behind).
bool runWithProgress(QWidget *parent, const QString &objectName, const QString &label,
                     const std::function<void(TaskProgress &)> &work);

// Runs `work` on a worker thread with no dialog and waits, the GUI thread
// still answering its events: the quiet backups (schedule, Z report, exit).
void runQuietly(const std::function<void()> &work);

// Tests stop the work at a stage of their choosing (called on the work's
// thread, before the stage begins); empty to clear.
void setTaskStageHookForTests(std::function<void(const QString &stage)> hook);

} // namespace solvanta
