// Two registers that bill as they record: the fleet log ("fleet_vehicle_logs_"
// + tenant id), whose every entry is booked as a paid expense, and the utility
// sub-meter readings ("utility_sub_meters_" + tenant id), whose every reading
// issues its sub-tenant's invoice. The entry and what it books commit together.
#pragma once

#include "data/documents/Documents.h"
#include "data/ledger/ExpenseBills.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kFleetVehicleLogsPrefix[] = "fleet_vehicle_logs_";
inline constexpr char kUtilitySubMetersPrefix[] = "utility_sub_meters_";

class MeteredCosts {
public:
    MeteredCosts(const DataContext &ctx, Documents &documents, ExpenseBills &expenseBills);
    std::vector<FleetVehicleLog> loadFleetVehicleLogs(const QString &tenantId);
    // Always a new entry, FLT-nnnn one above the highest used; the previous
    // odometer reading is carried from the plate's last entry when left out.
    bool recordFleetVehicleLog(const QString &tenantId, FleetVehicleLog &log, ExpenseBill *expense = nullptr,
                               QString *error = nullptr);

    std::vector<UtilitySubMeter> loadUtilitySubMeters(const QString &tenantId);
    // Always a new reading, MTR-nnnn one above the highest used; the previous
    // reading is carried from the stall's last reading of the same meter type
    // when left out.
    bool billUtilitySubMeterReading(const QString &tenantId, UtilitySubMeter &reading,
                                    FinancialDocument *invoice = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
    ExpenseBills &m_expenseBills;
};

} // namespace solvanta
