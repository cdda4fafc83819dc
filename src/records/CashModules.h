#pragma once

// Records of the modules that move cash and staff money: drawer movements, petty
// cash, bank deposits, post-dated cheques, advances, claims, payroll
// breakdowns and the fixed-asset register.

#include "RecordFields.h"

#include <QMetaType>

namespace solvanta {

struct LedgerAccount;

// Cash into or out of the register drawer outside a sale, under
// "cash_drawer_movements_" + tenant id. movement_type is "cash_in" (a float
// top-up, the only type that adds to the expected drawer cash), "safe_drop",
// "petty_cash" or "petty_payout". amount is positive; the type gives the
// direction.
struct CashDrawerMovement {
    SOLVANTA_RECORD(CashDrawerMovement)

    QString id;
    QString tenant_id;
    QString ref_number;
    QString movement_type = QStringLiteral("safe_drop");
    double amount = 0;
    QString currency = QStringLiteral("KES");
    QString reason;
    QString staff_name; // who recorded it
    QString created_at;
    // The other side of the books: where the cash went (a safe drop, the
    // expense a payout paid) or came from (a float top-up). Empty on the
    // movements another record books (an advance, a claim, a bank deposit).
    QString account_code;

    // The movement as it changes the expected drawer cash: +amount for
    // "cash_in", -amount for every other type.
    double drawerEffect() const;

    // How a movement typed at the drawer is booked against account 1000: a
    // float top-up comes from its account, a safe drop goes to it, and every
    // other movement out of the drawer is an expense paid from it.
    struct StartingAccount {
        const char *code, *name, *type, *subType;
    };
    // The account a movement of this type starts at: the safe for a drop or a
    // top-up, the petty-cash expenses for a payout.
    static StartingAccount startingAccount(const QString &movementType);
    // Whether the account may be the other side of a movement of this type:
    // a payout's is an expense (or a cost of sales); a drop's another holding
    // of money or the owner; a top-up's those or a lender. Never 1000 itself.
    static bool accountFits(const QString &movementType, const LedgerAccount &account);
};

// clang-format off
SOLVANTA_RECORD_TABLE(CashDrawerMovement,
    field("id", &CashDrawerMovement::id),
    field("tenant_id", &CashDrawerMovement::tenant_id),
    field("ref_number", &CashDrawerMovement::ref_number),
    field("movement_type", &CashDrawerMovement::movement_type),
    field("amount", &CashDrawerMovement::amount),
    field("currency", &CashDrawerMovement::currency),
    field("reason", &CashDrawerMovement::reason),
    field("staff_name", &CashDrawerMovement::staff_name),
    field("created_at", &CashDrawerMovement::created_at),
    field("account_code", &CashDrawerMovement::account_code))
// clang-format on

// One entry of the petty-cash box, under "petty_cash_vouchers_" + tenant id: a
// "voucher_payout" booked as an expense, or an "imprest_replenish" top-up.
struct PettyCashVoucher {
    SOLVANTA_RECORD(PettyCashVoucher)

    QString id;
    QString tenant_id;
    QString voucher_number;
    QString entry_type = QStringLiteral("voucher_payout");
    QString payee_or_source;
    QString expense_account_code = QStringLiteral("6500"); // charged by a payout
    QString description;
    double amount = 0;
    double balance_after = 0; // the box's balance after this entry
    QString expense_ref_number;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(PettyCashVoucher,
    field("id", &PettyCashVoucher::id),
    field("tenant_id", &PettyCashVoucher::tenant_id),
    field("voucher_number", &PettyCashVoucher::voucher_number),
    field("entry_type", &PettyCashVoucher::entry_type),
    field("payee_or_source", &PettyCashVoucher::payee_or_source),
    field("expense_account_code", &PettyCashVoucher::expense_account_code),
    field("description", &PettyCashVoucher::description),
    field("amount", &PettyCashVoucher::amount),
    field("balance_after", &PettyCashVoucher::balance_after),
    field("expense_ref_number", &PettyCashVoucher::expense_ref_number),
    field("journal_number", &PettyCashVoucher::journal_number),
    field("currency", &PettyCashVoucher::currency),
    field("created_at", &PettyCashVoucher::created_at))
// clang-format on

// One deposit of cash and cheques into the business bank account, with its
// journal, under "bank_deposit_slips_" + tenant id.
struct BankDepositSlipRecord {
    SOLVANTA_RECORD(BankDepositSlipRecord)

