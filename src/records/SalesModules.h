#pragma once

// Records of the customer-facing business modules: promotions, deliveries,
// returnable containers, appointments, wallets, memberships and outwork.

#include "RecordFields.h"

namespace solvanta {

// One rule of the promotions desk, under "promo_voucher_rules_" + tenant id.
// rule_type is "percent_code", "fixed_code", "voucher", "gift_voucher", "bogo"
// or "happy_hour"; value is the percentage, the amount off, the face value or
// the happy-hour discount by rule type.
struct PromoVoucherRule {
    SOLVANTA_RECORD(PromoVoucherRule)

    QString id;
    QString tenant_id;
    QString code; // the code a cashier enters
    QString title;
    QString rule_type = QStringLiteral("percent_code");
    double value = 0;
    double remaining_balance = 0; // left on a voucher
    QString target_item_id;       // product of a bogo rule
    int buy_qty = 2;
    int free_qty = 1;
    int start_hour = 16; // happy-hour window, hours of the day
    int end_hour = 19;
    QString expires_at;
    bool is_active = true;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(PromoVoucherRule,
    field("id", &PromoVoucherRule::id),
    field("tenant_id", &PromoVoucherRule::tenant_id),
    field("code", &PromoVoucherRule::code),
    field("title", &PromoVoucherRule::title),
    field("rule_type", &PromoVoucherRule::rule_type),
    field("value", &PromoVoucherRule::value),
    field("remaining_balance", &PromoVoucherRule::remaining_balance),
    field("target_item_id", &PromoVoucherRule::target_item_id),
    field("buy_qty", &PromoVoucherRule::buy_qty).atLeast(1),
    field("free_qty", &PromoVoucherRule::free_qty).atLeast(1),
    field("start_hour", &PromoVoucherRule::start_hour),
    field("end_hour", &PromoVoucherRule::end_hour),
    field("expires_at", &PromoVoucherRule::expires_at),
    field("is_active", &PromoVoucherRule::is_active),
    field("created_at", &PromoVoucherRule::created_at))
// clang-format on

// One delivery of a sales document by a rider, with optional cash on delivery,
// under "delivery_dispatches_" + tenant id. status is "pending" (no rider yet),
// "dispatched", "delivered" or "cancelled".
struct DeliveryDispatch {
    SOLVANTA_RECORD(DeliveryDispatch)

    QString id;
    QString tenant_id;
    QString dispatch_number;
    QString doc_id;
    QString doc_number;
    QString customer_name;
    QString customer_phone;
    QString delivery_address;
    QString rider_name;
    QString rider_phone;
    QString vehicle_or_plate;
    double delivery_fee = 0;
    double cod_amount = 0; // cash to collect on delivery
    bool cod_collected = false;
    QString payment_method = QStringLiteral("Cash");
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("pending");
    QString recipient_otp; // four-digit confirmation code
    QString notes;
    QString created_at;
    QString delivered_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(DeliveryDispatch,
    field("id", &DeliveryDispatch::id),
    field("tenant_id", &DeliveryDispatch::tenant_id),
    field("dispatch_number", &DeliveryDispatch::dispatch_number),
    field("doc_id", &DeliveryDispatch::doc_id),
    field("doc_number", &DeliveryDispatch::doc_number),
    field("customer_name", &DeliveryDispatch::customer_name),
    field("customer_phone", &DeliveryDispatch::customer_phone),
    field("delivery_address", &DeliveryDispatch::delivery_address),
    field("rider_name", &DeliveryDispatch::rider_name),
    field("rider_phone", &DeliveryDispatch::rider_phone),
    field("vehicle_or_plate", &DeliveryDispatch::vehicle_or_plate),
    field("delivery_fee", &DeliveryDispatch::delivery_fee),
    field("cod_amount", &DeliveryDispatch::cod_amount),
    field("cod_collected", &DeliveryDispatch::cod_collected),
    field("payment_method", &DeliveryDispatch::payment_method),
    field("currency", &DeliveryDispatch::currency),
    field("status", &DeliveryDispatch::status),
    field("recipient_otp", &DeliveryDispatch::recipient_otp),
    field("notes", &DeliveryDispatch::notes),
    field("created_at", &DeliveryDispatch::created_at),
    field("delivered_at", &DeliveryDispatch::delivered_at))
// clang-format on

// One issue of returnable containers (crates, gas cylinders) to a customer with
// the deposit held and refunded, under "returnable_containers_" + tenant id.
// mode is "deposit_paid", "empty_swapped" or "loaned_shell"; status
// "outstanding", "swapped" or "returned".
struct ReturnableContainer {
    SOLVANTA_RECORD(ReturnableContainer)

