/*
 * Sends a financial document as a signed JSON request to the configured fiscal service and writes
 * the returned control code into the stored document's metadata. A submission passes its refusal
 * checks in submit(), travels through an HttpExchange, and comes back in handleAnswer(), which
 * picks between a live stamp, a refusal and a sandbox test stamp. Refusals made before sending
 * call the callback at once, inside the caller's own call; later results arrive through finish().
 * The set of documents in flight is shared state: submit() adds a key and finish() removes it, so
 * each path after sending has to end in finish().
 */
#include "services/fiscal/FiscalDeviceManager.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "services/HttpExchange.h"
#include "services/hardware/HardwareManager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

namespace solvanta {

namespace {

// The same key marks a document in flight and addresses it when its metadata is merged. The local
// uuid wins; the id is used only when that is empty.
QString documentKey(const FinancialDocument &doc)
{
    return doc.local_uuid.isEmpty() ? doc.id : doc.local_uuid;
}

// Metadata that is not JSON, a missing key and a value that is not a string all read as empty, so
// a control code stored as a number would count as no signature.
QString metadataText(const QString &metadata, const char *key)
{
    return QJsonDocument::fromJson(metadata.toUtf8()).object().value(QLatin1String(key)).toString().trimmed();
}

// What a device said when it refused, kept short and plain.
QString refusalDetail(const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // The first field with text wins, in this order. For {"error":"","message":"PIN  unknown"} the
    // empty error is skipped and the result is "PIN unknown", with the double space collapsed. A
    // body that is not a JSON object gives an empty detail.
    for (const char *key : {"resultMsg", "error", "message"}) {
        const QString text = object.value(QLatin1String(key)).toString().simplified();
        if (!text.isEmpty()) return text.left(200);
    }
    return QString();
}

// Leaves success at its default. The authority stays empty for refusals made before the regime has
// been looked up.
FiscalSignResult failure(const QString &message, const QString &authority = QString())
{
    FiscalSignResult result;
    result.message = message;
    result.authority = authority;
    return result;
}

} // namespace

// What a submission in flight keeps: its own copies, so settings changed
// meanwhile do not touch it.
struct FiscalDeviceManager::Submission {
    // finish() derives the in-flight key from this copy, so its uuid and id must stay as they were
    // when the key was inserted.
    FinancialDocument doc;
    FiscalDeviceConfig config;
    FiscalRegimeProfile regime;
    // Computed over the exact bytes sent; the sandbox test code is derived from it as well.
    QByteArray signature;
    FiscalSignCallback callback;
    // False for a document that is not stored here: nothing is stamped, the
    // caller keeps what the service returned.
    bool stamp = true;
};

FiscalDeviceManager::FiscalDeviceManager(VaultDatabase *vault, ApiClient *api, HardwareManager *hardware,
                                         QObject *parent)
    : QObject(parent), m_vault(vault), m_api(api), m_hardware(hardware), m_probes(defaultDiscoveryProbes()),
      m_alive(std::make_shared<std::atomic_bool>(true))
{
    m_options.append({QStringLiteral("kra_oscu"), QStringLiteral("KRA eTIMS OSCU Portal (Online Real-Time Tax Signing)"),
                      QStringLiteral("Cloud Gateway"), QStringLiteral("https://etims-api.kra.go.ke/api/v1")});
}

// Read from the vault on each submission, so a saved change applies from the next document on.
// With the vault closed the result is a default-constructed configuration.
FiscalDeviceConfig FiscalDeviceManager::loadConfig() const
{
    if (!m_vault || !m_vault->isOpen()) return FiscalDeviceConfig();
    const QString text = m_vault->readSecureValue(QLatin1String(kFiscalConfigKey));
    return fiscalConfigFromJson(QJsonDocument::fromJson(text.toUtf8()).object(), m_vault);
}

// Normalizes the configuration first, then replaces the whole stored value. False means that the
// vault was closed or the write failed.
bool FiscalDeviceManager::saveConfig(const FiscalDeviceConfig &config) const
{
    if (!m_vault || !m_vault->isOpen()) return false;
    const QJsonObject stored = fiscalConfigToJson(normalizedFiscalConfig(config));
    return m_vault->writeSecureValue(QLatin1String(kFiscalConfigKey),
                                     QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

bool FiscalDeviceManager::isDocumentTypeEligible(const FinancialDocument &doc, const FiscalDeviceConfig &config)
{
    return isFiscalDocumentTypeEligible(doc, config);
}

// submit() does not ask this: it checks eligibility only, so whoever signs automatically has to
// ask here first.
bool FiscalDeviceManager::shouldAutoSign(const FinancialDocument &doc, const FiscalDeviceConfig &config)
{
    return shouldAutoSignFiscal(doc, config);
}

QJsonObject FiscalDeviceManager::buildSigningPayload(const FinancialDocument &doc, const FiscalDeviceConfig &config,
                                                     const QString &buyerTaxPin)
{
    return buildFiscalSigningPayload(doc, config, buyerTaxPin);
}

QString FiscalDeviceManager::buyerTaxPin(const FinancialDocument &doc) const
{
    return documentBuyerTaxPin(m_vault, doc);
}

// Both outputs are overwritten and must not be null. Only the control code decides the answer; the
// invoice number may still be empty when this returns true.
bool FiscalDeviceManager::alreadySigned(const FinancialDocument &doc, QString *controlCode, QString *invoice) const
{
    *controlCode = metadataText(doc.metadata, fiscal_keys::kControlCode);
    *invoice = metadataText(doc.metadata, fiscal_keys::kInvoiceNumber);
    if (controlCode->isEmpty() && m_vault && m_vault->isOpen() && !doc.id.isEmpty()) {
        // The stored document, too: the caller's copy may predate a signature.
        // Its fiscal mark is read first, without opening its lines.
        const QString tenant = m_vault->currentTenantId();
        const std::vector<DocumentArchiveText> marks = m_vault->archiveTexts(tenant, QStringList{doc.id});
        FinancialDocument stored;
        if (!marks.empty() && marks.front().signedFiscally && m_vault->findDocument(tenant, doc.id, &stored)) {
            *controlCode = metadataText(stored.metadata, fiscal_keys::kControlCode);
            *invoice = metadataText(stored.metadata, fiscal_keys::kInvoiceNumber);
        }
    }
    return !controlCode->isEmpty();
}

// Signs a stored document: the result is merged into its metadata before the callback runs.
void FiscalDeviceManager::signDocument(const FinancialDocument &doc, const QString &buyerTaxPin, bool manualRequest,
                                       FiscalSignCallback callback)
{
    submit(doc, buyerTaxPin, manualRequest, true, std::move(callback));
}

void FiscalDeviceManager::submit(const FinancialDocument &doc, const QString &buyerTaxPin, bool manualRequest,
                                 bool stamp, FiscalSignCallback callback)
{
    // Holds the callback by reference, so it may only be used before the callback is moved into
    // the submission below.
    const auto refuse = [&callback](const FiscalSignResult &result) {
        if (callback) callback(result);
    };
    const FiscalDeviceConfig config = loadConfig();
    if (!config.enabled) return refuse(failure(QString::fromUtf8(fiscal_text::kDisabled)));
    // A manual request skips the eligibility check, but not the enabled check above it.
    if (!manualRequest && !isDocumentTypeEligible(doc, config))
        return refuse(failure(QString::fromUtf8(fiscal_text::kExcluded)));
    const FiscalRegimeProfile regime = findFiscalRegime(config.profile_key);
    QString code, invoice;
    if (alreadySigned(doc, &code, &invoice))
        return refuse(failure(QStringLiteral("Already signed: control code %1, fiscal invoice %2.")
                                  .arg(code, invoice.isEmpty() ? doc.doc_number : invoice),
                              regime.authorityLabel));
    const QString key = documentKey(doc);
    // A second request during the wait would find no control code yet and send the document twice,
    // so the pending key refuses it.
    if (m_inFlight.contains(key))
        return refuse(failure(QStringLiteral("This document is already waiting for the fiscal device."),
                              regime.authorityLabel));
    const QString endpointRefusal = fiscalEndpointRefusal(config.endpoint_url);
    if (!endpointRefusal.isEmpty()) return refuse(failure(endpointRefusal, regime.authorityLabel));

    // The key never travels: the middleware holds it and checks the HMAC.
    // Only a sandbox may sign with the installation's own derived key.
    QByteArray signingKey = config.signing_key.trimmed().toUtf8();
    // A key made only of spaces counts as missing, since it was trimmed above.
    if (signingKey.isEmpty()) {
        if (!config.isSandbox()) return refuse(failure(QString::fromUtf8(fiscal_text::kNoKey), regime.authorityLabel));
        signingKey = fiscalSandboxKey(m_vault && m_vault->isOpen() ? m_vault->deviceId() : QString());
    }

    // Serialized once: the signature covers these bytes and the same bytes are sent. Building the
    // body again for the request could change them and break the HMAC check.
    const QByteArray body = fiscalRequestBody(buildSigningPayload(doc, config, buyerTaxPin));
    auto submission = std::make_shared<Submission>();
    submission->doc = doc;
    submission->config = config;
    submission->regime = regime;
    submission->signature = fiscalSignature(body, signingKey);
    submission->callback = std::move(callback);
    submission->stamp = stamp;

    QNetworkRequest request(QUrl::fromUserInput(config.endpoint_url.trimmed()));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-KRA-PIN", config.taxpayer_pin.trimmed().toUpper().toUtf8());
    request.setRawHeader("X-KRA-SIGNATURE", submission->signature);
    HttpLimits limits;
    limits.maxHeadBytes = 32 * 1024;
    limits.maxBodyBytes = 256 * 1024;
    limits.idleMs = m_idleTimeoutMs;
    // The idle limit restarts the wait on activity, while the deadline bounds the whole exchange:
    // an idle limit of 5000 ms gives 20000 ms in total.
    limits.deadlineMs = 4 * m_idleTimeoutMs;

    // Inserted only after the last refusal, because the refusals above return without passing
    // through finish() and would leave the document blocked.
    m_inFlight.insert(key);
    // The exchange is the manager's child: destroying the manager drops the
    // submission without calling back.
    auto *exchange = new HttpExchange("POST", request, body, limits, {}, this);
    // The lambda's shared pointer keeps the submission alive until the answer is handled. The
    // exchange is still running this callback, hence deleteLater() instead of a direct delete. A
    // status of 0 or below means that no HTTP answer came.
    exchange->setDone([this, submission, exchange](const HttpAnswer &answer) {
        exchange->deleteLater();
        handleAnswer(submission, answer.status, answer.status > 0, answer.body);
    });
    exchange->start();
}

// Status 200 with a readable control code is a signature; 200 without one is a failure that stamps
// nothing; 422 or 503 is a refusal. Only when no answer came at all does the sandbox setting
// matter.
void FiscalDeviceManager::handleAnswer(const std::shared_ptr<Submission> &submission, int status, bool answered,
                                       const QByteArray &body)
{
    const Submission &s = *submission;
    const QString authority = s.regime.authorityLabel;
    if (answered && status >= 200 && status <= 299) {
        FiscalReplyStamp reply;
        if (!readFiscalReply(body, &reply))
            return finish(s, failure(QString::fromUtf8(fiscal_text::kNoControlCode), authority));
        FiscalSignResult result;
        result.success = true;
        result.controlCode = reply.controlCode;
        result.invoiceNumber = reply.invoiceNumber;
        result.qrCodeUrl = reply.qrCodeUrl;
        result.authority = authority;
        result.message = QStringLiteral("Signed live via ") + s.regime.title;
        // Trimmed and uppercased as in the request header, so the stamp records the PIN that was
        // sent.
        const QString sellerPin = s.config.taxpayer_pin.trimmed().toUpper();
        const QJsonObject keys{
            {QLatin1String(fiscal_keys::kControlCode), reply.controlCode},
            {QLatin1String(fiscal_keys::kInvoiceNumber), reply.invoiceNumber},
            {QLatin1String(fiscal_keys::kQrCodeUrl), reply.qrCodeUrl},
            {QLatin1String(fiscal_keys::kRegime), authority},
            {QLatin1String(fiscal_keys::kProfile), s.config.profile_key},
            {QLatin1String(fiscal_keys::kSellerTaxId), sellerPin},
            {QLatin1String(fiscal_keys::kSignedAt),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        };
        // The caller has to keep the codes from the result, as nothing is written here.
        if (!s.stamp) return finish(s, result);
        return stampSignedDocument(s, keys, result);
    }
    if (answered) {
        // An answer is the device's own refusal, in sandbox too: nothing is stamped.
        QString message = QStringLiteral("The fiscal device refused the document (HTTP %1).").arg(status);
        // A 422 answer with resultMsg "Invalid PIN" reads "The fiscal device refused the document
        // (HTTP 422). Invalid PIN".
        const QString detail = refusalDetail(body);
        if (!detail.isEmpty()) message += QLatin1Char(' ') + detail;
        return finish(s, failure(message, authority));
    }
    if (!s.config.isSandbox())
        return finish(s, failure(QString::fromUtf8(fiscal_text::kUnreachable).arg(s.config.endpoint_url), authority));
    // Nothing could be reached in sandbox: a test stamp, under keys of its
    // own, that no receipt prints as a fiscal signature.
    if (!s.stamp) return finish(s, failure(QString::fromUtf8(fiscal_text::kSandboxOnly), authority));
    // These keys differ from the control code key that alreadySigned() reads, so a test stamp does
    // not block a later live signature.
    const QJsonObject keys{
        {QLatin1String(fiscal_keys::kSandboxCode), fiscalSandboxCode(s.config, s.signature)},
        {QLatin1String(fiscal_keys::kSandboxInvoice), fiscalSandboxInvoice(s.config, s.doc.doc_number)},
    };
    // The result is a failure even when the test stamp is stored, so callers never take it for a
    // fiscal signature.
    stampSignedDocument(s, keys, failure(QString::fromUtf8(fiscal_text::kSandboxOnly), authority));
}

// Merges the keys into the stored document, then finishes. It takes the result by value because a
// failed write turns a success into a failure.
void FiscalDeviceManager::stampSignedDocument(const Submission &s, const QJsonObject &keys, FiscalSignResult result)
{
    QString error;
    const bool stored = m_vault && m_vault->isOpen() &&
                        m_vault->mergeDocumentMetadata(documentKey(s.doc), keys, &error);
    // A test stamp arrives with success unset and skips this branch, so its sandbox message is
    // kept.
    if (!stored && result.success) {
        // The device has signed: its code must not be lost with the write.
        const QString summary =
            QStringLiteral("Fiscal signature of %1 not stored: control code %2, fiscal invoice %3")
                .arg(s.doc.doc_number, result.controlCode, result.invoiceNumber);
        if (m_vault && m_vault->isOpen())
            m_vault->appendSecurityAuditEvent(m_vault->currentTenantId(), QStringLiteral("fiscal_stamp_unsaved"),
                                              QStringLiteral("warning"), summary);
        // Reported as a failure, yet the control code and invoice number stay in the result, and
        // the message repeats them for the user to copy.
        result.success = false;
        result.message = QStringLiteral("Signed by the fiscal device, but the document could not be updated: "
                                        "control code %1, fiscal invoice %2. Note them on the document.")
                             .arg(result.controlCode, result.invoiceNumber);
    }
    finish(s, result);
}

void FiscalDeviceManager::finish(const Submission &s, const FiscalSignResult &result)
{
    // Removed before the callback runs, so the callback may submit the same document again without
    // being refused as still waiting.
    m_inFlight.remove(documentKey(s.doc));
    if (s.callback) s.callback(result);
}

} // namespace solvanta
