#pragma once

// Records of the sales-side modules: equipment hire, credit notes, trade-ins,
// referral payouts, maintenance contracts, project contracts and sub-meters.

#include "RecordFields.h"

namespace solvanta {

// A stock item hired out for a booked number of days against a refundable
// deposit, under "equipment_rentals_" + tenant id; status "checked_out" until
// check-in records the overdue days, the deduction and the refund ("returned").
struct EquipmentRental {
    SOLVANTA_RECORD(EquipmentRental)

    QString id;
    QString tenant_id;
    QString rental_number;
    QString customer_id;
    QString customer_name;
    QString customer_phone;
    QString item_id;
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double qty_rented = 1.0;
    double daily_rate = 0;
    int days_booked = 1;
    double late_fee_per_day = 0; // per unit and overdue day
    double security_deposit = 0;
    QString due_return_date;
    QString returned_date; // empty while out
    int overdue_days = 0;
    double damage_or_late_deduction = 0;
    double deposit_refunded = 0;
    QString status = QStringLiteral("checked_out");
    QString receipt_doc_number;
    QString deposit_refund_doc; // the credit note that handed the deposit back; empty when none was left
    QString currency = QStringLiteral("KES");
    QString created_at;
    double hired_cost = 0; // what the units hired out cost when they left the shelf
};

// clang-format off
SOLVANTA_RECORD_TABLE(EquipmentRental,
    field("id", &EquipmentRental::id),
    field("tenant_id", &EquipmentRental::tenant_id),
    field("rental_number", &EquipmentRental::rental_number),
    field("customer_id", &EquipmentRental::customer_id),
    field("customer_name", &EquipmentRental::customer_name),
    field("customer_phone", &EquipmentRental::customer_phone),
    field("item_id", &EquipmentRental::item_id),
    field("item_name", &EquipmentRental::item_name),
    field("unit", &EquipmentRental::unit),
    field("qty_rented", &EquipmentRental::qty_rented),
    field("daily_rate", &EquipmentRental::daily_rate),
    field("days_booked", &EquipmentRental::days_booked),
    field("late_fee_per_day", &EquipmentRental::late_fee_per_day),
    field("security_deposit", &EquipmentRental::security_deposit),
    field("due_return_date", &EquipmentRental::due_return_date),
    field("returned_date", &EquipmentRental::returned_date),
    field("overdue_days", &EquipmentRental::overdue_days),
    field("damage_or_late_deduction", &EquipmentRental::damage_or_late_deduction),
    field("deposit_refunded", &EquipmentRental::deposit_refunded),
    field("status", &EquipmentRental::status),
    field("receipt_doc_number", &EquipmentRental::receipt_doc_number),
    field("deposit_refund_doc", &EquipmentRental::deposit_refund_doc),
    field("currency", &EquipmentRental::currency),
    field("created_at", &EquipmentRental::created_at),
    field("hired_cost", &EquipmentRental::hired_cost))
// clang-format on

// Goods returned or a price credited against a customer's invoice, under
// "customer_credit_notes_" + tenant id. settlement_mode is
// "offset_deni_invoice" (set off against open invoices) or "credit_wallet".
struct CustomerCreditNote {
    SOLVANTA_RECORD(CustomerCreditNote)

    QString id;
    QString tenant_id;
    QString credit_note_number;
    QString customer_id;
    QString customer_name;
    QString linked_invoice_number; // the invoice credited
    QString item_id;
    QString variant_id; // the variant returned; from the invoice's line when not given
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double qty_returned = 1.0;
    double unit_price = 0; // credit per unit
    double total_credit_amount = 0;
    bool restock_inventory = true;
    QString settlement_mode = QStringLiteral("offset_deni_invoice");
    QString reason;
    QString journal_number;
    QString doc_id; // the credit-note document
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(CustomerCreditNote,
    field("id", &CustomerCreditNote::id),
    field("tenant_id", &CustomerCreditNote::tenant_id),
    field("credit_note_number", &CustomerCreditNote::credit_note_number),
    field("customer_id", &CustomerCreditNote::customer_id),
    field("customer_name", &CustomerCreditNote::customer_name),
    field("linked_invoice_number", &CustomerCreditNote::linked_invoice_number),
    field("item_id", &CustomerCreditNote::item_id),
    field("variant_id", &CustomerCreditNote::variant_id).omitWhenEmpty(),
    field("item_name", &CustomerCreditNote::item_name),
    field("unit", &CustomerCreditNote::unit),
    field("qty_returned", &CustomerCreditNote::qty_returned),
    field("unit_price", &CustomerCreditNote::unit_price),
    field("total_credit_amount", &CustomerCreditNote::total_credit_amount),
    field("restock_inventory", &CustomerCreditNote::restock_inventory),
    field("settlement_mode", &CustomerCreditNote::settlement_mode),
    field("reason", &CustomerCreditNote::reason),
    field("journal_number", &CustomerCreditNote::journal_number),
    field("doc_id", &CustomerCreditNote::doc_id),
    field("currency", &CustomerCreditNote::currency),
    field("created_at", &CustomerCreditNote::created_at))
// clang-format on

// A used item taken in part-exchange against a new purchase, under
// "customer_trade_ins_" + tenant id.
struct CustomerTradeIn {
    SOLVANTA_RECORD(CustomerTradeIn)

