#include "services/cloud/SyncEngine.h"

#include "records/ShapedJsonObject.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "data/sync/SyncRowReading.h"
#include "records/Accounting.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/MonitorRelay.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanSyncServer.h"
#include "vault/BusinessScope.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <iterator>
#include <utility>

namespace solvanta {

namespace {

// A pull of a whole catalogue and its books is far larger than the other
// JSON answers of the cloud.
constexpr qint64 kPullReplyLimitBytes = 128LL * 1024 * 1024;

// The profile fields that describe a business; the handshake may change only these.
const char *const kDescriptiveProfileKeys[] = {
    "name",  "business_type", "country_code",  "base_currency",   "timezone",     "language",
    "phone", "email",         "primary_color", "secondary_color", "accent_color",
};

QString normalisedOperation(const QString &operation)
{
    const QString op = operation.trimmed().toLower();
    if (op == QLatin1String("create") || op == QLatin1String("update") || op == QLatin1String("delete"))
        return op;
    return QStringLiteral("update");
}

} // namespace

SyncEngine::SyncEngine(VaultDatabase *vault, ApiClient *api, QObject *parent)
    : QObject(parent), m_vault(vault), m_api(api)
{
    m_syncTimer.setInterval(kSyncIntervalMs);
    connect(&m_syncTimer, &QTimer::timeout, this, &SyncEngine::synchronizeNow);
    m_heartbeatTimer.setSingleShot(true);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] {
        if (!m_stopped) pushMonitorHeartbeat();
    });
    if (m_vault) connect(m_vault, &VaultDatabase::dataChanged, this, &SyncEngine::onVaultChanged);
}

void SyncEngine::start()
{
    m_stopped = false;
    m_syncTimer.start(kSyncIntervalMs);
    // A chain of the session before may still be out: this session's first
    // cycle follows it at once rather than at the timer's first tick.
    if (m_chainActive) m_cycleRequested = true;
    synchronizeNow();
}

void SyncEngine::stop()
{
    m_stopped = true;
    m_syncTimer.stop();
    m_heartbeatTimer.stop();
}

void SyncEngine::onVaultChanged()
{
    // The relay's own changes are followed by the quicker heartbeat instead.
    if (m_stopped || m_applyingRelayMutations) return;
    if (!m_heartbeatTimer.isActive() || !m_heartbeatWaiting.isValid()) m_heartbeatWaiting.start();
    // A second after the last change, but a stream of changes neither holds
    // the heartbeat back past five seconds nor sends more than one per two.
    qint64 delay = m_heartbeatDelayMs;
    if (m_heartbeatSent.isValid()) delay = qMax<qint64>(delay, kHeartbeatMinGapMs - m_heartbeatSent.elapsed());
    delay = qMin<qint64>(delay, kHeartbeatMaxWaitMs - m_heartbeatWaiting.elapsed());
    m_heartbeatTimer.start(int(qMax<qint64>(0, delay)));
}

void SyncEngine::pushMonitorHeartbeat()
{
    if (!m_vault || !m_api || !m_vault->isOpen() || m_heartbeatInFlight) return;
    // The shop leaves the building only with the owner's consent, and only
    // to the cloud account this desk is signed in to.
    if (!isRemoteMonitoringEnabled(m_vault)) return;
    if (!ApiClient::isCloudSessionToken(m_vault->authToken())) return;
    const QString token = m_vault->monitorPairingToken();
    if (token.isEmpty()) return;
    m_heartbeatInFlight = true;
    m_heartbeatTimer.stop();
    m_heartbeatWaiting.invalidate();
    m_heartbeatSent.start();
    const QJsonObject body{{QStringLiteral("pair_id"), lanPairId(token)},
                           {QStringLiteral("auth_hash"), lanAuthHash(token)},
                           {QStringLiteral("device_id"), m_vault->deviceId()},
                           {QStringLiteral("snapshot"), relaySnapshot(m_vault, m_lanPort)}};
    QPointer<SyncEngine> self(this);
    m_api->post(QStringLiteral("/monitor/heartbeat"), body, [self](const ApiResponse &response) {
        if (self) self->handleHeartbeatReply(response);
    });
}

