// The figures the inventory operations desks show beside each record: hire
// fees, landed unit costs, kit savings, pass rates, top-ups, bands, unsettled
// units, chargeable areas, dip variances, amounts due, yields and payouts.
// They live in the data layer so a desk, its toast and its tests read one
// rule, the same one the stores and workflows apply.
#pragma once

#include "data/industry/OutgrowerProduce.h"
#include "records/Accounting.h" // the payouts and journals the desks read back
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/BakeryKitchenYieldBatch.h"
#include "records/industry/BulkTankDipLog.h"
#include "records/industry/ColdChainTempLog.h"
#include "records/industry/CollateralPledgeTicket.h"
#include "records/industry/ConsignmentInBatch.h"
#include "records/industry/CooperativeWeighment.h"
#include "records/industry/DimensionalCutOrder.h"

#include <QString>

namespace solvanta {

struct CatalogueSnapshot;

// Equipment hire: quantity × daily rate × days (at least one day).
double rentalHireFee(const EquipmentRental &rental);
bool rentalOut(const EquipmentRental &rental);
// "RETURNED · Refund KES 2,000" or "CHECKED OUT · " and the receipt.
QString rentalStatusText(const EquipmentRental &rental);

// Landed cost: the lines' FOB value, the overheads spread over them and one
// text line per product ("Name: FOB 1,200.00 → Landed KES 1,800.00/pcs").
double landedFobTotal(const LandedCostShipment &shipment);
double landedOverheadTotal(const LandedCostShipment &shipment);
double landedValueTotal(const LandedCostShipment &shipment);
QString landedUnitCostsText(const LandedCostShipment &shipment);

// Kits: "Soap × 2  +  Towel × 1" and what the bundle saves over its parts
// bought one by one (0 when it saves half a unit of money or less).
QString kitComponentsText(const ProductKitBundle &kit);
double kitSavings(const ProductKitBundle &kit);
// "\n(Saves KES 200)", or nothing when the bundle saves nothing worth saying.
QString kitSavingsText(const ProductKitBundle &kit);

// Supplier QC: whether the lot has been counted, and its result.
bool qcInQuarantine(const SupplierQcLot &lot);
QString qcResultText(const SupplierQcLot &lot);
QString qcStatusText(const SupplierQcLot &lot);

// Trade-in: what the customer pays on top of the credit, never below 0.
double tradeInTopUp(const CustomerTradeIn &tradeIn);

// Outgrowers: moisture taken off in kg and the farmer's payout.
double outgrowerMoistureKg(const OutgrowerProduceDelivery &delivery);
double outgrowerPayout(const OutgrowerProduceDelivery &delivery);

// Cold chain: outside the band by more than a millionth of a degree.
bool coldChainExcursion(const ColdChainTempLog &log);
QString coldChainStatusText(const ColdChainTempLog &log);
// Date and hours:minutes of the stamp (the whole text when shorter).
QString coldChainStampText(const ColdChainTempLog &log);

// Consignment-in: received less settled less returned, never below 0; the
// settlement question proposes at most ten units.
double consignmentUnsettled(const ConsignmentInBatch &batch);
// The units sold since the last settlement, what the product holds read from
// the catalogue copy given: what a settlement may pay for (none without a copy).
double consignmentSoldUnsettled(const ConsignmentInBatch &batch, const CatalogueSnapshot *catalogue);
// What a batch with no settlement to offer shows: fully settled, or waiting
// for units to sell.
QString consignmentSettledText(const ConsignmentInBatch &batch);
double consignmentMargin(const ConsignmentInBatch &batch);
bool consignmentOpen(const ConsignmentInBatch &batch);

// Cut to size: chargeable square metres (or metres), the price before tax
// (the material cut and the cutting fee, one supply) and the bill with the
// VAT charged on top.
double cutChargeableUnits(const DimensionalCutOrder &order);
double cutPriceBeforeTax(const DimensionalCutOrder &order);
double cutTotalBilled(const DimensionalCutOrder &order);
// "4.536 m²" (an order by length: "m").
QString cutChargeableText(const DimensionalCutOrder &order);

// Tank dips: book closing, physical less book, and a shortfall beyond the
// tolerance (a gain is never abnormal).
double tankExpectedClosing(const BulkTankDipLog &dip);
double tankVariance(const BulkTankDipLog &dip);
bool tankAbnormal(const BulkTankDipLog &dip);
QString tankStatusText(const BulkTankDipLog &dip);

// Pledges: principal plus a fee that counts only when positive.
double pledgeAmountDue(const CollateralPledgeTicket &ticket);
bool pledgeInCustody(const CollateralPledgeTicket &ticket);

// Bakery: actual over plan (100 when nothing was planned) and the evening
// price at the markdown held between 0 and 90 %.
double bakeryYieldPercent(const BakeryKitchenYieldBatch &batch);
double bakeryEveningPrice(const BakeryKitchenYieldBatch &batch);

// Cooperative: morning plus evening kg, their value and the net payout.
double coopTotalKg(const CooperativeWeighment &weighment);
double coopGrossValue(const CooperativeWeighment &weighment);
double coopNetPayout(const CooperativeWeighment &weighment);

// Cell texts whose parts show only when filled in: "Jane [FMR-104]",
// "Jane (ID 1234)", "Laptop [SN-9]", "Customer\nID: 1234".
QString outgrowerFarmerText(const OutgrowerProduceDelivery &delivery);
QString pledgorText(const CollateralPledgeTicket &ticket);
QString pledgeCollateralText(const CollateralPledgeTicket &ticket);
QString pledgeDoneText(const CollateralPledgeTicket &ticket);
QString tradeInCustomerText(const CustomerTradeIn &tradeIn);
QString tradeInAssetText(const CustomerTradeIn &tradeIn);
QString tradeInReceiptText(const CustomerTradeIn &tradeIn);

} // namespace solvanta
