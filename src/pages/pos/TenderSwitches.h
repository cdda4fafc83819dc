// The tenders the till offers: the payments gateway's record, as the
// settings page stores it under "pos_payment_methods". Read here from the
// vault, so the till knows its tenders with or without a gateway; whether the
// M-Pesa prompt may be offered the gateway alone decides.
#pragma once

#include "services/payments/IntegrationSettings.h"

namespace solvanta {

class VaultCore;

using TenderSwitches = PosPaymentMethods;

// Missing or ill-typed keys keep their defaults; a record with every switch
// off reads with cash on.
TenderSwitches loadTenderSwitches(VaultCore *vault);

} // namespace solvanta
