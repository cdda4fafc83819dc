/*
 * Downloads an installer in a fixed chain of requests: checksum list, signature, then the
 * installer itself. The expected digest is taken from the list only after its signature has been
 * verified, and the installer gets its final name only when its own digest matches. Each step
 * starts the next from its finished handler, and every failure ends in finish(), which emits the
 * one result of the run. The free functions at the end start the installer, tell whether it still
 * runs and read the last line of its log.
 */
#include "services/updates/InstallerDownload.h"

#include "services/ServiceAddress.h"
#include "services/updates/ReleaseSignature.h"
#include "services/updates/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QUrl>

#include <signal.h>

namespace solvanta {

namespace {

int schemeRank(const QString &scheme)
{
    // Ranks are only compared: a redirect from http to https goes from 1 to 2 and passes, one from
    // https to http drops from 2 to 1 and is refused.
    return scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

bool isPlainFileName(const QString &name)
{
    // The name is joined to the downloads folder, so a separator or ".." could lead out of it.
    // Both kinds of slash are refused on every platform.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

InstallerDownload::InstallerDownload(QNetworkAccessManager *network, InstallerDownloadPlan plan, QObject *parent)
    : QObject(parent), m_network(network), m_plan(std::move(plan))
{
    // A plan without a signature address gets one from the list's: a list named "sums.txt" is
    // paired with "sums.txt.sig".
    if (m_plan.signatureUrl.isEmpty() && m_plan.manifestUrl.isValid())
        m_plan.signatureUrl = QUrl(m_plan.manifestUrl.toString() + QStringLiteral(".sig"));
}

InstallerDownload::~InstallerDownload()
{
    if (m_reply) m_reply->abort();
    // An open part file means the download did not finish, so it is removed with the object.
    if (m_part.isOpen()) {
        m_part.close();
        m_part.remove();
    }
}

QString InstallerDownload::finalPath() const
{
    return QDir(m_plan.downloadsFolder).filePath(m_plan.assetFileName);
}

// Every request goes through here, so the redirect rules hold for all three. m_reply always points
// at the latest one, which the destructor aborts and onInstallerFinished() reads.
QNetworkReply *InstallerDownload::get(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", QByteArray("SolvantaDesk/") + kInstalledVersion);
    // Each redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Zero sets no timeout; the installer is fetched that way, so a long download is not cut off
    // by this setting.
    if (timeoutMs > 0) request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply, url](const QUrl &target) {
        // A redirect target may be relative, so it is resolved against the address reached so far
        // before it is checked.
        const QUrl next = reply->url().resolved(target);
        QString refusal = outsideAddressRefusal(next);
        if (refusal.isEmpty() && schemeRank(next.scheme()) < schemeRank(reply->url().scheme()))
            refusal = QStringLiteral("a redirect from https to plain http was refused");
        // The same test against the address first asked for, so the chain as a whole cannot end
        // below the scheme it began with.
        if (refusal.isEmpty() && schemeRank(next.scheme()) < schemeRank(url.scheme()))
            refusal = QStringLiteral("a redirect from https to plain http was refused");
        if (!refusal.isEmpty()) {
            // Kept because abort() leaves only a general error text on the reply; the failure
            // messages prefer this reason when there is one.
            m_refusedRedirect = refusal;
            reply->abort();
            return;
        }
        // Under the user-verified policy the reply waits for this signal and does not follow the
        // redirect without it.
        emit reply->redirectAllowed();
    });
    return reply;
}

void InstallerDownload::start()
{
    // A second call during a run is ignored. finish() clears the flag, so the same object can be
    // started again afterwards.
    if (m_running) return;
    m_running = true;
    m_manifest.clear();
    m_expectedSha.clear();
    m_refusedRedirect.clear();
    if (m_plan.publicKey.size() != 32) {
        fail(QStringLiteral("This build carries no release key, so no downloaded installer can be "
                            "verified. Nothing was downloaded."));
        return;
    }
    if (!isPlainFileName(m_plan.assetFileName)) {
        fail(QStringLiteral("The release names no installer file. Nothing was downloaded."));
        return;
    }
    // All three addresses are checked before the first request, so a refused installer address
    // stops the run before the list is fetched.
    for (const QUrl &url : {m_plan.manifestUrl, m_plan.signatureUrl, m_plan.installerUrl}) {
        const QString refusal = outsideAddressRefusal(url);
        if (!refusal.isEmpty()) {
            fail(QStringLiteral("Download refused: ") + refusal);
            return;
        }
    }
    emit stepChanged(QStringLiteral("Step 1/3: Fetching official SHA-256 checksum manifest..."));
    QNetworkReply *reply = get(m_plan.manifestUrl, kManifestTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("Could not fetch the signed checksum list: ") +
                 (m_refusedRedirect.isEmpty() ? reply->errorString() : m_refusedRedirect) +
                 QStringLiteral(". Nothing was downloaded."));
            return;
        }
        // Kept byte for byte, since the signature is checked over exactly these bytes.
        m_manifest = reply->readAll();
        fetchSignature();
    });
}

