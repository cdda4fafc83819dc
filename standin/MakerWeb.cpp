// The maker's web host: the registration code relay and cloud backups, which
// are reached by e-mail, machine id and vault proof rather than a token.
#include "LargeBodies.h"
#include "Parties.h"
#include "Store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace standin {

namespace {

constexpr qint64 kBackupQuotaBytes = 500LL * 1024 * 1024;
// An upload body: a backup as large as the whole quota, in base64, and the
// fields around it. It is received to disk, never into memory.
constexpr qint64 kUploadBodyLimit = (kBackupQuotaBytes + 2) / 3 * 4 + 1024 * 1024;

Reply result(int status, bool success, const QString &message, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("success"), success);
    extra.insert(QStringLiteral("message"), message);
    return Reply::json(status, extra);
}

Reply relaySend(Store &store, const Call &call)
{
    const QString email = call.trimmed("email").toLower();
    if (!email.contains(QLatin1Char('@')))
        return result(422, false, QStringLiteral("An e-mail address is required."));
    const QString code = call.trimmed("verification_code");
    if (call.json.value(QStringLiteral("send_emails")).toBool() && !code.isEmpty())
        store.mail(QStringLiteral("email"), email,
                   call.json.value(QStringLiteral("is_resend")).toBool()
                       ? QStringLiteral("Your new Solvanta Desk verification code")
                       : QStringLiteral("Your Solvanta Desk verification code"),
                   QStringLiteral("Your verification code is %1.").arg(code));
    return result(200, true, QStringLiteral("Noted."));
}

Reply relayVerify(Store &, const Call &call)
{
    if (call.trimmed("email").isEmpty())
        return result(422, false, QStringLiteral("An e-mail address is required."));
    return result(200, true, QStringLiteral("Noted."));
}

// Whether this caller may see the backups kept for its e-mail address.
bool mayAccess(Store &store, const QString &email, const QString &machineId, const QString &proof)
{
    const auto owner =
        store.rows("SELECT machine_id, vault_proof FROM backup_owners WHERE email = ?", {email});
    if (owner.empty()) return true; // nothing kept yet
    const QString storedProof = owner.front()[1].toString();
    if (!storedProof.isEmpty()) return !proof.isEmpty() && proof == storedProof;
    return !machineId.isEmpty() && machineId == owner.front()[0].toString();
}

struct Caller {
    QString email, machineId, proof;
};

Caller callerOf(const Call &call)
{
    return Caller{call.trimmed("email").toLower(), call.trimmed("machine_id"), call.trimmed("vault_proof")};
}

qint64 usedBytes(Store &store, const QString &email)
{
    return store.value("SELECT COALESCE(SUM(size_bytes), 0) FROM backups WHERE email = ?", {email})
        .toLongLong();
}

QString blobPath(Store &store, const QString &id)
{
    return QDir(store.blobFolder()).filePath(id + QStringLiteral(".bkp"));
}

Reply backupStatus(Store &store, const Call &call)
{
    const Caller caller = callerOf(call);
    if (caller.email.isEmpty()) return result(422, false, QStringLiteral("An e-mail address is required."));
    if (!mayAccess(store, caller.email, caller.machineId, caller.proof))
        return result(200, false,
                      QStringLiteral("Enter the vault password to see the backups of this account."),
                      QJsonObject{{QStringLiteral("requires_vault_proof"), true},
                                  {QStringLiteral("backups"), QJsonArray()}});
    QJsonArray backups;
    for (const auto &row :
         store.rows("SELECT id, filename, created_at, device_name, trigger, size_bytes FROM backups "
                    "WHERE email = ? ORDER BY created_at DESC",
                    {caller.email}))
        backups.append(QJsonObject{{QStringLiteral("id"), row[0].toString()},
                                   {QStringLiteral("filename"), row[1].toString()},
                                   {QStringLiteral("created_at"), row[2].toString()},
                                   {QStringLiteral("device_name"), row[3].toString()},
                                   {QStringLiteral("trigger"), row[4].toString()},
                                   {QStringLiteral("size_kb"), qRound64(row[5].toLongLong() / 1024.0)}});
    return result(
        200, true, QString(),
        QJsonObject{{QStringLiteral("requires_vault_proof"), false},
                    {QStringLiteral("backups"), backups},
                    {QStringLiteral("used_mb"), double(usedBytes(store, caller.email)) / (1024.0 * 1024.0)},
                    {QStringLiteral("max_mb"), 500}});
}