    QString id;
    QString tenant_id;
    QString deposit_number;
    QString bank_account_code = QStringLiteral("1010");
    QString bank_account_name = QStringLiteral("Business Bank Account");
    QString teller_or_agency_slip_ref; // the bank's own reference
    QString deposited_by;
    double cash_amount = 0;
    double cheque_amount = 0;
    QString notes;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString deposit_date;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(BankDepositSlipRecord,
    field("id", &BankDepositSlipRecord::id),
    field("tenant_id", &BankDepositSlipRecord::tenant_id),
    field("deposit_number", &BankDepositSlipRecord::deposit_number),
    field("bank_account_code", &BankDepositSlipRecord::bank_account_code),
    field("bank_account_name", &BankDepositSlipRecord::bank_account_name),
    field("teller_or_agency_slip_ref", &BankDepositSlipRecord::teller_or_agency_slip_ref),
    field("deposited_by", &BankDepositSlipRecord::deposited_by),
    field("cash_amount", &BankDepositSlipRecord::cash_amount),
    field("cheque_amount", &BankDepositSlipRecord::cheque_amount),
    field("notes", &BankDepositSlipRecord::notes),
    field("journal_number", &BankDepositSlipRecord::journal_number),
    field("currency", &BankDepositSlipRecord::currency),
    field("deposit_date", &BankDepositSlipRecord::deposit_date),
    field("created_at", &BankDepositSlipRecord::created_at))
// clang-format on

// A post-dated cheque received from a customer or given to a supplier until it
// clears or bounces, under "post_dated_cheques_" + tenant id. direction is
// "incoming_customer" or "outgoing_supplier"; status "pending", "cleared" or
// "bounced".
struct PostDatedCheque {
    SOLVANTA_RECORD(PostDatedCheque)

    QString id;
    QString tenant_id;
    QString pdc_number;
    QString direction = QStringLiteral("incoming_customer");
    QString party_id;
    QString party_name;
    QString party_phone;
    QString bank_name;
    QString cheque_number;
    QString maturity_date;
    double amount = 0;
    double bounce_fee = 0; // bank charge for a dishonoured cheque
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("pending");
    QString linked_doc_number; // booked when the cheque cleared
    // The invoice (a customer's cheque) or bill (a supplier's) the cheque
    // pays, named when it is logged; blank for a cheque that pays no debt on
    // record.
    QString paid_doc_number;
    QString notes;
    QString created_at;
    QString updated_at; // last change of status
};

// clang-format off
SOLVANTA_RECORD_TABLE(PostDatedCheque,
    field("id", &PostDatedCheque::id),
    field("tenant_id", &PostDatedCheque::tenant_id),
    field("pdc_number", &PostDatedCheque::pdc_number),
    field("direction", &PostDatedCheque::direction),
    field("party_id", &PostDatedCheque::party_id),
    field("party_name", &PostDatedCheque::party_name),
    field("party_phone", &PostDatedCheque::party_phone),
    field("bank_name", &PostDatedCheque::bank_name),
    field("cheque_number", &PostDatedCheque::cheque_number),
    field("maturity_date", &PostDatedCheque::maturity_date),
    field("amount", &PostDatedCheque::amount),
    field("bounce_fee", &PostDatedCheque::bounce_fee),
    field("currency", &PostDatedCheque::currency),
    field("status", &PostDatedCheque::status),
    field("linked_doc_number", &PostDatedCheque::linked_doc_number),
    field("paid_doc_number", &PostDatedCheque::paid_doc_number),
    field("notes", &PostDatedCheque::notes),
    field("created_at", &PostDatedCheque::created_at),
    field("updated_at", &PostDatedCheque::updated_at))
// clang-format on

// A salary advance or staff loan repaid by payroll deductions, under
// "staff_advances_" + tenant id. advance_type is "salary_advance" or
// "staff_loan"; status "active" until the principal is recovered, then
// "settled".
struct StaffAdvance {
    SOLVANTA_RECORD(StaffAdvance)

    QString id;
    QString tenant_id;
    QString advance_number;
    QString staff_id;
    QString staff_name;
    QString advance_type = QStringLiteral("salary_advance");
    double principal_amount = 0;
    double monthly_installment = 0; // deducted per payroll run
    double amount_recovered = 0;
    QString currency = QStringLiteral("KES");
    QString payment_method = QStringLiteral("M-Pesa");
    QString status = QStringLiteral("active");
    QString notes;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StaffAdvance,
    field("id", &StaffAdvance::id),
    field("tenant_id", &StaffAdvance::tenant_id),
    field("advance_number", &StaffAdvance::advance_number),
    field("staff_id", &StaffAdvance::staff_id),
    field("staff_name", &StaffAdvance::staff_name),
    field("advance_type", &StaffAdvance::advance_type),
    field("principal_amount", &StaffAdvance::principal_amount),
    field("monthly_installment", &StaffAdvance::monthly_installment),
    field("amount_recovered", &StaffAdvance::amount_recovered),
    field("currency", &StaffAdvance::currency),
    field("payment_method", &StaffAdvance::payment_method),
    field("status", &StaffAdvance::status),
    field("notes", &StaffAdvance::notes),
    field("created_at", &StaffAdvance::created_at))
// clang-format on

// An expense a staff member paid and claims back, under "staff_expense_claims_"
// + tenant id; status "submitted" until paid, then "reimbursed".
struct StaffExpenseClaim {
    SOLVANTA_RECORD(StaffExpenseClaim)