void SyncEngine::monitorSnapshotChanged()
{
    if (m_heartbeatInFlight) {
        m_snapshotChangedInFlight = true;
        return;
    }
    pushMonitorHeartbeat();
}

void SyncEngine::handleHeartbeatReply(const ApiResponse &response)
{
    m_heartbeatInFlight = false;
    // The reply is to a snapshot older than the last change: another follows.
    if (std::exchange(m_snapshotChangedInFlight, false)) onVaultChanged();
    if (response.ok) {
        m_relayReachable = true;
        m_lastRelayTime = m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        const QJsonValue pending = response.json.value(QStringLiteral("pending_mutations"));
        if (pending.isArray() && !pending.toArray().isEmpty() && m_vault->isOpen()) {
            m_applyingRelayMutations = true;
            const QJsonArray accepted = acceptedRelayMutations(m_vault, pending.toArray());
            LanMutationOutcome outcome;
            const int applied =
                accepted.isEmpty()
                    ? 0
                    : LanSyncServer::applyMutations(m_vault, accepted, QStringLiteral("cloud relay"), &outcome);
            for (const QString &why : std::as_const(outcome.refused))
                qWarning().noquote() << "Relay change refused:" << why;
            m_applyingRelayMutations = false;
            if (applied > 0) {
                // The phone sees its change take effect a quarter second later.
                m_heartbeatDelayMs = kHeartbeatAfterRelayMs;
                m_heartbeatWaiting.start();
                m_heartbeatTimer.start(kHeartbeatAfterRelayMs);
            }
        }
    } else {
        m_relayReachable = false;
    }
    emit monitorRelayUpdated(m_relayReachable, m_lastRelayTime);
}

QString SyncEngine::lastSyncAt() const
{
    if (!m_vault || !m_vault->isOpen()) return QString();
    return m_vault->readSecureValue(QLatin1String(kSyncCursorKeyPrefix) + m_vault->currentTenantId());
}

void SyncEngine::setState(State state, const QString &message)
{
    m_state = state;
    m_stateMessage = message;
    const int pending =
        m_vault && m_vault->isOpen() ? m_vault->pendingOutboxCount(m_vault->currentTenantId()) : 0;
    emit syncStateChanged(state, message, pending);
}

void SyncEngine::beginChain(const QString &tenantId)
{
    m_chainActive = true;
    m_chainToken = m_vault->authToken();
    m_chainTenant = tenantId;
    m_pushBatchesSent = 0;
    m_pushLeftRows = false;
}

bool SyncEngine::endedWithItsSession()
{
    if (m_vault->authToken() == m_chainToken) return false;
    endChain(Offline, QStringLiteral("Working offline"));
    return true;
}

void SyncEngine::endChain(State state, const QString &message)
{
    // The session asked for a push before it ended (its clock-out at
    // sign-out): that push still goes, once, under the token of the session
    // that asked and for its business, and the chain ends with its reply.
    if (m_chainActive && m_pushRequested && m_vault && m_vault->isOpen() && !m_chainTenant.isEmpty() &&
        m_vault->authToken() != m_chainToken && ApiClient::isCloudSessionToken(m_chainToken)) {
        m_pushRequested = false;
        runLastPushOfSession(m_chainTenant);
        return;
    }
    m_chainActive = false;
    m_chainToken.clear();
    m_chainTenant.clear();
    const bool leftRows = std::exchange(m_pushLeftRows, false) && state == Synced;
    setState(state, message);
    if (std::exchange(m_cycleRequested, false) && !m_stopped) {
        // The cycle pushes whatever a push asked for meanwhile would have.
        m_pushRequested = false;
        synchronizeNow();
        return;
    }
    // The push asked for meanwhile, or the rows this chain's push had no
    // room for: only when something is left to send.
    if (!std::exchange(m_pushRequested, false) && !leftRows) return;
    if (m_vault && m_vault->isOpen() && m_vault->pendingOutboxCount(m_vault->currentTenantId()) > 0)
        pushPendingChangesNow();
}

