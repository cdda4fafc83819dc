// The stored lists behind the data layer's own loaders that a desk lists:
// each of these loaders reads one collection whole (CollectionStore's
// readCollectionList under the prefix and label below) and types every
// record of it, in stored order, newest first. A desk that keeps the stored
// objects instead, and types a record only when its row is made, reads the
// same list through this rule; each loader's .cpp checks at compile time that
// its own prefix and label are the ones written here.
//
// Kept apart from VaultDatabase.h so that only the desks and those loaders
// see it.
#pragma once

#include <string_view>

namespace solvanta {

struct AmcServiceContract;
struct CustomerTradeIn;
struct DeliveryDispatch;
struct EquipmentRental;
struct ExternalOutworkOrder;
struct InsuranceSplitClaim;
struct LandedCostShipment;
struct LayawayPlan;
struct OutgrowerProduceDelivery;
struct ProductKitBundle;
struct ProjectContract;
struct PromoVoucherRule;
struct RecurringSchedule;
struct ReturnableContainer;
struct ServiceAppointment;
struct ServiceJobCard;
struct SupplierQcLot;
struct SupplierRfq;
struct UtilitySubMeter;

struct StoredListRule {
    const char *prefix = nullptr; // the collection's prefix (the tenant id follows)
    const char *label = "";       // what its messages call it
    const char *loader = nullptr; // the VaultDatabase loader that reads it whole
};

// None for a record whose loader is not a plain read of one list.
template <class T> inline constexpr StoredListRule storedListOf{};

template <>
inline constexpr StoredListRule storedListOf<AmcServiceContract>{
    "amc_service_contracts_", "maintenance contracts", "loadAmcServiceContracts"};
template <>
inline constexpr StoredListRule storedListOf<CustomerTradeIn>{"customer_trade_ins_", "trade-ins",
                                                              "loadCustomerTradeIns"};
template <>
inline constexpr StoredListRule storedListOf<DeliveryDispatch>{"delivery_dispatches_", "delivery dispatches",
                                                               "loadDeliveryDispatches"};
template <>
inline constexpr StoredListRule storedListOf<EquipmentRental>{"equipment_rentals_", "equipment rentals",
                                                              "loadEquipmentRentals"};
template <>
inline constexpr StoredListRule storedListOf<ExternalOutworkOrder>{
    "external_outwork_orders_", "outwork orders", "loadExternalOutworkOrders"};
template <>
inline constexpr StoredListRule storedListOf<InsuranceSplitClaim>{
    "insurance_split_claims_", "insurance split claims", "loadInsuranceSplitClaims"};
template <>
inline constexpr StoredListRule storedListOf<LandedCostShipment>{
    "landed_cost_shipments_", "landed cost shipments", "loadLandedCostShipments"};
template <>
inline constexpr StoredListRule storedListOf<LayawayPlan>{"layaway_plans_", "layaway plans",
                                                          "loadLayawayPlans"};
template <>
inline constexpr StoredListRule storedListOf<OutgrowerProduceDelivery>{
    "outgrower_produce_deliveries_", "outgrower produce deliveries", "loadOutgrowerProduceDeliveries"};
template <>
inline constexpr StoredListRule storedListOf<ProductKitBundle>{"product_kit_bundles_", "product kits",
                                                               "loadProductKitBundles"};
template <>
inline constexpr StoredListRule storedListOf<ProjectContract>{"project_contracts_", "project contracts",
                                                              "loadProjectContracts"};
template <>
inline constexpr StoredListRule storedListOf<PromoVoucherRule>{
    "promo_voucher_rules_", "promotions and vouchers", "loadPromoVoucherRules"};
template <>
inline constexpr StoredListRule storedListOf<RecurringSchedule>{"recurring_schedules_", "recurring schedules",
                                                                "loadRecurringSchedules"};
template <>
inline constexpr StoredListRule storedListOf<ReturnableContainer>{
    "returnable_containers_", "returnable containers", "loadReturnableContainers"};
template <>
inline constexpr StoredListRule storedListOf<ServiceAppointment>{
    "service_appointments_", "service appointments", "loadServiceAppointments"};
template <>
inline constexpr StoredListRule storedListOf<ServiceJobCard>{"service_job_cards_", "job cards",
                                                             "loadServiceJobCards"};
template <>
inline constexpr StoredListRule storedListOf<SupplierQcLot>{"supplier_qc_lots_", "quarantine lots",
                                                            "loadSupplierQcLots"};
template <>
inline constexpr StoredListRule storedListOf<SupplierRfq>{"supplier_rfqs_", "supplier RFQs",
                                                          "loadSupplierRfqs"};
template <>
inline constexpr StoredListRule storedListOf<UtilitySubMeter>{"utility_sub_meters_", "meter readings",
                                                              "loadUtilitySubMeters"};

// The rule of T's list when `loader` is the loader that reads it whole
// (a desk listing T through some other loader reads its records as that
// loader gives them); null otherwise.
template <class T> constexpr const StoredListRule *storedListReadBy(std::string_view loader)
{
    constexpr const StoredListRule &rule = storedListOf<T>;
    return rule.loader && loader == rule.loader ? &rule : nullptr;
}

// A loader's own check: its list is the one the rule names.
template <class T> constexpr bool storedListIs(std::string_view prefix, std::string_view label)
{
    return storedListOf<T>.prefix && prefix == storedListOf<T>.prefix && label == storedListOf<T>.label;
}

} // namespace solvanta
