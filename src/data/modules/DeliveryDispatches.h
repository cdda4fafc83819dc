// The delivery register ("delivery_dispatches_" + tenant id): goods sent out
// with a rider, a delivery fee, cash to collect on delivery and a four-digit
// code for the recipient. The code is drawn at random when the dispatch is
// first saved, handed to the caller that once, and kept only as a salted
// hash, so neither the register nor a copy of it reveals it; the settlement
// checks the code the recipient gives against that hash.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"

namespace solvanta {

class DeliveryDispatches {
public:
    DeliveryDispatches(const DataContext &ctx, TillRegisters &tillRegisters);
    // Upsert (DSP-nnnn); needs a recipient name or a delivery address. A
    // dispatch without a code gets one: *recipientCode receives it (and only
    // then), `recipient_otp` its hash. A stored code is never replaced.
    bool saveDeliveryDispatch(const QString &tenantId, DeliveryDispatch &dispatch,
                              QString *recipientCode = nullptr, QString *error = nullptr);
    // Whether `code` is the recipient code of the stored dispatch.
    bool checkDeliveryRecipientCode(const QString &tenantId, const QString &dispatchId, const QString &code);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    TillRegisters &m_tillRegisters;
};

} // namespace solvanta
