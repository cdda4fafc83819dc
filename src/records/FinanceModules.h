#pragma once

// Records of the finance modules: statutory remittances, shift cash counts,
// foreign-currency bills, deferred revenue, insurance split claims and business
// loans.

#include "RecordFields.h"

namespace solvanta {

// The payment, for one payroll month, of the statutory deductions withheld and
// the employer's contributions, under "statutory_remittances_" + tenant id.
struct StatutoryRemittance {
    SOLVANTA_RECORD(StatutoryRemittance)

    QString id;
    QString tenant_id;
    QString voucher_number;
    QString year_month; // "yyyy-MM"
    QString kra_prn_ref;
    QString nssf_slip_ref;
    QString shif_slip_ref;
    double total_employee_withheld = 0;
    double total_employer_contribution = 0;
    double total_remitted = 0;
    QString payment_method = QStringLiteral("Bank Transfer");
    QString expense_ref_number;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString paid_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StatutoryRemittance,
    field("id", &StatutoryRemittance::id),
    field("tenant_id", &StatutoryRemittance::tenant_id),
    field("voucher_number", &StatutoryRemittance::voucher_number),
    field("year_month", &StatutoryRemittance::year_month),
    field("kra_prn_ref", &StatutoryRemittance::kra_prn_ref),
    field("nssf_slip_ref", &StatutoryRemittance::nssf_slip_ref),
    field("shif_slip_ref", &StatutoryRemittance::shif_slip_ref),
    field("total_employee_withheld", &StatutoryRemittance::total_employee_withheld),
    field("total_employer_contribution", &StatutoryRemittance::total_employer_contribution),
    field("total_remitted", &StatutoryRemittance::total_remitted),
    field("payment_method", &StatutoryRemittance::payment_method),
    field("expense_ref_number", &StatutoryRemittance::expense_ref_number),
    field("journal_number", &StatutoryRemittance::journal_number),
    field("currency", &StatutoryRemittance::currency),
    field("paid_at", &StatutoryRemittance::paid_at))
// clang-format on

// A cashier's end-of-shift count of the drawer by note and coin, under
// "shift_cash_counts_" + tenant id.
struct ShiftCashCount {
    SOLVANTA_RECORD(ShiftCashCount)

    QString id;
    QString tenant_id;
    QString count_number;
    QString cashier_name;
    QString supervisor_name;
    int n1000 = 0;
    int n500 = 0;
    int n200 = 0;
    int n100 = 0;
    int n50 = 0;
    int c40 = 0;
    int c20 = 0;
    int c10 = 0;
    int c5 = 0;
    int c1 = 0;
    double system_expected_cash = 0;
    QString notes;
    QString currency = QStringLiteral("KES");
    QString created_at;

    // The cash counted, note and coin by face value.
    double countedCash() const;
    // Counted less expected: above 0 is over, below 0 short.
    double variance() const;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ShiftCashCount,
    field("id", &ShiftCashCount::id),
    field("tenant_id", &ShiftCashCount::tenant_id),
    field("count_number", &ShiftCashCount::count_number),
    field("cashier_name", &ShiftCashCount::cashier_name),
    field("supervisor_name", &ShiftCashCount::supervisor_name),
    field("n1000", &ShiftCashCount::n1000),
    field("n500", &ShiftCashCount::n500),
    field("n200", &ShiftCashCount::n200),
    field("n100", &ShiftCashCount::n100),
    field("n50", &ShiftCashCount::n50),
    field("c40", &ShiftCashCount::c40),
    field("c20", &ShiftCashCount::c20),
    field("c10", &ShiftCashCount::c10),
    field("c5", &ShiftCashCount::c5),
    field("c1", &ShiftCashCount::c1),
    field("system_expected_cash", &ShiftCashCount::system_expected_cash),
    field("notes", &ShiftCashCount::notes),
    field("currency", &ShiftCashCount::currency),
    field("created_at", &ShiftCashCount::created_at))
// clang-format on

// A supplier bill in a foreign currency, booked at one spot rate and settled at
// another, under "foreign_vendor_bills_" + tenant id; status "open_payable"
// until settled ("settled"). Rates are base-currency units per foreign unit.
struct ForeignVendorBill {
    SOLVANTA_RECORD(ForeignVendorBill)

