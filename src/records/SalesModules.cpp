#include "SalesModules.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(PromoVoucherRule)
SOLVANTA_RECORD_JSON(DeliveryDispatch)
SOLVANTA_RECORD_JSON(ReturnableContainer)
SOLVANTA_RECORD_JSON(ServiceAppointment)
SOLVANTA_RECORD_JSON(CustomerWalletLedgerEntry)
SOLVANTA_RECORD_JSON(CustomerMembership)
SOLVANTA_RECORD_JSON(ExternalOutworkOrder)

} // namespace solvanta