void SyncEngine::synchronizeNow()
{
    if (!m_vault || !m_api || !m_vault->isOpen()) return;
    pushMonitorHeartbeat();
    // No cycle starts while another chain's requests are out.
    if (m_chainActive || m_state == Syncing) return;
    if (!ApiClient::isCloudSessionToken(m_vault->authToken())) {
        setState(Offline, QStringLiteral("Working offline"));
        return;
    }
    const TenantProfile profile = m_vault->loadTenantProfile();
    if (profile.id.isEmpty()) {
        setState(Ready, QStringLiteral("Ready"));
        return;
    }
    beginChain(profile.id);
    setState(Syncing, QStringLiteral("Syncing..."));
    QJsonObject body;
    if (!profile.demo_epoch_timestamp.isEmpty())
        body.insert(QStringLiteral("demo_epoch_timestamp"), profile.demo_epoch_timestamp);
    const QString tenantId = profile.id;
    QPointer<SyncEngine> self(this);
    m_api->post(QStringLiteral("/sync/handshake"), body, [self, tenantId](const ApiResponse &response) {
        if (self) self->handleHandshakeReply(tenantId, response);
    });
}

void SyncEngine::pushPendingChangesNow()
{
    if (!m_vault || !m_api || !m_vault->isOpen()) return;
    if (!ApiClient::isCloudSessionToken(m_vault->authToken())) return;
    if (m_chainActive) {
        // Joins the running chain: sent when it ends, unless its push took it.
        m_pushRequested = true;
        return;
    }
    pushMonitorHeartbeat();
    const QString tenantId = m_vault->currentTenantId();
    beginChain(tenantId);
    runPushStep(tenantId);
}

void SyncEngine::handleHandshakeReply(const QString &tenantId, const ApiResponse &response)
{
    if (!response.ok || !m_vault->isOpen()) {
        endChain(Offline, QStringLiteral("Working offline"));
        return;
    }
    const QJsonValue flush = response.json.value(QStringLiteral("flush_local"));
    if (flush.isBool() && flush.toBool()) m_flushTenant = tenantId;
    const QJsonValue handshake = response.json.value(QStringLiteral("handshake"));
    if (handshake.isObject()) adoptHandshakeProfile(tenantId, handshake.toObject());
    runPushStep(tenantId);
}

void SyncEngine::adoptHandshakeProfile(const QString &tenantId, const QJsonObject &handshake)
{
    // The cloud describes the business it knows; it never chooses which
    // business this is, nor who signs in or what they may do.
    const QJsonObject tenant = handshake.value(QStringLiteral("tenant")).isObject()
                                   ? handshake.value(QStringLiteral("tenant")).toObject()
                                   : handshake;
    if (jsonIdText(tenant.value(QStringLiteral("id"))) != tenantId) {
        qWarning().noquote() << "Sync: a handshake naming another business was ignored";
        return;
    }
    TenantProfile profile = m_vault->loadTenantProfile();
    if (profile.id != tenantId) return; // signed in to another business meanwhile
    TenantProfile described = profile;
    QString *const fields[] = {&described.name,          &described.business_type,
                               &described.country_code,  &described.base_currency,
                               &described.timezone,      &described.language,
                               &described.phone,         &described.email,
                               &described.primary_color, &described.secondary_color,
                               &described.accent_color};
    bool changed = false;
    for (std::size_t i = 0; i < std::size(kDescriptiveProfileKeys); ++i) {
        const QJsonValue v = tenant.value(QLatin1String(kDescriptiveProfileKeys[i]));
        if (!v.isString()) continue;
        const QString text = v.toString().trimmed();
        if (text.isEmpty() || text == *fields[i]) continue;
        *fields[i] = text;
        changed = true;
    }
    if (changed) m_vault->saveTenantProfile(described);
}

