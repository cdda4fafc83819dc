/*
 * Uploads sealed backups of the business to the cloud service, lists the ones stored there and
 * downloads them. All three requests go through post(), which checks the address, runs one HTTP
 * exchange and hands the parsed CloudReply to the caller's callback. Each carries a proof derived
 * from email and password rather than the password itself. An upload first reads and seals the
 * vault, and m_uploading refuses a second one from that moment until the reply is in.
 */
#include "services/backup/CloudBackups.h"

#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "vault/FieldCrypto.h"

#include <QDateTime>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>

namespace solvanta::backup {

namespace {

// Names the proof scheme and its version; the service only compares proofs.
constexpr char kProofLabel[] = "SD-VAULT-PROOF-V2:";
constexpr char kServicePath[] = "/api/solvanta-desk/cloud-backup/";
// The backup arrives as base64 inside the JSON, four characters for every three bytes, so a reply
// of 1 GiB has room for a backup of just under 768 MiB.
constexpr qint64 kDownloadReplyLimit = qint64(1) << 30;
constexpr qint64 kSmallReplyLimit = 8 * 1024 * 1024;

// A body that is not a JSON object parses to an empty one, so it comes out as an unsuccessful
// reply with default values.
CloudReply readReply(const HttpAnswer &answer)
{
    CloudReply reply;
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    reply.success = body.value(QStringLiteral("success")).toBool(false);
    reply.requiresVaultProof = body.value(QStringLiteral("requires_vault_proof")).toBool(false);
    reply.message = body.value(QStringLiteral("message")).toString();
    // The service's own message wins even when the exchange failed; these texts fill in only when
    // it sent none.
    if (reply.message.isEmpty() && answer.failure != HttpAnswer::Failure::None)
        reply.message =
            answer.failure == HttpAnswer::Failure::Idle
                ? QStringLiteral("Solvanta Desk Cloud stopped answering; the backup will be tried again.")
                : QStringLiteral("Solvanta Desk Cloud could not be reached: %1").arg(answer.networkError);
    for (const QJsonValue &value : body.value(QStringLiteral("backups")).toArray()) {
        const QJsonObject o = value.toObject();
        CloudSnapshot s;
        s.id = o.value(QStringLiteral("id")).toString();
        // The fallback covers a missing name: id 42 is then listed as 42.bkp.
        s.filename = o.value(QStringLiteral("filename")).toString(s.id + QStringLiteral(".bkp"));
        s.createdAt = o.value(QStringLiteral("created_at")).toString();
        s.deviceName = o.value(QStringLiteral("device_name")).toString(QStringLiteral("Solvanta Desk"));
        s.trigger = o.value(QStringLiteral("trigger")).toString(QStringLiteral("manual"));
        s.sizeKb = o.value(QStringLiteral("size_kb")).toDouble(0);
        reply.snapshots.push_back(s);
    }
    reply.usedMb = body.value(QStringLiteral("used_mb")).toDouble(0);
    reply.maxMb = body.value(QStringLiteral("max_mb")).toInt(500);
    const QString encoded = body.value(QStringLiteral("backup_base64")).toString();
    if (!encoded.isEmpty()) reply.backup = QByteArray::fromBase64(encoded.toLatin1());
    return reply;
}

} // namespace

// Empty when the password is blank or the derivation fails; otherwise 64 hex digits for the 32
// derived bytes.
QString computeVaultProof(const QString &email, const QString &password)
{
    if (password.trimmed().isEmpty()) return {};
    // The email is normalised so that its case and outer spaces do not change the proof. The
    // password is trimmed only for the blank test above and is hashed exactly as typed.
    const QByteArray salt = QByteArray(kProofLabel) + email.trimmed().toLower().toUtf8();
    unsigned char out[32];
    if (!pbkdf2Sha256(password.toUtf8(), salt, kPbkdf2Iterations, out)) return {};
    const QString proof = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), 32).toHex());
    std::fill(std::begin(out), std::end(out), 0);
    return proof;
}

CloudBackups::CloudBackups(VaultDatabase *vault, QObject *parent) : QObject(parent), m_vault(vault) {}

// An install id stored in the vault takes precedence over the vault's device id.
QString CloudBackups::machineId() const
{
    if (!m_vault) return QStringLiteral("SD-LOCAL");
    const QString stored = m_vault->readSecureValue(QStringLiteral("sd_install_machine_id")).trimmed();
    return stored.isEmpty() ? m_vault->deviceId() : stored;
}

// The profile's email comes first, then the stored sign-in email, both normalised the way
// computeVaultProof() does it.
QString CloudBackups::accountEmail() const
{
    if (!m_vault) return {};
    const QString email = m_vault->loadUserProfile().email.trimmed().toLower();
    return email.isEmpty() ? m_vault->readSecureValue(QStringLiteral("auth_email")).trimmed().toLower()
                           : email;
}

