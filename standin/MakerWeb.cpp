// The maker's web host: the registration code relay and cloud backups, which
// are reached by e-mail, machine id and vault proof rather than a token.
#include "Parties.h"
#include "Store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>

namespace standin {

namespace {

constexpr qint64 kBackupQuotaBytes = 500LL * 1024 * 1024;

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
    QFile file(blobPath(store, id));
    if (!file.open(QIODevice::ReadOnly))
        return result(500, false, QStringLiteral("The backup file is missing on the server."));
    return result(
        200, true, QString(),
        QJsonObject{{QStringLiteral("backup_base64"), QString::fromLatin1(file.readAll().toBase64())}});
}

Reply backupUpload(Store &store, const Call &call)
{
    const Caller caller = callerOf(call);
    if (caller.email.isEmpty() || call.trimmed("filename").isEmpty())
        return result(422, false, QStringLiteral("email and filename are required."));
    const auto decoded = QByteArray::fromBase64Encoding(call.text("backup_base64").toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return result(422, false, QStringLiteral("backup_base64 must hold the backup as base64."));
    if (!mayAccess(store, caller.email, caller.machineId, caller.proof))
        return result(403, false, QStringLiteral("The vault proof does not match this account's backups."),
                      QJsonObject{{QStringLiteral("requires_vault_proof"), true}});
    const qint64 size = decoded.decoded.size();
    if (usedBytes(store, caller.email) + size > kBackupQuotaBytes)
        return result(413, false, QStringLiteral("The cloud backup space of this account (500 MB) is full."));

    const QString id = newId();
    QSaveFile file(blobPath(store, id));
    if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != size || !file.commit())
        return result(500, false, QStringLiteral("The backup could not be stored."));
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
        QFile::remove(blobPath(store, id));
        return result(500, false, QStringLiteral("The backup could not be stored."));
    }
    return result(200, true, QStringLiteral("Backup stored."), QJsonObject{{QStringLiteral("id"), id}});
}

} // namespace

void addMakerWebRoutes(Routes &routes, Store &store)
{
    const QString base = QLatin1String(kMakerWebPrefix);
    Store *s = &store;
    routes.add("POST", base + QStringLiteral("/register-send-otp"),
               jsonBody([s](const Call &c) { return relaySend(*s, c); }));
    routes.add("POST", base + QStringLiteral("/register-verify-otp"),
               jsonBody([s](const Call &c) { return relayVerify(*s, c); }));
    routes.add("POST", base + QStringLiteral("/cloud-backup/status"),
               jsonBody([s](const Call &c) { return backupStatus(*s, c); }));
    routes.add("POST", base + QStringLiteral("/cloud-backup/download/([A-Za-z0-9-]{1,64})"),
               jsonBody([s](const Call &c) { return backupDownload(*s, c); }));
    routes.add("POST", base + QStringLiteral("/cloud-backup/upload"),
               jsonBody([s](const Call &c) { return backupUpload(*s, c); }));
}

} // namespace standin
