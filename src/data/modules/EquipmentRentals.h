// Equipment hired out against a deposit ("equipment_rentals_" + tenant id):
// check-out takes the units out of stock and receipts hire and deposit (the
// deposit held for the hirer); check-in counts overdue days, receipts the
// late fees and damage the deposit pays, hands the rest of it back on a cash
// credit note and puts back what was taken out. The units out stay the
// shop's: their cost moves from the shelf (1200) to equipment out on hire
// (1220) at check-out and back at check-in. Each step commits whole.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kEquipmentRentalsPrefix[] = "equipment_rentals_";

class EquipmentRentals {
public:
    EquipmentRentals(const DataContext &ctx, ModuleStore &moduleStore);
    std::vector<EquipmentRental> loadEquipmentRentals(const QString &tenantId);
    // Stores a new rental (RNT-nnnn) with its paid receipt.
    bool checkOutEquipmentRental(const QString &tenantId, EquipmentRental &rental,
                                 const QString &paymentMethod, FinancialDocument *receipt = nullptr,
                                 QString *error = nullptr);
    // Checks a rental back in on `returnDate` ("yyyy-MM-dd"; empty: today).
    // What is left of the deposit goes back by `refundMethod`; empty: by the
    // tender the check-out receipt took it in (cash when that is unknown).
    bool returnEquipmentRental(const QString &tenantId, const EquipmentRental &rental,
                               const QString &returnDate, EquipmentRental *updated = nullptr,
                               QString *error = nullptr, double damageDeduction = 0,
                               const QString &refundMethod = QString());

private:
    // The journal that moves the units' cost off the shelf onto hire, or back.
    bool moveHiredCost(WriteScope &scope, const QString &tenant, const EquipmentRental &r, bool back,
                       QString *error);

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