void CloudBackups::post(const QString &path, const QJsonObject &body, qint64 replyLimit, Done done)
{
    const QUrl url(serviceBaseUrl(m_vault, ServiceParty::CloudWeb) + QLatin1String(kServicePath) + path);
    const QString refusal = outsideAddressRefusal(url);
    if (!refusal.isEmpty()) {
        CloudReply reply;
        reply.message = refusal;
        // Queued, so that `done` runs after the caller has returned: upload() can finish and
        // return true before its callback reports the refusal. The call is dropped if this object
        // is destroyed first.
        QMetaObject::invokeMethod(
            this, [done, reply] { done(reply); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    HttpLimits limits;
    limits.maxBodyBytes = replyLimit;
    limits.idleMs = m_idleMs;
    limits.deadlineMs = 6 * 60 * 60 * 1000; // a slow line may take long; a dead one ends by the idle limit
    auto *exchange = new HttpExchange("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                      limits, {}, this);
    exchange->setDone([exchange, done](const HttpAnswer &answer) {
        // Deletion is deferred because this callback is still being run by the exchange itself.
        exchange->deleteLater();
        done(readReply(answer));
    });
    exchange->start();
}

// True means only that the request was handed to post(); success or failure of the upload reaches
// `done`. When it returns false, `done` is not called.
bool CloudBackups::upload(const QString &trigger, Done done, QString *error,
                          const std::function<void(const std::function<void()> &)> &elsewhere)
{
    if (!m_vault) return false;
    if (m_uploading) {
        if (error) *error = QStringLiteral("A cloud backup upload is already under way.");
        return false;
    }
    // The operator's own upload needs the export right, checked now and
    // again as the business is read; the standing ones run whoever works.
    const BackupAct act = backupActOf(trigger);
    // Checked before the passphrase is read or any work begins, so a refused operator leaves
    // m_uploading untouched.
    if (act == BackupAct::Operator && !operatorHolds(*m_vault, kExportRight, error)) return false;
    const QString password = m_vault->readSecureValue(QLatin1String(kPassphraseKey));
    const QString email = accountEmail();
    QByteArray bytes;
    QString proof;
    bool sealed = false;
    m_uploading = true; // a second upload asked for meanwhile waits for this one
    VaultDatabase *source = m_vault;
    // Works on locals and `source` and touches no member, because this object may be destroyed
    // while it runs. It captures those locals by reference, so `elsewhere` must have run it to the
    // end before returning.
    const auto seal = [&] {
        // Read on a connection of its own: sales go on meanwhile.
        BackupSnapshot snapshot;
        sealed = snapshotBackup(*source, &snapshot, error, {}, act) &&
                 sealBackup(snapshot, password, &bytes, error);
        if (sealed) proof = computeVaultProof(email, password);
    };
    if (elsewhere) {
        // The window keeps answering meanwhile, so this service may be gone.
        QPointer<CloudBackups> self(this);
        elsewhere(seal);
        // Nothing of this object may be touched past here once it is gone, not even to lower
        // m_uploading.
        if (!self) return false;
    } else {
        seal();
    }
    // Lowered before the failure return below; otherwise one failed seal would block every later
    // upload.
    m_uploading = false;
    if (!sealed || !m_vault) return false;
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("machine_id"), machineId()},
        {QStringLiteral("business_name"), m_vault->loadTenantProfile().name},
        {QStringLiteral("filename"),
         QStringLiteral("SolvantaDesk_CloudBackup_%1_%2.bkp")
             .arg(m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")),
                  trigger)},
        {QStringLiteral("trigger"), trigger},
        {QStringLiteral("device_name"),
         QStringLiteral("%1 (%2)").arg(QHostInfo::localHostName(), QSysInfo::prettyProductName())},
        {QStringLiteral("app_version"), QLatin1String(kAppVersion)},
        {QStringLiteral("vault_proof"), proof},
        {QStringLiteral("backup_base64"), QString::fromLatin1(bytes.toBase64())},
    };
    // Raised again for the network part and lowered by the reply callback, whether the upload
    // succeeded or not.
    m_uploading = true;
    QPointer<VaultDatabase> vault(m_vault);
    post(QStringLiteral("upload"), body, kSmallReplyLimit, [this, vault, done](const CloudReply &reply) {
        m_uploading = false;
        // The vault may have been closed or destroyed while the request was out. The time is
        // recorded only on success, so a failed upload leaves the previous one standing.
        if (reply.success && vault && vault->isOpen())
            vault->writeSecureValue(QLatin1String(kLastCloudEpochKey),
                                    QString::number(vault->clock().currentUtc().toSecsSinceEpoch()));
        if (done) done(reply);
    });
    return true;
}

void CloudBackups::listSnapshots(const QString &email, const QString &password, Done done)
{
    // The body must carry the same normalised email that goes into the proof's salt, or the two
    // would not belong together.
    const QString who = email.trimmed().toLower();
    post(QStringLiteral("status"),
         QJsonObject{
             {QStringLiteral("email"), who},
             {QStringLiteral("machine_id"), machineId()},
             {QStringLiteral("business_name"), m_vault ? m_vault->loadTenantProfile().name : QString()},
             {QStringLiteral("vault_proof"), computeVaultProof(who, password)}},
         kSmallReplyLimit, std::move(done));
}

// Asks for the backup as JSON because readReply() takes its bytes from the backup_base64 member.
void CloudBackups::download(const QString &id, const QString &email, const QString &password, Done done)
{
    const QString who = email.trimmed().toLower();
    // Encoding keeps the id a single path segment: a/b is sent as a%2Fb.
    post(QStringLiteral("download/") + QString::fromLatin1(QUrl::toPercentEncoding(id)),
         QJsonObject{{QStringLiteral("email"), who},
                     {QStringLiteral("machine_id"), machineId()},
                     {QStringLiteral("vault_proof"), computeVaultProof(who, password)},
                     {QStringLiteral("as_json"), true}},
         kDownloadReplyLimit, std::move(done));
}

} // namespace solvanta::backup
