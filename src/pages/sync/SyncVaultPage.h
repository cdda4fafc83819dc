// "Cloud & Backups": vault health, recovery points and the changes waiting
// for the cloud; encrypted .bkp export and restore; the safe-folder backup
// settings and the scheduled, end-of-day and on-exit copies they drive.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QThread;

namespace solvanta {

class FlowQuestions;
class SyncActivityModel;
class TableViewStack;
class VaultDatabase;
namespace backup {
class CloudBackups;
class OpenedBackup;
struct RestoreOutcome;
}

// Where the page learns when the workspace last reached the cloud and how
// the sync stands. The program's sync engine answers it (SyncEngineFeed);
// without one nothing has synced, the changes wait in the vault's outbox,
// which the page counts, and the page offers no manual sync.
class SyncStatusFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString lastSyncAt() const { return {}; }
    // "Up to date", "Syncing..." or "Offline Mode"; empty without an engine.
    virtual QString stateText() const { return {}; }
    virtual void synchronizeNow() {}

signals:
    void changed();
};

class SyncVaultPage : public QWidget {
    Q_OBJECT
public:
    explicit SyncVaultPage(VaultDatabase *vault, SyncStatusFeed *feed = nullptr, QWidget *parent = nullptr);
    ~SyncVaultPage() override;

    // The answers to the page's questions (the real dialogs unless set).
    void setQuestions(FlowQuestions *questions);

    void restoreBackupFromFile(const QString &path);
    void runScheduledBackups();
    void runTriggeredBackup(const QString &trigger, bool afterZReport, bool onExit);
    // Seals the business with the backup password and sends it to the cloud;
    // a quiet run (the daily and end-of-day ones) asks and shows nothing.
    void uploadBackupToCloud(const QString &trigger, bool quiet);
    bool ensureCloudRecoveryPassword(QWidget *parent);
    backup::CloudBackups *cloud() const { return m_cloud; }

signals:
    // " Pair Phone": the window checks the right and opens the pairing dialog.
    void openMobileMonitorRequested();
    // Once a " Health" check has ended (its toast or message shown).
    void healthCheckFinished(bool healthy);

public slots:
    void refresh();
    void exportEncryptedBackup();
    void restoreEncryptedBackup();
    void refreshCloudBackupStatus();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void synchronizeWithCloud();
    void verifyVaultIntegrity();
    void takeSnapshotNow();
    void chooseSafeBackupFolder();
    void openSafeBackupFolder();
    void configureBackupPassphrase();
    void backupToSafeFolderNow();
    void openCloudBackupsBrowserDialog();

private:
    void buildUi();
    int backupsLevel() const;
    bool allowed(int level, const QString &title, const QString &text);
    std::optional<QString> askPassword(const QString &title, const QString &label, const QString &initial);
    void showProblem(const QString &title, const QString &text);
    // A safe-folder backup that could not be written: a security audit entry,
    // and a message (asked for by the operator) or a warning toast.
    void reportBackupFailure(const QString &trigger, const QString &error, bool asked = false);
    void writeFlag(const char *key, bool on);
    // Opens a backup (the file at `path` read first when *bytes is empty) on
    // a worker behind the progress dialog; *cancelled when Cancel was pressed.
    bool openBackupBesideTheTill(const QString &path, QByteArray *bytes, const QString &password, backup::OpenedBackup *root,
                                 QString *error, bool *cancelled);
    // Asks before an opened backup is written: what a merge into the
    // signed-in business does. True only for Yes.
    bool confirmMerge(QWidget *parent);
    // Writes an opened backup beside the till: the window goes on answering
    // (the till says a restore is under way), a dialog shows the table, the
    // rows done and the time left, and `then` runs with the outcome once the
    // restore has ended (not when this page is gone meanwhile).
    void applyOpenedBackup(backup::OpenedBackup root, std::function<void(const backup::RestoreOutcome &)> then);
    FlowQuestions &questions() const;

    VaultDatabase *m_vault = nullptr;
    QPointer<SyncStatusFeed> m_feed;
    FlowQuestions *m_questions = nullptr;
    bool m_updatingControls = false;
    bool m_dirty = true;
    bool m_quietBackupRunning = false; // a scheduled or triggered one, off the GUI thread
    bool m_healthRunning = false;
    std::unique_ptr<QThread> m_healthThread;
    QString m_healthVerdict; // the last integrity check's, empty until one ran

    QLabel *m_syncValue = nullptr;
    QWidget *m_syncCard = nullptr;
    QWidget *m_pendingCard = nullptr;
    QPushButton *m_syncButton = nullptr;
    QPushButton *m_pairButton = nullptr;
    QLabel *m_healthValue = nullptr;
    QLabel *m_pointsValue = nullptr;
    QLabel *m_pendingValue = nullptr;
    QLabel *m_protection = nullptr;
    QPushButton *m_healthButton = nullptr;
    QPushButton *m_snapshotButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QLabel *m_folderLabel = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QPushButton *m_openFolder = nullptr;
    QComboBox *m_schedule = nullptr;
    QCheckBox *m_onZReport = nullptr;
    QCheckBox *m_onExit = nullptr;
    QLabel *m_passwordStatus = nullptr;
    QPushButton *m_passwordButton = nullptr;
    QLabel *m_scheduleStatus = nullptr;
    QPushButton *m_backupNow = nullptr;
    backup::CloudBackups *m_cloud = nullptr;
    QLabel *m_cloudStatus = nullptr;
    QCheckBox *m_autoUpload = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QPushButton *m_cloudBrowse = nullptr;
    SyncActivityModel *m_activity = nullptr;
    QTableView *m_activityTable = nullptr;
    TableViewStack *m_activityStack = nullptr;
};

} // namespace solvanta
