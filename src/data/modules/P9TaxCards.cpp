// The annual P9A card of one team member, read from the same payments and
// breakdowns as the month's remittance summary, so the card and the
// remittances agree to the cent.
#include "data/modules/StatutoryRemittances.h"

namespace solvanta {

P9TaxCard StatutoryRemittances::computeP9TaxCard(const QString &tenantId, const QString &staffMemberId,
                                                 const QString &year)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    P9TaxCard card;
    card.staff_member_id = staffMemberId;
    card.year = year.trimmed();
    if (staffMemberId.isEmpty()) return card;
    const StoredCollection meta = m_store.readCollectionMap(kPayrollStatutoryMetaPrefix, tenant,
                                                                kPayrollStatutoryMetaLabel);
    for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenant)) {
        if (p.staff_member_id != staffMemberId || !p.pay_period.startsWith(card.year)) continue;
        const StatutoryPayrollBreakdown b = storedBreakdown(meta, p);
        P9TaxCardLine line;
        line.pay_period = p.pay_period;
        line.gross_pay = b.gross_pay;
        line.nssf_employee = b.nssf_employee;
        line.shif_employee = b.shif_employee;
        line.housing_levy_employee = b.housing_levy_employee;
        line.paye_net = b.paye_net;
        card.totals.gross_pay += line.gross_pay;
        card.totals.nssf_employee += line.nssf_employee;
        card.totals.shif_employee += line.shif_employee;
        card.totals.housing_levy_employee += line.housing_levy_employee;
        card.totals.paye_net += line.paye_net;
        card.months.push_back(line);
    }
    return card;
}

} // namespace solvanta
