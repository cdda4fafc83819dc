// The inventory operations desks' code of their own: what builds more than a
// flat record (a shipment's lines, a kit's components, a lot released with
// its debit note, a trade-in's new product, a reading classed against its
// band) and the HACCP register's PDF. They call data operations only; the
// inventory page is refreshed by the desk after a stock change.
#pragma once

#include "data/desks/OperationsDeskFigures.h"
#include "desks/engine/DeskSpec.h"

#include <functional>

namespace solvanta {

// The rental form: client, phone, equipment, quantity, days, daily rate,
// deposit, late fee a day, tender. Hired equipment is a stocked product.
enum RentalInput { RentalClient, RentalPhone, RentalEquipment, RentalQty, RentalDays, RentalRate, RentalDeposit,
                   RentalLateFee, RentalTender };
DeskReply onCheckOutRentalClicked(VaultDatabase &vault, const DeskScope &scope, EquipmentRental &rental,
                                  const DeskForm &form);

// The quarantine form: supplier, product, lot quantity.
enum QcInput { QcSupplier, QcProduct, QcQty };
DeskReply onQuarantineLotClicked(VaultDatabase &vault, const DeskScope &scope, SupplierQcLot &lot,
                                 const DeskForm &form);

// The landed-cost form, in its inputs' order.
enum LandedCostInput {
    LandedSupplier,
    LandedBasis,
    LandedFreight,
    LandedDuty,
    LandedClearing,
    LandedProduct1,
    LandedQty1,
    LandedFob1,
    LandedWeight1,
    LandedProduct2,
    LandedQty2,
    LandedFob2,
    LandedWeight2,
};
DeskReply onReceiveLandedCostClicked(VaultDatabase &vault, const DeskScope &scope, LandedCostShipment &shipment,
                                     const DeskForm &form);

// The kit form: name, bundle price, then each component's product and quantity.
enum KitInput { KitName, KitPrice, KitProduct1, KitQty1, KitProduct2, KitQty2 };
DeskReply onSaveKitClicked(VaultDatabase &vault, const DeskScope &scope, ProductKitBundle &kit, const DeskForm &form);

// The inspection: the passed units are the row's question; when units are
// rejected the defect reason is asked next, its usual wording typed in.
DeskReply onInspectReleaseClicked(VaultDatabase &vault, const DeskScope &scope, const SupplierQcLot &lot,
                                  const DeskForm &answers);

DeskReply onCompleteTradeInClicked(VaultDatabase &vault, const DeskScope &scope, CustomerTradeIn &tradeIn,
                                   const DeskForm &form);

// The bake's form, in its inputs' order.
enum BakeInput { BakeProduct, BakeVariant, BakePlan, BakeActual, BakePrice, BakeCost, BakeMarkdown, BakeMaterials };
// The pledge form: pledgor, ID, collateral, serial, advance, fee, tender.
enum PledgeInput { PledgePledgor, PledgeId, PledgeCollateral, PledgeSerial, PledgeAdvance, PledgeFee, PledgeTender, PledgeAppraised };
// The appraisal is the valuer's, as typed; the advance leaves the till it was paid from.
DeskReply onDisbursePledgeClicked(VaultDatabase &vault, const DeskScope &scope, CollateralPledgeTicket &ticket,
                                  const DeskForm &form);

// Costed at 45 % of the regular price.
DeskReply onLogFreshBakeClicked(VaultDatabase &vault, const DeskScope &scope, BakeryKitchenYieldBatch &batch,
                                const DeskForm &form);

DeskReply logColdChainReading(VaultDatabase &vault, const DeskScope &scope, ColdChainTempLog &log,
                              const DeskForm &form);

// The register as an A4 PDF at `path`: a heading, then one table row per
// reading, drawn page by page as text (nothing in a reading is read as markup),
// so a year of readings costs time in step with its rows and the memory of
// one page; the file is replaced only by a complete new one.
bool writeHaccpRegisterPdf(const QString &path, const std::vector<ColdChainTempLog> &logs,
                           const QString &businessName, QString *error = nullptr);
// Asks for the file, prints every stored reading to an A4 PDF and opens it.
DeskReply exportHaccpColdChainPdf(VaultDatabase &vault, const DeskScope &scope);
// Tests see the file that would open in the desktop's viewer.
void setHaccpViewerForTests(std::function<void(const QString &)> viewer);

} // namespace solvanta
