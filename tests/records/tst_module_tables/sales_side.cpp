// Rentals, credit notes, trade-ins, referrals, service and project contracts and sub-meters.
#include "ModuleTables.h"

#include "records/SalesSideModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> salesSideChecks()
{
    return testkit::checksFor<EquipmentRental, CustomerCreditNote, CustomerTradeIn, ExternalReferralPayout,
                              AmcServiceContract, ProjectContract, UtilitySubMeter>();
}

} // namespace solvanta::moduletables