    QString id;
    QString tenant_id;
    QString claim_number;
    QString staff_id;
    QString staff_name;
    QString category = QStringLiteral("Fuel & Field Transport");
    QString expense_account_code = QStringLiteral("6300"); // charged when paid
    double amount = 0;
    QString receipt_ref;
    QString notes;
    QString status = QStringLiteral("submitted");
    QString payment_method;
    QString expense_ref_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
    QString reimbursed_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StaffExpenseClaim,
    field("id", &StaffExpenseClaim::id),
    field("tenant_id", &StaffExpenseClaim::tenant_id),
    field("claim_number", &StaffExpenseClaim::claim_number),
    field("staff_id", &StaffExpenseClaim::staff_id),
    field("staff_name", &StaffExpenseClaim::staff_name),
    field("category", &StaffExpenseClaim::category),
    field("expense_account_code", &StaffExpenseClaim::expense_account_code),
    field("amount", &StaffExpenseClaim::amount),
    field("receipt_ref", &StaffExpenseClaim::receipt_ref),
    field("notes", &StaffExpenseClaim::notes),
    field("status", &StaffExpenseClaim::status),
    field("payment_method", &StaffExpenseClaim::payment_method),
    field("expense_ref_number", &StaffExpenseClaim::expense_ref_number),
    field("currency", &StaffExpenseClaim::currency),
    field("created_at", &StaffExpenseClaim::created_at),
    field("reimbursed_at", &StaffExpenseClaim::reimbursed_at))
// clang-format on

// The statutory figures of one payroll payment, kept in the object under
// "payroll_statutory_meta_" + tenant id keyed by the payment id. regime is
// "KE_STATUTORY", "FLAT_10" or "NONE".
struct StatutoryPayrollBreakdown {
    SOLVANTA_RECORD(StatutoryPayrollBreakdown)

    QString regime = QStringLiteral("KE_STATUTORY");
    double basic_salary = 0;
    double allowances = 0;
    double gross_pay = 0;
    double nssf_employee = 0;
    double shif_employee = 0;
    double housing_levy_employee = 0;
    double taxable_pay = 0;
    double paye_net = 0; // income tax after relief
    double manual_deductions = 0;
    double total_deductions = 0;
    double net_pay = 0;
    double employer_contribution = 0;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StatutoryPayrollBreakdown,
    field("regime", &StatutoryPayrollBreakdown::regime),
    field("basic_salary", &StatutoryPayrollBreakdown::basic_salary),
    field("allowances", &StatutoryPayrollBreakdown::allowances),
    field("gross_pay", &StatutoryPayrollBreakdown::gross_pay),
    field("nssf_employee", &StatutoryPayrollBreakdown::nssf_employee),
    field("shif_employee", &StatutoryPayrollBreakdown::shif_employee),
    field("housing_levy_employee", &StatutoryPayrollBreakdown::housing_levy_employee),
    field("taxable_pay", &StatutoryPayrollBreakdown::taxable_pay),
    field("paye_net", &StatutoryPayrollBreakdown::paye_net),
    field("manual_deductions", &StatutoryPayrollBreakdown::manual_deductions),
    field("total_deductions", &StatutoryPayrollBreakdown::total_deductions),
    field("net_pay", &StatutoryPayrollBreakdown::net_pay),
    field("employer_contribution", &StatutoryPayrollBreakdown::employer_contribution))
// clang-format on

// One asset of the fixed-asset register, under "fixed_assets_" + tenant id.
// method is "straight_line" (equal monthly amounts over the useful life) or
// "reducing_balance" (annual_rate_percent of the remaining value a year).
struct FixedAsset {
    SOLVANTA_RECORD(FixedAsset)

    QString id;
    QString tenant_id;
    QString asset_code;
    QString name;
    QString category = QStringLiteral("Equipment");
    QString serial_number;
    QString purchase_date;
    double purchase_cost = 0;
    double salvage_value = 0; // left at the end of the useful life
    int useful_life_months = 60;
    QString method = QStringLiteral("straight_line");
    double annual_rate_percent = 25;
    double accumulated_depreciation = 0;
    QString last_depreciated_ym; // "yyyy-MM" of the last run
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("active");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(FixedAsset,
    field("id", &FixedAsset::id),
    field("tenant_id", &FixedAsset::tenant_id),
    field("asset_code", &FixedAsset::asset_code),
    field("name", &FixedAsset::name),
    field("category", &FixedAsset::category),
    field("serial_number", &FixedAsset::serial_number),
    field("purchase_date", &FixedAsset::purchase_date),
    field("purchase_cost", &FixedAsset::purchase_cost),
    field("salvage_value", &FixedAsset::salvage_value),
    field("useful_life_months", &FixedAsset::useful_life_months).atLeast(1),
    field("method", &FixedAsset::method),
    field("annual_rate_percent", &FixedAsset::annual_rate_percent),
    field("accumulated_depreciation", &FixedAsset::accumulated_depreciation),
    field("last_depreciated_ym", &FixedAsset::last_depreciated_ym),
    field("currency", &FixedAsset::currency),
    field("status", &FixedAsset::status),
    field("created_at", &FixedAsset::created_at))
// clang-format on
} // namespace solvanta

// The accounting page passes these through queued slot connections.
Q_DECLARE_METATYPE(solvanta::BankDepositSlipRecord)
