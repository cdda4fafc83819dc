/*
 * Stores delivery dispatches and looks after the code that proves a handover. Saving works on a
 * copy inside a write scope, draws a code and keeps its hash when the stored dispatch has none,
 * and gives the plain code to the caller only after the commit. Checking loads the tenant's
 * dispatches through the till registers and compares the given code with the stored hash.
 */
#include "data/modules/DeliveryDispatches.h"

#include "records/SalesModules.h"

#include "data/staff/StaffPinHash.h"

#include <QRandomGenerator>

#include <algorithm>

namespace solvanta {

DeliveryDispatches::DeliveryDispatches(const DataContext &ctx, TillRegisters &tillRegisters)
    : m_core(ctx.core), m_store(ctx.collections), m_tillRegisters(tillRegisters)
{
}

namespace {

constexpr CollectionRules<DeliveryDispatch> kDispatches{.prefix = kDeliveryDispatchesPrefix,
                                                        .label = "delivery dispatches",
                                                        .reference = &DeliveryDispatch::dispatch_number,
                                                        .referenceFormat = "DSP-%1",
                                                        .currency = &DeliveryDispatch::currency,
                                                        .createdAt = &DeliveryDispatch::created_at};

} // namespace

bool DeliveryDispatches::saveDeliveryDispatch(const QString &tenantId, DeliveryDispatch &dispatch,
                                              QString *recipientCode, QString *error)
{
    if (dispatch.customer_name.trimmed().isEmpty() && dispatch.delivery_address.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the recipient or the delivery address.");
        return false;
    }
    // Edits go to a copy, so a failed save leaves the caller's dispatch unchanged.
    DeliveryDispatch d = dispatch;
    QString code;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the dispatch was not saved."))) return false;
    const bool saved = m_store.editCollection(
        scope, kDispatches, tenantId,
        [&](std::vector<DeliveryDispatch> &stored, const ScopedCollection &loaded, QString *why) {
            const auto it = std::find_if(stored.begin(), stored.end(),
                                         [&](const DeliveryDispatch &s) { return s.id == d.id; });
            // The stored hash wins over whatever the caller's record holds, so an edit can neither
            // blank nor swap the code.
            if (it != stored.end() && !it->recipient_otp.isEmpty()) {
                d.recipient_otp = it->recipient_otp;
            } else {
                // From the system's random source: the code proves the goods
                // reached the recipient, so it must not be guessable from the
                // dispatch.
                code = QString::number(1000 + QRandomGenerator::system()->bounded(9000));
                d.recipient_otp = makeStaffPinHash(code);
                // An empty hash would read as "no code yet" on the next save, so the dispatch is
                // refused instead.
                if (d.recipient_otp.isEmpty()) {
                    if (why)
                        *why = QStringLiteral(
                            "The recipient code could not be made; the dispatch was not saved.");
                    return false;
                }
            }
            d = m_store.putRecord(kDispatches, loaded.tenantId, stored, d);
            return true;
        },
        error);
    // Nothing reaches the caller before the commit succeeds; otherwise a recipient could be given
    // a code whose hash was never stored.
    if (!saved || !scope.commit(error, QStringLiteral("The dispatch could not be saved to the vault.")))
        return false;
    dispatch = d;
    // This is empty when an existing code was kept, which tells the caller there is nothing new to
    // pass on.
    if (recipientCode) *recipientCode = code;
    return true;
}

bool DeliveryDispatches::checkDeliveryRecipientCode(const QString &tenantId, const QString &dispatchId,
                                                    const QString &code)
{
    for (const DeliveryDispatch &d : m_tillRegisters.loadDeliveryDispatches(tenantId))
        if (d.id == dispatchId) return checkStaffPin(code, d.recipient_otp);
    // An unknown dispatch still goes through a hash check, so it takes comparable work to a wrong
    // code; the answer is false either way.
    verifyAgainstDummyStaffPinHash(code);
    return false;
}

} // namespace solvanta
