// The record families the workflows keep whose records are declared beside the
// business modules rather than in the industry record tables: customer
// retainers, business loans and outgrower deliveries. Each gets here what the
// table families get from their declaration: where its list is kept and how a
// new record is numbered, so the engine and the loaders treat them alike.
// Insurance split claims (kept by the settlements domain) join them for the
// clinic desk.
#pragma once

#include "records/FinanceModules.h"
#include "records/PurchasingModules.h"
#include "records/industry/IndustryFamily.h"

namespace solvanta {

template <>
inline constexpr IndustryCollection<DeferredRevenueSchedule> industryCollection<DeferredRevenueSchedule>{
    "deferred_revenue_schedules_", "deferred revenue schedules", "DEF-%1",
    &DeferredRevenueSchedule::schedule_number, &DeferredRevenueSchedule::currency,
    &DeferredRevenueSchedule::created_at};

template <>
inline constexpr IndustryCollection<BusinessLoanFacility> industryCollection<BusinessLoanFacility>{
    "business_loan_facilities_", "business loan facilities", "FIN-LOAN-%1", &BusinessLoanFacility::loan_number,
    &BusinessLoanFacility::currency, &BusinessLoanFacility::created_at};

template <>
inline constexpr IndustryCollection<OutgrowerProduceDelivery> industryCollection<OutgrowerProduceDelivery>{
    "outgrower_produce_deliveries_", "outgrower produce deliveries", "OUT-GRW-%1",
    &OutgrowerProduceDelivery::delivery_number, &OutgrowerProduceDelivery::currency,
    &OutgrowerProduceDelivery::created_at};

template <>
inline constexpr IndustryCollection<InsuranceSplitClaim> industryCollection<InsuranceSplitClaim>{
    "insurance_split_claims_", "insurance split claims", "CLM-INS-%1", &InsuranceSplitClaim::claim_number,
    &InsuranceSplitClaim::currency, &InsuranceSplitClaim::created_at};

} // namespace solvanta
