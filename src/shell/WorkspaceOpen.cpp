#include "shell/WorkspaceOpen.h"

#include "data/VaultDatabase.h"
#include "vault/OpenCheck.h"

#include <QMessageBox>

namespace solvanta {

namespace {

bool ask(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void tell(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

bool MessageBoxQuestions::openAnyway(const QString &message)
{
    return ask(QStringLiteral("Vault Already Open"),
               message +
                   QStringLiteral("\n\nOpen it anyway? Two windows writing to one vault can overwrite each "
                                  "other's work."));
}

bool MessageBoxQuestions::restoreNewestSnapshot(const QString &message)
{
    // The vault's message names the snapshots and ends with the question.
    return ask(QStringLiteral("Vault Database Missing"), message);
}

void MessageBoxQuestions::cannotOpen(const QString &message)
{
    tell(QMessageBox::Critical, QStringLiteral("Unable to Open Workspace"), message);
}

void MessageBoxQuestions::recovered(const QString &summary)
{
    tell(QMessageBox::Warning, QStringLiteral("Vault Recovered"), summary);
}

bool openWorkspace(VaultDatabase *vault, const QString &dataFolder, WorkspaceQuestions &questions)
{
    VaultOpenOptions options;
    QString error;
    const QString cannotOpenHeadline = QStringLiteral("Solvanta Desk could not open your local workspace folder:\n");
    // The window is built while the file is checked; what the check finds
    // reaches the user as it would at the open.
    checkVaultAfterOpen(*vault);
    whenVaultCheckedAfterOpen(*vault, [vault, &questions, cannotOpenHeadline](const QString &failure) {
        const VaultRecoveryReport report = vault->takeRecoveryReport();
        if (report.recovered)
            questions.recovered(report.summary());
        else if (!failure.isEmpty())
            questions.cannotOpen(cannotOpenHeadline + failure);
    });
    // Two refusals are questions for the user, each asked at most once: another
    // window holds the vault, or its database is gone while its snapshots remain.
    for (;;) {
        error.clear();
        if (vault->open(dataFolder, options, &error)) {
            // What a recovery did is shown once, on this start; the audit chain keeps it.
            const VaultRecoveryReport report = vault->takeRecoveryReport();
            if (report.recovered) questions.recovered(report.summary());
            return true;
        }
        const VaultOpenRefusal refusal = vault->lastOpenRefusal();
        if (refusal == VaultOpenRefusal::InUseByAnotherWindow && !options.openAnyway &&
            questions.openAnyway(error)) {
            options.openAnyway = true;
            continue;
        }
        if (refusal == VaultOpenRefusal::DatabaseMissing &&
            options.whenDatabaseMissing == VaultOpenOptions::MissingDatabase::Refuse &&
            questions.restoreNewestSnapshot(error)) {
            options.whenDatabaseMissing = VaultOpenOptions::MissingDatabase::RestoreNewestSnapshot;
            continue;
        }
        break;
    }
    questions.cannotOpen(cannotOpenHeadline + error);
    return false;
}

} // namespace solvanta
