// "Cloud & Backups": vault health, recovery points and the changes waiting
// for the cloud; encrypted .bkp export and restore; the safe-folder backup
// settings and the scheduled, end-of-day and on-exit copies they drive.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace solvanta {

class FlowQuestions;
class SyncActivityModel;
class TableViewStack;
class VaultDatabase;
namespace backup {
class CloudBackups;
}

// Where the page learns when the workspace last reached the cloud. The sync
// engine answers it once it runs in this program; until then nothing has
// synced and the changes wait in the vault's outbox, which the page counts.
class SyncStatusFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString lastSyncAt() const { return {}; }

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

public slots:
    void refresh();
    void exportEncryptedBackup();
    void restoreEncryptedBackup();
    void refreshCloudBackupStatus();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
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
    void writeFlag(const char *key, bool on);
    FlowQuestions &questions() const;

    VaultDatabase *m_vault = nullptr;
    QPointer<SyncStatusFeed> m_feed;
    FlowQuestions *m_questions = nullptr;
    bool m_updatingControls = false;
    bool m_dirty = true;
    QString m_healthVerdict; // the last integrity check's, empty until one ran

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
