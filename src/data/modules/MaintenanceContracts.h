// Annual maintenance contracts ("amc_service_contracts_" + tenant id): a
// yearly fee for a number of preventive visits and a response time. Enrolment
// issues the annual invoice together with the contract; each visit moves the
// next due date on and is written to the audit trail.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kAmcServiceContractsPrefix[] = "amc_service_contracts_";

// Days between preventive visits: 365 over the visits a year, never under 30.
int amcVisitIntervalDays(int visitsPerYear);

class MaintenanceContracts {
public:
    MaintenanceContracts(const DataContext &ctx, ModuleStore &moduleStore);
    std::vector<AmcServiceContract> loadAmcServiceContracts(const QString &tenantId);
    // Always adds a contract, numbered AMC-nnnn. With issueInvoice and a fee,
    // the unpaid annual invoice commits with the contract or neither does.
    bool enrollAmcServiceContract(const QString &tenantId, AmcServiceContract &contract, bool issueInvoice,
                                  FinancialDocument *invoice = nullptr, QString *error = nullptr);
    // Counts one preventive visit (refused once the year's visits are used)
    // with its audit line.
    bool recordAmcPreventiveVisit(const QString &tenantId, const QString &contractId, const QString &notes,
                                  AmcServiceContract *updated = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
