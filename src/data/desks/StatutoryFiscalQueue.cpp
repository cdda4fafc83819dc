/*
 * Stores a fiscal service's answer on one queued entry and has the queue's own run mark it. A
 * single write scope covers the list read, the changed entry, the audit row and the marking. The
 * codes have to be written before the run starts, because the run marks what it finds confirmed. A
 * refusal at any step returns false with its reason and never reaches the commit.
 */
#include "data/desks/StatutoryFiscalQueue.h"

#include "data/VaultDatabase.h"
#include "data/industry/IndustryCollections.h"
#include "data/store/CollectionStore.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"
#include "vault/WriteScope.h"

namespace solvanta {

namespace {

// Returns false itself, so a caller can report and leave in one statement; a null `error` just
// drops the text.
bool refuse(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

} // namespace

bool recordStatutoryFiscalConfirmation(VaultDatabase &vault, const QString &tenantId, const QString &entryId,
                                       const QString &controlCode, const QString &invoiceNumber,
                                       const QString &qrCodeUrl, bool fromQueue, QString *error)
{
    const QString code = controlCode.trimmed();
    const QString number = invoiceNumber.trimmed();
    if (code.isEmpty() || number.isEmpty())
        return refuse(error,
                      QStringLiteral("The fiscal service's answer carries no control code or fiscal invoice number."));
    constexpr CollectionRules<StatutoryFiscalQueueEntry> rules = industryCollectionRules<StatutoryFiscalQueueEntry>();
    CollectionStore &store = vault.collectionStore();
    const QString tenant = store.resolveTenantId(tenantId);
    WriteScope scope(vault);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    const ScopedCollection list = store.readCollectionList(scope, rules.prefix, tenant, rules.label);
    if (!list.readable) return refuse(error, CollectionStore::unreadableMessage(list));
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.items.size() && at < 0; ++i)
        if (list.items.at(i).toObject().value(QLatin1String("id")).toString() == entryId) at = i;
    // An item without an "id" reads as an empty string, so a blank `entryId` could match it; the
    // second test refuses that match.
    if (at < 0 || entryId.isEmpty()) return refuse(error, QStringLiteral("Fiscal queue entry not found."));
    StatutoryFiscalQueueEntry entry = readRecord<StatutoryFiscalQueueEntry>(list.items.at(at).toObject());
    // Checked on the entry read inside the scope, so a second confirmation cannot replace the
    // codes of one already transmitted.
    if (entry.status != QLatin1String("offline_queued"))
        return refuse(error, entry.fiscal_queue_number + QStringLiteral(" is already transmitted and verified."));
    entry.fiscal_control_code = code;
    entry.fiscal_invoice_number = number;
    entry.fiscal_qr_code_url = qrCodeUrl.trimmed();
    // The live sending right after signing is the first attempt, not a retry, and leaves the
    // counter alone.
    if (fromQueue) ++entry.retry_attempts;
    QJsonArray items = list.items;
    items.replace(at, writeRecord(entry));
    if (!store.writeCollectionList(scope, list, items, CollectionChange::replaced(at), error)) {
        scope.fail();
        return false;
    }
    if (!scope.appendAudit(tenant, QStringLiteral("fiscal_invoice_transmitted"), QStringLiteral("info"),
                           QStringLiteral("Transmitted %1 (%2 · control code %3 · fiscal invoice %4)")
                               .arg(entry.fiscal_queue_number, entry.invoice_doc_number, code, number)))
        return refuse(error, QStringLiteral("The action could not be written to the audit log; nothing was saved."));
    // The queue's run marks what the service confirmed, inside this scope.
    int marked = 0;
    QString why;
    // A run that succeeds but marks nothing counts as failure too: the codes would otherwise be
    // saved on an entry still queued. `why` can be empty in that case, hence the text of its own.
    if (!vault.retransmitStatutoryFiscalQueue(tenant, &marked, &why) || marked < 1) {
        scope.fail();
        return refuse(error, why.isEmpty() ? QStringLiteral("The fiscal queue entry could not be marked transmitted.")
                                           : why);
    }
    return scope.commit(error, QStringLiteral("The fiscal queue could not be saved to the vault; nothing was saved."));
}

} // namespace solvanta
