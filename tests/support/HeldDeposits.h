// A customer's deposit taken on each record that holds money until a sale
// draws it: a layaway plan (the shop's smartphone reserved), a booked
// appointment and a plot sale, all for Mama Njeri.
#pragma once

#include "data/VaultDatabase.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "records/industry/LandSubdivisionPlotSale.h"

#include <QString>

namespace solvanta::test {

// `kind` is "layaway", "appointment" or "plot"; the record's id, empty when
// it could not be made (the reason in *error).
inline QString holdDeposit(VaultDatabase &v, const QString &tenant, const QString &kind, const QString &tender,
                           double deposit, QString *error = nullptr)
{
    if (kind == QLatin1String("layaway")) {
        LayawayPlan plan;
        plan.customer_name = QStringLiteral("Mama Njeri");
        plan.customer_phone = QStringLiteral("0712000111");
        DocumentLineItem line;
        line.item_id = QStringLiteral("stock-phone");
        line.name = QStringLiteral("Smartphone X");
        line.qty = 1;
        line.unit_price = 25000;
        line.tax_rate = 0;
        plan.items = {line};
        return v.createLayawayPlan(tenant, plan, tender, QString(), deposit, error) ? plan.id : QString();
    }
    if (kind == QLatin1String("appointment")) {
        ServiceAppointment a;
        a.customer_name = QStringLiteral("Mama Njeri");
        a.customer_phone = QStringLiteral("0712000111");
        a.service_title = QStringLiteral("Bridal braids");
        a.service_price = 8000;
        a.deposit_paid = deposit;
        a.deposit_method = tender;
        return v.saveServiceAppointment(tenant, a, error) ? a.id : QString();
    }
    LandSubdivisionPlotSale sale;
    sale.buyer_full_name_and_id = QStringLiteral("Mama Njeri");
    sale.project_and_plot_beacon_ref = QStringLiteral("Plot 42");
    sale.agreed_plot_price = 850000;
    sale.amount_paid_to_date = deposit;
    return v.openLandSubdivisionPlotSale(tenant, sale, tender, nullptr, error) ? sale.id : QString();
}

} // namespace solvanta::test