    QString id;
    QString tenant_id;
    QString ref_number;
    QString supplier_name;
    QString foreign_currency = QStringLiteral("USD");
    double foreign_amount = 0;
    double booking_spot_rate = 129.0;
    double settlement_spot_rate = 129.0;
    QString base_currency = QStringLiteral("KES");
    QString status = QStringLiteral("open_payable");
    QString booking_journal_number;
    QString settlement_journal_number;
    QString created_at;
    QString settled_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ForeignVendorBill,
    field("id", &ForeignVendorBill::id),
    field("tenant_id", &ForeignVendorBill::tenant_id),
    field("ref_number", &ForeignVendorBill::ref_number),
    field("supplier_name", &ForeignVendorBill::supplier_name),
    field("foreign_currency", &ForeignVendorBill::foreign_currency),
    field("foreign_amount", &ForeignVendorBill::foreign_amount),
    field("booking_spot_rate", &ForeignVendorBill::booking_spot_rate),
    field("settlement_spot_rate", &ForeignVendorBill::settlement_spot_rate),
    field("base_currency", &ForeignVendorBill::base_currency),
    field("status", &ForeignVendorBill::status),
    field("booking_journal_number", &ForeignVendorBill::booking_journal_number),
    field("settlement_journal_number", &ForeignVendorBill::settlement_journal_number),
    field("created_at", &ForeignVendorBill::created_at),
    field("settled_at", &ForeignVendorBill::settled_at))
// clang-format on

// A retainer paid in advance and recognised as income month by month, under
// "deferred_revenue_schedules_" + tenant id; status "active" or
// "fully_recognized".
struct DeferredRevenueSchedule {
    SOLVANTA_RECORD(DeferredRevenueSchedule)

    QString id;
    QString tenant_id;
    QString schedule_number;
    QString customer_name;
    QString retainer_description;
    double total_retainer_amount = 0;
    int term_months = 12;
    int recognized_months = 0;
    double recognized_amount = 0;
    QString payment_method = QStringLiteral("Bank Transfer");
    QString start_date;
    QString receipt_doc_number;
    QString last_recognized_journal_number;
    QString status = QStringLiteral("active");
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(DeferredRevenueSchedule,
    field("id", &DeferredRevenueSchedule::id),
    field("tenant_id", &DeferredRevenueSchedule::tenant_id),
    field("schedule_number", &DeferredRevenueSchedule::schedule_number),
    field("customer_name", &DeferredRevenueSchedule::customer_name),
    field("retainer_description", &DeferredRevenueSchedule::retainer_description),
    field("total_retainer_amount", &DeferredRevenueSchedule::total_retainer_amount),
    field("term_months", &DeferredRevenueSchedule::term_months),
    field("recognized_months", &DeferredRevenueSchedule::recognized_months),
    field("recognized_amount", &DeferredRevenueSchedule::recognized_amount),
    field("payment_method", &DeferredRevenueSchedule::payment_method),
    field("start_date", &DeferredRevenueSchedule::start_date),
    field("receipt_doc_number", &DeferredRevenueSchedule::receipt_doc_number),
    field("last_recognized_journal_number", &DeferredRevenueSchedule::last_recognized_journal_number),
    field("status", &DeferredRevenueSchedule::status),
    field("currency", &DeferredRevenueSchedule::currency),
    field("created_at", &DeferredRevenueSchedule::created_at))
// clang-format on

// A bill split between the client's co-pay, receipted at once, and the rest
// invoiced to an insurer or scheme, under "insurance_split_claims_" + tenant
// id; status "submitted" until the insurer pays ("settled"). A new claim names
// no insurer; one read without the key is billed to "SHA".
struct InsuranceSplitClaim {
    SOLVANTA_RECORD(InsuranceSplitClaim)

