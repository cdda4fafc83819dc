/*
 * Asks the release feed for its latest version, compares it with the installed one and derives the
 * addresses of the installer and the checksum list. checkNow stores the feed's answer in m_status
 * and announces it with statusChanged; the address functions work from that status, so before a
 * release has been seen they give the addresses of the installed version. An address set in the
 * status itself takes precedence over the derived one.
 */
#include "services/updates/UpdateCheck.h"

#include "services/ServiceAddress.h"
#include "services/updates/ReleaseSignature.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace solvanta {

namespace {

QString withoutLeadingV(QString text)
{
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V'))) text.remove(0, 1);
    return text;
}

// Puts back the "v" that was taken off the tag: version 1.8.0 lives in <base>/v1.8.0.
QString assetFolder(const QString &downloadBase, const QString &version)
{
    return downloadBase + QStringLiteral("/v") + version;
}

} // namespace

std::array<int, 3> parseVersion(const QString &text)
{
    QString t = withoutLeadingV(text.trimmed());
    // The suffixes go before the split, as they may hold dots themselves: "v1.8-rc.4" becomes
    // "1.8" and reads {1, 8, 0}, where splitting first would give {1, 0, 4}.
    const int dash = t.indexOf(QLatin1Char('-'));
    if (dash >= 0) t.truncate(dash);
    const int plus = t.indexOf(QLatin1Char('+'));
    if (plus >= 0) t.truncate(plus);
    std::array<int, 3> triple{0, 0, 0};
    const QStringList parts = t.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        // A number too large for an int also fails the conversion and reads 0.
        triple[size_t(i)] = ok ? value : 0;
    }
    return triple;
}

int compareVersions(const QString &a, const QString &b)
{
    const auto x = parseVersion(a);
    const auto y = parseVersion(b);
    for (size_t i = 0; i < 3; ++i) {
        // The first differing part decides, compared as a number, so 1.10.0 is newer than 1.9.0.
        // Suffixes are already gone: 1.8.0-rc.1 and 1.8.0 compare as equal.
        if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}

bool isUpdateAvailable(const UpdateStatus &status)
{
    return !status.latestVersion.isEmpty() &&
           compareVersions(status.latestVersion, QLatin1String(kInstalledVersion)) == 1;
}

QString effectiveVersion(const UpdateStatus &status)
{
    return status.latestVersion.isEmpty() ? QString::fromLatin1(kInstalledVersion) : status.latestVersion;
}

QString installerDownloadUrl(const UpdateStatus &status, const QString &downloadBase, QString *fileName)
{
    const QString version = effectiveVersion(status);
    // An address of white space alone counts as not set. For version 1.8.0 the derived one ends in
    // /v1.8.0/SolvantaDesk-1.8.0-Linux-x86_64.run.
    const QString url = status.installerUrl.trimmed().isEmpty()
                            ? assetFolder(downloadBase, version) + QStringLiteral("/SolvantaDesk-") + version +
                                  QStringLiteral("-Linux-x86_64.run")
                            : status.installerUrl.trimmed();
    if (fileName) *fileName = QUrl(url).fileName(QUrl::FullyDecoded);
    return url;
}

QString checksumManifestUrl(const UpdateStatus &status, const QString &downloadBase)
{
    if (!status.manifestUrl.trimmed().isEmpty()) return status.manifestUrl.trimmed();
    return assetFolder(downloadBase, effectiveVersion(status)) + QLatin1Char('/') +
           QLatin1String(kChecksumManifestName);
}

QString checksumForFile(const QByteArray &manifest, const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (manifest.isEmpty() || name.isEmpty()) return {};
    const QStringList lines = QString::fromUtf8(manifest).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // An entry needs 64 characters of hash, a separator and at least one character of name, so
        // 66 is the shortest useful line.
        if (line.size() <= 65) continue;
        const QString hash = line.left(64).toLower();
        QString rest = line.mid(64).trimmed();
        if (rest.startsWith(QLatin1Char('*'))) rest = rest.mid(1).trimmed();
        // The list may give a path: "dist/app.run" matches app.run. The slash is part of the
        // comparison so that "old-app.run" does not. The first matching line wins.
        if (rest.compare(name, Qt::CaseInsensitive) == 0 ||
            rest.endsWith(QLatin1Char('/') + name, Qt::CaseInsensitive))
            return hash;
    }
    return {};
}

