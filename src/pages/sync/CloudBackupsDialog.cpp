// The browser of the copies kept on Solvanta Desk Cloud: listed for an
// e-mail and recovery password (another PC's too), saved as .bkp files or
// restored into this vault.
#include "pages/sync/SyncVaultPage.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/CloudBackups.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

// The work is in four lambdas that build on each other: list asks the cloud for the copies and
// hands them to fill, which makes the rows and ties their buttons to restore and save. Each is
// captured by value in the next, so they must be defined in this order. Replies come through
// callbacks and may find the dialog gone.
void SyncVaultPage::openCloudBackupsBrowserDialog()
{
    if (!m_vault) return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("CloudBackupsDialog"));
    dialog->setWindowTitle(QStringLiteral("Remote Encrypted Cloud Backups \u2014 Solvanta Desk Cloud"));
    dialog->resize(780, 500);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Email:"), dialog));
    // The e-mail and the password below start with this vault's own values, so the first listing
    // needs no typing. To reach another PC's copies the user types over them.
    auto *email = new QLineEdit(m_cloud->accountEmail(), dialog);
    email->setObjectName(QStringLiteral("CloudEmail"));
    email->setPlaceholderText(QStringLiteral("Vault Email (if restoring from another PC)"));
    row->addWidget(email, 1);
    row->addWidget(new QLabel(QStringLiteral("Backup Password:"), dialog));
    auto *password = new QLineEdit(m_vault->readSecureValue(QLatin1String(backup::kPassphraseKey)), dialog);
    password->setObjectName(QStringLiteral("CloudPassword"));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("Backup Recovery Password"));
    row->addWidget(password, 1);
    auto *load = new QPushButton(QStringLiteral("  Load Cloud Vault"), dialog);
    load->setObjectName(QStringLiteral("PrimaryBtn"));
    load->setIcon(glyphIcon(0xF021, Qt::white, 13));
    row->addWidget(load);
    layout->addLayout(row);
    auto *status = new QLabel(dialog);
    status->setObjectName(QStringLiteral("Muted"));
    status->setWordWrap(true);
    layout->addWidget(status);
    auto *table = new QTableWidget(0, 5, dialog);
    table->setObjectName(QStringLiteral("CloudSnapshots"));
    table->setHorizontalHeaderLabels({QStringLiteral("Created At"), QStringLiteral("Device / Source"),
                                      QStringLiteral("Trigger"), QStringLiteral("Size"),
                                      QStringLiteral("Actions")});
    styleDataTable(table, 46);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The device column takes the spare width, and the others stay as wide as their content.
    for (int c = 0; c < 5; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch
                                                                  : QHeaderView::ResizeToContents);
    layout->addWidget(table, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

    // Both pointers turn null when their object is deleted, which lets a late callback notice
    // before it touches the dialog or the page.
    QPointer<QDialog> guard(dialog);
    QPointer<SyncVaultPage> page(this);
    // Restores one copy: check the rights, download, open with the password, ask for another if
    // needed, confirm the merge, then apply. Nothing is applied to the vault before the
    // confirmation.
    const auto restore = [this, guard, page, email, password](const QString &id) {
        if (backupsLevel() < FullAccess) {
            showToast(guard, QStringLiteral("View-only access"),
                      QStringLiteral("Only administrators can restore backups."), true);
            return;
        }
        // Kept as it was at the click, so the download and the decryption use the same password
        // even if the field is edited or cleared in between.
        const QString typed = password->text();
        m_cloud->download(
            id, email->text(), typed, [this, guard, page, typed](const backup::CloudReply &reply) {
                if (!guard || !page) return;
                if (!reply.success) {
                    showProblem(QStringLiteral("Cloud Download Failed"),
                                reply.message.isEmpty()
                                    ? QStringLiteral("Could not download encrypted backup.")
                                    : reply.message);
                    return;
                }
                // The reply is const and opening takes a pointer to the bytes, so it gets a copy
                // of its own.
                QByteArray bytes = reply.backup;
                backup::OpenedBackup root;
                QString error;
                bool cancelled = false;
                // The path is empty because the backup is in memory and not in a file.
                bool opened = openBackupBesideTheTill(QString(), &bytes, typed, &root, &error, &cancelled);
                // Cancelling ends the restore without a message. The dialog and the page are
                // tested again after the opening, since either may have gone while it ran.
                if (cancelled || !guard || !page) return;
                // Only the error that asks for a passphrase leads to a new question; other errors
                // go straight to the message below. The question is put once, and if the second
                // password fails too, the restore ends with the error of that attempt.
                if (!opened && error == QLatin1String(backup::kPassphraseRequired)) {
                    const std::optional<QString> again = askPassword(
                        QStringLiteral("Enter Backup Recovery Password"),
                        QStringLiteral("Enter the password used to encrypt this cloud backup:"), QString());
                    if (!again) return;
                    opened = openBackupBesideTheTill(QString(), &bytes, *again, &root, &error, &cancelled);
                    if (cancelled || !guard || !page) return;
                }
                if (!opened) {
                    showProblem(QStringLiteral("Decryption Failed"), error);
                    return;
                }
                // Evaluated from left to right, so the two pointers are tested after the answer,
                // when the dialog may have been closed.
                if (!confirmMerge(guard) || !guard || !page) return;
                // The opened backup is moved into the call, so root must not be used after it.
                applyOpenedBackup(std::move(root), [this, guard](const backup::RestoreOutcome &outcome) {
                    // A negative count marks a restore that did not go through, while 0 is a
                    // success that brought in no records. A cancelled one is passed over without a
                    // message.
                    if (outcome.restored < 0) {
                        if (outcome.error != QLatin1String(backup::kCancelled))
                            showProblem(QStringLiteral("Decryption Failed"), outcome.error);
                        return;
                    }
                    refresh();
                    showToast(
                        this, QStringLiteral("Cloud Backup Restored"),
                        QStringLiteral("Restored %1 records from Solvanta Desk Cloud!").arg(outcome.restored) +
                            backup::keptSentence(outcome),
                        false);
                    // The toast above belongs to the page and not to the dialog, so it stays
                    // visible when the dialog closes here.
                    if (guard) guard->accept();
                });
            });
    };
    const auto save = [this, guard, email, password](const QString &id, const QString &name) {
        // The place is asked for before the download, so a cancelled chooser costs no transfer.
        const QString path = chooseSaveFile(guard, QStringLiteral("Save Cloud Backup File"), name,
                                            QStringLiteral("Solvanta Desk Backup (*.bkp)"));
        if (path.isEmpty()) return;
        m_cloud->download(id, email->text(), password->text(),
                          [this, guard, path](const backup::CloudReply &reply) {
                              if (!guard) return;
                              if (!reply.success) {
                                  showProblem(QStringLiteral("Download Failed"), reply.message);
                                  return;
                              }
                              // The bytes are written as they were downloaded, without being
                              // opened, and a file already at that path is replaced.
                              QFile file(path);
                              if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
                              file.write(reply.backup);
                              file.close();
                              showToast(guard, QStringLiteral("Saved Encrypted .bkp"), path, false);
                          });
    };
    // Replaces the table's content, so it serves each new listing, and an empty list clears the
    // rows.
    const auto fill = [table, restore, save](const std::vector<backup::CloudSnapshot> &snapshots) {
        table->setRowCount(int(snapshots.size()));
        for (int r = 0; r < int(snapshots.size()); ++r) {
            const backup::CloudSnapshot &s = snapshots.at(size_t(r));
            // A time that cannot be parsed leaves the cell blank; a valid one is shown in local
            // time.
            const QDateTime at = QDateTime::fromString(s.createdAt, Qt::ISODate);
            table->setItem(r, 0,
                           new QTableWidgetItem(
                               at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm"))
                                            : QString()));
            table->setItem(r, 1, new QTableWidgetItem(s.deviceName));
            table->setItem(r, 2, new QTableWidgetItem(s.trigger));
            // One decimal is kept, so 12.34 reads "12.3 KB".
            table->setItem(r, 3, new QTableWidgetItem(QStringLiteral("%1 KB").arg(s.sizeKb, 0, 'f', 1)));
            auto *cell = new QWidget(table);
            auto *cellRow = new QHBoxLayout(cell);
            cellRow->setContentsMargins(4, 2, 4, 2);
            cellRow->setSpacing(6);
            auto *restoreButton = new QPushButton(QStringLiteral("Restore"), cell);
            restoreButton->setObjectName(QStringLiteral("AccentBtn"));
            restoreButton->setCursor(Qt::PointingHandCursor);
            auto *saveButton = new QPushButton(QStringLiteral("Save .bkp"), cell);
            saveButton->setCursor(Qt::PointingHandCursor);
            cellRow->addWidget(restoreButton);
            cellRow->addWidget(saveButton);
            // The id and the name are copied into the lambdas because s refers to the reply's
            // list, which need not exist any more when a button is clicked. With the cell as
            // context, the connections end when the row's widget is deleted.
            QObject::connect(restoreButton, &QPushButton::clicked, cell,
                             [restore, id = s.id] { restore(id); });
            QObject::connect(saveButton, &QPushButton::clicked, cell,
                             [save, id = s.id, name = s.filename] { save(id, name); });
            table->setCellWidget(r, 4, cell);
        }
    };
    // Reads both fields at the time of the call, so each click on Load uses what is typed then.
    // The callback needs the dialog's widgets but not the page, hence the single test on guard.
    const auto list = [this, guard, status, email, password, fill] {
        status->setText(QStringLiteral("Loading encrypted snapshots from Solvanta Desk Cloud..."));
        m_cloud->listSnapshots(
            email->text(), password->text(), [guard, status, fill](const backup::CloudReply &reply) {
                if (!guard) return;
                // Without proof of the password the rows are cleared, so copies listed for an
                // earlier e-mail do not stay under this message.
                if (reply.requiresVaultProof) {
                    status->setText(QStringLiteral(
                        "Enter your Backup Recovery Password above and click 'Load Cloud Vault' "
                        "to unlock disaster recovery on this computer."));
                    fill({});
                    return;
                }
                status->setText(
                    QStringLiteral("Showing %1 encrypted cloud snapshot(s)  \u00b7  %2 MB / %3 MB used.")
                        .arg(reply.snapshots.size())
                        .arg(reply.usedMb, 0, 'f', 2)
                        .arg(reply.maxMb));
                fill(reply.snapshots);
            });
    };
    connect(load, &QPushButton::clicked, dialog, list);
    // The first listing is requested before the dialog runs; its reply fills the table.
    list();
    questions().runDialog(dialog);
    // The dialog lives on until the event loop deletes it, so the password is cleared from its
    // field at once. Downloads already requested have their own copy of the text.
    password->clear();
    dialog->deleteLater();
}

} // namespace solvanta
