// Payroll payments (`payroll_payments`): one staff member's pay for one month,
// the amounts kept only inside one encrypted payload.
#pragma once

#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

struct PayrollPayment {
    SOLVANTA_RECORD(PayrollPayment)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString pay_period; // "yyyy-MM"
    double basic_salary = 0;
    double allowances = 0;
    double deductions = 0;
    double net_pay = 0;
    QString status = QStringLiteral("draft"); // or "paid"
    QString paid_at;                          // UTC ISO 8601; empty while not paid
};

SOLVANTA_RECORD_FIELDS(PayrollPayment,
    field("id", &PayrollPayment::id),
    field("tenant_id", &PayrollPayment::tenant_id),
    field("staff_member_id", &PayrollPayment::staff_member_id),
    field("staff_name", &PayrollPayment::staff_name),
    field("pay_period", &PayrollPayment::pay_period),
    field("basic_salary", &PayrollPayment::basic_salary),
    field("allowances", &PayrollPayment::allowances),
    field("deductions", &PayrollPayment::deductions),
    field("net_pay", &PayrollPayment::net_pay),
    field("status", &PayrollPayment::status),
    field("paid_at", &PayrollPayment::paid_at))

class Payroll : public virtual VaultCore {
public:
    // Latest pay_period first.
    std::vector<PayrollPayment> listPayrollPayments(const QString &tenantId);
    // Insert, or on an existing id replace only the amounts, status and
    // paid_at. The payment row and its outbox row commit together or not at
    // all. The caller sets the id.
    bool savePayrollPayment(const PayrollPayment &payment, bool enqueue, QString *error = nullptr);
};

} // namespace solvanta
