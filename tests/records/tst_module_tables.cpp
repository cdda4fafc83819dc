// Every business-module record's field table: defaults, round trip, fallback
// on missing and ill-typed keys, and what the writer emits.

#include "RecordTestKit.h"

#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"

#include <QtTest>

using namespace solvanta;

namespace {

using ModuleRecords =
    std::tuple<PromoVoucherRule, DeliveryDispatch, ReturnableContainer, ServiceAppointment,
               CustomerWalletLedgerEntry, CustomerMembership, ExternalOutworkOrder, CashDrawerMovement,
               PettyCashVoucher, BankDepositSlipRecord, PostDatedCheque, StaffAdvance, StaffExpenseClaim,
               StatutoryPayrollBreakdown, FixedAsset, StockWastageEntry, SupplierPurchaseReturn,
               WarehouseLocation, ConsignmentLoadout, EquipmentRental, CustomerCreditNote, CustomerTradeIn,
               ExternalReferralPayout, AmcServiceContract, ProjectContract, UtilitySubMeter, SupplierRfqBid,
               SupplierRfq, LandedCostLine, LandedCostShipment, ProductKitComponent, ProductKitBundle,
               SupplierQcLot, ProductionBatch, OutgrowerProduceDelivery, FleetVehicleLog, StatutoryRemittance,
               ShiftCashCount, ForeignVendorBill, DeferredRevenueSchedule, InsuranceSplitClaim,
               BusinessLoanFacility>;

} // namespace

template <class T> QStringList solvanta::testkit::extraWrittenKeys()
{
    return {};
}

class ModuleTablesTest : public QObject {
    Q_OBJECT

private slots:
    SOLVANTA_RECORD_TABLE_TESTS(ModuleRecords)
};

QTEST_GUILESS_MAIN(ModuleTablesTest)
#include "tst_module_tables.moc"
