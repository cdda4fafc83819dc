// Project contracts billed in stages ("project_contracts_" + tenant id): each
// interim payment certificate invoices the gross valuation less the retention
// withheld, and the retention held is invoiced once when the defects period
// ends. Each invoice commits with the contract's figures or neither does.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/SalesSideModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kProjectContractsPrefix[] = "project_contracts_";

class ProjectContracts {
public:
    ProjectContracts(const DataContext &ctx, ModuleStore &moduleStore);
    std::vector<ProjectContract> loadProjectContracts(const QString &tenantId);
    // Upsert (PRJ-nnnn). The billed and retained figures, the release and the
    // last invoice belong to the billing actions: an edit keeps the stored
    // ones, so a stale copy can never undo a release or a certificate.
    bool saveProjectContract(const QString &tenantId, ProjectContract &contract, QString *error = nullptr);
    bool billProjectContractIpc(const QString &tenantId, const QString &contractId, const QString &milestone,
                                double grossValuation, FinancialDocument *invoice = nullptr,
                                QString *error = nullptr);
    bool releaseProjectContractRetention(const QString &tenantId, const QString &contractId,
                                         FinancialDocument *invoice = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
