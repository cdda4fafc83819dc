// A plot sale called off before its title is transferred: the plot is no
// longer the buyer's, and what the buyer paid (the deposit and every
// instalment, held for them until the transfer) is refunded by the tenders
// it came by or kept as a forfeit (HeldMoney), in the same write as the
// sale's new status "cancelled".
#pragma once

#include "data/accounts/HeldMoney.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"

namespace solvanta {

inline constexpr char kPlotSaleCancelled[] = "cancelled";

class LandPlotCancellations {
public:
    LandPlotCancellations(const DataContext &ctx, ModuleStore &modules, HeldMoney &heldMoney);
    bool cancelLandPlotSale(const QString &tenantId, const QString &saleId, const QString &heldMoney,
                            FinancialDocument *refund = nullptr, QString *error = nullptr);

private:
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_modules;
    HeldMoney &m_heldMoney;
};

} // namespace solvanta