    QString id;
    QString tenant_id;
    QString trade_in_number;
    QString customer_name;
    QString customer_id_number; // identity document number
    QString traded_item_name;
    QString serial_or_imei;
    QString condition_grade = QStringLiteral("Grade A");
    double agreed_trade_in_credit = 0;
    double estimated_resale_price = 0;
    double new_purchase_gross_amount = 0;
    QString payment_method = QStringLiteral("M-Pesa");
    QString created_inventory_item_id; // stock item made for the traded item
    QString sold_item_id;              // the catalogue product sold against it; blank when none
    QString receipt_doc_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
    // What the customer was paid beyond the purchase, and its voucher.
    double paid_out_amount = 0;
    QString payout_doc_number;
    // The VAT the purchase was charged on top of its gross: the sold
    // product's own, as the till charges it.
    double vat_amount = 0;
};

// clang-format off
SOLVANTA_RECORD_TABLE(CustomerTradeIn,
    field("id", &CustomerTradeIn::id),
    field("tenant_id", &CustomerTradeIn::tenant_id),
    field("trade_in_number", &CustomerTradeIn::trade_in_number),
    field("customer_name", &CustomerTradeIn::customer_name),
    field("customer_id_number", &CustomerTradeIn::customer_id_number),
    field("traded_item_name", &CustomerTradeIn::traded_item_name),
    field("serial_or_imei", &CustomerTradeIn::serial_or_imei),
    field("condition_grade", &CustomerTradeIn::condition_grade),
    field("agreed_trade_in_credit", &CustomerTradeIn::agreed_trade_in_credit),
    field("estimated_resale_price", &CustomerTradeIn::estimated_resale_price),
    field("new_purchase_gross_amount", &CustomerTradeIn::new_purchase_gross_amount),
    field("payment_method", &CustomerTradeIn::payment_method),
    field("created_inventory_item_id", &CustomerTradeIn::created_inventory_item_id),
    field("sold_item_id", &CustomerTradeIn::sold_item_id),
    field("receipt_doc_number", &CustomerTradeIn::receipt_doc_number),
    field("currency", &CustomerTradeIn::currency),
    field("created_at", &CustomerTradeIn::created_at),
    field("paid_out_amount", &CustomerTradeIn::paid_out_amount),
    field("payout_doc_number", &CustomerTradeIn::payout_doc_number),
    field("vat_amount", &CustomerTradeIn::vat_amount))
// clang-format on

// A commission owed to an outside agent for a referred sale, less withholding
// tax, under "external_referral_payouts_" + tenant id; status "unpaid" until
// paid out as an expense ("paid").
struct ExternalReferralPayout {
    SOLVANTA_RECORD(ExternalReferralPayout)

    QString id;
    QString tenant_id;
    QString referral_number;
    QString agent_name;
    QString agent_phone;
    QString category_or_specialty;
    QString client_or_invoice_ref;
    double referred_sale_amount = 0;
    double commission_percent = 5.0;
    double withholding_tax_percent = 5.0;
    QString status = QStringLiteral("unpaid");
    QString payment_method = QStringLiteral("M-Pesa");
    QString expense_ref_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ExternalReferralPayout,
    field("id", &ExternalReferralPayout::id),
    field("tenant_id", &ExternalReferralPayout::tenant_id),
    field("referral_number", &ExternalReferralPayout::referral_number),
    field("agent_name", &ExternalReferralPayout::agent_name),
    field("agent_phone", &ExternalReferralPayout::agent_phone),
    field("category_or_specialty", &ExternalReferralPayout::category_or_specialty),
    field("client_or_invoice_ref", &ExternalReferralPayout::client_or_invoice_ref),
    field("referred_sale_amount", &ExternalReferralPayout::referred_sale_amount),
    field("commission_percent", &ExternalReferralPayout::commission_percent),
    field("withholding_tax_percent", &ExternalReferralPayout::withholding_tax_percent),
    field("status", &ExternalReferralPayout::status),
    field("payment_method", &ExternalReferralPayout::payment_method),
    field("expense_ref_number", &ExternalReferralPayout::expense_ref_number),
    field("currency", &ExternalReferralPayout::currency),
    field("created_at", &ExternalReferralPayout::created_at))
// clang-format on

// An annual maintenance contract with a response time and preventive visits,
// under "amc_service_contracts_" + tenant id.
struct AmcServiceContract {
    SOLVANTA_RECORD(AmcServiceContract)

