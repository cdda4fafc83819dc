// Payroll payments (`payroll_payments`): one staff member's pay for one month,
// the amounts kept only inside one encrypted payload.
#pragma once

#include "data/store/DataContext.h"
#include "records/RecordFields.h"
#include "records/StaffActivity.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class PayrollTable;

class Payroll {
public:
    explicit Payroll(const DataContext &ctx);
    // Latest pay_period first.
    std::vector<PayrollPayment> listPayrollPayments(const QString &tenantId);
    // Insert, or on an existing id replace only the amounts, status and
    // paid_at. The payment row and its outbox row commit together or not at
    // all. The caller sets the id.
    bool savePayrollPayment(const PayrollPayment &payment, bool enqueue, QString *error = nullptr);

private:
    VaultCore &m_core;
    PayrollTable &m_payroll;
};

} // namespace solvanta
