// The trade desks' code of their own, where an operation hands back more
// than the desk tables can name: the car wash completion's receipt and the
// washer's commission expense, a punch pass visit's journal entry, a PAYGO instalment's token, a split claim's two documents; the waybill of a parcel measured as a cube.
#pragma once

#include "desks/engine/DeskSpec.h"
#include "records/FinanceModules.h"
#include "records/industry/CarWashBayTicket.h"
#include "records/industry/CargoParcelWaybill.h"
#include "records/industry/PaygoAssetAccount.h"
#include "records/industry/PrepaidSessionPunchPass.h"

namespace solvanta {

DeskReply completeCarWash(VaultDatabase &vault, const DeskScope &scope, const CarWashBayTicket &ticket,
                          const DeskForm &answers);
// One visit of a prepaid pass: its share recognised, the journal entry named in the toast.
DeskReply punchVisit(VaultDatabase &vault, const DeskScope &scope, const PrepaidSessionPunchPass &pass,
                     const DeskForm &answers);
// A PAYGO instalment: the unlock token minted for it is named in the toast.
DeskReply mintPaygoUnlockToken(VaultDatabase &vault, const DeskScope &scope, const PaygoAssetAccount &account,
                               const DeskForm &answers);
// A split claim: the co-pay receipt and the panel invoice both named in the toast.
DeskReply submitSplitClaim(VaultDatabase &vault, const DeskScope &scope, InsuranceSplitClaim &claim,
                           const DeskForm &form);
// A parcel measured as a cube: the side typed is its length, width and height.
DeskReply dispatchCubeWaybill(VaultDatabase &vault, const DeskScope &scope, CargoParcelWaybill &waybill,
                              const DeskForm &form);

} // namespace solvanta
