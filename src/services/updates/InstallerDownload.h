// Fetches a release's installer and lets it run only when the release says so:
// the checksum list must carry a valid signature of the release key, and the
// downloaded installer must match the checksum that list gives for it. Every
// address, first or redirected, must be https (plain http only on this
// computer) and no redirect may lower the scheme. Nothing half-checked is kept
// where the installer would be run from.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace solvanta {

struct InstallerDownloadPlan {
    QUrl installerUrl;
    QString assetFileName;
    QUrl manifestUrl;
    QUrl signatureUrl; // empty: the manifest's address + ".sig"
    QString downloadsFolder;
    QByteArray publicKey; // the 32 bytes of the release key
};

struct InstallerDownloadResult {
    bool ok = false;
    QString message; // what the updater shows
    QString filePath; // the verified installer, when ok
    QString sha256;   // lower-case hex, when the file was read
};

class InstallerDownload : public QObject {
    Q_OBJECT
public:
    static constexpr int kManifestTimeoutMs = 15000;

    InstallerDownload(QNetworkAccessManager *network, InstallerDownloadPlan plan, QObject *parent = nullptr);
    ~InstallerDownload() override;

    void start();
    bool isRunning() const { return m_running; }

    QString finalPath() const;
    QString partPath() const { return finalPath() + QStringLiteral(".part"); }

signals:
    void stepChanged(const QString &text);
    void progress(qint64 received, qint64 total);
    void finished(const InstallerDownloadResult &result);

private:
    QNetworkReply *get(const QUrl &url, int timeoutMs);
    void fetchSignature();
    void fetchInstaller();
    void onInstallerFinished();
    void fail(const QString &message);
    void finish(const InstallerDownloadResult &result);

    QNetworkAccessManager *m_network = nullptr;
    InstallerDownloadPlan m_plan;
    QByteArray m_manifest;
    QString m_expectedSha;
    QFile m_part;
    QPointer<QNetworkReply> m_reply;
    QString m_refusedRedirect;
    bool m_running = false;
};

// Sets mode 0755 on a ".run" installer and starts it detached without
// arguments, what it says going to installerLogPath (it outlives this
// program, which it may replace); any other file goes to the desktop's
// default application. False when it could not be started. *pid, when given,
// is the installer's process (0 when none is known).
bool launchVerifiedInstaller(const QString &path, qint64 *pid = nullptr);
QString installerLogPath(const QString &installerPath);
// Whether the process is still running (a finished one not yet reaped counts
// as finished).
bool installerStillRunning(qint64 pid);
// The last line the installer wrote, trimmed; empty when it wrote nothing.
QString installerLastWords(const QString &installerPath);

} // namespace solvanta

Q_DECLARE_METATYPE(solvanta::InstallerDownloadResult)