std::vector<SyncOutboxEntry> SyncEngine::nextPushBatch(const QString &tenantId)
{
    // The rows are the business's the chain began for, also once its session
    // has ended.
    const AnotherBusiness pushing(*m_vault, tenantId);
    std::vector<SyncOutboxEntry> rows = m_vault->listOutbox(tenantId, true);
    if (rows.size() < std::size_t(kPushBatchSize)) {
        // A restored business goes up again as it stands, a page at a time
        // behind what was queued before it.
        int queued = 0;
        QString error;
        if (!m_vault->queueResyncPage(tenantId, kPushBatchSize - int(rows.size()), &queued, &error))
            qWarning().noquote() << "Sync: the restored business was not queued:" << error;
        if (queued > 0) rows = m_vault->listOutbox(tenantId, true);
    }
    if (rows.size() > std::size_t(kPushBatchSize)) rows.resize(kPushBatchSize);
    return rows;
}

QJsonObject SyncEngine::pushBody(const std::vector<SyncOutboxEntry> &rows) const
{
    QJsonArray mutations;
    for (const SyncOutboxEntry &row : rows) {
        mutations.append(
            QJsonObject{{QStringLiteral("entity_type"), row.entity_type},
                        {QStringLiteral("entity_id"), row.entity_id},
                        {QStringLiteral("local_uuid"), row.local_uuid},
                        {QStringLiteral("operation"), normalisedOperation(row.operation)},
                        {QStringLiteral("payload"), QJsonDocument::fromJson(row.payload.toUtf8()).object()},
                        {QStringLiteral("created_at"), row.created_at}});
    }
    return QJsonObject{{QStringLiteral("device_id"), m_vault->deviceId()}, {QStringLiteral("mutations"), mutations}};
}

void SyncEngine::runPushStep(const QString &tenantId)
{
    if (!m_vault->isOpen()) {
        endChain(Paused, QStringLiteral("Sync paused"));
        return;
    }
    if (endedWithItsSession()) return;
    // A push asked for before this step is what this step sends.
    m_pushRequested = false;
    std::vector<SyncOutboxEntry> rows = nextPushBatch(tenantId);
    if (rows.empty()) {
        runPullStep(tenantId);
        return;
    }
    ++m_pushBatchesSent;
    QPointer<SyncEngine> self(this);
    const QJsonObject body = pushBody(rows);
    m_api->post(QStringLiteral("/sync/push"), body,
                [self, tenantId, sent = std::move(rows)](const ApiResponse &response) {
                    if (self) self->handlePushReply(tenantId, sent, response);
                });
}

void SyncEngine::runLastPushOfSession(const QString &tenantId)
{
    std::vector<SyncOutboxEntry> rows = nextPushBatch(tenantId);
    if (rows.empty()) {
        endChain(Offline, QStringLiteral("Working offline"));
        return;
    }
    QPointer<SyncEngine> self(this);
    const QJsonObject body = pushBody(rows);
    m_api->postWithToken(m_chainToken, QStringLiteral("/sync/push"), body,
                         [self, tenantId, sent = std::move(rows)](const ApiResponse &response) {
                             if (!self) return;
                             if (self->m_vault->isOpen()) self->markPushConfirmed(tenantId, sent, response);
                             self->endChain(Offline, QStringLiteral("Working offline"));
                         });
}

