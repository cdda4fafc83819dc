#include "SalesSideModules.h"

namespace solvanta {

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(EquipmentRental)
SOLVANTA_RECORD_JSON(CustomerCreditNote)
SOLVANTA_RECORD_JSON(CustomerTradeIn)
SOLVANTA_RECORD_JSON(ExternalReferralPayout)
SOLVANTA_RECORD_JSON(AmcServiceContract)
SOLVANTA_RECORD_JSON(ProjectContract)
SOLVANTA_RECORD_JSON(UtilitySubMeter)

} // namespace solvanta
