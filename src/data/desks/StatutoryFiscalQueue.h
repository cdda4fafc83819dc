// The statutory fiscal queue's one write besides signing: the fiscal
// service's confirmation of an entry. The entry takes the control code,
// fiscal invoice number and verification link the service returned, and the
// queue's own run marks it transmitted, in one transaction with its audit
// rows. An entry the service has not confirmed is never marked.
#pragma once

#include <QString>

namespace solvanta {

class VaultDatabase;

// `fromQueue`: the entry was sent again from the queue (a retransmission,
// counted); false for the live sending right after signing. False with the
// reason, nothing written, for a blank code or number, an entry not listed
// or one already transmitted.
bool recordStatutoryFiscalConfirmation(VaultDatabase &vault, const QString &tenantId, const QString &entryId,
                                       const QString &controlCode, const QString &invoiceNumber,
                                       const QString &qrCodeUrl, bool fromQueue, QString *error = nullptr);

} // namespace solvanta