bool SyncEngine::markPushConfirmed(const QString &tenantId, const std::vector<SyncOutboxEntry> &sent,
                                   const ApiResponse &response)
{
    std::vector<qint64> confirmed;
    QList<QPair<QString, QJsonObject>> metadata;
    if (response.ok) {
        const QJsonArray results = response.json.value(QStringLiteral("results")).toArray();
        if (results.isEmpty()) {
            const QJsonValue synced = response.json.value(QStringLiteral("synced"));
            const double count = synced.isDouble() ? synced.toDouble() : 0;
            for (std::size_t i = 0; i < sent.size() && double(i) < count; ++i)
                confirmed.push_back(sent[i].id);
        } else {
            // Every row sent under a confirmed key is marked, so an older
            // payload of the same record never goes up after a newer one.
            QHash<QString, std::vector<qint64>> byKey;
            for (const SyncOutboxEntry &row : sent) {
                const QString key = row.local_uuid.isEmpty() ? row.entity_id : row.local_uuid;
                if (!key.isEmpty()) byKey[key].push_back(row.id);
            }
            QSet<qint64> marked;
            for (const QJsonValue &element : results) {
                const QJsonObject result = element.toObject();
                const QJsonValue status = result.value(QStringLiteral("status"));
                const QString key = result.value(QStringLiteral("local_uuid")).toString();
                if (!status.isString() || status.toString() != QLatin1String("synced")) continue;
                const auto it = byKey.constFind(key);
                if (key.isEmpty() || it == byKey.constEnd()) continue;
                for (const qint64 id : *it)
                    if (!marked.contains(id)) {
                        marked.insert(id);
                        confirmed.push_back(id);
                    }
                const QJsonValue meta = result.value(QStringLiteral("metadata"));
                if (meta.isObject()) metadata.append({key, meta.toObject()});
            }
        }
    }
    bool markedAll = false;
    {
        // The rows are the pushing business's, also when the reply lands
        // after it was signed out and another signed in (the clock-out pushed
        // at sign-out): they are marked under it.
        const AnotherBusiness pushed(*m_vault, tenantId);
        markedAll = m_vault->markOutboxRowsSynced(confirmed);
        if (markedAll)
            for (const auto &[key, meta] : std::as_const(metadata))
                m_vault->mergeDocumentMetadata(tenantId, key, meta);
    }
    return markedAll && !confirmed.empty();
}

void SyncEngine::handlePushReply(const QString &tenantId, const std::vector<SyncOutboxEntry> &sent,
                                 const ApiResponse &response)
{
    if (!m_vault->isOpen()) {
        endChain(Paused, QStringLiteral("Sync paused"));
        return;
    }
    const bool confirmed = markPushConfirmed(tenantId, sent, response);
    // The outbox drains batch after batch while the server keeps confirming,
    // up to the cycle's bound: the pull comes next whatever is still pending,
    // and the rest goes up in the chain after it. A restored business is sent
    // whole: nothing is pulled before it is.
    if (confirmed) {
        const bool restoring = m_vault->resyncPending(tenantId);
        if (restoring || m_vault->pendingOutboxCount(tenantId) > 0) {
            if (restoring || m_pushBatchesSent < kPushBatchesPerCycle) {
                runPushStep(tenantId);
                return;
            }
            m_pushLeftRows = true;
        }
    }
    runPullStep(tenantId);
}

void SyncEngine::runPullStep(const QString &tenantId)
{
    // Pulled after a sign-out, another business's rows could be filed under
    // this one, or a refusal of the missing token end the next session.
    if (m_vault->isOpen() && endedWithItsSession()) return;
    // While a restored business is still going up, nothing comes down: the
    // cloud's older copies would be written over restored rows not sent yet.
    if (!m_vault->isOpen() || m_vault->resyncPending(tenantId)) {
        endChain(Paused, QStringLiteral("Sync paused"));
        return;
    }
    if (m_flushTenant == tenantId && m_vault->pendingOutboxCount(tenantId) == 0 &&
        !m_vault->resyncPending(tenantId)) {
        // The cloud asked for a fresh copy. Nothing unsent is lost (the push
        // has emptied the outbox), a recovery snapshot comes first, and only
        // what this pull brings back again is cleared.
        QString error;
        if (!m_vault->createRecoverySnapshot()) {
            qWarning().noquote() << "Sync: no recovery snapshot could be made; the flush waits";
        } else if (!m_vault->flushPulledTables(tenantId, &error)) {
            qWarning().noquote() << "Sync: the flush did not run:" << error;
        } else {
            m_flushTenant.clear();
        }
    }
    QMap<QString, QString> query;
    const QString since = m_vault->readSecureValue(QLatin1String(kSyncCursorKeyPrefix) + tenantId);
    if (!since.isEmpty()) query.insert(QStringLiteral("last_synced_at"), since);
    QPointer<SyncEngine> self(this);
    m_api->getPage(
        QStringLiteral("/sync/pull"), query,
        [self, tenantId](const ApiResponse &response) {
            if (self) self->applyPullReply(tenantId, response);
        },
        kPullReplyLimitBytes);
}