    QString id;
    QString tenant_id;
    QString record_number;
    QString customer_name;
    QString customer_phone;
    QString container_type;
    int qty_issued = 1;
    int qty_returned = 0;
    double deposit_per_unit = 0;
    double total_deposit_held = 0;
    double deposit_refunded = 0;
    QString mode = QStringLiteral("deposit_paid");
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("outstanding");
    QString created_at;
    QString returned_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ReturnableContainer,
    field("id", &ReturnableContainer::id),
    field("tenant_id", &ReturnableContainer::tenant_id),
    field("record_number", &ReturnableContainer::record_number),
    field("customer_name", &ReturnableContainer::customer_name),
    field("customer_phone", &ReturnableContainer::customer_phone),
    field("container_type", &ReturnableContainer::container_type),
    field("qty_issued", &ReturnableContainer::qty_issued).atLeast(1),
    field("qty_returned", &ReturnableContainer::qty_returned).atLeast(0),
    field("deposit_per_unit", &ReturnableContainer::deposit_per_unit),
    field("total_deposit_held", &ReturnableContainer::total_deposit_held),
    field("deposit_refunded", &ReturnableContainer::deposit_refunded),
    field("mode", &ReturnableContainer::mode),
    field("currency", &ReturnableContainer::currency),
    field("status", &ReturnableContainer::status),
    field("created_at", &ReturnableContainer::created_at),
    field("returned_at", &ReturnableContainer::returned_at))
// clang-format on

// One booking of a service with a staff member, under "service_appointments_" +
// tenant id. status is "booked", "checked_in", "completed" or "cancelled". A new
// booking has no start time; one read without it starts at 09:00.
struct ServiceAppointment {
    SOLVANTA_RECORD(ServiceAppointment)

    QString id;
    QString tenant_id;
    QString appointment_number;
    QString customer_name;
    QString customer_phone;
    QString service_title;
    QString service_item_id;
    QString staff_id;
    QString staff_name;
    QString appointment_date;
    QString start_time = QStringLiteral("09:00");
    int duration_minutes = 45;
    double service_price = 0;
    double deposit_paid = 0;
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("booked");
    QString notes;
    QString created_at;
    // The receipt that took the deposit, held for the client until the
    // till sale draws it; empty when none was taken.
    QString deposit_receipt_number;
    // The tender the deposit came by; its receipt is booked to that money.
    QString deposit_method = QStringLiteral("Cash");
};

// clang-format off
SOLVANTA_RECORD_TABLE(ServiceAppointment,
    field("id", &ServiceAppointment::id),
    field("tenant_id", &ServiceAppointment::tenant_id),
    field("appointment_number", &ServiceAppointment::appointment_number),
    field("customer_name", &ServiceAppointment::customer_name),
    field("customer_phone", &ServiceAppointment::customer_phone),
    field("service_title", &ServiceAppointment::service_title),
    field("service_item_id", &ServiceAppointment::service_item_id),
    field("staff_id", &ServiceAppointment::staff_id),
    field("staff_name", &ServiceAppointment::staff_name),
    field("appointment_date", &ServiceAppointment::appointment_date),
    field("start_time", &ServiceAppointment::start_time).readDefault("09:00"),
    field("duration_minutes", &ServiceAppointment::duration_minutes).atLeast(10),
    field("service_price", &ServiceAppointment::service_price),
    field("deposit_paid", &ServiceAppointment::deposit_paid),
    field("currency", &ServiceAppointment::currency),
    field("status", &ServiceAppointment::status),
    field("notes", &ServiceAppointment::notes),
    field("created_at", &ServiceAppointment::created_at),
    field("deposit_receipt_number", &ServiceAppointment::deposit_receipt_number),
    field("deposit_method", &ServiceAppointment::deposit_method))
// clang-format on

// One movement of a customer's store-credit wallet, under
// "customer_wallet_ledger_" + tenant id: a "topup" (also credit from a credit
// note) or a "drawdown" at the till. The list belongs to one tenant, so the
// entry carries no tenant id.
struct CustomerWalletLedgerEntry {
    SOLVANTA_RECORD(CustomerWalletLedgerEntry)