UpdateChecker::UpdateChecker(VaultCore *vault, QObject *parent)
    : QObject(parent), m_vault(vault), m_network(new QNetworkAccessManager(this))
{
}

void UpdateChecker::setStatus(const UpdateStatus &status)
{
    m_status = status;
    emit statusChanged();
}

QString UpdateChecker::releaseApiBase() const
{
    return serviceBaseUrl(m_vault, ServiceParty::ReleaseApi);
}

QString UpdateChecker::releaseDownloadBase() const
{
    return serviceBaseUrl(m_vault, ServiceParty::ReleaseDownload);
}

QString UpdateChecker::installerDownloadUrl(QString *fileName) const
{
    // The namespace is spelled out because the plain name would find this member and hide the free
    // function.
    return solvanta::installerDownloadUrl(m_status, releaseDownloadBase(), fileName);
}

QString UpdateChecker::checksumManifestUrl() const
{
    return solvanta::checksumManifestUrl(m_status, releaseDownloadBase());
}

void UpdateChecker::checkNow(UpdateCheckCallback callback)
{
    const QUrl url(releaseApiBase() + QStringLiteral("/releases/latest"));
    const QString refusal = outsideAddressRefusal(url);
    if (!refusal.isEmpty()) {
        // Never asked: the answer is the same as an unreachable feed.
        QPointer<UpdateChecker> self(this);
        // Queued, so checkNow has returned before the callback runs, just as with an answer from
        // the network.
        QMetaObject::invokeMethod(
            this,
            [self, callback, refusal]() {
                if (!self) return;
                emit self->statusChanged();
                if (callback) callback(false, refusal);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", QByteArray("SolvantaDesk/") + kInstalledVersion);
    // A stalled transfer is aborted and still emits finished, with an error, so the callback gets
    // its answer.
    request.setTransferTimeout(kCheckTimeoutMs);
    // The feed answers where it is asked; a redirect could take the question
    // to plain http elsewhere, so none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    QPointer<UpdateChecker> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, callback]() {
        // Deleted later, not at once, because the reply is still emitting the signal that runs
        // this.
        reply->deleteLater();
        if (!self) return;
        bool ok = false;
        QString error;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            error = reply->errorString();
        } else if (status < 200 || status > 299) {
            // Redirects end here too: one that is not followed is no network error, but a status
            // such as 302 lies outside 200 to 299.
            error = QStringLiteral("the release feed answered HTTP %1").arg(status);
        } else {
            // A body that is not a JSON object gives an empty object, and a tag that is not a
            // string gives empty text, so both end as "named no release".
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            const QString tag = withoutLeadingV(body.value(QStringLiteral("tag_name")).toString().trimmed());
            if (tag.isEmpty()) {
                error = QStringLiteral("the release feed named no release");
            } else {
                // The check succeeds even when the tag is not newer than the one already held;
                // only the status then stays as it is.
                ok = true;
                // The version only moves forward: an older answer of an
                // overlapping check changes nothing.
                if (self->m_status.latestVersion.isEmpty() ||
                    compareVersions(tag, self->m_status.latestVersion) == 1) {
                    self->m_status.latestVersion = tag;
                    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
                    if (!name.isEmpty()) self->m_status.releaseNotes = name;
                    // These addresses belonged to the version held before; cleared, they are
                    // derived from the new one.
                    self->m_status.manifestUrl.clear();
                    self->m_status.installerUrl.clear();
                }
            }
        }
        // Sent after a failed check as well, and after m_status is updated, so listeners and the
        // callback read the new state.
        emit self->statusChanged();
        if (callback) callback(ok, ok ? QStringLiteral("Checked official GitHub Release CDN.") : error);
    });
}

} // namespace solvanta
