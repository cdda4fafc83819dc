#pragma once

// The till's service desks: layaway plans, repair job cards and recurring
// invoices, each kept as one JSON array per tenant in the settings store.
// Their lines are document lines in the document line JSON form.

#include "Documents.h"

namespace solvanta {

// One deposit or instalment on a layaway plan.
struct LayawayPayment {
    SOLVANTA_RECORD(LayawayPayment)

    QString id;
    double amount = 0;
    QString method = QStringLiteral("M-Pesa");
    QString reference;
    QString paid_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(LayawayPayment,
    field("id", &LayawayPayment::id),
    field("amount", &LayawayPayment::amount),
    field("method", &LayawayPayment::method),
    field("reference", &LayawayPayment::reference),
    field("paid_at", &LayawayPayment::paid_at))
// clang-format on

// An instalment plan under "layaway_plans_" + tenant id: a deposit, then
// instalments until the total is paid. status is "active", "completed" once
// paid up, or "cancelled".
struct LayawayPlan {
    SOLVANTA_RECORD(LayawayPlan)

    QString id;
    QString tenant_id;
    QString plan_number;
    QString customer_id;
    QString customer_name;
    QString customer_phone;
    QString currency = QStringLiteral("KES");
    double total_amount = 0;
    double amount_paid = 0;
    QString status = QStringLiteral("active");
    QString due_date;
    QString completed_doc_number; // the document issued on completion
    QString notes;
    QString created_at;
    QString updated_at;
    QList<DocumentLineItem> items;
    QList<LayawayPayment> payments;
    // True for a plan whose payments are held for the customer and whose
    // goods stand reserved at cost until they are handed over, when the plan
    // is sold; false for a plan an earlier build booked each payment of as a
    // sale.
    bool held_until_handover = false;
    double reserved_cost = 0; // what the reserved goods cost when taken off the shelf

    // What is still owed: nothing on a completed or cancelled plan.
    double balanceDue() const;
};

// clang-format off
SOLVANTA_RECORD_TABLE(LayawayPlan,
    field("id", &LayawayPlan::id),
    field("tenant_id", &LayawayPlan::tenant_id),
    field("plan_number", &LayawayPlan::plan_number),
    field("customer_id", &LayawayPlan::customer_id),
    field("customer_name", &LayawayPlan::customer_name),
    field("customer_phone", &LayawayPlan::customer_phone),
    field("currency", &LayawayPlan::currency),
    field("total_amount", &LayawayPlan::total_amount),
    field("amount_paid", &LayawayPlan::amount_paid),
    field("status", &LayawayPlan::status),
    field("due_date", &LayawayPlan::due_date),
    field("completed_doc_number", &LayawayPlan::completed_doc_number),
    field("notes", &LayawayPlan::notes),
    field("created_at", &LayawayPlan::created_at),
    field("updated_at", &LayawayPlan::updated_at),
    field("items", &LayawayPlan::items).nonObjectsAsDefaults(),
    field("payments", &LayawayPlan::payments).nonObjectsAsDefaults(),
    field("held_until_handover", &LayawayPlan::held_until_handover),
    field("reserved_cost", &LayawayPlan::reserved_cost))
// clang-format on

// A repair or service job on a customer's item or vehicle, under
// "service_job_cards_" + tenant id. status starts "received" and ends
// "collected" once invoiced and handed back.
struct ServiceJobCard {
    SOLVANTA_RECORD(ServiceJobCard)

    QString id;
    QString tenant_id;
    QString job_number;
    QString customer_name;
    QString customer_phone;
    QString asset_description;
    QString serial_or_plate;
    QString reported_fault;
    QString diagnosis_notes;
    QString technician_name;
    QString status = QStringLiteral("received");
    QString currency = QStringLiteral("KES");
    double labour_charge = 0;
    double deposit_paid = 0;
    QString invoice_doc_number;
    QString promised_date;
    QString created_at;
    QString updated_at;
    QList<DocumentLineItem> parts_used;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ServiceJobCard,
    field("id", &ServiceJobCard::id),
    field("tenant_id", &ServiceJobCard::tenant_id),
    field("job_number", &ServiceJobCard::job_number),
    field("customer_name", &ServiceJobCard::customer_name),
    field("customer_phone", &ServiceJobCard::customer_phone),
    field("asset_description", &ServiceJobCard::asset_description),
    field("serial_or_plate", &ServiceJobCard::serial_or_plate),
    field("reported_fault", &ServiceJobCard::reported_fault),
    field("diagnosis_notes", &ServiceJobCard::diagnosis_notes),
    field("technician_name", &ServiceJobCard::technician_name),
    field("status", &ServiceJobCard::status),
    field("currency", &ServiceJobCard::currency),
    field("labour_charge", &ServiceJobCard::labour_charge),
    field("deposit_paid", &ServiceJobCard::deposit_paid),
    field("invoice_doc_number", &ServiceJobCard::invoice_doc_number),
    field("promised_date", &ServiceJobCard::promised_date),
    field("created_at", &ServiceJobCard::created_at),
    field("updated_at", &ServiceJobCard::updated_at),
    field("parts_used", &ServiceJobCard::parts_used).nonObjectsAsDefaults())
// clang-format on

// A customer's recurring invoice under "recurring_schedules_" + tenant id.
// frequency is "monthly", "weekly", "quarterly" or "annual".
struct RecurringSchedule {
    SOLVANTA_RECORD(RecurringSchedule)

    QString id;
    QString tenant_id;
    QString schedule_number;
    QString customer_name;
    QString customer_phone;
    QString customer_email;
    // The client's customer record when one was picked from the list; empty
    // for a client typed in, and in schedules stored before it was kept
    // (a missing key reads as empty).
    QString customer_id;
    QString frequency = QStringLiteral("monthly");
    QString next_run_date; // "yyyy-MM-dd"
    QString currency = QStringLiteral("KES");
    QString notes;
    bool is_active = true;
    QString last_generated_doc_number;
    int generated_count = 0;
    QString created_at;
    QList<DocumentLineItem> items;
};

// clang-format off
SOLVANTA_RECORD_TABLE(RecurringSchedule,
    field("id", &RecurringSchedule::id),
    field("tenant_id", &RecurringSchedule::tenant_id),
    field("schedule_number", &RecurringSchedule::schedule_number),
    field("customer_name", &RecurringSchedule::customer_name),
    field("customer_phone", &RecurringSchedule::customer_phone),
    field("customer_email", &RecurringSchedule::customer_email),
    field("customer_id", &RecurringSchedule::customer_id),
    field("frequency", &RecurringSchedule::frequency),
    field("next_run_date", &RecurringSchedule::next_run_date),
    field("currency", &RecurringSchedule::currency),
    field("notes", &RecurringSchedule::notes),
    field("is_active", &RecurringSchedule::is_active),
    field("last_generated_doc_number", &RecurringSchedule::last_generated_doc_number),
    field("generated_count", &RecurringSchedule::generated_count),
    field("created_at", &RecurringSchedule::created_at),
    field("items", &RecurringSchedule::items).nonObjectsAsDefaults())
// clang-format on

// One ready-to-send reminder: "deni_invoice" for an open invoice,
// "lipa_pole_pole" for an open plan.
struct DebtReminder {
    QString kind;
    QString reference;
    QString customer_name;
    QString customer_phone;
    QString currency = QStringLiteral("KES");
    double balance = 0;
    QString due_date;
    QString message;
};

} // namespace solvanta
