// Vouchers, dispatches, containers, appointments, wallets, memberships and outwork.
#include "ModuleTables.h"

#include "records/SalesModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> salesChecks()
{
    return testkit::checksFor<PromoVoucherRule, DeliveryDispatch, ReturnableContainer, ServiceAppointment,
                              CustomerWalletLedgerEntry, CustomerMembership, ExternalOutworkOrder>();
}

} // namespace solvanta::moduletables
