// The statutory fiscal queue desk's code of its own: an invoice signed into
// the queue and, live, sent through the fiscal service at once; the queue
// sent again. The service answers later: the desk reloads and tells the
// outcome then, and nothing waits on the network meanwhile.
#pragma once

#include "desks/engine/DeskSpec.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"

namespace solvanta {

class FiscalDeviceManager;
struct FiscalQueueOutcome;

// The form's mode (its fifth input) says live or offline.
DeskReply signFiscalInvoice(VaultDatabase &vault, const DeskScope &scope, StatutoryFiscalQueueEntry &entry,
                            const DeskForm &form);
DeskReply transmitFiscalQueue(VaultDatabase &vault, const DeskScope &scope);

// The fiscal service of the page that owns the desk; none outside the documents page.
FiscalDeviceManager *deskFiscalService(const DeskScope &scope);
// What a transmission of the queue is told as: how many of those sent the
// service confirmed, and why one stayed queued.
DeskReply fiscalQueueOutcomeReply(const FiscalQueueOutcome &outcome);

} // namespace solvanta
