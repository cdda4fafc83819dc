/*
 * Signs invoices into the stored fiscal queue and sends them through the documents page's fiscal
 * service. An action can be told twice: its returned reply says what was stored or started, and a
 * callback later passes the service's result to tellDesk, which refreshes the desk. Signing is
 * saved before sending is tried, so an entry that cannot be sent is still in the queue. Callbacks
 * hold the desk through a QPointer because it may be closed before the service answers.
 */
#include "desks/documents/hooks/FiscalQueueHooks.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "pages/documents/DocumentsPage.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "uikit/SharedWidgets.h"

#include <QPointer>
#include <QTimer>

namespace solvanta {

namespace {

constexpr char kNoService[] = "No fiscal service is set up on this workspace.";

// A warning reply can still be ok: the work was done but something remains, and the late toast
// then takes the same alert flag as a failure.
DeskReply answer(bool ok, const QString &title, const QString &message, bool warning = false)
{
    DeskReply reply;
    reply.ok = ok;
    reply.title = title;
    reply.message = message;
    reply.warning = warning;
    return reply;
}

// Any status other than the verified one counts as waiting, so of three entries with one verified
// the result is 2.
int queuedCount(VaultDatabase &vault, const QString &tenant)
{
    int queued = 0;
    for (const StatutoryFiscalQueueEntry &entry : vault.loadStatutoryFiscalQueue(tenant))
        if (entry.status != QLatin1String("transmitted_verified")) ++queued;
    return queued;
}

// The service's answer reaches the desk after the action's own toast: the
// table shows what is stored now, then the outcome is told.
void tellDesk(QWidget *desk, const DeskReply &reply)
{
    QPointer<QWidget> guard(desk);
    if (!guard) return;
    // A zero timer fires once control is back in the event loop, so even a callback made during
    // the action is told after it. With the desk as context, the call is dropped if the desk is
    // destroyed first.
    QTimer::singleShot(0, guard.data(), [guard, reply]() {
        if (!guard) return;
        if (auto *dialog = qobject_cast<DeskDialog *>(guard.data())) dialog->reload();
        showToast(guard, reply.title, reply.message, !reply.ok || reply.warning);
    });
}

} // namespace

// Gives null for a missing owner and for an owner of another type alike, and passes on the page's
// pointer unchecked, so callers test the result.
FiscalDeviceManager *deskFiscalService(const DeskScope &scope)
{
    auto *page = qobject_cast<DocumentsPage *>(scope.owner);
    return page ? page->fiscalManager() : nullptr;
}

// The order of the cases matters. Nothing sent with a refusal is a failure, and must be caught
// before the equality test, which 0 of 0 would pass. Then 5 of 5 is synced, 3 of 5 is partly
// synced with a warning, and 0 of 5 is not confirmed.
DeskReply fiscalQueueOutcomeReply(const FiscalQueueOutcome &outcome)
{
    if (outcome.sent == 0 && !outcome.firstRefusal.isEmpty())
        return answer(false, QStringLiteral("Fiscal Queue Not Confirmed"), outcome.firstRefusal);
    if (outcome.confirmed == outcome.sent)
        return answer(true, QStringLiteral("Fiscal Queue Synced"),
                      QStringLiteral("Transmitted %1 queued invoice(s).").arg(outcome.confirmed));
    // The refusal is filled in last because its text comes from elsewhere: a "%1" inside it would
    // be replaced by a later arg call. Trimming removes the space left when it is empty.
    const QString message = QStringLiteral("Transmitted %1 of %2 queued invoice(s); %3 stay queued. %4")
                                .arg(outcome.confirmed)
                                .arg(outcome.sent)
                                .arg(outcome.sent - outcome.confirmed)
                                .arg(outcome.firstRefusal)
                                .trimmed();
    return outcome.confirmed == 0 ? answer(false, QStringLiteral("Fiscal Queue Not Confirmed"), message)
                                  : answer(true, QStringLiteral("Fiscal Queue Partly Synced"), message, true);
}

DeskReply signFiscalInvoice(VaultDatabase &vault, const DeskScope &scope, StatutoryFiscalQueueEntry &entry,
                            const DeskForm &form)
{
    // Only the exact text "true" means offline; any other value goes on to live sending.
    const bool offline = form.text(4) == QLatin1String("true");
    QString error;
    if (!vault.signStatutoryFiscalInvoice(scope.tenantId, entry, offline, &error))
        return answer(false, QStringLiteral("Fiscal Sign Blocked"),
                      error.isEmpty() ? QStringLiteral("Nothing was saved.") : error);
    DeskReply reply = answer(true, QStringLiteral("Fiscal Signed — ") + entry.fiscal_queue_number,
                             entry.control_unit_signature_hash);
    if (offline) return reply;
    FiscalDeviceManager *fiscal = deskFiscalService(scope);
    if (!fiscal) {
        // Kept in the queue: it goes with the next transmission.
        reply.warning = true;
        reply.message += QStringLiteral(" · ") + QLatin1String(kNoService) +
                         QStringLiteral(" It waits in the offline queue.");
        return reply;
    }
    // The callback may run after this function has returned, so it keeps a guarded pointer and a
    // copy of the number, not a reference to the caller's entry.
    QPointer<QWidget> desk(scope.dialog);
    const QString number = entry.fiscal_queue_number;
    fiscal->transmitFiscalQueueEntry(entry, false, [desk, number](const FiscalSignResult &result) {
        if (result.success)
            tellDesk(desk, answer(true, QStringLiteral("Fiscal Transmitted — ") + number,
                                  QStringLiteral("Control Code: %1 · Fiscal Invoice %2")
                                      .arg(result.controlCode, result.invoiceNumber)));
        else
            tellDesk(desk, answer(false, QStringLiteral("Fiscal Not Transmitted — ") + number,
                                  result.message + QStringLiteral(" It waits in the offline queue.")));
    });
    return reply;
}

DeskReply transmitFiscalQueue(VaultDatabase &vault, const DeskScope &scope)
{
    FiscalDeviceManager *fiscal = deskFiscalService(scope);
    // Counted before sending starts, so the figure told is what was waiting at that moment.
    const int queued = queuedCount(vault, scope.tenantId);
    if (!fiscal) {
        FiscalQueueOutcome none;
        // A missing service is worded by the same function as a real transmission. An empty queue
        // gives sent 0, and then the reason alone is told.
        none.sent = queued;
        none.firstRefusal = QLatin1String(kNoService);
        return fiscalQueueOutcomeReply(none);
    }
    QPointer<QWidget> desk(scope.dialog);
    fiscal->transmitFiscalQueue(
        [desk](const FiscalQueueOutcome &outcome) { tellDesk(desk, fiscalQueueOutcomeReply(outcome)); });
    // The service is called even for an empty queue and its callback tells the result, so this
    // reply stays silent instead of announcing 0 invoices.
    if (queued == 0) {
        DeskReply quiet; // the outcome, nothing sent, follows at once
        quiet.cancelled = true;
        return quiet;
    }
    return answer(true, QStringLiteral("Fiscal Queue Sending"),
                  QStringLiteral("Sending %1 queued invoice(s) to the fiscal service.").arg(queued));
}

} // namespace solvanta