    QString id;
    QString ref_number;
    QString customer_id;
    QString customer_name;
    QString entry_type = QStringLiteral("topup");
    double amount = 0;
    double balance_after = 0;
    QString payment_method;
    QString doc_number;
    QString notes;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(CustomerWalletLedgerEntry,
    field("id", &CustomerWalletLedgerEntry::id),
    field("ref_number", &CustomerWalletLedgerEntry::ref_number),
    field("customer_id", &CustomerWalletLedgerEntry::customer_id),
    field("customer_name", &CustomerWalletLedgerEntry::customer_name),
    field("entry_type", &CustomerWalletLedgerEntry::entry_type),
    field("amount", &CustomerWalletLedgerEntry::amount),
    field("balance_after", &CustomerWalletLedgerEntry::balance_after),
    field("payment_method", &CustomerWalletLedgerEntry::payment_method),
    field("doc_number", &CustomerWalletLedgerEntry::doc_number),
    field("notes", &CustomerWalletLedgerEntry::notes),
    field("currency", &CustomerWalletLedgerEntry::currency),
    field("created_at", &CustomerWalletLedgerEntry::created_at))
// clang-format on

// A customer's membership, subscription or access pass, under
// "customer_memberships_" + tenant id. billing_cycle is "monthly", "quarterly",
// "annual" or "10_visit_pack"; status "active", "expired" or "cancelled".
struct CustomerMembership {
    SOLVANTA_RECORD(CustomerMembership)

    QString id;
    QString tenant_id;
    QString pass_number;
    QString customer_id;
    QString customer_name;
    QString customer_phone;
    QString plan_name;
    QString billing_cycle = QStringLiteral("monthly");
    double fee_amount = 0;
    QString start_date;
    QString expiry_date;
    int visits_remaining = -1; // -1: no visit limit
    QString status = QStringLiteral("active");
    QString last_receipt_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(CustomerMembership,
    field("id", &CustomerMembership::id),
    field("tenant_id", &CustomerMembership::tenant_id),
    field("pass_number", &CustomerMembership::pass_number),
    field("customer_id", &CustomerMembership::customer_id),
    field("customer_name", &CustomerMembership::customer_name),
    field("customer_phone", &CustomerMembership::customer_phone),
    field("plan_name", &CustomerMembership::plan_name),
    field("billing_cycle", &CustomerMembership::billing_cycle),
    field("fee_amount", &CustomerMembership::fee_amount),
    field("start_date", &CustomerMembership::start_date),
    field("expiry_date", &CustomerMembership::expiry_date),
    field("visits_remaining", &CustomerMembership::visits_remaining),
    field("status", &CustomerMembership::status),
    field("last_receipt_number", &CustomerMembership::last_receipt_number),
    field("currency", &CustomerMembership::currency),
    field("created_at", &CustomerMembership::created_at))
// clang-format on

// Work sent out to a specialist vendor for a customer, under
// "external_outwork_orders_" + tenant id. status is "sent_out", "returned_ready"
// (back, vendor bill booked) or "billed" (charged at the till).
struct ExternalOutworkOrder {
    SOLVANTA_RECORD(ExternalOutworkOrder)

    QString id;
    QString tenant_id;
    QString outwork_number;
    QString linked_job_number;
    QString customer_name;
    QString customer_phone;
    QString specialist_vendor_name;
    QString item_or_work_description;
    double vendor_cost = 0;
    double customer_charge = 0;
    QString expected_return_date;
    QString status = QStringLiteral("sent_out");
    QString bill_ref_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
    QString returned_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ExternalOutworkOrder,
    field("id", &ExternalOutworkOrder::id),
    field("tenant_id", &ExternalOutworkOrder::tenant_id),
    field("outwork_number", &ExternalOutworkOrder::outwork_number),
    field("linked_job_number", &ExternalOutworkOrder::linked_job_number),
    field("customer_name", &ExternalOutworkOrder::customer_name),
    field("customer_phone", &ExternalOutworkOrder::customer_phone),
    field("specialist_vendor_name", &ExternalOutworkOrder::specialist_vendor_name),
    field("item_or_work_description", &ExternalOutworkOrder::item_or_work_description),
    field("vendor_cost", &ExternalOutworkOrder::vendor_cost),
    field("customer_charge", &ExternalOutworkOrder::customer_charge),
    field("expected_return_date", &ExternalOutworkOrder::expected_return_date),
    field("status", &ExternalOutworkOrder::status),
    field("bill_ref_number", &ExternalOutworkOrder::bill_ref_number),
    field("currency", &ExternalOutworkOrder::currency),
    field("created_at", &ExternalOutworkOrder::created_at),
    field("returned_at", &ExternalOutworkOrder::returned_at))
// clang-format on
} // namespace solvanta
