// The software updater: shows whether a newer release exists, checks the feed
// on demand, and downloads, verifies (signed checksum list, then the
// installer's SHA-256) and starts the installer of the latest release.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class QPushButton;

namespace solvanta {

class InstallerDownload;
class UpdateChecker;
struct InstallerDownloadResult;

class SoftwareUpdaterDialog : public QDialog {
    Q_OBJECT
public:
    SoftwareUpdaterDialog(UpdateChecker *updates, QWidget *parent);

    // Clicks "Check Live" 80 ms after the dialog shows.
    void checkLiveSoon();

    // Where the installer is saved, the release key and how a verified
    // installer is started; the program's own unless a test sets them.
    void setDownloadsFolder(const QString &folder) { m_downloadsFolder = folder; }
    void setReleaseKey(const QByteArray &publicKey) { m_publicKey = publicKey; }
    void setLauncher(std::function<bool(const QString &path, qint64 *pid)> launch) { m_launch = std::move(launch); }

    QLabel *statusLabel() const { return m_status; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *downloadButton() const { return m_download; }
    QProgressBar *progressBar() const { return m_progress; }

signals:
    void checkFinished();
    void downloadFinished(bool ok);
    // The installer started from here has ended; the status says how.
    void installerFinished();

private:
    void refreshUpdaterView();
    void onCheckLiveClicked();
    void onUpdateCheckFinished(bool ok, const QString &error);
    void startVerifiedDownload();
    void onDownloadFinished(const InstallerDownloadResult &result);
    void setStatus(const QString &text, const QString &style);
    void watchInstaller();

    UpdateChecker *m_updates = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_notes = nullptr;
    QLabel *m_package = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_download = nullptr;
    QPointer<InstallerDownload> m_job;
    QString m_downloadsFolder;
    QByteArray m_publicKey;
    std::function<bool(const QString &path, qint64 *pid)> m_launch;
    // The installer started last, watched until it ends.
    QTimer *m_installerWatch = nullptr;
    qint64 m_installerPid = 0;
    QString m_installerPath;
    // The last check found no feed: the window does not call the program up
    // to date beside that.
    bool m_lastCheckFailed = false;
};

} // namespace solvanta