void SyncEngine::applyPullReply(const QString &tenantId, const ApiResponse &response)
{
    const QJsonValue serverTime = response.json.value(QStringLiteral("server_time"));
    if (!response.ok || !m_vault->isOpen() || !serverTime.isString() ||
        serverTime.toString().trimmed().isEmpty()) {
        endChain(Paused, QStringLiteral("Sync paused"));
        return;
    }
    const QString cursor = serverTime.toString().trimmed();
    const auto applied = [this, tenantId](bool written, const QString &error) {
        if (!written) {
            qWarning().noquote() << "Sync: the pull was not applied:" << error;
            endChain(Paused, QStringLiteral("Sync paused"));
            return;
        }
        runFxStep(tenantId, m_vault->loadTenantProfile().base_currency);
    };
    // The page is read and written on a worker thread, in one transaction of
    // its own connection, so the till keeps answering whatever its size; the
    // chain stays out meanwhile, so no newer pull starts before this one is
    // written.
    // A large page comes as its bytes and is applied as it is read.
    SyncApply *apply = SyncApply::of(*m_vault);
    if (apply) {
        QPointer<SyncEngine> self(this);
        const auto done = [self, applied](bool written, const SyncPullOutcome &, const QString &error) {
            if (self) applied(written, error);
        };
        if (response.page)
            apply->applyPulledChangesLater(tenantId, response.page, cursor, done);
        else
            apply->applyPulledChangesLater(tenantId, response.json, cursor, done);
        return;
    }
    SyncPullOutcome outcome;
    QString error;
    applied(m_vault->applyPulledChanges(tenantId, response.page ? response.page->parsed() : response.json, cursor,
                                        &outcome, &error),
            error);
}

void SyncEngine::runFxStep(const QString &tenantId, const QString &baseCurrency)
{
    Q_UNUSED(tenantId);
    if (endedWithItsSession()) return;
    QPointer<SyncEngine> self(this);
    m_api->get(QStringLiteral("/sync/fx-rates"), {{QStringLiteral("base"), baseCurrency}},
               [self, baseCurrency](const ApiResponse &response) {
                   if (self) self->handleFxReply(baseCurrency, response);
               });
}

void SyncEngine::handleFxReply(const QString &baseCurrency, const ApiResponse &response)
{
    if (response.ok && m_vault->isOpen()) {
        std::vector<FxRate> rates;
        const QString cachedAt = m_vault->clock().currentUtc().toString(Qt::ISODate);
        for (const QJsonValue &element : response.json.value(QStringLiteral("rates")).toArray()) {
            const QJsonObject object = element.toObject();
            FxRate rate;
            rate.base_currency = baseCurrency;
            rate.target_currency = object.value(QStringLiteral("target_currency")).toString().trimmed();
            double value = 0;
            // A rate that is not a positive number is no rate: converting with 1 would be wrong.
            if (rate.target_currency.isEmpty() ||
                !tryReadJsonDouble(object.value(QStringLiteral("rate")), &value) || value <= 0)
                continue;
            rate.rate = value;
            rate.cached_at = cachedAt;
            rates.push_back(rate);
        }
        m_vault->saveFxRates(rates);
    }
    const QString time = m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("HH:mm"));
    endChain(Synced, QStringLiteral("Synced ") + time);
}

} // namespace solvanta