    QString id;
    QString tenant_id;
    QString contract_number;
    QString customer_id;
    QString client_name;
    QString client_phone;
    QString covered_equipment;
    double annual_fee = 0;
    int sla_response_hours = 4;
    int preventive_visits_per_year = 4;
    int visits_completed = 0;
    QString next_service_due_date;
    QString contract_end_date;
    QString invoice_doc_number;
    QString status = QStringLiteral("active");
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(AmcServiceContract,
    field("id", &AmcServiceContract::id),
    field("tenant_id", &AmcServiceContract::tenant_id),
    field("contract_number", &AmcServiceContract::contract_number),
    field("customer_id", &AmcServiceContract::customer_id),
    field("client_name", &AmcServiceContract::client_name),
    field("client_phone", &AmcServiceContract::client_phone),
    field("covered_equipment", &AmcServiceContract::covered_equipment),
    field("annual_fee", &AmcServiceContract::annual_fee),
    field("sla_response_hours", &AmcServiceContract::sla_response_hours),
    field("preventive_visits_per_year", &AmcServiceContract::preventive_visits_per_year),
    field("visits_completed", &AmcServiceContract::visits_completed),
    field("next_service_due_date", &AmcServiceContract::next_service_due_date),
    field("contract_end_date", &AmcServiceContract::contract_end_date),
    field("invoice_doc_number", &AmcServiceContract::invoice_doc_number),
    field("status", &AmcServiceContract::status),
    field("currency", &AmcServiceContract::currency),
    field("created_at", &AmcServiceContract::created_at))
// clang-format on

// A contract billed by progress valuations less retention, held back until a
// final release invoice, under "project_contracts_" + tenant id; status
// "active", or "completed" once fully billed and the retention released.
struct ProjectContract {
    SOLVANTA_RECORD(ProjectContract)

    QString id;
    QString tenant_id;
    QString project_number;
    QString customer_id;
    QString client_name;
    QString project_title;
    double contract_value = 0;
    double retention_percent = 10.0;
    double direct_cost_incurred = 0;
    double gross_billed_to_date = 0;
    double retention_held_to_date = 0;
    bool retention_released = false;
    QString last_invoice_number;
    QString status = QStringLiteral("active");
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ProjectContract,
    field("id", &ProjectContract::id),
    field("tenant_id", &ProjectContract::tenant_id),
    field("project_number", &ProjectContract::project_number),
    field("customer_id", &ProjectContract::customer_id),
    field("client_name", &ProjectContract::client_name),
    field("project_title", &ProjectContract::project_title),
    field("contract_value", &ProjectContract::contract_value),
    field("retention_percent", &ProjectContract::retention_percent),
    field("direct_cost_incurred", &ProjectContract::direct_cost_incurred),
    field("gross_billed_to_date", &ProjectContract::gross_billed_to_date),
    field("retention_held_to_date", &ProjectContract::retention_held_to_date),
    field("retention_released", &ProjectContract::retention_released),
    field("last_invoice_number", &ProjectContract::last_invoice_number),
    field("status", &ProjectContract::status),
    field("currency", &ProjectContract::currency),
    field("created_at", &ProjectContract::created_at))
// clang-format on

// One billed meter reading of a sub-tenant or stall, under "utility_sub_meters_"
// + tenant id. utility_type is "electricity_kwh", "water_m3" or "gas_units".
struct UtilitySubMeter {
    SOLVANTA_RECORD(UtilitySubMeter)

    QString id;
    QString tenant_id;
    QString reading_number;
    QString sub_tenant_or_stall;
    QString utility_type = QStringLiteral("electricity_kwh");
    double previous_reading = 0;
    double current_reading = 0;
    double tariff_per_unit = 28.5;
    double standing_service_charge = 500.0;
    QString invoice_doc_number;
    QString currency = QStringLiteral("KES");
    QString reading_date;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(UtilitySubMeter,
    field("id", &UtilitySubMeter::id),
    field("tenant_id", &UtilitySubMeter::tenant_id),
    field("reading_number", &UtilitySubMeter::reading_number),
    field("sub_tenant_or_stall", &UtilitySubMeter::sub_tenant_or_stall),
    field("utility_type", &UtilitySubMeter::utility_type),
    field("previous_reading", &UtilitySubMeter::previous_reading),
    field("current_reading", &UtilitySubMeter::current_reading),
    field("tariff_per_unit", &UtilitySubMeter::tariff_per_unit),
    field("standing_service_charge", &UtilitySubMeter::standing_service_charge),
    field("invoice_doc_number", &UtilitySubMeter::invoice_doc_number),
    field("currency", &UtilitySubMeter::currency),
    field("reading_date", &UtilitySubMeter::reading_date),
    field("created_at", &UtilitySubMeter::created_at))
// clang-format on
} // namespace solvanta