void InstallerDownload::fetchSignature()
{
    QNetworkReply *reply = get(m_plan.signatureUrl, kManifestTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("Could not fetch the release signature: ") +
                 (m_refusedRedirect.isEmpty() ? reply->errorString() : m_refusedRedirect) +
                 QStringLiteral(". Nothing was downloaded."));
            return;
        }
        if (!verifyChecksumManifest(m_manifest, reply->readAll(), m_plan.publicKey)) {
            fail(QStringLiteral("Release Signature Check Failed! The checksum list is not signed by the "
                                "Solvanta Desk release key. Nothing was downloaded."));
            return;
        }
        // Must stay after the signature check: this digest is what the installer is measured
        // against, so it may come only from a verified list.
        m_expectedSha = checksumForFile(m_manifest, m_plan.assetFileName);
        if (m_expectedSha.isEmpty()) {
            fail(QStringLiteral("The signed checksum list has no entry for ") + m_plan.assetFileName +
                 QStringLiteral(". Nothing was downloaded."));
            return;
        }
        fetchInstaller();
    });
}

void InstallerDownload::fetchInstaller()
{
    if (!QDir().mkpath(m_plan.downloadsFolder)) {
        fail(QStringLiteral("Cannot write to Downloads folder: ") + partPath());
        return;
    }
    m_part.setFileName(partPath());
    // Truncate discards whatever an earlier, interrupted run left under the same name.
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Cannot write to Downloads folder: ") + partPath());
        return;
    }
    emit stepChanged(QStringLiteral("Step 2/3: Downloading ") + m_plan.assetFileName + QStringLiteral("..."));
    QNetworkReply *reply = get(m_plan.installerUrl, 0);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply]() {
        // Written as it arrives, so the whole installer is never held in memory. The reply may
        // already be closed after an abort, hence the test.
        if (reply->isOpen()) m_part.write(reply->readAll());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 when the server does not give a size; no progress is reported then.
        if (total > 0) emit progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, &InstallerDownload::onInstallerFinished);
}

void InstallerDownload::onInstallerFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply) return;
    reply->deleteLater();
    // Takes the bytes that arrived after the last readyRead, before the file is closed.
    if (reply->isOpen()) m_part.write(reply->readAll());
    m_part.flush();
    m_part.close();
    if (reply->error() != QNetworkReply::NoError) {
        m_part.remove();
        fail(QStringLiteral("Download failed: ") +
             (m_refusedRedirect.isEmpty() ? reply->errorString() : m_refusedRedirect));
        return;
    }
    emit stepChanged(QStringLiteral("Step 3/3: Verifying SHA-256 cryptographic signature..."));
    // The digest is computed from the file on disk, not from the received chunks, so bytes lost in
    // writing also show up as a mismatch.
    if (!m_part.open(QIODevice::ReadOnly)) {
        m_part.remove();
        fail(QStringLiteral("Download failed: the downloaded file could not be read back."));
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&m_part);
    m_part.close();
    const QString digest = QString::fromLatin1(hash.result().toHex());
    // The comparison is case-sensitive and toHex() gives lower case, so the expected digest must
    // be lower case too.
    if (digest != m_expectedSha) {
        m_part.remove();
        InstallerDownloadResult result;
        result.sha256 = digest;
        result.message = QStringLiteral("SHA-256 Integrity Check Failed! Corrupted download discarded safely.");
        finish(result);
        return;
    }
    // QFile::rename() does not replace an existing file, so an earlier download of the same name
    // has to go first.
    QFile::remove(finalPath());
    if (!m_part.rename(finalPath())) {
        m_part.remove();
        fail(QStringLiteral("Cannot write to Downloads folder: ") + finalPath());
        return;
    }
    InstallerDownloadResult result;
    result.ok = true;
    result.sha256 = digest;
    result.filePath = finalPath();
    result.message = QStringLiteral("✓ SHA-256 Verified (") + digest.left(12) +
                     QStringLiteral("...) — Launching Setup Wizard!");
    finish(result);
}

void InstallerDownload::fail(const QString &message)
{
    InstallerDownloadResult result;
    result.message = message;
    finish(result);
}

void InstallerDownload::finish(const InstallerDownloadResult &result)
{
    // The state is reset before the signal, so a slot connected to finished() may call start() at
    // once.
    m_running = false;
    m_reply.clear();
    emit finished(result);
}

QString installerLogPath(const QString &installerPath)
{
    return installerPath + QStringLiteral(".log");
}

// A ".run" file is made executable and started directly; anything else is handed to the desktop,
// and *pid stays 0. True means only that the start worked, not that the installation did.
bool launchVerifiedInstaller(const QString &path, qint64 *pid)
{
    if (pid) *pid = 0;
    if (path.endsWith(QLatin1String(".run"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther))
            return false;
        QProcess installer;
        installer.setProgram(QFileInfo(path).absoluteFilePath());
        const QString log = installerLogPath(path);
        // Both output streams append to one log, so neither overwrites the other; the old log must
        // go first, or installerLastWords() could return a line from an earlier run.
        QFile::remove(log);
        installer.setStandardOutputFile(log, QIODevice::Append);
        installer.setStandardErrorFile(log, QIODevice::Append);
        return installer.startDetached(pid);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool installerStillRunning(qint64 pid)
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled. Zero and
    // negative ids are turned away first because kill() would take them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    // A process that ended but was not reaped yet is a zombie ("Z").
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process answered kill() a moment ago, so without a readable stat file it counts as
    // running.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may contain some
    // itself. In "42 (a) b) Z 1" the last ")" is the right one, and the letter is two places after
    // it.
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

QString installerLastWords(const QString &installerPath)
{
    QFile log(installerLogPath(installerPath));
    if (!log.open(QIODevice::ReadOnly)) return QString();
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Walks back past blank lines: a log ending in "No space left" and a newline splits into a
    // last empty piece, which is skipped, and the text before it is returned.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromUtf8(*it).trimmed();
        if (!line.isEmpty()) return line;
    }
    return QString();
}

} // namespace solvanta
