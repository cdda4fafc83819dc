// The update check: which version the release feed published last, whether it
// is newer than this program, where its installer lives and what the release's
// checksum list says about a file. The feed and the downloads are two outside
// parties ("release_api", "release_download") reached through the service
// address function, so a vault setting points them at the local stand-in.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QNetworkAccessManager;

namespace solvanta {

class VaultCore;

inline constexpr char kInstalledVersion[] = "1.7.9";

struct UpdateStatus {
    QString latestVersion; // without a leading "v"; empty until a release has been seen
    QString releaseNotes;
    QString manifestUrl;  // empty: the release's own checksum list
    QString installerUrl; // empty: the release's own Linux installer
};

// Major, minor and patch of a version text; a part that is not a number reads 0.
std::array<int, 3> parseVersion(const QString &text);
// 1 when a is newer than b, -1 when older, 0 when both name the same version.
int compareVersions(const QString &a, const QString &b);
// A newer version than the installed one has been seen.
bool isUpdateAvailable(const UpdateStatus &status);
// The version the download actions work on: the latest seen, else the installed one.
QString effectiveVersion(const UpdateStatus &status);
// The installer of that version below the download base (or the status's own
// address); fileName receives the address's last path element.
QString installerDownloadUrl(const UpdateStatus &status, const QString &downloadBase, QString *fileName);
// The checksum list of that version (or the status's own address).
QString checksumManifestUrl(const UpdateStatus &status, const QString &downloadBase);
// The lower-case SHA-256 the list gives for the file, or empty.
QString checksumForFile(const QByteArray &manifest, const QString &fileName);

using UpdateCheckCallback = std::function<void(bool ok, const QString &message)>;

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckTimeoutMs = 8000;

    explicit UpdateChecker(VaultCore *vault, QObject *parent = nullptr);

    const UpdateStatus &status() const { return m_status; }
    // Replaces the status and tells the listeners (the screenshot walk shows
    // the update banner this way).
    void setStatus(const UpdateStatus &status);

    QString releaseApiBase() const;
    QString releaseDownloadBase() const;
    QString installerDownloadUrl(QString *fileName) const;
    QString checksumManifestUrl() const;

    // Asks the feed for its latest release. The callback, when given, runs once
    // after statusChanged: true and where it checked, or false and a reason
    // when the feed did not answer with a release.
    void checkNow(UpdateCheckCallback callback = {});

    // Lent to the updater's downloads.
    QNetworkAccessManager *network() const { return m_network; }

signals:
    void statusChanged();

private:
    VaultCore *m_vault = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    UpdateStatus m_status;
};

} // namespace solvanta
