// Opening the vault at program start, with the questions an open may have to
// ask: the vault is open in another window (open it here anyway?), or its
// database is gone while snapshots remain (restore the newest?). A recovery
// from damage is told once; a failure is told and the program ends.
#pragma once

#include <QString>

class QWidget;

namespace solvanta {

class VaultDatabase;

class WorkspaceQuestions {
public:
    virtual ~WorkspaceQuestions() = default;
    virtual bool openAnyway(const QString &message) = 0;
    virtual bool restoreNewestSnapshot(const QString &message) = 0;
    virtual void cannotOpen(const QString &message) = 0;
    virtual void recovered(const QString &summary) = 0;
};

// The program's answers: message boxes with no parent, texts shown as plain text.
class MessageBoxQuestions : public WorkspaceQuestions {
public:
    bool openAnyway(const QString &message) override;
    bool restoreNewestSnapshot(const QString &message) override;
    void cannotOpen(const QString &message) override;
    void recovered(const QString &summary) override;
};

// True when the vault is open. On false, cannotOpen has been told
// "Solvanta Desk could not open your local workspace folder:" and the reason.
// The file's quick check runs on a worker while the program goes on (see
// vault/OpenCheck.h); damage it finds is recovered and told through
// `questions` as a recovery at the open is, a file it cannot read through
// cannotOpen, both later, from the event loop: `questions` must live as
// long as the vault.
bool openWorkspace(VaultDatabase *vault, const QString &dataFolder, WorkspaceQuestions &questions);

} // namespace solvanta
