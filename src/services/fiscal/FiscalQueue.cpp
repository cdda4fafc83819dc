// The statutory fiscal queue sent through the fiscal service: each entry's
// invoice signed as any document is, and the entry marked transmitted only
// with what the service returned when it confirmed.
#include "services/fiscal/FiscalDeviceManager.h"

#include "data/VaultDatabase.h"
#include "data/desks/StatutoryFiscalQueue.h"
#include "records/Documents.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

namespace {

constexpr char kQueued[] = "offline_queued";

// What the service is given for an entry whose invoice is not stored here:
// a document of the entry's own figures, keyed by the entry so that two
// entries in flight stay apart. Nothing is ever stored under that key.
FinancialDocument entryDocument(const StatutoryFiscalQueueEntry &entry, const QString &tenant)
{
    FinancialDocument doc;
    doc.local_uuid = QStringLiteral("fiscal-queue:") + entry.id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("invoice");
    doc.doc_number = entry.invoice_doc_number.trimmed();
    doc.customer_name = entry.customer_name;
    doc.currency = entry.currency;
    doc.subtotal = entry.taxable_amount;
    doc.tax_total = entry.vat_amount;
    doc.grand_total = entry.taxable_amount + entry.vat_amount;
    doc.created_at = entry.created_at;
    return doc;
}

QString metaText(const QJsonObject &meta, const char *key)
{
    return meta.value(QLatin1String(key)).toString().trimmed();
}

} // namespace

void FiscalDeviceManager::transmitFiscalQueueEntry(const StatutoryFiscalQueueEntry &entry, bool fromQueue,
                                                   FiscalSignCallback callback)
{
    const auto refuse = [&callback](const QString &message) {
        FiscalSignResult result;
        result.message = message;
        if (callback) callback(result);
    };
    if (!m_vault || !m_vault->isOpen()) return refuse(QStringLiteral("The vault is not open."));
    if (entry.status != QLatin1String(kQueued))
        return refuse(QStringLiteral("%1 is already transmitted and verified.").arg(entry.fiscal_queue_number));
    const QString tenant = m_vault->currentTenantId();
    FinancialDocument stored;
    const bool isStored = m_vault->findDocumentByNumber(tenant, entry.invoice_doc_number.trimmed(), &stored);
    if (isStored && stored.status == QLatin1String("void"))
        return refuse(QStringLiteral("%1 is void: it is not sent for fiscal signing.").arg(stored.doc_number));
    if (isStored) {
        // A document signed before it was queued keeps its one fiscal
        // receipt: the entry takes what the service returned for it then.
        const QJsonObject meta = QJsonDocument::fromJson(stored.metadata.toUtf8()).object();
        if (!metaText(meta, fiscal_keys::kControlCode).isEmpty() &&
            !metaText(meta, fiscal_keys::kInvoiceNumber).isEmpty()) {
            FiscalSignResult earlier;
            earlier.success = true;
            earlier.controlCode = metaText(meta, fiscal_keys::kControlCode);
            earlier.invoiceNumber = metaText(meta, fiscal_keys::kInvoiceNumber);
            earlier.qrCodeUrl = metaText(meta, fiscal_keys::kQrCodeUrl);
            earlier.authority = metaText(meta, fiscal_keys::kRegime);
            earlier.message = QStringLiteral("Already signed as fiscal invoice ") + earlier.invoiceNumber;
            return recordQueueConfirmation(entry, fromQueue, earlier, callback);
        }
    }
    const FinancialDocument doc = isStored ? stored : entryDocument(entry, tenant);
    const QString pin = isStored ? buyerTaxPin(stored) : QString();
    QPointer<FiscalDeviceManager> self(this);
    submit(doc, pin, true, isStored,
           [self, entry, fromQueue, callback](const FiscalSignResult &result) {
               if (!self) return;
               self->recordQueueConfirmation(entry, fromQueue, result, callback);
           });
}

void FiscalDeviceManager::recordQueueConfirmation(const StatutoryFiscalQueueEntry &entry, bool fromQueue,
                                                  FiscalSignResult result, const FiscalSignCallback &callback)
{
    // A control code and a fiscal invoice number are the service's
    // confirmation, even when the document's own stamp could not be stored.
    if (!result.controlCode.isEmpty() && !result.invoiceNumber.isEmpty() && m_vault && m_vault->isOpen()) {
        const QString tenant = m_vault->currentTenantId();
        QString error;
        if (!recordStatutoryFiscalConfirmation(*m_vault, tenant, entry.id, result.controlCode, result.invoiceNumber,
                                               result.qrCodeUrl, fromQueue, &error)) {
            const QString summary =
                QStringLiteral("Fiscal confirmation of %1 not stored: control code %2, fiscal invoice %3")
                    .arg(entry.fiscal_queue_number, result.controlCode, result.invoiceNumber);
            m_vault->appendSecurityAuditEvent(tenant, QStringLiteral("fiscal_queue_confirmation_unsaved"),
                                              QStringLiteral("warning"), summary);
            result.success = false;
            result.message = QStringLiteral("Signed by the fiscal service, but %1 could not be updated: control "
                                            "code %2, fiscal invoice %3. %4")
                                 .arg(entry.fiscal_queue_number, result.controlCode, result.invoiceNumber, error)
                                 .trimmed();
        }
    }
    if (callback) callback(result);
}

bool FiscalDeviceManager::queueEntryTransmitted(const QString &entryId) const
{
    if (!m_vault || !m_vault->isOpen()) return false;
    for (const StatutoryFiscalQueueEntry &entry : m_vault->loadStatutoryFiscalQueue(m_vault->currentTenantId()))
        if (entry.id == entryId) return entry.status == QLatin1String("transmitted_verified");
    return false;
}

void FiscalDeviceManager::transmitFiscalQueue(FiscalQueueCallback callback)
{
    if (m_queueRunning) {
        FiscalQueueOutcome busy;
        busy.firstRefusal = QStringLiteral("The offline queue is already being sent.");
        if (callback) callback(busy);
        return;
    }
    std::vector<StatutoryFiscalQueueEntry> queued;
    if (m_vault && m_vault->isOpen())
        for (const StatutoryFiscalQueueEntry &entry : m_vault->loadStatutoryFiscalQueue(m_vault->currentTenantId()))
            if (entry.status == QLatin1String(kQueued)) queued.push_back(entry);
    if (queued.empty()) {
        if (callback) callback(FiscalQueueOutcome());
        return;
    }
    // Oldest first, as they were queued; each answers on its own.
    m_queueRunning = true;
    struct Run {
        FiscalQueueOutcome outcome;
        int waiting = 0;
        FiscalQueueCallback callback;
    };
    auto run = std::make_shared<Run>();
    run->outcome.sent = int(queued.size());
    run->waiting = int(queued.size());
    run->callback = std::move(callback);
    QPointer<FiscalDeviceManager> self(this);
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
        const QString number = it->fiscal_queue_number;
        const QString id = it->id;
        transmitFiscalQueueEntry(*it, true, [self, run, id, number](const FiscalSignResult &result) {
            // What is stored decides: an entry counts only once it is marked.
            if (self && self->queueEntryTransmitted(id))
                ++run->outcome.confirmed;
            else if (run->outcome.firstRefusal.isEmpty())
                run->outcome.firstRefusal = number + QStringLiteral(": ") + result.message;
            if (--run->waiting > 0) return;
            if (self) self->m_queueRunning = false;
            if (run->callback) run->callback(run->outcome);
        });
    }
}

} // namespace solvanta
