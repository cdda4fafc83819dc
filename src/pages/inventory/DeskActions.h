// The writing actions of the inventory industry desks, as functions over the
// record a desk's form (or the row it was pressed on) fills in: equipment hire
// out and back, a landed-cost receipt, a QC release, a
// customer trade-in, a farmer's produce weighed in and goods received on
// consignment. Each checks the stock right when it acts, calls one vault
// workflow and says what the desk's toast shows, from the stored record's
// figures. Nothing here builds a widget.
#pragma once

#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/ConsignmentInBatch.h"

#include <QString>

namespace solvanta {

class VaultDatabase;

struct DeskOutcome {
    bool ok = false;
    QString title;
    QString message;
};

DeskOutcome deskCheckOutRental(VaultDatabase &vault, const QString &tenantId, EquipmentRental rental,
                               const QString &paymentMethod);
DeskOutcome deskReturnRental(VaultDatabase &vault, const QString &tenantId, const EquipmentRental &row,
                             double damageDeduction);
DeskOutcome deskReceiveLandedCost(VaultDatabase &vault, const QString &tenantId, LandedCostShipment shipment);
DeskOutcome deskInspectQcLot(VaultDatabase &vault, const QString &tenantId, const SupplierQcLot &lot,
                             double passed, const QString &defectReason);
DeskOutcome deskCompleteTradeIn(VaultDatabase &vault, const QString &tenantId, CustomerTradeIn tradeIn);
// A farmer's delivery: the net weight into the commodity's stock, the payout
// less the input advance as a paid expense.
DeskOutcome deskIntakeOutgrowerProduce(VaultDatabase &vault, const QString &tenantId,
                                       OutgrowerProduceDelivery delivery);
// A consignor's goods into stock with nothing payable until they sell.
DeskOutcome deskReceiveConsignmentIn(VaultDatabase &vault, const QString &tenantId, ConsignmentInBatch batch);

} // namespace solvanta