    QString id;
    QString tenant_id;
    QString claim_number;
    QString patient_or_client_name;
    QString member_policy_number;
    QString insurer_panel_name;
    QString service_summary;
    double gross_bill_amount = 0;
    double client_copay_amount = 0;
    QString copay_payment_method = QStringLiteral("M-Pesa");
    QString copay_receipt_number;
    QString panel_invoice_id;
    QString panel_invoice_number;
    QString status = QStringLiteral("submitted");
    QString settled_at;
    QString settlement_ref;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(InsuranceSplitClaim,
    field("id", &InsuranceSplitClaim::id),
    field("tenant_id", &InsuranceSplitClaim::tenant_id),
    field("claim_number", &InsuranceSplitClaim::claim_number),
    field("patient_or_client_name", &InsuranceSplitClaim::patient_or_client_name),
    field("member_policy_number", &InsuranceSplitClaim::member_policy_number),
    field("insurer_panel_name", &InsuranceSplitClaim::insurer_panel_name).readDefault("SHA"),
    field("service_summary", &InsuranceSplitClaim::service_summary),
    field("gross_bill_amount", &InsuranceSplitClaim::gross_bill_amount),
    field("client_copay_amount", &InsuranceSplitClaim::client_copay_amount),
    field("copay_payment_method", &InsuranceSplitClaim::copay_payment_method),
    field("copay_receipt_number", &InsuranceSplitClaim::copay_receipt_number),
    field("panel_invoice_id", &InsuranceSplitClaim::panel_invoice_id),
    field("panel_invoice_number", &InsuranceSplitClaim::panel_invoice_number),
    field("status", &InsuranceSplitClaim::status),
    field("settled_at", &InsuranceSplitClaim::settled_at),
    field("settlement_ref", &InsuranceSplitClaim::settlement_ref),
    field("currency", &InsuranceSplitClaim::currency),
    field("created_at", &InsuranceSplitClaim::created_at))
// clang-format on

// A loan taken by the business and repaid in monthly instalments, under
// "business_loan_facilities_" + tenant id; status "active" or "repaid".
struct BusinessLoanFacility {
    SOLVANTA_RECORD(BusinessLoanFacility)

    QString id;
    QString tenant_id;
    QString loan_number;
    QString lender_name;
    QString facility_purpose;
    double principal_amount = 0;
    double annual_interest_rate_percent = 16.0;
    int tenor_months = 24;
    int installments_paid = 0;
    double principal_repaid_to_date = 0;
    double interest_paid_to_date = 0;
    QString disbursement_method = QStringLiteral("Bank Transfer");
    QString start_date;
    QString status = QStringLiteral("active");
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(BusinessLoanFacility,
    field("id", &BusinessLoanFacility::id),
    field("tenant_id", &BusinessLoanFacility::tenant_id),
    field("loan_number", &BusinessLoanFacility::loan_number),
    field("lender_name", &BusinessLoanFacility::lender_name),
    field("facility_purpose", &BusinessLoanFacility::facility_purpose),
    field("principal_amount", &BusinessLoanFacility::principal_amount),
    field("annual_interest_rate_percent", &BusinessLoanFacility::annual_interest_rate_percent),
    field("tenor_months", &BusinessLoanFacility::tenor_months),
    field("installments_paid", &BusinessLoanFacility::installments_paid),
    field("principal_repaid_to_date", &BusinessLoanFacility::principal_repaid_to_date),
    field("interest_paid_to_date", &BusinessLoanFacility::interest_paid_to_date),
    field("disbursement_method", &BusinessLoanFacility::disbursement_method),
    field("start_date", &BusinessLoanFacility::start_date),
    field("status", &BusinessLoanFacility::status),
    field("currency", &BusinessLoanFacility::currency),
    field("created_at", &BusinessLoanFacility::created_at))
// clang-format on
// A month's statutory totals over its payroll payments; computed, never stored.
struct StatutoryRemittanceSummary {
    QString period;
    int staff_count = 0;
    double gross_total = 0;
    double paye_total = 0;
    double nssf_employee_total = 0;
    double nssf_employer_total = 0;
    double shif_total = 0;
    double housing_levy_employee_total = 0;
    double housing_levy_employer_total = 0;
    // What a remittance of the month books, each to the cent: withheld from
    // staff, the employer's match, and the two together (the total due).
    double employee_withheld_total = 0;
    double employer_contribution_total = 0;
    double total_due = 0;
    QString currency = QStringLiteral("KES");
};

} // namespace solvanta
