// Off-site copies on the maker's cloud-backup service: upload of a sealed
// .bkp, the list of the copies kept for an account, and the download of one.
// The backup is sealed before it leaves this PC; the recovery password never
// leaves it: each request carries a slow one-way proof of e-mail and password.
// Every request gives up after a minute with no byte moving, so a stalled
// upload never blocks the next one.
#pragma once

#include "services/HttpExchange.h"

#include <QJsonArray>
#include <QObject>
#include <QString>

#include <functional>

namespace solvanta {
class VaultDatabase;
}

namespace solvanta::backup {

inline constexpr char kLastCloudEpochKey[] = "backup_last_cloud_epoch";

// Empty for a blank password; otherwise 64 lower-case hex digits of
// PBKDF2-HMAC-SHA256 (210,000 rounds) over the password, salted by the
// scheme's label and the trimmed, lower-cased e-mail.
QString computeVaultProof(const QString &email, const QString &password);

struct CloudSnapshot {
    QString id, filename, createdAt, deviceName, trigger;
    double sizeKb = 0;
};

struct CloudReply {
    bool success = false;
    bool requiresVaultProof = false;
    QString message; // the service's, else the network's reason
    std::vector<CloudSnapshot> snapshots;
    double usedMb = 0;
    int maxMb = 500;
    QByteArray backup; // a download's .bkp bytes
};

class CloudBackups : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const CloudReply &)>;
    explicit CloudBackups(VaultDatabase *vault, QObject *parent = nullptr);

    // The installation's machine id and the account e-mail the requests carry.
    QString machineId() const;
    QString accountEmail() const;

    // Exports the business sealed with the stored backup password and sends
    // it; false (with the reason) when the export failed and nothing was sent,
    // or while an upload is still under way.
    // The business is read here; its sealing and the vault proof (two key
    // derivations) run inside `elsewhere` when given, as for the safe folder.
    bool upload(const QString &trigger, Done done, QString *error = nullptr,
                const std::function<void(const std::function<void()> &)> &elsewhere = {});
    bool uploadInProgress() const { return m_uploading; }
    // The copies kept for `email`, unlocked by `password` (the stored one for
    // this PC's own list).
    void listSnapshots(const QString &email, const QString &password, Done done);
    void download(const QString &id, const QString &email, const QString &password, Done done);

    // No byte moving for this long ends a request (a minute unless set).
    void setIdleLimitMs(int ms) { m_idleMs = ms; }

private:
    void post(const QString &path, const QJsonObject &body, qint64 replyLimit, Done done);

    VaultDatabase *m_vault = nullptr;
    bool m_uploading = false;
    int m_idleMs = 60000;
};

} // namespace solvanta::backup