Reply backupDownload(Store &store, const Call &call)
{
    const Caller caller = callerOf(call);
    if (!mayAccess(store, caller.email, caller.machineId, caller.proof))
        return result(403, false, QStringLiteral("The vault proof does not match this account's backups."));
    const QString id = call.captures.value(0);
    if (!store.value("SELECT 1 FROM backups WHERE id = ? AND email = ?", {id, caller.email}).isValid())
        return result(404, false, QStringLiteral("No such backup."));
    if (!QFile::exists(blobPath(store, id)))
        return result(500, false, QStringLiteral("The backup file is missing on the server."));
    // The file goes out in base64 piece by piece as the answer is written.
    Reply reply;
    reply.stream = base64FileAnswer(
        QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("message"), QString()}},
        QStringLiteral("backup_base64"), blobPath(store, id));
    return reply;
}

// Outside the state lock: the body file is read and its base64 decoded into a
// file beside the stored backups; the other fields become the call's JSON.
void prepareUpload(Store &store, Call &call)
{
    call.preparedFile = QDir(store.blobFolder()).filePath(newId() + QStringLiteral(".incoming"));
    const ScannedUpload scan = scanUpload(call.bodyFile, QStringLiteral("backup_base64"), call.preparedFile);
    call.json = scan.fields;
    call.bodyIsObject = scan.ok || scan.badBase64;
    call.preparedBytes = scan.decodedBytes;
    if (!scan.ok) {
        call.preparedStatus = scan.badBase64 ? 422 : 400;
        call.preparedError = scan.error;
    }
}

Reply backupUpload(Store &store, const Call &call)
{
    // The decoded file is the handler's: kept as the backup, or removed.
    struct Leftover {
        QString path;
        ~Leftover()
        {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } leftover{call.preparedFile};

    if (call.preparedStatus == 400) return result(400, false, call.preparedError);
    const Caller caller = callerOf(call);
    if (caller.email.isEmpty() || call.trimmed("filename").isEmpty())
        return result(422, false, QStringLiteral("email and filename are required."));
    if (call.preparedStatus != 0) return result(call.preparedStatus, false, call.preparedError);
    if (!mayAccess(store, caller.email, caller.machineId, caller.proof))
        return result(403, false, QStringLiteral("The vault proof does not match this account's backups."),
                      QJsonObject{{QStringLiteral("requires_vault_proof"), true}});
    const qint64 size = call.preparedBytes;
    if (usedBytes(store, caller.email) + size > kBackupQuotaBytes)
        return result(413, false, QStringLiteral("The cloud backup space of this account (500 MB) is full."));

    const QString id = newId();
    if (!QFile::rename(call.preparedFile, blobPath(store, id)))
        return result(500, false, QStringLiteral("The backup could not be stored."));
    leftover.path = blobPath(store, id); // until the row is written
    store.begin();
    // The first upload names the owner; a proof arriving later from the same
    // machine is kept, so other machines can use it.
    store.exec(
        "INSERT INTO backup_owners (email, machine_id, vault_proof) VALUES (?, ?, ?) ON CONFLICT (email) DO "
        "UPDATE SET vault_proof = CASE WHEN vault_proof = '' THEN excluded.vault_proof ELSE vault_proof END",
        {caller.email, caller.machineId, caller.proof});
    const bool stored =
        store.exec("INSERT INTO backups (id, email, machine_id, business_name, filename, trigger, "
                   "device_name, app_version, "
                   "size_bytes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {id, caller.email, caller.machineId, call.trimmed("business_name"),
                    call.trimmed("filename"), call.trimmed("trigger"), call.trimmed("device_name"),
                    call.trimmed("app_version"), size, store.nextStamp()});
    if (!stored || !store.commit()) {
        store.rollback();
        return result(500, false, QStringLiteral("The backup could not be stored."));
    }
    leftover.path.clear();
    return result(200, true, QStringLiteral("Backup stored."), QJsonObject{{QStringLiteral("id"), id}});
}

} // namespace

void addMakerWebRoutes(Routes &routes, Store &store)
{
    const QString base = QLatin1String(kMakerWebPrefix);
    Store *s = &store;
    // Uploads a stopped stand-in left half-stored.
    QDir blobs(store.blobFolder());
    for (const QString &name : blobs.entryList({QStringLiteral("*.incoming")}, QDir::Files))
        blobs.remove(name);
    routes.add("POST", base + QStringLiteral("/register-send-otp"),
               jsonBody([s](const Call &c) { return relaySend(*s, c); }));
    routes.add("POST", base + QStringLiteral("/register-verify-otp"),
               jsonBody([s](const Call &c) { return relayVerify(*s, c); }));
    routes.add("POST", base + QStringLiteral("/cloud-backup/status"),
               jsonBody([s](const Call &c) { return backupStatus(*s, c); }));
    routes.add("POST", base + QStringLiteral("/cloud-backup/download/([A-Za-z0-9-]{1,64})"),
               jsonBody([s](const Call &c) { return backupDownload(*s, c); }));
    routes.addUpload(
        "POST", base + QStringLiteral("/cloud-backup/upload"), kUploadBodyLimit,
        [s](Call &c) { prepareUpload(*s, c); }, [s](const Call &c) { return backupUpload(*s, c); });
}

} // namespace standin
