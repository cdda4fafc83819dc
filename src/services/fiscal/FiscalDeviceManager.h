// The fiscal service of the signed-in workspace: the fiscal profile, the
// signed submission of documents to the regime's device, middleware or
// authority, the stamping of the answer into the document, and the list of
// endpoints the settings page offers (the discovery, on a worker thread).
//
// Everything but the discovery's port probes runs on the GUI thread. A
// submission in flight belongs to the manager: destroying the manager drops it
// and its callback never runs.
#pragma once

#include "services/fiscal/FiscalSigning.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace solvanta {

class ApiClient;
class HardwareManager;
class VaultDatabase;
struct FinancialDocument;
struct StatutoryFiscalQueueEntry;

struct FiscalEndpointOption {
    QString profileKey;
    QString label;
    QString connection;
    QString address;
};

// One port the discovery knocks on (on 127.0.0.1) and the option it offers
// when something accepts the connection there.
struct FiscalDiscoveryProbe {
    quint16 port = 0;
    QString profileKey;
    QString label;
    QString address;
};

using FiscalSignCallback = std::function<void(const FiscalSignResult &)>;

// How a transmission of the statutory fiscal queue ended: the entries sent,
// those the service confirmed, and why the first refused one stayed queued.
struct FiscalQueueOutcome {
    int sent = 0;
    int confirmed = 0;
    QString firstRefusal;
};
using FiscalQueueCallback = std::function<void(const FiscalQueueOutcome &)>;

class FiscalDeviceManager : public QObject {
    Q_OBJECT
public:
    // No data moving for this long ends a submission.
    static constexpr int kIdleTimeoutMs = 6500;
    // A probe round ends after this long, answered or not.
    static constexpr int kProbeRoundMs = 180;

    FiscalDeviceManager(VaultDatabase *vault, ApiClient *api, HardwareManager *hardware,
                        QObject *parent = nullptr);
    // Stops the discovery worker (waiting for it at most 2 s) before anything goes.
    ~FiscalDeviceManager() override;

    FiscalDeviceConfig loadConfig() const;
    // Stores the normalised record; false when there is no open vault or the
    // write failed. The caller's record is not changed.
    bool saveConfig(const FiscalDeviceConfig &config) const;

    static bool isDocumentTypeEligible(const FinancialDocument &doc, const FiscalDeviceConfig &config);
    static bool shouldAutoSign(const FinancialDocument &doc, const FiscalDeviceConfig &config);
    static QJsonObject buildSigningPayload(const FinancialDocument &doc, const FiscalDeviceConfig &config,
                                           const QString &buyerTaxPin);

    // Submits the document (copied) with the buyer's tax PIN; a manual request
    // skips the kind rules. The callback (may be empty) runs at most once, on
    // the GUI thread: at once for a refusal, else when the answer was handled.
    void signDocument(const FinancialDocument &doc, const QString &buyerTaxPin, bool manualRequest,
                      FiscalSignCallback callback);

    // --- the statutory fiscal queue ---
    // Sends one entry's invoice through the service: the stored document of
    // that number when there is one (stamped as any signed document), else
    // a document of the entry's own figures. Only the service's confirmation
    // marks the entry transmitted, with the control code, fiscal invoice
    // number and link it returned; `fromQueue` counts it as a retransmission.
    // The callback (may be empty) runs once, on the GUI thread.
    void transmitFiscalQueueEntry(const StatutoryFiscalQueueEntry &entry, bool fromQueue,
                                  FiscalSignCallback callback);
    // Sends every entry still queued, all at once; the callback runs when
    // each has answered. A second call while one runs is refused.
    void transmitFiscalQueue(FiscalQueueCallback callback);
    bool isTransmittingQueue() const { return m_queueRunning; }

    // The tax PIN of the buyer: that of the customer the document is linked
    // to by id ("customer_id" in its metadata), never one found by name.
    QString buyerTaxPin(const FinancialDocument &doc) const;

    // The idle time-out of later submissions (tests shorten it).
    void setIdleTimeoutForTests(int ms) { m_idleTimeoutMs = ms; }

    // --- discovery ---
    // The seven well-known middleware ports, in probe order.
    static QList<FiscalDiscoveryProbe> defaultDiscoveryProbes();
    // What later runs probe instead (tests give free loopback ports).
    void setDiscoveryProbes(const QList<FiscalDiscoveryProbe> &probes) { m_probes = probes; }
    void startDiscovery(bool userRequested);
    QList<FiscalEndpointOption> discoveredEndpoints() const { return m_options; }
    bool lastDiscoveryUserRequested() const { return m_userRequested; }
    bool isDiscovering() const { return m_discoveryRunning; }

signals:
    void discoveryStarted();
    void discoveryFinished(int foundCount);

private:
    struct Submission;
    void submit(const FinancialDocument &doc, const QString &buyerTaxPin, bool manualRequest, bool stamp,
                FiscalSignCallback callback);
    // Marks the entry transmitted with what the service returned; a code
    // that cannot be stored goes to the audit chain and the message.
    void recordQueueConfirmation(const StatutoryFiscalQueueEntry &entry, bool fromQueue, FiscalSignResult result,
                                 const FiscalSignCallback &callback);
    bool queueEntryTransmitted(const QString &entryId) const;
    void handleAnswer(const std::shared_ptr<Submission> &submission, int status, bool answered,
                      const QByteArray &body);
    // Merges the keys into the stored document, then reports. A device's
    // signature that cannot be stored is a failure carrying its code and
    // number, which also go to the audit chain.
    void stampSignedDocument(const Submission &submission, const QJsonObject &keys, FiscalSignResult result);
    void finish(const Submission &submission, const FiscalSignResult &result);
    bool alreadySigned(const FinancialDocument &doc, QString *controlCode, QString *invoice) const;
    void deliverDiscovery(const QList<FiscalEndpointOption> &options);

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    QPointer<HardwareManager> m_hardware;
    int m_idleTimeoutMs = kIdleTimeoutMs;
    QSet<QString> m_inFlight; // document keys waiting for an answer
    QList<FiscalEndpointOption> m_options;
    QList<FiscalDiscoveryProbe> m_probes;
    bool m_queueRunning = false;
    bool m_discoveryRunning = false;
    bool m_userRequested = false;
    std::shared_ptr<std::atomic_bool> m_alive;
    QPointer<QThread> m_worker;
};

} // namespace solvanta
